#include "wire/decode.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "legality/phrasing.h"

namespace kiv::wire {

namespace {

// The note for a table that lost rows; `columns` sorted byte-wise, each once.
std::string drop_note(std::string_view table, std::size_t dropped, const std::vector<std::string>& columns) {
  std::string not_mapped = columns.size() == 1 ? fmt::format("`{}`", columns[0]) : "any of them";
  return fmt::format(
      "kiv: dropped {0} row{1} of `{2}` with a missing value in {3} \u2014 a row with no value in a column the plot "
      "maps cannot be placed, and it is left out of every layer drawn from `{2}`. To keep those rows in a layer "
      "that does not map {4}, give that layer a table of its own.",
      dropped, dropped == 1 ? "" : "s", table, legality::code_list_or(columns), not_mapped);
}

// Keeps, in place, the values whose row is not dropped (`dropped` is empty
// when no row is, and otherwise covers every row of the table).
template <class T>
void keep_rows(std::vector<T>& values, const std::vector<char>& dropped) {
  if (dropped.empty()) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (dropped[i]) continue;
    if (kept != i) values[kept] = std::move(values[i]);
    ++kept;
  }
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(kept), values.end());
}

void keep_rows(data::Texts& values, const std::vector<char>& dropped) {
  if (dropped.empty()) return;
  values.keep_rows_where([&](std::size_t row) { return !dropped[row]; });
}

template <class V>
auto take(std::unordered_map<std::string, V>& map, const std::string& key) -> std::optional<V> {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return std::move(it->second);
}

data::DataFrame decode_table(std::string_view name, DataFrameJson& table, const ir::ColumnSet& mapped,
                             std::vector<std::string>& notes) {
  std::size_t rows = 0;
  for (const auto& [_, column] : table.floats) rows = std::max(rows, column.values.size());
  for (const auto& [_, column] : table.strings) rows = std::max(rows, column.values.size());

  // Rows with a missing value in a mapped column, and those columns' names.
  std::vector<char> dropped;
  std::size_t dropped_count = 0;
  std::vector<std::string> missing_in;
  auto mark = [&](const std::string& column, const std::vector<std::size_t>& missing) {
    if (missing.empty() || !mapped.contains(column)) return;
    missing_in.push_back(column);
    if (dropped.empty()) dropped.assign(rows, 0);
    for (std::size_t row : missing) {
      dropped_count += dropped[row] == 0;
      dropped[row] = 1;
    }
  };
  for (const auto& [column, values] : table.floats) mark(column, values.missing);
  for (const auto& [column, values] : table.strings) mark(column, values.missing);
  if (dropped_count > 0) {
    std::sort(missing_in.begin(), missing_in.end());
    missing_in.erase(std::unique(missing_in.begin(), missing_in.end()), missing_in.end());
    notes.push_back(drop_note(name, dropped_count, missing_in));
  }

  // Number columns first, so that a text column of the same name replaces
  // its number column (whose length still counts in the row count).
  data::DataFrame frame;
  for (auto& [column, values] : table.floats) {
    keep_rows(values.values, dropped);
    frame.insert(column, data::Column{data::Column::Numeric{std::move(values.values), take(table.dates, column)}});
  }
  for (auto& [column, values] : table.strings) {
    keep_rows(values.values, dropped);
    frame.insert(column, data::Column{data::Column::Text{std::move(values.values), take(table.levels, column)}});
  }
  return frame;
}

}  // namespace

Decoded decode_tables(Tables tables, const ir::ColumnSet& mapped) {
  Decoded out;
  out.tables.reserve(tables.size());
  for (auto& [name, table] : tables) {
    data::DataFrame frame = decode_table(name, table, mapped, out.notes);
    out.tables.insert_or_assign(name, std::move(frame));
  }
  return out;
}

Decoded decode(RenderRequest request) {
  ir::ColumnSet mapped;
  for (const ir::PlotSpec& plot : request.spec.plots()) mapped.merge(plot.mapped_fields());
  return decode_tables(std::move(request.data), mapped);
}

}  // namespace kiv::wire
