/*
 * Reduces a group of values to summary numbers: aggregates, quantiles, ranges, box statistics and
 * intervals around a mean. The order-based results first drop non-finite values and sort, then
 * read positions through quantile_sorted, which relies on that order; the sort cost goes to an
 * optional tally. The confidence interval takes its width from t_quantile, which in turn leans on
 * normal_quantile. Empty input gives NaN results, except from extremes, and the two intervals use
 * their values unfiltered, so a NaN there spreads to the result.
 */
#include "transform/stats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kiv::transform {

namespace stats {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Moves the finite values to the front, in order; returns how many.
std::size_t keep_finite(std::span<double> values) {
  std::size_t n = 0;
  for (double v : values) {
    // n never passes the element being read, so writing in place loses nothing unread. What lies
    // past the returned count is leftover and must be ignored.
    if (std::isfinite(v)) values[n++] = v;
  }
  return n;
}

void sort_counted(std::span<double> values, work::Tally* sorts) {
  if (sorts) sorts->add(work::sort_steps(values.size()));
  std::sort(values.begin(), values.end());
}

std::vector<double> sorted_finite(std::span<const double> values, work::Tally* sorts) {
  std::vector<double> out;
  out.reserve(values.size());
  for (double v : values) {
    if (std::isfinite(v)) out.push_back(v);
  }
  sort_counted(out, sorts);
  return out;
}

double mean_of(std::span<const double> values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

// Needs at least two values, because it divides by n - 1; both interval functions return early for
// fewer.
double sample_variance(std::span<const double> values, double mean) {
  double ss = 0;
  for (double v : values) ss += (v - mean) * (v - mean);
  return ss / static_cast<double>(values.size() - 1);
}

}  // namespace
}  // namespace stats

// Transforms that are not aggregates give nullopt. The quantile's p is passed on as given, and
// quantile_sorted clamps it.
std::optional<AggFn> AggFn::of(ir::Transform t, const std::optional<ir::QuantileSpec>& quantile) {
  using T = ir::Transform;
  switch (t) {
    case T::Quantile: return AggFn{Kind::Quantile, quantile && quantile->p ? *quantile->p : 0.5};
    case T::Sum: return AggFn{Kind::Sum};
    case T::Mean: return AggFn{Kind::Mean};
    case T::Median: return AggFn{Kind::Median};
    case T::Max: return AggFn{Kind::Max};
    case T::Min: return AggFn{Kind::Min};
    default: return std::nullopt;
  }
}

// Takes a copy because the in-place version overwrites and reorders what it is given.
double AggFn::reduce(std::vector<double> values, work::Tally* sorts) const { return reduce_in_place(values, sorts); }

double AggFn::reduce_in_place(std::span<double> all, work::Tally* sorts) const {
  using namespace stats;
  const std::span<double> v = all.first(keep_finite(all));
  if (v.empty()) return kNaN;
  switch (kind) {
    case Kind::Sum:
    case Kind::Mean: {
      // Starting from the first value instead of 0 keeps the sign of a sum made only of negative
      // zeros.
      double sum = v[0];
      for (std::size_t i = 1; i < v.size(); ++i) sum += v[i];
      return kind == Kind::Sum ? sum : sum / static_cast<double>(v.size());
    }
    case Kind::Median: {
      sort_counted(v, sorts);
      const std::size_t n = v.size();
      // For an even count the two middle values are averaged: 1, 2, 4, 10 gives (2 + 4) * 0.5 = 3.
      return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5;
    }
    case Kind::Max: return *std::max_element(v.begin(), v.end());
    case Kind::Min: return *std::min_element(v.begin(), v.end());
    case Kind::Quantile:
      sort_counted(v, sorts);
      return quantile_sorted(v, p);
  }
  return kNaN;
}

double quantile_sorted(std::span<const double> v, double p) {
  // A NaN p would pass through the clamp and reach the integer cast, so it is turned away here.
  if (v.empty() || std::isnan(p)) return stats::kNaN;
  if (v.size() == 1) return v[0];
  const double h = std::clamp(p, 0.0, 1.0) * static_cast<double>(v.size() - 1);
  const double f = std::floor(h);
  const auto i = static_cast<std::size_t>(f);
  // Interpolates between neighbours: for 10, 20, 40, 80 and p = 0.4, h is 1.2 and the result 20 +
  // 20 * 0.2 = 24. At p = 1 there is no upper neighbour and the last value is returned.
  if (i + 1 < v.size()) return v[i] + (v[i + 1] - v[i]) * (h - f);
  return v[i];
}

