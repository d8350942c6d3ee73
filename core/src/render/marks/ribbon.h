#pragma once
// The ribbon mark in one plane panel, flat or polar: a band along x whose
// cross-sections are the layer's rows taken in pairs, the low end first (as
// the interval transforms leave them).
#include <string>
#include <string_view>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/marks/shared.h"
#include "render/pattern.h"

namespace kiv::render::marks::ribbon {

// Writes the layer's clip group and one polygon per series; nothing at all
// when x has no positions, y is no number column or fewer than two rows
// remain. `textures` holds the texture ids the document has defined.
void write_ribbon(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                  const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint,
                  pattern::FillTexture& textures);

}  // namespace kiv::render::marks::ribbon
