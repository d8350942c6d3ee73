// End to end: a layer's constant style settings judged against its mark, as
// kiv-cli reports them under strict mode (refused, exit 2) and lenient mode
// (drawn, every finding still reported).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"

namespace style_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;
using Lines = std::vector<std::string>;

using kiv_cli::testing::kRefused;

// A reference bound to the function itself, so calling `cli` calls `run_checked`. `auto&` can
// deduce only one function here, so an overload of `run_checked` would stop this line compiling.
// The last test uses it where it inspects the run's result itself instead of going through
// `run_table`.
constexpr auto& cli = kiv_cli::testing::run_checked;

// One row of a test table. The tables fill it by position with nested braces, so the order of the
// members is part of every row: swapping `what` and `layer` would still compile, as both are
// strings.
struct Case {
  std::string what;
  // A complete JSON object, braces included, because `request` puts it between the brackets of
  // "layers" as it stands.
  std::string layer;  // one layer's members besides its mark's encodings
  // Adjacent literals join into one string and only a comma starts the next finding, so a lost or
  // stray comma changes how many findings are expected.
  Lines findings;     // every finding, in order; all Errors
};

// One layer over a table of numbers a, b and categories g.
std::string request(const std::string& layer, const std::string& plot_extra) {
  // The pieces are joined as plain text with no escaping. `plot_extra` lands after the layers'
  // closing bracket, still inside "spec", so it must be empty or begin with a comma. The table has
  // four rows, and `g` alternates between two categories, giving two rows to each.
  return R"({"spec": {"data": "t", "layers": [)" + layer + "]" + plot_extra +
         R"(}, "data": {"t": {"floats": {"a": [1, 2, 3, 4], "b": [4, 5, 6, 7]},
         "strings": {"g": ["p", "q", "p", "q"]}}}})";
}

// The same `plot_extra` goes to every row of the table, so cases that need different plot members
// need separate calls.
void run_table(const std::vector<Case>& cases, const std::string& plot_extra = "") {
  for (const Case& c : cases) kiv_cli::testing::expect_checked(c.what, request(c.layer, plot_extra), c.findings, true);
}

// A mark over x(a) and y(b) with the given style (and further members).
std::string layer(const std::string& mark, const std::string& style, const std::string& more = "") {
  // `style` is a whole JSON object, while `more` is spliced in before the brace that closes
  // "encodings", so it can add channels only and must begin with a comma. A `more` that binds `x`
  // leaves the key in the text twice, first with `a` and then with `g`; nothing is replaced here.
  return R"({"mark": ")" + mark + R"(", "encodings": {"x": {"field": "a"}, "y": {"field": "b"})" + more +
         R"(}, "style": )" + style + "}";
}

// The wording depends on the mark as well as the value: a bad `size` is explained as a stroke
// width (default 2) on a line but as a point radius (default 4.5) on a box. Zero is refused as
// well as negatives, and glyph names are matched by exact case, so "Circle" fails although
// "circle" is listed.
TEST(StyleChecks, ConstantChannels) {
  run_table({
      {"a glyph on a bar", layer("bar", R"({"shape": "circle"})", R"(, "x": {"field": "g"})"),
       {"kiv: `style(shape = \"circle\")` — a bar has no shape to set. Remove it, or use a mark that has one: "
        "`point`."}},
      {"mapped and set", layer("point", R"({"color": "red"})", R"(, "color": {"field": "g"})"),
       {"kiv: `color(g)` maps color and `style(color = \"red\")` sets it — one layer cannot do both. Keep "
        "`color(g)` to show the data, or `style(color = \"red\")` to fix every point at one value."}},
      {"a misspelt colour and a zero size on a line", layer("line", R"({"color": "stelblue", "size": 0})"),
       {"kiv: `style(color = \"stelblue\")` is not a color. Did you mean \"steelblue\"? Use a CSS color name, or "
        "a hex value like \"#4e79a7\".",
        "kiv: `style(size = 0)` is not a visible size. Give a positive number of pixels — the stroke width, "
        "default 2."}},
      {"a negative size on a box", layer("box", R"({"size": -1.5})", R"(, "x": {"field": "g"})"),
       {"kiv: `style(size = -1.5)` is not a visible size. Give a positive number of pixels — the point radius, "
        "default 4.5."}},
      {"an opacity given as a percent, a glyph in capitals",
       layer("point", R"({"opacity": 50, "shape": "Circle"})"),
       {"kiv: `style(opacity = 50)` is outside 0–1. Opacity is set literally, not rescaled from a data range: 0 is "
        "invisible, 1 is solid.",
        "kiv: `style(shape = \"Circle\")` is not a glyph. Use one of: circle, square, triangle, diamond, cross, "
        "star, wye."}},
  });
}

