#pragma once
// The bar mark in a 3-D panel: every row a shaded prism standing on the
// panel's floor level (where 0 lies in the z range), rising to its value.
#include <string>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/marks/shared.h"
#include "render/marks/solid.h"

namespace kiv::render::marks::bar {

// Writes the layer's clip group and the visible faces of every row's prism,
// farthest cell first; nothing at all when z is no number column or x or y
// gives no cells.
void write_bars_3d(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const SpacePanel& panel,
                   const Paint& paint);

}  // namespace kiv::render::marks::bar
