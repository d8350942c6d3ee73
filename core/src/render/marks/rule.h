#pragma once
// The rule mark: reference lines at a value of one position axis. Across a
// flat panel a horizontal or vertical line (or a short tick at the axis's
// start with `reach = "edge"`); in a polar panel a circle (or a short arc)
// for a radius and a spoke for an angle; on a globe a parallel for a
// latitude and a meridian for a longitude.
#include <string>
#include <string_view>

#include "data/frame.h"
#include "ir/layer.h"
#include "ir/plot.h"
#include "render/context.h"
#include "render/globe.h"
#include "render/marks/shared.h"

namespace kiv::render::marks::rule {

// Writes the layer's clip group and one element per finite value of the
// marked axis (one per visible run on a globe). Nothing at all when the layer
// marks no axis or its column is missing. `plot` is the scope-resolved plot;
// `x_field` and `y_field` are the fields the panel's axes draw (a rule that
// reads another column of its own is brought onto a log axis here). With a
// globe the panel's rectangle and domains are not read.
void write_rule(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, const ir::PlotSpec& plot, std::string_view x_field, std::string_view y_field,
                const Paint& paint, const globe::Globe* globe = nullptr);

}  // namespace kiv::render::marks::rule
