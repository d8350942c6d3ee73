/*
 * Checks and converts the limits of x and y separately, so one axis can be dropped while the other
 * is kept. The result holds zero to two entries; read an entry's channel, not its index, to tell
 * the axis.
 */
#include "render/plan/stated.h"

#include <cmath>

#include "transform/scale.h"

namespace kiv::render::plan {

namespace stated {
namespace {

std::optional<StatedAxis> one_axis(const ir::PlotSpec& plot, ir::Channel channel, const AxisFacts& axis,
                                   bool written_by_page) {
  if (axis.field.empty() || written_by_page) return std::nullopt;
  const ir::ChannelDef* def = plot.axis_def(channel);
  if (!def || !def->limits) return std::nullopt;
  std::optional<double> lo = def->limits->first;
  std::optional<double> hi = def->limits->second;
  // Written as a negation so that NaN fails too: 5 to 5, 8 to 2 and NaN to 10 all drop the axis.
  if (lo && hi && !(*hi > *lo)) return std::nullopt;
  StatedAxis out;
  out.field = axis.field;
  out.channel = channel;
  if (lo && std::isfinite(*lo)) out.raw_low = lo;
  if (hi && std::isfinite(*hi)) out.raw_high = hi;
  // With base 10, limits 1 to 1000 become 0 to 3. An end without a finite position is left open
  // here, though its raw value stays.
  auto carry = [&](const std::optional<double>& raw) -> std::optional<double> {
    if (!raw) return std::nullopt;
    const double p = axis.log ? scale::log_position(*raw, axis.base) : *raw;
    if (!std::isfinite(p)) return std::nullopt;
    return p;
  };
  out.low = carry(out.raw_low);
  out.high = carry(out.raw_high);
  if (!out.low && !out.high) return std::nullopt;
  return out;
}

}  // namespace
}  // namespace stated

std::vector<StatedAxis> stated_axes(const layout::Fit& fit, const ir::PlotSpec& plot, const AxisFacts& x,
                                    const AxisFacts& y) {
  std::vector<StatedAxis> out;
  if (auto a = stated::one_axis(plot, ir::Channel::X, x, fit.x_domain_stated)) out.push_back(std::move(*a));
  if (auto a = stated::one_axis(plot, ir::Channel::Y, y, fit.y_domain_stated)) out.push_back(std::move(*a));
  return out;
}

}  // namespace kiv::render::plan
