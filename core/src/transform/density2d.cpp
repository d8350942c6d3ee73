/*
 * Estimates a two-dimensional Gaussian kernel density on a square grid of points and turns it into
 * either filled cells or contour lines. kde2d drops the pairs that are not finite, settles the
 * bandwidths and the extent, and adds each pair's kernel to the grid points near it.
 * density2d_cells then averages the corners of every grid square, while density2d_contour picks
 * levels from the grid's peak and hands them to grid_contour. There each level passes through
 * level_segments, which emits loose line pieces, and RingJoiner, which chains them by
 * bit-identical end points. Ring numbers run on from level to level, so one counter is shared by
 * the whole call.
 */
#include "transform/density2d.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <unordered_map>

#include "transform/cells.h"
#include "transform/apply.h"
#include "transform/stats.h"
#include "values/limits.h"

namespace kiv::transform {

namespace density2d {
namespace {

using data::DataFrame;

constexpr double kTwoPi = 6.283185307179586;
// Both the index of the last grid point on an axis and the number of intervals between points, so
// steps and loops over cells use it where storage uses kKdeSize.
constexpr std::size_t kKdeLast = kKdeSize - 1;

// The finite pairs of two columns, up to the shorter one.
std::pair<std::vector<double>, std::vector<double>> finite_pairs(std::span<const double> xs,
                                                                 std::span<const double> ys) {
  // A row is kept or dropped as a pair, so the two outputs stay aligned by index.
  const std::size_t n = std::min(xs.size(), ys.size());
  std::pair<std::vector<double>, std::vector<double>> out;
  out.first.reserve(n);
  out.second.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isfinite(xs[i]) && std::isfinite(ys[i])) {
      out.first.push_back(xs[i]);
      out.second.push_back(ys[i]);
    }
  }
  return out;
}

// The kernel's reach in grid steps, at least 1 (and never beyond the grid).
std::size_t reach_steps(double bw, double step) {
  // The kernel is cut at four bandwidths, where it has fallen to exp(-8), about 0.0003 of its
  // peak. A bandwidth of 0.5 on steps of 0.3 gives 6.67, so 7 steps.
  const double r = std::ceil(4 * bw / step);
  // The negated test also catches NaN, and both bounds are applied before the cast, which is
  // undefined for a double that size_t cannot hold.
  if (!(r >= 1)) return 1;
  if (r > static_cast<double>(kKdeSize)) return kKdeSize;
  return static_cast<std::size_t>(r);
}

// The grid points within `reach` of the nearest one to a coordinate, as an
// inclusive index range; none when the range misses the grid.
std::optional<std::pair<std::size_t, std::size_t>> reach_range(double coord, double origin, double step,
                                                               std::size_t reach) {
  // Snapped to the nearest grid point before widening: a coordinate 2.3 steps from the origin with
  // a reach of 7 spans -5 to 9, which the clipping below turns into 0 to 9 on a grid that large.
  const double c = std::round((coord - origin) / step);
  const double r = static_cast<double>(reach);
  const double lo = std::max(0.0, c - r);
  const double hi = std::min(static_cast<double>(kKdeLast), c + r);
  // A range wholly below the grid has a negative hi, and one wholly above it has a lo past
  // kKdeLast. Both must leave here, before the casts to unsigned indices.
  if (!(lo <= hi)) return std::nullopt;
  return std::pair{static_cast<std::size_t>(lo), static_cast<std::size_t>(hi)};
}

struct RingPoint {
  double x;
  double y;
};

bool same_point(const RingPoint& a, const RingPoint& b) {
  return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
         std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y);
}

struct PointBits {
  std::uint64_t x;
  std::uint64_t y;
  bool operator==(const PointBits&) const = default;
};

// Collisions cost only time, since the map still compares both coordinates in full.
struct PointBitsHash {
  std::size_t operator()(const PointBits& p) const noexcept {
    return static_cast<std::size_t>((p.x * 0x9E3779B97F4A7C15ULL) ^ (p.y + 0x7F4A7C159E3779B9ULL + (p.x >> 7)));
  }
};

PointBits bits_of(const RingPoint& p) { return {std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y)}; }

// The stretch of a contour inside one grid cell. RingJoiner can follow it from either end; which
// end is a only sets the direction of a ring that starts with it.
struct ContourSegment {
  RingPoint a;
  RingPoint b;
};

