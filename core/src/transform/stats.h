#pragma once
// The statistics under the summaries: reductions, quantile ranges, box
// statistics, intervals around the mean and the Student t critical value.
// Every one drops what the statistic cannot use as it says, and a statistic
// over no values is NaN; none fails.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ir/mark.h"
#include "ir/params.h"
#include "work/meter.h"

namespace kiv::transform {

// The statistics that sort their values (median, quantiles, ranges between
// quantiles, box statistics) add each sort's steps to `sorts`, when given:
// a group's sort is the dearest part of its summary, and a text key's
// grouping charges only the rows it files.

// An aggregation kind. `p` is read by Quantile only.
struct AggFn {
  enum class Kind : std::uint8_t { Sum, Mean, Median, Max, Min, Quantile };
  Kind kind = Kind::Sum;
  double p = 0.5;

  // The aggregation of a transform kind (the quantile at the record's p,
  // 0.5 when unset); none for a kind that is not an aggregation.
  static std::optional<AggFn> of(ir::Transform t, const std::optional<ir::QuantileSpec>& quantile);

  // Non-finite values are dropped first; no value left gives NaN. Sum adds
  // in order, Mean divides that sum by the count, Median averages the two
  // middle values of an even count, Quantile interpolates (quantile_sorted).
  double reduce(std::vector<double> values, work::Tally* sorts = nullptr) const;
  // The same over a scratch buffer that it reorders.
  double reduce_in_place(std::span<double> values, work::Tally* sorts = nullptr) const;

  bool operator==(const AggFn&) const = default;
};

// The interpolated quantile of ascending values: h = clamp(p, 0, 1)(n - 1),
// between the values at floor(h) and the next. NaN for no value or a NaN p.
double quantile_sorted(std::span<const double> sorted, double p);

// The least and greatest value, NaN ignored (infinities count); +inf and
// -inf when there is no number.
std::pair<double, double> extremes(std::span<const double> values);

// The low and high ends of a range summary (probabilities 0 and 1 when
// unset): exactly 0 and 1 give the least and greatest value, NaN ignored
// (+inf and -inf when there is none); otherwise the quantiles of the finite
// values at the clamped probabilities.
std::pair<double, double> range_pair(std::span<const double> values, const std::optional<ir::RangeSpec>& range,
                                     work::Tally* sorts = nullptr);

struct BoxStats {
  double lower_whisker;
  double upper_whisker;
  double q1;
  double median;
  double q3;
  std::vector<double> outliers;  // ascending
  bool operator==(const BoxStats&) const = default;
};

// Box statistics of the finite values. Tukey whiskers reach the most extreme
// values within 1.5 IQR of the quartiles and the rest are outliers;
// otherwise the whiskers are the least and greatest value.
BoxStats box_stat(std::span<const double> values, bool tukey, work::Tally* sorts = nullptr);

// Lower, upper and centre of an interval around the mean.
struct Interval {
  double lower;
  double upper;
  double center;
  bool operator==(const Interval&) const = default;
};
using IntervalFn = Interval (*)(double parameter, std::span<const double> values);

// The mean +- the t critical value of (1 - level, n - 1) times the standard
// error; the values are used as they are, so a NaN propagates.
Interval confidence_interval(double level, std::span<const double> values);
// The mean +- multiplier standard deviations (n - 1 in the denominator).
Interval deviation_interval(double multiplier, std::span<const double> values);

// The two-sided Student t critical value t with P(|T| > t) = p at d degrees
// of freedom, by Hill's approximation.
double t_quantile(double p, double d);

// The standard normal quantile (Acklam's rational approximation), p clamped
// to [1e-12, 1 - 1e-12].
double normal_quantile(double p);

}  // namespace kiv::transform
