// Legends: which boxes a plot gets and what they list, the labels of
// continuous rows, and how the cards are laid out and written.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/frame.h"
#include "legality_fixtures.h"
#include "render/context.h"
#include "render/legend.h"
#include "render/palette.h"

namespace legend_test {

using kiv::data::DataFrame;
using kiv::ir::PlotSpec;
using kiv::legality::testing::plot_of;
namespace legend = kiv::render::legend;
using legend::LegendBox;
using legend::LegendRow;

// A plot over request tables, with the palette's colour map built over the
// layers' own tables as the renderer would for an unfaceted plot.
struct Legends {
  // The context and the layer tables point into this member, so the object has to stay where it
  // was built.
  kiv::data::Tables tables;
  PlotSpec plot;
  kiv::render::RenderContext context;
  std::vector<const DataFrame*> layer_tables;
  kiv::render::palette::ColorMap colors;

  // Resolves a table for each layer first, because the colour map is built from that list.
  // Findings from the map are dropped; these tests look only at the boxes.
  Legends(kiv::data::Tables t, const char* json) : tables(std::move(t)), plot(plot_of(json)) {
    context = {&plot, &tables};
    for (const auto& layer : plot.layers) layer_tables.push_back(context.resolve_data(layer));
    kiv::findings::Diagnostics ignored;
    colors = kiv::render::palette::build_color_map(plot, layer_tables, ignored);
  }
  // Reads the context and the colours at the time of the call, so a test can replace the map or
  // attach a meter between construction and collecting.
  std::vector<LegendBox> collect() const { return legend::collect_legends(context, colors, layer_tables, {}); }
};

std::vector<std::string> labels(const LegendBox& box) {
  std::vector<std::string> out;
  for (const auto& row : box.rows) out.push_back(row.label);
  return out;
}

TEST(ContinuousLabel, Bands) {
  const DataFrame t = DataFrame{}.with_float("v", {0});
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double v;
    const char* want;
  } cases[] = {
      {12345, "12.3K"},  {999950, "1000K"}, {0.05, "0.05"},     {0.123456, "0.123"}, {2.5, "2.5"},
      {150, "150"},      {150.25, "150.2"}, {-0.5, "-0.5"},     {0, "0"},            {-0.0, "0"},
      {-12345, "-12.3K"}, {1.5e6, "1.5M"},  {2e9, "2B"},        {6172.525, "6172.5"}, {99.999, "100"},
      {0.0004567, "0.000457"}, {1, "1"},    {std::nan(""), "NaN"}, {inf, "infB"},     {-inf, "-infB"},
  };
  for (const auto& c : cases) EXPECT_EQ(legend::continuous_label(t, "v", c.v), c.want) << c.v;
  // The smallest double still gets a plain decimal text.
  const std::string tiny = legend::continuous_label(t, "v", 5e-324);
  // A prefix check that rules out exponent notation, which a shortest-form printer would choose
  // for 5e-324.
  EXPECT_EQ(tiny.rfind("0.000", 0), 0u) << tiny;
}

// The number is read as seconds whatever the column's unit; the unit decides only how much is
// shown. 86400 is one day after the epoch, so a Day column prints the date alone, and 90000 on a
// Second column adds 01:00. A column the table lacks has no unit and is labelled as a plain
// number.
TEST(ContinuousLabel, MomentsOnTimeColumns) {
  const DataFrame t = DataFrame{}
                          .with_time("day", {0}, kiv::time::TimeUnit::Day)
                          .with_time("at", {0}, kiv::time::TimeUnit::Second);
  EXPECT_EQ(legend::continuous_label(t, "day", 86400), "1970-01-02");
  EXPECT_EQ(legend::continuous_label(t, "at", 86400 + 3600), "1970-01-02 01:00");
  EXPECT_EQ(legend::continuous_label(t, "missing", 86400), "86.4K");
}

// A channel counts as keyed unless some binding says otherwise, so a plot that does not bind it at
// all still answers true. One false outweighs a true in another layer, a plot-level binding counts
// like a layer's, and switching colour off leaves shape alone.
TEST(LegendKeyed, AnyLegendSwitchOffSuppresses) {
  const struct {
    const char* json;
    kiv::ir::Channel channel;
    bool want;
  } cases[] = {
      {R"({"layers": [{"mark": "point", "encodings": {"size": {"field": "s"}}}]})", kiv::ir::Channel::Size, true},
      {R"({"layers": [{"mark": "point"}]})", kiv::ir::Channel::Size, true},
      {R"({"layers": [{"mark": "point", "encodings": {"size": {"field": "s", "legend": true}}},
                      {"mark": "point", "encodings": {"size": {"field": "s", "legend": false}}}]})",
       kiv::ir::Channel::Size, false},
      {R"({"channels": {"color": {"field": "c", "legend": false}}, "layers": [{"mark": "point"}]})",
       kiv::ir::Channel::Color, false},
      {R"({"channels": {"color": {"field": "c", "legend": false}}, "layers": [{"mark": "point"}]})",
       kiv::ir::Channel::Shape, true},
  };
  for (const auto& c : cases) EXPECT_EQ(legend::keyed(plot_of(c.json), c.channel), c.want) << c.json;
}

