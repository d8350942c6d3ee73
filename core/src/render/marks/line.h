#pragma once
// The line mark in one plane panel, flat or polar: rows split into series,
// each series ordered by x and drawn as polylines (colour runs along a
// numeric colour).
#include <string>
#include <string_view>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/marks/shared.h"

namespace kiv::render::marks::line {

// Writes the layer's clip group and its polylines; nothing at all when x has
// no positions, y is no number column or fewer than two rows remain.
void write_line(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint);

}  // namespace kiv::render::marks::line
