// The lists of names, keywords and quoted values the checks word their messages with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "grammar/phrasing.h"
#include "grammar/scopes.h"
#include "legality/palette_checks.h"
#include "legality/wording.h"
#include "legality_fixtures.h"

namespace wording_test {

using kiv::data::DataFrame;
using kiv::ir::Channel;
using kiv::ir::Mark;
using kiv::ir::Transform;
using kiv::data::Tables;
using kiv::legality::testing::plot_of;
namespace lg = kiv::legality;
namespace grammar = kiv::grammar;
using Texts = std::vector<std::string>;
using Words = std::vector<std::string_view>;

// Text that cannot be read gives a plot without layers. The default layer keeps the caller from
// indexing an empty list; plot_of has already recorded the failure.
kiv::ir::Layer layer_of(const std::string& layer) {
  kiv::ir::PlotSpec plot = plot_of(R"({"layers": [)" + layer + "]}");
  return plot.layers.empty() ? kiv::ir::Layer{} : plot.layers[0];
}

TEST(TransformWording, RefusedTransformsLeaveCollisionsAndPartitionShares) {
  struct Case {
    std::string layer;
    Words refused;
  };
  // Refusal depends on the mark: `partition` is refused on an area and accepted on a zone. Dodge,
  // repel and stack stay out of the list, so mean, repel, sum on text leaves mean and sum, in
  // written order.
  const Case cases[] = {
      {R"({"mark": "area", "transforms": ["proportion", "partition"]})", {"partition"}},
      {R"({"mark": "zone", "transforms": ["proportion", "partition", "dodge"]})", {}},
      {R"({"mark": "text", "transforms": ["mean", "repel", "sum"]})", {"mean", "sum"}},
      {R"({"mark": "path", "transforms": ["mean", "density", "stack"]})", {"mean"}},
      {R"({"mark": "zone", "transforms": ["smooth", "layout", "count"]})", {"smooth", "layout"}},
  };
  for (const Case& c : cases) {
    auto refused = lg::refused_transforms(layer_of(c.layer));
    EXPECT_EQ(grammar::transform_keywords(refused), c.refused) << c.layer;
  }
}

TEST(TransformWording, ChainWordsSkipProportionAndCollisions) {
  using L = std::vector<Transform>;
  // Each word brings its own leading " * ", so the result can follow a mark's name directly, and a
  // chain with nothing to name adds nothing.
  EXPECT_EQ(lg::chain_words(L{Transform::Bin, Transform::Count}), " * bin * count");
  EXPECT_EQ(lg::chain_words(L{Transform::Bin, Transform::Proportion, Transform::Count}), " * bin * count");
  EXPECT_EQ(lg::chain_words(L{Transform::Dodge, Transform::Proportion}), "");
  EXPECT_EQ(lg::chain_words(L{}), "");
  EXPECT_EQ(lg::chain_words(L{Transform::Stack, Transform::Mean, Transform::Jitter, Transform::Repel}), " * mean");
}

TEST(TransformWording, ZoneRequirementsAndBoxOffenders) {
  using L = std::vector<Transform>;
  EXPECT_EQ(lg::zone_requirements(L{Transform::Mean, Transform::Bin, Transform::Bounds, Transform::Cluster}),
            (Words{"bin", "bounds"}));
  // Box does not offend against itself, and dodge and jitter are let through, so bin remains.
  EXPECT_EQ(lg::box_offenders(L{Transform::Bin, Transform::Dodge, Transform::Jitter, Transform::Box}),
            (Words{"bin"}));
  EXPECT_TRUE(lg::box_offenders(L{Transform::Box, Transform::Dodge}).empty());
}

TEST(TransformWording, DodgeChannelsPerMark) {
  struct Case {
    Mark mark;
    std::string offered;
  };
  // What is offered is filtered from the mark's splitting channels, so a change to those can alter
  // these texts. The rows also cover or_list with one, two and three entries.
  const Case cases[] = {
      {Mark::Point, "`color(<field>)` or `shape(<field>)`"},
      {Mark::Bar, "`color(<field>)` or `pattern(<field>)`"},
      {Mark::Box, "`color(<field>)`, `pattern(<field>)`, or `group(<field>)`"},
      {Mark::Text, "`color(<field>)`"},
      {Mark::Surface, "`color(<field>)` or `group(<field>)`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grammar::or_list(lg::dodge_channels(grammar::splitting_channels(c.mark))), c.offered) << kiv::ir::name(c.mark);
  }
  EXPECT_TRUE(lg::dodge_channels({}).empty());
}

TEST(TransformWording, QuotedValueWords) {
  const std::array<std::string_view, 2> tilings = {"rect", "hex"};
  EXPECT_EQ(lg::quoted_value_words(tilings), (Texts{"`\"rect\"`", "`\"hex\"`"}));
}

TEST(TransformWording, MissingAxesOnAGlobeCountZForAllButBars) {
  const std::array<lg::AxisWord, 3> pairs = {lg::AxisWord{"x", Channel::X}, lg::AxisWord{"y", Channel::Y},
                                             lg::AxisWord{"z", Channel::Z}};
  auto globe = plot_of(R"({"coord": {"globe": {}}, "z": {"field": "h"},
    "layers": [{"mark": "point", "encodings": {"x": {"field": "a"}}}, {"mark": "bar"}]})");
  // The point binds x itself and nothing binds y. z is listed although the plot gives it a field,
  // because on a globe that binding does not fill the point's z.
  EXPECT_EQ(lg::missing_axes(globe, globe.layers[0], pairs), (Words{"y", "z"}));
  EXPECT_EQ(lg::missing_axes(globe, globe.layers[1], pairs), (Words{"y"}));
  auto flat = plot_of(R"({"z": {"field": "h"}, "layers": [{"mark": "zone"}]})");
  // Without a globe the plot's own z does count for the layer, so x and y are what is left to ask
  // for.
  EXPECT_EQ(lg::missing_axes(flat, flat.layers[0], pairs), (Words{"x", "y"}));
  const std::array<lg::AxisWord, 1> colour = {lg::AxisWord{"color", Channel::Color}};
  EXPECT_EQ(lg::missing_axes(flat, flat.layers[0], colour), (Words{"color"}));
}

TEST(TransformWording, DistributionAxesOfTheWantedKind) {
  kiv::ir::ChannelDef x, y;
  x.field = "price";
  y.field = "group";
  // Takes the address of `x`, so both definitions must outlive the bindings made from them.
  lg::KindedBinding xs{&x, grammar::Accepts::Continuous};
  lg::KindedBinding ys{&y, grammar::Accepts::Discrete};
  const std::array<Channel, 2> both = {Channel::Y, Channel::X};
  EXPECT_EQ(lg::distribution_axes(both, ys, xs, grammar::Accepts::Continuous),
            (std::vector<lg::WrittenBinding>{{.binding = "x(price)", .column = "price"}}));
  EXPECT_EQ(lg::distribution_axes(both, ys, xs, grammar::Accepts::Discrete),
            (std::vector<lg::WrittenBinding>{{.binding = "y(group)", .column = "group"}}));
  // A binding of unknown kind and one without a definition match no wanted kind, so nothing is
  // offered.
  EXPECT_TRUE(lg::distribution_axes(both, lg::KindedBinding{&y, std::nullopt}, lg::KindedBinding{},
                                    grammar::Accepts::Discrete)
                  .empty());
  // Nested parentheses are not paired: the inner closing one is lost along with the outer. Text
  // without any gets a placeholder instead of an empty name.
  EXPECT_EQ(lg::binding_column("x(f(a))"), "f(a");
  EXPECT_EQ(lg::binding_column("nothing"), "<column>");
}

TEST(RowKeys, GroupingColumnsByKind) {
  auto table = DataFrame{}.with_str("g", {"a"}).with_float("n", {1}).with_str("f", {"p"});
  std::optional<kiv::ir::FacetSpec> facet = kiv::ir::FacetSpec{};
  facet->col = "n";
  facet->row = "f";
  const std::array<std::string_view, 3> others = {"g", "n", "gone"};
  // Numeric `n` drops out although both the facet and the list name it, and `gone` is not in the
  // table. The facet's column comes before the others.
  EXPECT_EQ(lg::smooth_group_columns(facet, others, table), (Words{"f", "g"}));
  // Here a numeric facet column does split the rows, so `n` stays, ahead of the facet's row. An
  // absent column is still dropped, as the next call shows.
  EXPECT_EQ(lg::one_row_group_columns(facet, "g", table), (Words{"n", "f", "g"}));
  EXPECT_EQ(lg::one_row_group_columns(facet, "gone", table), (Words{"n", "f"}));
}

TEST(RowKeys, NumbersKeyByTheirExactBits) {
  const double nan_a = std::numeric_limits<double>::quiet_NaN();
  const double nan_b = -nan_a;
  auto table = DataFrame{}
                   .with_float("v", {0.0, -0.0, 0.0, nan_a, nan_b, 1.5})
                   .with_str("s", {"p", "q", "p", "p", "p"});
  const std::array<std::string_view, 1> v = {"v"};
  const std::array<std::string_view, 2> sv = {"s", "v"};
  const lg::RowKeyReader exact(v, table, lg::KeyRule::Exact);
  auto key = [&](std::size_t row) {
    Texts out;
    exact.read(row, out);
    return out;
  };
  // 0.0 and -0.0 compare equal as numbers but differ in the sign bit, so they key apart. The two
  // NaNs differ in that bit as well, since negating flips it.
  EXPECT_NE(key(0), key(1));
  EXPECT_EQ(key(0), key(2));
  EXPECT_NE(key(3), key(4));
  // 0.0 has no bit set, which is why its key is a plain 0.
  EXPECT_EQ(key(0), (Texts{"0"}));
  // The text column ends before the last row; a missing column keys as empty.
  const std::array<std::string_view, 3> with_gone = {"s", "v", "gone"};
  // One entry more than the three columns read below, so a read that only overwrote or appended
  // would leave stale text behind.
  Texts out{"stale", "stale", "stale", "stale"};
  lg::RowKeyReader(with_gone, table, lg::KeyRule::Exact).read(5, out);
  EXPECT_EQ(out, (Texts{"", key(5)[0], ""}));
  lg::RowKeyReader(sv, table, lg::KeyRule::Exact).read(1, out);
  EXPECT_EQ(out, (Texts{"q", key(1)[0]}));

  // The smoothing key reads text only.
  const lg::RowKeyReader text_only(sv, table, lg::KeyRule::TextOnly);
  // The numeric column keeps its place as an empty text, so a key still has one entry per column,
  // and rows that differ only in `v` fall together.
  text_only.read(1, out);
  EXPECT_EQ(out, (Texts{"q", ""}));
  text_only.read(5, out);
  EXPECT_EQ(out, (Texts{"", ""}));
}

TEST(StackWording, LabelsAndUnstackedList) {
  auto table = DataFrame{}.with_str("g", {"a", "b", "c"}).with_float("n", {1, 2, 3}).with_str("h", {"x"});
  std::vector<std::string_view> names = {"n", "g", "gone", "h"};
  // Edits the list in place: numeric `n` and absent `gone` go, the others keep their order.
  lg::keep_label_columns(names, table);
  EXPECT_EQ(names, (Words{"g", "h"}));
  auto columns = lg::label_column_values(names, table);
  // `h` has a single value, so row 0 joins two labels and the later rows hold `g` alone, with no
  // comma left hanging.
  EXPECT_EQ(lg::pile_labels(columns, 0, 3), (Texts{"a, x", "b", "c"}));
  // Without columns there is still one empty label per row, so labels can be matched to rows by
  // index.
  EXPECT_EQ(lg::pile_labels({}, 0, 2), (Texts{"", ""}));
  auto layer = layer_of(R"({"mark": "bar", "transforms": ["stack", "count", "stack"]})");
  // Both stacks are removed, not just the first.
  EXPECT_EQ(lg::unstacked_transforms(layer), (std::vector<Transform>{Transform::Count}));
}

TEST(StackWording, BoundsRulesAndCrosses) {
  kiv::ir::BoundsSpec bounds;
  bounds.lower = "lo";
  bounds.start = "s";
  EXPECT_EQ(lg::bounds_given(bounds), (Words{"lower", "start"}));

  auto rule = layer_of(R"({"mark": "rule", "encodings": {"z": {"field": "c"}, "y": {"field": "b"}}})");
  auto written = lg::rule_positions(rule);
  // The layer writes z before y, but positions come back in axis order, and the unbound x is left
  // out.
  EXPECT_EQ(written, (Texts{"y(b)", "z(c)"}));
  EXPECT_EQ(grammar::code_list_or(lg::rule_suggestions(written)), "`rule + y(b)` or `rule + z(c)`");

  auto categories = [](std::size_t n) {
    Texts out;
    for (std::size_t i = 1; i <= n; ++i) {
      // Appended rather than "c" + …, which g++ 12 at -O3 misreads as an
      // overlapping copy (-Wrestrict) once inlined into a unity batch.
      std::string name(1, 'c');
      name += std::to_string(i);
      out.push_back(std::move(name));
    }
    return out;
  };
  // Picks start at the fifth category and go on in steps of seven: 5, 12, 19. Four categories give
  // none, and nine give `c5` alone because there is no twelfth.
  EXPECT_EQ(lg::cross_categories(categories(4)), Texts{});
  EXPECT_EQ(lg::cross_categories(categories(9)), (Texts{"`c5`"}));
  EXPECT_EQ(lg::cross_categories(categories(12)), (Texts{"`c5`", "`c12`"}));
  EXPECT_EQ(lg::cross_categories(categories(19)), (Texts{"`c5`", "`c12`", "`c19`"}));
}

TEST(PaletteWording, LevelsColoursAndQuotedLists) {
  std::vector<std::pair<std::string, std::string>> pairs = {{"a", "red"}, {"b", "blue"}, {"a", "#fff"}};
  // Colours are looked up by level, so the double entry for a changes nothing; c and d have none
  // and come back quoted, in level order.
  EXPECT_EQ(lg::levels_without_color(Texts{"a", "c", "b", "d"}, pairs), (Texts{"\"c\"", "\"d\""}));

  auto names = [](std::size_t n) {
    Texts out;
    for (std::size_t i = 0; i < n; ++i) {
      // Appended rather than "L" + to_string(i): g++ 12 warns falsely (-Wrestrict) on the latter.
      std::string name = "L";
      name += std::to_string(i);
      out.push_back(std::move(name));
    }
    return out;
  };
  // Names count from L0, so L29 is the thirtieth and the last one written out. With 31 or 32 names
  // the first thirty are listed and the rest only counted.
  std::string thirty = lg::quoted_levels(names(30));
  EXPECT_TRUE(thirty.ends_with(", and \"L29\"")) << thirty;
  EXPECT_TRUE(lg::quoted_levels(names(31)).ends_with("\"L29\", and 1 more"));
  EXPECT_TRUE(lg::quoted_levels(names(32)).ends_with("\"L29\", and 2 more"));
  EXPECT_EQ(lg::quoted_levels(names(1)), "\"L0\"");

  const std::array<lg::ChannelOnMark, 2> splits = {lg::ChannelOnMark{"shape", "point"},
                                                   lg::ChannelOnMark{"pattern", "bar"}};
  EXPECT_EQ(grammar::and_list(lg::split_suggestions(splits)),
            "`shape(<column>)` on the `point` layer and `pattern(<column>)` on the `bar` layer");
}

TEST(PaletteWording, ShadeCandidatesKeepKnownNames) {
  // A few CSS names stand in for the colour module's table.
  const std::vector<std::string_view> known = {"lightgrey", "darkgrey", "grey", "darkred", "red"};
  // Holds `known` by reference, so the list must outlive the predicate.
  lg::IsColorName is_name = [&](std::string_view n) { return std::find(known.begin(), known.end(), n) != known.end(); };
  // The light form, the dark form and the bare name come in that order, each kept only if the
  // predicate knows it.
  EXPECT_EQ(grammar::or_list(lg::shade_candidates("grey", is_name)), "\"lightgrey\", \"darkgrey\", or \"grey\"");
  // lightred is not among the known names, so two candidates are left; puce fails in each form,
  // its own included.
  EXPECT_EQ(grammar::or_list(lg::shade_candidates("red", is_name)), "\"darkred\" or \"red\"");
  EXPECT_TRUE(lg::shade_candidates("puce", is_name).empty());
}

TEST(PaletteWording, NearestDrawnLevel) {
  const Texts levels = {"kiv", "okabe", "soft", "sofa", "blue", "viridis", "ab", "\u00e9\u00e9"};
  auto nearest = [&](std::string_view written, const Texts& among) {
    // The suggestion is a view and may point into `among`, which can be a temporary, so it is
    // copied to a string before the call ends.
    const std::optional<std::string_view> best = lg::palette_level_suggestion(written, among);
    return best ? std::string(*best) : std::string("(none)");
  };
  // Case is ignored: viridus is one edit from viridis. Counted as a difference, the capital V
  // would make it two.
  EXPECT_EQ(nearest("Viridus", levels), "viridis");
  EXPECT_EQ(nearest("BLU", levels), "blue");
  EXPECT_EQ(nearest("BLU", Texts{"kiv", "okabe"}), "(none)");
  EXPECT_EQ(nearest("oka", levels), "okabe");
  // Two edits from a three-letter level still count (2 < 3); from a
  // two-letter one they do not, nor do three edits ever.
  EXPECT_EQ(nearest("kivxy", levels), "kiv");
  EXPECT_EQ(nearest("xy", Texts{"ab"}), "(none)");
  // ab is two edits away but has just two letters, and sofa is three edits away, so neither is
  // near enough.
  EXPECT_EQ(nearest("far", levels), "(none)");
  // A tie goes to the earlier level.
  EXPECT_EQ(nearest("sofx", levels), "soft");
  // Length is counted in characters, not bytes: two accented letters are two.
  EXPECT_EQ(nearest("e", Texts{"\u00e9\u00e9"}), "(none)");
  EXPECT_EQ(nearest("\u00e9t\u00e9s", Texts{"\u00e9t\u00e9"}), "\u00e9t\u00e9");
}

TEST(BindingWording, BrushableFormsAreFixed) {
  EXPECT_EQ(lg::row_drawing_marks(), (std::vector<Mark>{Mark::Point, Mark::Text, Mark::Rule, Mark::Zone}));
  // The last form is a mark with a transform, so the list of marks alone does not cover what can
  // be brushed.
  EXPECT_EQ(grammar::code_list(lg::brushable_forms()), "`point`, `text`, `rule`, `zone` and `interval * bounds`");
}

TEST(BindingWording, PlayColumnsTablesAndFrames) {
  // Layer 0 takes its play and its table from the plot, layer 1 brings its own of each, and layer
  // 2 names a table that does not exist.
  auto plot = plot_of(R"({"data": "t", "channels": {"play": {"field": "year"}},
    "layers": [{"mark": "point"}, {"mark": "point", "data": "u", "encodings": {"play": {"field": "month"}}},
               {"mark": "point", "data": "gone"}]})");
  EXPECT_TRUE(lg::play_columns(plot).contains("year"));
  EXPECT_TRUE(lg::play_columns(plot).contains("month"));
  EXPECT_FALSE(lg::play_columns(plot).contains("day"));
  EXPECT_EQ(lg::play_columns(plot).size(), 2u);
  Tables tables;
  tables.emplace("t", DataFrame{}.with_float("a", {1}));
  tables.emplace("u", DataFrame{}.with_float("b", {1, 2}));
  // Tables are found by the layers' data names; neither one holds its play column, and that does
  // not keep it out. The absent table is skipped, not returned as null.
  auto found = lg::play_tables(plot, tables);
  ASSERT_EQ(found.size(), 2u);
  // Addresses are compared: the result points into `tables`, which must therefore outlive it.
  EXPECT_EQ(found[0], &tables.at("t"));
  EXPECT_EQ(found[1], &tables.at("u"));

