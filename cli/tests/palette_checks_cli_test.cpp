// End to end: a plot's palette judged against the named palettes and against
// the column `color` is bound to, as kiv-cli reports it under strict mode
// (refused, exit 2) and lenient mode (drawn, every finding still reported).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"

namespace palette_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;
using Lines = std::vector<std::string>;

using kiv_cli::testing::kRefused;

constexpr auto& cli = kiv_cli::testing::run_checked;

// Every palette finding is an Error: strict refuses, lenient draws, and the
// drawing may add remarks of its own after the findings.
void expect_refused(const std::string& what, const std::string& input, const Lines& findings,
                    const Lines& drawing = {}) {
  kiv_cli::testing::expect_checked(what, input, findings, true, drawing);
}

// Layers over table t: numbers a and b, text region (Asia, Europe, Africa).
std::string request(const std::string& layers, const std::string& palette, const std::string& table = "") {
  const std::string t = table.empty() ? R"({"floats": {"a": [1, 2, 3, 4], "b": [4, 5, 6, 7]},
      "strings": {"region": ["Asia", "Europe", "Africa", "Asia"]}})"
                                      : table;
  return R"({"spec": {"data": "t", "layers": )" + layers + R"(, "palette": )" + palette + R"(}, "data": {"t": )" +
         t + "}}";
}

std::string point_colored_by(const std::string& column) {
  return R"([{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": ")" +
         column + R"("}}}])";
}

const std::string kNamedPalettes =
    "Named palettes are kiv, okabe, soft for categories; blue, viridis, magma, inferno, plasma, cividis, gray for "
    "numbers; blue_red, brown_teal for numbers that diverge from a center.";

TEST(PaletteChecks, NamedPalettesAgainstTheColorColumn) {
  expect_refused("categorical on numbers", request(point_colored_by("a"), R"({"named": "soft"})"),
                 {"kiv: `palette(\"soft\")` hands out one color per category, but `color` is bound to a numeric "
                  "column. Use a ramp — `blue`, `viridis`, `magma`, `inferno`, `plasma`, `cividis`, or `gray` run "
                  "one way, `blue_red` or `brown_teal` diverge from a center — or give `palette()` your own stops, "
                  "the colors themselves, such as \"white\" and \"navy\"."});
  expect_refused("sequential ramp on text", request(point_colored_by("region"), R"({"named": "viridis"})"),
                 {"kiv: `palette(\"viridis\")` is a sequential ramp for numbers, but `color` is bound to a text "
                  "column. Use a categorical palette — `kiv`, `okabe`, or `soft` — or list one color per category."});
  expect_refused(
      "gray on a coloured bar adds the black-and-white advice",
      request(R"([{"mark": "bar", "encodings": {"x": {"field": "region"}, "y": {"field": "b"},
          "color": {"field": "region"}}}])",
              R"({"named": "gray"})"),
      {"kiv: `palette(\"gray\")` is a sequential ramp for numbers, but `color` is bound to a text column. Use a "
       "categorical palette — `kiv`, `okabe`, or `soft` — or list one color per category. For categories in a figure "
       "that has to print in black and white, reach for `pattern(<column>)` instead — it tells them apart without "
       "spending color."});
}

TEST(PaletteChecks, UnknownNames) {
  const std::string layers = R"([{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])";
  expect_refused("grey in capitals", request(layers, R"({"named": "Grey"})"),
                 {"kiv: `palette(\"Grey\")` is not a known palette. " + kNamedPalettes +
                  " kiv spells it `gray`, the American form it uses everywhere else in the vocabulary."});
  expect_refused("a colour, not a palette", request(layers, R"({"named": "red"})"),
                 {"kiv: `palette(\"red\")` is not a known palette. " + kNamedPalettes +
                  " `\"red\"` is a color, not a palette. To paint every mark one color use `style(color = \"red\")`; "
                  "to give each category its own color, give `palette()` several colors, \"red\" among them."});
  // Names are compared exactly, and a near miss is offered no palette name.
  expect_refused("a ramp in capitals", request(layers, R"({"named": "Viridis"})"),
                 {"kiv: `palette(\"Viridis\")` is not a known palette. " + kNamedPalettes});
}

