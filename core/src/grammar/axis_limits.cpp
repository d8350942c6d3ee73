/*
 * Decides which table rows a layer's stated limits remove, and which position a rule layer marks.
 * One filter picks the channels whose limits can apply, and both the cut and the channel count go
 * through it, so a count of zero means that the cut keeps every row.
 */
#include "grammar/axis_limits.h"

#include <algorithm>
#include <cmath>

#include "grammar/placement.h"
#include "grammar/scopes.h"

namespace kiv::grammar {

namespace axis_limits {
namespace {

using ir::Channel;

constexpr std::array<Channel, 6> kLimitedChannels = {Channel::X,     Channel::Y,    Channel::Z,
                                                     Channel::Color, Channel::Size, Channel::Opacity};

// An infinite or NaN bound counts as unstated, so limits of 0 and infinity cut only below 0.
std::optional<double> usable(const std::optional<double>& bound) {
  return (bound && std::isfinite(*bound)) ? bound : std::nullopt;
}

bool holds_column(const data::DataFrame& table, const ir::ChannelDef* def) {
  return def && actual_type(table, def->field).has_value();
}

// A channel whose stated limits limit_cut applies: its definition, its
// usable bounds and its numbers.
struct Limited {
  // The two pointers are borrowed, so a list of these must not outlive the plot, layer, axes and
  // table it was built from.
  Channel channel;
  const ir::ChannelDef* def;
  std::optional<double> low;
  std::optional<double> high;
  const std::vector<double>* values;
};

std::vector<Limited> limited_channels(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame& table,
                                      const PlotAxes* axes) {
  std::vector<Limited> out;
  Channel computed = synth_axis(plot, layer, &table, axes);
  for (Channel channel : kLimitedChannels) {
    // The computed axis is passed over only when the layer has transforms; without them that
    // answer is ignored and the channel is weighed like the others.
    if (!layer.transforms.empty() && channel == computed) continue;
    const ir::ChannelDef* def = binding_of(plot, layer, channel, axes);
    if (!def || !def->limits) continue;
    const auto& [low_stated, high_stated] = *def->limits;
    // Written as a negation so that a NaN bound fails too. Limits of 10 to 0, or 5 to 5, cut
    // nothing.
    if (low_stated && high_stated && !(*high_stated > *low_stated)) continue;
    std::optional<double> low = usable(low_stated);
    std::optional<double> high = usable(high_stated);
    if (!low && !high) continue;
    auto values = table.float_col(def->field);
    if (!values) continue;
    out.push_back(Limited{.channel = channel, .def = def, .low = low, .high = high, .values = values});
  }
  return out;
}

}  // namespace
}  // namespace axis_limits

LimitCut limit_cut(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame& table,
                   const PlotAxes* axes) {
  using namespace axis_limits;
  LimitCut out;
  out.rows = table.nrows;
  out.keep.assign(out.rows, true);
  for (const Limited& limited : limited_channels(plot, layer, table, axes)) {
    const auto& [channel, def, low, high, values] = limited;
    std::uint64_t count = 0;
    // Rows past the end of a shorter column keep their flag.
    std::size_t n = std::min<std::size_t>(out.rows, values->size());
    for (std::size_t i = 0; i < n; ++i) {
      double v = (*values)[i];
      if (!std::isfinite(v)) continue;
      // With limits 0 to 10, the values -1, 0, 10, NaN and 12 lose the first and last, a count of
      // 2.
      if ((low && v < *low) || (high && v > *high)) {
        out.keep[i] = false;
        ++count;
      }
    }
    if (count > 0) out.cuts.push_back(ChannelCut{.channel = channel, .column = def->field, .count = count});
  }
  return out;
}

std::size_t limited_channel_count(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame& table,
                                  const PlotAxes* axes) {
  return axis_limits::limited_channels(plot, layer, table, axes).size();
}

std::optional<ir::Channel> rule_axis(const ir::PlotSpec& plot, const data::DataFrame& table, const ir::Layer& layer) {
  using namespace axis_limits;
  // The layer's own encoding settles it without a look at the table; only the plot's definitions
  // are tested for a column there.
  if (layer.encodings.contains(Channel::X)) return Channel::X;
  if (layer.encodings.contains(Channel::Y)) return Channel::Y;
  bool x = holds_column(table, plot.axis_def(Channel::X));
  bool y = holds_column(table, plot.axis_def(Channel::Y));
  if (x == y) return std::nullopt;
  return x ? Channel::X : Channel::Y;
}

}  // namespace kiv::grammar
