/*
 * Turns table rows into screen positions and radii and writes them as SVG glyphs. A flat layer
 * without dodge is streamed, each row being placed and written in one pass; any other layer first
 * gets a full geometry, which beeswarm placement may then adjust and which is sorted by depth in
 * the cube and on the globe. Both routes share the same jitter, radius and row-writing code, so a
 * row looks the same whichever one it takes. The geometry can also be asked for without drawing,
 * to learn where a panel's dots lie. Rows that cannot be placed carry NaN coordinates and are
 * dropped only at the end, so row numbers keep matching the table's columns.
 */
#include "render/marks/point.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

#include "data/pages.h"
#include "data/text_index.h"
#include "render/geo.h"
#include "render/palette.h"
#include "render/shape.h"
#include "render/text.h"
#include "values/mix.h"

namespace kiv::render::marks::point {

namespace dot_places {
namespace {

// Bytes of a circle element besides its fill text.
constexpr std::size_t kElementRoom = 80;
// Marks a row that has no place on screen; the writer and panel_dots both skip coordinates that
// are not finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The jitter span along one axis in px (data units in a polar panel): only a
// Text column is jittered.
double jitter_span(const data::DataFrame& table, std::string_view field, std::span<const double> pos,
                   std::size_t n, double extent, double lo, double hi, double amount, bool polar,
                   work::Meter* meter) {
  if (!table.str_col(field)) return 0.0;
  // The span is the band's thickness in px times the jitter amount, so an amount of 1 spreads the
  // dots over the whole band.
  double w = bar_thickness_svg(pos, n, false, extent, lo, hi, meter) * amount;
  // Polar jitter is added before projection, so px become data units: 20 px of a 400 px extent
  // over a range of 0 to 10 gives 0.5. The floors keep an empty range or extent from giving a zero
  // factor or a division by zero.
  if (polar) w = w * std::max(std::fabs(hi - lo), 1e-12) / std::max(extent, 1e-12);
  return w;
}

// The jitter spans along x and y (zero without jitter, and in 3-D).
std::pair<double, double> jitter_spans(const ir::Layer& layer, const data::DataFrame& table, const Panel& panel,
                                       std::string_view x_field, std::string_view y_field,
                                       std::span<const double> xp, std::span<const double> yp, std::size_t n,
                                       const Space& space) {
  if (!has_transform(layer, ir::Transform::Jitter) || space.scene) return {0.0, 0.0};
  // A missing amount counts as 1 and a negative one as 0, which switches the jitter off.
  const double amount = std::max(layer.jitter && layer.jitter->amount ? *layer.jitter->amount : 1.0, 0.0);
  const bool polar = panel.polar != nullptr;
  return {jitter_span(table, x_field, xp, n, panel.right - panel.left, panel.x_lo, panel.x_hi, amount, polar,
                      panel.meter),
          jitter_span(table, y_field, yp, n, panel.bottom - panel.top, panel.y_lo, panel.y_hi, amount, polar,
                      panel.meter)};
}

// Where row r goes in a flat panel, its jitter (spans jw, jh) included.
std::pair<double, double> flat_at(const Panel& panel, std::span<const double> xp, std::span<const double> yp,
                                  std::size_t r, double jw, double jh) {
  double jx = 0.0, jy = 0.0;
  // A NaN span jitters nothing.
  if (jw > 0 || jh > 0) {
    // The fractions are drawn from the row number and the data positions, not from pixels, so
    // resizing the panel scales a dot's offset but does not reshuffle the dots.
    const auto [ux, uy] = jitter_units(r, xp[r], yp[r]);
    // Subtracting 0.5 centres the offset on the slot: with a span of 20 px, a fraction of 0.75
    // moves the dot 5 px right and 0.25 moves it 5 px left.
    if (jw > 0) jx = jw * (ux - 0.5);
    if (jh > 0) jy = jh * (uy - 0.5);
  }
  return {panel.px(xp[r]) + jx, panel.py(yp[r]) + jy};
}

// The radius of every row: from the size channel, else one for all.
struct Radius {
  // Points at the table's own column, so the table must outlive this object. Null means that every
  // row takes the fixed radius.
  const std::vector<double>* sizes = nullptr;
  scale::ChannelScale scale;
  double fixed = 0.0;

