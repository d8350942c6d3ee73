#include "render/marks/step.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "render/pattern.h"
#include "render/polar.h"

namespace kiv::render::marks::step {

namespace {

// The vertices of one step outline in data units, each tagged with the row
// whose colour it carries along a stroke ramp.
struct Outline {
  std::vector<double> x;
  std::vector<double> y;
  std::vector<std::size_t> tags;

  void clear() {
    x.clear();
    y.clear();
    tags.clear();
  }
  void add(double px, double py, std::size_t tag) {
    x.push_back(px);
    y.push_back(py);
    tags.push_back(tag);
  }
};

// One vertex in a polar panel: its fractions of a turn and of the radius (as
// the frame's path pieces take them), its angle and radius, and its point.
struct PolarVertex {
  double t = 0.0;
  double u = 0.0;
  double angle = 0.0;
  double rho = 0.0;
  polar::Point at;
  double value = 0.0;  // the vertex's y, which tells level runs from risers
  std::size_t tag = 0;
};

// What one call draws every outline with.
struct Stroke {
  const StrokeRamp* ramp = nullptr;
  std::string_view attrs;  // fill, width, opacity, join and cap
  double width = 1.5;
  double opacity = 1.0;
};

// The outline of one row list (rows already finite and sorted by x); false
// with fewer than two rows.
bool outline_into(Outline& o, const std::vector<std::size_t>& rows, std::span<const double> xp,
                  const std::vector<double>& ys, bool centred, double base, const Panel& panel) {
  o.clear();
  if (rows.size() < 2) return false;
  const std::size_t first = rows.front();
  const std::size_t last = rows.back();
  if (centred) {
    const double h = (xp[rows[1]] - xp[first]) / 2;
    o.add(xp[first] - h, base, first);
    for (const std::size_t r : rows) {
      o.add(xp[r] - h, ys[r], r);
      o.add(xp[r] + h, ys[r], r);
    }
    o.add(xp[last] + h, base, last);
    return true;
  }
  o.add(xp[first], ys[first], first);
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const std::size_t a = rows[k - 1];
    const std::size_t b = rows[k];
    o.add(xp[b], ys[a], a);
    o.add(xp[b], ys[b], b);
  }
  if (panel.polar && panel.polar->categorical) {
    // On a categorical angle axis the step goes on round to the first row.
    const double turn = xp[first] + (panel.x_hi - panel.x_lo);
    o.add(turn, ys[last], last);
    o.add(turn, ys[first], first);
  }
  return true;
}

void write_flat(std::string& out, const Outline& o, const Panel& panel, const Stroke& stroke,
                std::string_view color, std::string_view dash) {
  std::vector<std::pair<double, double>> pts;
  std::vector<std::size_t> tags;
  pts.reserve(o.x.size());
  tags.reserve(o.x.size());
  for (std::size_t i = 0; i < o.x.size(); ++i) {
    const double px = panel.px(o.x[i]);
    const double py = panel.py(o.y[i]);
    // A degenerate domain could map a finite value off every screen.
    if (!std::isfinite(px) || !std::isfinite(py)) continue;
    pts.emplace_back(px, py);
    tags.push_back(o.tags[i]);
  }
  if (pts.size() < 2) return;
  if (stroke.ramp) {
    write_ramped_runs(
        out, pts, [&](std::size_t k) { return stroke.ramp->segment(tags[k], tags[k + 1]); }, dash, stroke.width,
        stroke.opacity, 0.0, "butt", "miter");
    return;
  }
  auto it = std::back_inserter(out);
  out += "    <polyline points=\"";
  for (std::size_t p = 0; p < pts.size(); ++p) {
    if (p) out += ' ';
    fmt::format_to(it, FMT_COMPILE("{},{}"), num::Fixed{pts[p].first, 2}, num::Fixed{pts[p].second, 2});
  }
  fmt::format_to(it, FMT_COMPILE("\" stroke=\"{}\"{} {}/>\n"), color, dash, stroke.attrs);
}

// Appends the stretch from a to b: an arc about the centre along a level
// run, a straight line otherwise. Returns its length in pixels.
double polar_piece(std::string& d, const polar::Polar& pl, const PolarVertex& a, const PolarVertex& b) {
  if (std::fabs(a.value - b.value) < 1e-12) {
    const double span = std::fabs(b.angle - a.angle);
    if (span >= 1e-9) {
      const polar::Point end = pl.at_angle(a.rho, b.angle);
      polar::arc_to(d, span > std::numbers::pi, b.angle >= a.angle, a.rho, end.x, end.y, pl.cx, pl.cy, span);
    }
    return span * a.rho;
  }
  pl.line_to(d, b.t, b.u);
  return std::hypot(b.at.x - a.at.x, b.at.y - a.at.y);
}

void write_polar(std::string& out, const Outline& o, const Panel& panel, const Stroke& stroke,
                 std::string_view color, std::string_view dash) {
  const polar::Polar& pl = *panel.polar;
  const double xs = panel.x_hi - panel.x_lo;
  const double ys = panel.y_hi - panel.y_lo;
  std::vector<PolarVertex> vs;
  vs.reserve(o.x.size());
  for (std::size_t i = 0; i < o.x.size(); ++i) {
    PolarVertex v;
    v.t = std::fabs(xs) < 1e-12 ? 0.5 : (o.x[i] - panel.x_lo) / xs;
    v.u = std::fabs(ys) < 1e-12 ? 0.5 : (o.y[i] - panel.y_lo) / ys;
    v.angle = v.t * polar::kTau + pl.offset;
    v.rho = v.u * pl.radius;
    if (!(v.rho >= 0)) v.rho = 0;
    v.at = pl.at_angle(v.rho, v.angle);
    v.value = o.y[i];
    v.tag = o.tags[i];
    if (!std::isfinite(v.at.x) || !std::isfinite(v.at.y)) continue;
    vs.push_back(v);
  }
  const std::size_t m = vs.size();
  if (m < 2) return;
  auto it = std::back_inserter(out);
  std::string d;
  if (!stroke.ramp) {
    const bool closed = m > 2 && pl.categorical &&
                        std::hypot(vs.front().at.x - vs.back().at.x, vs.front().at.y - vs.back().at.y) <= 1e-6;
    pl.move_to(d, vs[0].t, vs[0].u);
    const std::size_t pieces = closed ? m - 2 : m - 1;
    for (std::size_t i = 0; i < pieces; ++i) polar_piece(d, pl, vs[i], vs[i + 1]);
    if (closed) d += 'Z';
    fmt::format_to(it, FMT_COMPILE("    <path d=\"{}\" stroke=\"{}\"{} {}/>\n"), d, color, dash, stroke.attrs);
    return;
  }
  // Runs of one colour, each its own path; the dash pattern runs on across
  // them through the offset.
  double drawn = 0.0;
  std::size_t i = 0;
  std::string run_color = stroke.ramp->segment(vs[0].tag, vs[1].tag);
  std::string next;
  while (i + 1 < m) {
    d.clear();
    pl.move_to(d, vs[i].t, vs[i].u);
    const double offset = drawn;
    std::size_t k = i;
    drawn += polar_piece(d, pl, vs[k], vs[k + 1]);
    bool have_next = false;
    while (k + 2 < m) {
      next = stroke.ramp->segment(vs[k + 1].tag, vs[k + 2].tag);
      if (next != run_color) {
        have_next = true;
        break;
      }
      ++k;
      drawn += polar_piece(d, pl, vs[k], vs[k + 1]);
    }
    fmt::format_to(it, FMT_COMPILE("    <path d=\"{}\" stroke=\"{}\"{}"), d, run_color, dash);
    if (!dash.empty()) fmt::format_to(it, FMT_COMPILE(" stroke-dashoffset=\"{}\""), num::Fixed{offset, 2});
    fmt::format_to(it, FMT_COMPILE(" {}/>\n"), stroke.attrs);
    i = k + 1;
    if (have_next) run_color.swap(next);
  }
}

}  // namespace

