#pragma once
// The area mark in one plane panel, flat or polar: each series ordered by x
// and filled between its values and a lower edge, the base or the stacked
// foot of every row.
#include <string>
#include <string_view>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/marks/shared.h"
#include "render/pattern.h"

namespace kiv::render::marks::area {

// Writes the layer's clip group and one polygon per series; nothing at all
// when x has no positions, y is no number column, fewer than two rows
// remain, or the panel's y range is not an ordered pair of numbers. `base`
// is the lower edge without a stack: 0, or minus infinity on a log y axis
// (clamped into the panel's y range). `textures` holds the texture ids the
// document has defined.
void write_area(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, std::string_view x_field, std::string_view y_field, double base, const Paint& paint,
                pattern::FillTexture& textures);

}  // namespace kiv::render::marks::area
