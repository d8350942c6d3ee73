#include "transform/bins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "transform/stats.h"

namespace kiv::transform {

std::optional<AxisBins> bins_for(std::span<const double> values, const std::optional<ir::BinSpec>& spec) {
  const auto [lo, hi] = extremes(values);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return std::nullopt;
  const double range = std::max(hi - lo, 1e-12);
  // Extremes so far apart that their distance overflows leave nothing to
  // cut with.
  if (!std::isfinite(range)) return std::nullopt;
  double count = 0;
  double width = 0;
  if (spec && spec->bins) {
    count = static_cast<double>(std::max<std::uint64_t>(*spec->bins, 1));
    width = range / count;
  } else if (spec && spec->width && *spec->width > 0) {
    width = *spec->width;
    count = std::max(std::ceil(range / width), 1.0);
  } else {
    const double n = static_cast<double>(values.size());
    count = std::max(2.0, std::ceil(std::log2(n)) + 1);
    width = range / count;
  }
  // A count beyond the bound (or an overflowing one) cuts the range into
  // the bound's number of bins instead.
  if (!(count <= static_cast<double>(kMaxBins))) {
    count = static_cast<double>(kMaxBins);
    width = range / count;
  }
  return AxisBins{lo, width, static_cast<std::size_t>(count)};
}

std::size_t bin_index(const AxisBins& bins, double x) {
  const double k = std::floor((x - bins.origin) / bins.width);
  if (!(k > 0)) return 0;
  if (k >= static_cast<double>(bins.count)) return bins.count - 1;
  return static_cast<std::size_t>(k);
}

}  // namespace kiv::transform
