/*
 * Cuts an axis into equal-width bins and finds the bin of a value. plan_bins takes the least and
 * greatest positions on the axis scale and derives origin, width and count as doubles; bins_for
 * turns that plan into AxisBins once the count is known to be within the ceiling, and bin_index
 * then places values in them. On a log axis the origin and width are log positions, so bin_index
 * needs x as a position too.
 */
#include "transform/bins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>

#include "transform/scale.h"
#include "values/limits.h"

namespace kiv::transform {

BinScale bin_scale_of(const ir::ChannelDef* def, bool with_limits) {
  BinScale out;
  if (!def) return out;
  out.log = def->scale == ir::ScaleType::Log;
  out.base = scale::log_base_of(*def);
  if (with_limits) std::tie(out.low, out.high) = scale::usable_limits(def->limits);
  return out;
}

std::optional<BinPlan> plan_bins(std::span<const double> values, const std::optional<ir::BinSpec>& spec,
                                 const BinScale& scale) {
  const auto place = [&scale](double v) { return scale.log ? scale::log_position(v, scale.base) : v; };
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (double v : values) {
    const double p = place(v);
    if (std::isnan(p)) continue;
    lo = std::min(lo, p);
    hi = std::max(hi, p);
  }
  // A stated end stands in when its position is finite (a log axis has no
  // place for an end at or below zero).
  if (scale.low && std::isfinite(place(*scale.low))) lo = place(*scale.low);
  if (scale.high && std::isfinite(place(*scale.high))) hi = place(*scale.high);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return std::nullopt;
  const double range = std::max(hi - lo, 1e-12);
  // Extremes so far apart that their distance overflows leave nothing to
  // cut with.
  if (!std::isfinite(range)) return std::nullopt;
  BinPlan plan{.origin = lo, .width = 0, .count = 0};
  if (spec && spec->bins) {
    plan.count = static_cast<double>(std::max<std::uint64_t>(*spec->bins, 1));
    plan.width = range / plan.count;
  } else if (spec && spec->width && *spec->width > 0) {
    plan.width = *spec->width;
    // Rounded up so the bins reach the greatest position: a range of 10 with width 3 gives 4 bins,
    // ending 12 above the origin.
    plan.count = std::max(std::ceil(range / plan.width), 1.0);
  } else {
    const double n = static_cast<double>(values.size());
    // 100 values give ceil(6.64) + 1 = 8 bins.
    plan.count = std::max(2.0, std::ceil(std::log2(n)) + 1);
    plan.width = range / plan.count;
  }
  return plan;
}

std::optional<AxisBins> bins_for(std::span<const double> values, const std::optional<ir::BinSpec>& spec,
                                 const BinScale& scale) {
  const auto plan = plan_bins(values, spec, scale);
  // Negated so that a NaN count is refused along with an infinite one, before the cast to size_t.
  if (!plan || !(plan->count <= static_cast<double>(limits::kMaxBins))) return std::nullopt;
  return AxisBins{.origin = plan->origin, .width = plan->width, .count = static_cast<std::size_t>(plan->count)};
}

std::size_t bin_index(const AxisBins& bins, double x) {
  const double k = std::floor((x - bins.origin) / bins.width);
  // Tested this way round so NaN also leaves here, before the integer cast. The greatest value can
  // sit exactly on the final edge, giving k equal to count, and the next line puts it in the last
  // bin.
  if (!(k > 0)) return 0;
  if (k >= static_cast<double>(bins.count)) return bins.count - 1;
  return static_cast<std::size_t>(k);
}

}  // namespace kiv::transform
