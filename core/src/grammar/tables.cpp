/*
 * Finds the table a layer reads and classifies a column by how it is stored, reporting absence by
 * null or an empty optional.
 */
#include "grammar/tables.h"

namespace kiv::grammar {

const std::optional<std::string>& layer_table_name(const ir::PlotSpec& plot, const ir::Layer& layer) {
  // A layer's own name wins outright: if no table has it, layer_table returns null and does not
  // try the plot's.
  return layer.data ? layer.data : plot.data;
}

const data::DataFrame* layer_table(const ir::PlotSpec& plot, const ir::Layer& layer, const data::Tables& tables) {
  const std::optional<std::string>& name = layer_table_name(plot, layer);
  if (!name) return nullptr;
  auto it = tables.find(*name);
  // The pointer refers into `tables` and must not outlive it.
  return it == tables.end() ? nullptr : &it->second;
}

std::optional<ColumnKind> column_kind(const data::DataFrame& table, std::string_view name) {
  const data::Column* column = table.column(name);
  if (!column) return std::nullopt;
  if (const data::Column::Numeric* numbers = column->numeric()) {
    return numbers->time ? ColumnKind::Date : ColumnKind::Number;
  }
  return ColumnKind::Text;
}

}  // namespace kiv::grammar