// Colour names are trimmed and compared without regard to case: " None " counts as none, and the
// message quotes it trimmed but with its capitals kept. The suggested hex is the border's colour
// plus the opacity as an alpha byte: SteelBlue is #4682b4, and 0.3 × 255 = 76.5 rounds to 77,
// which is 4d. A line has no border to move the fade to, so its message leaves that advice out.
TEST(StyleChecks, FadeOnAColourThatPaintsNothing) {
  run_table({
      {"a border takes the fade as hex with alpha",
       layer("point", R"({"color": " None ", "opacity": 0.3, "border_color": "SteelBlue "})"),
       {"kiv: `style(opacity = 0.3)` fades what `color` paints, and `color = \"None\"` paints nothing, so there is "
        "nothing here for it to fade. A border is drawn in its own color, so its transparency goes there: "
        "`style(color = \"None\", border_color = \"#4682b44d\")` draws a SteelBlue outline at 30%."}},
      {"a mapped opacity on a bar", layer("bar", R"({"color": "transparent"})",
                                          R"(, "x": {"field": "g"}, "opacity": {"field": "a"})"),
       {"kiv: `opacity(a)` fades what `color` paints, and `color = \"transparent\"` paints nothing, so there is "
        "nothing here for it to fade. A border is drawn in its own color, set once for the layer, so its "
        "transparency goes there: `border_color = \"#4682b44d\"` is steelblue at 30%. Drop `opacity(a)`, or give "
        "the bar a fill for it to fade."}},
      {"a stroke", layer("line", R"({"color": "none", "opacity": 0.5})"),
       {"kiv: `style(opacity = 0.5)` fades what `color` paints, and `color = \"none\"` paints nothing, so there is "
        "nothing here for it to fade. Drop `style(opacity = 0.5)`, or give the line a color for it to fade."}},
  });
}

// One fault does not always hide another. "CROSS" is refused as a glyph name yet still treated as
// a cross for the border finding. A `border_size` of 0 silences the cross finding, but the border
// colour is still tested. On a line, the finding that strokes have no border replaces the one
// about the negative width.
TEST(StyleChecks, Borders) {
  run_table({
      {"a cross glyph with a border", layer("point", R"({"shape": "CROSS", "border_color": "red"})"),
       {"kiv: `style(shape = \"CROSS\")` is not a glyph. Use one of: circle, square, triangle, diamond, cross, star, "
        "wye.",
        "kiv: a `cross` is two strokes with no fill, so it has no outline for `border_color` or `border_size` to "
        "draw, and the plot would come out the same without them. Color the cross with `style(color = )`, and "
        "draw it larger and thicker with `style(size = )`; or choose a glyph with a fill, such as `style(shape = "
        "\"circle\")`, to give each point an outline."}},
      {"a cross with no border width still tests the colour",
       layer("point", R"({"shape": "cross", "border_size": 0, "border_color": "grey50"})"),
       {"kiv: `style(border_color = \"grey50\")` is not a color. `grey50` is an R color name. kiv uses CSS colors, "
        "which have no numbered shades — use \"lightgrey\", \"darkgrey\", or \"grey\", or a hex value like "
        "\"#cccccc\" for an exact shade."}},
      {"a negative border on a bar", layer("bar", R"({"border_size": -1})", R"(, "x": {"field": "g"})"),
       {"kiv: `style(border_size = -1)` is negative. Give 0 or more pixels — `0` draws no border (just the fill), "
        "a positive number an outline of that width."}},
      {"a stroke has no border, and a line no arrow", layer("line", R"({"border_size": -1, "arrow": "tip"})"),
       {"kiv: a `line` is drawn with a stroke, not a filled shape — it has no separate border. `style(color = )` "
        "sets its color and `style(size = )` its width.",
        "kiv: `style(arrow = )` is a `path` setting, and a `line` cannot carry it — a line sorts its vertices by "
        "`x`, so its last point is wherever the domain ends rather than where the data stopped — a head there would "
        "point at the sort. Use `path`, which strokes the rows in the data's own order and so has an end the data "
        "chose."}},
      {"an area", layer("area", R"({"border_color": "red"})"),
       {"kiv: an `area` has no border of its own — layer a `line` for a visible edge (`area + line`)."}},
  });
}

