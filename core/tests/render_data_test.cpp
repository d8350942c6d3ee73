// The renderer's data services: channel scales and log positions, the
// render context and whole-plot views, layer tables and slices, shared bins,
// the pipeline's dispatch, stated domains and category detection.
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <unordered_map>

#include "frames.h"
#include "grammar/slots.h"
#include "legality_fixtures.h"
#include "render/context.h"
#include "render/plan/domains.h"
#include "render/plan/layer_table.h"
#include "render/plan/phases.h"
#include "render/plan/pipeline.h"
#include "render/plan/shared_stats.h"
#include "render/plan/stated.h"
#include "render/svg/renderer.h"
#include "transform/scale.h"

namespace render_data_test {

using kiv::data::DataFrame;
using kiv::ir::PlotSpec;
using kiv::legality::testing::plot_of;
using kiv::scale::ChannelScale;
using kiv::testing::expect_nums;
using kiv::testing::kInf;
using kiv::testing::kNaN;
using kiv::testing::Nums;
using kiv::testing::nums;
using kiv::testing::Strs;
using kiv::testing::strs;
namespace plan = kiv::render::plan;
using Bounds = std::pair<std::optional<double>, std::optional<double>>;

TEST(LogPosition, BasesAndUnplaceableValues) {
  struct Case {
    double v, base, want;
  } cases[] = {{1000, 10, 3}, {8, 2, 3}, {0.001, 10, -3}, {std::exp(2.0), std::exp(1.0), 2}, {0, 10, kNaN},
               {-1, 2, kNaN}, {kNaN, 10, kNaN}};
  for (const auto& c : cases) expect_nums({kiv::scale::log_position(c.v, c.base)}, {c.want}, "log", 1e-12);
}

TEST(ChannelScale, OfPartsDomainsAndStatedEnds) {
  struct Case {
    Nums values;
    bool log;
    Bounds bounds;
    double base, min, max;
  } cases[] = {
      {{}, false, {}, 0, 0, 1},
      {{kNaN, kInf, -kInf}, false, {}, 0, 0, 1},
      {{kNaN}, false, {5.0, std::nullopt}, 0, 5, 1},
      {{0, -3}, true, {}, 10, 0, 1},
      {{0, -3}, true, {0.0, std::nullopt}, 10, 0, 1},  // a low end of 0 has no log position
      {{1, 2, 8}, true, {}, 2, 0, 3},
      {{1, 1000}, true, {}, 10, 0, 3},
      {{1, 1000}, true, {std::nullopt, 100.0}, 10, 0, 2},
      {{2, 4}, false, {10.0, 1.0}, 0, 10, 1},  // stated ends replace even crossing
      {{3, kNaN, 9}, false, {}, 0, 3, 9},
  };
  for (const auto& c : cases) {
    const ChannelScale s = ChannelScale::of_parts(c.values, c.log, c.bounds, c.base);
    EXPECT_EQ(s.log, c.log);
    EXPECT_NEAR(s.min, c.min, 1e-12);
    EXPECT_NEAR(s.max, c.max, 1e-12);
  }
}

TEST(LogColumn, LogsOneColumnAndKeepsLevelsAndUnits) {
  DataFrame t = DataFrame{}
                    .with_float("v", {100, 0, -1, kNaN, 0.001})
                    .with_levels("c", {"b", "a", "b", "a", "b"}, {"b", "a"})
                    .with_time("t", {0, 86400, 0, 0, 0}, kiv::time::TimeUnit::Day);
  const DataFrame logged = kiv::scale::log_column(t, "v", 10);
  expect_nums(nums(logged, "v"), {2, kNaN, kNaN, kNaN, -3}, "v", 1e-12);
  EXPECT_FALSE(logged.column("v")->numeric()->time);
  ASSERT_NE(logged.levels("c"), nullptr);
  EXPECT_EQ(*logged.levels("c"), (Strs{"b", "a"}));
  EXPECT_EQ(logged.column("t")->numeric()->time, kiv::time::TimeUnit::Day);
  EXPECT_EQ(logged.nrows, 5u);
  // A text or missing field changes nothing.
  kiv::testing::expect_frame(kiv::scale::log_column(t, "c", 10), t, "text field");
  kiv::testing::expect_frame(kiv::scale::log_column(t, "nope", 10), t, "missing field");
  EXPECT_EQ(kiv::scale::log_column(DataFrame{}, "v", 10).nrows, 0u);
}

TEST(Unplaceable, CountsLengthAndSmallest) {
  const DataFrame t = DataFrame{}.with_float("v", {3, 0, -2, 5}).with_str("s", {"a"}).with_float("n", {kNaN, 1});
  const auto u = kiv::scale::unplaceable(t, "v");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->count, 2u);
  EXPECT_EQ(u->length, 4u);
  EXPECT_EQ(u->smallest, -2);
  EXPECT_FALSE(kiv::scale::unplaceable(t, "s"));
  EXPECT_FALSE(kiv::scale::unplaceable(t, "missing"));
  EXPECT_FALSE(kiv::scale::unplaceable(DataFrame{}.with_float("p", {1, 2}), "p"));
  const auto all_nan = kiv::scale::unplaceable(t, "n");
  ASSERT_TRUE(all_nan);
  EXPECT_EQ(all_nan->smallest, kInf);
}

TEST(RenderContext, ResolvesOwnTableElseThePlotsWithoutFallback) {
  kiv::data::Tables tables{{"main", DataFrame{}.with_float("x", {1})}};
  const PlotSpec plot = plot_of(
      R"({"data": "main", "layers": [{"mark": "point"}, {"mark": "point", "data": "gone"}]})");
  kiv::render::RenderContext ctx{&plot, &tables};
  EXPECT_EQ(ctx.resolve_data(plot.layers[0]), &tables["main"]);
  EXPECT_EQ(ctx.resolve_data(plot.layers[1]), nullptr);
  const PlotSpec bare = plot_of(R"({"layers": [{"mark": "point"}]})");
  kiv::render::RenderContext none{&bare, &tables};
  EXPECT_EQ(none.resolve_data(bare.layers[0]), nullptr);
}

TEST(Whole, ScalesAndCategories) {
  const DataFrame a = DataFrame{}.with_float("v", {1, 10}).with_str("c", {"q", "p"});
  const DataFrame b = DataFrame{}.with_float("v", {1000}).with_str("w", {"x"});
  const DataFrame text = DataFrame{}.with_str("v", {"not a number"});
  kiv::render::SharedCategories shared{{"c", {}}, {"w", {"z", "x"}}};
  kiv::render::Whole whole{.frames = {&a, &b, &text}, .table = &a, .shared = &shared};
  kiv::ir::ChannelDef log_def;
  log_def.field = "v";
  log_def.scale = kiv::ir::ScaleType::Log;
  log_def.base = 0.5;  // unusable: 10
  const ChannelScale s = whole.scale("v", &log_def);
  EXPECT_TRUE(s.log);
  EXPECT_EQ(s.base, 10);
  EXPECT_NEAR(s.max, 3, 1e-12);
  log_def.limits = kiv::ir::Limits{5.0, 5.0};  // not high > low: neither used
  EXPECT_NEAR(whole.scale("v", &log_def).min, 0, 1e-12);
  const ChannelScale linear = whole.scale("v", nullptr);
  EXPECT_EQ(linear.base, 0);
  EXPECT_EQ(linear.max, 1000);
  // An empty shared list falls back to the tables.
  EXPECT_EQ(whole.categories("c"), (Strs{"q", "p"}));
  EXPECT_EQ(whole.categories("w"), (Strs{"z", "x"}));

  const PlotSpec plot = plot_of(
      R"({"layers": [{"mark": "point", "encodings": {"color": {"field": "c"}, "size": {"field": "v"}}}]})");
  EXPECT_EQ(whole.channel_scale(plot.layers[0], kiv::ir::Channel::Color), ChannelScale{});
  EXPECT_EQ(whole.channel_scale(plot.layers[0], kiv::ir::Channel::Opacity), ChannelScale{});
  EXPECT_EQ(whole.channel_scale(plot.layers[0], kiv::ir::Channel::Size).max, 1000);
}

