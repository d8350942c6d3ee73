// The point, line and bar writers on small hand-made tables and panels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/marks/bar.h"
#include "render/marks/line.h"
#include "render/marks/point.h"
#include "render/palette.h"
#include "marks_fixture.h"

namespace marks_writers_test {

using marks_fixture::square_panel;
using marks_fixture::whole_of;
using marks_fixture::count_of;

namespace marks = kiv::render::marks;
namespace point = kiv::render::marks::point;
using kiv::data::DataFrame;
using kiv::ir::Channel;
using kiv::ir::Layer;
using kiv::ir::Mark;
using kiv::ir::Transform;

// Size and opacity are each stretched linearly over their column's own range. Sizes 1, 2 and 3
// give radii 3, 7.5 and 12, and opacities 0, 5 and 10 give 0.15, 0.55 and 0.95. The whole output
// is compared, so number formatting and attribute order are pinned too.
TEST(WritePoints, SizeAndOpacityChannels) {
  Layer layer;
  layer.encodings[Channel::Size].field = "s";
  layer.encodings[Channel::Opacity].field = "o";
  // The fourth row has a y, a size and an opacity but no x, so it must leave no circle. Its size
  // and opacity lie inside the other rows' ranges and don't move the scales.
  const DataFrame t = DataFrame{}
                          .with_float("x", {0, 1, 2, std::nan("")})
                          .with_float("y", {0, 1, 2, 1})
                          .with_float("s", {1, 2, 3, 2})
                          .with_float("o", {0, 5, 10, 5});
  const auto whole = whole_of(t);
  std::string out;
  // The panel runs over 0..2 on both axes in 100 px with y pointing up, so (1, 1) lands at 50,50
  // and y = 2 at pixel 0.
  const auto tally = point::write_points(out, layer, t, whole, square_panel(), "x", "y", {}, 4.5, {});
  EXPECT_EQ(out,
            "  <g clip-path=\"url(#c1)\">\n"
            "    <circle cx=\"0.00\" cy=\"100.00\" r=\"3.00\" fill=\"#4e79a7\" fill-opacity=\"0.150\"/>\n"
            "    <circle cx=\"50.00\" cy=\"50.00\" r=\"7.50\" fill=\"#4e79a7\" fill-opacity=\"0.550\"/>\n"
            "    <circle cx=\"100.00\" cy=\"0.00\" r=\"12.00\" fill=\"#4e79a7\" fill-opacity=\"0.950\"/>\n"
            "  </g>\n");
  EXPECT_EQ(tally, point::SwarmTally{});
}

// A position column that can't be used writes nothing at all, while usable columns without rows
// still write the clip group. The writer appends to `out`, so one string can collect several
// calls.
TEST(WritePoints, NothingWithoutPositionsEmptyGroupWithoutRows) {
  Layer layer;
  const DataFrame t = DataFrame{}.with_float("x", {}).with_float("y", {}).with_str("c", {});
  const auto whole = whole_of(t);
  std::string out;
  // The first two calls share `out` with the last one. They must leave it untouched for the exact
  // comparison at the end to hold.
  point::write_points(out, layer, t, whole, square_panel(), "x", "missing", {}, 4.5, {});
  point::write_points(out, layer, t, whole, square_panel(), "c", "y", {}, 4.5, {});  // text without slots
  EXPECT_EQ(out, "");
  point::write_points(out, layer, t, whole, square_panel(), "x", "y", {}, 4.5, {});
  EXPECT_EQ(out, "  <g clip-path=\"url(#c1)\">\n  </g>\n");
}

// Eight rows sit on one spot and differ only in their category, so each element shows how shape,
// fill and outline are chosen for it.
TEST(WritePoints, ShapesColoursAndOutlines) {
  Layer layer;
  layer.encodings[Channel::Shape].field = "k";
  layer.encodings[Channel::Color].field = "k";
  layer.style.color = "#123456";
  layer.style.border_size = 2;
  const DataFrame t = DataFrame{}
                          .with_float("x", {0, 0, 0, 0, 0, 0, 0, 0})
                          .with_float("y", {0, 0, 0, 0, 0, 0, 0, 0})
                          .with_str("k", {"a", "b", "c", "d", "e", "f", "g", "h"});
  const auto whole = whole_of(t);
  // Only "b" has a mapped colour. The other categories fall back to the layer's style colour,
  // which makes one red fill, six style fills and one cross that has a stroke but no fill of its
  // own.
  const kiv::render::palette::ColorMap colors = {{"b", "#ff0000"}};
  std::string out;
  point::write_points(out, layer, t, whole, square_panel(), "x", "y", {}, 4.5, {&colors, {}});
  // Element names in row order. The eighth category starts again with a circle, the shape of the
  // first.
  const std::string starts[] = {"<circle", "<rect", "<polygon", "<polygon", "<path", "<polygon", "<polygon", "<circle"};
  std::size_t at = 0;
  for (const auto& s : starts) {
    at = out.find("    " + s, at);
    ASSERT_NE(at, std::string::npos) << s;
    // Step past the match just found. Without this, the second of two neighbouring polygons would
    // be satisfied by the first one.
    ++at;
  }
  EXPECT_EQ(count_of(out, "fill=\"#ff0000\""), 1u);
  EXPECT_EQ(count_of(out, "fill=\"#123456\""), 6u);           // the cross strokes in its colour
  EXPECT_EQ(count_of(out, "stroke=\"#3c3c46\" stroke-width=\"2.00\""), 7u);  // never on the cross
}

// The shift applies to x, which is categorical here, and leaves the numeric y alone: each y of 1
// stays at pixel 50.
TEST(WritePoints, JitterOnlyAlongTheCategoryAxisAndRepeatable) {
  Layer layer;
  layer.transforms = {Transform::Jitter};
  const DataFrame t = DataFrame{}.with_str("x", {"a", "a", "b"}).with_float("y", {1, 1, 1});
  const auto whole = whole_of(t);
  const std::vector<std::string> slots = {"a", "b"};
  marks::Panel panel = square_panel();
  // With -0.5..1.5 over 100 px a slot is 50 px wide, so "a" is centred at 25 and "b" at 75. The
  // panel keeps a pointer to `slots`, which must outlive it.
  panel.x_lo = -0.5;
  panel.x_hi = 1.5;
  panel.x_slots = &slots;
  const auto g = point::dot_geometry(layer, t, whole, panel, "x", "y", {}, 4.5);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->y, (std::vector<double>{50, 50, 50}));
  EXPECT_NE(g->x[0], g->x[1]);  // same values, other rows
  for (std::size_t r = 0; r < 3; ++r) {
    const double centre = r < 2 ? 25 : 75;
    // 0.8 of a 50 px slot is 40 px, or at most 20 px to either side of the centre.
    EXPECT_LE(std::fabs(g->x[r] - centre), 20);  // within 0.8 of the slot
    EXPECT_NE(g->x[r], centre);
  }
  // A second run on the same rows must give identical positions, so redrawing a plot doesn't move
  // its points.
  const auto again = point::dot_geometry(layer, t, whole, panel, "x", "y", {}, 4.5);
  EXPECT_EQ(again->x, g->x);
  // The unit draws of row 0 at (0, 1) follow the seeded SplitMix64 rule.
  const auto [ux, uy] = point::jitter_units(0, 0.0, 1.0);
  // Unit draws are centred by taking off 0.5 and then scaled by the 40 px spread. A draw of 0.75,
  // for example, would move the point 10 px right, to 35.
  EXPECT_DOUBLE_EQ(g->x[0], 25 + 40 * (ux - 0.5));
  EXPECT_NE(ux, uy);
}

