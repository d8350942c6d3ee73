/*
 * Turns rows whose level columns spell out a path in a hierarchy into one rectangle per node,
 * sized by weight. read_branches numbers the values and finds where each row's path ends; the
 * reports on holes and uneven depths work from those numbers. partition sorts the rows so that
 * each node is one unbroken run, sums the weights along that order, and walks the levels from the
 * top down, reading each node's interval off the sums. partition_shares can then turn the weight
 * axis into fractions of the total.
 */
#include "transform/partition.h"
#include "transform/cells.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

namespace kiv::transform {

namespace level_branches {
namespace {

using data::DataFrame;

// Marks a row without a value at a level; real indexes count up from 0 and must stay below it.
constexpr std::uint32_t kNoLevelValue = std::numeric_limits<std::uint32_t>::max();

bool is_level_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Returns a view into the same text: " a b " gives "a b", and an all-blank text gives an empty
// view.
std::string_view trim_level(std::string_view s) {
  std::size_t a = 0;
  std::size_t b = s.size();
  while (a < b && is_level_blank(s[a])) ++a;
  while (b > a && is_level_blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// The value a level column gives at a row, trim_level; empty past its end or
// for a column that is missing or Numeric.
std::string_view level_value(const data::Texts* column, std::size_t row) {
  if (!column || row >= column->size()) return {};
  return trim_level((*column)[row]);
}

// The rows' branches as numbers: per level, each row's value as the index of
// its first appearance among the rows still alive at that level (kNoLevelValue
// from the row's first empty level on), and each row's depth. Names point
// into the frame's own texts.
struct Branches {
  std::size_t rows = 0;
  std::vector<const data::Texts*> columns;
  std::vector<std::vector<std::uint32_t>> ids;       // per level, per row
  std::vector<std::vector<std::string_view>> names;  // per level, per index
  // The number of filled levels before the first empty one; with 0 the row takes no part.
  std::vector<std::uint32_t> depth;                  // per row
  // The first row with a value below an empty level; the largest size means there is none.
  std::size_t gap_row = std::numeric_limits<std::size_t>::max();
  std::size_t gap_level = 0;
};

// Depths start full and are cut at the first empty level. With three levels, a row (x, empty, z)
// gets depth 1, and z is then recorded as a gap at level 2. The strict comparison with gap_row
// keeps the earliest row, and within that row the hole nearest the top.
Branches read_branches(const DataFrame& frame, std::span<const std::string> levels) {
  Branches b;
  b.rows = static_cast<std::size_t>(frame.nrows);
  const std::size_t n_levels = levels.size();
  b.columns.reserve(n_levels);
  for (const std::string& name : levels) b.columns.push_back(frame.str_col(name));
  b.depth.assign(b.rows, static_cast<std::uint32_t>(n_levels));
  b.ids.resize(n_levels);
  b.names.resize(n_levels);
  for (std::size_t k = 0; k < n_levels; ++k) {
    const data::Texts* column = b.columns[k];
    std::vector<std::uint32_t>& ids = b.ids[k];
    ids.assign(b.rows, kNoLevelValue);
    std::unordered_map<std::string_view, std::uint32_t> index;
    std::string_view last_value;
    std::uint32_t last_id = kNoLevelValue;
    for (std::size_t r = 0; r < b.rows; ++r) {
      std::string_view v = level_value(column, r);
      if (b.depth[r] <= k) {
        // The branch ended above: a filled value here is a hole in it.
        if (!v.empty() && r < b.gap_row) {
          b.gap_row = r;
          b.gap_level = k;
        }
        continue;
      }
      if (v.empty()) {
        b.depth[r] = static_cast<std::uint32_t>(k);
        continue;
      }
      // A value equal to the one last looked up reuses its index, which spares the hashing on runs
      // of equal values.
      if (last_id == kNoLevelValue || v != last_value) {
        auto [it, fresh] = index.try_emplace(v, static_cast<std::uint32_t>(b.names[k].size()));
        if (fresh) b.names[k].push_back(v);
        last_id = it->second;
        last_value = v;
      }
      ids[r] = last_id;
    }
  }
  return b;
}

// Gives the path from the top down to the value below the hole, with empty texts for the levels
// skipped: (x, empty, z) is reported whole.
std::optional<std::vector<std::string>> gap_report(const Branches& b) {
  if (b.gap_row == std::numeric_limits<std::size_t>::max()) return std::nullopt;
  std::vector<std::string> out;
  for (std::size_t k = 0; k < b.gap_level; ++k) {
    std::uint32_t id = b.ids[k][b.gap_row];
    out.emplace_back(id == kNoLevelValue ? std::string_view{} : b.names[k][id]);
  }
  out.emplace_back(level_value(b.columns[b.gap_level], b.gap_row));
  return out;
}

// The first prefix, shortest first, then in order of first appearance, at
// which some row ends while another goes deeper.
std::optional<std::vector<std::string>> mixed_report(const Branches& b) {
  const std::size_t n_levels = b.ids.size();
  if (n_levels < 2) return std::nullopt;
  // Each row's prefix number for the length before m, overwritten with the number for length m as
  // the rows are read.
  std::vector<std::uint32_t> prefix(b.rows, kNoLevelValue);
  for (std::size_t m = 1; m < n_levels; ++m) {
    std::unordered_map<std::uint64_t, std::uint32_t> index;
    std::vector<std::uint8_t> marks;  // bit 0: some row ends here; bit 1: some row goes deeper
    std::vector<std::size_t> first_row;
    for (std::size_t r = 0; r < b.rows; ++r) {
      if (b.depth[r] < m) {
        prefix[r] = kNoLevelValue;
        continue;
      }
      const std::uint64_t parent = m == 1 ? 0 : prefix[r];
      // The parent prefix fills the high 32 bits and the value index the low 32, so different
      // pairs cannot share a key. The same value under two parents gives two prefixes.
      const std::uint64_t key = (parent << 32) | b.ids[m - 1][r];
      auto [it, fresh] = index.try_emplace(key, static_cast<std::uint32_t>(marks.size()));
      if (fresh) {
        marks.push_back(0);
        first_row.push_back(r);
      }
      prefix[r] = it->second;
      // The rows (a) and (a, b) set both bits for the prefix a at m = 1, so the marks reach 3 and
      // {a} is reported.
      marks[it->second] |= b.depth[r] == m ? 1 : 2;
    }
    for (std::size_t p = 0; p < marks.size(); ++p) {
      if (marks[p] != 3) continue;
      std::vector<std::string> out;
      for (std::size_t k = 0; k < m; ++k) out.emplace_back(b.names[k][b.ids[k][first_row[p]]]);
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace
}  // namespace level_branches

// Without a usable weight column every row weighs 1. Otherwise a negative, infinite or NaN weight,
// or a row past the column's end, counts 0: the weights 2, -1, NaN give 2, 0, 0. The running sums
// in partition therefore never decrease.
std::vector<double> row_weights(const data::DataFrame& frame, std::optional<std::string_view> weight,
                                std::size_t rows) {
  const std::vector<double>* w = weight ? frame.float_col(*weight) : nullptr;
  if (!w) return std::vector<double>(rows, 1.0);
  std::vector<double> out(rows, 0.0);
  const std::size_t have = std::min(rows, w->size());
  for (std::size_t r = 0; r < have; ++r) {
    const double v = (*w)[r];
    if (std::isfinite(v) && !(v < 0.0)) out[r] = v;
  }
  return out;
}

namespace level_branches {
namespace {

// The taking part rows sorted by their child-order keys: per level the
// value's first-appearance index, the largest index past the row's depth.
// A stable counting sort per level, innermost level first.
std::vector<std::uint32_t> order(const Branches& b) {
  std::vector<std::uint32_t> order;
  order.reserve(b.rows);
  for (std::size_t r = 0; r < b.rows; ++r) {
    if (b.depth[r] >= 1) order.push_back(static_cast<std::uint32_t>(r));
  }
  std::vector<std::uint32_t> scratch(order.size());
  std::vector<std::size_t> counts;
  // Because each pass is stable, the order by inner levels survives among rows equal at the outer
  // ones. Rows sharing a prefix end up side by side, which partition's run search depends on.
  for (std::size_t k = b.ids.size(); k-- > 0;) {
    const std::vector<std::uint32_t>& ids = b.ids[k];
    const std::size_t largest = b.names[k].size();
    // Rows that end at a node sort after those that go deeper.
    auto key = [&](std::uint32_t r) { return ids[r] == kNoLevelValue ? largest : static_cast<std::size_t>(ids[r]); };
    // Counts go in one slot late, so that after summing counts[key] is where that key's rows
    // begin. With two names, the keys 1, 0, 1 sum to 0, 1, 3, 3: key 0 starts at 0, key 1 at 1.
    counts.assign(largest + 2, 0);
    for (std::uint32_t r : order) ++counts[key(r) + 1];
    for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    for (std::uint32_t r : order) scratch[counts[key(r)]++] = r;
    order.swap(scratch);
  }
  return order;
}

// s0 to s1 is the node's own stretch of the summed weights, against which its children measure
// their fractions.
struct NodeRect {
  double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
  double s0 = 0.0, s1 = 0.0;  // the parent interval, in weight units
};

// The node rows being written; `levels` holds the written level columns.
struct NodeRows {
  data::Texts name;
  std::vector<double> depth, x0, x1, y0, y1;
  std::vector<data::Texts> levels;
};

}  // namespace
}  // namespace level_branches

Paths paths(const data::DataFrame& frame, std::span<const std::string> levels) {
  using namespace level_branches;
  const Branches b = read_branches(frame, levels);
  Paths out;
  out.depths.reserve(b.rows);
  out.paths.reserve(b.rows);
  for (std::size_t r = 0; r < b.rows; ++r) {
    out.depths.push_back(b.depth[r]);
    std::vector<std::string> path(levels.size());
    for (std::size_t k = 0; k < b.depth[r]; ++k) path[k] = std::string(b.names[k][b.ids[k][r]]);
    out.paths.push_back(std::move(path));
  }
  out.mixed = mixed_report(b);
  out.gap = gap_report(b);
  return out;
}

// Gives the same two reports as paths without building a path per row.
PathFaults path_faults(const data::DataFrame& frame, std::span<const std::string> levels) {
  using namespace level_branches;
  const Branches b = read_branches(frame, levels);
  return PathFaults{.mixed = mixed_report(b), .gap = gap_report(b)};
}

// Carries every level column into the output.
data::DataFrame partition(const data::DataFrame& frame, std::span<const std::string> levels,
                          std::optional<std::string_view> weight, std::string_view x, std::string_view y, bool cross) {
  return partition(frame, levels, weight, x, y, cross, levels);
}

// Without cross, each node is written as a band from d to d + 1 in y. With cross, the rectangle
// 0..total by 0..1 is cut along x and y in turn, and a node is written only if all its rows end
// there. No level, no row with a first value, or no positive weight gives the empty frame.
data::DataFrame partition(const data::DataFrame& frame, std::span<const std::string> levels,
                          std::optional<std::string_view> weight, std::string_view x, std::string_view y, bool cross,
                          std::span<const std::string> carried) {
  using namespace level_branches;
  if (levels.empty() || frame.nrows == 0) return DataFrame{};
  const Branches b = read_branches(frame, levels);
  const std::vector<std::uint32_t> order = level_branches::order(b);
  if (order.empty()) return DataFrame{};

  const std::vector<double> weights = row_weights(frame, weight, b.rows);
  // Indexed by sorted position, so a run i..j - 1 covers start[i] to end[j - 1]. Weights 2, 3, 5
  // give starts 0, 2, 5 and ends 2, 5, 10.
  std::vector<double> start(order.size());
  std::vector<double> end(order.size());
  double total = 0.0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    start[i] = total;
    total += weights[order[i]];
    end[i] = total;
  }
  if (!(total > 0.0)) return DataFrame{};

  const std::size_t n_levels = levels.size();
  // The level columns written: every node row repeats the values above it,
  // so all of them would cost nodes × levels texts. One that takes the
  // place of a computed column is written all the same.
  const bool writes_y = !y.empty() && y != kPartitionDepth && y != x;
  const auto computed = [&](std::string_view name) {
    return name == "name" || name == kPartitionDepth || name == kCellColumnsX.start || name == kCellColumnsX.end ||
           name == kCellColumnsY.start || name == kCellColumnsY.end || (!x.empty() && name == x) || (writes_y && name == y);
  };
  std::vector<std::size_t> written;
  for (std::size_t j = 0; j < n_levels; ++j) {
    if (computed(levels[j]) || std::find(carried.begin(), carried.end(), levels[j]) != carried.end())
      written.push_back(j);
  }
  NodeRows rows;
  rows.levels.resize(written.size());
  // Each sorted row's node at the depth last walked; node 0 is the whole.
  std::vector<std::uint32_t> node_of(order.size(), 0);
  std::vector<NodeRect> rects{NodeRect{.x0 = 0.0, .x1 = total, .y0 = 0.0, .y1 = 1.0, .s0 = 0.0, .s1 = total}};
  std::vector<std::uint32_t> next_node(order.size(), 0);

  // One row can stand for the whole node, since its rows agree on the levels down to d. Levels
  // below d are written as empty texts.
  auto emit = [&](std::size_t d, std::uint32_t first_row, const NodeRect& r) {
    const std::size_t level = d - 1;
    rows.name.push_back(b.names[level][b.ids[level][first_row]]);
    rows.depth.push_back(static_cast<double>(d) + 0.5);
    rows.x0.push_back(r.x0);
    rows.x1.push_back(r.x1);
    rows.y0.push_back(r.y0);
    rows.y1.push_back(r.y1);
    for (std::size_t w = 0; w < written.size(); ++w) {
      const std::size_t j = written[w];
      rows.levels[w].push_back(j < d ? b.names[j][b.ids[j][first_row]] : std::string_view{});
    }
  };

  for (std::size_t d = 1; d <= n_levels; ++d) {
    const std::vector<std::uint32_t>& ids = b.ids[d - 1];
    std::size_t i = 0;
    while (i < order.size()) {
      if (b.depth[order[i]] < d) {
        ++i;
        continue;
      }
      const std::uint32_t parent = node_of[i];
      const std::uint32_t value = ids[order[i]];
      std::size_t j = i + 1;
      bool leaf = b.depth[order[i]] == d;
      // The parent must match as well as the value: the sorted rows (a, x) and (b, x) are
      // neighbours with the same value at depth 2 but belong to different nodes.
      while (j < order.size() && b.depth[order[j]] >= d && node_of[j] == parent && ids[order[j]] == value) {
        leaf = leaf && b.depth[order[j]] == d;
        ++j;
      }
      const double span0 = start[i];
      const double span1 = end[j - 1];
      NodeRect r;
      if (!cross) {
        r = NodeRect{.x0 = span0, .x1 = span1, .y0 = static_cast<double>(d), .y1 = static_cast<double>(d) + 1.0,
                     .s0 = span0, .s1 = span1};
      } else {
        const NodeRect& p = rects[parent];
        // Kept for a parent without weight, whose span cannot be divided.
        double f0 = 0.0;
        double f1 = 1.0;
        if (p.s1 - p.s0 > 0.0) {
          f0 = (span0 - p.s0) / (p.s1 - p.s0);
          f1 = (span1 - p.s0) / (p.s1 - p.s0);
        }
        r = p;
        // Odd depths cut along x, even ones along y. A child covering 4..8 of a parent's 2..10
        // gets the fractions 0.25 and 0.75; at depth 2, in a parent reaching from 0 to 1 in y, it
        // takes 0.25 to 0.75.
        if (d % 2 == 1) {
          r.x0 = p.x0 + (p.x1 - p.x0) * f0;
          r.x1 = p.x0 + (p.x1 - p.x0) * f1;
        } else {
          r.y0 = p.y0 + (p.y1 - p.y0) * f0;
          r.y1 = p.y0 + (p.y1 - p.y0) * f1;
        }
        r.s0 = span0;
        r.s1 = span1;
      }
      const auto node = static_cast<std::uint32_t>(rects.size());
      rects.push_back(r);
      for (std::size_t k = i; k < j; ++k) next_node[k] = node;
      if (!cross || leaf) emit(d, order[i], r);
      i = j;
    }
    // Rows that ended above keep a node nobody reads again.
    node_of.swap(next_node);
    // Bands do not read a parent's rectangle, so one depth's entries are enough. Node numbers
    // restart at 1 but stay distinct within a depth, which is what the run search compares.
    if (!cross) rects.resize(1);
  }

  const std::size_t out_rows = rows.name.size();
  std::vector<double> cx(out_rows);
  std::vector<double> cy(out_rows);
  for (std::size_t i = 0; i < out_rows; ++i) {
    cx[i] = (rows.x0[i] + rows.x1[i]) * 0.5;
    // For bands the written depth, d + 0.5, is already the middle.
    cy[i] = cross ? (rows.y0[i] + rows.y1[i]) * 0.5 : rows.depth[i];
  }
  DataFrame out;
  out.insert("name", data::Column{data::Column::Text{std::move(rows.name), nullptr}});
  out.insert(kPartitionDepth, data::Column{data::Column::Numeric{std::move(rows.depth), std::nullopt}});
  out.insert(kCellColumnsX.start, data::Column{data::Column::Numeric{std::move(rows.x0), std::nullopt}});
  out.insert(kCellColumnsX.end, data::Column{data::Column::Numeric{std::move(rows.x1), std::nullopt}});
  out.insert(kCellColumnsY.start, data::Column{data::Column::Numeric{std::move(rows.y0), std::nullopt}});
  out.insert(kCellColumnsY.end, data::Column{data::Column::Numeric{std::move(rows.y1), std::nullopt}});
  if (!x.empty()) out.insert(std::string(x), data::Column{data::Column::Numeric{std::move(cx), std::nullopt}});
  if (writes_y) {
    out.insert(std::string(y), data::Column{data::Column::Numeric{std::move(cy), std::nullopt}});
  }
  for (std::size_t w = 0; w < written.size(); ++w) {
    const std::string& name = levels[written[w]];
    out.insert(name, data::Column{data::Column::Text{std::move(rows.levels[w]), frame.shared_levels(name)}});
  }
  return out;
}

// Intervals from partition start at 0, so the largest finite end is the total: ends 2 and 10
// become 0.2 and 1. Without a positive end the frame comes back unchanged. The y columns are
// divided only if x names one.
data::DataFrame partition_shares(const data::DataFrame& frame, std::string_view x) {
  using namespace level_branches;
  const std::vector<double>* ends = frame.float_col(kCellColumnsX.end);
  if (!ends || ends->empty()) return frame;
  double total = 0.0;
  for (double v : *ends) {
    if (std::isfinite(v) && v > total) total = v;
  }
  if (!(total > 0.0)) return frame;
  DataFrame out = frame;
  auto divide = [&](std::string_view name) {
    auto it = out.columns.find(name);
    if (it == out.columns.end()) return;
    if (data::Column::Numeric* numbers = it->second.numeric()) {
      for (double& v : numbers->values) v /= total;
    }
  };
  divide(kCellColumnsX.start);
  divide(kCellColumnsX.end);
  // An x that names one of the two edge columns has already been divided and must not be divided
  // twice.
  if (x != kCellColumnsX.start && x != kCellColumnsX.end) divide(x);
  return out;
}

}  // namespace kiv::transform
