// Label repulsion on 1,000 and 10,000 labels, each on a dot of its own, with
// twice as many other dots to keep clear of: all in the 720 x 540 px panel of
// an 800 x 600 plot (10,000 labels crowd it many times over), and spread
// over a panel that grows with them. Reports the time of one placement and
// how many labels still overlap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_common.h"
#include "render/marks/label.h"

namespace labels_bench {

namespace label = kiv::render::marks::label;
using kiv_bench::Mix;

// `spread`: the panel grows with the labels, so that they crowd it as 1,000
// labels crowd the 720 x 540 px panel.
void repel(benchmark::State& state, bool spread) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const double s = spread ? std::sqrt(static_cast<double>(n) / 1000.0) : 1.0;
  const label::Area area{.x0 = 60, .y0 = 20, .x1 = 60 + 720 * s, .y1 = 20 + 540 * s};
  Mix mix;
  std::vector<std::string> texts;
  std::vector<label::PlacedPoint> points;
  std::vector<double> radii;
  texts.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    texts.push_back("city " + std::to_string(i));
    points.push_back({.row = i, .x = area.x0 + mix.next() * 720 * s, .y = area.y0 + mix.next() * 540 * s});
    radii.push_back(5.5);
  }
  std::vector<label::Dot> dots;
  for (std::size_t i = 0; i < 2 * n; ++i) dots.push_back({area.x0 + mix.next() * 720 * s, area.y0 + mix.next() * 540 * s, 5.5});
  std::uint64_t overlapping = 0;
  for (auto _ : state) {
    const label::Repelled r = label::place_repelled(points, texts, 13, std::nullopt, area, radii, dots);
    overlapping = r.overlapping;
    benchmark::DoNotOptimize(r.boxes.data());
  }
  state.counters["overlapping"] = static_cast<double>(overlapping);
}

void BM_RepelOnePanel(benchmark::State& state) { repel(state, false); }
void BM_RepelSpread(benchmark::State& state) { repel(state, true); }
BENCHMARK(BM_RepelOnePanel)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepelSpread)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace labels_bench
BENCHMARK_MAIN();
