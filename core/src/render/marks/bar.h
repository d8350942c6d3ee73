#pragma once
// The bar mark in one plane panel: a rectangle standing on its base in a
// flat panel, an annular wedge (or a pie slice) in a polar panel, the row's
// packed rectangle in a nest panel.
#include <string>
#include <string_view>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/marks/shared.h"
#include "render/pattern.h"

namespace kiv::render::marks::bar {

// Writes the layer's clip group and one element per row; nothing at all
// when the measure is no number column, the band names no column, or there
// are no rows. `base` is the measure's foot: 0, or minus infinity on a log
// measure axis. `textures` holds the texture ids the document has defined.
void write_bars(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, std::string_view x_field, std::string_view y_field, double base, const Paint& paint,
                pattern::FillTexture& textures);

}  // namespace kiv::render::marks::bar
