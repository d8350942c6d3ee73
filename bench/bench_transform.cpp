// Transform throughput against the plain loop that computes the same
// result: the histogram (bin alone, counting the rows of each bin) over 10M
// values and the mean of 1M rows split into 1,000 groups. Each benchmark
// times both in the same run and reports kiv / loop as "ratio". Beside them,
// the clustering of 2,400 categories, timed alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench_common.h"
#include "data/frame.h"
#include "transform/cluster.h"
#include "transform/apply.h"

namespace {

using kiv::data::DataFrame;
using kiv_bench::Clock;
using kiv_bench::Mix;
using kiv_bench::seconds_since;

DataFrame run_apply(const DataFrame& f, std::vector<kiv::ir::Transform> list, std::string_view x,
                    const std::vector<std::string>& splits) {
  return kiv::transform::apply(f, list, x, "y", {}, std::nullopt, splits);
}

void BM_Histogram10M(benchmark::State& state) {
  constexpr std::size_t kN = 10'000'000;
  Mix mix;
  std::vector<double> xs(kN);
  for (double& v : xs) v = mix.next() * mix.next() * 100;  // skewed towards 0
  const DataFrame f = DataFrame{}.with_float("x", std::move(xs));
  const std::vector<double>& x = *f.float_col("x");
  double kiv_s = 0, loop_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    const std::vector<std::uint32_t> counts = kiv_bench::plain_histogram(x);
    benchmark::DoNotOptimize(counts.data());
    loop_s += seconds_since(t0);

    t0 = Clock::now();
    DataFrame out = run_apply(f, {kiv::ir::Transform::Bin}, "x", {});
    benchmark::DoNotOptimize(out.nrows);
    kiv_s += seconds_since(t0);
    if (out.float_col("y")->size() != counts.size()) state.SkipWithError("bin counts differ from the loop's");
  }
  kiv_bench::report_ratio(state, kiv_s, loop_s);
}
BENCHMARK(BM_Histogram10M)->Unit(benchmark::kMillisecond);

void BM_GroupedMean1M(benchmark::State& state) {
  constexpr std::size_t kN = 1'000'000;
  constexpr std::size_t kGroups = 1'000;
  Mix mix;
  std::vector<std::string> names(kGroups);
  for (std::size_t g = 0; g < kGroups; ++g) names[g] = "group " + std::to_string(g);
  std::vector<std::string> gs(kN);
  std::vector<double> ys(kN);
  for (std::size_t r = 0; r < kN; ++r) {
    gs[r] = names[static_cast<std::size_t>(mix.next() * kGroups)];
    ys[r] = mix.next() * 10;
  }
  const DataFrame f = DataFrame{}.with_str("g", std::move(gs)).with_float("y", std::move(ys));
  const std::vector<std::string> splits = {"g"};
  const auto& g = *f.str_col("g");
  const auto& y = *f.float_col("y");
  double kiv_s = 0, loop_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // The plain loop: one pass, a hash lookup per row, groups in first-seen
    // order as the transform gives them.
    std::unordered_map<std::string_view, std::size_t> index;
    std::vector<double> sums;
    std::vector<double> counts;
    for (std::size_t r = 0; r < g.size(); ++r) {
      auto [it, fresh] = index.try_emplace(g[r], sums.size());
      if (fresh) {
        sums.push_back(0);
        counts.push_back(0);
      }
      if (std::isfinite(y[r])) {
        sums[it->second] += y[r];
        counts[it->second] += 1;
      }
    }
    for (std::size_t k = 0; k < sums.size(); ++k) sums[k] /= counts[k];
    benchmark::DoNotOptimize(sums.data());
    loop_s += seconds_since(t0);

    t0 = Clock::now();
    DataFrame out = run_apply(f, {kiv::ir::Transform::Mean}, "", splits);
    benchmark::DoNotOptimize(out.nrows);
    kiv_s += seconds_since(t0);
    if (out.nrows != sums.size()) state.SkipWithError("group count differs from the loop's");
  }
  kiv_bench::report_ratio(state, kiv_s, loop_s);
}
BENCHMARK(BM_GroupedMean1M)->Unit(benchmark::kMillisecond);

}  // namespace

// Clustering a text column of 2,400 categories by one number each (a
// clustered axis with that many values): the merge loop must stay near
// quadratic.
void BM_ClusterFit2400(benchmark::State& state) {
  constexpr std::size_t kLabels = 2400;
  Mix mix;
  std::vector<std::string> labels;
  std::vector<double> values;
  for (std::size_t i = 0; i < kLabels; ++i) {
    labels.push_back("c" + std::to_string(i));
    values.push_back(std::floor(mix.next() * 1000));
  }
  const DataFrame f = DataFrame{}.with_str("k", std::move(labels)).with_float("v", std::move(values));
  for (auto _ : state) benchmark::DoNotOptimize(kiv::transform::cluster_fit(f, "k", "v", std::nullopt));
}
BENCHMARK(BM_ClusterFit2400)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
