/*
 * Lays rows on top of one another at each x position and cuts the result into unit rows.
 * stack_frame ranks the rows by series, groups them by position, orders each group by rank and
 * runs a sum up it, then moves whole positions when the baseline is not zero. The tops replace the
 * y column and the feet go to kStackBase; pile reads both back, so it must run after stacking for
 * the feet to count. A frame without a float y column comes back unchanged from each of these
 * steps.
 */
#include "transform/stack.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "transform/apply.h"
#include "transform/grouping.h"
#include "values/limits.h"

namespace kiv::transform {

namespace stack {
namespace {

using data::DataFrame;

// Expects g.offsets to end with the current size of g.rows (0 for an empty g), since each group
// runs from one offset to the next.
void add_singletons(RowGroups& g, std::size_t from, std::size_t to) {
  for (std::size_t r = from; r < to; ++r) {
    g.key_row.push_back(r);
    g.rows.push_back(r);
    g.offsets.push_back(g.rows.size());
  }
}

// The x positions of rows 0 .. n-1. Rows past the end of a short x column
// stand each at a position of its own, after the others.
RowGroups positions_of(const DataFrame& frame, std::string_view x, std::size_t n, work::Meter* meter) {
  RowGroups g;
  g.offsets.push_back(0);
  // With no x name all rows share one position, and zero rows give no group rather than an empty
  // one.
  if (x.empty()) {
    if (n == 0) return g;
    g.key_row.push_back(0);
    g.rows.resize(n);
    std::iota(g.rows.begin(), g.rows.end(), std::size_t{0});
    g.offsets.push_back(n);
    return g;
  }
  const data::Column* col = frame.column(x);
  std::size_t have = 0;
  if (col) {
    have = std::min(col->size(), n);
    if (const auto* t = col->text()) {
      g = group_texts(t->values, have, meter);
    } else {
      g = group_numbers(std::span(col->numeric()->values).first(have), 1e-9, meter);
    }
  }
  // A named x column that is missing leaves `have` at 0, so each row stands alone and nothing is
  // stacked on anything.
  add_singletons(g, have, n);
  return g;
}

std::vector<double> zeros(std::size_t n) { return std::vector<double>(n, 0.0); }

}  // namespace
}  // namespace stack

data::DataFrame normalize_shares(data::DataFrame frame, std::string_view y) {
  const auto* values = frame.float_col(y);
  if (!values || values->empty()) return frame;
  double total = -0.0;
  for (double v : *values) {
    if (std::isfinite(v)) total += v;
  }
  if (!(total > 0)) return frame;
  // Non-finite values stay out of the total but are still divided: 1, NaN, 3 becomes 0.25, NaN,
  // 0.75.
  std::vector<double> shares(*values);
  for (double& v : shares) v /= total;
  return std::move(frame).with_float(std::string(y), std::move(shares));
}

// The view may point into `stack`, so it must not outlive that spec.
std::string_view stack_baseline(const std::optional<ir::StackSpec>& stack) {
  return stack && stack->baseline ? std::string_view(*stack->baseline) : "zero";
}

bool stacks_off_zero(const ir::Layer& layer) {
  return ir::has_transform(layer, ir::Transform::Stack) && stack_baseline(layer.stack) != "zero";
}

data::DataFrame stack_frame(data::DataFrame frame, std::string_view x, std::string_view y,
                            std::span<const std::string> keys, const std::optional<ir::StackSpec>& stack,
                            work::Meter* meter) {
  using namespace stack;
  const auto* ycol = frame.float_col(y);
  if (!ycol) return frame;
  // A reference into the frame's own column, so the frame may not be moved from until the last
  // read of ys.
  const std::vector<double>& ys = *ycol;
  const std::size_t n = ys.size();
  const auto ranks = split_rank(frame, keys, meter);
  // Ranks are indexed by row below, so a list shorter than y cannot be used.
  if (!ranks || ranks->size() < n) return std::move(frame).with_float(kStackBase, zeros(n));

  const RowGroups positions = positions_of(frame, x, n, meter);
  // The positions are found in one pass; each position's rows are then put
  // in rank order, and stacked in one more.
  work::charge(meter, work::Kind::RowsRead, 2 * static_cast<double>(n));
  work::Tally sorts{meter, work::Kind::SortSteps};
  for (std::size_t p = 0; p < positions.size(); ++p) sorts.add(work::sort_steps(positions.rows_of(p).size()));
  sorts.flush();
  std::vector<double> v(ys);
  if (stack && stack->share.value_or(false)) {
    for (std::size_t p = 0; p < positions.size(); ++p) {
      double total = 0;
      for (std::size_t r : positions.rows_of(p)) total += ys[r];
      // A total near zero, or a NaN one, leaves the position's raw values in place instead of
      // dividing by it.
      if (std::fabs(total) > 1e-12) {
        for (std::size_t r : positions.rows_of(p)) v[r] = ys[r] / total;
      }
    }
  }

  // Each position's rows in rank order (row order within a rank); a series
  // stands on the sum of the series ranked below it.
  const auto& rank = *ranks;
  // Each position is sorted only within its own slice, so positions.offsets stay valid for this
  // copy.
  std::vector<std::size_t> ordered(positions.rows);
  std::vector<double> lower(n, 0.0);
  std::vector<double> upper(n, 0.0);
  for (std::size_t p = 0; p < positions.size(); ++p) {
    auto first = ordered.begin() + static_cast<std::ptrdiff_t>(positions.offsets[p]);
    auto last = ordered.begin() + static_cast<std::ptrdiff_t>(positions.offsets[p + 1]);
    std::stable_sort(first, last, [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
    // Negative zero adds nothing to any value, not even to the sign of a zero, so the first
    // series' tops equal its values exactly.
    double below = -0.0;
    for (auto run = first; run != last;) {
      auto run_end = std::find_if(run, last, [&](std::size_t r) { return rank[r] != rank[*run]; });
      for (auto it = run; it != run_end; ++it) {
        lower[*it] = below;
        upper[*it] = below + v[*it];
      }
      // The sum grows only after the whole run has its feet. Ranks 0, 0, 1 with values 2, 3, 4 get
      // feet 0, 0, 5 and tops 2, 3, 9.
      for (auto it = run; it != run_end; ++it) below += v[*it];
      run = run_end;
    }
  }

  const std::string_view baseline = stack_baseline(stack);
  auto shift = [&](std::span<const std::size_t> rows, double by) {
    for (std::size_t r : rows) {
      lower[r] += by;
      upper[r] += by;
    }
  };
  auto rows_at = [&](std::size_t p) {
    return std::span<const std::size_t>(ordered).subspan(positions.offsets[p],
                                                         positions.offsets[p + 1] - positions.offsets[p]);
  };
  if (baseline == "center") {
    for (std::size_t p = 0; p < positions.size(); ++p) {
      double total = 0;
      for (std::size_t r : rows_at(p)) total += upper[r] - lower[r];
      // Thicknesses 1 and 3 total 4, so the feet move from 0 and 1 to -2 and -1, and the stack
      // spans -2 to 2.
      shift(rows_at(p), -(total * 0.5));
    }
  } else if (baseline != "zero") {
    // Streamgraph: move each position so that the bands change their slope
    // as little as possible, weighting each band by its thickness.
    double g = 0;
    std::vector<std::pair<std::size_t, double>> previous;  // first thickness per rank
    std::vector<std::pair<std::size_t, double>> current;
    for (std::size_t p = 0; p < positions.size(); ++p) {
      current.clear();
      double total = 0;
      double weighted = 0;
      double d_before = 0;
      for (std::size_t r : rows_at(p)) {
        const double t = upper[r] - lower[r];
        if (current.empty() || current.back().first != rank[r]) current.emplace_back(rank[r], t);
        double t_prev = 0;
        // The binary search works because rows_at yields ascending ranks, so `previous` is sorted.
        // A series absent from the position just before counts as having had thickness 0.
        auto hit = std::lower_bound(previous.begin(), previous.end(), rank[r],
                                    [](const auto& e, std::size_t k) { return e.first < k; });
        if (hit != previous.end() && hit->first == rank[r]) t_prev = hit->second;
        const double d = t - t_prev;
        total += t;
        // A band's middle moves by half its own change plus all the changes below it. If
        // thicknesses go from 1, 1 to 3, 1, the sum is 3 * 1 + 1 * 2 = 5 over a total of 4, so g
        // drops by 1.25.
        weighted += t * (d * 0.5 + d_before);
        d_before += d;
      }
      if (p > 0) {
        if (std::fabs(total) > 1e-12) g -= weighted / total;
        shift(rows_at(p), g);
      }
      std::swap(previous, current);
    }
  }
  return std::move(frame).with_float(std::string(y), std::move(upper)).with_float(kStackBase, std::move(lower));
}

data::DataFrame pile(const data::DataFrame& frame, std::string_view y) {
  const auto* ycol = frame.float_col(y);
  if (!ycol) return frame;
  const std::vector<double>* base = frame.float_col(kStackBase);
  const auto base_at = [&](std::size_t i) { return base && i < base->size() ? (*base)[i] : 0.0; };
  // Rows skipped below, or lying past the end of y, keep a count of 0 and so yield no unit rows.
  std::vector<std::size_t> counts(frame.nrows, 0);
  std::size_t total = 0;
  const std::size_t n = std::min<std::size_t>(ycol->size(), frame.nrows);
  for (std::size_t i = 0; i < n; ++i) {
    const double b = base_at(i);
    if (!std::isfinite((*ycol)[i]) || !std::isfinite(b)) continue;
    const double c = std::round((*ycol)[i] - b);
    if (!(c > 0)) continue;
    // Compared as doubles before the cast, so a huge or infinite count never reaches the integer
    // conversion; total never exceeds the limit, so the subtraction cannot wrap.
    if (c > static_cast<double>(limits::kMaxPileRows - total)) return frame;
    counts[i] = static_cast<std::size_t>(c);
    total += counts[i];
  }
  std::vector<double> heights;
  heights.reserve(total);
  for (std::size_t i = 0; i < n; ++i) {
    // Heights must follow the order of the repeated rows. A top of 3.4 on a foot of 1 rounds to 2
    // units, at heights 2 and 3.
    for (std::size_t k = 1; k <= counts[i]; ++k) heights.push_back(base_at(i) + static_cast<double>(k));
  }
  return frame.repeat_rows(counts).with_float(std::string(y), std::move(heights));
}

data::DataFrame keyed(data::DataFrame frame, std::string name, data::Texts values, const data::DataFrame& source) {
  // The levels are looked up before `name` is moved away.
  if (const data::SharedLevels& levels = source.shared_levels(name)) {
    return std::move(frame).with_shared_levels(std::move(name), std::move(values), levels);
  }
  return std::move(frame).with_str(std::move(name), std::move(values));
}

}  // namespace kiv::transform
