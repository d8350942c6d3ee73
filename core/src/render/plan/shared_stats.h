#pragma once
// The statistics every panel and frame of a layer shares: bin cuts, kernel
// bandwidths and network node places, worked out once per layer before any
// panel's table is computed. Only a free facet axis gets its own per panel.
#include <optional>
#include <span>
#include <vector>

#include "data/levels.h"
#include "ir/plot.h"
#include "render/context.h"
#include "render/plan/layer_table.h"
#include "transform/bins.h"
#include "transform/network.h"
#include "transform/smooth.h"

namespace kiv::render::plan {

// The kernel widths a density layer shares, per axis.
using Smoothing = transform::Smoothing;

// The node places of a network layer, computed once from all its rows.
using NodePlaces = transform::NodePlaces;

// What the shared statistics and the pipeline read of one drawing; all
// borrowed.
struct DataInputs {
  const RenderContext* context = nullptr;
  const ir::PlotSpec* plot = nullptr;  // the scope-resolved plot
  PipelineAxes axes;
  bool x_shared_limits = false;  // the page wrote x's limits: not the user's
  bool y_shared_limits = false;
};

// Bins of one axis over a table's column (its log positions on a log axis),
// over the stated limits when the plot states usable ones. `axes`: the
// plot's (plot_axes_of), or none to ask the plot.
std::optional<transform::AxisBins> axis_bins(const data::DataFrame& table, ir::Channel axis, std::string_view field,
                                             bool log, double base, const ir::Layer& layer, const ir::PlotSpec& plot,
                                             bool shared_limits, const grammar::PlotAxes* axes = nullptr);

// The bin cut of one layer over the rows the slices keep; none on both axes
// unless the layer bins.
transform::BinCut layer_bin_cut(const DataInputs& inputs, const ir::Layer& layer, std::span<const Slice> slices);
std::vector<transform::BinCut> layer_bin_cuts(const DataInputs& inputs);

// The mean own bandwidth per axis of a density layer's groups over the given
// panels and frames, times its adjust, at least 1e-12.
Smoothing layer_smoothing(const DataInputs& inputs, const ir::Layer& layer, std::span<const Slices> panels,
                          std::span<const data::FrameLevel> levels);
std::vector<Smoothing> layer_smoothings(const DataInputs& inputs, std::span<const Slices> panels,
                                        std::span<const data::FrameLevel> levels);

// Per layer the node places of a layout layer with a layout record.
std::vector<std::optional<NodePlaces>> layer_node_places(const DataInputs& inputs, int dimensions);

// 3 for a network plot whose view sets turn or tilt, else 2.
int network_dimensions(const ir::PlotSpec& plot);

}  // namespace kiv::render::plan
