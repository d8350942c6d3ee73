#include "render/marks/box.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "render/marks/interval.h"
#include "render/text.h"
#include "transform/summary.h"

namespace kiv::render::marks::boxplot {

namespace {

constexpr double kBoxTau = 2.0 * std::numbers::pi;

// A stroke's width: the median's with two decimals, the others' in shortest
// form.
struct BoxWidth {
  double v;
  bool fixed;
};

void box_width(std::string& out, BoxWidth w) {
  if (w.fixed) num::append_fixed(out, w.v, 2);
  else num::append_shortest(out, w.v);
}

// "<line …/>" of a median, whisker or cap; left out unless every number is
// finite.
void box_line(std::string& out, double x1, double y1, double x2, double y2, std::string_view stroke, BoxWidth w,
              std::string_view cap) {
  if (!all_finite({x1, y1, x2, y2, w.v})) return;
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("    <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"{}\" stroke-width=\""),
                 num::Fixed{x1, 2}, num::Fixed{y1, 2}, num::Fixed{x2, 2}, num::Fixed{y2, 2}, stroke);
  box_width(out, w);
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("\" stroke-linecap=\"{}\"/>\n"), cap);
}

void box_path(std::string& out, std::string_view d, std::string_view stroke, BoxWidth w, std::string_view cap) {
  if (!interval::finite_path(d) || !std::isfinite(w.v)) return;
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("    <path d=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\""), d,
                 stroke);
  box_width(out, w);
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("\" stroke-linecap=\"{}\"/>\n"), cap);
}

std::string_view box_color(const std::optional<std::string>& fixed, const data::Texts* categories,
                           const Paint& paint, std::size_t r) {
  if (fixed) return *fixed;
  if (categories && r < categories->size() && paint.colors && !paint.colors->empty()) {
    const auto hit = paint.colors->find((*categories)[r]);
    if (hit != paint.colors->end()) return hit->second;
  }
  return kDefaultColor;
}

}  // namespace

