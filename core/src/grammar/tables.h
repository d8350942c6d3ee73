#pragma once
// The request's tables as the checker, the shared rules and the drawing read
// them: the table a layer reads, and the kind of a named column in a table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/frame.h"
#include "ir/layer.h"
#include "ir/plot.h"

namespace kiv::grammar {

// The name of the table a layer reads: its own `data`, else the plot's; none
// when neither is set.
const std::optional<std::string>& layer_table_name(const ir::PlotSpec& plot, const ir::Layer& layer);

// The table named by the layer's own `data`, else by the plot's, looked up by
// exact name; none when neither is set or no table has that name.
const data::DataFrame* layer_table(const ir::PlotSpec& plot, const ir::Layer& layer, const data::Tables& tables);

// What a column is in a given table; a column the table lacks has no kind.
enum class ColumnKind : std::uint8_t { Date, Number, Text };
std::optional<ColumnKind> column_kind(const data::DataFrame& table, std::string_view name);

}  // namespace kiv::grammar
