// The kernel widths a density layer shares between its panels and frames:
// the mean of its groups' own widths, along the axis the density runs on,
// in one or two dimensions, and handed to the density of every panel.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "frames.h"
#include "legality_fixtures.h"
#include "render/context.h"
#include "render/plan/layer_table.h"
#include "render/plan/pipeline.h"
#include "render/plan/shared_stats.h"
#include "transform/smooth.h"

namespace kernel_widths_test {

using kiv::data::DataFrame;
using kiv::data::FrameLevel;
using kiv::ir::PlotSpec;
using kiv::legality::testing::plot_of;
using kiv::testing::Nums;
using kiv::testing::nums;
namespace plan = kiv::render::plan;

// The width a set of values picks on its own, in one or two dimensions.
double own(const Nums& values, int dimension = 1) {
  // The dimension is passed on because the width picked for one axis of a two-dimensional density
  // differs from the one picked for a density along a line.
  const auto w = kiv::transform::own_bandwidth(values, dimension);
  EXPECT_TRUE(w) << "no width of its own";
  // The expectation above only records a failure, so the fallback of 0 lets the test run on to its
  // comparison instead of throwing on an empty optional.
  return w.value_or(0.0);
}

// Base 10 matches the x_base and y_base of 10 in the axes below, so that expected widths are in
// the same log positions as the measured ones. Values must be positive.
Nums logs(const Nums& values) {
  Nums out;
  for (double v : values) out.push_back(std::log10(v));
  return out;
}

// Owns a table, a plot and the inputs built on them. The context and the inputs hold pointers to
// members of this very object, so it must stay where it was built: a copy would still point into
// the original.
struct Drawing {
  kiv::data::Tables tables;
  PlotSpec plot;
  kiv::render::RenderContext context;
  plan::DataInputs inputs;
  Drawing(DataFrame t, const std::string& json, plan::PipelineAxes axes) : plot(plot_of(json)) {
    // The table goes in under "t", the name that the "data" key of each plot text here refers to.
    // A plot naming another table finds nothing in this map.
    tables.emplace("t", std::move(t));
    context = {&plot, &tables};
    inputs = {.context = &context, .plot = &plot, .axes = std::move(axes)};
  }
};

// The four groups differ in size and spread, so the mean of their own widths can be told from the
// width of the pooled values.
const Nums kP1 = {1, 2, 4};
const Nums kP2 = {3, 7};
const Nums kQ1 = {10, 11, 15};
const Nums kQ2 = {20, 26, 27};

// Panels p and q by g, frames 1 and 2 by yr.
DataFrame panels_and_frames() {
  // The parts are appended in the order p frame 1, p frame 2, q frame 1, q frame 2, which gives 3
  // + 2 + 3 + 3 = 11 values. The g and yr columns are written out in that same order, so changing
  // the length of a part means changing them too.
  Nums v;
  for (const Nums* part : {&kP1, &kP2, &kQ1, &kQ2}) v.insert(v.end(), part->begin(), part->end());
  return DataFrame{}
      .with_str("g", {"p", "p", "p", "p", "p", "q", "q", "q", "q", "q", "q"})
      .with_float("yr", {1, 1, 1, 2, 2, 1, 1, 1, 2, 2, 2})
      .with_float("v", v);
}

Nums joined(const Nums& a, const Nums& b) {
  Nums out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Both layers draw the same rows, but only the first is played by yr and has an adjust of 2. The
// two results therefore show that grouping and scaling are decided layer by layer.
TEST(KernelWidths, MeanOverPanelsAndFramesTimesAdjust) {
  Drawing d(panels_and_frames(),
            R"({"data": "t", "x": {"field": "v"}, "facet": {"col": "g"}, "layers": [
                {"mark": "area", "transforms": ["density"], "density": {"adjust": 2},
                 "encodings": {"play": {"field": "yr"}}},
                {"mark": "area", "transforms": ["density"]}]})",
            {.x_field = "v", .y_field = "", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10,
             .sideways = false});
  const std::vector<plan::PanelKey> keys = {{.col = "p", .row = std::nullopt}, {.col = "q", .row = std::nullopt}};
  const std::optional<std::string> facet = "g";  // the slices borrow it
  const auto panels = plan::panel_slices(facet, std::nullopt, keys);
  // Each level pairs a frame's label with its number in yr, and the number must match the column's
  // values for the frame to find its rows.
  const std::vector<FrameLevel> levels = {{"1", 1.0}, {"2", 2.0}};
  // The result has one entry for each layer, in layer order, so entry 0 belongs to the played
  // layer.
  const auto widths = plan::layer_smoothings(d.inputs, panels, levels);
  ASSERT_EQ(widths.size(), 2u);
  // The played layer: one group per panel and frame, the mean doubled.
  const double four = (own(kP1) + own(kP2) + own(kQ1) + own(kQ2)) / 4 * 2;
  ASSERT_TRUE(widths[0].x);
  EXPECT_NEAR(*widths[0].x, four, 1e-12);
  // The density runs along x, so no width is set for y. An empty optional, not 0, marks an axis
  // without a shared width.
  EXPECT_FALSE(widths[0].y);
  // The other keeps its rows in every frame: one group per panel.
  ASSERT_TRUE(widths[1].x);
  // Panel p contributes the width of 1, 2, 4, 3, 7 taken together and q that of its six values.
  // The factor of 2 belongs to the other layer and must not show up here.
  EXPECT_NEAR(*widths[1].x, (own(joined(kP1, kP2)) + own(joined(kQ1, kQ2))) / 2, 1e-12);
  EXPECT_FALSE(widths[1].y);
}

