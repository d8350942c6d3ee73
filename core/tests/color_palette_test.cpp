/*
 * Checks the colour helpers and the palette code against fixed expected values, and the colour map
 * also against a slow reference implementation. The colour half feeds text to the parsers and
 * matchers, mostly as tables of input and expected answer, where nullopt stands for text that has
 * no answer. The palette half builds a small plot and its tables with plot_coloured_by and
 * categories_table, runs them through build, and reads back the category-to-colour map and the
 * diagnostics. Each test makes its own plots and tables, so the tests can run in any order. Tables
 * pair with layers by position, so the order of layers, tables and categories decides which colour
 * a category gets.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/frame.h"
#include "ir/plot.h"
#include "render/palette.h"
#include "render/text.h"
#include "values/color.h"

namespace color_palette_test {

using namespace kiv;
using color::Rgb;

// NaN compares false with everything, so a plain range check can let it through. The ramp and
// shade tests use it to pin that such input still gives a definite colour.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// --- color --------------------------------------------------------------------

TEST(NamedColors, TableIsCompleteAndSorted) {
  const auto table = color::named_colors();
  ASSERT_EQ(table.size(), 148u);
  EXPECT_EQ(table.front().first, "aliceblue");
  EXPECT_EQ(table.back().first, "yellowgreen");
  // Strictly less, so this rules out duplicate names as well as a wrong order.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].first, table[i].first);
  // CSS values where X11's differ, and CSS-only names.
  EXPECT_EQ(color::css_rgb("gray"), Rgb{0x808080});
  EXPECT_EQ(color::css_rgb("grey"), Rgb{0x808080});
  EXPECT_EQ(color::css_rgb("green"), Rgb{0x008000});
  EXPECT_EQ(color::css_rgb("maroon"), Rgb{0x800000});
  EXPECT_EQ(color::css_rgb("purple"), Rgb{0x800080});
  EXPECT_EQ(color::css_rgb("rebeccapurple"), Rgb{0x663399});
  EXPECT_EQ(color::css_rgb("Red"), std::nullopt);  // callers lower-case first
  EXPECT_EQ(color::css_rgb("transparent"), std::nullopt);
  // Looking up every listed name proves that the lookup and the table agree, not just the handful
  // of names above.
  for (const auto& [name, rgb] : table) EXPECT_EQ(color::css_rgb(name), rgb) << name;
}

TEST(ParseRgb, Table) {
  const std::pair<const char*, std::optional<Rgb>> cases[] = {
      {"#FFF", 0xFFFFFF},        {"#fff", 0xFFFFFF},      {"#fff8", 0xFFFFFF},       {"#11223344", 0x112233},
      {"#1af", 0x11AAFF},        {"#4e79a7", 0x4E79A7},   {"#12345", std::nullopt},  {"#", std::nullopt},
      {"#12g", std::nullopt},    {"  Red  ", 0xFF0000},   {"REBECCAPURPLE", 0x663399}, {"transparent", std::nullopt},
      {"none", std::nullopt},    {"rgb(1,2,3)", std::nullopt}, {"", std::nullopt},  {" \u00a0\u3000", std::nullopt},
      {"\u2003navy\u00a0", 0x000080}, {"#f\u00e9f", std::nullopt}, {"currentcolor", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(color::parse_rgb(text), want) << text;
}

TEST(IsValidColor, Table) {
  // Validity is wider than parse_rgb: currentcolor, none, transparent and the function forms are
  // accepted here though they yield no RGB value there. Function forms are judged loosely: RGB()
  // passes with no arguments, while a missing closing bracket fails.
  const std::pair<const char*, bool> cases[] = {
      {"#abcd", true},  {"#abcde", false}, {"CurrentColor", true}, {"rgb(", false}, {"RGB()", true},
      {"hsla(0,0%,0%,0)", true}, {"", false}, {"blu", false}, {" Transparent ", true}, {"none", true},
      {"#abc", true}, {"#aabbccdd", true}, {"#aabbccd", false}, {"#ggg", false}, {"rgba(1,2,3,.5)", true},
      {"hsl(1 2 3", false}, {"SteelBlue", true},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(color::is_valid_color(text), want) << text;
}

TEST(PaintsNothing, Table) {
  // Only the keywords count. A hex colour with zero alpha answers false, and so does a word that
  // merely starts with a keyword.
  const std::pair<const char*, bool> cases[] = {
      {" None ", true}, {"TRANSPARENT", true}, {"currentcolor", false}, {"", false}, {"#00000000", false},
      {"\u00a0none\u2003", true}, {"nones", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(color::paints_nothing(text), want) << text;
}

TEST(Contrast, Pairs) {
  // The WCAG ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance, so white against
  // black gives 1.05 / 0.05 = 21, whichever comes first.
  EXPECT_DOUBLE_EQ(color::contrast(0x000000, 0xFFFFFF), 21.0);
  EXPECT_DOUBLE_EQ(color::contrast(0xFFFFFF, 0x000000), 21.0);
  // A colour against itself is the lower bound of the ratio, 1.
  for (Rgb c : {Rgb{0x000000}, Rgb{0x3c3c46}, Rgb{0xFFFFFF}}) EXPECT_DOUBLE_EQ(color::contrast(c, c), 1.0);
  EXPECT_DOUBLE_EQ(color::contrast(0x4e79a7, 0xe4e4ec), color::contrast(0xe4e4ec, 0x4e79a7));
  // The WCAG reference pair: mid grey on white is about 3.95.
  EXPECT_NEAR(color::contrast(0x808080, 0xFFFFFF), 3.949, 1e-3);
  // A dark strip favours white text, a light one the dark ink.
  EXPECT_GT(color::contrast(0xFFFFFF, 0x004383), color::contrast(0x3c3c46, 0x004383));
  EXPECT_GT(color::contrast(0x3c3c46, 0xe4e4ec), color::contrast(0xFFFFFF, 0xe4e4ec));
}

TEST(EditDistance, CountsCharacters) {
  EXPECT_EQ(color::edit_distance("", "abc"), 3u);
  EXPECT_EQ(color::edit_distance("abc", ""), 3u);
  // One character replaced, although the accented letter takes two bytes in UTF-8; counting bytes
  // would give 2.
  EXPECT_EQ(color::edit_distance("\u00e9", "e"), 1u);
  EXPECT_EQ(color::edit_distance("kitten", "sitting"), 3u);
  EXPECT_EQ(color::edit_distance("gray", "grey"), 1u);
  // Dropping one character costs 1, where a count of UTF-8 bytes would give 3.
  EXPECT_EQ(color::edit_distance("\u65e5\u672c", "\u65e5"), 1u);
  EXPECT_EQ(color::edit_distance("same", "same"), 0u);
}

TEST(NearestColor, Table) {
  // "gry" is one edit away from both gray and grey, and the answer must be gray, which comes first
  // in the sorted table. A text too far from every name, or an empty one, gets no suggestion, and
  // an exact name returns itself.
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"gren", "green"}, {" Light Blue", "lightblue"}, {"purpel", "purple"}, {"gry", "gray"},
      {"re", "red"},     {"zzzzzz", std::nullopt},     {"tan", "tan"},        {"Navy", "navy"},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(color::nearest_color(text), want) << text;
}

TEST(NumberedShade, Table) {
  // The trailing digits come off and the rest must be a known colour name. "grey 40" leaves "grey"
  // with a blank behind it and so fails, "50" leaves nothing, and "blue" has no number to remove.
  // The spelling is kept: Grey40 gives grey, not gray.
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"gray50", "gray"}, {"Grey40", "grey"}, {"grey 40", std::nullopt}, {"50", std::nullopt},
      {"blue", std::nullopt}, {" steelblue4 ", "steelblue"}, {"notacolor7", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(color::numbered_shade(text), want) << text;
}

// --- palette ------------------------------------------------------------------

ir::PlotSpec plot_coloured_by(std::vector<std::string> fields, ir::PaletteDef palette) {
  ir::PlotSpec plot;
  for (auto& f : fields) {
    ir::Layer layer;
    // An empty field name leaves the layer without a colour encoding at all, which is how the
    // tests ask for an unbound layer. Indexing the encodings creates the entry, so it must stay
    // behind this check.
    if (!f.empty()) layer.encodings[ir::Channel::Color].field = f;
    plot.layers.push_back(std::move(layer));
  }
  plot.palette = std::move(palette);
  return plot;
}

data::DataFrame categories_table(std::string_view column, int n, std::string_view prefix = "c") {
  std::vector<std::string> values;
  // Values are distinct and numbered in row order, so "c19" is the twentieth category and its
  // number is its index in the palette. A different prefix gives a table whose categories do not
  // overlap.
  for (int i = 0; i < n; ++i) values.push_back(fmt::format("{}{}", prefix, i));
  return data::DataFrame{}.with_str(std::string(column), std::move(values));
}

// Holds both results of one call, so that a test can check the colours and the warnings of the
// same run.
struct Built {
  render::palette::ColorMap map;
  findings::Diagnostics diagnostics;
};

Built build(const ir::PlotSpec& plot, const std::vector<const data::DataFrame*>& tables) {
  Built out;
  // The diagnostics are filled through the reference argument while the map is returned. No meter
  // is passed here; the charging test calls build_color_map directly for that.
  out.map = render::palette::build_color_map(plot, tables, out.diagnostics);
  return out;
}

// The colour map charges each distinct (table, column) pass's rows read,
// the categories joined over the layers and the rows a colour weighs for
// each category.
TEST(ColorMap, ChargesTheCategoriesGathered) {
  const auto wide = categories_table("k", 6000);
  const auto few = categories_table("k", 5, "c");
  const auto other = categories_table("k", 3, "z");
  // The expected counts are doubles because they are compared with the meter's counts. The number
  // of colours serves twice: as the size of the map and, times kRowsPerColour, as the charge for
  // rows.
  struct Case {
    std::vector<std::string> fields;
    std::vector<const data::DataFrame*> tables;
    double rows_read;
    double colours;
  };
  // Each distinct pass costs the rows read plus the categories joined. Two tables of 5 and 3 rows
  // with different prefixes give (5 + 5) + (3 + 3) = 16 and 8 colours. In the last case the small
  // table's c0 to c4 are already in the wide one: its 5 + 5 is still charged, but the map stays at
  // 6000.
  const Case cases[] = {
      // Three layers over one table: read once.
      {{"k", "k", "k"}, {&few, &few, &few}, 5 + 5, 5},
      {{"k", "", "k"}, {&few, &other, &other}, (5 + 5) + (3 + 3), 8},
      {{"k"}, {&wide}, work::keyed_rows(6000, 6000) + 6000, 6000},
      {{"k", "k"}, {&wide, &few}, work::keyed_rows(6000, 6000) + 6000 + 5 + 5, 6000},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    work::Meter meter;
    findings::Diagnostics diagnostics;
    const auto map = render::palette::build_color_map(plot_coloured_by(c.fields, {}), c.tables, diagnostics, &meter);
    EXPECT_EQ(map.size(), static_cast<std::size_t>(c.colours)) << "case " << k;
    EXPECT_DOUBLE_EQ(meter.count(work::Kind::RowsRead), c.rows_read) << "case " << k;
    EXPECT_DOUBLE_EQ(meter.count(work::Kind::Rows), render::palette::kRowsPerColour * c.colours) << "case " << k;
  }
}

TEST(ColorMap, DefaultPaletteThenWheel) {
  const auto table = categories_table("k", 25);
  // With 25 categories the default palette covers the first 20, and the rest come from the wheel.
  const Built b = build(plot_coloured_by({"k"}, {}), {&table});
  ASSERT_EQ(b.map.size(), 25u);
  EXPECT_TRUE(b.diagnostics.empty());
  EXPECT_EQ(b.map.at("c0"), "#4e79a7");
  EXPECT_EQ(b.map.at("c19"), "#d4a6c8");
  // The wheel goes on from the category's own index and does not restart at 0: c20 takes position
  // 20 of 25, which is hue 288 degrees.
  const char* wheel[] = {"#a028bd", "#bd28b7", "#bd2894", "#bd2870", "#bd284c"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.map.at(fmt::format("c{}", 20 + i)), wheel[i]);
}

TEST(ColorMap, NamedPalettes) {
  const auto table = categories_table("k", 3);
  EXPECT_EQ(build(plot_coloured_by({"k"}, {ir::PaletteDef::Named{"okabe"}}), {&table}).map.at("c1"), "#56b4e9");
  EXPECT_EQ(build(plot_coloured_by({"k"}, {ir::PaletteDef::Named{"soft"}}), {&table}).map.at("c2"), "#8da0cb");
  // Names compare exactly: anything else is the default palette.
  EXPECT_EQ(build(plot_coloured_by({"k"}, {ir::PaletteDef::Named{"Okabe"}}), {&table}).map.at("c1"), "#f28e2b");
  // A ramp name is not a categorical palette, so it falls back to the default here too.
  EXPECT_EQ(build(plot_coloured_by({"k"}, {ir::PaletteDef::Named{"viridis"}}), {&table}).map.at("c0"), "#4e79a7");
  // Soft has 8 colours: the ninth of 10 categories comes from the wheel.
  const auto ten = categories_table("k", 10);
  EXPECT_EQ(build(plot_coloured_by({"k"}, {ir::PaletteDef::Named{"soft"}}), {&ten}).map.at("c8"),
            render::palette::wheel_color(8, 10));
}

TEST(ColorMap, LevelColours) {
  const auto table = categories_table("k", 3, "x");
  // The only pair names a category that is not in the data, so all three take wheel colours, and
  // the unused pair must not add an entry to the map.
  const Built none = build(plot_coloured_by({"k"}, {ir::LevelColors{{{"other", "red"}}}}), {&table});
  EXPECT_EQ(none.map.at("x0"), "#bd2828");
  EXPECT_EQ(none.map.at("x1"), "#28bd28");
  EXPECT_EQ(none.map.at("x2"), "#2828bd");
  // The first pair wins; colours are escaped for an attribute.
  const Built named = build(
      plot_coloured_by({"k"}, {ir::LevelColors{{{"x1", "a\"<b"}, {"x1", "blue"}, {"x0", "navy"}}}}), {&table});
  EXPECT_EQ(named.map.at("x0"), "navy");
  EXPECT_EQ(named.map.at("x1"), "a&quot;&lt;b");
  EXPECT_EQ(named.map.at("x2"), "#2828bd");
  EXPECT_TRUE(named.diagnostics.empty());
}

TEST(ColorMap, CustomPaletteWarnings) {
  const auto three = categories_table("k", 3);
  const Built more = build(plot_coloured_by({"k"}, {ir::PaletteDef::Custom{{"red", "#00f\"/>"}}}), {&three});
  // Stops the test here if the count is wrong, since the lines below index the first diagnostic.
  ASSERT_EQ(more.diagnostics.size(), 1u);
  EXPECT_EQ(more.diagnostics[0].message,
            "kiv: custom palette has 2 colors but color() has 3 unique values \u2014 1 additional color was generated "
            "automatically via HSL wheel. Provide 3 colors to palette() to suppress this warning.");
  EXPECT_EQ(more.diagnostics[0].level, findings::DiagnosticLevel::Warning);
  EXPECT_EQ(more.map.at("c0"), "red");
  EXPECT_EQ(more.map.at("c1"), "#00f&quot;/&gt;");
  // The shortfall is filled from the wheel at index 2 of 3, the category's position in the full
  // list.
  EXPECT_EQ(more.map.at("c2"), "#2828bd");

  const auto one = categories_table("k", 1);
  // The messages are compared whole because the singular and plural forms vary separately for
  // colours, values and the number unused or generated. Using at(0) makes a missing warning throw,
  // and so fail the test, instead of reading past the end.
  EXPECT_EQ(build(plot_coloured_by({"k"}, {ir::PaletteDef::Custom{{"a", "b", "c"}}}), {&one}).diagnostics.at(0).message,
            "kiv: custom palette has 3 colors but color() only has 1 unique value \u2014 2 colors are unused.");
  EXPECT_EQ(build(plot_coloured_by({"k"}, {ir::PaletteDef::Custom{{"a", "b"}}}), {&one}).diagnostics.at(0).message,
            "kiv: custom palette has 2 colors but color() only has 1 unique value \u2014 1 color is unused.");
  EXPECT_EQ(build(plot_coloured_by({"k"}, {ir::PaletteDef::Custom{{"a"}}}), {&three}).diagnostics.at(0).message,
            "kiv: custom palette has 1 color but color() has 3 unique values \u2014 2 additional colors were "
            "generated automatically via HSL wheel. Provide 3 colors to palette() to suppress this warning.");
  // Exactly as many, or no colour binding: no warning, and no map without categories.
  EXPECT_TRUE(build(plot_coloured_by({"k"}, {ir::PaletteDef::Custom{{"a", "b", "c"}}}), {&three}).diagnostics.empty());
  const Built unbound = build(plot_coloured_by({""}, {ir::PaletteDef::Custom{{"a", "b"}}}), {&three});
  EXPECT_TRUE(unbound.diagnostics.empty());
  EXPECT_TRUE(unbound.map.empty());
}

TEST(ColorMap, LayersShareOneSequence) {
  const auto first = data::DataFrame{}.with_str("a", {"p", "q", "p"});
  const auto second = data::DataFrame{}.with_str("b", {"q", "r"});
  const auto numbers = data::DataFrame{}.with_float("a", {1, 2});
  // The first layer gives p and q, the second adds only r because q is already known, and the
  // float column adds nothing. Colours follow this order of first appearance.
  const Built b = build(plot_coloured_by({"a", "b", "a"}, {}), {&first, &second, &numbers});
  ASSERT_EQ(b.map.size(), 3u);
  EXPECT_EQ(b.map.at("p"), "#4e79a7");
  EXPECT_EQ(b.map.at("q"), "#f28e2b");
  EXPECT_EQ(b.map.at("r"), "#e15759");
  // Fewer tables than layers, and missing tables, are passed over.
  EXPECT_EQ(build(plot_coloured_by({"a", "b"}, {}), {&first}).map.size(), 2u);
  // With the first table missing, q is the first category met and so takes the first colour
  // instead of the second.
  EXPECT_EQ(build(plot_coloured_by({"a", "b"}, {}), {nullptr, &second}).map.at("q"), "#4e79a7");
  // Declared levels order a layer's categories.
  const auto declared = data::DataFrame{}.with_levels("a", {"p", "q"}, {"q", "p"});
  // The rows start with p, but the declared levels put q first, and the levels win.
  EXPECT_EQ(build(plot_coloured_by({"a"}, {}), {&declared}).map.at("q"), "#4e79a7");
}

// The colour map as it was first written, category merging by a walk over
// the list and level colours by a walk over the pairs: the reference the
// indexed version must match exactly.
Built reference_color_map(const ir::PlotSpec& plot, const std::vector<const data::DataFrame*>& tables) {
  Built out;
  std::vector<std::string> colors;
  // Custom colours come from the caller and are escaped here, once. Names from the built-in lists
  // are copied as they are.
  if (const auto* custom = std::get_if<ir::PaletteDef::Custom>(&plot.palette.value)) {
    for (const std::string& c : custom->colors) colors.push_back(render::text::esc(c));
  } else {
    // Level colours also pass through this branch and load the default list, but it goes unused
    // because the loop at the end looks at the pairs first.
    std::string_view name = "kiv";
    if (const auto* named = std::get_if<ir::PaletteDef::Named>(&plot.palette.value)) name = named->name;
    for (std::string_view c : render::palette::categorical_colors(name)) colors.emplace_back(c);
  }
  std::vector<std::string> categories;
  // Stops at the shorter of the two lists, so a layer without a table adds no categories.
  for (std::size_t i = 0; i < std::min(plot.layers.size(), tables.size()); ++i) {
    const auto it = plot.layers[i].encodings.find(ir::Channel::Color);
    if (it == plot.layers[i].encodings.end() || !tables[i]) continue;
    for (std::string& c : data::categories_across(*tables[i], it->second.field))
      if (std::find(categories.begin(), categories.end(), c) == categories.end()) categories.push_back(std::move(c));
  }
  const std::size_t k = categories.size();
  if (plot.palette.kind() == ir::PaletteKind::Custom && k != colors.size() && k > 0)
    out.diagnostics.push_back({"custom palette warning", findings::DiagnosticLevel::Warning});
  const auto* levels = std::get_if<ir::LevelColors>(&plot.palette.value);
  for (std::size_t i = 0; i < k; ++i) {
    std::string color;
    if (levels) {
      // Finding the first match is what makes an earlier pair win over a later one for the same
      // category.
      const auto pair = std::find_if(levels->pairs.begin(), levels->pairs.end(),
                                     [&](const auto& p) { return p.first == categories[i]; });
      color = pair != levels->pairs.end() ? render::text::esc(pair->second) : render::palette::wheel_color(i, k);
    } else {
      color = i < colors.size() ? colors[i] : render::palette::wheel_color(i, k);
    }
    out.map.emplace(categories[i], std::move(color));
  }
  return out;
}

TEST(ColorMap, SameAsTheWalkOverRandomPlots) {
  // The fixed seed lets a failing round be reproduced by running the same build again. Adding,
  // removing or reordering calls to pick changes every plot after that point.
  std::mt19937 rng(20261217);
  // The argument must not be zero, as it is the divisor.
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  // Few distinct texts so that layers and pairs repeat one another; blanks,
  // an empty text and escapes among them.
  const std::vector<std::string> words = {"a", "b", "c", "", " a", "a ", "d\"<", "e", "f", "g", "h", "é"};
  const std::vector<std::string> fields = {"k", "m", "n"};
  for (int round = 0; round < 400; ++round) {
    ir::PaletteDef palette;
    switch (pick(4)) {
      case 0: break;
      case 1: palette = {ir::PaletteDef::Named{pick(2) ? "okabe" : "soft"}}; break;
      case 2: {
        ir::PaletteDef::Custom custom;
        // Runs 0 to 11 times, so a custom palette may be empty, too short or too long for the
        // categories.
        for (std::size_t i = pick(12); i-- > 0;) custom.colors.push_back(words[pick(words.size())] + "#1");
        palette = {std::move(custom)};
        break;
      }
      default: {
        ir::LevelColors pairs;
        for (std::size_t i = pick(10); i-- > 0;)
          pairs.pairs.emplace_back(words[pick(words.size())], fmt::format("c{}\"", pick(5)));
        palette = {std::move(pairs)};
        break;
      }
    }
    std::vector<std::string> bound;
    for (std::size_t i = 1 + pick(4); i-- > 0;) bound.push_back(pick(5) == 0 ? "" : fields[pick(fields.size())]);
    const ir::PlotSpec plot = plot_coloured_by(bound, palette);
    // Sized in full before any address is taken. The tables list points into this vector, so
    // growing it later would leave those pointers dangling.
    std::vector<data::DataFrame> frames(bound.size());
    std::vector<const data::DataFrame*> tables;
    for (data::DataFrame& frame : frames) {
      for (const std::string& f : fields) {
        // About a quarter of the columns hold numbers, so a layer can be bound to a column that
        // gives no categories.
        if (pick(4) == 0) {
          frame = std::move(frame).with_float(f, {1.0, 2.0});
          continue;
        }
        std::vector<std::string> values;
        for (std::size_t r = pick(30); r-- > 0;) values.push_back(words[pick(words.size())]);
        frame = std::move(frame).with_str(f, std::move(values));
      }
      // About one table in eight is missing, and the step after this loop sometimes drops the last
      // one, so both kinds of gap are covered.
      tables.push_back(pick(8) == 0 ? nullptr : &frame);
    }
    if (pick(6) == 0 && !tables.empty()) tables.pop_back();
    const Built want = reference_color_map(plot, tables);
    const Built got = build(plot, tables);
    // An assertion instead of an expectation, so the first differing round ends the test and its
    // number is the one reported.
    ASSERT_EQ(got.map, want.map) << "round " << round;
    ASSERT_EQ(got.diagnostics.size(), want.diagnostics.size()) << "round " << round;
  }
}

TEST(Ramps, Resolve) {
  using render::palette::resolve_ramp;
  // Without a usable ramp name this is the answer. The extra parentheses around the braced list
  // keep the macro from splitting its arguments at the commas.
  EXPECT_EQ(resolve_ramp({}), (std::vector<std::string>{"#8faed5", "#4375a6", "#004383"}));
  EXPECT_EQ(resolve_ramp({ir::PaletteDef::Named{"magma"}}).back(), "#fcfdbf");
  EXPECT_EQ(resolve_ramp({ir::PaletteDef::Named{"brown_teal"}}).size(), 5u);
  // Ramp names compare exactly, and categorical names and level colours are not ramps, so each of
  // these falls back to the default ramp.
  EXPECT_EQ(resolve_ramp({ir::PaletteDef::Named{"Viridis"}}), resolve_ramp({}));
  EXPECT_EQ(resolve_ramp({ir::PaletteDef::Named{"okabe"}}), resolve_ramp({}));
  EXPECT_EQ(resolve_ramp({ir::LevelColors{{{"a", "red"}}}}), resolve_ramp({}));
  EXPECT_EQ(resolve_ramp({ir::PaletteDef::Custom{{"white", "<navy>"}}}),
            (std::vector<std::string>{"white", "&lt;navy&gt;"}));
  for (auto name : render::palette::kRampNames) EXPECT_TRUE(render::palette::ramp_stops(name)) << name;
  // The default categorical palette's name is not a ramp name either.
  EXPECT_FALSE(render::palette::ramp_stops("kiv"));
}

TEST(Ramps, At) {
  using render::palette::ramp_at;
  const std::vector<std::string> bw = {"#000000", "#ffffff"};
  EXPECT_EQ(ramp_at(bw, 0.5), "#808080");  // 127.5 rounds up
  // Positions outside 0 to 1 are clamped to the end stops.
  EXPECT_EQ(ramp_at(bw, -1), "#000000");
  EXPECT_EQ(ramp_at(bw, 2), "#ffffff");
  EXPECT_EQ(ramp_at(bw, kNan), "#000000");
  // Both stops are white, so black here shows that NaN gives zero channels and not the first stop.
  EXPECT_EQ(ramp_at(std::vector<std::string>{"#ffffff", "#ffffff"}, kNan), "#000000");
  EXPECT_EQ(ramp_at(std::vector<std::string>{}, 0.3), "#4e79a7");
  // A single stop is returned as written, without being parsed. With two stops there is something
  // to blend, so an unreadable one gives the fallback colour instead.
  EXPECT_EQ(ramp_at(std::vector<std::string>{"Not A Colour"}, 0.3), "Not A Colour");
  EXPECT_EQ(ramp_at(std::vector<std::string>{"#000000", "nonsense"}, 0.3), "#4e79a7");
  // A four-digit stop with alpha is read like the checker reads it.
  EXPECT_EQ(ramp_at(std::vector<std::string>{"#000000", "#f00f"}, 1), "#ff0000");
  EXPECT_EQ(ramp_at(std::vector<std::string>{"#000000", "#f00f"}, 0.5), "#800000");
  // Three stops: t = 1 falls in the last segment; the middle is the middle stop.
  const std::vector<std::string> blue = {"#8faed5", "#4375a6", "#004383"};
  // Three stops make two segments, so 0.5 lands exactly on the second stop.
  EXPECT_EQ(ramp_at(blue, 0.5), "#4375a6");
  EXPECT_EQ(ramp_at(blue, 1), "#004383");
  EXPECT_EQ(ramp_at(blue, 0.25), "#6992be");  // halfway between the first two stops
  // Red falls to 255 x 0.75 = 191.25, which rounds to bf, and blue rises to 63.75, which rounds to
  // 40 in hex.
  EXPECT_EQ(ramp_at(std::vector<std::string>{" Red ", "BLUE"}, 0.25), "#bf0040");
}

// A ramp asked many times reads its stops once beforehand, and answers as
// the ramp that reads them each time does, unreadable stops and all.
TEST(Ramps, AtWithStopsReadBeforehandAnswersTheSame) {
  using render::palette::ramp_at;
  const std::vector<std::vector<std::string>> ramps = {
      {}, {"Not A Colour"}, {"#000000", "#ffffff"}, {"#000000", "nonsense"}, {"#000000", "#f00f"},
      {"#8faed5", "#4375a6", "#004383"}, {" Red ", "BLUE"}};
  for (const auto& stops : ramps) {
    const auto parsed = render::palette::parse_stops(stops);
    // Covers both ends, positions beyond them, the inside of segments and NaN, so that clamping
    // and fallbacks are compared as well as blending.
    for (const double t : {-1.0, 0.0, 0.25, 0.3, 0.5, 0.999, 1.0, 2.0, kNan})
      EXPECT_EQ(ramp_at(stops, parsed, t), ramp_at(stops, t)) << stops.size() << " stops at " << t;
  }
}

TEST(Shade, Darkens) {
  using render::palette::shade;
  // Each channel is scaled by one minus the amount: 255 x 0.75 = 191.25, giving bf.
  EXPECT_EQ(shade("#ff0000", 0.25), "#bf0000");
  // An amount of 0 still turns a name into its hex form.
  EXPECT_EQ(shade("red", 0), "#ff0000");
  EXPECT_EQ(shade("#abc", 1), "#000000");
  // The amount is clamped to 0 to 1: 2 gives black, as 1 does, and -1 leaves the colour unchanged.
  EXPECT_EQ(shade("#abc", 2), "#000000");
  EXPECT_EQ(shade("#aabbcc", -1), "#aabbcc");
  // Text that is not a readable colour, such as a reference to a pattern, comes back exactly as
  // given, surrounding blanks included.
  EXPECT_EQ(shade("url(#tex1)", 0.5), "url(#tex1)");
  EXPECT_EQ(shade(" url(#tex1) ", 0.5), " url(#tex1) ");
  EXPECT_EQ(shade("#ffffff", kNan), "#000000");
}

TEST(Wheel, Colours) {
  using render::palette::wheel_color;
  // The hue is the index divided by the count, times a full turn: with 3 colours that is 0, 120
  // and 240 degrees. Index 24 of 25 gives 345.6 degrees, close to red again but short of repeating
  // index 0.
  EXPECT_EQ(wheel_color(0, 3), "#bd2828");
  EXPECT_EQ(wheel_color(1, 3), "#28bd28");
  EXPECT_EQ(wheel_color(2, 3), "#2828bd");
  EXPECT_EQ(wheel_color(20, 25), "#a028bd");
  EXPECT_EQ(wheel_color(24, 25), "#bd284c");
  EXPECT_EQ(wheel_color(0, 1), "#bd2828");
}

TEST(ParseColor, Table) {
  using render::palette::parse_color;
  using T = render::palette::RgbTriple;
  // The same rules as parse_rgb for blanks, case, short forms and dropped alpha, but the answer is
  // three separate channels.
  EXPECT_EQ(parse_color("#f00"), (T{255, 0, 0}));
  EXPECT_EQ(parse_color("#f00f"), (T{255, 0, 0}));
  EXPECT_EQ(parse_color("#ff000080"), (T{255, 0, 0}));
  EXPECT_EQ(parse_color(" Red "), (T{255, 0, 0}));
  EXPECT_EQ(parse_color("#4e79a7"), (T{0x4e, 0x79, 0xa7}));
  EXPECT_EQ(parse_color("#12345"), std::nullopt);
  EXPECT_EQ(parse_color("#xyz"), std::nullopt);
  EXPECT_EQ(parse_color(""), std::nullopt);
  EXPECT_EQ(parse_color("url(#a)"), std::nullopt);
}

}  // namespace color_palette_test
