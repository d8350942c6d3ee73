#include "render/marks/line.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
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

// Points placed a block at a time: their rows' x and y are gathered apart
// from the writing, so that the reads of rows out of order overlap, while
// the block stays small (a whole run gathered first is fresh memory for
// every layer, over millions of rows dearer than the placing).
constexpr std::size_t kPlacedBlock = 4096;

// One stroke's polyline, with the points of its run that land on the screen;
// nothing when fewer than two do.
void write_polyline(std::string& out, const Run& run, std::span<const double> xp, const std::vector<double>& ys,
                    const Panel& panel, const StrokeStyle& style, std::vector<std::pair<double, double>>& block) {
  const std::size_t start = out.size();
  auto it = std::back_inserter(out);
  out += "    <polyline points=\"";
  std::size_t placed = 0;
  for (std::size_t first = 0; first < run.rows.size(); first += kPlacedBlock) {
    const std::size_t end = std::min(run.rows.size(), first + kPlacedBlock);
    block.clear();
    for (std::size_t k = first; k < end; ++k) {
      const std::size_t r = run.rows[k];
      const auto p = panel.at(xp[r], ys[r]);
      // A degenerate domain could map a finite value off every screen.
      if (std::isfinite(p.first) && std::isfinite(p.second)) block.push_back(p);
    }
    for (const auto& p : block) {
      if (placed++) out += ' ';
      fmt::format_to(it, FMT_COMPILE("{},{}"), num::Fixed{p.first, 2}, num::Fixed{p.second, 2});
    }
  }
  if (placed < 2) {
    out.resize(start);
    return;
  }
  fmt::format_to(
      it,
      FMT_COMPILE(
          "\" fill=\"none\" stroke=\"{}\" stroke-width=\"{}\" stroke-opacity=\"{}\"{} stroke-linejoin=\"round\" "
          "stroke-linecap=\"round\"/>\n"),
      run.color, num::Shortest{style.width}, num::Fixed{style.opacity, 3}, run.dash);
}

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
  for (const Run& run : runs) {
    if (run.rows.size() < 2) continue;
    if (!channels.ramp) {
      write_polyline(out, run, xp, *ys, panel, style, pts);
      continue;
    }
    pts.clear();
    kept.clear();
    for (const std::size_t r : run.rows) {
      const auto p = panel.at(xp[r], (*ys)[r]);
      // A degenerate domain could map a finite value off every screen.
      if (!std::isfinite(p.first) || !std::isfinite(p.second)) continue;
      pts.push_back(p);
      kept.push_back(r);
    }
    if (pts.size() < 2) continue;
    write_ramped_runs(
        out, pts, [&](std::size_t k) { return channels.ramp->segment(kept[k], kept[k + 1]); }, run.dash, style.width,
        style.opacity, 0.0, "round", "round");
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::line
