// The path, edge and globe spike writers on small hand-made tables, panels,
// globes and scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "marks_fixture.h"
#include "render/globe.h"
#include "render/marks/bar_globe.h"
#include "render/marks/edge.h"
#include "render/marks/path.h"
#include "render/project.h"
#include "values/num.h"

namespace marks_path_edge_test {

using marks_fixture::square_panel;
using marks_fixture::whole_of;
using marks_fixture::count_of;

namespace marks = kiv::render::marks;
namespace point = kiv::render::marks::point;
namespace edge = kiv::render::marks::edge;
using kiv::data::DataFrame;
using kiv::ir::Channel;
using kiv::ir::Layer;
using kiv::ir::Mark;
using kiv::ir::Transform;

const double kNaN = std::nan("");

const std::string kPathTail =
    R"(" fill="none" stroke="#4e79a7" stroke-width="2" stroke-opacity="1.000" stroke-linejoin="round" stroke-linecap="round"/>)";

TEST(WritePath, JoinsRowsInTableOrderOverMissingPositions) {
  Layer layer;
  layer.mark = Mark::Path;
  layer.style.arrow = "both";
  // Row 2 has no x: the line joins rows 1 and 3. The last two points
  // coincide, so only the start head is drawn.
  const DataFrame t = DataFrame{}.with_float("x", {0, 2, kNaN, 1, 1}).with_float("y", {0, 0, 1, 2, 2});
  const auto whole = whole_of(t);
  std::string out;
  marks::path::write_path(out, layer, t, whole, square_panel(), "x", "y", {}, {});
  EXPECT_EQ(out,
            "  <g clip-path=\"url(#c1)\">\n"
            "    <polyline points=\"0.00,100.00 100.00,100.00 50.00,0.00 50.00,0.00" +
                kPathTail +
                "\n"
                "    <polygon points=\"0.00,100.00 7.39,103.06 7.39,96.94\" fill=\"#4e79a7\" fill-opacity=\"1.000\" "
                "stroke=\"none\"/>\n"
                "  </g>\n");
}

TEST(WritePath, NothingForOneRowOrMissingColumnsEmptyGroupForMissingGroupingColumn) {
  Layer layer;
  layer.mark = Mark::Path;
  const DataFrame one = DataFrame{}.with_float("x", {1}).with_float("y", {1});
  const auto whole_one = whole_of(one);
  std::string out;
  marks::path::write_path(out, layer, one, whole_one, square_panel(), "x", "y", {}, {});
  const DataFrame two = DataFrame{}.with_float("x", {1, 2}).with_float("y", {1, 2});
  const auto whole_two = whole_of(two);
  marks::path::write_path(out, layer, two, whole_two, square_panel(), "x", "missing", {}, {});
  EXPECT_EQ(out, "");
  layer.encodings[Channel::Group].field = "g";
  marks::path::write_path(out, layer, two, whole_two, square_panel(), "x", "y", {}, {});
  EXPECT_EQ(out, "  <g clip-path=\"url(#c1)\">\n  </g>\n");
}

TEST(WritePath, ColourSeriesPaletteFallbackAndContourRings) {
  Layer layer;
  layer.mark = Mark::Path;
  layer.encodings[Channel::Color].field = "c";
  // Series p is cut into rings 0 (rows 0-1), 1 (rows 2-3) and 0 (row 4,
  // too short to draw); series q is one ring.
  const DataFrame t = DataFrame{}
                          .with_float("x", {0, 1, 0, 1, 2, 0, 2})
                          .with_float("y", {0, 0, 1, 1, 2, 2, 2})
                          .with_float("contour_ring", {0, 0, 1, 1, 0, 0, 0})
                          .with_str("c", {"p", "p", "p", "p", "p", "q", "q"});
  const auto whole = whole_of(t);
  const kiv::render::palette::ColorMap colors{{"p", "#111111"}};
  std::string out;
  marks::path::write_path(out, layer, t, whole, square_panel(), "x", "y", {}, marks::Paint{&colors, {}});
  EXPECT_EQ(count_of(out, "<polyline"), 3u);
  EXPECT_EQ(count_of(out, "stroke=\"#111111\""), 2u);
  // q is missing from the map: the second series takes the palette's second colour.
  EXPECT_EQ(count_of(out, "<polyline points=\"0.00,0.00 100.00,0.00\" fill=\"none\" stroke=\"#f28e2b\""), 1u);
  EXPECT_EQ(count_of(out, "50.00,100.00 0.00,50.00"), 0u) << "rings are never joined";
}

