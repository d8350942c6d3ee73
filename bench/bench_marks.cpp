// The mark writers against the floor of their output: a 1M-point scatter
// with a 5-level colour category and a 100k-point line, each timed beside a
// plain loop that prints every coordinate with two decimals into one
// string (about the bytes the writer must produce). Reports kiv / loop as
// "ratio".
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_common.h"
#include "data/frame.h"
#include "render/context.h"
#include "render/marks/line.h"
#include "render/marks/point.h"
#include "render/palette.h"

namespace marks_bench {

using kiv::data::DataFrame;
using kiv_bench::Clock;
using kiv_bench::seconds_since;
namespace marks = kiv::render::marks;

DataFrame points_table(std::size_t n) {
  kiv_bench::Mix mix;
  std::vector<double> xs(n), ys(n);
  std::vector<std::string> cs(n);
  const char* levels[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = static_cast<double>(i);
    ys[i] = mix.next() * 100;
    cs[i] = levels[i % 5];
  }
  return DataFrame{}.with_float("x", std::move(xs)).with_float("y", std::move(ys)).with_str("c", std::move(cs));
}

marks::Panel panel_of(double n) {
  marks::Panel p;
  p.left = 60;
  p.top = 20;
  p.right = 780;
  p.bottom = 560;
  p.x_hi = n;
  p.y_hi = 100;
  p.clip_id = "clip-0";
  return p;
}

// Two-decimal prints of both coordinates of every row.
void floor_loop(std::string& out, const std::vector<double>& xs, const std::vector<double>& ys) {
  char buf[64];
  for (std::size_t i = 0; i < xs.size(); ++i) {
    auto r = std::to_chars(buf, buf + 64, xs[i], std::chars_format::fixed, 2);
    *r.ptr++ = ',';
    r = std::to_chars(r.ptr, buf + 64, ys[i], std::chars_format::fixed, 2);
    *r.ptr++ = ' ';
    out.append(buf, r.ptr);
  }
}

// Times write(out) (one writer's call into a fresh document) beside the
// floor loop over the table's coordinates; reports the ratio and the
// writer's megabytes.
template <typename Write>
void time_against_floor(benchmark::State& state, const DataFrame& t, std::size_t n, Write&& write) {
  double kiv_s = 0, loop_s = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string floor;
    auto t0 = Clock::now();
    floor.reserve(n * 16);
    floor_loop(floor, *t.float_col("x"), *t.float_col("y"));
    benchmark::DoNotOptimize(floor.data());
    loop_s += seconds_since(t0);

    std::string out;
    t0 = Clock::now();
    out.reserve(65536);  // as the document starts
    write(out);
    benchmark::DoNotOptimize(out.data());
    kiv_s += seconds_since(t0);
    bytes = out.size();
  }
  kiv_bench::report_ratio(state, kiv_s, loop_s);
  state.counters["svg_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ScatterColour1M(benchmark::State& state) {
  constexpr std::size_t kN = 1'000'000;
  const DataFrame t = points_table(kN);
  kiv::render::Whole whole;
  whole.frames = {&t};
  whole.table = &t;
  kiv::ir::Layer layer;
  layer.encodings[kiv::ir::Channel::Color].field = "c";
  const kiv::render::palette::ColorMap colors = {
      {"alpha", "#4e79a7"}, {"beta", "#f28e2b"}, {"gamma", "#e15759"}, {"delta", "#76b7b2"}, {"epsilon", "#59a14f"}};
  const marks::Panel panel = panel_of(kN);
  time_against_floor(state, t, kN, [&](std::string& out) {
    marks::point::write_points(out, layer, t, whole, panel, "x", "y", {}, 4.5, {&colors, {}});
  });
}
BENCHMARK(BM_ScatterColour1M)->Unit(benchmark::kMillisecond);

void BM_Line100k(benchmark::State& state) {
  constexpr std::size_t kN = 100'000;
  const DataFrame t = points_table(kN);
  kiv::render::Whole whole;
  whole.frames = {&t};
  whole.table = &t;
  kiv::ir::Layer layer;
  layer.mark = kiv::ir::Mark::Line;
  const marks::Panel panel = panel_of(kN);
  time_against_floor(state, t, kN,
                     [&](std::string& out) { marks::line::write_line(out, layer, t, whole, panel, "x", "y", {}); });
}
BENCHMARK(BM_Line100k)->Unit(benchmark::kMillisecond);

}  // namespace marks_bench
BENCHMARK_MAIN();
