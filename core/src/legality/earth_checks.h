#pragma once
// The plot-level checks of the spaces that place rows on the earth, made
// after the layer pass on the resolved plot: zone regions drawn from
// boundary rows, then the globe, then the map.
#include <cstddef>
#include <span>
#include <string>

#include "data/frame.h"
#include "findings/diagnostic.h"
#include "ir/plot.h"
#include "legality/table_answers.h"

namespace kiv::legality {

// Zone layers: a group of boundary rows only on a globe or a map, boundary
// rings that close, and a map zone that says which rows are one region. What
// these checks ask of the tables' rows (rings, latitudes) is answered through
// `answers`.
void check_regions(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                   findings::Diagnostics& out);

// A globe plot: z only for spikes, no transforms on spikes, no shaped or
// categorical positions, a tilt that is a latitude, marks that need no axis,
// no axis labels, zones from boundaries, and latitudes on the sphere.
void check_globe(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                 findings::Diagnostics& out);

// A map plot: no z, marks that need no axis, no panel ratio, no categorical
// positions, and latitudes the conformal projection reaches.
void check_map(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
               findings::Diagnostics& out);

// Over the first rows of three columns (as many as the shortest holds): the
// runs of one group text whose last ring never returns to its first point.
std::size_t open_ring_runs(std::span<const double> x, std::span<const double> y, const data::Texts& group);

}  // namespace kiv::legality
