/*
 * Runs whole plots through settle_axes and checks the ranges, ticks, titles, label room and
 * warnings that come back. A Scene owns the plot, the request tables, the panel tables and the
 * settings; set_panels cuts the panel tables into panels, and settle passes pointers to those
 * members on. So the layers go in before set_panels, and the Scene must outlive the call. Expected
 * numbers can be worked out by hand from the small data sets. The last test does without a Scene
 * and reads tick counts and limits straight from a plot.
 */
#include "render/plan/axis_assembly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frames.h"
#include "render/geo.h"
#include "render/text.h"

namespace axis_assembly_test {

using kiv::data::DataFrame;
using kiv::ir::Channel;
using kiv::ir::ChannelDef;
using kiv::ir::Layer;
using kiv::ir::Mark;
using kiv::ir::PlotSpec;
using kiv::ir::Transform;
using kiv::grammar::PlotSpace;
using kiv::render::plan::TableRef;
using kiv::testing::expect_nums;
using kiv::testing::kInf;
using kiv::testing::Nums;
using kiv::testing::Strs;
namespace plan = kiv::render::plan;

ChannelDef def(std::string field) {
  ChannelDef d;
  d.field = std::move(field);
  return d;
}

Layer layer(Mark m, std::vector<Transform> t = {}) {
  Layer l;
  l.mark = m;
  l.transforms = std::move(t);
  return l;
}

void expect_range(const plan::Range& got, double lo, double hi, const std::string& what = "") {
  // The tolerance grows with the expected end, from 1e-9 at 0 to about 1e-6 at 1000; the added 1
  // keeps it above zero.
  EXPECT_NEAR(got.first, lo, 1e-9 * (1 + std::fabs(lo))) << what;
  EXPECT_NEAR(got.second, hi, 1e-9 * (1 + std::fabs(hi))) << what;
}

// One plot over its request tables, drawn as given panels in one frame:
// each panel's tables are given per layer.
struct Scene {
  PlotSpec plot;
  kiv::data::Tables tables;
  kiv::render::RenderContext context;
  kiv::render::layout::Fit fit;
  std::vector<DataFrame> panel_tables;  // panel-major, one per layer
  // Refs into panel_tables, by panel and then by layer. They are stale once panel_tables changes,
  // so set_panels rebuilds both together.
  std::vector<std::vector<TableRef>> drawn;
  plan::AxisSettings settings;

