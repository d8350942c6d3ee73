#pragma once
// Every channel binding of a layer, asked whether the mark takes the channel,
// whether the column exists and has a kind the channel accepts, whether the
// layer ever reads it, whether its settings make sense, and whether this
// engine draws the combination.
#include <string_view>
#include <vector>

#include "findings/diagnostic.h"
#include "ir/channel.h"
#include "ir/layer.h"
#include "ir/plot.h"
#include "legality/check.h"

namespace kiv::legality {

// One binding a layer reads: the channel and its column.
struct ChannelBinding {
  ir::Channel channel = ir::Channel::X;
  std::string_view column;
  bool operator==(const ChannelBinding&) const = default;
};

// The bindings a layer reads, in the order they are judged: x, y and z (the
// layer's own, else the plot's; on a globe only a bar reads the plot's z),
// then every other channel of the layer's own encodings, in channel order.
// `axes`: the plot's, worked out once, or none to ask the plot.
std::vector<ChannelBinding> binding_list(const ir::PlotSpec& plot, const ir::Layer& layer,
                                         const grammar::PlotAxes* axes = nullptr);

// Whether the layer's transforms compute the number on its computed axis: a
// bin, count, density, bounds, partition or flow (on a path also a cluster),
// or a proportion with no summary.
bool transforms_compute_axis(const ir::Layer& layer);

// Walks the layer's bindings and judges each one, the settings of its
// definition included.
void check_channels(const LayerTurn& turn, findings::Diagnostics& out);

}  // namespace kiv::legality