// The result pairs the table with its numbers: the table is needed for formatting labels, the
// numbers for the scale. The request's own table is tried first and the view's whole table second.
TEST(KeySource, RequestTableThenWholeTable) {
  kiv::data::Tables tables{{"t", DataFrame{}.with_float("s", {1, 2}).with_str("c", {"a", "b"})}};
  const PlotSpec plot = plot_of(R"({"data": "t", "layers": [{"mark": "point"}, {"mark": "point", "data": "none"}]})");
  const auto own = legend::key_source(plot, tables, plot.layers[0], nullptr, "s");
  ASSERT_TRUE(own);
  // An address check: the source refers to the request's table and not to a copy, so the tables
  // must outlive the result.
  EXPECT_EQ(own->first, &tables["t"]);
  EXPECT_EQ(*own->second, (std::vector<double>{1, 2}));
  // A text column, or no table at all, without a view: nothing.
  EXPECT_FALSE(legend::key_source(plot, tables, plot.layers[0], nullptr, "c"));
  EXPECT_FALSE(legend::key_source(plot, tables, plot.layers[1], nullptr, "s"));
  // The view's whole table holds a computed column.
  const DataFrame whole_table = DataFrame{}.with_float("count", {4, 5});
  // `count` is not a column of the request table, as with a value worked out by a transform, so
  // only the view can supply it.
  kiv::render::Whole whole;
  whole.table = &whole_table;
  const auto computed = legend::key_source(plot, tables, plot.layers[0], &whole, "count");
  ASSERT_TRUE(computed);
  EXPECT_EQ(computed->first, &whole_table);
}

// On a log scale the domain is kept in logarithms. With base 2 the values 1 and 4 give 0 and 2,
// and the upper limit 16 raises the top to 4; the null lower limit leaves the bottom to the data.
TEST(DrawnScale, WholeViewFirstElseTheValuesShapedByTheBinding) {
  const PlotSpec plot = plot_of(R"({"layers": [{"mark": "point", "encodings": {
      "size": {"field": "s", "scale": "log", "base": 2, "limits": [null, 16]}}}]})");
  const auto& def = plot.layers[0].encodings.at(kiv::ir::Channel::Size);
  const std::vector<double> values{1, 4};
  const auto own = legend::drawn_scale(nullptr, values, "s", &def);
  EXPECT_TRUE(own.log);
  EXPECT_EQ(own.base, 2);
  EXPECT_EQ(own.min, 0);
  EXPECT_EQ(own.max, 4);
  // Without a binding the scale is linear and the domain is the raw values, so this 4 is the value
  // itself and not a logarithm.
  const auto plain = legend::drawn_scale(nullptr, values, "s", nullptr);
  EXPECT_FALSE(plain.log);
  EXPECT_EQ(plain.max, 4);
  const DataFrame frame = DataFrame{}.with_float("s", {2, 8});
  kiv::render::Whole whole;
  whole.frames = {&frame};
  // The view's frame holds 2 and 8, so the bottom is log2 of 2, which is 1, where the passed
  // values would give 0. The top is again the limit, 4, and not log2 of 8, which is 3.
  const auto drawn = legend::drawn_scale(&whole, values, "s", &def);
  EXPECT_EQ(drawn.min, 1);
  EXPECT_EQ(drawn.max, 4);
  // A view whose frames lack the column falls back to the values.
  const DataFrame other = DataFrame{}.with_float("t", {100});
  // The 100 in the other column must not leak into the scale of `s`.
  whole.frames = {&other};
  EXPECT_EQ(legend::drawn_scale(&whole, values, "s", nullptr).max, 4);
}

// The shared list wins even though it names z, which this table lacks: a legend has to number
// categories as the drawing does. Without a view the table's order of first appearance is used, so
// b comes before a.
TEST(DrawnCategories, SharedListElseTheTable) {
  const DataFrame t = DataFrame{}.with_str("k", {"b", "a"});
  kiv::render::SharedCategories shared{{"k", {"z", "b", "a"}}, {"e", {}}};
  kiv::render::Whole whole;
  whole.shared = &shared;
  EXPECT_EQ(legend::drawn_categories(&whole, t, "k"), (std::vector<std::string>{"z", "b", "a"}));
  EXPECT_EQ(legend::drawn_categories(nullptr, t, "k"), (std::vector<std::string>{"b", "a"}));
  // An empty shared list reads the view's own tables (none here), then the table.
  EXPECT_EQ(legend::drawn_categories(&whole, t, "e"), std::vector<std::string>{});
}

