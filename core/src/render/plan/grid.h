#pragma once
// The renderer's one way to lay out its panels: the grid settings that stay
// fixed for a drawing, gathered once, and the grid for given tick lists.
#include <optional>
#include <string>
#include <vector>

#include "ir/plot.h"
#include "render/layout.h"
#include "render/plan/cell.h"
#include "render/ticks.h"

namespace kiv::render::plan {

// What a drawing's grids share. The tick-label lists, the angle, the legend
// width and the fit change from call to call.
struct GridFor {
  layout::GridSettings settings;  // labels, angle and legend width left empty
};

// The fixed ratio of a map plot: its projected x extent over its projected
// y extent, when the y extent is above 1e-12 and both are finite.
std::optional<double> map_ratio(double x_extent, double y_extent);

// Gathers the settings of one drawing: font sizes and cell size from the
// renderer; the fixed ratio when one was computed, else the theme's; axis
// titles beside unless the theme puts them at the end; the plot title; the
// facet levels (handed in) and wrap; play; the free flags of the x and y
// definitions; the per-panel tick-label room.
GridFor grid_setup(const CellSettings& renderer, const ir::PlotSpec& plot, bool x_title, bool y_title,
                   std::optional<double> fixed_ratio, std::vector<std::string> col_levels,
                   std::vector<std::string> row_levels, double room_x, double room_y);

// The panel grid for these tick lists (only their labels are read).
layout::PanelGrid grid_for(const GridFor& setup, const ticks::TickSpec& x, const ticks::TickSpec& y,
                           std::optional<double> angle, double legend_width, layout::Fit fit);

}  // namespace kiv::render::plan