  // Splits the flat list by the plot's layer count, so the layers must be set first (with none,
  // the loop over a filled list would not end) and the list length must be a multiple of that
  // count. With 2 layers and 6 tables, panel 1 gets tables 2 and 3.
  void set_panels(std::vector<DataFrame> per_panel_and_layer) {
    panel_tables = std::move(per_panel_and_layer);
    drawn.clear();
    const std::size_t layers = plot.layers.size();
    for (std::size_t p = 0; p * layers < panel_tables.size(); ++p) {
      drawn.emplace_back();
      for (std::size_t l = 0; l < layers; ++l) drawn.back().push_back(TableRef::borrow(panel_tables[p * layers + l]));
    }
  }
  plan::AxisWorld world() {
    context = {&plot, &tables};
    return {.plot = &plot, .tables = &tables, .context = &context, .fit = &fit, .settings = settings};
  }
  plan::BasisInputs inputs() const {
    return {.plot = &plot, .axes = &settings, .x_ranks = nullptr, .y_ranks = nullptr, .fit = &fit};
  }
  plan::AxisBasis basis() const {
    std::vector<plan::AxisEntry> entries;
    for (const auto& e : drawn) entries.emplace_back(e);
    return plan::axis_basis(inputs(), std::move(entries));
  }
  plan::SettledAxes settle(std::vector<kiv::findings::Diagnostic>& diags,
                           const std::optional<plan::MapFrame>& map = std::nullopt) {
    // world() sets the context that the result points at, so it has to run before settle_axes. The
    // 11 is the text size that the room checks below use to measure labels.
    const auto w = world();
    return plan::settle_axes(w, basis(), plan::MapFrames{map, {}}, inputs(), drawn.size(), drawn, 11, diags);
  }
};

// One point layer in one panel, whose table is also the request table. A test that changes the
// data later replaces both if they are to agree.
Scene scatter(Nums x, Nums y) {
  Scene s;
  Layer pts = layer(Mark::Point);
  pts.encodings[Channel::X] = def("a");
  pts.encodings[Channel::Y] = def("b");
  s.plot.layers = {pts};
  s.plot.data = "t";
  DataFrame t = DataFrame{}.with_float("a", std::move(x)).with_float("b", std::move(y));
  s.tables["t"] = t;
  // The layers are already in the plot, as set_panels needs. Returning s keeps the refs good,
  // because a moved vector hands over its elements in place.
  s.set_panels({t});
  s.settings.x_field = "a";
  s.settings.y_field = "b";
  return s;
}

// Padding is 5 percent of the data span at either end: 0.5 around 0 to 10, and 10 around 100 to
// 300. The domain stays unpadded. With no free channel there are no panel axes and no room is
// asked for.
TEST(TableAxes, DefaultScatter) {
  Scene s = scatter({0, 5, 10}, {100, 200, 300});
  std::vector<kiv::findings::Diagnostic> diags;
  const plan::SettledAxes a = s.settle(diags);
  expect_range(a.whole.x_range, -0.5, 10.5);
  expect_nums(a.whole.x.values, {0, 2, 4, 6, 8, 10});
  expect_range(a.whole.y_range, 90, 310);
  expect_nums(a.whole.y.values, {100, 150, 200, 250, 300});
  expect_range(a.whole.x_domain, 0, 10);
  EXPECT_EQ(a.x_ticks, a.whole.x);
  EXPECT_EQ(a.x_title, "A");
  EXPECT_EQ(a.y_title, "B");
  EXPECT_TRUE(a.panels.empty());
  EXPECT_EQ(a.room_x, 0);
  EXPECT_EQ(a.room_y, 0);
  EXPECT_EQ(a.z_title, "");
  EXPECT_EQ(a.z_ticks.values.size(), 0u);
  expect_range(a.whole.z_range, 0, 1);
  EXPECT_EQ(a.whole.baseline, 0);
  EXPECT_EQ(a.y_foot, 0);
  EXPECT_TRUE(diags.empty());
}

// A step of 20 over 0 to 1000 would need 1000 / 20 + 1 = 51 ticks, above the limit of 26; a step
// of 50 needs 21. Nothing is asked of x, so one warning is right.
TEST(TableAxes, WidenedTickCountWarnsOncePerAxis) {
  Scene s = scatter({0, 1}, {0, 1000});
  s.plot.layers[0].encodings[Channel::Y].tick_count = 40;
  std::vector<kiv::findings::Diagnostic> diags;
  const auto a = s.settle(diags);
  expect_nums(a.y_ticks.values, {0,   50,  100, 150, 200, 250, 300, 350, 400, 450, 500,
                                 550, 600, 650, 700, 750, 800, 850, 900, 950, 1000});
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].level, kiv::findings::DiagnosticLevel::Warning);
  EXPECT_EQ(diags[0].message,
            "kiv: `y(b, tick_count = 40)` rounds to a tick every 20, which puts more than 26 ticks on this axis, the "
            "most one axis draws. The axis draws a tick every 50 instead, the finest spacing that fits, so it is "
            "still labeled from end to end. Ask for fewer ticks, or leave `tick_count` off; for a tick every 20, "
            "narrow the axis with `limits`.");
  EXPECT_NE(plan::widened_ticks_warning("y", "", 40, {"p", "q"}).message.find("`y(<column>, tick_count = 40)`"),
            std::string::npos);

  // A count of 1 is no count.
  Scene one = scatter({0, 1}, {0, 1000});
  one.plot.layers[0].encodings[Channel::Y].tick_count = 1;
  std::vector<kiv::findings::Diagnostic> none;
  one.settle(none);
  EXPECT_TRUE(none.empty());
}