// Every panel and frame asks a whole-plot view for the same domains and
// categories: each is worked out once, over the distinct tables, and the
// stated ends of each asking encoding are applied to it.
TEST(Whole, DomainsAndCategoriesAreWorkedOutOnceForEveryPanelAndFrame) {
  const DataFrame a = DataFrame{}.with_float("v", {1, 10}).with_str("c", {"q", "p"});
  const DataFrame b = DataFrame{}.with_float("v", {1000}).with_str("c", {"r"});
  kiv::render::Whole whole{.frames = {&a, &b, &a, &b, &a}, .table = &a, .shared = nullptr};
  kiv::ir::ChannelDef limited;
  limited.field = "v";
  limited.limits = kiv::ir::Limits{2.0, 500.0};
  EXPECT_EQ(whole.scale("v", &limited), (ChannelScale{.log = false, .base = 0, .min = 2, .max = 500}));
  EXPECT_EQ(whole.scale("v", nullptr), (ChannelScale{.log = false, .base = 0, .min = 1, .max = 1000}));
  kiv::ir::ChannelDef logged = limited;
  logged.scale = kiv::ir::ScaleType::Log;
  logged.limits.reset();
  EXPECT_EQ(whole.scale("v", &logged), (ChannelScale{.log = true, .base = 10, .min = 0, .max = 3}));
  ASSERT_EQ(whole.seen_domains.size(), 2u);  // linear and log10
  EXPECT_EQ(whole.seen_domains[0].domain, (ChannelScale{.log = false, .base = 0, .min = 1, .max = 1000}));
  EXPECT_EQ(whole.categories("c"), (Strs{"q", "p", "r"}));
  EXPECT_EQ(whole.categories("c"), (Strs{"q", "p", "r"}));
  EXPECT_EQ(whole.seen_categories.size(), 1u);
  // A writer called once per panel and frame reads the one kept list, and
  // one kept look-up of each category's place, never a copy of either.
  EXPECT_EQ(&whole.categories("c"), &whole.categories("c"));
  const auto& places = whole.first_places("c");
  EXPECT_EQ(&places, &whole.first_places("c"));
  EXPECT_EQ(whole.seen_places.size(), 1u);
  EXPECT_EQ(places, (std::unordered_map<std::string_view, std::size_t>{{"q", 0}, {"p", 1}, {"r", 2}}));
}

// A shared list may name a category twice: the look-up keeps its first place,
// as a rule's and a zone's colours read it.
TEST(Whole, FirstPlacesKeepTheFirstOfARepeatedCategory) {
  const DataFrame a = DataFrame{}.with_str("k", {"b"});
  kiv::render::SharedCategories shared{{"k", {"b", "a", "b"}}};
  kiv::render::Whole whole{.frames = {&a}, .table = &a, .shared = &shared};
  EXPECT_EQ(&whole.categories("k"), &shared.at("k"));
  EXPECT_EQ(whole.first_places("k"), (std::unordered_map<std::string_view, std::size_t>{{"b", 0}, {"a", 1}}));
  EXPECT_TRUE(whole.first_places("missing").empty());
}

// One table with a category, a number, a play key and a facet column.
DataFrame sales() {
  return DataFrame{}
      .with_str("region", {"n", "s", "n", "s", "n"})
      .with_float("year", {2000, 2000, 2001, 2001, 2001})
      .with_float("v", {1, 2, 3, 4, 50})
      .with_str("k", {"a", "b", "a", "b", "a"});
}

TEST(Slices, PanelSlicesAndPlaySlices) {
  const std::optional<std::string> col = "region";
  const std::optional<std::string> none;
  const std::vector<plan::PanelKey> panels = {{.col = "n", .row = std::nullopt}, {.col = "s", .row = "x"},
                                              {.col = std::nullopt, .row = std::nullopt}};
  const auto slices = plan::panel_slices(col, none, panels);
  ASSERT_EQ(slices.size(), 3u);
  EXPECT_EQ(slices[0], (plan::Slices{plan::Slice{plan::Slice::Text{.column = "region", .level = "n"}}}));
  EXPECT_EQ(slices[1].size(), 1u);
  EXPECT_TRUE(slices[2].empty());

  const PlotSpec plot = plot_of(R"({"layers": [{"mark": "point", "encodings": {"play": {"field": "year"}}},
                                               {"mark": "point"}]})");
  const kiv::data::FrameLevel y2000{"2000", 2000.0};
  const auto play = plan::play_slice(plot.layers[0], y2000);
  ASSERT_TRUE(play);
  EXPECT_EQ(*play, (plan::Slice{plan::Slice::Number{"year", 2000}}));
  EXPECT_FALSE(plan::play_slice(plot.layers[1], y2000));

  const DataFrame t = sales();
  const plan::Slices both = {plan::Slice{plan::Slice::Text{.column = "region", .level = "n"}}, *play};
  kiv::data::CutCache cache;
  const auto rows = plan::slice_rows(t, both, cache);
  ASSERT_TRUE(rows);
  EXPECT_EQ(std::vector<std::size_t>(rows->begin(), rows->end()), (std::vector<std::size_t>{0}));
  // A number slice on a text column, or a missing column, restricts nothing.
  const plan::Slices wrong_kind = {plan::Slice{plan::Slice::Number{"region", 2000}},
                                  plan::Slice{plan::Slice::Text{.column = "missing", .level = "n"}}};
  EXPECT_FALSE(plan::slice_rows(t, wrong_kind, cache));
  const plan::Slices nan_key = {plan::Slice{plan::Slice::Number{"year", kNaN}}};
  EXPECT_TRUE(plan::slice_rows(t, nan_key, cache)->empty());
}

TEST(LayerTable, BorrowsUntouchedRowsAndResolvesPositions) {
  kiv::data::Tables tables{{"t", sales()}};
  const PlotSpec plot = plot_of(R"({"data": "t", "layers": [
      {"mark": "point", "encodings": {"x": {"field": "k"}, "y": {"field": "v"}}},
      {"mark": "point", "encodings": {"x": {"field": "region"}, "y": {"field": "v", "limits": [0, 10]}}},
      {"mark": "point", "data": "nope"}]})");
  kiv::render::RenderContext ctx{&plot, &tables};
  auto first = plan::cut_table(ctx, plot, plot.layers[0], {});
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->owned());
  EXPECT_EQ(&first->get(), &tables["t"]);

  // The second layer's x is copied under the first layer's name, and its
  // limits drop the 50.
  auto second = plan::cut_table(ctx, plot, plot.layers[1], {});
  ASSERT_TRUE(second);
  EXPECT_EQ(strs(second->get(), "k"), (Strs{"n", "s", "n", "s"}));
  EXPECT_EQ(strs(second->get(), "region"), (Strs{"n", "s", "n", "s"}));
  expect_nums(nums(second->get(), "v"), {1, 2, 3, 4});

  const plan::Slices panel = {plan::Slice{plan::Slice::Text{.column = "region", .level = "s"}}};
  auto sliced = plan::cut_table(ctx, plot, plot.layers[0], panel);
  expect_nums(nums(sliced->get(), "v"), {2, 4});
  EXPECT_FALSE(plan::cut_table(ctx, plot, plot.layers[2], {}));
}

