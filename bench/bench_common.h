#pragma once
// What the benchmarks share: a fixed stream of pseudo-random numbers, the
// clock and the kiv / loop report, the plain loop's extremes and histogram,
// and the column writer of generated requests.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv_bench {

// A fixed xorshift stream; each benchmark starts its own from a fixed seed,
// so every run reads the same data.
struct Mix {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;

  std::uint64_t bits() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // In [0, 1).
  double next() { return static_cast<double>(bits() >> 11) * 0x1.0p-53; }
  // Roughly normal: the sum of four uniforms, centred.
  double bell() { return next() + next() + next() + next() - 2; }
  // In [0, n).
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(bits() % n); }
};

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The mean milliseconds per iteration of kiv and of the plain loop, and
// kiv / loop as "ratio".
inline void report_ratio(benchmark::State& state, double kiv_s, double loop_s) {
  const double n = static_cast<double>(state.iterations());
  state.counters["kiv_ms"] = kiv_s / n * 1e3;
  state.counters["loop_ms"] = loop_s / n * 1e3;
  state.counters["ratio"] = kiv_s / loop_s;
}

// Smallest and largest of a column.
inline std::pair<double, double> plain_extremes(const std::vector<double>& v) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double x : v) {
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  return {lo, hi};
}

// The default bin count of n values: ceil(log2 n) + 1.
inline std::size_t plain_bin_count(std::size_t n) {
  return static_cast<std::size_t>(std::ceil(std::log2(static_cast<double>(n))) + 1);
}

// The bin of v among `count` bins of `width` from lo; the ends take what
// falls past them.
inline std::size_t plain_bin(double v, double lo, double width, std::size_t count) {
  const double k = std::floor((v - lo) / width);
  return k <= 0 ? 0 : std::min(static_cast<std::size_t>(k), count - 1);
}

// The plain histogram: extremes, the default bin count, one counting pass.
inline std::vector<std::uint32_t> plain_histogram(const std::vector<double>& x) {
  const auto [lo, hi] = plain_extremes(x);
  const std::size_t count = plain_bin_count(x.size());
  const double width = (hi - lo) / static_cast<double>(count);
  std::vector<std::uint32_t> counts(count, 0);
  for (double v : x) ++counts[plain_bin(v, lo, width, count)];
  return counts;
}

// Appends `"name": [v0,v1,…]` to a request, write(i) appending value i.
template <typename Write>
void append_json_column(std::string& out, std::string_view name, std::size_t rows, Write&& write) {
  fmt::format_to(std::back_inserter(out), "\"{}\": [", name);
  for (std::size_t i = 0; i < rows; ++i) {
    if (i) out += ',';
    write(i);
  }
  out += ']';
}

}  // namespace kiv_bench
