#include "render/marks/box.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "render/marks/interval.h"
#include "render/polar.h"
#include "render/text.h"
#include "transform/summary.h"

namespace kiv::render::marks::boxplot {

namespace box {
namespace {

// A stroke's width: the median's with two decimals, the others' in shortest
// form.
struct Width {
  double v;
  bool fixed;
};

void write_width(std::string& out, Width w) {
  if (w.fixed) num::append_fixed(out, w.v, 2);
  else num::append_shortest(out, w.v);
}

// "<line …/>" of a median, whisker or cap; left out unless every number is
// finite.
void write_line(std::string& out, double x1, double y1, double x2, double y2, std::string_view stroke, Width w,
                std::string_view cap) {
  if (!all_finite({x1, y1, x2, y2, w.v})) return;
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("    <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"{}\" stroke-width=\""),
                 num::Fixed{x1, 2}, num::Fixed{y1, 2}, num::Fixed{x2, 2}, num::Fixed{y2, 2}, stroke);
  write_width(out, w);
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("\" stroke-linecap=\"{}\"/>\n"), cap);
}

void write_path(std::string& out, std::string_view d, std::string_view stroke, Width w, std::string_view cap) {
  if (!interval::finite_path(d) || !std::isfinite(w.v)) return;
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("    <path d=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\""), d,
                 stroke);
  write_width(out, w);
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("\" stroke-linecap=\"{}\"/>\n"), cap);
}

std::string_view color(const std::optional<std::string>& fixed, const data::Texts* categories,
                       const Paint& paint, std::size_t r) {
  if (fixed) return *fixed;
  if (categories && r < categories->size() && paint.colors && !paint.colors->empty()) {
    const auto hit = paint.colors->find((*categories)[r]);
    if (hit != paint.colors->end()) return hit->second;
  }
  return kDefaultColor;
}

// Where a layer's boxes stand: the category positions and the summary
// columns of its rows, the domains across and along the categories, and the
// sizes of a box (its width w, half-width h and cap half-width) and of its
// dodge shift.
struct Geometry {
  std::span<const double> p;
  const std::vector<double>* measure = nullptr;
  const std::vector<double>* lower = nullptr;
  const std::vector<double>* middle = nullptr;
  const std::vector<double>* upper = nullptr;
  bool sideways = false;
  BandAxes axes;  // the category axis is the band axis
  double t = 0.0;  // a category's thickness
  double g = 1.0;  // the dodge's groups
  double w = 0.0, h = 0.0, cap = 0.0;
  const std::optional<Dodge>* dodge = nullptr;

  double middle_at(std::size_t r) const { return value_at(*middle, r); }
  // The dodge offset of row r along the category axis.
  double shift(std::size_t r) const {
    return *dodge && r < (*dodge)->ranks.size() ? (static_cast<double>((*dodge)->ranks[r]) - (g - 1) / 2) * t / g
                                                 : 0.0;
  }
  // The fraction of the measure's domain at v.
  double fm(double v) const { return span_fraction(v, axes.m_lo, axes.m_hi); }
};

// One box's five numbers, at its first row a.
struct Five {
  std::size_t a;
  double lo_end, q1, med, q3, hi_end;
};

// How a layer's boxes are painted.
struct Ink {
  double opacity;  // the box's fill
  double sw;       // the stroke width
  bool caps;
};

// The rows that hold a box's summary (two per box, in order) and the
// outliers, among the first n with a finite category position.
void split_rows(const Geometry& geo, std::size_t n, std::vector<std::size_t>& box_rows,
                std::vector<std::size_t>& outliers) {
  for (std::size_t r = 0; r < n; ++r) {
    if (!std::isfinite(geo.p[r])) continue;
    if (std::isfinite(geo.middle_at(r))) box_rows.push_back(r);
    else if (std::isnan(geo.middle_at(r)) && std::isfinite((*geo.measure)[r])) outliers.push_back(r);
  }
}

// Boxes that share a centre are drawn see-through; dodged boxes never do.
double default_opacity(const Geometry& geo, const std::vector<std::size_t>& box_rows) {
  if (*geo.dodge) return 0.82;
  const std::size_t boxes = box_rows.size() / 2;
  double opacity = 0.82;
  std::vector<double> centres;
  centres.reserve(boxes);
  for (std::size_t k = 0; k < boxes; ++k) centres.push_back(geo.p[box_rows[2 * k]]);
  std::sort(centres.begin(), centres.end());
  for (std::size_t k = 1; k < centres.size(); ++k)
    if (centres[k] - centres[k - 1] < 1e-9) opacity = 0.4;
  return opacity;
}