// A cut copies the columns the plot reads, not the others; every cut by one
// set of key columns is answered from one pass over the table's rows; a cut
// that keeps no row borrows the layer's one empty table, and each cut is
// charged its own cost.
TEST(LayerTable, CutsCopyTheReadColumnsOnceAndShareOneEmptyCut) {
  kiv::data::Tables tables{{"t", DataFrame{}
                                     .with_str("f", {"a", "a", "b"})
                                     .with_float("v", {1, 2, 3})
                                     .with_float("p", {1, 2, 1})
                                     .with_levels("u", {"x", "y", "z"}, {"z", "y", "x"})}};
  const PlotSpec plot = plot_of(R"({"data": "t", "facet": {"col": "f"}, "layers": [
      {"mark": "point", "encodings": {"x": {"field": "v"}, "play": {"field": "p"}}}]})");
  kiv::work::Meter meter;
  kiv::render::TableCuts cuts;
  kiv::render::RenderContext ctx{.spec = &plot, .frames = &tables, .meter = &meter, .cuts = &cuts};
  auto cut = [&](std::string_view panel, double frame) {
    const plan::Slices slices = {plan::Slice{plan::Slice::Text{.column = "f", .level = panel}},
                                 plan::Slice{plan::Slice::Number{"p", frame}}};
    return std::move(*plan::cut_table(ctx, plot, plot.layers[0], slices));
  };
  const plan::TableRef kept = cut("a", 2);
  EXPECT_EQ(kept.get().nrows, 1u);
  EXPECT_EQ(kept.get().columns.size(), 3u);
  EXPECT_FALSE(kept.get().column("u"));
  expect_nums(nums(kept.get(), "v"), {2});
  const plan::TableRef none = cut("b", 2);
  const plan::TableRef nothing = cut("b", 5);
  EXPECT_EQ(none.get().nrows, 0u);
  EXPECT_TRUE(none.get().float_col("v"));
  EXPECT_EQ(&none.get(), &nothing.get());
  EXPECT_FALSE(nothing.owned());
  EXPECT_EQ(meter.count(kiv::work::Kind::RowsCut), 3 + 3 * plan::kRowsPerCut);
  EXPECT_EQ(meter.count(kiv::work::Kind::CellsKept), 3 * 1);
}

// Every cut of every layer asks the plot's axes and space; the drawing's cuts
// hold them, worked out for its plot once, so that a cut does not walk every
// layer again. Without the drawing's cuts they are worked out on the spot.
TEST(LayerTable, CutsReadThePlotsAxesWorkedOutOnceADrawing) {
  kiv::data::Tables tables{{"t", DataFrame{}.with_str("f", {"a", "b"}).with_float("v", {1, 2})}};
  const PlotSpec plot = plot_of(R"({"data": "t", "facet": {"col": "f"}, "layers": [
      {"mark": "point", "encodings": {"y": {"field": "v"}}},
      {"mark": "point", "encodings": {"x": {"field": "v"}, "z": {"field": "v"}}}]})");
  kiv::work::Meter meter;
  kiv::render::TableCuts cuts;
  kiv::render::RenderContext ctx{.spec = &plot, .frames = &tables, .meter = &meter, .cuts = &cuts};
  const plan::Slices slices = {plan::Slice{plan::Slice::Text{.column = "f", .level = "a"}}};
  for (const kiv::ir::Layer& layer : plot.layers) ASSERT_TRUE(plan::cut_table(ctx, plot, layer, slices));
  EXPECT_EQ(cuts.plot, &plot);
  EXPECT_EQ(cuts.axes.x, plot.axis_def(kiv::ir::Channel::X));
  EXPECT_EQ(cuts.axes.z, plot.axis_def(kiv::ir::Channel::Z));
  EXPECT_EQ(cuts.axes.space, kiv::grammar::PlotSpace::Space);
  kiv::grammar::PlotAxes own;
  EXPECT_EQ(&plan::plot_axes_of(ctx, plot, own), &cuts.axes);
  EXPECT_EQ(own.x, nullptr);
  const kiv::render::RenderContext bare{.spec = &plot, .frames = &tables};
  const kiv::grammar::PlotAxes& worked = plan::plot_axes_of(bare, plot, own);
  EXPECT_EQ(&worked, &own);
  EXPECT_EQ(own.y, plot.axis_def(kiv::ir::Channel::Y));
}

TEST(ResolvePositions, KeepsKindUnitAndLevels) {
  const PlotSpec plot = plot_of(R"({"layers": [
      {"mark": "point", "encodings": {"x": {"field": "when"}}},
      {"mark": "point", "encodings": {"x": {"field": "day"}, "y": {"field": "cat"}}}],
      "y": {"field": "grp"}})");
  const DataFrame t = DataFrame{}
                          .with_time("day", {0, 86400}, kiv::time::TimeUnit::Day)
                          .with_levels("cat", {"b", "a"}, {"b", "a"});
  const DataFrame r = plan::resolve_positions(t, plot, plot.layers[1]);
  EXPECT_EQ(r.column("when")->numeric()->time, kiv::time::TimeUnit::Day);
  EXPECT_EQ(*r.levels("grp"), (Strs{"b", "a"}));
  EXPECT_TRUE(r.column("day"));
  // The layer's own column missing: nothing copied.
  EXPECT_EQ(plan::resolve_positions(DataFrame{}, plot, plot.layers[1]), DataFrame{});
}

// A plot whose one layer's making is or is not shared between the panels
// and frames that cut the same table.
struct MakingCase {
  const char* what;
  const char* plot;
  bool shared;
};

// A layer's steps make the same table of every cut that keeps none of its
// rows: it is made once a drawing and borrowed by each such panel and
// frame, and each making is charged, whatever its rows. A layer whose bins
// read its own panel (on a free axis) makes each one anew.
TEST(LayerTable, ALayersStepsMakeItsEmptyCutOnceAndEmptyPanelsBorrowIt) {
  kiv::data::Tables tables{{"t", DataFrame{}
                                     .with_str("f", {"a", "a", "b"})
                                     .with_str("c", {"k", "k", "m"})
                                     .with_float("v", {1, 2, 3})
                                     .with_float("p", {1, 2, 1})}};
  const MakingCase cases[] = {
      {"counts", R"({"data": "t", "facet": {"col": "f"}, "layers": [
          {"mark": "bar", "transforms": ["count"], "encodings": {"x": {"field": "c"}, "play": {"field": "p"}}}]})",
       true},
      {"bins on a free axis", R"({"data": "t", "facet": {"col": "f"}, "layers": [
          {"mark": "bar", "transforms": ["bin"], "encodings": {"x": {"field": "v", "free": true},
                                                               "play": {"field": "p"}}}]})",
       false},
  };
  for (const MakingCase& c : cases) {
    const PlotSpec plot = plot_of(c.plot);
    kiv::work::Meter meter;
    kiv::render::TableCuts cuts;
    const kiv::render::RenderContext ctx{.spec = &plot, .frames = &tables, .meter = &meter, .cuts = &cuts};
    plan::PipelineAxes axes;
    axes.x_field = plot.layers[0].encodings.at(kiv::ir::Channel::X).field;
    const plan::DataInputs inputs{
        .context = &ctx, .plot = &plot, .axes = axes, .x_shared_limits = false, .y_shared_limits = false};
    plan::LayerShared shared;
    shared.x_free = shared.any_free = !c.shared;
    auto made = [&](std::string_view panel, double frame) {
      const plan::Slices slices = {plan::Slice{plan::Slice::Text{.column = "f", .level = panel}},
                                   plan::Slice{plan::Slice::Number{"p", frame}}};
      return plan::layer_frame(inputs, shared, 0, slices, nullptr);
    };
    const plan::TableRef kept = made("a", 2);
    EXPECT_GT(kept.get().nrows, 0u) << c.what;
    const plan::TableRef none = made("b", 2);
    const plan::TableRef nothing = made("b", 5);
    const plan::TableRef neither = made("a", 7);
    EXPECT_EQ(&none.get() == &nothing.get() && &none.get() == &neither.get(), c.shared) << c.what;
    EXPECT_EQ(nothing.owned(), !c.shared) << c.what;
    // The kept cut's making, and the empty one's once (or thrice).
    EXPECT_GE(meter.count(kiv::work::Kind::RowsRead), (c.shared ? 2 : 4) * plan::kRowsPerMaking) << c.what;
    EXPECT_LT(meter.count(kiv::work::Kind::RowsRead), (c.shared ? 3 : 5) * plan::kRowsPerMaking) << c.what;
  }
}

