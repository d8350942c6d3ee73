#include "render/marks/ribbon.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kiv::render::marks::ribbon {

namespace {

// One cross-section of a band: its x and the y of the pair's two rows.
struct Section {
  double x = 0.0;
  double first = 0.0;
  double second = 0.0;
};

}  // namespace

void write_ribbon(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                  const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint,
                  pattern::FillTexture& textures) {
  const auto columns = plane_columns(table, x_field, y_field, panel);
  if (!columns || columns->n < 2) return;
  const auto xp = columns->x.values();
  const auto* ys = columns->y;
  const std::size_t n = columns->n;

  const std::optional<std::string> fixed = style_fixed_color(layer);
  const std::optional<std::string_view> style_texture = style_pattern(layer);
  const auto patterns = pattern::PatternMap::resolve(layer, table, whole);
  const ir::ChannelDef* color = ir::own_binding(layer, ir::Channel::Color);
  const ir::ChannelDef* group = ir::own_binding(layer, ir::Channel::Group);
  const bool close = panel.polar && panel.polar->categorical;

  auto it = std::back_inserter(out);
  fmt::format_to(it, FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);

  std::vector<Section> sections;
  std::string pts;
  const auto band = [&](auto&& row_at, std::size_t count, std::string_view colour,
                        std::optional<std::string_view> texture, double opacity) {
    // Pairs are cut in the list's order; only the cross-sections are sorted.
    sections.clear();
    for (std::size_t k = 0; k + 1 < count; k += 2) {
      const std::size_t a = row_at(k);
      const std::size_t c = row_at(k + 1);
      const Section s{.x = xp[a], .first = (*ys)[a], .second = (*ys)[c]};
      if (std::isfinite(s.x) && std::isfinite(s.first) && std::isfinite(s.second)) sections.push_back(s);
    }
    const auto by_x = [](const Section& l, const Section& r) { return l.x < r.x; };
    // The pairs are read once, and their cross-sections sorted only when
    // they are not already in x order.
    work::charge(panel.meter, work::Kind::RowsRead, static_cast<double>(count));
    if (!std::is_sorted(sections.begin(), sections.end(), by_x)) {
      work::charge(panel.meter, work::Kind::SortSteps, work::sort_steps(sections.size()));
      std::stable_sort(sections.begin(), sections.end(), by_x);
    }
    if (sections.size() < 2) return;
    if (close) sections.push_back(sections.front());
    pts.clear();
    bool finite = true;
    for (const Section& s : sections) finite = append_pixel_point(pts, panel, s.x, s.second) && finite;
    for (auto s = sections.rbegin(); s != sections.rend(); ++s) finite = append_pixel_point(pts, panel, s->x, s->first) && finite;
    // A finite value can overflow a degenerate domain; such a band is not
    // drawn rather than written with numbers no reader takes.
    if (!finite) return;
    const std::string fill = textures.fill(out, texture, colour);
    fmt::format_to(it, FMT_COMPILE("    <polygon points=\"{}\" fill=\"{}\" fill-opacity=\"{}\"/>\n"), pts, fill,
                   num::Fixed{opacity, 3});
  };

  if (!color && !group && !patterns) {
    band([](std::size_t k) { return k; }, n, fixed ? std::string_view(*fixed) : kDefaultColor, style_texture,
         layer.style.opacity ? *layer.style.opacity : 0.82);
  } else {
    const auto series = layer_series(table, n, color, group, patterns, panel.meter);
    if (!series) {
      out += "  </g>\n";
      return;
    }
    // Overlapping bands stay visible at a lower default opacity.
    const double opacity = layer.style.opacity ? *layer.style.opacity : series->size() == 1 ? 0.82 : 0.4;
    for (std::size_t k = 0; k < series->size(); ++k) {
      const Series& s = (*series)[k];
      const std::optional<std::string_view> texture =
          patterns ? std::optional(patterns->fill_texture(patterns->value_at(s.rows.front()))) : style_texture;
      band([&](std::size_t j) { return s.rows[j]; }, s.rows.size(), series_color(fixed, color != nullptr, paint, s.label, k),
           texture, opacity);
    }
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::ribbon
