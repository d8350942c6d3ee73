#pragma once
// Whether what a layer computes can be drawn with what the plot binds and
// holds: a field needs both positions and owns its colour; a bar, interval or
// box needs a measure on one axis; a fitted curve needs enough rows in every
// group; a summary over groups of one row summarizes nothing.
#include "findings/diagnostic.h"
#include "legality/check.h"

namespace kiv::legality {

// A path or zone layer that builds a field: both positions bound, and no
// colour binding other than the field's own measure.
void check_field(const LayerTurn& turn, findings::Diagnostics& out);

// A bar, interval or box outside the cube: a bar measured along a date, or
// categorical columns on both axes with nothing that computes a measure.
// Needs the layer's table.
void check_measure_axis(const LayerTurn& turn, findings::Diagnostics& out);

// A smooth (3 rows) or a smooth band (5 rows) over a group with fewer rows.
// Needs the layer's table.
void check_smooth_rows(const LayerTurn& turn, findings::Diagnostics& out);

// A count, summary or interval grouped by a number column whose every value
// stands in one row (a Warning). The caller runs it last in the layer's
// turn, and only while the layer has nothing blocking.
void check_one_row_groups(const LayerTurn& turn, findings::Diagnostics& out);

}  // namespace kiv::legality
