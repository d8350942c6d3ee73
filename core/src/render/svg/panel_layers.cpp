/*
 * Joins three parallel lists by index into entries that only point at the caller's layers, tables
 * and views, so those must outlive the result and stay where they are.
 */
#include "render/svg/panel_layers.h"

#include <algorithm>

namespace kiv::render::svg {

std::vector<marks::point::PanelLayer> panel_layers(const ir::PlotSpec& plot, const std::vector<plan::TableRef>& tables,
                                                   std::span<const Whole> wholes) {
  const std::size_t n = std::min({plot.layers.size(), tables.size(), wholes.size()});
  std::vector<marks::point::PanelLayer> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    out.push_back({.layer = &plot.layers[i], .table = &tables[i].get(), .whole = &wholes[i]});
  return out;
}

}  // namespace kiv::render::svg
