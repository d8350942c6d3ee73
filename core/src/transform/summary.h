#pragma once
// One transform kind over one table: binning, counts, aggregations, shares
// of rows, ranges, intervals, box statistics and bounds, each summarising y
// per value of x. Every kind returns a new table and never fails: a missing
// or wrong-kind column gives an unchanged copy or an empty table.
//
// Grouping by x: a Text x groups by exact text in first-seen order (the key
// column written back through `keyed`, keeping its declared levels); a
// Numeric x groups ascending by value, within 1e-12 for count and the
// aggregations, by exact value for range, the intervals and box. Numeric
// output columns carry no time unit.
#include <optional>
#include <string_view>

#include "data/frame.h"
#include "ir/mark.h"
#include "ir/params.h"
#include "transform/bins.h"
#include "transform/params.h"
#include "transform/stats.h"

namespace kiv::transform {

// The columns of a box's whisker rows (quartiles) and of an interval's
// centre.
inline constexpr char kLower[] = "lower";
inline constexpr char kMiddle[] = "middle";
inline constexpr char kUpper[] = "upper";
inline constexpr char kCenter[] = "center";

// Runs one kind. The positional and layout kinds come back unchanged here;
// the driver, the renderer and the mark writers act on them.
data::DataFrame apply_one(const data::DataFrame& frame, ir::Transform kind, std::string_view x, std::string_view y,
                          const Params& params, const std::optional<AxisBins>& shared_bins);

// The rows of each bin of x: x = every bin's centre, y = its row count
// (empty bins too). Non-finite x values are not counted. The bins are
// charged to the meter as grid cells before they are made.
data::DataFrame bin(const data::DataFrame& frame, std::string_view x, std::string_view y,
                    const std::optional<ir::BinSpec>& spec, const std::optional<AxisBins>& shared_bins,
                    work::Meter* meter = nullptr);

// Rows per x value; without an x name, one row holding the row count.
// Grouping a number x is charged to `meter` as a sort (as is every summary's
// below).
data::DataFrame count(const data::DataFrame& frame, std::string_view x, std::string_view y,
                      work::Meter* meter = nullptr);

// The reduction of y per x value; without an x name, of all y (an empty
// table when no y is finite).
data::DataFrame aggregate(const data::DataFrame& frame, std::string_view x, std::string_view y, const AggFn& fn,
                          work::Meter* meter = nullptr);

// Two rows per x value: the low and the high end of range_pair.
data::DataFrame range(const data::DataFrame& frame, std::string_view x, std::string_view y,
                      const std::optional<ir::RangeSpec>& spec, work::Meter* meter = nullptr);

// Two rows per x value, (x, lower, centre) and (x, upper, centre), the
// centre in "center".
data::DataFrame centered_pairs(const data::DataFrame& frame, std::string_view x, std::string_view y,
                               double parameter, IntervalFn interval, work::Meter* meter = nullptr);

// Per x value a row at each whisker, then a row per outlier; "lower",
// "middle" and "upper" hold the quartiles on the whisker rows, NaN on
// outlier rows. Whiskers reach the extremes only for whiskers "range".
data::DataFrame box_summary(const data::DataFrame& frame, std::string_view x, std::string_view y,
                            const std::optional<ir::BoxSpec>& box, work::Meter* meter = nullptr);

// Every row twice, y taking the row's lower bound, then its upper bound.
data::DataFrame bounds(const data::DataFrame& frame, std::string_view x, std::string_view y,
                       const std::optional<ir::BoundsSpec>& spec);

}  // namespace kiv::transform