// The whole-plot view charges its meter the rows it reads the first time a
// list or a domain is worked out, each distinct frame once, and nothing when
// a writer asks again.
TEST(DrawnCategories, TheWholeViewChargesItsFirstReadingOnly) {
  // Three rows but two categories, so a charge by rows can be told from a charge by categories.
  const DataFrame t = DataFrame{}.with_str("k", {"b", "a", "b"}).with_float("v", {1, 5, 3});
  const DataFrame u = DataFrame{}.with_str("k", {"c"}).with_float("v", {9});
  kiv::work::Meter meter;
  // t is listed twice on purpose. Counting it again would make each reading 7 rows instead of 4.
  kiv::render::Whole whole{.frames = {&t, &u, &t}, .table = &t, .shared = nullptr, .meter = &meter};
  // Asking three times leaves the total at 8. Without the remembered results it would be 24.
  for (int ask = 0; ask < 3; ++ask) {
    EXPECT_EQ(whole.categories("k"), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(whole.scale("v", nullptr).max, 9.0);
  }
  // Categories: t's three rows and u's one; the domain likewise.
  EXPECT_DOUBLE_EQ(meter.count(kiv::work::Kind::RowsRead), (3 + 1) + (3 + 1));
}

// When a colour legend is shown, a layer drawn in a palette colour could be mistaken for one of
// its categories, so the uncoloured line gets neutral ink. The text layer is left unset, the rule
// keeps its own red, and the layer that carries the colour binding is not touched.
TEST(NeutralBesideAColorGuide, UncolouredLayersTakeNeutralInk) {
  PlotSpec plot = plot_of(R"({"layers": [
      {"mark": "point", "encodings": {"color": {"field": "c"}}},
      {"mark": "line"}, {"mark": "text"}, {"mark": "rule", "style": {"color": "red"}}]})");
  legend::neutral_beside_a_color_guide(plot);
  EXPECT_EQ(plot.layers[1].style.color, "#3c3c46");
  EXPECT_FALSE(plot.layers[2].style.color);
  EXPECT_EQ(plot.layers[3].style.color, "red");
  EXPECT_FALSE(plot.layers[0].style.color);

  // No colour guide, a colour guide switched off, or contours whose set
  // colour paints every line in place of their levels: nothing changes.
  for (const char* json : {R"({"layers": [{"mark": "point"}, {"mark": "line"}]})",
                           R"({"layers": [{"mark": "point", "encodings": {"color": {"field": "c", "legend": false}}},
                                          {"mark": "line"}]})",
                           R"({"layers": [{"mark": "path", "transforms": ["density"], "style": {"color": "#333333"}},
                                          {"mark": "line"}]})"}) {
    // The plot is changed in place, so a copy is taken first. Comparing the whole plot also
    // catches a change outside the style colour.
    PlotSpec p = plot_of(json);
    const PlotSpec before = p;
    legend::neutral_beside_a_color_guide(p);
    EXPECT_EQ(p, before) << json;
  }
}

// Species has three categories whose order of appearance is not alphabetical, and island repeats
// biscoe. A legend that sorted its rows or kept duplicates would show up in the tests below.
DataFrame penguins() {
  return DataFrame{}
      .with_float("x", {1, 2, 3})
      .with_float("v", {0, 50, 100})
      .with_str("species", {"adelie", "gentoo", "chinstrap"})
      .with_str("island", {"biscoe", "dream", "biscoe"});
}

// Colour and shape on one column would give two boxes with the same labels, so they become one
// whose keys carry both. Gentoo is second in the list: glyph 1, in the colour the map gives it.
TEST(CollectLegends, ColourOnTheShapeColumnRidesOnTheShapeKeys) {
  Legends merged({{"t", penguins()}}, R"({"data": "t", "layers": [{"mark": "point", "encodings": {
      "x": {"field": "x"}, "color": {"field": "species"}, "shape": {"field": "species"}}}]})");
  const auto boxes = merged.collect();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Species");
  EXPECT_EQ(labels(boxes[0]), (std::vector<std::string>{"adelie", "gentoo", "chinstrap"}));
  EXPECT_EQ(boxes[0].rows[1].key, (legend::Key{legend::Glyph{1, merged.colors.at("gentoo")}}));

  // The shape legend switched off: a colour box and no shape box.
  Legends apart({{"t", penguins()}}, R"({"data": "t", "layers": [{"mark": "point", "encodings": {
      "x": {"field": "x"}, "color": {"field": "species"}, "shape": {"field": "species", "legend": false}}}]})");
  // With no shape keys to ride on, colour falls back to a box of its own with plain swatches. An
  // unset ramp marks the box as categorical.
  const auto colour = apart.collect();
  ASSERT_EQ(colour.size(), 1u);
  EXPECT_EQ(colour[0].rows[2].key, (legend::Key{legend::Swatch{apart.colors.at("chinstrap")}}));
  EXPECT_FALSE(colour[0].ramp);
}

// A texture here stands for an island across several species colours, so its key is drawn in
// neutral ink; showing one species' colour would mislead. The colour box comes first and carries
// the layer's opacity, so its swatches match the bars.
TEST(CollectLegends, PatternBesideColourOnAnotherColumnIsNeutral) {
  Legends l({{"t", penguins()}}, R"({"data": "t", "layers": [{"mark": "bar", "style": {"opacity": 0.5},
      "encodings": {"x": {"field": "x"}, "color": {"field": "species"}, "pattern": {"field": "island"}}}]})");
  const auto boxes = l.collect();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "Species");
  EXPECT_EQ(boxes[0].opacity, 0.5);
  EXPECT_EQ(boxes[1].title, "Island");
  EXPECT_EQ(boxes[1].rows[0].key, (legend::Key{legend::Pattern{"solid", "#3c3c46"}}));
  EXPECT_EQ(boxes[1].rows[1].key, (legend::Key{legend::Pattern{"hatch", "#3c3c46"}}));
}

