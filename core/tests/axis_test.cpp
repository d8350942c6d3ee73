/*
 * Checks how one axis is built from column values: build_axis turns AxisInputs into ticks, a drawn
 * extent and a data domain. The other tests take the steps around it one by one: clipping ticks to
 * a range, widening for slots, fitting to cells and naming the y axis. Tables are listed by
 * pointer, so a test keeps its tables and lists in locals that outlive the call. Much of the data
 * is broken on purpose, with NaN, infinities, repeats or missing columns, because an axis must
 * come out drawable even then.
 */
#include "render/plan/axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "frames.h"

namespace axis_test {

using kiv::data::DataFrame;
using kiv::render::plan::AxisInputs;
using kiv::render::plan::BuiltAxis;
using kiv::render::plan::CellFit;
using kiv::render::plan::ColumnRef;
using kiv::render::plan::Range;
using kiv::render::ticks::TickSpec;
using kiv::testing::expect_nums;
using kiv::testing::kInf;
using kiv::testing::kNaN;
using kiv::testing::Nums;
using kiv::testing::Strs;
namespace plan = kiv::render::plan;
namespace ticks = kiv::render::ticks;

DataFrame table_of(const std::string& name, Nums values) { return DataFrame{}.with_float(name, std::move(values)); }

void expect_range(const Range& got, double lo, double hi, const std::string& what = "") {
  EXPECT_NEAR(got.first, lo, 1e-9 * (1 + std::fabs(lo))) << what;
  EXPECT_NEAR(got.second, hi, 1e-9 * (1 + std::fabs(hi))) << what;
}

// Every axis a drawing may get must be drawable: finite ends in order, finite
// ticks with one label each.
void expect_usable(const BuiltAxis& a, const std::string& what) {
  EXPECT_TRUE(std::isfinite(a.extent.first) && std::isfinite(a.extent.second)) << what;
  // Equal ends are accepted here; ends in the wrong order are not.
  EXPECT_LE(a.extent.first, a.extent.second) << what;
  EXPECT_EQ(a.ticks.values.size(), a.ticks.labels.size()) << what;
  for (double v : a.ticks.values) EXPECT_TRUE(std::isfinite(v)) << what;
  // The step is checked apart from the values, since an axis without ticks still carries one.
  EXPECT_TRUE(std::isfinite(a.ticks.step)) << what;
}

// A plain linear axis over one table's column "v".
struct Linear {
  DataFrame table;
  // Holds the address of this object's own table. A Linear is therefore built in place: a copy or
  // a move would leave the list pointing at the old object's table.
  std::vector<const DataFrame*> frames;
  AxisInputs in;
  explicit Linear(Nums v) : table(table_of("v", std::move(v))) {
    frames = {&table};
    in.frames = frames;
    in.field = "v";
  }
};

TEST(BuildAxis, Categories) {
  const std::vector<std::string> cats = {"a", "b", "c"};
  AxisInputs in;
  in.categories = &cats;
  BuiltAxis a = plan::build_axis(in);
  expect_nums(a.ticks.values, {0, 1, 2});
  EXPECT_EQ(a.ticks.labels, cats);
  EXPECT_EQ(a.ticks.step, 1.0);
  EXPECT_FALSE(a.ticks.widening);
  expect_range(a.extent, -0.5, 2.5);
  EXPECT_EQ(a.domain, a.extent);

  in.reach = {0.7, 0.7};
  expect_range(plan::build_axis(in).extent, -0.7, 2.7);
  in.reach = {kNaN, kNaN};
  expect_range(plan::build_axis(in).extent, -0.5, 2.5);
}

TEST(BuildAxis, LinearExamples) {
  struct Case {
    const char* what;
    Nums data;
    bool include_zero;
    plan::StatedLimits limits;
    Nums ticks;
    Range extent;
    Range domain;
  };
  // An end taken from the data is padded by 5 percent of the span, but an end at the bars' zero or
  // at a stated limit is not. Bars from 3 to 10 span 0 to 10 and end at 10.5; a stated low of 4
  // leaves a span of 6, so the high is 10 + 0.3. A single value gets one unit on either side, and
  // no data counts as 0 to 1.
  const std::vector<Case> cases = {
      {"default scatter 0..10", {0, 5, 10}, false, {}, {0, 2, 4, 6, 8, 10}, {-0.5, 10.5}, {0, 10}},
      {"bars from 3 to 10 reach zero", {3, 7, 10}, true, {}, {0, 2, 4, 6, 8, 10}, {0, 10.5}, {0, 10}},
      {"all negative bars reach zero", {-10, -3}, true, {}, {-10, -8, -6, -4, -2, 0}, {-10.5, 0}, {-10, 0}},
      {"one value", {5, 5}, false, {}, {4, 5, 6}, {4, 6}, {5, 5}},
      {"no data", {}, false, {}, {0, 0.2, 0.4, 0.6, 0.8, 1}, {-0.05, 1.05}, {0, 1}},
      {"stated limits", {0, 10}, false, {2.0, 8.0}, {2, 4, 6, 8}, {2, 8}, {2, 8}},
      {"stated low only", {0, 10}, false, {4.0, std::nullopt}, {4, 6, 8, 10}, {4, 10.3}, {4, 10}},
  };
  for (const Case& c : cases) {
    Linear l(c.data);
    l.in.include_zero = c.include_zero;
    l.in.limits = c.limits;
    const BuiltAxis a = plan::build_axis(l.in);
    expect_nums(a.ticks.values, c.ticks, c.what, 1e-9);
    expect_range(a.extent, c.extent.first, c.extent.second, c.what);
    expect_range(a.domain, c.domain.first, c.domain.second, c.what);
    expect_usable(a, c.what);
  }
}

TEST(BuildAxis, TickCountTriesUntilTwoInside) {
  // Steps of 20 would give 51 ticks; steps of 50 give 1000 / 50 + 1 = 21, and both ends still have
  // one.
  Linear l({0, 1000});
  l.in.tick_count = 40;
  const BuiltAxis a = plan::build_axis(l.in);
  ASSERT_TRUE(a.ticks.widening);
  EXPECT_EQ(a.ticks.widening->from, "a tick every 20");
  EXPECT_EQ(a.ticks.widening->to, "a tick every 50");
  EXPECT_EQ(a.ticks.values.front(), 0);
  EXPECT_EQ(a.ticks.values.back(), 1000);
  EXPECT_EQ(a.ticks.values.size(), 21u);
}

TEST(BuildAxis, SharedDomainChoosesTicks) {
  Linear l({3, 4});
  // The shared domain replaces this cell's own 3 to 4 when ticks are chosen. The cell's padded
  // range is 2.95 to 4.05, which holds none of them.
  l.in.shared_domain = Range{0, 100};
  const BuiltAxis a = plan::build_axis(l.in);
  expect_range(a.domain, 0, 100);
  // No tick of the shared domain lies in this cell's padded range: the
  // ticks stay whole and the axis spans them.
  expect_nums(a.ticks.values, {0, 20, 40, 60, 80, 100});
  expect_range(a.extent, 0, 100);
}

TEST(BuildAxis, ExtraColumnsWiden) {
  Linear l({2, 3});
  DataFrame bounds = DataFrame{}.with_float("lo", {-10, kNaN}).with_float("hi", {kNaN, 20});
  // NaN entries are skipped, so lo gives -10 and hi gives 20, and a column the table lacks is
  // passed over without an error.
  const std::vector<ColumnRef> extra = {{&bounds, "lo"}, {&bounds, "hi"}, {&bounds, "missing"}};
  l.in.extra_columns = extra;
  const BuiltAxis a = plan::build_axis(l.in);
  expect_range(a.domain, -10, 20);

  // Extra columns alone give the range when the field has no values.
  Linear empty({kNaN});
  empty.in.extra_columns = extra;
  expect_range(plan::build_axis(empty.in).domain, -10, 20);
}

TEST(BuildAxis, SlottedLattices) {
  struct Case {
    const char* what;
    Nums positions;
    Range data;
    Nums ticks;
    Range extent;
  };
  // Ticks are the distinct finite positions, and the extent goes half the smallest gap past the
  // data's ends. For 0, 10, 20 over data -15 to 35, the step of 10 adds ticks at -10 and 30, and
  // the extent is -15 - 5 = -20 to 35 + 5 = 40. Over -5 to 25 the next step would leave the data,
  // so nothing is added. One position counts as having a gap of 1. Values 1e-12 apart are one
  // position.
  const std::vector<Case> cases = {
      {"bars at 1, 2, 3", {1, 2, 3}, {1, 3}, {1, 2, 3}, {0.5, 3.5}},
      {"lattice stays inside the data", {0, 10, 20}, {-5, 25}, {0, 10, 20}, {-10, 30}},
      {"lattice grows over the data", {0, 10, 20}, {-15, 35}, {-10, 0, 10, 20, 30}, {-20, 40}},
      {"one position", {4}, {4, 4}, {4}, {3.5, 4.5}},
      {"irregular gaps stay as they are", {0, 1, 3}, {-5, 10}, {0, 1, 3}, {-5.5, 10.5}},
      {"repeats and missing values", {2, 2, kNaN, 3, kInf, 2 + 1e-12}, {2, 3}, {2, 3}, {1.5, 3.5}},
  };
  for (const Case& c : cases) {
    // Two tables keep the roles apart: frames give the data's ends, slot_frames give the positions
    // that become ticks.
    DataFrame data = table_of("v", {c.data.first, c.data.second});
    DataFrame bars = table_of("v", c.positions);
    const std::vector<const DataFrame*> frames = {&data};
    const std::vector<const DataFrame*> slots = {&bars};
    AxisInputs in;
    in.frames = frames;
    in.slot_frames = slots;
    in.field = "v";
    in.slotted = true;
    const BuiltAxis a = plan::build_axis(in);
    expect_nums(a.ticks.values, c.ticks, c.what, 1e-9);
    expect_range(a.extent, c.extent.first, c.extent.second, c.what);
    expect_usable(a, c.what);
  }
  // Labels of the lattice are the positions' own.
  DataFrame bars = table_of("v", {1, 2, 3});
  const std::vector<const DataFrame*> slots = {&bars};
  AxisInputs in;
  in.frames = slots;
  in.slot_frames = slots;
  in.field = "v";
  in.slotted = true;
  EXPECT_EQ(plan::build_axis(in).ticks.labels, (Strs{"1", "2", "3"}));
}

TEST(BuildAxis, SlottedLatticeHoldsTwentyAtMost) {
  DataFrame data = table_of("v", {-1000, 1000});
  DataFrame bars = table_of("v", {0, 1, 2});
  const std::vector<const DataFrame*> frames = {&data};
  const std::vector<const DataFrame*> slots = {&bars};
  AxisInputs in;
  in.frames = frames;
  in.slot_frames = slots;
  in.field = "v";
  in.slotted = true;
  // The data would allow about a thousand more ticks on either side. Growth starts at the low end,
  // so 17 are put before 0, 1, 2 and the limit is reached before the high end gets a turn.
  const BuiltAxis a = plan::build_axis(in);
  // Prepended to 20, nothing appended.
  ASSERT_EQ(a.ticks.values.size(), 20u);
  EXPECT_EQ(a.ticks.values.front(), -17);
  EXPECT_EQ(a.ticks.values.back(), 2);
}

TEST(BuildAxis, ManySlotsFallBackToNiceTicks) {
  Nums pos;
  for (int i = 0; i < 25; ++i) pos.push_back(i);
  DataFrame bars = table_of("v", pos);
  const std::vector<const DataFrame*> slots = {&bars};
  AxisInputs in;
  in.frames = slots;
  in.slot_frames = slots;
  in.field = "v";
  in.slotted = true;
  // 25 positions are too many to label one by one. The extent is then padded as on a plain axis: 5
  // percent of 24 is 1.2.
  const BuiltAxis a = plan::build_axis(in);
  expect_nums(a.ticks.values, {0, 10, 20}, "", 1e-9);
  expect_range(a.extent, -1.2, 25.2);
}

TEST(BuildAxis, LogLimitsAtOrBelowZeroAreDropped) {
  // Values are exponents already: 10^0 .. 10^3.
  for (double bad : {0.0, -5.0}) {
    Linear l({0, 3});
    l.in.log = true;
    // Limits are stated in data units while the column holds exponents. Neither 0 nor -5 has a
    // logarithm, so the low end comes from the data, as if unstated.
    l.in.limits = {bad, std::nullopt};
    const BuiltAxis a = plan::build_axis(l.in);
    expect_range(a.domain, 0, 3, "low " + std::to_string(bad));
    EXPECT_LT(a.extent.first, 0) << "the data low is padded";
  }
  Linear l({0, 3});
  l.in.log = true;
  l.in.limits = {std::nullopt, 100.0};
  // The limit of 100 becomes the exponent 2, which is below the data's 3, so ticks above it must
  // go as well.
  const BuiltAxis a = plan::build_axis(l.in);
  EXPECT_DOUBLE_EQ(a.extent.second, 2.0);
  for (double v : a.ticks.values) EXPECT_LE(v, 2.0 + 1e-9);
  // Base 2 carries limits by log2.
  Linear b({0, 5});
  b.in.log = true;
  b.in.base = 2;
  // The exponents are log2(2) = 1 and log2(16) = 4, both inside the data's 0 to 5.
  b.in.limits = {2.0, 16.0};
  expect_range(plan::build_axis(b.in).extent, 1, 4);
}

TEST(BuildAxis, NonFiniteAndDegenerateInputsGiveUsableAxes) {
  struct Case {
    const char* what;
    Nums data;
    std::optional<Range> shared;
  };
  // The huge span is 2e308, more than a double can hold, so a plain high minus low overflows to
  // infinity. The tiny span is a few representable steps wide, too narrow for neighbouring ticks
  // to differ reliably.
  const std::vector<Case> cases = {
      {"only NaN", {kNaN, kNaN}, std::nullopt},
      {"an infinity", {1, kInf}, std::nullopt},
      {"both infinities", {-kInf, kInf}, std::nullopt},
      {"only infinity", {kInf}, std::nullopt},
      {"huge span", {-1e308, 1e308}, std::nullopt},
      {"tiny span", {1, 1 + 1e-15}, std::nullopt},
      {"NaN shared domain", {1, 2}, Range{kNaN, kNaN}},
      {"infinite shared domain", {1, 2}, Range{-kInf, kInf}},
  };
  for (const Case& c : cases) {
    // Kind 0 is a plain axis, 1 is log, 2 is time in days and 3 is slotted. With three tick counts
    // for each, the 8 cases make 96 axes.
    for (int kind = 0; kind < 4; ++kind) {
      Linear l(c.data);
      l.in.shared_domain = c.shared;
      if (kind == 1) l.in.log = true;
      if (kind == 2) l.in.time_unit = kiv::time::TimeUnit::Day;
      if (kind == 3) {
        l.in.slotted = true;
        // The same table serves as slots, so the bad values reach the code that reads positions
        // too.
        l.in.slot_frames = l.frames;
      }
      // The largest count the type holds is included because arithmetic on it could wrap around or
      // ask for an endless list of ticks.
      for (std::optional<std::uint64_t> count : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{7},
                                                 std::optional<std::uint64_t>{UINT64_MAX}}) {
        l.in.tick_count = count;
        expect_usable(plan::build_axis(l.in), std::string(c.what) + " kind " + std::to_string(kind));
      }
    }
  }
}

