/*
 * Pins how axis limits drop rows and on which axis a layer's computed value is placed. A test
 * writes its plot as JSON text, turns it into a spec through plot_of, and hands one layer with a
 * small table to the query. limit_cut answers with a keep flag for each row, a count for each
 * channel that dropped something, and the row total. synth_axis names the axis of a computed
 * value, and limit_cut leaves that axis alone once the layer has transforms, so the two have to
 * agree.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "grammar/axis_limits.h"
#include "grammar/placement.h"
#include "legality_fixtures.h"

namespace grammar_axis_limits_test {

using kiv::ir::Channel;
using kiv::grammar::ChannelCut;
using kiv::legality::testing::plot_of;

// Used only as cell data; no expectation compares against it, because NaN equals nothing, itself
// included.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Both arguments are pasted into the JSON unescaped, so each must be a complete JSON value: an
// object for the encodings, an array for the transforms. The plot has exactly one layer, which is
// why callers read layers[0].
kiv::ir::PlotSpec point_plot(const std::string& encodings, const std::string& transforms = "[]") {
  return plot_of(R"({"layers": [{"mark": "point", "transforms": )" + transforms + R"(, "encodings": )" + encodings +
                 "}]}");
}

TEST(LimitCut, BoundsAndMissingValues) {
  // Eight rows. The 99s of b sit on rows 4 and 5, where a holds 11 and NaN, so limits on both
  // columns overlap on row 4 while row 5 can be dropped through b alone.
  auto table = kiv::data::DataFrame{}
                   .with_float("a", {-1, 0, 5, 10, 11, kNaN, kInf, -kInf})
                   .with_float("b", {0, 0, 0, 0, 99, 99, 0, 0})
                   .with_str("t", {"x", "y", "z", "x", "y", "z", "x", "y"});
  // keep has one flag for each table row. cuts is compared in order, and a channel that drops
  // nothing has no entry in it rather than one with a zero count.
  struct Case {
    std::string encodings;
    std::vector<bool> keep;
    std::vector<ChannelCut> cuts;
  };
  const std::vector<bool> all(8, true);
  // In the first case -1 and 11 fall outside [0, 10], which gives the count of 2. In the case with
  // two channels, x drops row 4 and size drops rows 4 and 5, so the counts add up to 3 although
  // two rows go.
  const Case cases[] = {
      // Values on a bound stay; NaN and the infinities are never cut.
      {R"({"x": {"field": "a", "limits": [0, 10]}})",
       {false, true, true, true, false, true, true, true},
       {{.channel = Channel::X, .column = "a", .count = 2}}},
      // A lower bound alone cuts only below it.
      {R"({"x": {"field": "a", "limits": [0, null]}})",
       {false, true, true, true, true, true, true, true},
       {{.channel = Channel::X, .column = "a", .count = 1}}},
      // An upper bound not above the lower cuts nothing.
      {R"({"x": {"field": "a", "limits": [0, 0]}})", all, {}},
      {R"({"x": {"field": "a", "limits": [null, null]}})", all, {}},
      // A non-finite bound does not take part.
      {R"({"x": {"field": "a", "limits": [null, 10]}, "size": {"field": "b", "limits": [null, 50]}})",
       {true, true, true, true, false, false, true, true},
       {{.channel = Channel::X, .column = "a", .count = 1}, {.channel = Channel::Size, .column = "b", .count = 2}}},
      // A text column or a missing one cuts nothing.
      {R"({"color": {"field": "t", "limits": [0, 1]}, "opacity": {"field": "nope", "limits": [0, 1]}})", all, {}},
      // Shape is never considered.
      {R"({"shape": {"field": "a", "limits": [0, 1]}})", all, {}},
  };
  for (const Case& c : cases) {
    auto plot = point_plot(c.encodings);
    auto cut = kiv::grammar::limit_cut(plot, plot.layers[0], table);
    EXPECT_EQ(cut.keep, c.keep) << c.encodings;
    EXPECT_EQ(cut.cuts, c.cuts) << c.encodings;
    // The total is the table's size before the cut, so it stays 8 in the cases that drop rows too.
    EXPECT_EQ(cut.rows, 8u);
  }
}

// Row 1 holds 100 in both columns. It is dropped once but counted under x and under y, so the
// counts must not be added up to learn how many rows went.
TEST(LimitCut, OneRowOutsideTwoChannelsCountsForBoth) {
  auto table = kiv::data::DataFrame{}.with_float("a", {1, 100}).with_float("b", {1, 100});
  auto plot = point_plot(R"({"x": {"field": "a", "limits": [0, 10]}, "y": {"field": "b", "limits": [0, 10]}})");
  auto cut = kiv::grammar::limit_cut(plot, plot.layers[0], table);
  EXPECT_EQ(cut.keep, (std::vector<bool>{true, false}));
  EXPECT_EQ(cut.cuts,
            (std::vector<ChannelCut>{{.channel = Channel::X, .column = "a", .count = 1},
                                     {.channel = Channel::Y, .column = "b", .count = 1}}));
}

// A mean is worked out from the raw values, so dropping rows by their raw y would change the mean
// itself. Only the limits on x may take rows away here.
TEST(LimitCut, SkipsTheComputedAxisOfATransformedLayer) {
  auto table = kiv::data::DataFrame{}.with_float("a", {1, 100}).with_float("b", {1, 100});
  const std::string enc = R"({"x": {"field": "a", "limits": [0, 10]}, "y": {"field": "b", "limits": [0, 10]}})";
  auto summary = point_plot(enc, R"(["mean"])");
  // Settles first that y is the computed axis; the single x entry expected below depends on it.
  EXPECT_EQ(kiv::grammar::synth_axis(summary, summary.layers[0], &table), Channel::Y);
  auto cut = kiv::grammar::limit_cut(summary, summary.layers[0], table);
  EXPECT_EQ(cut.cuts, (std::vector<ChannelCut>{{.channel = Channel::X, .column = "a", .count = 1}}));
  // Without transforms the computed axis is still cut.
  auto plain = point_plot(enc);
  // Same encodings and table, but no transforms: the 100 in each column is now cut on its own
  // channel, giving two entries.
  EXPECT_EQ(kiv::grammar::limit_cut(plain, plain.layers[0], table).cuts.size(), 2u);
}

// The longest column sets the row count. Row 0 holds 50 and is dropped, while rows 1 and 2 have no
// value in a and are kept, as missing values are.
TEST(LimitCut, ShortColumnsAndTheirRows) {
  auto table = kiv::data::DataFrame{}.with_float("long", {0, 0, 0}).with_float("a", {50});
  auto plot = point_plot(R"({"x": {"field": "a", "limits": [0, 10]}})");
  auto cut = kiv::grammar::limit_cut(plot, plot.layers[0], table);
  EXPECT_EQ(cut.keep, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(cut.rows, 3u);
}

TEST(RuleAxis, OwnBindingFirstThenTheColumnsTheTableHolds) {
  auto table = kiv::data::DataFrame{}.with_float("v", {1}).with_str("c", {"a"});
  // Asks about the last layer, which is the rule in these plots. The answer is a plain value, so
  // the local plot may go away on return.
  auto decide = [&](const char* plot_text) {
    auto plot = plot_of(plot_text);
    return kiv::grammar::rule_axis(plot, table, plot.layers.back());
  };
  // The layer binds nothing itself, so the plot-wide bindings decide. One whose column the table
  // holds settles the axis; two such bindings leave it undecided, and a binding to a missing
  // column does not compete.
  EXPECT_EQ(decide(R"({"y": {"field": "v"}, "layers": [{"mark": "rule"}]})"), Channel::Y);
  EXPECT_EQ(decide(R"({"x": {"field": "c"}, "y": {"field": "v"}, "layers": [{"mark": "rule"}]})"), std::nullopt);
  EXPECT_EQ(decide(R"({"x": {"field": "gone"}, "y": {"field": "v"}, "layers": [{"mark": "rule"}]})"), Channel::Y);
  EXPECT_EQ(decide(R"({"layers": [{"mark": "rule"}]})"), std::nullopt);
  // The layer's own bindings count even when the table lacks their columns. With both present x
  // wins, although y is written first.
  EXPECT_EQ(decide(R"({"layers": [{"mark": "rule", "encodings": {"y": {"field": "gone"}, "x": {"field": "gone"}}}]})"),
            Channel::X);
  // The layer's own y beats the plot-wide x, even though only x names a column that exists.
  EXPECT_EQ(decide(R"({"x": {"field": "c"}, "layers": [{"mark": "rule", "encodings": {"y": {"field": "gone"}}}]})"),
            Channel::Y);
}

// The computed value goes on y unless something moves it: a cube with a binned bar puts it on z,
// and a y that is already taken by categories can push it to x.
TEST(SynthAxis, Placements) {
  auto table = kiv::data::DataFrame{}.with_float("n", {1}).with_str("c", {"a"});
  struct Case {
    const char* plot;
    // False passes a null table, so the column kinds are unknown and the bindings alone must
    // decide.
    bool with_table;
    Channel axis;
  };
  // The two mean cases differ only in the table. With it, y is known to be text and the mean goes
  // to x, the numeric axis; without it the answer stays y. The zone and line cases have the same
  // columns but no transforms, and keep y.
  const Case cases[] = {
      {R"({"coord": {"space": {}}, "layers": [{"mark": "bar", "transforms": ["bin"]}]})", true, Channel::Z},
      {R"({"layers": [{"mark": "point", "transforms": ["mean"], "encodings": {"x": {"field": "n"}, "y": {"field": "c"}}}]})",
       true, Channel::X},
      {R"({"layers": [{"mark": "point", "transforms": ["mean"], "encodings": {"x": {"field": "n"}, "y": {"field": "c"}}}]})",
       false, Channel::Y},
      {R"({"layers": [{"mark": "bar", "encodings": {"y": {"field": "c"}}}]})", true, Channel::X},
      // A coloured bar without x is one pile: its measure stays on y.
      {R"({"layers": [{"mark": "bar", "encodings": {"y": {"field": "c"}, "color": {"field": "c"}}}]})", true,
       Channel::Y},
      {R"({"layers": [{"mark": "path", "transforms": ["cluster"], "encodings": {"y": {"field": "c"}}}]})", false,
       Channel::X},
      {R"({"layers": [{"mark": "zone", "encodings": {"x": {"field": "n"}, "y": {"field": "c"}}}]})", true, Channel::Y},
      {R"({"layers": [{"mark": "line", "encodings": {"x": {"field": "n"}, "y": {"field": "c"}}}]})", true, Channel::Y},
  };
  for (const Case& c : cases) {
    auto plot = plot_of(c.plot);
    EXPECT_EQ(kiv::grammar::synth_axis(plot, plot.layers[0], c.with_table ? &table : nullptr), c.axis) << c.plot;
  }
}

// A bar without x is one pile as long as its y names the measure. Once y is a real column under a
// count, there is a bar for each y value instead.
TEST(BarIsOnePile, HeightsReadPerYValue) {
  auto without = kiv::data::DataFrame{}.with_str("g", {"a"});
  auto with = kiv::data::DataFrame{}.with_str("g", {"a"}).with_float("count", {1});
  // The text stops inside the open encodings object, so rest has to close both that object and the
  // layer; the appended text closes only the list and the plot.
  auto bar = [](const char* rest) {
    return plot_of(std::string(R"({"layers": [{"mark": "bar", "encodings": {"color": {"field": "g"}, )") + rest + "]}");
  };
  // The name count can mean the transform's result or a column. Only a table that holds such a
  // column turns the answer to false; a null table is treated like one without it.
  auto count = bar(R"("y": {"field": "count"}}, "transforms": ["count"]})");
  EXPECT_TRUE(kiv::grammar::bar_is_one_pile(count, count.layers[0], &without));
  EXPECT_FALSE(kiv::grammar::bar_is_one_pile(count, count.layers[0], &with));
  EXPECT_TRUE(kiv::grammar::bar_is_one_pile(count, count.layers[0], nullptr));
  // Under a mean the table's own count column does not change the answer: it is still one pile.
  auto mean = bar(R"("y": {"field": "count"}}, "transforms": ["mean"]})");
  EXPECT_TRUE(kiv::grammar::bar_is_one_pile(mean, mean.layers[0], &with));
  // Binding x gives the bars places along an axis, so this is no pile even though the table lacks
  // a count column.
  auto placed = bar(R"("y": {"field": "count"}, "x": {"field": "g"}}, "transforms": ["count"]})");
  EXPECT_FALSE(kiv::grammar::bar_is_one_pile(placed, placed.layers[0], &without));
}

}  // namespace grammar_axis_limits_test