// Both placements bypass the plain x and y scales: polar turns x into an angle and y into a
// radius, and the globe reads x and y as longitude and latitude in degrees.
TEST(WritePoints, PolarAndGlobePlacement) {
  Layer layer;
  const DataFrame t = DataFrame{}.with_float("x", {0, 0.5, 10, 0}).with_float("y", {1, 1, 0, 2});
  const auto whole = whole_of(t);
  kiv::render::polar::Polar frame;
  frame.cx = 50;
  frame.cy = 50;
  frame.radius = 40;
  marks::Panel panel = square_panel();
  // Narrowing x to 0..1 makes that range one full turn, so x = 0.5 is half a turn. The y range
  // stays 0..2, so y = 1 lies at half of the 40 px radius, 20 px from the centre.
  panel.x_hi = 1;
  panel.polar = &frame;
  const auto g = point::dot_geometry(layer, t, whole, panel, "x", "y", {}, 4.5);
  ASSERT_TRUE(g);
  EXPECT_NEAR(g->x[0], 50, 1e-9);  // straight up at half the radius
  EXPECT_NEAR(g->y[0], 30, 1e-9);
  EXPECT_NEAR(g->x[1], 50, 1e-9);  // half a turn: straight down
  EXPECT_NEAR(g->y[1], 70, 1e-9);

  kiv::render::globe::Globe globe;
  globe.cx = 50;
  globe.cy = 50;
  globe.r = 40;
  point::Space space;
  space.globe = &globe;
  // These longitudes lie far outside the panel's 0..2 range on purpose, because on a globe that
  // range must not decide the placement.
  const DataFrame lonlat = DataFrame{}.with_float("x", {0, 180, 90}).with_float("y", {0, 0, 0});
  const auto gg = point::dot_geometry(layer, lonlat, whole_of(lonlat), square_panel(), "x", "y", space, 4.5);
  EXPECT_NEAR(gg->x[0], 50, 1e-9);
  EXPECT_TRUE(std::isnan(gg->x[1]));  // the far side
  EXPECT_NEAR(gg->x[2], 90, 1e-9);    // on the limb
  std::string out;
  // The hidden point has no position and gets no circle, leaving two of three. The other two are
  // written far to near, against their row order, so that nearer points are painted on top.
  point::write_points(out, layer, lonlat, whole_of(lonlat), square_panel(), "x", "y", space, 4.5, {});
  EXPECT_EQ(count_of(out, "<circle"), 2u);
  // The limb point (depth 0) is farther than the centre point (depth -1).
  EXPECT_LT(out.find("cx=\"90.00\""), out.find("cx=\"50.00\""));
}