TEST(KernelWidths, DirectionAndDimensionOfEachDensity) {
  const DataFrame t = DataFrame{}
                          .with_str("c", {"a", "a", "a", "b", "b", "b"})
                          .with_float("u", {1, 2, 4, 10, 11, 15})
                          .with_float("w", {3, 5, 6, 1, 8, 9});
  // These are the rows of u split by c: the first three belong to a, the last three to b. Cases
  // that split into groups expect the mean of the two widths, cases that do not expect the width
  // of all six values.
  const Nums ua = {1, 2, 4};
  const Nums ub = {10, 11, 15};
  const Nums u = {1, 2, 4, 10, 11, 15};
  const Nums w = {3, 5, 6, 1, 8, 9};
  // An empty x or y means that the layer must get no shared width on that axis, which is a
  // different answer from a width of 0.
  struct Case {
    std::string what;
    std::string plot;
    plan::PipelineAxes axes;
    std::optional<double> x;
    std::optional<double> y;
  };
  // The text stops short of the layer's closing brace so that a case can add encodings, a density
  // record or a data name before closing it.
  const std::string area = R"("mark": "area", "transforms": ["density"])";
  // The axes repeat by hand what the plot text says, so the two must agree in each case: a log
  // scale in the text needs x_log or y_log set. The two-dimensional cases expect a width on both
  // axes, each picked with dimension 2, and with a log y only the w values are turned into logs.
  const std::vector<Case> cases = {
      {"violins on x slots run along y", R"("x": {"field": "c"}, "y": {"field": "u"}, "layers": [{)" + area + "}]",
       {.x_field = "c", .y_field = "u", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10, .sideways = false},
       std::nullopt, (own(ua) + own(ub)) / 2},
      {"violins on y slots run along x", R"("x": {"field": "u"}, "y": {"field": "c"}, "layers": [{)" + area + "}]",
       {.x_field = "u", .y_field = "c", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10, .sideways = false},
       (own(ua) + own(ub)) / 2, std::nullopt},
      {"grouped by colour", R"("x": {"field": "u"}, "layers": [{)" + area + R"(, "encodings": {"color": {"field": "c"}}}])",
       {.x_field = "u", .y_field = "", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10, .sideways = false},
       (own(ua) + own(ub)) / 2, std::nullopt},
      {"measured in log positions", R"("x": {"field": "u", "scale": "log"}, "layers": [{)" + area + "}]",
       {.x_field = "u", .y_field = "", .x_log = true, .y_log = false, .x_base = 10, .y_base = 10, .sideways = false},
       own(logs(u)), std::nullopt},
      {"a field of cells in two dimensions",
       R"("x": {"field": "u"}, "y": {"field": "w"}, "layers": [{"mark": "zone", "transforms": ["density"]}])",
       {.x_field = "u", .y_field = "w", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10, .sideways = false},
       own(u, 2), own(w, 2)},
      {"contours of a log y", R"("x": {"field": "u"}, "y": {"field": "w", "scale": "log"},
           "layers": [{"mark": "path", "transforms": ["density"]}])",
       {.x_field = "u", .y_field = "w", .x_log = false, .y_log = true, .x_base = 10, .y_base = 10, .sideways = false},
       own(u, 2), own(logs(w), 2)},
      // A path's colour shows the field's measure: it splits nothing.
      {"contours coloured, not split", R"("x": {"field": "u"}, "y": {"field": "w"},
           "layers": [{"mark": "path", "transforms": ["density"], "encodings": {"color": {"field": "c"}}}])",
       {.x_field = "u", .y_field = "w", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10, .sideways = false},
       own(u, 2), own(w, 2)},
      {"a stated width is its own", R"("x": {"field": "u"}, "layers": [{)" + area +
                                        R"(, "density": {"bandwidth": 0.3}}])",
       {.x_field = "u", .y_field = "", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10, .sideways = false},
       std::nullopt, std::nullopt},
      {"no density", R"("x": {"field": "u"}, "layers": [{"mark": "area"}])",
       {.x_field = "u", .y_field = "", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10, .sideways = false},
       std::nullopt, std::nullopt},
      {"a layer without a table", R"("x": {"field": "u"}, "layers": [{)" + area + R"(, "data": "none"}])",
       {.x_field = "u", .y_field = "", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10, .sideways = false},
       std::nullopt, std::nullopt},
  };
  // One default slice stands for a plot without facets, and the empty level list passed below
  // means no frames, so the groups come from the layer alone.
  const std::vector<plan::Slices> one_panel(1);
  for (const Case& c : cases) {
    Drawing d(t, R"({"data": "t", )" + c.plot + "}", c.axes);
    const plan::Smoothing got = plan::layer_smoothing(d.inputs, d.plot.layers[0], one_panel, {});
    // Whether a width is present is settled first. The checks below look only at the expected
    // optional before reading both, so a mismatch has to end the test here.
    ASSERT_EQ(got.x.has_value(), c.x.has_value()) << c.what;
    ASSERT_EQ(got.y.has_value(), c.y.has_value()) << c.what;
    if (c.x) {
      EXPECT_NEAR(*got.x, *c.x, 1e-12) << c.what;
    }
    if (c.y) {
      EXPECT_NEAR(*got.y, *c.y, 1e-12) << c.what;
    }
  }
}

