#pragma once
// Applying a layer's transforms: runs its transform list over one table, split
// into the groups of its split columns, and the small services that the
// checker, the renderer and the rules matrix share with it.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/frame.h"
#include "ir/mark.h"
#include "ir/params.h"
#include "transform/bins.h"
#include "transform/params.h"
#include "work/meter.h"

namespace kiv::transform {

// The kinds that summarise y per x value: the aggregations, range,
// confidence, deviation, box and bounds.
bool is_per_x_summary(ir::Transform t);
// quantile, sum, mean, median, max, min.
bool is_aggregation(ir::Transform t);
// dodge, stack, jitter, repel.
bool is_collision(ir::Transform t);

// Runs the list over the table and returns what the layer draws. The
// splits are the layer's grouping columns; those that are non-empty Text
// columns split the rows, the list runs over each group (in category order)
// and the groups are joined. Proportion then turns y into shares of the
// whole table and stack stacks the groups. With bin and a per-x summary, x
// is first cut into bins shared by every group: `shared_bins` when given,
// else bins of the whole table's x. The rows the list makes are charged to
// `params.meter` (when set) group by group, as each group's rows are made.
// Never fails.
data::DataFrame apply(const data::DataFrame& frame, std::span<const ir::Transform> transforms, std::string_view x,
                      std::string_view y, const Params& params, const std::optional<AxisBins>& shared_bins,
                      std::span<const std::string> splits);

// The list over one table without grouping, shares or stacking. Under bin
// with a per-x summary, rows whose x is not finite are dropped and x is
// replaced by its bin's centre before the summary runs; a missing or Text x
// (or one without finite extremes) then leaves an empty table.
data::DataFrame apply_seq(const data::DataFrame& frame, std::span<const ir::Transform> transforms,
                          std::string_view x, std::string_view y, const Params& params,
                          const std::optional<AxisBins>& shared_bins);

using FrameFn = std::function<data::DataFrame(const data::DataFrame&)>;

// What a group's table costs by_groups beyond its rows, counted as this many
// rows read: the table and its columns allocated, its transforms' fixed
// costs, the key written back and the part stacked with the others (measured
// at about 5 us a group over groups of a few rows).
inline constexpr double kRowsPerGroup = 700;

// Split-apply-combine: the rows are split by the first key that is a
// non-empty Text column, in category order (categories_across), each part
// split further by the keys after it, `fn` applied to the innermost parts;
// parts that come out empty are dropped, each other part gets its key column
// back (the category on every row, with the key's declared levels), and the
// parts are stacked (vconcat: the first part's columns decide). Without such
// a key, fn(frame). Putting a part's categories in order walks every level
// its key declares, however few rows the part holds: each split charges
// `meter` with them, as rows read; and each group with the cells it copies
// and a fixed cost of its own table (kRowsPerGroup rows read).
data::DataFrame by_groups(const data::DataFrame& frame, std::span<const std::string> keys, const FrameFn& fn,
                          work::Meter* meter = nullptr);

// Rows whose x is not finite dropped, each other x replaced by the centre of
// its bin (without time unit); a missing or Text x leaves the frame as it is.
data::DataFrame bin_cut(const data::DataFrame& frame, std::string_view x, const AxisBins& bins);

// A statistic per category (in first-seen row order) for ordering an axis:
// the list's first aggregation; else the row count with count or
// proportion; else, when the list holds only collision kinds or nothing,
// the sum of the finite values (0 for none). None for a Numeric or missing
// category column, a value column that is not Numeric where one is read, or
// a list whose statistic is something else. The grouping and the sorts are
// charged to `meter`.
std::optional<std::vector<std::pair<std::string, double>>> category_ranks(
    const data::DataFrame& frame, std::string_view category, std::string_view value,
    std::span<const ir::Transform> transforms, const std::optional<ir::QuantileSpec>& quantile,
    work::Meter* meter = nullptr);

// The jobs two transforms can both claim, by job index.
inline constexpr std::array<std::string_view, 4> kJobWords = {"extent", "measure", "scale", "position"};

struct JobConflict {
  std::size_t job;  // index into kJobWords
  ir::Transform first;
  ir::Transform second;
  bool operator==(const JobConflict&) const = default;
};

// The first job (measure, extent, scale, position, in that order) that two
// kinds of the list both do, with the first two such kinds in list order.
std::optional<JobConflict> job_conflict(std::span<const ir::Transform> transforms, bool bounds_sets_extent,
                                        bool stack_shares);

}  // namespace kiv::transform