TEST(TicksInside, KeepsWithinToleranceAndClips) {
  TickSpec t = ticks::nice_ticks_within(0, 10, 5, std::nullopt);
  // The low end lies 1e-10 above the tick at 2, which is still kept: without a tolerance, rounding
  // could drop a tick that sits right on an end.
  auto [inside, kept] = plan::ticks_inside(t, 2 + 1e-10, 8);
  EXPECT_EQ(kept, 4u);
  expect_nums(inside.values, {2, 4, 6, 8});
  EXPECT_EQ(inside.labels, (Strs{"2", "4", "6", "8"}));
  EXPECT_EQ(inside.step, t.step);

  const auto clipped = plan::clip_ticks(t, 3, 5);
  // Just the tick at 4 lies between 3 and 5, and one tick cannot show a scale. So the range grows
  // to the ticks' own 0 to 10 instead.
  EXPECT_EQ(clipped.ticks.values, t.values);  // one inside: the ticks stay whole
  expect_range({clipped.low, clipped.high}, 0, 10);
  // With no ticks to span, the range becomes 0 to 1, not the 3 to 5 that was asked for.
  const auto none = plan::clip_ticks(TickSpec{}, 3, 5);
  expect_range({none.low, none.high}, 0, 1);
  const auto two = plan::clip_ticks(t, 3, 7);
  expect_nums(two.ticks.values, {4, 6});
  expect_range({two.low, two.high}, 3, 7);
}

