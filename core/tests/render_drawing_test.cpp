// The drawing's own pieces: the plot facts, draw steps and brush passes,
// frame timing, clip identifiers, brush frames, the room check and the
// document id prefix.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/levels.h"
#include "ir/plot.h"
#include "reading.h"
#include "render/plan/layer_table.h"
#include "render/plan/plot_facts.h"
#include "render/svg/brush_frame.h"
#include "render/svg/closing.h"
#include "render/svg/mark_loop.h"
#include "render/svg/panel_head.h"
#include "render/svg/renderer.h"
#include "values/num.h"

namespace render_drawing_test {

using kiv::ir::PlotSpec;
using kiv::testing::parsed;
namespace svg = kiv::render::svg;
namespace plan = kiv::render::plan;

// Goes through the library's own JSON reader, so each test states a plot the way a document would
// and takes in the reader's defaults too.
PlotSpec plot(const std::string& json) { return kiv::ir::read::value<PlotSpec>(parsed(json)); }

// The context holds pointers to the local plot and to an empty set of tables, so both are declared
// first and outlive the call to plot_facts. With no data behind it, what a test reads here comes
// from the plot's JSON alone.
plan::PlotFacts scope_of(const std::string& json) {
  const PlotSpec p = plot(json);
  const kiv::data::Tables tables;
  const kiv::render::RenderContext context{&p, &tables};
  return plan::plot_facts(p, context);
}

// Transforms that compute their own columns name the axes themselves: none of the first five plots
// encodes x or y, yet flow gives stage and count, and layout gives layout_x and layout_y. A
// partition has depth on y until cross is true, which leaves y without a name. The last case has
// no transform, so its names come straight from the encodings.
TEST(PlotFacts, ComputedAxisNames) {
  struct Case {
    const char* plot;
    const char* x;
    const char* y;
  };
  const Case cases[] = {
      {R"({"layers": [{"mark": "ribbon", "transforms": ["flow"], "flow": {"stages": ["a", "b"]}}]})", "stage",
       "count"},
      {R"({"layers": [{"mark": "edge", "transforms": ["layout"]}]})", "layout_x", "layout_y"},
      {R"({"layers": [{"mark": "path", "transforms": ["cluster"]}]})", "distance", "distance"},
      {R"({"layers": [{"mark": "bar", "transforms": ["partition"]}]})", "count", "depth"},
      {R"({"layers": [{"mark": "bar", "transforms": ["partition"], "partition": {"levels": ["a"], "cross": true}}]})",
       "count", ""},
      {R"({"layers": [{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}]})", "a", "b"},
  };
  for (const auto& c : cases) {
    const plan::PlotFacts s = scope_of(c.plot);
    EXPECT_EQ(s.x_field, c.x) << c.plot;
    EXPECT_EQ(s.y_field, c.y) << c.plot;
  }
  // The flag goes with the computed name, so a y that is a partition's depth can be told from a
  // column that merely happens to be called depth.
  EXPECT_TRUE(scope_of(R"({"layers": [{"mark": "bar", "transforms": ["partition"]}]})").y_is_depth);
}

TEST(PlotFacts, ViewsBasesAndHeights) {
  const plan::PlotFacts net = scope_of(R"({"coord": {"network": {"turn": 40}}, "layers": [{"mark": "edge",
      "transforms": ["layout"]}]})");
  EXPECT_EQ(net.z_field, "layout_z");
  EXPECT_EQ(net.view_turn, 40);
  // The plot gives a turn but no tilt, so 25 is what a network view falls back to; the turn of 40
  // above is taken as written.
  EXPECT_EQ(net.view_tilt, 25);
  EXPECT_TRUE(net.network_3d);
  const plan::PlotFacts cube = scope_of(R"({"coord": {"space": {"turn": 10, "tilt": 5}}, "layers": [{"mark": "bar",
      "transforms": ["bin", "count"], "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}]})");
  // Both x and y are encoded, so the computed count has neither axis left to go to and becomes the
  // height.
  EXPECT_EQ(cube.z_field, "count");
  // None of these bases gives a usable rising log scale: log 1 is 0 and would be divided by, 0.5
  // runs backwards and -2 has no real logarithm. The scale stays logarithmic and only the base is
  // replaced, by 10. The text is spliced in without quotes so that the reader sees a number.
  for (const char* base : {"1", "0.5", "-2"}) {
    const plan::PlotFacts s = scope_of(std::string(R"({"x": {"field": "a", "scale": "log", "base": )") + base +
                                      R"(}, "layers": [{"mark": "point"}]})");
    EXPECT_TRUE(s.x_log) << base;
    EXPECT_EQ(s.x_base, 10) << base;
  }
  // Only y is encoded here, which is the case the next check needs too: a polar plot must be known
  // as such, and its missing x must be flagged.
  EXPECT_EQ(scope_of(R"({"coord": {"polar": {}}, "layers": [{"mark": "bar", "encodings": {"y": {"field": "b"}}}]})")
                .placement_word,
            "polar");
  EXPECT_TRUE(scope_of(R"({"coord": {"polar": {}}, "layers": [{"mark": "bar", "encodings": {"y": {"field": "b"}}}]})")
                  .polar_without_x);
}

