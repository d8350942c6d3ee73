/*
 * Checks how a panel's axes are worked out from a plot and the tables its layers drew: degree
 * ticks on maps, titles, stated limits, category order, and the tables and columns an axis must
 * cover. The first half passes plain values straight to the planning functions. The second half
 * builds two play frames with one table per layer, then compares results by table address, so a
 * test sees exactly which layer and frame a column came from. Because of that, the fixture owning
 * the tables has to outlive the results it is compared with.
 */
#include "render/plan/panel_axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frames.h"
#include "render/plan/axis_frames.h"
#include "render/plan/stated.h"
#include "render/text.h"

namespace panel_axes_test {

using kiv::data::DataFrame;
using kiv::ir::Channel;
using kiv::ir::ChannelDef;
using kiv::ir::Layer;
using kiv::ir::Mark;
using kiv::ir::PlotSpec;
using kiv::ir::Preserve;
using kiv::ir::Transform;
using kiv::render::plan::TableRef;
using kiv::testing::expect_nums;
using kiv::testing::kNaN;
using kiv::testing::Nums;
using kiv::testing::Strs;
namespace plan = kiv::render::plan;

// One degree in radians (pi / 180). Mercator x is the longitude in radians, so 50 degrees is
// expected at 50 * kDeg, about 0.873.
constexpr double kDeg = 0.017453292519943295;

// Binds only the field; the rest of the channel stays at its defaults, so a test that needs limits
// sets them on the result.
ChannelDef def(std::string field) {
  ChannelDef d;
  d.field = std::move(field);
  return d;
}

// A layer with no encodings, bounds or stack settings; tests add just the parts the function under
// test should react to.
Layer layer(Mark m, std::vector<Transform> t = {}) {
  Layer l;
  l.mark = m;
  l.transforms = std::move(t);
  return l;
}

// --- Map axes -----------------------------------------------------------------

TEST(AngleTicks, MercatorDegrees) {
  // Longitudes -100..100 on a Mercator map, projected range padded 5 %.
  const double edge = 100 * kDeg * 1.1;
  // The projected range is passed high end first, and the ticks still come out ascending and
  // complete, so callers may hand over a flipped axis. The factor 1.1 on the half width is 5 % of
  // the full width at either end.
  auto lon = plan::angle_ticks(
      7, [](double v) { return plan::map_x_at(Preserve::Angle, 0, v); }, {-100, 100}, {edge, -edge});
  expect_nums(lon.degrees, {-100, -50, 0, 50, 100});
  EXPECT_EQ(lon.ticks.labels, (Strs{"-100°", "-50°", "0°", "50°", "100°"}));
  expect_nums(lon.ticks.values, {-100 * kDeg, -50 * kDeg, 0, 50 * kDeg, 100 * kDeg},
              "", 1e-12);
  // The step is in projected units, not degrees: 50 degrees apart is about 0.873 here.
  EXPECT_NEAR(lon.ticks.step, 50 * kDeg, 1e-12);
  EXPECT_FALSE(lon.ticks.widening);

  // Latitudes 0..50 with a projected range that ends short of 50°: that
  // tick is dropped with its label.
  const double top = plan::map_y(Preserve::Angle, 45);
  // The degrees span 0..50 but the projected range stops at the height of 45, so ticks are chosen
  // from the first and then filtered by the second: 50 is chosen and falls outside, 40 stays.
  auto lat = plan::angle_ticks(
      5, [](double v) { return plan::map_y(Preserve::Angle, v); }, {0, 50}, {0, top});
  expect_nums(lat.degrees, {0, 10, 20, 30, 40});
  EXPECT_EQ(lat.ticks.labels, (Strs{"0°", "10°", "20°", "30°", "40°"}));
}

TEST(AngleTicks, EqualEarthXDependsOnLatitude) {
  // The range -4..4 is wide enough to keep the same ticks at both latitudes, which leaves the
  // projection as the only difference.
  auto at = [](double lat) {
    return plan::angle_ticks(
        7, [lat](double v) { return plan::map_x_at(Preserve::Area, lat, v); }, {-180, 180}, {-4, 4});
  };
  const auto equator = at(0);
  const auto north = at(60);
  // The fronts compared next only mean something if both belong to the same longitude, hence an
  // assertion that stops the test.
  ASSERT_EQ(equator.degrees, north.degrees);
  EXPECT_GT(std::fabs(equator.ticks.values.front()), std::fabs(north.ticks.values.front()));
  // Mercator x ignores the latitude.
  EXPECT_EQ(plan::map_x_at(Preserve::Angle, 0, 30), plan::map_x_at(Preserve::Angle, 70, 30));
}

TEST(AngleTicks, WideningNoteAndEmptyRange) {
  // Asking for 200 ticks over 100 degrees forces a coarser step than requested. The note about it
  // must carry the degree sign on both sides, like the labels do.
  auto wide = plan::angle_ticks(
      200, [](double v) { return v; }, {0, 100}, {0, 100});
  ASSERT_TRUE(wide.ticks.widening);
  EXPECT_NE(wide.ticks.widening->from.find("°"), std::string::npos);
  EXPECT_NE(wide.ticks.widening->to.find("°"), std::string::npos);
  // The identity projection puts the ticks within 0..100, so a range of 500..600 drops them all.
  // The step then falls back to 1 instead of being left unset or zero.
  auto none = plan::angle_ticks(
      5, [](double v) { return v; }, {0, 100}, {500, 600});
  EXPECT_TRUE(none.ticks.values.empty());
  EXPECT_EQ(none.ticks.step, 1.0);
  // NaN bounds must end in an empty tick list, not in a loop or a NaN tick.
  auto nan = plan::angle_ticks(
      5, [](double v) { return v; }, {kNaN, kNaN}, {kNaN, kNaN});
  EXPECT_TRUE(nan.ticks.values.empty());
}

// --- Titles -----------------------------------------------------------------------

TEST(AxisTitle, Rules) {
  PlotSpec p;
  Layer pts = layer(Mark::Point);
  pts.encodings[Channel::X] = def("net_income");
  pts.encodings[Channel::Y] = def("unit_cost");
  p.layers = {pts};
  EXPECT_EQ(plan::axis_title(std::nullopt, p, Channel::X, false), "Net Income");
  EXPECT_EQ(plan::axis_title(std::nullopt, p, Channel::Y, true), "Unit Cost");
  // A stated title is used verbatim, without the word splitting and capitals that a field name
  // gets. A stated empty string counts as stated and gives a blank title, while nullopt means the
  // title is derived.
  EXPECT_EQ(plan::axis_title(std::string("R&D"), p, Channel::Y, true), "R&D");
  EXPECT_EQ(plan::axis_title(std::string(), p, Channel::Y, true), "");

  // A stack of shares titles y "Share" even with a y field.
  PlotSpec shares = p;
  Layer st = layer(Mark::Area, {Transform::Stack});
  st.stack = kiv::ir::StackSpec{true, std::nullopt};
  shares.layers.push_back(st);
  EXPECT_EQ(plan::axis_title(std::nullopt, shares, Channel::Y, true), "Share");
  EXPECT_EQ(plan::axis_title(std::nullopt, shares, Channel::X, false), "Net Income");

  // Without a y field the layers' computation names it.
  PlotSpec hist;
  Layer h = layer(Mark::Bar, {Transform::Bin});
  h.encodings[Channel::X] = def("age");
  hist.layers = {h};
  EXPECT_EQ(plan::axis_title(std::nullopt, hist, Channel::Y, true), "Count");
  // With no layers there is neither a field nor a computation to name, so the title is empty on
  // both axes.
  EXPECT_EQ(plan::axis_title(std::nullopt, PlotSpec{}, Channel::X, false), "");
  EXPECT_EQ(plan::axis_title(std::nullopt, PlotSpec{}, Channel::Y, true), "");
}

TEST(WidestTickLabel, OverEveryPanel) {
  std::vector<plan::PanelAxes> panels(2);
  panels[0].y.labels = {"1", "10"};
  panels[1].y.labels = {"1000", ""};
  panels[1].x.labels = {"a very long x label"};
  // Only y labels count: the much longer x label in the same panel is ignored, and the widest may
  // sit in any panel, here the second. No panels give 0.
  EXPECT_DOUBLE_EQ(plan::widest_tick_label(panels, 11), kiv::render::text::estimate_text_width("1000", 11));
  EXPECT_EQ(plan::widest_tick_label({}, 11), 0);
}

// --- Stated axes ----------------------------------------------------------------------

TEST(StatedAxes, Examples) {
  // Puts the limits on the plot-wide x binding, not on a layer.
  auto plot_with = [](kiv::ir::Limits limits) {
    PlotSpec p;
    ChannelDef d = def("a");
    d.limits = limits;
    p.x = d;
    return p;
  };
  // Limits of 5 to 5 span nothing, so they are not reported as a stated axis.
  const kiv::render::layout::Fit fit;
  EXPECT_TRUE(plan::stated_axes(fit, plot_with({5.0, 5.0}), {.field = "a", .log = false, .base = 10},
                                {.field = "", .log = false, .base = 10}).empty());
  auto log = plan::stated_axes(fit, plot_with({std::nullopt, 100.0}), {.field = "a", .log = true, .base = 10},
                               {.field = "", .log = false, .base = 10});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(log[0].low);
  // On a log axis the bounds are exponents, so 100 on base 10 becomes 2, while the raw value keeps
  // the number as written. An end nobody stated stays empty.
  EXPECT_EQ(log[0].high, 2.0);
  EXPECT_EQ(log[0].raw_high, 100.0);
  auto neg = plan::stated_axes(fit, plot_with({-1.0, 100.0}), {.field = "a", .log = true, .base = 10},
                               {.field = "", .log = false, .base = 10});
  ASSERT_EQ(neg.size(), 1u);
  // -1 has no logarithm, so the low end is empty, but the raw value survives and still tells that
  // a low limit was stated.
  EXPECT_FALSE(neg[0].low);
  EXPECT_EQ(neg[0].raw_low, -1.0);
  kiv::render::layout::Fit page;
  // The flag marks limits that the page handed down for shared axes; the same kind of limits on
  // the plot are then not reported as stated.
  page.x_domain_stated = true;
  EXPECT_TRUE(plan::stated_axes(page, plot_with({0.0, 1.0}), {.field = "a", .log = false, .base = 10},
                                {.field = "", .log = false, .base = 10}).empty());
}

// --- Axis frames --------------------------------------------------------------------------

TEST(MergeCategories, SharedOrderFirst) {
  using Cats = std::optional<std::vector<std::string>>;
  // The first argument holds the panel's own categories, the second the shared order. Shared names
  // come first if the panel has them (a, b), x is dropped as foreign, and the leftover c is
  // appended.
  EXPECT_EQ(plan::merge_categories(Strs{"b", "a", "c"}, Cats{Strs{"a", "x", "b"}}), (Cats{Strs{"a", "b", "c"}}));
  // No categories of its own means the axis is not categorical, and a shared order does not make
  // it so. An empty list is different: it stays an empty list, as the last case shows.
  EXPECT_EQ(plan::merge_categories(std::nullopt, Cats{Strs{"a"}}), Cats{});
  EXPECT_EQ(plan::merge_categories(Strs{"b", "a"}, Cats{}), (Cats{Strs{"b", "a"}}));
  // Duplicates in the shared order are carried through, not merged.
  EXPECT_EQ(plan::merge_categories(Strs{"a", "b"}, Cats{Strs{"b", "b"}}), (Cats{Strs{"b", "b", "a"}}));
  EXPECT_EQ(plan::merge_categories(Strs{}, Cats{Strs{"a"}}), (Cats{Strs{}}));
}

// Two play frames of one panel, one table per layer each.
struct Entries {
  // The tables `drawn` refers to. Resizing this after the references are taken would leave them
  // dangling.
  std::vector<DataFrame> owned;
  std::vector<std::vector<TableRef>> drawn;
  std::vector<plan::AxisEntry> entries() const {
    std::vector<plan::AxisEntry> out;
    for (const auto& e : drawn) out.emplace_back(e);
    return out;
  }
};

Entries two_frames(std::size_t layers, const DataFrame& table) {
  Entries e;
  // All tables are created before any is borrowed, so no later growth moves them. Layer l of frame
  // f sits at f * layers + l; with six layers, the second frame starts at index 6.
  e.owned.assign(2 * layers, table);
  for (std::size_t f = 0; f < 2; ++f) {
    e.drawn.emplace_back();
    for (std::size_t l = 0; l < layers; ++l) e.drawn.back().push_back(TableRef::borrow(e.owned[f * layers + l]));
  }
  return e;
}

TEST(AxisBasis, BoundsStacksAndBars) {
  DataFrame t = DataFrame{}.with_str("g", {"p", "q"}).with_float("v", {1, 2});
  PlotSpec p;
  Layer zone = layer(Mark::Zone);
  zone.bounds = kiv::ir::BoundsSpec{.lower = "lo", .upper = "hi", .start = "s", .end = "e"};
  Layer half = layer(Mark::Zone);
  half.bounds = kiv::ir::BoundsSpec{.lower = "lo", .upper = std::nullopt, .start = std::nullopt, .end = std::nullopt};
  Layer stream = layer(Mark::Area, {Transform::Stack});
  stream.stack = kiv::ir::StackSpec{std::nullopt, std::string("center")};
  Layer flat = layer(Mark::Area, {Transform::Stack});
  flat.stack = kiv::ir::StackSpec{std::nullopt, std::string("zero")};
  Layer unset = layer(Mark::Area, {Transform::Stack});
  unset.stack = kiv::ir::StackSpec{};
  Layer bars = layer(Mark::Bar, {Transform::Bin});
  p.layers = {zone, half, stream, flat, unset, bars};
  const Entries e = two_frames(p.layers.size(), t);
  const kiv::render::layout::Fit fit;

  // Categories on y only: the bounds' lower and upper go to x.
  plan::AxisSettings v_g;
  v_g.x_field = "v";
  v_g.y_field = "g";
  plan::BasisInputs inputs{.plot = &p, .axes = &v_g, .x_ranks = nullptr, .y_ranks = nullptr, .fit = &fit};
  plan::AxisBasis b = plan::axis_basis(inputs, e.entries());
  EXPECT_EQ(b.tables.size(), 12u);
  EXPECT_FALSE(b.x_categories);
  EXPECT_EQ(b.y_categories, (Strs{"q", "p"}));  // reversed on y
  // Two frames times lower and upper of the first zone make four. The zone with only a lower bound
  // adds nothing, since its tables at 1 and 7 would raise the count.
  ASSERT_EQ(b.x_columns.size(), 4u);
  EXPECT_EQ(b.x_columns[0].column, "lo");
  EXPECT_EQ(b.x_columns[1].column, "hi");
  EXPECT_EQ(b.x_columns[0].table, &e.owned[0]);
  EXPECT_EQ(b.x_columns[2].table, &e.owned[6]);
  // Start and end from both frames fill the first four places, and the stack feet follow, one per
  // frame, although three layers stack.
  ASSERT_EQ(b.y_columns.size(), 6u);
  EXPECT_EQ(b.y_columns[0].column, "s");
  EXPECT_EQ(b.y_columns[4].column, "stack_base");
  // The bar layer is the sixth, so its tables are 5 and 6 + 5 = 11.
  EXPECT_EQ(b.bar_tables, (std::vector<const DataFrame*>{&e.owned[5], &e.owned[11]}));

  // Otherwise start and end go to x; a sideways plot puts stack feet on x.
  plan::AxisSettings g_v;
  g_v.x_field = "g";
  g_v.y_field = "v";
  plan::AxisSettings g_v_sideways = g_v;
  g_v_sideways.sideways = true;
  plan::BasisInputs upright{.plot = &p, .axes = &g_v_sideways, .x_ranks = nullptr, .y_ranks = nullptr, .fit = &fit};
  plan::AxisBasis u = plan::axis_basis(upright, e.entries());
  EXPECT_EQ(u.x_categories, (Strs{"p", "q"}));
  ASSERT_EQ(u.x_columns.size(), 6u);
  EXPECT_EQ(u.x_columns[0].column, "s");
  EXPECT_EQ(u.x_columns[5].column, "stack_base");
  ASSERT_EQ(u.y_columns.size(), 4u);
  EXPECT_EQ(u.y_columns[0].column, "lo");

  // The page's shared order comes first.
  kiv::render::layout::Fit shared;
  shared.x_categories = Strs{"q", "z"};
  plan::BasisInputs paged{.plot = &p, .axes = &g_v, .x_ranks = nullptr, .y_ranks = nullptr, .fit = &shared};
  // The shared order q, z meets the panel's p, q: q leads, z is not in the panel, and p follows.
  EXPECT_EQ(plan::axis_basis(paged, e.entries()).x_categories, (Strs{"q", "p"}));
}

TEST(AxisBasis, CellAndBinnedSlotTables) {
  DataFrame t;
  PlotSpec p;
  p.layers = {layer(Mark::Bar, {Transform::Bin}), layer(Mark::Zone, {Transform::Density}),
              layer(Mark::Point, {Transform::Bin}), layer(Mark::Zone, {Transform::Partition}),
              layer(Mark::Bar, {Transform::Count})};
  const Entries e = two_frames(p.layers.size(), t);
  const auto entries = e.entries();
  const auto flat = plan::cell_tables(p, entries, false);
  // Tables are grouped by layer, then by frame: with five layers, layer 1 gives 1 and 6, layer 3
  // gives 3 and 8.
  EXPECT_EQ(flat, (std::vector<const DataFrame*>{&e.owned[1], &e.owned[6], &e.owned[3], &e.owned[8]}));
  const auto cube = plan::cell_tables(p, entries, true);
  EXPECT_EQ(cube.size(), 6u);
  EXPECT_EQ(cube.front(), &e.owned[0]);
  // The binned slots follow the flags: here the first layer's along x and
  // the last one's along y.
  plan::SlotFlags flags;
  // One entry per layer, in layer order. The last layer counts rows and has no bin transform, yet
  // it is returned for y: the flags decide, not the transforms.
  flags.bin_slots = {Channel::X, std::nullopt, std::nullopt, std::nullopt, Channel::Y};
  EXPECT_EQ(plan::bin_slot_tables(entries, flags, Channel::X),
            (std::vector<const DataFrame*>{&e.owned[0], &e.owned[5]}));
  EXPECT_EQ(plan::bin_slot_tables(entries, flags, Channel::Y),
            (std::vector<const DataFrame*>{&e.owned[4], &e.owned[9]}));
  // Slot positions: every bar's, and those of the layers binned along the
  // axis.
  flags.bin_slots = {std::nullopt, std::nullopt, Channel::X, std::nullopt, std::nullopt};
  EXPECT_EQ(plan::slot_tables(p, entries, flags, Channel::X),
            (std::vector<const DataFrame*>{&e.owned[0], &e.owned[5], &e.owned[2], &e.owned[7], &e.owned[4],
                                           &e.owned[9]}));
  EXPECT_EQ(plan::slot_tables(p, entries, flags, Channel::Y),
            (std::vector<const DataFrame*>{&e.owned[0], &e.owned[5], &e.owned[4], &e.owned[9]}));
}

TEST(LowestCellBottom, FiniteNumbersOnly) {
  DataFrame a = DataFrame{}.with_float("cell_lower", {3, kNaN, -kiv::testing::kInf});
  DataFrame b = DataFrame{}.with_str("cell_lower", {"-9"});
  DataFrame c = DataFrame{}.with_float("cell_lower", {kNaN});
  DataFrame d = DataFrame{}.with_float("cell_lower", {1, 2});
  const std::vector<const DataFrame*> all = {&a, &b, &c, &d};
  // Column a offers 3 once NaN and minus infinity are skipped, the text "-9" is not read as a
  // number, and d brings the minimum down to 1.
  EXPECT_EQ(plan::lowest_cell_bottom(all, kiv::testing::kInf), 1);
  const std::vector<const DataFrame*> none = {&b, &c};
  // With no finite number to find, the second argument comes back unchanged.
  EXPECT_EQ(plan::lowest_cell_bottom(none, kiv::testing::kInf), kiv::testing::kInf);
}

}  // namespace panel_axes_test