TEST(SlotSupport, HalfTheSmallestGap) {
  DataFrame a = table_of("x", {1, 3, kNaN});
  DataFrame b = table_of("x", {4, kInf});
  DataFrame text = DataFrame{}.with_str("x", {"a"});
  const std::vector<const DataFrame*> tables = {&a, &b, &text};
  // Positions are pooled over the tables before gaps are measured: 1, 3 and 4 have the smallest
  // gap of 1, between two tables, so the support is 1 - 0.5 to 4 + 0.5. NaN, infinity and the text
  // column are left out.
  const auto s = plan::slot_support(tables, "x");
  ASSERT_TRUE(s);
  expect_range(*s, 0.5, 4.5);
  // The half gap of 0.5 is added outside the ends passed in, not outside the slots themselves.
  expect_range(plan::widen_to_slot_support(tables, "x", 0, 10), -0.5, 10.5);

  DataFrame one = table_of("x", {2, 2});
  const std::vector<const DataFrame*> single = {&one};
  // Two equal values are one position, so there is no gap to halve, and widening leaves the range
  // as it was.
  EXPECT_FALSE(plan::slot_support(single, "x"));
  expect_range(plan::widen_to_slot_support(single, "x", 0, 10), 0, 10);

  // Unlike slot_support, this range skips NaN but keeps infinity, so a caller can get an infinite
  // end.
  const auto r = plan::channel_range_eff(tables, "x");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first, 1);
  EXPECT_EQ(r->second, kInf);
  DataFrame nan = table_of("x", {kNaN});
  const std::vector<const DataFrame*> nans = {&nan};
  EXPECT_FALSE(plan::channel_range_eff(nans, "x"));
}