TEST(WritePath, ContourLevelsColourTheLinesOnlyWhenNoColourIsSet) {
  // Two rings at levels 1 and 2 over a black-to-white ramp.
  const DataFrame t = DataFrame{}
                          .with_float("x", {0, 1, 0, 1})
                          .with_float("y", {0, 0, 1, 1})
                          .with_float("contour_ring", {0, 0, 1, 1})
                          .with_float("level", {1, 1, 2, 2});
  const auto whole = whole_of(t);
  const std::vector<std::string> stops{"#000000", "#ffffff"};
  const marks::Paint paint{nullptr, stops};
  Layer layer;
  layer.mark = Mark::Path;
  std::string ramped;
  marks::path::write_path(ramped, layer, t, whole, square_panel(), "x", "y", {}, paint);
  EXPECT_EQ(count_of(ramped, "stroke=\"#000000\""), 1u) << ramped;
  EXPECT_EQ(count_of(ramped, "stroke=\"#ffffff\""), 1u) << ramped;
  // A set colour is the lines' colour, whatever their level.
  layer.style.color = "#333333";
  std::string set;
  marks::path::write_path(set, layer, t, whole, square_panel(), "x", "y", {}, paint);
  EXPECT_EQ(count_of(set, "<polyline"), 2u) << set;
  EXPECT_EQ(count_of(set, "stroke=\"#333333\""), 2u) << set;
  EXPECT_EQ(count_of(set, "stroke=\"#000000\""), 0u) << set;
}

TEST(WritePath, DendrogramLeavesReadFromTheMergeColumnCountedFromTheTop) {
  Layer layer;
  layer.mark = Mark::Path;
  const DataFrame t = DataFrame{}
                          .with_float("distance", {0, 1})
                          .with_str("leaf", {"a", "b"})
                          .with_float("cluster_at", {0, 2});
  const auto whole = whole_of(t);
  const std::vector<std::string> leaves{"a", "b", "c"};
  marks::Panel panel = square_panel();
  panel.y_slots = &leaves;
  std::string out;
  marks::path::write_path(out, layer, t, whole, panel, "distance", "leaf", {}, {});
  // cluster_at 0 and 2 become slots 2 and 0 over the y domain 0..2.
  EXPECT_EQ(count_of(out, "points=\"0.00,0.00 50.00,100.00\""), 1u) << out;
  // Without categories on y the merge positions are read as they stand.
  panel.y_slots = nullptr;
  out.clear();
  marks::path::write_path(out, layer, t, whole, panel, "distance", "leaf", {}, {});
  EXPECT_EQ(count_of(out, "points=\"0.00,100.00 50.00,0.00\""), 1u) << out;
}

TEST(WritePath, CubeSegmentsAndHeadsPaintedFarToNear) {
  Layer layer;
  layer.mark = Mark::Path;
  layer.style.arrow = "end";
  const auto scene = kiv::render::project::Scene::make(30, 25, 0, 0, 600, 400, 0.14);
  // From the near corner through the centre to the far corner.
  const DataFrame t =
      DataFrame{}.with_float("x", {1, 0.5, 0}).with_float("y", {1, 0.5, 0}).with_float("z", {1, 0.5, 0});
  const auto whole = whole_of(t);
  marks::Panel panel = square_panel();
  panel.x_hi = 1;
  panel.y_hi = 1;
  point::Space space;
  space.scene = &scene;
  space.z_field = "z";
  std::string out;
  marks::path::write_path(out, layer, t, whole, panel, "x", "y", space, {});
  const std::size_t head = out.find("<polygon");
  const std::size_t far_segment = out.find("<line x1=\"" + kiv::num::fixed(scene.ox, 2) + "\" y1=\"" +
                                           kiv::num::fixed(scene.oy, 2) + "\"");
  const std::size_t near_segment = out.find("<line", far_segment + 1);
  ASSERT_NE(head, std::string::npos) << out;
  ASSERT_NE(far_segment, std::string::npos) << out;
  ASSERT_NE(near_segment, std::string::npos) << out;
  EXPECT_LT(head, far_segment) << "the head's tip is the farthest point";
  EXPECT_LT(far_segment, near_segment);
  // Dashes run on along the series whatever the painting order: the far
  // segment, second in the series, starts its dashes one segment in.
  layer.style.pattern = "dashed";
  out.clear();
  marks::path::write_path(out, layer, t, whole, panel, "x", "y", space, {});
  const std::string first = out.substr(out.find("<line"), out.find('\n', out.find("<line")) - out.find("<line"));
  const auto number = [&](const std::string& name) {
    const std::size_t at = first.find(name + "=\"") + name.size() + 2;
    return std::stod(first.substr(at, first.find('"', at) - at));
  };
  const double length = std::hypot(number("x2") - number("x1"), number("y2") - number("y1"));
  EXPECT_NEAR(number("stroke-dashoffset"), length, 0.01) << first;
  EXPECT_EQ(count_of(out, "stroke-dashoffset=\"0.00\""), 1u) << out;
  layer.style.pattern.reset();
  // A z value that is no number drops its row; a text z column draws nothing.
  out.clear();
  const DataFrame text_z = DataFrame{}.with_float("x", {0, 1}).with_float("y", {0, 1}).with_str("z", {"a", "b"});
  const auto whole_text = whole_of(text_z);
  marks::path::write_path(out, layer, text_z, whole_text, panel, "x", "y", space, {});
  EXPECT_EQ(out, "");
}

