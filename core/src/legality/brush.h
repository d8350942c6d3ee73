#pragma once
// The rows a plot's brushes and lasso region keep; the renderer dims the
// others.
#include <optional>
#include <vector>

#include "data/frame.h"
#include "ir/plot.h"

namespace kiv::legality {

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
std::optional<std::vector<bool>> brush_keeps(const ir::PlotSpec& plot, const data::DataFrame& table);

}  // namespace kiv::legality