TEST(CollectLegends, PatternCyclesTexturesOrDashesByMark) {
  DataFrame t = DataFrame{}.with_str("k", {"a", "b", "c", "d", "e", "f", "g"});
  // Five dash names repeat, so the sixth category is solid again (5 mod 5 is 0) and the seventh
  // dashed. With no colour set, the keys use #4e79a7.
  Legends lines({{"t", t}}, R"({"data": "t", "layers": [{"mark": "line", "encodings": {"pattern": {"field": "k"}}}]})");
  const auto dashes = lines.collect();
  ASSERT_EQ(dashes.size(), 1u);
  const char* const want_dash[] = {"solid", "dashed", "dotted", "dotdash", "longdash", "solid", "dashed"};
  for (std::size_t j = 0; j < 7; ++j)
    EXPECT_EQ(dashes[0].rows[j].key, (legend::Key{legend::Dash{want_dash[j], "#4e79a7"}})) << j;

  // The list of textures is one longer than that of dashes, so here only the seventh category
  // starts over. The style colour is already escaped when the key is gathered, unlike titles and
  // labels, which are escaped when the legend is written.
  Legends bars({{"t", t}}, R"({"data": "t", "layers": [{"mark": "bar", "style": {"color": "a<b"},
      "encodings": {"pattern": {"field": "k"}}}]})");
  const auto textures = bars.collect();
  ASSERT_EQ(textures.size(), 1u);
  const char* const want_texture[] = {"solid", "hatch", "crosshatch", "stripes", "grid", "dots", "solid"};
  for (std::size_t j = 0; j < 7; ++j)
    EXPECT_EQ(textures[0].rows[j].key, (legend::Key{legend::Pattern{want_texture[j], "a&lt;b"}})) << j;
}

// Glyph numbers run from 0 to 6, so index 7 wraps to 0 and the first and eighth categories look
// alike. The colour stays unset because nothing in this plot colours the points; the writer picks
// the ink.
TEST(CollectLegends, EighthShapeReusesTheFirst) {
  DataFrame t = DataFrame{}.with_str("k", {"a", "b", "c", "d", "e", "f", "g", "h"});
  Legends l({{"t", t}}, R"({"data": "t", "layers": [{"mark": "point", "encodings": {"shape": {"field": "k"}}}]})");
  const auto boxes = l.collect();
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_EQ(boxes[0].rows.size(), 8u);
  EXPECT_EQ(boxes[0].rows[6].key, (legend::Key{legend::Glyph{6, std::nullopt}}));
  EXPECT_EQ(boxes[0].rows[7].key, (legend::Key{legend::Glyph{0, std::nullopt}}));
}

TEST(CollectLegends, CategoriesTheMapLacksPassToTheNextLayer) {
  // The first layer's categories live in a table no layer colours through
  // the map (its colour column is text only there); the map is built over
  // the second table only.
  kiv::data::Tables tables{{"one", DataFrame{}.with_str("k", {"p", "q"})},
                           {"two", DataFrame{}.with_str("g", {"r"})}};
  Legends l(tables, R"({"layers": [
      {"mark": "point", "data": "one", "encodings": {"color": {"field": "k"}}},
      {"mark": "point", "data": "two", "encodings": {"color": {"field": "g"}}}]})");
  // Replaces the map built by the constructor, leaving p and q without a colour. The first layer
  // then has nothing to list, and the box comes from the second, title included.
  l.colors = {{"r", "#123456"}};
  const auto boxes = l.collect();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "G");
  EXPECT_EQ(boxes[0].rows, (std::vector<LegendRow>{{"r", legend::Swatch{"#123456"}}}));
}

// A column whose categories no colour covers is gathered (and charged) once,
// however many layers colour by it, before the next column is tried.
TEST(CollectLegends, AColumnIsGatheredOnceHoweverManyLayersPassOverIt) {
  // p appears twice, so `k` has three rows but two categories, and the two charges below can be
  // told apart.
  kiv::data::Tables tables{{"one", DataFrame{}.with_str("k", {"p", "q", "p"})},
                           {"two", DataFrame{}.with_str("g", {"r"})}};
  // Ends in a comma so that it can be repeated: four layers colour by the same column of the same
  // table before the one that finds a colour.
  const char* one = R"({"mark": "point", "data": "one", "encodings": {"color": {"field": "k"}}},)";
  const std::string json = std::string(R"({"layers": [)") + one + one + one + one +
                           R"({"mark": "point", "data": "two", "encodings": {"color": {"field": "g"}}}]})";
  Legends l(tables, json.c_str());
  l.colors = {{"r", "#123456"}};
  kiv::work::Meter meter;
  // Attached after construction, so the work of building the original colour map is not counted;
  // the totals come from collecting alone.
  l.context.meter = &meter;
  const auto boxes = l.collect();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "G");
  // `k`: its three rows and two categories joined; `g`: one and one. Each
  // category looked up among the colours weighs what a colour made does.
  EXPECT_DOUBLE_EQ(meter.count(kiv::work::Kind::RowsRead), (3 + 2) + (1 + 1));
  // Three lookups: p and q fail, r succeeds. Repeating the first column for each of its four
  // layers would make nine, and would bring the rows read above from 7 to 22.
  EXPECT_DOUBLE_EQ(meter.count(kiv::work::Kind::Rows), kiv::render::palette::kRowsPerColour * (2 + 1));
}

