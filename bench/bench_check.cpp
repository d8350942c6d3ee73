// The rule checker's share of a run: a two-layer scatter (points and a line)
// over one table of 1M rows, checked alone and drawn whole.
//
// Counters: check_ms (legality::check_figure), run_ms (plot::render_figure,
// which checks and then draws), best of the iterations; share divides the
// first by the second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "data/frame.h"
#include "ir/figure.h"
#include "ir/read.h"
#include "json.h"
#include "legality/figure_checks.h"
#include "plot.h"

namespace {

constexpr std::size_t kCheckRows = 1'000'000;

kiv::legality::Tables big_tables() {
  std::vector<double> x(kCheckRows), y(kCheckRows);
  std::vector<std::string> group(kCheckRows);
  std::uint64_t state = 0x2545f4914f6cdd1dull;
  for (std::size_t i = 0; i < kCheckRows; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    x[i] = static_cast<double>(i);
    y[i] = static_cast<double>(state % 100000) / 100.0;
    group[i] = "g" + std::to_string(state % 12);
  }
  kiv::legality::Tables tables;
  tables.emplace("big", kiv::data::DataFrame{}
                            .with_float("x", std::move(x))
                            .with_float("y", std::move(y))
                            .with_str("group", std::move(group)));
  return tables;
}

kiv::ir::Figure scatter_figure() {
  const std::string text = R"({"data": "big", "layers": [
    {"mark": "point", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "color": {"field": "group"}}},
    {"mark": "line", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}}]})";
  auto parsed = kiv::json::parse(text);
  if (!std::holds_alternative<kiv::json::Value>(parsed)) std::abort();
  return kiv::ir::Figure{kiv::ir::read::value<kiv::ir::PlotSpec>(std::get<kiv::json::Value>(parsed))};
}

template <typename F>
double seconds(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CheckShareOfRun(benchmark::State& state) {
  const kiv::legality::Tables tables = big_tables();
  const kiv::ir::Figure figure = scatter_figure();
  double best_check = 1e300, best_run = 1e300;
  for (auto _ : state) {
    best_check = std::min(best_check, seconds([&] {
                            auto found = kiv::legality::check_figure(figure, tables);
                            benchmark::DoNotOptimize(found);
                          }));
    best_run = std::min(best_run, seconds([&] {
                          auto drawn = kiv::plot::render_figure_with(figure, tables, kiv::plot::Strictness::Lenient);
                          benchmark::DoNotOptimize(drawn);
                        }));
  }
  state.counters["check_ms"] = best_check * 1e3;
  state.counters["run_ms"] = best_run * 1e3;
  state.counters["share"] = best_check / best_run;
}
BENCHMARK(BM_CheckShareOfRun)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