kiv::ir::Layer layer(const std::string& json) { return kiv::ir::read::value<kiv::ir::Layer>(parsed(json)); }

// Only the middle layer has a play field, so the layers on either side can be drawn once. A step
// covers the half-open range of layers from first to end, and the order of the steps keeps the
// order of painting: the area first, then the points frame by frame, then the text on top.
TEST(DrawSteps, StaticLayersAreDrawnOnceAroundTheFrames) {
  const std::vector<kiv::ir::Layer> layers = {
      layer(R"({"mark": "area"})"), layer(R"({"mark": "point", "encodings": {"play": {"field": "t"}}})"),
      layer(R"({"mark": "text"})")};
  using S = std::vector<svg::DrawStep>;
  // The arguments after the layers are the frame count, the pass count and whether splitting is
  // allowed. Layers 0 to 1 come once with animated 0, layers 1 to 2 once for each of the three
  // frames, and layers 2 to 3 once more with animated 0, five steps in place of three full
  // redraws.
  EXPECT_EQ(svg::draw_steps(layers, 3, 1, true),
            (S{{.frame = 0, .animated = 0, .first = 0, .end = 1}, {.frame = 0, .animated = 1, .first = 1, .end = 2},
               {.frame = 1, .animated = 1, .first = 1, .end = 2}, {.frame = 2, .animated = 1, .first = 1, .end = 2},
               {.frame = 0, .animated = 0, .first = 2, .end = 3}}));
  // Two passes, no split allowed, or one frame: every frame draws every layer.
  const S plain = {{.frame = 0, .animated = 1, .first = 0, .end = 3}, {.frame = 1, .animated = 1, .first = 0, .end = 3},
                   {.frame = 2, .animated = 1, .first = 0, .end = 3}};
  EXPECT_EQ(svg::draw_steps(layers, 3, 2, true), plain);
  EXPECT_EQ(svg::draw_steps(layers, 3, 1, false), plain);
  // A single frame is still marked animated, even though nothing follows it.
  EXPECT_EQ(svg::draw_steps(layers, 1, 1, true), (S{{.frame = 0, .animated = 1, .first = 0, .end = 3}}));
  // Without frames there are no steps at all, not even for the static area and text.
  EXPECT_TRUE(svg::draw_steps(layers, 0, 1, true).empty());
  // A repelled text layer and an edge layer change with the frames.
  EXPECT_FALSE(svg::static_layer(layer(R"({"mark": "text", "transforms": ["repel"]})")));
  EXPECT_FALSE(svg::static_layer(layer(R"({"mark": "edge"})")));
  // With no layer that changes there is nothing to split around, so both frames draw the full
  // range, just as when splitting is not allowed.
  const std::vector<kiv::ir::Layer> all_static = {layer(R"({"mark": "area"})"), layer(R"({"mark": "text"})")};
  EXPECT_EQ(svg::draw_steps(all_static, 2, 1, true),
            (S{{.frame = 0, .animated = 1, .first = 0, .end = 2}, {.frame = 1, .animated = 1, .first = 0, .end = 2}}));
}