// One layer with three numeric bindings gives three boxes in a fixed order: colour, size, opacity.
// The columns are unsorted, so the labels show that rows come from the domain and not from the
// order of the data.
TEST(CollectLegends, ContinuousColourSizeAndOpacity) {
  DataFrame t = DataFrame{}.with_float("v", {0, 100, 50}).with_float("s", {1, 3, 2}).with_float("o", {0, 1, 2});
  Legends l({{"t", t}}, R"({"data": "t", "layers": [{"mark": "point", "encodings": {
      "color": {"field": "v"}, "size": {"field": "s"}, "opacity": {"field": "o"}}}]})");
  const auto boxes = l.collect();
  ASSERT_EQ(boxes.size(), 3u);
  // Colour rows run from high to low because the bar has its maximum at the top. The ramp itself
  // is stored from low to high, which is why row 0 carries its last colour.
  EXPECT_EQ(labels(boxes[0]), (std::vector<std::string>{"100", "50", "0"}));
  EXPECT_EQ(boxes[0].ramp, (std::vector<std::string>{"#8faed5", "#4375a6", "#004383"}));
  EXPECT_EQ(boxes[0].rows[0].key, (legend::Key{legend::Swatch{"#004383"}}));
  EXPECT_FALSE(boxes[0].opacity);
  EXPECT_EQ(labels(boxes[1]), (std::vector<std::string>{"1", "2", "3"}));
  // Sizes run from low to high. The middle value 2 gets a radius of 7.5 and the largest gets 12.
  EXPECT_EQ(boxes[1].rows[1].key, (legend::Key{legend::Size{7.5}}));
  EXPECT_EQ(boxes[1].rows[2].key, (legend::Key{legend::Size{12}}));
  EXPECT_EQ(boxes[2].title, "O");
  // 1 is halfway between 0 and 2, so it falls halfway between the faintest and the strongest key:
  // 0.15 + 0.8 × 0.5 = 0.55. The floor of 0.15 keeps the lowest row visible.
  EXPECT_EQ(boxes[2].rows[1].key, (legend::Key{legend::Opacity{0.15 + (0.95 - 0.15) * 0.5}}));
  EXPECT_EQ(boxes[2].rows[2].key, (legend::Key{legend::Opacity{0.95}}));
}

TEST(CollectLegends, ARampOverTheWholeDoubleRangeLabelsFiniteValues) {
  // max − min overflows here: the rows once read inf, inf and NaN.
  const double max = std::numeric_limits<double>::max();
  // The 17 significant digits of the largest double padded to its 309 digits. A moment that far
  // out has no calendar date, so the label is the plain number even on a time column.
  const std::string largest = "17976931348623157" + std::string(292, '0');
  DataFrame t = DataFrame{}.with_time("at", {-max, max}, kiv::time::TimeUnit::Second);
  Legends l({{"t", t}}, R"({"data": "t", "layers": [{"mark": "point", "encodings": {"color": {"field": "at"}}}]})");
  const auto boxes = l.collect();
  ASSERT_EQ(boxes.size(), 1u);
  // The middle row is the midpoint, 0, which does have a date and prints as the epoch.
  EXPECT_EQ(labels(boxes[0]), (std::vector<std::string>{largest, "1970-01-01 00:00", "-" + largest}));
}

// A plot gets one colour box, and categories take it even when another layer colours by a number.
// That layer's values have no key, since swatches and a ramp cannot share a card.
TEST(CollectLegends, CategoricalColourPreventsARamp) {
  DataFrame t = DataFrame{}.with_float("v", {0, 100}).with_str("k", {"a", "b"});
  Legends l({{"t", t}}, R"({"data": "t", "layers": [
      {"mark": "point", "encodings": {"color": {"field": "k"}}},
      {"mark": "point", "encodings": {"color": {"field": "v"}}}]})");
  const auto boxes = l.collect();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(boxes[0].ramp);
  // With the size legend switched off in one layer, no size box either.
  Legends off({{"t", t}}, R"({"data": "t", "layers": [
      {"mark": "point", "encodings": {"size": {"field": "v"}}},
      {"mark": "point", "encodings": {"size": {"field": "v", "legend": false}}}]})");
  // The switch in the second layer also silences the first one, and nothing here binds colour, so
  // no box is left.
  EXPECT_TRUE(off.collect().empty());
}

// --- Writing ----------------------------------------------------------------

LegendBox categorical(const char* title, std::size_t rows, std::optional<double> opacity = std::nullopt) {
  LegendBox box;
  box.title = title;
  box.opacity = opacity;
  // One-letter labels keep the arithmetic simple: each is 0.58 × 11 = 6.38 px wide. The letters
  // run out after 26 rows.
  for (std::size_t j = 0; j < rows; ++j) box.rows.push_back({std::string(1, char('a' + j)), legend::Swatch{"#aabbcc"}});
  return box;
}