// Whether the mark can carry a setting is judged before its value: "up" is a valid nudge but is
// refused on a point, while "north" is refused on a text for the value itself.
TEST(StyleChecks, MarkSettings) {
  // The rule's layer is written out by hand because `layer` binds both `x` and `y`, and `reach`
  // concerns the axis a rule leaves unnamed.
  run_table({
      {"caps, center, nudge and reach on a point",
       layer("point", R"({"caps": false, "center": true, "nudge": "up", "reach": "edge"})"),
       {"kiv: `style(caps = )` is a whisker setting — the crossbars at a whisker's ends, on an `interval` or a "
        "`box` — and a `point` has no whiskers. Remove it, or use `interval`.",
        "kiv: `style(center = )` is an `interval` setting — the center dot a confidence interval draws — and a "
        "`point` has none. Remove it, or use `interval`.",
        "kiv: `style(nudge = )` is a `text` setting — it moves a label off its point — and a `point` has no label "
        "to move. Remove it, or use `text`.",
        "kiv: `style(reach = )` says how far a `rule` crosses the axis it does not name, and a point has no such "
        "axis — both its extents come from the data. Remove it."}},
      {"values a path, a text and a rule do not know",
       layer("path", R"({"arrow": "tip"})"),
       {"kiv: `style(arrow = \"tip\")` is not an end. Use \"end\" (a head at the last row), \"start\" (at the "
        "first), or \"both\"."}},
      {"a nudge that is no direction",
       layer("text", R"({"nudge": "north"})", R"(, "label": {"field": "g"})"),
       {"kiv: `style(nudge = \"north\")` is not a direction. Use \"up\", \"down\", \"left\", or \"right\" — which "
        "way the label sits from its point."}},
      {"a reach that is none", R"({"mark": "rule", "encodings": {"x": {"field": "a"}}, "style": {"reach": "far"}})",
       {"kiv: `style(reach = \"far\")` is not a reach. Use \"panel\" (the default — a line all the way across, a "
        "reference line) or \"edge\" (a short tick at the start of that axis, a rug)."}},
  });
}

// The mark's family picks the list of allowed names, so "hatch" fails on a line and "dotted" on a
// bar. A point belongs to neither family, so even "solid", which is in both lists, is refused
// there. When the channel is also mapped, only the clash is reported and "nonsense" is not judged
// as a value.
TEST(StyleChecks, Patterns) {
  run_table({
      {"a texture on a stroke", layer("line", R"({"pattern": "hatch"})"),
       {"kiv: `style(pattern = \"hatch\")` is not a stroke pattern. Use \"solid\" (the default), \"dashed\", "
        "\"dotted\", \"dotdash\", \"longdash\"."}},
      {"a dash on a fill", layer("bar", R"({"pattern": "dotted"})", R"(, "x": {"field": "g"})"),
       {"kiv: `style(pattern = )` on a `bar`: `\"dotted\"` is a stroke's dash, not a fill texture. Use \"solid\" "
        "(the default), \"hatch\", \"crosshatch\", \"stripes\", \"grid\", \"dots\"."}},
      {"an unknown texture on an area", layer("area", R"({"pattern": "longdash"})"),
       {"kiv: `style(pattern = )` on an `area`: `\"longdash\"` is not a fill texture. Use \"solid\" (the default), "
        "\"hatch\", \"crosshatch\", \"stripes\", \"grid\", \"dots\"."}},
      {"mapped and set", layer("bar", R"({"pattern": "nonsense"})", R"(, "x": {"field": "g"}, "pattern": {"field": "g"})"),
       {"kiv: `pattern(g)` maps the texture and `style(pattern = )` sets it — one layer cannot do both. Keep "
        "`pattern(g)` to vary it by category, or `style(pattern = )` to fix one texture for every bar."}},
      {"a glyph", layer("point", R"({"pattern": "solid"})"),
       {"kiv: `style(pattern = )` is a stroke's dash or a fill's texture, and a `point` is a glyph, not either — a "
        "point's form is set by `shape`, a text's by its content. The strokes "
        "(`line`/`step`/`interval`/`path`/`rule`/`edge`) take a dash; the fills "
        "(`area`/`bar`/`box`/`ribbon`/`zone`) a texture."}},
  });
}

TEST(StyleChecks, HaloOnATransparentBackground) {
  // Sets a border width but no border colour, the combination that makes the halo fall back on the
  // background. The same layer serves all the runs below, so only the theme can change the
  // outcome.
  const std::string text = layer("text", R"({"border_size": 2})", R"(, "label": {"field": "g"})");
  // The leading space and the capital in " Transparent" check that the background is normalised
  // before it is compared.
  run_table({{"halo", text,
              {"kiv: a halo on `text` takes the panel's background color when `border_color` is not set, and this "
               "panel's background is transparent, so the halo would hide nothing. Name the halo's color, for "
               "example `style(border_color = \"white\")`."}}},
            R"(, "theme": {"background": " Transparent"})");
  // The preset's white background counts, and a named halo colour needs none.
  for (const std::string& theme : {std::string(R"(, "theme": {"preset": "bw"})"), std::string()}) {
    // The empty string leaves "theme" out of the spec altogether, which tests the default
    // background beside the preset's.
    CliRun run = cli(request(text, theme), true);
    EXPECT_EQ(run.exit_code, 0) << theme;
    // Checked apart from the exit code, since a run can succeed and still report findings, as
    // lenient mode does.
    EXPECT_EQ(run.err_lines(), Lines{}) << theme;
  }
}

}  // namespace style_cli_test
