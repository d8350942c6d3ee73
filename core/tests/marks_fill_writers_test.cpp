// The step, area, ribbon and flow writers on small hand-made tables and
// panels whose pixel mapping is easy to follow by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "render/marks/area.h"
#include "render/marks/flow.h"
#include "render/marks/ribbon.h"
#include "render/marks/step.h"
#include "render/palette.h"
#include "render/pattern.h"
#include "marks_fixture.h"

namespace marks_fill_writers_test {

using marks_fixture::whole_of;
using marks_fixture::count_of;

namespace marks = kiv::render::marks;
using kiv::data::DataFrame;
using kiv::ir::Channel;
using kiv::ir::Layer;
using kiv::ir::Mark;
using kiv::ir::Transform;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A 100 px tall panel at the origin, `width` px wide, over the given ranges.
marks::Panel panel_of(double width, double x_lo, double x_hi, double y_lo, double y_hi) {
  marks::Panel p;
  p.right = width;
  p.bottom = 100;
  p.x_lo = x_lo;
  p.x_hi = x_hi;
  p.y_lo = y_lo;
  p.y_hi = y_hi;
  p.clip_id = "c1";
  return p;
}

// A polar frame centred in a 100 px square, radius 40, starting at the top.
kiv::render::polar::Polar polar_frame(bool categorical) {
  kiv::render::polar::Polar f;
  f.cx = 50;
  f.cy = 50;
  f.radius = 40;
  f.categorical = categorical;
  return f;
}

const std::string kGroupStart = "  <g clip-path=\"url(#c1)\">\n";
const std::string kGroupEnd = "  </g>\n";
const std::string kStepStroke =
    "fill=\"none\" stroke-width=\"1.5\" stroke-opacity=\"1.000\" stroke-linejoin=\"miter\" stroke-linecap=\"butt\"/>\n";

std::string step_of(const Layer& layer, const DataFrame& t, const marks::Panel& panel, double base = 0,
                    const marks::Paint& paint = {}) {
  std::string out;
  marks::step::write_step(out, layer, t, whole_of(t), panel, "x", "y", base, paint);
  return out;
}

TEST(WriteStep, HoldsEachValueUntilTheNextRow) {
  Layer layer;
  layer.mark = Mark::Step;
  // The NaN row is left out and the step drawn across it; equal x keep
  // their table order.
  const DataFrame t = DataFrame{}.with_float("x", {4, 1, 3, 2, 4}).with_float("y", {6, 5, kNaN, 7, 8});
  EXPECT_EQ(step_of(layer, t, panel_of(100, 0, 4, 0, 8)),
            kGroupStart +
                "    <polyline points=\"25.00,37.50 50.00,37.50 50.00,12.50 100.00,12.50 100.00,25.00 100.00,25.00 "
                "100.00,0.00\" stroke=\"#4e79a7\" " +
                kStepStroke + kGroupEnd);

  // With an interval transform the even and the odd rows are two steps.
  layer.transforms = {Transform::Range};
  layer.style.pattern = "dashed";
  const DataFrame pairs = DataFrame{}.with_float("x", {0, 0, 1, 1}).with_float("y", {0, 1, 0, 2});
  const std::string two = step_of(layer, pairs, panel_of(100, 0, 2, 0, 2));
  EXPECT_NE(two.find("points=\"0.00,100.00 50.00,100.00 50.00,100.00\" stroke=\"#4e79a7\" stroke-dasharray=\"6,4\" "),
            std::string::npos)
      << two;
  EXPECT_NE(two.find("points=\"0.00,50.00 50.00,50.00 50.00,0.00\""), std::string::npos) << two;
}

TEST(WriteStep, BinnedLayersOutlineEveryBinFromTheBase) {
  struct Case {
    const char* what;
    std::vector<double> x;
    double y_lo;
    double base;
    std::string points;
  };
  // x over 0..6 in 120 px: 20 px a unit. Values 2, 4, 3.
  const Case cases[] = {
      {"equal gaps", {1, 3, 5}, 0, 0,
       "0.00,100.00 0.00,50.00 40.00,50.00 40.00,0.00 80.00,0.00 80.00,25.00 120.00,25.00 120.00,100.00"},
      // The first half gap serves every bin; neighbouring flats meet slanted.
      {"unequal gaps", {1, 3, 4}, 0, 0,
       "0.00,100.00 0.00,50.00 40.00,50.00 40.00,0.00 80.00,0.00 60.00,25.00 100.00,25.00 100.00,100.00"},
      // A range without 0 clamps the base to its nearer end, as does a log
      // axis' minus infinity.
      {"base below the range", {1, 3, 5}, 1, 0,
       "0.00,100.00 0.00,66.67 40.00,66.67 40.00,0.00 80.00,0.00 80.00,33.33 120.00,33.33 120.00,100.00"},
      {"log axis", {1, 3, 5}, 1, -kInf,
       "0.00,100.00 0.00,66.67 40.00,66.67 40.00,0.00 80.00,0.00 80.00,33.33 120.00,33.33 120.00,100.00"},
  };
  Layer layer;
  layer.mark = Mark::Step;
  layer.transforms = {Transform::Bin};
  for (const Case& c : cases) {
    const DataFrame t = DataFrame{}.with_float("x", c.x).with_float("y", {2, 4, 3});
    EXPECT_EQ(step_of(layer, t, panel_of(120, 0, 6, c.y_lo, 4), c.base),
              kGroupStart + "    <polyline points=\"" + c.points + "\" stroke=\"#4e79a7\" " + kStepStroke + kGroupEnd)
        << c.what;
  }
}

TEST(WriteStep, PolarStepsRunAlongArcsAndCloseOnCategories) {
  Layer layer;
  layer.mark = Mark::Step;
  // A constant series on a categorical angle axis is a circle.
  const auto cat = polar_frame(true);
  marks::Panel panel = panel_of(100, 0, 3, 0, 2);
  panel.polar = &cat;
  const DataFrame ring = DataFrame{}.with_float("x", {0, 1, 2}).with_float("y", {1, 1, 1});
  EXPECT_EQ(step_of(layer, ring, panel),
            kGroupStart +
                "    <path d=\"M 50.00 30.00 A 20.00 20.00 0 0 1 67.32 60.00 A 20.00 20.00 0 0 1 32.68 60.00 "
                "A 20.00 20.00 0 0 1 50.00 30.00 Z\" stroke=\"#4e79a7\" " +
                kStepStroke + kGroupEnd);

  // Risers are radial lines; a numeric angle axis does not close.
  const auto open = polar_frame(false);
  panel.polar = &open;
  panel.x_hi = 4;
  const DataFrame rise = DataFrame{}.with_float("x", {0, 1}).with_float("y", {1, 2});
  EXPECT_EQ(step_of(layer, rise, panel),
            kGroupStart + "    <path d=\"M 50.00 30.00 A 20.00 20.00 0 0 1 70.00 50.00 L 90.00 50.00 \" stroke=\"#4e79a7\" " +
                kStepStroke + kGroupEnd);

  // A numeric colour: one path per colour run, the dash running on across
  // them (the quarter arc at radius 20 is 31.42 px long).
  layer.encodings[Channel::Color].field = "c";
  layer.style.pattern = "dashed";
  const DataFrame ramped = DataFrame{}.with_float("x", {0, 1}).with_float("y", {1, 2}).with_float("c", {0, 2});
  const std::vector<std::string> stops = {"#000000", "#ffffff"};
  const std::string runs = step_of(layer, ramped, panel, 0, {nullptr, stops});
  const std::string dash = " stroke-dasharray=\"6,4\"";
  EXPECT_EQ(runs, kGroupStart + "    <path d=\"M 50.00 30.00 A 20.00 20.00 0 0 1 70.00 50.00 \" stroke=\"" +
                      kiv::render::palette::ramp_at(stops, 0) + "\"" + dash + " stroke-dashoffset=\"0.00\" " +
                      kStepStroke + "    <path d=\"M 70.00 50.00 L 90.00 50.00 \" stroke=\"" +
                      kiv::render::palette::ramp_at(stops, 0.5) + "\"" + dash + " stroke-dashoffset=\"31.42\" " +
                      kStepStroke + kGroupEnd);
}

TEST(WriteStep, WritesNothingWithoutUsableInput) {
  Layer layer;
  layer.mark = Mark::Step;
  const DataFrame t = DataFrame{}.with_float("x", {1, 2}).with_float("y", {1, 2}).with_str("s", {"a", "b"});
  EXPECT_EQ(step_of(layer, t, panel_of(100, 0, 4, 0, 4)).substr(0, kGroupStart.size()), kGroupStart);
  std::string out;
  marks::step::write_step(out, layer, t, whole_of(t), panel_of(100, 0, 4, 0, 4), "x", "s", 0, {});  // text y
  marks::step::write_step(out, layer, t, whole_of(t), panel_of(100, 0, 4, 4, 0), "x", "y", 0, {});  // unordered
  marks::step::write_step(out, layer, t, whole_of(t), panel_of(100, 0, 4, kNaN, 4), "x", "y", 0, {});
  EXPECT_EQ(out, "");
  // One row passes the preparation and draws nothing.
  const DataFrame one = DataFrame{}.with_float("x", {1}).with_float("y", {1});
  EXPECT_EQ(step_of(layer, one, panel_of(100, 0, 4, 0, 4)), kGroupStart + kGroupEnd);
}

std::string area_of(const Layer& layer, const DataFrame& t, const marks::Panel& panel,
                    kiv::render::pattern::FillTexture& textures, double base = 0, const marks::Paint& paint = {}) {
  std::string out;
  marks::area::write_area(out, layer, t, whole_of(t), panel, "x", "y", base, paint, textures);
  return out;
}

TEST(WriteArea, LowerEdgeIsTheBaseTheStackedFootOrTheCentre) {
  kiv::render::pattern::FillTexture tex;
  Layer layer;
  layer.mark = Mark::Area;
  // x over 0..4 and y over 0..4 in 100 px: 25 px a unit.
  const DataFrame t = DataFrame{}.with_float("x", {3, 1, 2, 2.5}).with_float("y", {2, 1, 3, kNaN});
  EXPECT_EQ(area_of(layer, t, panel_of(100, 0, 4, 0, 4), tex),
            kGroupStart +
                "    <polygon points=\"25.00,75.00 50.00,25.00 75.00,50.00 75.00,100.00 25.00,100.00\" "
                "fill=\"#4e79a7\" fill-opacity=\"0.820\"/>\n" +
                kGroupEnd);

  // Stacked: each series' lower edge walks back through its rows' feet.
  Layer stacked = layer;
  stacked.transforms = {Transform::Stack};
  stacked.encodings[Channel::Color].field = "c";
  const DataFrame s = DataFrame{}
                          .with_float("x", {1, 2, 1, 2})
                          .with_float("y", {1, 2, 3, 5})
                          .with_float("stack_base", {0, 0, 1, 2})
                          .with_str("c", {"a", "a", "b", "b"});
  EXPECT_EQ(area_of(stacked, s, panel_of(100, 0, 4, 0, 8), tex),
            kGroupStart +
                "    <polygon points=\"25.00,87.50 50.00,75.00 50.00,100.00 25.00,100.00 \" fill=\"#4e79a7\" "
                "fill-opacity=\"0.820\"/>\n"
                "    <polygon points=\"25.00,62.50 50.00,37.50 50.00,75.00 25.00,87.50 \" fill=\"#f28e2b\" "
                "fill-opacity=\"0.820\"/>\n" +
                kGroupEnd);

  // Polar: the lower edge runs back at the base's radius, here the centre;
  // on categories the first row closes both edges.
  for (const bool categorical : {false, true}) {
    const auto frame = polar_frame(categorical);
    marks::Panel panel = panel_of(100, 0, 4, 0, 2);
    panel.polar = &frame;
    const DataFrame p = DataFrame{}.with_float("x", {0, 1}).with_float("y", {1, 2});
    const std::string points = categorical ? "50.00,30.00 90.00,50.00 50.00,30.00 50.00,50.00 50.00,50.00 50.00,50.00 "
                                           : "50.00,30.00 90.00,50.00 50.00,50.00 50.00,50.00 ";
    EXPECT_EQ(area_of(layer, p, panel, tex),
              kGroupStart + "    <polygon points=\"" + points + "\" fill=\"#4e79a7\" fill-opacity=\"0.820\"/>\n" +
                  kGroupEnd)
        << categorical;
  }
}

TEST(WriteArea, ColoursTexturesAndWhatIsNotDrawn) {
  kiv::render::pattern::FillTexture tex;
  Layer layer;
  layer.mark = Mark::Area;
  layer.style.pattern = "crosshatch";
  layer.style.color = "tomato";
  layer.style.opacity = 0.5;
  const DataFrame t = DataFrame{}.with_float("x", {1, 2, 3}).with_float("y", {1, 3, 2}).with_float("n", {1, 2, 3});
  const std::string first = area_of(layer, t, panel_of(100, 0, 4, 0, 4), tex);
  EXPECT_EQ(count_of(first, "<defs><pattern id=\"tex"), 1u);
  EXPECT_EQ(count_of(first, "stroke=\"tomato\""), 1u);
  EXPECT_EQ(count_of(first, ")\" fill-opacity=\"0.500\"/>"), 1u);
  // The document defines each texture once.
  const std::string second = area_of(layer, t, panel_of(100, 0, 4, 0, 4), tex);
  EXPECT_EQ(count_of(second, "<defs>"), 0u);
  EXPECT_EQ(count_of(second, "fill=\"url(#tex"), 1u);

  // A colour bound to numbers splits nothing: the group stays empty.
  Layer numeric;
  numeric.mark = Mark::Area;
  numeric.encodings[Channel::Color].field = "n";
  EXPECT_EQ(area_of(numeric, t, panel_of(100, 0, 4, 0, 4), tex), kGroupStart + kGroupEnd);
  // A colour map names a series' colour; the palette serves the rest.
  Layer split;
  split.mark = Mark::Area;
  split.encodings[Channel::Color].field = "c";
  const DataFrame two = DataFrame{}
                            .with_float("x", {1, 2, 1, 2, 3})
                            .with_float("y", {1, 1, 2, 2, kNaN})
                            .with_str("c", {"p", "p", "q", "q", "r"});
  const kiv::render::palette::ColorMap colors = {{"q", "#123456"}};
  const std::string coloured = area_of(split, two, panel_of(100, 0, 4, 0, 4), tex, 0, {&colors, {}});
  EXPECT_EQ(count_of(coloured, "fill=\"#4e79a7\""), 1u);
  EXPECT_EQ(count_of(coloured, "fill=\"#123456\""), 1u);
  EXPECT_EQ(count_of(coloured, "<polygon"), 2u);  // "r" has no finite row

  // No group at all: a text y, one row, an unordered y range.
  std::string none;
  marks::area::write_area(none, layer, t, whole_of(t), panel_of(100, 0, 4, 0, 4), "x", "c", 0, {}, tex);
  marks::area::write_area(none, layer, t, whole_of(t), panel_of(100, 0, 4, 4, 0), "x", "y", 0, {}, tex);
  const DataFrame one = DataFrame{}.with_float("x", {1}).with_float("y", {1});
  marks::area::write_area(none, layer, one, whole_of(one), panel_of(100, 0, 4, 0, 4), "x", "y", 0, {}, tex);
  EXPECT_EQ(none, "");
}

std::string ribbon_of(const Layer& layer, const DataFrame& t, const marks::Panel& panel, const marks::Paint& paint = {}) {
  kiv::render::pattern::FillTexture tex;
  std::string out;
  marks::ribbon::write_ribbon(out, layer, t, whole_of(t), panel, "x", "y", paint, tex);
  return out;
}

TEST(WriteRibbon, PairsAreCutInTableOrderThenSortedByX) {
  Layer layer;
  layer.mark = Mark::Ribbon;
  // Pairs (2: 1..2), (1: 0..3), a pair with a NaN, and a trailing single row.
  const DataFrame t = DataFrame{}.with_float("x", {2, 2, 1, 1, 3, 3, 4}).with_float("y", {1, 2, 0, 3, kNaN, 1, 9});
  EXPECT_EQ(ribbon_of(layer, t, panel_of(100, 0, 4, 0, 4)),
            kGroupStart +
                "    <polygon points=\"25.00,25.00 50.00,50.00 50.00,75.00 25.00,100.00 \" fill=\"#4e79a7\" "
                "fill-opacity=\"0.820\"/>\n" +
                kGroupEnd);
  // One cross-section left: the band is not drawn.
  const DataFrame thin = DataFrame{}.with_float("x", {1, 1, 2, 2}).with_float("y", {0, 1, kNaN, 1});
  EXPECT_EQ(ribbon_of(layer, thin, panel_of(100, 0, 4, 0, 4)), kGroupStart + kGroupEnd);
}

TEST(WriteRibbon, OverlappingSeriesAreSeeThrough) {
  struct Case {
    const char* what;
    std::vector<std::string> series;
    std::optional<double> opacity;
    std::string fragment;
    std::size_t count;
  };
  const Case cases[] = {
      {"one series", {"p", "p", "p", "p", "p", "p", "p", "p"}, std::nullopt, "fill=\"#4e79a7\" fill-opacity=\"0.820\"", 1},
      {"two series", {"p", "p", "p", "p", "q", "q", "q", "q"}, std::nullopt, "fill-opacity=\"0.400\"", 2},
      {"stated opacity", {"p", "p", "p", "p", "q", "q", "q", "q"}, 0.7, "fill-opacity=\"0.700\"", 2},
  };
  Layer layer;
  layer.mark = Mark::Ribbon;
  layer.encodings[Channel::Color].field = "c";
  for (const Case& c : cases) {
    layer.style.opacity = c.opacity;
    const DataFrame t = DataFrame{}
                            .with_float("x", {0, 0, 1, 1, 0, 0, 1, 1})
                            .with_float("y", {0, 1, 0, 1, 2, 3, 2, 3})
                            .with_str("c", c.series);
    const std::string out = ribbon_of(layer, t, panel_of(100, 0, 4, 0, 4));
    EXPECT_EQ(count_of(out, c.fragment), c.count) << c.what << "\n" << out;
    EXPECT_EQ(count_of(out, "<polygon"), c.count) << c.what;
  }
  // Two series take the palette in order.
  layer.style.opacity.reset();
  const DataFrame t = DataFrame{}
                          .with_float("x", {0, 0, 1, 1, 0, 0, 1, 1})
                          .with_float("y", {0, 1, 0, 1, 2, 3, 2, 3})
                          .with_str("c", {"p", "p", "p", "p", "q", "q", "q", "q"});
  const std::string out = ribbon_of(layer, t, panel_of(100, 0, 4, 0, 4));
  EXPECT_LT(out.find("fill=\"#4e79a7\" fill-opacity=\"0.400\""), out.find("fill=\"#f28e2b\" fill-opacity=\"0.400\""));
}

// Two stages "a" and "b" over -0.5..1.5 in 100 px (50 px a slot), values
// over 0..5 (20 px a unit).
struct FlowFixture {
  std::vector<std::string> slots = {"a", "b"};
  marks::Panel panel() const {
    marks::Panel p = panel_of(100, -0.5, 1.5, 0, 5);
    p.x_slots = &slots;
    return p;
  }
};

TEST(WriteFlow, NodesStackWithoutGapsAtTheirStageSlots) {
  FlowFixture f;
  Layer layer;
  layer.mark = Mark::Zone;
  layer.transforms = {Transform::Flow};
  layer.encodings[Channel::Color].field = "stage";  // not read: nodes share one colour
  const DataFrame t = DataFrame{}
                          .with_str("stage", {"a", "a", "b", "elsewhere"})
                          .with_float("cell_lower", {0, 2, 0, 0})
                          .with_float("cell_upper", {2, 5, 5, 1});
  std::string out;
  marks::flow::write_flow_nodes(out, layer, t, f.panel());
  EXPECT_EQ(out, kGroupStart +
                     "    <rect x=\"22.25\" y=\"60.00\" width=\"5.50\" height=\"40.00\" fill=\"#4e79a7\" "
                     "fill-opacity=\"1.000\" stroke=\"none\"/>\n"
                     "    <rect x=\"22.25\" y=\"0.00\" width=\"5.50\" height=\"60.00\" fill=\"#4e79a7\" "
                     "fill-opacity=\"1.000\" stroke=\"none\"/>\n"
                     "    <rect x=\"72.25\" y=\"0.00\" width=\"5.50\" height=\"100.00\" fill=\"#4e79a7\" "
                     "fill-opacity=\"1.000\" stroke=\"none\"/>\n" +
                     kGroupEnd);

  // A fixed colour and outline; no group without the columns or the slots.
  layer.style.color = "a&b";
  layer.style.border_color = "#000";
  std::string styled;
  marks::flow::write_flow_nodes(styled, layer, t, f.panel());
  EXPECT_EQ(count_of(styled, "fill=\"a&amp;b\" fill-opacity=\"1.000\" stroke=\"#000\" stroke-width=\"1.00\"/>"), 3u);
  std::string none;
  marks::flow::write_flow_nodes(none, layer, t, panel_of(100, -0.5, 1.5, 0, 5));
  marks::flow::write_flow_nodes(none, layer, DataFrame{}.with_str("stage", {"a"}), f.panel());
  EXPECT_EQ(none, "");
}

TEST(WriteFlow, BandsCurveBetweenFacingNodeEdges) {
  FlowFixture f;
  Layer layer;
  layer.mark = Mark::Ribbon;
  layer.transforms = {Transform::Flow};
  layer.encodings[Channel::Color].field = "g";
  const DataFrame t = DataFrame{}
                          .with_str("path", {"p0", "p0", "p1", "p1", "p2"})
                          .with_str("stage", {"a", "b", "a", "b", "a"})
                          .with_float("cell_lower", {0, 0, 2, 1, 0})
                          .with_float("cell_upper", {2, 1, 5, 5, 1})
                          .with_str("g", {"x", "x", "y", "y", "x"});
  const kiv::render::palette::ColorMap colors = {{"y", "#123456"}};
  kiv::render::pattern::FillTexture tex;
  std::string out;
  marks::flow::write_flow_bands(out, layer, t, whole_of(t), f.panel(), {&colors, {}}, tex);
  // Rows of different paths side by side never make a band; "p2" has one
  // stage only. Colours follow the map, else the default colour.
  EXPECT_EQ(out, kGroupStart +
                     "    <path d=\"M 27.75,60.00 C 50.00,60.00 50.00,80.00 72.25,80.00 L 72.25,100.00 C 50.00,100.00 "
                     "50.00,100.00 27.75,100.00 Z\" fill=\"#4e79a7\" fill-opacity=\"0.450\"/>\n"
                     "    <path d=\"M 27.75,0.00 C 50.00,0.00 50.00,0.00 72.25,0.00 L 72.25,80.00 C 50.00,80.00 "
                     "50.00,60.00 27.75,60.00 Z\" fill=\"#123456\" fill-opacity=\"0.450\"/>\n" +
                     kGroupEnd);

  // One row: the group alone. A stage outside the slots: no band.
  std::string one;
  const DataFrame single = DataFrame{}
                               .with_str("path", {"p0"})
                               .with_str("stage", {"a"})
                               .with_float("cell_lower", {0})
                               .with_float("cell_upper", {1});
  marks::flow::write_flow_bands(one, layer, single, whole_of(single), f.panel(), {}, tex);
  EXPECT_EQ(one, kGroupStart + kGroupEnd);
  const std::vector<std::string> only_a = {"a"};
  marks::Panel narrow = f.panel();
  narrow.x_slots = &only_a;
  std::string missing;
  marks::flow::write_flow_bands(missing, layer, t, whole_of(t), narrow, {}, tex);
  EXPECT_EQ(missing, kGroupStart + kGroupEnd);
}

}  // namespace marks_fill_writers_test