// A free y gives a panel its own y axis while x stays that of the whole plot. Panel 0 spans 0 to
// 1, so it is padded by 0.05, and a count of 40 asks for steps of 0.02, again 51 ticks.
TEST(TableAxes, FreeYPanels) {
  Scene s = scatter({}, {});
  s.plot.layers[0].encodings[Channel::Y].free = true;
  s.plot.layers[0].encodings[Channel::Y].tick_count = 40;
  DataFrame p0 = DataFrame{}.with_float("a", {0, 10}).with_float("b", {0, 1});
  DataFrame p1 = DataFrame{}.with_float("a", {0, 5}).with_float("b", {0, 1000});
  DataFrame p2 = DataFrame{}.with_float("a", {2, 3}).with_float("b", {0, 2000});
  s.tables["t"] = DataFrame::vconcat({p0, p1, p2});
  s.set_panels({p0, p1, p2});
  std::vector<kiv::findings::Diagnostic> diags;
  const auto a = s.settle(diags);
  ASSERT_EQ(a.panels.size(), 3u);
  for (const auto& p : a.panels) {
    EXPECT_EQ(p.x, a.whole.x);
    EXPECT_EQ(p.x_range, a.whole.x_range);
  }
  expect_range(a.panels[0].y_range, -0.05, 1.05);
  EXPECT_NE(a.panels[0].y, a.panels[1].y);
  expect_range(a.panels[1].y_domain, 0, 1000);
  // Once, from the first widened panel in panel order.
  ASSERT_EQ(diags.size(), 1u);
  // Panel 1 repeats the 0 to 1000 case and is widened too; the step of 0.02 shows that the warning
  // came from panel 0.
  EXPECT_NE(diags[0].message.find("rounds to a tick every 0.02,"), std::string::npos) << diags[0].message;
  // Room for free y axes is the widest label over the panels, plus a gap of 8, so the panels'
  // plots can share one spacing.
  double widest = 0;
  for (const auto& p : a.panels)
    for (const auto& l : p.y.labels) widest = std::max(widest, kiv::render::text::estimate_text_width(l, 11));
  EXPECT_DOUBLE_EQ(a.room_x, widest + 8);
  EXPECT_EQ(a.room_y, 0);

  Scene x = scatter({0, 1}, {0, 1});
  x.plot.layers[0].encodings[Channel::X].free = true;
  std::vector<kiv::findings::Diagnostic> d2;
  // A free x needs height instead: 8 + 0.72 * 11 = 15.92, with no label width in it.
  EXPECT_DOUBLE_EQ(x.settle(d2).room_y, 8 + 0.72 * 11);
}

TEST(TableAxes, NetworkAndCube) {
  // The data spans 3 to 4 and 5 to 6, yet the ranges come out as 0 to 1 widened by 0.06 at either
  // end, so a network's axes do not follow the data. With network_3d set, z gets that range too,
  // but no ticks.
  Scene s = scatter({3, 4}, {5, 6});
  s.plot.coord.value = kiv::ir::NetworkView{};
  s.settings.network_3d = true;
  std::vector<kiv::findings::Diagnostic> diags;
  const auto a = s.settle(diags);
  expect_range(a.whole.x_range, -0.06, 1.06);
  expect_range(a.whole.y_range, -0.06, 1.06);
  expect_range(a.whole.z_range, -0.06, 1.06);
  EXPECT_TRUE(a.whole.z.values.empty());
  EXPECT_FALSE(a.whole.x.values.empty());

  // A cube whose only layer bins cells takes its z title from the layers.
  Scene c;
  Layer z = layer(Mark::Zone, {Transform::Bin, Transform::Count});
  z.encodings[Channel::X] = def("a");
  z.encodings[Channel::Y] = def("b");
  c.plot.layers = {z};
  c.set_panels({DataFrame{}.with_float("a", {1, 2}).with_float("b", {1, 2}).with_float("count", {3, 9})});
  c.settings = {};
  c.settings.x_field = "a";
  c.settings.y_field = "b";
  c.settings.z_field = "count";
  c.settings.space = PlotSpace::Space;
  const auto cube = c.settle(diags);
  EXPECT_EQ(cube.z_title, "Count");
  EXPECT_FALSE(cube.whole.z.values.empty());
  EXPECT_LE(cube.whole.z_range.first, 3);
  EXPECT_GE(cube.whole.z_range.second, 9);
}

