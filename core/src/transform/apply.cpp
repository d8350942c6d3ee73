/*
 * Runs a list of transforms over a table, split into groups by its text key columns. The main
 * entry works out the keys, charges the meter and plans one set of bins. The table is then cut
 * recursively, one key at a time; the transform sequence runs on the innermost groups, and the
 * parts are joined again. Shares and then stacks are computed last, on the joined table. Two
 * further queries read the same list without running it: one gives a number per category, the
 * other finds two transforms that claim the same job.
 */
#include "transform/apply.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "transform/grouping.h"
#include "transform/stack.h"
#include "transform/stats.h"
#include "transform/summary.h"

namespace kiv::transform {

namespace key_columns {
namespace {

using data::DataFrame;
using T = ir::Transform;

// Writes the key column of a group: its category on every row, declared
// with the key's levels.
void with_key(DataFrame& part, const std::string& key, const std::string& category,
              const data::SharedLevels& levels) {
  // The row count is read from the part as it stands, so this serves both a group before its
  // transforms and a result with a different number of rows.
  const auto rows = static_cast<std::size_t>(part.nrows);
  part.insert(key, data::Column{data::Column::Text{data::Texts(rows, category), levels}});
}

}  // namespace
}  // namespace key_columns

// Used as a predicate over transform lists. A kind added here also becomes a per-x summary, makes
// apply_seq pass over Proportion, and turns Bin into a mere cut of x.
bool is_aggregation(ir::Transform t) {
  using namespace key_columns;
  return t == T::Quantile || t == T::Sum || t == T::Mean || t == T::Median || t == T::Max || t == T::Min;
}

// These kinds change what Bin means: next to one of them it just moves x to bin centers, in
// apply_seq, and no longer counts as a measure in job_conflict.
bool is_per_x_summary(ir::Transform t) {
  using namespace key_columns;
  return is_aggregation(t) || t == T::Range || t == T::Confidence || t == T::Deviation || t == T::Box ||
         t == T::Bounds;
}

// Kinds left out of the measures in job_conflict. A list made up of nothing else lets
// category_ranks fall back to plain sums.
bool is_collision(ir::Transform t) {
  using namespace key_columns;
  return t == T::Dodge || t == T::Stack || t == T::Jitter || t == T::Repel;
}

// Replaces every x by the center of its bin, so rows of one bin share one x and a later summary
// groups them. Rows whose x is not finite are dropped; a frame without a numeric x comes back
// unchanged.
data::DataFrame bin_cut(const data::DataFrame& frame, std::string_view x, const AxisBins& bins) {
  using namespace key_columns;
  const auto* xs = frame.float_col(x);
  if (!xs) return frame;
  // Flags start as false, so rows beyond the end of a short x column are dropped like non-finite
  // ones.
  std::vector<bool> finite(frame.nrows, false);
  for (std::size_t r = 0; r < std::min<std::size_t>(xs->size(), frame.nrows); ++r) finite[r] = std::isfinite((*xs)[r]);
  DataFrame kept = frame.keep_rows(finite);
  std::vector<double> centers(*kept.float_col(x));
  for (double& v : centers) v = bins.center(bin_index(bins, v));
  return std::move(kept).with_float(std::string(x), std::move(centers));
}

// Applies the kinds in list order, each to the table the previous one produced. An empty list
// gives a copy of the input.
data::DataFrame apply_seq(const data::DataFrame& frame, std::span<const ir::Transform> transforms, std::string_view x,
                          std::string_view y, const Params& params, const std::optional<AxisBins>& shared_bins) {
  using namespace key_columns;
  const bool has_bin = ir::has_transform(transforms, T::Bin);
  const bool summary = std::any_of(transforms.begin(), transforms.end(), is_per_x_summary);
  // With one of these kinds in the list, Proportion is no step of its own here; apply takes the
  // shares afterwards through normalize_shares.
  const bool skip_proportion = has_bin || ir::has_transform(transforms, T::Count) ||
                               std::any_of(transforms.begin(), transforms.end(), is_aggregation);

  // The working table: the input itself until a kind produces a new one.
  std::optional<DataFrame> owned;
  const DataFrame* current = &frame;
  // With a summary, binning only decides where x is cut; the summary
  // measures what falls in each bin.
  const bool cut = has_bin && summary;
  if (cut) {
    const auto* xs = frame.float_col(x);
    std::optional<AxisBins> bins = shared_bins;
    if (xs && !bins) bins = bins_for(*xs, params.bin);
    // Without a numeric x or any bins there is nothing to cut, and the remaining kinds run on an
    // empty table.
    owned = xs && bins ? bin_cut(frame, x, *bins) : DataFrame{};
    current = &*owned;
  }
  for (T kind : transforms) {
    if ((kind == T::Bin && cut) || (kind == T::Proportion && skip_proportion)) continue;
    // `current` may point into `owned`. The assignment happens after apply_one has returned, so
    // its input stays alive during the call.
    owned = apply_one(*current, kind, x, y, params, shared_bins);
    current = &*owned;
  }
  return owned ? std::move(*owned) : frame;
}

data::DataFrame apply(const data::DataFrame& frame, std::span<const ir::Transform> transforms, std::string_view x,
                      std::string_view y, const Params& params, const std::optional<AxisBins>& shared_bins,
                      std::span<const std::string> splits) {
  using namespace key_columns;
  const std::vector<std::string> keys = text_keys(frame, splits);
  // Every kind of the list reads its table's rows once; grouping them, and
  // planning shared bins, is one pass more.
  const bool plans_bins = ir::has_transform(transforms, T::Bin) && !shared_bins;
  // Charged before the work starts. For 1000 rows, two transforms, at least one key and bins still
  // to plan, this is 1000 * (2 + 1 + 1) = 4000 rows.
  work::charge(params.meter, work::Kind::RowsRead,
               static_cast<double>(frame.nrows) *
                   static_cast<double>(transforms.size() + (keys.empty() ? 0 : 1) + (plans_bins ? 1 : 0)));
  DataFrame result;
  if (!keys.empty()) {
    // Every group is cut with the same bin edges.
    std::optional<AxisBins> group_bins;
    if (ir::has_transform(transforms, T::Bin)) {
      group_bins = shared_bins;
      const auto* xs = frame.float_col(x);
      if (!group_bins && xs) group_bins = bins_for(*xs, params.bin);
    }
    result = by_groups(frame, keys, [&](const DataFrame& group) {
      DataFrame part = apply_seq(group, transforms, x, y, params, group_bins);
      work::charge(params.meter, work::Kind::Rows, static_cast<double>(part.nrows));
      return part;
    }, params.meter);
  } else {
    result = apply_seq(frame, transforms, x, y, params, shared_bins);
    work::charge(params.meter, work::Kind::Rows, static_cast<double>(result.nrows));
  }
  // Shares and stacks are of the whole table, so they run once over the
  // combined groups.
  if (ir::has_transform(transforms, T::Proportion)) result = normalize_shares(std::move(result), y);
  if (ir::has_transform(transforms, T::Stack)) result = stack_frame(std::move(result), x, y, keys, params.stack, params.meter);
  return result;
}

// Splits on the first key that is_nonempty_text accepts and recurses with the keys after it; fn
// runs once no usable key is left. Two keys with 2 and 3 categories lead to at most 6 calls when
// the key columns are full length. Groups with an empty result are left out.
data::DataFrame by_groups(const data::DataFrame& frame, std::span<const std::string> keys, const FrameFn& fn,
                          work::Meter* meter) {
  using namespace key_columns;
  auto key = std::find_if(keys.begin(), keys.end(), [&](const std::string& k) { return is_nonempty_text(frame, k); });
  if (key == keys.end()) return fn(frame);
  const std::span<const std::string> rest(key + 1, keys.end());
  const data::Column::Text& column = *frame.column(*key)->text();
  if (column.levels) work::charge(meter, work::Kind::RowsRead, static_cast<double>(column.levels->size()));

  // A key column whose length is not the row count cannot select rows:
  // each category then sees the whole frame.
  if (column.values.size() != frame.nrows) {
    std::vector<DataFrame> parts;
    for (std::string& category : data::categories_across(frame, *key)) {
      work::charge(meter, work::Kind::RowsRead, kRowsPerGroup);
      DataFrame part = by_groups(frame, rest, fn, meter);
      if (part.nrows == 0) continue;
      with_key(part, *key, category, column.levels);
      parts.push_back(std::move(part));
    }
    return DataFrame::vconcat(std::move(parts));
  }

  // One pass over the key column finds every category's rows; each group
  // copies only its own rows, and its key column (one category throughout)
  // is written rather than gathered. Each group is charged its copied cells
  // and the table it makes, however few rows it holds.
  const RowGroups groups = group_texts(column.values, SIZE_MAX, meter);
  work::Tally made{.meter = meter, .kind = work::Kind::RowsRead};
  // The views point into the frame's key column, which outlives this loop. The map leads from a
  // text back to its group, because order_categories may return another order than the groups
  // have.
  std::vector<std::string_view> seen(groups.size());
  std::unordered_map<std::string_view, std::size_t> group_of;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    seen[g] = column.values[groups.key_row[g]];
    group_of.emplace(seen[g], g);
  }
  std::vector<DataFrame> parts;
  for (std::string& category : data::order_categories(seen, column.levels.get())) {
    // at() throws for a text that no row holds, so order_categories must return only categories
    // from `seen`.
    const auto rows = groups.rows_of(group_of.at(category));
    made.add(kRowsPerGroup + static_cast<double>(rows.size() * frame.columns.size()));
    DataFrame sub;
    sub.columns.reserve(frame.columns.size());
    for (const auto& [name, col] : frame.columns) {
      if (name != *key) sub.columns.emplace(name, col.select_rows(rows));
    }
    // Columns were placed directly into the map, so the row count has to be set by hand before
    // with_key reads it.
    sub.nrows = rows.size();
    with_key(sub, *key, category, column.levels);
    DataFrame part = by_groups(sub, rest, fn, meter);
    if (part.nrows == 0) continue;
    // Written a second time because fn may return a table without the key or with another number
    // of rows.
    with_key(part, *key, category, column.levels);
    parts.push_back(std::move(part));
  }
  made.flush();
  return DataFrame::vconcat(std::move(parts));
}

