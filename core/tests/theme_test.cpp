/*
 * Checks how a theme and a palette are read from JSON, and how a theme's preset fills in other
 * settings. A theme is an object by name or an array by position, and a setting that is absent or
 * null stays unset. Resolving returns a new theme in which the preset has supplied values for
 * settings left unset, so a value written by the user wins. A palette is a bare word or an object
 * with one key, and refusals are compared by their exact message.
 */
#include "ir/theme.h"

#include <gtest/gtest.h>

#include "model_support.h"

namespace theme_test {

using kiv::ir::LevelColors;
using kiv::ir::PaletteDef;
using kiv::ir::PaletteKind;
using kiv::ir::ThemeSpec;
using model_test::Case;
using model_test::read;

TEST(ThemeRead, Forms) {
  // The second text is the expected outcome, either ok or the exact error message. A null still
  // counts as giving the setting, so a second preset is refused even though it is null. The array
  // may be shorter than the twelve settings but not longer: thirteen nulls fail on length.
  const Case cases[] = {
      {R"({})", "ok"},
      {R"([])", "ok"},
      {R"({"width": "400"})", "invalid type: string \"400\", expected f64"},
      {R"({"grid": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"frame": true})", "invalid type: boolean `true`, expected a string"},
      {R"({"preset": "bw", "preset": null})", "duplicate field `preset`"},
      {R"([null, null, null, null, null, null, null, null, null, null, null, null, null])",
       "invalid length 13, expected 12 elements in sequence"},
      {R"(null)", "invalid type: null, expected struct ThemeSpec"},
      {R"("bw")", "invalid type: string \"bw\", expected struct ThemeSpec"},
  };
  model_test::expect_outcomes<ThemeSpec>(cases);
  EXPECT_EQ(read<ThemeSpec>("{}"), ThemeSpec{});
  EXPECT_EQ(read<ThemeSpec>("[]"), ThemeSpec{});

  // Null leaves grid unset, and Width with a capital is an unknown key that is passed over, so 9
  // does not replace 400.
  ThemeSpec sized = read<ThemeSpec>(R"({"grid": null, "width": 400, "Width": 9})");
  ThemeSpec want;
  want.width = 400.0;
  EXPECT_EQ(sized, want);

  // An array may stop early: positions it does not reach stay unset, and a null skips one.
  ThemeSpec by_position = read<ThemeSpec>(R"(["minimal"])");
  EXPECT_EQ(by_position.preset, "minimal");
  EXPECT_EQ(read<ThemeSpec>(R"([null, "x"])").grid, "x");

  // Every position of the array form reaches its own setting.
  ThemeSpec all = read<ThemeSpec>(R"(["p", "g", 1.5, "a", 45, 12, "bg", "s", "st", "f", 300, 200])");
  // The twelve values differ, so two positions swapped in the reader would show up here. Whole
  // numbers such as 45 and 300 are read as doubles.
  EXPECT_EQ(all,
            (ThemeSpec{.preset = "p", .grid = "g", .ratio = 1.5, .axis_label = "a", .tick_angle = 45.0,
                       .font_size = 12.0, .background = "bg", .strip = "s", .strip_text = "st", .frame = "f",
                       .width = 300.0, .height = 200.0}));
  // The same settings by name and in reverse order give an equal theme, so the order of keys has
  // no effect here.
  EXPECT_EQ(all, read<ThemeSpec>(R"({"height": 200, "width": 300, "frame": "f", "strip_text": "st", "strip": "s",
      "background": "bg", "font_size": 12, "tick_angle": 45, "axis_label": "a", "ratio": 1.5, "grid": "g",
      "preset": "p"})"));
}

TEST(ThemeResolve, EveryPreset) {
  auto with = [](const char* text) { return read<ThemeSpec>(text); };
  struct ResolveCase {
    const char* theme;
    const char* resolved;
  };
  // The minimal preset supplies grid none; bw supplies a white background, a white strip and a
  // full frame. Each value lands just where the theme left that setting unset: bw with a
  // transparent background keeps it and still gets the strip and frame. The preset's name stays in
  // the result. Names are matched exactly, so BW, or bw with a trailing space, changes nothing and
  // is no error.
  const ResolveCase cases[] = {
      {R"({})", R"({})"},
      {R"({"preset": "minimal"})", R"({"preset": "minimal", "grid": "none"})"},
      {R"({"preset": "minimal", "grid": "x"})", R"({"preset": "minimal", "grid": "x"})"},
      {R"({"preset": "bw"})", R"({"preset": "bw", "background": "white", "strip": "white", "frame": "full"})"},
      {R"({"preset": "bw", "background": "transparent"})",
       R"({"preset": "bw", "background": "transparent", "strip": "white", "frame": "full"})"},
      {R"({"preset": "bw", "strip": "grey", "frame": "none", "background": "black"})",
       R"({"preset": "bw", "strip": "grey", "frame": "none", "background": "black"})"},
      // Neither preset touches the settings outside its own list.
      {R"({"preset": "minimal", "ratio": 2, "width": 300, "strip_text": "red"})",
       R"({"preset": "minimal", "grid": "none", "ratio": 2, "width": 300, "strip_text": "red"})"},
      {R"({"preset": "bw", "font_size": 14, "tick_angle": 30, "axis_label": "end", "height": 99})",
       R"({"preset": "bw", "font_size": 14, "tick_angle": 30, "axis_label": "end", "height": 99,
           "background": "white", "strip": "white", "frame": "full"})"},
      {R"({"preset": "kiv"})", R"({"preset": "kiv"})"},
      {R"({"preset": "BW"})", R"({"preset": "BW"})"},
      {R"({"preset": "Minimal"})", R"({"preset": "Minimal"})"},
      {R"({"preset": ""})", R"({"preset": ""})"},
      {R"({"preset": "bw "})", R"({"preset": "bw "})"},
      {R"({"grid": "y"})", R"({"grid": "y"})"},
  };
  // The expected themes go through the same reader, so a key absent from the second text must also
  // be unset in the resolved theme.
  for (const auto& c : cases) {
    ThemeSpec given = with(c.theme);
    ThemeSpec before = given;
    ThemeSpec once = given.resolved();
    EXPECT_EQ(once, with(c.resolved)) << c.theme;
    EXPECT_EQ(given, before) << c.theme;           // the theme asked is left as it was
    EXPECT_EQ(once.resolved(), once) << c.theme;   // resolving twice changes nothing more
  }
}