// A layer whose table holds no facet column cuts its whole table, borrowed,
// in every panel: what its steps make of it is made once a drawing and
// borrowed by every panel, not made (and its table copied) in each. A layer
// whose bins read its own panel (on a free axis) makes each one anew.
TEST(LayerTable, ALayersStepsMakeItsUncutTableOnceAndEveryPanelBorrowsIt) {
  kiv::data::Tables tables{{"t", DataFrame{}.with_str("f", {"a", "b", "c"})},
                           {"u", DataFrame{}
                                     .with_str("c", {"k", "m", "k", "m", "n", "n"})
                                     .with_str("d", {"p", "p", "q", "q", "p", "q"})
                                     .with_float("v", {1, 2, 3, 5, 9, 8})}};
  const MakingCase cases[] = {
      {"clustered zones", R"({"data": "t", "facet": {"col": "f"}, "layers": [
          {"mark": "zone", "data": "u", "transforms": ["cluster"], "cluster": {"value": "v", "over": "d"},
           "encodings": {"x": {"field": "c"}, "y": {"field": "d"}, "color": {"field": "v"}}}]})",
       true},
      {"counts", R"({"data": "t", "facet": {"col": "f"}, "layers": [
          {"mark": "bar", "data": "u", "transforms": ["count"], "encodings": {"x": {"field": "c"}}}]})",
       true},
      {"bins on a free axis", R"({"data": "t", "facet": {"col": "f"}, "layers": [
          {"mark": "bar", "data": "u", "transforms": ["bin"], "encodings": {"x": {"field": "v", "free": true}}}]})",
       false},
  };
  for (const MakingCase& c : cases) {
    const PlotSpec plot = plot_of(c.plot);
    const kiv::ir::Layer& layer = plot.layers[0];
    kiv::work::Meter meter;
    kiv::render::TableCuts cuts;
    const kiv::render::RenderContext ctx{.spec = &plot, .frames = &tables, .meter = &meter, .cuts = &cuts};
    plan::PipelineAxes axes;
    axes.x_field = layer.encodings.at(kiv::ir::Channel::X).field;
    if (layer.encodings.contains(kiv::ir::Channel::Y)) axes.y_field = layer.encodings.at(kiv::ir::Channel::Y).field;
    const plan::DataInputs inputs{
        .context = &ctx, .plot = &plot, .axes = axes, .x_shared_limits = false, .y_shared_limits = false};
    plan::LayerShared shared;
    shared.x_free = shared.any_free = !c.shared;
    auto made = [&](std::string_view panel) {
      const plan::Slices slices = {plan::Slice{plan::Slice::Text{.column = "f", .level = panel}}};
      return plan::layer_frame(inputs, shared, 0, slices, nullptr);
    };
    const plan::TableRef first = made("a");
    const plan::TableRef second = made("b");
    const plan::TableRef third = made("c");
    // Every panel sees the whole table's making.
    EXPECT_GT(first.get().nrows, 0u) << c.what;
    EXPECT_EQ(first.get().nrows, third.get().nrows) << c.what;
    EXPECT_EQ(&first.get() == &second.get() && &first.get() == &third.get(), c.shared) << c.what;
    EXPECT_EQ(second.owned(), !c.shared) << c.what;
    // The making once (or thrice).
    EXPECT_GE(meter.count(kiv::work::Kind::RowsRead), (c.shared ? 1 : 3) * plan::kRowsPerMaking) << c.what;
    EXPECT_LT(meter.count(kiv::work::Kind::RowsRead), (c.shared ? 2 : 4) * plan::kRowsPerMaking) << c.what;
    // The clustered zones' label column takes the clustering's order in the
    // one table every panel borrows; the request's table is left as it was.
    if (layer.mark == kiv::ir::Mark::Zone) {
      EXPECT_TRUE(third.get().levels("c")) << c.what;
      EXPECT_FALSE(tables["u"].levels("c")) << c.what;
    }
  }
}

TEST(FieldSplit, PathAndZoneDropTheirOwnColour) {
  const PlotSpec plot = plot_of(R"({"layers": [
      {"mark": "zone", "encodings": {"color": {"field": "c"}, "group": {"field": "g"}, "shape": {"field": "s"}}},
      {"mark": "point", "encodings": {"color": {"field": "c"}, "group": {"field": "g"}, "shape": {"field": "s"}}}]})");
  EXPECT_EQ(plan::field_split(plot.layers[0]), (Strs{"g", "s"}));
  EXPECT_EQ(plan::field_split(plot.layers[1]), (Strs{"c", "g", "s"}));
}

