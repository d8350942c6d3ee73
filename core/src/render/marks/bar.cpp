/*
 * Turns the rows of a table into SVG bars for one flat, polar or nested panel. write_bars first
 * gathers what the bars share: Geometry for place and size, Ink for fill and opacity, Outline for
 * the stroke. It then walks the rows once, and element_head either writes a row's shape or rejects
 * the row before any paint is worked out. Geometry only views the table and locals of write_bars,
 * so it must not outlive that call. Each element is built in side buffers because the texture step
 * is handed the output itself.
 */
#include "render/marks/bar.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "render/nest.h"
#include "render/text.h"
#include "transform/stack.h"

namespace kiv::render::marks::bar {

namespace bar_parts {
namespace {

// Two of the first `count` positions closer than 1e-9. The copy, its sort
// and the walk over it are charged to `meter`.
bool positions_overlap(std::span<const double> pos, std::size_t count, work::Meter* meter) {
  // One read per row for the copy and one for the walk, charged up front even if the walk stops
  // early.
  work::charge(meter, work::Kind::RowsRead, 2 * static_cast<double>(count));
  work::charge(meter, work::Kind::SortSteps, work::sort_steps(count));
  std::vector<double> sorted;
  sorted.reserve(count);
  // NaN has no place in an ordering, and std::sort needs a strict one, so such positions are left
  // out.
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isnan(pos[i])) sorted.push_back(pos[i]);
  std::sort(sorted.begin(), sorted.end());
  // After the sort the closest two positions are neighbours, so one walk is enough: 2, 0, 2
  // becomes 0, 2, 2 and the last pair differs by 0.
  for (std::size_t i = 1; i < sorted.size(); ++i)
    if (std::fabs(sorted[i] - sorted[i - 1]) < 1e-9) return true;
  return false;
}

// Where a layer's bars stand: the band positions and measures of its rows,
// the thickness of one band, the domains along and across the bands, the
// base each bar grows from (the stack's own when stacked), the dodge, and
// the nest's regions when the panel nests.
struct Geometry {
  // A view into the positions held by write_bars, indexed by row like the measure.
  std::span<const double> pos;
  const std::vector<double>* measure = nullptr;
  BandAxes axes;
  double thickness = 0.0;
  double base = 0.0;
  // Null when the layer is not stacked or the table lacks the column; every bar then grows from
  // `base`.
  const std::vector<double>* stack_base = nullptr;
  // Must point at an optional before element_head runs, which dereferences it unasked; an empty
  // optional means no dodge.
  const std::optional<Dodge>* dodge = nullptr;
  nest::Regions regions;
};

// The outline a layer's bars take: the style's border over the writer's own
// (thicker where bars overlap, the panel colour between bins).
struct Outline {
  std::optional<std::string> border_color;
  std::optional<double> border_size;
  bool overlap = false;
  bool binned = false;
};

// The fill colour and opacity of each row's bar: the category's colour, else
// the style's; the opacity channel's, else the layer's.
struct Ink {
  std::string fixed_color;
  const data::Texts* color_col = nullptr;
  const std::vector<double>* opacity_col = nullptr;
  scale::ChannelScale opacity_scale{};
  double default_opacity = 0.82;

