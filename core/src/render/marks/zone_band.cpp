// Filled contour bands of a zone layer: the rings of a 2-D density's
// contours, consecutive rings of one level sharing one even-odd path.
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/marks/zone.h"
#include "render/text.h"
#include "transform/density2d.h"

namespace kiv::render::marks::zone {

// Walks the rows once, cutting them into runs of equal ring number, and turns each run into a
// closed subpath of the path being gathered. That path is written out only when a ring of another
// level arrives or the rows end, so its text, colour and last level carry over from ring to ring.
// Rows must therefore already be ordered by ring, with the rings of one level side by side.
void write_zone_bands(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                      const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint) {
  const auto* xs = table.float_col(x_field);
  const auto* ys = table.float_col(y_field);
  const auto* rings = table.float_col(transform::kContourRing);
  if (!xs || !ys || !rings) return;
  const std::size_t n = std::min({rings->size(), xs->size(), ys->size()});
  if (n < 3) return;
  const auto* levels = table.float_col(transform::kContourLevel);

  std::optional<std::string> fixed;
  if (layer.style.color) fixed = text::esc(*layer.style.color);
  const double opacity = layer.style.opacity ? *layer.style.opacity : 1.0;
  const std::string border = border_edge(layer);
  const scale::ChannelScale level_scale =
      levels ? whole.scale(transform::kContourLevel, ir::own_binding(layer, ir::Channel::Color)) : scale::ChannelScale{};

  const ZoneMap map{&panel};
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);
  const bool drawable = std::isfinite(opacity);
  std::string path;
  std::string color;
  bool last_had_level = false;
  double last_level = 0.0;
  std::vector<std::pair<double, double>> points;

  std::size_t start = 0;
  while (start < n) {
    std::size_t end = start + 1;
    // Numeric equality: a ring number that is not a number joins nothing.
    while (end < n && (*rings)[end] == (*rings)[start]) ++end;

    points.clear();
    // A row with a non-finite coordinate is merely skipped, but one finite row that maps to a
    // non-finite place drops the whole ring.
    bool placed = true;
    for (std::size_t r = start; r < end; ++r) {
      const double x = (*xs)[r], y = (*ys)[r];
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      const auto p = map.place(x, y);
      placed = placed && std::isfinite(p.first) && std::isfinite(p.second);
      points.push_back(p);
    }
    if (points.size() >= 3 && placed) {
      const std::size_t last = end - 1;
      const double level = levels ? value_at(*levels, last) : 0.0;
      // Levels 0.1, 0.1, 0.2 give two paths, the first holding two rings. Without a level column,
      // or with a NaN level, each ring gets its own path.
      const bool joins = last_had_level && levels && level == last_level;
      if (!joins) {
        // The finished path must go out before the colour changes; for the first ring it is empty
        // and writes nothing.
        if (drawable) write_evenodd_path(out, path, color, opacity, border);
        path.clear();
        if (fixed) color = *fixed;
        else color = palette::ramp_at(paint.stops, levels ? scale_fraction(level_scale, level) : 0.5);
      }
      for (std::size_t k = 0; k < points.size(); ++k)
        append_path_point(path, k ? 'L' : 'M', points[k].first, points[k].second);
      path += "Z ";
      last_had_level = levels != nullptr;
      last_level = level;
    }
    start = end;
  }
  // The last path has no following ring to trigger its writing.
  if (drawable) write_evenodd_path(out, path, color, opacity, border);
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::zone