// A text colour column splits the rows into one line per category, and each line is sorted by x.
// The rows of "a" come with x = 1 first but are drawn from x = 0. The last row of "b" has no y and
// is dropped from its line.
TEST(WriteLine, ColourSplitSeriesAndPalette) {
  Layer layer;
  layer.mark = Mark::Line;
  layer.encodings[Channel::Color].field = "c";
  const DataFrame t = DataFrame{}
                          .with_float("x", {1, 0, 0, 1, 2})
                          .with_float("y", {1, 0, 2, 0, std::nan("")})
                          .with_str("c", {"a", "a", "b", "b", "b"});
  const auto whole = whole_of(t);
  // "b" is left out of the map and takes a palette colour, not the default blue that unmapped
  // points and bars get in the other tests.
  const kiv::render::palette::ColorMap colors = {{"a", "#111111"}};
  std::string out;
  marks::line::write_line(out, layer, t, whole, square_panel(), "x", "y", {&colors, {}});
  EXPECT_EQ(out,
            "  <g clip-path=\"url(#c1)\">\n"
            "    <polyline points=\"0.00,100.00 50.00,50.00\" fill=\"none\" stroke=\"#111111\" stroke-width=\"2\" "
            "stroke-opacity=\"1.000\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n"
            "    <polyline points=\"0.00,0.00 50.00,100.00\" fill=\"none\" stroke=\"#f28e2b\" stroke-width=\"2\" "
            "stroke-opacity=\"1.000\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n"
            "  </g>\n");

  // A numeric colour does not split: one gradient by segments.
  const DataFrame n = DataFrame{}.with_float("x", {0, 1, 2}).with_float("y", {0, 1, 2}).with_float("c", {0, 1, 2});
  const std::vector<std::string> stops = {"#000000", "#ffffff"};
  std::string ramp;
  // Three points make two segments, each written as its own line element so that it can carry its
  // own colour from the ramp.
  marks::line::write_line(ramp, layer, n, whole_of(n), square_panel(), "x", "y", {nullptr, stops});
  EXPECT_EQ(count_of(ramp, "<line "), 2u);

  // A text y, or a missing split column: nothing, or an empty group.
  std::string none;
  // The first call adds nothing to `none`, so the comparison after the second call sees that
  // call's output alone.
  marks::line::write_line(none, layer, t, whole, square_panel(), "x", "c", {});
  EXPECT_EQ(none, "");
  layer.encodings[Channel::Group].field = "missing";
  marks::line::write_line(none, layer, t, whole, square_panel(), "x", "y", {});
  EXPECT_EQ(none, "  <g clip-path=\"url(#c1)\">\n  </g>\n");
}