// Gives one number per category, not a position: an aggregate, a row count or a sum. None is
// returned when the category is not text, a needed value column is not numeric, or the transforms
// imply no such number.
std::optional<std::vector<std::pair<std::string, double>>> category_ranks(
    const data::DataFrame& frame, std::string_view category, std::string_view value,
    std::span<const ir::Transform> transforms, const std::optional<ir::QuantileSpec>& quantile,
    work::Meter* meter) {
  using namespace key_columns;
  const auto* cats = frame.str_col(category);
  if (!cats) return std::nullopt;
  enum class Stat { Aggregate, Rows, FiniteSum };
  Stat stat = Stat::Aggregate;
  std::optional<AggFn> fn;
  for (T t : transforms) {
    // The assignment is intended: the first transform that yields an aggregate wins, and `fn`
    // stays empty if none does.
    if ((fn = AggFn::of(t, quantile))) break;
  }
  if (!fn) {
    if (ir::has_transform(transforms, T::Count) || ir::has_transform(transforms, T::Proportion)) {
      stat = Stat::Rows;
    } else if (std::all_of(transforms.begin(), transforms.end(), is_collision)) {
      // Also true for an empty list, so a plain table is measured by its sums.
      stat = Stat::FiniteSum;
    } else {
      return std::nullopt;
    }
  }
  const std::vector<double>* values = nullptr;
  if (stat != Stat::Rows) {
    values = frame.float_col(value);
    if (!values) return std::nullopt;
  }

  const RowGroups groups = group_texts(*cats, SIZE_MAX, meter);
  std::vector<std::pair<std::string, double>> out;
  out.reserve(groups.size());
  std::vector<double> scratch;
  work::Tally sorts{.meter = meter, .kind = work::Kind::SortSteps};
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto rows = groups.rows_of(g);
    double result = static_cast<double>(rows.size());
    if (stat != Stat::Rows) {
      // Rows past the end of a short value column have no value to give.
      scratch.clear();
      for (std::size_t r : rows) {
        if (r < values->size()) scratch.push_back((*values)[r]);
      }
      if (stat == Stat::Aggregate) {
        result = fn->reduce_in_place(scratch, &sorts);
      } else {
        // Non-finite values are skipped: 3, NaN and 4 give 7, and a category with no finite value
        // gives 0.
        result = 0;
        for (double v : scratch) {
          if (std::isfinite(v)) result += v;
        }
      }
    }
    out.emplace_back((*cats)[groups.key_row[g]], result);
  }
  sorts.flush();
  return out;
}

