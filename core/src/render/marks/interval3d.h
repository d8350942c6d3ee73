#pragma once
// The interval mark in a 3-D panel: each pair of rows a vertical stroke
// between its two z values over the centre of its floor cell, with a cross of
// caps spanning the cell at each end and, where the table has one, a dot at
// the centre value.
#include <string>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/marks/shared.h"
#include "render/marks/solid.h"

namespace kiv::render::marks::interval {

// Writes the layer's clip group and its intervals, farthest cell first;
// nothing at all when z is no number column, x or y gives no cells, or there
// are fewer than two rows.
void write_interval_3d(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const SpacePanel& panel,
                       const Paint& paint, double point_radius);

}  // namespace kiv::render::marks::interval