// An axis reads each table once however many layers list it, and charges
// the rows it read and the sort of slotted positions.
TEST(AxisMeter, EachTableReadOnceAndCharged) {
  using kiv::work::Kind;
  const DataFrame a = table_of("x", {3, 1, kNaN, 2});
  const DataFrame b = table_of("x", {10, kInf});
  const std::vector<const DataFrame*> listed = {&a, &a, nullptr, &b, &a};
  kiv::work::Meter meter;
  AxisInputs in;
  in.frames = listed;
  in.field = "x";
  in.meter = &meter;
  const BuiltAxis metered = plan::build_axis(in);
  // Table a has 4 rows and b has 2. NaN and infinite rows are charged like the others, since they
  // have to be read to be rejected.
  EXPECT_EQ(meter.count(Kind::RowsRead), 6.0);
  EXPECT_EQ(meter.count(Kind::SortSteps), 0.0);
  in.meter = nullptr;
  // Metering must not change the axis it measures.
  EXPECT_EQ(metered, plan::build_axis(in));

  kiv::work::Meter slots;
  const auto support = plan::slot_support(listed, "x", &slots);
  ASSERT_TRUE(support);
  expect_range(*support, 0.5, 10.5);
  EXPECT_EQ(slots.count(Kind::RowsRead), 6.0);
  // The sort is charged for the 4 finite positions, not for the 6 rows read.
  EXPECT_DOUBLE_EQ(slots.count(Kind::SortSteps), kiv::work::sort_steps(4));  // 1, 2, 3, 10
}

