#pragma once
// Equal-width bins along one axis: how many, where they start, and which bin
// a value falls into.
#include <cstddef>
#include <optional>
#include <span>

#include "ir/channel.h"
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

// How an axis places the values it bins: a log axis bins the values' log
// positions in its base, and stated ends (in data units, each finite, high
// above low when both are given) stand in for the values' least and greatest.
struct BinScale {
  bool log = false;
  double base = 10.0;
  std::optional<double> low;
  std::optional<double> high;
};

// The scale an axis definition gives its bins: log and base from it, and its
// usable limits when `with_limits` (a page that shares an axis writes limits
// that are not the user's). No definition gives a plain axis.
BinScale bin_scale_of(const ir::ChannelDef* def, bool with_limits);

// The bins an axis asks for before the ceiling: `count` may exceed kMaxBins
// or be infinite.
struct BinPlan {
  double origin = 0;
  double width = 1;
  double count = 1;
};

// The one bin rule, for the transforms, the checker and the renderer alike:
// origin at the least position (or the stated low end), over a range of at
// least 1e-12; `bins` when set (0 reads as 1), else `width` when above 0, else
// max(2, ceil(log2 n) + 1) bins with n counting every value, NaN too. None
// when there is no finite least or greatest position (an infinity counts as
// not finite) or the range overflows.
std::optional<BinPlan> plan_bins(std::span<const double> values, const std::optional<ir::BinSpec>& spec,
                                 const BinScale& scale = {});

// plan_bins within the ceiling: none when the plan asks for more than
// kMaxBins bins.
std::optional<AxisBins> bins_for(std::span<const double> values, const std::optional<ir::BinSpec>& spec,
                                 const BinScale& scale = {});

// The bin of a value: floor((x - origin) / width), negative (and NaN) reading
// as 0 and anything beyond the last bin as the last.
std::size_t bin_index(const AxisBins& bins, double x);

}  // namespace kiv::transform
