#include "transform/summary.h"

#include <gtest/gtest.h>

#include <cmath>

#include "frames.h"
#include "values/limits.h"

namespace summary_test {

using kiv::data::DataFrame;
using kiv::ir::Transform;
using kiv::testing::expect_nums;
using kiv::testing::kInf;
using kiv::testing::kNaN;
using kiv::testing::nums;
using kiv::testing::Nums;
using kiv::testing::Strs;
using kiv::testing::strs;
using kiv::transform::AggFn;
using kiv::transform::AxisBins;
using Kind = kiv::transform::AggFn::Kind;

DataFrame xy(Nums x, Nums y = {}) { return DataFrame{}.with_float("x", std::move(x)).with_float("y", std::move(y)); }

DataFrame run(const DataFrame& f, Transform kind, const std::optional<kiv::ir::BinSpec>& bin = std::nullopt,
              const std::optional<AxisBins>& shared = std::nullopt) {
  kiv::transform::Params params;
  params.bin = bin;
  return kiv::transform::apply_one(f, kind, "x", "y", params, shared);
}

TEST(BinKind, CountsPerBin) {
  using kiv::ir::BinSpec;
  const Nums ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const struct {
    const char* what;
    Nums x;
    std::optional<BinSpec> spec;
    Nums centers, counts;
  } cases[] = {
      // max(2, ceil(log2 10) + 1) = 5 bins; the maximum falls into the last.
      {"default", ten, std::nullopt, {0.9, 2.7, 4.5, 6.3, 8.1}, {2, 2, 2, 2, 2}},
      {"bins 0 reads as 1", ten, BinSpec{.bins = 0, .width = std::nullopt, .tiling = std::nullopt}, {4.5}, {10}},
      {"bins win over width", ten, BinSpec{.bins = 3, .width = 100.0, .tiling = std::nullopt}, {1.5, 4.5, 7.5},
       {3, 3, 4}},
      // The given width is kept: the last bin reaches beyond the maximum.
      {"width", ten, BinSpec{.bins = std::nullopt, .width = 4.0, .tiling = std::nullopt}, {2, 6, 10}, {4, 4, 2}},
      {"width 0 ignored", ten, BinSpec{.bins = std::nullopt, .width = 0.0, .tiling = std::nullopt},
       {0.9, 2.7, 4.5, 6.3, 8.1}, {2, 2, 2, 2, 2}},
      {"width < 0 ignored", ten, BinSpec{.bins = std::nullopt, .width = -1.0, .tiling = std::nullopt},
       {0.9, 2.7, 4.5, 6.3, 8.1}, {2, 2, 2, 2, 2}},
      // All equal: range 1e-12, everything in the first of max(2, 2 + 1) bins.
      {"all equal", {5, 5, 5}, std::nullopt, {5 + 1e-12 / 6, 5 + 1e-12 / 2, 5 + 5e-12 / 6}, {3, 0, 0}},
      // NaN is ignored for the extremes but counts in n (4 values: 3 bins).
      {"nan", {0, kNaN, 3, 1.5}, std::nullopt, {0.5, 1.5, 2.5}, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    DataFrame out = run(xy(c.x), Transform::Bin, c.spec);
    expect_nums(nums(out, "x"), c.centers, c.what, 1e-12);
    expect_nums(nums(out, "y"), c.counts, c.what);
  }
}

TEST(BinKind, EmptyAndSharedBins) {
  EXPECT_EQ(run(DataFrame{}.with_str("x", {"a"}), Transform::Bin), DataFrame{});
  EXPECT_EQ(run(DataFrame{}, Transform::Bin), DataFrame{});
  EXPECT_EQ(run(xy({}), Transform::Bin), DataFrame{});
  EXPECT_EQ(run(xy({1, kInf}), Transform::Bin), DataFrame{});  // an infinite extreme
  // Shared bins: their edges, every bin written, values outside clamp to the
  // ends, non-finite values are not counted.
  const AxisBins shared{.origin = 0, .width = 1, .count = 3};
  DataFrame out = run(xy({-5, 0.5, 2.9, 40, kNaN, kInf}), Transform::Bin, std::nullopt, shared);
  expect_nums(nums(out, "x"), {0.5, 1.5, 2.5});
  expect_nums(nums(out, "y"), {2, 0, 2});
  expect_nums(nums(run(xy({}), Transform::Bin, std::nullopt, shared), "y"), {0, 0, 0});
}

// Past the bin ceiling an axis gets no bins at all, never a coarser cut
// whose centres would misplace every row; the checker says why.
TEST(BinKind, BinCountsPastTheCeilingCutNothing) {
  const auto tiny = kiv::transform::plan_bins(Nums{0, 1},
                                              kiv::ir::BinSpec{.bins = std::nullopt, .width = 1e-300,
                                                               .tiling = std::nullopt});
  ASSERT_TRUE(tiny);
  EXPECT_DOUBLE_EQ(tiny->count, 1e300);
  EXPECT_FALSE(kiv::transform::bins_for(Nums{0, 1},
                                        kiv::ir::BinSpec{.bins = std::nullopt, .width = 1e-300,
                                                         .tiling = std::nullopt}));
  EXPECT_FALSE(kiv::transform::bins_for(Nums{-1e308, 1e308}, std::nullopt));  // the range overflows
  const auto at_ceiling = kiv::transform::bins_for(Nums{0, 1},
                                                   kiv::ir::BinSpec{.bins = 1'000'000, .width = std::nullopt,
                                                                    .tiling = std::nullopt});
  ASSERT_TRUE(at_ceiling);
  EXPECT_EQ(at_ceiling->count, kiv::limits::kMaxBins);
  EXPECT_FALSE(kiv::transform::bins_for(Nums{0, 1},
                                        kiv::ir::BinSpec{.bins = 1'000'001, .width = std::nullopt,
                                                         .tiling = std::nullopt}));
  EXPECT_EQ(run(xy({0, 1}), Transform::Bin,
                kiv::ir::BinSpec{.bins = std::uint64_t{1} << 62, .width = std::nullopt, .tiling = std::nullopt}),
            DataFrame{});
}

// One rule for every reader of a bin count: on a log axis the bins stand in
// log positions, and stated ends replace the values' own.
TEST(BinKind, BinsFollowTheAxisScale) {
  using kiv::transform::BinScale;
  const kiv::ir::BinSpec half{.bins = std::nullopt, .width = 0.5, .tiling = std::nullopt};
  // 1 to 3,000,000 on a log10 axis: 6.48 decades, 13 bins of half a decade.
  const auto log = kiv::transform::bins_for(Nums{1, 10, 3e6}, half,
                                            BinScale{.log = true, .base = 10, .low = std::nullopt,
                                                     .high = std::nullopt});
  ASSERT_TRUE(log);
  EXPECT_EQ(log->origin, 0);
  EXPECT_EQ(log->count, 13u);
  // Raw values would want 6,000,000 bins: past the ceiling.
  EXPECT_FALSE(kiv::transform::bins_for(Nums{1, 10, 3e6}, half));
  // Stated ends: a low end of 0 has no log position and is dropped; the
  // high end 100 is at 2.
  const auto stated = kiv::transform::bins_for(Nums{1, 10, 3e6}, half,
                                               BinScale{.log = true, .base = 10, .low = 0.0, .high = 100.0});
  ASSERT_TRUE(stated);
  EXPECT_EQ(stated->origin, 0);
  EXPECT_EQ(stated->count, 4u);
  // On a plain axis the stated ends stand as they are, whatever the data.
  const auto plain = kiv::transform::bins_for(Nums{3, 4},
                                              kiv::ir::BinSpec{.bins = 4, .width = std::nullopt,
                                                               .tiling = std::nullopt},
                                              BinScale{.log = false, .base = 10, .low = 0.0, .high = 100.0});
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, (AxisBins{.origin = 0, .width = 25, .count = 4}));
  // An axis definition gives the scale: log and base from it, limits only
  // when asked for.
  kiv::ir::ChannelDef def;
  def.scale = kiv::ir::ScaleType::Log;
  def.base = 2.0;
  def.limits = kiv::ir::Limits{1.0, 8.0};
  const BinScale with = kiv::transform::bin_scale_of(&def, true);
  EXPECT_TRUE(with.log);
  EXPECT_EQ(with.base, 2.0);
  EXPECT_EQ(with.low, 1.0);
  EXPECT_EQ(with.high, 8.0);
  EXPECT_FALSE(kiv::transform::bin_scale_of(&def, false).high);
  EXPECT_FALSE(kiv::transform::bin_scale_of(nullptr, true).log);
}

TEST(CountKind, GroupsAndKeys) {
  // Within 1e-12 is one value; the key is the first value of the group.
  DataFrame near = kiv::transform::count(xy({2, 1.0, 1.0 + 1e-13}), "x", "y");
  expect_nums(nums(near, "x"), {1.0, 2});
  expect_nums(nums(near, "y"), {2, 1});
  // A value joins the first group opened within reach, so the grouping
  // follows row order: 1.2e-12 is too far from 0 but not from 0.6e-12.
  expect_nums(nums(kiv::transform::count(xy({0, 0.6e-12, 1.2e-12}), "x", "y"), "y"), {2, 1});
  expect_nums(nums(kiv::transform::count(xy({1.2e-12, 0.6e-12, 0}), "x", "y"), "y"), {1, 2});
  // 0.8e-12 is within reach of both keys: the earlier group takes it.
  DataFrame both = kiv::transform::count(xy({1.5e-12, 0, 0.8e-12}), "x", "y");
  expect_nums(nums(both, "x"), {0, 1.5e-12});
  expect_nums(nums(both, "y"), {1, 2});
  // NaN opens a group each time; those come last.
  expect_nums(nums(kiv::transform::count(xy({kNaN, 3, kNaN, 3}), "x", "y"), "y"), {2, 1, 1});

  // Text x: first-seen rows, declared levels kept.
  DataFrame text = DataFrame{}.with_levels("x", {"b", "a", "b"}, {"a", "b"});
  DataFrame counted = kiv::transform::count(text, "x", "y");
  EXPECT_EQ(strs(counted, "x"), (Strs{"b", "a"}));
  EXPECT_EQ(*counted.levels("x"), (Strs{"a", "b"}));
  expect_nums(nums(counted, "y"), {2, 1});

  // No x: the row count; a missing x: unchanged.
  DataFrame five = xy({1, 2}, {1, 2, 3, 4, 5});
  EXPECT_EQ(kiv::transform::count(five, "", "n"), DataFrame{}.with_float("n", {5}));
  EXPECT_EQ(kiv::transform::count(five, "nope", "y"), five);
  EXPECT_EQ(kiv::transform::apply_one(five, Transform::Proportion, "", "n", {}, {}),
            DataFrame{}.with_float("n", {5}));
}

TEST(AggregateKind, PerGroupReductions) {
  DataFrame f = DataFrame{}.with_str("x", {"a", "b", "a", "b", "c"}).with_float("y", {1, kNaN, 3, kInf});
  DataFrame mean = kiv::transform::aggregate(f, "x", "y", AggFn{Kind::Mean});
  EXPECT_EQ(strs(mean, "x"), (Strs{"a", "b"}));  // c has no y: x and y are paired
  expect_nums(nums(mean, "y"), {2, kNaN});

  // Numeric x keeps no time unit; groups sorted.
  DataFrame timed = DataFrame{}
                        .with_time("x", {20, 10, 20}, kiv::time::TimeUnit::Day)
                        .with_float("y", {1, 5, 3});
  DataFrame max = kiv::transform::aggregate(timed, "x", "y", AggFn{Kind::Max});
  expect_nums(nums(max, "x"), {10, 20});
  expect_nums(nums(max, "y"), {5, 3});
  EXPECT_FALSE(max.column("x")->numeric()->time);

  // x and y one column: the reductions are written last and stand.
  expect_nums(nums(kiv::transform::aggregate(xy({1, 1, 2}), "x", "x", AggFn{Kind::Sum}), "x"), {2, 2});

  // Without x: one row, or an empty table when no y is finite.
  EXPECT_EQ(kiv::transform::aggregate(xy({}, {1, 2, kNaN}), "", "y", AggFn{Kind::Sum}),
            DataFrame{}.with_float("y", {3}));
  EXPECT_EQ(kiv::transform::aggregate(xy({}, {kNaN, -kInf}), "", "y", AggFn{Kind::Sum}), DataFrame{});
  // The quantile of two extremes far apart interpolates to NaN, yet a
  // finite value exists: one row.
  EXPECT_EQ(kiv::transform::aggregate(xy({}, {-1e308, 1e308}), "", "y", AggFn{Kind::Quantile, 0}).nrows, 1u);

  // Unchanged: y missing or Text, x named but missing.
  DataFrame texty = DataFrame{}.with_str("y", {"a"}).with_float("x", {1});
  EXPECT_EQ(kiv::transform::aggregate(texty, "x", "y", AggFn{}), texty);
  kiv::testing::expect_frame(kiv::transform::aggregate(f, "nope", "y", AggFn{}), f);
}

TEST(RangeKind, ExactGroupsTwoRowsEach) {
  DataFrame f = xy({1.0 + 1e-13, 1.0, 1.0, 1.0}, {7, 5, 9, kNaN});
  DataFrame out = kiv::transform::range(f, "x", "y", std::nullopt);
  expect_nums(nums(out, "x"), {1.0, 1.0, 1.0 + 1e-13, 1.0 + 1e-13});
  expect_nums(nums(out, "y"), {5, 9, 7, 7});
  DataFrame q = kiv::transform::range(f, "x", "y", kiv::ir::RangeSpec{0.5, 1.0});
  expect_nums(nums(q, "y"), {7, 9, 7, 7});
  kiv::testing::expect_frame(kiv::transform::range(f, "nope", "y", std::nullopt), f);
}

TEST(IntervalKinds, ConfidenceAndDeviation) {
  DataFrame f = DataFrame{}.with_levels("x", {"b", "a", "b"}, {"a", "b"}).with_float("y", {1, 4, 3});
  DataFrame conf = run(f, Transform::Confidence);
  const double half = 1 / std::tan(0.025 * M_PI);  // t(0.05, 1) * sqrt(2 / 2)
  EXPECT_EQ(strs(conf, "x"), (Strs{"b", "b", "a", "a"}));
  EXPECT_EQ(*conf.levels("x"), (Strs{"a", "b"}));
  expect_nums(nums(conf, "y"), {2 - half, 2 + half, 4, 4}, "confidence", 1e-12);
  expect_nums(nums(conf, "center"), {2, 2, 4, 4});

  kiv::transform::Params doubled;
  doubled.deviation = kiv::ir::DeviationSpec{2.0};
  DataFrame dev = kiv::transform::apply_one(f, Transform::Deviation, "x", "y", doubled, {});
  expect_nums(nums(dev, "y"), {2 - 2 * std::sqrt(2.0), 2 + 2 * std::sqrt(2.0), 4, 4}, "deviation", 1e-12);
  const DataFrame no_y = DataFrame{}.with_float("x", {1});
  EXPECT_EQ(run(no_y, Transform::Confidence), no_y);
}

TEST(BoxKind, WhiskerRowsThenOutliers) {
  DataFrame f = xy({2, 2, 2, 2, 2, 1}, {1, 2, 3, 4, 100, 7});
  DataFrame out = run(f, Transform::Box);
  expect_nums(nums(out, "x"), {1, 1, 2, 2, 2});
  expect_nums(nums(out, "y"), {7, 7, 1, 4, 100});
  expect_nums(nums(out, "lower"), {7, 7, 2, 2, kNaN});
  expect_nums(nums(out, "middle"), {7, 7, 3, 3, kNaN});
  expect_nums(nums(out, "upper"), {7, 7, 4, 4, kNaN});

  DataFrame ranged = kiv::transform::box_summary(f, "x", "y", kiv::ir::BoxSpec{"range"});
  expect_nums(nums(ranged, "y"), {7, 7, 1, 100});
  // Only the exact text "range" picks range whiskers.
  EXPECT_EQ(nums(kiv::transform::box_summary(f, "x", "y", kiv::ir::BoxSpec{"Range"}), "y").size(), 5u);
}

TEST(BoundsKind, EveryRowTwice) {
  using kiv::ir::BoundsSpec;
  const BoundsSpec spec{.lower = "lo", .upper = "hi", .start = std::nullopt, .end = std::nullopt};
  DataFrame f = DataFrame{}
                    .with_levels("x", {"p", "q"}, {"q", "p"})
                    .with_float("lo", {0, 1})
                    .with_float("hi", {2, 3})
                    .with_str("tag", {"s", "t"});
  DataFrame out = kiv::transform::bounds(f, "x", "y", spec);
  EXPECT_EQ(strs(out, "x"), (Strs{"p", "p", "q", "q"}));
  EXPECT_EQ(*out.levels("x"), (Strs{"q", "p"}));
  expect_nums(nums(out, "y"), {0, 2, 1, 3});
  EXPECT_EQ(strs(out, "tag"), (Strs{"s", "s", "t", "t"}));
  expect_nums(nums(out, "lo"), {0, 0, 1, 1});

  // Columns shorter than the table: only x and y.
  DataFrame ragged = std::move(DataFrame(f)).with_float("long", {1, 2, 3});
  DataFrame cut = kiv::transform::bounds(ragged, "x", "y", spec);
  EXPECT_EQ(cut.columns.size(), 2u);
  expect_nums(nums(cut, "y"), {0, 2, 1, 3});

  EXPECT_EQ(kiv::transform::bounds(f, "x", "y",
                                   BoundsSpec{.lower = "lo", .upper = std::nullopt, .start = {}, .end = {}}), f);
  EXPECT_EQ(kiv::transform::bounds(f, "x", "y", BoundsSpec{.lower = "lo", .upper = "tag", .start = {}, .end = {}}), f);
  EXPECT_EQ(kiv::transform::bounds(f, "nope", "y", spec), f);
}

TEST(ApplyOne, PositionalKindsPassRowsThrough) {
  DataFrame f = xy({1, 2}, {3, 4});
  for (Transform t : {Transform::Dodge, Transform::Stack, Transform::Jitter, Transform::Repel, Transform::Partition,
                      Transform::Flow, Transform::Layout, Transform::Cluster}) {
    EXPECT_EQ(run(f, t), f) << kiv::ir::name(t);
  }
}

}  // namespace summary_test
