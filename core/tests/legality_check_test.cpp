/*
 * Pins the findings of the legality check for plots without marks, layers that disagree on a
 * shared axis, palettes with no color to serve, lines that join rows at one x, and a 3-D space
 * with nothing to fill it. Most tests turn a JSON plot into findings through `check` and compare
 * the text in full, with helpers that build the longer messages. The joined-rows and flat-space
 * warnings come last and are withheld once an Error is present. For that reason `joined_rows`
 * calls its one check directly, on plots that the full run would refuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "grammar/scopes.h"
#include "legality/check.h"
#include "legality/frame_checks.h"
#include "legality_fixtures.h"

namespace legality_check_test {

using kiv::data::DataFrame;
using kiv::data::Tables;
using kiv::findings::Diagnostic;
using kiv::findings::DiagnosticLevel;
using kiv::findings::Diagnostics;
using kiv::legality::testing::plot_of;

// Cases that turn on the plot's text alone can leave the tables out. Columns then have no known
// kind, which affects findings that depend on text or number columns.
Diagnostics check(const std::string& plot, const Tables& tables = {}) {
  return kiv::legality::check(plot_of(plot), tables);
}

// The joined-rows warning alone, on the resolved plot: layers without a y
// are refused by other checks, and the gate would then hide the warning.
Diagnostics joined_rows(const std::string& plot, const Tables& tables) {
  Diagnostics out;
  // A new object for each call, so whatever the check keeps in it cannot outlive the table it was
  // computed from. One test below replaces a column under the same table name and asks again.
  kiv::legality::TableAnswers answers;
  kiv::legality::check_joined_rows(kiv::grammar::resolve_scopes(plot_of(plot)), tables, answers, out);
  return out;
}

// Keeps the order and drops the level, so a test that compares these strings says nothing about
// Error or Warning.
std::vector<std::string> messages(const Diagnostics& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d.message);
  return out;
}

// The suggested mark follows from the positions the plot sets. One text column, on x or y, gets
// `bar * count`; a number column, or one whose kind can't be looked up, gets `bar * bin`. With
// both x and y the advice is `point`, and z without them gets a list of what is still needed.
TEST(CheckHasAMark, EveryPositionCombination) {
  Tables tables;
  // One text and one number column are enough to tell the two suggestions apart. The table name
  // `elsewhere` and the column `gone` are absent on purpose, to reach the fallback for an unknown
  // kind.
  tables.emplace("t", DataFrame{}.with_str("name", {"a"}).with_float("price", {1}));
  struct Case {
    std::string plot;
    std::string message;
  };
  const Case cases[] = {
      {R"({"layers": []})",
       "kiv: this plot has no mark, so it would be an empty panel. Add a mark and the positions it needs, such as "
       "`point` with an `x` and a `y` column."},
      {R"({"data": "t", "x": {"field": "name"}, "layers": []})",
       "kiv: `x` names `name`, but no mark draws it, so the plot would be an empty panel. Add a mark to carry it: "
       "`bar * count` counts the rows for each value of `name`."},
      {R"({"data": "t", "y": {"field": "name"}, "layers": []})",
       "kiv: `y` names `name`, but no mark draws it, so the plot would be an empty panel. Add a mark to carry it: "
       "`bar * count` counts the rows for each value of `name`."},
      {R"({"data": "t", "y": {"field": "price"}, "layers": []})",
       "kiv: `y` names `price`, but no mark draws it, so the plot would be an empty panel. Add a mark to carry it: "
       "`bar * bin` shows how the values of `price` are spread."},
      {R"({"y": {"field": "name"}, "layers": []})",
       "kiv: `y` names `name`, but no mark draws it, so the plot would be an empty panel. Add a mark to carry it: "
       "`bar * bin` shows how the values of `name` are spread."},
      {R"({"data": "elsewhere", "x": {"field": "name"}, "layers": []})",
       "kiv: `x` names `name`, but no mark draws it, so the plot would be an empty panel. Add a mark to carry it: "
       "`bar * bin` shows how the values of `name` are spread."},
      {R"({"data": "t", "x": {"field": "gone"}, "layers": []})",
       "kiv: `x` names `gone`, but no mark draws it, so the plot would be an empty panel. Add a mark to carry it: "
       "`bar * bin` shows how the values of `gone` are spread."},
      {R"({"x": {"field": "a"}, "y": {"field": "b"}, "layers": []})",
       "kiv: `x` names `a` and `y` names `b`, but no mark draws them, so the plot would be an empty panel. Add a mark "
       "to carry them: `point` draws a dot for each row."},
      {R"({"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "c"}, "layers": []})",
       "kiv: `x` names `a`, `y` names `b`, and `z` names `c`, but no mark draws them, so the plot would be an empty "
       "panel. Add a mark to carry them: `point` draws a dot for each row."},
      {R"({"z": {"field": "c"}, "layers": []})",
       "kiv: `z` names `c`, but no mark draws it, so the plot would be an empty panel. Add a mark such as `point`, "
       "and the `x` and `y` it needs."},
      {R"({"x": {"field": "a"}, "z": {"field": "c"}, "layers": []})",
       "kiv: `x` names `a` and `z` names `c`, but no mark draws them, so the plot would be an empty panel. Add a "
       "mark such as `point`, and the `y` it needs."},
      {R"({"y": {"field": "b"}, "z": {"field": "c"}, "layers": []})",
       "kiv: `y` names `b` and `z` names `c`, but no mark draws them, so the plot would be an empty panel. Add a "
       "mark such as `point`, and the `x` it needs."},
  };
  for (const Case& c : cases) {
    auto found = check(c.plot, tables);
    // A plot without layers gets this one finding and no others. The assertion also guards the
    // reads of `found[0]` below.
    ASSERT_EQ(found.size(), 1u) << c.plot;
    EXPECT_EQ(found[0].message, c.message) << c.plot;
    EXPECT_EQ(found[0].level, DiagnosticLevel::Error);
  }
  // A plot-wide binding is not a position the plot sets itself.
  EXPECT_EQ(check(R"({"channels": {"x": {"field": "a"}}, "layers": []})")[0].message, cases[0].message);
}

// The positions here are the plot's and the layer states none of its own, yet nothing is found, so
// the layer takes them from the plot.
TEST(CheckHasAMark, OnlyWithoutLayers) {
  EXPECT_TRUE(check(R"({"x": {"field": "a"}, "y": {"field": "b"}, "layers": [{"mark": "point"}]})").empty());
}

// Builds the full refusal for a layer that sets up a shared axis in its own way. `words` names the
// one setting reported and `advice` is the call to write for the whole plot. With `x`, `b` and
// `its own scale` the text opens "this layer's `x(b, …)` gives it its own scale".
std::string own_scale(const std::string& axis, const std::string& column, const std::string& words,
                      const std::string& advice) {
  return "kiv: this layer's `" + axis + "(" + column + ", …)` gives it " + words +
         ", and the layers of one plot share one " + axis +
         " axis — two scales on it would be two coordinate spaces in one panel, where every mark reads against an "
         "axis the expression never named. Set the scale once for the plot, before the marks: `" +
         advice + "`. A layer may name its own *column* for the shared axis — `" + axis + "(" + column +
         ")` on its own is fine — but not its own scale. If the two series are genuinely in different units, facet "
         "on the measure instead.";
}

// A layer gets one message per axis even when several settings differ, and the order is limits,
// then tick count, then scale. In the z case both tick count and limits differ, and limits are
// named. In the fourth case the limits agree, so the tick count is named ahead of the log scale. A
// differing base is reported as a scale.
TEST(SharedAxis, WordingPriority) {
  // Where the plot has no y of its own, the first layer to state one is the reference, so in the
  // second case the second layer is the one refused. The advice holds fixed sample values: a layer
  // asking for 5 ticks is still shown `tick_count = 8`.
  struct Case {
    std::string plot;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {R"({"x": {"field": "a"}, "y": {"field": "y"},
           "layers": [{"mark": "point", "encodings": {"x": {"field": "b", "scale": "log"}}}]})",
       {own_scale("x", "b", "its own scale", "x(<column>, scale = \"log\")")}},
      {R"({"x": {"field": "x"}, "layers": [{"mark": "point", "encodings": {"y": {"field": "a", "scale": "log"}}},
                      {"mark": "point", "encodings": {"y": {"field": "b", "base": 2}}}]})",
       {own_scale("y", "b", "its own scale", "y(<column>, scale = \"log\")")}},
      {R"({"x": {"field": "x"}, "y": {"field": "y"}, "z": {"field": "a", "tick_count": 4},
           "layers": [{"mark": "point", "encodings": {"z": {"field": "b", "tick_count": 5, "limits": [0, 1]}}}]})",
       {own_scale("z", "b", "its own limits", "z(<column>, limits = )")}},
      {R"({"x": {"field": "a", "limits": [0, 1]}, "y": {"field": "y"},
           "layers": [{"mark": "point", "encodings": {"x": {"field": "b", "tick_count": 5, "limits": [0, 1],
                                                            "scale": "log"}}}]})",
       {own_scale("x", "b", "its own tick count", "x(<column>, tick_count = 8)")}},
      // Settings the layer leaves unstated are not compared; equal ones do not differ.
      {R"({"x": {"field": "a", "scale": "log", "limits": [0, 1]}, "y": {"field": "y"},
           "layers": [{"mark": "point", "encodings": {"x": {"field": "b", "limits": [0, 1]}}}]})",
       {}},
      // A limits pair with an end stated on one side only differs; an unstated pair counts as two missing ends.
      {R"({"x": {"field": "a"}, "y": {"field": "y"},
           "layers": [{"mark": "point", "encodings": {"x": {"field": "b", "limits": [null, null]}}}]})",
       {}},
      {R"({"x": {"field": "a", "limits": [0, null]}, "y": {"field": "y"},
           "layers": [{"mark": "point", "encodings": {"x": {"field": "b", "limits": [0, 5]}}}]})",
       {own_scale("x", "b", "its own limits", "x(<column>, limits = )")}},
  };
  // The whole list is compared, so these plots must raise nothing besides the axis finding.
  for (const Case& c : cases) EXPECT_EQ(messages(check(c.plot)), c.found) << c.plot;
}

// The plot has no x, so the first layer's log scale becomes the reference. The second layer names
// another column but states the same scale, and differing columns are allowed on a shared axis.
TEST(SharedAxis, FirstLayerAgainstItselfRaisesNothing) {
  auto found = check(R"({"y": {"field": "y"}, "layers": [{"mark": "point", "encodings": {"x": {"field": "a", "scale": "log"}}},
                                     {"mark": "point", "encodings": {"x": {"field": "b", "scale": "log"}}}]})");
  EXPECT_TRUE(found.empty());
}

// The first and third layers produce the same text, since the message names the axis, column and
// setting but not the layer. One copy stays, at the place of the first: `b` before `c`. Keeping
// the last copy would give `c` before `b`.
TEST(Dedup, FirstPlaceWins) {
  auto found = check(R"({"x": {"field": "a"}, "y": {"field": "y"}, "layers": [
      {"mark": "point", "encodings": {"x": {"field": "b", "scale": "log"}}},
      {"mark": "point", "encodings": {"x": {"field": "c", "scale": "log"}}},
      {"mark": "point", "encodings": {"x": {"field": "b", "scale": "log"}}}]})");
  EXPECT_EQ(messages(found),
            (std::vector<std::string>{own_scale("x", "b", "its own scale", "x(<column>, scale = \"log\")"),
                                      own_scale("x", "c", "its own scale", "x(<column>, scale = \"log\")")}));
}

constexpr const char* kPaletteWithoutColor =
    "kiv: `palette()` chooses the colors a `color` mapping hands out, and nothing here maps `color`, so it would "
    "have no effect. Bind a column with `color(<column>)` to use it — or, to paint every mark one color, that is a "
    "setting rather than a palette: `style(color = \"…\")`.";

// One `color` mapping is enough to spare the palette, whether it sits on any layer or in the
// plot's `channels`. A `zone` with `density` is spared too, though it binds no color column.
TEST(PaletteWithoutColor, WhenNothingMapsColour) {
  struct Case {
    std::string plot;
    bool raised;
  };
  const Case cases[] = {
      {R"({"palette": {"named": "okabe"}, "layers": [{"mark": "point"}]})", true},
      {R"({"palette": {"custom": ["red"]}, "layers": []})", true},
      {R"({"layers": [{"mark": "point"}]})", false},
      {R"({"palette": {"named": "okabe"}, "layers": [{"mark": "point"}, {"mark": "line", "encodings": {"color": {"field": "g"}}}]})",
       false},
      {R"({"palette": {"named": "okabe"}, "channels": {"color": {"field": "g"}}, "layers": []})", false},
      {R"({"palette": {"named": "viridis"}, "layers": [{"mark": "zone", "transforms": ["density"]}]})", false},
  };
  for (const Case& c : cases) {
    auto found = messages(check(c.plot));
    // Searches the list instead of comparing it whole, because a plot with an empty `layers` also
    // gets the finding about its missing mark.
    bool raised = std::find(found.begin(), found.end(), kPaletteWithoutColor) != found.end();
    EXPECT_EQ(raised, c.raised) << c.plot;
  }
}

// Tests look for this text by equality, also to show that it is absent. It must match the check's
// wording exactly, or the tests for absence would pass for the wrong reason.
constexpr const char* kFlatSpace =
    "kiv: `space(...)` sets a 3-D viewing angle, but nothing in this plot has a third dimension, so it is drawn "
    "flat. To draw it flat on purpose, drop `space()`. To stand it in the cube, add `z(<column>)` to a mark that "
    "takes one, such as `point` or `bar`, or use a transform that stands a count up on `z`: `bar * bin` over two "
    "numbers, `bar * count` over two categories.";

// Three rows share x = 1, which is the 3 in the messages below. Column `g` gives those rows three
// different values and so separates them, while `v` holds numbers. The last two rows differ in the
// sign of zero alone and must not count as a pair.
Tables line_rows() {
  Tables tables;
  tables.emplace("t", DataFrame{}
                          .with_float("x", {1, 1, 1, 2, -0.0, 0.0})
                          .with_float("y", {1, 2, 3, 4, 5, 6})
                          .with_float("v", {1, 2, 3, 4, 5, 6})
                          .with_str("g", {"a", "b", "c", "a", "b", "c"}));
  return tables;
}

// `m` is the largest number of rows found at one x, and `body` is what zigzags: the stroke or the
// outline. `number_color` goes in straight after a full stop, so it must be empty or begin with a
// space. The column is fixed as `x`, so the layers tested with this helper must bind that name.
std::string joined(int m, const std::string& mark, const std::string& body, const std::string& number_color,
                   const std::string& split) {
  return "kiv: up to " + std::to_string(m) + " rows of `" + mark +
         "` share one value of `x(x)`, and nothing splits them, so they are joined in x order and " + body +
         " zigzags inside that value." + number_color + " If you have several series, add " + split +
         "; for one value per `x`, summarize them with `" + mark + " * mean`.";
}

// Nothing in this plot is an Error, so both late warnings come through. Comparing whole
// diagnostics pins their order, joined rows first, and their level as well as the text.
TEST(LateWarnings, JoinedRowsAndTheFlatCube) {
  auto found = check(R"({"data": "t", "coord": {"space": {}}, "layers": [
      {"mark": "line", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}}]})",
                     line_rows());
  EXPECT_EQ(found,
            (Diagnostics{
                {joined(3, "line", "the stroke", "", "`color(<field>)` or `group(<field>)`"), DiagnosticLevel::Warning},
                {kFlatSpace, DiagnosticLevel::Warning},
            }));
}

// A color that holds numbers does not split the rows, so the advice then offers `group` alone. For
// `line` the message also explains why, while for `area` that sentence is left out. `step` speaks
// of the outline, as `area` does.
TEST(LateWarnings, JoinedRowsWordings) {
  struct Case {
    std::string layer;
    std::string message;  // empty: no warning
  };
  const Case cases[] = {
      {R"({"mark": "line", "encodings": {"x": {"field": "x"}, "color": {"field": "v"}}})",
       joined(3, "line", "the stroke",
              " `color(v)` holds numbers, so it colors along the stroke rather than splitting it.",
              "`group(<field>)`")},
      {R"({"mark": "area", "encodings": {"x": {"field": "x"}, "color": {"field": "v"}}})",
       joined(3, "area", "the outline", "", "`group(<field>)`")},
      {R"({"mark": "step", "encodings": {"x": {"field": "x"}}})",
       joined(3, "step", "the outline", "", "`color(<field>)` or `group(<field>)`")},
      // Split by a text colour, a group or a pattern, or a missing colour column: no warning.
      {R"({"mark": "line", "encodings": {"x": {"field": "x"}, "color": {"field": "g"}}})", ""},
      {R"({"mark": "line", "encodings": {"x": {"field": "x"}, "color": {"field": "gone"}}})", ""},
      {R"({"mark": "line", "encodings": {"x": {"field": "x"}, "group": {"field": "g"}}})", ""},
      {R"({"mark": "line", "encodings": {"x": {"field": "x"}, "pattern": {"field": "g"}}})", ""},
      // Transforms or another mark: no warning.
      {R"({"mark": "line", "transforms": ["mean"], "encodings": {"x": {"field": "x"}}})", ""},
      {R"({"mark": "point", "encodings": {"x": {"field": "x"}}})", ""},
      // The play column is part of the key.
      {R"({"mark": "line", "encodings": {"x": {"field": "x"}, "play": {"field": "g"}}})", ""},
      // No x at all: skipped.
      {R"({"mark": "line", "encodings": {"y": {"field": "y"}}})", ""},
  };
  for (const Case& c : cases) {
    auto found = messages(joined_rows(R"({"data": "t", "layers": [)" + c.layer + "]}", line_rows()));
    // The exact comparison means that a layer with a message gets one warning, not one for each x
    // value that repeats.
    EXPECT_EQ(found, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << c.layer;
  }
}

// Rows join when they agree on x and on the facet columns too. At x = 1, 2 and 3 the two rows lie
// in panels `a` and `b`, so they stay apart. The zeros share panel `a` and are kept apart by their
// sign.
TEST(LateWarnings, JoinedRowsKeyedByFacetsAndExactValues) {
  Tables tables;
  tables.emplace("t", DataFrame{}
                          .with_float("x", {1, 1, 2, 2, 0.0, -0.0, 3, 3})
                          .with_str("panel", {"a", "b", "a", "b", "a", "a", "a", "b"})
                          .with_float("y", {0, 0, 0, 0, 0, 0, std::numeric_limits<double>::quiet_NaN(), 0}));
  // Rows sharing x fall in different facet panels, and 0 and -0 are two values: nothing joins.
  EXPECT_TRUE(
      joined_rows(R"({"data": "t", "facet": {"col": "panel"}, "x": {"field": "x"}, "layers": [{"mark": "line"}]})", tables)
          .empty());
  // A facet column the table lacks counts no row at all.
  EXPECT_TRUE(
      joined_rows(
          R"({"data": "t", "facet": {"row": "gone"}, "layers": [{"mark": "line", "encodings": {"x": {"field": "x"}}}]})",
          tables)
          .empty());
  // Without the facet the two rows at x = 1 (and at 2, and at 3) join.
  auto found =
      messages(joined_rows(R"({"data": "t", "layers": [{"mark": "line", "encodings": {"x": {"field": "x"}}}]})", tables));
  ASSERT_EQ(found.size(), 1u);
  // These 20 characters run just past the count. Three x values have a pair each, and the message
  // gives the largest group, 2, not the total of 6.
  EXPECT_EQ(found[0].substr(0, 20), "kiv: up to 2 rows of");
  // A NaN in a key column leaves that row out: the x = 7 pair no longer pairs when keyed by y too.
  tables.at("t") = std::move(tables.at("t")).with_float("x", {1, 2, 3, 4, 5, 6, 7, 7});
  EXPECT_TRUE(
      joined_rows(R"({"data": "t", "facet": {"col": "y"}, "layers": [{"mark": "line", "encodings": {"x": {"field": "x"}}}]})",
            tables)
          .empty());
}

// The count must be the same whether or not the column is sorted. In {3, 2, 2, 1, 3} the 2s are
// neighbours and the 3s lie at opposite ends, and the answer is 2. In {-1, 0.0, -0.0, 0.0, 1} the
// two positive zeros pair up across the negative one, which gives 2, not 3.
TEST(LateWarnings, JoinedRowsCountedInOrderOrOutOfIt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> x;
    int shared;  // the largest number of rows at one x; below 2: no warning
  };
  const Case cases[] = {
      {{1, 2, 2, 2, 3}, 3},            // ascending, the run in the middle
      {{1, nan, 1, 2}, 2},             // a NaN between two equal values leaves them together
      {{3, 2, 2, 1, 3}, 2},            // out of order
      {{-1, 0.0, -0.0, 0.0, 1}, 2},    // 0 and -0 are two values, even side by side
      {{-0.0, 0.0}, 1},
      {{0.0, -0.0}, 1},
  };
  for (const Case& c : cases) {
    Tables tables;
    tables.emplace("t", DataFrame{}.with_float("x", c.x));
    auto found =
        messages(joined_rows(R"({"data": "t", "layers": [{"mark": "line", "encodings": {"x": {"field": "x"}}}]})", tables));
    // A single row at each x has nothing to zigzag, so a largest count of 1 must give no warning
    // at all.
    if (c.shared < 2) {
      EXPECT_TRUE(found.empty()) << c.x.size();
    } else {
      ASSERT_EQ(found.size(), 1u);
      // Just the start with the count is compared here; the full wording is pinned by the test of
      // wordings above.
      EXPECT_TRUE(found[0].starts_with("kiv: up to " + std::to_string(c.shared) + " rows of")) << found[0];
    }
  }
}

// The plot has no x of its own, so the first layer's x is the reference, and the log scale on the
// second layer is an Error.
TEST(Gate, AnyBlockingFindingRemovesBothLateWarnings) {
  // The same plot as the late-warnings case, plus a layer with its own x scale.
  auto found = check(R"({"data": "t", "coord": {"space": {}}, "layers": [
      {"mark": "line", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}},
      {"mark": "point", "encodings": {"x": {"field": "v", "scale": "log"}, "y": {"field": "y"}}}]})",
                     line_rows());
  // A count of one shows that both late warnings are gone, since this table and first layer raise
  // the two of them when the second layer is absent.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].level, DiagnosticLevel::Error);
  // A plot without layers: the one Error, and neither late warning.
  auto empty = check(R"({"coord": {"space": {}}, "layers": []})");
  // With no layers there is nothing on z either, but the missing mark is an Error and so hides the
  // flat-space warning.
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].level, DiagnosticLevel::Error);
}

TEST(LateWarnings, FlatCubeSparedByNetworksAndHeights) {
  // An edge layer and a layout layer spare the plot the warning; their own
  // findings (nothing lays the edge out, the layout names no endpoints) are
  // Errors, and the gate then skips the late warnings anyway, so the layout
  // case also runs under a network that raises nothing.
  auto no_flat_warning = [](const Diagnostics& found) {
    return std::none_of(found.begin(), found.end(), [](const Diagnostic& d) { return d.message == kFlatSpace; });
  };
  EXPECT_TRUE(no_flat_warning(check(R"({"coord": {"space": {}}, "layers": [{"mark": "edge"}]})")));
  EXPECT_TRUE(no_flat_warning(
      check(R"({"coord": {"space": {}}, "layers": [{"mark": "point", "transforms": ["layout"]}]})")));
  EXPECT_TRUE(check(R"({"coord": {"network": {}}, "layers": [{"mark": "point", "transforms": ["layout"],
      "layout": {"from": "a", "to": "b"}}]})")
                  .empty());
  // No z is bound here. A `bar` with `count` over both x and y stands its counts up on z, and that
  // is enough of a third dimension.
  EXPECT_TRUE(check(R"({"coord": {"space": {}}, "layers": [{"mark": "bar", "transforms": ["count"],
      "encodings": {"x": {"field": "g"}, "y": {"field": "h"}}}]})")
                  .empty());
  // A z on one layer is enough; the plot itself need not state it.
  EXPECT_TRUE(
      check(R"({"coord": {"space": {}}, "x": {"field": "a"}, "y": {"field": "b"},
          "layers": [{"mark": "point", "encodings": {"z": {"field": "h"}}}]})")
          .empty());
  // The same plot as the one before, less the z binding. That the warning now appears shows it was
  // the z that kept the previous list empty.
  EXPECT_EQ(messages(check(R"({"coord": {"space": {}}, "x": {"field": "a"}, "y": {"field": "b"},
      "layers": [{"mark": "point"}]})")),
            (std::vector<std::string>{kFlatSpace}));
}

}  // namespace legality_check_test
