// The 3-D solid helpers, the surface's faces and the cube's frame labels on
// small hand-made scenes and tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "marks_fixture.h"
#include "render/marks/box3d.h"
#include "render/marks/solid.h"
#include "render/marks/surface.h"
#include "render/palette.h"
#include "render/svg/space_frame.h"

namespace marks_space_test {

using marks_fixture::count_of;

namespace marks = kiv::render::marks;
namespace surface = kiv::render::marks::surface;
using kiv::data::DataFrame;
using kiv::render::project::Scene;
using kiv::render::plan::FrameAxis;
using kiv::render::plan::FrameEdge;
using kiv::render::svg::FrameLabel;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Scene scene_at(double turn, double tilt) { return Scene::make(turn, tilt, 0, 0, 400, 400, 0.14); }

// The fills of the faces written, in order.
std::vector<std::string> face_fills(const std::string& svg) {
  std::vector<std::string> fills;
  for (std::size_t at = svg.find(" fill=\""); at != std::string::npos; at = svg.find(" fill=\"", at + 1))
    fills.push_back(svg.substr(at + 7, 7));
  return fills;
}

TEST(WriteSolid, ShowsTheFacesTurnedToTheViewerFarthestFirst) {
  const std::string top = kiv::render::palette::shade("#4e79a7", 0.0);
  const std::string bottom = kiv::render::palette::shade("#4e79a7", 0.34);
  const std::string y_side = kiv::render::palette::shade("#4e79a7", 0.3);
  const std::string x_side = kiv::render::palette::shade("#4e79a7", 0.18);
  struct Case {
    double turn, tilt;
    std::vector<std::string> fills;
  };
  const Case cases[] = {
      // From above, in front of the x = 1 and y = 1 sides.
      {30, 25, {top, y_side, x_side}},
      // From below the bottom shows instead of the top.
      {30, -25, {bottom, y_side, x_side}},
      // From the other side of the cube the x = 0 and y = 0 sides face it.
      {210, 25, {top, y_side, x_side}},
  };
  for (const Case& c : cases) {
    std::string out;
    marks::write_solid(out, scene_at(c.turn, c.tilt), "#4e79a7", 0, 1, 0, 1, 0, 1, 1);
    EXPECT_EQ(face_fills(out), c.fills) << c.turn << "/" << c.tilt << "\n" << out;
    EXPECT_EQ(count_of(out, " stroke-width=\"0.5\"/>\n"), 3u);
  }
  // The far sides at turn 210 are the ones at 0: the faces differ from those at turn 30.
  std::string near, far;
  marks::write_solid(near, scene_at(30, 25), "#4e79a7", 0, 1, 0, 1, 0, 1, 1);
  marks::write_solid(far, scene_at(210, 25), "#4e79a7", 0, 1, 0, 1, 0, 1, 1);
  EXPECT_NE(near, far);
}

TEST(WriteSolid, HeightsInEitherOrderAndDegenerateSolids) {
  const Scene s = scene_at(30, 25);
  std::string up, down;
  marks::write_solid(up, s, "#4e79a7", 0.1, 0.4, 0.2, 0.5, 0.2, 0.7, 0.5);
  marks::write_solid(down, s, "#4e79a7", 0.1, 0.4, 0.2, 0.5, 0.7, 0.2, 0.5);
  EXPECT_EQ(up, down);
  EXPECT_NE(up.find("fill-opacity=\"0.500\""), std::string::npos);
  std::string none;
  marks::write_solid(none, s, "#4e79a7", 0.1, 0.4, 0.2, 0.5, 0.3, 0.3, 1);
  marks::write_solid(none, s, "#4e79a7", kNaN, 0.4, 0.2, 0.5, 0, 1, 1);
  marks::write_solid(none, s, "#4e79a7", 0.1, 0.4, 0.2, 0.5, 0, std::numeric_limits<double>::infinity(), 1);
  EXPECT_EQ(none, "");
}

TEST(CellEdges, ComputedColumnsOrPositionsWidenedAroundThem) {
  const std::vector<std::string> slots{"a", "b"};
  const DataFrame both = DataFrame{}
                             .with_float("cell_start", {0, 2})
                             .with_float("cell_end", {2, 4})
                             .with_str("k", {"b", "a"});
  const auto computed = marks::cell_edges(both, "cell_start", "cell_end", "k", &slots, 0.8);
  ASSERT_TRUE(computed);
  EXPECT_EQ(computed->lower, (std::vector<double>{0, 2}));
  EXPECT_EQ(computed->upper, (std::vector<double>{2, 4}));
  // Only one of the two computed columns: the field's slots decide.
  const DataFrame half = DataFrame{}.with_float("cell_start", {0, 2}).with_str("k", {"b", "zz"});
  const auto slotted = marks::cell_edges(half, "cell_start", "cell_end", "k", &slots, 0.8);
  ASSERT_TRUE(slotted);
  EXPECT_EQ(slotted->lower, (std::vector<double>{0.6, -0.4}));
  EXPECT_EQ(slotted->upper, (std::vector<double>{1.4, 0.4}));
  // Text without slots, or no such field: no cells.
  EXPECT_FALSE(marks::cell_edges(half, "cell_start", "cell_end", "k", nullptr, 0.8));
  EXPECT_FALSE(marks::cell_edges(half, "cell_start", "cell_end", "missing", &slots, 0.8));
}

TEST(FloorOrder, FarCellsFirstAndTiesInIndexOrder) {
  // Face on (turn 0, tilt 0) depth falls as x grows; y does not change it.
  const marks::CellEdges xs{{1, 0, 0, 2}, {1, 0, 0, 2}};
  const marks::CellEdges ys{{0, 2, 1, 0}, {0, 2, 1, 0}};
  EXPECT_EQ(marks::floor_order(4, xs, ys, {0, 2}, {0, 2}, 0, scene_at(0, 0)),
            (std::vector<std::size_t>{1, 2, 0, 3}));
  // At turn 180 the cube is seen from behind: the order reverses, ties kept.
  const marks::CellEdges one_row{{0, 0, 0, 0}, {0, 0, 0, 0}};
  EXPECT_EQ(marks::floor_order(4, xs, one_row, {0, 2}, {0, 2}, 0, scene_at(180, 0)),
            (std::vector<std::size_t>{3, 0, 1, 2}));
  // A cell that cannot be placed goes last.
  const marks::CellEdges nan_x{{kNaN, 0}, {kNaN, 0}};
  const marks::CellEdges two_y{{0, 0}, {0, 0}};
  EXPECT_EQ(marks::floor_order(2, nan_x, two_y, {0, 2}, {0, 2}, 0, scene_at(30, 25)),
            (std::vector<std::size_t>{1, 0}));
  // The painter's sort is charged for the cells it orders, no more than
  // there are edges for.
  for (const std::size_t asked : {std::size_t{4}, std::size_t{9}}) {
    kiv::work::Meter meter;
    EXPECT_EQ(marks::floor_order(asked, xs, ys, {0, 2}, {0, 2}, 0, scene_at(0, 0), &meter),
              (std::vector<std::size_t>{1, 2, 0, 3}));
    EXPECT_EQ(meter.count(kiv::work::Kind::SortSteps), kiv::work::sort_steps(4)) << asked;
  }
}

TEST(BaseFraction, ZeroClampedIntoTheRange) {
  EXPECT_DOUBLE_EQ(marks::base_fraction({-2, 6}), 0.25);
  EXPECT_DOUBLE_EQ(marks::base_fraction({5, 10}), 0.0);
  EXPECT_DOUBLE_EQ(marks::base_fraction({-10, -2}), 1.0);
  EXPECT_DOUBLE_EQ(marks::base_fraction({3, 3}), 0.5);
  // A range that cannot place anything gives no base at all.
  EXPECT_TRUE(std::isnan(marks::base_fraction({6, -2})));
  EXPECT_TRUE(std::isnan(marks::base_fraction({kNaN, 1})));
}

TEST(FaceValue, OneRowOrTheMeanOfTheFiniteCorners) {
  const std::vector<double> v{1, kNaN, 5, 6};
  surface::Face one;
  one.rows[0] = 2;
  EXPECT_EQ(surface::face_value(one, v), 5);
  one.rows[0] = 9;
  EXPECT_TRUE(std::isnan(surface::face_value(one, v)));
  surface::Face square;
  square.row_count = 4;
  square.rows = {0, 1, 2, 9};
  EXPECT_EQ(surface::face_value(square, v), 3);
  square.rows = {1, 1, 9, 9};
  EXPECT_TRUE(std::isnan(surface::face_value(square, v)));
}

TEST(PaintFaces, DeepestFirstColouredByCategoryOrRamp) {
  kiv::render::palette::ColorMap colors{{"hot", "#ff0000"}};
  const kiv::data::Texts cats{"cold", "hot"};
  std::vector<surface::Face> faces(2);
  faces[0].row = 1;
  faces[0].rows[0] = 1;
  faces[0].depth = -1;
  faces[1].row = 0;
  faces[1].depth = 1;
  faces[1].shade = 0.3;
  surface::FaceStyle style;
  style.colors = &colors;
  style.base_color = "#4e79a7";
  style.color_texts = &cats;
  std::string out;
  surface::paint_faces(out, faces, "c9", style);
  EXPECT_EQ(out,
            "  <g clip-path=\"url(#c9)\">\n"
            "    <path d=\"M0.00,0.00 L0.00,0.00 L0.00,0.00 L0.00,0.00 Z\" fill=\"#375575\" fill-opacity=\"1.000\" "
            "stroke=\"#375575\" stroke-width=\"0.5\"/>\n"
            "    <path d=\"M0.00,0.00 L0.00,0.00 L0.00,0.00 L0.00,0.00 Z\" fill=\"#ff0000\" fill-opacity=\"1.000\" "
            "stroke=\"#ff0000\" stroke-width=\"0.5\"/>\n"
            "  </g>\n");
  // With numbers the face value goes through the colour scale and the ramp,
  // and the opacity runs from 0.15 to 0.95.
  const std::vector<double> heat{0, 10};
  const std::vector<std::string> ramp{"#000000", "#ffffff"};
  surface::FaceStyle numeric;
  numeric.base_color = "#4e79a7";
  numeric.color_numbers = &heat;
  numeric.color_scale.max = 10;
  numeric.opacity_numbers = &heat;
  numeric.opacity_scale.max = 10;
  numeric.ramp = ramp;
  faces[1].shade = 0;
  out.clear();
  surface::paint_faces(out, faces, "c9", numeric);
  EXPECT_NE(out.find("fill=\"#000000\" fill-opacity=\"0.150\""), std::string::npos) << out;
  EXPECT_NE(out.find("fill=\"#ffffff\" fill-opacity=\"0.950\""), std::string::npos) << out;
}

// The surface's search for its grid in the rows, and its painter's sort, are
// charged to the panel's meter by the rows searched and the faces sorted,
// ahead of the work: a meter that cannot pay stops the layer before any face
// is written.
TEST(WriteSurface, ChargesItsGridSearchAndFaceSortToTheMeter) {
  const Scene scene = scene_at(30, 25);
  marks::SpacePanel panel;
  panel.x_field = "x";
  panel.y_field = "y";
  panel.z_field = "z";
  panel.x_range = {0, 2};
  panel.y_range = {0, 2};
  panel.z_range = {0, 10};
  panel.scene = &scene;
  panel.clip_id = "c4";
  kiv::ir::Layer layer;
  layer.mark = kiv::ir::Mark::Surface;
  struct Case {
    std::string what;
    DataFrame table;
    std::size_t faces;
  };
  const Case cases[] = {
      {"a 3 x 3 grid: four squares",
       DataFrame{}
           .with_float("x", {0, 1, 2, 0, 1, 2, 0, 1, 2})
           .with_float("y", {0, 0, 0, 1, 1, 1, 2, 2, 2})
           .with_float("z", {1, 2, 3, 4, 5, 6, 7, 8, 9}),
       4},
      {"five scattered rows: no square", DataFrame{}
                                             .with_float("x", {0, 1, 2, 3, 4})
                                             .with_float("y", {4, 2, 0, 3, 1})
                                             .with_float("z", {1, 2, 3, 4, 5}),
       0},
  };
  for (const Case& c : cases) {
    kiv::work::Meter meter;
    panel.meter = &meter;
    std::string out;
    surface::write_surface(out, layer, c.table, marks_fixture::whole_of(c.table), panel, {});
    EXPECT_EQ(count_of(out, "<path "), c.faces) << c.what;
    EXPECT_DOUBLE_EQ(meter.count(kiv::work::Kind::SortSteps),
                     surface::lattice_steps(c.table.nrows) + kiv::work::sort_steps(c.faces))
        << c.what;

    kiv::work::Meter poor{.allowance = surface::lattice_steps(c.table.nrows)};
    panel.meter = &poor;
    out.clear();
    EXPECT_THROW(surface::write_surface(out, layer, c.table, marks_fixture::whole_of(c.table), panel, {}),
                 kiv::work::Exhausted)
        << c.what;
    EXPECT_EQ(out, "") << c.what;
  }
  EXPECT_DOUBLE_EQ(surface::lattice_steps(9), 7 * kiv::work::sort_steps(9));
}

TEST(FrameTickLabels, LastTickFirstWithinTheRange) {
  const Scene s = scene_at(30, 25);
  kiv::render::ticks::TickSpec ticks;
  ticks.values = {0, 5, 10, 15};
  ticks.labels = {"0", "", "10", "15"};
  const FrameEdge edge = FrameEdge::choose(s, FrameAxis::x);
  const auto labels = kiv::render::svg::frame_tick_labels(11, s, ticks, edge, 0, 10, {s.ox, s.oy});
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].caption, "10");
  EXPECT_EQ(labels[1].caption, "0");
  for (const FrameLabel& l : labels) {
    EXPECT_EQ(l.ink, "#3c3c46");
    EXPECT_TRUE(l.is_tick);
    EXPECT_EQ(l.axis, FrameAxis::x);
    EXPECT_EQ(l.anchor, l.home);
    EXPECT_NEAR(l.box_height, 0.72 * 11, 1e-12);
    EXPECT_NEAR(std::hypot(l.push.first, l.push.second), 1.0, 1e-12);
  }
  // The label stands 9 px off its edge point, pushed away from the centre,
  // and 0.36 of the font size lower.
  const auto p = s.project(edge.at(1.0));
  EXPECT_NEAR(labels[0].home.first, p.x + 9 * labels[0].push.first, 1e-9);
  EXPECT_NEAR(labels[0].home.second, p.y + 9 * labels[0].push.second + 0.36 * 11, 1e-9);
}