// Each cell column a table holds is read once, every row of it, and charged
// as rows read; a column the table lacks costs nothing.
TEST(FitToCells, ChargesTheCellRowsItReads) {
  // The spans alone would reach from 0 to 7.5; the centres give 1 - 1 = 0 to 3 + 1 = 4. The span
  // columns are still read, and so charged: two columns of 3 rows and two of 2 make 10.
  const DataFrame spans = DataFrame{}.with_float("cell_start", {0, 2.5, 5}).with_float("cell_end", {2.5, 5, 7.5});
  const DataFrame centred = DataFrame{}.with_float("cell_x", {1, 3}).with_float("cell_dx", {1, 1});
  const std::vector<const DataFrame*> frames = {&spans, nullptr, &centred};
  const TickSpec axis = ticks::nice_ticks_within(-1, 9, 5, std::nullopt);
  kiv::work::Meter meter;
  const auto fitted =
      plan::fit_to_cells(frames, plan::kCellColumnsX, -9, 9, axis, plan::StatedLimits{}, CellFit::Keep, 5, &meter);
  expect_range({fitted.low, fitted.high}, 0, 4);  // the centres and half-widths win over the spans
  EXPECT_EQ(meter.count(kiv::work::Kind::RowsRead), 3.0 + 3.0 + 2.0 + 2.0);
}

