/*
 * Checks how a StyleSpec is read from JSON text and which of its fields come out as features. The
 * first test compares each reading's outcome, "ok" or the exact error text, and the second looks
 * at the values that land in the fields. The third flattens the set features into one string
 * through a helper, so order and number format are compared together. Each case reads its own
 * text, so none depends on another.
 */
#include "ir/style.h"

#include <gtest/gtest.h>

#include "reading.h"

namespace style_test {

using kiv::ir::StyleSpec;
using kiv::testing::expect_outcomes;
using kiv::testing::outcome;
using kiv::testing::read;

// Reading checks form, not meaning: an opacity of 5, an unknown shape and an unknown key, even
// repeated, all pass. A known key given twice fails even if its first value was null, and a
// thirteenth array element fails even if it is null.
TEST(StyleRead, Forms) {
  expect_outcomes({
      {outcome<StyleSpec>, "{}", "ok"},
      {outcome<StyleSpec>, "[]", "ok"},
      {outcome<StyleSpec>, R"({"Color": 1, "Color": 2})", "ok"},
      {outcome<StyleSpec>, R"({"opacity": 5, "shape": "no such glyph"})", "ok"},
      {outcome<StyleSpec>, R"(["a", 1, 2, "b", "c", 3, true, false, "d", "e", "f", "g"])", "ok"},
      {outcome<StyleSpec>, R"(["a", 1, 2, "b", "c", 3, true, false, "d", "e", "f", "g", null])",
       "invalid length 13, expected 12 elements in sequence"},
      {outcome<StyleSpec>, R"({"color": "steelblue", "color": "tomato"})", "duplicate field `color`"},
      {outcome<StyleSpec>, R"({"color": null, "color": "tomato"})", "duplicate field `color`"},
      {outcome<StyleSpec>, R"({"opacity": "0.5"})", "invalid type: string \"0.5\", expected f64"},
      {outcome<StyleSpec>, R"({"caps": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {outcome<StyleSpec>, R"({"center": 1})", "invalid type: integer `1`, expected a boolean"},
      {outcome<StyleSpec>, R"({"shape": 1})", "invalid type: integer `1`, expected a string"},
      {outcome<StyleSpec>, R"([null, null, null, null, null, "2"])", "invalid type: string \"2\", expected f64"},
      {outcome<StyleSpec>, "null", "invalid type: null, expected struct StyleSpec"},
      {outcome<StyleSpec>, R"("red")", "invalid type: string \"red\", expected struct StyleSpec"},
      {outcome<StyleSpec>, "false", "invalid type: boolean `false`, expected struct StyleSpec"},
  });
}

TEST(StyleRead, Values) {
  EXPECT_EQ(read<StyleSpec>("[]"), StyleSpec{});
  EXPECT_EQ(read<StyleSpec>(R"({"color": null, "size": null})"), StyleSpec{});
  // A short array fills fields from the front; clearing those two and matching the default shows
  // that nothing else was set.
  StyleSpec s = read<StyleSpec>(R"(["steelblue", 0.5])");
  EXPECT_EQ(s.color, "steelblue");
  EXPECT_EQ(s.opacity, 0.5);
  s.color.reset();
  s.opacity.reset();
  EXPECT_EQ(s, StyleSpec{});
  // Eleven nulls put the text in the twelfth and last position.
  StyleSpec last = read<StyleSpec>(R"([null, null, null, null, null, null, null, null, null, null, null, "tick"])");
  EXPECT_EQ(last.reach, "tick");
  last.reach.reset();
  EXPECT_EQ(last, StyleSpec{});
}

// The features as "channel:literal" joined by " | ".
std::string features(const std::string& text) {
  std::string out;
  for (const auto& [channel, literal] : read<StyleSpec>(text).set_features()) {
    // The separator goes before every feature but the first, so a style with none gives an empty
    // string.
    if (!out.empty()) out += " | ";
    out += std::string(kiv::ir::name(channel)) + ":" + literal;
  }
  return out;
}

// Key order in the text does not matter: color, opacity, size, shape is the order out. Numbers are
// written without exponent or trailing zeros (1.5e-7 gives 0.00000015) and are not clamped. The
// last case sets the eight other fields, which give no feature.
TEST(StyleFeatures, FixedOrderAndLiterals) {
  struct Case {
    const char* text;
    const char* features;
  };
  const Case cases[] = {
      {"{}", ""},
      {R"({"color": null, "size": null})", ""},
      {R"({"size": 2.5, "color": "steelblue"})", R"(color:"steelblue" | size:2.5)"},
      {R"({"shape": "circle", "size": 3, "opacity": 0.5, "color": "red"})",
       R"(color:"red" | opacity:0.5 | size:3 | shape:"circle")"},
      {R"([null, null, 4])", "size:4"},
      {R"(["steelblue", 0.5])", R"(color:"steelblue" | opacity:0.5)"},
      {R"({"opacity": 1})", "opacity:1"},
      {R"({"opacity": 1.0})", "opacity:1"},
      {R"({"opacity": 0.25})", "opacity:0.25"},
      {R"({"size": 2.50})", "size:2.5"},
      {R"({"size": 0.1})", "size:0.1"},
      {R"({"size": 1.5e-7})", "size:0.00000015"},
      {R"({"size": 1e21})", "size:1000000000000000000000"},
      {R"({"size": -3})", "size:-3"},
      {R"({"opacity": 5})", "opacity:5"},
      {R"({"color": "a\"b"})", R"(color:"a"b")"},
      {R"({"pattern": "dash", "border_color": "red", "border_size": 1, "caps": true, "center": false,
           "nudge": "up", "arrow": "end", "reach": "tick"})",
       ""},
  };
  for (const auto& c : cases) EXPECT_EQ(features(c.text), c.features) << c.text;
}

}  // namespace style_test
