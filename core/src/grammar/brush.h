#pragma once
// The rows a plot's brushes and lasso region keep; the renderer dims the
// others.
#include <memory>
#include <optional>
#include <vector>

#include "data/frame.h"
#include "ir/plot.h"
#include "work/meter.h"

namespace kiv::grammar {

// A region's outline in the units of the axes it is drawn on, its edges
// filed for weighing points (defined in the source).
struct RegionIndex;

// A plot's brushes and region, ready to weigh the rows of any of its tables:
// the region's outline is filed once, however many layers, panels and frames
// it weighs. Borrows the plot.
struct Selection {
  const ir::PlotSpec* plot = nullptr;
  std::shared_ptr<const RegionIndex> region;  // none without a usable region
};

// The selection of a plot (scope-resolved, as the renderer draws it).
Selection selection_of(const ir::PlotSpec& plot);

// One flag per row of the table: true for a row every brush and the region
// keep. Only brushes that state a range (`at`) or levels take part, and only
// on a column of the matching kind (numbers for a range, texts for levels); a
// region needs three points and both of its columns numeric. None when no
// brush or region applies to this table: every row stays undimmed.
//
// A range or region is written in data units. On a column the plot draws on a
// log axis its ends (or points) are taken to that axis's logarithm and
// compared with the table's values as they stand: the caller passes that
// column in the axis's units.
//
// Each brush that applies, and the region, weighs every row of the table:
// those rows are charged to the meter, when given, as rows cut.
std::optional<std::vector<bool>> brush_keeps(const Selection& selection, const data::DataFrame& table,
                                             work::Meter* meter = nullptr);
// The same with the plot's selection made for this one table.
std::optional<std::vector<bool>> brush_keeps(const ir::PlotSpec& plot, const data::DataFrame& table);

}  // namespace kiv::grammar
