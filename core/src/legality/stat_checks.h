#pragma once
// The settings a layer gives its statistics, and the kind of column each
// statistic finds on the positions it reads: bin tilings, surfaces and their
// grids, density levels, bandwidths, reach and comparison, range ends,
// deviation multipliers and quantile probabilities.
#include "findings/diagnostic.h"
#include "legality/check.h"

namespace kiv::legality {

// A `bin(tiling = )` that is not a tiling, on a mark that bins one axis, or
// on a zone with one categorical axis.
void check_tiling(const LayerTurn& turn, findings::Diagnostics& out);

// Every parameter step in order, whether or not the layer has a table:
// tiling, the surface (the cube, and the grid under a surface drawn from its
// rows), density settings, range ends, the deviation multiplier and the
// quantile probability.
void check_statistic_parameters(const LayerTurn& turn, findings::Diagnostics& out);

// A statistic that finds a column of the wrong kind on a position it reads:
// a bin, a fit or a one-dimensional density over categories, a tally or a
// planar density over numbers. Needs the layer's table.
void check_distribution_axis(const LayerTurn& turn, findings::Diagnostics& out);

}  // namespace kiv::legality
