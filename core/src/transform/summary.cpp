/*
 * Turns a table into a smaller or longer one that summarises y per value of x, with `apply_one`
 * choosing the summary from the transform kind. The grouped summaries share one path: the rows of
 * x are grouped, the y values are copied into one buffer in group order, each group's stretch of
 * that buffer is reduced, and the results are written beside the x keys. Each result row remembers
 * a source row, and that is where its x comes from. The buffer must be filled from the same
 * grouping that later slices it, and value columns must grow in step with the list of x rows.
 * Binning and bounds skip the grouping: one counts into a grid, the other doubles rows.
 */
#include "transform/summary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "transform/grouping.h"
#include "transform/smooth.h"
#include "transform/stack.h"

namespace kiv::transform {

namespace summary {
namespace {

using data::DataFrame;

}  // namespace
}  // namespace summary

namespace summary {
namespace {

// Fills the quartile columns on outlier rows, so that those columns stay as long as y.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The x column of a summary with its rows grouped.
struct XGroups {
  // Points at the column inside the frame given to `group_x`, so the frame has to outlive this
  // struct. It is kept because `written` reads the key values from it.
  const data::Column* column;
  RowGroups groups;
};

// How close two numeric x values must be to share a group: Near allows 1e-12, Exact allows 0. It
// plays no part for a text x.
enum class Match { Near, Exact };

// Groups the first `paired` rows of x; none when x is missing.
std::optional<XGroups> group_x(const DataFrame& frame, std::string_view x, std::size_t paired, Match match,
                               work::Meter* meter) {
  const data::Column* col = frame.column(x);
  if (!col) return std::nullopt;
  // Cuts the grouping to the shorter of the two columns, so no row index reaches past the end of
  // y. With 5 x values and 3 y values only rows 0 to 2 are grouped; `count` has no y to match and
  // passes the largest size_t to get the whole column.
  paired = std::min(paired, col->size());
  if (const auto* t = col->text()) return XGroups{col, group_texts(t->values, paired, meter)};
  // A column that is not text is taken to be numeric here, so `numeric()` is dereferenced without
  // a test.
  return XGroups{col, group_numbers(std::span(col->numeric()->values).first(paired),
                                    match == Match::Near ? 1e-12 : 0.0, meter)};
}

using NamedColumns = std::vector<std::pair<std::string_view, std::vector<double>>>;

// Writes a summary's columns onto `base`: for a Text x the numeric columns
// in order, then x through `keyed`; for a Numeric x, x first. Output row i
// takes its x from source row x_rows[i]. The order matters when names
// coincide: the later write wins.
DataFrame written(DataFrame base, const DataFrame& source, std::string_view x, const data::Column& xcol,
                  const std::vector<std::size_t>& x_rows, NamedColumns columns) {
  // If y has the same name as x, a text x replaces the y values because it is written last, while
  // for a numeric x the y values replace the keys.
  if (const auto* t = xcol.text()) {
    for (auto& [name, values] : columns) base = std::move(base).with_float(std::string(name), std::move(values));
    data::Texts keys;
    // A source row may appear several times: x_rows {0, 0, 3} gives the key of row 0 twice, then
    // that of row 3.
    for (std::size_t r : x_rows) keys.push_back(t->values[r]);
    return keyed(std::move(base), std::string(x), std::move(keys), source);
  }
  const auto& nums = xcol.numeric()->values;
  std::vector<double> keys;
  keys.reserve(x_rows.size());
  for (std::size_t r : x_rows) keys.push_back(nums[r]);
  base = std::move(base).with_float(std::string(x), std::move(keys));
  for (auto& [name, values] : columns) base = std::move(base).with_float(std::string(name), std::move(values));
  return base;
}

DataFrame one_value(std::string_view y, double v) { return DataFrame{}.with_float(std::string(y), {v}); }

// The y values of each group, gathered group after group, so that group g's
// values are the span at the group's offsets.
std::vector<double> gathered(const RowGroups& g, const std::vector<double>& ys) {
  // `g` must come from a grouping limited to the length of `ys`, since the row numbers index it
  // unchecked. Rows {0, 2, 1} over ys {5, 6, 7} give {5, 7, 6}.
  std::vector<double> out(g.rows.size());
  for (std::size_t i = 0; i < g.rows.size(); ++i) out[i] = ys[g.rows[i]];
  return out;
}

// Group k runs from offsets[k] up to offsets[k + 1], so offsets holds one entry more than there
// are groups: with {0, 2, 3}, group 1 is the single value at index 2. The span writes through to
// `values`, which must come from `gathered` with the same `g`.
std::span<double> span_of(std::vector<double>& values, const RowGroups& g, std::size_t k) {
  return std::span<double>(values).subspan(g.offsets[k], g.offsets[k + 1] - g.offsets[k]);
}

// Shared by range and the intervals: y Numeric and x present, groups by
// exact x value, each group gives two rows.
template <typename PerGroup>
DataFrame two_rows_per_group(const DataFrame& frame, std::string_view x, std::string_view y, PerGroup per_group,
                             work::Meter* meter) {
  const auto* ys = frame.float_col(y);
  if (!ys) return frame;
  auto xg = group_x(frame, x, ys->size(), Match::Exact, meter);
  if (!xg) return frame;
  std::vector<double> values = gathered(xg->groups, *ys);
  std::vector<std::size_t> x_rows;
  // `per_group` supplies the empty named columns and then fills them by position, so its `columns`
  // and `add` must agree on the order.
  NamedColumns columns = per_group.columns(y);
  work::Tally sorts{.meter = meter, .kind = work::Kind::SortSteps};
  for (std::size_t k = 0; k < xg->groups.size(); ++k) {
    per_group.add(span_of(values, xg->groups, k), columns, &sorts);
    // Two keys per group, matching the two values that `add` appends to each column; a different
    // number would put x and y out of step.
    x_rows.insert(x_rows.end(), 2, xg->groups.key_row[k]);
  }
  // One tally serves all the groups and is flushed once, after the last of them.
  sorts.flush();
  return written(DataFrame{}, frame, x, *xg->column, x_rows, std::move(columns));
}

// Holds the spec by reference, so it is meant to live no longer than the call that builds it.
struct RangeRows {
  const std::optional<ir::RangeSpec>& spec;
  NamedColumns columns(std::string_view y) const { return {{y, {}}}; }
  void add(std::span<const double> values, NamedColumns& out, work::Tally* sorts) const {
    auto [lo, hi] = range_pair(values, spec, sorts);
    out[0].second.push_back(lo);
    out[0].second.push_back(hi);
  }
};

// Takes no sort steps because an interval needs no sorting. An interval with lower 2, upper 6 and
// centre 4 appends 2 and 6 to y, and 4 twice to the centre column.
struct IntervalRows {
  double parameter;
  IntervalFn interval;
  NamedColumns columns(std::string_view y) const { return {{y, {}}, {kCenter, {}}}; }
  void add(std::span<const double> values, NamedColumns& out, work::Tally*) const {
    const Interval i = interval(parameter, values);
    out[0].second.push_back(i.lower);
    out[0].second.push_back(i.upper);
    out[1].second.insert(out[1].second.end(), 2, i.center);
  }
};

}  // namespace
}  // namespace summary

data::DataFrame bin(const data::DataFrame& frame, std::string_view x, std::string_view y,
                    const std::optional<ir::BinSpec>& spec, const std::optional<AxisBins>& shared_bins,
                    work::Meter* meter) {
  using namespace summary;
  const auto* xs = frame.float_col(x);
  // A missing x gives an empty table here, where the grouped summaries return the frame unchanged.
  if (!xs) return DataFrame{};
  // Shared bins win over the spec, which is then not read; this lets several calls count into the
  // same bins.
  const std::optional<AxisBins> bins = shared_bins ? shared_bins : bins_for(*xs, spec);
  if (!bins) return DataFrame{};
  work::charge(meter, work::Kind::GridCells, static_cast<double>(bins->count));
  std::vector<std::uint32_t> counters(bins->count, 0);
  for (double v : *xs) {
    // The index is used unchecked, so `bin_index` must stay below the bin count even for values
    // that shared bins do not cover. NaN and infinities are skipped first because they have no
    // bin.
    if (std::isfinite(v)) ++counters[bin_index(*bins, v)];
  }
  std::vector<double> centers(bins->count);
  std::vector<double> counts(bins->count);
  for (std::size_t k = 0; k < bins->count; ++k) {
    centers[k] = bins->center(k);
    counts[k] = counters[k];
  }
  return DataFrame{}.with_float(std::string(x), std::move(centers)).with_float(std::string(y), std::move(counts));
}

data::DataFrame count(const data::DataFrame& frame, std::string_view x, std::string_view y, work::Meter* meter) {
  using namespace summary;
  using namespace summary;
  if (x.empty()) return one_value(y, static_cast<double>(frame.nrows));
  auto xg = group_x(frame, x, std::numeric_limits<std::size_t>::max(), Match::Near, meter);
  if (!xg) return frame;
  const RowGroups& g = xg->groups;
  std::vector<double> counts(g.size());
  // A group's size is the distance between its offsets: {0, 2, 5} gives counts 2 and 3.
  for (std::size_t k = 0; k < g.size(); ++k) counts[k] = static_cast<double>(g.offsets[k + 1] - g.offsets[k]);
  NamedColumns columns;
  columns.emplace_back(y, std::move(counts));
  return written(DataFrame{}, frame, x, *xg->column, g.key_row, std::move(columns));
}

data::DataFrame aggregate(const data::DataFrame& frame, std::string_view x, std::string_view y, const AggFn& fn,
                          work::Meter* meter) {
  using namespace summary;
  using namespace summary;
  const auto* ys = frame.float_col(y);
  if (!ys) return frame;
  work::Tally sorts{.meter = meter, .kind = work::Kind::SortSteps};
  if (x.empty()) {
    // With no finite y, or no y at all, the ungrouped form gives an empty table; the grouped form
    // below still gives such a group its row.
    if (std::none_of(ys->begin(), ys->end(), [](double v) { return std::isfinite(v); })) return DataFrame{};
    // `reduce` takes its vector by value, so the frame's column is copied and keeps its order.
    const double value = fn.reduce(*ys, &sorts);
    sorts.flush();
    return one_value(y, value);
  }
  auto xg = group_x(frame, x, ys->size(), Match::Near, meter);
  if (!xg) return frame;
  const RowGroups& g = xg->groups;
  std::vector<double> values = gathered(g, *ys);
  std::vector<double> reduced(g.size());
  // Reordering inside the scratch buffer is harmless to the other groups because their spans do
  // not overlap.
  for (std::size_t k = 0; k < g.size(); ++k) reduced[k] = fn.reduce_in_place(span_of(values, g, k), &sorts);
  sorts.flush();
  NamedColumns columns;
  columns.emplace_back(y, std::move(reduced));
  return written(DataFrame{}, frame, x, *xg->column, g.key_row, std::move(columns));
}

data::DataFrame range(const data::DataFrame& frame, std::string_view x, std::string_view y,
                      const std::optional<ir::RangeSpec>& spec, work::Meter* meter) {
  using namespace summary;
  using namespace summary;
  return two_rows_per_group(frame, x, y, RangeRows{spec}, meter);
}

data::DataFrame centered_pairs(const data::DataFrame& frame, std::string_view x, std::string_view y, double parameter,
                               IntervalFn interval, work::Meter* meter) {
  using namespace summary;
  using namespace summary;
  // `parameter` is whatever `interval` expects first: a level for `confidence_interval`, a
  // multiplier for `deviation_interval`.
  return two_rows_per_group(frame, x, y, IntervalRows{parameter, interval}, meter);
}

data::DataFrame box_summary(const data::DataFrame& frame, std::string_view x, std::string_view y,
                            const std::optional<ir::BoxSpec>& box, work::Meter* meter) {
  using namespace summary;
  using namespace summary;
  const auto* ys = frame.float_col(y);
  if (!ys) return frame;
  auto xg = group_x(frame, x, ys->size(), Match::Exact, meter);
  if (!xg) return frame;
  // Tukey whiskers are the default: a missing spec, missing whiskers or a word other than "range"
  // selects them.
  const bool tukey = !(box && box->whiskers && *box->whiskers == "range");
  const RowGroups& g = xg->groups;
  std::vector<double> values = gathered(g, *ys);
  std::vector<std::size_t> x_rows;
  std::vector<double> out_y, lower, middle, upper;
  work::Tally sorts{.meter = meter, .kind = work::Kind::SortSteps};
  for (std::size_t k = 0; k < g.size(); ++k) {
    const BoxStats s = box_stat(span_of(values, g, k), tukey, &sorts);
    // All the columns below must grow by this many entries per group. With two outliers that is 4
    // rows: y holds lower whisker, upper whisker and the outliers, while "lower" holds q1, q1,
    // NaN, NaN.
    const std::size_t rows = 2 + s.outliers.size();
    x_rows.insert(x_rows.end(), rows, g.key_row[k]);
    out_y.push_back(s.lower_whisker);
    out_y.push_back(s.upper_whisker);
    out_y.insert(out_y.end(), s.outliers.begin(), s.outliers.end());
    const std::pair<std::vector<double>*, double> quartiles[] = {{&lower, s.q1}, {&middle, s.median}, {&upper, s.q3}};
    for (auto [column, value] : quartiles) {
      column->insert(column->end(), 2, value);
      column->insert(column->end(), s.outliers.size(), kNaN);
    }
  }
  sorts.flush();
  NamedColumns columns;
  columns.emplace_back(y, std::move(out_y));
  columns.emplace_back(kLower, std::move(lower));
  columns.emplace_back(kMiddle, std::move(middle));
  columns.emplace_back(kUpper, std::move(upper));
  return written(DataFrame{}, frame, x, *xg->column, x_rows, std::move(columns));
}

data::DataFrame bounds(const data::DataFrame& frame, std::string_view x, std::string_view y,
                       const std::optional<ir::BoundsSpec>& spec) {
  using namespace summary;
  using namespace summary;
  // Both bounds must be named; with only one the frame comes back as it was.
  if (!spec || !spec->lower || !spec->upper) return frame;
  const auto* lo = frame.float_col(*spec->lower);
  const auto* hi = frame.float_col(*spec->upper);
  const data::Column* xcol = frame.column(x);
  if (!lo || !hi || !xcol) return frame;
  const std::size_t n = std::min({lo->size(), hi->size(), xcol->size()});
  DataFrame base;
  // The other columns are carried over, each row doubled, only when the three columns cover the
  // whole frame, as there is one repeat count per row. Otherwise the result starts empty and holds
  // just x and y.
  if (n == frame.nrows) base = frame.repeat_rows(std::vector<std::size_t>(n, 2));
  std::vector<std::size_t> x_rows;
  std::vector<double> ys;
  x_rows.reserve(2 * n);
  ys.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    // Row i gives two neighbouring rows, lower first: bounds {1, 2} and {3, 4} give y {1, 3, 2, 4}
    // from x rows {0, 0, 1, 1}.
    x_rows.insert(x_rows.end(), 2, i);
    ys.push_back((*lo)[i]);
    ys.push_back((*hi)[i]);
  }
  NamedColumns columns;
  columns.emplace_back(y, std::move(ys));
  return written(std::move(base), frame, x, *xcol, x_rows, std::move(columns));
}