// The baseline is a share of the y range, measured from its low end. The lowest cell_lower is 0 in
// a range of -5 to 95, so it sits at (0 + 5) / 100 = 0.05. Without cell columns it is 0.
TEST(TableAxes, BaselineOfTheLowestCell) {
  Scene s;
  Layer z = layer(Mark::Zone, {Transform::Bin});
  z.encodings[Channel::X] = def("a");
  ChannelDef y = def("b");
  y.limits = kiv::ir::Limits{-5.0, 95.0};
  z.encodings[Channel::Y] = y;
  s.plot.layers = {z};
  s.set_panels({DataFrame{}
                    .with_float("a", {1, 2})
                    .with_float("b", {1, 2})
                    .with_float("cell_lower", {0, 10})
                    .with_float("cell_upper", {50, 80})});
  s.settings.x_field = "a";
  s.settings.y_field = "b";
  std::vector<kiv::findings::Diagnostic> diags;
  auto a = s.settle(diags);
  expect_range(a.whole.y_range, -5, 95);
  EXPECT_NEAR(a.whole.baseline, 0.05, 1e-12);

  s.set_panels({DataFrame{}.with_float("a", {1, 2}).with_float("b", {1, 2})});
  a = s.settle(diags);
  EXPECT_EQ(a.whole.baseline, 0);
}

TEST(TableAxes, HistogramReachesItsSlots) {
  Scene s;
  Layer h = layer(Mark::Bar, {Transform::Bin});
  h.encodings[Channel::X] = def("a");
  s.plot.layers = {h};
  // Bin centres 0..20 by 1: the lattice falls back to nice ticks, and the
  // padded axis (-1, 21) is widened to the slots' support.
  Nums centres;
  for (int i = 0; i <= 20; ++i) centres.push_back(i);
  Nums counts(centres.size(), 1);
  s.set_panels({DataFrame{}.with_float("a", centres).with_float("count", counts)});
  s.settings.x_field = "a";
  s.settings.y_field = "count";
  s.settings.bin_slots = {Channel::X};
  s.settings.has_bar = true;
  std::vector<kiv::findings::Diagnostic> diags;
  const auto a = s.settle(diags);
  // 5 percent of 20 gives -1 and 21. Half a slot past the end centres reaches -0.5 and 20.5, so
  // the outer bars fit. Bars start at zero, so y is padded at the top alone, to 1.05.
  expect_range(a.whole.x_range, -1, 21);
  expect_range(a.whole.y_range, 0, 1.05);
  EXPECT_EQ(a.y_title, "Count");
}

// Both passes expect 0 to 10 but get there differently. Unstated, the smallest gap between 1, 3
// and 9 is 2, and half of it past the ends gives 1 - 1 = 0 and 9 + 1 = 10. Stated limits are the
// ends as they stand, with no padding.
TEST(TableAxes, PolarBarsKeepStatedEnds) {
  for (bool stated : {false, true}) {
    Scene s;
    Layer b = layer(Mark::Bar);
    ChannelDef x = def("a");
    if (stated) x.limits = kiv::ir::Limits{0.0, 10.0};
    b.encodings[Channel::X] = x;
    b.encodings[Channel::Y] = def("v");
    s.plot.layers = {b};
    s.plot.coord.value = kiv::ir::PolarView{};
    s.set_panels({DataFrame{}.with_float("a", {1, 3, 9}).with_float("v", {1, 2, 3})});
    s.settings.x_field = "a";
    s.settings.y_field = "v";
    s.settings.space = PlotSpace::Polar;
    s.settings.has_bar = true;
    s.settings.slot_axis = true;
    std::vector<kiv::findings::Diagnostic> diags;
    const auto a = s.settle(diags);
    if (stated)
      expect_range(a.whole.x_range, 0, 10, "stated");
    else
      expect_range(a.whole.x_range, 0, 10, "half the smallest gap (2) past the ends 1 and 9");
  }
}

