/*
 * Splits panel layout into a part done once per drawing and a part repeated for each candidate set
 * of labels. The facts that don't depend on tick lists are gathered from the plot, its resolved
 * theme and the renderer; each layout call then adds labels, angle and legend width and computes a
 * grid, so grids built from one setup differ only in those inputs.
 */
#include "render/plan/grid.h"

#include <cmath>
#include <utility>

#include "grammar/play.h"

namespace kiv::render::plan {

std::optional<double> map_ratio(double x_extent, double y_extent) {
  // A flat or negative y extent gives no ratio, and grid_setup then falls back to the theme's. An
  // extent of 360 by 180 gives 2.
  if (!std::isfinite(x_extent) || !std::isfinite(y_extent) || !(y_extent > 1e-12)) return std::nullopt;
  return x_extent / y_extent;
}

GridFor grid_setup(const CellSettings& renderer, const ir::PlotSpec& plot, bool x_title, bool y_title,
                   std::optional<double> fixed_ratio, std::vector<std::string> col_levels,
                   std::vector<std::string> row_levels, double room_x, double room_y) {
  const ir::ThemeSpec theme = plot.theme.resolved();
  GridFor g;
  layout::GridSettings& s = g.settings;
  s.tick_font_size = renderer.tick_font_size;
  s.label_font_size = renderer.label_font_size;
  s.title_font_size = renderer.title_font_size;
  s.x_title = x_title;
  s.y_title = y_title;
  s.width = renderer.width;
  s.height = renderer.height;
  s.ratio = fixed_ratio ? fixed_ratio : theme.ratio;
  s.plot_title = plot.title.has_value();
  s.col_levels = std::move(col_levels);
  s.row_levels = std::move(row_levels);
  s.titles_beside = theme.axis_label != "end";
  s.play = grammar::play_binding(plot) != nullptr;
  if (plot.facet) s.wrap = plot.facet->wrap;
  const ir::ChannelDef* x = plot.axis_def(ir::Channel::X);
  const ir::ChannelDef* y = plot.axis_def(ir::Channel::Y);
  s.x_free = x && x->free;
  s.y_free = y && y->free;
  s.room_x = room_x;
  s.room_y = room_y;
  return g;
}

layout::PanelGrid grid_for(const GridFor& setup, const ticks::TickSpec& x, const ticks::TickSpec& y,
                           std::optional<double> angle, double legend_width, layout::Fit fit) {
  // Works on a copy, so one setup can serve several calls without labels from an earlier grid
  // leaking into the next.
  layout::GridSettings s = setup.settings;
  s.x_labels = x.labels;
  s.y_labels = y.labels;
  s.angle = angle;
  s.legend_width = legend_width;
  return layout::PanelGrid::compute(std::move(s), std::move(fit));
}

}  // namespace kiv::render::plan
