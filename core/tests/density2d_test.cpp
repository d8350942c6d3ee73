#include "transform/density2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "frames.h"
#include "values/limits.h"
#include "work/meter.h"

namespace density2d_test {

using kiv::data::DataFrame;
using kiv::ir::DensitySpec;
using kiv::testing::expect_nums;
using kiv::testing::kInf;
using kiv::testing::kNaN;
using kiv::testing::nums;
using kiv::testing::Nums;
namespace tr = kiv::transform;

DataFrame xy(Nums x, Nums y) { return DataFrame{}.with_float("x", std::move(x)).with_float("y", std::move(y)); }

double kernel(double grid, double at, double bw) {
  const double t = (grid - at) / bw;
  return std::exp(-0.5 * (t * t));
}

TEST(Kde2d, FourPoints) {
  const Nums xs = {0, 1, 0, 1};
  const Nums ys = {0, 0, 1, 1};
  const auto grid = tr::kde2d(xs, ys, std::nullopt, {});
  ASSERT_TRUE(grid);
  // sd 0.5 is below the spread 1 / 1.34: width 0.9 * 0.5 * 4^(-1/6) on both axes.
  const double bw = 0.45 * std::pow(4.0, -1.0 / 6);
  EXPECT_DOUBLE_EQ(grid->origin[0], -3 * bw);
  EXPECT_DOUBLE_EQ(grid->step[1], (1 + 6 * bw) / 63);
  ASSERT_EQ(grid->values.size(), 4096u);
  // The grid's middle lies within reach of every point: the full sum.
  for (auto [i, j] : {std::pair<std::size_t, std::size_t>{31, 31}, {32, 30}, {20, 40}}) {
    double sum = 0;
    for (std::size_t k = 0; k < 4; ++k) sum += kernel(grid->x(i), xs[k], bw) * kernel(grid->y(j), ys[k], bw);
    EXPECT_DOUBLE_EQ(grid->at(i, j), sum / (4 * 6.283185307179586 * bw * bw)) << i << ", " << j;
  }
  // Symmetric in the square's corners, largest near the middle.
  EXPECT_NEAR(grid->at(10, 20), grid->at(53, 20), 1e-12);
  EXPECT_NEAR(grid->at(20, 10), grid->at(10, 20), 1e-12);
  EXPECT_GT(grid->at(31, 31), grid->at(5, 5));
}

TEST(Kde2d, ReachAndWidths) {
  // Shared widths 0.1: reach ceil(0.4 / step) = 3 steps around the nearest grid point.
  const auto grid = tr::kde2d(Nums{0, 10}, Nums{0, 10}, std::nullopt, tr::Smoothing{0.1, 0.1});
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->origin[0], -0.30000000000000004);
  // Point (0, 0) sits nearest grid point (2, 2): columns 0 to 5 hear it, column 6 does not
  // although its kernel value is not 0.
  EXPECT_GT(grid->at(5, 2), 0.0);
  EXPECT_EQ(grid->at(6, 2), 0.0);
  EXPECT_GT(kernel(grid->x(6), 0, 0.1), 0.0);

  // adjust scales the widths; bandwidth is never read in two dimensions.
  DensitySpec s;
  s.adjust = 2;
  s.bandwidth = 7;
  const auto wide = tr::kde2d(Nums{0, 1, 0, 1}, Nums{0, 0, 1, 1}, s, {});
  const double bw = 2 * 0.45 * std::pow(4.0, -1.0 / 6);
  EXPECT_DOUBLE_EQ(wide->origin[0], -3 * bw);
}

