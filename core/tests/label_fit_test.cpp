/*
 * Checks how axis labels are made to fit: turned, thinned to every k-th one or left alone, and
 * what is reported when some are dropped. Most tests fill a Drawing with a plot text, ticks and
 * ranges, change the renderer or the axes, and then call run, which joins the pieces and returns
 * the fit while messages gather in the drawing. Expected sizes are worked out from font sizes and
 * margins in pixels, so a change to those margins shows up here. The last test goes to the grid
 * setup directly, without a Drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "legality_fixtures.h"
#include "render/plan/grid.h"
#include "render/plan/label_fit.h"
#include "render/svg/renderer.h"
#include "render/text.h"
#include "render/ticks.h"

namespace label_fit_test {

using namespace kiv::render::svg;
using namespace kiv::render::plan;
using kiv::findings::Diagnostics;
using kiv::ir::PlotSpec;
using kiv::legality::testing::plot_of;
using kiv::render::layout::Fit;
using kiv::render::layout::Rect;
using kiv::render::ticks::TickSpec;

// Ticks at 0, 1, … for the given names, over the slots' range.
TickSpec name_ticks(const std::vector<std::string>& names) {
  TickSpec t;
  for (std::size_t i = 0; i < names.size(); ++i) t.values.push_back(static_cast<double>(i));
  t.labels = names;
  return t;
}

// Adding 100 and dropping the first digit pads to two digits: 7 becomes 107 and then "07". All
// names come out equally long, which the width sums rely on, but they are distinct only up to 100
// names, as 107 gives "07" again.
std::vector<std::string> names(const char* stem, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(stem + std::to_string(100 + i).substr(1));
  return out;
}

// The slack of 1e-9 keeps the end tick when repeated adding overshoots slightly. The step must be
// positive or the loop would not end; it is also stored, since thinning numbers looks for round
// multiples of it.
TickSpec number_ticks(double from, double to, double step) {
  TickSpec t;
  for (double v = from; v <= to + 1e-9; v += step) {
    t.values.push_back(v);
    t.labels.push_back(kiv::render::ticks::format_tick(v, step));
  }
  t.step = step;
  return t;
}

// One drawing's inputs: categories or numbers on x, numbers 0 to 10 on y.
struct Drawing {
  // run hands out pointers to these members, so a LabelFitInput is good only as long as its
  // Drawing lives and stays in place.
  SvgRenderer renderer;
  PlotSpec plot;
  TickSpec x;
  TickSpec y = number_ticks(0, 10, 2);
  std::vector<std::string> x_names;
  std::vector<std::string> y_names;
  AxisSettings axes;
  LabelFitInput input;
  Diagnostics diagnostics;

  explicit Drawing(const std::string& spec) : plot(plot_of(spec)) {}

  void categories_on_x(const std::vector<std::string>& n) {
    x_names = n;
    x = name_ticks(n);
    input.x_categories = &x_names;
    // Each category owns a slot one unit wide, centred on its tick, so 20 names at 0 to 19 span
    // -0.5 to 19.5.
    input.x_range = {-0.5, static_cast<double>(n.size()) - 0.5};
  }
  void categories_on_y(const std::vector<std::string>& n) {
    y_names = n;
    y = name_ticks(n);
    input.y_categories = &y_names;
    input.y_range = {-0.5, static_cast<double>(n.size()) - 0.5};
  }
  // Pointers and defaults are set here and not in the constructor, so that a test can change
  // ticks, axes and titles first. Only blank names are filled in. Messages are added to the
  // drawing's list, so a second run would add to those of the first.
  LabelFit run() {
    input.renderer = &renderer;
    input.axes = &axes;
    input.plot = &plot;
    input.x_ticks = &x;
    input.y_ticks = &y;
    if (axes.x_field.empty()) axes.x_field = "n";
    if (axes.y_field.empty()) axes.y_field = "v";
    if (input.x_title.empty()) input.x_title = "N";
    if (input.y_title.empty()) input.y_title = "V";
    // A range of exactly 0 to 1 counts as not set and becomes 0 to 10, to go with the default y
    // ticks. A test that really wants 0 to 1 cannot get it through run.
    if (input.y_range == std::pair<double, double>{0.0, 1.0}) input.y_range = {0, 10};
    return fit_labels(input, diagnostics);
  }
};

const char* kScatter = R"({"layers": [{"mark": "point", "encodings": {"x": {"field": "n"}, "y": {"field": "v"}}}]})";

TEST(LabelFit, CollidingNamesTurnUprightAndTheGridMakesRoom) {
  Drawing d(kScatter);
  // Twenty names of 16 characters are about 102 px wide each and have roughly 35 px of axis
  // apiece, so they collide when level but clear each other when upright.
  d.categories_on_x(names("category_name_", 20));
  const LabelFit f = d.run();
  EXPECT_TRUE(f.x_rotated);
  EXPECT_EQ(f.x_angle, 90);
  EXPECT_EQ(f.x_stride, 1u);
  EXPECT_EQ(f.y_stride, 1u);
  EXPECT_TRUE(d.diagnostics.empty());
  // With a stride of 1 the ticks come back unchanged, so turning alone drops nothing and reports
  // nothing.
  EXPECT_EQ(f.x_ticks, d.x);
  // The band under the panel holds the widest name standing up, padding 20.
  const double band = 16 * 0.58 * 11 + 8;
  // The widest name is 16 × 0.58 × 11 = 102.08 px, the band 110.08, and the panel ends at 600 -
  // 137.44 = 462.56.
  EXPECT_NEAR(f.grid.bottom, 600 - (0.72 * 13 + 8 + band + 10), 1e-6);
  EXPECT_NEAR(f.grid.right, 780, 1e-9);
}

TEST(LabelFit, ThemeAngleTurnsWithoutATest) {
  Drawing d(R"({"layers": [{"mark": "point", "encodings": {"x": {"field": "n"}, "y": {"field": "v"}}}],
               "theme": {"tick_angle": 45}})");
  d.categories_on_x(names("category_name_", 20));
  LabelFit f = d.run();
  EXPECT_TRUE(f.x_rotated);
  EXPECT_EQ(f.x_angle, 45);
  EXPECT_EQ(f.x_stride, 1u);  // 35 px × sin 45° clears the label gap
  // Numbers turn with the theme too.
  Drawing n(R"({"layers": [{"mark": "point"}], "theme": {"tick_angle": 45}})");
  // Six short numbers would fit level, so their turning shows that the theme's angle is applied
  // without asking whether labels collide.
  n.x = number_ticks(0, 10, 2);
  n.input.x_range = {0, 10};
  f = n.run();
  EXPECT_TRUE(f.x_rotated);
  EXPECT_EQ(f.x_angle, 45);
}

TEST(LabelFit, NamesStillCollidingUprightAreThinnedAndReported) {
  Drawing d(kScatter);
  d.axes.x_field = "name";
  // An 800 px drawing leaves less than 4 px for each of 200 names, under the 8.92 px that even an
  // upright name needs, so turning is not enough.
  d.categories_on_x(names("n", 200));
  const LabelFit f = d.run();
  EXPECT_TRUE(f.x_rotated);
  ASSERT_GE(f.x_stride, 2u);
  EXPECT_EQ(f.x_ticks.labels.front(), "n00");
  EXPECT_EQ(f.x_ticks.labels[1], d.x_names[f.x_stride]);
  // Thinning keeps the first name and every k-th after it, which makes the count a division
  // rounded up: a stride of 3 would keep (200 + 2) / 3 = 67.
  EXPECT_EQ(f.x_ticks.values.size(), (200 + f.x_stride - 1) / f.x_stride);
  ASSERT_EQ(d.diagnostics.size(), 1u);
  const std::string& m = d.diagnostics[0].message;
  // Searching backwards from position 0 can only match at the start, so this tests a prefix. The
  // numbers that follow depend on the layout and are left out.
  EXPECT_EQ(m.rfind("kiv: the 200 names of `name` on the x axis do not fit side by side, even turned to read upward: "
                    "they are ",
                    0),
            0u)
      << m;
  EXPECT_NE(m.find("px apart, and a name needs 8.9"), std::string::npos) << m;
  EXPECT_NE(m.find("To name every one, swap the two axes so `name` runs down the y axis, in a taller plot "
                   "(`theme(height = "),
            std::string::npos)
      << m;
  // A slot needs the label gap: 200 slots of 8.92 px plus the margins.
  const std::size_t at = m.find("height = ") + 9;
  // The offset of 9 skips "height = ", and stod stops at the first character that is no part of a
  // number, so the closing bracket does no harm.
  const double height = std::stod(m.substr(at));
  // The advised height is rounded to tens: the slots alone take 200 × 8.92 = 1784 px, so the
  // advice is 1790 or more.
  EXPECT_EQ(std::fmod(height, 10), 0);
  EXPECT_GT(height, 200 * 8.92);
  // The final grid is laid out for the thinned labels (the same band here).
  EXPECT_FALSE(f.grid.panels.empty());
}

TEST(LabelFit, ManyNamesOnYAreThinnedWithTheHeightTheyNeed) {
  Drawing d(kScatter);
  d.renderer.height = 360;  // a panel of about 300 px
  d.axes.y_field = "state";
  d.x = number_ticks(0, 10, 2);
  d.input.x_range = {0, 10};
  d.categories_on_y(names("s", 40));
  const LabelFit f = d.run();
  // The panel is measured from the returned grid, not assumed, so the expected stride and height
  // follow the real layout. At 300 px a slot is 7.5 px, the stride ceil(8.92 / 7.5) = 2, and the
  // height 356.8 + 60 rounded up to 420.
  const double panel = f.grid.panels[0].plot.y1 - f.grid.panels[0].plot.y0;
  const double slot = panel / 40;
  ASSERT_LT(slot, 8.92);
  const auto k = static_cast<std::size_t>(std::ceil(8.92 / slot));
  EXPECT_EQ(f.y_stride, k);
  ASSERT_EQ(d.diagnostics.size(), 1u);
  // Every name fits at 40 × 8.92 px plus what the cell keeps beside the panel.
  const double needed = std::ceil((40 * 8.92 + (360 - panel)) / 10) * 10;
  EXPECT_EQ(d.diagnostics[0].message.rfind("kiv: the 40 names of `state` on the y axis do not fit one above another: "
                                           "they are ",
                                           0),
            0u);
  EXPECT_NE(d.diagnostics[0].message.find("make the plot taller (`theme(height = " +
                                          std::to_string(static_cast<int>(needed)) + ")`)"),
            std::string::npos)
      << d.diagnostics[0].message;
}

TEST(LabelFit, NumbersThinToRoundStridesAndReportTheTickCount) {
  Drawing d(R"({"layers": [{"mark": "point"}], "x": {"field": "a", "tick_count": 20}})");
  d.renderer.width = 260;
  // Steps of 50 from 0 to 1000 make the 21 ticks that the message counts, while the 20 it quotes
  // is the tick_count in the plot text.
  d.x = number_ticks(0, 1000, 50);
  d.input.x_range = {0, 1000};
  const LabelFit f = d.run();
  EXPECT_FALSE(f.x_rotated);
  // Steps of 50 thin by 2, 4, 10, 20: the kept labels are multiples of the
  // labelled spacing.
  ASSERT_TRUE(f.x_stride == 2 || f.x_stride == 4 || f.x_stride == 10) << f.x_stride;
  const double spacing = 50.0 * static_cast<double>(f.x_stride);
  // A stride of 4, for example, spaces the labels by 200 and keeps 0, 200, 400 and so on. A stride
  // of 3 would label 150 and 450, which is why numbers do not use it.
  for (double v : f.x_ticks.values) EXPECT_EQ(std::fmod(v, spacing), 0) << v;
  // The step has to grow with the stride, so that it describes the ticks that are left.
  EXPECT_EQ(f.x_ticks.step, spacing);
  ASSERT_EQ(d.diagnostics.size(), 1u);
  EXPECT_EQ(d.diagnostics[0].message,
            "kiv: `x(a, tick_count = 20)` asks for about 20 ticks, and the 21 ticks it chose do not fit side by side "
            "at this size, so " +
                std::to_string(f.x_ticks.values.size()) +
                " of them are drawn. A smaller `tick_count`, or a wider plot (`theme(width = )`), draws them all.");
  // The final grid keeps half of the last kept label at the right.
  const double last = kiv::render::text::estimate_text_width(f.x_ticks.labels.back(), 11);
  // A level label is centred on its tick, so half of the last one sticks out past the panel and
  // the margin must hold it besides the fixed 12 px.
  EXPECT_NEAR(f.grid.right, 260 - (last / 2 + 12), 1e-9);
}

TEST(LabelFit, LogAndTimeAxesTryEveryStride) {
  // Exponents 0 to 20 whose labels need a bit more than two steps each.
  auto run = [](bool log) {
    // Both runs share the same labels, width and range, so the log flag alone accounts for the
    // different strides. Three steps are enough room, but on a plain axis 3 is not a round stride
    // and the next one is 5.
    Drawing d(kScatter);
    d.renderer.width = 460;
    d.x = number_ticks(0, 20, 1);
    for (auto& l : d.x.labels) l = "10^" + l + "xx";
    d.input.x_range = {0, 20};
    d.axes.x_log = log;
    return d.run().x_stride;
  };
  const std::size_t logged = run(true);
  const std::size_t plain = run(false);
  EXPECT_EQ(logged, 3u);
  EXPECT_EQ(plain, 5u);  // 1, 2, 5, 10, … on a step of 1
}

TEST(LabelFit, FacetColumnsKeepEndLabelsInsideTheirAxis) {
  // Three equal labels half a panel apart: centred they clear, but with the
  // end labels held inside the axis only the two ends fit.
  auto run = [](const char* spec, double width) {
    Drawing d(spec);
    // The two widths, 260 for one panel and 430 for two, are picked so that each panel is 162 px
    // wide, which the check below confirms. Only the facet then differs.
    d.renderer.width = width;
    d.x = number_ticks(0, 10, 5);
    // Ten characters are 63.8 px wide and the ticks 81 px apart, so centred labels clear. Held
    // inside the axis, the first covers 0 to 63.8 while the middle one starts at 49.1, and they
    // overlap.
    d.x.labels.assign(3, "aaaaaaaaaa");
    d.input.x_range = {0, 10};
    if (std::string(spec).find("facet") != std::string::npos) d.input.col_levels = {"p", "q"};
    LabelFit f = d.run();
    const Rect& p = f.grid.panels[0].plot;
    EXPECT_NEAR(p.x1 - p.x0, 162, 0.5);
    return f.x_stride;
  };
  EXPECT_EQ(run(kScatter, 260), 1u);
  EXPECT_EQ(run(R"({"layers": [{"mark": "point"}], "facet": {"col": "g"}})", 430), 2u);
}

TEST(LabelFit, TickCountOnYNotHonoured) {
  Drawing d(R"({"layers": [{"mark": "point"}], "y": {"field": "", "tick_count": 30}})");
  d.renderer.height = 150;
  d.x = number_ticks(0, 10, 2);
  d.input.x_range = {0, 10};
  // There are 21 ticks in a drawing 150 px high, so they stand less than 7.5 px apart and must be
  // thinned.
  d.y = number_ticks(0, 100, 5);
  d.input.y_range = {0, 100};
  const LabelFit f = d.run();
  ASSERT_GE(f.y_stride, 2u);
  for (double v : f.y_ticks.values) EXPECT_EQ(std::fmod(v, 5.0 * static_cast<double>(f.y_stride)), 0) << v;
  ASSERT_EQ(d.diagnostics.size(), 1u);
  EXPECT_EQ(d.diagnostics[0].message,
            "kiv: `y(<column>, tick_count = 30)` asks for about 30 ticks, and the 21 ticks it chose do not fit one "
            "above another at this size, so " +
                std::to_string(f.y_ticks.values.size()) +
                " of them are drawn. A smaller `tick_count`, or a taller plot (`theme(height = )`), draws them all.");
}

TEST(LabelFit, NoLabelsWhereTheFitHidesTheAxisOrTheSpaceHasNone) {
  Drawing d(kScatter);
  // Forty long names would collide on a drawn axis. With the axis hidden there is nothing to fit,
  // so they are neither turned, thinned nor reported.
  d.renderer.fit.show_x_axis = false;
  d.categories_on_x(names("category_name_", 40));
  LabelFit f = d.run();
  EXPECT_FALSE(f.x_rotated);
  EXPECT_EQ(f.x_stride, 1u);
  EXPECT_TRUE(d.diagnostics.empty());
  EXPECT_NEAR(f.grid.bottom, 590, 1e-9);  // no x title, no tick band
  // No label hangs over the edge, so the right margin is the bare 12 px.
  EXPECT_NEAR(f.grid.right, 788, 1e-9);

  Drawing g(R"({"layers": [{"mark": "point"}], "coord": {"globe": {}}})");
  // The space is set on the axes by hand as well as in the plot text, because this test builds its
  // axis settings itself.
  g.axes.space = kiv::grammar::PlotSpace::Globe;
  g.categories_on_x(names("category_name_", 40));
  f = g.run();
  EXPECT_EQ(f.x_stride, 1u);
  EXPECT_NEAR(f.grid.left, 24, 1e-9);
  EXPECT_EQ(f.x_ticks, g.x);  // the drawing keeps its ticks

  // Polar: titles only, and the angle ticks stay for the angle labels.
  Drawing p(R"({"layers": [{"mark": "point"}], "coord": {"polar": {}}})");
  p.axes.space = kiv::grammar::PlotSpace::Polar;
  p.categories_on_x(names("category_name_", 40));
  f = p.run();
  EXPECT_EQ(f.x_stride, 1u);
  // The left margin has grown by 0.72 × 13 + 8 = 17.36 px for the title, against the plain 24 of
  // the globe, and still has no band for tick labels.
  EXPECT_NEAR(f.grid.left, 24 + 0.72 * 13 + 8, 1e-9);
  EXPECT_EQ(f.x_ticks, p.x);
}

TEST(LabelFit, FreeAxesAreNotThinned) {
  Drawing d(R"({"layers": [{"mark": "point"}], "x": {"field": "n", "free": true}})");
  // The same forty names on a shared axis would be turned or thinned. On a free axis one stride
  // for all panels makes no sense, as each has its own ticks.
  d.categories_on_x(names("category_name_", 40));
  const LabelFit f = d.run();
  EXPECT_FALSE(f.x_rotated);
  EXPECT_EQ(f.x_stride, 1u);
  EXPECT_TRUE(f.grid.x_free);
}

TEST(LabelFit, DotPilesAreRemarkedOnTheFinalGrid) {
  Drawing d(R"({"layers": [{"mark": "point", "transforms": ["count", "stack"]}]})");
  kiv::data::DataFrame t = kiv::data::DataFrame{}.with_float("v", {150});
  // The entry holds pointers to the table, so both must outlive the call to run. The single value
  // of 150 is the count that gets piled up as dots.
  std::vector<kiv::render::Whole> wholes{kiv::render::Whole{.frames = {&t}, .table = &t, .shared = nullptr}};
  d.input.wholes = wholes;
  d.y = number_ticks(0, 150, 50);
  // The range ends 5% above the pile, 150 × 1.05 = 157.5.
  d.input.y_range = {0, 157.5};
  d.categories_on_x({"a", "b"});
  d.run();
  ASSERT_EQ(d.diagnostics.size(), 1u);
  EXPECT_EQ(d.diagnostics[0].message.rfind("kiv: `point * count * stack` piled 150 dots into one column", 0), 0u);
}

TEST(GridFor, SettingsFromTheRendererAndThePlot) {
  SvgRenderer r;
  r.width = 500;
  r.height = 400;
  r.tick_font_size = 10;
  r.label_font_size = 12;
  r.title_font_size = 14;
  const PlotSpec plot = plot_of(R"({"title": "T", "layers": [{"mark": "point", "encodings": {"play": {"field": "p"}}}],
      "facet": {"wrap": 2}, "theme": {"ratio": 2, "axis_label": "end"}, "y": {"field": "v", "free": true}})");
  // No map ratio is given, so the theme's 2 applies. Only y is marked free in the plot text, and x
  // must stay shared.
  GridFor g = grid_setup(r, plot, true, true, std::nullopt, {"a", "b", "c"}, {}, 30, 0);
  EXPECT_EQ(g.settings.width, 500);
  EXPECT_EQ(g.settings.tick_font_size, 10);
  EXPECT_EQ(g.settings.title_font_size, 14);
  EXPECT_TRUE(g.settings.plot_title);
  EXPECT_TRUE(g.settings.play);
  EXPECT_FALSE(g.settings.titles_beside);
  EXPECT_EQ(g.settings.wrap, 2u);
  EXPECT_EQ(g.settings.ratio, 2);
  EXPECT_FALSE(g.settings.x_free);
  EXPECT_TRUE(g.settings.y_free);
  EXPECT_EQ(g.settings.room_x, 30);
  // A map's own ratio wins over the theme's.
  EXPECT_EQ(grid_setup(r, plot, true, true, 1.5, {}, {}, 0, 0).settings.ratio, 1.5);
  EXPECT_EQ(map_ratio(4, 2), 2);
  EXPECT_FALSE(map_ratio(4, 0));
  // There is no ratio when an input is not a number or the second one is zero, and 1e-13 already
  // counts as zero.
  EXPECT_FALSE(map_ratio(std::nan(""), 2));
  EXPECT_FALSE(map_ratio(4, 1e-13));

  const TickSpec ticks = number_ticks(0, 10, 2);
  // Three names wrapped at 2 need two columns and two rows, the last one half full. The 50 passed
  // here is kept free at the right.
  const auto grid = grid_for(g, ticks, ticks, std::nullopt, 50, Fit{});
  EXPECT_EQ(grid.wrap_labels, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(grid.cols, 2u);
  EXPECT_EQ(grid.rows, 2u);
  ASSERT_TRUE(grid.play_band);
  // Top: title (16 + 0.72 × 14 + 12) and the y title at the end (6 + 0.72 × 12).
  EXPECT_NEAR(grid.top, 16 + 0.72 * 14 + 12 + 6 + 0.72 * 12, 1e-9);
  // The last label "10" is 2 × 0.58 × 10 = 11.6 px wide, so the panel ends at 500 - (50 + 5.8 +
  // 12) = 432.2.
  EXPECT_NEAR(grid.right, 500 - (50 + 2 * 0.58 * 10 / 2 + 12), 1e-9);
}

}  // namespace label_fit_test
