#pragma once
// The plot-level checks of bindings made before the layer pass: plot-wide
// bindings that reach no mark, `legend` switches on channels that draw no
// legend (or that contradict each other), positions read as two kinds of
// value, and legend channels that map two columns.
#include "data/frame.h"
#include "findings/diagnostic.h"
#include "ir/plot.h"

namespace kiv::legality {

// Each plot-wide binding against the layers' marks: it reaches none of them
// (every mark names its own, or no mark has the feature), or it leaves some
// marks unchanged. Reads the plot as written; the map's order is the
// findings' order.
void check_plot_wide_bindings(const ir::PlotSpec& written, findings::Diagnostics& out);

// `legend` stated on x, y, z, group, label or play, and one legend channel
// shown by one binding and left out by another. Reads the plot as written;
// the findings are appended sorted by text.
void check_legend(const ir::PlotSpec& written, findings::Diagnostics& out);

// x, y and z each read one kind of value (dates, numbers or text) in every
// table and column the layers read on them. Reads the resolved plot.
void check_axis_kinds(const ir::PlotSpec& plot, const data::Tables& tables, findings::Diagnostics& out);

// Color, size, opacity, shape and pattern each map one column over the
// layers, unless some binding of the channel leaves its legend out. Reads the
// resolved plot.
void check_legend_columns(const ir::PlotSpec& plot, const data::Tables& tables, findings::Diagnostics& out);

}  // namespace kiv::legality
