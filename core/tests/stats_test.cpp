/*
 * Checks numeric summaries (aggregates, ranges, box statistics, critical values and intervals)
 * against worked results, mostly from tables. The functions differ on non-finite input: reduce and
 * box_stat leave out NaN and infinities, range_pair without a spec keeps infinities, and the
 * interval functions use values as they come. Where a result may be NaN it is compared through
 * expect_nums or isnan, since NaN never equals itself.
 */
#include "transform/stats.h"

#include <gtest/gtest.h>

#include <cmath>

#include "frames.h"

namespace stats_test {

using kiv::testing::expect_nums;
using kiv::testing::kInf;
using kiv::testing::kNaN;
using kiv::testing::Nums;
using kiv::transform::AggFn;
using Kind = kiv::transform::AggFn::Kind;

TEST(AggReduce, Table) {
  // Quantiles interpolate linearly between sorted finite values at position p * (n - 1). For {4,
  // 1, 3, 2} and p = 0.25 that is 0.75, three quarters of the way from 1 to 2, hence 1.75.
  const struct {
    AggFn fn;
    Nums values;
    double want;
  } cases[] = {
      {{Kind::Sum}, {1, kNaN, 2, kInf, -kInf}, 3},
      {{Kind::Sum}, {-0.0}, -0.0},  // the values added, not added to +0
      {{Kind::Mean}, {1, kNaN, 2}, 1.5},
      {{Kind::Median}, {4, 1, 3, 2}, 2.5},
      {{Kind::Median}, {3, 1, 2}, 2},
      {{Kind::Max}, {1, kInf, 7, kNaN}, 7},
      {{Kind::Min}, {1, -kInf, 7}, 1},
      {{Kind::Quantile, 0.5}, {4, 1, 3, 2}, 2.5},
      {{Kind::Quantile, 0.25}, {4, 1, 3, 2}, 1.75},
      {{Kind::Quantile, 0}, {4, 1, 3, 2}, 1},
      {{Kind::Quantile, 1}, {4, 1, 3, 2}, 4},
      {{Kind::Quantile, 2}, {4, 1, 3, 2}, 4},     // p clamped: the maximum
      {{Kind::Quantile, -1}, {4, 1, 3, 2}, 1},
      {{Kind::Quantile, 0.9}, {5}, 5},
      {{Kind::Quantile, kNaN}, {1, 2}, kNaN},
  };
  for (const auto& c : cases) {
    expect_nums({c.fn.reduce(c.values)}, {c.want}, std::to_string(static_cast<int>(c.fn.kind)));
  }
  // With no finite value left the answer is NaN for all six kinds, even Sum, which does not fall
  // back to 0.
  for (Kind k : {Kind::Sum, Kind::Mean, Kind::Median, Kind::Max, Kind::Min, Kind::Quantile}) {
    EXPECT_TRUE(std::isnan(AggFn{k}.reduce({})));
    EXPECT_TRUE(std::isnan(AggFn{k}.reduce({kNaN, kInf})));
  }
}

TEST(AggReduce, OfTransformKind) {
  using T = kiv::ir::Transform;
  EXPECT_EQ(AggFn::of(T::Quantile, std::nullopt), (AggFn{Kind::Quantile, 0.5}));
  EXPECT_EQ(AggFn::of(T::Quantile, kiv::ir::QuantileSpec{0.9}), (AggFn{Kind::Quantile, 0.9}));
  EXPECT_EQ(AggFn::of(T::Min, std::nullopt), (AggFn{Kind::Min}));
  EXPECT_FALSE(AggFn::of(T::Count, std::nullopt));
}

TEST(RangePair, Table) {
  using kiv::ir::RangeSpec;
  // With no spec, or one covering 0 to 1, the pair is the extremes, and an empty list gives the
  // inverted pair +inf, -inf. Narrower bounds take quantiles of the finite values: 0.25 and 0.75
  // of 1, 2, 3, 4 give 1.75 and 3.25, and NaN when nothing finite is left.
  const struct {
    std::optional<RangeSpec> spec;
    Nums values;
    double lo, hi;
  } cases[] = {
      {std::nullopt, {1, kInf, kNaN, -2}, -2, kInf},  // extremes: infinities count, NaN not
      {RangeSpec{0.0, 1.0}, {3, 1}, 1, 3},
      {RangeSpec{}, {}, kInf, -kInf},
      {RangeSpec{0.25, 0.75}, {4, kNaN, 1, kInf, 3, 2}, 1.75, 3.25},
      {RangeSpec{0.25, std::nullopt}, {4, 1, 3, 2}, 1.75, 4},  // high defaults to 1, quantile path
      {RangeSpec{-1.0, 5.0}, {4, 1, 3, 2}, 1, 4},
      {RangeSpec{0.1, 0.9}, {7}, 7, 7},
      {RangeSpec{0.1, 0.9}, {kNaN, kInf}, kNaN, kNaN},
  };
  for (const auto& c : cases) {
    auto [lo, hi] = kiv::transform::range_pair(c.values, c.spec);
    expect_nums({lo, hi}, {c.lo, c.hi});
  }
}

TEST(BoxStat, TukeyAndRangeWhiskers) {
  using kiv::transform::BoxStats;
  // The quartiles 2 and 4 put the fences 1.5 * 2 beyond them, at -1 and 7. So 100 is an outlier,
  // and the upper whisker stops at 4, the largest value inside, not at the fence.
  EXPECT_EQ(kiv::transform::box_stat(Nums{1, 2, 3, 4, 100, kNaN}, true),
            (BoxStats{.lower_whisker = 1, .upper_whisker = 4, .q1 = 2, .median = 3, .q3 = 4, .outliers = {100}}));
  // With false the whiskers run to the extremes and nothing counts as an outlier.
  EXPECT_EQ(kiv::transform::box_stat(Nums{100, 1, 2, 3, 4}, false),
            (BoxStats{.lower_whisker = 1, .upper_whisker = 100, .q1 = 2, .median = 3, .q3 = 4, .outliers = {}}));
  EXPECT_EQ(kiv::transform::box_stat(Nums{3, -50, 1, 2, 4, 90}, true),
            (BoxStats{.lower_whisker = 1, .upper_whisker = 4, .q1 = 1.25, .median = 2.5, .q3 = 3.75,
                      .outliers = {-50, 90}}));
  EXPECT_EQ(kiv::transform::box_stat(Nums{5, kInf}, true),
            (BoxStats{.lower_whisker = 5, .upper_whisker = 5, .q1 = 5, .median = 5, .q3 = 5, .outliers = {}}));
  // A value exactly on a fence is inside it.
  EXPECT_EQ(kiv::transform::box_stat(Nums{0, 1, 2, 3, 4, 7}, true).upper_whisker, 7);
  const BoxStats none = kiv::transform::box_stat(Nums{kNaN}, true);
  expect_nums({none.lower_whisker, none.upper_whisker, none.q1, none.median, none.q3},
              {kNaN, kNaN, kNaN, kNaN, kNaN});
  EXPECT_TRUE(none.outliers.empty());
}

TEST(TQuantile, KnownCriticalValues) {
  // Here p is the probability in both tails together, so 0.05 with 1 degree of freedom gives
  // 12.7062.
  const struct {
    double p, d, t;
  } cases[] = {
      {0.05, 1, 12.7062}, {0.05, 2, 4.3027}, {0.05, 3, 3.1824}, {0.05, 4, 2.7764},  {0.05, 10, 2.2281},
      {0.05, 30, 2.0423}, {0.01, 5, 4.0321}, {0.10, 20, 1.7247}, {0.001, 8, 5.0413}, {0.5, 100, 0.6770},
  };
  for (const auto& c : cases) EXPECT_NEAR(kiv::transform::t_quantile(c.p, c.d), c.t, 2e-3) << c.p << " " << c.d;
  // One and two degrees of freedom have closed forms, so these are held to nearly full double
  // precision instead of 2e-3.
  EXPECT_DOUBLE_EQ(kiv::transform::t_quantile(0.05, 1), 1 / std::tan(0.025 * M_PI));
  EXPECT_DOUBLE_EQ(kiv::transform::t_quantile(0.05, 2), std::sqrt(2 / (0.05 * 1.95) - 2));
  // p clamped away from 0 and 1: finite answers.
  EXPECT_TRUE(std::isfinite(kiv::transform::t_quantile(0, 7)));
  EXPECT_TRUE(std::isfinite(kiv::transform::t_quantile(1, 7)));
}

TEST(TQuantile, NormalQuantileAcrossItsRegions) {
  // Here p is the lower tail alone: 0.975 gives the 1.96 that a two-tailed 0.05 would.
  const struct {
    double p, z;
  } cases[] = {{0.5, 0}, {0.975, 1.959964}, {0.01, -2.326348}, {0.99, 2.326348}, {0.001, -3.090232}};
  for (const auto& c : cases) EXPECT_NEAR(kiv::transform::normal_quantile(c.p), c.z, 1e-6) << c.p;
}

TEST(Intervals, ConfidenceAndDeviation) {
  using kiv::transform::Interval;
  const double t1 = 1 / std::tan(0.025 * M_PI);
  // The mean is 2 and the sample deviation sqrt(2); divided by sqrt(n), also sqrt(2), the standard
  // error is 1, so the half-width is t1 itself.
  const Interval two = kiv::transform::confidence_interval(0.95, Nums{1, 3});
  expect_nums({two.lower, two.upper, two.center}, {2 - t1, 2 + t1, 2}, "confidence", 1e-12);
  // A single value leaves no degrees of freedom, so the interval closes onto it.
  EXPECT_EQ(kiv::transform::confidence_interval(0.95, Nums{4}), (Interval{.lower = 4, .upper = 4, .center = 4}));
  // The deviation divides by n - 1: the squares sum to 2, giving sqrt(2), where dividing by n
  // would give 1.
  const Interval dev = kiv::transform::deviation_interval(2, Nums{1, 3});
  expect_nums({dev.lower, dev.upper, dev.center}, {2 - 2 * std::sqrt(2.0), 2 + 2 * std::sqrt(2.0), 2}, "dev", 1e-12);
  for (auto fn : {kiv::transform::confidence_interval, kiv::transform::deviation_interval}) {
    const Interval none = fn(0.95, Nums{});
    expect_nums({none.lower, none.upper, none.center}, {kNaN, kNaN, kNaN});
    const Interval with_nan = fn(0.95, Nums{1, kNaN, 3});  // values used as they are
    expect_nums({with_nan.center}, {kNaN});
  }
}

}  // namespace stats_test