TEST(WritePath, GlobeLineSplitsWhereItPassesBehindAndKeepsHeadsOnVisibleTips) {
  Layer layer;
  layer.mark = Mark::Path;
  layer.style.arrow = "both";
  const kiv::render::globe::Globe g = kiv::render::globe::Globe::of_view(0, 0, 0, 0, 200, 200, false);
  point::Space space;
  space.globe = &g;
  // Along the equator from 45 E eastwards round the back to 45 W: the
  // middle of the way lies behind the sphere.
  const DataFrame t = DataFrame{}.with_float("lon", {45, 135, -135, -45}).with_float("lat", {0, 0, 0, 0});
  const auto whole = whole_of(t);
  std::string out;
  marks::path::write_path(out, layer, t, whole, square_panel(), "lon", "lat", space, {});
  EXPECT_EQ(count_of(out, "<polyline"), 2u) << out;
  EXPECT_EQ(count_of(out, "<polygon"), 2u) << out;
  EXPECT_EQ(out.find("NaN"), std::string::npos);
  // Ending behind the sphere: no end head, the start head stays.
  const DataFrame back = DataFrame{}.with_float("lon", {0, 60, 150}).with_float("lat", {0, 0, 0});
  const auto whole_back = whole_of(back);
  out.clear();
  marks::path::write_path(out, layer, back, whole_back, square_panel(), "lon", "lat", space, {});
  EXPECT_EQ(count_of(out, "<polyline"), 1u) << out;
  EXPECT_EQ(count_of(out, "<polygon"), 1u) << out;
}

