#pragma once
// The per-layer data pipeline: the table each layer draws in one panel and
// one animation frame, computed before anything is written. Domains,
// categories, axes, legends and every mark writer read these tables only.
#include <optional>
#include <string>
#include <span>
#include <vector>

#include "data/levels.h"
#include "ir/plot.h"
#include "render/plan/field_stat.h"
#include "render/plan/layer_table.h"
#include "render/plan/shared_stats.h"
#include "transform/bins.h"

namespace kiv::render::plan {

// What every panel and frame of the plot shares, per layer in layer order.
struct LayerShared {
  std::vector<transform::BinCut> bin_cuts;
  std::vector<Smoothing> smoothings;
  std::vector<std::optional<NodePlaces>> node_places;
  int dimensions = 2;  // of the network layouts
  bool x_free = false;
  bool y_free = false;
  bool z_free = false;
  bool any_free = false;
  // The plot's play levels (for a free axis's panel-own bandwidths).
  std::span<const data::FrameLevel> levels;
  // The columns the plot reads by name, worked out once for every cut (a
  // plot of many layers would otherwise walk them all again in each cut of
  // each layer); worked out on the spot when absent.
  std::optional<ir::ColumnSet> named;
};

// What making a layer's table from its cut costs beyond the rows its steps
// read and make, counted as this many rows read, for a layer with steps to
// run (not a plain layer's, nor a zone's bounds): the groups it forms, the
// columns it allocates and the table it hands on, even from a cut that keeps
// no row (measured at about 2 us). A layer's empty cut is made once a drawing
// when its steps do not read the panel.
inline constexpr double kRowsPerMaking = 300;

// One table per layer, in layer order, for the panel's slices and the play
// level (none: every frame, or no play). A layer without a table gives the
// empty table at its index. A layer whose rows nothing restricts or changes
// borrows the request's table. The rows the transforms make are charged to
// the context's meter: a partition's, flow's, layout's, cluster tree's or
// pile's table as it is handed on, a field statistic's and a transform
// list's group by group as the groups are made; the transforms charge the
// grids they fill.
std::vector<TableRef> layer_frames(const DataInputs& inputs, const LayerShared& shared, std::span<const Slice> panel,
                                   const data::FrameLevel* level);

// One layer's table (the same steps for one index).
TableRef layer_frame(const DataInputs& inputs, const LayerShared& shared, std::size_t index,
                     std::span<const Slice> panel, const data::FrameLevel* level);

// The field statistic of a layer that reads a field over both positions:
// contours for contour rings; else, by the transform list, binned summaries
// or cells (bin), cells (density), pair intervals or counts (range,
// confidence, deviation, box), pair summaries or counts (the rest). A
// summary needs an aggregation in the list and a value binding: colour for
// path and zone layers, z for bar, interval, box and surface in the cube.
// `axes`, here and below: the plot's (plot_axes_of), or none to ask the plot.
FieldStat field_stat_of(const ir::PlotSpec& plot, const ir::Layer& layer, const grammar::PlotAxes* axes = nullptr);

// The value column a statistic summarises (none but for the summaries).
std::optional<std::string> field_stat_measure(const FieldStat& stat);

// Which of the exclusive branches of the pipeline decides a layer's table,
// in the order they are tried.
enum class Branch : std::uint8_t { Partition, Flow, Layout, Cluster, Field, ZoneBounds, General, Plain };
Branch branch_of(const ir::PlotSpec& plot, const ir::Layer& layer, const grammar::PlotAxes* axes = nullptr);

}  // namespace kiv::render::plan
