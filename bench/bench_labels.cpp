// Label repulsion on 1,000 and 10,000 labels scattered over an 800 × 600
// plot's panel, each beside a dot of a point layer, plus 2,000 other dots to
// keep clear of. Reports the time of one placement and how many labels
// still overlap.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/marks/label.h"

namespace labels_bench {

namespace label = kiv::render::marks::label;

struct Mix {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  double next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  }
};

void BM_Repel(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const label::Area area{60, 20, 780, 560};
  Mix mix;
  std::vector<std::string> texts;
  std::vector<label::PlacedPoint> points;
  std::vector<double> radii;
  texts.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    texts.push_back("city " + std::to_string(i));
    points.push_back({i, area.x0 + mix.next() * 720, area.y0 + mix.next() * 540});
    radii.push_back(5.5);
  }
  std::vector<label::Dot> dots;
  for (std::size_t i = 0; i < 2000; ++i) dots.push_back({area.x0 + mix.next() * 720, area.y0 + mix.next() * 540, 5.5});
  std::uint64_t overlapping = 0;
  for (auto _ : state) {
    const label::Repelled r = label::place_repelled(points, texts, 13, std::nullopt, area, radii, dots);
    overlapping = r.overlapping;
    benchmark::DoNotOptimize(r.boxes.data());
  }
  state.counters["overlapping"] = static_cast<double>(overlapping);
}
BENCHMARK(BM_Repel)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace labels_bench
BENCHMARK_MAIN();
