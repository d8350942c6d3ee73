#pragma once
// What a layer's stated `limits` remove from a table, and which position a
// `rule` layer marks. Both are shared by the checker and the renderer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/frame.h"
#include "grammar/plot_space.h"
#include "ir/layer.h"
#include "ir/plot.h"

namespace kiv::grammar {

// One channel whose limits remove rows: the channel, its bound column and how
// many rows its limits remove (a row outside two channels' limits counts for
// both, and is removed once).
struct ChannelCut {
  ir::Channel channel = ir::Channel::X;
  std::string column;
  std::uint64_t count = 0;

  bool operator==(const ChannelCut&) const = default;
};

struct LimitCut {
  std::vector<bool> keep;        // one flag per table row: no limit removes it
  std::vector<ChannelCut> cuts;  // in channel order, only channels that cut
  std::uint64_t rows = 0;        // the table's row count
};

// Over x, y, z, color, size and opacity (not the axis the layer's transforms
// compute), rows whose finite value lies outside a stated finite bound of the
// channel's limits. Values on a bound stay; NaN and infinities are never cut.
// `axes`: the plot's, worked out once, for a caller that cuts per layer.
LimitCut limit_cut(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame& table,
                   const PlotAxes* axes = nullptr);
// How many channels limit_cut weighs the rows against (none: it cuts nothing).
std::size_t limited_channel_count(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame& table,
                                  const PlotAxes* axes = nullptr);

// The position a `rule` layer marks: its own x, else its own y, else the one
// of the plot's x and y definitions whose column the table holds; none when
// both or neither do.
std::optional<ir::Channel> rule_axis(const ir::PlotSpec& plot, const data::DataFrame& table, const ir::Layer& layer);

}  // namespace kiv::grammar