// Every place a globe line is bent through along its great circles is
// tested against the horizon and projected, hidden or not: the writer
// charges them all, the rows' own places included, and a meter that cannot
// pay for them stops the layer.
TEST(WritePath, GlobeLineChargesEveryPlaceItIsBentThrough) {
  namespace globe = kiv::render::globe;
  Layer layer;
  layer.mark = Mark::Path;
  const globe::Globe g = globe::Globe::of_view(0, 0, 0, 0, 200, 200, false);
  point::Space space;
  space.globe = &g;
  struct Case {
    const char* what;
    std::vector<double> lon, lat;
    double at_least;  // the places a step every 2 degrees of arc makes, and the first row's
  };
  const Case cases[] = {
      // Three legs of 90 degrees, the middle one behind the sphere.
      {"round the back", {45, 135, -135, -45}, {0, 0, 0, 0}, 3 * 45 + 1},
      // Rows closer than 2 degrees are joined straight.
      {"near rows", {0, 1, 1.5}, {0, 0, 0.5}, 3},
      // A row without a place is left out of the line.
      {"a missing row", {0, kNaN, 10}, {0, 0, 0}, 5 + 1},
      {"one row", {10}, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What the line is bent through: the first kept row's place and each
    // leg's great-circle places.
    double places = 0;
    std::vector<std::size_t> kept;
    for (std::size_t r = 0; r < c.lon.size(); ++r)
      if (std::isfinite(c.lon[r])) kept.push_back(r);
    for (std::size_t k = 1; k < kept.size(); ++k)
      places += static_cast<double>(
          globe::geodesic(c.lon[kept[k - 1]], c.lat[kept[k - 1]], c.lon[kept[k]], c.lat[kept[k]]).size());
    if (kept.size() > 1) ++places;
    EXPECT_GE(places, c.at_least);
    EXPECT_LE(places, c.at_least + 3);

    const DataFrame t = DataFrame{}.with_float("lon", c.lon).with_float("lat", c.lat);
    const auto whole = whole_of(t);
    kiv::work::Meter meter;
    marks::Panel panel = square_panel();
    panel.meter = &meter;
    std::string out;
    marks::path::write_path(out, layer, t, whole, panel, "lon", "lat", space, {});
    EXPECT_EQ(meter.count(kiv::work::Kind::ProjectedPoints), places);
    if (places == 0) continue;
    kiv::work::Meter poor{.allowance = places * kiv::work::units_per(kiv::work::Kind::ProjectedPoints) - 1};
    panel.meter = &poor;
    EXPECT_THROW(marks::path::write_path(out, layer, t, whole, panel, "lon", "lat", space, {}), kiv::work::Exhausted);
  }
}

TEST(EdgeHeads, StopShortOfTheNodeTheyPointAt) {
  Layer layer;
  layer.mark = Mark::Edge;
  layer.layout = kiv::ir::LayoutSpec{"s", "d"};
  layer.style.arrow = "end";
  const DataFrame t = DataFrame{}.with_str("s", {"a", "a"}).with_str("d", {"b", "zz"});
  const edge::NodeRadii radii{{"a", 3.0}, {"b", 4.5}};
  std::string out;
  // b has radius 4.5: the tip stands 6 px before its centre at (100, 0).
  edge::write_heads(out, layer, t, 0, "#123456", {.ax = 0, .ay = 0, .bx = 100, .by = 0}, 0.5, 1, radii);
  EXPECT_EQ(out, "    <polygon points=\"94.00,0.00 87.53,-2.68 87.53,2.68\" fill=\"#123456\" fill-opacity=\"0.500\" "
                 "stroke=\"none\"/>\n");
  // An edge no longer than the pull-back gets no head; a node missing from
  // the map is reached at its centre.
  out.clear();
  edge::write_heads(out, layer, t, 0, "#123456", {.ax = 0, .ay = 0, .bx = 6, .by = 0}, 0.5, 1, radii);
  EXPECT_EQ(out, "");
  edge::write_heads(out, layer, t, 1, "#123456", {.ax = 0, .ay = 0, .bx = 6, .by = 0}, 0.5, 1, radii);
  EXPECT_EQ(count_of(out, "points=\"6.00,0.00 "), 1u) << out;
  // "both" adds the start head, pulled back by a's radius + 1.5; another
  // letter case draws nothing; no layout block, no heads.
  out.clear();
  layer.style.arrow = "both";
  edge::write_heads(out, layer, t, 0, "#123456", {.ax = 0, .ay = 0, .bx = 100, .by = 0}, 0.5, 1, radii);
  EXPECT_EQ(count_of(out, "<polygon points=\"94.00,0.00 "), 1u);
  EXPECT_EQ(count_of(out, "<polygon points=\"4.50,0.00 "), 1u);
  out.clear();
  layer.style.arrow = "End";
  edge::write_heads(out, layer, t, 0, "#123456", {.ax = 0, .ay = 0, .bx = 100, .by = 0}, 0.5, 1, radii);
  layer.style.arrow = "end";
  layer.layout.reset();
  edge::write_heads(out, layer, t, 0, "#123456", {.ax = 0, .ay = 0, .bx = 100, .by = 0}, 0.5, 1, radii);
  EXPECT_EQ(out, "");
}

TEST(NodeRadii, LargestCircleOfEveryLayoutPointLayer) {
  Layer small;
  small.mark = Mark::Point;
  small.transforms = {Transform::Layout};
  small.style.size = 2;
  Layer sized = small;
  sized.style.size.reset();
  sized.encodings[Channel::Size].field = "deg";
  Layer plain;  // no layout: not a node layer
  plain.mark = Mark::Point;
  plain.style.size = 50;
  const DataFrame a = DataFrame{}.with_str("name", {"x", "y"});
  const DataFrame b = DataFrame{}.with_str("name", {"x", "z"}).with_float("deg", {1, 3});
  const auto wa = whole_of(a);
  const auto wb = whole_of(b);
  const std::vector<point::PanelLayer> layers{{.layer = &small, .table = &a, .whole = &wa},
                                              {.layer = &sized, .table = &b, .whole = &wb},
                                              {.layer = &plain, .table = &a, .whole = &wa}};
  const edge::NodeRadii radii = edge::node_radii(layers, 4.5);
  EXPECT_EQ(radii, (edge::NodeRadii{{"x", 3.0}, {"y", 2.0}, {"z", 12.0}}));
}

TEST(EdgeStrokes, RowColoursOpacitiesAndDashes) {
  Layer layer;
  layer.mark = Mark::Edge;
  layer.encodings[Channel::Color].field = "c";
  layer.encodings[Channel::Opacity].field = "o";
  layer.style.color = "<red>";
  layer.style.pattern = "dashed";
  const DataFrame t = DataFrame{}.with_str("c", {"p", "q"}).with_str("o", {"1", "2"});
  const auto whole = whole_of(t);
  const kiv::render::palette::ColorMap colors{{"p", "#111111"}};
  const edge::EdgeStrokes s = edge::edge_strokes(layer, t, whole, marks::Paint{&colors, {}});
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0].color, "#111111");
  EXPECT_EQ(s.rows[1].color, "&lt;red&gt;") << "a category the map lacks takes the escaped style colour";
  EXPECT_EQ(s.rows[1].opacity, 0.82) << "an opacity bound to text is not read";
  EXPECT_EQ(s.rows[0].dash, " stroke-dasharray=\"6,4\"");
  EXPECT_EQ(s.width, 1.5);
  // A numeric colour is no category: edges take no ramp.
  const DataFrame n = DataFrame{}.with_float("c", {1, 2});
  const auto whole_n = whole_of(n);
  layer.style.color.reset();
  const edge::EdgeStrokes plain = edge::edge_strokes(layer, n, whole_n, marks::Paint{&colors, {}});
  EXPECT_EQ(plain.rows[1].color, "#4e79a7");
}