TEST(BinSlotAxis, BinnedBarsAndStepsFillTheirBinsAlongTheirPositionAxis) {
  const PlotSpec plot = plot_of(R"({"layers": [{"mark": "bar", "transforms": ["bin"]},
      {"mark": "step", "transforms": ["bin"]}, {"mark": "bar", "transforms": ["count"]}, {"mark": "step"},
      {"mark": "line", "transforms": ["bin"]}, {"mark": "area", "transforms": ["bin"]}]})");
  using kiv::ir::Channel;
  using Axes = std::vector<std::optional<Channel>>;
  const auto axes_of = [&](bool sideways) {
    Axes out;
    for (const auto& layer : plot.layers) out.push_back(kiv::grammar::bin_slot_axis(plot, layer, nullptr, sideways));
    return out;
  };
  EXPECT_EQ(axes_of(false), (Axes{Channel::X, Channel::X, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  // A sideways plot bins its bars along y; a step keeps its bins along x.
  EXPECT_EQ(axes_of(true), (Axes{Channel::Y, Channel::X, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

TEST(Orientation, SidewaysTransposesBarsAndSummaries) {
  const PlotSpec plot = plot_of(R"({"layers": [{"mark": "bar"}, {"mark": "point"},
      {"mark": "point", "transforms": ["mean"]}, {"mark": "line"}]})");
  EXPECT_TRUE(kiv::grammar::layer_transposed(plot, plot.layers[0], nullptr, true));
  EXPECT_FALSE(kiv::grammar::layer_transposed(plot, plot.layers[1], nullptr, true));
  EXPECT_TRUE(kiv::grammar::layer_transposed(plot, plot.layers[2], nullptr, true));
  EXPECT_FALSE(kiv::grammar::layer_transposed(plot, plot.layers[0], nullptr, false));
  plan::PipelineAxes axes{.x_field = "x", .y_field = "y", .x_log = true, .y_log = false, .x_base = 2, .y_base = 10,
                          .sideways = true};
  const auto o = plan::orientation(axes, plot, plot.layers[0], nullptr);
  EXPECT_EQ(o.position.field, "y");
  EXPECT_EQ(o.measure.field, "x");
  EXPECT_TRUE(o.measure.log);
  EXPECT_EQ(o.measure.base, 2);
}

TEST(AxisBins, CountWidthOriginAndStatedEnds) {
  Nums thousand(1000);
  for (std::size_t i = 0; i < thousand.size(); ++i) thousand[i] = static_cast<double>(i) / 10;
  const PlotSpec plain = plot_of(R"({"layers": [{"mark": "bar", "transforms": ["bin"]}]})");
  const PlotSpec zero = plot_of(R"({"layers": [{"mark": "bar", "transforms": ["bin"], "bin": {"bins": 0}}]})");
  const PlotSpec wide = plot_of(R"({"layers": [{"mark": "bar", "transforms": ["bin"], "bin": {"width": 5}}]})");
  const PlotSpec limited =
      plot_of(R"({"x": {"field": "v", "limits": [0, 100]}, "layers": [{"mark": "bar", "transforms": ["bin"]}]})");
  using kiv::ir::Channel;
  auto bins = [](const DataFrame& t, const PlotSpec& p, bool log, bool shared) {
    return plan::axis_bins(t, Channel::X, "v", log, 10, p.layers[0], p, shared);
  };
  const auto a = bins(DataFrame{}.with_float("v", thousand), plain, false, false);
  EXPECT_EQ(a->count, 11u);
  EXPECT_EQ(a->origin, 0);
  EXPECT_NEAR(a->width, 99.9 / 11, 1e-12);
  EXPECT_EQ(bins(DataFrame{}.with_float("v", {0, 12}), zero, false, false)->count, 1u);
  const auto w = bins(DataFrame{}.with_float("v", {0, 12}), wide, false, false);
  EXPECT_EQ(w->count, 3u);
  EXPECT_EQ(w->width, 5);
  const auto constant = bins(DataFrame{}.with_float("v", {7, 7, 7}), plain, false, false);
  EXPECT_EQ(constant->origin, 7);
  EXPECT_NEAR(constant->width * static_cast<double>(constant->count), 1e-12, 1e-20);
  const DataFrame few = DataFrame{}.with_float("v", {10, 20});
  const auto stated = bins(few, limited, false, false);
  EXPECT_EQ(stated->origin, 0);
  EXPECT_EQ(stated->width * static_cast<double>(stated->count), 100);
  EXPECT_EQ(bins(few, limited, false, true)->origin, 10);  // the page's limits are not the user's
  const auto logged = bins(few, limited, true, false);  // low end 0 has no log position
  EXPECT_EQ(logged->origin, 1);
  EXPECT_NEAR(logged->origin + logged->width * static_cast<double>(logged->count), 2, 1e-12);
  EXPECT_FALSE(bins(DataFrame{}.with_float("v", {kNaN}), plain, false, false));
  EXPECT_FALSE(bins(DataFrame{}.with_str("v", {"a"}), plain, false, false));
}

struct Drawing {
  kiv::data::Tables tables;
  PlotSpec plot;
  kiv::render::RenderContext ctx;
  plan::DataInputs inputs;
  plan::LayerShared shared;
  Drawing(kiv::data::Tables t, const char* json, plan::PipelineAxes axes) : tables(std::move(t)), plot(plot_of(json)) {
    ctx = {&plot, &tables};
    inputs = {.context = &ctx, .plot = &plot, .axes = std::move(axes)};
    shared.bin_cuts = plan::layer_bin_cuts(inputs);
    shared.smoothings.resize(plot.layers.size());
    shared.node_places.resize(plot.layers.size());
  }
};

TEST(LayerBinCut, SidewaysBinsYAndFieldLayersBinBoth) {
  Drawing d({{"t", DataFrame{}.with_float("a", {0, 1, 2, 3}).with_float("b", {5, 6, 7, 8})}},
            R"({"data": "t", "x": {"field": "a"}, "y": {"field": "b"}, "layers": [
                {"mark": "bar", "transforms": ["bin"]}, {"mark": "zone", "transforms": ["bin"]},
                {"mark": "point"}]})",
            {.x_field = "a", .y_field = "b", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10,
             .sideways = true});
  EXPECT_FALSE(d.shared.bin_cuts[0].x);
  EXPECT_EQ(d.shared.bin_cuts[0].y->origin, 5);
  EXPECT_TRUE(d.shared.bin_cuts[1].x && d.shared.bin_cuts[1].y);
  EXPECT_EQ(d.shared.bin_cuts[2], kiv::transform::BinCut{});
}

TEST(Pipeline, DispatchOrder) {
  const PlotSpec plot = plot_of(R"({"layers": [
      {"mark": "zone", "transforms": ["partition", "flow"]}, {"mark": "ribbon", "transforms": ["flow", "layout"]},
      {"mark": "edge", "transforms": ["layout", "cluster"]}, {"mark": "point", "transforms": ["cluster", "count"]},
      {"mark": "zone", "transforms": ["bin"]}, {"mark": "zone"}, {"mark": "bar", "transforms": ["count"]},
      {"mark": "point"}]})");
  using B = plan::Branch;
  const B want[] = {B::Partition, B::Flow, B::Layout, B::Cluster, B::Field, B::ZoneBounds, B::General, B::Plain};
  for (std::size_t i = 0; i < plot.layers.size(); ++i) EXPECT_EQ(plan::branch_of(plot, plot.layers[i]), want[i]) << i;
}

TEST(Pipeline, TablesPerLayerWithLogAndCounts) {
  Drawing d({{"t", DataFrame{}.with_str("c", {"a", "b", "a"}).with_float("v", {10, 100, 1000})}},
            R"({"data": "t", "x": {"field": "c"}, "y": {"field": "v", "scale": "log"}, "layers": [
                {"mark": "point"}, {"mark": "bar", "transforms": ["count"]}, {"mark": "point", "data": "none"},
                {"mark": "point", "encodings": {"x": {"field": "c"}, "y": {"field": "v"}}}]})",
            {.x_field = "c", .y_field = "v", .x_log = false, .y_log = true, .x_base = 10, .y_base = 10,
             .sideways = false});
  auto tables = plan::layer_frames(d.inputs, d.shared, {}, nullptr);
  ASSERT_EQ(tables.size(), 4u);
  expect_nums(nums(tables[0].get(), "v"), {1, 2, 3}, "logged", 1e-12);
  EXPECT_EQ(strs(tables[1].get(), "c"), (Strs{"a", "b"}));
  expect_nums(nums(tables[1].get(), "v"), {std::log10(2.0), 0}, "count logged", 1e-12);
  EXPECT_EQ(tables[2].get(), DataFrame{});
  // The request's table is never changed.
  expect_nums(nums(d.tables["t"], "v"), {10, 100, 1000});
}

// A partition reads every row's text at each level, keys it among the
// level's values and places the row by it: six rows read a row and level,
// beside the two of the branch's own pass, and the fixed cost of making the
// layer's table from its cut; its nodes are the rows it made.
TEST(Pipeline, PartitionChargesEachLevelOfEveryRow) {
  Drawing d({{"t", DataFrame{}
                       .with_str("a", {"p", "p", "q", "q", "q"})
                       .with_str("b", {"x", "y", "x", "y", "z"})
                       .with_float("v", {1, 2, 3, 4, 5})}},
            R"({"data": "t", "layers": [{"mark": "zone", "transforms": ["partition"],
                "partition": {"levels": ["a", "b"]}, "encodings": {"x": {"field": "v"}}}]})",
            {.x_field = "v", .y_field = "y", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10,
             .sideways = false});
  kiv::work::Meter meter;
  d.ctx.meter = &meter;
  const auto tables = plan::layer_frames(d.inputs, d.shared, {}, nullptr);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(meter.count(kiv::work::Kind::RowsRead), 5 * (2 + 6 * 2) + plan::kRowsPerMaking);
  EXPECT_EQ(meter.count(kiv::work::Kind::Rows), static_cast<double>(tables[0].get().nrows));
  EXPECT_GT(tables[0].get().nrows, 0u);
}

TEST(Pipeline, UnloggedPlainLayerIsBorrowed) {
  Drawing d({{"t", DataFrame{}.with_float("x", {1, 2})}}, R"({"data": "t", "layers": [{"mark": "point"}]})",
            {.x_field = "x", .y_field = "y", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10,
             .sideways = false});
  auto tables = plan::layer_frames(d.inputs, d.shared, {}, nullptr);
  EXPECT_EQ(&tables[0].get(), &d.tables["t"]);
}

TEST(Pipeline, ZoneClusterOrdersTextLabelsAndKeepsNumericOnes) {
  DataFrame t = DataFrame{}
                    .with_str("r", {"a", "a", "b", "b", "c", "c"})
                    .with_str("col", {"p", "q", "p", "q", "p", "q"})
                    .with_float("v", {0, 0, 10, 10, 1, 1});
  Drawing d({{"t", t}, {"n", DataFrame{}.with_float("r", {1, 2}).with_float("v", {1, 2})}},
            R"({"data": "t", "x": {"field": "r"}, "y": {"field": "col"}, "layers": [
                {"mark": "zone", "transforms": ["cluster"], "cluster": {"value": "v"}},
                {"mark": "zone", "data": "n", "transforms": ["cluster"], "cluster": {"value": "v"}}]})",
            {.x_field = "r", .y_field = "col", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10,
             .sideways = false});
  auto tables = plan::layer_frames(d.inputs, d.shared, {}, nullptr);
  const auto* levels = tables[0].get().levels("r");
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(levels->size(), 3u);
  EXPECT_EQ(strs(tables[0].get(), "r"), (Strs{"a", "a", "b", "b", "c", "c"}));
  expect_nums(nums(tables[1].get(), "r"), {1, 2});
}