// Where a level crosses the edge from value a to value b, as a fraction.
double contour_crossing(double a, double b, double level) {
  // Nearly equal ends would divide by almost zero, so the middle is taken. Otherwise linear
  // interpolation: from 2 to 6, level 3 lies at 0.25. The clamp also covers edges the level does
  // not cross, as the caller computes all four before choosing.
  if (std::fabs(b - a) < 1e-300) return 0.5;
  return std::clamp((level - a) / (b - a), 0.0, 1.0);
}

// Marching squares over the grid's cells for one level, rows of cells bottom
// up and each left to right.
void level_segments(const KdeGrid& g, double level, std::vector<ContourSegment>& out) {
  out.clear();
  for (std::size_t j = 0; j < kKdeLast; ++j) {
    for (std::size_t i = 0; i < kKdeLast; ++i) {
      const double bl = g.at(i, j);
      const double br = g.at(i + 1, j);
      const double tr = g.at(i + 1, j + 1);
      const double tl = g.at(i, j + 1);
      // One bit per corner, counterclockwise from the bottom left. A corner exactly at the level
      // counts as below it. With only the two bottom corners above, kind is 3 and the line runs
      // from left to right.
      const int kind = (bl > level ? 1 : 0) + (br > level ? 2 : 0) + (tr > level ? 4 : 0) + (tl > level ? 8 : 0);
      if (kind == 0 || kind == 15) continue;
      const double x0 = g.x(i);
      const double x1 = g.x(i + 1);
      const double y0 = g.y(j);
      const double y1 = g.y(j + 1);
      const double dx = x1 - x0;
      const double dy = y1 - y0;
      // Neighbouring cells must get the same bits for a crossing on their shared edge, or
      // RingJoiner cannot link them. Hence each edge is interpolated from its lower or left end,
      // in the same form on both sides; reversing the arguments for one side could change the last
      // bit.
      const RingPoint left{x0, y0 + contour_crossing(bl, tl, level) * dy};
      const RingPoint bottom{x0 + contour_crossing(bl, br, level) * dx, y0};
      const RingPoint right{x1, y0 + contour_crossing(br, tr, level) * dy};
      const RingPoint top{x0 + contour_crossing(tl, tr, level) * dx, y1};
      // A kind and its complement (the two add up to 15) swap above and below but cross the same
      // edges, so they share a segment.
      switch (kind) {
        case 1:
        case 14: out.push_back({left, bottom}); break;
        case 2:
        case 13: out.push_back({bottom, right}); break;
        case 3:
        case 12: out.push_back({left, right}); break;
        case 4:
        case 11: out.push_back({right, top}); break;
        case 6:
        case 9: out.push_back({bottom, top}); break;
        case 7:
        case 8: out.push_back({left, top}); break;
        case 5:
        case 10: {
          // A saddle: the centre value decides which corners connect.
          const double centre = (bl + br + tr + tl) * 0.25;
          // In kind 5 the bottom left and top right corners are above. With those at 1, the others
          // at 0.2 and level 0.5, the centre is 0.6, also above, so the else branch cuts off the
          // two low corners and leaves the high ones connected. Kind 10 is the mirror case, which
          // the comparison with kind == 5 flips.
          if ((level < centre) != (kind == 5)) {
            out.push_back({left, bottom});
            out.push_back({right, top});
          } else {
            out.push_back({bottom, right});
            out.push_back({left, top});
          }
          break;
        }
        default: break;
      }
    }
  }
}

