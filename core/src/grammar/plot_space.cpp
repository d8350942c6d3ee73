/*
 * Derives the space a plot is drawn in from its coordinate kind, its z definition and its layers'
 * transforms. space_of and plot_axes both go through space_with, so the precomputed and the direct
 * answer agree. The overloads that take a PlotAxes pointer read it when it is given and walk the
 * plot otherwise.
 */
#include "grammar/plot_space.h"

#include <algorithm>

#include "grammar/groups.h"
#include "grammar/scopes.h"

namespace kiv::grammar {

bool raises_height(const ir::Layer& layer) {
  // Leaving early for field layers keeps a path or zone that builds a field from turning a space
  // plot into a cube.
  if (is_field_layer(layer) || layer.transforms.empty()) return false;
  ir::TransformSet set = transform_set(layer.transforms);
  bool tally = computes_height(set) || (layer.mark == ir::Mark::Path && holds(set, ir::Transform::Cluster));
  return tally && holds_any(set, kFieldBuilders);
}

namespace plot_space {
namespace {

PlotSpace space_with(const ir::PlotSpec& plot, bool z_bound) {
  switch (plot.coord.kind()) {
    case ir::CoordKind::Polar: return PlotSpace::Polar;
    case ir::CoordKind::Globe: return PlotSpace::Globe;
    case ir::CoordKind::Map: return PlotSpace::Map;
    case ir::CoordKind::Nest: return PlotSpace::Nest;
    case ir::CoordKind::Network: return PlotSpace::Network;
    case ir::CoordKind::Flat: return z_bound ? PlotSpace::Space : PlotSpace::Flat;
    // Leaves the switch because this kind also needs the layers: a z definition or one layer with
    // a computed height makes a cube, and with neither the plot is flat.
    case ir::CoordKind::Space: break;
  }
  bool height = std::any_of(plot.layers.begin(), plot.layers.end(), raises_height);
  return (height || z_bound) ? PlotSpace::Space : PlotSpace::Flat;
}

}  // namespace
}  // namespace plot_space

PlotSpace space_of(const ir::PlotSpec& plot) {
  return plot_space::space_with(plot, plot.axis_def(ir::Channel::Z) != nullptr);
}

const ir::ChannelDef* PlotAxes::def(ir::Channel channel) const {
  switch (channel) {
    case ir::Channel::X: return x;
    case ir::Channel::Y: return y;
    case ir::Channel::Z: return z;
    default: return nullptr;
  }
}

PlotAxes plot_axes(const ir::PlotSpec& plot) {
  PlotAxes out{.x = plot.axis_def(ir::Channel::X),
               .y = plot.axis_def(ir::Channel::Y),
               .z = plot.axis_def(ir::Channel::Z)};
  out.space = plot_space::space_with(plot, out.z != nullptr);
  return out;
}

const ir::ChannelDef* axis_def(const ir::PlotSpec& plot, const PlotAxes* axes, ir::Channel channel) {
  return axes ? axes->def(channel) : plot.axis_def(channel);
}

PlotSpace space_of(const ir::PlotSpec& plot, const PlotAxes* axes) { return axes ? axes->space : space_of(plot); }

}  // namespace kiv::grammar