// A box with its median, whiskers and caps in a flat panel.
void write_flat_box(std::string& out, const Geometry& geo, const Panel& panel, const Five& st,
                    std::string_view fill, std::string_view stroke, const Ink& ink) {
  const bool sideways = geo.sideways;
  const double h = geo.h, w = geo.w, cap = geo.cap, sw = ink.sw;
  // The measure's pixel along its axis.
  const auto mpx = [&](double v) { return sideways ? panel.px(v) : panel.py(v); };
  const double s = geo.shift(st.a);
  const double cc = sideways ? panel.py(geo.p[st.a]) + s : panel.px(geo.p[st.a]) + s;
  const double v1 = mpx(st.q1), v3 = mpx(st.q3), vm = mpx(st.med), vhi = mpx(st.hi_end), vlo = mpx(st.lo_end);
  // (along the category axis, along the measure axis) to (x, y).
  const auto xy = [&](double u, double v) { return sideways ? std::pair{v, u} : std::pair{u, v}; };
  const auto line = [&](double u1, double m1, double u2, double m2, Width bw, std::string_view lc) {
    const auto [x1, y1] = xy(u1, m1);
    const auto [x2, y2] = xy(u2, m2);
    write_line(out, x1, y1, x2, y2, stroke, bw, lc);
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
  if (all_finite({rx, ry, rw, rh, ink.opacity, sw}))
    fmt::format_to(std::back_inserter(out),
                   FMT_COMPILE("    <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\" "
                               "fill-opacity=\"{}\" stroke=\"{}\" stroke-width=\"{}\"/>\n"),
                   num::Fixed{rx, 2}, num::Fixed{ry, 2}, num::Fixed{rw, 2}, num::Fixed{rh, 2}, fill,
                   num::Fixed{ink.opacity, 3}, stroke, num::Shortest{sw});
  line(cc - h, vm, cc + h, vm, {sw + 1, true}, "butt");
  line(cc, v3, cc, vhi, {sw, false}, "butt");
  if (ink.caps) line(cc - cap, vhi, cc + cap, vhi, {sw, false}, "round");
  line(cc, v1, cc, vlo, {sw, false}, "butt");
  if (ink.caps) line(cc - cap, vlo, cc + cap, vlo, {sw, false}, "round");
}

// A box as a sector with its median, whiskers and caps in a polar panel;
// `d` is scratch space for the paths.
void write_polar_box(std::string& out, std::string& d, const Geometry& geo, const polar::Polar& frame,
                     const Five& st, std::string_view fill, std::string_view stroke, const Ink& ink) {
  const bool sideways = geo.sideways;
  const double sw = ink.sw;
  const auto fm = [&](double v) { return geo.fm(v); };
  const double fc = span_fraction(geo.p[st.a] + geo.shift(st.a), geo.axes.band_lo, geo.axes.band_hi);
  const double hw = geo.h / safe_span(geo.axes.band_lo, geo.axes.band_hi);
  const double a0 = fc - hw, a1 = fc + hw;
  // A segment given as (along the category, along the measure) fractions.
  const auto segment = [&](double u1, double m1, double u2, double m2) {
    d.clear();
    if (!sideways) interval::polar_segment(d, frame, u1, m1, u2, m2);
    else interval::polar_segment(d, frame, m1, u1, m2, u2);
  };
  const std::string sector =
      sideways ? frame.sector(fm(st.q1), fm(st.q3), a0, a1) : frame.sector(a0, a1, fm(st.q1), fm(st.q3));
  if (interval::finite_path(sector) && all_finite({ink.opacity, sw}))
    fmt::format_to(std::back_inserter(out),
                   FMT_COMPILE("    <path d=\"{}\" fill=\"{}\" fill-opacity=\"{}\" stroke=\"{}\" stroke-width=\"{}\"/>\n"),
                   sector, fill, num::Fixed{ink.opacity, 3}, stroke, num::Shortest{sw});
  segment(a0, fm(st.med), a1, fm(st.med));
  write_path(out, d, stroke, {sw + 1, true}, "butt");
  const double ring = 0.5 * std::max(frame.radius * (fm(st.q1) + fm(st.q3)) / 2, 0.0) * polar::kTau * hw;
  const auto cap_at = [&](double e) {
    if (!ink.caps) return;
    const double fe = fm(e);
    if (!sideways) {
      const double re = std::max(frame.radius * fe, 0.0);
      const double dd = re < 1e-9 ? 0.0 : std::min(ring / (re * polar::kTau), 1.0 / 6.0);
      segment(fc - dd, fe, fc + dd, fe);
    } else {
      // A radial cap: the category runs along the radius.
      segment(fc - ring / frame.radius, fe, fc + ring / frame.radius, fe);
    }
    write_path(out, d, stroke, {sw, false}, "round");
  };
  segment(fc, fm(st.q3), fc, fm(st.hi_end));
  write_path(out, d, stroke, {sw, false}, "butt");
  cap_at(st.hi_end);
  segment(fc, fm(st.q1), fc, fm(st.lo_end));
  write_path(out, d, stroke, {sw, false}, "butt");
  cap_at(st.lo_end);
}

// The screen point of an outlier row, its measure at v.
std::pair<double, double> outlier_at(const Geometry& geo, const Panel& panel, std::size_t r, double v) {
  const bool sideways = geo.sideways;
  const double s = geo.shift(r);
  if (!panel.polar)
    return {sideways ? panel.px(v) : panel.px(geo.p[r]) + s, sideways ? panel.py(geo.p[r]) + s : panel.py(v)};
  const double fc = span_fraction(geo.p[r] + s, geo.axes.band_lo, geo.axes.band_hi);
  const polar::Point at = sideways ? panel.polar->at(geo.fm(v), fc) : panel.polar->at(fc, geo.fm(v));
  return {at.x, at.y};
}

}  // namespace
}  // namespace box