TEST(PaletteChecks, CustomColours) {
  const std::string layers = point_colored_by("region");
  // Five categories for five colours, so the drawing has nothing to add.
  const std::string five = R"({"floats": {"a": [1, 2, 3, 4, 5], "b": [4, 5, 6, 7, 8]},
      "strings": {"region": ["Asia", "Europe", "Africa", "Oceania", "Americas"]}})";
  expect_refused("a numbered grey and a misspelt colour",
                 request(layers, R"j({"custom": ["steelblue", "grey50", "stelblue", "#12345", "rgb(1, 2, 3)"]})j",
                         five),
                 {"kiv: `palette()` entry \"grey50\" is not a color. `grey50` is an R color name. kiv uses CSS "
                  "colors, which have no numbered shades — use \"lightgrey\", \"darkgrey\", or \"grey\", or a hex "
                  "value like \"#cccccc\" for an exact shade.",
                  "kiv: `palette()` entry \"stelblue\" is not a color. Did you mean \"steelblue\"? Use a CSS color "
                  "name, or a hex value like \"#4e79a7\".",
                  "kiv: `palette()` entry \"#12345\" is not a color. Use a CSS color name like \"steelblue\", or a "
                  "hex value like \"#4e79a7\"."});
}

TEST(PaletteChecks, ColoursPerLevel) {
  const std::string layers = point_colored_by("region");
  expect_refused("no pairs", request(layers, R"({"levels": {}})"),
                 {"kiv: `palette()` was given no colors. Give it at least one level and its color, such as Asia as "
                  "\"tomato\" and Europe as \"steelblue\"."});
  // A level named three times, and a bad colour: the data is not compared.
  expect_refused("repeats and a bad colour",
                 request(layers, R"({"levels": {"Asia": "red", "Asia": "blue", "Aisa": "navy", "Asia": "tan",
                     "Europe": "grean"}})"),
                 {"kiv: `palette()` names \"Asia\" 3 times, as \"red\", \"blue\", or \"tan\". A level has one color, "
                  "so keep one of them.",
                  "kiv: `palette()` gives \"Europe\" the color \"grean\", which is not a color. Did you mean "
                  "\"green\"? Use a CSS color name, or a hex value like \"#4e79a7\"."});
  expect_refused(
      "a misspelt level and one the data lacks",
      request(layers, R"({"levels": {"Aisa": "red", "Europe": "blue", "Oceania": "green", "Africa": "tan"}})"),
      {"kiv: `palette()` names \"Aisa\", and `region` has no level called that, so its color would go to nothing. "
       "Did you mean \"Asia\"? The levels of `region` are \"Asia\", \"Europe\", and \"Africa\".",
       "kiv: `palette()` names \"Oceania\", and `region` has no level called that, so its color would go to "
       "nothing. The levels of `region` are \"Asia\", \"Europe\", and \"Africa\"."});
  expect_refused("two levels left out", request(layers, R"({"levels": {"Europe": "blue"}})"),
                 {"kiv: `palette()` names colors for levels of `region` and leaves out \"Asia\" and \"Africa\". Once "
                  "colors are named, every level drawn needs one, or they would be drawn in colors nobody chose. "
                  "Give each of them a color too, or pass the colors without names to hand them out in the "
                  "column's order."});
  expect_refused("levels on numbers", request(point_colored_by("a"), R"({"levels": {"Asia": "red"}})"),
                 {"kiv: `palette()` names levels, but `color` is bound to `a`, a column of numbers, and numbers have "
                  "no levels to name. For a ramp, give its stops without names, such as \"white\" and \"navy\", or "
                  "name a ramp, such as `palette(\"viridis\")`."});
}

TEST(PaletteChecks, ThirtyOneLevelsListThirtyAndOneMore) {
  std::string values;
  std::string quoted;
  for (int i = 1; i <= 31; ++i) {
    std::string level = "L";
    level += std::to_string(100 + i);
    values += (i > 1 ? ", \"" : "\"") + level + "\"";
    if (i <= 30) quoted += "\"" + level + "\", ";
  }
  // One row per level: the positions are the level's own number.
  std::string numbers;
  for (int i = 1; i <= 31; ++i) numbers += (i > 1 ? ", " : "") + std::to_string(i);
  const std::string t = R"({"floats": {"a": [)" + numbers + R"(], "b": [)" + numbers + R"(]}, "strings": {"g": [)" +
                        values + "]}}";
  expect_refused("31 levels", request(point_colored_by("g"), R"({"levels": {"Nowhere": "red"}})", t),
                 {"kiv: `palette()` names \"Nowhere\", and `g` has no level called that, so its color would go to "
                  "nothing. The levels of `g` are " +
                  quoted + "and 1 more."},
                 // Drawn anyway, the legend of 31 rows is taller than the plot.
                 {"kiv: the `G` legend needs 657.36px of height and there is room for 574, so it was left out rather "
                  "than drawn over the edge of the plot. Give the plot more room with `theme(height = )` — on a "
                  "composed page that is a share of the page, so the other plots have to give some up."});
}

}  // namespace palette_cli_test
