/*
 * Pins the pixel geometry that PanelGrid::compute derives from a GridSettings and a Fit. The tests
 * start from the settings built by scatter(), change a few fields and compare the returned
 * margins, panels, strips and play band with hand-worked numbers. With an empty Fit the edges come
 * from margins inside an 800 by 600 figure; a span in the Fit sets the edges on its axis instead.
 * The expected numbers share the same margin terms, so changing one term moves figures in several
 * tests at once.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "render/layout.h"

namespace panel_grid_test {

using namespace kiv::render::layout;

// NaN makes ordered comparisons false, so whether a range check accepts or drops it depends on how
// the check is written. The ratio and angle cases below fix the outcome.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The default scatter's tick labels: x 0 to 10 by 2, y 100 to 300 by 50.
const std::vector<std::string> kXLabels = {"0", "2", "4", "6", "8", "10"};
const std::vector<std::string> kYLabels = {"100", "150", "200", "250", "300"};

// Width and height stay at their defaults, which the expected figures take as 800 by 600. Each
// title costs 0.72 × 13 + 8 = 17.36 px of its margin, so passing false moves left from 60.5 to
// 43.14 and bottom from 556.72 to 574.08.
GridSettings scatter(bool titles = true) {
  GridSettings s;
  s.x_labels = kXLabels;
  s.y_labels = kYLabels;
  s.x_title = titles;
  s.y_title = titles;
  return s;
}

// The names are distinct and ordered, so a lost or swapped level shows up in a comparison:
// levels(2) is {"L0", "L1"}.
std::vector<std::string> levels(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("L" + std::to_string(i));
  return out;
}

// The tolerance absorbs rounding in sums of decimal fractions such as 0.58 × 11. The checks do not
// stop the test, so a wrong rectangle reports each edge that is off.
void expect_rect(const Rect& got, double x0, double y0, double x1, double y1) {
  EXPECT_NEAR(got.x0, x0, 1e-9);
  EXPECT_NEAR(got.y0, y0, 1e-9);
  EXPECT_NEAR(got.x1, x1, 1e-9);
  EXPECT_NEAR(got.y1, y1, 1e-9);
}

TEST(PanelGrid, DefaultScatterMargins) {
  // left = 24 + "300" (3 × 0.58 × 11) + the y title (0.72 × 13 + 8); right
  // keeps half of "10" + 12; bottom keeps the x title, the tick band and 10.
  const PanelGrid g = PanelGrid::compute(scatter(), Fit{});
  EXPECT_NEAR(g.left, 60.5, 1e-9);
  EXPECT_NEAR(g.top, 16, 1e-9);
  EXPECT_NEAR(g.right, 781.62, 1e-9);
  EXPECT_NEAR(g.bottom, 556.72, 1e-9);
  // Fatal on purpose: the next line indexes the first panel, which would be out of bounds in an
  // empty list.
  ASSERT_EQ(g.panels.size(), 1u);
  const Panel& p = g.panels[0];
  EXPECT_EQ(p.index, 0u);
  EXPECT_EQ(p.row, 0u);
  EXPECT_EQ(p.col, 0u);
  EXPECT_FALSE(p.strip);
  expect_rect(p.plot, 60.5, 16, 781.62, 556.72);
  EXPECT_EQ(g.rows, 1u);
  EXPECT_EQ(g.cols, 1u);
  EXPECT_EQ(g.shift, 0.0);
  EXPECT_EQ(g.offset, (Span{0, 0}));
  EXPECT_FALSE(g.play_band);
  EXPECT_TRUE(g.wrap_labels.empty());
}

TEST(PanelGrid, MarginsTable) {
  struct Case {
    const char* what;
    GridSettings s;
    double left, top, right, bottom;
  };
  GridSettings untitled = scatter(false);
  GridSettings plot_title = scatter();
  plot_title.plot_title = true;
  GridSettings at_end = scatter();
  // Moves the y title out of the left margin, which gives back its 17.36 px, and raises top by
  // 15.36 instead. The x title keeps its room, so bottom does not change.
  at_end.titles_beside = false;
  GridSettings no_x_labels = scatter();
  // Without x labels the tick band of 0.72 × 11 + 8 = 15.92 px goes, taking bottom from 556.72 to
  // 572.64. The right padding loses the half label and falls to a flat 12.
  no_x_labels.x_labels = {};
  GridSettings no_y_labels = scatter(false);
  no_y_labels.y_labels = {};
  GridSettings turned = scatter();
  // The upright label takes its width, 2 × 0.58 × 11 = 12.76, as height, and the cosine term is
  // practically zero. Bottom therefore lands near 600 − 48.12 = 551.88.
  turned.angle = 90;
  GridSettings flat_angle = scatter();
  flat_angle.angle = 0;
  GridSettings legend = scatter();
  legend.legend_width = 100;
  GridSettings big_font = scatter(false);
  // Tick size feeds three margins at once: label width on the left, half a label on the right and
  // label height below. Titles are off so that only these terms vary.
  big_font.tick_font_size = 15;
  GridSettings play = scatter();
  play.play = true;
  const Case cases[] = {
      {"no titles", untitled, 43.14, 16, 781.62, 574.08},
      {"plot title: 16 + 0.72 x 16 + 12", plot_title, 60.5, 39.52, 781.62, 556.72},
      {"y title at the end: top room, nothing left", at_end, 43.14, 31.36, 781.62, 556.72},
      {"no x labels: padding 12, no band", no_x_labels, 60.5, 16, 788, 572.64},
      {"no y labels: left 24", no_y_labels, 24, 16, 781.62, 574.08},
      // A turn of 90: the band is the widest x label ("10") high, padding 20.
      {"turned 90", turned, 60.5, 16, 780, 600 - (17.36 + 2 * 0.58 * 11 + 0.72 * 11 * std::cos(std::numbers::pi / 2) + 8 + 10)},
      {"angle 0 is no turn", flat_angle, 60.5, 16, 781.62, 556.72},
      {"legend room", legend, 60.5, 16, 681.62, 556.72},
      {"font 15", big_font, 24 + 3 * 0.58 * 15, 16, 800 - (2 * 0.58 * 15 / 2 + 12), 600 - (0.72 * 15 + 8 + 10)},
      {"play band takes no margin of its own", play, 60.5, 16, 781.62, 556.72},
  };
  for (const Case& c : cases) {
    const PanelGrid g = PanelGrid::compute(c.s, Fit{});
    EXPECT_NEAR(g.left, c.left, 1e-9) << c.what;
    EXPECT_NEAR(g.top, c.top, 1e-9) << c.what;
    EXPECT_NEAR(g.right, c.right, 1e-9) << c.what;
    EXPECT_NEAR(g.bottom, c.bottom, 1e-9) << c.what;
    EXPECT_EQ(g.shift, 0.0) << c.what;
  }
}

// The band takes the first 20 px below top, 16 to 36, and spans the panels' full width. Top itself
// stays at 16; it is the panels that move down.
TEST(PanelGrid, PlayBandSitsAboveThePanels) {
  GridSettings s = scatter();
  s.play = true;
  s.col_levels = levels(2);
  const PanelGrid g = PanelGrid::compute(s, Fit{});
  ASSERT_TRUE(g.play_band);
  expect_rect(*g.play_band, 60.5, 16, 781.62, 36);
  // Column strips (20) stand between the band and the panels.
  EXPECT_NEAR(g.panels[0].plot.y0, 56, 1e-9);
}

// Worked through, cw is 693.12 / 2 = 346.56 and ch is 504.72 / 3 = 168.24. Panel 3 is row 1,
// column 1, so it starts at x = 60.5 + 354.56 = 415.06 and y = 36 + 176.24 = 212.24.
TEST(PanelGrid, GridLayoutWithColumnAndRowStrips) {
  GridSettings s = scatter();
  s.col_levels = levels(2);
  s.row_levels = levels(3);
  s.wrap = 2;  // ignored: both dimensions are faceted
  const PanelGrid g = PanelGrid::compute(s, Fit{});
  EXPECT_EQ(g.cols, 2u);
  EXPECT_EQ(g.rows, 3u);
  ASSERT_EQ(g.panels.size(), 6u);
  EXPECT_TRUE(g.wrap_labels.empty());
  EXPECT_EQ(g.col_levels, levels(2));
  EXPECT_EQ(g.row_levels, levels(3));
  // The area runs from 60.5 to right − 20 across, from 16 + 20 down.
  const double cw = (781.62 - 20 - 60.5 - 8) / 2;
  const double ch = (556.72 - 36 - 2 * 8) / 3;
  // Panels are listed row by row, so the column count alone turns a position into its row and
  // column. Strips belong to the grid here, hence no panel carries its own.
  for (std::size_t k = 0; k < 6; ++k) {
    const Panel& p = g.panels[k];
    EXPECT_EQ(p.index, k);
    EXPECT_EQ(p.row, k / 2);
    EXPECT_EQ(p.col, k % 2);
    EXPECT_FALSE(p.strip);
    const double x = 60.5 + static_cast<double>(p.col) * (cw + 8);
    const double y = 36 + static_cast<double>(p.row) * (ch + 8);
    expect_rect(p.plot, x, y, x + cw, y + ch);
  }
  // The last panel must end exactly on the area's edges; a gap counted once too often or too
  // seldom would show here. The row strips keep the final 20 px on the right.
  EXPECT_NEAR(g.panels.back().plot.y1, g.bottom, 1e-9);
  EXPECT_NEAR(g.panels.back().plot.x1, g.right - 20, 1e-9);
}

// Wrapped columns fill a row before starting the next, while wrapped rows fill a column first. The
// panel list still runs in reading order, so with 7 rows wrapped at 3 the first row holds levels
// 0, 3 and 6, and level 5 sits at row 5 % 3 = 2, column 5 / 3 = 1.
TEST(PanelGrid, WrappedLayouts) {
  struct Case {
    const char* what;
    bool by_col;
    int n;
    std::uint64_t wrap;
    std::uint64_t rows, cols;
    // (index, row, col) of every panel, in panel order.
    std::vector<std::array<std::uint64_t, 3>> panels;
  };
  const Case cases[] = {
      {"7 columns wrapped at 3", true, 7, 3, 3, 3,
       {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 1, 0}, {4, 1, 1}, {5, 1, 2}, {6, 2, 0}}},
      {"7 rows wrapped at 3", false, 7, 3, 3, 3,
       {{0, 0, 0}, {3, 0, 1}, {6, 0, 2}, {1, 1, 0}, {4, 1, 1}, {2, 2, 0}, {5, 2, 1}}},
      {"wrap beyond the levels: one row", true, 3, 10, 1, 3, {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}}},
      {"wrap beyond the levels: one column", false, 3, 10, 3, 1, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}},
  };
  for (const Case& c : cases) {
    GridSettings s = scatter();
    (c.by_col ? s.col_levels : s.row_levels) = levels(c.n);
    s.wrap = c.wrap;
    const PanelGrid g = PanelGrid::compute(s, Fit{});
    EXPECT_EQ(g.rows, c.rows) << c.what;
    EXPECT_EQ(g.cols, c.cols) << c.what;
    EXPECT_EQ(g.wrap_labels, levels(c.n)) << c.what;
    ASSERT_EQ(g.panels.size(), c.panels.size()) << c.what;
    for (std::size_t k = 0; k < c.panels.size(); ++k) {
      const Panel& p = g.panels[k];
      EXPECT_EQ((std::array<std::uint64_t, 3>{p.index, p.row, p.col}), c.panels[k]) << c.what << " panel " << k;
      // Every wrapped panel has its own 20 px strip across its whole cell.
      ASSERT_TRUE(p.strip) << c.what;
      // The strip sits directly on the plot and shares its width; these cases set no ratio and no
      // per-panel room that could make the two differ.
      EXPECT_NEAR(p.strip->y1 - p.strip->y0, 20, 1e-9);
      EXPECT_NEAR(p.strip->y1, p.plot.y0, 1e-9);
      EXPECT_NEAR(p.strip->x0, p.plot.x0, 1e-9);
      EXPECT_NEAR(p.strip->x1, p.plot.x1, 1e-9);
    }
    // No column strips above the grid and none at its right.
    EXPECT_NEAR(g.panels[0].strip->y0, g.top, 1e-9) << c.what;
  }
  // A wrap of 0 counts as none: a grid with column strips.
  GridSettings s = scatter();
  s.col_levels = levels(4);
  s.wrap = 0;
  const PanelGrid g = PanelGrid::compute(s, Fit{});
  EXPECT_EQ(g.cols, 4u);
  EXPECT_EQ(g.rows, 1u);
  EXPECT_TRUE(g.wrap_labels.empty());
  EXPECT_FALSE(g.panels[0].strip);
  EXPECT_NEAR(g.panels[0].plot.y0, 36, 1e-9);
}

// The ratio is plot width over height. At 1 the 600 × 400 cell keeps its height and narrows to
// 400, leaving (600 − 400) / 2 = 100 on each side.
TEST(PanelGrid, FixedRatioCentresThePlot) {
  // Spans give a 600 × 400 inner cell.
  Fit fit;
  fit.x_span = Span{100, 700};
  fit.y_span = Span{50, 450};
  GridSettings s = scatter();
  s.ratio = 1;
  PanelGrid g = PanelGrid::compute(s, fit);
  expect_rect(g.panels[0].plot, 200, 50, 600, 450);
  EXPECT_EQ(g.offset, (Span{100, 0}));
  // Narrower than the ratio: the plot is shortened and moved down.
  s.ratio = 3;
  // At 3 the width stays 600 and the height becomes 600 / 3 = 200, so the spare 200 px splits into
  // 100 above and 100 below.
  g = PanelGrid::compute(s, fit);
  expect_rect(g.panels[0].plot, 100, 150, 700, 350);
  EXPECT_EQ(g.offset, (Span{0, 100}));
  // A ratio that is zero, negative or NaN counts as unset, and the plot fills its cell.
  for (double r : {0.0, -1.0, kNan}) {
    s.ratio = r;
    g = PanelGrid::compute(s, fit);
    expect_rect(g.panels[0].plot, 100, 50, 700, 450);
  }
}

TEST(PanelGrid, FitSpansAndPerPanelRoom) {
  Fit fit;
  fit.x_span = Span{100, 500};
  GridSettings s = scatter();
  s.room_x = 38;
  s.room_y = 15.92;
  s.x_free = true;
  s.y_free = true;
  s.legend_width = 150;  // the span wins over every margin
  s.col_levels = levels(2);
  const PanelGrid g = PanelGrid::compute(s, fit);
  EXPECT_TRUE(g.x_free);
  EXPECT_TRUE(g.y_free);
  EXPECT_EQ(g.left, 100);
  EXPECT_EQ(g.right, 500);
  // The shift is the span's start less the left edge the margins alone would give, 39.5 px here.
  EXPECT_NEAR(g.shift, 100 - 60.5, 1e-9);
  ASSERT_EQ(g.panels.size(), 2u);
  // Each cell is (400 − 8) / 2 = 196 wide and gives up 38 px on its left for its own y labels,
  // leaving 158. The plots run from 138 to 296 and from 342 to 500.
  const double iw = (400 - 8) / 2.0 - 38;
  EXPECT_NEAR(g.panels[0].plot.x0, 138, 1e-9);
  EXPECT_NEAR(g.panels[0].plot.x1, 138 + iw, 1e-9);
  EXPECT_NEAR(g.panels[1].plot.x0, 138 + iw + 8 + 38, 1e-9);
  EXPECT_NEAR(g.panels[1].plot.x1, 500, 1e-9);
  // Room below each panel for its own x labels.
  EXPECT_NEAR(g.panels[0].plot.y1, 556.72 - 15.92, 1e-9);

  // A y span puts the panels exactly between its ends, strips above.
  Fit tall;
  // Top is worked backwards from the span: 80 less 20 for the column strips and 20 for the play
  // band is 40.
  tall.y_span = Span{80, 400};
  s = scatter();
  s.col_levels = levels(2);
  s.play = true;
  const PanelGrid h = PanelGrid::compute(s, tall);
  EXPECT_EQ(h.top, 40);
  EXPECT_EQ(h.bottom, 400);
  EXPECT_EQ(h.panels[0].plot.y0, 80);
  EXPECT_EQ(h.panels[0].plot.y1, 400);
}

TEST(PanelGrid, NonFiniteInputsGiveAGridWithoutFailing) {
  GridSettings s = scatter();
  s.angle = kNan;  // counts as no turn
  PanelGrid g = PanelGrid::compute(s, Fit{});
  EXPECT_NEAR(g.bottom, 556.72, 1e-9);
  EXPECT_NEAR(g.right, 781.62, 1e-9);
  s.angle = kInf;
  g = PanelGrid::compute(s, Fit{});
  EXPECT_NEAR(g.bottom, 556.72, 1e-9);
  s = scatter();
  // Only the panel count is fixed for an infinite ratio; the plot's extent is left open.
  s.ratio = kInf;
  g = PanelGrid::compute(s, Fit{});
  ASSERT_EQ(g.panels.size(), 1u);
  // A cell too small for its margins still gives its panel.
  s = scatter();
  // The left margin alone, 60.5, exceeds this width, and right falls to 10 − 18.38 = −8.38. The
  // plot comes back inverted, so code that uses it must be ready for x1 below x0.
  s.width = 10;
  s.height = 10;
  s.ratio = 1;
  g = PanelGrid::compute(s, Fit{});
  ASSERT_EQ(g.panels.size(), 1u);
  EXPECT_LT(g.panels[0].plot.x1, g.panels[0].plot.x0);
}

}  // namespace panel_grid_test
