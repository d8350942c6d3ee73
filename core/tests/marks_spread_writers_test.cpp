// The interval, box and violin writers on small hand-made tables and panels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/marks/box.h"
#include "render/marks/interval.h"
#include "render/marks/violin.h"
#include "render/palette.h"
#include "marks_fixture.h"

namespace marks_spread_writers_test {

using marks_fixture::square_panel;
using marks_fixture::whole_of;
using marks_fixture::count_of;

namespace marks = kiv::render::marks;
using kiv::data::DataFrame;
using kiv::ir::Channel;
using kiv::ir::Layer;
using kiv::ir::Mark;
using kiv::ir::Transform;

// A NaN stands for a value a row does not have: an interval end in the first test, a centre with
// no dot, and the quartiles of an outlier row in the box tables.
const double kNaN = std::nan("");

// The element kinds of a document part in order ("line", "rect", ...).
std::vector<std::string> kinds_of(const std::string& s) {
  // Drawn elements are indented by four spaces and the clip group's own tags by two, so searching
  // for four spaces and a "<" passes over the group. The name runs from there to the next space: "
  // <rect x=" gives "rect".
  std::vector<std::string> out;
  for (std::size_t at = s.find("    <"); at != std::string::npos; at = s.find("    <", at + 1)) {
    const std::size_t end = s.find(' ', at + 5);
    out.push_back(s.substr(at + 5, end - at - 5));
  }
  return out;
}

// The tail of a solid stroke in the default style. It starts with a space so that it can follow
// the closing quote of y2 directly. A dashed stroke cannot use it, because the dash pattern stands
// between the opacity and the line cap.
const std::string kStroke = R"( stroke="#4e79a7" stroke-width="1.5" stroke-opacity="1.000" stroke-linecap="round"/>)";

// Rows are taken two by two as the ends of one interval: 0 and 1, 2 and 3, 4 and 5. The second
// pair goes undrawn although its centre is finite, and the third is drawn without a dot because
// its centre is NaN.
TEST(WriteInterval, PairsCapsAndCentresInAFlatPanel) {
  Layer layer;
  // Pair 2 has no lower end; the seventh row has no partner.
  const DataFrame t = DataFrame{}
                          .with_float("x", {0, 0, 1, 1, 2, 2, 2})
                          .with_float("y", {0.5, 1.5, kNaN, 1, 0, 2, 1})
                          .with_float("center", {1, 1, 0, 0, kNaN, kNaN, 0});
  std::string out;
  // The 4.5 comes back as the dot's radius, r="4.50". It has no effect on the caps, which reach 4
  // px to each side.
  marks::interval::write_interval(out, layer, t, whole_of(t), square_panel(), "x", "y", 4.5, {});
  // The panel maps 0..2 to 100 px on both axes with y pointing up, so y = 0.5 lands at 75 and 1.5
  // at 25. The order within an interval is stroke, cap at the first end, cap at the second end,
  // then the dot. The first cap starts at -4.00, outside the panel, and is left to the clip path.
  EXPECT_EQ(out, "  <g clip-path=\"url(#c1)\">\n"
                 "    <line x1=\"0.00\" y1=\"75.00\" x2=\"0.00\" y2=\"25.00\"" + kStroke + "\n"
                 "    <line x1=\"-4.00\" y1=\"75.00\" x2=\"4.00\" y2=\"75.00\"" + kStroke + "\n"
                 "    <line x1=\"-4.00\" y1=\"25.00\" x2=\"4.00\" y2=\"25.00\"" + kStroke + "\n"
                 "    <circle cx=\"0.00\" cy=\"50.00\" r=\"4.50\" fill=\"#4e79a7\" fill-opacity=\"1.000\"/>\n"
                 "    <line x1=\"100.00\" y1=\"100.00\" x2=\"100.00\" y2=\"0.00\"" + kStroke + "\n"
                 "    <line x1=\"96.00\" y1=\"100.00\" x2=\"104.00\" y2=\"100.00\"" + kStroke + "\n"
                 "    <line x1=\"96.00\" y1=\"0.00\" x2=\"104.00\" y2=\"0.00\"" + kStroke + "\n"
                 "  </g>\n");
}

// The calls append to one string, so a single check at the end covers them together. An empty
// result also means that no clip group was opened for a layer with nothing to draw.
TEST(WriteInterval, NothingWithoutPositionsOrAPair) {
  Layer layer;
  const DataFrame t = DataFrame{}.with_float("x", {0, 1, 2}).with_float("y", {1, 1, 1}).with_str("k", {"a", "b", "c"});
  const DataFrame one = DataFrame{}.with_float("x", {0}).with_float("y", {1});
  std::string out;
  marks::interval::write_interval(out, layer, t, whole_of(t), square_panel(), "x", "missing", 4.5, {});
  marks::interval::write_interval(out, layer, t, whole_of(t), square_panel(), "k", "y", 4.5, {});  // no slots
  // A single row has no partner, so there is no interval even though both fields exist and are
  // finite.
  marks::interval::write_interval(out, layer, one, whole_of(one), square_panel(), "x", "y", 4.5, {});
  EXPECT_EQ(out, "");
}

TEST(WriteInterval, DodgedIntervalsSitSideBySideWithShorterCaps) {
  Layer layer;
  // Dodge splits a slot among the categories of the colour field, so both this transform and the
  // encoding below are needed to get sub-groups.
  layer.transforms = {Transform::Dodge};
  layer.encodings[Channel::Color].field = "k";
  const DataFrame t = DataFrame{}
                          .with_str("x", {"a", "a", "a", "a", "b", "b", "b", "b"})
                          .with_str("k", {"p", "p", "q", "q", "p", "p", "q", "q"})
                          .with_float("y", {0, 2, 0, 2, 0, 2, 0, 2});
  const std::vector<std::string> slots = {"a", "b"};
  const kiv::render::palette::ColorMap colors = {{"p", "#111111"}, {"q", "#222222"}};
  // A narrow panel: slots 10 px apart, bars 8 px thick, 4 px per sub-group.
  marks::Panel panel = square_panel();
  // 20 px over the range -0.5..1.5 put slot a at 5 px and slot b at 15 px. The two sub-groups of 4
  // px then lie 2 px to either side: 3 and 7 for a, 13 and 17 for b.
  panel.right = 20;
  panel.x_lo = -0.5;
  panel.x_hi = 1.5;
  panel.x_slots = &slots;
  std::string out;
  marks::interval::write_interval(out, layer, t, whole_of(t), panel, "x", "y", 4.5, {&colors, {}});
  // Centres 3, 7, 13, 17; caps of half-length 0.4 × 8 / 2 = 1.6.
  EXPECT_NE(out.find(R"(<line x1="3.00" y1="100.00" x2="3.00" y2="0.00" stroke="#111111")"), std::string::npos) << out;
  // The cap runs from 3 - 1.6 to 3 + 1.6. The usual 4 px half-length would reach over the
  // neighbouring interval at 7, which is why caps shrink with the bar.
  EXPECT_NE(out.find(R"(<line x1="1.40" y1="100.00" x2="4.60" y2="100.00" stroke="#111111")"), std::string::npos);
  EXPECT_NE(out.find(R"(<line x1="7.00" y1="100.00" x2="7.00" y2="0.00" stroke="#222222")"), std::string::npos);
  EXPECT_NE(out.find(R"(<line x1="13.00" y1="100.00" x2="13.00" y2="0.00" stroke="#111111")"), std::string::npos);
  EXPECT_NE(out.find(R"(<line x1="15.40" y1="0.00" x2="18.60" y2="0.00" stroke="#222222")"), std::string::npos);
  // Four intervals with one stroke and two caps each give twelve lines.
  EXPECT_EQ(count_of(out, "<line"), 12u);
}

TEST(WriteInterval, SidewaysWithoutCapsOrDotsAndDashedByPattern) {
  Layer layer;
  layer.style.caps = false;
  // The table has a finite centre for each row, so the missing dots in the result come from this
  // switch and not from the data.
  layer.style.center = false;
  layer.encodings[Channel::Pattern].field = "k";
  const DataFrame t = DataFrame{}
                          .with_float("x", {0.5, 1.5, 0, 2})
                          .with_float("y", {1, 1, 2, 2})
                          .with_float("center", {1, 1, 1, 1})
                          .with_str("k", {"u", "u", "v", "v"});
  const auto whole = whole_of(t);
  marks::Panel panel = square_panel();
  // Sideways, the two rows of a pair share their y and differ in x. The field names keep their
  // order in the call: the first is still the horizontal one.
  panel.sideways = true;
  std::string out;
  marks::interval::write_interval(out, layer, t, whole, panel, "x", "y", 4.5, {});
  // The first pair runs from x = 0.5 to 1.5, that is 25 to 75 px, at y = 1. Pattern categories
  // take their dashes in order of appearance: u is solid and v gets 6,4.
  EXPECT_EQ(out, "  <g clip-path=\"url(#c1)\">\n"
                 "    <line x1=\"25.00\" y1=\"50.00\" x2=\"75.00\" y2=\"50.00\"" + kStroke + "\n"
                 "    <line x1=\"0.00\" y1=\"0.00\" x2=\"100.00\" y2=\"0.00\" stroke=\"#4e79a7\" stroke-width=\"1.5\" "
                 "stroke-opacity=\"1.000\" stroke-dasharray=\"6,4\" stroke-linecap=\"round\"/>\n"
                 "  </g>\n");
}

TEST(WriteInterval, PolarCapsKeepTheFlatLengthAndShrinkToAPointAtTheCentre) {
  Layer layer;
  const DataFrame t = DataFrame{}.with_float("x", {0, 0}).with_float("y", {0, 2});
  // The panel's x range of 0..2 becomes a full turn, clockwise from the top, and y = 2 becomes the
  // rim, so one unit of y is 20 px of radius. The panel keeps just the address of this frame,
  // which therefore has to outlive the calls.
  kiv::render::polar::Polar frame;
  frame.cx = 50;
  frame.cy = 50;
  frame.radius = 40;
  marks::Panel panel = square_panel();
  panel.polar = &frame;
  std::string out;
  marks::interval::write_interval(out, layer, t, whole_of(t), panel, "x", "y", 4.5, {});
  // A radial stroke from the centre to the rim at the top.
  EXPECT_NE(out.find(R"(<path d="M 50.00 50.00 L 50.00 10.00 " fill="none")"), std::string::npos) << out;
  // The cap at the centre is a single point.
  EXPECT_NE(out.find(R"(<path d="M 50.00 50.00 L 50.00 50.00 " fill="none")"), std::string::npos);
  // The cap at the rim is an arc 8 px long: 0.1 rad either side of the top.
  EXPECT_NE(out.find(R"(<path d="M 46.01 10.20 A 40.00 40.00 0 0 1 53.99 10.20 " fill="none")"), std::string::npos);

  // Sideways the stroke runs along a ring and the caps are radial.
  panel.sideways = true;
  // Both ends lie at y = 1, a radius of 20 px. x = 0 is the top of the ring and x = 1 is half a
  // turn further on, so the stroke is the right half of the ring, from (50, 30) to (50, 70).
  const DataFrame s = DataFrame{}.with_float("x", {0, 1}).with_float("y", {1, 1});
  out.clear();
  marks::interval::write_interval(out, layer, s, whole_of(s), panel, "x", "y", 4.5, {});
  EXPECT_NE(out.find(R"(<path d="M 50.00 30.00 A 20.00 20.00 0 0 1 50.00 70.00 " fill="none")"), std::string::npos)
      << out;
  // The cap at the top of the ring goes from radius 16 to radius 24, the same 4 px to either side
  // as in a flat panel.
  EXPECT_NE(out.find(R"(<path d="M 50.00 34.00 L 50.00 26.00 " fill="none")"), std::string::npos);
}

// Two boxes over 0.5 and 1.5 and an outlier of the first one after them.
DataFrame two_boxes() {
  // Two successive rows hold the whisker ends of a box and repeat its quartiles and median. The
  // last row has NaN in those columns, which marks it as an outlier. In the second box the median
  // equals the upper quartile, so its line falls on the box's edge.
  return DataFrame{}
      .with_float("x", {0.5, 0.5, 1.5, 1.5, 0.5})
      .with_float("y", {0.2, 1.8, 0.4, 1.6, 1.9})
      .with_float("lower", {0.6, 0.6, 0.8, 0.8, kNaN})
      .with_float("middle", {1, 1, 1.2, 1.2, kNaN})
      .with_float("upper", {1.4, 1.4, 1.2, 1.2, kNaN});
}

// The places 0.5 and 1.5 are 50 px apart. A bar takes 0.8 of that, 40 px, and the box 0.62 of the
// bar, 24.8 px, hence 25 - 12.4 = 12.60 for the left edge. The caps are half as wide as the box,
// and the median's stroke is 1 px thicker than the border.
TEST(WriteBox, BoxMedianWhiskersCapsThenOutliers) {
  Layer layer;
  const DataFrame t = two_boxes();
  kiv::render::pattern::FillTexture textures;
  std::string out;
  marks::boxplot::write_box(out, layer, t, whole_of(t), square_panel(), "x", "y", {}, textures);
  const std::string first =
      "  <g clip-path=\"url(#c1)\">\n"
      "    <rect x=\"12.60\" y=\"30.00\" width=\"24.80\" height=\"40.00\" fill=\"#4e79a7\" fill-opacity=\"0.820\" "
      "stroke=\"#4e79a7\" stroke-width=\"1.5\"/>\n"
      "    <line x1=\"12.60\" y1=\"50.00\" x2=\"37.40\" y2=\"50.00\" stroke=\"#4e79a7\" stroke-width=\"2.50\" "
      "stroke-linecap=\"butt\"/>\n"
      "    <line x1=\"25.00\" y1=\"30.00\" x2=\"25.00\" y2=\"10.00\" stroke=\"#4e79a7\" stroke-width=\"1.5\" "
      "stroke-linecap=\"butt\"/>\n"
      "    <line x1=\"18.80\" y1=\"10.00\" x2=\"31.20\" y2=\"10.00\" stroke=\"#4e79a7\" stroke-width=\"1.5\" "
      "stroke-linecap=\"round\"/>\n"
      "    <line x1=\"25.00\" y1=\"70.00\" x2=\"25.00\" y2=\"90.00\" stroke=\"#4e79a7\" stroke-width=\"1.5\" "
      "stroke-linecap=\"butt\"/>\n"
      "    <line x1=\"18.80\" y1=\"90.00\" x2=\"31.20\" y2=\"90.00\" stroke=\"#4e79a7\" stroke-width=\"1.5\" "
      "stroke-linecap=\"round\"/>\n";
  // This check has to stop the test on failure: it guarantees that the output is longer than the
  // ending compared below, so the subtraction of sizes there cannot wrap around.
  ASSERT_EQ(out.substr(0, first.size()), first);
  // Each box gives six elements: the box, its median, then whisker and cap above and whisker and
  // cap below. The outlier comes after both boxes although it belongs to the first.
  EXPECT_EQ(kinds_of(out), (std::vector<std::string>{"rect", "line", "line", "line", "line", "line", "rect", "line",
                                                     "line", "line", "line", "line", "circle"}));
  EXPECT_NE(out.find("    <rect x=\"62.60\" y=\"40.00\" width=\"24.80\" height=\"20.00\""), std::string::npos);
  const std::string ending =
      "    <circle cx=\"25.00\" cy=\"5.00\" r=\"2.4\" fill=\"#4e79a7\" fill-opacity=\"0.850\"/>\n  </g>\n";
  EXPECT_EQ(out.substr(out.size() - ending.size()), ending);
}

TEST(WriteBox, SidewaysBoxesExchangeTheAxes) {
  Layer layer;
  layer.style.caps = false;
  layer.style.border_color = "black";
  // A border of 2 also sets the whiskers' width and makes the median 3.00, again 1 px more than
  // the border.
  layer.style.border_size = 2;
  // The same boxes with their measures on x and their places on y.
  const DataFrame t = two_boxes();
  marks::Panel panel = square_panel();
  panel.sideways = true;
  kiv::render::pattern::FillTexture textures;
  std::string out;
  // The names are exchanged because the first one is the horizontal field, and here the measures
  // in column y run along x. The quartiles 0.6 and 1.4 become x = 30 and 70, and the place 0.5
  // becomes y = 75.
  marks::boxplot::write_box(out, layer, t, whole_of(t), panel, "y", "x", {}, textures);
  EXPECT_NE(out.find("    <rect x=\"30.00\" y=\"62.60\" width=\"40.00\" height=\"24.80\" fill=\"#4e79a7\" "
                     "fill-opacity=\"0.820\" stroke=\"black\" stroke-width=\"2\"/>\n"
                     "    <line x1=\"50.00\" y1=\"62.60\" x2=\"50.00\" y2=\"87.40\" stroke=\"black\" "
                     "stroke-width=\"3.00\" stroke-linecap=\"butt\"/>\n"
                     "    <line x1=\"70.00\" y1=\"75.00\" x2=\"90.00\" y2=\"75.00\" stroke=\"black\" "
                     "stroke-width=\"2\" stroke-linecap=\"butt\"/>\n"
                     "    <line x1=\"30.00\" y1=\"75.00\" x2=\"10.00\" y2=\"75.00\""),
            std::string::npos)
      << out;
  // Round line ends belong to the caps alone, while whiskers and medians are butt, so a count of
  // zero shows that no cap was drawn.
  EXPECT_EQ(count_of(out, "round"), 0u);
  EXPECT_NE(out.find("<circle cx=\"95.00\" cy=\"75.00\" r=\"2.4\""), std::string::npos);
}

// Both groups stand at x = 1. Drawn over each other they get an opacity of 0.400 so that the lower
// one shows through. Dodge moves them apart and the usual 0.820 returns.
TEST(WriteBox, SharedSlotsFadeUnlessDodged) {
  Layer layer;
  layer.encodings[Channel::Color].field = "k";
  const DataFrame t = DataFrame{}
                          .with_float("x", {1, 1, 1, 1})
                          .with_str("k", {"p", "p", "q", "q"})
                          .with_float("y", {0, 2, 0, 2})
                          .with_float("lower", {0.5, 0.5, 0.5, 0.5})
                          .with_float("middle", {1, 1, 1, 1})
                          .with_float("upper", {1.5, 1.5, 1.5, 1.5});
  kiv::render::pattern::FillTexture textures;
  std::string out;
  marks::boxplot::write_box(out, layer, t, whole_of(t), square_panel(), "x", "y", {}, textures);
  // A lone position: 0.2 of the extent thick, the box 0.62 of that.
  EXPECT_EQ(count_of(out, R"(width="12.40" height="50.00" fill="#4e79a7" fill-opacity="0.400")"), 2u) << out;
  layer.transforms = {Transform::Dodge};
  out.clear();
  marks::boxplot::write_box(out, layer, t, whole_of(t), square_panel(), "x", "y", {}, textures);
  // Dodge halves the 20 px bar to 10 px for each group, and 0.62 of that is 6.20.
  EXPECT_EQ(count_of(out, R"(width="6.20" height="50.00" fill="#4e79a7" fill-opacity="0.820")"), 2u) << out;
  EXPECT_NE(out.find(R"(<rect x="41.90")"), std::string::npos);  // centre 50 − 20 / 4, half width 3.1
  // The second group is centred at 50 + 20 / 4 = 55, and 55 - 3.1 gives 51.90.
  EXPECT_NE(out.find(R"(<rect x="51.90")"), std::string::npos);
}

TEST(WriteBox, PatternCategoriesTextureTheBoxesOnly) {
  Layer layer;
  layer.encodings[Channel::Pattern].field = "k";
  const DataFrame t = two_boxes().with_str("k", {"u", "u", "u", "u", "u"});
  kiv::render::pattern::FillTexture textures;
  std::string out;
  marks::boxplot::write_box(out, layer, t, whole_of(t), square_panel(), "x", "y", {}, textures);
  // Level 0 is solid: plain colour.
  EXPECT_EQ(count_of(out, R"(fill="#4e79a7" fill-opacity="0.820")"), 2u) << out;
  // Levels follow the order of the categories: u is 0 and v is 1. The second box and the outlier
  // are both v, so the pair shows that a pattern reaches a box but not an outlier.
  const DataFrame hatched = two_boxes().with_str("k", {"u", "u", "v", "v", "v"});
  out.clear();
  marks::boxplot::write_box(out, layer, hatched, whole_of(hatched), square_panel(), "x", "y", {}, textures);
  // Level 1 is hatch, defined once just before the box that first uses it;
  // the outlier keeps the plain colour.
  const std::size_t defs = out.find("    <defs><pattern id=\"tex");
  ASSERT_NE(defs, std::string::npos) << out;
  // The first box is solid and needs no texture, so the definition comes after it and not at the
  // head of the group.
  EXPECT_GT(defs, out.find("<rect"));
  // The definition fills one line. The next line starts after its newline with four spaces, which
  // puts the "<" of the textured box exactly 5 characters past that newline.
  EXPECT_EQ(out.find("<rect x=\"62.60\"", defs), out.find('\n', defs) + 5);
  EXPECT_EQ(count_of(out, "<defs>"), 1u);
  EXPECT_EQ(count_of(out, R"(fill="url(#tex)"), 1u);
  EXPECT_NE(out.find(R"(r="2.4" fill="#4e79a7")"), std::string::npos);
}

TEST(WriteBox, UnusableRowsAndTables) {
  Layer layer;
  // Without the summary's columns nothing is written at all.
  const DataFrame raw = DataFrame{}.with_float("x", {0, 1}).with_float("y", {1, 2});
  kiv::render::pattern::FillTexture textures;
  std::string out;
  marks::boxplot::write_box(out, layer, raw, whole_of(raw), square_panel(), "x", "y", {}, textures);
  EXPECT_EQ(out, "");
  // A box with an end that is not finite is skipped; its outlier stays.
  DataFrame t = two_boxes().with_float("y", {kNaN, 1.8, 0.4, 1.6, 1.9});
  marks::boxplot::write_box(out, layer, t, whole_of(t), square_panel(), "x", "y", {}, textures);
  // One NaN whisker end removes all six elements of the first box. The second box is whole, and
  // the outlier stays because it is drawn from its own row.
  EXPECT_EQ(kinds_of(out), (std::vector<std::string>{"rect", "line", "line", "line", "line", "line", "circle"}));
  EXPECT_EQ(count_of(out, "NaN") + count_of(out, "inf"), 0u);
}

TEST(WriteBox, PolarBoxesAreWedgesInTheSameOrder) {
  Layer layer;
  const DataFrame t = two_boxes();
  kiv::render::polar::Polar frame;
  frame.cx = 50;
  frame.cy = 50;
  frame.radius = 40;
  marks::Panel panel = square_panel();
  panel.polar = &frame;
  kiv::render::pattern::FillTexture textures;
  std::string out;
  // The radius is 20 px per unit, so the first box's upper whisker runs from 1.4 to 1.8 at 28 to
  // 36 px from the centre. A quarter turn points right, which gives x = 78 to 86.
  marks::boxplot::write_box(out, layer, t, whole_of(t), panel, "x", "y", {}, textures);
  EXPECT_EQ(kinds_of(out), (std::vector<std::string>{"path", "path", "path", "path", "path", "path", "path", "path",
                                                     "path", "path", "path", "path", "circle"}));
  // Boxes become closed paths with a fill, while medians, whiskers and caps are open paths with
  // fill="none". As they are all "path" elements, the closing Z and the stroke tell them apart.
  EXPECT_EQ(count_of(out, R"(Z" fill="#4e79a7" fill-opacity="0.820" stroke="#4e79a7" stroke-width="1.5"/>)"), 2u);
  EXPECT_EQ(count_of(out, R"(fill="none" stroke="#4e79a7" stroke-width="2.50" stroke-linecap="butt"/>)"), 2u);
  EXPECT_EQ(count_of(out, R"(stroke-linecap="round"/>)"), 4u);
  // The first box stands at a quarter turn: its upper whisker is radial.
  EXPECT_NE(out.find(R"(<path d="M 78.00 50.00 L 86.00 50.00 " fill="none")"), std::string::npos) << out;
  // The outlier at 1.9 on the angle of 0.5 / 2 of a turn.
  EXPECT_NE(out.find(R"(<circle cx="88.00" cy="50.00" r="2.4")"), std::string::npos);
}

// Two violins over the slots a and b of a 100 px wide panel.
DataFrame two_violins() {
  // The width column is the density at each y. The rows of a category follow one another in rising
  // y, and the writer joins them in that order.
  return DataFrame{}
      .with_str("x", {"a", "a", "a", "b", "b", "b"})
      .with_float("y", {0, 1, 2, 0, 1, 2})
      .with_float("width", {1, 2, 1, 0.5, 1, 0.5});
}

// The panel points at this object's own slots. A copy would still point at the slots of the object
// it was copied from, so use it in place and keep it alive during the calls.
struct ViolinPanel {
  std::vector<std::string> slots{"a", "b"};
  marks::Panel panel;
  ViolinPanel() {
    // This assignment replaces the whole panel, so it has to come before the changes to single
    // fields.
    panel = square_panel();
    panel.x_lo = -0.5;
    panel.x_hi = 1.5;
    panel.x_slots = &slots;
  }
};

TEST(WriteViolin, TheMarkDecidesTheForm) {
  struct Case {
    Mark mark;
    std::string first;  // the first violin's element
  };
  // The right side of violin a, from bottom to top. Its centre is at 25 px, and the largest
  // density, 2, reaches 0.4 of the 50 px slot, 20 px, to x = 45. A density of 1 reaches half as
  // far, to 35. The forms below differ in how they go on from here: back along the mirror image,
  // back along the centre line, or not at all.
  const std::string right = "35.00,100.00 45.00,50.00 35.00,0.00 ";
  const Case cases[] = {
      {Mark::Ribbon, "<polygon points=\"" + right + "15.00,0.00 5.00,50.00 15.00,100.00 \" fill=\"#4e79a7\" "
                     "fill-opacity=\"0.820\"/>"},
      {Mark::Area, "<polygon points=\"" + right + "25.00,0.00 25.00,50.00 25.00,100.00 \" fill=\"#4e79a7\" "
                   "fill-opacity=\"0.820\"/>"},
      {Mark::Line, "<path d=\"M" + right + "\" fill=\"none\" stroke=\"#4e79a7\" stroke-width=\"1.5\" "
                   "stroke-opacity=\"0.900\"/>"},
      {Mark::Step, "<path d=\"M35.00,100.00 L45.00,100.00 L45.00,50.00 L35.00,50.00 L35.00,0.00\" fill=\"none\" "
                   "stroke=\"#4e79a7\" stroke-width=\"1.5\" stroke-opacity=\"0.900\"/>"},
  };
  const DataFrame t = two_violins();
  const ViolinPanel vp;
  for (const Case& c : cases) {
    Layer layer;
    layer.mark = c.mark;
    kiv::render::pattern::FillTexture textures;
    std::string out;
    marks::violin::write_violin(out, layer, t, whole_of(t), vp.panel, "x", "y", false, {}, textures);
    // The match has to be at position 0, so the clip group opens the output and a's violin comes
    // first.
    EXPECT_EQ(out.find("  <g clip-path=\"url(#c1)\">\n    " + c.first + "\n"), 0u) << out;
    // All violins share one scale: b's largest density is half of a's.
    const std::string b = c.mark == Mark::Step ? "M80.00,100.00 L85.00,100.00 L85.00,50.00"
                                                : "80.00,100.00 85.00,50.00 80.00,0.00 ";
    EXPECT_NE(out.find(b), std::string::npos) << out;
    // One element for each violin: neither form adds an outline or a centre line of its own.
    EXPECT_EQ(count_of(out, "\n    <"), 2u);
  }
}

TEST(WriteViolin, SidewaysReachAndDodge) {
  Layer layer;
  layer.mark = Mark::Line;
  // The layer's density settings are optional, so a value has to be put in before its reach can be
  // set.
  layer.density = kiv::ir::DensitySpec{};
  // The reach is the half width of the largest density in slots. With 50 px to a slot, a density
  // of 2 gives 10 px and a density of 1 gives 5 px, so a's curve rises from 75 to 65 and 70.
  layer.density->reach = 0.2;
  const DataFrame t = DataFrame{}
                          .with_str("c", {"a", "a", "a", "b", "b", "b"})
                          .with_float("v", {0, 1, 2, 0, 1, 2})
                          .with_float("width", {1, 2, 1, 0.5, 1, 0.5});
  ViolinPanel vp;
  vp.panel.x_lo = 0;
  vp.panel.x_hi = 2;
  vp.panel.y_lo = -0.5;
  vp.panel.y_hi = 1.5;
  // The measures now lie on x, which is a plain number axis, and the slots move to y. The flag
  // passed to the writer below says the same and has to agree with the panel.
  vp.panel.x_slots = nullptr;
  vp.panel.y_slots = &vp.slots;
  kiv::render::pattern::FillTexture textures;
  std::string out;
  marks::violin::write_violin(out, layer, t, whole_of(t), vp.panel, "v", "c", true, {}, textures);
  // Categories along y, half widths 0.1 and 0.2 slots upward from a's centre at 75 px.
  EXPECT_NE(out.find(R"(<path d="M0.00,70.00 50.00,65.00 100.00,70.00 ")"), std::string::npos) << out;

  // Split groups without dodge share the slot and fade; with dodge they sit
  // side by side at half the width.
  layer.mark = Mark::Ribbon;
  // Without density settings the default width applies again, so the reach of 0.2 does not carry
  // over into the dodge checks.
  layer.density.reset();
  layer.encodings[Channel::Color].field = "k";
  const DataFrame split = DataFrame{}
                              .with_str("x", {"a", "a", "a", "a"})
                              .with_str("k", {"p", "p", "q", "q"})
                              .with_float("y", {0, 2, 0, 2})
                              .with_float("width", {1, 1, 1, 1});
  // A fresh panel, since the first one was turned to sideways ranges and slots above.
  const ViolinPanel flat;
  out.clear();
  // The two groups form two runs over the single category a. Sharing its slot is what lowers the
  // opacity to 0.400.
  marks::violin::write_violin(out, layer, split, whole_of(split), flat.panel, "x", "y", false, {}, textures);
  EXPECT_EQ(count_of(out, R"(fill-opacity="0.400")"), 2u) << out;
  layer.transforms = {Transform::Dodge};
  out.clear();
  marks::violin::write_violin(out, layer, split, whole_of(split), flat.panel, "x", "y", false, {}, textures);
  // A lone position: bars 0.2 of the extent (0.4 slots), centres 0.1 slots
  // either side of the slot, half widths 0.4 / 2 slots.
  EXPECT_NE(out.find(R"(<polygon points="30.00,100.00 30.00,0.00 10.00,0.00 10.00,100.00 ")"), std::string::npos)
      << out;
  // In pixels the second group is centred at 25 + 5 = 30 and reaches 10 to either side, from 20 to
  // 40.
  EXPECT_NE(out.find(R"(<polygon points="40.00,100.00 40.00,0.00 20.00,0.00 20.00,100.00 ")"), std::string::npos);
  EXPECT_EQ(count_of(out, R"(fill-opacity="0.820")"), 2u);
}

TEST(WriteViolin, RunsAndWhatIsNotDrawn) {
  Layer layer;
  layer.mark = Mark::Area;
  const ViolinPanel vp;
  kiv::render::pattern::FillTexture textures;
  std::string out;
  // No density above zero: nothing at all.
  const DataFrame flat = two_violins().with_float("width", {0, 0, 0, 0, 0, 0});
  // Widths are scaled by the largest density, and with a largest density of 0 there is no scale to
  // draw by. The empty result shows that the clip group is left out as well.
  marks::violin::write_violin(out, layer, flat, whole_of(flat), vp.panel, "x", "y", false, {}, textures);
  EXPECT_EQ(out, "");
  // Alternating rows cut a category into several runs; a run of one row
  // draws nothing but still shares its slot with the next run of a.
  const DataFrame alternating = DataFrame{}
                                    .with_str("x", {"a", "b", "a", "a"})
                                    .with_float("y", {0, 0, 1, 2})
                                    .with_float("width", {1, 1, 1, 1});
  marks::violin::write_violin(out, layer, alternating, whole_of(alternating), vp.panel, "x", "y", false, {},
                              textures);
  // The runs are a, b and then a with two rows. The first two have one row each and no outline, so
  // the single polygon is the last run.
  EXPECT_EQ(count_of(out, "<polygon"), 1u) << out;
  EXPECT_EQ(count_of(out, R"(fill-opacity="0.400")"), 1u);
}

TEST(ViolinStair, PointsBecomeAStaircase) {
  // Points are separated by any white space and need exactly two finite numbers around one comma.
  // Others are dropped without ending the path: in the fifth case "x,1", "5", "3,y" and "1,2,3"
  // go, and 1,2 joins 3,4 directly. 0.125 lies exactly between two roundings and is written as
  // 0.12.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"1 2 3", ""},
      {"1,2 3,4", "M1.00,2.00 L3.00,2.00 L3.00,4.00"},
      {"  1,2\t\n3,4 ", "M1.00,2.00 L3.00,2.00 L3.00,4.00"},
      {"x,1 1,2 5 3,y 1,2,3 3,4", "M1.00,2.00 L3.00,2.00 L3.00,4.00"},
      {"NaN,1 1,inf 1,2", "M1.00,2.00"},
      {"-1.5,0.125 2e1,-3", "M-1.50,0.12 L20.00,0.12 L20.00,-3.00"},
  };
  // After the first point, each further one adds two lines: across to its x at the old height,
  // then up or down to its y. A single point leaves just the opening M.
  for (const auto& [points, path] : cases) EXPECT_EQ(marks::violin::stair(points), path) << points;
}

}  // namespace marks_spread_writers_test
