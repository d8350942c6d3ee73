/*
 * Draws a layer's rows as solids standing in a 3D scene, each on its own cell of the floor and
 * rising from the panel's base to its z value. The cell edges serve twice: first to settle the
 * drawing order, then to place each solid.
 */
#include "render/marks/bar3d.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "render/text.h"
#include "transform/cells.h"

namespace kiv::render::marks::bar {

void write_bars_3d(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const SpacePanel& panel,
                   const Paint& paint) {
  if (table.columns.empty() || !panel.scene) return;
  const auto* z = table.float_col(panel.z_field);
  if (!z) return;
  const auto xs = cell_edges(table, transform::kCellColumnsX.start, transform::kCellColumnsX.end, panel.x_field, panel.x_slots, 0.8);
  if (!xs) return;
  const auto ys = cell_edges(table, transform::kCellColumnsY.start, transform::kCellColumnsY.end, panel.y_field, panel.y_slots, 0.8);
  if (!ys) return;
  // Bounds every index used below, since the three columns may differ in length.
  const std::size_t n = std::min({xs->size(), z->size(), ys->size()});
  if (n == 0) return;

  const ir::ChannelDef* color_def = ir::own_binding(layer, ir::Channel::Color);
  const auto* color_col = color_def ? table.str_col(color_def->field) : nullptr;
  const std::string fixed = layer.style.color ? text::esc(*layer.style.color) : std::string(kDefaultColor);
  const double opacity = layer.style.opacity.value_or(1.0);
  // SVG paints in document order and knows no depth, so this order alone decides which solid
  // covers which.
  const auto order = floor_order(n, *xs, *ys, panel.x_range, panel.y_range, panel.base, *panel.scene, panel.meter);

  fmt::format_to(std::back_inserter(out), "  <g clip-path=\"url(#{})\">\n", panel.clip_id);
  for (const std::size_t r : order) {
    const std::string_view color = category_color(color_col, r, paint, fixed);
    // Edges and height become fractions of their ranges, while the base is passed on unconverted.
    write_solid(out, *panel.scene, color, cube_fraction(xs->lower[r], panel.x_range),
                cube_fraction(xs->upper[r], panel.x_range), cube_fraction(ys->lower[r], panel.y_range),
                cube_fraction(ys->upper[r], panel.y_range), panel.base, cube_fraction((*z)[r], panel.z_range),
                opacity);
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::bar
