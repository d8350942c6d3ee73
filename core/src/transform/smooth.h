#pragma once
// Curves fitted through a layer's rows: the local linear smooth, the same
// smooth with a confidence band, and Gaussian kernel densities (of x alone,
// or of y within each category of x for violins), with the kernel width rule
// that the two-dimensional density shares. All pure; none fails: a missing,
// wrong-kind or too short column gives an unchanged copy or an empty table.
// Their windows' work is charged to `meter` before the fits run, and past
// its allowance the meter stops them: a fit at one of a curve's positions
// finds its k nearest rows and weighs them (2k `NearestSteps`), a band's fit
// over a run of rows in place weighs them (k `WindowSteps`), and a density's
// kernel weighs each value at every position it reaches (1 `KernelSteps`
// each). Each kind is weighed at what its loop costs.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "ir/params.h"
#include "work/meter.h"

namespace kiv::transform {

// The kernel widths every panel of a density layer shares, computed once
// from the layer's whole table; a member is absent when no group had one.
struct Smoothing {
  std::optional<double> x;
  std::optional<double> y;
  bool operator==(const Smoothing&) const = default;
};

// 100 rows: x at 100 even positions from the least to the greatest x, y the
// local linear fit there over the k = min(n, max(2, ceil(0.75 n))) nearest
// points (ties keep x order) with tricube weights. Needs two Numeric columns
// with at least 3 pairs; otherwise an unchanged copy.
data::DataFrame smooth(const data::DataFrame& frame, std::string_view x, std::string_view y,
                       work::Meter* meter = nullptr);

// 200 rows, two per position of `smooth`: (x, fit - half, fit) and
// (x, fit + half, fit), the fit in "center"; the half width comes from the
// residuals of a sliding-window fit at every point and the t critical value
// of (1 - level). Needs at least 5 pairs; otherwise an unchanged copy.
data::DataFrame smooth_band(const data::DataFrame& frame, std::string_view x, std::string_view y, double level,
                            work::Meter* meter = nullptr);

// A Gaussian kernel density. A Numeric x: 256 rows, x the positions over the
// values' extent widened by 3 widths, y the density. A Text x: per category
// of at least 2 finite y values (first appearance), 128 rows of y positions
// and "width" densities, scaled by the category's size unless compare says
// otherwise, x written back with its declared levels. A missing x gives an
// unchanged copy; a Text x without a Numeric y, or a Numeric x without a
// finite value, an empty table.
data::DataFrame density(const data::DataFrame& frame, std::string_view x, std::string_view y,
                        const std::optional<ir::DensitySpec>& spec, work::Meter* meter = nullptr);

// The kernel width of values in `dimension` (1 or 2) dimensions:
// 0.9 min(sd, IQR / 1.34) n^(-1 / (dimension + 4)), at least 1e-12; 1 for no
// value. In one dimension a record's bandwidth replaces it; otherwise its
// adjust multiplies it. Its passes over the values (sums, a copy, the
// quartiles' selections) are charged to `meter` as rows read.
double bandwidth(std::span<const double> values, int dimension, const std::optional<ir::DensitySpec>& spec,
                 work::Meter* meter = nullptr);

// The width the finite values would pick on their own; none for fewer than
// two of them or when they are all equal.
std::optional<double> own_bandwidth(std::span<const double> values, int dimension, work::Meter* meter = nullptr);

// The own widths of every group of the frame (split by the layer's keys): per
// category of a Text x, or of a Numeric x itself.
std::vector<double> density_own_bandwidths(const data::DataFrame& frame, std::span<const std::string> keys,
                                           std::string_view x, std::string_view y, work::Meter* meter = nullptr);

}  // namespace kiv::transform