// The brush on a picks two of the four rows, the 2 and the 3. A layer that can be divided
// therefore shows 2 rows in pass 0 and 2 in pass 1, while one that cannot shows its 4 rows in pass
// 0 and leaves pass 1 empty. Mark and transform decide together: dodge keeps points whole but not
// text, and an interval is divided only when it has bounds.
TEST(PassRows, BrushesDivideOnlyLayersThatCanBeDivided) {
  const PlotSpec brushed = plot(R"({"brush": [{"field": "a", "at": [2, 3]}], "layers": []})");
  const kiv::data::DataFrame t = kiv::data::DataFrame{}.with_float("a", {1, 2, 3, 4});
  struct Case {
    const char* layer;
    std::uint64_t pass0;  // rows drawn in pass 0
    bool pass1;           // whether pass 1 draws anything
  };
  const Case cases[] = {
      {R"({"mark": "point"})", 2, true},
      {R"({"mark": "point", "transforms": ["dodge"]})", 4, false},
      {R"({"mark": "text", "transforms": ["dodge"]})", 2, true},
      {R"({"mark": "bar"})", 4, false},
      {R"({"mark": "line"})", 4, false},
      {R"({"mark": "interval", "transforms": ["bounds"]})", 2, true},
      {R"({"mark": "interval"})", 4, false},
      {R"({"mark": "point", "transforms": ["jitter"]})", 4, false},
      {R"({"mark": "edge"})", 4, false},
  };
  for (const auto& c : cases) {
    const kiv::ir::Layer l = layer(c.layer);
    const auto p0 = svg::SvgRenderer::pass_rows(brushed, l, t, 0);
    // Pass 0 must give a table in each case; the assertion ends the test here, before an empty
    // result is dereferenced below.
    ASSERT_TRUE(p0) << c.layer;
    EXPECT_EQ(p0->get().nrows, c.pass0) << c.layer;
    const auto p1 = svg::SvgRenderer::pass_rows(brushed, l, t, 1);
    EXPECT_EQ(p1.has_value(), c.pass1) << c.layer;
    if (p1) {
      // The two passes share out the table without loss or overlap, so their row counts add up to
      // 4.
      EXPECT_EQ(p1->get().nrows, 4 - c.pass0) << c.layer;
    }
  }
  // Nothing selected: the whole table in pass 0, nothing in pass 1.
  const PlotSpec open = plot(R"({"layers": []})");
  EXPECT_EQ(svg::SvgRenderer::pass_rows(open, layer(R"({"mark": "point"})"), t, 0)->get().nrows, 4u);
  EXPECT_FALSE(svg::SvgRenderer::pass_rows(open, layer(R"({"mark": "point"})"), t, 1));
  EXPECT_TRUE(svg::selects_rows(brushed));
  // A brush that names a field but gives no position selects nothing, so it must not cause a
  // second pass.
  EXPECT_FALSE(svg::selects_rows(plot(R"({"brush": [{"field": "a"}], "layers": []})")));
}

