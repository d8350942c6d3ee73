#pragma once
// The step mark in one plane panel, flat or polar: each series ordered by x
// and held level until the next row (or, for a binned layer, centred on
// every bin as a histogram outline). In a polar panel the level runs are
// arcs about the centre and the risers radial lines.
#include <string>
#include <string_view>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/marks/shared.h"

namespace kiv::render::marks::step {

// Writes the layer's clip group and its step outlines; nothing at all when x
// has no positions, y is no number column, there is no row, or the panel's
// y range is not an ordered pair of numbers. `base` is where centred steps
// start and end: 0, or minus infinity on a log y axis (clamped into the
// panel's y range).
void write_step(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, std::string_view x_field, std::string_view y_field, double base,
                const Paint& paint);

}  // namespace kiv::render::marks::step