  std::vector<kiv::data::FrameLevel> levels;
  for (const char* label : {"p1", "p2", "p3", "p4", "p5"}) levels.push_back({label, std::string(label)});
  // Cut to the first four, in order; a list shorter than the limit comes back whole.
  EXPECT_EQ(lg::frame_labels(levels, 4), (Texts{"p1", "p2", "p3", "p4"}));
  EXPECT_EQ(lg::frame_labels(std::span(levels).first(2), 4), (Texts{"p1", "p2"}));
}

TEST(BindingWording, LegendAndAxisKindTexts) {
  std::vector<lg::LegendColumnEntry> entries = {
      {.column = "g", .table = "t", .channels = {"color"}, .marks = {"point", "bar"}},
      {.column = "g", .table = "u", .channels = {"color"}, .marks = {"line"}},
      {.column = "h", .table = "t", .channels = {"shape"}, .marks = {"point"}}};
  // The table is named where it is needed to tell entries apart: `g` appears for two tables, `h`
  // for one, so `h` goes without.
  EXPECT_EQ(lg::legend_column_texts(entries),
            (Texts{"`g` in `t` (on `point`, `bar`)", "`g` in `u` (on `line`)", "`h` (on `point`)"}));
  std::vector<lg::AxisKindEntry> kinds = {{.table = "t", .column = "v", .kind = "continuous (numeric)",
                                           .readers = {"point", "line"}}};
  EXPECT_EQ(lg::axis_kind_texts(kinds), (Texts{"`v` holds continuous (numeric) in `t` (read by `point`, `line`)"}));
}

