#pragma once
// Layers that would ask for more than the process can hold: a dense grid of
// rectangular cells (bins by bins, or categories by bins) beyond the cell
// ceiling, or more contour levels than the level ceiling. The transforms
// themselves draw nothing past these ceilings; these findings say why.
#include "findings/diagnostic.h"
#include "legality/check.h"

namespace kiv::legality {

// Reads the layer's table for the grid's size along each axis: the number
// of categories of a Text column, the bin count of a Numeric one (over the
// whole table, as the bins every panel shares). A layer without a table or
// without both position bindings raises nothing here.
void check_cell_ceilings(const LayerTurn& turn, findings::Diagnostics& out);

}  // namespace kiv::legality