TEST(PaletteRead, Forms) {
  // Since auto carries no payload, it may be a bare word or a key with null. The words named and
  // custom need a payload and are refused alone. An object with no keys gets the same message as
  // one with two.
  const Case cases[] = {
      {R"("auto")", "ok"},
      {R"({"auto": null})", "ok"},
      {R"({"auto": 1})", "invalid type: integer `1`, expected unit"},
      {R"("named")", "invalid type: unit variant, expected newtype variant"},
      {R"("custom")", "invalid type: unit variant, expected newtype variant"},
      {R"({"named": "viridis", "custom": []})", "invalid value: map, expected map with a single key"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"named": null})", "invalid type: null, expected a string"},
      {R"({"custom": ["tomato", null]})", "invalid type: null, expected a string"},
      {R"({"custom": "tomato"})", "invalid type: string \"tomato\", expected a sequence"},
      {R"({"levels": {"Asia": null}})", "invalid type: null, expected a string"},
      {R"({"levels": ["tomato"]})", "invalid type: sequence, expected an object from level to color"},
      {R"({"levels": null})", "invalid type: null, expected an object from level to color"},
      {R"({"Named": "x"})", "unknown variant `Named`, expected one of `auto`, `named`, `custom`, `levels`"},
      {R"(null)", "invalid type: null, expected string or map"},
  };
  model_test::expect_outcomes<PaletteDef>(cases);
}

TEST(PaletteRead, Values) {
  EXPECT_EQ(read<PaletteDef>(R"("auto")"), PaletteDef{});
  // A palette built without arguments is auto, which is why reading "auto" equals the default.
  EXPECT_EQ(PaletteDef{}.kind(), PaletteKind::Auto);
  EXPECT_EQ(read<PaletteDef>(R"({"named": "viridis"})"), PaletteDef{PaletteDef::Named{"viridis"}});
  EXPECT_EQ(read<PaletteDef>(R"({"custom": []})"), PaletteDef{PaletteDef::Custom{}});
  EXPECT_EQ(read<PaletteDef>(R"({"custom": ["tomato", "#fff"]})"),
            (PaletteDef{PaletteDef::Custom{{"tomato", "#fff"}}}));

  // Levels are kept as a list of pairs in written order, not as a map: Asia stands twice and both
  // pairs survive, where a repeated theme key would be an error.
  PaletteDef levels = read<PaletteDef>(R"({"levels": {"Asia": "tomato", "Europe": "steelblue", "Asia": "white"}})");
  // The kind is asserted first because std::get throws when the variant holds another alternative.
  ASSERT_EQ(levels.kind(), PaletteKind::Levels);
  EXPECT_EQ(std::get<LevelColors>(levels.value).pairs,
            (std::vector<std::pair<std::string, std::string>>{
                {"Asia", "tomato"}, {"Europe", "steelblue"}, {"Asia", "white"}}));
  EXPECT_TRUE(read<LevelColors>("{}").pairs.empty());
}

}  // namespace theme_test