plan::StatedAxis stated(kiv::ir::Channel c, std::string field, std::optional<double> lo, std::optional<double> hi) {
  return plan::StatedAxis{.low = lo, .high = hi, .raw_low = lo, .raw_high = hi, .field = std::move(field),
                          .channel = c};
}

TEST(StatedDomains, ToleranceCountsAndWarning) {
  const PlotSpec plot = plot_of(R"({"layers": [{"mark": "bar", "transforms": ["mean"]},
      {"mark": "line", "transforms": ["mean"]}, {"mark": "point"}]})");
  std::vector<DataFrame> tables = {
      DataFrame{}.with_float("y", {4, 12, kNaN, 10.000000001}).with_float("cell_lower", {1, 2, 3, 4}),
      DataFrame{}.with_float("y", {40}), DataFrame{}.with_float("y", {40})};
  const std::vector<plan::StatedAxis> axes = {stated(kiv::ir::Channel::Y, "y", 0.0, 10.0)};
  const auto counts = plan::unplace_outside_domains(plot.layers, std::span<DataFrame>(tables), axes);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0], (plan::LeftOut{.left_out = 1, .counted = 4}));
  expect_nums(nums(tables[0], "y"), {4, kNaN, kNaN, 10.000000001});
  expect_nums(nums(tables[0], "cell_lower"), {1, kNaN, 3, 4});
  expect_nums(nums(tables[1], "y"), {40});
  expect_nums(nums(tables[2], "y"), {40});

  std::vector<kiv::findings::Diagnostic> list;
  std::vector<plan::StatedAxis> open = {stated(kiv::ir::Channel::X, "when", std::nullopt, 5.0), axes[0]};
  const std::vector<plan::LeftOut> sums = {{.left_out = 2, .counted = 7}, {.left_out = 1, .counted = 2}};
  plan::warn_outside_domains(list, open, sums);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].message,
            "kiv: `x(when, limits = …)` leaves out 2 of 7 computed values, which fall outside […, 5]. Stating a "
            "domain is what removes them — widen the limits if they should be drawn.");
  EXPECT_EQ(list[1].level, kiv::findings::DiagnosticLevel::Warning);
  EXPECT_NE(list[1].message.find("[0, 10]"), std::string::npos);
}

TEST(StatedAxes, PlacesEndsOnLogAxes) {
  const PlotSpec plot = plot_of(R"({"x": {"field": "a", "limits": [-1, 100]}, "y": {"field": "b", "limits": [5, 5]},
      "layers": [{"mark": "point"}]})");
  kiv::render::layout::Fit fit;
  const auto axes = plan::stated_axes(fit, plot, {.field = "a", .log = true, .base = 10},
                                      {.field = "b", .log = false, .base = 10});
  ASSERT_EQ(axes.size(), 1u);
  EXPECT_FALSE(axes[0].low);
  EXPECT_EQ(axes[0].raw_low, -1);
  EXPECT_EQ(axes[0].high, 2);
  fit.x_domain_stated = true;
  EXPECT_TRUE(plan::stated_axes(fit, plot, {.field = "a", .log = true, .base = 10},
                                {.field = "b", .log = false, .base = 10}).empty());
}

TEST(WarnUnplaceable, CountsNonFinitePositions) {
  const DataFrame a = DataFrame{}.with_float("y", {kNaN, 1, kNaN});
  const DataFrame b = DataFrame{}.with_str("y", {"text"});
  const std::vector<const DataFrame*> tables = {&a, &b};
  std::vector<kiv::findings::Diagnostic> list;
  plan::warn_unplaceable(list, tables, "y", false, "y");
  plan::warn_unplaceable(list, tables, "", true, "y");
  EXPECT_TRUE(list.empty());
  plan::warn_unplaceable(list, tables, "y", true, "y");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].message,
            "kiv: 2 of 3 rows have no place on the log `y` axis — a logarithm is undefined at zero and below, so they "
            "are not drawn. Filter those rows, or drop `scale = \"log\"` from `y(y)`.");
}

TEST(DetectCategories, OrdersAndReversal) {
  const DataFrame fruit = DataFrame{}.with_str("f", {"pear", "apple", "fig", "pear"}).with_float("w", {7, 3, kNaN, 1});
  const DataFrame declared = DataFrame{}.with_levels("f", {"fig", "pear"}, {"pear", "fig"});
  const std::vector<const DataFrame*> one = {&fruit};
  auto detect = [&](const char* order, std::span<const DataFrame* const> tables, bool reverse,
                    const std::optional<plan::CategoryRanks>& ranks = std::nullopt) {
    const PlotSpec plot = plot_of(std::string(R"({"layers": [], "order": )") + order + "}");
    return plan::detect_categories(tables, plot, "f", reverse, ranks);
  };
  EXPECT_EQ(*detect(R"({"field": "f"})", one, false), (Strs{"apple", "fig", "pear"}));
  EXPECT_EQ(*detect(R"({"field": "f"})", one, true), (Strs{"pear", "fig", "apple"}));
  EXPECT_EQ(*detect(R"({"field": "f", "descending": true})", one, false), (Strs{"pear", "fig", "apple"}));
  const std::vector<const DataFrame*> with_levels = {&declared, &fruit};
  EXPECT_EQ(*detect(R"({"field": "f", "descending": true})", with_levels, false),
            (Strs{"apple", "fig", "pear"}));
  // By another column: the first row of each category; NaN after all numbers.
  EXPECT_EQ(*detect(R"({"field": "w"})", one, false), (Strs{"apple", "pear", "fig"}));
  EXPECT_EQ(*detect(R"({"field": "w", "descending": true})", one, false), (Strs{"pear", "apple", "fig"}));
  EXPECT_EQ(*detect(R"({"field": "w", "descending": true})", one, true), (Strs{"fig", "apple", "pear"}));
  // Ranks win; a category without one counts 0.
  const plan::CategoryRanks ranks = {{"fig", 5}, {"pear", -1}};
  EXPECT_EQ(*detect(R"({"field": "w"})", one, false, ranks), (Strs{"pear", "apple", "fig"}));
  const plan::CategoryRanks nan_ranks = {{"fig", kNaN}, {"pear", kNaN}, {"apple", kNaN}};
  EXPECT_EQ(*detect(R"({"field": "w"})", one, false, nan_ranks), (Strs{"pear", "apple", "fig"}));
  // No text column anywhere: none.
  const DataFrame numbers = DataFrame{}.with_float("f", {1});
  const std::vector<const DataFrame*> none = {&numbers};
  EXPECT_FALSE(detect(R"({"field": "w"})", none, false));
  EXPECT_FALSE(detect(R"({"field": "w"})", {}, false));
}

// The categories' pass reads each distinct table's text rows once, charged
// as rows read and for the index of categories they are filed into.
TEST(DetectCategories, ChargesTheRowsFiledIntoTheCategories) {
  Strs many;
  for (int i = 0; i < 10000; ++i) many.push_back("c" + std::to_string(i));
  const DataFrame big = DataFrame{}.with_str("f", many);
  const DataFrame small = DataFrame{}.with_str("f", {"a", "b", "a"});
  const DataFrame numbers = DataFrame{}.with_float("f", {1, 2});
  const PlotSpec plot = plot_of(R"({"layers": []})");
  struct Case {
    std::vector<const DataFrame*> tables;
    double charged;
  };
  const Case cases[] = {
      {{&small, &small}, 3},
      {{&small, &numbers}, 3},
      {{&big, &small, &big}, kiv::work::keyed_rows(10003, 10002)},
  };
  for (const Case& c : cases) {
    kiv::work::Meter meter;
    (void)plan::detect_categories(c.tables, plot, "f", false, std::nullopt, &meter);
    EXPECT_DOUBLE_EQ(meter.count(kiv::work::Kind::RowsRead), c.charged) << c.tables.size();
  }
}

