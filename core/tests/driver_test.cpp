/*
 * Drives the renderer from outside: figures are parsed from JSON text, tables are built in memory,
 * and both go to a driver call with the strictness passed in. The answer is a variant, holding
 * either a Drawing or Frames on success or a Refusal with its diagnostics, so the tests assert
 * which alternative it is before taking it out with std::get. The first test alone changes the
 * process environment. The later ones cover sizes, pages, hold times, refusals, frame-by-frame
 * equality with single drawings, and running time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "data/frame.h"
#include "driver/run.h"
#include "ir/figure.h"
#include "reading.h"
#include "render/svg/renderer.h"

namespace driver_test {

using kiv::testing::parsed;
using kiv::driver::Strictness;
using Level = kiv::findings::DiagnosticLevel;

kiv::ir::Figure figure(const std::string& json) { return kiv::ir::read::value<kiv::ir::Figure>(parsed(json)); }

// Builds one table named t with the given years and a column v of ones. The figures here bind x to
// year and y to v, so the years alone decide how many frames a played figure has.
kiv::data::Tables years(std::vector<double> year) {
  kiv::data::Tables t;
  // v takes its length from year before year is moved into the frame; after the move that length
  // could no longer be relied on.
  std::vector<double> v(year.size(), 1.0);
  t["t"] = kiv::data::DataFrame{}.with_float("year", std::move(year)).with_float("v", std::move(v));
  return t;
}

TEST(Strictness, OnlyExactlyZeroIsLenient) {
  struct Case {
    const char* value;
    Strictness expected;
  };
  // The whole text is compared, without trimming or reading it as a number: "00" and " 0" stay
  // strict, and so does "false". A null pointer stands for the variable not being set, which is a
  // different case from the empty text.
  const Case cases[] = {{nullptr, Strictness::Strict}, {"", Strictness::Strict},     {"1", Strictness::Strict},
                        {"false", Strictness::Strict}, {"00", Strictness::Strict},   {" 0", Strictness::Strict},
                        {"0", Strictness::Lenient}};
  for (const auto& c : cases) {
    // setenv needs a real string, so the null case removes the variable instead. The third
    // argument, 1, lets each case overwrite the value left by the one before it.
    if (c.value)
      setenv("KIV_STRICT", c.value, 1);
    else
      unsetenv("KIV_STRICT");
    EXPECT_EQ(kiv::driver::strictness_from_env(), c.expected) << (c.value ? c.value : "(unset)");
  }
  // The last case leaves "0" behind; removing it keeps the lenient setting from reaching other
  // tests run in the same process.
  unsetenv("KIV_STRICT");
}

// One figure without layers goes through both modes. Strict gives a Refusal, lenient gives a
// finished drawing, and the two must report the same diagnostics, so leniency changes what blocks
// and not what is found.
TEST(RenderFigure, ErrorsBlockOnlyUnderStrict) {
  const auto empty = figure(R"({"layers": []})");
  auto strict = kiv::driver::render_figure_with(empty, {}, Strictness::Strict);
  ASSERT_TRUE(std::holds_alternative<kiv::driver::Refusal>(strict));
  // This refers into strict and is used again for the lenient comparison, so strict has to stay
  // alive and unchanged until then.
  const auto& refused = std::get<kiv::driver::Refusal>(strict).diagnostics;
  // An ASSERT rather than an EXPECT, because the next checks index the first element and must not
  // run on an empty list.
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].level, Level::Error);
  EXPECT_TRUE(refused[0].message.starts_with("kiv: this plot has no mark"));

  auto lenient = kiv::driver::render_figure_with(empty, {}, Strictness::Lenient);
  ASSERT_TRUE(std::holds_alternative<kiv::driver::Drawing>(lenient));
  const auto& drawing = std::get<kiv::driver::Drawing>(lenient);
  EXPECT_EQ(drawing.diagnostics, refused);
  EXPECT_TRUE(drawing.svg.starts_with("<svg xmlns="));
  EXPECT_TRUE(drawing.svg.ends_with("</svg>\n"));
}

// The theme sets width and leaves out height. The drawing must keep 500 and take 600 for the
// missing height, which shows that giving one size does not discard the default of the other.
TEST(RenderFigure, ThemeSizesFallBackEachOnItsOwn) {
  auto result = kiv::driver::render_figure_with(
      figure(R"({"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "year"}, "y": {"field": "v"}}}],
                 "theme": {"width": 500}})"),
      years({1, 2}), Strictness::Strict);
  ASSERT_TRUE(std::holds_alternative<kiv::driver::Drawing>(result));
  EXPECT_NE(std::get<kiv::driver::Drawing>(result).svg.find("width=\"500\" height=\"600\""), std::string::npos);
}

// Two cells under "arrange" make a page. The label counting 2 plots shows that both cells ended up
// in one SVG document.
TEST(RenderFigure, PagesAreComposed) {
  auto result = kiv::driver::render_figure_with(
      figure(R"({"arrange": "below", "cells": [
                 {"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "year"}, "y": {"field": "v"}}}]},
                 {"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "year"}, "y": {"field": "v"}}}]}]})"),
      years({1, 2}), Strictness::Strict);
  ASSERT_TRUE(std::holds_alternative<kiv::driver::Drawing>(result));
  EXPECT_NE(std::get<kiv::driver::Drawing>(result).svg.find("aria-label=\"A page of 2 plots\""), std::string::npos);
}

// Wraps an encodings object in a figure with one point layer over table t. The text is spliced in
// as it stands, so callers must pass a complete JSON object with its own braces.
std::string played(const std::string& encodings) {
  return R"({"data": "t", "layers": [{"mark": "point", "encodings": )" + encodings + "}]}";
}

// A frame is held in proportion to the gap to the next level, divided by the speed. For 2000,
// 2001, 2003, 2004 the gaps are 1, 2, 1, giving 0.8, 1.6, 0.8; the last frame has no gap after it
// and gets 0.8. Speed 2 halves 0.8 to 0.4, the last frame included.
TEST(RenderFrames, HoldsFromLevelGapsAndSpeed) {
  struct Case {
    std::string fig;
    std::vector<double> years;
    std::vector<double> holds;
  };
  // Kept without the outer braces so that a case can add a play entry to the same object before
  // closing it.
  const std::string xy = R"("x": {"field": "year"}, "y": {"field": "v"})";
  const Case cases[] = {
      {played("{" + xy + R"(, "play": {"field": "year"}})"), {2000, 2001, 2003, 2004}, {0.8, 1.6, 0.8, 0.8}},
      {played("{" + xy + R"(, "play": {"field": "year", "speed": 2}})"), {2000, 2001, 2002}, {0.4, 0.4, 0.4}},
      {played("{" + xy + R"(, "play": {"field": "year", "speed": 0}})"), {2000, 2001}, {0.8, 0.8}},
      {played("{" + xy + R"(, "play": {"field": "year", "speed": -1}})"), {2000, 2001}, {0.8, 0.8}},
      // Only the first layer that binds play is asked for its speed.
      {R"({"data": "t", "layers": [
          {"mark": "point", "encodings": {)" + xy + R"(, "play": {"field": "year"}}},
          {"mark": "point", "encodings": {)" + xy + R"(, "play": {"field": "year", "speed": 4}}}]})",
       {1, 2},
       {0.8, 0.8}},
  };
  for (const auto& c : cases) {
    // Lenient: the checker refuses a speed that is not above zero, and the
    // frames still fall back to the normal pace.
    auto result = kiv::driver::render_frames_with(figure(c.fig), years(c.years), Strictness::Lenient);
    ASSERT_TRUE(std::holds_alternative<kiv::driver::Frames>(result)) << c.fig;
    const auto& frames = std::get<kiv::driver::Frames>(result);
    // The years within a case are all different, so the number of rows is also the number of
    // frames.
    EXPECT_EQ(frames.count, c.years.size());
    // The loop below indexes both lists by the same i, so a length mismatch has to stop the test
    // here.
    ASSERT_EQ(frames.holds.size(), c.holds.size());
    for (std::size_t i = 0; i < c.holds.size(); ++i) EXPECT_DOUBLE_EQ(frames.holds[i], c.holds[i]) << c.fig;
  }
}

// Three figures cannot become frames: a page, a plot without play, and a plot whose play column
// has a single level. Leniency does not help, since these are refusals of the request itself and
// not errors that a mode can wave through.
TEST(RenderFrames, PagesAndStillPlotsAreRefusedInEveryMode) {
  const std::string xy = R"("x": {"field": "year"}, "y": {"field": "v"})";
  const auto page = figure(R"({"arrange": "beside", "cells": [)" + played("{" + xy + "}") + "]}");
  const auto still = figure(played("{" + xy + "}"));
  const auto one_level = figure(played("{" + xy + R"(, "play": {"field": "year"}})"));
  for (Strictness s : {Strictness::Strict, Strictness::Lenient}) {
    auto p = kiv::driver::render_frames_with(page, years({1, 2}), s);
    ASSERT_TRUE(std::holds_alternative<kiv::driver::Refusal>(p));
    // The reason for the refusal is the last diagnostic; findings of the checker may stand before
    // it, so the test looks at the back and not at the size.
    EXPECT_EQ(std::get<kiv::driver::Refusal>(p).diagnostics.back().message, kiv::driver::kPageGifMessage);
    EXPECT_EQ(std::get<kiv::driver::Refusal>(p).diagnostics.back().level, Level::Unsupported);
    // Pointers avoid copying the figures into the list. The years {1, 1} hold one distinct value,
    // so one_level binds play and still has just one frame, which earns the same message as a plot
    // with no play.
    for (const auto* fig : {&still, &one_level}) {
      auto r = kiv::driver::render_frames_with(*fig, years({1, 1}), s);
      ASSERT_TRUE(std::holds_alternative<kiv::driver::Refusal>(r));
      EXPECT_EQ(std::get<kiv::driver::Refusal>(r).diagnostics.back().message, kiv::driver::kStillGifMessage);
    }
  }
  // A blocking check comes first: the refusal holds the checker's findings only.
  auto blocked = kiv::driver::render_frames_with(figure(R"({"arrange": "beside", "cells": [{"layers": []}]})"), {},
                                                Strictness::Strict);
  // The page's only cell has no layers, which is an error that blocks under strict, so the answer
  // comes before the page itself is turned down.
  ASSERT_TRUE(std::holds_alternative<kiv::driver::Refusal>(blocked));
  for (const auto& d : std::get<kiv::driver::Refusal>(blocked).diagnostics)
    EXPECT_NE(d.message, kiv::driver::kPageGifMessage);
}

// Every frame of a GIF is the document of its frame alone, as a drawing of
// that frame by itself gives it, and the findings are those of the first
// frame drawn whole: with facets, a legend, a still layer beside the played
// one and crowded repelled labels, which every frame tallies.
TEST(RenderFrames, EachFrameIsItsOwnDrawing) {
  // The line layer has no play, so it is the still one and appears in the frames unchanged, while
  // the points and the repelled labels follow year.
  const auto fig = figure(R"({"data": "t", "facet": {"col": "g"}, "layers": [
      {"mark": "point", "encodings": {"x": {"field": "year"}, "y": {"field": "v"}, "color": {"field": "g"},
                                      "play": {"field": "year"}}},
      {"mark": "line", "transforms": ["smooth"], "encodings": {"x": {"field": "year"}, "y": {"field": "v"}}},
      {"mark": "text", "transforms": ["repel"], "encodings": {"x": {"field": "year"}, "y": {"field": "v"},
                                      "label": {"field": "name"}, "play": {"field": "year"}}}]})");
  kiv::data::Tables tables;
  std::vector<double> year, v;
  kiv::data::Texts g, name;
  // Year repeats with period 3 and g with period 2, so the 300 rows spread evenly over the six
  // pairs, 50 rows for each year in each facet.
  for (int i = 0; i < 300; ++i) {
    year.push_back(2000 + i % 3);
    v.push_back(std::sin(i * 0.7) * 10);
    g.push_back(i % 2 ? "north" : "south");
    name.push_back("a label of some length " + std::to_string(i));
  }
  tables["t"] =
      kiv::data::DataFrame{}.with_float("year", year).with_float("v", v).with_str("g", g).with_str("name", name);
  auto result = kiv::driver::render_frames_with(fig, tables, Strictness::Lenient);
  ASSERT_TRUE(std::holds_alternative<kiv::driver::Frames>(result));
  const auto& frames = std::get<kiv::driver::Frames>(result);
  ASSERT_EQ(frames.count, 3u);
  const kiv::ir::PlotSpec& plot = *fig.plot();
  // The single drawings must use the same settings as the driver: the resolved theme, with 800 by
  // 600 where it names no size. Other defaults here would make the documents differ.
  const kiv::ir::ThemeSpec theme = plot.theme.resolved();
  kiv::render::svg::SvgRenderer settings =
      kiv::render::svg::cell_settings(theme, theme.width.value_or(800), theme.height.value_or(600));
  const kiv::render::Drawn whole = settings.draw(plot, tables, kiv::render::svg::ShownFrame{.index = 0, .alone = false});
  // Comparing an empty range succeeds whatever the other side holds, so this makes sure the next
  // check has findings to compare.
  ASSERT_FALSE(whole.diagnostics.empty());
  // Compares the tail of the driver's list, as many entries as the whole drawing reported, which
  // leaves room for other findings ahead of them.
  EXPECT_TRUE(std::equal(whole.diagnostics.begin(), whole.diagnostics.end(),
                         frames.diagnostics.end() - static_cast<std::ptrdiff_t>(whole.diagnostics.size())));
  for (std::size_t i = 0; i < frames.count; ++i) {
    EXPECT_EQ(frames.document(i), settings.draw(plot, tables, kiv::render::svg::ShownFrame{.index = i, .alone = true}).svg)
        << "frame " << i;
  }
}

// The GIF road settles the plot once and writes every frame from it, so its
// time grows with its frames, not with their square: 600 frames of 250
// points, or a still smoothed line of 5,000 rows beside 100 frames, each
// took about 50 s when every frame settled the plot anew. The frames are
// written one at a time, none kept (600 frames kept with the room a
// document of every frame's rows was given held 8.6 GB of address space).
TEST(RenderFrames, TimeGrowsWithTheFramesNotTheirSquare) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> f, x, y;
  // Integer division gives 600 frame numbers, 0 to 599, with 250 consecutive rows each. The
  // multiplied remainders scatter the points over about 0 to 100 on both axes without a random
  // generator, so the 150,000 rows are the same on each run.
  for (int i = 0; i < 600 * 250; ++i) {
    f.push_back(i / 250);
    x.push_back((i * 37) % 1000 / 10.0);
    y.push_back((i * 91) % 997 / 10.0);
  }
  kiv::data::Tables played_points{
      {"t", kiv::data::DataFrame{}.with_float("f", f).with_float("x", x).with_float("y", y)}};
  // Here the played table is tiny, one row per frame, and the still table is large. The cost would
  // come from smoothing the 5,000 rows again for each of the 100 frames.
  std::vector<double> frame_of, sx, sy;
  for (int i = 0; i < 100; ++i) frame_of.push_back(i);
  for (int i = 0; i < 5000; ++i) {
    sx.push_back(i);
    sy.push_back(std::sin(i / 50.0) * 10 + (i * 7) % 13 / 13.0);
  }
  kiv::data::Tables beside_still{{"p", kiv::data::DataFrame{}.with_float("f", frame_of)},
                                 {"s", kiv::data::DataFrame{}.with_float("x", sx).with_float("y", sy)}};
  struct Case {
    const char* what;
    kiv::ir::Figure fig;
    // A reference, so the large tables are not copied into the cases; they are declared above and
    // outlive them.
    const kiv::data::Tables& tables;
    std::size_t frames;
  };
  const Case cases[] = {
      {"600 frames of 250 points",
       figure(R"({"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "x"}, "y": {"field": "y"},
                  "play": {"field": "f"}}}]})"),
       played_points, 600},
      {"a still smoothed line beside 100 frames",
       figure(R"({"layers": [
                  {"mark": "point", "data": "p", "encodings": {"x": {"field": "f"}, "y": {"field": "f"},
                   "play": {"field": "f"}}},
                  {"mark": "line", "data": "s", "transforms": ["smooth"],
                   "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}}]})"),
       beside_still, 100},
  };
  for (const Case& c : cases) {
    // The clock covers both the settling of the plot and the writing of the documents, so work
    // moved from one step to the other still counts.
    const auto start = Clock::now();
    auto result = kiv::driver::render_frames_with(c.fig, c.tables, Strictness::Strict);
    ASSERT_TRUE(std::holds_alternative<kiv::driver::Frames>(result)) << c.what;
    const auto& frames = std::get<kiv::driver::Frames>(result);
    std::size_t written = 0;
    // Each document is a temporary that is gone after its emptiness is tested, so memory does not
    // build up. The comparison adds 1 for a document with text, and the sum must equal the
    // expected frame count.
    for (std::size_t i = 0; i < frames.count; ++i) written += !frames.document(i).empty();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(written, c.frames) << c.what;
    EXPECT_LT(seconds, 10.0) << c.what;
  }
}

// The salt goes in front of the id and is joined by a hyphen: a with salt s becomes s-a.
TEST(Salted, ForwardsToIdSalting) {
  EXPECT_EQ(kiv::driver::salted(R"(<g id="a"/>)", "s"), R"(<g id="s-a"/>)");
}

}  // namespace driver_test
