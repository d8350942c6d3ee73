// The renderer's colour phase: colour tables, shared shape and pattern
// categories, the legend width and the room test with its Warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/frame.h"
#include "frames.h"
#include "legality_fixtures.h"
#include "render/context.h"
#include "render/geo.h"
#include "render/plan/colors.h"
#include "render/plan/phases.h"
#include "render/svg/renderer.h"

namespace legend_phase_test {

using kiv::data::DataFrame;
using kiv::ir::PlotSpec;
using kiv::legality::testing::plot_of;
namespace svg = kiv::render::svg;
namespace plan = kiv::render::plan;
namespace legend = kiv::render::legend;
namespace geo = kiv::render::geo;

// Runs the two build steps the way the colour phase expects them and keeps what each one produced.
// The context and the inputs point at members of this same object, so a copy would go on reading
// the plot and tables of the original; the tests construct it in place and leave it there.
struct Phase {
  kiv::data::Tables tables;
  PlotSpec plot;
  kiv::render::RenderContext context;
  plan::DataInputs inputs;
  plan::LayerData data;
  plan::ColorPhase colors;
  kiv::findings::Diagnostics diagnostics;

  // The layer data has to be built before the colours, because build_colors reads the drawn tables
  // from it. The 11 and 13 are the pixel sizes of the row labels and of the titles, and the legend
  // width is measured from them.
  Phase(kiv::data::Tables t, const char* json, plan::PipelineAxes axes) : tables(std::move(t)), plot(plot_of(json)) {
    context = {&plot, &tables};
    inputs = {.context = &context, .plot = &plot, .axes = std::move(axes)};
    plan::build_layer_data(data, inputs);
    plan::build_colors(colors, inputs, data, {}, 11, 13, diagnostics);
  }
};

// One short row is enough here: the warning names boxes by their title, and the room tests set the
// legend width by hand instead of measuring the box.
legend::LegendBox titled(const char* title) {
  legend::LegendBox box;
  box.title = title;
  box.rows = {{"a", legend::Swatch{"#000000"}}};
  return box;
}

// Pins the whole sentence, since its grammar depends on the number of boxes: needs and need, it
// and them, was and were. Widths drop a needless decimal part, so 96.5 stays and 300 has no point.
TEST(LegendRoomWarning, OneBoxAndSeveral) {
  EXPECT_EQ(plan::legend_room_warning(std::vector{titled("Species")}, 96.5, 300),
            "kiv: the `Species` legend needs 96.5px of width, and beside it the 300px plot would leave its panel "
            "narrower than that, so it was left out and the panel takes the room. Give the plot more room with "
            "`theme(width = )` \u2014 on a composed page that is a share of the page, so the other plots have to "
            "give some up.");
  // Three titles are joined with a comma and then "and", while two take "and" alone, which the
  // prefix check below covers.
  EXPECT_EQ(plan::legend_room_warning(std::vector{titled("A"), titled("B"), titled("C")}, 61, 150.5),
            "kiv: the `A`, `B` and `C` legends need 61px of width, and beside them the 150.5px plot would leave its "
            "panel narrower than that, so they were left out and the panel takes the room. Give the plot more room "
            "with `theme(width = )` \u2014 on a composed page that is a share of the page, so the other plots have "
            "to give some up.");
  EXPECT_EQ(plan::legend_room_warning(std::vector{titled("A"), titled("B")}, 61, 150).substr(0, 30),
            "kiv: the `A` and `B` legends n");
}

// The stored legend width includes the 24 px gap before the column, so 120.5 means a column of
// 96.5. An area equal to the column still passes; only a smaller one gives the legend up.
TEST(LegendRoom, GivesUpOnlyWhenTheAreaIsNarrowerThanTheColumn) {
  plan::ColorPhase phase;
  phase.boxes = {titled("Species")};
  phase.legend_width = 96.5 + 24;
  kiv::findings::Diagnostics diagnostics;
  plan::legend_room(phase, 96.5, 300, diagnostics);
  EXPECT_EQ(phase.boxes.size(), 1u);
  EXPECT_TRUE(diagnostics.empty());
  // With 90 px of area against 96.5, the boxes are cleared and the width falls to 0, gap included,
  // so the panel gets back the full room. The warning still quotes 96.5, the need before the
  // reset.
  plan::legend_room(phase, 90, 300, diagnostics);
  EXPECT_TRUE(phase.boxes.empty());
  EXPECT_EQ(phase.legend_width, 0);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].level, kiv::findings::DiagnosticLevel::Warning);
  EXPECT_EQ(diagnostics[0].message.substr(0, 47), "kiv: the `Species` legend needs 96.5px of width");
  // Without boxes there is nothing to test.
  plan::legend_room(phase, 0, 300, diagnostics);
  // The earlier call emptied the boxes, so even an area of 0 adds no second warning.
  EXPECT_EQ(diagnostics.size(), 1u);
}