// With no x field the bars share one slot of width 1 centred on 0, hence a step of 1 although
// there are no ticks.
TEST(TableAxes, OnePileOfBars) {
  Scene s;
  Layer b = layer(Mark::Bar, {Transform::Count});
  b.encodings[Channel::Color] = def("g");
  s.plot.layers = {b};
  s.plot.data = "t";
  s.tables["t"] = DataFrame{}.with_str("g", {"p", "q"});
  s.set_panels({DataFrame{}.with_float("count", {1, 1})});
  s.settings.y_field = "count";
  std::vector<kiv::findings::Diagnostic> diags;
  const auto a = s.settle(diags);
  EXPECT_TRUE(a.whole.x.values.empty());
  EXPECT_EQ(a.whole.x.step, 1);
  expect_range(a.whole.x_range, -0.5, 0.5);
}

// With a center or wiggle baseline, heights on the y axis are no longer totals, so the drawn ticks
// and the title taken from the field go. A zero baseline keeps both, and a label stated by the
// plot stays in either case.
TEST(TableAxes, CentredStackAndDepthLoseTheirTicks) {
  for (const char* baseline : {"center", "wiggle", "zero"}) {
    Scene s = scatter({0, 1}, {0, 5});
    Layer st = layer(Mark::Area, {Transform::Stack});
    st.encodings = s.plot.layers[0].encodings;
    st.stack = kiv::ir::StackSpec{std::nullopt, std::string(baseline)};
    s.plot.layers = {st};
    // The braces copy the table before set_panels replaces the vector it came from.
    s.set_panels({s.panel_tables[0]});
    std::vector<kiv::findings::Diagnostic> diags;
    auto a = s.settle(diags);
    const bool centred = std::string(baseline) != "zero";
    EXPECT_EQ(a.y_ticks.values.empty(), centred) << baseline;
    EXPECT_EQ(a.y_title, centred ? "" : "B") << baseline;
    EXPECT_FALSE(a.whole.y.values.empty()) << "the computed record keeps its ticks";
    s.plot.y_axis.label = "Flow";
    a = s.settle(diags);
    EXPECT_EQ(a.y_title, "Flow");
  }
  Scene d = scatter({0, 1}, {0, 5});
  d.settings.y_is_depth = true;
  std::vector<kiv::findings::Diagnostic> diags;
  const auto a = d.settle(diags);
  EXPECT_TRUE(a.y_ticks.values.empty());
  EXPECT_EQ(a.y_title, "");
}

// Positions on a log axis are exponents and zero has no finite logarithm, so the foot is minus
// infinity. Sideways puts the measure on x, which is not log here, so measure_foot is 0.
TEST(TableAxes, LogFeet) {
  Scene s = scatter({1, 2}, {0, 2});
  s.settings.y_log = true;
  std::vector<kiv::findings::Diagnostic> diags;
  auto a = s.settle(diags);
  EXPECT_EQ(a.y_foot, -kInf);
  EXPECT_EQ(a.measure_foot, -kInf);
  s.settings.sideways = true;
  a = s.settle(diags);
  EXPECT_EQ(a.measure_foot, 0);
}

