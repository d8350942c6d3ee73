#pragma once
// What the checks ask of a table's rows, answered once per check run: the
// most rows that share one key (lines joined in x order), the sizes of the
// groups some key columns make (fitted curves), whether a number column's
// values repeat within some keys (summaries over groups of one row), and the
// faults of a hierarchy's paths; a text column's categories, whether a
// number column holds a negative value, the bins a column asks for, the
// latitudes beyond a limit, the boundary rings left open, the names of a
// network's nodes, the grid of a surface, the play frames of some tables and
// the signs a stack would pile together. Each answer is kept by its question,
// the table and the columns read, so that any number of layers and page cells
// asking it of one table pay for one reading; each reading is charged to the
// request's meter as it is done.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/frame.h"
#include "data/levels.h"
#include "ir/mark.h"
#include "transform/bins.h"
#include "transform/cluster.h"
#include "transform/params.h"
#include "transform/partition.h"
#include "work/meter.h"

namespace kiv::legality {

// The rows in the smallest and in the largest group of a table's rows.
struct GroupSizes {
  std::uint64_t smallest = 0;
  std::uint64_t largest = 0;
  bool operator==(const GroupSizes&) const = default;
};

// Whether two rows with a finite value share their value and key, and how
// many finite rows were walked to find out.
struct GroupWalk {
  bool repeated = false;
  std::uint64_t walked = 0;
  bool operator==(const GroupWalk&) const = default;
};

// A question put to a table: the table and the columns it reads, in order.
struct TableQuestion {
  const data::DataFrame* table = nullptr;
  std::vector<std::string> columns;
  auto operator<=>(const TableQuestion&) const = default;
};

// A bin plan asked of a column: the rule's settings and the axis's scale, as
// their exact bits.
struct BinQuestion {
  TableQuestion column;
  std::vector<std::uint64_t> settings;
  auto operator<=>(const BinQuestion&) const = default;
};

// The lattice of a surface's x and y: the distinct finite values of each, the
// points held, and whether any four of them close a face.
struct SurfaceGrid {
  std::uint64_t xs = 0;
  std::uint64_t ys = 0;
  std::uint64_t filled = 0;
  bool faces = false;
  bool operator==(const SurfaceGrid&) const = default;
};

// Two rows a stack would pile at one place with opposite signs, as the
// finding words them: the place, then each row's labels and value.
struct SignClash {
  std::string place;
  std::string positive_label;
  double positive = 0;
  std::string negative_label;
  double negative = 0;
};

// What a stacked layer's rows come to before the stack, asked once for each
// distinct list of transforms and settings over one table and its columns.
struct StackSignAnswer {
  std::vector<ir::Transform> transforms;
  transform::Params params;  // its meter left out
  std::optional<SignClash> clash;
};

// The answers of one check run, and the meter its readings are charged to
// (none: nothing is charged).
struct TableAnswers {
  work::Meter* meter = nullptr;
  std::map<TableQuestion, std::size_t> shared_keys{};
  std::map<TableQuestion, GroupSizes> group_sizes{};
  std::map<TableQuestion, GroupWalk> walks{};
  std::map<TableQuestion, transform::PathFaults> path_faults{};
  std::map<TableQuestion, std::vector<std::string>> categories{};
  std::map<TableQuestion, bool> negatives{};
  std::map<BinQuestion, std::optional<transform::BinPlan>> bin_plans{};
  std::map<std::pair<TableQuestion, std::uint64_t>, std::size_t> latitudes{};
  std::map<TableQuestion, std::size_t> open_rings{};
  std::map<TableQuestion, std::optional<std::vector<std::string>>> node_names{};
  std::map<TableQuestion, std::optional<SurfaceGrid>> surfaces{};
  std::map<std::pair<std::vector<const data::DataFrame*>, std::string>, std::vector<data::FrameLevel>> frames{};
  // Filled by the stack check, which alone knows how to answer it.
  std::map<TableQuestion, std::vector<StackSignAnswer>> stack_signs{};
  // Counts of rows a check works out itself (counted_rows), by its name.
  std::map<std::pair<std::string, TableQuestion>, std::size_t> row_counts{};
  // The order a cluster fit gives a category column: the table, the
  // category, value and profile columns (none: no fit).
  std::map<TableQuestion, std::optional<std::vector<std::string>>> cluster_orders{};
  // A cluster's count of values at each category (and profile entry): the
  // table, the category, value and profile columns, and the finding it made
  // (none: every count is one). Filled by the cluster check.
  std::map<TableQuestion, std::optional<std::string>> profile_counts{};
};

// The most rows that share one key of these columns (numbers compared by
// their stored bits, texts as written); rows with a key column missing,
// ended or not finite there are not counted, and a column the table lacks
// makes it 0. One number column out of order is radix-sorted, each row
// charged as kRadixStepsPerRow steps of a sort.
inline constexpr double kRadixStepsPerRow = 3;
std::size_t largest_shared_key(TableAnswers& answers, const data::DataFrame& table,
                               std::span<const std::string_view> columns);

// The groups the key columns make of every row of the table (a number column
// or a missing one keys as the empty text); the whole table is one group when
// there are none.
GroupSizes group_sizes(TableAnswers& answers, const data::DataFrame& table, std::span<const std::string_view> columns);

// Walks the finite values of the number column `values` with each row's keys
// (texts as written, numbers by their exact bits, a missing or ended column
// as the empty text) until two rows share value and keys. The table must
// hold `values` as numbers.
GroupWalk walk_groups(TableAnswers& answers, const data::DataFrame& table, std::string_view values,
                      std::span<const std::string_view> keys);

// The gap and mixed reports of the paths the level columns name.
const transform::PathFaults& path_faults(TableAnswers& answers, const data::DataFrame& table,
                                         std::span<const std::string> levels);

// The categories of a text column in the table's order (data::categories_across).
const std::vector<std::string>& categories(TableAnswers& answers, const data::DataFrame& table,
                                           std::string_view column);

// Whether a number column holds a finite value below zero (grammar::has_negative).
bool has_negative(TableAnswers& answers, const data::DataFrame& table, std::string_view column);

// The bins a number column asks for (transform::plan_bins); none when the
// table holds no such number column or the rule finds none.
std::optional<transform::BinPlan> bin_plan(TableAnswers& answers, const data::DataFrame& table,
                                           std::string_view column, const std::optional<ir::BinSpec>& spec,
                                           const transform::BinScale& scale);

// The finite values of a number column beyond ±limit (0 when the table holds
// no such number column).
std::size_t latitudes_beyond(TableAnswers& answers, const data::DataFrame& table, std::string_view column,
                             double limit);

// The boundary rings left open (open_ring_runs) of two number columns and a
// text one; 0 when the table lacks one of them.
std::size_t open_rings(TableAnswers& answers, const data::DataFrame& table, std::string_view x, std::string_view y,
                       std::string_view group);

// The names of the nodes a network's edges join: each row's `from` then `to`
// value in first-seen order, rows with an empty end or a loop skipped. None
// when the ends are not both text columns.
const std::optional<std::vector<std::string>>& node_names(TableAnswers& answers, const data::DataFrame& table,
                                                          std::string_view from, std::string_view to);

// The lattice a surface's number columns x and y make (data::Lattice); none
// when either is not a number column or holds no finite value.
std::optional<SurfaceGrid> surface_grid(TableAnswers& answers, const data::DataFrame& table, std::string_view x,
                                        std::string_view y);

// A count a check makes of a table's rows from some columns, named `what`
// (one name for one way of counting): `count()` works it out, charging the
// meter for what it reads, the first time it is asked of the table and
// columns; any later layer or page cell asking it again is answered from
// then on.
template <class Count>
std::size_t counted_rows(TableAnswers& answers, std::string_view what, const data::DataFrame& table,
                         std::span<const std::string> columns, Count count) {
  std::pair<std::string, TableQuestion> q{
      std::string(what), TableQuestion{.table = &table, .columns = {columns.begin(), columns.end()}}};
  if (auto it = answers.row_counts.find(q); it != answers.row_counts.end()) return it->second;
  const std::size_t n = count();
  answers.row_counts.emplace(std::move(q), n);
  return n;
}

// The order a cluster fit gives the category column `label` of the table
// (transform::cluster_order of transform::cluster_fit, charged as the fit
// charges); none when there is no fit.
const std::optional<std::vector<std::string>>& cluster_order(TableAnswers& answers, const data::DataFrame& table,
                                                             std::string_view label, std::string_view value,
                                                             std::optional<std::string_view> over);

// The play frames of a column over some tables (data::frames_across).
const std::vector<data::FrameLevel>& frames(TableAnswers& answers, std::span<const data::DataFrame* const> tables,
                                            std::string_view column);

}  // namespace kiv::legality
