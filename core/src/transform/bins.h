#pragma once
// Equal-width bins along one axis: how many, where they start, and which bin
// a value falls into.
#include <cstddef>
#include <optional>
#include <span>

#include "ir/params.h"

namespace kiv::transform {

// Bin k covers [origin + k width, origin + (k + 1) width); its centre is
// origin + (k + 0.5) width. `count` is at least 1.
struct AxisBins {
  double origin = 0;
  double width = 1;
  std::size_t count = 1;
  double center(std::size_t k) const { return origin + width * (static_cast<double>(k) + 0.5); }
  bool operator==(const AxisBins&) const = default;
};

// The bins every panel of a layer shares, computed once from the layer's
// whole table.
struct BinCut {
  std::optional<AxisBins> x;
  std::optional<AxisBins> y;
  bool operator==(const BinCut&) const = default;
};

// The most bins one axis is cut into. A bin count or width asked for beyond
// it would only exhaust memory; such axes get this many bins over the range.
inline constexpr std::size_t kMaxBins = 1'000'000;

// The bins of one axis over these values: origin at the least value, over a
// range of at least 1e-12; `bins` when set (0 reads as 1), else `width` when
// above 0, else max(2, ceil(log2 n) + 1) bins with n counting every value,
// NaN too. None when the values have no finite least or greatest value (an
// infinity among them counts as not finite).
std::optional<AxisBins> bins_for(std::span<const double> values, const std::optional<ir::BinSpec>& spec);

// The bin of a value: floor((x - origin) / width), negative (and NaN) reading
// as 0 and anything beyond the last bin as the last.
std::size_t bin_index(const AxisBins& bins, double x);

}  // namespace kiv::transform