// A drawing's meter counts the rows it weighed to cut its tables and to
// divide them by the region: each panel listed is charged what an empty cut
// costs, one pass sorts the table's rows into the panels, each panel's cut
// is charged its own cost and copies the rows it keeps (each of their three
// cells), the region weighs every row of the panel's table; nothing is made.
TEST(DrawingMeter, CountsTheRowsCutIntoPanelsAndWeighedByTheRegion) {
  // The facet on c makes two panels, u and v, and the region has to be weighed in each of them.
  const PlotSpec p = plot(R"({"data": "t", "facet": {"col": "c"},
      "region": {"x": "a", "y": "b", "path": [[0, 0], [4, 0], [4, 4]]},
      "layers": [{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}]})");
  // Three rows for each panel, with the same three points repeated, and three columns, which is
  // where the factors in the counts below come from.
  const kiv::data::Tables tables{{"t", kiv::data::DataFrame{}
                                           .with_float("a", {1, 2, 3, 1, 2, 3})
                                           .with_float("b", {0.5, 1, 5, 0.5, 1, 5})
                                           .with_str("c", {"u", "u", "u", "v", "v", "v"})}};
  kiv::work::Meter meter;
  svg::SvgRenderer r;
  // The renderer keeps only a pointer, so the meter is declared before it and outlives the
  // drawing.
  r.meter = &meter;
  const kiv::render::Drawn drawn = r.draw(p, tables);
  ASSERT_TRUE(drawn.svg.starts_with("<svg"));
  // Two panels listed, their cuts and the whole table's, one pass, the
  // region's rows.
  EXPECT_EQ(meter.count(kiv::work::Kind::RowsCut), 6 + (2 + 3) * kiv::render::plan::kRowsPerCut + 2 * 3);
  // 2 panels of 3 rows with 3 cells each, 18 in all. The cut of the whole table adds none.
  EXPECT_EQ(meter.count(kiv::work::Kind::CellsKept), 2 * 3 * 3);
  EXPECT_EQ(meter.count(kiv::work::Kind::Rows), 0);
  EXPECT_EQ(meter.count(kiv::work::Kind::GridCells), 0);
  // The bytes charged must equal the length of the finished text, so whatever is appended to the
  // document has to be counted as well.
  EXPECT_EQ(meter.count(kiv::work::Kind::DocumentBytes), static_cast<double>(drawn.svg.size()));
}

// Holds are relative weights and 0.8 is the seconds for a weight of 1. The holds add up to 4, so
// the loop lasts 3.2 s. Frame 1 starts after one weight, at 0.8 s, and shows for 1 of 4 weights,
// which gives the key time 0.25.
TEST(CloseFrame, TimingOfOneFrame) {
  const std::vector<double> holds = {1, 1, 2};
  const std::vector<double> starts = kiv::data::hold_starts(holds);
  // There is one more start than there are holds: the last entry is the total, from which the
  // length of the loop follows.
  EXPECT_EQ(starts, (std::vector<double>{0, 1, 2, 4}));
  std::string out;
  svg::SvgRenderer::close_frame(false, out, 1, 3, holds, starts, 0.8);
  EXPECT_EQ(out,
            "    <animate attributeName=\"display\" values=\"inline;none\" keyTimes=\"0;0.250000\" dur=\"3.200s\" "
            "begin=\"0.800s\" calcMode=\"discrete\" repeatCount=\"indefinite\"/>\n  </g>\n");
  out.clear();
  svg::SvgRenderer::close_frame(true, out, 2, 3, holds, starts, 0.8);
  // With the first argument true the group is closed but gets no animation, so the frame keeps the
  // display it was opened with.
  EXPECT_EQ(out, "  </g>\n");
  out.clear();
  svg::SvgRenderer::close_frame(false, out, 0, 1, std::vector<double>{1}, std::vector<double>{0, 1}, 0.8);
  // A lone frame writes nothing, not even a closing tag. This also leaves the text empty for the
  // next call, which is why it is not cleared again.
  EXPECT_EQ(out, "");
  // The last frame starts after every hold but its own.
  svg::SvgRenderer::close_frame(false, out, 2, 3, holds, starts, 0.8);
  // Frame 2 begins at 2 x 0.8 = 1.6 s and holds 2 of the 4 weights, hence 0.5.
  EXPECT_EQ(out,
            "    <animate attributeName=\"display\" values=\"inline;none\" keyTimes=\"0;0.500000\" dur=\"3.200s\" "
            "begin=\"1.600s\" calcMode=\"discrete\" repeatCount=\"indefinite\"/>\n  </g>\n");
}

