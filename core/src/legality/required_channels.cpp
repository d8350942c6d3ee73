/*
 * Goes through the positions and the label that a layer's mark must have and reports each one that
 * is neither bound nor excused. The excuses are tried from general to specific: a binding, an axis
 * the transforms compute, then conditions that belong to y or x alone. They draw on the layer's
 * transforms, the plot space and, for bars, whether everything falls into one slot. The check only
 * reads the turn and appends Errors to the diagnostics.
 */
#include "legality/required_channels.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/groups.h"
#include "grammar/phrasing.h"
#include "grammar/placement.h"
#include "grammar/plot_space.h"
#include "grammar/rules.h"
#include "grammar/scopes.h"
#include "legality/channel_checks.h"
#include "legality/matrix.h"

namespace kiv::legality {

namespace required_channels {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

// The slots are numbered because mark and channel appear twice: {0} is the mark, {1} the channel
// and {2} the article before the mark.
constexpr std::string_view kMissing =
    "kiv: `{0}` needs `{1}()` but none is set. Add `{1}(<column>)` — {2} {0} cannot be drawn without it.";

// When a mark doesn't take one of these, that alone does not silence the report of a missing y.
constexpr ir::TransformSet kCollisions{
    grammar::transform_mask({Transform::Dodge, Transform::Stack, Transform::Jitter, Transform::Repel})};
// A layer with either of these is asked for neither x nor y.
constexpr ir::TransformSet kPlacers{grammar::transform_mask({Transform::Partition, Transform::Flow})};

// A split bar with no x anywhere draws one pile in one slot, and needs no x
// unless its transforms compute a height over a y column the table holds.
bool one_slot(const LayerTurn& turn) {
  const ir::Layer& layer = turn.layer;
  // The splitting channel must be among the layer's own encodings; one bound only on the plot does
  // not count here.
  const std::vector<Channel> splitters = grammar::splitting_channels(Mark::Bar);
  const bool split =
      std::any_of(splitters.begin(), splitters.end(), [&](Channel c) { return layer.encodings.contains(c); });
  if (!split) return false;
  // The layer's own y goes before the one from the axes.
  const ir::ChannelDef* y = grammar::own_binding(layer, Channel::Y);
  if (!y) y = turn.axes.def(Channel::Y);
  // Every part must hold. A y that names a column the table lacks, or a table without columns,
  // leaves this false, so the bar may still go without x.
  const bool reads_y = y && !layer.transforms.empty() && transforms_compute_axis(layer) && turn.table &&
                       !turn.table->columns.empty() && turn.table->column(y->field);
  return !reads_y;
}

}  // namespace
}  // namespace required_channels

void check_required_channels(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace required_channels;
  const ir::Layer& layer = turn.layer;
  const ir::TransformSet set = grammar::transform_set(layer.transforms);
  const std::vector<ChannelBinding> bindings = binding_list(turn.plot, layer, &turn.axes);
  const Channel computed = grammar::synth_axis(turn.plot, layer, turn.table, &turn.axes);
  const grammar::PlotSpace space = turn.axes.space;
  const std::string_view mark = grammar::mark_name(layer.mark);

  for (Channel c : {Channel::X, Channel::Y, Channel::Label}) {
    if (grammar::rule_for(layer.mark, c).obligation != grammar::Obligation::Must) continue;
    if (std::any_of(bindings.begin(), bindings.end(), [&](const ChannelBinding& b) { return b.channel == c; })) {
      continue;
    }
    // The transforms make the computed axis themselves.
    if (c == computed && !grammar::is_field_layer(layer) && !layer.transforms.empty() && transforms_compute_axis(layer)) {
      // A field layer does not get this excuse, even when the missing channel is the computed
      // axis.
      continue;
    }
    // A missing label matches neither branch below, so it is reported once the two tests above
    // have failed.
    if (c == Channel::Y) {
      if (grammar::holds_any(set, kPlacers) || space == grammar::PlotSpace::Network || grammar::holds(set, Transform::Layout)) continue;
      // A transform the mark does not take is reported by the composition
      // checks.
      const bool refused = std::any_of(layer.transforms.begin(), layer.transforms.end(), [&](Transform t) {
        return !grammar::holds(kCollisions, t) && mark_takes_transform(layer.mark, t) == TransformState::None;
      });
      if (refused) continue;
    } else if (c == Channel::X) {
      if (layer.mark == Mark::Bar && one_slot(turn)) continue;
      if (grammar::holds_any(set, kPlacers)) continue;
      // Clustering excuses x only while a y is bound, on the layer or on the axes.
      if (grammar::holds(set, Transform::Cluster) &&
          (layer.encodings.contains(Channel::Y) || turn.axes.def(Channel::Y))) {
        continue;
      }
      // The Nest space excuses x but, unlike Network, not y.
      if (space == grammar::PlotSpace::Nest || space == grammar::PlotSpace::Network || grammar::holds(set, Transform::Layout)) continue;
    }
    // The loop goes on after a finding, so a layer lacking both x and y can get two.
    out.push_back(findings::Diagnostic{fmt::format(kMissing, mark, grammar::channel_name(c), grammar::article(mark)),
                                       findings::DiagnosticLevel::Error});
  }
}

}  // namespace kiv::legality