// Joins one level's segments into rings by their exact end points and
// appends every ring's points to the output columns.
class RingJoiner {
 public:
  // Every segment ends up in exactly one ring. A closed ring repeats its first point as its last;
  // a contour that runs off the grid stays an open line but is numbered and written the same way.
  void join(const std::vector<ContourSegment>& segments, double level, std::size_t& ring_number, std::vector<double>& xs,
            std::vector<double>& ys, std::vector<double>& rings, std::vector<double>& levels) {
    // The joiner is reused from level to level, so the index and the marks must be rebuilt before
    // any segment is followed.
    at_.clear();
    taken_.assign(segments.size(), false);
    for (std::size_t s = 0; s < segments.size(); ++s) {
      at_[bits_of(segments[s].a)].push_back(s);
      at_[bits_of(segments[s].b)].push_back(s);
    }
    // A deque, because an open line grows at both ends.
    std::deque<RingPoint> ring;
    for (std::size_t s = 0; s < segments.size(); ++s) {
      if (taken_[s]) continue;
      taken_[s] = true;
      // A segment can have two identical ends, for example when the bottom left corner equals the
      // level and the other three are above. The size tests below keep such a two-point start from
      // passing as a closed ring.
      ring.assign({segments[s].a, segments[s].b});
      // Forward from the last point.
      while (!(ring.size() > 2 && same_point(ring.back(), ring.front()))) {
        const auto next = untaken_at(ring.back(), segments);
        if (!next) break;
        ring.push_back(*next);
        if (same_point(*next, ring.front())) break;
      }
      // Backward from the first point.
      while (!(ring.size() > 2 && same_point(ring.front(), ring.back()))) {
        // A ring closed by the forward walk does not enter this loop; an open line is extended at
        // its front, which keeps its points in path order.
        const auto prev = untaken_at(ring.front(), segments);
        if (!prev) break;
        ring.push_front(*prev);
        if (same_point(*prev, ring.back())) break;
      }
      // Raised before use, so a caller starting at 0 gets rings numbered from 1.
      ++ring_number;
      for (const RingPoint& p : ring) {
        xs.push_back(p.x);
        ys.push_back(p.y);
        rings.push_back(static_cast<double>(ring_number));
        levels.push_back(level);
      }
    }
  }

 private:
  // Takes the first segment registered at p that is not taken yet and
  // returns its other end.
  std::optional<RingPoint> untaken_at(const RingPoint& p, const std::vector<ContourSegment>& segments) {
    auto it = at_.find(bits_of(p));
    if (it == at_.end()) return std::nullopt;
    // Indices were registered in segment order, so where more than two segments meet at a point
    // the earliest free one is followed and the result does not depend on hashing.
    for (std::size_t s : it->second) {
      if (taken_[s]) continue;
      // Marked before returning, which is what makes the walks end: each step uses up a segment.
      taken_[s] = true;
      return same_point(segments[s].a, p) ? segments[s].b : segments[s].a;
    }
    return std::nullopt;
  }

  // End point to the indices of the segments that touch it; each segment is entered under both its
  // ends.
  std::unordered_map<PointBits, std::vector<std::size_t>, PointBitsHash> at_;
  std::vector<bool> taken_;
};

DataFrame contour_frame(std::vector<double> xs, std::vector<double> ys, std::vector<double> rings,
                        std::vector<double> levels, std::string_view x, std::string_view y) {
  return DataFrame{}
      .with_float(std::string(x), std::move(xs))
      .with_float(std::string(y), std::move(ys))
      .with_float(kContourRing, std::move(rings))
      .with_float(kContourLevel, std::move(levels));
}

// The estimate over two number columns of a frame; none without both.
std::optional<KdeGrid> frame_kde(const DataFrame& frame, std::string_view x, std::string_view y,
                                 const std::optional<ir::DensitySpec>& spec, const Smoothing& smoothing,
                                 work::Meter* meter) {
  const auto* xs = frame.float_col(x);
  const auto* ys = frame.float_col(y);
  if (!xs || !ys) return std::nullopt;
  return kde2d(*xs, *ys, spec, smoothing, meter);
}

}  // namespace
}  // namespace density2d

