// The per-layer data pipeline against the plain loop over the same columns:
// 1M rows through a layer without transforms (the table passes through) and
// through a binned count. Each benchmark times both in the same run and
// reports kiv / loop as "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "data/frame.h"
#include "ir/plot.h"
#include "json.h"
#include "render/context.h"
#include "render/svg/pipeline.h"

namespace pipeline_bench {

using kiv::data::DataFrame;
using Clock = std::chrono::steady_clock;
namespace svg = kiv::render::svg;

struct Mix {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  double next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  }
};

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void report(benchmark::State& state, double kiv_s, double loop_s) {
  const double n = static_cast<double>(state.iterations());
  state.counters["kiv_ms"] = kiv_s / n * 1e3;
  state.counters["loop_ms"] = loop_s / n * 1e3;
  state.counters["ratio"] = kiv_s / loop_s;
}

kiv::data::Tables million() {
  constexpr std::size_t kN = 1'000'000;
  Mix mix;
  std::vector<double> xs(kN);
  std::vector<double> ys(kN);
  for (std::size_t i = 0; i < kN; ++i) {
    xs[i] = mix.next() * 100;
    ys[i] = mix.next();
  }
  kiv::data::Tables tables;
  tables["t"] = DataFrame{}.with_float("x", std::move(xs)).with_float("y", std::move(ys));
  return tables;
}

kiv::ir::PlotSpec plot_of(const std::string& text) {
  return kiv::ir::read::value<kiv::ir::PlotSpec>(std::get<kiv::json::Document>(kiv::json::parse(text)));
}

// Smallest and largest of a column: the least a consumer of a drawn table
// does with every value.
std::pair<double, double> extent(const std::vector<double>& v) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double x : v) {
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  return {lo, hi};
}

void BM_PipelinePassThrough1M(benchmark::State& state) {
  const kiv::data::Tables tables = million();
  const kiv::ir::PlotSpec plot = plot_of(R"({"data": "t", "x": {"field": "x"}, "y": {"field": "y"},
      "layers": [{"mark": "point"}]})");
  const kiv::render::RenderContext ctx{&plot, &tables};
  const svg::DataScope scope{&ctx, &plot, {"x", "y", false, false, 10, 10, false}};
  svg::LayerShared shared;
  const DataFrame& t = tables.at("t");
  double kiv_s = 0, loop_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto ex = extent(*t.float_col("x"));
    auto ey = extent(*t.float_col("y"));
    benchmark::DoNotOptimize(ex);
    benchmark::DoNotOptimize(ey);
    loop_s += seconds_since(t0);

    t0 = Clock::now();
    auto out = svg::layer_frames(scope, shared, {}, nullptr);
    auto kx = extent(*out[0].get().float_col("x"));
    auto ky = extent(*out[0].get().float_col("y"));
    benchmark::DoNotOptimize(kx);
    benchmark::DoNotOptimize(ky);
    kiv_s += seconds_since(t0);
  }
  report(state, kiv_s, loop_s);
}
BENCHMARK(BM_PipelinePassThrough1M)->Unit(benchmark::kMillisecond);

void BM_PipelineBinCount1M(benchmark::State& state) {
  const kiv::data::Tables tables = million();
  const kiv::ir::PlotSpec plot = plot_of(R"({"data": "t", "x": {"field": "x"}, "y": {"field": "y"},
      "layers": [{"mark": "bar", "transforms": ["bin", "count"]}]})");
  const kiv::render::RenderContext ctx{&plot, &tables};
  const svg::DataScope scope{&ctx, &plot, {"x", "y", false, false, 10, 10, false}};
  svg::LayerShared shared;
  shared.bin_cuts = svg::layer_bin_cuts(scope);
  const std::vector<double>& x = *tables.at("t").float_col("x");
  double kiv_s = 0, loop_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // The plain loop: extremes, the default bin count, one counting pass.
    const auto [lo, hi] = extent(x);
    const auto count = static_cast<std::size_t>(std::ceil(std::log2(static_cast<double>(x.size()))) + 1);
    const double width = (hi - lo) / static_cast<double>(count);
    std::vector<std::uint32_t> counts(count, 0);
    for (double v : x) {
      const double k = std::floor((v - lo) / width);
      ++counts[k <= 0 ? 0 : std::min(static_cast<std::size_t>(k), count - 1)];
    }
    benchmark::DoNotOptimize(counts.data());
    loop_s += seconds_since(t0);

    t0 = Clock::now();
    // The shared bins are part of the pipeline's work for one drawing.
    shared.bin_cuts = svg::layer_bin_cuts(scope);
    auto out = svg::layer_frames(scope, shared, {}, nullptr);
    benchmark::DoNotOptimize(out[0].get().nrows);
    kiv_s += seconds_since(t0);
  }
  report(state, kiv_s, loop_s);
}
BENCHMARK(BM_PipelineBinCount1M)->Unit(benchmark::kMillisecond);

}  // namespace pipeline_bench

BENCHMARK_MAIN();
