// Fields and curves: the two-dimensional bins (rectangles and hexagons) over
// 10M points against the plain loop that computes the same cells (ratio
// kiv / loop), and the times of the 64 x 64 kernel density and the
// one-dimensional density over 1M points and of the smooth over 100k points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "bench_common.h"
#include "data/frame.h"
#include "transform/cells.h"
#include "transform/density2d.h"
#include "transform/smooth.h"

namespace {

using kiv::data::DataFrame;
using kiv_bench::Clock;
using kiv_bench::plain_bin;
using kiv_bench::plain_extremes;
using kiv_bench::report_ratio;
using kiv_bench::seconds_since;
namespace tr = kiv::transform;

// Both columns come from one default-seeded stream, so the same n gives the same table in each
// benchmark. x stays within [-6, 6), and y adds half of x to a draw of its own, which ties the
// axes together and leaves many cells of the bounding box thin or empty. Swapping the two draws
// would change the data.
DataFrame bell_points(std::size_t n) {
  kiv_bench::Mix mix;
  std::vector<double> xs(n), ys(n);
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = mix.bell() * 3;
    ys[i] = mix.bell() + xs[i] * 0.5;
  }
  return DataFrame{}.with_float("x", std::move(xs)).with_float("y", std::move(ys));
}

void BM_Bin2d10M(benchmark::State& state) {
  const DataFrame f = bell_points(10'000'000);
  const auto& x = *f.float_col("x");
  const auto& y = *f.float_col("y");
  double kiv_s = 0, loop_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // The plain loop: extremes of both axes, the default bin counts, one
    // counting pass over a dense grid.
    const auto [xlo, xhi] = plain_extremes(x);
    const auto [ylo, yhi] = plain_extremes(y);
    // With 10M rows, log2 is about 23.25, so each axis gets 24 + 1 = 25 bins and the dense grid
    // has 625 cells.
    const std::size_t count = kiv_bench::plain_bin_count(x.size());
    const double xw = (xhi - xlo) / static_cast<double>(count);
    const double yw = (yhi - ylo) / static_cast<double>(count);
    std::vector<std::uint32_t> counts(count * count, 0);
    for (std::size_t i = 0; i < x.size(); ++i) {
      // Row-major index with y choosing the row: y bin 3 and x bin 7 land in 3 * 25 + 7 = 82. The
      // largest value of an axis divides out to bin 25, which plain_bin pulls back to 24, so the
      // index stays inside the grid.
      ++counts[plain_bin(y[i], ylo, yw, count) * count + plain_bin(x[i], xlo, xw, count)];
    }
    std::size_t cells = 0;
    for (std::uint32_t c : counts) cells += c > 0;
    benchmark::DoNotOptimize(counts.data());
    loop_s += seconds_since(t0);

    t0 = Clock::now();
    DataFrame out = tr::bin2d(f, "x", "y", std::nullopt, tr::BinCut{});
    benchmark::DoNotOptimize(out.nrows);
    kiv_s += seconds_since(t0);
    // Compared outside both timed spans. The ratio means something only if both sides did the same
    // binning, and the number of occupied cells is the check for that.
    if (out.nrows != cells) state.SkipWithError("cell count differs from the loop's");
  }
  report_ratio(state, kiv_s, loop_s);
}
BENCHMARK(BM_Bin2d10M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Bin2dHex10M(benchmark::State& state) {
  const DataFrame f = bell_points(10'000'000);
  const auto& x = *f.float_col("x");
  const auto& y = *f.float_col("y");
  const kiv::ir::BinSpec hex{.bins = std::nullopt, .width = std::nullopt, .tiling = "hex"};
  double kiv_s = 0, loop_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // The plain loop: extremes, the mesh, the nearer lattice centre of each
    // point counted in a dense array over the keys' box.
    const auto [xlo, xhi] = plain_extremes(x);
    const auto [ylo, yhi] = plain_extremes(y);
    const double count = std::ceil(std::log2(static_cast<double>(x.size()))) + 1;
    const double ux = (xhi - xlo) / count;
    // The row step is stretched by the square root of three; the factor 3 on the v terms below
    // undoes this, so distances weigh both axes in units of one 25th of their range.
    const double uy = (yhi - ylo) * 1.7320508075688772 / count;
    // Keys are doubled centre coordinates. At the right edge u is 25, giving keys 50 and 51, which
    // fit the width of 2 * 25 + 3 = 53.
    const auto width = static_cast<std::size_t>(2 * std::floor((xhi - xlo) / ux) + 3);
    const auto height = static_cast<std::size_t>(2 * std::floor((yhi - ylo) / uy) + 3);
    std::vector<std::uint32_t> counts(width * height, 0);
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double u = (x[i] - xlo) / ux;
      const double v = (y[i] - ylo) / uy;
      // Two interleaved lattices cover the plane: a has whole-number centres, b is shifted by half
      // a step on both axes. The nearest centre overall is the nearer of these two candidates. For
      // u = 2.4, v = 1.3, a is (2, 1) with distance 0.43 and b is (2.5, 1.5) with 0.13, so b wins;
      // an exact tie stays with a.
      const double au = std::round(u), av = std::round(v);
      const double bu = std::floor(u) + 0.5, bv = std::floor(v) + 0.5;
      const double da = (u - au) * (u - au) + 3 * ((v - av) * (v - av));
      const double db = (u - bu) * (u - bu) + 3 * ((v - bv) * (v - bv));
      const bool b = db < da;
      // Doubling makes half steps whole: (2.5, 1.5) becomes key (5, 3). Centres of a get even keys
      // and those of b odd ones, so the lattices never share a counter.
      const auto kx = static_cast<std::size_t>(2 * (b ? bu : au));
      const auto ky = static_cast<std::size_t>(2 * (b ? bv : av));
      ++counts[ky * width + kx];
    }
    std::size_t cells = 0;
    for (std::uint32_t c : counts) cells += c > 0;
    benchmark::DoNotOptimize(counts.data());
    loop_s += seconds_since(t0);

    t0 = Clock::now();
    DataFrame out = tr::bin2d(f, "x", "y", hex, tr::BinCut{});
    benchmark::DoNotOptimize(out.nrows);
    kiv_s += seconds_since(t0);
    if (out.nrows != cells) state.SkipWithError("hexagon count differs from the loop's");
  }
  report_ratio(state, kiv_s, loop_s);
}
BENCHMARK(BM_Bin2dHex10M)->Unit(benchmark::kMillisecond)->Iterations(3);

// Takes the two columns directly rather than a table and field names. There is no loop to compare
// with here, so only the library's own time is reported; the points are built before timing
// starts.
void BM_Kde2d1M(benchmark::State& state) {
  const DataFrame f = bell_points(1'000'000);
  for (auto _ : state) {
    auto grid = tr::kde2d(*f.float_col("x"), *f.float_col("y"), std::nullopt, {});
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_Kde2d1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Density1M(benchmark::State& state) {
  const DataFrame f = bell_points(1'000'000);
  for (auto _ : state) {
    DataFrame out = tr::density(f, "x", "y", std::nullopt);
    benchmark::DoNotOptimize(out.nrows);
  }
}
BENCHMARK(BM_Density1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// Uses a tenth of the rows of the density benchmarks, so its time can't be set beside theirs
// without allowing for that.
void BM_Smooth100k(benchmark::State& state) {
  const DataFrame f = bell_points(100'000);
  for (auto _ : state) {
    DataFrame out = tr::smooth(f, "x", "y");
    benchmark::DoNotOptimize(out.nrows);
  }
}
BENCHMARK(BM_Smooth100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
