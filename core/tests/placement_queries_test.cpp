// Orientation, violin slots, brush masks and the mark phrases the checker
// quotes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "legality/brush.h"
#include "legality/matrix.h"
#include "legality/placement.h"
#include "legality/slots.h"
#include "legality_fixtures.h"

namespace placement_queries_test {

using kiv::data::DataFrame;
using kiv::ir::Channel;
using kiv::ir::Mark;
using kiv::legality::brush_keeps;
using kiv::legality::plot_orient;
using kiv::legality::slot_density;
using kiv::legality::slot_reach;
using kiv::legality::SlotDensity;
using kiv::legality::SlotReach;
using kiv::data::Tables;
using kiv::legality::testing::plot_of;
using Mask = std::vector<bool>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// "g" text, "n" and "m" numbers.
Tables one_table() {
  Tables t;
  t["t"] = DataFrame{}.with_str("g", {"a", "b"}).with_float("n", {1, 2}).with_float("m", {3, 4});
  return t;
}

TEST(PlotOrient, FirstSlottedLayerWithATableDecides) {
  const Tables tables = one_table();
  struct Case {
    const char* plot;
    bool sideways;
  };
  const Case cases[] = {
      {R"({"data": "t", "layers": [{"mark": "bar", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       true},
      {R"({"data": "t", "layers": [{"mark": "bar", "encodings": {"x": {"field": "n"}, "y": {"field": "m"}}}]})",
       false},
      {R"({"data": "t", "layers": [{"mark": "bar", "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}}]})",
       false},
      // Only y bound to a column the table holds: sideways.
      {R"({"data": "t", "layers": [{"mark": "box", "encodings": {"y": {"field": "g"}}}]})", true},
      // A coloured count bar without x whose y column is computed: one pile.
      {R"({"data": "t", "layers": [{"mark": "bar", "transforms": ["count"],
           "encodings": {"color": {"field": "g"}, "y": {"field": "count"}}}]})",
       false},
      // A point needs a summary to be slotted; the interval after it decides.
      {R"({"data": "t", "layers": [
           {"mark": "point", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}},
           {"mark": "interval", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       true},
      {R"({"data": "t", "layers": [
           {"mark": "point", "transforms": ["mean"], "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}},
           {"mark": "interval", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       false},
      // A layer without a table is passed over.
      {R"({"layers": [
           {"mark": "bar", "data": "nowhere", "encodings": {"x": {"field": "n"}, "y": {"field": "m"}}},
           {"mark": "bar", "data": "t", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       true},
      {R"({"data": "t", "coord": "nest", "layers": [
           {"mark": "bar", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       false},
      // A dendrogram decides by its bindings alone.
      {R"({"layers": [{"mark": "path", "transforms": ["cluster"], "encodings": {"y": {"field": "g"}}}]})", true},
      {R"({"y": {"field": "g"}, "layers": [{"mark": "path", "transforms": ["cluster"]},
           {"mark": "bar", "data": "t", "encodings": {"color": {"field": "g"}, "y": {"field": "n"}}}]})",
       true},
      {R"({"layers": [{"mark": "path", "transforms": ["cluster"],
           "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       false},
      {R"({"layers": []})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(plot_orient(plot_of(c.plot), tables), c.sideways) << c.plot;
  const auto bar = plot_of(
      R"({"data": "t", "layers": [{"mark": "bar", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})");
  EXPECT_FALSE(plot_orient(bar, Tables{}));
}

TEST(OnePile, ColouredBarsWithoutXWhoseHeightIsComputed) {
  const DataFrame table = one_table().at("t");
  struct Case {
    const char* layer;
    bool with_table;
    bool pile;
  };
  const Case cases[] = {
      {R"({"mark": "bar", "transforms": ["count"], "encodings": {"color": {"field": "g"}, "y": {"field": "count"}}})",
       true, true},
      {R"({"mark": "bar", "transforms": ["count"], "encodings": {"color": {"field": "g"}, "y": {"field": "n"}}})",
       true, false},  // heights read per y value
      {R"({"mark": "bar", "transforms": ["count"], "encodings": {"color": {"field": "g"}, "y": {"field": "n"}}})",
       false, true},
      {R"({"mark": "bar", "transforms": ["mean"], "encodings": {"color": {"field": "g"}, "y": {"field": "n"}}})",
       true, true},  // no transform computes a height
      {R"({"mark": "bar", "transforms": ["proportion"], "encodings": {"pattern": {"field": "g"}, "y": {"field": "n"}}})",
       true, false},
      {R"({"mark": "bar", "transforms": ["proportion", "mean"],
           "encodings": {"pattern": {"field": "g"}, "y": {"field": "n"}}})",
       true, true},
      {R"({"mark": "bar", "encodings": {"color": {"field": "g"}, "y": {"field": "n"}}})", true, true},
      {R"({"mark": "bar", "transforms": ["count"], "encodings": {"color": {"field": "g"}}})", true, true},
      {R"({"mark": "bar", "transforms": ["count"],
           "encodings": {"color": {"field": "g"}, "x": {"field": "g"}, "y": {"field": "count"}}})",
       true, false},
      {R"({"mark": "bar", "transforms": ["count"], "encodings": {"y": {"field": "count"}}})", true, false},
      {R"({"mark": "point", "transforms": ["count"], "encodings": {"color": {"field": "g"}}})", true, false},
  };
  for (const Case& c : cases) {
    const auto plot = plot_of(std::string(R"({"layers": [)") + c.layer + "]}");
    EXPECT_EQ(kiv::legality::bar_is_one_pile(plot, plot.layers[0], c.with_table ? &table : nullptr), c.pile)
        << c.layer << (c.with_table ? "" : " without a table");
  }
}

