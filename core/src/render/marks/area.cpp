#include "render/marks/area.h"
#include "transform/stack.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kiv::render::marks::area {

void write_area(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, std::string_view x_field, std::string_view y_field, double base, const Paint& paint,
                pattern::FillTexture& textures) {
  const auto columns = plane_columns(table, x_field, y_field, panel);
  if (!columns || columns->n < 2) return;
  const auto xp = columns->x.values();
  const auto* ys = columns->y;
  const std::size_t n = columns->n;

  const auto patterns = pattern::PatternMap::resolve(layer, table, whole);
  const ir::ChannelDef* color = ir::own_binding(layer, ir::Channel::Color);
  const ir::ChannelDef* group = ir::own_binding(layer, ir::Channel::Group);
  const std::vector<double>* foot =
      has_transform(layer, ir::Transform::Stack) ? table.float_col(transform::kStackBase) : nullptr;
  const double opacity = layer.style.opacity ? *layer.style.opacity : 0.82;
  const std::optional<std::string> fixed = style_fixed_color(layer);
  const std::optional<std::string_view> style_texture = style_pattern(layer);

  // The base and every stacked foot are clamped into the y range, which
  // therefore must be a usable ordered pair; the renderer gives one, and a
  // layer is skipped otherwise.
  const double y0 = panel.y_lo;
  const double y1 = panel.y_hi;
  if (!(y0 <= y1) || !std::isfinite(y0) || !std::isfinite(y1)) return;
  const double b = std::clamp(base, y0, y1);
  const double base_py = panel.py(b);
  if (!std::isfinite(base_py)) return;
  const bool close = panel.polar && panel.polar->categorical;
  const bool corners = !panel.polar && !foot;

  auto it = std::back_inserter(out);
  fmt::format_to(it, FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);

  std::vector<std::size_t> rows;
  std::string pts;
  // Draws the finite rows gathered in `rows`.
  const auto draw = [&](std::string_view colour, bool texture_of_rows) {
    // The rows are read once to see whether they are in x order, and sorted
    // (and charged the sort) only when they are not.
    const auto by_x = [&](std::size_t a, std::size_t c) { return xp[a] < xp[c]; };
    work::charge(panel.meter, work::Kind::RowsRead, static_cast<double>(rows.size()));
    if (!std::is_sorted(rows.begin(), rows.end(), by_x)) sort_rows_by_x(rows, xp, panel.x_orders, panel.meter);
    if (rows.size() < 2) return;
    const std::optional<std::string_view> texture =
        texture_of_rows ? std::optional(patterns->fill_texture(patterns->value_at(rows.front()))) : style_texture;
    if (close) rows.push_back(rows.front());
    pts.clear();
    bool finite = true;
    for (const std::size_t r : rows) finite = append_pixel_point(pts, panel, xp[r], (*ys)[r]) && finite;
    if (corners) {
      const double last = panel.px(xp[rows.back()]);
      const double first = panel.px(xp[rows.front()]);
      finite = finite && std::isfinite(last) && std::isfinite(first);
      fmt::format_to(std::back_inserter(pts), FMT_COMPILE("{},{} {},{}"), num::Fixed{last, 2},
                     num::Fixed{base_py, 2}, num::Fixed{first, 2}, num::Fixed{base_py, 2});
    } else {
      for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        double lower = b;
        // A foot that is missing (or not a number) falls back to the base.
        if (foot && *r < foot->size() && std::isfinite((*foot)[*r])) lower = std::clamp((*foot)[*r], y0, y1);
        finite = append_pixel_point(pts, panel, xp[*r], lower) && finite;
      }
    }
    // A finite value can overflow a degenerate domain; such a polygon is not
    // drawn rather than written with numbers no reader takes.
    if (!finite) return;
    const std::string fill = textures.fill(out, texture, colour);
    fmt::format_to(it, FMT_COMPILE("    <polygon points=\"{}\" fill=\"{}\" fill-opacity=\"{}\"/>\n"), pts, fill,
                   num::Fixed{opacity, 3});
  };
  const auto finite_row = [&](std::size_t r) { return std::isfinite(xp[r]) && std::isfinite((*ys)[r]); };

  if (!color && !group && !patterns) {
    for (std::size_t r = 0; r < n; ++r)
      if (finite_row(r)) rows.push_back(r);
    draw(fixed ? std::string_view(*fixed) : kDefaultColor, false);
  } else {
    const auto series = layer_series(table, n, color, group, patterns, panel.meter);
    if (!series) {
      out += "  </g>\n";
      return;
    }
    for (std::size_t k = 0; k < series->size(); ++k) {
      const Series& s = (*series)[k];
      rows.clear();
      for (const std::size_t r : s.rows)
        if (finite_row(r)) rows.push_back(r);
      draw(series_color(fixed, color != nullptr, paint, s.label, k), patterns.has_value());
    }
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::area
