#include "grammar/plot_space.h"

#include <algorithm>

#include "grammar/groups.h"
#include "grammar/scopes.h"

namespace kiv::grammar {

bool raises_height(const ir::Layer& layer) {
  if (is_field_layer(layer) || layer.transforms.empty()) return false;
  ir::TransformSet set = transform_set(layer.transforms);
  bool tally = computes_height(set) || (layer.mark == ir::Mark::Path && holds(set, ir::Transform::Cluster));
  return tally && holds_any(set, kFieldBuilders);
}

PlotSpace space_of(const ir::PlotSpec& plot) {
  bool z_bound = plot.axis_def(ir::Channel::Z) != nullptr;
  switch (plot.coord.kind()) {
    case ir::CoordKind::Polar: return PlotSpace::Polar;
    case ir::CoordKind::Globe: return PlotSpace::Globe;
    case ir::CoordKind::Map: return PlotSpace::Map;
    case ir::CoordKind::Nest: return PlotSpace::Nest;
    case ir::CoordKind::Network: return PlotSpace::Network;
    case ir::CoordKind::Flat: return z_bound ? PlotSpace::Space : PlotSpace::Flat;
    case ir::CoordKind::Space: break;
  }
  bool height = std::any_of(plot.layers.begin(), plot.layers.end(), raises_height);
  return (height || z_bound) ? PlotSpace::Space : PlotSpace::Flat;
}

}  // namespace kiv::grammar