std::optional<KdeGrid> kde2d(std::span<const double> xs, std::span<const double> ys,
                             const std::optional<ir::DensitySpec>& spec, const Smoothing& smoothing,
                             work::Meter* meter) {
  using namespace density2d;
  const auto [px, py] = finite_pairs(xs, ys);
  if (px.size() < 2) return std::nullopt;
  // Each axis is settled on its own: a width supplied in smoothing is used as it is, and only a
  // missing one is computed, from the finite pairs alone.
  const double bwx = smoothing.x ? *smoothing.x : bandwidth(px, 2, spec, meter);
  const double bwy = smoothing.y ? *smoothing.y : bandwidth(py, 2, spec, meter);
  const auto [xmin, xmax] = extremes(px);
  const auto [ymin, ymax] = extremes(py);
  // The margin is three bandwidths while the kernel reaches four, so reach_range has to clip at
  // the border for the outermost points. Data from 0 to 10 with bandwidth 1 gives a grid from -3
  // to 13.
  const double x0 = xmin - 3 * bwx;
  const double x1 = xmax + 3 * bwx;
  const double y0 = ymin - 3 * bwy;
  const double y1 = ymax + 3 * bwy;
  // Fails when all values on an axis are equal and its bandwidth is 0; written negated so that NaN
  // fails too.
  if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
  // An extent or width that overflowed leaves no grid to place points on.
  if (!std::isfinite(x1 - x0) || !std::isfinite(y1 - y0) || !std::isfinite(bwx) || !std::isfinite(bwy)) {
    return std::nullopt;
  }
  KdeGrid grid;
  grid.origin = {x0, y0};
  // kKdeSize points have kKdeLast intervals between them, so the first and last points fall on the
  // two ends of the extent.
  grid.step = {(x1 - x0) / static_cast<double>(kKdeLast), (y1 - y0) / static_cast<double>(kKdeLast)};
  work::charge(meter, work::Kind::GridCells, static_cast<double>(kKdeSize * kKdeSize));
  grid.values.assign(kKdeSize * kKdeSize, 0.0);
  const double dx = grid.step[0];
  const double dy = grid.step[1];
  const std::size_t rx = reach_steps(bwx, dx);
  const std::size_t ry = reach_steps(bwy, dy);

  // The kernel is a product of an x and a y factor, so a window of 15 by 15 points takes 30
  // exponentials instead of 225. Entries outside the current window are left over from earlier
  // points; the loops must keep to the same ranges when filling and reading.
  std::array<double, kKdeSize> ex{};
  std::array<double, kKdeSize> ey{};
  work::Tally tally{meter, work::Kind::GridKernelSteps};
  for (std::size_t k = 0; k < px.size(); ++k) {
    const double x = px[k];
    const double y = py[k];
    const auto cols = reach_range(x, x0, dx, rx);
    const auto rows = reach_range(y, y0, dy, ry);
    if (!cols || !rows) continue;
    // Both ranges are inclusive, hence the + 1 on each; the steps are tallied before the kernel is
    // evaluated.
    tally.add(static_cast<double>((cols->second - cols->first + 1) * (rows->second - rows->first + 1)));
    for (std::size_t i = cols->first; i <= cols->second; ++i) {
      const double t = (grid.x(i) - x) / bwx;
      ex[i] = std::exp(-0.5 * (t * t));
    }
    for (std::size_t j = rows->first; j <= rows->second; ++j) {
      const double t = (grid.y(j) - y) / bwy;
      ey[j] = std::exp(-0.5 * (t * t));
    }
    for (std::size_t j = rows->first; j <= rows->second; ++j) {
      // Values are stored row by row, with y as the outer index.
      double* row = grid.values.data() + j * kKdeSize;
      for (std::size_t i = cols->first; i <= cols->second; ++i) row[i] += ex[i] * ey[j];
    }
  }
  tally.flush();
  // The constant that makes each Gaussian integrate to one, times the number of finite pairs, so
  // the grid holds a density rather than a sum. Rows dropped as not finite do not dilute it.
  const double denominator = static_cast<double>(px.size()) * kTwoPi * bwx * bwy;
  for (double& v : grid.values) v = v / denominator;
  return grid;
}

data::DataFrame density2d_cells(const data::DataFrame& frame, std::string_view x, std::string_view y,
                                const std::optional<ir::DensitySpec>& spec, const Smoothing& smoothing,
                                work::Meter* meter) {
  using namespace density2d;
  const auto grid = frame_kde(frame, x, y, spec, smoothing, meter);
  if (!grid) return DataFrame{};
  // One cell fewer than points along each axis, since a cell lies between neighbouring points.
  constexpr std::size_t kCells = kKdeLast * kKdeLast;
  std::vector<double> cx, cy, start, end, lower, upper, dens;
  for (auto* column : {&cx, &cy, &start, &end, &lower, &upper, &dens}) column->reserve(kCells);
  for (std::size_t j = 0; j < kKdeLast; ++j) {
    for (std::size_t i = 0; i < kKdeLast; ++i) {
      const double a = grid->x(i);
      const double b = grid->x(i + 1);
      const double c = grid->y(j);
      const double d = grid->y(j + 1);
      cx.push_back(midpoint(a, b));
      cy.push_back(midpoint(c, d));
      start.push_back(a);
      end.push_back(b);
      lower.push_back(c);
      upper.push_back(d);
      // The cell's density is the mean of its four corners: 0.1, 0.3, 0.2 and 0.2 give 0.2.
      dens.push_back((grid->at(i, j) + grid->at(i + 1, j) + grid->at(i + 1, j + 1) + grid->at(i, j + 1)) * 0.25);
    }
  }
  return DataFrame{}
      .with_float(std::string(x), std::move(cx))
      .with_float(std::string(y), std::move(cy))
      .with_float(kCellColumnsX.start, std::move(start))
      .with_float(kCellColumnsX.end, std::move(end))
      .with_float(kCellColumnsY.start, std::move(lower))
      .with_float(kCellColumnsY.end, std::move(upper))
      .with_float(kCellDensity, std::move(dens));
}

