#include "render/ticks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "values/num.h"
#include "values/time.h"

namespace ticks_test {

using namespace kiv::render::ticks;

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Moment of a UTC date and time of day.
double at(std::int64_t y, std::int64_t m, std::int64_t d, double seconds = 0) {
  return static_cast<double>(kiv::time::days_from_civil(y, m, d)) * 86400.0 + seconds;
}

void expect_values(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9 * (1 + std::fabs(want[i]))) << i;
}

void expect_well_formed(const TickSpec& t) {
  EXPECT_EQ(t.values.size(), t.labels.size());
  for (double v : t.values) EXPECT_FALSE(std::isnan(v));
}

// --- Linear ticks -------------------------------------------------------------

TEST(NiceTicks, QuotedRanges) {
  struct Case {
    double lo, hi;
    std::uint64_t count;
    std::optional<std::pair<double, double>> within;
    double step;
    std::vector<double> values;
    std::optional<Widening> widening;
  };
  std::vector<double> to_1000;
  for (int i = 0; i <= 20; ++i) to_1000.push_back(50.0 * i);
  std::vector<double> to_100;
  for (int i = 0; i <= 10; ++i) to_100.push_back(10.0 * i);
  const Case cases[] = {
      {0, 10, 5, std::nullopt, 2, {0, 2, 4, 6, 8, 10}, std::nullopt},
      {0, 100, 11, std::nullopt, 10, to_100, std::nullopt},
      {0, 1000, 101, std::pair{0.0, 1000.0}, 50, to_1000, Widening{"a tick every 10", "a tick every 50"}},
      // Counts 0, 1 and 2 divide the nice range once.
      {0, 7, 2, std::nullopt, 10, {0, 10}, std::nullopt},
      {0, 7, 0, std::nullopt, 10, {0, 10}, std::nullopt},
      {-1, 1, 5, std::nullopt, 0.5, {-1, -0.5, 0, 0.5, 1}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " count " << c.count);
    const TickSpec t = nice_ticks_within(c.lo, c.hi, c.count, c.within);
    EXPECT_DOUBLE_EQ(t.step, c.step);
    expect_values(t.values, c.values);
    EXPECT_EQ(t.widening, c.widening);
    expect_well_formed(t);
  }
}

TEST(NiceTicks, LabelsFollowTheStep) {
  const TickSpec big = nice_ticks_within(0, 1e6, 5, std::nullopt);
  EXPECT_EQ(big.step, 200000);
  EXPECT_EQ(big.labels, (std::vector<std::string>{"0", "200K", "400K", "600K", "800K", "1000K"}));
  const TickSpec small = nice_ticks_within(-0.3, 0.3, 11, std::nullopt);
  EXPECT_DOUBLE_EQ(small.step, 0.1);
  // The running sum passes near zero from below: the label must not read "-0.0".
  EXPECT_EQ(small.labels, (std::vector<std::string>{"-0.3", "-0.2", "-0.1", "0.0", "0.1", "0.2", "0.3"}));
}