void write_step(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, std::string_view x_field, std::string_view y_field, double base,
                const Paint& paint) {
  const auto columns = plane_columns(table, x_field, y_field, panel);
  if (!columns || columns->n == 0) return;
  const auto xp = columns->x.values();
  const auto* ys = columns->y;
  const std::size_t n = columns->n;

  const StrokeChannels channels = StrokeChannels::resolve(layer, table, whole, paint);
  const StrokeStyle style = StrokeStyle::of(layer, 1.5);
  const bool centred = has_transform(layer, ir::Transform::Bin);
  const bool interval = interval_rows(layer);
  const std::string attrs = fmt::format(
      FMT_COMPILE("fill=\"none\" stroke-width=\"{}\" stroke-opacity=\"{}\" stroke-linejoin=\"miter\" "
                  "stroke-linecap=\"butt\""),
      num::Shortest{style.width}, num::Fixed{style.opacity, 3});
  const Stroke stroke{.ramp = channels.ramp ? &*channels.ramp : nullptr, .attrs = attrs, .width = style.width,
                          .opacity = style.opacity};

  // The base is clamped into the y range, which therefore must be a usable
  // ordered pair; the renderer gives one, and a layer is skipped otherwise.
  if (!(panel.y_lo <= panel.y_hi) || !std::isfinite(panel.y_lo) || !std::isfinite(panel.y_hi)) return;
  base = std::clamp(base, panel.y_lo, panel.y_hi);

  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);

  Outline outline;
  std::vector<std::size_t> kept;
  const auto draw = [&](const std::vector<std::size_t>& rows, std::string_view colour, std::string_view dash) {
    const auto one = [&](std::size_t first, std::size_t stride) {
      finite_rows_by_x(kept, rows, first, stride, xp, *ys, panel.meter, panel.x_orders);
      if (!outline_into(outline, kept, xp, *ys, centred, base, panel)) return;
      if (panel.polar) write_polar(out, outline, panel, stroke, colour, dash);
      else write_flat(out, outline, panel, stroke, colour, dash);
    };
    each_row_parity(interval, one);
  };

  if (!each_stroke_series(table, n, channels, style, paint, panel.meter, draw)) {
    out += "  </g>\n";
    return;
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::step
