#pragma once
// Small readings of one layer's turn that several table-bound checks share:
// what the layer binds itself (as the request wrote it, before plot-wide
// bindings were written in), the column it reads for a position, and the
// kind of a named column in its table.
#include <cstdint>
#include <string_view>

#include "data/frame.h"
#include "ir/channel.h"
#include "legality/check.h"

namespace kiv::legality {

// The layer's own binding of a channel as written; a binding the plot makes
// (plot-wide, or the plot's own x, y and z) does not count.
const ir::ChannelDef* written_binding(const LayerTurn& turn, ir::Channel channel);

// The column a layer reads for x, y or z: its own binding's, else the plot's
// definition of that position; empty when neither exists.
std::string_view position_column(const LayerTurn& turn, ir::Channel position);

// The kind of a named column in a table: numbers (moments included), text,
// or missing (no such column, or no name at all).
enum class NamedKind : std::uint8_t { Missing, Numeric, Text };
NamedKind named_kind(const data::DataFrame& table, std::string_view name);

}  // namespace kiv::legality
