#pragma once
// Where a layer's rows go, as the checker and the renderer must agree on it:
// whether a bar is one pile in a single slot, and on which position a layer's
// computed values lie.
#include "data/frame.h"
#include "grammar/plot_space.h"
#include "ir/layer.h"
#include "ir/plot.h"

namespace kiv::grammar {

// A bar layer whose own encodings bind a channel that divides its slot
// (color or pattern).
bool bar_divides_one_slot(const ir::Layer& layer);

// Whether a bar layer draws all its rows as one pile in one slot: it divides
// one slot, no x is bound, and nothing gives its heights per y value.
// `axes`: the plot's, worked out once, for a caller that asks per layer (as
// for synth_axis).
bool bar_is_one_pile(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame* table,
                     const PlotAxes* axes = nullptr);

// The position that holds the values the layer's transforms compute rather
// than read: x, y or z.
ir::Channel synth_axis(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame* table,
                       const PlotAxes* axes = nullptr);

}  // namespace kiv::grammar
