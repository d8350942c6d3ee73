// SVG primitives shared by the mark writers: text widths, point glyphs,
// point lists, dash patterns, pattern categories and fill textures.
#include <gtest/gtest.h>

#include <string>

#include "grammar/phrasing.h"
#include "render/context.h"
#include "render/pattern.h"
#include "render/shape.h"
#include "render/text.h"

namespace marks_primitives_test {

namespace shape = kiv::render::shape;
namespace pattern = kiv::render::pattern;
using kiv::data::DataFrame;

TEST(TextWidth, NarrowWideAndEmoji) {
  using kiv::render::text::estimate_text_width;
  // A narrow character counts 0.58 of the font size, so three at size 10 give 3 * 5.8 = 17.4. A
  // wide one counts the full size, which makes the next string 30.
  EXPECT_NEAR(estimate_text_width("abc", 10), 17.4, 1e-9);
  EXPECT_NEAR(estimate_text_width("\u6f22\u5b57\u6f22", 10), 30, 1e-9);
  EXPECT_NEAR(estimate_text_width("\U0001F600", 10), 10, 1e-9);  // in a wide block
  EXPECT_NEAR(estimate_text_width("\U0001F680", 10), 5.8, 1e-9);  // outside every wide block
  EXPECT_EQ(estimate_text_width("", 10), 0);
  // The two bytes of the accented letter pass through unchanged; quotes, ampersand, apostrophe and
  // angle brackets become entities.
  EXPECT_EQ(kiv::render::text::esc("a\"&'<>b\"\"é"), "a&quot;&amp;&apos;&lt;&gt;b&quot;&quot;é");
}

TEST(WriteShape, EveryGlyphAtRadiusTen) {
  const shape::Outline outline{"#000", 1.5};
  // Shared by the filled glyphs. The plus has no area to fill, so its entry spells out its own
  // ending: the fill colour becomes its stroke and the outline is not drawn.
  const std::string tail = " fill=\"red\" fill-opacity=\"0.820\" stroke=\"#000\" stroke-width=\"1.50\"/>\n";
  // Indexed by shape number, so the order matters and a new glyph needs an entry here, since the
  // loop below runs to kShapeCount. Coordinates are for centre (50, 50) and radius 10: the
  // triangle's lower right corner is 50 + 10 * sin 60° = 58.66 across and 50 + 10 / 2 = 55 down.
  const std::string want[] = {
      "    <circle cx=\"50.00\" cy=\"50.00\" r=\"10.00\"" + tail,
      "    <rect x=\"40.00\" y=\"40.00\" width=\"20.00\" height=\"20.00\"" + tail,
      "    <polygon points=\"50.00,40.00 58.66,55.00 41.34,55.00\"" + tail,
      "    <polygon points=\"50.00,40.00 60.00,50.00 50.00,60.00 40.00,50.00\"" + tail,
      "    <path d=\"M 40.00,50.00 H 60.00 M 50.00,40.00 V 60.00\" stroke=\"red\" stroke-opacity=\"0.820\" "
      "stroke-width=\"5.50\" stroke-linecap=\"round\" fill=\"none\"/>\n",
      "    <polygon points=\"50.00,40.00 52.25,46.91 59.51,46.91 53.63,51.18 55.88,58.09 50.00,53.82 44.12,58.09 "
      "46.37,51.18 40.49,46.91 47.75,46.91\"" + tail,
      "    <polygon points=\"39.44,48.29 43.24,41.71 50.00,45.61 56.76,41.71 60.56,48.29 53.80,52.19 53.80,60.00 "
      "46.20,60.00 46.20,52.19\"" + tail,
  };
  for (std::uint8_t s = 0; s < shape::kShapeCount; ++s) {
    std::string out;
    shape::write_shape(out, s, "red", outline, 50, 50, 10, 0.82);
    EXPECT_EQ(out, want[s]) << kiv::grammar::kGlyphNames[s];
  }
  // With no outline the stroke attributes are left out altogether, not written as none.
  std::string plain;
  shape::write_shape(plain, 0, "#4e79a7", std::nullopt, 1, 2, 4.5, 1);
  EXPECT_EQ(plain, "    <circle cx=\"1.00\" cy=\"2.00\" r=\"4.50\" fill=\"#4e79a7\" fill-opacity=\"1.000\"/>\n");
  EXPECT_EQ(shape::shape_index(std::string("wye")), 6);
  // Names match by exact case; an unmatched or absent name falls back to index 0, the circle.
  EXPECT_EQ(shape::shape_index(std::string("Star")), 0);
  EXPECT_EQ(shape::shape_index(std::nullopt), 0);
}

// Glyphs written one after another with their radius and opacity text kept
// read exactly as glyphs written alone, whenever either changes.
TEST(Shapes, KeptRadiusAndOpacityTextMatchesTextMadeAnew) {
  // Read together with the opacities, row by row: neither changes, then radius alone, then both.
  // 0.0 and -0.0 compare equal yet can print differently, so a plain == is a poor test for reusing
  // text, and 1e300 needs hundreds of digits in fixed notation.
  const double radii[] = {4.5, 4.5, 4.505, 0.0, -0.0, 4.5, 1e300, 1e300, 2.675};
  const double opacities[] = {0.82, 0.82, 0.82, 1.0, 1.0, 0.8205, 0.0, -0.0, 0.82};
  // Declared outside the loops so that text kept from one glyph is there for the next, across both
  // shapes: the circle writes the radius itself, the square a side of twice that.
  shape::SharedText shared;
  for (std::size_t i = 0; i < std::size(radii); ++i) {
    for (std::uint8_t s : {std::uint8_t{0}, std::uint8_t{1}}) {
      std::string alone, kept;
      shape::write_shape(alone, s, "red", std::nullopt, 1.5, 2.5, radii[i], opacities[i]);
      shape::write_shape(kept, s, "red", std::nullopt, 1.5, 2.5, radii[i], opacities[i], &shared);
      EXPECT_EQ(kept, alone) << i;
    }
  }
}

TEST(Points, PairsWithTwoDecimals) {
  // The double nearest 2.005 lies just below it, so two decimals give 2.00, not 2.01.
  const std::pair<double, double> pts[] = {{1, 2.005}, {-0.5, 3}};
  EXPECT_EQ(shape::points(pts), "1.00,2.00 -0.50,3.00");
  EXPECT_EQ(shape::points({}), "");
}

TEST(Dasharray, NamesAreExact) {
  // The leading space lets the result be appended straight after another attribute; solid and
  // unknown names give an empty string, which adds nothing.
  EXPECT_EQ(pattern::pattern_dasharray("dashed"), " stroke-dasharray=\"6,4\"");
  EXPECT_EQ(pattern::pattern_dasharray("dotted"), " stroke-dasharray=\"1,4\"");
  EXPECT_EQ(pattern::pattern_dasharray("dotdash"), " stroke-dasharray=\"1,3,6,3\"");
  EXPECT_EQ(pattern::pattern_dasharray("longdash"), " stroke-dasharray=\"12,5\"");
  EXPECT_EQ(pattern::pattern_dasharray("solid"), "");
  EXPECT_EQ(pattern::pattern_dasharray("Dashed"), "");
  EXPECT_EQ(pattern::pattern_dasharray(std::nullopt), "");
}

TEST(PatternMap, LevelsCycleAndNumbersGiveNoMap) {
  kiv::ir::Layer layer;
  layer.encodings[kiv::ir::Channel::Pattern].field = "p";
  // Seven levels, one more than the textures and two more than the dashes, so both cycles wrap, at
  // different places.
  DataFrame t = DataFrame{}.with_str("p", {"a", "b", "c", "d", "e", "f", "g"}).with_float("n", {1, 2});
  kiv::render::Whole whole;
  whole.table = &t;
  const auto map = pattern::PatternMap::resolve(layer, t, whole);
  ASSERT_TRUE(map);
  // "f" is level 5: the last of six textures, but 5 % 5 = 0 restarts the dashes at solid. "g" is
  // level 6: 6 % 6 = 0 gives solid, 6 % 5 = 1 gives dashed.
  EXPECT_EQ(map->fill_texture("f"), "dots");
  EXPECT_EQ(map->dash("f"), "solid");
  EXPECT_EQ(map->fill_texture("g"), "solid");
  EXPECT_EQ(map->dash("g"), "dashed");
  EXPECT_EQ(map->fill_texture("zz"), "solid");
  EXPECT_EQ(map->value_at(1), "b");
  // A row past the end reads as an empty value instead of failing.
  EXPECT_EQ(map->value_at(99), "");
  layer.encodings[kiv::ir::Channel::Pattern].field = "n";
  EXPECT_FALSE(pattern::PatternMap::resolve(layer, t, whole));
  layer.encodings.clear();
  EXPECT_FALSE(pattern::PatternMap::resolve(layer, t, whole));
}

TEST(FillTexture, DefinedOnceAtFirstUse) {
  pattern::FillTexture tex;
  std::string out;
  EXPECT_EQ(tex.fill(out, "hatch", "#ff0000"), "url(#texe59d63959321a668)");
  EXPECT_EQ(tex.fill(out, "hatch", "#ff0000"), "url(#texe59d63959321a668)");
  // Checked after two identical calls: the second returned the same reference and wrote no second
  // definition.
  EXPECT_EQ(out,
            "    <defs><pattern id=\"texe59d63959321a668\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\">"
            "<path d=\"M0,8 L8,0\" stroke=\"#ff0000\" stroke-width=\"0.9\" fill=\"none\"/></pattern></defs>\n");
  out.clear();
  // The colour is part of the tile, so the same pattern in another colour gets its own id and
  // definition.
  EXPECT_EQ(tex.fill(out, "hatch", "#0000ff"), "url(#tex2ce3cd9afc8e35e8)");
  EXPECT_NE(out.find("id=\"tex2ce3cd9afc8e35e8\""), std::string::npos);
  // Solid, absent and unrecognised patterns, wrong case included, hand back the colour itself,
  // usable directly as a fill.
  EXPECT_EQ(tex.fill(out, "solid", "#0000ff"), "#0000ff");
  EXPECT_EQ(tex.fill(out, std::nullopt, "#0000ff"), "#0000ff");
  EXPECT_EQ(tex.fill(out, "Hatch", "#0000ff"), "#0000ff");

  const std::pair<const char*, const char*> tiles[] = {
      {"crosshatch", "<path d=\"M0,8 L8,0 M0,0 L8,8\" stroke=\"red\" stroke-width=\"0.9\" fill=\"none\"/>"},
      {"stripes", "<path d=\"M4,0 L4,8\" stroke=\"red\" stroke-width=\"0.9\" fill=\"none\"/>"},
      {"grid", "<path d=\"M4,0 L4,8 M0,4 L8,4\" stroke=\"red\" stroke-width=\"0.9\" fill=\"none\"/>"},
      {"dots", "<circle cx=\"4.0\" cy=\"4.0\" r=\"1.3\" fill=\"red\"/>"},
  };
  for (const auto& [name, tile] : tiles) {
    std::string o;
    pattern::FillTexture fresh;
    fresh.fill(o, name, "red");
    // The leading bracket and the closing tags pin the tile as the pattern's whole content, not
    // merely a part of it.
    EXPECT_NE(o.find(std::string(">") + tile + "</pattern></defs>\n"), std::string::npos) << name << ": " << o;
  }
  std::string o;
  EXPECT_EQ(pattern::FillTexture{}.fill(o, "dots", "red"), "url(#texe2dc8d472c8c81a6)");
}

}  // namespace marks_primitives_test
