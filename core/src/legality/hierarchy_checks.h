#pragma once
// The checks of the hierarchy and network transforms, made in the layer pass
// before those transforms run: partitions, flows, network layouts and
// clusters, with the column lists and row counts their messages rest on.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "findings/diagnostic.h"
#include "legality/check.h"

namespace kiv::legality {

// A partition layer: a mark that takes regions, level columns held as text,
// branches without holes or nodes that both end and go on, and x and y used
// the way a partition reads them.
void check_partition(const LayerTurn& turn, findings::Diagnostics& out);

// A flow layer: a mark that takes a flow, two or more distinct stages, a flat
// plot, channels a flow can carry, stages held as text, a non-negative weight,
// and a note of rows left out for a missing stage value.
void check_flow(const LayerTurn& turn, findings::Diagnostics& out);

// A network layout layer (and an edge layer with nothing to place its
// nodes): the network space, no positions of its own, node channels that
// name what a node has, endpoints held as text, no self-loops, a note of rows
// with an open end, and no more nodes than the layout places.
void check_layout(const LayerTurn& turn, findings::Diagnostics& out);

// A cluster layer: its leaf, value and profile columns, channels and plot
// settings that leave the tree's order alone, a number of leaves the
// clustering can join, and exactly one finite value per leaf and profile entry.
void check_cluster(const LayerTurn& turn, findings::Diagnostics& out);

// ---- the lists and counts the messages rest on ----

// The non-empty level names, in order.
std::vector<std::string> partition_levels(std::span<const std::string> levels);
// Texts of a hierarchy as the messages quote them: the non-empty ones joined
// by " / ".
std::string hierarchy_text(std::span<const std::string> texts);

// Why a named column cannot serve as a categorical stage or endpoint.
enum class ColumnFault : std::uint8_t { Missing, Numeric };
struct MissingColumn {
  std::size_t index = 0;  // the name's position in the list
  ColumnFault fault = ColumnFault::Missing;
  bool operator==(const MissingColumn&) const = default;
};
// The first name that the table lacks or holds as numbers; none when every
// name is a text column.
std::optional<MissingColumn> first_missing_column(std::span<const std::string> names, const data::DataFrame& table);
// The text columns of the names, in order; none as soon as one is missing or
// numeric.
std::optional<std::vector<const data::Texts*>> stage_columns(std::span<const std::string> names,
                                                                          const data::DataFrame& table);

// Rows in [0, rows) whose from value is non-empty and equals the to value
// (a value past a column's end reads as the empty text).
std::size_t self_loop_count(const data::Texts& from, const data::Texts& to, std::size_t rows);
// Rows in [0, rows) whose from value or to value is empty.
std::size_t open_end_count(const data::Texts& from, const data::Texts& to, std::size_t rows);

// Of the two names, in order, those the table holds as number columns.
std::vector<std::string> numeric_names(std::string_view first, std::string_view second, const data::DataFrame& table);

}  // namespace kiv::legality
