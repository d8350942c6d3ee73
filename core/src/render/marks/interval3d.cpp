/*
 * Draws vertical range strokes in a projected 3-D scene, taking table rows two at a time: the
 * first row of a pair gives the floor cell and the lower index, the second only the other z value.
 * Every early return comes before the first write, so a table that can't be drawn leaves the
 * output untouched. After that, pairs are sorted by the depth order of their cells, mapped to cube
 * fractions, projected to the screen and written as SVG inside one clip group.
 */
#include "render/marks/interval3d.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "render/marks/interval.h"
#include "transform/cells.h"
#include "transform/summary.h"

namespace kiv::render::marks::interval {

void write_interval_3d(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const SpacePanel& panel,
                       const Paint& paint, double point_radius) {
  if (table.columns.empty() || !panel.scene) return;
  const auto* z = table.float_col(panel.z_field);
  if (!z) return;
  const auto xs = cell_edges(table, transform::kCellColumnsX.start, transform::kCellColumnsX.end, panel.x_field, panel.x_slots, 0.62);
  if (!xs) return;
  const auto ys = cell_edges(table, transform::kCellColumnsY.start, transform::kCellColumnsY.end, panel.y_field, panel.y_slots, 0.62);
  if (!ys) return;
  // The shortest column bounds every row index used below, so x, y and z can be read without
  // further checks.
  const std::size_t n = std::min({xs->size(), z->size(), ys->size()});
  if (n < 2) return;

  IntervalStyle style = interval_style(layer);
  // An empty fixed colour (kept only when not strict) leaves the mapped one.
  if (style.color && style.color->empty()) style.color.reset();
  const data::Texts* colors = color_column(layer, table);
  const auto* centre = style.center ? table.float_col(transform::kCenter) : nullptr;

  // Pairs in the painter's order of their first row's cell.
  const auto order = floor_order(n, *xs, *ys, panel.x_range, panel.y_range, panel.base, *panel.scene, panel.meter);
  // Rows that the floor order leaves out keep the largest rank, so their pairs sort last, in table
  // order.
  std::vector<std::size_t> rank(n, std::numeric_limits<std::size_t>::max());
  for (std::size_t k = 0; k < order.size(); ++k) rank[order[k]] = k;
  std::vector<std::size_t> starts;
  starts.reserve(n / 2);
  // A last row without a partner is dropped: n = 5 gives starts 0 and 2, and row 4 is never read.
  for (std::size_t r = 0; r + 1 < n; r += 2) starts.push_back(r);
  work::charge(panel.meter, work::Kind::SortSteps, work::sort_steps(starts.size()));
  // With rank[0] = 5 and rank[2] = 1 the pair at row 2 is written first, so the pair at row 0
  // paints over it.
  std::stable_sort(starts.begin(), starts.end(), [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });

  const project::Scene& scene = *panel.scene;
  fmt::format_to(std::back_inserter(out), "  <g clip-path=\"url(#{})\">\n", panel.clip_id);
  for (const std::size_t r : starts) {
    const double z0 = (*z)[r];
    const double z1 = (*z)[r + 1];
    if (!std::isfinite(z0) || !std::isfinite(z1)) continue;
    const double nx = cube_fraction((xs->lower[r] + xs->upper[r]) / 2, panel.x_range);
    const double ny = cube_fraction((ys->lower[r] + ys->upper[r]) / 2, panel.y_range);
    const double f0 = cube_fraction(z0, panel.z_range);
    const double f1 = cube_fraction(z1, panel.z_range);
    if (!std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(f0) || !std::isfinite(f1)) continue;

    const std::string_view color = pair_color(style, colors, paint, r);
    const project::Screen bottom = scene.project(nx, ny, f0);
    const project::Screen top = scene.project(nx, ny, f1);
    // One test covers four coordinates, since a NaN or infinity in any of them makes the sum
    // non-finite.
    if (!std::isfinite(bottom.x + bottom.y + top.x + top.y)) continue;
    write_stroke_line(out, bottom.x, bottom.y, top.x, top.y, color, style, style.dash);
    if (style.caps) {
      const double cx0 = cube_fraction(xs->lower[r], panel.x_range);
      const double cx1 = cube_fraction(xs->upper[r], panel.x_range);
      const double cy0 = cube_fraction(ys->lower[r], panel.y_range);
      const double cy1 = cube_fraction(ys->upper[r], panel.y_range);
      // Each end gets two crossing lines, one along x and one along y, tested separately so that
      // one can be written without the other.
      for (const double f : {f0, f1}) {
        const project::Screen a = scene.project(cx0, ny, f);
        const project::Screen b = scene.project(cx1, ny, f);
        if (std::isfinite(a.x + a.y + b.x + b.y)) write_cap_line(out, a.x, a.y, b.x, b.y, color, style);
        const project::Screen c = scene.project(nx, cy0, f);
        const project::Screen d = scene.project(nx, cy1, f);
        if (std::isfinite(c.x + c.y + d.x + d.y)) write_cap_line(out, c.x, c.y, d.x, d.y, color, style);
      }
    }
    // The centre value comes from the pair's first row; a missing one drops only the dot.
    if (centre && r < centre->size() && std::isfinite((*centre)[r])) {
      const project::Screen p = scene.project(nx, ny, cube_fraction((*centre)[r], panel.z_range));
      write_center_dot(out, p.x, p.y, point_radius, color, style);
    }
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::interval
