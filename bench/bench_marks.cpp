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

#include "data/frame.h"
#include "render/context.h"
#include "render/marks/line.h"
#include "render/marks/point.h"
#include "render/palette.h"

namespace marks_bench {

using kiv::data::DataFrame;
using Clock = std::chrono::steady_clock;
namespace marks = kiv::render::marks;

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

DataFrame points_table(std::size_t n) {
  Mix mix;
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

void report(benchmark::State& state, double kiv_s, double loop_s, std::size_t bytes) {
  const double n = static_cast<double>(state.iterations());
  state.counters["kiv_ms"] = kiv_s / n * 1e3;
  state.counters["loop_ms"] = loop_s / n * 1e3;
  state.counters["ratio"] = kiv_s / loop_s;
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
  double kiv_s = 0, loop_s = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string floor;
    auto t0 = Clock::now();
    floor.reserve(kN * 16);
    floor_loop(floor, *t.float_col("x"), *t.float_col("y"));
    benchmark::DoNotOptimize(floor.data());
    loop_s += seconds_since(t0);

    std::string out;
    t0 = Clock::now();
    out.reserve(65536);  // as the document starts
    marks::point::write_points(out, layer, t, whole, panel, "x", "y", {}, 4.5, {&colors, {}});
    benchmark::DoNotOptimize(out.data());
    kiv_s += seconds_since(t0);
    bytes = out.size();
  }
  report(state, kiv_s, loop_s, bytes);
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
  double kiv_s = 0, loop_s = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string floor;
    auto t0 = Clock::now();
    floor.reserve(kN * 16);
    floor_loop(floor, *t.float_col("x"), *t.float_col("y"));
    benchmark::DoNotOptimize(floor.data());
    loop_s += seconds_since(t0);

    std::string out;
    t0 = Clock::now();
    out.reserve(65536);
    marks::line::write_line(out, layer, t, whole, panel, "x", "y", {});
    benchmark::DoNotOptimize(out.data());
    kiv_s += seconds_since(t0);
    bytes = out.size();
  }
  report(state, kiv_s, loop_s, bytes);
}
BENCHMARK(BM_Line100k)->Unit(benchmark::kMillisecond);

}  // namespace marks_bench
BENCHMARK_MAIN();
