#pragma once
// The plot-level checks of a plot's coordinate space and theme, made after
// the layer pass on the resolved plot: the cube, polar space and `order(...)`,
// then (after the earth checks) the nest packing, the network space and the
// theme's settings, which end the plot-level checks.
#include "data/frame.h"
#include "findings/diagnostic.h"
#include "ir/plot.h"
#include "legality/table_answers.h"

namespace kiv::legality {

// The cube: a camera elevation within -90 to 90, no z label without a z,
// no smoothing over the cube's floor, and no log z.
void check_cube(const ir::PlotSpec& plot, findings::Diagnostics& out);

// Polar space: no z, and no hexagonal tiling of the bent plane.
void check_polar(const ir::PlotSpec& plot, findings::Diagnostics& out);

// `order(...)`: a categorical position to sort, by a column of numbers of
// the plot's table (or by the axis's own categories).
void check_order(const ir::PlotSpec& plot, const data::Tables& tables, findings::Diagnostics& out);

// A nest packing: no z, no axis labels, settings or marks that need axes or
// positions, a measure to size the regions by, one packing for every layer,
// and no negative areas.
void check_nest(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                findings::Diagnostics& out);

// The network space: something laid out, marks that read the layout, no
// names in the network's cube, no axis labels and no brush.
void check_network(const ir::PlotSpec& plot, findings::Diagnostics& out);

// The theme as written: its words and colours, its ratio, tick angle and
// font size, then its width and height.
void check_theme(const ir::PlotSpec& plot, findings::Diagnostics& out);

}  // namespace kiv::legality
