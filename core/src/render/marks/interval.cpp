/*
 * Draws intervals from a table whose rows come in pairs, the first row holding one end and the
 * second the other. write_interval resolves style, positions and the side-by-side offset of groups
 * once, then for each pair writes a stroke, its caps and perhaps a centre dot. Flat panels use
 * straight line elements; polar panels build a path with polar_segment, which becomes a spoke or
 * an arc depending on which coordinate changes. The small element writers drop anything with
 * numbers that are not finite, so one bad element does not spoil the output.
 */
#include "render/marks/interval.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/pattern.h"
#include "transform/summary.h"

namespace kiv::render::marks::interval {

IntervalStyle interval_style(const ir::Layer& layer) {
  // Width and opacity keep the struct's defaults when the layer sets none; caps and centre dots
  // are on unless the style turns them off.
  IntervalStyle s;
  s.color = style_fixed_color(layer);
  if (layer.style.size) s.width = *layer.style.size;
  if (layer.style.opacity) s.opacity = *layer.style.opacity;
  s.dash = pattern::pattern_dasharray(style_pattern(layer));
  s.caps = layer.style.caps.value_or(true);
  s.center = layer.style.center.value_or(true);
  return s;
}

const data::Texts* color_column(const ir::Layer& layer, const data::DataFrame& table) {
  const ir::ChannelDef* def = ir::own_binding(layer, ir::Channel::Color);
  return def ? table.str_col(def->field) : nullptr;
}

std::string_view pair_color(const IntervalStyle& style, const data::Texts* colors, const Paint& paint,
                            std::size_t r) {
  // The result is a view into the style, the colour map or the default, so the style and the map
  // must stay alive while it is used.
  if (style.color) return *style.color;
  if (colors && r < colors->size() && paint.colors && !paint.colors->empty()) {
    const auto hit = paint.colors->find((*colors)[r]);
    if (hit != paint.colors->end()) return hit->second;
  }
  return kDefaultColor;
}

void write_stroke_line(std::string& out, double x1, double y1, double x2, double y2, std::string_view color,
                       const IntervalStyle& style, std::string_view dash) {
  // Width and opacity are tested along with the coordinates, so a style number that is not finite
  // removes all strokes and caps of the layer.
  if (!all_finite({x1, y1, x2, y2, style.width, style.opacity})) return;
  fmt::format_to(std::back_inserter(out),
                 FMT_COMPILE("    <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"{}\" stroke-width=\"{}\" "
                             "stroke-opacity=\"{}\"{} stroke-linecap=\"round\"/>\n"),
                 num::Fixed{x1, 2}, num::Fixed{y1, 2}, num::Fixed{x2, 2}, num::Fixed{y2, 2}, color,
                 num::Shortest{style.width}, num::Fixed{style.opacity, 3}, dash);
}

void write_cap_line(std::string& out, double x1, double y1, double x2, double y2, std::string_view color,
                    const IntervalStyle& style) {
  write_stroke_line(out, x1, y1, x2, y2, color, style, std::string_view(""));  // never a null view
}

void write_stroke_path(std::string& out, std::string_view d, std::string_view color, const IntervalStyle& style,
                       std::string_view dash) {
  // The coordinates are already text by this point, so they can only be checked by searching that
  // text.
  if (!finite_path(d) || !all_finite({style.width, style.opacity})) return;
  fmt::format_to(std::back_inserter(out),
                 FMT_COMPILE("    <path d=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"{}\" stroke-opacity=\"{}\"{} "
                             "stroke-linecap=\"round\"/>\n"),
                 d, color, num::Shortest{style.width}, num::Fixed{style.opacity, 3}, dash);
}

void write_cap_path(std::string& out, std::string_view d, std::string_view color, const IntervalStyle& style) {
  write_stroke_path(out, d, color, style, std::string_view(""));  // never a null view
}

void write_center_dot(std::string& out, double cx, double cy, double radius, std::string_view color,
                      const IntervalStyle& style) {
  if (!all_finite({cx, cy, radius, style.opacity})) return;
  fmt::format_to(std::back_inserter(out),
                 FMT_COMPILE("    <circle cx=\"{}\" cy=\"{}\" r=\"{}\" fill=\"{}\" fill-opacity=\"{}\"/>\n"),
                 num::Fixed{cx, 2}, num::Fixed{cy, 2}, num::Fixed{radius, 2}, color, num::Fixed{style.opacity, 3});
}

void polar_segment(std::string& path, const polar::Polar& frame, double a0, double f0, double a1, double f1) {
  frame.move_to(path, a0, f0);
  // Only one coordinate may change per call: when the angles differ the arc stays at f0 and f1 is
  // not read.
  if (std::fabs(a1 - a0) > 1e-12) {
    const double t0 = frame.offset + polar::kTau * a0;
    const double t1 = frame.offset + polar::kTau * a1;
    const double span = std::fabs(t1 - t0);
    // A turn this small leaves just the move, with no arc whose two ends coincide.
    if (span < 1e-9) return;
    const double rho = std::max(frame.radius * f0, 0.0);
    const polar::Point end = frame.at_angle(rho, t1);
    // The large-arc choice is made past half a turn: from 0.1 to 0.7 spans 0.6 of a turn and takes
    // it, from 0.1 to 0.4 does not. The sweep follows the sign of the angle change.
    polar::arc_to(path, span > std::numbers::pi, t1 >= t0, rho, end.x, end.y, frame.cx, frame.cy, span);
  } else {
    frame.line_to(path, a1, f1);
  }
}

bool finite_path(std::string_view d) {
  // The match is case sensitive, so it holds only as long as path numbers are written with exactly
  // these spellings.
  return d.find("NaN") == std::string_view::npos && d.find("inf") == std::string_view::npos;
}

void write_interval(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                    const Panel& panel, std::string_view x_field, std::string_view y_field, double point_radius,
                    const Paint& paint) {
  const bool sideways = panel.sideways;
  // Sideways drawing swaps the fields here and the slot lists below together; swapping only one
  // would look up categories on the wrong axis.
  const std::string_view band_field = sideways ? y_field : x_field;
  const std::string_view measure_field = sideways ? x_field : y_field;
  const auto band = positions(table, band_field, sideways ? panel.y_slots : panel.x_slots);
  if (!band) return;
  const auto measure = positions(table, measure_field, sideways ? panel.x_slots : panel.y_slots);
  if (!measure) return;
  const auto bp = band->values();
  const auto mp = measure->values();
  const std::size_t n = std::min(bp.size(), mp.size());
  if (n < 2) return;

  const IntervalStyle style = interval_style(layer);
  const auto patterns = pattern::PatternMap::resolve(layer, table, whole);
  const std::vector<double>* centers = style.center ? table.float_col(transform::kCenter) : nullptr;
  const data::Texts* colors = color_column(layer, table);

  const BandAxes axes = BandAxes::of(panel);
  const double band_lo = axes.band_lo, band_hi = axes.band_hi, m_lo = axes.m_lo, m_hi = axes.m_hi;

  const auto dodge = Dodge::resolve(layer, table, band_field, panel.meter);
  double thickness = 0.0;
  // Without dodging there is one group, no offset, and caps reach 4 px to each side.
  double cap = 4.0;
  double groups = 1.0;
  if (dodge) {
    groups = static_cast<double>(dodge->groups);
    const double t_px = bar_thickness_svg(bp, n, false, axes.extent, band_lo, band_hi, panel.meter);
    // A cap reaches at most 0.4 of its group's share to each side. With 3 groups a thickness of 15
    // px gives 2 px, while 60 px would give 8 and is held to 4.
    cap = std::min(0.4 * t_px / groups, 4.0);
    // The offset made from this is added to a pixel place in a flat panel but to the band value in
    // a polar one, so the thickness has to be in the unit of the panel at hand.
    thickness = axes.drawn(t_px, panel.polar != nullptr);
  }

  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);
  std::string path;
  // A last row without a partner is ignored: five rows give the pairs at 0 and 2.
  for (std::size_t r = 0; r + 1 < n; r += 2) {
    const double p = bp[r];
    const double m0 = mp[r];
    const double m1 = mp[r + 1];
    // Place, colour, dash, rank and centre are all read from the first row of the pair; the second
    // supplies only its measure.
    if (!all_finite({p, m0, m1})) continue;
    const std::string_view color = pair_color(style, colors, paint, r);
    const std::string_view dash = patterns ? pattern::pattern_dasharray(patterns->dash(patterns->value_at(r))) : style.dash;
    // Groups are centred on the place: a thickness of 30 with 3 groups moves ranks 0, 1 and 2 by
    // -10, 0 and 10. A single group stays put.
    const double o = dodge && r < dodge->ranks.size()
                         ? (thickness / groups) * (static_cast<double>(dodge->ranks[r]) - (groups - 1) / 2)
                         : 0.0;
    // A centre that is not finite costs only the dot; the stroke and caps are still drawn.
    const bool has_center = centers && r < centers->size() && std::isfinite((*centers)[r]);

    if (!panel.polar) {
      if (!sideways) {
        const double q = panel.px(p) + o;
        const double y0 = panel.py(m0);
        const double y1 = panel.py(m1);
        write_stroke_line(out, q, y0, q, y1, color, style, dash);
        if (style.caps) {
          write_cap_line(out, q - cap, y0, q + cap, y0, color, style);
          write_cap_line(out, q - cap, y1, q + cap, y1, color, style);
        }
        if (has_center) write_center_dot(out, q, panel.py((*centers)[r]), point_radius, color, style);
      } else {
        const double q = panel.py(p) + o;
        const double x0 = panel.px(m0);
        const double x1 = panel.px(m1);
        write_stroke_line(out, x0, q, x1, q, color, style, dash);
        if (style.caps) {
          write_cap_line(out, x0, q - cap, x0, q + cap, color, style);
          write_cap_line(out, x1, q - cap, x1, q + cap, color, style);
        }
        if (has_center) write_center_dot(out, panel.px((*centers)[r]), q, point_radius, color, style);
      }
      continue;
    }

    const polar::Polar& frame = *panel.polar;
    const double b = span_fraction(p + o, band_lo, band_hi);
    const double f0 = span_fraction(m0, m_lo, m_hi);
    const double f1 = span_fraction(m1, m_lo, m_hi);
    // polar_segment appends, so the shared text must be emptied before each stroke and each cap.
    path.clear();
    // Upright, the angle is fixed and the radius changes, which gives a spoke; sideways, the
    // radius is fixed and the stroke becomes an arc.
    if (!sideways) polar_segment(path, frame, b, f0, b, f1);
    else polar_segment(path, frame, f0, b, f1, b);
    write_stroke_path(out, path, color, style, dash);
    if (style.caps) {
      for (const double f : {f0, f1}) {
        path.clear();
        if (!sideways) {
          const double rho = std::max(f * frame.radius, 0.0);
          // The cap length in pixels becomes a fraction of a turn by dividing by the
          // circumference: 4 px at radius 100 is about 0.0064. The limit of 1/6 keeps a cap near
          // the centre to a third of a turn in all, and the zero case avoids dividing by nothing.
          const double h = rho < 1e-9 ? 0.0 : std::min(cap / (rho * polar::kTau), 1.0 / 6.0);
          polar_segment(path, frame, b - h, f, b + h, f);
        } else {
          // Sideways caps run along the radius, so pixels turn into a fraction of it: 4 px at a
          // radius of 200 is 0.02 to each side.
          const double h = cap / frame.radius;
          polar_segment(path, frame, f, b - h, f, b + h);
        }
        write_cap_path(out, path, color, style);
      }
    }
    if (has_center) {
      const double fc = span_fraction((*centers)[r], m_lo, m_hi);
      // The frame takes the angle fraction first, so the measure is the angle when sideways and
      // the radius when upright.
      const polar::Point at = sideways ? frame.at(fc, b) : frame.at(b, fc);
      write_center_dot(out, at.x, at.y, point_radius, color, style);
    }
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::interval