// A stroke's points are placed a block of rows at a time: every point on the
// screen is written once, in x order, across the blocks' edges; a point that
// lands off every screen is left out, and a stroke left with fewer than two
// points writes nothing.
TEST(WriteLine, PointsPlacedInBlocksAreWrittenOnceInOrder) {
  Layer layer;
  layer.mark = Mark::Line;
  struct Case {
    std::size_t rows;
    std::size_t far;  // rows with an x so large it lands off every screen
    std::size_t written;
  };
  // One far row out of two leaves a single point and so no line, and one out of three leaves the
  // smallest line there is. The next three sizes lie just below, at and just above 4096, and the
  // last runs to more than twice that.
  const Case cases[] = {{2, 1, 0}, {3, 1, 2}, {4095, 0, 4095}, {4096, 0, 4096}, {4097, 0, 4097}, {10000, 3, 9997}};
  for (const Case& c : cases) {
    std::vector<double> xs;
    std::vector<double> ys;
    // Apart from the far rows, x falls from just under 2 to exactly 0 in the last row. With 3 rows
    // and 1 far, the values are 1e308, 0.667 and 0, so the line must begin with the table's last
    // row.
    for (std::size_t r = 0; r < c.rows; ++r) {
      // Rows given backwards, so the writer's order is x's, not the table's.
      xs.push_back(r < c.far ? 1e308 : 2.0 * static_cast<double>(c.rows - 1 - r) / static_cast<double>(c.rows));
      ys.push_back(1);
    }
    const DataFrame t = DataFrame{}.with_float("x", xs).with_float("y", ys);
    std::string out;
    marks::line::write_line(out, layer, t, whole_of(t), square_panel(), "x", "y", {});
    if (c.written == 0) {
      EXPECT_EQ(out, "  <g clip-path=\"url(#c1)\">\n  </g>\n") << c.rows;
      continue;
    }
    const std::size_t open = out.find("points=\"");
    ASSERT_NE(open, std::string::npos) << c.rows;
    // The 8 is the length of the searched text including its opening quote, so the cut runs from
    // the first coordinate up to the closing quote.
    const std::string points = out.substr(open + 8, out.find('"', open + 8) - open - 8);
    // Each point holds one comma, and n points are parted by n - 1 spaces. Together with the check
    // for double spaces, this shows that no point is lost, repeated or left as a gap where blocks
    // meet or a far row was dropped.
    EXPECT_EQ(count_of(points, ","), c.written) << c.rows;
    EXPECT_EQ(count_of(points, " "), c.written - 1) << c.rows;
    EXPECT_TRUE(points.starts_with("0.00,50.00 ")) << c.rows;
    EXPECT_EQ(count_of(points, "  "), 0u) << c.rows;
    // However many blocks are needed, they must all feed one element. A polyline per block would
    // break the line at the edges.
    EXPECT_EQ(count_of(out, "<polyline"), 1u) << c.rows;
  }
}

