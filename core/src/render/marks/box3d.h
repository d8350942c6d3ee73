#pragma once
// The box mark in a 3-D panel: each box a shaded prism from the first to the
// third quartile over its floor cell, whiskers above and below with crossed
// caps, a median band along the sides facing the viewer, and afterwards one
// small circle per outlier.
#include <string>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/marks/shared.h"
#include "render/marks/solid.h"

namespace kiv::render::marks::boxplot {

// Writes the layer's clip group, its boxes farthest cell first, then its
// outliers in table order; nothing at all when z or a quartile column is no
// number column, x or y gives no cells, or there are fewer than two rows.
void write_box_3d(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const SpacePanel& panel,
                  const Paint& paint);

}  // namespace kiv::render::marks::boxplot