// Skips only NaN, so infinities count. With nothing to compare, the result is (infinity,
// -infinity), a pair whose low exceeds its high.
std::pair<double, double> extremes(std::span<const double> values) {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (double v : values) {
    if (std::isnan(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {lo, hi};
}

std::pair<double, double> range_pair(std::span<const double> values, const std::optional<ir::RangeSpec>& range,
                                     work::Tally* sorts) {
  using namespace stats;
  const double low = range && range->low ? *range->low : 0.0;
  const double high = range && range->high ? *range->high : 1.0;
  // The full range needs no sort, but it also keeps infinities, which the quantile path below
  // drops.
  if (low == 0.0 && high == 1.0) return extremes(values);
  const std::vector<double> s = sorted_finite(values, sorts);
  if (s.empty()) return {kNaN, kNaN};
  return {quantile_sorted(s, low), quantile_sorted(s, high)};
}

BoxStats box_stat(std::span<const double> values, bool tukey, work::Tally* sorts) {
  using namespace stats;
  const std::vector<double> s = sorted_finite(values, sorts);
  if (s.empty()) return BoxStats{.lower_whisker = kNaN, .upper_whisker = kNaN, .q1 = kNaN,
                                 .median = kNaN, .q3 = kNaN, .outliers = {}};
  BoxStats out{.lower_whisker = s.front(), .upper_whisker = s.back(), .q1 = quantile_sorted(s, 0.25),
               .median = quantile_sorted(s, 0.5), .q3 = quantile_sorted(s, 0.75), .outliers = {}};
  // Without the Tukey rule the whiskers stay at the least and greatest values and there are no
  // outliers.
  if (s.size() == 1 || !tukey) return out;
  // For 1, 2, 3, 4, 20 the quartiles are 2 and 4, so the fences are -1 and 7, the whiskers end at
  // 1 and 4, and 20 is an outlier.
  const double iqr = out.q3 - out.q1;
  const double lo = out.q1 - 1.5 * iqr;
  const double hi = out.q3 + 1.5 * iqr;
  // The fences lie beyond the quartiles, so both searches find a value; the
  // checks only guard against quartiles that overflowed to infinity.
  if (auto it = std::lower_bound(s.begin(), s.end(), lo); it != s.end()) out.lower_whisker = *it;
  if (auto it = std::upper_bound(s.begin(), s.end(), hi); it != s.begin()) out.upper_whisker = *(it - 1);
  for (double v : s) {
    // A value exactly on a fence is no outlier and can be the whisker's end, matching the two
    // searches above.
    if (v < lo || v > hi) out.outliers.push_back(v);
  }
  return out;
}

Interval confidence_interval(double level, std::span<const double> values) {
  using namespace stats;
  if (values.empty()) return {.lower = kNaN, .upper = kNaN, .center = kNaN};
  const double m = mean_of(values);
  if (values.size() == 1) return {.lower = m, .upper = m, .center = m};
  const double n = static_cast<double>(values.size());
  // t_quantile expects the probability of both tails together, hence 1 - level. For 1, 2, 3 at
  // level 0.95, t is about 4.303 with 2 degrees of freedom and the half width about 2.48.
  const double half = t_quantile(1.0 - level, n - 1.0) * std::sqrt(sample_variance(values, m) / n);
  return {.lower = m - half, .upper = m + half, .center = m};
}

Interval deviation_interval(double multiplier, std::span<const double> values) {
  using namespace stats;
  if (values.empty()) return {.lower = kNaN, .upper = kNaN, .center = kNaN};
  const double m = mean_of(values);
  if (values.size() == 1) return {.lower = m, .upper = m, .center = m};
  const double sd = std::sqrt(sample_variance(values, m));
  // Unlike the confidence interval, this is not divided by the root of n: 1, 2, 3 with multiplier
  // 2 gives 0 to 4.
  return {.lower = m - multiplier * sd, .upper = m + multiplier * sd, .center = m};
}

double normal_quantile(double p) {
  static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                                 1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                 6.680131188771972e+01,  -1.328068155288572e+01};
  static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                 -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                 3.754408661907416e+00};
  constexpr double kLow = 0.02425;
  constexpr double kHigh = 1 - kLow;
  // Keeps the logarithms below away from zero, so p of 0 or 1 gives a large finite result.
  p = std::clamp(p, 1e-12, 0.999999999999);
  // Gives the negative quantile of the lower tail; the upper tail mirrors it by passing 1 - p and
  // negating.
  auto tail = [&](double q) {
    return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
           ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  };
  if (p < kLow) return tail(std::sqrt(-2 * std::log(p)));
  if (p <= kHigh) {
    const double q = p - 0.5;
    const double r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  }
  return -tail(std::sqrt(-2 * std::log(1 - p)));
}

// Returns the t that |T| exceeds with probability p, for d degrees of freedom. One and two degrees
// have closed forms; above that a series approximation is used.
double t_quantile(double p, double d) {
  constexpr double pi = std::numbers::pi;
  p = std::clamp(p, 1e-12, 0.999999999999);
  if (d <= 1) return 1 / std::tan(p * pi / 2);
  if (std::fabs(d - 2) < 1e-9) return std::sqrt(2 / (p * (2 - p)) - 2);
  const double a = 1 / (d - 0.5);
  const double b = 48 / (a * a);
  double c = ((20700 * a / b - 98) * a - 16) * a + 96.36;
  const double e = ((94.5 / (b + c) - 3) / b + 1) * std::sqrt(a * pi / 2) * d;
  double y = std::pow(e * p, 2 / d);
  // A small y means a far tail, which has its own expansion; otherwise the normal quantile is
  // corrected for d.
  if (y <= 0.05 + a) {
    y = ((1 / (((d + 6) / (d * y) - 0.089 * e - 0.822) * (d + 2) * 3) + 0.5 / (d + 4)) * y - 1) * (d + 1) / (d + 2) +
        1 / y;
  } else {
    // Half of p, since p covers both tails. x is negative here, but squaring y below removes the
    // sign.
    const double x = normal_quantile(p / 2);
    const double x2 = x * x;
    if (d < 5) c += 0.3 * (d - 4.5) * (x + 0.6);
    c = (((0.05 * e * x - 5) * x - 7) * x - 2) * x + b + c;
    y = (((((0.4 * x2 + 6.3) * x2 + 36) * x2 + 94.5) / c - x2 - 3) / b + 1) * x;
    y = a * y * y;
    // For small y, exp(y) - 1 would lose digits to cancellation, so the first two series terms
    // stand in for it.
    y = y > 0.002 ? std::exp(y) - 1 : y + y * y / 2;
  }
  // y holds t squared over d at this point.
  return std::sqrt(d * y);
}

}  // namespace kiv::transform