void write_box(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
               const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint,
               pattern::FillTexture& textures) {
  using namespace box;
  // 1. Category positions and the summary columns.
  const bool sideways = panel.sideways;
  const std::string_view cat_field = sideways ? y_field : x_field;
  const std::string_view measure_field = sideways ? x_field : y_field;
  const auto cats = positions(table, cat_field, sideways ? panel.y_slots : panel.x_slots);
  if (!cats) return;
  if (table.columns.empty()) return;
  Geometry geo;
  geo.measure = table.float_col(measure_field);
  geo.lower = table.float_col(transform::kLower);
  geo.middle = table.float_col(transform::kMiddle);
  geo.upper = table.float_col(transform::kUpper);
  if (!geo.measure || !geo.lower || !geo.middle || !geo.upper) return;
  geo.p = cats->values();
  const std::size_t n = std::min(geo.p.size(), geo.measure->size());
  if (n < 2) return;

  // 2. The sizes every box shares.
  geo.sideways = sideways;
  geo.axes = BandAxes::of(panel);
  geo.t = geo.axes.drawn(bar_thickness_svg(geo.p, n, false, geo.axes.extent, geo.axes.band_lo, geo.axes.band_hi,
                                           panel.meter),
                         panel.polar != nullptr);
  const auto dodge = Dodge::resolve(layer, table, cat_field, panel.meter);
  geo.dodge = &dodge;
  geo.g = dodge ? static_cast<double>(dodge->groups) : 1.0;
  geo.w = 0.62 * geo.t / geo.g;
  geo.h = geo.w / 2;
  geo.cap = geo.w / 4;

  // 3. Boxes and outliers.
  std::vector<std::size_t> box_rows;
  std::vector<std::size_t> outliers;
  split_rows(geo, n, box_rows, outliers);
  const std::size_t boxes = box_rows.size() / 2;

  // 4. Paint.
  const auto patterns = pattern::PatternMap::resolve(layer, table, whole);
  const ir::ChannelDef* color_def = ir::own_binding(layer, ir::Channel::Color);
  const data::Texts* categories = color_def ? table.str_col(color_def->field) : nullptr;
  const Ink ink{.opacity = layer.style.opacity.value_or(default_opacity(geo, box_rows)),
                   .sw = layer.style.border_size ? *layer.style.border_size : layer.style.size.value_or(1.5),
                   .caps = layer.style.caps.value_or(true)};
  const double outlier_opacity = layer.style.opacity.value_or(0.85);
  const std::optional<std::string> fill_color = style_fixed_color(layer);
  const std::optional<std::string> stroke_color =
      layer.style.border_color ? std::optional(text::esc(*layer.style.border_color)) : std::nullopt;
  const std::optional<std::string_view> fixed_texture = style_pattern(layer);

  // 5. The boxes.
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);
  std::string d;
  for (std::size_t k = 0; k < boxes; ++k) {
    const std::size_t a = box_rows[2 * k];
    const std::size_t b = box_rows[2 * k + 1];
    const Five st{.a = a, .lo_end = (*geo.measure)[a],
                     .q1 = value_at(*geo.lower, a),
                     .med = geo.middle_at(a),
                     .q3 = value_at(*geo.upper, a),
                     .hi_end = (*geo.measure)[b]};
    if (!all_finite({st.lo_end, st.hi_end, st.q1, st.med, st.q3})) continue;

    const std::string_view c = color(fill_color, categories, paint, a);
    const std::string_view stroke = stroke_color ? std::string_view(*stroke_color) : c;
    std::optional<std::string_view> texture = fixed_texture;
    if (patterns) texture = patterns->fill_texture(patterns->value_at(a));
    const std::string fill = textures.fill(out, texture, c);
    if (!panel.polar) write_flat_box(out, geo, panel, st, fill, stroke, ink);
    else write_polar_box(out, d, geo, *panel.polar, st, fill, stroke, ink);
  }

  // 6. The outliers.
  for (const std::size_t r : outliers) {
    const std::string_view c = color(fill_color, categories, paint, r);
    const auto [cx, cy] = outlier_at(geo, panel, r, (*geo.measure)[r]);
    if (!all_finite({cx, cy, outlier_opacity})) continue;
    fmt::format_to(std::back_inserter(out),
                   FMT_COMPILE("    <circle cx=\"{}\" cy=\"{}\" r=\"2.4\" fill=\"{}\" fill-opacity=\"{}\"/>\n"),
                   num::Fixed{cx, 2}, num::Fixed{cy, 2}, c, num::Fixed{outlier_opacity, 3});
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::boxplot