TEST(FitToCells, ModesAndLimits) {
  DataFrame cells = DataFrame{}.with_float("cell_start", {0, 2.5}).with_float("cell_end", {2.5, 7.5});
  const std::vector<const DataFrame*> frames = {&cells};
  const TickSpec axis = ticks::nice_ticks_within(-1, 9, 5, std::nullopt);  // -2 .. 10 by 2
  const plan::StatedLimits none;

  // Keep filters the ticks it is given to the cells' 0 to 7.5, while Fresh below makes new ones
  // for that range. Both arrive at the same four here.
  auto keep = plan::fit_to_cells(frames, plan::kCellColumnsX, -9, 9, axis, none, CellFit::Keep, 5);
  expect_range({keep.low, keep.high}, 0, 7.5);
  expect_nums(keep.ticks.values, {0, 2, 4, 6});

  auto fresh = plan::fit_to_cells(frames, plan::kCellColumnsX, -9, 9, axis, none, CellFit::Fresh, 5);
  expect_range({fresh.low, fresh.high}, 0, 7.5);
  expect_nums(fresh.ticks.values, {0, 2, 4, 6});

  // Mode 1 keeps the axis ticks while two of them lie among the cells.
  const TickSpec sparse = ticks::ticks_at(std::vector<double>{-10, 5, 20});
  // Just 5 of the sparse ticks lies within 0 to 7.5, one short of two, so new ticks are made.
  auto one = plan::fit_to_cells(frames, plan::kCellColumnsX, -9, 9, sparse, none, CellFit::KeepIfTwo, 5);
  expect_nums(one.ticks.values, {0, 2, 4, 6});

  // Stated limits replace the cells' ends; a stated end past the other
  // falls back.
  auto lim = plan::fit_to_cells(frames, plan::kCellColumnsX, -9, 9, axis, {1.0, std::nullopt}, CellFit::Keep, 5);
  expect_range({lim.low, lim.high}, 1, 7.5);
  expect_nums(lim.ticks.values, {2, 4, 6});
  // The stated low of 8 is above the cells' high of 7.5. The whole fit is given up: the range is
  // the fallback -9 to 9 and the axis ticks come back untouched, even in Fresh mode.
  auto bad = plan::fit_to_cells(frames, plan::kCellColumnsX, -9, 9, axis, {8.0, std::nullopt}, CellFit::Fresh, 5);
  expect_range({bad.low, bad.high}, -9, 9);
  EXPECT_EQ(bad.ticks, axis);

  // Centres whose values are all NaN fall back to the start/end columns;
  // no cell columns at all give the fallback.
  DataFrame centred = DataFrame{}
                          .with_float("cell_x", {kNaN})
                          .with_float("cell_dx", {kNaN})
                          .with_float("cell_start", {1})
                          .with_float("cell_end", {3});
  const std::vector<const DataFrame*> c = {&centred};
  auto fb = plan::fit_to_cells(c, plan::kCellColumnsX, -9, 9, axis, none, CellFit::Fresh, 5);
  expect_range({fb.low, fb.high}, 1, 3);
  // Keeping the axis ticks, one of which lies among the cells: the ticks
  // stay whole and the axis spans them.
  auto kept = plan::fit_to_cells(c, plan::kCellColumnsX, -9, 9, axis, none, CellFit::Keep, 5);
  expect_range({kept.low, kept.high}, -2, 10);
  DataFrame real = DataFrame{}.with_float("cell_y", {1, 5}).with_float("cell_dy", {0.5, 0.25});
  const std::vector<const DataFrame*> r = {&real};
  // The half-width of 0.5 is used at both ends, 1 - 0.5 = 0.5 and 5 + 0.5 = 5.5; the 0.25 given
  // with the centre at 5 does not set the high end.
  auto cy = plan::fit_to_cells(r, plan::kCellColumnsY, -9, 9, axis, none, CellFit::Fresh, 5);
  expect_range({cy.low, cy.high}, 0.5, 5.5);
  DataFrame nothing = table_of("v", {1});
  const std::vector<const DataFrame*> n = {&nothing};
  auto nf = plan::fit_to_cells(n, plan::kCellColumnsX, -9, 9, axis, none, CellFit::Fresh, 5);
  expect_range({nf.low, nf.high}, -9, 9);
}

