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

#include "bench_common.h"
#include "data/frame.h"
#include "ir/plot.h"
#include "json/json.h"
#include "render/context.h"
#include "render/plan/pipeline.h"

namespace pipeline_bench {

using kiv::data::DataFrame;
using kiv_bench::Clock;
using kiv_bench::Mix;
using kiv_bench::plain_extremes;
using kiv_bench::seconds_since;
namespace plan = kiv::render::plan;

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

// The data phase's inputs for a plot of x against y on linear axes.
plan::DataInputs inputs_of(const kiv::render::RenderContext& ctx, const kiv::ir::PlotSpec& plot) {
  return {.context = &ctx,
          .plot = &plot,
          .axes = {.x_field = "x",
                   .y_field = "y",
                   .x_log = false,
                   .y_log = false,
                   .x_base = 10,
                   .y_base = 10,
                   .sideways = false}};
}

void BM_PipelinePassThrough1M(benchmark::State& state) {
  const kiv::data::Tables tables = million();
  const kiv::ir::PlotSpec plot = plot_of(R"({"data": "t", "x": {"field": "x"}, "y": {"field": "y"},
      "layers": [{"mark": "point"}]})");
  const kiv::render::RenderContext ctx{&plot, &tables};
  const plan::DataInputs inputs = inputs_of(ctx, plot);
  plan::LayerShared shared;
  const DataFrame& t = tables.at("t");
  double kiv_s = 0, loop_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // Extremes of both columns: the least a consumer of a drawn table does
    // with every value.
    auto ex = plain_extremes(*t.float_col("x"));
    auto ey = plain_extremes(*t.float_col("y"));
    benchmark::DoNotOptimize(ex);
    benchmark::DoNotOptimize(ey);
    loop_s += seconds_since(t0);

    t0 = Clock::now();
    auto out = plan::layer_frames(inputs, shared, {}, nullptr);
    auto kx = plain_extremes(*out[0].get().float_col("x"));
    auto ky = plain_extremes(*out[0].get().float_col("y"));
    benchmark::DoNotOptimize(kx);
    benchmark::DoNotOptimize(ky);
    kiv_s += seconds_since(t0);
  }
  kiv_bench::report_ratio(state, kiv_s, loop_s);
}
BENCHMARK(BM_PipelinePassThrough1M)->Unit(benchmark::kMillisecond);

void BM_PipelineBinCount1M(benchmark::State& state) {
  const kiv::data::Tables tables = million();
  const kiv::ir::PlotSpec plot = plot_of(R"({"data": "t", "x": {"field": "x"}, "y": {"field": "y"},
      "layers": [{"mark": "bar", "transforms": ["bin", "count"]}]})");
  const kiv::render::RenderContext ctx{&plot, &tables};
  const plan::DataInputs inputs = inputs_of(ctx, plot);
  plan::LayerShared shared;
  shared.bin_cuts = plan::layer_bin_cuts(inputs);
  const std::vector<double>& x = *tables.at("t").float_col("x");
  double kiv_s = 0, loop_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    const std::vector<std::uint32_t> counts = kiv_bench::plain_histogram(x);
    benchmark::DoNotOptimize(counts.data());
    loop_s += seconds_since(t0);

    t0 = Clock::now();
    // The shared bins are part of the pipeline's work for one drawing.
    shared.bin_cuts = plan::layer_bin_cuts(inputs);
    auto out = plan::layer_frames(inputs, shared, {}, nullptr);
    benchmark::DoNotOptimize(out[0].get().nrows);
    kiv_s += seconds_since(t0);
  }
  kiv_bench::report_ratio(state, kiv_s, loop_s);
}
BENCHMARK(BM_PipelineBinCount1M)->Unit(benchmark::kMillisecond);

}  // namespace pipeline_bench

BENCHMARK_MAIN();