TEST(MapAxes, LatitudeBisectionAndDegreeTicks) {
  for (auto preserve : {kiv::ir::Preserve::Angle, kiv::ir::Preserve::Area})
    for (double lat : {-60.0, 0.0, 25.0, 50.0})
      EXPECT_NEAR(plan::latitude_at(preserve, plan::map_y(preserve, lat)), lat, 1e-9);

  // Projected tables of a Mercator map over longitudes -100..100 and
  // latitudes 0..50.
  using kiv::render::geo::project_x;
  using kiv::render::geo::project_y;
  const auto angle = kiv::ir::Preserve::Angle;
  // These tables hold projected units, not degrees, which is why the degree bounds are passed to
  // settle separately in a MapFrame.
  Scene s = scatter({project_x(angle, -100, 0), 0, project_x(angle, 100, 0)},
                    {project_y(angle, 0), project_y(angle, 25), project_y(angle, 50)});
  s.plot.coord.value = kiv::ir::MapView{angle};
  s.settings.space = PlotSpace::Map;
  std::vector<kiv::findings::Diagnostic> diags;
  const auto a = s.settle(diags,
                          plan::MapFrame{.preserve = angle, .lon_low = -100, .lon_high = 100, .lat_low = 0,
                                         .lat_high = 50});
  EXPECT_EQ(a.x_ticks.labels, (Strs{"-100°", "-50°", "0°", "50°", "100°"}));
  EXPECT_EQ(a.y_ticks.labels, (Strs{"0°", "10°", "20°", "30°", "40°", "50°"}));
  ASSERT_TRUE(a.tick_longitudes);
  expect_nums(*a.tick_longitudes, {-100, -50, 0, 50, 100});
  ASSERT_TRUE(a.map_latitudes);
  // The range is padded past the data, so the latitudes read back from its ends lie outside 0 to
  // 50.
  EXPECT_LT(a.map_latitudes->first, 0);
  EXPECT_GT(a.map_latitudes->second, 50);
  // The whole record keeps the projected ticks.
  EXPECT_NE(a.whole.x.labels, a.x_ticks.labels);
}

}  // namespace axis_assembly_test

namespace axis_assembly_test {

TEST(ReadingADefinition, CountsAndLimits) {
  // Sets the definition on the plot itself and on x alone, so a question about y finds nothing.
  auto plot_with = [](std::optional<kiv::ir::Limits> limits, std::optional<std::uint64_t> count) {
    PlotSpec p;
    ChannelDef d = def("a");
    d.limits = limits;
    d.tick_count = count;
    p.x = d;
    return p;
  };
  using Lim = plan::StatedLimits;
  EXPECT_EQ(plan::axis_tick_count(plot_with({}, 1), Channel::X), std::nullopt);
  EXPECT_EQ(plan::axis_tick_count(plot_with({}, 2), Channel::X), 2u);
  EXPECT_EQ(plan::axis_tick_count(plot_with({}, 9), Channel::Y), std::nullopt);
  // Equal ends span nothing, so both are dropped; an infinite end is dropped by itself and the
  // other is kept.
  EXPECT_EQ(plan::axis_limits(plot_with(kiv::ir::Limits{5.0, 5.0}, {}), Channel::X), Lim{});
  EXPECT_EQ(plan::axis_limits(plot_with(kiv::ir::Limits{std::nullopt, 100.0}, {}), Channel::X),
            (Lim{std::nullopt, 100.0}));
  EXPECT_EQ(plan::axis_limits(plot_with(kiv::ir::Limits{-kInf, 3.0}, {}), Channel::X), (Lim{std::nullopt, 3.0}));
  // Log limits become exponents: 100 in base 10 is 2, and 8 in base 2 is 3. A limit of 0 or below
  // has no logarithm and is dropped without touching the other end. On a linear axis -1 passes
  // unchanged.
  EXPECT_EQ(plan::limits_in_axis_units({-1.0, 100.0}, true, 10), (Lim{std::nullopt, 2.0}));
  EXPECT_EQ(plan::limits_in_axis_units({0.0, 8.0}, true, 2), (Lim{std::nullopt, 3.0}));
  EXPECT_EQ(plan::limits_in_axis_units({-1.0, 8.0}, false, 2), (Lim{-1.0, 8.0}));
}

}  // namespace axis_assembly_test