TEST(NiceTicks, EqualEndsGiveTheWholeNumbersAround) {
  for (std::uint64_t count : {0u, 5u, 100u}) {
    const TickSpec t = nice_ticks_within(3, 3, count, std::pair{0.0, 1.0});
    EXPECT_EQ(t.values, (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(t.labels, (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(t.step, 1);
    EXPECT_FALSE(t.widening);
  }
  // Whole numbers rounded ties to even.
  EXPECT_EQ(nice_ticks_within(0.5, 0.5, 5, std::nullopt).labels, (std::vector<std::string>{"0", "0", "2"}));
}

TEST(NiceTicks, NonFiniteEndsGiveNoTicksAndNoNote) {
  const std::pair<double, double> ends[] = {{kNan, 1}, {0, kNan}, {0, kInf}, {-kInf, 0}, {-1e308, 1e308}};
  for (auto [lo, hi] : ends) {
    const TickSpec t = nice_ticks_within(lo, hi, 5, std::pair{lo, hi});
    expect_well_formed(t);
    EXPECT_TRUE(t.values.empty()) << lo << ".." << hi;
    EXPECT_FALSE(t.widening);
  }
}

TEST(NiceTicks, ValueCapAndWideningBound) {
  // The window keeps only a sliver of the range inside: no widening, but the
  // list stops at 28 values.
  const TickSpec t = nice_ticks_within(0, 1000, 101, std::pair{0.0, 5.0});
  EXPECT_EQ(t.step, 10);
  EXPECT_EQ(t.values.size(), 28u);
  EXPECT_FALSE(t.widening);
  // A NaN window end makes the tolerance NaN too: both sides fall back to
  // the range's own ends, and the step is widened as over the whole range.
  const TickSpec n = nice_ticks_within(0, 1000, 101, std::pair{kNan, 1000.0});
  EXPECT_EQ(n.step, 50);
  // Extreme ratios: tiny step over a huge offset, steps near the largest doubles.
  for (auto [lo, hi, count] : {std::tuple{1e17, 1e17 + 1000, 101}, {0.0, 1e-11, 1000}, {1e300, 1.7e308, 5}}) {
    const TickSpec x = nice_ticks_within(lo, hi, count, std::pair{lo, hi});
    expect_well_formed(x);
    EXPECT_LE(x.values.size(), 28u);
  }
}

TEST(TicksAt, StepIsTheSmallestRealGap) {
  EXPECT_EQ(ticks_at(std::vector<double>{1, 1, 4}).step, 3);
  EXPECT_EQ(ticks_at(std::vector<double>{5}).step, 1);
  EXPECT_EQ(ticks_at(std::vector<double>{}).step, 1);
  EXPECT_EQ(ticks_at(std::vector<double>{2, 2}).step, 1);
  const TickSpec t = ticks_at(std::vector<double>{0, 1500, 3000, kNan});
  EXPECT_EQ(t.step, 1500);
  EXPECT_EQ(t.labels.size(), 4u);
  EXPECT_EQ(ticks_at(std::vector<double>{3, 1, 2}).values, (std::vector<double>{3, 1, 2}));
}

// Labels are written for the step; when any of them misses its value by more
// than a twentieth of the step, the whole list gets one decimal more (of the
// thousand or million in those forms), at most six, and a zero tick written
// "0" keeps it.
TEST(TicksAt, OneDecimalMoreWhenALabelMissesItsValue) {
  const struct {
    std::vector<double> values;
    std::vector<std::string> labels;
  } cases[] = {
      {{0.5, 1.5, 2.5}, {"0.5", "1.5", "2.5"}},                   // bin centres, step 1
      {{1, 2, 3.5}, {"1.0", "2.0", "3.5"}},                       // one off the step: all get the decimal
      {{2.5, 7.5, 12.5}, {"2.5", "7.5", "12.5"}},                 // step 5
      {{12.5, 37.5, 62.5, 87.5}, {"12", "38", "62", "88"}},       // step 25: half a unit is within a twentieth
      {{0.25, 0.5, 0.75}, {"0.25", "0.50", "0.75"}},              // step 0.25: two decimals
      {{500, 1500, 2500}, {"0.5K", "1.5K", "2.5K"}},              // one decimal of the thousand
      {{1500, 3000, 4500}, {"1.5K", "3.0K", "4.5K"}},             // "2K" under 1500 would misstate it
      {{0, 1500, 3000}, {"0", "1.5K", "3.0K"}},                   // the zero tick stays "0"
      {{0, 1, 2.5}, {"0", "1.0", "2.5"}},
      {{500000, 3500000}, {"0.5M", "3.5M"}},                      // one decimal of the million
      {{-1.5, 0, 1.5}, {"-1.5", "0", "1.5"}},
      {{1.0 / 3, 4.0 / 3}, {"0.3", "1.3"}},                       // one more, not as many as the value has
      {{0.000025, 0.000075}, {"0.000025", "0.000075"}},           // five decimals to the cap of six
      {{0.0000005, 0.0000015}, {"0.000000", "0.000002"}},         // the step already has six
      {{0, 0.25, 0.5}, {"0.00", "0.25", "0.50"}},                 // a zero written "0.0" gets the decimal too
      {{10, 20.4, 30}, {"10", "20", "30"}},                       // 0.4 off under a step of 9.6: within
      {{10, 20.5, 30}, {"10.0", "20.5", "30.0"}},                 // 0.5 off under a step of 9.5: beyond
      {{-1, 0, 1.05}, {"-1", "0", "1"}},                          // a twentieth exactly is not beyond
      {{0, 1, 2, 3}, {"0", "1", "2", "3"}},                       // on the step: unchanged
  };
  for (const auto& c : cases) {
    const TickSpec t = ticks_at(c.values);
    EXPECT_EQ(t.labels, c.labels) << c.labels.front();
    EXPECT_EQ(t.values.size(), t.labels.size());
  }
}

// The step's own labels are those of the label function.
TEST(TicksAt, LabelsOnTheStepAreThoseOfTheLabelFunction) {
  for (const std::vector<double>& values :
       {std::vector<double>{0, 2000, 4000}, {-0.3, -0.1, 0.1}, {1e6, 3e6}, {7, 8, 9}}) {
    const TickSpec t = ticks_at(values);
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(t.labels[i], format_tick(values[i], t.step));
  }
}

// --- Logarithmic ticks --------------------------------------------------------

TEST(LogTicks, Ladders) {
  const TickSpec t = log_ticks(0, 2, 10);
  expect_values(t.values, {0, std::log10(2), std::log10(5), 1, 1 + std::log10(2), 1 + std::log10(5), 2});
  EXPECT_EQ(t.labels, (std::vector<std::string>{"1", "2", "5", "10", "20", "50", "100"}));
  EXPECT_EQ(t.step, 1);
  EXPECT_FALSE(t.widening);
  expect_values(log_ticks(0, 20, 10).values, {0, 3, 6, 9, 12, 15, 18, 20});
  // Base 2 never takes the 1-2-5 ladder.
  expect_values(log_ticks(0, 2, 2).values, {0, 1, 2});
  // Fractional ends widen to whole exponents; a non-finite end falls back.
  expect_values(log_ticks(0.4, 1.2, 2).values, {0, 1, 2});
  expect_values(log_ticks(kNan, kNan, 2).values, {0, 1});
  expect_values(log_ticks(3, 3, 2).values, {3, 4});
}

TEST(LogTicks, HugeExponentsStayBounded) {
  for (auto [lo, hi] : {std::pair{-1e300, 1e300}, {1e300, 1e300}, {-kInf, kInf}, {1e18, 1e18 + 5e3}}) {
    const TickSpec t = log_ticks(lo, hi, 1.5);
    expect_well_formed(t);
    EXPECT_LE(t.values.size(), 65u);
    const TickSpec c = log_ticks_counted(lo, hi, 1.5, 5, lo, hi);
    expect_well_formed(c);
  }
}

TEST(LogTicksCounted, PicksAndNotes) {
  const TickSpec t = log_ticks_counted(0, 6, 10, 7, 0, 6);
  expect_values(t.values, {0, 1, 2, 3, 4, 5, 6});
  EXPECT_EQ(t.labels, (std::vector<std::string>{"1", "10", "100", "1K", "10K", "100K", "1M"}));
  EXPECT_FALSE(t.widening);

  // 40 powers of two asked with 40 ticks: 41 fit unlimited, the used stride
  // keeps fewer than 27 inside.
  const TickSpec w = log_ticks_counted(0, 40, 2, 40, 0, 40);
  ASSERT_TRUE(w.widening);
  EXPECT_EQ(w.widening->from, "a tick at each power of 2");
  EXPECT_EQ(w.widening->to, "a tick every 2 powers of 2");
  expect_values({w.values.front(), w.values.back()}, {0, 40});
  EXPECT_EQ(w.values.size(), 21u);

  // Base 10 over two decades with many ticks asked: 1-2-5 wins.
  const TickSpec f = log_ticks_counted(0, 2, 10, 7, 0, 2);
  EXPECT_EQ(f.values.size(), 7u);
  // A stride's values run from below a to past b, both ends included.
  expect_values(log_ticks_counted(2, 7, 2, 2, 2, 7).values, {0, 3, 6, 9});
  // Nothing counts above 1: the uncounted ladder.
  EXPECT_EQ(log_ticks_counted(0, 1, 2, 5, 5, 6), log_ticks(0, 1, 2));
}

// The counted log ticks as the rule reads: every candidate's values listed
// and counted one by one.
TickSpec listed_log_ticks_counted(double lo, double hi, double base, std::uint64_t count, double low, double high) {
  const double a = std::isfinite(lo) ? std::floor(lo) : 0.0;
  const double b = std::isfinite(hi) && std::ceil(hi) > a ? std::ceil(hi) : a + 1.0;
  const auto m = std::max<std::int64_t>(static_cast<std::int64_t>(std::round(b - a)), 1);
  const double tol = std::fabs(high - low) * 1e-9;
  const auto inside = [&](double x) { return low - tol <= x && x <= high + tol; };
  const auto powers = [&](std::int64_t k) {
    const double kd = static_cast<double>(k);
    std::vector<double> v;
    for (double j = std::floor(a / kd); j <= std::ceil(b / kd); ++j) v.push_back(j * kd);
    return v;
  };
  std::vector<double> one_two_five;
  for (double j = a; j < b; ++j)
    for (double f : {1.0, 2.0, 5.0}) one_two_five.push_back(std::log10(f * std::pow(10.0, j)));
  one_two_five.push_back(b);
  std::vector<std::uint64_t> counts;
  for (std::int64_t k = m; k >= 1; --k) {
    const double kd = static_cast<double>(k);
    std::uint64_t n = 0;
    for (double j = std::floor(a / kd); j <= std::ceil(b / kd); ++j) n += inside(j * kd) ? 1 : 0;
    counts.push_back(n);
  }
  if (base == 10.0)
    counts.push_back(static_cast<std::uint64_t>(std::count_if(one_two_five.begin(), one_two_five.end(), inside)));
  const auto stride = [&](std::size_t i) {
    return static_cast<std::int64_t>(i) < m ? LogStride{LogStride::Powers{m - static_cast<std::int64_t>(i)}}
                                            : LogStride{LogStride::OneTwoFive{}};
  };
  const auto free = pick_counted(counts, count, false);
  const auto used = pick_counted(counts, count, true);
  if (!free || !used) return log_ticks(lo, hi, base);
  TickSpec out;
  out.values = static_cast<std::int64_t>(*used) < m ? powers(m - static_cast<std::int64_t>(*used)) : one_two_five;
  for (double v : out.values) out.labels.push_back(format_log_tick(std::pow(base, v), base, v));
  if (*free != *used) out.widening = Widening{phrase(stride(*free), base), phrase(stride(*used), base)};
  return out;
}

// A pseudo-random number in 0..span, the same on every run.
struct Scatter {
  std::uint64_t state;
  double operator()(double span) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0 * span;
  }
};

// Far from exponent 0 a counted log axis still gets the stride the rule
// picks: y from 1e100 to 1e300 on base 1.001, padded a twentieth each way as
// the axis pads it, gives five ticks, every 119,026th power, where every
// stride once went uncounted.
TEST(LogTicksCounted, FarFromExponentZeroTheCountHolds) {
  const double lo = std::log(1e100) / std::log(1.001);
  const double hi = std::log(1e300) / std::log(1.001);
  const double pad = 0.05 * (hi - lo);
  const TickSpec t = log_ticks_counted(lo, hi, 1.001, 5, lo - pad, hi + pad);
  // The stride's values run from below the range; the axis keeps the five
  // within it.
  expect_values(t.values, {119026, 238052, 357078, 476104, 595130, 714156});
  EXPECT_LT(t.values.front(), lo - pad);
  EXPECT_FALSE(t.widening);
  EXPECT_EQ(t, listed_log_ticks_counted(lo, hi, 1.001, 5, lo - pad, hi + pad));

  // Ranges of the same kind: y between two powers of ten on base 1.001,
  // anywhere from 1e-300 to 1e300, and the same ranges below exponent 0.
  Scatter next{47};
  for (int i = 0; i < 24; ++i) {
    const double p = std::round(next(560)) - 280;
    const double q = p + 1 + std::round(next(std::min(120.0, 299 - p)));
    const auto count = static_cast<std::uint64_t>(2 + next(12));
    const double sign = i % 2 == 0 ? 1.0 : -1.0;
    const double l = sign * std::log(std::pow(10.0, sign > 0 ? p : q)) / std::log(1.001);
    const double h = sign * std::log(std::pow(10.0, sign > 0 ? q : p)) / std::log(1.001);
    const double w = 0.05 * (h - l);
    ASSERT_EQ(log_ticks_counted(l, h, 1.001, count, l - w, h + w),
              listed_log_ticks_counted(l, h, 1.001, count, l - w, h + w))
        << "1e" << p << " to 1e" << q << (sign > 0 ? "" : ", inverted") << ", count " << count;
  }
}

// Small ranges far out, over short and long spans, windows wider and
// narrower than the range, any count: the same as listing every stride.
TEST(LogTicksCounted, FarRangesMatchTheListing) {
  Scatter next{2024};
  const double offsets[] = {1e3, -1e3, 4e4, -7e4, 1e6, -3e6, 2.5e7, -1e8};
  const double bases[] = {1.2, 2.0, 10.0};
  for (int i = 0; i < 400; ++i) {
    const double lo = offsets[i % 8] + next(1000);
    const double hi = lo + 0.5 + next(i % 5 == 0 ? 6000 : 300);
    const double span = hi - lo;
    const double low = lo + next(0.4 * span) - 0.2 * span;
    const double high = hi + next(0.4 * span) - 0.2 * span;
    const std::uint64_t count = i % 7 == 0 ? static_cast<std::uint64_t>(next(5000)) : static_cast<std::uint64_t>(next(40));
    const double base = bases[i % 3];
    ASSERT_EQ(log_ticks_counted(lo, hi, base, count, low, high), listed_log_ticks_counted(lo, hi, base, count, low, high))
        << lo << ".." << hi << " window " << low << ".." << high << " base " << base << " count " << count;
  }
}

// A counted log axis over more powers than the old ceiling still honours
// its count, and the strides it skips never change the pick.
TEST(LogTicksCounted, WideSpansKeepTheirCount) {
  const double top = std::log(1e30) / std::log(1.001);  // y from 1 to 1e30, base 1.001
  const TickSpec wide = log_ticks_counted(0, top, 1.001, 3, 0, top);
  EXPECT_EQ(wide, listed_log_ticks_counted(0, top, 1.001, 3, 0, top));
  const double tol = top * 1e-9;
  EXPECT_EQ(std::count_if(wide.values.begin(), wide.values.end(),
                          [&](double v) { return -tol <= v && v <= top + tol; }),
            3);
  const struct {
    double lo, hi, base;
    std::uint64_t count;
    double low, high;
  } cases[] = {
      {0, top, 1.001, 12, 0, top},       {0, top, 1.001, 40, 0, top},    {0, top, 1.001, 1000, -5, top + 5},
      {0, 6, 10, 7, 0, 6},               {0, 40, 2, 40, 0, 40},          {0, 2, 10, 7, 0, 2},
      {2, 7, 2, 2, 2, 7},                {0, 1, 2, 5, 5, 6},             {-3.5, 97.2, 1.5, 6, -4, 98},
      {0, 300, 1.1, 25, 10, 250},        {0, 300, 1.1, 0, 0, 300},       {0, 300, 1.1, 27, 0, 300},
      {1000, 1500, 1.01, 4, 1100, 1300}, {0, 12, 10, 3, -1, 13},         {5, 5, 2, 3, 5, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(log_ticks_counted(c.lo, c.hi, c.base, c.count, c.low, c.high),
              listed_log_ticks_counted(c.lo, c.hi, c.base, c.count, c.low, c.high))
        << c.lo << ".." << c.hi << " base " << c.base << " count " << c.count;
  // Any range, any count: the same as listing every stride.
  Scatter next{12345};
  for (int i = 0; i < 300; ++i) {
    const double lo = next(400) - 200;
    const double hi = lo + next(300);
    const double low = lo - next(20) + 10;
    const double high = hi + next(20) - 10;
    const auto count = static_cast<std::uint64_t>(next(40));
    ASSERT_EQ(log_ticks_counted(lo, hi, 1.2, count, low, high), listed_log_ticks_counted(lo, hi, 1.2, count, low, high))
        << lo << ".." << hi << " window " << low << ".." << high << " count " << count;
  }
  // A span no listing could hold stays bounded and counted.
  const TickSpec huge = log_ticks_counted(0, 1e15, 1.0 + 1e-12, 3, 0, 1e15);
  expect_well_formed(huge);
  EXPECT_LE(huge.values.size(), 10u);
  // Within the counted range and its tolerance of a billionth of it.
  EXPECT_EQ(std::count_if(huge.values.begin(), huge.values.end(), [](double v) { return -1e6 <= v && v <= 1e15 + 1e6; }),
            3);
}

TEST(LogStride, Phrases) {
  EXPECT_EQ(phrase(LogStride{LogStride::Powers{1}}, std::exp(1.0)), "a tick at each power of e");
  EXPECT_EQ(phrase(LogStride{LogStride::Powers{2}}, 2), "a tick every 2 powers of 2");
  EXPECT_EQ(phrase(LogStride{LogStride::Powers{3}}, 1.5), "a tick every 3 powers of 1.5");
  EXPECT_EQ(phrase(LogStride{LogStride::Powers{1}}, 1.23456), "a tick at each power of 1.235");
  EXPECT_EQ(phrase(LogStride{LogStride::OneTwoFive{}}, 10), "ticks at 1, 2 and 5 times each power of 10");
}

TEST(PickCounted, Rules) {
  struct Case {
    std::vector<std::uint64_t> counts;
    std::uint64_t requested;
    bool limit;
    std::optional<std::size_t> want;
  };
  const Case cases[] = {
      {{2, 2, 3, 4, 7, 19}, 7, false, 4},
      {{2, 2, 3, 4, 7, 19}, 7, true, 4},
      {{1, 0, 1}, 5, false, std::nullopt},
      {{}, 5, false, std::nullopt},
      {{4, 6}, 5, false, 1},        // equal distance: the larger count
      {{6, 4, 6}, 5, false, 0},     // equal count: the earlier
      {{30, 101}, 100, false, 1},
      {{30, 101}, 100, true, std::nullopt},
      {{26, 27}, 100, true, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(pick_counted(c.counts, c.requested, c.limit), c.want);
}

// --- Calendar ticks -----------------------------------------------------------

TEST(TimeTicks, LadderChoice) {
  struct Case {
    bool with_time;
    double span;
    TimeInterval want;
  };
  const Case cases[] = {
      {false, 604800, {CalendarUnit::Days, 1}},
      {false, 8 * 86400.0, {CalendarUnit::Days, 2}},
      {true, 7200, {CalendarUnit::Minutes, 30}},
      {true, 7, {CalendarUnit::Seconds, 1}},
      {false, 7, {CalendarUnit::Days, 1}},
      {false, 40 * 31556952.0, {CalendarUnit::Years, 10}},
  };
  const double base = at(2021, 3, 1);
  for (const auto& c : cases) {
    const TickSpec t = time_ticks(c.with_time, base, base + c.span);
    EXPECT_EQ(t.values, time_tick_values(c.want, base, base + c.span)) << c.span;
    expect_well_formed(t);
  }
  // One moment with time of day covers the two hours around it.
  const double noon = at(2021, 3, 1, 43200);
  const TickSpec one = time_ticks(true, noon, noon);
  EXPECT_EQ(one.values.front(), noon - 3600);
  EXPECT_EQ(one.values.back(), noon + 3600);
  EXPECT_EQ(one.step, 1800);
  EXPECT_EQ(one.labels.front(), "11:00");
}

TEST(TimeTickValues, CalendarAlignment) {
  const double lo = at(2021, 3, 10, 5000);
  const auto weeks = time_tick_values({CalendarUnit::Days, 7}, lo, lo + 30 * 86400.0);
  EXPECT_EQ(weeks.front(), at(2021, 3, 8));  // a Monday
  EXPECT_LE(weeks.front(), lo);
  EXPECT_EQ(weeks[1] - weeks[0], 7 * 86400.0);
  EXPECT_EQ(time_tick_values({CalendarUnit::Days, 14}, lo, lo).front(), at(2021, 3, 8));
  EXPECT_EQ(time_tick_values({CalendarUnit::Months, 3}, lo, lo + 200 * 86400.0),
            (std::vector<double>{at(2021, 1, 1), at(2021, 4, 1), at(2021, 7, 1), at(2021, 10, 1)}));
  EXPECT_EQ(time_tick_values({CalendarUnit::Years, 5}, lo, lo).front(), at(2020, 1, 1));
  // Negative years align by floor division.
  EXPECT_EQ(time_tick_values({CalendarUnit::Years, 5}, at(-3, 6, 1), at(-3, 6, 1)).front(), at(-5, 1, 1));
  EXPECT_EQ(time_tick_values({CalendarUnit::Hours, 6}, lo, lo + 1).front(), at(2021, 3, 10));
  // Wide ranges stop at 41 instants.
  EXPECT_EQ(time_tick_values({CalendarUnit::Seconds, 1}, 0, 1e6).size(), 41u);
  // Non-finite and far-out ends stay bounded.
  for (auto [lo2, hi2] : {std::pair{kNan, kNan}, {-kInf, kInf}, {1e300, 1e301}, {-1e300, 0.0}})
    for (auto unit : {CalendarUnit::Years, CalendarUnit::Months, CalendarUnit::Days, CalendarUnit::Seconds})
      EXPECT_LE(time_tick_values({unit, 1000000000000000000}, lo2, hi2).size(), 41u);
}

TEST(TimeTicksCounted, PicksAndNotes) {
  const double lo = at(2020, 1, 1);
  const double hi = at(2020, 12, 31);
  // About 12 ticks over a year: months.
  const TickSpec months = time_ticks_counted(false, 12, lo, hi, lo, hi);
  EXPECT_EQ(months.values.size(), 13u);
  EXPECT_EQ(months.labels.front(), "Jan 2020");
  EXPECT_FALSE(months.widening);
  // A tick a day over a year asked: 366 fit without the limit; weeks are too
  // many as well, so fortnights are used and a note says so.
  const TickSpec days = time_ticks_counted(false, 366, lo, hi, lo, hi);
  ASSERT_TRUE(days.widening);
  EXPECT_EQ(days.widening->from, "a tick every day");
  EXPECT_EQ(days.widening->to, "a tick every 2 weeks");
  // Fortnights when about 26 fit.
  const TickSpec fortnights = time_ticks_counted(false, 26, lo, hi, lo, hi);
  EXPECT_EQ(fortnights.step, 14 * 86400.0);
  // Degenerate spans fall back to the uncounted ladder.
  EXPECT_EQ(time_ticks_counted(true, 5, lo, lo, lo, lo), time_ticks(true, lo, lo));
  EXPECT_EQ(time_ticks_counted(true, 5, lo, kInf, lo, kInf), time_ticks(true, lo, kInf));
  // Year candidates for a huge span stop before 64 bits overflow.
  const TickSpec far = time_ticks_counted(false, 5, -1e300, 1e300, -1e300, 1e300);
  expect_well_formed(far);
  EXPECT_LE(far.values.size(), 41u);
}

TEST(TimeTicks, EachTickReadsTheCalendarUnitItWasPlacedAt) {
  // Far from 1970 a tick's moment is the nearest double to the instant the
  // rule stepped to, often a little before it (1 January of year 3 × 10^12
  // lies between two doubles 16384 s apart); the label still reads the year,
  // month, day or time stepped to. Near 1970 the moment is exact and the two
  // agree.
  const double day = 86400.0;
  struct Case {
    const char* what;
    bool with_time;
    double lo, hi;
    std::vector<std::string> want;
  };
  const auto years = [](std::int64_t first, std::int64_t step, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(std::to_string(first + i * step));
    return out;
  };
  const std::string y20 = " 3168873852651";  // the year of 10^20 s
  const Case cases[] = {
      {"years past 2^53 s", false, 1e20, 3e20, years(3'000'000'000'000, 1'000'000'000'000, 8)},
      {"negative years past 2^53 s", false, -3e20, -1e20, years(-10'000'000'000'000, 1'000'000'000'000, 8)},
      {"years near the calendar's reach", false, 1e23, 3e23,
       years(3'000'000'000'000'000, 1'000'000'000'000'000, 8)},
      {"months past 2^53 s", false, 1e20, 1e20 + 200 * day,
       {"Feb" + y20, "Mar" + y20, "Apr" + y20, "May" + y20, "Jun" + y20, "Jul" + y20, "Aug" + y20, "Sep" + y20,
        "Oct" + y20}},
      {"days past 2^53 s", false, 1e20, 1e20 + 5 * day,
       {"Feb 22", "Feb 23", "Feb 24", "Feb 25", "Feb 26", "Feb 27", "Feb 28"}},
      {"hours past 2^53 s", true, 1e20, 1e20 + 65536, {"09:00", "12:00", "15:00", "18:00", "21:00"}},
      {"years", false, at(2001, 3, 1), at(2019, 6, 1), {"2000", "2005", "2010", "2015", "2020"}},
      {"negative years", false, at(-44, 3, 15), at(-1, 1, 1), {"-50", "-40", "-30", "-20", "-10", "0"}},
      {"months", false, at(2021, 1, 10), at(2021, 6, 20),
       {"Jan 2021", "Feb 2021", "Mar 2021", "Apr 2021", "May 2021", "Jun 2021", "Jul 2021"}},
      {"days over a leap day", false, at(2024, 2, 26), at(2024, 3, 2),
       {"Feb 26", "Feb 27", "Feb 28", "Feb 29", "Mar 1", "Mar 2"}},
      {"hours over midnight", true, at(2021, 3, 1, 20 * 3600.0), at(2021, 3, 2, 8 * 3600.0),
       {"18:00", "21:00", "Mar 2", "03:00", "06:00", "09:00"}},
  };
  for (const Case& c : cases) {
    const TickSpec t = time_ticks(c.with_time, c.lo, c.hi);
    EXPECT_EQ(t.labels, c.want) << c.what;
    expect_well_formed(t);
  }
}

TEST(TimeInterval, Phrases) {
  EXPECT_EQ(phrase(TimeInterval{CalendarUnit::Years, 1}), "a tick every year");
  EXPECT_EQ(phrase(TimeInterval{CalendarUnit::Days, 7}), "a tick every week");
  EXPECT_EQ(phrase(TimeInterval{CalendarUnit::Days, 14}), "a tick every 2 weeks");
  EXPECT_EQ(phrase(TimeInterval{CalendarUnit::Days, 2}), "a tick every 2 days");
  EXPECT_EQ(phrase(TimeInterval{CalendarUnit::Minutes, 15}), "a tick every 15 minutes");
  EXPECT_EQ(phrase(TimeInterval{CalendarUnit::Seconds, 1}), "a tick every second");
}

// --- Labels -------------------------------------------------------------------

TEST(FormatTick, Table) {
  struct Case {
    double value, step;
    const char* want;
  };
  const Case cases[] = {
      {2000, 1000, "2K"},       {2500000, 500000, "2500K"}, {3000000, 1000000, "3M"}, {0, 5000, "0"},
      {-4000, 2000, "-4K"},     {7, 1, "7"},                {0.3, 0.1, "0.3"},        {0.05, 0.05, "0.05"},
      {1e-7, 1e-7, "0.000000"}, {1500, 1500, "2K"},         {2.5, 1, "2"},            {0.125, 0.01, "0.12"},
      {0.5, 0.5, "0.5"},        {0.4, 0.2, "0.4"},          {-0.0, 1, "0"},           {-0.01, 0.1, "0.0"},
      {3, 0, "3.000000"},       {3, kNan, "3"},             {kNan, 1, "NaN"},         {kInf, 1, "inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_tick(c.value, c.step), c.want) << c.value << " step " << c.step;
}

TEST(ShortDecimal, Table) {
  EXPECT_EQ(short_decimal(2.5), "2.5");
  EXPECT_EQ(short_decimal(0.125), "0.125");
  EXPECT_EQ(short_decimal(1e-4), std::nullopt);
  EXPECT_EQ(short_decimal(0), "0");
  EXPECT_EQ(short_decimal(1024), "1024");
  EXPECT_EQ(short_decimal(kNan), std::nullopt);
  EXPECT_EQ(short_decimal(kInf), std::nullopt);
}

TEST(FormatLogTick, Table) {
  const double e = std::exp(1.0);
  struct Case {
    double base, exponent;
    const char* want;
  };
  const Case cases[] = {
      {10, 0, "1"},          {10, 1, "10"},         {10, 2, "100"},
      {10, 3, "1K"},         {10, 4, "10K"},        {10, 5, "100K"},
      {10, 6, "1M"},         {10, 9, "1B"},         {10, 12, "10\u00b9\u00b2"},
      {10, -4, "10\u207b\u2074"}, {10, -3, "0.001"}, {10, 12 + std::log10(2), "2\u00d710\u00b9\u00b2"},
      {10, std::log10(2e-5), "2\u00d710\u207b\u2075"}, {2, 10, "1024"}, {2, 30, "2\u00b3\u2070"},
      {2, -3, "0.125"},      {e, 2, "e\u00b2"},     {e, 0, "1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_log_tick(std::pow(c.base, c.exponent), c.base, c.exponent), c.want) << c.base << "^" << c.exponent;
}

TEST(PowerLabel, Forms) {
  EXPECT_EQ(power_label(std::exp(1.0), 1), "e");
  EXPECT_EQ(power_label(10, 0), "1");
  EXPECT_EQ(power_label(10, 1), "10");
  // The mantissa alone below the first power.
  EXPECT_EQ(power_label(10, std::log10(5)), "5");
  // No short mantissa: three decimals.
  EXPECT_EQ(power_label(10, 0.5), "3.162");
  EXPECT_EQ(power_label(1.5, 2), "1.5\u00b2");
  // Saturated exponents still write every digit.
  EXPECT_EQ(power_label(10, -1e300), "10\u207b\u2079\u00b2\u00b2\u00b3\u00b3\u2077\u00b2\u2070\u00b3\u2076\u2078\u2075\u2074\u2077\u2077\u2075\u2078\u2070\u2078");
  EXPECT_EQ(power_label(10, kNan), "1");
}

TEST(TimeTickLabel, Forms) {
  struct Case {
    double moment;
    CalendarUnit unit;
    const char* want;
  };
  const Case cases[] = {
      {43200, CalendarUnit::Hours, "12:00"},
      {86400, CalendarUnit::Hours, "Jan 2"},
      {86400 + 23400, CalendarUnit::Minutes, "06:30"},
      {0, CalendarUnit::Seconds, "00:00:00"},
      {15, CalendarUnit::Seconds, "00:00:15"},
      {0, CalendarUnit::Months, "Jan 1970"},
      {at(2021, 3, 5), CalendarUnit::Days, "Mar 5"},
      {at(2021, 7, 1), CalendarUnit::Years, "2021"},
      {at(-44, 3, 15), CalendarUnit::Years, "-44"},
      {-1, CalendarUnit::Seconds, "23:59:59"},
      // Far moments read their exact clock (the rounding of moment / 86400
      // and day × 86400 once gave 09:06:08 and 00:00 here).
      {1e20, CalendarUnit::Seconds, "09:46:40"},
      {1e20, CalendarUnit::Minutes, "09:46"},
      {6.621945329761088e+22, CalendarUnit::Seconds, "13:24:16"},
      {6.621945329761088e+22, CalendarUnit::Days, "Mar 5"},
      {kNan, CalendarUnit::Seconds, "00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(time_tick_label(c.moment, c.unit), c.want) << c.moment;
}

TEST(TimeTickLabel, MomentsPastTheCalendarReadAsSecondsInEveryUnit) {
  const std::string ten_to_300 = "1" + std::string(300, '0');
  const std::pair<double, std::string> cases[] = {
      {kiv::time::kCalendarReach, "790000000000000000000000"},
      {-1e300, "-" + ten_to_300},
      {1e300, ten_to_300},
      {kInf, ""},
      {-kInf, ""},
  };
  for (const auto& [moment, want] : cases)
    for (auto unit : {CalendarUnit::Years, CalendarUnit::Months, CalendarUnit::Days, CalendarUnit::Hours,
                      CalendarUnit::Minutes, CalendarUnit::Seconds}) {
      EXPECT_EQ(time_tick_label(moment, unit), want) << moment << " unit " << static_cast<int>(unit);
      EXPECT_EQ(time_tick_label(moment, unit), kiv::time::fmt_moment(moment, true)) << moment;
    }
}

TEST(AutoLabel, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"net_income", "Net Income"}, {"GDP_per_capita", "GDP Per Capita"}, {"a__b", "A  B"}, {"_x", " X"},
      {"", ""}, {"value", "Value"}, {"stra\u00dfe_\u00dfa", "Stra\u00dfe SSa"}, {"\u00e9t\u00e9", "\u00c9t\u00e9"},
      {"x_", "X "}, {"1st_place", "1st Place"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(auto_label(in), want) << in;
  EXPECT_EQ(auto_label("\xff_a"), "\xff A");  // not UTF-8: copied unchanged
}

TEST(FmtLabelNum, Table) {
  const std::pair<double, const char*> cases[] = {
      {3, "3"},     {2.5, "2.5"},    {1e15, "1000000000000000"}, {1e20, "100000000000000000000"},
      {0.0004, "0"}, {-0.0004, "0"}, {-0.0, "0"},                {-2.25, "-2.25"},
      {1.1004, "1.1"}, {kNan, ""},    {kInf, ""},                 {-kInf, ""},
  };
  for (auto [x, want] : cases) EXPECT_EQ(kiv::num::compact(x), want) << x;
}

}  // namespace ticks_test