  static Radius of(const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                   double default_radius) {
    Radius pr;
    const ir::ChannelDef* size = ir::own_binding(layer, ir::Channel::Size);
    // A size binding whose column is not numeric leaves this null, and the layer then falls back
    // to its style size or the default radius.
    pr.sizes = size ? table.float_col(size->field) : nullptr;
    if (pr.sizes) {
      pr.scale = whole.channel_scale(layer, ir::Channel::Size);
    } else {
      pr.fixed = layer.style.size ? *layer.style.size : default_radius;
    }
    return pr;
  }
  double at(std::size_t r) const {
    if (!sizes) return fixed;
    const double t = scale_fraction(scale, value_at(sizes, r));
    // Radii run from 3 to 12, so a fraction of 0.5 gives 7.5. NaN is tested first because clamp
    // would let it through; such a row gets the smallest dot instead of vanishing.
    return std::isnan(t) ? 3.0 : 3.0 + 9.0 * std::clamp(t, 0.0, 1.0);
  }
};

// A column of n zeros whose pages are first touched as large pages.
void fresh(std::vector<double>& v, std::size_t n) {
  // The reservation has to come first, because assign is what first writes to the pages.
  data::reserve_on_large_pages(v, n);
  v.assign(n, 0.0);
}

}  // namespace
}  // namespace dot_places

std::pair<double, double> jitter_units(std::uint64_t row, double x, double y) {
  // The row number separates rows that share a position. The two rotations differ so that equal x
  // and y do not cancel each other in the xor. The same row and values give the same offsets in
  // every run.
  const std::uint64_t s = (row * mix::kGolden) ^ std::rotl(std::bit_cast<std::uint64_t>(x), 17) ^
                          std::rotl(std::bit_cast<std::uint64_t>(y), 43);
  // The second draw flips some bits of the seed, so the y offset does not simply repeat the x
  // offset and line the dots up on a diagonal.
  return {mix::unit(s), mix::unit(s ^ 0x5deece66dull)};
}

std::optional<DotGeometry> dot_geometry(const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                                        const Panel& panel, std::string_view x_field, std::string_view y_field,
                                        const Space& space, double default_radius, work::Meter* meter) {
  using namespace dot_places;
  const auto xs = positions(table, x_field, panel.x_slots);
  const auto ys = positions(table, y_field, panel.y_slots);
  if (!xs || !ys) return std::nullopt;
  const auto xp = xs->values();
  const auto yp = ys->values();
  // Columns of unequal length are cut to the shorter one, so every index below n is valid in both.
  std::size_t n = std::min(xp.size(), yp.size());

  std::vector<double> zp;
  if (space.scene) {
    if (const auto* zn = table.float_col(space.z_field)) {
      zp = *zn;
    } else if (const auto* zt = table.str_col(space.z_field)) {
      const auto& cats = whole.categories(space.z_field);
      // A category listed twice stands at its first place.
      data::TextIndex index;
      // Maps a text's number in the index to its place in the category list. For the list a, b, a,
      // c the index numbers a, b, c as 0, 1, 2 and this holds 0, 1, 3.
      std::vector<double> place_of;
      for (std::size_t i = 0; i < cats.size(); ++i)
        if (index.insert(cats[i]).second) place_of.push_back(static_cast<double>(i));
      zp.reserve(zt->size());
      for (const std::string_view v : *zt) {
        const std::size_t k = index.find(v);
        // A text missing from the categories stands at place 0.
        zp.push_back(k == data::TextIndex::npos ? 0.0 : place_of[k]);
      }
    }
    // A z column that is neither numeric nor text leaves zp empty, so n drops to 0 and the
    // geometry holds no rows.
    n = std::min(n, zp.size());
  }

  const auto [jw, jh] = jitter_spans(layer, table, panel, x_field, y_field, xp, yp, n, space);
  // A NaN span jitters nothing.
  const bool jitter = jw > 0 || jh > 0;

  DotGeometry g;
  fresh(g.x, n);
  fresh(g.y, n);
  // Depth is filled only where the drawing order depends on it; in flat and polar panels it stays
  // empty and must not be indexed.
  if (space.globe || space.scene) fresh(g.depth, n);
  if (space.globe) {
    const globe::Globe& gl = *space.globe;
    for (std::size_t r = 0; r < n; ++r) {
      const double lam = xp[r] * geo::kDegree;
      const double phi = yp[r] * geo::kDegree;
      // Longitudes relative to the centre through the angle-difference
      // identities, with the centre's sine and cosine.
      const double sl = std::sin(lam), cl = std::cos(lam);
      const double sd = sl * gl.cos_turn - cl * gl.sin_turn;  // sin(λ − λ0)
      const double cd = cl * gl.cos_turn + sl * gl.sin_turn;  // cos(λ − λ0)
      const double sp = std::sin(phi), cp = std::cos(phi);
      // Cosine of the angle between the point and the centre of the view. With the centre at
      // longitude 0 and latitude 0, a point on the equator at 60 degrees gives 0.5 and is visible,
      // while one at 120 degrees gives -0.5 and lies behind the sphere.
      const double cos_c = gl.sin_tilt * sp + gl.cos_tilt * cp * cd;
      // Written as a negated test so that a NaN position is dropped along with the far side. The
      // depth of such a row keeps its zero, which the depth sort can still compare.
      if (!(cos_c >= 0)) {
        g.x[r] = g.y[r] = kNaN;
        continue;
      }
      g.x[r] = gl.cx + gl.r * cp * sd;
      // Subtracted because screen y grows downwards while latitude grows upwards.
      g.y[r] = gl.cy - gl.r * (gl.cos_tilt * sp - gl.sin_tilt * cp * cd);
      // Negated so that nearer means smaller, as the far-to-near sort expects: the centre of the
      // view gets -1 and the rim 0.
      g.depth[r] = -cos_c;
    }
  } else if (space.scene) {
    const auto unit = [](double v, double lo, double hi) {
      // An axis with practically no range puts its values in the middle of the cube instead of
      // dividing by zero.
      return std::fabs(hi - lo) < 1e-12 ? 0.5 : (v - lo) / (hi - lo);
    };
    for (std::size_t r = 0; r < n; ++r) {
      const project::Screen s =
          space.scene->project(unit(xp[r], panel.x_lo, panel.x_hi), unit(yp[r], panel.y_lo, panel.y_hi),
                               unit(zp[r], space.z_lo, space.z_hi));
      g.x[r] = s.x;
      g.y[r] = s.y;
      g.depth[r] = s.depth;
    }
  } else if (panel.polar) {
    for (std::size_t r = 0; r < n; ++r) {
      double jx = 0.0, jy = 0.0;
      if (jitter) {
        const auto [ux, uy] = jitter_units(r, xp[r], yp[r]);
        if (jw > 0) jx = jw * (ux - 0.5);
        if (jh > 0) jy = jh * (uy - 0.5);
      }
      // The offsets are in data units here, so they are added to the position before it is bent
      // into polar coordinates.
      std::tie(g.x[r], g.y[r]) = panel.at(xp[r] + jx, yp[r] + jy);
    }
  } else {
    for (std::size_t r = 0; r < n; ++r) std::tie(g.x[r], g.y[r]) = flat_at(panel, xp, yp, r, jw, jh);
  }

  // Radii are settled before the beeswarm step, which is handed the geometry with them already in
  // it.
  const Radius radius = Radius::of(layer, table, whole, default_radius);
  if (radius.sizes) {
    fresh(g.r, n);
    for (std::size_t r = 0; r < n; ++r) g.r[r] = radius.at(r);
  } else {
    g.radius = radius.fixed;
  }

  if (!space.scene && !panel.polar && !space.globe) {
    if (const auto swarm = Swarm::resolve(layer, table, x_field, y_field)) {
      // Extra room around each dot for its outline: a stroke lies half outside the edge, so a
      // border of 3 adds 1.5. A border colour without a size is drawn 1 wide, hence 0.5.
      double pad = 0.0;
      if (layer.style.border_size) {
        pad = std::max(*layer.style.border_size / 2, 0.0);
      } else if (layer.style.border_color) {
        pad = 0.5;
      }
      // Runs last because it works on the finished flat positions and radii; the slots passed are
      // those of the axis that carries the bands.
      g.tally = swarm->place(g, pad, panel, xp, yp, n, swarm->band_x ? panel.x_slots : panel.y_slots, meter);
    }
  }
  return g;
}

SwarmTally write_points(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                        const Panel& panel, std::string_view x_field, std::string_view y_field, const Space& space,
                        double default_radius, const Paint& paint, work::Meter* meter) {
  using namespace dot_places;
  // A flat panel without beeswarm placement draws each row straight from the
  // columns: no per-row geometry is kept (for a large table, that is memory
  // first touched and written once more for nothing).
  const bool streamed = !space.scene && !space.globe && !panel.polar && !has_transform(layer, ir::Transform::Dodge);
  std::optional<DotGeometry> geometry;
  std::optional<Positions> xs, ys;
  std::size_t n = 0;
  double jw = 0.0, jh = 0.0;
  Radius radius;
  if (streamed) {
    xs = positions(table, x_field, panel.x_slots);
    ys = positions(table, y_field, panel.y_slots);
    // Returning before the group is opened leaves the output untouched when an axis has no
    // positions.
    if (!xs || !ys) return {};
    n = std::min(xs->size(), ys->size());
    std::tie(jw, jh) = jitter_spans(layer, table, panel, x_field, y_field, xs->values(), ys->values(), n, space);
    radius = Radius::of(layer, table, whole, default_radius);
  } else {
    geometry = dot_geometry(layer, table, whole, panel, x_field, y_field, space, default_radius, meter);
    if (!geometry) return {};
    n = geometry->x.size();
  }

  const ir::ChannelDef* color = ir::own_binding(layer, ir::Channel::Color);
  const auto* color_text = color ? table.str_col(color->field) : nullptr;
  const auto* color_num = color ? table.float_col(color->field) : nullptr;
  const ir::ChannelDef* shape_def = ir::own_binding(layer, ir::Channel::Shape);
  const auto* shape_text = shape_def ? table.str_col(shape_def->field) : nullptr;
  const ir::ChannelDef* opacity_def = ir::own_binding(layer, ir::Channel::Opacity);
  const auto* opacity_num = opacity_def ? table.float_col(opacity_def->field) : nullptr;

  const std::string fixed_fill = layer.style.color ? text::esc(*layer.style.color) : std::string(kDefaultColor);
  const double fixed_opacity = layer.style.opacity ? *layer.style.opacity : 0.82;
  const std::uint8_t fixed_shape = shape::shape_index(layer.style.shape);

  // A border colour alone gives an outline 1 wide, a border size alone gives one in the ink
  // colour, and with neither there is no outline. Negative sizes become 0.
  std::string outline_color;
  std::optional<shape::Outline> outline;
  if (layer.style.border_color) {
    outline_color = text::esc(*layer.style.border_color);
    outline = shape::Outline{outline_color, layer.style.border_size ? std::max(*layer.style.border_size, 0.0) : 1.0};
  } else if (layer.style.border_size) {
    outline_color = ir::kInk;
    outline = shape::Outline{outline_color, std::max(*layer.style.border_size, 0.0)};
  }

  // Lookups keyed by views of the rows' texts, built once per call: a
  // text's number in the index picks its fill or glyph.
  data::TextIndex fill_keys;
  // Holds views into the paint's colour list, so that list must stay alive and unchanged until the
  // last row is written.
  std::vector<std::string_view> fill_of;
  if (color_text && paint.colors) {
    fill_of.reserve(paint.colors->size());
    for (const auto& [k, v] : *paint.colors)
      if (fill_keys.insert(k).second) fill_of.push_back(v);
  }
  data::TextIndex shape_keys;
  std::vector<std::uint8_t> glyph_of;
  if (shape_text) {
    const std::vector<std::string>& shape_cats = whole.categories(shape_def->field);
    // A category listed twice takes the glyph of its last place.
    for (std::size_t i = 0; i < shape_cats.size(); ++i) {
      const auto [k, added] = shape_keys.insert(shape_cats[i]);
      // Glyphs repeat once there are more categories than shapes: the category at place
      // kShapeCount gets glyph 0 again.
      const auto glyph = static_cast<std::uint8_t>(i % shape::kShapeCount);
      if (added)
        glyph_of.push_back(glyph);
      else
        glyph_of[k] = glyph;
    }
  }
  const scale::ChannelScale color_scale =
      color_num ? whole.channel_scale(layer, ir::Channel::Color) : scale::ChannelScale{};
  const scale::ChannelScale opacity_scale =
      opacity_num ? whole.channel_scale(layer, ir::Channel::Opacity) : scale::ChannelScale{};

  // Room for every glyph at once: the document grows by one reallocation,
  // and its new pages are first touched as large pages.
  const std::size_t room = out.size() + n * (kElementRoom + fixed_fill.size());
  if (room > out.capacity()) {
    // One byte is added for the string's terminator before rounding to whole large pages and taken
    // off again after, because reserve does not count it.
    out.reserve(data::large_page_bytes(room + 1) - 1);
    data::advise_large_pages(out.data(), out.capacity() + 1);
  }

  fmt::format_to(std::back_inserter(out), "  <g clip-path=\"url(#{})\">\n", panel.clip_id);
  // Lives outside the row writer because the fill is only a view of it; a string local to the
  // branch would be gone before the shape is written.
  std::string ramp_fill;
  shape::SharedText shared_text;
  const auto write_row = [&](std::size_t r, double x, double y, double rad) {
    // The one place where undrawable rows are dropped, whether hidden by the globe, missing a
    // value or given a radius that is not finite.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(rad)) return;
    std::string_view fill = fixed_fill;
    if (color_text) {
      const std::string_view cat = r < color_text->size() ? std::string_view((*color_text)[r]) : std::string_view();
      const std::size_t k = fill_keys.find(cat);
      // A category without a colour of its own keeps the layer's fixed fill.
      if (k != data::TextIndex::npos) fill = fill_of[k];
    } else if (color_num) {
      ramp_fill = palette::ramp_at(paint.stops, scale_fraction(color_scale, value_at(color_num, r)));
      fill = ramp_fill;
    }
    std::uint8_t glyph = fixed_shape;
    if (shape_text) {
      // With a shape column the style's shape no longer applies: rows that are unlisted or past
      // the column's end get glyph 0.
      glyph = 0;
      if (r < shape_text->size()) {
        const std::size_t k = shape_keys.find((*shape_text)[r]);
        if (k != data::TextIndex::npos) glyph = glyph_of[k];
      }
    }
    double opacity = fixed_opacity;
    if (opacity_num) opacity = mapped_opacity(scale_fraction(opacity_scale, value_at(opacity_num, r)));
    // A row whose opacity is not finite is left out, since the number would not be valid in the
    // markup.
    if (!std::isfinite(opacity)) return;
    shape::write_shape(out, glyph, fill, outline, x, y, rad, opacity, &shared_text);
  };
  if (streamed) {
    const auto xp = xs->values();
    const auto yp = ys->values();
    for (std::size_t r = 0; r < n; ++r) {
      // Uses the same placement as the stored flat geometry, so panel_dots reports the spots drawn
      // here.
      const auto [x, y] = flat_at(panel, xp, yp, r, jw, jh);
      write_row(r, x, y, radius.at(r));
    }
    out += "  </g>\n";
    return {};
  }
  const DotGeometry& g = *geometry;
  const auto write_placed = [&](std::size_t r) { write_row(r, g.x[r], g.y[r], g.radius_at(r)); };
  if (space.scene || space.globe) {
    // Far glyphs first, so near ones cover them; a flat panel keeps table
    // order and needs no index list at all.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The sort is charged to the panel's meter, whereas beeswarm work goes to the meter passed as
    // an argument.
    work::charge(panel.meter, work::Kind::SortSteps, work::sort_steps(n));
    // Larger depth sorts first. The sort is stable, so rows at equal depth keep table order and
    // the output is the same each time.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return g.depth[a] > g.depth[b]; });
    for (const std::size_t r : order) write_placed(r);
  } else {
    for (std::size_t r = 0; r < n; ++r) write_placed(r);
  }
  out += "  </g>\n";
  return g.tally;
}

std::vector<std::array<double, 3>> panel_dots(std::span<const PanelLayer> layers, const Panel& panel,
                                              std::string_view x_field, std::string_view y_field, double default_radius,
                                              const globe::Globe* globe) {
  std::vector<std::array<double, 3>> dots;
  Space space;
  // Only the globe is passed on, so this serves flat, polar and globe panels; the scene stays null
  // and nothing is projected into the cube.
  space.globe = globe;
  for (const PanelLayer& pl : layers) {
    if (!pl.layer || !pl.table || !pl.whole || pl.layer->mark != ir::Mark::Point || pl.table->nrows == 0) continue;
    // The default radius must be the one given to write_points, or the radii reported here will
    // differ from those drawn.
    const auto g = dot_geometry(*pl.layer, *pl.table, *pl.whole, panel, x_field, y_field, space, default_radius);
    if (!g) continue;
    // Rows that cannot be drawn are left out, so an index into the result is not a row number.
    for (std::size_t r = 0; r < g->x.size(); ++r)
      if (std::isfinite(g->x[r]) && std::isfinite(g->y[r])) dots.push_back({g->x[r], g->y[r], g->radius_at(r)});
  }
  return dots;
}

}  // namespace kiv::render::marks::point