// A panel over the slots of one x and one y category and 0..40 on z.
marks::SpacePanel box_panel(const Scene& scene, const std::vector<std::string>& slots) {
  marks::SpacePanel p;
  p.x_field = "a";
  p.y_field = "b";
  p.z_field = "v";
  p.x_slots = &slots;
  p.y_slots = &slots;
  p.x_range = {-0.5, 0.5};
  p.y_range = {-0.5, 0.5};
  p.z_range = {0, 40};
  p.base = 0;
  p.scene = &scene;
  p.clip_id = "c3";
  return p;
}

TEST(WriteBox3d, WhiskersCapsPrismMedianBandThenOutliers) {
  const Scene scene = scene_at(30, 25);
  const std::vector<std::string> slots{"p"};
  // One box (whisker ends 1 and 10, quartiles 3 and 7, median 5) and one
  // outlier at 30, as the box summary leaves them.
  const DataFrame t = DataFrame{}
                          .with_float("v", {1, 10, 30})
                          .with_float("lower", {3, 3, kNaN})
                          .with_float("middle", {5, 5, kNaN})
                          .with_float("upper", {7, 7, kNaN})
                          .with_str("a", {"p", "p", "p"})
                          .with_str("b", {"p", "p", "p"});
  kiv::ir::Layer layer;
  layer.mark = kiv::ir::Mark::Box;
  std::string out;
  marks::boxplot::write_box_3d(out, layer, t, box_panel(scene, slots), {});
  EXPECT_EQ(out.rfind("  <g clip-path=\"url(#c3)\">\n", 0), 0u);
  EXPECT_EQ(count_of(out, " stroke=\"#4e79a7\" stroke-width=\"1.5\" stroke-linecap=\"butt\"/>"), 2u);
  EXPECT_EQ(count_of(out, " stroke=\"#4e79a7\" stroke-width=\"1.5\" stroke-linecap=\"round\"/>"), 4u);
  EXPECT_EQ(count_of(out, " stroke-width=\"0.5\"/>"), 3u);
  // The median band only along the two sides that face the viewer.
  EXPECT_EQ(count_of(out, " stroke=\"#4e79a7\" stroke-width=\"2.50\" stroke-linecap=\"butt\"/>"), 2u);
  EXPECT_EQ(count_of(out, " r=\"2.4\" fill=\"#4e79a7\" fill-opacity=\"0.850\"/>"), 1u);
  EXPECT_LT(out.find("stroke-width=\"0.5\""), out.find("stroke-width=\"2.50\""));
  EXPECT_LT(out.find("stroke-width=\"2.50\""), out.find("<circle"));

  // Without caps, in the border colour; a box without height gets its band
  // on all four sides.
  layer.style.caps = false;
  layer.style.border_color = "#222222";
  const DataFrame flat = DataFrame{}
                             .with_float("v", {5, 5})
                             .with_float("lower", {5, 5})
                             .with_float("middle", {5, 5})
                             .with_float("upper", {5, 5})
                             .with_str("a", {"p", "p"})
                             .with_str("b", {"p", "p"});
  out.clear();
  marks::boxplot::write_box_3d(out, layer, flat, box_panel(scene, slots), {});
  EXPECT_EQ(count_of(out, "stroke-linecap=\"round\""), 0u);
  EXPECT_EQ(count_of(out, " stroke=\"#222222\" stroke-width=\"2.50\" stroke-linecap=\"butt\"/>"), 4u);
  EXPECT_EQ(count_of(out, "<path"), 0u);

  // Without the quartile columns, or with one row, nothing at all.
  out.clear();
  marks::boxplot::write_box_3d(out, layer, DataFrame{}.with_float("v", {1, 2}).with_str("a", {"p", "p"}).with_str("b", {"p", "p"}),
                               box_panel(scene, slots), {});
  marks::boxplot::write_box_3d(out, layer, DataFrame{}.with_float("v", {1}).with_float("lower", {1}).with_float("middle", {1})
                                               .with_float("upper", {1}).with_str("a", {"p"}).with_str("b", {"p"}),
                               box_panel(scene, slots), {});
  EXPECT_EQ(out, "");
}

}  // namespace marks_space_test
