// The hierarchy and network transforms at the sizes the limits allow: the
// network layout of one connected part of 500 and 5,000 nodes (the node
// ceiling), the partition and the flow layout over 1M rows, and flows and
// partitions of many stages and levels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_common.h"
#include "data/frame.h"
#include "transform/flow.h"
#include "transform/network.h"
#include "transform/partition.h"

namespace {

using kiv::data::DataFrame;

// The hierarchy benchmarks' own seed.
constexpr std::uint64_t kHierarchySeed = 0x2545F4914F6CDD1Dull;

std::string numbered(const char* prefix, std::size_t i) {
  std::string out(prefix);
  out += std::to_string(i);
  return out;
}

// A connected network: a random tree over n nodes plus n more random edges.
DataFrame network(std::size_t n) {
  kiv_bench::Mix mix{kHierarchySeed};
  std::vector<std::string> from;
  std::vector<std::string> to;
  for (std::size_t i = 1; i < n; ++i) {
    from.push_back(numbered("node", i));
    to.push_back(numbered("node", mix.below(i)));
  }
  for (std::size_t i = 0; i < n; ++i) {
    from.push_back(numbered("node", mix.below(n)));
    to.push_back(numbered("node", mix.below(n)));
  }
  return DataFrame{}.with_str("from", std::move(from)).with_str("to", std::move(to));
}

void BM_GraphLayout(benchmark::State& state) {
  const DataFrame table = network(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto layout = kiv::transform::graph_layout(table, "from", "to", 2);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_GraphLayout)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// 1M rows in three levels (10, 100 and 1,000 nodes) or three stages (5, 12
// and 4 categories), with a weight per row.
DataFrame rows_1m(const std::vector<std::size_t>& sizes, const std::vector<std::string>& names) {
  kiv_bench::Mix mix{kHierarchySeed};
  const std::size_t n = 1'000'000;
  DataFrame out;
  std::vector<std::vector<std::string>> columns(sizes.size());
  for (auto& c : columns) c.reserve(n);
  std::vector<double> weight;
  weight.reserve(n);
  for (std::size_t r = 0; r < n; ++r) {
    std::size_t leaf = mix.below(sizes.back());
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      // Nested levels: a level's value is a prefix of the leaf's number.
      columns[k].push_back(numbered("v", leaf * sizes[k] / sizes.back()));
    }
    weight.push_back(static_cast<double>(mix.below(100)));
  }
  for (std::size_t k = 0; k < sizes.size(); ++k) out = std::move(out).with_str(names[k], std::move(columns[k]));
  return std::move(out).with_float("w", std::move(weight));
}

void BM_Partition1M(benchmark::State& state) {
  const std::vector<std::string> levels = {"a", "b", "c"};
  const DataFrame table = rows_1m({10, 100, 1000}, levels);
  for (auto _ : state) {
    auto out = kiv::transform::partition(table, levels, "w", "x", "y", state.range(0) != 0);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Partition1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FlowLayout1M(benchmark::State& state) {
  const std::vector<std::string> stages = {"a", "b", "c"};
  kiv_bench::Mix mix{kHierarchySeed};
  const std::size_t n = 1'000'000;
  std::vector<std::vector<std::string>> columns(3);
  const std::size_t sizes[3] = {5, 12, 4};
  for (std::size_t k = 0; k < 3; ++k) {
    columns[k].reserve(n);
    for (std::size_t r = 0; r < n; ++r) columns[k].push_back(numbered("c", mix.below(sizes[k])));
  }
  std::vector<double> weight(n);
  for (double& w : weight) w = static_cast<double>(mix.below(50));
  DataFrame table = DataFrame{}
                        .with_str("a", std::move(columns[0]))
                        .with_str("b", std::move(columns[1]))
                        .with_str("c", std::move(columns[2]))
                        .with_float("w", std::move(weight));
  for (auto _ : state) {
    auto out = kiv::transform::flow_layout(table, stages, "w");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FlowLayout1M)->Unit(benchmark::kMillisecond);

// Many stages or levels over 15,000 and 20,000 rows: random categories (5
// per stage, 3 per level), or, with the argument 1, rows that agree at
// every stage but the last, so that paths part as far from most stages as
// they can.
DataFrame deep_table(std::size_t rows, std::size_t columns, std::size_t kinds, bool part_last) {
  kiv_bench::Mix mix{kHierarchySeed};
  DataFrame out;
  for (std::size_t k = 0; k < columns; ++k) {
    std::vector<std::string> values;
    values.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r) {
      if (part_last) values.push_back(k + 1 < columns ? std::string("a") : numbered("v", r));
      else values.push_back(numbered("c", mix.below(kinds)));
    }
    out = std::move(out).with_str(numbered("s", k), std::move(values));
  }
  return out;
}

std::vector<std::string> deep_names(std::size_t columns) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < columns; ++k) out.push_back(numbered("s", k));
  return out;
}

void BM_FlowBands80Stages(benchmark::State& state) {
  const DataFrame table = deep_table(15'000, 80, 5, state.range(0) != 0);
  const std::vector<std::string> stages = deep_names(80);
  // The renderer's case: one stage read by a colour.
  const std::vector<std::string> carried = {stages.front()};
  for (auto _ : state) {
    auto out = kiv::transform::flow_bands(table, stages, std::nullopt, "y", carried);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FlowBands80Stages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Partition40Levels(benchmark::State& state) {
  const DataFrame table = deep_table(20'000, 40, 3, state.range(0) != 0);
  const std::vector<std::string> levels = deep_names(40);
  const std::vector<std::string> carried = {levels.front()};
  for (auto _ : state) {
    auto out = kiv::transform::partition(table, levels, std::nullopt, "x", "y", false, carried);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Partition40Levels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
