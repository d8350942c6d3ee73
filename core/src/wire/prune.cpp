#include "wire/prune.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "ir/figure.h"

namespace kiv::wire {

namespace {

// The name of the synthetic column that keeps a row count.
constexpr std::string_view kRowsColumn = "kiv.rows";

// The member of a key-sorted object with this key, if any.
json::Value* member(json::Value& object, std::string_view key) {
  for (auto& [k, v] : object.members)
    if (k == key) return &v;
  return nullptr;
}

bool is_object(const json::Value* v) { return v && v->kind == json::Kind::Object; }

void prune_table(json::Value& table, const ir::ColumnSet& kept) {
  json::Value* floats = member(table, "floats");
  json::Value* strings = member(table, "strings");

  // The row count, taken before anything is removed.
  std::size_t rows = 0;
  for (const json::Value* columns : {floats, strings}) {
    if (!is_object(columns)) continue;
    for (const auto& [_, column] : columns->members)
      if (column.kind == json::Kind::Array) rows = std::max(rows, column.items.size());
  }

  for (std::string_view key : {"floats", "strings", "levels", "dates"}) {
    json::Value* columns = member(table, key);
    if (!is_object(columns)) continue;
    std::erase_if(columns->members, [&](const json::Member& m) { return !kept.contains(m.first); });
  }

  auto holds_columns = [](const json::Value* columns) { return is_object(columns) && !columns->members.empty(); };
  if (rows == 0 || holds_columns(floats) || holds_columns(strings)) return;
  json::Value zero;
  zero.kind = json::Kind::Double;
  zero.number = 0.0;
  json::Value zeros;
  zeros.kind = json::Kind::Array;
  zeros.items.assign(rows, zero);
  if (is_object(floats)) {
    floats->members.emplace_back(std::string(kRowsColumn), std::move(zeros));
    return;
  }
  json::Value only;
  only.kind = json::Kind::Object;
  only.members.emplace_back(std::string(kRowsColumn), std::move(zeros));
  if (floats) {
    *floats = std::move(only);
    return;
  }
  // A new member, where the sorted order puts it.
  auto& members = table.members;
  auto at = std::find_if(members.begin(), members.end(), [](const json::Member& m) { return m.first > "floats"; });
  members.emplace(at, "floats", std::move(only));
}

}  // namespace

json::Value prune(const json::Value& request) { return prune(json::Value(request)); }

json::Value prune(json::Value&& request) {
  json::Value out = std::move(request);
  json::sort_keys(out);
  if (out.kind != json::Kind::Object) return out;
  json::Value* spec = member(out, "spec");
  if (!spec) return out;
  ir::ColumnSet kept;
  try {
    ir::Figure figure = ir::read::value<ir::Figure>(*spec);
    for (const ir::PlotSpec& plot : figure.plots()) kept.merge(plot.columns_read());
  } catch (const ir::read::Failure&) {
    return out;
  }
  json::Value* data = member(out, "data");
  if (!is_object(data)) return out;
  for (auto& [_, table] : data->members)
    if (table.kind == json::Kind::Object) prune_table(table, kept);
  return out;
}

std::string prune_text(const json::Value& request) { return json::compact(prune(request)); }

std::string prune_text(json::Value&& request) { return json::compact(prune(std::move(request))); }

}  // namespace kiv::wire
