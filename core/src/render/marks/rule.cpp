#include "render/marks/rule.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <vector>

#include "grammar/axis_limits.h"
#include "render/pattern.h"
#include "render/polar.h"
#include "render/text.h"
#include "transform/scale.h"

namespace kiv::render::marks::rule {

namespace {

// A tick's length along an extent: 3.5% of it, within 4 to 14 px.
double tick_length(double extent) { return std::clamp(0.035 * std::fabs(extent), 4.0, 14.0); }

// The column a rule reads on its axis. A layer that binds the axis itself
// reads its own column: the axis's definition may come from another layer
// and name a column this rule's table does not hold.
const ir::ChannelDef* field(const ir::PlotSpec& plot, const ir::Layer& layer, ir::Channel axis) {
  if (const ir::ChannelDef* own = ir::own_binding(layer, axis)) return own;
  return plot.axis_def(axis);
}

void points(std::string& out, const std::vector<globe::Point>& run) {
  auto it = std::back_inserter(out);
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (i) out += ' ';
    fmt::format_to(it, FMT_COMPILE("{},{}"), num::Fixed{run[i].x, 2}, num::Fixed{run[i].y, 2});
  }
}

}  // namespace

void write_rule(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, const ir::PlotSpec& plot, std::string_view x_field, std::string_view y_field,
                const Paint& paint, const globe::Globe* globe) {
  // 1. The axis, its column and the values.
  const std::optional<ir::Channel> axis = grammar::rule_axis(plot, table, layer);
  if (!axis) return;
  const bool on_y = *axis == ir::Channel::Y;
  const ir::ChannelDef* def = field(plot, layer, *axis);
  if (!def) return;
  // The axis's own column is read where the drawn table holds its positions
  // (a map's projected places in a column of their own).
  const ir::ChannelDef* axis_def = plot.axis_def(*axis);
  const bool axis_column = axis_def && def->field == axis_def->field;
  const std::string_view column = axis_column ? (on_y ? y_field : x_field) : std::string_view(def->field);
  const auto values = positions(table, column, globe ? nullptr : on_y ? panel.y_slots : panel.x_slots);
  if (!values) return;
  std::span<const double> vs = values->values();
  // The drawn tables hold log positions of the axis's own column only; a
  // rule's own other column is brought onto the log axis here.
  std::vector<double> logged;
  if (!globe && axis_def && axis_def->scale == ir::ScaleType::Log && !axis_column && table.float_col(def->field)) {
    const double base = log_base_of(*axis_def);
    logged.reserve(vs.size());
    for (const double v : vs) logged.push_back(scale::log_position(v, base));
    vs = logged;
  }

  // 2. Style.
  const ir::StyleSpec& style = layer.style;
  const double width = style.size.value_or(1.5);
  const double opacity = style.opacity.value_or(0.9);
  if (!std::isfinite(width) || !std::isfinite(opacity)) return;
  const std::optional<std::string> style_color = style.color ? std::optional(text::esc(*style.color)) : std::nullopt;
  const std::string_view style_dash =
      pattern::pattern_dasharray(style.pattern ? std::optional<std::string_view>(*style.pattern) : std::nullopt);
  const bool edge = style.reach && *style.reach == "edge";
  const auto patterns = pattern::PatternMap::resolve(layer, table, whole);

  // 3. Category colours: the map's, else the default palette by the
  // category's place among the whole plot's categories of the field, so that
  // one category keeps one colour in every panel. Both look-ups are the
  // drawing's, made once: this writer runs once per panel and frame, and a
  // column of many categories must not be read again in each.
  const ir::ChannelDef* color_def = ir::own_binding(layer, ir::Channel::Color);
  const data::Texts* color_col = color_def ? table.str_col(color_def->field) : nullptr;
  const std::unordered_map<std::string_view, std::size_t>* color_rank =
      color_col && !style_color ? &whole.first_places(color_def->field) : nullptr;
  const auto color_at = [&](std::size_t i) -> std::string_view {
    if (style_color) return *style_color;
    if (!color_col) return kDefaultColor;
    const std::string_view cat = i < color_col->size() ? std::string_view((*color_col)[i]) : std::string_view();
    if (paint.colors) {
      const auto hit = paint.colors->find(cat);
      if (hit != paint.colors->end()) return hit->second;
    }
    const auto rank = color_rank->find(cat);
    return kDefaultPalette[(rank == color_rank->end() ? 0 : rank->second) % kDefaultPalette.size()];
  };

  // 4. The group.
  auto it = std::back_inserter(out);
  fmt::format_to(it, FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);

  const double tx = tick_length(panel.right - panel.left);
  const double ty = tick_length(panel.bottom - panel.top);
  std::string stroke;
  // A globe's rules are all held along one grid of samples: its sines and
  // cosines are worked out once, not for every rule.
  const globe::SampleTrig grid =
      !globe ? globe::SampleTrig{} : on_y ? globe::parallel_trig() : globe::meridian_trig();
  // Each rule is one row handed to the writer, but on a globe it is written
  // as a line of up to 181 vertices, each placed and written like a point:
  // the vertices are charged as rows drawn.
  work::Tally vertices{.meter = panel.meter, .kind = work::Kind::RowsDrawn};
  for (std::size_t i = 0; i < vs.size(); ++i) {
    const double v = vs[i];
    if (!std::isfinite(v)) continue;
    // 5. Colour, dash and the stroke attributes.
    const std::string_view dash = patterns ? pattern::pattern_dasharray(patterns->dash(patterns->value_at(i))) : style_dash;
    stroke.clear();
    fmt::format_to(std::back_inserter(stroke),
                   FMT_COMPILE("fill=\"none\" stroke=\"{}\" stroke-width=\"{}\" stroke-opacity=\"{}\"{} "
                               "stroke-linecap=\"round\""),
                   color_at(i), num::Shortest{width}, num::Fixed{opacity, 3}, dash);

    if (globe) {
      if (on_y && std::fabs(v) > 90.0) continue;
      for (const globe::Run& run : on_y ? globe->held_parallel(v, grid) : globe->held_meridian(v, grid)) {
        if (!std::all_of(run.begin(), run.end(), [](const globe::Point& p) { return all_finite({p.x, p.y}); }))
          continue;
        vertices.add(static_cast<double>(run.size()));
        out += "    <polyline points=\"";
        points(out, run);
        fmt::format_to(it, FMT_COMPILE("\" {}/>\n"), stroke);
      }
      continue;
    }

    if (panel.polar) {
      const polar::Polar& p = *panel.polar;
      const double lo = on_y ? panel.y_lo : panel.x_lo;
      const double hi = on_y ? panel.y_hi : panel.x_hi;
      const double t = std::fabs(hi - lo) < 1e-12 ? 0.5 : (v - lo) / (hi - lo);
      const double tick = tick_length(p.radius);
      if (on_y) {
        const double r = std::max(t * p.radius, 0.0);
        if (!edge) {
          if (!all_finite({p.cx, p.cy, r})) continue;
          fmt::format_to(it, FMT_COMPILE("    <circle cx=\"{}\" cy=\"{}\" r=\"{}\" {}/>\n"), num::Fixed{p.cx, 2},
                         num::Fixed{p.cy, 2}, num::Fixed{r, 2}, stroke);
          continue;
        }
        std::vector<globe::Point> arc;
        arc.reserve(25);
        for (int k = 0; k <= 24; ++k) {
          const double theta = p.offset + polar::kTau * (k / 24.0) * tick / std::max(p.radius, 1e-9);
          arc.push_back({p.cx + r * std::sin(theta), p.cy - r * std::cos(theta)});
        }
        if (!std::all_of(arc.begin(), arc.end(), [](const globe::Point& q) { return all_finite({q.x, q.y}); }))
          continue;
        out += "    <polyline points=\"";
        points(out, arc);
        fmt::format_to(it, FMT_COMPILE("\" {}/>\n"), stroke);
        continue;
      }
      const double a = p.offset + polar::kTau * t;
      const double len = edge ? tick : p.radius;
      const double x2 = p.cx + len * std::sin(a);
      const double y2 = p.cy - len * std::cos(a);
      if (!all_finite({p.cx, p.cy, x2, y2})) continue;
      fmt::format_to(it, FMT_COMPILE("    <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" {}/>\n"), num::Fixed{p.cx, 2},
                     num::Fixed{p.cy, 2}, num::Fixed{x2, 2}, num::Fixed{y2, 2}, stroke);
      continue;
    }

    if (on_y) {
      const double py = panel.py(v);
      const double x2 = edge ? panel.left + tx : panel.right;
      if (!all_finite({panel.left, py, x2})) continue;
      fmt::format_to(it, FMT_COMPILE("    <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" {}/>\n"),
                     num::Fixed{panel.left, 2}, num::Fixed{py, 2}, num::Fixed{x2, 2}, num::Fixed{py, 2}, stroke);
    } else {
      const double px = panel.px(v);
      const double y2 = edge ? panel.bottom - ty : panel.top;
      if (!all_finite({px, panel.bottom, y2})) continue;
      fmt::format_to(it, FMT_COMPILE("    <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" {}/>\n"), num::Fixed{px, 2},
                     num::Fixed{panel.bottom, 2}, num::Fixed{px, 2}, num::Fixed{y2, 2}, stroke);
    }
  }
  vertices.flush();
  // 6. The group's end.
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::rule