TEST(Kde2d, DegenerateInputs) {
  // Two coincident pairs: widths 1e-12, extent 6e-12, still a grid.
  const auto tiny = tr::kde2d(Nums{0, 0}, Nums{0, 0}, std::nullopt, {});
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->origin[0], -3e-12);
  // Fewer than 2 finite pairs, or no extent: none.
  EXPECT_FALSE(tr::kde2d(Nums{1, kNaN, kInf}, Nums{1, 2, 3}, std::nullopt, {}));
  EXPECT_FALSE(tr::kde2d(Nums{}, Nums{}, std::nullopt, {}));
  EXPECT_FALSE(tr::kde2d(Nums{0, 0}, Nums{0, 0}, std::nullopt, tr::Smoothing{0.0, 1.0}));
  // Non-finite pairs are dropped before anything else.
  EXPECT_EQ(tr::kde2d(Nums{0, kNaN, 1, 0, 1, 5}, Nums{0, 3, 0, 1, 1, kInf}, std::nullopt, {}),
            tr::kde2d(Nums{0, 1, 0, 1}, Nums{0, 0, 1, 1}, std::nullopt, {}));
}

// Each pair weighs the grid points within its reach: the whole grid for
// wide kernels, 6 x 6 around each point for widths of 0.1 over 0 to 10
// (a reach of 3 steps each side of the nearest point, cut at the border).
TEST(Kde2d, TheMeterCountsTheGridPointsEachPairReaches) {
  struct Case {
    const char* what;
    Nums xs, ys;
    tr::Smoothing widths;
    double steps;
  };
  const std::vector<Case> cases = {
      {"wide kernels", {0, 0.5, 1}, {0, 1, 0.5}, {10.0, 10.0}, 3 * 64 * 64},
      {"narrow kernels", {0, 10}, {0, 10}, {0.1, 0.1}, 2 * 6 * 6},
      {"a pair that is not finite weighs nothing", {0, kNaN, 10}, {0, 1, 10}, {0.1, 0.1}, 2 * 6 * 6},
  };
  for (const Case& c : cases) {
    kiv::work::Meter meter;
    const auto metered = tr::kde2d(c.xs, c.ys, std::nullopt, c.widths, &meter);
    EXPECT_EQ(meter.count(kiv::work::Kind::GridKernelSteps), c.steps) << c.what;
    EXPECT_EQ(metered, tr::kde2d(c.xs, c.ys, std::nullopt, c.widths)) << c.what;
    kiv::work::Meter cells, rings;
    tr::density2d_cells(xy(c.xs, c.ys), "x", "y", std::nullopt, c.widths, &cells);
    tr::density2d_contour(xy(c.xs, c.ys), "x", "y", std::nullopt, c.widths, &rings);
    EXPECT_EQ(cells.count(kiv::work::Kind::GridKernelSteps), c.steps) << c.what;
    EXPECT_EQ(rings.count(kiv::work::Kind::GridKernelSteps), c.steps) << c.what;
  }
  // Past the allowance the estimate stops.
  Nums many(100);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i % 7);
  kiv::work::Meter short_meter;
  short_meter.allowance = 1000 * kiv::work::units_per(kiv::work::Kind::GridKernelSteps);
  EXPECT_THROW(tr::kde2d(many, many, std::nullopt, {10.0, 10.0}, &short_meter), kiv::work::Exhausted);
}

TEST(Density2dCells, GridOfCells) {
  const DataFrame f = xy({0, 1, 0, 1, 0.5}, {0, 0, 1, 1, 0.5});
  const DataFrame cells = tr::density2d_cells(f, "x", "y", std::nullopt, {});
  ASSERT_EQ(cells.nrows, 3969u);
  const auto grid = *tr::kde2d(nums(f, "x"), nums(f, "y"), std::nullopt, {});
  EXPECT_EQ(nums(cells, "cell_start")[0], grid.origin[0]);
  EXPECT_EQ(nums(cells, "cell_lower")[0], grid.origin[1]);
  EXPECT_EQ(nums(cells, "cell_end")[0], grid.x(1));
  EXPECT_EQ(nums(cells, "x")[0], (grid.x(0) + grid.x(1)) * 0.5);
  // Row 64 is the second cell of the second row.
  EXPECT_EQ(nums(cells, "cell_start")[64], grid.x(1));
  EXPECT_EQ(nums(cells, "cell_lower")[64], grid.y(1));
  EXPECT_EQ(nums(cells, "density")[64],
            (grid.at(1, 1) + grid.at(2, 1) + grid.at(2, 2) + grid.at(1, 2)) * 0.25);
  EXPECT_EQ(tr::density2d_cells(DataFrame{}.with_str("x", {"a"}).with_float("y", {1}), "x", "y", std::nullopt, {}),
            DataFrame{});
  EXPECT_EQ(tr::density2d_cells(xy({1}, {1}), "x", "y", std::nullopt, {}), DataFrame{});
}