// Colours are listed from low to high and labels from high to low, the same opposite orders that
// collecting a continuous colour produces.
LegendBox ramp_box() {
  LegendBox box;
  box.title = "V";
  box.ramp = std::vector<std::string>{"#8faed5", "#4375a6", "#004383"};
  for (const char* label : {"100", "50", "0"}) box.rows.push_back({label, legend::Swatch{"#000000"}});
  return box;
}

struct Written {
  std::string svg;
  kiv::findings::Diagnostics diagnostics;
};

// The drawing area is fixed, so cards start at x = 724 (700 plus the 24 px gap) and y = 16.
// `bottom` is separate from the area's own 560: it is how far down the cards may reach, and the
// tests vary it to make room scarce. Each call has its own texture store, so one test's output
// does not depend on another's.
Written write(const std::vector<LegendBox>& boxes, double bottom, bool transparent = false) {
  Written w;
  kiv::render::pattern::FillTexture textures;
  legend::write_legends(w.svg, {.left = 60, .top = 16, .right = 700, .bottom = 560}, boxes, transparent, w.diagnostics,
                        11, 13, bottom, textures);
  return w;
}

bool has(const std::string& svg, const std::string& fragment) { return svg.find(fragment) != std::string::npos; }

TEST(WriteLegends, CardsStackWithTheirHeaderAndGap) {
  // A card is 37.36 px plus 20 for each row: 97.36 for three rows and 57.36 for one. The second
  // card's top is therefore 16 + 97.36 + 12 = 125.36.
  const Written w = write({categorical("Species", 3), categorical("B", 1, 0.5)}, 590);
  // Width: the title at 13 px (7 × 0.58 × 13 = 52.78) against a row's
  // 24 + 6 + 6.38, plus 20.
  EXPECT_TRUE(has(w.svg, "  <rect x=\"724.00\" y=\"16.00\" width=\"72.78\" height=\"97.36\" fill=\"white\" "
                         "stroke=\"#d2d2da\" stroke-width=\"1\" rx=\"4\"/>\n"))
      << w.svg;
  EXPECT_TRUE(has(w.svg, "  <text x=\"734.00\" y=\"35.36\" font-family=\"system-ui,sans-serif\" font-size=\"13\" "
                         "font-weight=\"600\" fill=\"#28283a\">Species</text>\n"));
  EXPECT_TRUE(has(w.svg, "  <line x1=\"724.00\" y1=\"40.36\" x2=\"796.78\" y2=\"40.36\" stroke=\"#d2d2da\" "
                         "stroke-width=\"1\"/>\n"));
  EXPECT_TRUE(has(w.svg, "  <g font-family=\"system-ui,sans-serif\" font-size=\"11\" fill=\"#3c3c46\">\n"));
  // The key column spans 734 to 758, so a 12 px swatch centred at 746 starts at 740. The first
  // row's centre is at 56.36, and its label's baseline lies 0.36 × 11 = 3.96 below that, at 60.32.
  EXPECT_TRUE(has(w.svg, "    <rect x=\"740.00\" y=\"50.36\" width=\"12.00\" height=\"12.00\" fill=\"#aabbcc\" "
                         "fill-opacity=\"0.82\" rx=\"2\"/>\n"));
  EXPECT_TRUE(has(w.svg, "    <text x=\"764.00\" y=\"60.32\">a</text>\n"));
  // The second card starts 12 px below the first; its swatches carry the
  // box's opacity in the template's plain number form.
  EXPECT_TRUE(has(w.svg, "  <rect x=\"724.00\" y=\"125.36\" width=\"72.78\" height=\"57.36\" fill=\"white\""));
  EXPECT_TRUE(has(w.svg, "fill=\"#aabbcc\" fill-opacity=\"0.5\" rx=\"2\"/>\n"));
  EXPECT_TRUE(w.diagnostics.empty());
  // On a transparent plot the card loses its white fill but keeps the border.
  EXPECT_TRUE(has(write({categorical("A", 1)}, 590, true).svg, "fill=\"none\" stroke=\"#d2d2da\""));
}

// Dashes need a key column of 32 px instead of 24. The cards share one width so that their edges
// line up, so the swatch card above widens too.
TEST(WriteLegends, ADashBoxWidensEveryCard) {
  LegendBox dashes;
  dashes.title = "K";
  dashes.opacity = 0.25;
  dashes.rows = {{"x", legend::Dash{"solid", "#111111"}}, {"y", legend::Dash{"dotdash", "#111111"}}};
  const Written w = write({categorical("A", 1), dashes}, 590);
  // 32 + 6 + 0.58 × 11 + 20 = 64.38 for both cards.
  EXPECT_TRUE(has(w.svg, "y=\"16.00\" width=\"64.38\""));
  EXPECT_TRUE(has(w.svg, "y=\"85.36\" width=\"64.38\""));
  // The line is 30 px long and centred in the wider column, from 735 to 765, and labels move to
  // 734 + 32 + 6 = 772. A solid dash writes no dash array, and the box's opacity is applied to the
  // stroke with three decimals.
  EXPECT_TRUE(has(w.svg, "    <line x1=\"735.00\" y1=\"125.72\" x2=\"765.00\" y2=\"125.72\" stroke=\"#111111\" "
                         "stroke-width=\"2\" stroke-opacity=\"0.250\" stroke-linecap=\"round\"/>\n"));
  EXPECT_TRUE(has(w.svg, "    <line x1=\"735.00\" y1=\"145.72\" x2=\"765.00\" y2=\"145.72\" stroke=\"#111111\" "
                         "stroke-width=\"2\" stroke-dasharray=\"1,3,6,3\" stroke-opacity=\"0.250\" "
                         "stroke-linecap=\"round\"/>\n"))
      << w.svg;
  EXPECT_TRUE(has(w.svg, "    <text x=\"772.00\" y=\"149.68\">y</text>\n"));
}