// Rows that share an x give the two ends of an interval, and the ends are joined into a lower and
// an upper line. Here the lower line is y = 0, 0 and the upper one y = 1, 2. Both carry the dash
// pattern.
TEST(WriteLine, IntervalsDrawTwoLinesAndPolarCategoriesClose) {
  Layer layer;
  layer.mark = Mark::Line;
  layer.transforms = {Transform::Range};
  layer.style.pattern = "dashed";
  const DataFrame t = DataFrame{}.with_float("x", {0, 0, 1, 1}).with_float("y", {0, 1, 0, 2});
  std::string out;
  marks::line::write_line(out, layer, t, whole_of(t), square_panel(), "x", "y", {});
  EXPECT_EQ(count_of(out, "<polyline"), 2u);
  EXPECT_NE(out.find("points=\"0.00,100.00 50.00,100.00\""), std::string::npos);
  EXPECT_NE(out.find("points=\"0.00,50.00 50.00,0.00\""), std::string::npos);
  EXPECT_EQ(count_of(out, " stroke-dasharray=\"6,4\" stroke-linejoin"), 2u);

  Layer plain;
  plain.mark = Mark::Line;
  const DataFrame c = DataFrame{}.with_str("x", {"a", "b", "c"}).with_float("y", {1, 1, 1});
  const std::vector<std::string> slots = {"a", "b", "c"};
  kiv::render::polar::Polar frame;
  frame.cx = 50;
  frame.cy = 50;
  frame.radius = 40;
  frame.categorical = true;
  marks::Panel panel = square_panel();
  panel.x_lo = 0;
  // The range ends at 3, not 2, so that three categories are a third of a turn apart. With 2 the
  // last one would fall on the first.
  panel.x_hi = 3;
  panel.x_slots = &slots;
  panel.polar = &frame;
  std::string loop;
  marks::line::write_line(loop, plain, c, whole_of(c), panel, "x", "y", {});
  // Radius 20 at 0, 120 and 240 degrees gives the three corners, and the first is repeated at the
  // end to close the loop.
  EXPECT_NE(loop.find("points=\"50.00,30.00 67.32,60.00 32.68,60.00 50.00,30.00\""), std::string::npos) << loop;
}

// Two categories on x over -0.5..1.5 in a 100 px wide panel: 40 px bars.
struct BarFixture {
  // The panels handed out point into this vector, so the fixture must outlive them.
  std::vector<std::string> slots = {"a", "b"};
  marks::Panel panel() const {
    marks::Panel p = square_panel();
    p.x_lo = -0.5;
    p.x_hi = 1.5;
    p.x_slots = &slots;
    return p;
  }
};