// Ordered by another column, the first table holding both is read once
// more for each category's first value; ranks given read none.
TEST(DetectCategories, ChargesTheRowsReadForTheOrder) {
  const DataFrame t = DataFrame{}.with_str("f", {"b", "a", "b", "c"}).with_float("w", {2, 1, 3, 0});
  const std::vector<const DataFrame*> tables = {&t, &t};
  const PlotSpec plot = plot_of(R"({"layers": [], "order": {"field": "w"}})");
  kiv::work::Meter by_rows;
  EXPECT_EQ(*plan::detect_categories(tables, plot, "f", false, std::nullopt, &by_rows), (Strs{"c", "a", "b"}));
  EXPECT_DOUBLE_EQ(by_rows.count(kiv::work::Kind::RowsRead), 4 + 4);
  kiv::work::Meter by_ranks;
  const plan::CategoryRanks ranks = {{"a", 1}};
  (void)plan::detect_categories(tables, plot, "f", false, ranks, &by_ranks);
  EXPECT_DOUBLE_EQ(by_ranks.count(kiv::work::Kind::RowsRead), 4);
}

TEST(DetectCategories, ManyNaNKeysSortSafely) {
  DataFrame t;
  Strs names;
  Nums keys;
  for (int i = 0; i < 200; ++i) {
    names.push_back(std::string("c").append(std::to_string(i)));
    keys.push_back(i % 3 == 0 ? kNaN : static_cast<double>(i % 7));
  }
  t = std::move(t).with_str("f", names).with_float("w", keys);
  const std::vector<const DataFrame*> one = {&t};
  const PlotSpec plot = plot_of(R"({"layers": [], "order": {"field": "w"}})");
  const auto cats = plan::detect_categories(one, plot, "f", false, std::nullopt);
  ASSERT_EQ(cats->size(), 200u);
  EXPECT_EQ(cats->front(), "c7");  // key 0, first seen among the non-NaN zeros
  EXPECT_EQ(cats->back(), "c198");  // the last NaN keeps its place among NaNs
}

TEST(DetectTime, FirstLayerWithMoments) {
  kiv::data::Tables tables{{"plain", DataFrame{}.with_float("d", {1})},
                           {"dates", DataFrame{}.with_time("d", {0}, kiv::time::TimeUnit::Day)}};
  const PlotSpec plot = plot_of(R"({"layers": [{"mark": "point", "data": "missing"}, {"mark": "point", "data": "plain"},
      {"mark": "line", "data": "dates"}]})");
  kiv::render::RenderContext ctx{&plot, &tables};
  EXPECT_EQ(plan::detect_time(ctx, "d"), kiv::time::TimeUnit::Day);
  EXPECT_FALSE(plan::detect_time(ctx, "other"));
}

}  // namespace render_data_test

namespace render_data_test {

TEST(LayerData, PanelsFrameMajorAndEmptyLayers) {
  DataFrame t = DataFrame{}
                    .with_str("c", {"a", "b", "c", "a", "b", "c"})
                    .with_str("r", {"u", "u", "u", "v", "v", "v"})
                    .with_float("year", {1, 1, 1, 2, 2, 2})
                    .with_float("v", {1, 2, 3, 4, 5, 6});
  Drawing d({{"t", t}}, R"({"data": "t", "facet": {"col": "c", "row": "r"}, "layers": [
      {"mark": "point", "encodings": {"x": {"field": "v"}, "play": {"field": "year", "speed": 2}}},
      {"mark": "point", "data": "missing"}]})",
            {.x_field = "v", .y_field = "y", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10,
             .sideways = false});
  plan::LayerData data;
  plan::build_layer_data(data, d.inputs);
  ASSERT_EQ(data.panels.size(), 6u);
  EXPECT_EQ(data.panels[1], (plan::PanelKey{.col = "b", .row = "u"}));
  EXPECT_EQ(data.panels[3], (plan::PanelKey{.col = "a", .row = "v"}));
  EXPECT_EQ(data.frame_count, 2u);
  EXPECT_EQ(data.frame_hold, 0.4);
  ASSERT_EQ(data.drawn.size(), 12u);
  // Frame 1 (year 2), panel (a, v): one row; frame 0 there: none.
  expect_nums(nums(data.entry(1, 3)[0].get(), "v"), {4});
  EXPECT_EQ(data.entry(0, 3)[0].get().nrows, 0u);
  EXPECT_EQ(data.entry(1, 3)[1].get(), DataFrame{});
  const auto whole = plan::whole_tables(d.inputs, data, {});
  const auto views = plan::wholes(data, whole, nullptr);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].frames.size(), 12u);
  EXPECT_EQ(views[0].table->nrows, 6u);
  EXPECT_EQ(views[1].table->nrows, 0u);
}

// The meter counts what the data phase did: every row a slice weighed to
// cut a table into a panel and a frame, every row a transform made and every
// bin it made. A layer that does not play is worked out in frame 0 only, and
// the later frames borrow that table.
TEST(LayerData, MeterCountsTheRowsCutAndMadeAndStillLayersAreWorkedOutOnce) {
  const DataFrame t = DataFrame{}
                          .with_str("c", {"a", "b", "c", "a", "b", "c"})
                          .with_str("k", {"p", "p", "p", "q", "q", "q"})
                          .with_float("year", {1, 1, 1, 2, 2, 2})
                          .with_float("v", {1, 2, 3, 4, 5, 6});
  Drawing d({{"t", t}}, R"({"data": "t", "facet": {"col": "c"}, "layers": [
      {"mark": "point", "encodings": {"x": {"field": "v"}, "play": {"field": "year"}}},
      {"mark": "bar", "transforms": ["bin"], "bin": {"bins": 4}, "encodings": {"x": {"field": "v"}}},
      {"mark": "bar", "transforms": ["count"], "encodings": {"x": {"field": "k"}, "play": {"field": "year"}}}]})",
            {.x_field = "v", .y_field = "y", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10,
             .sideways = false});
  kiv::work::Meter meter;
  kiv::render::TableCuts cuts;
  d.ctx.meter = &meter;
  d.ctx.cuts = &cuts;
  plan::LayerData data;
  plan::build_layer_data(data, d.inputs);
  ASSERT_EQ(data.panel_count(), 3u);
  ASSERT_EQ(data.frame_count, 2u);
  EXPECT_EQ(data.still, (std::vector<bool>{false, true, false}));

  // What was worked out, entry by entry: the still bins in frame 0 only. The
  // table is sorted into its cuts once by the facet column (for the still
  // layers) and once by the facet and play columns (for the played ones),
  // each pass weighing its six rows; every cut is charged its own cost, the
  // whole-table cut of the bin layer's shared bins too, and so is each of
  // the three panels listed before any is cut.
  double rows_cut = 6 + 6 + plan::kRowsPerCut + 3 * plan::kRowsPerCut;
  double cells_kept = 0;
  double rows_made = 0;
  double bins_made = 0;
  for (std::size_t e = 0; e < data.drawn.size(); ++e) {
    for (std::size_t i = 0; i < 3; ++i) {
      const DataFrame& table = data.drawn[e][i].get();
      if (data.borrows(e, i)) {
        EXPECT_EQ(&table, &data.drawn[e % 3][i].get()) << "entry " << e << " layer " << i;
        continue;
      }
      // The rows kept are copied, every one of the table's four columns
      // (the plot reads them all): the panel's two, or the one of the
      // panel's frame.
      rows_cut += plan::kRowsPerCut;
      cells_kept += 4 * (data.still[i] ? 2 : 1);
      if (i > 0) rows_made += static_cast<double>(table.nrows);
      if (i == 1) bins_made += static_cast<double>(table.nrows);
    }
  }
  EXPECT_EQ(rows_cut, 12 + (3 + 1 + 9 + 6) * plan::kRowsPerCut);
  EXPECT_EQ(cells_kept, 4 * (3 * (1 + 2 + 1) + 3 * (1 + 1)));
  EXPECT_EQ(bins_made, 3 * 4);
  EXPECT_EQ(rows_made, 3 * 4 + 6 * 1);
  EXPECT_EQ(meter.count(kiv::work::Kind::RowsCut), rows_cut);
  EXPECT_EQ(meter.count(kiv::work::Kind::CellsKept), cells_kept);
  EXPECT_EQ(meter.count(kiv::work::Kind::Rows), rows_made);
  EXPECT_EQ(meter.count(kiv::work::Kind::GridCells), bins_made);
  // A played layer's frames are its own.
  EXPECT_NE(&data.entry(1, 0)[0].get(), &data.entry(0, 0)[0].get());
  expect_nums(nums(data.entry(1, 0)[0].get(), "v"), {4});
}