TEST(WriteEdges, PlacesMissingOrUnplacedWriteNothingForThem) {
  Layer layer;
  layer.mark = Mark::Edge;
  const DataFrame t = DataFrame{}
                          .with_float("layout_x", {0, kNaN, 2})
                          .with_float("layout_y", {0, 0, 2})
                          .with_float("edge_x", {2, 1, 0})
                          .with_float("edge_y", {2, 1, 0});
  const auto whole = whole_of(t);
  std::string out;
  edge::write_edges(out, layer, t, whole, square_panel(), {}, {});
  EXPECT_EQ(out,
            "  <g clip-path=\"url(#c1)\">\n"
            "    <line x1=\"0.00\" y1=\"100.00\" x2=\"100.00\" y2=\"0.00\" stroke=\"#4e79a7\" stroke-width=\"1.5\" "
            "stroke-opacity=\"0.820\" stroke-linecap=\"round\"/>\n"
            "    <line x1=\"100.00\" y1=\"0.00\" x2=\"0.00\" y2=\"100.00\" stroke=\"#4e79a7\" stroke-width=\"1.5\" "
            "stroke-opacity=\"0.820\" stroke-linecap=\"round\"/>\n"
            "  </g>\n");
  out.clear();
  const DataFrame lacking = DataFrame{}.with_float("layout_x", {0}).with_float("layout_y", {0}).with_float("edge_x", {1});
  const auto whole_lacking = whole_of(lacking);
  edge::write_edges(out, layer, lacking, whole_lacking, square_panel(), {}, {});
  EXPECT_EQ(out, "");
}

TEST(WriteEdge3d, EdgesInterleaveByMeanDepthWithTheirHeads) {
  Layer layer;
  layer.mark = Mark::Edge;
  layer.layout = kiv::ir::LayoutSpec{"s", "d"};
  layer.style.arrow = "end";
  const auto scene = kiv::render::project::Scene::make(30, 25, 0, 0, 600, 400, 0.14);
  // Row 0 joins the near corner to the centre, row 1 the centre to the far
  // corner: row 1 is painted first.
  const DataFrame t = DataFrame{}
                          .with_float("layout_x", {1, 0.5})
                          .with_float("layout_y", {1, 0.5})
                          .with_float("layout_z", {1, 0.5})
                          .with_float("edge_x", {0.5, 0})
                          .with_float("edge_y", {0.5, 0})
                          .with_float("edge_z", {0.5, 0})
                          .with_str("s", {"n", "m"})
                          .with_str("d", {"m", "f"});
  const auto whole = whole_of(t);
  marks::Panel panel = square_panel();
  panel.x_hi = 1;
  panel.y_hi = 1;
  point::Space space;
  space.scene = &scene;
  space.z_field = "layout_z";
  std::string out;
  edge::write_edge_3d(out, layer, t, whole, panel, space, {}, {});
  const std::string centre = "x1=\"" + kiv::num::fixed(scene.ox, 2) + "\" y1=\"" + kiv::num::fixed(scene.oy, 2) + "\"";
  const std::size_t far_line = out.find("<line " + centre);
  const std::size_t far_head = out.find("<polygon");
  const std::size_t near_line = out.find("<line", far_line + 1);
  ASSERT_NE(far_line, std::string::npos) << out;
  EXPECT_LT(far_line, far_head) << "a head follows its own line";
  EXPECT_LT(far_head, near_line);
  EXPECT_EQ(count_of(out, "<polygon"), 2u);
}