TEST(BindingWording, AxesWrittenAndPositions) {
  auto only_y = plot_of(R"({"y": {"field": "price"}, "layers": []})");
  auto axes = lg::plot_axes_written(only_y);
  EXPECT_EQ(axes, (std::vector<lg::WrittenAxis>{{.axis = "y", .column = "price"}}));
  EXPECT_EQ(lg::axis_naming_texts(axes), (Texts{"`y` names `price`"}));
  const std::array<std::string_view, 2> floor = {"x", "y"};
  EXPECT_EQ(lg::axes_not_written(floor, axes), (Texts{"`x`"}));

  auto layer = layer_of(R"({"mark": "rule", "encodings": {"y": {"field": "b"}, "x": {"field": "a"}}})");
  using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;
  // The layer writes y first, but the pairs come in axis order, each as axis then column.
  EXPECT_EQ(lg::layer_positions(layer), (Pairs{{"x", "a"}, {"y", "b"}}));

  auto ordered = plot_of(R"({"x": {"field": "n"}, "y": {"field": "g"}, "layers": []})");
  auto table = DataFrame{}.with_float("n", {1}).with_str("g", {"a"});
  EXPECT_EQ(lg::categorical_positions(ordered, table), (Words{"g"}));
}

TEST(SpaceWording, MarksEachSpaceDraws) {
  std::vector<Mark> all;
  // The cast relies on the marks being numbered from 0 up to kMarkCount without gaps.
  for (std::size_t i = 0; i < kiv::ir::kMarkCount; ++i) all.push_back(static_cast<Mark>(i));
  EXPECT_EQ(grammar::or_list(lg::marks_a_globe_draws(all)), "`point`, `bar`, `text`, `path`, `rule`, or `zone`");
  EXPECT_EQ(grammar::or_list(lg::marks_a_map_draws(all)), "`point`, `text`, `path`, `rule`, or `zone`");
  EXPECT_EQ(grammar::or_list(lg::marks_a_nest_packs(all)), "`bar` or `text`");
}