// The same writer is run upright, stacked and sideways, then with columns it can't use. Bar width
// depends on the places that are occupied: two places use 0.8 of a 50 px slot, and a single one
// uses 0.2 of the axis extent.
TEST(WriteBars, PlainStackedAndSideways) {
  BarFixture f;
  Layer layer;
  layer.mark = Mark::Bar;
  const DataFrame t = DataFrame{}.with_str("x", {"a", "b", "b"}).with_float("y", {1, -1, 0});
  kiv::render::pattern::FillTexture tex;
  std::string out;
  marks::bar::write_bars(out, layer, t, whole_of(t), f.panel(), "x", "y", 0, {}, tex);
  EXPECT_EQ(out,
            "  <g clip-path=\"url(#c1)\">\n"
            "    <rect x=\"5.00\" y=\"50.00\" width=\"40.00\" height=\"50.00\" fill=\"#4e79a7\" fill-opacity=\"0.820\" "
            "stroke=\"#4e79a7\" stroke-width=\"0.5\" stroke-opacity=\"0.5\"/>\n"
            "    <rect x=\"55.00\" y=\"100.00\" width=\"40.00\" height=\"50.00\" fill=\"#4e79a7\" "
            "fill-opacity=\"0.820\" stroke=\"#4e79a7\" stroke-width=\"0.5\" stroke-opacity=\"0.5\"/>\n"
            "  </g>\n");  // -1 hangs down from 0 (past the panel, where the clip cuts it); 0 has no length

  layer.transforms = {Transform::Stack};
  // With stacking, y is the top of a piece and `stack_base` its bottom. The second row runs from 1
  // to 2 and is 50 px high; if y were a length, it would reach 3.
  const DataFrame s = DataFrame{}.with_str("x", {"a", "a"}).with_float("y", {1, 2}).with_float("stack_base", {0, 1});
  std::string stacked;
  marks::bar::write_bars(stacked, layer, s, whole_of(s), f.panel(), "x", "y", 0, {}, tex);
  EXPECT_NE(stacked.find("<rect x=\"15.00\" y=\"0.00\" width=\"20.00\" height=\"50.00\""), std::string::npos);

  marks::Panel side = square_panel();
  side.sideways = true;
  side.y_lo = -0.5;
  side.y_hi = 1.5;
  side.y_slots = &f.slots;
  const DataFrame w = DataFrame{}.with_str("y", {"a"}).with_float("x", {1});
  std::string sideways;
  // Stacking is switched off because this table has no base column. The zero border must then come
  // out as no stroke at all, not as a stroke of width 0.
  layer.transforms.clear();
  layer.style.border_size = 0;
  marks::bar::write_bars(sideways, layer, w, whole_of(w), side, "x", "y", 0, {}, tex);
  // A single bar: 0.2 of the extent.
  EXPECT_NE(sideways.find("<rect x=\"0.00\" y=\"65.00\" width=\"50.00\" height=\"20.00\" fill=\"#4e79a7\" "
                          "fill-opacity=\"0.820\" stroke=\"none\"/>"),
            std::string::npos)
      << sideways;

  std::string none;
  // A text column as the value and a missing position column both write nothing, not even the
  // group.
  marks::bar::write_bars(none, layer, t, whole_of(t), f.panel(), "x", "x", 0, {}, tex);
  marks::bar::write_bars(none, layer, t, whole_of(t), f.panel(), "missing", "y", 0, {}, tex);
  EXPECT_EQ(none, "");
}