TEST(PanelHead, ClipIdentifiersAndFrames) {
  // Each edge is written as a whole number of tenths of a pixel: 60.04 gives 600 and 559.96 gives
  // 5600. Panels whose edges agree to that precision get the same identifier.
  EXPECT_EQ(svg::clip_id({.x0 = 60.04, .y0 = 20, .x1 = 780, .y1 = 559.96}), "clip-600-200-7800-5600");
  // Halves round away from zero, so -0.05 gives -1 and 0.25 gives 3. A NaN becomes 0 and a value
  // too large for a 64-bit integer stops at its maximum, so the identifier is still made of plain
  // digits. The doubled dash is the separator followed by a minus sign.
  EXPECT_EQ(svg::clip_id({.x0 = -0.05, .y0 = 0.25, .x1 = std::nan(""), .y1 = 1e300}),
            "clip--1-3-0-9223372036854775807");
  const auto polar = svg::polar_frame({.x0 = 0, .y0 = 0, .x1 = 400, .y1 = 300}, 90, 11, false, 4);
  // The 45 taken off is half of a quarter turn, that is 360 / 4 / 2 with the last argument of 4.
  EXPECT_NEAR(polar.offset, (90.0 - 45.0) * M_PI / 180.0, 1e-12);
  // Half the shorter side, 150, less a margin that grows with the font size: 0.72 x 11 + 13 =
  // 20.92, which leaves 129.08. In the 10 px panel below the same sum is negative, and the floor
  // of 1 takes over.
  EXPECT_NEAR(polar.radius, 150 - (0.72 * 11 + 13), 1e-12);
  // A panel of no size still gets a radius of 1.
  EXPECT_EQ(svg::polar_frame({.x0 = 0, .y0 = 0, .x1 = 10, .y1 = 10}, 0, 11, false, 0).radius, 1);
  const PlotSpec bars = plot(R"({"coord": {"globe": {"turn": -30}}, "layers": [{"mark": "bar"}]})");
  // Bars on a globe stand out from its surface by up to 0.4 of the radius when a name is given;
  // with an empty name no space is kept for them.
  EXPECT_EQ(svg::spike_allowance(bars, "v"), 0.4);
  EXPECT_EQ(svg::spike_allowance(bars, ""), 0);
  const auto g = svg::globe_view(bars, {.x0 = 0, .y0 = 0, .x1 = 400, .y1 = 300}, 0.4);
  // The globe shrinks so that its spikes still fit: half the shorter side times 0.92 is 138, and
  // dividing by 1.4 gives a radius of about 98.57.
  EXPECT_NEAR(g.r, 0.5 * 300 * 0.92 / 1.4, 1e-12);
  // A turn of -30 degrees is the same view as 330, with a sine of -0.5.
  EXPECT_NEAR(g.sin_turn, std::sin(330 * M_PI / 180), 1e-12);
  std::string out;
  svg::write_globe_panel(out, g, 0.4, "c", "#f5f5f8", plot(R"({"layers": [], "theme": {"grid": "none"}})").theme);
  // The clip circle has to reach past the spikes, not just the globe: 1.4 x 98.57 + 8 = 146,
  // centred in the panel. Clipping at the radius itself would cut the bars off.
  EXPECT_NE(out.find("<clipPath id=\"c\"><circle cx=\"200.00\" cy=\"150.00\" r=\"" +
                     kiv::num::fixed(1.4 * g.r + 8, 2) + "\"/></clipPath>"),
            std::string::npos);
  // With the grid set to none the group is still written, only without lines in it.
  EXPECT_NE(out.find("  <g stroke=\"#d2d2da\" stroke-width=\"1\" fill=\"none\">\n  </g>\n"), std::string::npos);
}