  std::string_view color_of(std::size_t r, const Paint& paint) const {
    if (color_col && paint.colors && !paint.colors->empty()) {
      // A row past the end of the column is looked up as empty text. A category without an entry
      // falls through to the fixed colour. The result is a view into the map or this Ink, so both
      // must outlive its use.
      const auto hit = paint.colors->find(r < color_col->size() ? (*color_col)[r] : std::string_view());
      if (hit != paint.colors->end()) return hit->second;
    }
    return fixed_color;
  }
  double opacity_of(std::size_t r) const {
    if (!opacity_col) return default_opacity;
    // The result may be no finite number; write_bars tests for that and drops the row.
    const double v = value_at(*opacity_col, r);
    return mapped_opacity(scale_fraction(opacity_scale, v));
  }
};

// The element head ("<rect …" or "<path d=…") of row r's bar, with no
// attribute after its shape; false when the bar is too small to see or does
// not land on the screen.
bool element_head(std::string& head, const Geometry& geo, const Panel& panel, std::size_t r) {
  const bool sideways = panel.sideways;
  double f = 1.0, o = 0.0;
  // Splits the band evenly and centres the group on it. With 3 groups and a thickness of 30, each
  // bar is 10 wide and ranks 0, 1 and 2 are shifted by -10, 0 and 10. A row without a rank is
  // narrowed but not shifted.
  if (*geo.dodge) {
    const Dodge& dodge = **geo.dodge;
    const double g = static_cast<double>(dodge.groups);
    f = 1.0 / g;
    o = r < dodge.ranks.size() ? (static_cast<double>(dodge.ranks[r]) - (g - 1) / 2) * (geo.thickness / g) : 0.0;
  }
  // Clamping brings a foot of minus infinity, as on a log axis, to the lower end of the domain. A
  // NaN foot is kept for the finite checks below. The measure is not clamped; the group's clip
  // path cuts what sticks out.
  double b = geo.stack_base && r < geo.stack_base->size() ? (*geo.stack_base)[r] : geo.base;
  if (!std::isnan(b)) b = std::clamp(b, geo.axes.m_lo, geo.axes.m_hi);
  const double p = geo.pos[r];
  const double m = (*geo.measure)[r];
  const double w = geo.thickness * f;

  if (panel.nest) {
    if (r >= geo.regions.rows.size()) return false;
    const nest::Rect& q = geo.regions.rows[r];
    if (!all_finite({q.x, q.y, q.w, q.h}) || !(q.w >= 0.5 && q.h >= 0.5)) return false;
    fmt::format_to(std::back_inserter(head), FMT_COMPILE("<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\""),
                   num::Fixed{q.x, 2}, num::Fixed{q.y, 2}, num::Fixed{q.w, 2}, num::Fixed{q.h, 2});
    return true;
  }
  if (panel.polar) {
    const polar::Polar& pl = *panel.polar;
    const double s = geo.axes.m_hi - geo.axes.m_lo;
    // Foot and measure as fractions of the measure domain: on 0 to 20, a bar from 0 to 5 gives 0
    // and 0.25. A domain without extent gives 0.5 for both, so the size tests below drop the bar.
    const double c = std::fabs(s) < 1e-12 ? 0.5 : (b - geo.axes.m_lo) / s;
    const double d = std::fabs(s) < 1e-12 ? 0.5 : (m - geo.axes.m_lo) / s;
    if (!std::isfinite(c) || !std::isfinite(d)) return false;
    std::string path;
    if (pl.full_turn) {
      // On a full turn the measure takes the first pair and the second is the whole 0 to 1, so
      // band position, thickness and dodge play no part.
      if (std::fabs(d - c) * pl.radius < 0.25) return false;
      path = pl.sector(c, d, 0.0, 1.0);
    } else {
      const double bs = geo.axes.band_hi - geo.axes.band_lo;
      // Here thickness and dodge offset are in band units, not pixels. On a band domain of 0 to 4,
      // position 1 with width 0.8 has edges 0.6 and 1.4, hence fractions 0.15 and 0.35.
      const double lo_edge = p + o - w / 2;
      const double hi_edge = p + o + w / 2;
      const double e0 = std::fabs(bs) < 1e-12 ? 0.5 : (lo_edge - geo.axes.band_lo) / bs;
      const double e1 = std::fabs(bs) < 1e-12 ? 0.5 : (hi_edge - geo.axes.band_lo) / bs;
      if (!std::isfinite(e0) || !std::isfinite(e1) || std::fabs(d - c) * pl.radius < 0.5) return false;
      path = sideways ? pl.sector(c, d, e0, e1) : pl.sector(e0, e1, c, d);
    }
    // The frame itself might not be finite.
    if (path.find("NaN") != std::string::npos || path.find("inf") != std::string::npos) return false;
    fmt::format_to(std::back_inserter(head), FMT_COMPILE("<path d=\"{}\""), path);
    return true;
  }
  // A rect needs its top left corner and sizes that are not negative, whichever side of the base
  // the bar lies on. With the base at pixel 200, a measure at 150 gives y 150 and height 50, one
  // at 230 gives y 200 and height 30. Only the length along the measure is tested against half a
  // pixel, so a very narrow bar still counts.
  double x, y, width, height, length;
  if (!sideways) {
    const double b1 = panel.py(b), m1 = panel.py(m);
    x = panel.px(p) + o - w / 2;
    y = std::min(b1, m1);
    width = w;
    height = std::fabs(b1 - m1);
    length = height;
  } else {
    const double b1 = panel.px(b), m1 = panel.px(m);
    x = std::min(b1, m1);
    y = panel.py(p) + o - w / 2;
    width = std::fabs(m1 - b1);
    height = w;
    length = width;
  }
  if (!all_finite({x, y, width, height}) || length < 0.5) return false;
  fmt::format_to(std::back_inserter(head), FMT_COMPILE("<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\""),
                 num::Fixed{x, 2}, num::Fixed{y, 2}, num::Fixed{width, 2}, num::Fixed{height, 2});
  return true;
}

// The stroke attributes of a bar filled with `color`.
void stroke_attributes(std::string& outline, const Outline& style, bool nested, std::string_view color) {
  const auto& border_color = style.border_color;
  const auto& border_size = style.border_size;
  if (nested) {
    const std::string_view oc = border_color ? std::string_view(*border_color) : ir::kPanelBackground;
    const double ow = border_size ? *border_size : 1.0;
    // Written as a negation so that NaN also ends in no stroke, along with zero and negative
    // sizes.
    if (border_size && !(ow > 0)) {
      outline = " stroke=\"none\"";
    } else {
      fmt::format_to(std::back_inserter(outline),
                     FMT_COMPILE(" stroke=\"{}\" stroke-width=\"{}\" stroke-opacity=\"1\""), oc, num::Shortest{ow});
    }
    return;
  }
  const bool border_set = border_color || border_size;
  std::string_view oc = color;
  double ow = 0.5, oo = 0.5;
  // Overlap wins over binning when both hold.
  if (style.overlap) {
    ow = 1.3;
    oo = 1.0;
  } else if (style.binned) {
    oc = ir::kPanelBackground;
    ow = 1.0;
    oo = 1.0;
  }
  // The style replaces only the parts it sets, but either part makes the stroke opaque. A border
  // colour alone on overlapping bars keeps the width 1.3; a size of 2 alone on bins keeps the
  // panel colour.
  if (border_set) {
    if (border_color) oc = *border_color;
    if (border_size) ow = *border_size;
    oo = 1.0;
  }
  if (border_set && !(ow > 0 && std::isfinite(ow))) {
    outline = " stroke=\"none\"";
  } else {
    fmt::format_to(std::back_inserter(outline), FMT_COMPILE(" stroke=\"{}\" stroke-width=\"{}\" stroke-opacity=\"{}\""),
                   oc, num::Shortest{ow}, num::Shortest{oo});
  }
}

// The frames of a nest's upper levels, drawn over its leaves.
void write_nest_levels(std::string& out, const nest::Regions& regions, const Outline& style) {
  const auto& border_color = style.border_color;
  const auto& border_size = style.border_size;
  // Fewer than two frames draw nothing, and a border size that is not above zero switches the
  // frames off as it does the leaf strokes.
  if (regions.levels.size() < 2 || (border_size && !(*border_size > 0))) return;
  const std::string_view oc = border_color ? std::string_view(*border_color) : ir::kPanelBackground;
  // Three times the leaf stroke, so upper levels stand out: a border size of 2 gives frames of 6.
  const double ow = border_size ? 3 * *border_size : 3.0;
  for (const nest::Rect& q : regions.levels) {
    if (!all_finite({q.x, q.y, q.w, q.h}) || !(q.w >= 0.5 && q.h >= 0.5) || !std::isfinite(ow)) continue;
    fmt::format_to(std::back_inserter(out),
                   FMT_COMPILE("    <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"none\" stroke=\"{}\" "
                               "stroke-width=\"{}\"/>\n"),
                   num::Fixed{q.x, 2}, num::Fixed{q.y, 2}, num::Fixed{q.w, 2}, num::Fixed{q.h, 2}, oc,
                   num::Shortest{ow});
  }
}

}  // namespace
}  // namespace bar_parts

