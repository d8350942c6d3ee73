/*
 * Chooses the axis channel for a layer from its mark, its transforms and the columns bound to x
 * and y. synth_axis tests the special cases first and falls back on Y. Column kinds come from the
 * table, so without one the answers rest on marks, transforms and bindings alone.
 */
#include "grammar/placement.h"

#include <algorithm>

#include "grammar/groups.h"
#include "grammar/plot_space.h"
#include "grammar/rules.h"
#include "grammar/scopes.h"

namespace kiv::grammar {

namespace placement {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

// Empty both for an unbound channel and for a bound field whose kind actual_type cannot give;
// callers treat the two alike.
std::optional<Accepts> bound_kind(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame& table,
                                  Channel channel, const PlotAxes* axes) {
  const ir::ChannelDef* def = binding_of(plot, layer, channel, axes);
  return def ? actual_type(table, def->field) : std::nullopt;
}

// Categories along y and the measure along x.
bool sideways(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame& table, const PlotAxes* axes) {
  std::optional<Accepts> x = bound_kind(plot, layer, table, Channel::X, axes);
  std::optional<Accepts> y = bound_kind(plot, layer, table, Channel::Y, axes);
  // An empty optional equals no kind, so with neither axis known this is false. With y alone any
  // kind will do; with both, only continuous x against discrete y counts.
  return (!x && y) || (x == Accepts::Continuous && y == Accepts::Discrete);
}

}  // namespace
}  // namespace placement

bool bar_divides_one_slot(const ir::Layer& layer) {
  using namespace placement;
  return layer.mark == Mark::Bar &&
         (layer.encodings.contains(Channel::Color) || layer.encodings.contains(Channel::Pattern));
}

bool bar_is_one_pile(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame* table,
                     const PlotAxes* axes) {
  using namespace placement;
  if (!bar_divides_one_slot(layer)) return false;
  if (binding_of(plot, layer, Channel::X, axes)) return false;
  const ir::ChannelDef* y = binding_of(plot, layer, Channel::Y, axes);
  if (!y || layer.transforms.empty()) return true;
  // The null test must come before the dereference below. When the height is computed, a y column
  // with a known kind rules out a single pile.
  if (!computes_height(transform_set(layer.transforms)) || !table) return true;
  return !actual_type(*table, y->field).has_value();
}

ir::Channel synth_axis(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame* table,
                       const PlotAxes* axes) {
  using namespace placement;
  ir::TransformSet set = transform_set(layer.transforms);
  if (layer.mark == Mark::Path && holds(set, Transform::Cluster)) {
    // A clustered path moves to X only when y is bound and x is not; with both or neither bound it
    // stays on Y.
    bool y_only = binding_of(plot, layer, Channel::Y, axes) && !binding_of(plot, layer, Channel::X, axes);
    return y_only ? Channel::X : Channel::Y;
  }
  if (layer.mark == Mark::Path || layer.mark == Mark::Zone) return Channel::Y;
  // Tested ahead of the table check, so Z can be chosen even without a table.
  if (is_cube_height_mark(layer.mark) && space_of(plot, axes) == PlotSpace::Space && rule_for(layer.mark, Channel::Z).renders)
    return Channel::Z;
  if (!table) return Channel::Y;
  // Must precede the sideways test: a coloured bar with only y bound and no transforms is one pile
  // and gets Y, though sideways would send it to X.
  if (layer.mark == Mark::Bar && bar_is_one_pile(plot, layer, table, axes)) return Channel::Y;
  bool slotted = layer.mark == Mark::Bar || layer.mark == Mark::Interval || layer.mark == Mark::Box ||
                 (layer.mark == Mark::Point && holds_any(set, kSummaries));
  if (slotted && sideways(plot, layer, *table, axes)) return Channel::X;
  return Channel::Y;
}

}  // namespace kiv::grammar