// Splits the height into count + 1 equal parts and leaves out both 0 and the peak, where a contour
// would be meaningless or empty. A peak of 0.7 with 6 levels gives 0.1, 0.2 and so on up to 0.6; a
// count of 0 gives none.
std::vector<double> contour_levels(double largest, std::size_t count) {
  std::vector<double> out;
  out.reserve(count);
  const double parts = static_cast<double>(count) + 1;
  for (std::size_t k = 1; k <= count; ++k) out.push_back(largest * static_cast<double>(k) / parts);
  return out;
}

data::DataFrame density2d_contour(const data::DataFrame& frame, std::string_view x, std::string_view y,
                                  const std::optional<ir::DensitySpec>& spec, const Smoothing& smoothing,
                                  work::Meter* meter) {
  using namespace density2d;
  const auto grid = frame_kde(frame, x, y, spec, smoothing, meter);
  if (!grid) return DataFrame{};
  const std::uint64_t asked = spec && spec->levels ? *spec->levels : 6;
  // Starting from 0 means that a grid with no positive value, or only NaN, leaves largest at 0 and
  // gets no levels.
  double largest = 0;
  for (double v : grid->values) {
    if (v > largest) largest = v;
  }
  // Past the ceiling no level is drawn (the checker says why).
  std::vector<double> levels;
  // The limit is tested on the 64-bit request before the cast and before contour_levels reserves
  // room for it.
  if (largest > 0 && asked <= limits::kMaxContourLevels) levels = contour_levels(largest, static_cast<std::size_t>(asked));
  // Without levels this still gives the four named columns with no rows, unlike the frame without
  // columns returned when there is no grid.
  return grid_contour(*grid, levels, x, y, meter);
}

data::DataFrame grid_contour(const KdeGrid& grid, std::span<const double> levels, std::string_view x,
                             std::string_view y, work::Meter* meter) {
  using namespace density2d;
  // Marching a cell at a level (its corners weighed, its segments joined
  // into rings) costs about eight cells of a grid made: measured.
  work::charge(meter, work::Kind::GridCells, 8.0 * static_cast<double>(levels.size() * kKdeLast * kKdeLast));
  std::vector<double> out_x, out_y, rings, out_levels;
  // The buffer and the joiner are kept across levels to reuse their storage; each call below
  // resets them first.
  std::vector<ContourSegment> segments;
  RingJoiner joiner;
  // Declared outside the loop so that numbers stay unique across levels: two rings at the first
  // level and one at the second become 1, 2 and 3.
  std::size_t ring_number = 0;
  for (double level : levels) {
    level_segments(grid, level, segments);
    joiner.join(segments, level, ring_number, out_x, out_y, rings, out_levels);
  }
  return contour_frame(std::move(out_x), std::move(out_y), std::move(rings), std::move(out_levels), x, y);
}

std::pair<std::vector<double>, std::vector<double>> density2d_own_bandwidths(const data::DataFrame& frame,
                                                                             std::span<const std::string> keys,
                                                                             std::string_view x, std::string_view y,
                                                                             work::Meter* meter) {
  using namespace density2d;
  std::pair<std::vector<double>, std::vector<double>> out;
  // by_groups serves only to visit the groups: the results are collected through the captured
  // pair, and the empty frames returned are discarded.
  by_groups(frame, keys, [&](const DataFrame& group) {
    const auto* xs = group.float_col(x);
    const auto* ys = group.float_col(y);
    if (xs && ys) {
      const auto [px, py] = finite_pairs(*xs, *ys);
      // Each axis is added independently, so a group may contribute to one list and not the other.
      // The lists can differ in length, and an index in them does not identify a group.
      if (auto bw = own_bandwidth(px, 2, meter)) out.first.push_back(*bw);
      if (auto bw = own_bandwidth(py, 2, meter)) out.second.push_back(*bw);
    }
    return DataFrame{};
  }, meter);
  return out;
}

}  // namespace kiv::transform
