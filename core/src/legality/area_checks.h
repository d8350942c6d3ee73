#pragma once
// The first table-bound checks of a layer's turn, made only when the layer has
// a table: areas drawn over one another, shape and pattern sets that start
// over, borders on crosses, jitter, point dodge, bounds, zones without sides
// and cell summaries over numeric positions.
#include "findings/diagnostic.h"
#include "legality/check.h"

namespace kiv::legality {

// All of the checks below, in this order. Needs the turn's table.
void check_marks_on_rows(const LayerTurn& turn, findings::Diagnostics& out);

// An unstacked, opaque area split into two or more categories (Warning).
void check_area_split(const LayerTurn& turn, findings::Diagnostics& out);
// Own shape and pattern bindings with more categories than the mark draws
// glyphs, dashes or textures (Warning).
void check_shape_cycles(const LayerTurn& turn, findings::Diagnostics& out);
// Border settings on point categories drawn as crosses (Warning).
void check_border_on_crosses(const LayerTurn& turn, findings::Diagnostics& out);
// `jitter` on a mark or positions it cannot spread, or by an amount past the
// slot's edge or of nothing.
void check_jitter(const LayerTurn& turn, findings::Diagnostics& out);
// `point * dodge` in a space or over positions with no slot to swarm in.
void check_point_dodge(const LayerTurn& turn, findings::Diagnostics& out);
// `bounds`: a mark that draws them, complete pairs, numeric columns.
void check_bounds(const LayerTurn& turn, findings::Diagnostics& out);
// A plain zone with nothing that gives its sides.
void check_zone_sides(const LayerTurn& turn, findings::Diagnostics& out);
// A summary reduced within cells: a measure to reduce, held as numbers, and
// positions that own cells.
void check_cell_summary(const LayerTurn& turn, findings::Diagnostics& out);

}  // namespace kiv::legality
