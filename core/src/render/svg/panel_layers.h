#pragma once
// One panel's layers as the writers that look across layers read them (the
// obstacles of repelled labels, the node sizes of network edges): each layer
// with its table in the panel and frame being drawn and its whole-plot view.
#include <span>
#include <vector>

#include "ir/plot.h"
#include "render/context.h"
#include "render/marks/point.h"
#include "render/plan/layer_table.h"

namespace kiv::render::svg {

// Entry i holds layer i, its table among `tables` and its view among
// `wholes`, as far as the shortest of the three lists.
std::vector<marks::point::PanelLayer> panel_layers(const ir::PlotSpec& plot, const std::vector<plan::TableRef>& tables,
                                                   std::span<const Whole> wholes);

}  // namespace kiv::render::svg