// This overload is given the grid setup and tick specs instead of a ready area. The same 61 px
// column is too much for a 150 px plot and fits beside an 800 px one, where the boxes and the
// width of 85 stay untouched.
TEST(LegendRoom, TrialGridOfANarrowPlot) {
  const PlotSpec plot = plot_of(R"({"layers": [{"mark": "point"}]})");
  const kiv::render::ticks::TickSpec none;
  for (const double width : {150.0, 800.0}) {
    svg::SvgRenderer renderer;
    renderer.width = width;
    const plan::GridFor setup = plan::grid_setup(renderer, plot, false, false, std::nullopt, {}, {}, 0, 0);
    plan::ColorPhase phase;
    phase.boxes = {titled("世界")};
    phase.legend_width = 61 + 24;
    kiv::findings::Diagnostics diagnostics;
    plan::legend_room(phase, setup, none, none, std::nullopt, width, diagnostics);
    if (width == 150.0) {
      EXPECT_TRUE(phase.boxes.empty());
      ASSERT_EQ(diagnostics.size(), 1u);
      // Searching backwards from position 0 can match only at the start, so this is a prefix
      // check; the message is printed when it fails.
      EXPECT_EQ(diagnostics[0].message.rfind("kiv: the `世界` legend needs 61px of width, and beside it the 150px plot", 0),
                0u)
          << diagnostics[0].message;
    } else {
      EXPECT_EQ(phase.boxes.size(), 1u);
      EXPECT_EQ(phase.legend_width, 85);
      EXPECT_TRUE(diagnostics.empty());
    }
  }
}

// With a single panel there is nothing to join, so the colour phase refers to the table the layer
// draws instead of making one.
TEST(BuildColors, UnfacetedPlotBorrowsItsDrawnTables) {
  Phase p({{"t", DataFrame{}.with_float("x", {1, 2}).with_str("k", {"a", "b"})}},
          R"({"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "x"}, "color": {"field": "k"}}}]})",
          {.x_field = "x", .y_field = "", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10,
           .sideways = false});
  ASSERT_EQ(p.colors.tables.size(), 1u);
  // Compares addresses, not contents: an equal copy would fail. The layer data must therefore
  // outlive the colour phase.
  EXPECT_EQ(&p.colors.tables[0].get(), &p.data.entry(0, 0)[0].get());
  EXPECT_EQ(p.colors.color_map.size(), 2u);
  // The ramp is filled in even though `k` is text and is coloured through the map.
  EXPECT_EQ(p.colors.ramp.size(), 3u);
  ASSERT_EQ(p.colors.boxes.size(), 1u);
  // 20 + the row "a" at 11 px beside a 24 px key column (24 + 6 + 6.38),
  // then the gap before the column.
  EXPECT_DOUBLE_EQ(p.colors.legend_width, 20 + 24 + 6 + 0.58 * 11 + 24);
  EXPECT_TRUE(p.diagnostics.empty());
}