TEST(BrushFrame, AttributesInTheirSlots) {
  const PlotSpec p = plot(R"({"brush": [{"field": "a"}], "facet": {"col": "c|d"},
      "layers": [{"mark": "interval", "transforms": ["bounds"], "bounds": {"start": "s", "end": "e"}},
                 {"mark": "interval", "transforms": ["bounds"], "bounds": {"start": "s", "end": "e", "lower": "l"}}],
      "y": {"field": "v", "scale": "log", "base": 2}})");
  // The facts are filled in by hand instead of being worked out from the plot, so this test
  // depends on the writing alone.
  plan::PlotFacts facts;
  facts.x_field = "a";
  facts.y_field = "v";
  facts.y_log = true;
  facts.y_base = 2;
  const std::vector<std::string> cats = {"p|q", "r<s"};
  const std::vector<kiv::data::FrameLevel> levels = {{"2000", 2000.0}, {"2001", 2001.0}, {"2003", 2003.0}};
  // Weights stretch the frames: with 0.8 s for a weight of 1 they begin at 0, 0.8 and 2.4 s, and
  // the loop lasts 4 x 0.8 = 3.2 s. The gap between 2001 and 2003 plays no part in the timing.
  const std::vector<double> weights = {1, 2, 1};
  kiv::ir::ChannelDef play;
  play.field = "year";
  std::string out;
  // The categories and the play channel are passed as pointers to locals, which live past the
  // call. What is absent leaves its attribute out: no y categories and no row level here.
  svg::write_brush_frame(out, p, facts,
                         {.rect = {.x0 = 10, .y0 = 20, .x1 = 110, .y1 = 220.5}, .x_range = {0, 1}, .y_range = {-1, 2.5},
                          .x_categories = &cats, .y_categories = nullptr, .col_level = "x&y",
                          .row_level = std::nullopt},
                         {.play = &play, .levels = levels, .frame_count = 3, .frame_hold = 0.8, .weights = weights});
  // The whole line is compared, so the order of the attributes is fixed as well. Each bounds layer
  // adds its start and end to data-x-fields, repeats included, and data-y-log carries the base
  // instead of a flag. Markup characters in levels are escaped, as in x&amp;y.
  EXPECT_EQ(out,
            "  <g data-kiv-panel=\"10 20 110 220.5\" data-x-field=\"a\" data-x-fields=\"s|e|s|e\" data-x=\"0 1\" "
            "data-x-cats=\"p|q|r&lt;s\" data-y-field=\"v\" data-y=\"-1 2.5\" data-y-log=\"2\" "
            "data-facet-col-field=\"c|d\" data-facet-col=\"x&amp;y\" data-play-field=\"year\" "
            "data-play-levels=\"2000|2001|2003\" data-play-seconds=\"0.800\" data-play-begins=\"0.000|0.800|2.400\" "
            "data-play-loop=\"3.200\" data-kiv-place=\"row\"/>\n");
  // The line is written only for a plot with a brush, and a nest has none even then.
  EXPECT_FALSE(svg::writes_brush_frame(plot(R"({"layers": []})"), facts));
  EXPECT_TRUE(svg::writes_brush_frame(p, facts));
  EXPECT_FALSE(svg::writes_brush_frame(plot(R"({"brush": [{"field": "a"}], "coord": "nest", "layers": []})"), facts));
}

TEST(Closing, RoomError) {
  // The panel is 0.4 px wide, under the 1 px it needs, and the message rounds that to 0.
  const std::vector<svg::PlotRect> narrow = {{.x0 = 10, .y0 = 10, .x1 = 10.4, .y1 = 200}};
  const auto e = svg::room_error(narrow, 300, 400);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->level, kiv::findings::DiagnosticLevel::Error);
  EXPECT_EQ(e->message,
            "kiv: the plot is 300 px wide, and what is drawn around its panel, the axes' numbers and names and any "
            "title, takes all of that: the panel would be 0 px wide, with no room to draw in. Give the plot more "
            "width, `theme(width = )`, or take something from around its panel.");
  // Exactly 1 px each way is still enough, so the limit itself is not an error.
  const std::vector<svg::PlotRect> exact = {{.x0 = 10, .y0 = 10, .x1 = 11, .y1 = 11}};
  EXPECT_FALSE(svg::room_error(exact, 300, 400));
  // The first panel has room and the second ends 11 px above where it starts, so one bad panel is
  // enough. With more than one panel the message changes to the plural and reports the negative
  // height as it is.
  const std::vector<svg::PlotRect> low = {{.x0 = 0, .y0 = 0, .x1 = 50, .y1 = 50},
                                          {.x0 = 0, .y0 = 60, .x1 = 50, .y1 = 49}};
  EXPECT_NE(svg::room_error(low, 100, 100)->message.find("around its panels, the axes'"), std::string::npos);
  EXPECT_NE(svg::room_error(low, 100, 100)->message.find("a panel would be -11 px tall"), std::string::npos);
}

