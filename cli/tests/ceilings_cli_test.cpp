// End to end: every ceiling a request controls. A request past one ends with
// exit code 1, one line on standard error (after the checker's findings for a
// size it has looked at) and nothing on standard output, and no document ever
// carries a size that is not a finite number.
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

// The GIF road's refusal of a plot that does not play (exit 2).
const std::string kStillGifMessage =
    "kiv: a GIF of a still plot is valid grammar, but this engine does not draw it: this plot does not play, so it "
    "has no frames to write. Bind a column with an order to `play` — `play(year)` — or save the still picture it "
    "already is.";

void expect_refused(const CliRun& r, const std::string& line, const std::string& what) {
  EXPECT_EQ(r.exit_code, 1) << what << "\n" << r.err;
  EXPECT_EQ(r.out, "") << what;
  EXPECT_EQ(r.err_lines(), Lines{line}) << what;
}

const std::string kSizeRule = "a width or height must be at least 0 and at most 100000 px.";

TEST(Ceilings, PlotAndPageSizes) {
  struct Case {
    std::string spec;
    std::string line;
  };
  const Case cases[] = {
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
      const std::string path = kiv_cli::testing::temp_path("ceilings-never.gif");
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

// A size at or below 0 is the checker's to refuse, in its own words: strict
// mode refuses it with exit 2. Leniently its finding comes first; a size no
// document can have (below 0) is then refused by the ceiling, and 0 is drawn.
TEST(Ceilings, SizesAtOrBelowZeroReachTheChecker) {
  const std::string plot_advice =
      "On its own it sizes the image; composed onto a page it sizes the cell, which is how a marginal plot says it "
      "is thin.";
  const std::string page_advice =
      "It is the whole figure's size, which the plots composed onto it then divide between them.";
  struct Case {
    std::string spec;
    std::string finding;
    std::string ceiling;  // empty: drawn leniently, with `drawn` after the finding
    std::string drawn = "";
  };
  const Case cases[] = {
      {plot(R"("theme": {"width": -5}, )"),
       "kiv: `theme(width = -5)` is not a size — it is how many pixels the plot asks for, so it must be at least 40. " +
           plot_advice,
       "kiv: `theme(width = -5)` of a plot is not a size this engine draws: " + kSizeRule},
      {plot(R"("theme": {"height": -0.5}, )"),
       "kiv: `theme(height = -0.5)` is not a size — it is how many pixels the plot asks for, so it must be at least "
       "40. " + plot_advice,
       "kiv: `theme(height = -0.5)` of a plot is not a size this engine draws: " + kSizeRule},
      {plot(R"("theme": {"width": 0}, )"),
       "kiv: `theme(width = 0)` is not a size — it is how many pixels the plot asks for, so it must be at least 40. " +
           plot_advice,
       "",
       "kiv: the plot is 0 px wide, and what is drawn around its panel, the axes' numbers and names and any title, "
       "takes all of that: the panel would be -69 px wide, with no room to draw in. Give the plot more width, "
       "`theme(width = )`, or take something from around its panel."},
      {page({plot(""), plot("")}, R"("theme": {"height": -20}, )"),
       "kiv: `theme(height = -20)` is not a size — it is how many pixels the page asks for, so it must be at least "
       "40. " + page_advice,
       "kiv: `theme(height = -20)` of a page is not a size this engine draws: " + kSizeRule},
  };
  for (const auto& c : cases) {
    CliRun strict = run_strict({}, request(c.spec));
    EXPECT_EQ(strict.exit_code, 2) << c.spec << "\n" << strict.err;
    EXPECT_EQ(strict.out, "") << c.spec;
    EXPECT_EQ(strict.err_lines(), (Lines{c.finding, kiv_cli::testing::kRefused})) << c.spec;

    CliRun lenient = run_cli(kiv_cli::testing::Options{{}, request(c.spec), {"KIV_STRICT=0"}, {}, ""});
    if (c.ceiling.empty()) {
      EXPECT_EQ(lenient.exit_code, 0) << c.spec << "\n" << lenient.err;
      EXPECT_EQ(lenient.err_lines(), (Lines{c.finding, c.drawn})) << c.spec;
      for (const char* bad : {"NaN", "inf"}) EXPECT_EQ(lenient.out.find(bad), std::string::npos) << bad;
    } else {
      EXPECT_EQ(lenient.exit_code, 1) << c.spec << "\n" << lenient.err;
      EXPECT_EQ(lenient.out, "") << c.spec;
      EXPECT_EQ(lenient.err_lines(), (Lines{c.finding, c.ceiling})) << c.spec;
    }
  }
}

// A page without cells comes to 0 px wide and is drawn: no plot, no
// background, and no decoding note, since no plot maps a column.
TEST(Ceilings, EmptyPageIsDrawn) {
  const std::string input = R"({"spec": {"arrange": "beside", "cells": []},
    "data": {"p": {"floats": {"a": [1, null]}}}})";
  CliRun r = run_strict({}, input);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"600\" viewBox=\"0 0 0 600\" role=\"group\" "
            "aria-label=\"A page of 0 plots\">\n</svg>\n");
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