std::optional<JobConflict> job_conflict(std::span<const ir::Transform> transforms, bool bounds_sets_extent,
                                        bool stack_shares) {
  using namespace key_columns;
  // Keeps list order and duplicates, so a kind listed twice can conflict with itself.
  auto members = [&](auto in_set) {
    std::vector<T> out;
    for (T t : transforms) {
      if (in_set(t)) out.push_back(t);
    }
    return out;
  };
  auto one_of = [](T t, std::initializer_list<T> set) { return std::find(set.begin(), set.end(), t) != set.end(); };

  std::vector<T> measure = members([](T t) { return t != T::Proportion && !is_collision(t); });
  // Bin with Mean leaves Mean alone and is no conflict here, while Bin with Count stays a pair and
  // is reported.
  if (measure.size() >= 2 && std::any_of(measure.begin(), measure.end(), is_per_x_summary)) {
    std::erase(measure, T::Bin);  // binning then only cuts x
  }
  const std::vector<T> lists[] = {
      measure,
      members([&](T t) {
        // Bin with Bounds passes the measure check, since Bin was erased there, but is caught here
        // as job 0 when bounds_sets_extent is set.
        return one_of(t, {T::Bin, T::Smooth, T::Density, T::SmoothBand, T::Partition, T::Flow, T::Layout,
                          T::Cluster}) ||
               (bounds_sets_extent && t == T::Bounds);
      }),
      members([&](T t) {
        return one_of(t, {T::Proportion, T::Flow, T::Layout, T::Cluster}) || (stack_shares && t == T::Stack);
      }),
      members([&](T t) { return one_of(t, {T::Dodge, T::Stack, T::Jitter, T::Flow, T::Layout, T::Cluster}); }),
  };
  // Checked in this order: measure, extent, scale, position.
  constexpr std::size_t kJobOfList[] = {1, 0, 2, 3};
  // The first list with two members decides, and its first two are reported. Smooth with Density
  // is in both the measure and extent lists, and so comes out as job 1.
  for (std::size_t i = 0; i < std::size(lists); ++i) {
    if (lists[i].size() >= 2) return JobConflict{.job = kJobOfList[i], .first = lists[i][0], .second = lists[i][1]};
  }
  return std::nullopt;
}

}  // namespace kiv::transform