TEST(SpaceWording, LatitudesOffTheSphereCountPerLayer) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto plot = plot_of(R"({"data": "t", "layers": [{"mark": "point"}, {"mark": "point"},
    {"mark": "point", "data": "gone"}, {"mark": "point", "data": "s"}]})");
  Tables tables;
  // 90.5 and -95 lie off the sphere. The poles at exactly 90 and -90 do not, and NaN and infinity
  // are not counted.
  tables.emplace("t", DataFrame{}.with_float("lat", {0, 90, -90, 90.5, -95, nan, std::numeric_limits<double>::infinity()}));
  tables.emplace("s", DataFrame{}.with_str("lat", {"100"}));
  lg::TableAnswers answers;
  // Two layers read `t`, so its 2 rows count twice, giving 4; the absent table and the text column
  // add nothing.
  EXPECT_EQ(lg::rows_off_the_sphere(plot, tables, answers, "lat"), 4u);
  // With the limit at 85 the poles count too: 4 rows in each of two layers. `answers` is reused
  // from the call above, so whatever it keeps must not mix up the two limits.
  EXPECT_EQ(lg::rows_beyond_latitude(plot, tables, answers, "lat", 85.0), 8u);
  auto orphan = plot_of(R"({"data": "missing", "layers": [{"mark": "point"}]})");
  EXPECT_EQ(lg::rows_off_the_sphere(orphan, tables, answers, "lat"), 0u);
}