TEST(SynthAxis, WhereComputedValuesLie) {
  const DataFrame table = one_table().at("t");
  struct Case {
    const char* plot;
    Channel axis;
  };
  const Case cases[] = {
      {R"({"coord": {"space": {}}, "layers": [{"mark": "bar", "transforms": ["count"],
           "encodings": {"x": {"field": "n"}, "y": {"field": "m"}}}]})",
       Channel::Z},
      {R"({"layers": [{"mark": "point", "transforms": ["mean"],
           "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       Channel::X},
      {R"({"layers": [{"mark": "point", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})", Channel::Y},
      {R"({"layers": [{"mark": "path", "transforms": ["cluster"], "encodings": {"y": {"field": "g"}}}]})",
       Channel::X},
      {R"({"layers": [{"mark": "zone", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})", Channel::Y},
      {R"({"layers": [{"mark": "bar", "transforms": ["count"],
           "encodings": {"color": {"field": "g"}, "y": {"field": "count"}}}]})",
       Channel::Y},
  };
  for (const Case& c : cases) {
    const auto plot = plot_of(c.plot);
    EXPECT_EQ(kiv::legality::synth_axis(plot, plot.layers[0], &table), c.axis) << c.plot;
  }
  const auto sideways = plot_of(cases[1].plot);
  EXPECT_EQ(kiv::legality::synth_axis(sideways, sideways.layers[0], nullptr), Channel::Y);
}

TEST(SlotDensity, ViolinsOnTheTextAxis) {
  const DataFrame table = one_table().at("t");
  struct Case {
    const char* layer;
    SlotDensity want;
  };
  const Case cases[] = {
      {R"({"mark": "ribbon", "transforms": ["density"], "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}})",
       SlotDensity::OnX},
      {R"({"mark": "area", "transforms": ["density"], "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}})",
       SlotDensity::OnY},
      {R"({"mark": "line", "transforms": ["density"], "encodings": {"x": {"field": "n"}, "y": {"field": "m"}}})",
       SlotDensity::Across},
      {R"({"mark": "step", "transforms": ["density"], "encodings": {"x": {"field": "g"}}})", SlotDensity::Across},
      {R"({"mark": "point", "transforms": ["density"], "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}})",
       SlotDensity::Across},
      {R"({"mark": "area", "transforms": ["bin"], "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}})",
       SlotDensity::Across},
  };
  for (const Case& c : cases) {
    const auto plot = plot_of(std::string(R"({"layers": [)") + c.layer + "]}");
    EXPECT_EQ(slot_density(plot, plot.layers[0], &table), c.want) << c.layer;
  }
  const auto plot = plot_of(std::string(R"({"layers": [)") + cases[0].layer + "]}");
  EXPECT_EQ(slot_density(plot, plot.layers[0], nullptr), SlotDensity::Across);
}

TEST(SlotReach, LargestReachAmongRibbonsAndAmongAll) {
  const Tables tables = one_table();
  const auto plot = plot_of(R"({"data": "t", "layers": [
      {"mark": "area", "transforms": ["density"], "density": {"reach": 0.9},
       "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}},
      {"mark": "ribbon", "transforms": ["density"], "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}},
      {"mark": "ribbon", "transforms": ["density"], "density": {"reach": 2},
       "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})");
  EXPECT_EQ(slot_reach(plot, tables, Channel::X), (SlotReach{0.4, 0.9}));
  EXPECT_EQ(slot_reach(plot, tables, Channel::Y), (SlotReach{2, 2}));
  EXPECT_EQ(slot_reach(plot, Tables{}, Channel::X), (SlotReach{0, 0}));
  // A reach that is not a positive number counts as the default.
  for (const char* reach : {"0", "-1"}) {
    const auto zero = plot_of(std::string(R"({"data": "t", "layers": [{"mark": "ribbon", "transforms": ["density"],
        "density": {"reach": )") + reach + R"(}, "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}}]})");
    EXPECT_EQ(slot_reach(zero, tables, Channel::X), (SlotReach{0.4, 0.4})) << reach;
  }
}

TEST(BrushKeeps, RangesLevelsAndWhatIsIgnored) {
  const DataFrame table = DataFrame{}
                              .with_float("v", {2, 3.5, 5, kNaN, 6, 1})
                              .with_str("s", {"a", "b", "a", "c", "a", "b"});
  EXPECT_FALSE(brush_keeps(plot_of(R"({"layers": []})"), table));
  // Brushes without a selection, on a missing column or a column of the
  // other kind apply nothing.
  EXPECT_FALSE(brush_keeps(plot_of(R"({"layers": [], "brush": [{"field": "v"},
      {"field": "gone", "at": [0, 1]}, {"field": "s", "at": [0, 1]}, {"field": "v", "levels": ["a"]}]})"),
                           table));
  EXPECT_EQ(brush_keeps(plot_of(R"({"layers": [], "brush": [{"field": "v", "at": [2, 5]}]})"), table),
            (Mask{true, true, true, false, false, false}));
  EXPECT_EQ(brush_keeps(plot_of(R"({"layers": [], "brush": [{"field": "s", "levels": []}]})"), table),
            (Mask{false, false, false, false, false, false}));
  // Brushes meet: a range and levels together.
  EXPECT_EQ(brush_keeps(plot_of(R"({"layers": [], "brush": [{"field": "v", "at": [2, 5]},
      {"field": "s", "levels": ["a", "c"]}]})"),
                        table),
            (Mask{true, false, true, false, false, false}));
  // Rows past a short column's end are not touched.
  const DataFrame ragged = DataFrame{}.with_str("s", {"a", "b", "a"}).with_float("v", {9});
  EXPECT_EQ(brush_keeps(plot_of(R"({"layers": [], "brush": [{"field": "v", "at": [0, 1]}]})"), ragged),
            (Mask{false, true, true}));
}

