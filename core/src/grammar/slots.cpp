/*
 * Works out which way bars, intervals, boxes, summarised points and violins run, from the columns
 * bound to x and y. plot_orient gives one answer for the whole plot, the `sideways` that
 * layer_transposed and bin_slot_axis take. slot_density judges a single layer without that flag,
 * and slot_reach collects the reach of the layers it puts on one axis. The functions here keep no
 * state between calls.
 */
#include "grammar/slots.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "grammar/groups.h"
#include "grammar/placement.h"
#include "grammar/plot_space.h"
#include "grammar/scopes.h"

namespace kiv::grammar {

namespace slots {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

// The kind of the column a layer reads for x or y in a table.
std::optional<Accepts> kind_on(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame& table,
                               Channel axis, const PlotAxes* axes = nullptr) {
  // An unbound axis and a column for which actual_type finds no kind both come back empty, so
  // callers cannot tell them apart.
  const ir::ChannelDef* def = binding_of(plot, layer, axis, axes);
  return def ? actual_type(table, def->field) : std::nullopt;
}

}  // namespace
}  // namespace slots

bool plot_orient(const ir::PlotSpec& plot, const data::Tables& tables) {
  using namespace slots;
  if (plot.layers.empty() || space_of(plot) == PlotSpace::Nest) return false;
  for (const ir::Layer& layer : plot.layers) {
    // This loop runs through the layers before any column kind is read, so a dendrogram decides
    // even when a bar layer precedes it.
    if (layer.mark == Mark::Path && ir::has_transform(layer, Transform::Cluster)) {
      // Only y bound means sideways; both bound or neither bound means upright.
      return binding_of(plot, layer, Channel::Y) && !binding_of(plot, layer, Channel::X);
    }
  }
  for (const ir::Layer& layer : plot.layers) {
    const bool candidate = layer.mark == Mark::Bar || layer.mark == Mark::Interval || layer.mark == Mark::Box ||
                           (layer.mark == Mark::Point && holds_any(transform_set(layer.transforms), kSummaries));
    if (!candidate) continue;
    const data::DataFrame* table = layer_table(plot, layer, tables);
    // This comes before the null test below, so bar_is_one_pile is also called with a null table
    // and must cope with one.
    if (bar_is_one_pile(plot, layer, table)) return false;
    if (!table) continue;
    const std::optional<Accepts> x = kind_on(plot, layer, *table, Channel::X);
    const std::optional<Accepts> y = kind_on(plot, layer, *table, Channel::Y);
    // The first candidate with a table settles the plot, even if later layers differ. Continuous x
    // with Discrete y gives true, as does y alone; two Continuous columns give false.
    return (!x && y) || (x == Accepts::Continuous && y == Accepts::Discrete);
  }
  return false;
}

SlotDensity slot_density(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame* table,
                         const PlotAxes* axes) {
  using namespace slots;
  const bool drawn_along = layer.mark == Mark::Line || layer.mark == Mark::Area || layer.mark == Mark::Step ||
                           layer.mark == Mark::Ribbon;
  if (!drawn_along || !ir::has_transform(layer, Transform::Density) || !table) return SlotDensity::Across;
  const std::optional<Accepts> x = kind_on(plot, layer, *table, Channel::X, axes);
  const std::optional<Accepts> y = kind_on(plot, layer, *table, Channel::Y, axes);
  // An empty optional equals neither kind, so a density with only one usable position ends as
  // Across.
  if (x == Accepts::Discrete && y == Accepts::Continuous) return SlotDensity::OnX;
  if (x == Accepts::Continuous && y == Accepts::Discrete) return SlotDensity::OnY;
  return SlotDensity::Across;
}

bool layer_transposed(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame* table,
                      bool sideways, const PlotAxes* axes) {
  if (sideways) {
    using M = ir::Mark;
    if (layer.mark == M::Interval || layer.mark == M::Box || layer.mark == M::Bar) return true;
    if (layer.mark == M::Point && holds_any(transform_set(layer.transforms), kSummaries)) return true;
  }
  // Reached on upright plots and by marks not listed above, so violins along y are transposed
  // whatever `sideways` says.
  return slot_density(plot, layer, table, axes) == SlotDensity::OnY;
}

std::optional<ir::Channel> bin_slot_axis(const ir::PlotSpec& plot, const ir::Layer& layer,
                                         const data::DataFrame* table, bool sideways) {
  using namespace slots;
  const bool fills_bins = layer.mark == Mark::Bar || layer.mark == Mark::Step;
  if (!fills_bins || !ir::has_transform(layer, Transform::Bin)) return std::nullopt;
  // `sideways` does not turn steps: with Bin but no Density a step stays on X, while a binned bar
  // on a sideways plot gets Y.
  return layer_transposed(plot, layer, table, sideways) ? Channel::Y : Channel::X;
}

SlotReach slot_reach(const ir::PlotSpec& plot, const data::Tables& tables, ir::Channel axis) {
  using namespace slots;
  SlotReach out;
  if (plot.layers.empty() || tables.empty()) return out;
  const SlotDensity counted = axis == Channel::X ? SlotDensity::OnX : SlotDensity::OnY;
  for (const ir::Layer& layer : plot.layers) {
    if (slot_density(plot, layer, layer_table(plot, layer, tables)) != counted) continue;
    double reach = kDefaultReach;
    // A reach that is absent, zero, negative, infinite or NaN leaves the default in place. A
    // ribbon stating 0.3 beside a line stating none gives ribbons 0.3 and all 0.4.
    if (layer.density && layer.density->reach && std::isfinite(*layer.density->reach) &&
        *layer.density->reach > 0.0) {
      reach = *layer.density->reach;
    }
    out.all = std::max(out.all, reach);
    if (layer.mark == Mark::Ribbon) out.ribbons = std::max(out.ribbons, reach);
  }
  return out;
}

}  // namespace kiv::grammar
