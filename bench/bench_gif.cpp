// The animated GIF writer on a typical animation: 20 frames of 800 x 600,
// each a scatter plot of a few hundred elements with axes and text.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "gif.h"

namespace {

// Sizes the frame list and the delay list alike and divides the time in s_per_frame, so all three
// follow a change here.
constexpr int kFrames = 20;
constexpr int kPoints = 300;

std::string scatter_frame(int f) {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600" viewBox="0 0 800 600">)";
  svg += R"(<rect width="800" height="600" fill="#ffffff"/>)";
  svg += R"(<rect x="60" y="40" width="700" height="500" fill="#f4f4f4" stroke="#333333"/>)";
  for (int t = 0; t <= 10; ++t) {
    // Eleven ticks split the 700 x 500 plot area into ten steps of 70 and 50. SVG's y grows
    // downwards, so t = 10 gives x = 760 and y = 40, the top right corner.
    const double x = 60 + 70 * t;
    const double y = 540 - 50 * t;
    svg += fmt::format(R"(<line x1="{0}" y1="40" x2="{0}" y2="540" stroke="#dddddd"/>)", x);
    svg += fmt::format(R"(<line x1="60" y1="{0}" x2="760" y2="{0}" stroke="#dddddd"/>)", y);
    svg += fmt::format(R"(<text x="{}" y="560" font-family="sans-serif" font-size="11" text-anchor="middle">{}</text>)",
                       x, t * 10);
    svg += fmt::format(R"(<text x="52" y="{}" font-family="sans-serif" font-size="11" text-anchor="end">{}</text>)",
                       y + 4, t * 100);
  }
  static const char* const kColors[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd"};
  for (int i = 0; i < kPoints; ++i) {
    const double phase = 0.05 * f + 0.37 * i;
    // Every point moves 11 px right per frame and wraps at 680, so x stays in [70, 750) and y in
    // [60, 520], inside the plot area even with the radius. Point 299 in frame 19 has 899.69,
    // wraps to 219.69 and is drawn at 289.69.
    const double x = 70 + std::fmod(i * 2.31 + 11 * f, 680.0);
    const double y = 290 + 230 * std::sin(phase) * std::cos(0.013 * i);
    svg += fmt::format(R"(<circle cx="{:.2f}" cy="{:.2f}" r="4.5" fill="{}" fill-opacity="0.8"/>)", x, y,
                       kColors[i % 5]);
  }
  svg += fmt::format(R"(<text x="410" y="28" font-family="sans-serif" font-size="16" text-anchor="middle">)"
                     "Year {}</text>",
                     2000 + f);
  svg += "</svg>";
  return svg;
}

void BM_WriteGif(benchmark::State& state) {
  std::vector<std::string> frames;
  // Frames are built before the loop, so only the writer is timed.
  for (int f = 0; f < kFrames; ++f) frames.push_back(scatter_frame(f));
  const std::vector<std::uint16_t> delays(kFrames, 25);
  std::string dir = (std::filesystem::temp_directory_path() / "kiv-bench-gif-XXXXXX").string();
  // mkdtemp replaces the trailing X characters in place, so it needs the string's own writable
  // buffer, and path can be formed only afterwards.
  if (mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string path = dir + "/bench.gif";
  for (auto _ : state) {
    auto result = kiv_cli::gif::write(frames, path, delays, 1.0f);
    if (const auto* failure = std::get_if<kiv_cli::gif::Failure>(&result)) {
      state.SkipWithError(failure->message.c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  // The rate is frames times iterations per second; inverting it gives seconds per frame. An
  // iteration of 2 s would report 0.1.
  state.counters["s_per_frame"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove_all(dir);
}
// Wall-clock time drives both the reported time and s_per_frame, instead of the main thread's CPU
// time.
BENCHMARK(BM_WriteGif)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
