/*
 * Draws box summaries as shaded solids in a projected 3-D panel, with whiskers, crossed caps, a
 * median band and outlier circles. Rows are first split into box rows, taken in pairs, and
 * outliers; the boxes are then put in the floor order of their cells, since SVG has no depth and
 * later shapes cover earlier ones. Every position goes from data units to a fraction of the cube
 * and then through the scene's projection to the screen. Outliers come after all boxes and keep
 * their row order.
 */
#include "render/marks/box3d.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

#include "render/text.h"
#include "transform/cells.h"
#include "transform/summary.h"

namespace kiv::render::marks::boxplot {

namespace box3d {
namespace {

// Keeps NaN and infinite coordinates out of the SVG text; a segment is dropped whole when either
// end fails.
bool finite(const project::Screen& a, const project::Screen& b) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y);
}

}  // namespace
}  // namespace box3d

void write_box_3d(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const SpacePanel& panel,
                  const Paint& paint) {
  if (table.columns.empty() || !panel.scene) return;
  const auto* z = table.float_col(panel.z_field);
  if (!z) return;
  const auto* lower = table.float_col(transform::kLower);
  const auto* middle = table.float_col(transform::kMiddle);
  const auto* upper = table.float_col(transform::kUpper);
  if (!lower || !middle || !upper) return;
  const auto xs = cell_edges(table, transform::kCellColumnsX.start, transform::kCellColumnsX.end, panel.x_field, panel.x_slots, 0.62);
  if (!xs) return;
  const auto ys = cell_edges(table, transform::kCellColumnsY.start, transform::kCellColumnsY.end, panel.y_field, panel.y_slots, 0.62);
  if (!ys) return;
  // The columns may differ in length, so only rows present in z and in both sets of edges are
  // used; the summary columns are read through value_at instead.
  const std::size_t n = std::min({z->size(), xs->size(), ys->size()});
  if (n < 2) return;

  const ir::StyleSpec& style = layer.style;
  const ir::ChannelDef* color_def = ir::own_binding(layer, ir::Channel::Color);
  const auto* color_col = color_def ? table.str_col(color_def->field) : nullptr;
  const std::string fill = style.color ? text::esc(*style.color) : std::string();
  const std::string stroke = style.border_color ? text::esc(*style.border_color) : std::string();
  // The border size goes first, then the general size, then 1.5. The median band is drawn one
  // wider, so the default gives 2.50.
  const double sw = style.border_size ? *style.border_size : style.size.value_or(1.5);
  const double solid_opacity = style.opacity.value_or(1.0);
  const double outlier_opacity = style.opacity.value_or(0.85);
  const bool caps = style.caps.value_or(true);

  std::vector<std::size_t> starts;
  std::vector<std::size_t> outliers;
  std::size_t box_rows = 0;
  for (std::size_t r = 0; r < n; ++r) {
    // A finite middle marks a box row and a NaN middle with a finite z an outlier; a row with an
    // infinite middle is neither. Every other box row opens a box, so box rows 0, 1, 2, 3 give the
    // starts 0 and 2.
    if (std::isfinite(value_at(*middle, r))) {
      if (box_rows % 2 == 0) starts.push_back(r);
      ++box_rows;
    } else if (std::isfinite((*z)[r]) && std::isnan(value_at(*middle, r))) {
      outliers.push_back(r);
    }
  }
  // A lone last box row has no partner.
  if (box_rows % 2 == 1) starts.pop_back();

  const auto order = floor_order(n, *xs, *ys, panel.x_range, panel.y_range, panel.base, *panel.scene, panel.meter);
  // Turns the order round, from place to row into row to place: order 2, 0, 1 gives row 2 rank 0,
  // row 0 rank 1 and row 1 rank 2. A row that the order leaves out keeps the largest rank and is
  // drawn last.
  std::vector<std::size_t> rank(n, std::numeric_limits<std::size_t>::max());
  for (std::size_t k = 0; k < order.size(); ++k) rank[order[k]] = k;
  work::charge(panel.meter, work::Kind::SortSteps, work::sort_steps(starts.size()));
  std::stable_sort(starts.begin(), starts.end(), [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });

  const project::Scene& scene = *panel.scene;
  // A fixed style colour wins over the category's. The result is a view, so fill has to live as
  // long as the drawing below.
  const auto color_of = [&](std::size_t r) -> std::string_view {
    if (!fill.empty()) return fill;
    if (color_col && r < color_col->size()) return category_color(color_col, r, paint, kDefaultColor);
    return kDefaultColor;
  };
  const auto f = [&](double v) { return cube_fraction(v, panel.z_range); };
  auto it = std::back_inserter(out);
  const auto line = [&](const project::Screen& a, const project::Screen& b, std::string_view color,
                        std::string_view cap) {
    if (!box3d::finite(a, b)) return;
    append_line_start(out, a, b);
    fmt::format_to(it, FMT_COMPILE(" stroke=\"{}\" stroke-width=\"{}\" stroke-linecap=\"{}\"/>\n"), color,
                   num::Shortest{sw}, cap);
  };

  fmt::format_to(it, "  <g clip-path=\"url(#{})\">\n", panel.clip_id);
  for (const std::size_t a : starts) {
    // The upper whisker end is read from the row right after a, so a start in the last row has
    // nothing to read.
    if (a + 1 >= n) continue;
    const double lo_end = (*z)[a];
    const double hi_end = (*z)[a + 1];
    const double q1 = value_at(*lower, a);
    const double med = value_at(*middle, a);
    const double q3 = value_at(*upper, a);
    if (!std::isfinite(lo_end) || !std::isfinite(hi_end) || !std::isfinite(q1) || !std::isfinite(med) ||
        !std::isfinite(q3))
      continue;
    const std::string_view c = color_of(a);
    const std::string_view sc = stroke.empty() ? c : std::string_view(stroke);
    const double x0 = cube_fraction(xs->lower[a], panel.x_range);
    const double x1 = cube_fraction(xs->upper[a], panel.x_range);
    const double y0 = cube_fraction(ys->lower[a], panel.y_range);
    const double y1 = cube_fraction(ys->upper[a], panel.y_range);
    const double xc = (x0 + x1) / 2;
    const double yc = (y0 + y1) / 2;

    // Draws from a quartile to the whisker's end through the middle of the cell. The cap is a
    // cross of two strokes over the full cell, one along x and one along y, so that it can be read
    // from different view angles.
    const auto whisker_and_caps = [&](double from, double to) {
      line(scene.project(xc, yc, f(from)), scene.project(xc, yc, f(to)), sc, "butt");
      if (!caps) return;
      line(scene.project(x0, yc, f(to)), scene.project(x1, yc, f(to)), sc, "round");
      line(scene.project(xc, y0, f(to)), scene.project(xc, y1, f(to)), sc, "round");
    };
    // Whiskers go before the solid, so the box covers them where they overlap on screen; the
    // median band follows the solid, or the faces would hide it.
    whisker_and_caps(q3, hi_end);
    whisker_and_caps(q1, lo_end);
    write_solid(out, scene, c, x0, x1, y0, y1, f(q1), f(q3), solid_opacity);

    // The median band runs along the sides that face the viewer; a box
    // without height has no sides to test and gets all four.
    const std::array<std::array<double, 2>, 4> corners{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    // Sorting the two heights keeps the corners of each side in the same turning order even when
    // the quartiles run downwards in the cube; otherwise the sign test below would pick the
    // opposite sides.
    const double zmin = std::min(f(q1), f(q3));
    const double zmax = std::max(f(q1), f(q3));
    const bool tested = std::fabs(f(q3) - f(q1)) >= 1e-9;
    for (std::size_t e = 0; e < 4; ++e) {
      const auto& p = corners[e];
      const auto& q = corners[(e + 1) % 4];
      if (tested) {
        const std::array<project::Screen, 4> side{scene.project(p[0], p[1], zmin), scene.project(q[0], q[1], zmin),
                                                  scene.project(q[0], q[1], zmax), scene.project(p[0], p[1], zmax)};
        double sum = 0.0;
        // The sum is twice the signed area of the projected side. Screen corners (0,10), (10,10),
        // (10,0), (0,0) give -200, a side facing the viewer; seen from behind, the same side gives
        // 200 and is skipped, as is one seen edge-on with 0.
        for (std::size_t i = 0; i < 4; ++i) sum += side[i].x * side[(i + 1) % 4].y - side[(i + 1) % 4].x * side[i].y;
        if (sum >= 0.0) continue;
      }
      const project::Screen s0 = scene.project(p[0], p[1], f(med));
      const project::Screen s1 = scene.project(q[0], q[1], f(med));
      // A NaN area does not count as 0 or more and so passes the side test; this check stops such
      // a segment.
      if (!box3d::finite(s0, s1)) continue;
      append_line_start(out, s0, s1);
      fmt::format_to(it, FMT_COMPILE(" stroke=\"{}\" stroke-width=\"{}\" stroke-linecap=\"butt\"/>\n"), sc,
                     num::Fixed{sw + 1, 2});
    }
  }
  for (const std::size_t r : outliers) {
    // An outlier stands at the middle of its cell, as a whisker does, so it lines up with the box
    // of the same cell.
    const double cx = (cube_fraction(xs->lower[r], panel.x_range) + cube_fraction(xs->upper[r], panel.x_range)) / 2;
    const double cy = (cube_fraction(ys->lower[r], panel.y_range) + cube_fraction(ys->upper[r], panel.y_range)) / 2;
    const project::Screen p = scene.project(cx, cy, f((*z)[r]));
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    fmt::format_to(it, FMT_COMPILE("    <circle cx=\"{}\" cy=\"{}\" r=\"2.4\" fill=\"{}\" fill-opacity=\"{}\"/>\n"),
                   num::Fixed{p.x, 2}, num::Fixed{p.y, 2}, color_of(r), num::Fixed{outlier_opacity, 3});
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::boxplot
