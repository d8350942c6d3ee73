#include "render/marks/line.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "render/pattern.h"
#include "render/text.h"

namespace kiv::render::marks::line {

namespace {

struct LineRun {
  std::vector<std::size_t> rows;
  std::string_view color;
  std::string_view dash;
};

}  // namespace

void write_line(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint) {
  const auto xs = positions(table, x_field, panel.x_slots);
  if (!xs) return;
  const auto* ys = table.float_col(y_field);
  if (!ys) return;
  const auto xp = xs->values();
  const std::size_t n = std::min(xp.size(), ys->size());
  if (n < 2) return;

  const auto patterns = pattern::PatternMap::resolve(layer, table, whole);
  const auto ramp = StrokeRamp::resolve(layer, table, whole, paint.stops);
  const ir::ChannelDef* color = binding(layer, ir::Channel::Color);
  const ir::ChannelDef* group = binding(layer, ir::Channel::Group);
  const bool color_splits = color && !ramp;

  const double width = layer.style.size ? *layer.style.size : 2.0;
  const double opacity = layer.style.opacity ? *layer.style.opacity : 1.0;
  const std::optional<std::string> fixed =
      layer.style.color ? std::optional(text::esc(*layer.style.color)) : std::nullopt;
  const std::string_view style_dash = pattern::pattern_dasharray(
      layer.style.pattern ? std::optional<std::string_view>(*layer.style.pattern) : std::nullopt);
  const bool interval = interval_rows(layer);
  const bool close = panel.polar && panel.polar->categorical;

  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);

  std::vector<LineRun> runs;
  const auto make_runs = [&](const std::vector<std::size_t>& rows, std::string_view colour, std::string_view dash) {
    const auto one = [&](auto&& take) {
      LineRun run{{}, colour, dash};
      for (std::size_t k = 0; k < rows.size(); ++k) {
        if (!take(k)) continue;
        const std::size_t r = rows[k];
        if (std::isfinite(xp[r]) && std::isfinite((*ys)[r])) run.rows.push_back(r);
      }
      std::stable_sort(run.rows.begin(), run.rows.end(), [&](std::size_t a, std::size_t b) { return xp[a] < xp[b]; });
      if (close && run.rows.size() >= 2) run.rows.push_back(run.rows.front());
      runs.push_back(std::move(run));
    };
    if (!interval) {
      one([](std::size_t) { return true; });
    } else {
      one([](std::size_t k) { return k % 2 == 0; });
      one([](std::size_t k) { return k % 2 == 1; });
    }
  };

  std::vector<Series> series;
  if (!color_splits && !group && !patterns) {
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = i;
    series.push_back(Series{std::move(all), {}});
    make_runs(series.back().rows, fixed ? std::string_view(*fixed) : kDefaultColor, style_dash);
  } else {
    auto split = split_series(table, n, color_splits ? std::optional<std::string_view>(color->field) : std::nullopt,
                              group ? std::optional<std::string_view>(group->field) : std::nullopt,
                              patterns ? std::optional<std::string_view>(patterns->field) : std::nullopt);
    if (!split) {
      out += "  </g>\n";
      return;
    }
    series = std::move(*split);
    for (std::size_t k = 0; k < series.size(); ++k) {
      const Series& s = series[k];
      const std::string_view colour = series_color(fixed, color_splits, paint, s.label, k);
      std::string_view dash = style_dash;
      if (patterns) dash = pattern::pattern_dasharray(patterns->dash(patterns->value_at(s.rows.front())));
      make_runs(s.rows, colour, dash);
    }
  }

  std::vector<std::pair<double, double>> pts;
  auto it = std::back_inserter(out);
  for (const LineRun& run : runs) {
    if (run.rows.size() < 2) continue;
    pts.clear();
    std::vector<std::size_t> kept;
    for (const std::size_t r : run.rows) {
      const auto p = panel.at(xp[r], (*ys)[r]);
      // A degenerate domain could map a finite value off every screen.
      if (!std::isfinite(p.first) || !std::isfinite(p.second)) continue;
      pts.push_back(p);
      kept.push_back(r);
    }
    if (pts.size() < 2) continue;
    if (ramp) {
      write_ramped_runs(
          out, pts, [&](std::size_t k) { return ramp->segment(kept[k], kept[k + 1]); }, run.dash, width, opacity, 0.0,
          "round", "round");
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
        run.color, num::Shortest{width}, num::Fixed{opacity, 3}, run.dash);
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::line