// A still layer's borrowed tables see what is done to frame 0's once: values
// outside a stated domain are left out of it once and counted in every
// frame that draws it.
TEST(SettleDomains, StillLayersAreLeftOutOnceAndCountedInEveryFrame) {
  Drawing d({{"t", DataFrame{}.with_str("k", {"p", "p", "q"}).with_float("year", {1, 2, 2})}},
            R"({"data": "t", "x": {"field": "k"}, "y": {"field": "count", "limits": [0, 1.5]}, "layers": [
                {"mark": "bar", "transforms": ["count"]},
                {"mark": "point", "transforms": ["count"], "encodings": {"play": {"field": "year"}}}]})",
            {.x_field = "k", .y_field = "count", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10,
             .sideways = false});
  plan::LayerData data;
  plan::build_layer_data(data, d.inputs);
  ASSERT_EQ(data.drawn.size(), 2u);
  std::vector<kiv::findings::Diagnostic> list;
  const plan::DomainFacts facts = plan::settle_domains(data, d.inputs, {}, true, list);
  ASSERT_EQ(facts.left_out.size(), 1u);
  // The bars p = 2 (out) and q = 1 in both frames; the points p = 1, then
  // p = 1 and q = 1.
  EXPECT_EQ(facts.left_out[0].left_out, 2u);
  EXPECT_EQ(facts.left_out[0].counted, 7u);
  EXPECT_EQ(&data.entry(1, 0)[0].get(), &data.entry(0, 0)[0].get());
  expect_nums(nums(data.entry(1, 0)[0].get(), "count"), {kNaN, 1});
}

TEST(LayerData, WrapNeedsOneFacetDimension) {
  Drawing d({{"t", DataFrame{}.with_str("c", {"a", "b", "c", "d", "e"})}},
            R"({"data": "t", "facet": {"col": "c", "wrap": 2}, "layers": [{"mark": "point"}]})",
            {.x_field = "x", .y_field = "y", .x_log = false, .y_log = false, .x_base = 10, .y_base = 10,
             .sideways = false});
  plan::LayerData data;
  plan::build_layer_data(data, d.inputs);
  EXPECT_EQ(data.wrap, 2u);
  EXPECT_EQ(data.panels.size(), 5u);
  EXPECT_EQ(data.drawn.size(), 5u);
}

TEST(SettleDomains, WarningsInOrderAndFlags) {
  Drawing d({{"t", DataFrame{}.with_str("c", {"a", "b", "b"}).with_float("v", {0, 5, 7})}},
            R"({"data": "t", "x": {"field": "c"}, "y": {"field": "count", "scale": "log", "limits": [1, 1.5]},
                "layers": [{"mark": "bar", "transforms": ["count"], "encodings": {"x": {"field": "c"}}},
                           {"mark": "point", "encodings": {"x": {"field": "c"}, "y": {"field": "v"}}}],
                "order": {"field": "v"}})",
            {.x_field = "c", .y_field = "v", .x_log = false, .y_log = true, .x_base = 10, .y_base = 10,
             .sideways = false});
  plan::LayerData data;
  plan::build_layer_data(data, d.inputs);
  std::vector<kiv::findings::Diagnostic> list;
  const plan::DomainFacts facts = plan::settle_domains(data, d.inputs, {}, true, list);
  EXPECT_TRUE(facts.has_bar);
  EXPECT_EQ(facts.bin_slots, (std::vector<std::optional<kiv::ir::Channel>>{std::nullopt, std::nullopt}));
  EXPECT_FALSE(facts.slot_axis);
  EXPECT_TRUE(facts.x_ranks);
  ASSERT_FALSE(list.empty());
  EXPECT_NE(list[0].message.find("no place on the log `y` axis"), std::string::npos);
}

TEST(WorkCeiling, RefusesTooManyPanelsAndFramesOnTheGifRoad) {
  Strs many;
  Nums years;
  for (int i = 0; i < 1001; ++i) {
    many.push_back(std::string("p").append(std::to_string(i)));
    years.push_back(i);
  }
  kiv::data::Tables tables{{"t", DataFrame{}.with_str("c", many).with_float("year", years)}};
  const PlotSpec faceted = plot_of(R"({"data": "t", "facet": {"col": "c"}, "layers": [{"mark": "point"}]})");
  const auto panels = plan::work_ceiling(faceted, tables, true);
  ASSERT_TRUE(panels);
  EXPECT_EQ(*panels,
            "kiv: this plot's facets make 1001 panels, more than the 400 a GIF's plot may have. Facet by a column "
            "with fewer levels, or filter the rows.");
  const PlotSpec played =
      plot_of(R"({"data": "t", "layers": [{"mark": "point", "encodings": {"play": {"field": "year"}}}]})");
  ASSERT_TRUE(plan::work_ceiling(played, tables, true));
  // Both are bounded on the GIF road alone; an SVG's work is metered.
  EXPECT_FALSE(plan::work_ceiling(faceted, tables, false));
  EXPECT_FALSE(plan::work_ceiling(played, tables, false));
  kiv::data::Tables few{{"t", DataFrame{}.with_str("c", {"a"}).with_float("year", {1})}};
  EXPECT_FALSE(plan::work_ceiling(faceted, few, true));
  EXPECT_FALSE(plan::work_ceiling(played, few, true));
}

// The GIF road gathers a plot's facet and play levels to weigh them against
// its ceilings, and its play levels to count its frames, before any frame
// is drawn: each gathering reads the tables' rows, and charges them.
TEST(WorkCeiling, GatheringTheGifsLevelsIsCharged) {
  Strs cols;
  Nums years;
  for (int i = 0; i < 20000; ++i) {
    cols.push_back(std::string("c").append(std::to_string(i % 7)));
    years.push_back(i % 30);
  }
  kiv::data::Tables tables{{"t", DataFrame{}.with_str("c", cols).with_float("year", years)}};
  const PlotSpec plot = plot_of(
      R"({"data": "t", "facet": {"col": "c"}, "layers": [{"mark": "point", "encodings": {"play": {"field": "year"}}}]})");
  kiv::work::Meter ceilings;
  EXPECT_FALSE(plan::work_ceiling(plot, tables, true, &ceilings));
  EXPECT_GE(ceilings.count(kiv::work::Kind::RowsRead), 2 * 20000.0);
  kiv::work::Meter levels;
  EXPECT_EQ(kiv::render::svg::play_levels(plot, tables, &levels).size(), 30u);
  EXPECT_GE(levels.count(kiv::work::Kind::RowsRead), 20000.0);
  // Given the play levels' count, the ceilings gather only the facets'.
  kiv::work::Meter known;
  EXPECT_FALSE(plan::work_ceiling(plot, tables, true, &known, 30));
  EXPECT_GE(known.count(kiv::work::Kind::RowsRead), 20000.0);
  EXPECT_LT(known.count(kiv::work::Kind::RowsRead), ceilings.count(kiv::work::Kind::RowsRead));
  kiv::work::Meter poor{.allowance = 1000};
  EXPECT_THROW(plan::work_ceiling(plot, tables, true, &poor), kiv::work::Exhausted);
}

}  // namespace render_data_test
