#pragma once
// Hierarchical partition: rows name their branch through level columns,
// outermost first, and are weighed by a weight column; the tree's nodes come
// back as rectangles (an icicle, or nested rectangles that split their
// parent alternately along x and y) with their centres, for zone and text
// marks to draw.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"

namespace kiv::transform {

// The column of a partition node's depth (the middle of its band).
inline constexpr char kPartitionDepth[] = "depth";

// The branches of a table's rows. A row's path holds, per level column, its
// text with surrounding white space removed (the empty text for a missing or
// Numeric column or a row past the column's end); its depth is the number of
// leading non-empty values, and every value from the first empty one on
// reads as empty.
struct Paths {
  std::vector<std::size_t> depths;
  std::vector<std::vector<std::string>> paths;
  // The first node (smallest depth first, then first appearance) where some
  // row ends while another goes deeper; only with two levels or more.
  std::optional<std::vector<std::string>> mixed;
  // The first row with a filled level below an empty one: its path up to
  // that level (the empty texts included), then that filled value.
  std::optional<std::vector<std::string>> gap;

  bool operator==(const Paths&) const = default;
};

Paths paths(const data::DataFrame& frame, std::span<const std::string> levels);

// Only the gap and mixed reports of `paths`, without building every row's
// path: what the checker asks of a hierarchy.
struct PathFaults {
  std::optional<std::vector<std::string>> mixed;
  std::optional<std::vector<std::string>> gap;
  bool operator==(const PathFaults&) const = default;
};
PathFaults path_faults(const data::DataFrame& frame, std::span<const std::string> levels);

// One row per node drawn: "name", "depth" (the middle of its depth band),
// the rectangle in "cell_start", "cell_end", "cell_lower" and "cell_upper",
// its centre under `x` and `y`, and each level column holding the node's
// value at the levels at or above it. Children follow the order in which
// they first appear in the table; a row that ends at a node comes after the
// rows that continue below it. Without `cross` every node gets a band at its
// depth; with it, only the leaves of nested rectangles are drawn. Rows weigh
// 1 without a Numeric weight column, else their finite non-negative value
// (0 otherwise). An empty frame for no levels, no rows, or no weight. An
// empty x or y name writes no centre column of that name.
data::DataFrame partition(const data::DataFrame& frame, std::span<const std::string> levels,
                          std::optional<std::string_view> weight, std::string_view x, std::string_view y,
                          bool cross);
// The same with only the level columns named in `carried`: a caller that
// reads few of them by name spares the table a copy of every level's value
// on every node row.
data::DataFrame partition(const data::DataFrame& frame, std::span<const std::string> levels,
                          std::optional<std::string_view> weight, std::string_view x, std::string_view y,
                          bool cross, std::span<const std::string> carried);

// The weight of each of the first `rows` rows, as partitions and flows weigh
// them: 1 without a Numeric weight column, else its finite non-negative
// value, 0 for anything else or past the column's end.
std::vector<double> row_weights(const data::DataFrame& frame, std::optional<std::string_view> weight,
                                std::size_t rows);

// The weight axis rescaled to shares of the whole: "cell_start", "cell_end"
// and the column `x` divided by the largest finite "cell_end". An unchanged
// copy when there is no such positive total.
data::DataFrame partition_shares(const data::DataFrame& frame, std::string_view x);

}  // namespace kiv::transform
