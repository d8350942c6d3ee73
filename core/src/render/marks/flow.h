#pragma once
// Flow diagrams in a flat panel: the nodes (one rectangle per category at
// each stage) and the bands between consecutive stages (one curved band per
// path), from the rows the flow transform left in weight units. Stages
// stand at their x category slots; a polar frame is not consulted.
#include <string>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/marks/shared.h"
#include "render/pattern.h"

namespace kiv::render::marks::flow {

// Half the width of a node, in slot units; bands leave and reach nodes at
// their facing edges.
inline constexpr double kFlowHalfWidth = 0.055;

// Writes the layer's clip group and one rectangle per node row whose stage
// has a slot; nothing at all without a Text "stage" column, Numeric
// "cell_lower" and "cell_upper" columns and an x category list.
void write_flow_nodes(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Panel& panel);

// Writes the layer's clip group and one band per pair of consecutive rows of
// one path whose stages both have slots; nothing at all without Text "path"
// and "stage" columns, Numeric "cell_lower" and "cell_upper" columns and an
// x category list. `textures` holds the texture ids the document has defined.
void write_flow_bands(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                      const Panel& panel, const Paint& paint, pattern::FillTexture& textures);

}  // namespace kiv::render::marks::flow
