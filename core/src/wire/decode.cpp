#include "wire/decode.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "values/prose.h"

namespace kiv::wire {

namespace table_decoding {
namespace {

// The note for a table that lost rows; `columns` sorted byte-wise, each once.
std::string drop_note(std::string_view table, std::size_t dropped, const std::vector<std::string>& columns) {
  std::string not_mapped = columns.size() == 1 ? fmt::format("`{}`", columns[0]) : "any of them";
  return fmt::format(
      "kiv: dropped {0} row{1} of `{2}` with a missing value in {3} \u2014 a row with no value in a column the plot "
      "maps cannot be placed, and it is left out of every layer drawn from `{2}`. To keep those rows in a layer "
      "that does not map {4}, give that layer a table of its own.",
      dropped, dropped == 1 ? "" : "s", table, prose::code_list_or(columns), not_mapped);
}

// Keeps, in place, the values whose row is not in `drops` (ascending, each
// row once), moving the runs of kept rows between dropped ones as blocks.
template <class T>
void keep_rows(std::vector<T>& values, const std::vector<std::size_t>& drops) {
  const auto at = [&](std::size_t row) { return values.begin() + static_cast<std::ptrdiff_t>(row); };
  std::size_t kept = 0, from = 0;
  for (std::size_t drop : drops) {
    if (drop >= values.size()) break;
    if (kept != from) std::move(at(from), at(drop), at(kept));
    kept += drop - from;
    from = drop + 1;
  }
  if (from == 0) return;  // nothing dropped
  std::move(at(from), values.end(), at(kept));
  values.resize(kept + (values.size() - from));
}

void keep_rows(data::Texts& values, const std::vector<std::size_t>& drops) {
  if (drops.empty()) return;
  // Rows are asked about in order, so the next dropped row is all to track.
  std::size_t next = 0;
  values.keep_rows_where([&](std::size_t row) {
    if (next < drops.size() && drops[next] == row) {
      ++next;
      return false;
    }
    return true;
  });
}

template <class V>
auto take(std::unordered_map<std::string, V>& map, const std::string& key) -> std::optional<V> {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return std::move(it->second);
}

data::DataFrame decode_table(std::string_view name, DataFrameJson& table, const ir::ColumnSet& mapped,
                             std::vector<std::string>& notes) {
  // Rows with a missing value in a mapped column, and those columns' names.
  std::vector<std::size_t> dropped;
  std::vector<std::string> missing_in;
  auto mark = [&](const std::string& column, const std::vector<std::size_t>& missing) {
    if (missing.empty() || !mapped.contains(column)) return;
    missing_in.push_back(column);
    dropped.insert(dropped.end(), missing.begin(), missing.end());
  };
  for (const auto& [column, values] : table.floats) mark(column, values.missing);
  for (const auto& [column, values] : table.strings) mark(column, values.missing);
  if (missing_in.size() > 1) {
    std::sort(dropped.begin(), dropped.end());
    dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
  }
  const std::size_t dropped_count = dropped.size();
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
    std::optional<std::vector<std::string>> levels = take(table.levels, column);
    data::SharedLevels shared =
        levels ? std::make_shared<const std::vector<std::string>>(std::move(*levels)) : nullptr;
    frame.insert(column, data::Column{data::Column::Text{std::move(values.values), std::move(shared)}});
  }
  return frame;
}

}  // namespace
}  // namespace table_decoding

Decoded decode_tables(Tables tables, const ir::ColumnSet& mapped) {
  using namespace table_decoding;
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
