#pragma once
// The checks the plot checker makes itself around its families: a plot with
// no mark, a layer that gives a shared axis its own scale, a palette with no
// colour mapping, and the two warnings made only once nothing blocks drawing.
#include "findings/diagnostic.h"
#include "grammar/tables.h"
#include "ir/plot.h"
#include "legality/check.h"
#include "legality/table_answers.h"

namespace kiv::legality {

// A plot without layers: one Error saying what it names and which mark
// would draw it. Reads the plot as written.
void check_has_a_mark(const ir::PlotSpec& plot, const data::Tables& tables, findings::Diagnostics& out);

// A layer whose own x, y or z states a scale, base, limits or tick count that
// differs from the plot's shared definition of that axis.
void check_shared_axis(const LayerTurn& turn, findings::Diagnostics& out);

// A palette set on a plot where nothing maps colour (field layers draw their
// own measure in colour, so they count as a mapping).
void check_palette_without_color(const ir::PlotSpec& plot, findings::Diagnostics& out);

// Line, area and step layers whose rows share an x value with nothing to split
// them, so the stroke zigzags inside that value.
void check_joined_rows(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                       findings::Diagnostics& out);

// `space(...)` on a plot with nothing in three dimensions.
void check_flat_space_view(const ir::PlotSpec& plot, findings::Diagnostics& out);

}  // namespace kiv::legality
