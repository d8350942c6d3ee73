#pragma once
// The box mark in one plane panel, flat or polar: per box a filled box from
// the first to the third quartile, a median bar, two whiskers with their
// caps, and after every box one small circle per outlier. The writer draws
// the rows the box summary leaves; it computes no statistics of its own.
#include <string>
#include <string_view>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/marks/shared.h"
#include "render/pattern.h"

namespace kiv::render::marks::boxplot {

// Writes the layer's clip group with its boxes and then its outliers;
// nothing at all when the category has no positions, the measure or one of
// "lower", "middle", "upper" is no number column, or fewer than two rows
// remain. Upright boxes stand on x; with the panel drawn sideways they lie
// along x at their places on y. `textures` holds the texture ids the
// document has defined.
void write_box(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
               const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint,
               pattern::FillTexture& textures);

}  // namespace kiv::render::marks::boxplot