TEST(SpaceWording, NestDefinitionsAndLayers) {
  auto plot = plot_of(R"({"x": {"field": "a"}, "layers": [
    {"mark": "text", "transforms": ["sum"], "encodings": {"x": {"field": "b"}}},
    {"mark": "bar"}, {"mark": "point", "transforms": ["mean"]}, {"mark": "bar", "encodings": {"x": {"field": "c"}}}]})");
  // The plot's own definition comes first, then those the layers write themselves; a layer that
  // merely inherits `a` adds no repeat.
  auto defs = lg::nest_axis_definitions(plot, Channel::X);
  ASSERT_EQ(defs.size(), 3u);
  EXPECT_EQ(defs[0]->field, "a");
  EXPECT_EQ(defs[1]->field, "b");
  EXPECT_EQ(defs[2]->field, "c");
  EXPECT_TRUE(lg::nest_axis_definitions(plot, Channel::Y).empty());
  auto summing = lg::nest_summarising_layers(plot);
  auto rows = lg::nest_row_layers(plot);
  // Layer 2 has a mean but a point mark, so it is in neither list. The text with a sum is the one
  // summarising layer, and the bars without transforms are the row layers.
  ASSERT_EQ(summing.size(), 1u);
  // Both lists point into plot.layers, so `plot` must stay alive and its layers unmoved while they
  // are used.
  EXPECT_EQ(summing[0], &plot.layers[0]);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], &plot.layers[1]);
  EXPECT_EQ(rows[1], &plot.layers[3]);
}

}  // namespace wording_test