TEST(SynthYLabel, FirstDecidingTransform) {
  using kiv::ir::Layer;
  using kiv::ir::Mark;
  using kiv::ir::Transform;
  auto layer = [](Mark m, std::vector<Transform> t) {
    Layer l;
    l.mark = m;
    l.transforms = std::move(t);
    return l;
  };
  struct Case {
    const char* what;
    std::vector<Layer> layers;
    std::optional<std::string> want;
  };
  Layer crossed = layer(Mark::Zone, {Transform::Partition});
  crossed.partition = kiv::ir::PartitionSpec{{}, true};
  // The first layer with a deciding transform names the axis, so a smooth layer is passed over for
  // the histogram after it. Within a layer, list order does not settle it: proportion wins over an
  // earlier count, but partition wins over proportion. A crossed partition reads as a share, not a
  // depth. Mean decides nothing, which leaves the label empty for the caller to fill.
  const std::vector<Case> cases = {
      {"histogram", {layer(Mark::Bar, {Transform::Bin})}, "Count"},
      {"count then proportion", {layer(Mark::Bar, {Transform::Count, Transform::Proportion})}, "Proportion"},
      {"density", {layer(Mark::Area, {Transform::Density})}, "Density"},
      {"partition", {layer(Mark::Zone, {Transform::Partition})}, "Depth"},
      {"partition with proportion", {layer(Mark::Zone, {Transform::Partition, Transform::Proportion})}, "Depth"},
      {"crossed partition", {crossed}, "Share of column"},
      {"cluster", {layer(Mark::Path, {Transform::Cluster})}, "Distance"},
      {"passes others over", {layer(Mark::Line, {Transform::Smooth}), layer(Mark::Bar, {Transform::Bin})}, "Count"},
      {"none", {layer(Mark::Point, {Transform::Mean})}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(plan::synth_y_label(c.layers), c.want) << c.what;
}

}  // namespace axis_test