std::string played(int frames, const std::string& theme = "") {
  std::string xs;
  for (int i = 0; i < frames; ++i) xs += (i ? "," : "") + std::to_string(i);
  return R"({"spec": {"data": "t", )" + theme + R"("layers": [{"mark": "point", "encodings": {"x": {"field": "x"},
    "y": {"field": "x"}, "play": {"field": "x"}}}]}, "data": {"t": {"floats": {"x": [)" + xs + "]}}}}";
}

TEST(Ceilings, GifScaleFrameAndFrameCount) {
  const std::string path = kiv_cli::testing::temp_path("ceilings-gif-never.gif");
  std::filesystem::remove(path);
  // 800 x 600 at 8 is 6400 x 4800, past 25 million pixels.
  expect_refused(run_strict({"--gif", path, "--scale", "8"}, played(3)),
                 "kiv: a GIF frame of 6400 x 4800 px at `--scale 8` is past the largest frame, 25000000 pixels; use a "
                 "smaller scale.",
                 "frame");
  // The scale has no ceiling of its own: the frame's pixels bound it.
  const std::string small = R"("theme": {"width": 100, "height": 100}, )";
  expect_refused(run_strict({"--gif", path, "--scale", "100"}, played(3, small)),
                 "kiv: a GIF frame of 10000 x 10000 px at `--scale 100` is past the largest frame, 25000000 pixels; "
                 "use a smaller scale.",
                 "scale 100");
  // A GIF draws one frame per play level: the play ceiling bounds its frames.
  expect_refused(run_strict({"--gif", path}, played(1001)),
                 "kiv: `play(x)` makes 1001 frames, more than the 1000 a GIF's plot may play. Play a column with "
                 "fewer levels, or bin it into fewer steps first.",
                 "frames");
  EXPECT_FALSE(std::filesystem::exists(path));

  // A small animation at a large scale is drawn: 4 million pixels a frame.
  const std::string drawn = kiv_cli::testing::temp_path("ceilings-scale-20.gif");
  CliRun r = run_strict({"--gif", drawn, "--scale", "20"}, played(3, small));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err_lines(), Lines{"kiv: wrote 3 frames at 2000x2000 to " + drawn});
  std::filesystem::remove(drawn);
}