TEST(ContourLevels, EvenFractionsOfTheLargest) {
  expect_nums(tr::contour_levels(7, 6), {1, 2, 3, 4, 5, 6});
  expect_nums(tr::contour_levels(1, 3), {0.25, 0.5, 0.75});
  EXPECT_TRUE(tr::contour_levels(1, 0).empty());
}

// A hand-made 64 x 64 grid on unit steps from the origin.
tr::KdeGrid hand_grid(std::initializer_list<std::tuple<std::size_t, std::size_t, double>> peaks) {
  tr::KdeGrid g;
  g.values.assign(4096, 0.0);
  g.origin = {0, 0};
  g.step = {1, 1};
  for (auto [i, j, v] : peaks) g.values[j * 64 + i] = v;
  return g;
}

// Ring number -> its points.
std::map<double, std::vector<std::pair<double, double>>> rings_of(const DataFrame& f) {
  std::map<double, std::vector<std::pair<double, double>>> out;
  const Nums xs = nums(f, "x"), ys = nums(f, "y"), ids = nums(f, "contour_ring");
  for (std::size_t i = 0; i < ids.size(); ++i) out[ids[i]].emplace_back(xs[i], ys[i]);
  return out;
}

TEST(GridContour, RingsPerLevel) {
  // One peak: a closed diamond of four crossings, the first point repeated.
  const auto one = rings_of(tr::grid_contour(hand_grid({{10, 10, 1.0}}), Nums{0.5}, "x", "y"));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one.at(1), (std::vector<std::pair<double, double>>{
                           {10, 9.5}, {9.5, 10}, {10, 10.5}, {10.5, 10}, {10, 9.5}}));

  // A corner equal to the level is not above it: nothing.
  EXPECT_EQ(tr::grid_contour(hand_grid({{10, 10, 1.0}}), Nums{1.0}, "x", "y").nrows, 0u);

  // Two diagonal peaks make a saddle (centre 0.5): below the centre they join
  // in one ring, above it they part into two.
  const tr::KdeGrid saddle = hand_grid({{10, 10, 1.0}, {11, 11, 1.0}});
  const struct {
    double level;
    std::size_t rings;
    std::size_t points;
  } cases[] = {{0.4, 1, 9}, {0.6, 2, 10}};
  for (const auto& c : cases) {
    const auto rings = rings_of(tr::grid_contour(saddle, Nums{c.level}, "x", "y"));
    EXPECT_EQ(rings.size(), c.rings) << c.level;
    std::size_t points = 0;
    for (const auto& [id, ring] : rings) {
      EXPECT_EQ(ring.front(), ring.back()) << c.level << " ring " << id << " is closed";
      points += ring.size();
    }
    EXPECT_EQ(points, c.points) << c.level;
  }

  // Ring numbers run on across levels: level 0.4 gives ring 1, level 0.6 rings 2 and 3.
  const DataFrame both = tr::grid_contour(saddle, Nums{0.4, 0.6}, "x", "y");
  const Nums ids = nums(both, "contour_ring");
  const Nums levels = nums(both, "level");
  EXPECT_EQ(ids.front(), 1.0);
  EXPECT_EQ(ids.back(), 3.0);
  EXPECT_EQ(levels.front(), 0.4);
  EXPECT_EQ(levels.back(), 0.6);

  // A peak on the border: the line stays open with both ends on the border.
  const auto edge = rings_of(tr::grid_contour(hand_grid({{0, 10, 1.0}}), Nums{0.5}, "x", "y"));
  ASSERT_EQ(edge.size(), 1u);
  const auto& line = edge.at(1);
  EXPECT_EQ(line.size(), 3u);
  EXPECT_NE(line.front(), line.back());
  EXPECT_EQ(line.front().first, 0.0);
  EXPECT_EQ(line.back().first, 0.0);
}