TEST(Closing, DocumentPrefixIgnoresNameFramesAndBrushLines) {
  const std::string a =
      "<svg role=\"img\" aria-label=\"One\">\n  <clipPath id=\"c\"/>\n  <g display=\"inline\">\n"
      "  <g data-kiv-panel=\"1 2 3 4\"/>\n  <g clip-path=\"url(#c)\"/>\n</svg>\n";
  const std::string b =
      "<svg role=\"img\" aria-label=\"Two\">\n  <clipPath id=\"c\"/>\n  <g display=\"none\">\n"
      "  <g data-kiv-panel=\"5 6 7 8\"/>\n  <g clip-path=\"url(#c)\"/>\n</svg>\n";
  const auto pa = svg::document_prefix(a);
  ASSERT_TRUE(pa);
  // The two documents differ in their name, in the display of a frame and in the brush line, and
  // still share a prefix, so changes of that kind leave the identifiers alone.
  EXPECT_EQ(pa, svg::document_prefix(b));
  // A letter, 16 hexadecimal digits for the 64-bit hash, and a dash. The letter comes first so
  // that the identifier does not begin with a digit.
  EXPECT_EQ(pa->size(), 18u);
  EXPECT_EQ(pa->front(), 'g');
  EXPECT_EQ(pa->back(), '-');
  EXPECT_NE(pa, svg::document_prefix(a + "x"));
  // A document without identifiers has nothing to prefix and gives no value.
  EXPECT_FALSE(svg::document_prefix("<svg>\n</svg>\n"));
  // FNV-1a of the single line "id=\"" and its line feed.
  EXPECT_EQ(svg::document_prefix("id=\""), "g62ba753cd50b308f-");
  std::string doc = a;
  svg::prefix_ids(doc);
  // Definition and reference must change together; if only one did, url(#c) would point at nothing
  // and the clip would be lost.
  EXPECT_NE(doc.find("id=\"" + *pa + "c\""), std::string::npos);
  EXPECT_NE(doc.find("url(#" + *pa + "c)"), std::string::npos);
}

TEST(Drawing, RefusesFontSizesNoNumberHolds) {
  kiv::ir::ThemeSpec theme;
  // The size itself is finite, but 1.2 times it, as used for labels, is beyond the largest double
  // and becomes infinite.
  theme.font_size = std::numeric_limits<double>::max() / 1.1;
  const svg::SvgRenderer r = svg::cell_settings(theme, 800, 600);
  PlotSpec p = plot(R"({"layers": [{"mark": "point", "encodings": {"x": {"field": "a"}}}]})");
  p.theme = kiv::ir::ThemeSpec{};
  p.theme.font_size = theme.font_size;
  const auto drawn = r.draw(p, {});
  // The refusal is a single error, and the document that comes with it is still closed properly
  // and holds no inf or nan as a number.
  ASSERT_EQ(drawn.diagnostics.size(), 1u);
  EXPECT_EQ(drawn.diagnostics[0].level, kiv::findings::DiagnosticLevel::Error);
  EXPECT_TRUE(drawn.diagnostics[0].message.starts_with("kiv: `theme(font_size = ")) << drawn.diagnostics[0].message;
  EXPECT_EQ(drawn.svg.find("inf"), std::string::npos);
  EXPECT_EQ(drawn.svg.find("nan"), std::string::npos);
  EXPECT_TRUE(drawn.svg.ends_with("</svg>\n"));
}

TEST(CellSettings, HalvesRoundAwayFromZero) {
  kiv::ir::ThemeSpec theme;
  // The label shows the rule: 10.5 gives 11, where rounding halves to even would give 10.
  theme.font_size = 8.75;  // 1.2 f = 10.5 and 1.44 f = 12.6
  const auto s = svg::cell_settings(theme, 800, 600);
  EXPECT_EQ(s.label_font_size, 11);
  EXPECT_EQ(s.title_font_size, 13);
}

}  // namespace render_drawing_test
