#include "wire/prune.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "ir/figure.h"

namespace kiv::wire {

namespace table_pruning {
namespace {

// The name of the synthetic column that keeps a row count.
constexpr std::string_view kRowsColumn = "kiv.rows";

// The member of a key-sorted object with this key, if any.
std::optional<json::Value> member(json::Value object, std::string_view key) {
  for (const auto& [k, v] : object.members())
    if (k == key) return v;
  return std::nullopt;
}

bool is_object(const std::optional<json::Value>& v) { return v && v->kind() == json::Kind::Object; }

void prune_table(json::Document& doc, json::Value table, const ir::ColumnSet& kept) {
  const std::optional<json::Value> floats = member(table, "floats");
  const std::optional<json::Value> strings = member(table, "strings");

  // The row count, taken before anything is removed.
  std::size_t rows = 0;
  for (const std::optional<json::Value>& columns : {floats, strings}) {
    if (!is_object(columns)) continue;
    for (const auto& [_, column] : columns->members())
      if (column.kind() == json::Kind::Array) rows = std::max(rows, column.items().size());
  }

  for (std::string_view key : {"floats", "strings", "levels", "dates"}) {
    const std::optional<json::Value> columns = member(table, key);
    if (!is_object(columns)) continue;
    doc.keep_members(*columns, [&](std::string_view name) { return kept.contains(std::string(name)); });
  }

  auto holds_columns = [](const std::optional<json::Value>& columns) {
    return is_object(columns) && !columns->members().empty();
  };
  if (rows == 0 || holds_columns(floats) || holds_columns(strings)) return;
  json::Number zero;
  zero.kind = json::Kind::Double;
  zero.number = 0.0;
  if (is_object(floats)) {
    doc.make_array(doc.insert_member(*floats, floats->members().size(), kRowsColumn), rows, zero);
    return;
  }
  json::Value only = floats ? *floats : [&] {
    // A new member, where the sorted order puts it.
    const json::Members members = table.members();
    std::size_t at = 0;
    while (at < members.size() && !(members[at].first > "floats")) ++at;
    return doc.insert_member(table, at, "floats");
  }();
  doc.make_object(only);
  doc.make_array(doc.insert_member(only, 0, kRowsColumn), rows, zero);
}

}  // namespace
}  // namespace table_pruning

json::Document prune(const json::Document& request) { return prune(json::Document(request)); }

json::Document prune(json::Document&& request) {
  using namespace table_pruning;
  json::Document out = std::move(request);
  out.sort_keys();
  const json::Value root = out.root();
  if (root.kind() != json::Kind::Object) return out;
  const std::optional<json::Value> spec = member(root, "spec");
  if (!spec) return out;
  ir::ColumnSet kept;
  try {
    ir::Figure figure = ir::read::value<ir::Figure>(*spec);
    for (const ir::PlotSpec& plot : figure.plots()) kept.merge(plot.columns_read());
  } catch (const ir::read::Failure&) {
    return out;
  }
  const std::optional<json::Value> data = member(root, "data");
  if (!is_object(data)) return out;
  for (const auto& [_, table] : data->members())
    if (table.kind() == json::Kind::Object) prune_table(out, table, kept);
  return out;
}

std::string prune_text(const json::Document& request) { return json::compact(prune(request).root()); }

std::string prune_text(json::Document&& request) {
  json::Document pruned = prune(std::move(request));
  // Compact text of a pruned request rarely outgrows the text it was read
  // from; reserved room that stays unused is never touched.
  return json::compact(pruned.root(), pruned.text_size());
}

}  // namespace kiv::wire