// Runs the drawing step itself, not just the width calculation, once with a shared x axis and once
// with a free one.
TEST(KernelWidths, EveryPanelDrawsWithTheSharedWidthUnlessItsAxisIsFree) {
  // A density reaches three widths beyond its values on either side, so
  // where each panel's curve starts tells the width it was drawn with.
  const DataFrame t = DataFrame{}
                          .with_str("g", {"p", "p", "p", "q", "q", "q", "q"})
                          .with_float("v", {1, 2, 4, 10, 11, 15, 30});
  const Nums p = {1, 2, 4};
  const Nums q = {10, 11, 15, 30};
  const std::vector<plan::PanelKey> keys = {{.col = "p", .row = std::nullopt}, {.col = "q", .row = std::nullopt}};
  const std::optional<std::string> facet = "g";  // the slices borrow it
  for (const bool free : {false, true}) {
    const std::string x = free ? R"({"field": "v", "free": true})" : R"({"field": "v"})";
    Drawing d(t, R"({"data": "t", "x": )" + x + R"(, "facet": {"col": "g"},
                    "layers": [{"mark": "line", "transforms": ["density"]}]})",
              {.x_field = "v", .y_field = "", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10,
               .sideways = false});
    const auto panels = plan::panel_slices(facet, std::nullopt, keys);
    // Filled by hand as a stand-alone set of shared statistics. The per-layer lists get one entry
    // because the plot has one layer; the cuts and node places stay empty as a density uses
    // neither here.
    plan::LayerShared shared;
    shared.bin_cuts.resize(1);
    shared.smoothings = plan::layer_smoothings(d.inputs, panels, {});
    shared.node_places.resize(1);
    // Both flags follow the "free" key in the plot text, since the shared statistics carry their
    // own record of which axes are free.
    shared.x_free = free;
    shared.any_free = free;
    const double common = (own(p) + own(q)) / 2;
    // On a free axis each panel is expected to keep the width of its own values; otherwise both
    // use the mean of the two.
    const double widths[2] = {free ? own(p) : common, free ? own(q) : common};
    // The least value of each panel. With a shared width h the curves must start at 1 - 3h and 10
    // - 3h, so the starts stay exactly 9 apart.
    const double lows[2] = {1, 10};
    for (std::size_t i = 0; i < 2; ++i) {
      // The plot plays nothing, so the first table is the whole curve of the panel.
      const auto tables = plan::layer_frames(d.inputs, shared, panels[i], nullptr);
      const Nums curve = nums(tables[0].get(), "v");
      ASSERT_FALSE(curve.empty());
      EXPECT_NEAR(curve.front(), lows[i] - 3 * widths[i], 1e-9) << (free ? "free" : "shared") << " panel " << i;
    }
  }
}

}  // namespace kernel_widths_test
