// The rule checker's share of a run: a two-layer scatter (points coloured by
// a category, and a line through the same rows) over one table of 1M rows.
//
// Counters, best of the iterations: check_ms (legality::check_figure on the
// decoded tables), run_ms (the request road of one process: read the request
// text, decode its tables, check and draw with driver::render_figure_with),
// share (check_ms / run_ms). The argument is 1 when x comes out of order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "bench_common.h"
#include "driver/run.h"
#include "legality/figure_checks.h"
#include "wire/decode.h"
#include "wire/request.h"

namespace {

constexpr std::size_t kCheckRows = 1'000'000;

// x ascends (as a line's x usually does) or, shuffled, runs through the same
// values out of order; y is spread, the category cycles through twelve names.
std::string scatter_request(std::size_t rows, bool shuffled) {
  std::string out;
  out.reserve(rows * 40 + 512);
  out += R"({"spec": {"data": "big", "layers": [
    {"mark": "point", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "color": {"field": "group"}}},
    {"mark": "line", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}}]},
    "data": {"big": {"floats": {)";
  kiv_bench::Mix mix{0x2545f4914f6cdd1dull};
  const auto it = std::back_inserter(out);
  kiv_bench::append_json_column(out, "x", rows,
                                [&](std::size_t i) { fmt::format_to(it, "{}", shuffled ? (i * 7919) % rows : i); });
  out += ", ";
  kiv_bench::append_json_column(out, "y", rows, [&](std::size_t) {
    fmt::format_to(it, "{:.2f}", static_cast<double>(mix.bits() % 100000) / 100.0);
  });
  out += R"(}, "strings": {)";
  kiv_bench::append_json_column(out, "group", rows,
                                [&](std::size_t) { fmt::format_to(it, "\"g{}\"", mix.bits() % 12); });
  out += "}}}}";
  return out;
}

template <typename F>
double seconds(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CheckShareOfRun(benchmark::State& state) {
  const std::string text = scatter_request(kCheckRows, state.range(0) != 0);
  double best_check = 1e300, best_run = 1e300;
  for (auto _ : state) {
    best_run = std::min(best_run, seconds([&] {
                          auto request = kiv::wire::read_request(text);
                          if (!std::holds_alternative<kiv::wire::RenderRequest>(request)) std::abort();
                          auto& render = std::get<kiv::wire::RenderRequest>(request);
                          const kiv::ir::Figure figure = render.spec;
                          auto decoded = kiv::wire::decode(std::move(render));
                          auto drawn = kiv::driver::render_figure_with(figure, decoded.tables,
                                                                     kiv::driver::Strictness::Lenient);
                          benchmark::DoNotOptimize(drawn);
                        }));
    auto request = kiv::wire::read_request(text);
    auto& render = std::get<kiv::wire::RenderRequest>(request);
    const kiv::ir::Figure figure = render.spec;
    auto decoded = kiv::wire::decode(std::move(render));
    best_check = std::min(best_check, seconds([&] {
                            auto found = kiv::legality::check_figure(figure, decoded.tables);
                            benchmark::DoNotOptimize(found);
                          }));
  }
  state.counters["check_ms"] = best_check * 1e3;
  state.counters["run_ms"] = best_run * 1e3;
  state.counters["share"] = best_check / best_run;
}
BENCHMARK(BM_CheckShareOfRun)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
