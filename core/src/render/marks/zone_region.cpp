// Regions of a zone layer: rows outline closed rings, a run of rows with one
// `group` text is one even-odd path, so inner rings become holes.
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "render/marks/zone.h"
#include "render/text.h"

namespace kiv::render::marks::zone {

namespace zone_region {
namespace {

// One group's path as its rings are flushed into it.
struct Path {
  std::string text;
  bool whole_disk = false;
};

// Writes the ring into the group's path and empties it. A ring of fewer
// than three points outlines nothing. On a globe the places are clipped at
// the horizon, and the places its edges are bent through are charged to
// `projected`; elsewhere they are placed by the panel's mapping.
void flush_ring(std::vector<globe::LonLat>& ring, Path& path, const ZoneMap& map,
                const globe::Globe* globe, work::Tally& projected) {
  if (ring.size() >= 3) {
    if (globe) {
      const globe::Globe::Clipped clipped = globe->clip_ring(ring, &projected);
      path.whole_disk = path.whole_disk || clipped.covers_disk;
      for (const std::vector<globe::Point>& chain : clipped.rings) {
        if (chain.empty()) continue;
        for (std::size_t k = 0; k < chain.size(); ++k) append_path_point(path.text, k ? 'L' : 'M', chain[k].x, chain[k].y);
        path.text += "Z ";
      }
    } else {
      for (std::size_t k = 0; k < ring.size(); ++k) {
        const auto [px, py] = map.place(ring[k].lon, ring[k].lat);
        append_path_point(path.text, k ? 'L' : 'M', px, py);
      }
      path.text += "Z ";
    }
  }
  ring.clear();
}

}  // namespace
}  // namespace zone_region

void write_zone_regions(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                        const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint,
                        const globe::Globe* globe) {
  if (table.columns.empty()) return;
  const ir::ChannelDef* group_def = ir::own_binding(layer, ir::Channel::Group);
  const auto* xs = table.float_col(x_field);
  const auto* ys = table.float_col(y_field);
  const auto* groups = group_def ? table.str_col(group_def->field) : nullptr;
  if (!xs || !ys || !groups) return;
  const std::size_t n = std::min({xs->size(), ys->size(), groups->size()});
  if (n < 3) return;

  const double opacity = layer.style.opacity ? *layer.style.opacity : 1.0;
  const std::string border = border_edge(layer);
  std::optional<std::string> fixed;
  if (layer.style.color) fixed = text::esc(*layer.style.color);
  const data::Texts* color_texts = nullptr;
  const std::vector<double>* color_numbers = nullptr;
  scale::ChannelScale color_scale;
  if (!fixed) {
    if (const ir::ChannelDef* def = ir::own_binding(layer, ir::Channel::Color)) {
      color_texts = table.str_col(def->field);
      if (!color_texts) {
        color_numbers = table.float_col(def->field);
        if (color_numbers) color_scale = whole.channel_scale(layer, ir::Channel::Color);
      }
    }
  }
  auto group_color = [&](std::size_t row) -> std::string {
    if (fixed) return *fixed;
    if (color_texts) {
      const std::string_view value = row < color_texts->size() ? (*color_texts)[row] : std::string_view();
      if (paint.colors) {
        const auto hit = paint.colors->find(value);
        if (hit != paint.colors->end()) return hit->second;
      }
      return std::string(kZoneColor);
    }
    if (color_numbers) {
      const double v = value_at(*color_numbers, row);
      return ramp_color(color_scale, paint.stops, v);
    }
    return std::string(kZoneColor);
  };

  const ZoneMap map{&panel};
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);
  std::vector<globe::LonLat> ring;
  zone_region::Path path;
  work::Tally projected{.meter = panel.meter, .kind = work::Kind::ProjectedPoints};
  std::size_t start = 0;
  while (start < n) {
    std::size_t end = start + 1;
    while (end < n && (*groups)[end] == (*groups)[start]) ++end;

    path.text.clear();
    path.whole_disk = false;
    ring.clear();
    std::optional<globe::LonLat> first;
    for (std::size_t r = start; r < end; ++r) {
      const double x = (*xs)[r], y = (*ys)[r];
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      ring.push_back({x, y});
      if (!first) {
        first = ring.back();
      } else if (ring.size() > 2 && ring.back() == *first) {
        zone_region::flush_ring(ring, path, map, globe, projected);
        first.reset();
      }
    }
    zone_region::flush_ring(ring, path, map, globe, projected);
    if (path.whole_disk && globe) globe->append_disk_subpath(path.text);
    // A placement that is not a number (a frame or range that is not finite)
    // leaves the group out rather than write it.
    if (!path.text.empty() && path.text.find("NaN") == std::string::npos &&
        path.text.find("inf") == std::string::npos && std::isfinite(opacity))
      write_evenodd_path(out, path.text, group_color(start), opacity, border);
    start = end;
  }
  projected.flush();
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::zone