TEST(BrushKeeps, RegionByTheEvenOddRule) {
  const DataFrame table =
      DataFrame{}.with_float("a", {0, 10, kNaN, 0.5, -0.9}).with_float("b", {0, 10, 0, kNaN, 0.9});
  const char* square = R"({"layers": [], "region": {"x": "a", "y": "b",
      "path": [[-1, -1], [1, -1], [1, 1], [-1, 1]]}})";
  EXPECT_EQ(brush_keeps(plot_of(square), table), (Mask{true, false, false, false, true}));
  // The region's mask is returned even when no brush applied, and meets the
  // brushes' when one did.
  const char* with_brush = R"({"layers": [], "brush": [{"field": "a", "at": [-0.5, 20]}],
      "region": {"x": "a", "y": "b", "path": [[-1, -1], [1, -1], [1, 1], [-1, 1]]}})";
  EXPECT_EQ(brush_keeps(plot_of(with_brush), table), (Mask{true, false, false, false, false}));
  // Fewer than three points, or a text column, is no region.
  EXPECT_FALSE(brush_keeps(plot_of(R"({"layers": [], "region": {"x": "a", "y": "b", "path": [[0, 0], [1, 1]]}})"),
                           table));
  const DataFrame texts = DataFrame{}.with_str("a", {"p"}).with_float("b", {0});
  EXPECT_FALSE(brush_keeps(plot_of(square), texts));
  // A self-crossing path (a bow tie): its two lobes are inside, the crossing
  // region between them is not.
  const DataFrame bow = DataFrame{}.with_float("a", {-0.5, 0.5, 0, 0}).with_float("b", {0, 0, 0.9, -0.9});
  EXPECT_EQ(brush_keeps(plot_of(R"({"layers": [], "region": {"x": "a", "y": "b",
      "path": [[-1, -1], [1, 1], [1, -1], [-1, 1]]}})"),
                        bow),
            (Mask{true, true, false, false}));
}

TEST(BrushKeeps, RangesOnALogAxisAreTakenToItsLogarithm) {
  // The renderer hands the column in the axis's units (here log10 of 1, 100
  // and 10000); a brush written in data units as [50, 500] keeps 100 only.
  const DataFrame table = DataFrame{}.with_float("v", {0, 2, 4});
  const char* plot = R"({"layers": [], "x": {"field": "v", "scale": "log"},
      "brush": [{"field": "v", "at": [50, 500]}]})";
  EXPECT_EQ(brush_keeps(plot_of(plot), table), (Mask{false, true, false}));
  const char* base2 = R"({"layers": [], "y": {"field": "v", "scale": "log", "base": 2},
      "brush": [{"field": "v", "at": [2, 8]}]})";
  EXPECT_EQ(brush_keeps(plot_of(base2), table), (Mask{false, true, false}));
}

TEST(MarkPhrases, TransformsAMarkTakes) {
  const auto line = kiv::legality::cell_mark_takes(Mark::Line);
  EXPECT_EQ(line.others,
            "`bin`, `smooth`, `count`, `density`, `proportion`, `range`, `confidence`, `deviation`, `smooth_band` "
            "and `bounds`");
  EXPECT_EQ(line.summaries, "`sum`, `mean`, `median`, `max`, `min` and `quantile`");
  const auto rule = kiv::legality::cell_mark_takes(Mark::Rule);
  EXPECT_EQ(rule.others, "");
  EXPECT_EQ(rule.summaries, "");
  // Collision kinds are left out even where the mark takes them.
  const auto point = kiv::legality::cell_mark_takes(Mark::Point);
  EXPECT_EQ(point.others, "`bin`, `smooth`, `count`, `density`, `proportion` and `layout`");
  EXPECT_EQ(kiv::legality::cell_mark_takes(Mark::Path).others, "`density` and `cluster`");
}

}  // namespace placement_queries_test
