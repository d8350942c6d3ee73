#pragma once
// The plot-level checks of small multiples, animation frames and selection,
// made after the layer pass on the resolved plot: the facet's columns and
// wrap, the play column's order and loop length, and what the brushes and
// the lasso region can select.
#include "data/frame.h"
#include "findings/diagnostic.h"
#include "ir/plot.h"
#include "legality/table_answers.h"

namespace kiv::legality {

// The facet: one column for rows and columns, `wrap` with something to
// shape, and facet columns that name categories in the tables that hold them.
void check_facets(const ir::PlotSpec& plot, const data::Tables& tables, findings::Diagnostics& out);

// The play column: not also a facet, an order the frames run in, and a loop
// short enough to watch. The frames are asked of `answers`.
void check_play(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                findings::Diagnostics& out);

// Brushes and the region: none on a map, each entry's range, levels and
// column, and which layers a selection can dim. The look-ups of each brush's
// column in the layers' tables are charged to the answers' meter.
void check_brush(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                 findings::Diagnostics& out);

}  // namespace kiv::legality