// Layer one has categories a, b and c, layer two only d, and both call the column `k`. Colours
// come from the layer that binds colour, while shape and pattern share one list per column name,
// so a category keeps its place in each panel and layer.
TEST(BuildColors, FacetedPlotColoursEveryCategoryOnceAndSharesShapeLists) {
  DataFrame one = DataFrame{}
                      .with_str("f", {"p", "q", "q"})
                      .with_str("k", {"a", "b", "c"})
                      .with_float("x", {1, 2, 3});
  DataFrame two = DataFrame{}.with_str("f", {"p"}).with_str("k", {"d"}).with_float("x", {4});
  Phase p({{"one", one}, {"two", two}}, R"({"facet": {"col": "f"}, "layers": [
      {"mark": "point", "data": "one", "encodings": {"x": {"field": "x"}, "shape": {"field": "k"},
                                                     "color": {"field": "k"}}},
      {"mark": "point", "data": "two", "encodings": {"x": {"field": "x"}, "pattern": {"field": "k"}}}]})",
          {.x_field = "x", .y_field = "", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10,
           .sideways = false});
  ASSERT_EQ(p.data.drawn.size(), 2u);
  // The colour tables are the layers' whole tables, not one panel's.
  EXPECT_EQ(p.colors.tables[0].get().nrows, 3u);
  // Only a, b and c: layer two binds pattern and not colour, so d gets no entry.
  EXPECT_EQ(p.colors.color_map.size(), 3u);
  ASSERT_EQ(p.colors.shared.size(), 1u);
  EXPECT_EQ(p.colors.shared.at("k"), (std::vector<std::string>{"a", "b", "c", "d"}));
  ASSERT_EQ(p.colors.wholes.size(), 2u);
  // One frame for each of the two panels, although table two has no row for panel q.
  EXPECT_EQ(p.colors.wholes[1].frames.size(), 2u);
  // The view points at the map inside this phase, so it is valid only as long as the phase stays
  // where it is.
  EXPECT_EQ(p.colors.wholes[1].shared, &p.colors.shared);
  // Colour rides on the shape keys; the pattern box lists the shared categories.
  ASSERT_EQ(p.colors.boxes.size(), 2u);
  EXPECT_EQ(p.colors.boxes[0].rows.size(), 4u);
  EXPECT_EQ(p.colors.boxes[1].rows.size(), 4u);
  // d is fourth in the shared list, hence glyph 3. It is missing from the colour map, so its key
  // takes #4e79a7 instead of a mapped colour.
  EXPECT_EQ(p.colors.boxes[0].rows[3].key, (legend::Key{legend::Glyph{3, "#4e79a7"}}));
}

TEST(BuildColors, FacetedAndAnimatedMapsColourByDegrees) {
  // The colour tables of a map with more than one panel or frame hold the
  // longitudes and latitudes in degrees, as the colour channel reads them.
  const DataFrame t = DataFrame{}
                          .with_float("lon", {-100, 20, 100})
                          .with_float("lat", {10, 40, 60})
                          .with_str("g", {"a", "a", "b"});
  // The two fragments go to different places in the JSON: `extra` sits before the layers and
  // brings its own trailing comma, `play` sits inside the encodings and brings a leading one.
  // Either may then be empty without breaking the syntax.
  struct Case {
    const char* what;
    const char* extra;
    const char* play;
  };
  const std::vector<Case> cases = {
      {"faceted", R"("facet": {"col": "g"}, )", ""},
      {"animated", "", R"(, "play": {"field": "g"})"},
  };
  for (const Case& c : cases) {
    const std::string plot = std::string(R"({"data": "t", "coord": {"map": {"preserve": "angle"}}, )") + c.extra +
                             R"("layers": [{"mark": "point", "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"},
                                 "color": {"field": "lat"})" + c.play + "}}]}";
    Phase p({{"t", t}}, plot.c_str(),
            {.x_field = "lon", .y_field = "lat", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10,
             .sideways = false});
    // Column g holds a and b, which gives two panels in the first case and two frames in the
    // second.
    ASSERT_EQ(p.data.drawn.size(), 2u) << c.what;
    ASSERT_EQ(p.colors.tables.size(), 1u) << c.what;
    const DataFrame& whole = p.colors.tables[0].get();
    // Positions projected for the map would differ from the input, so equality with the table's
    // own numbers shows that the degrees came through.
    kiv::testing::expect_nums(kiv::testing::nums(whole, "lon"), {-100, 20, 100}, c.what);
    kiv::testing::expect_nums(kiv::testing::nums(whole, "lat"), {10, 40, 60}, c.what);
    // The colour scale spans the degrees.
    ASSERT_EQ(p.colors.wholes.size(), 1u) << c.what;
    // Colour is bound to `lat`, whose values run from 10 to 60. A scale over projected values
    // would give the ramp labels that are not latitudes.
    const auto scale = p.colors.wholes[0].channel_scale(p.plot.layers[0], kiv::ir::Channel::Color);
    EXPECT_EQ(scale.min, 10) << c.what;
    EXPECT_EQ(scale.max, 60) << c.what;
  }
}

}  // namespace legend_phase_test