// Rows can differ in height, so each centre depends on the rows above it. Rows start at 46.36: the
// first is 20 high with its centre at 56.36, and the second, 30 high, has its centre at 46.36 + 20
// + 15 = 81.36.
TEST(WriteLegends, SizeAndOpacityRows) {
  LegendBox sizes;
  sizes.title = "S";
  sizes.rows = {{"1", legend::Size{3}}, {"3", legend::Size{12}}};
  LegendBox opacities;
  opacities.title = "O";
  opacities.rows = {{"0", legend::Opacity{0.15}}};
  const Written w = write({sizes, opacities}, 590);
  // A radius of 3 keeps the 20 px row; 12 takes 30: rows 50 high.
  EXPECT_TRUE(has(w.svg, "height=\"87.36\" fill=\"white\""));
  EXPECT_TRUE(has(w.svg, "    <circle cx=\"746.00\" cy=\"56.36\" r=\"3.00\" fill=\"#3c3c46\" fill-opacity=\"0.60\"/>\n"));
  EXPECT_TRUE(has(w.svg, "    <circle cx=\"746.00\" cy=\"81.36\" r=\"12.00\" fill=\"#3c3c46\" fill-opacity=\"0.60\"/>\n"));
  EXPECT_TRUE(has(w.svg, "    <text x=\"764.00\" y=\"85.32\">3</text>\n"));
  // The row's opacity is the key itself here, so it takes the place of the 0.82 that plain
  // swatches use.
  EXPECT_TRUE(has(w.svg, "fill=\"#3c3c46\" fill-opacity=\"0.150\" rx=\"2\"/>\n"));
}

TEST(WriteLegends, RampShrinksToTheRoomOrIsLeftOut) {
  // Room for the whole ramp: rows 50 apart, the bar from the first row's
  // centre to the last one's.
  const Written full = write({ramp_box()}, 590);
  // The id is worked out from the ramp's colours alone. SVG ids are shared by the whole document,
  // so different ramps need different ids, and the literal below makes a change in the derivation
  // visible.
  const std::string id = legend::gradient_id(*ramp_box().ramp);
  EXPECT_EQ(id, "ramp64b14b0c901b8094");
  // The gradient runs from y 1 to y 0, bottom to top, so the first and lowest colour sits at the
  // foot of the bar beside the last label. The first row's centre is 46.36 + 25 = 71.36, and two
  // steps of 50 make the bar 100 high.
  EXPECT_TRUE(has(full.svg, "    <defs><linearGradient id=\"" + id + "\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">\n"
                            "      <stop offset=\"0.0000\" stop-color=\"#8faed5\"/>\n"
                            "      <stop offset=\"0.5000\" stop-color=\"#4375a6\"/>\n"
                            "      <stop offset=\"1.0000\" stop-color=\"#004383\"/>\n"
                            "    </linearGradient></defs>\n"
                            "    <rect x=\"734.00\" y=\"71.36\" width=\"24.00\" height=\"100.00\" fill=\"url(#" +
                                id + ")\" fill-opacity=\"0.9\" stroke=\"#d2d2da\" stroke-width=\"0.5\" rx=\"2\"/>\n"
                                     "    <text x=\"764.00\" y=\"75.32\">100</text>\n"))
      << full.svg;

  // 100 px of space below the header: two thirds of the rows' 150 px.
  const double h0 = ((0.72 * 13 + 10) + 8) + 10;
  // The rows shrink together to 33.33 px each. The bar spans two of them, 66.67, and the middle
  // label stays at the middle of the rows: 46.36 + 50 + 3.96 = 100.32.
  const Written shrunk = write({ramp_box()}, 16 + h0 + 100);
  EXPECT_TRUE(has(shrunk.svg, "height=\"137.36\" fill=\"white\""));
  EXPECT_TRUE(has(shrunk.svg, "width=\"24.00\" height=\"66.67\""));
  EXPECT_TRUE(has(shrunk.svg, "    <text x=\"764.00\" y=\"100.32\">50</text>\n")) << shrunk.svg;

  // 50 px: the least the ramp may shrink to (41.76) fits.
  const Written least = write({ramp_box()}, 16 + h0 + 50);
  // 37.36 for the header and padding plus the 50 px left: the card fills the room exactly and no
  // warning is given.
  EXPECT_TRUE(has(least.svg, "height=\"87.36\" fill=\"white\""));
  EXPECT_TRUE(least.diagnostics.empty());

  // 40 px: left out with the warning.
  const Written out = write({ramp_box()}, 16 + 77.25);
  // The least height is 37.36 + 41.76 = 79.12, more than the 77.25 available. Nothing is written,
  // not even the gradient definition, and the warning quotes the shrunken minimum and not the full
  // height.
  EXPECT_EQ(out.svg, "");
  ASSERT_EQ(out.diagnostics.size(), 1u);
  EXPECT_EQ(out.diagnostics[0].level, kiv::findings::DiagnosticLevel::Warning);
  EXPECT_EQ(out.diagnostics[0].message,
            "kiv: the `V` legend needs 79.12px of height and there is room for 77.25, so it was left out rather "
            "than drawn over the edge of the plot. Give the plot more room with `theme(height = )` \u2014 on a "
            "composed page that is a share of the page, so the other plots have to give some up.");
}

