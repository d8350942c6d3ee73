// End to end: every ceiling a request controls. A request past one ends with
// exit code 1, one line on standard error and nothing on standard output, and
// no document ever carries a size that is not a finite number.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_cli.h"

namespace ceilings_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::run_strict;
using Lines = std::vector<std::string>;

const std::string kData = R"("data": {"p": {"floats": {"a": [1, 2, 3], "b": [4, 1, 9]}}})";
const std::string kLayer = R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})";

std::string plot(const std::string& theme, int layers = 1) {
  std::string out = R"({"data": "p", )" + theme + R"("layers": [)";
  for (int i = 0; i < layers; ++i) out += (i ? "," : "") + kLayer;
  return out + "]}";
}
std::string request(const std::string& spec) { return R"({"spec": )" + spec + ", " + kData + "}"; }
std::string page(const std::vector<std::string>& cells, const std::string& theme = "") {
  std::string out = R"({"arrange": "beside", )" + theme + R"("cells": [)";
  for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
  return out + "]}";
}

void expect_refused(const CliRun& r, const std::string& line, const std::string& what) {
  EXPECT_EQ(r.exit_code, 1) << what << "\n" << r.err;
  EXPECT_EQ(r.out, "") << what;
  EXPECT_EQ(r.err_lines(), Lines{line}) << what;
}

const std::string kSizeRule = "a width or height must be more than 0 and at most 100000 px.";

TEST(Ceilings, PlotAndPageSizes) {
  struct Case {
    std::string spec;
    std::string line;
  };
  const Case cases[] = {
      {plot(R"("theme": {"width": -5}, )"),
       "kiv: `theme(width = -5)` of a plot is not a size this engine draws: " + kSizeRule},
      {plot(R"("theme": {"width": 0}, )"),
       "kiv: `theme(width = 0)` of a plot is not a size this engine draws: " + kSizeRule},
      {plot(R"("theme": {"height": -1e308}, )"),
       "kiv: `theme(height = -1e+308)` of a plot is not a size this engine draws: " + kSizeRule},
      {plot(R"("theme": {"width": 100001}, )"),
       "kiv: `theme(width = 100001)` of a plot is not a size this engine draws: " + kSizeRule},
      {page({plot(""), plot("")}, R"("theme": {"height": 1e6}, )"),
       "kiv: `theme(height = 1000000)` of a page is not a size this engine draws: " + kSizeRule},
      // Two cells each within the ceiling, side by side past it (and, at
      // 1e308 each, past every finite number).
      {page({plot(R"("theme": {"width": 1e308}, )"), plot(R"("theme": {"width": 1e308}, )")}),
       "kiv: `theme(width = 1e+308)` of a plot is not a size this engine draws: " + kSizeRule},
      {page({plot(R"("theme": {"width": 60000}, )"), plot(R"("theme": {"width": 40000}, )")}),
       "kiv: the page comes to 100020 px wide, past what this engine draws: " + kSizeRule},
  };
  for (const auto& c : cases) {
    expect_refused(run_strict({}, request(c.spec)), c.line, c.spec);
    {
      // The GIF road refuses the same way, before it looks for frames.
      const std::string path = std::filesystem::temp_directory_path() / "kiv-ceilings-never.gif";
      std::filesystem::remove(path);
      expect_refused(run_strict({"--gif", path}, request(c.spec)), c.line, "gif " + c.spec);
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
  // At the ceiling: drawn, with finite sizes only.
  CliRun at = run_strict({}, request(page({plot(R"("theme": {"width": 50000}, )"), plot(R"("theme": {"width": 49980}, )")})));
  ASSERT_EQ(at.exit_code, 0) << at.err;
  EXPECT_NE(at.out.find(R"(width="100000")"), std::string::npos);
  for (const char* bad : {"NaN", "inf"}) EXPECT_EQ(at.out.find(bad), std::string::npos) << bad;
}

TEST(Ceilings, LayersAndCells) {
  CliRun at = run_strict({}, request(plot("", 1000)));
  EXPECT_EQ(at.exit_code, 0) << at.err;
  expect_refused(run_strict({}, request(plot("", 1001))), "kiv: a plot holds 1001 layers; this engine draws at most 1000 in one plot.",
                 "layers");

  const std::vector<std::string> cells(401, plot(R"("theme": {"width": 100}, )"));
  const std::string too_many =
      "kiv: the page holds more than 400 cells, counted over every nested page; this engine draws at most 400.";
  expect_refused(run_strict({}, request(page(cells))), too_many, "cells");
  // Nested pages count every cell at every depth: 21 pages of 20 plots.
  const std::vector<std::string> inner(20, plot(R"("theme": {"width": 4}, )"));
  const std::vector<std::string> outer(20, page(inner));
  expect_refused(run_strict({}, request(page(outer))), too_many, "nested cells");
}

std::string played(int frames) {
  std::string xs;
  for (int i = 0; i < frames; ++i) xs += (i ? "," : "") + std::to_string(i);
  return R"({"spec": {"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "x"}, "y": {"field": "x"},
    "play": {"field": "x"}}}]}, "data": {"t": {"floats": {"x": [)" + xs + "]}}}}";
}

TEST(Ceilings, GifScaleFrameAndFrameCount) {
  const std::string path = std::filesystem::temp_directory_path() / "kiv-ceilings-gif-never.gif";
  std::filesystem::remove(path);
  expect_refused(run_strict({"--gif", path, "--scale", "20"}, played(3)),
                 "kiv: `--scale 20` is past the largest GIF scale, 10.", "scale");
  // 800 x 600 at 8 is 6400 x 4800, past 25 million pixels.
  expect_refused(run_strict({"--gif", path, "--scale", "8"}, played(3)),
                 "kiv: a GIF frame of 6400 x 4800 px at `--scale 8` is past the largest frame, 25000000 pixels; use a "
                 "smaller scale.",
                 "frame");
  // A GIF draws one frame per play level: the play ceiling bounds its frames.
  expect_refused(run_strict({"--gif", path}, played(1001)),
                 "kiv: `play(x)` makes 1001 frames, more than the 1000 a plot may play. Play a column with fewer "
                 "levels, or bin it into fewer steps first.",
                 "frames");
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace ceilings_cli_test