void write_box(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
               const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint,
               pattern::FillTexture& textures) {
  const bool sideways = panel.sideways;
  const std::string_view cat_field = sideways ? y_field : x_field;
  const std::string_view measure_field = sideways ? x_field : y_field;
  const auto cats = positions(table, cat_field, sideways ? panel.y_slots : panel.x_slots);
  if (!cats) return;
  if (table.columns.empty()) return;
  const std::vector<double>* measure = table.float_col(measure_field);
  const std::vector<double>* lower = table.float_col(transform::kLower);
  const std::vector<double>* middle = table.float_col(transform::kMiddle);
  const std::vector<double>* upper = table.float_col(transform::kUpper);
  if (!measure || !lower || !middle || !upper) return;
  const auto p = cats->values();
  const std::size_t n = std::min(p.size(), measure->size());
  if (n < 2) return;

  const double cat_lo = sideways ? panel.y_lo : panel.x_lo;
  const double cat_hi = sideways ? panel.y_hi : panel.x_hi;
  const double m_lo = sideways ? panel.x_lo : panel.y_lo;
  const double m_hi = sideways ? panel.x_hi : panel.y_hi;
  const double extent = sideways ? panel.bottom - panel.top : panel.right - panel.left;
  const double t_px = bar_thickness_svg(p, n, false, extent, cat_lo, cat_hi);
  const double t = panel.polar ? t_px * safe_span(cat_lo, cat_hi) / extent : t_px;

  const auto dodge = Dodge::resolve(layer, table, cat_field);
  const double g = dodge ? static_cast<double>(dodge->groups) : 1.0;
  const double w = 0.62 * t / g;
  const double h = w / 2;
  const double cap = w / 4;

  const auto patterns = pattern::PatternMap::resolve(layer, table, whole);
  const ir::ChannelDef* color_def = binding(layer, ir::Channel::Color);
  const data::Texts* categories = color_def ? table.str_col(color_def->field) : nullptr;

  const auto middle_at = [&](std::size_t r) {
    return r < middle->size() ? (*middle)[r] : std::numeric_limits<double>::quiet_NaN();
  };
  std::vector<std::size_t> box_rows;
  std::vector<std::size_t> outliers;
  for (std::size_t r = 0; r < n; ++r) {
    if (!std::isfinite(p[r])) continue;
    if (std::isfinite(middle_at(r))) box_rows.push_back(r);
    else if (std::isnan(middle_at(r)) && std::isfinite((*measure)[r])) outliers.push_back(r);
  }
  const std::size_t boxes = box_rows.size() / 2;

  double default_opacity = 0.82;
  if (!dodge) {
    std::vector<double> centres;
    centres.reserve(boxes);
    for (std::size_t k = 0; k < boxes; ++k) centres.push_back(p[box_rows[2 * k]]);
    std::sort(centres.begin(), centres.end());
    for (std::size_t k = 1; k < centres.size(); ++k)
      if (centres[k] - centres[k - 1] < 1e-9) default_opacity = 0.4;
  }
  const double box_opacity = layer.style.opacity.value_or(default_opacity);
  const double outlier_opacity = layer.style.opacity.value_or(0.85);

  const std::optional<std::string> fill_color = style_fixed_color(layer);
  const std::optional<std::string> stroke_color =
      layer.style.border_color ? std::optional(text::esc(*layer.style.border_color)) : std::nullopt;
  const double sw = layer.style.border_size ? *layer.style.border_size : layer.style.size.value_or(1.5);
  const bool caps = layer.style.caps.value_or(true);
  const std::optional<std::string_view> fixed_texture = style_pattern(layer);

  const auto shift = [&](std::size_t r) {
    return dodge && r < dodge->ranks.size() ? (static_cast<double>(dodge->ranks[r]) - (g - 1) / 2) * t / g : 0.0;
  };
  // The measure's pixel along its axis in a flat panel.
  const auto mpx = [&](double v) { return sideways ? panel.px(v) : panel.py(v); };
  const auto fm = [&](double v) { return span_fraction(v, m_lo, m_hi); };

  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);
  std::string d;
  for (std::size_t k = 0; k < boxes; ++k) {
    const std::size_t a = box_rows[2 * k];
    const std::size_t b = box_rows[2 * k + 1];
    const double lo_end = (*measure)[a];
    const double hi_end = (*measure)[b];
    const double q1 = a < lower->size() ? (*lower)[a] : std::numeric_limits<double>::quiet_NaN();
    const double med = middle_at(a);
    const double q3 = a < upper->size() ? (*upper)[a] : std::numeric_limits<double>::quiet_NaN();
    if (!all_finite({lo_end, hi_end, q1, med, q3})) continue;

    const std::string_view c = box_color(fill_color, categories, paint, a);
    const std::string_view stroke = stroke_color ? std::string_view(*stroke_color) : c;
    std::optional<std::string_view> texture = fixed_texture;
    if (patterns) texture = patterns->fill_texture(patterns->value_at(a));
    const std::string fill = textures.fill(out, texture, c);
    const double s = shift(a);

    if (!panel.polar) {
      const double cc = sideways ? panel.py(p[a]) + s : panel.px(p[a]) + s;
      const double v1 = mpx(q1), v3 = mpx(q3), vm = mpx(med), vhi = mpx(hi_end), vlo = mpx(lo_end);
      // (along the category axis, along the measure axis) to (x, y).
      const auto xy = [&](double u, double v) { return sideways ? std::pair{v, u} : std::pair{u, v}; };
      const auto line = [&](double u1, double m1, double u2, double m2, BoxWidth bw, std::string_view lc) {
        const auto [x1, y1] = xy(u1, m1);
        const auto [x2, y2] = xy(u2, m2);
        box_line(out, x1, y1, x2, y2, stroke, bw, lc);
      };
      double rx, ry, rw, rh;
      if (!sideways) {
        rx = cc - h;
        ry = std::min(v3, v1);
        rw = w;
        rh = std::fabs(v1 - v3);
      } else {
        rx = std::min(v1, v3);
        ry = cc - h;
        rw = std::fabs(v3 - v1);
        rh = w;
      }
      if (all_finite({rx, ry, rw, rh, box_opacity, sw}))
        fmt::format_to(std::back_inserter(out),
                       FMT_COMPILE("    <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\" "
                                   "fill-opacity=\"{}\" stroke=\"{}\" stroke-width=\"{}\"/>\n"),
                       num::Fixed{rx, 2}, num::Fixed{ry, 2}, num::Fixed{rw, 2}, num::Fixed{rh, 2}, fill,
                       num::Fixed{box_opacity, 3}, stroke, num::Shortest{sw});
      line(cc - h, vm, cc + h, vm, {sw + 1, true}, "butt");
      line(cc, v3, cc, vhi, {sw, false}, "butt");
      if (caps) line(cc - cap, vhi, cc + cap, vhi, {sw, false}, "round");
      line(cc, v1, cc, vlo, {sw, false}, "butt");
      if (caps) line(cc - cap, vlo, cc + cap, vlo, {sw, false}, "round");
      continue;
    }

    const polar::Polar& frame = *panel.polar;
    const double fc = span_fraction(p[a] + s, cat_lo, cat_hi);
    const double hw = h / safe_span(cat_lo, cat_hi);
    const double a0 = fc - hw, a1 = fc + hw;
    // A segment given as (along the category, along the measure) fractions.
    const auto segment = [&](double u1, double m1, double u2, double m2) {
      d.clear();
      if (!sideways) interval::polar_segment(d, frame, u1, m1, u2, m2);
      else interval::polar_segment(d, frame, m1, u1, m2, u2);
    };
    const std::string sector = sideways ? frame.sector(fm(q1), fm(q3), a0, a1) : frame.sector(a0, a1, fm(q1), fm(q3));
    if (interval::finite_path(sector) && all_finite({box_opacity, sw}))
      fmt::format_to(std::back_inserter(out),
                     FMT_COMPILE("    <path d=\"{}\" fill=\"{}\" fill-opacity=\"{}\" stroke=\"{}\" stroke-width=\"{}\"/>\n"),
                     sector, fill, num::Fixed{box_opacity, 3}, stroke, num::Shortest{sw});
    segment(a0, fm(med), a1, fm(med));
    box_path(out, d, stroke, {sw + 1, true}, "butt");
    const double ring = 0.5 * std::max(frame.radius * (fm(q1) + fm(q3)) / 2, 0.0) * kBoxTau * hw;
    const auto cap_at = [&](double e) {
      if (!caps) return;
      const double fe = fm(e);
      if (!sideways) {
        const double re = std::max(frame.radius * fe, 0.0);
        const double dd = re < 1e-9 ? 0.0 : std::min(ring / (re * kBoxTau), 1.0 / 6.0);
        segment(fc - dd, fe, fc + dd, fe);
      } else {
        // A radial cap: the category runs along the radius.
        segment(fc - ring / frame.radius, fe, fc + ring / frame.radius, fe);
      }
      box_path(out, d, stroke, {sw, false}, "round");
    };
    segment(fc, fm(q3), fc, fm(hi_end));
    box_path(out, d, stroke, {sw, false}, "butt");
    cap_at(hi_end);
    segment(fc, fm(q1), fc, fm(lo_end));
    box_path(out, d, stroke, {sw, false}, "butt");
    cap_at(lo_end);
  }

  for (const std::size_t r : outliers) {
    const std::string_view c = box_color(fill_color, categories, paint, r);
    const double s = shift(r);
    const double v = (*measure)[r];
    double cx, cy;
    if (!panel.polar) {
      cx = sideways ? panel.px(v) : panel.px(p[r]) + s;
      cy = sideways ? panel.py(p[r]) + s : panel.py(v);
    } else {
      const double fc = span_fraction(p[r] + s, cat_lo, cat_hi);
      const polar::Point at = sideways ? panel.polar->at(fm(v), fc) : panel.polar->at(fc, fm(v));
      cx = at.x;
      cy = at.y;
    }
    if (!all_finite({cx, cy, outlier_opacity})) continue;
    fmt::format_to(std::back_inserter(out),
                   FMT_COMPILE("    <circle cx=\"{}\" cy=\"{}\" r=\"2.4\" fill=\"{}\" fill-opacity=\"{}\"/>\n"),
                   num::Fixed{cx, 2}, num::Fixed{cy, 2}, c, num::Fixed{outlier_opacity, 3});
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::boxplot