TEST(GlobeSpikes, ReachOfASpikeByWhereItStands) {
  // In front: from the surface.
  const auto front = marks::bar::spike_reach(0.5, 0.4);
  ASSERT_TRUE(front);
  EXPECT_EQ(front->base, 1.0);
  EXPECT_EQ(front->tip, 1.4);
  // Just behind the rim the tip rises past the outline: drawn from it.
  const double c = std::cos(100 * 0.017453292519943295);
  const auto behind = marks::bar::spike_reach(c, 0.4);
  ASSERT_TRUE(behind);
  EXPECT_NEAR(behind->base, 1 / std::sin(100 * 0.017453292519943295), 1e-12);
  // The same place with no length, a place straight behind, or one whose
  // cosine a rounding took past -1, shows nothing.
  EXPECT_FALSE(marks::bar::spike_reach(c, 0.0));
  EXPECT_FALSE(marks::bar::spike_reach(-1.0, 0.4));
  EXPECT_FALSE(marks::bar::spike_reach(-1.0000000000000002, 0.4));
  EXPECT_FALSE(marks::bar::spike_reach(kNaN, 0.4));
  EXPECT_EQ(marks::bar::spike_length(30, 10), 0.4);
  EXPECT_EQ(marks::bar::spike_length(5, 10), 0.2);
}

TEST(GlobeSpikes, WrittenBackToFrontInTheirColours) {
  Layer layer;
  layer.mark = Mark::Bar;
  layer.encodings[Channel::Color].field = "c";
  layer.style.color = "#000000";
  const kiv::render::globe::Globe g = kiv::render::globe::Globe::of_view(0, 0, 0, 0, 200, 200, false);
  // Front centre, on the limb, just behind it, behind with nothing to show,
  // below zero, not a number.
  const DataFrame t = DataFrame{}
                          .with_float("lon", {0, 90, 100, 100, 10, 20})
                          .with_float("lat", {0, 0, 0, 0, 0, 0})
                          .with_float("v", {10, 10, 10, 0, -1, kNaN})
                          .with_str("c", {"p", "q", "q", "q", "q", "q"});
  const auto whole = whole_of(t);
  const kiv::render::palette::ColorMap colors{{"p", "#111111"}};
  std::string out;
  marks::bar::write_bars_globe(out, layer, t, whole, g, "lon", "lat", "v", 10, "c1", marks::Paint{&colors, {}});
  const double r = g.r;
  const auto line = [&](double x0, double x1, const std::string& colour) {
    return "    <line x1=\"" + kiv::num::fixed(x0, 2) + "\" y1=\"100.00\" x2=\"" + kiv::num::fixed(x1, 2) +
           "\" y2=\"100.00\" stroke=\"" + colour +
           "\" stroke-width=\"2.5\" stroke-opacity=\"0.900\" stroke-linecap=\"round\"/>\n";
  };
  const double behind = std::sin(100 * 0.017453292519943295);
  EXPECT_EQ(out, "  <g clip-path=\"url(#c1)\">\n" + line(100 + r, 100 + 1.4 * r * behind, "#4e79a7") +
                     line(100 + r, 100 + 1.4 * r, "#4e79a7") + line(100, 100, "#111111") + "  </g>\n");
  // A z range whose top is not above 0 draws nothing at all.
  out.clear();
  marks::bar::write_bars_globe(out, layer, t, whole, g, "lon", "lat", "v", 0, "c1", {});
  EXPECT_EQ(out, "");
}

}  // namespace marks_path_edge_test