// Three bars share one slot, first side by side and then on top of each other. "w" has no mapped
// colour and falls back to the default blue.
TEST(WriteBars, DodgeOverlapAndTexturesOncePerDocument) {
  BarFixture f;
  Layer layer;
  layer.mark = Mark::Bar;
  layer.transforms = {Transform::Dodge};
  layer.encodings[Channel::Color].field = "g";
  const DataFrame t = DataFrame{}.with_str("x", {"a", "a", "a"}).with_float("y", {2, 2, 2}).with_str("g", {"u", "v", "w"});
  const kiv::render::palette::ColorMap colors = {{"u", "#111111"}, {"v", "#222222"}};
  kiv::render::pattern::FillTexture tex;
  std::string out;
  marks::bar::write_bars(out, layer, t, whole_of(t), f.panel(), "x", "y", 0, {&colors, {}}, tex);
  // Thirds of 0.2 × 100 px, offsets -1, 0, +1 thirds around the slot centre 25.
  EXPECT_NE(out.find("<rect x=\"15.00\" y=\"0.00\" width=\"6.67\" height=\"100.00\" fill=\"#111111\""), std::string::npos)
      << out;
  EXPECT_NE(out.find("<rect x=\"21.67\" y=\"0.00\" width=\"6.67\" height=\"100.00\" fill=\"#222222\""), std::string::npos);
  EXPECT_NE(out.find("<rect x=\"28.33\" y=\"0.00\" width=\"6.67\" height=\"100.00\" fill=\"#4e79a7\""), std::string::npos);

  // Not dodged: bars at one place overlap, drawn see-through with a firm outline.
  layer.transforms.clear();
  // The pattern follows the same column as the colour, so each of the three overlapping bars has
  // its own fill style.
  layer.encodings[Channel::Pattern].field = "g";
  std::string overlap;
  marks::bar::write_bars(overlap, layer, t, whole_of(t), f.panel(), "x", "y", 0, {&colors, {}}, tex);
  EXPECT_EQ(count_of(overlap, "fill-opacity=\"0.400\" stroke=\"#111111\" stroke-width=\"1.3\" stroke-opacity=\"1\""), 1u);
  EXPECT_EQ(count_of(overlap, "stroke-width=\"1.3\" stroke-opacity=\"1\""), 3u);
  EXPECT_EQ(count_of(overlap, "<defs>"), 2u);  // "v" hatch, "w" crosshatch; "u" is solid
  std::string again;
  // The same `tex` is passed again because it remembers which textures were already written. The
  // bars still refer to them, but the definitions aren't repeated.
  marks::bar::write_bars(again, layer, t, whole_of(t), f.panel(), "x", "y", 0, {&colors, {}}, tex);
  EXPECT_EQ(count_of(again, "<defs>"), 0u);  // the document already defines them
  EXPECT_EQ(count_of(again, "fill=\"url(#tex"), 2u);
}

// Stacked bars in a full-turn frame become pie slices, and a nested panel becomes outlined boxes.
TEST(WriteBars, PolarPieAndNest) {
  Layer layer;
  layer.mark = Mark::Bar;
  layer.transforms = {Transform::Stack};
  // Out of a range of 4, the first row covers 0 to 1 and the second 1 to 3. The slices therefore
  // run from the top to the right and from the right to the left, and the last quarter stays
  // empty.
  const DataFrame t = DataFrame{}.with_float("y", {1, 3}).with_float("stack_base", {0, 1});
  kiv::render::polar::Polar frame;
  frame.cx = 50;
  frame.cy = 50;
  frame.radius = 40;
  frame.full_turn = true;
  marks::Panel panel = square_panel();
  panel.y_hi = 4;  // slices of a quarter and a half turn
  panel.polar = &frame;
  kiv::render::pattern::FillTexture tex;
  std::string out;
  marks::bar::write_bars(out, layer, t, whole_of(t), panel, "", "y", 0, {}, tex);
  EXPECT_EQ(count_of(out, "<path d=\"M 50.00 10.00 A 40.00 40.00 0 0 1 90.00 50.00 L 50.00 50.00 Z\""), 1u) << out;
  EXPECT_EQ(count_of(out, "<path d=\"M 90.00 50.00 A 40.00 40.00 0 0 1 10.00 50.00 L 50.00 50.00 Z\""), 1u) << out;

  Layer nest;
  nest.mark = Mark::Bar;
  const DataFrame n = DataFrame{}.with_float("x", {0, 0, 1}).with_float("y", {1, 1, 2});
  marks::Panel np = square_panel();
  np.nest = true;
  std::string boxes;
  marks::bar::write_bars(boxes, nest, n, whole_of(n), np, "x", "y", 0, {}, tex);
  // The thin outlines and the heavier unfilled frames share a colour, so they are told apart by
  // width: three boxes for three rows, plus the frames around them.
  EXPECT_EQ(count_of(boxes, "stroke=\"#f5f5f8\" stroke-width=\"1\" stroke-opacity=\"1\""), 3u);
  EXPECT_EQ(count_of(boxes, "fill=\"none\" stroke=\"#f5f5f8\" stroke-width=\"3\"/>"), 2u);  // two levels
}

}  // namespace marks_writers_test