TEST(Density2dContour, FromRows) {
  // A blob away from the border: closed rings at each of the default 6 levels.
  Nums xs, ys;
  for (int i = 0; i < 40; ++i) {
    xs.push_back(std::cos(i * 0.7) * (1 + i % 5));
    ys.push_back(std::sin(i * 1.3) * (1 + i % 3));
  }
  const DataFrame out = tr::density2d_contour(xy(xs, ys), "x", "y", std::nullopt, {});
  ASSERT_GT(out.nrows, 0u);
  const auto rings = rings_of(out);
  for (const auto& [id, ring] : rings) EXPECT_EQ(ring.front(), ring.back()) << "ring " << id;
  Nums levels = nums(out, "level");
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  ASSERT_EQ(levels.size(), 6u);
  const auto grid = *tr::kde2d(xs, ys, std::nullopt, {});
  const double m = *std::max_element(grid.values.begin(), grid.values.end());
  expect_nums(levels, tr::contour_levels(m, 6));

  // levels 0: the four columns, no rows; past the ceiling likewise.
  for (std::uint64_t n : {std::uint64_t{0}, std::uint64_t{kiv::limits::kMaxContourLevels + 1}}) {
    DensitySpec s;
    s.levels = n;
    const DataFrame none = tr::density2d_contour(xy(xs, ys), "x", "y", s, {});
    EXPECT_EQ(none.nrows, 0u);
    EXPECT_EQ(none.columns.size(), 4u);
  }
  DensitySpec most;
  most.levels = kiv::limits::kMaxContourLevels;
  Nums many = nums(tr::density2d_contour(xy(xs, ys), "x", "y", most, {}), "level");
  many.erase(std::unique(many.begin(), many.end()), many.end());
  EXPECT_EQ(many.size(), kiv::limits::kMaxContourLevels);

  EXPECT_EQ(tr::density2d_contour(xy({1}, {2}), "x", "y", std::nullopt, {}), DataFrame{});
  EXPECT_EQ(tr::density2d_contour(DataFrame{}.with_float("x", {1, 2}), "x", "y", std::nullopt, {}), DataFrame{});
}

TEST(Density2d, OwnBandwidthsPerGroup) {
  const DataFrame f = DataFrame{}
                          .with_str("g", {"p", "p", "p", "q", "q", "r", "r"})
                          .with_float("x", {0, 1, kNaN, 3, 3, 1, 2})
                          .with_float("y", {0, 2, 9, 1, 5, kInf, 7});
  const std::vector<std::string> keys = {"g"};
  const auto [bx, by] = tr::density2d_own_bandwidths(f, keys, "x", "y");
  // p: pairs (0, 0), (1, 2); q: x all equal, y (1, 5); r: one finite pair.
  EXPECT_EQ(bx, (Nums{*tr::own_bandwidth(Nums{0, 1}, 2)}));
  EXPECT_EQ(by, (Nums{*tr::own_bandwidth(Nums{0, 2}, 2), *tr::own_bandwidth(Nums{1, 5}, 2)}));
  const auto [tx, ty] = tr::density2d_own_bandwidths(DataFrame{}.with_str("x", {"a"}), keys, "x", "y");
  EXPECT_TRUE(tx.empty() && ty.empty());
}

}  // namespace density2d_test
