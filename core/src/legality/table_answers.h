#pragma once
// What the checks ask of a table's rows, answered once per check run: the
// most rows that share one key (lines joined in x order), the sizes of the
// groups some key columns make (fitted curves), whether a number column's
// values repeat within some keys (summaries over groups of one row), and the
// faults of a hierarchy's paths; a text column's categories, and whether a
// number column holds a negative value. Each answer is kept by its question, the
// table and the columns read, so that any number of layers and page cells
// asking it of one table pay for one reading; each reading is charged to the
// request's meter as it is done.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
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
};

// The most rows that share one key of these columns (numbers compared by
// their stored bits, texts as written); rows with a key column missing,
// ended or not finite there are not counted, and a column the table lacks
// makes it 0.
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

}  // namespace kiv::legality
