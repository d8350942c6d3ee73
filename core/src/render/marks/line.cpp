#include "render/marks/line.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "render/pattern.h"

namespace kiv::render::marks::line {

namespace {

struct Run {
  std::vector<std::size_t> rows;
  std::string_view color;
  std::string_view dash;
};

}  // namespace

void write_line(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint) {
  const auto columns = plane_columns(table, x_field, y_field, panel);
  if (!columns || columns->n < 2) return;
  const auto xp = columns->x.values();
  const auto* ys = columns->y;
  const std::size_t n = columns->n;

  const StrokeChannels channels = StrokeChannels::resolve(layer, table, whole, paint);
  const StrokeStyle style = StrokeStyle::of(layer, 2.0);
  const bool interval = interval_rows(layer);
  const bool close = panel.polar && panel.polar->categorical;

  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);

  std::vector<Run> runs;
  const auto make_runs = [&](const std::vector<std::size_t>& rows, std::string_view colour, std::string_view dash) {
    const auto one = [&](std::size_t first, std::size_t stride) {
      Run run{.rows = {}, .color = colour, .dash = dash};
      finite_rows_by_x(run.rows, rows, first, stride, xp, *ys, panel.meter, panel.x_orders);
      if (close && run.rows.size() >= 2) run.rows.push_back(run.rows.front());
      runs.push_back(std::move(run));
    };
    each_row_parity(interval, one);
  };

  if (!each_stroke_series(table, n, channels, style, paint, panel.meter, make_runs)) {
    out += "  </g>\n";
    return;
  }

  std::vector<std::pair<double, double>> pts;
  // The rows of the points kept, which only a ramp reads.
  std::vector<std::size_t> kept;
  auto it = std::back_inserter(out);
  for (const Run& run : runs) {
    if (run.rows.size() < 2) continue;
    pts.clear();
    kept.clear();
    for (const std::size_t r : run.rows) {
      const auto p = panel.at(xp[r], (*ys)[r]);
      // A degenerate domain could map a finite value off every screen.
      if (!std::isfinite(p.first) || !std::isfinite(p.second)) continue;
      pts.push_back(p);
      if (channels.ramp) kept.push_back(r);
    }
    if (pts.size() < 2) continue;
    if (channels.ramp) {
      write_ramped_runs(
          out, pts, [&](std::size_t k) { return channels.ramp->segment(kept[k], kept[k + 1]); }, run.dash, style.width,
          style.opacity, 0.0, "round", "round");
      continue;
    }
    out += "    <polyline points=\"";
    for (std::size_t p = 0; p < pts.size(); ++p) {
      if (p) out += ' ';
      fmt::format_to(it, FMT_COMPILE("{},{}"), num::Fixed{pts[p].first, 2}, num::Fixed{pts[p].second, 2});
    }
    fmt::format_to(
        it,
        FMT_COMPILE(
            "\" fill=\"none\" stroke=\"{}\" stroke-width=\"{}\" stroke-opacity=\"{}\"{} stroke-linejoin=\"round\" "
            "stroke-linecap=\"round\"/>\n"),
        run.color, num::Shortest{style.width}, num::Fixed{style.opacity, 3}, run.dash);
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::line