data::DataFrame apply_one(const data::DataFrame& frame, ir::Transform kind, std::string_view x, std::string_view y,
                          const Params& params, const std::optional<AxisBins>& shared_bins) {
  using T = ir::Transform;
  switch (kind) {
    case T::Bin: return transform::bin(frame, x, y, params.bin, shared_bins, params.meter);
    case T::Count: return transform::count(frame, x, y, params.meter);
    case T::Quantile:
    case T::Sum:
    case T::Mean:
    case T::Median:
    case T::Max:
    // The optional is dereferenced unchecked, so `AggFn::of` must know each kind listed above; a
    // kind added here has to be added there too.
    case T::Min: return aggregate(frame, x, y, *AggFn::of(kind, params.quantile), params.meter);
    case T::Proportion:
      // The division into shares comes after, in `apply`, over the combined groups.
      return x.empty() ? summary::one_value(y, static_cast<double>(frame.nrows))
                       : transform::count(frame, x, y, params.meter);
    case T::Range: return transform::range(frame, x, y, params.range, params.meter);
    case T::Confidence: {
      const auto& spec = params.confidence;
      // An unset level means 0.95, the same default as SmoothBand, which reads the same confidence
      // spec.
      return centered_pairs(frame, x, y, spec && spec->level ? *spec->level : 0.95, confidence_interval,
                            params.meter);
    }
    case T::Deviation: {
      const auto& spec = params.deviation;
      // An unset multiplier means one standard deviation either side.
      return centered_pairs(frame, x, y, spec && spec->multiplier ? *spec->multiplier : 1.0, deviation_interval,
                            params.meter);
    }
    case T::Box: return box_summary(frame, x, y, params.box, params.meter);
    case T::Bounds: return transform::bounds(frame, x, y, params.bounds);
    case T::Smooth: return transform::smooth(frame, x, y, params.meter);
    case T::Density: return transform::density(frame, x, y, params.density, params.meter);
    case T::SmoothBand:
      return smooth_band(frame, x, y, params.confidence && params.confidence->level ? *params.confidence->level : 0.95,
                         params.meter);
    case T::Dodge:
    case T::Stack:
    case T::Jitter:
    case T::Repel:
    case T::Partition:
    case T::Flow:
    case T::Layout:
    case T::Cluster: return frame;
  }
  // The switch has no default, so a kind without a case ends here and leaves the frame unchanged.
  return frame;
}

}  // namespace kiv::transform
