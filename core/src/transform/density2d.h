#pragma once
// Two-dimensional kernel density: a 64 x 64 Gaussian estimate over two
// numeric positions, drawn as a field of cells or as contour rings at a few
// density levels. All pure; none fails.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/frame.h"
#include "ir/params.h"
#include "transform/smooth.h"
#include "work/meter.h"

namespace kiv::transform {

// The columns of a density's contour rings: the ring a point belongs to, and
// the ring's level.
inline constexpr char kContourRing[] = "contour_ring";
inline constexpr char kContourLevel[] = "level";

inline constexpr std::size_t kKdeSize = 64;

// The estimate on a grid: point (i, j) lies at (origin x + i dx,
// origin y + j dy) and its density is values[j * 64 + i].
struct KdeGrid {
  std::vector<double> values;
  std::size_t nx = kKdeSize;
  std::size_t ny = kKdeSize;
  std::array<double, 2> origin{};
  std::array<double, 2> step{};
  double at(std::size_t i, std::size_t j) const { return values[j * nx + i]; }
  double x(std::size_t i) const { return origin[0] + static_cast<double>(i) * step[0]; }
  double y(std::size_t j) const { return origin[1] + static_cast<double>(j) * step[1]; }
  bool operator==(const KdeGrid&) const = default;
};

// The estimate over the finite pairs, widened by 3 kernel widths on each
// side; each pair adds to the grid points within 4 widths of it. Widths are
// the smoothing's when set, else the values' own (adjust applied). None for
// fewer than 2 pairs or an extent without length. The grid's points are
// charged to the meter (when given) as grid cells before it is made, and the
// grid points each pair adds to (`Kind::GridKernelSteps`) before it adds to them.
std::optional<KdeGrid> kde2d(std::span<const double> xs, std::span<const double> ys,
                             const std::optional<ir::DensitySpec>& spec, const Smoothing& smoothing,
                             work::Meter* meter = nullptr);

// 63 x 63 cells between neighbouring grid points (rows of cells bottom up,
// each left to right): x and y (centre), "cell_start", "cell_end",
// "cell_lower", "cell_upper" and "density" (the mean of the four corners).
// An empty frame for x or y not Numeric or no estimate.
data::DataFrame density2d_cells(const data::DataFrame& frame, std::string_view x, std::string_view y,
                                const std::optional<ir::DensitySpec>& spec, const Smoothing& smoothing,
                                work::Meter* meter = nullptr);

// The levels largest × k / (count + 1) for k = 1 .. count, ascending.
std::vector<double> contour_levels(double largest, std::size_t count);

// Ring points of the estimate's contours: x, y, "contour_ring" (rings
// numbered from 1 across all levels, lower levels first) and "level". A
// closed ring repeats its first point at its end; a line that meets the
// grid's border stays open. An empty frame for x or y not Numeric or no
// estimate; the four columns without rows when no level applies.
data::DataFrame density2d_contour(const data::DataFrame& frame, std::string_view x, std::string_view y,
                                  const std::optional<ir::DensitySpec>& spec, const Smoothing& smoothing,
                                  work::Meter* meter = nullptr);

// The contour rings of a grid at each level in the order given, as
// density2d_contour writes them: marching squares (a saddle decided by the
// mean of its four corners), segments joined into rings by the exact bits of
// their end points. Each level marches over every cell of the grid once:
// the levels times the cells are charged to the meter as grid cells first.
data::DataFrame grid_contour(const KdeGrid& grid, std::span<const double> levels, std::string_view x,
                             std::string_view y, work::Meter* meter = nullptr);

// The own widths of every group of the frame (split by the layer's keys)
// along x and along y, over its pairs with both values finite.
std::pair<std::vector<double>, std::vector<double>> density2d_own_bandwidths(const data::DataFrame& frame,
                                                                             std::span<const std::string> keys,
                                                                             std::string_view x,
                                                                             std::string_view y,
                                                                             work::Meter* meter = nullptr);

}  // namespace kiv::transform
