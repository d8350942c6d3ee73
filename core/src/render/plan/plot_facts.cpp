/*
 * Works out, from the plot and the render context, the axis facts that later stages read in place
 * of the plot itself. Column names come first from the axis definitions; names still empty are
 * then filled with the columns that the layers' transforms produce. These fallbacks run in a fixed
 * order, partition, flow, layout, then dendrogram, and the first to fill a name keeps it. Time
 * detection and the depth flag come last because they read the final names.
 */
#include "render/plan/plot_facts.h"

#include <algorithm>
#include <cmath>

#include "grammar/scopes.h"
#include "grammar/slots.h"
#include "render/plan/domains.h"
#include "render/plan/layer_table.h"
#include "transform/cells.h"
#include "transform/cluster.h"
#include "transform/field.h"
#include "transform/flow.h"
#include "transform/network.h"
#include "transform/partition.h"
#include "transform/scale.h"

namespace kiv::render::plan {

namespace spec_queries {
namespace {

bool any_layer_holds(const ir::PlotSpec& plot, ir::Transform kind) {
  return std::any_of(plot.layers.begin(), plot.layers.end(),
                     [&](const ir::Layer& layer) { return ir::has_transform(layer, kind); });
}

// An absent axis still gets base 10, so a base alone does not mean the axis is logarithmic; is_log
// decides that.
double base(const ir::ChannelDef* def) { return def ? scale::log_base_of(*def) : 10.0; }

bool is_log(const ir::ChannelDef* def) { return def && def->scale && *def->scale == ir::ScaleType::Log; }

}  // namespace
}  // namespace spec_queries

// The first layer in plot order that reads two dimensions in the cube and has a cell measure gives
// the name; with none the result is empty and z stays unnamed.
std::string cube_height_name(const ir::PlotSpec& plot) {
  for (const ir::Layer& layer : plot.layers) {
    if (!grammar::reads_two_dimensions(layer.mark, layer.transforms, grammar::PlotSpace::Space)) continue;
    if (auto measure = transform::cell_measure(layer.transforms)) return std::string(*measure);
  }
  return {};
}

PlotFacts plot_facts(const ir::PlotSpec& plot, const RenderContext& context) {
  using namespace spec_queries;
  PlotFacts s;
  const auto field_of = [&](ir::Channel c) -> std::string {
    const ir::ChannelDef* def = plot.axis_def(c);
    return def ? def->field : std::string{};
  };
  s.x_field = field_of(ir::Channel::X);
  s.y_field = field_of(ir::Channel::Y);
  // Taken before the fallbacks below can fill x_field, since polar_without_x depends on what the
  // plot itself stated.
  const bool x_was_empty = s.x_field.empty();

  s.space = grammar::space_of(plot);
  const ir::CoordKind kind = plot.coord.kind();
  if (const auto* v = std::get_if<ir::SpaceView>(&plot.coord.value); v && s.space == grammar::PlotSpace::Space) {
    s.view_turn = v->turn;
    s.view_tilt = v->tilt;
  } else if (const auto* n = std::get_if<ir::NetworkView>(&plot.coord.value)) {
    // Either angle alone makes the network three-dimensional: a tilt of 40 with no turn gives turn
    // 30, tilt 40. With neither, the angles are still set but network_3d stays false.
    s.view_turn = n->turn.value_or(30.0);
    s.view_tilt = n->tilt.value_or(25.0);
    s.network_3d = n->turn.has_value() || n->tilt.has_value();
  }

  switch (kind) {
    case ir::CoordKind::Polar: s.placement_word = "polar"; break;
    case ir::CoordKind::Globe: s.placement_word = "globe"; break;
    case ir::CoordKind::Map: s.placement_word = "map"; break;
    default:
      if (auto w = grammar::why_not_placed(plot)) s.placement_word = std::string(*w);
      break;
  }

  s.z_field = field_of(ir::Channel::Z);
  if (s.z_field.empty()) {
    if (s.space == grammar::PlotSpace::Space)
      s.z_field = cube_height_name(plot);
    else if (kind == ir::CoordKind::Network && s.network_3d)
      s.z_field = transform::kNodePlace.z;
  }

  s.has_partition = any_layer_holds(plot, ir::Transform::Partition);
  // A partition layer without its own settings counts as a depth partition; only one marked cross
  // does not.
  const bool depth_partition = std::any_of(plot.layers.begin(), plot.layers.end(), [](const ir::Layer& l) {
    return ir::has_transform(l, ir::Transform::Partition) && (!l.partition || !l.partition->cross);
  });
  const bool has_flow = any_layer_holds(plot, ir::Transform::Flow);
  s.has_dendrogram = std::any_of(plot.layers.begin(), plot.layers.end(), [](const ir::Layer& l) {
    return l.mark == ir::Mark::Path && ir::has_transform(l, ir::Transform::Cluster);
  });
  // With no axes stated, a depth partition beside a flow gives y the depth and x the cell count,
  // leaving the flow nothing to fill.
  if (s.y_field.empty() && depth_partition) s.y_field = transform::kPartitionDepth;
  if (s.x_field.empty() && s.has_partition) s.x_field = transform::kCellCount;
  if (has_flow) {
    if (s.x_field.empty()) s.x_field = transform::kFlowStage;
    if (s.y_field.empty()) s.y_field = transform::kCellCount;
  }
  if (any_layer_holds(plot, ir::Transform::Layout)) {
    if (s.x_field.empty()) s.x_field = transform::kNodePlace.x;
    if (s.y_field.empty()) s.y_field = transform::kNodePlace.y;
  }
  if (s.has_dendrogram) {
    if (s.x_field.empty()) s.x_field = transform::kClusterDistance;
    if (s.y_field.empty()) s.y_field = transform::kClusterDistance;
  }
  // Compares the final name, so a plot that states the depth column itself also counts.
  s.y_is_depth = s.y_field == transform::kPartitionDepth && depth_partition;
  s.polar_without_x = kind == ir::CoordKind::Polar && x_was_empty && !s.has_partition && !has_flow;

  s.sideways = grammar::plot_orient(plot, *context.frames);
  const ir::ChannelDef* xd = plot.axis_def(ir::Channel::X);
  const ir::ChannelDef* yd = plot.axis_def(ir::Channel::Y);
  s.x_log = is_log(xd);
  s.y_log = is_log(yd);
  s.x_base = base(xd);
  s.y_base = base(yd);

  s.x_time = s.x_field.empty() ? std::nullopt : detect_time(context, s.x_field);
  s.y_time = s.y_field.empty() ? std::nullopt : detect_time(context, s.y_field);
  return s;
}

}  // namespace kiv::render::plan
