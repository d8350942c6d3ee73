/*
 * Checks how crowded axis labels are thinned and what the user is told about it, along with the
 * ink of strip text and the remark on piled dots that overlap. keep_every walks positions and
 * labels together by a stride; the tick functions give the same kind of thinning for names, from
 * the first tick, and for numbers, from a round value if asked. Messages are mostly compared
 * whole, so rewording one means changing it here too. Piles are judged by the pixels per unit of
 * the y axis, the dot's size and the tallest pile.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "legality_fixtures.h"
#include "render/plan/thinning.h"

namespace thinned_labels_test {

using namespace kiv::render::plan;
using kiv::data::DataFrame;
using kiv::findings::DiagnosticLevel;
using kiv::legality::testing::plot_of;
using kiv::render::Whole;
using kiv::render::layout::Rect;
using kiv::render::ticks::TickSpec;

const double kNan = std::numeric_limits<double>::quiet_NaN();

// Counts from 1, so index 0 holds n1 and index 30 holds n31.
std::vector<std::string> names(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("n" + std::to_string(i));
  return out;
}

TEST(KeepEvery, StridesFromAFirstIndex) {
  const std::vector<double> at = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::vector<std::string> labels;
  // Each value and label equals its own index, so the expected lists below read as the indices
  // kept.
  for (double v : at) labels.push_back(std::to_string(static_cast<int>(v)));
  auto [pos, lab] = keep_every(at, labels, 2, 1);
  EXPECT_EQ(pos, (std::vector<double>{1, 3, 5, 7, 9}));
  EXPECT_EQ(lab, (std::vector<std::string>{"1", "3", "5", "7", "9"}));
  // The 1st, 4th, 7th … of 31 names: 11 of them.
  const auto thirty_one = names(31);
  std::vector<double> places(31);
  auto kept = keep_every(places, thirty_one, 3, 0);
  // Indices 0, 3, 6 up to 30 are kept: 30 / 3 + 1 = 11. The places are all zero, as the labels
  // alone are checked.
  ASSERT_EQ(kept.second.size(), 11u);
  EXPECT_EQ(kept.second[1], "n4");
  EXPECT_EQ(kept.second[10], "n31");
  // The shorter list bounds the walk; a first index past it keeps nothing.
  kept = keep_every(std::vector<double>{0, 1, 2}, names(2), 1, 0);
  // Three places but two names: the third place is dropped rather than paired with a name that
  // does not exist.
  EXPECT_EQ(kept.first.size(), 2u);
  // Eleven entries have indices 0 to 10, so 11 is the first one past the end.
  EXPECT_TRUE(keep_every(at, labels, 2, 11).first.empty());
  EXPECT_TRUE(keep_every(at, labels, 2, 11).second.empty());
  // A huge stride keeps the first alone and never wraps around.
  kept = keep_every(at, labels, std::numeric_limits<std::size_t>::max(), 3);
  // Plain unsigned addition of this stride to 3 would wrap to 2, a valid index, and the walk would
  // go on backwards through the list.
  EXPECT_EQ(kept.first, (std::vector<double>{3}));
}

TEST(ThinTicks, NamesFromZeroNumbersFromTheRoundValue) {
  TickSpec t;
  for (int v = 5; v <= 50; v += 5) {
    t.values.push_back(v);
    t.labels.push_back(std::to_string(v));
  }
  // Set here so that the check below can tell that thinning drops it.
  t.widening = kiv::render::ticks::Widening{"a tick every 2", "a tick every 5"};
  t.step = 5;
  // The flag asks for a start at a round value. Ticks 5 apart thinned by 2 have a new step of 10,
  // so the walk starts at 10, the second tick, and gives 10, 20, 30 rather than 5, 15, 25.
  const TickSpec numbers = thin_numbers(t, 2, true);
  EXPECT_EQ(numbers.values, (std::vector<double>{10, 20, 30, 40, 50}));
  EXPECT_EQ(numbers.labels.front(), "10");
  EXPECT_EQ(numbers.step, 10);
  EXPECT_FALSE(numbers.widening);
  // Without round values the first tick is kept.
  EXPECT_EQ(thin_numbers(t, 2, false).values.front(), 5);
  // Indices 0, 4 and 8 are kept, and the step becomes the gap between kept values: 25 - 5 = 20.
  const TickSpec named = thin_names(t, 4);
  EXPECT_EQ(named.values, (std::vector<double>{5, 25, 45}));
  EXPECT_EQ(named.step, 20);
  // One kept value has no gap: step 1.
  EXPECT_EQ(thin_names(t, 20).step, 1);
}

TEST(ThinnedNames, WarningTexts) {
  struct Case {
    char axis;
    const char* field;
    // There are n names and one in every k is kept; the message rounds the kept count up, as 31
    // names by 3 give 11.
    std::size_t n, k;
    // Gap and need are in pixels, written with one decimal, or with two where one would make them
    // look equal: 11.96 and 12.0 would both read 12.0, and 8.9 and 8.92 both 8.9.
    double gap, need, angle, height;
    bool turned;
    const char* text;
  };
  // The wording follows axis and angle. At 90 the names already read upward, so turning is not
  // offered; at 0 the gap is set against the names' width and the needed pixels are left out; at
  // 45 or 22.5 they are given. The y axis row suggests a taller plot or fewer rows, not turning or
  // swapping. An empty field name is replaced by a placeholder.
  const Case cases[] = {
      {'x', "name", 30, 3, 8.3, 12.0, 90, 640, true,
       "kiv: the 30 names of `name` on the x axis do not fit side by side, even turned to read upward: they are "
       "8.3px apart, and a name needs 12.0px. One in every 3 is drawn (10 of 30), with its tick; the rest keep "
       "their places, unnamed. To name every one, swap the two axes so `name` runs down the y axis, in a taller "
       "plot (`theme(height = 640)`), or draw fewer rows."},
      {'x', "name", 31, 3, 11.96, 12.0, 0, 450, false,
       "kiv: the 31 names of `name` on the x axis do not fit side by side at `tick_angle = 0`: they are 11.96px "
       "apart, less than the names are wide. One in every 3 is drawn (11 of 31), with its tick; the rest keep "
       "their places, unnamed. To name every one, turn them with `theme(tick_angle = 90)`, or swap the two axes "
       "so `name` runs down the y axis, in a taller plot (`theme(height = 450)`), or draw fewer rows."},
      {'x', "", 12, 2, 5, 8.92, 45, 1000, true,
       "kiv: the 12 names of `<column>` on the x axis do not fit side by side at `tick_angle = 45`: they are "
       "5.0px apart, and a name needs 8.9px. One in every 2 is drawn (6 of 12), with its tick; the rest keep their "
       "places, unnamed. To name every one, turn them with `theme(tick_angle = 90)`, or swap the two axes so "
       "`<column>` runs down the y axis, in a taller plot (`theme(height = 1000)`), or draw fewer rows."},
      // Turned by the theme at exactly 0: read as not turned.
      {'x', "g", 5, 5, 2.5, 8.92, 0, 100, true,
       "kiv: the 5 names of `g` on the x axis do not fit side by side at `tick_angle = 0`: they are 2.5px apart, "
       "less than the names are wide. One in every 5 is drawn (1 of 5), with its tick; the rest keep their places, "
       "unnamed. To name every one, turn them with `theme(tick_angle = 90)`, or swap the two axes so `g` runs down "
       "the y axis, in a taller plot (`theme(height = 100)`), or draw fewer rows."},
      {'x', "g", 4, 2, 2.5, 8.92, 22.5, 100, true,
       "kiv: the 4 names of `g` on the x axis do not fit side by side at `tick_angle = 22.5`: they are 2.5px "
       "apart, and a name needs 8.9px. One in every 2 is drawn (2 of 4), with its tick; the rest keep their "
       "places, unnamed. To name every one, turn them with `theme(tick_angle = 90)`, or swap the two axes so `g` "
       "runs down the y axis, in a taller plot (`theme(height = 100)`), or draw fewer rows."},
      {'y', "state", 40, 2, 8.9, 8.92, 0, 1210, false,
       "kiv: the 40 names of `state` on the y axis do not fit one above another: they are 8.90px apart, and a name "
       "needs 8.92px. One in every 2 is drawn (20 of 40), with its tick; the rest keep their places, unnamed. To "
       "name every one, make the plot taller (`theme(height = 1210)`), or draw fewer rows."},
  };
  for (const Case& c : cases) {
    const auto d = thinned_names(c.axis, c.field, c.n, c.k, c.gap, c.need, c.angle, c.height, c.turned);
    EXPECT_EQ(d.message, c.text);
    EXPECT_EQ(d.level, DiagnosticLevel::Warning);
  }
}

TEST(StripInk, ContrastOrTheThemesChoice) {
  kiv::ir::ThemeSpec theme;
  // With no colour set by the theme, the ink contrasts with the strip: white on black, dark grey
  // on light fills. The value none and the empty text get the dark ink too.
  EXPECT_EQ(strip_ink(theme, "black"), "#ffffff");
  EXPECT_EQ(strip_ink(theme, "#000"), "#ffffff");
  EXPECT_EQ(strip_ink(theme, "#e4e4ec"), "#3c3c46");
  EXPECT_EQ(strip_ink(theme, "lightgrey"), "#3c3c46");
  EXPECT_EQ(strip_ink(theme, "none"), "#3c3c46");
  EXPECT_EQ(strip_ink(theme, ""), "#3c3c46");
  // A strip_text set by the theme is taken as it stands, whatever the strip's fill.
  theme.strip_text = "red";
  EXPECT_EQ(strip_ink(theme, "black"), "red");
  EXPECT_EQ(strip_ink(theme, "none"), "red");
}

// One whole-plot view per layer over the given tables.
struct Views {
  // The views hold the addresses of these tables, so the tables must outlive them and stay put. A
  // copied Views would still point into the object it was copied from.
  std::vector<DataFrame> tables;
  std::vector<Whole> wholes;
  explicit Views(std::vector<std::vector<double>> piles) {
    tables.reserve(piles.size());
    for (auto& p : piles) tables.push_back(DataFrame{}.with_float("n", std::move(p)));
    // Addresses are taken in a second loop, once tables has stopped growing, since a reallocation
    // would leave them dangling.
    for (const auto& t : tables) wholes.push_back(Whole{.frames = {&t}, .table = &t, .shared = nullptr});
  }
};

TEST(PileOverlap, RemarkOnTheFirstOverlappingStack) {
  const auto dots = plot_of(R"({"layers": [{"mark": "point", "transforms": ["count", "stack"]}]})");
  const Rect plot{.x0 = 0, .y0 = 0, .x1 = 100, .y1 = 360};  // 3 px per unit over 0 to 120
  Views piles({{1, 2, 120, kNan}});
  // A dot of size 4.5 does not fit in the 3 px between neighbours, and the tallest pile is 120;
  // the NaN row must not upset that maximum.
  auto w = pile_overlap_warning(dots.layers, {0, 120}, plot, 4.5, "n", piles.wholes);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->level, DiagnosticLevel::Warning);
  EXPECT_EQ(w->message,
            "kiv: `point * count * stack` piled 120 dots into one column, and at that height they overlap instead of "
            "counting — a dot plot says what it says by showing every observation separately, so this is a "
            "histogram drawn dot by dot. For this many rows, `bar * count` reads the same tallies as lengths. "
            "`style(size = )` shrinks the dots, which buys a little room.");
  // A dot 2 px across fits in a unit of 3 px.
  const auto small = plot_of(
      R"({"layers": [{"mark": "point", "transforms": ["count", "stack"], "style": {"size": 1}}]})");
  // The same 4.5 is passed as before, so the layer's own size of 1 has to take precedence for the
  // remark to stay away.
  EXPECT_FALSE(pile_overlap_warning(small.layers, {0, 120}, plot, 4.5, "n", piles.wholes));
  // A tallest pile of one dot, a flat y axis, no height, no column: nothing.
  Views one({{1, 1, 0.5}});
  // The five calls from here on each change one argument of the call that warned, so a missing
  // remark can be laid to that argument alone.
  EXPECT_FALSE(pile_overlap_warning(dots.layers, {0, 120}, plot, 4.5, "n", one.wholes));
  EXPECT_FALSE(pile_overlap_warning(dots.layers, {5, 5}, plot, 4.5, "n", piles.wholes));
  EXPECT_FALSE(pile_overlap_warning(dots.layers, {0, kNan}, plot, 4.5, "n", piles.wholes));
  EXPECT_FALSE(pile_overlap_warning(dots.layers, {0, 120}, Rect{.x0 = 0, .y0 = 10, .x1 = 100, .y1 = 10}, 4.5, "n",
                                    piles.wholes));
  EXPECT_FALSE(pile_overlap_warning(dots.layers, {0, 120}, plot, 4.5, "other", piles.wholes));
  // A fractional tallest pile is written in its shortest form.
  Views shares(std::vector<std::vector<double>>{{2.5}});
  w = pile_overlap_warning(dots.layers, {0, 120}, plot, 4.5, "n", shares.wholes);
  ASSERT_TRUE(w);
  EXPECT_NE(w->message.find("piled 2.5 dots"), std::string::npos);
}

TEST(PileOverlap, OnlyStackedPointsAndTheFirstOfThem) {
  const auto plot = plot_of(R"({"layers": [
      {"mark": "bar", "transforms": ["count", "stack"]},
      {"mark": "point", "transforms": ["count"]},
      {"mark": "point", "transforms": ["bin", "stack"]},
      {"mark": "point", "transforms": ["count", "stack"]}]})");
  // One pile per layer, matched by position. The two piles of 500 belong to a bar and to an
  // unstacked point and are passed over; the third layer is reported with its 40, although the
  // fourth is taller with 90.
  Views piles({{500}, {500}, {40}, {90}});
  // A height of 100 px over 0 to 100 gives 1 px per unit, too little for a dot of size 4.5.
  const auto w = pile_overlap_warning(plot.layers, {0, 100}, Rect{.x0 = 0, .y0 = 0, .x1 = 10, .y1 = 100}, 4.5, "n",
                                      piles.wholes);
  ASSERT_TRUE(w);
  // The advice depends on the tally: for bin it names bar * bin and line * density, where count in
  // the test above got bar * count alone.
  EXPECT_EQ(w->message,
            "kiv: `point * bin * stack` piled 40 dots into one column, and at that height they overlap instead of "
            "counting — a dot plot says what it says by showing every observation separately, so this is a "
            "histogram drawn dot by dot. For this many rows, `bar * bin` reads the same shape as a summary, and "
            "`line * density` as a curve. `style(size = )` shrinks the dots, which buys a little room.");
}

}  // namespace thinned_labels_test