void write_bars(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, std::string_view x_field, std::string_view y_field, double base, const Paint& paint,
                pattern::FillTexture& textures) {
  using namespace bar_parts;
  // 1. Band positions and measures.
  const bool sideways = panel.sideways;
  // Sideways bars run along x, so the two fields trade roles here and the rest speaks only of
  // measure and band.
  const std::string_view measure_field = sideways ? x_field : y_field;
  const std::string_view band_field = sideways ? y_field : x_field;
  if (table.columns.empty()) return;
  const auto* measure = table.float_col(measure_field);
  if (!measure) return;
  std::optional<Positions> band_pos;
  if (!band_field.empty()) {
    band_pos = positions(table, band_field, sideways ? panel.y_slots : panel.x_slots);
    if (!band_pos) return;
  } else {
    // Without a band field every row stands at position 0 and shares one band.
    band_pos = Positions::owned(std::vector<double>(measure->size(), 0.0));
  }
  const auto pos = band_pos->values();
  // The shorter length bounds every later index into positions and measures.
  const std::size_t count = std::min(pos.size(), measure->size());
  if (count == 0) return;

  // 2. The geometry every bar shares.
  const bool binned = has_transform(layer, ir::Transform::Bin);
  const bool stacked = has_transform(layer, ir::Transform::Stack);
  const auto dodge = Dodge::resolve(layer, table, band_field, panel.meter);
  Geometry geo;
  geo.pos = pos;
  geo.measure = measure;
  geo.axes = BandAxes::of(panel);
  const double thickness_px =
      bar_thickness_svg(pos, count, binned, geo.axes.extent, geo.axes.band_lo, geo.axes.band_hi, panel.meter);
  // element_head adds the thickness to raw band positions in a polar panel but to pixel positions
  // in a flat one, so its unit has to follow the kind of panel.
  geo.thickness = geo.axes.drawn(thickness_px, panel.polar != nullptr);
  geo.base = base;
  geo.stack_base = stacked ? table.float_col(transform::kStackBase) : nullptr;
  geo.dodge = &dodge;
  if (panel.nest) {
    const nest::Rect frame{.x = panel.left, .y = panel.top, .w = panel.right - panel.left,
                           .h = panel.bottom - panel.top};
    // Both spans are cut to `count`, so that rectangle r belongs to row r.
    geo.regions =
        nest::Nest::regions(frame, pos.first(count), std::span<const double>(*measure).first(count), panel.meter);
  }

  // 3. Colour, opacity, texture and outline.
  Ink ink;
  const ir::ChannelDef* color_def = ir::own_binding(layer, ir::Channel::Color);
  ink.color_col = color_def ? table.str_col(color_def->field) : nullptr;
  const ir::ChannelDef* opacity_def = ir::own_binding(layer, ir::Channel::Opacity);
  ink.opacity_col = opacity_def ? table.float_col(opacity_def->field) : nullptr;
  if (ink.opacity_col) ink.opacity_scale = whole.channel_scale(layer, ir::Channel::Opacity);
  const auto patterns = pattern::PatternMap::resolve(layer, table, whole);

  Outline stroke;
  // The position check sorts a copy of the rows, so it stands last and runs only when the cheaper
  // conditions hold.
  stroke.overlap = ink.color_col && !stacked && !dodge && !panel.nest && positions_overlap(pos, count, panel.meter);
  stroke.binned = binned;
  // Needs the overlap flag set just above: without a style opacity, overlapping bars drop to 0.4
  // so that those behind show through.
  ink.default_opacity = layer.style.opacity.value_or(stroke.overlap ? 0.4 : 0.82);

  // Style colours go straight into attributes, so they are escaped once here rather than for each
  // bar.
  ink.fixed_color = layer.style.color ? text::esc(*layer.style.color) : std::string(kDefaultColor);
  if (layer.style.border_color) stroke.border_color = text::esc(*layer.style.border_color);
  stroke.border_size = layer.style.border_size;
  const std::optional<std::string_view> fixed_texture = style_pattern(layer);

  // 4. The bars.
  auto it = std::back_inserter(out);
  // Every early return lies above this line, so an opened group is always closed.
  fmt::format_to(it, FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);

  std::string head;
  std::string outline;
  for (std::size_t r = 0; r < count; ++r) {
    head.clear();
    if (!element_head(head, geo, panel, r)) continue;
    const double opacity = ink.opacity_of(r);
    if (!std::isfinite(opacity)) continue;
    const std::string_view color = ink.color_of(r, paint);

    outline.clear();
    stroke_attributes(outline, stroke, panel.nest, color);

    std::optional<std::string_view> texture = fixed_texture;
    // A pattern binding replaces the style's texture for every row.
    if (patterns) texture = patterns->fill_texture(patterns->value_at(r));
    // Has to come before the bar's own text is appended, since anything it writes to `out` must
    // not land inside an element.
    const std::string fill = textures.fill(out, texture, color);
    fmt::format_to(it, FMT_COMPILE("    {} fill=\"{}\" fill-opacity=\"{}\"{}/>\n"), head, fill, num::Fixed{opacity, 3},
                   outline);
  }

  // 5. The nest's upper levels.
  if (panel.nest) write_nest_levels(out, geo.regions, stroke);
  // Closed after the nest frames, which are therefore clipped like the bars.
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::bar