// A still plot or a page gets the GIF road's own refusal (exit 2) whatever
// the scale, before any GIF ceiling is tested.
TEST(Ceilings, StillFiguresAtAnyScaleAreRefusedInTheirOwnWords) {
  const std::string path = kiv_cli::testing::temp_path("ceilings-still-never.gif");
  std::filesystem::remove(path);
  const std::string page_message =
      "kiv: a GIF of a composed page is valid grammar, but this engine does not draw it: a composed page has no "
      "single sequence to write. Two plots on one page keep two clocks, and nothing says which one the file runs on. "
      "Save the played plot on its own.";
  for (const char* scale : {"1", "20", "1000", "1e30"}) {
    CliRun still = run_strict({"--gif", path, "--scale", scale}, request(plot("")));
    EXPECT_EQ(still.exit_code, 2) << scale << "\n" << still.err;
    EXPECT_EQ(still.err_lines(), (Lines{kStillGifMessage, kiv_cli::testing::kRefused})) << scale;
    CliRun composed = run_strict({"--gif", path, "--scale", scale}, request(page({plot(""), plot("")})));
    EXPECT_EQ(composed.exit_code, 2) << scale << "\n" << composed.err;
    EXPECT_EQ(composed.err_lines(), (Lines{page_message, kiv_cli::testing::kRefused})) << scale;
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A table of `n` rows whose column c has n distinct texts and year n numbers.
std::string levels_request(int n, const std::string& layer_and_facet) {
  std::string names;
  std::string years;
  for (int i = 0; i < n; ++i) {
    if (i) {
      names += ", ";
      years += ", ";
    }
    names += std::string("\"p").append(std::to_string(i)).append("\"");
    years += std::to_string(1000 + i);
  }
  std::string out = R"({"spec": {"data": "t", )";
  out += layer_and_facet;
  out += R"(}, "data": {"t": {"strings": {"c": [)";
  out += names;
  out += R"(]}, "floats": {"year": [)";
  out += years;
  out += "]}}}}";
  return out;
}

// Plots beyond the work ceilings are refused with one message and exit 1, in
// strict and lenient mode alike, before anything is drawn.
TEST(Ceilings, TooManyPanelsOrFramesExitOneOnTheGifRoad) {
  using kiv_cli::testing::Options;
  using kiv_cli::testing::run_cli;
  // Each frame of a GIF is a whole document, rasterised: its panels and
  // frames are bounded.
  const std::string gif = kiv_cli::testing::temp_path("ceilings-panels-never.gif");
  std::filesystem::remove(gif);
  const std::string facets = levels_request(401, R"("facet": {"col": "c"}, "theme": {"width": 100000},
      "layers": [{"mark": "point", "encodings": {"x": {"field": "year"}, "y": {"field": "year"},
      "play": {"field": "year"}}}])");
  for (const char* strict : {"KIV_STRICT=1", "KIV_STRICT=0"}) {
    CliRun r = run_cli(Options{{"--gif", gif}, facets, {strict}, {}, ""});
    EXPECT_EQ(r.exit_code, 1) << strict;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err_lines(), (std::vector<std::string>{
                                 "kiv: this plot's facets make 401 panels, more than the 400 a GIF's plot may "
                                 "have. Facet by a column with fewer levels, or filter the rows."}));
  }
  EXPECT_FALSE(std::filesystem::exists(gif));
  // In an SVG a panel is one set of axes and a frame one group: the meter
  // over the whole request bounds the work behind them, and more of them
  // than a GIF may hold are drawn.
  const std::string frames = levels_request(1001, R"("layers": [{"mark": "point",
      "encodings": {"x": {"field": "year"}, "y": {"field": "year"}, "play": {"field": "year"}}}])");
  for (const std::string& svg : {facets, frames}) {
    CliRun r = run_cli(Options{{}, svg, {}, {"KIV_STRICT"}, ""});
    EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 400);
    EXPECT_TRUE(r.out.starts_with("<svg ")) << r.err.substr(0, 400);
  }
  CliRun played = run_cli(Options{{}, frames, {}, {"KIV_STRICT"}, ""});
  // Two groups a frame, each shown in turn: its marks and its label.
  std::size_t shown = 0;
  for (std::size_t at = played.out.find("calcMode=\"discrete\""); at != std::string::npos;
       at = played.out.find("calcMode=\"discrete\"", at + 1))
    ++shown;
  EXPECT_EQ(shown, 2002u);
  // Within the ceilings: drawn, on a plot wide enough for 400 panels side by side.
  CliRun fine = run_cli(Options{{}, levels_request(400, R"("facet": {"col": "c"}, "theme": {"width": 8000},
      "layers": [{"mark": "point",
      "encodings": {"x": {"field": "year"}, "y": {"field": "year"}}}])"), {}, {"KIV_STRICT"}, ""});
  EXPECT_EQ(fine.exit_code, 0) << fine.err;
}

// A still plot past the GIF's panel ceiling is refused as the still plot it
// is (exit 2), not as a GIF too large: it has no frames to bound.
TEST(Ceilings, StillPlotOfManyPanelsGetsTheStillRefusalOnTheGifRoad) {
  const std::string gif = kiv_cli::testing::temp_path("ceilings-still-panels-never.gif");
  std::filesystem::remove(gif);
  const std::string still = levels_request(401, R"("facet": {"col": "c"}, "theme": {"width": 100000},
      "layers": [{"mark": "point", "encodings": {"x": {"field": "year"}, "y": {"field": "year"}}}])");
  CliRun r = run_strict({"--gif", gif}, still);
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err_lines(), (Lines{kStillGifMessage, kiv_cli::testing::kRefused}));
  EXPECT_FALSE(std::filesystem::exists(gif));
}

}  // namespace ceilings_cli_test