// Boxes are judged one by one, so a box that does not fit does not end the list. The first needs
// 97.36 of the 87.25 px and is reported; the second needs 57.36 and fits.
TEST(WriteLegends, ATallBoxIsSkippedAndASmallerOneTakesTheRoom) {
  const Written w = write({categorical("A<&", 3), categorical("B", 1)}, 16 + 87.25);
  ASSERT_EQ(w.diagnostics.size(), 1u);
  // The message is plain text, so the title appears unescaped there, while the drawing would have
  // to escape it.
  EXPECT_EQ(w.diagnostics[0].message.rfind("kiv: the `A<&` legend needs 97.36px of height and there is room for "
                                           "87.25, so",
                                           0),
            0u)
      << w.diagnostics[0].message;
  // The smaller card starts at 16, the top of the column: a skipped box uses up neither height nor
  // a gap.
  EXPECT_TRUE(has(w.svg, "  <rect x=\"724.00\" y=\"16.00\" width=\"56.38\" height=\"57.36\""));
  EXPECT_FALSE(has(w.svg, "A&lt;&amp;"));

  // Under 20 px of room: the rest goes without a word.
  const Written none = write({categorical("A", 1)}, 16 + 19.99);
  EXPECT_EQ(none.svg, "");
  EXPECT_TRUE(none.diagnostics.empty());
}

// Moves on by one character after each hit, so overlapping matches would count too; the fragments
// used here cannot overlap themselves.
std::size_t count(const std::string& svg, const std::string& fragment) {
  std::size_t n = 0;
  for (auto at = svg.find(fragment); at != std::string::npos; at = svg.find(fragment, at + 1)) ++n;
  return n;
}

TEST(WriteLegends, GlyphAndTextureKeys) {
  LegendBox shapes;
  shapes.title = "S";
  shapes.opacity = 0.5;
  shapes.rows = {{"a", legend::Glyph{1, std::nullopt}}, {"b", legend::Glyph{0, "#123456"}}};
  LegendBox textures;
  textures.title = "T";
  textures.rows = {{"a", legend::Pattern{"solid", "#aa0000"}},
                   {"b", legend::Pattern{"hatch", "#aa0000"}},
                   {"c", legend::Pattern{"hatch", "#aa0000"}}};
  // A second box with the same textures shows that a definition is shared between cards and not
  // only between the rows of one card.
  LegendBox again = textures;
  const Written w = write({shapes, textures, again}, 590);
  // Glyphs of size 5.5 centred in the key column, neutral ink when uncoloured.
  EXPECT_TRUE(has(w.svg, "    <rect x=\"740.50\" y=\"50.86\" width=\"11.00\" height=\"11.00\" fill=\"#3c3c46\" "
                         "fill-opacity=\"0.500\"/>\n"))
      << w.svg;
  EXPECT_TRUE(has(w.svg, "    <circle cx=\"746.00\" cy=\"76.36\" r=\"5.50\" fill=\"#123456\" fill-opacity=\"0.500\"/>\n"));
  // A solid texture is the colour itself; a hatch is defined once in the
  // whole document and referenced by every key that uses it.
  EXPECT_TRUE(has(w.svg, "width=\"12.00\" height=\"12.00\" fill=\"#aa0000\" fill-opacity=\"0.82\" stroke=\"#aa0000\" "
                         "stroke-width=\"0.6\" rx=\"2\"/>\n"));
  EXPECT_EQ(count(w.svg, "<defs><pattern id=\"tex"), 1u);
  // Two hatch rows in each of two boxes make four references to the one definition; the solid rows
  // refer to none.
  EXPECT_EQ(count(w.svg, "fill=\"url(#tex"), 4u);
  const auto defs = w.svg.find("<defs><pattern");
  // The definition is written ahead of the first key that refers to it.
  EXPECT_LT(defs, w.svg.find("fill=\"url(#tex"));
}

// Boxes hold raw text and the writer escapes it, titles and labels alike. Text escaped before it
// reaches the box would be escaped twice and show its entities on the page.
TEST(WriteLegends, TextsAreEscaped) {
  LegendBox box = categorical("a\"b", 1);
  box.rows[0].label = "<x&y>";
  const Written w = write({box}, 590);
  EXPECT_TRUE(has(w.svg, ">a&quot;b</text>"));
  EXPECT_TRUE(has(w.svg, ">&lt;x&amp;y&gt;</text>"));
}

}  // namespace legend_test
