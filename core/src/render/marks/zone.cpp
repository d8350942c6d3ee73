/*
 * Draws a layer's zones as filled SVG shapes. `write_zone` picks the form from the layer's group
 * binding and the table's columns, and hands the work to the region, band or cell writer. The cell
 * writer finds a low and a high edge per axis, or hexagon columns, then writes one hexagon, polar
 * sector or rectangle per row. An axis without edges is covered from end to end, which is how a
 * cell becomes a band across the panel. `ZoneMap` turns data values into pixels or axis fractions,
 * and `CellColors` settles each row's colour.
 */
#include "render/marks/zone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <vector>

#include "render/text.h"
#include "transform/cells.h"
#include "transform/density2d.h"
#include "transform/field.h"

namespace kiv::render::marks::zone {

namespace cell_extents {
namespace {

// The two position lists of one axis's cells: each row's low and high edge.
struct Extent {
  // The two edges need not be in ascending order; the rectangle code sorts them out when it writes
  // its corner and size.
  Positions first;
  Positions second;
};

// The extent of one axis: the pair's two columns when both have positions,
// else a category slot ± 0.5 for a text field on a categorical axis.
std::optional<Extent> extent(const data::DataFrame& table,
                             const std::optional<std::pair<std::string_view, std::string_view>>& pair,
                             std::string_view field, const std::vector<std::string>* slots) {
  // Both columns must resolve. If one does not, the pair is dropped and the field's own slots are
  // tried next.
  if (pair) {
    auto a = positions(table, pair->first, slots);
    auto b = positions(table, pair->second, slots);
    if (a && b) return Extent{std::move(*a), std::move(*b)};
  }
  if (slots && table.str_col(field)) {
    // A category in slot 2 covers 1.5 to 2.5, so neighbouring slots meet without a gap.
    const auto slot = positions(table, field, slots);
    if (!slot) return std::nullopt;
    const auto v = slot->values();
    std::vector<double> lo(v.size()), hi(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      lo[i] = v[i] - 0.5;
      hi[i] = v[i] + 0.5;
    }
    return Extent{Positions::owned(std::move(lo)), Positions::owned(std::move(hi))};
  }
  // No extent is not an error: the caller lets the cell run across the whole axis, provided the
  // other axis has one.
  return std::nullopt;
}

// Where a cell's colour comes from, fixed for one call.
struct CellColors {
  std::string fixed;                          // the style colour; empty when unset
  // Whoever sets this must set `first_index` too, as `at` dereferences it without a check.
  const data::Texts* texts = nullptr;
  // The whole plot's categories by first place, kept by the layer's whole.
  const std::unordered_map<std::string_view, std::size_t>* first_index = nullptr;
  // Read only when `texts` is null; `scale` and `stops` matter only together with it.
  const std::vector<double>* numbers = nullptr;
  scale::ChannelScale scale;
  // May be null; categories then take their colour from the default palette.
  const palette::ColorMap* map = nullptr;
  std::span<const std::string> stops;

  // The first source that is set wins: style colour, text column, number column, then the plain
  // zone colour.
  std::string at(std::size_t i) const {
    if (!fixed.empty()) return fixed;
    if (texts) {
      // A row past the end of the column is looked up as the empty text.
      const std::string_view value = i < texts->size() ? (*texts)[i] : std::string_view();
      if (map) {
        const auto hit = map->find(value);
        if (hit != map->end()) return hit->second;
      }
      const auto found = first_index->find(value);
      // Categories beyond the palette's length start over: were it ten long, the category at place
      // 12 would take entry 2. One that is not listed takes entry 0.
      const std::size_t k = found == first_index->end() ? 0 : found->second % kDefaultPalette.size();
      return std::string(kDefaultPalette[k]);
    }
    if (numbers) return ramp_color(scale, stops, value_at(*numbers, i));
    return std::string(kZoneColor);
  }
};

}  // namespace
}  // namespace cell_extents

// With a panel from 100 to 500 px and an axis from 0 to 10, the value 2.5 lands at 200.
double ZoneMap::sx(double v) const {
  return panel->left + (v - panel->x_lo) / safe_span(panel->x_lo, panel->x_hi) * (panel->right - panel->left);
}

// Measured up from the bottom, since y grows downwards in SVG: for 0 to 10 between bottom 300 and
// top 100, the value 2.5 lands at 250.
double ZoneMap::sy(double v) const {
  return panel->bottom - (v - panel->y_lo) / safe_span(panel->y_lo, panel->y_hi) * (panel->bottom - panel->top);
}

// `tx` and `ty` give positions as fractions of the axis, the form in which the polar sector takes
// its edges, where `sx` and `sy` give pixels.
double ZoneMap::tx(double v) const { return span_fraction(v, panel->x_lo, panel->x_hi); }
double ZoneMap::ty(double v) const { return span_fraction(v, panel->y_lo, panel->y_hi); }

// On a polar panel a pixel coordinate depends on both values, so `sx` and `sy` cannot be used
// there one by one.
std::pair<double, double> ZoneMap::place(double x, double y) const {
  if (!panel->polar) return {sx(x), sy(y)};
  return panel->at(x, y);
}

std::string ramp_color(const scale::ChannelScale& scale, std::span<const std::string> stops, double v) {
  return palette::ramp_at(stops, scale_fraction(scale, v));
}

// Leaves a space after each point, so calls can simply follow one another; `write_evenodd_path`
// trims the last one.
void append_path_point(std::string& path, char letter, double x, double y) {
  fmt::format_to(std::back_inserter(path), FMT_COMPILE("{}{},{} "), letter, num::Fixed{x, 2}, num::Fixed{y, 2});
}

// With the even-odd rule a ring inside another cuts a hole whichever way it is drawn. `fill` and
// `border` are inserted as they stand, so they must already be fit for an attribute.
void write_evenodd_path(std::string& out, std::string_view path, std::string_view fill, double opacity,
                        std::string_view border) {
  while (!path.empty() && (path.back() == ' ' || path.back() == '\n' || path.back() == '\t')) path.remove_suffix(1);
  if (path.empty()) return;
  fmt::format_to(std::back_inserter(out),
                 FMT_COMPILE("    <path d=\"{}\" fill-rule=\"evenodd\" fill=\"{}\" fill-opacity=\"{}\" {}/>\n"), path,
                 fill, num::Fixed{opacity, 3}, border);
}

// Tells whether the cell edges may come from columns computed by a transform instead of from
// stated bounds.
bool is_zone_field(const ir::Layer& layer) {
  return has_transform(layer, ir::Transform::Bin) || has_transform(layer, ir::Transform::Density) ||
         has_transform(layer, ir::Transform::Partition) || has_transform(layer, ir::Transform::Flow);
}

void write_zone(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint,
                pattern::FillTexture& textures, const globe::Globe* globe) {
  // The order of the tests matters: a group binding wins even when the table also has a contour
  // ring column.
  if (ir::own_binding(layer, ir::Channel::Group)) {
    write_zone_regions(out, layer, table, whole, panel, x_field, y_field, paint, globe);
    return;
  }
  if (is_zone_field(layer) && !table.columns.empty() && table.float_col(transform::kContourRing)) {
    write_zone_bands(out, layer, table, whole, panel, x_field, y_field, paint);
    return;
  }
  write_zone_cells(out, layer, table, whole, panel, x_field, y_field, paint, textures);
}

void write_zone_cells(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                      const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint,
                      pattern::FillTexture& textures) {
  using namespace cell_extents;
  const bool field = is_zone_field(layer);
  const bool bounded = layer.bounds.has_value();

  // Extent column pairs: stated bounds (start/end along x, lower/upper along
  // y, exchanged when only y is categorical), else a field's computed cells.
  using Pair = std::optional<std::pair<std::string_view, std::string_view>>;
  Pair x_pair, y_pair;
  if (bounded) {
    // Each pair counts only when both of its ends are named. With `start` alone, that axis falls
    // back to its slots or to the full panel.
    const ir::BoundsSpec& b = *layer.bounds;
    Pair along{}, across{};
    if (b.start && b.end) along = std::pair<std::string_view, std::string_view>(*b.start, *b.end);
    if (b.lower && b.upper) across = std::pair<std::string_view, std::string_view>(*b.lower, *b.upper);
    if (!panel.x_slots && panel.y_slots) {
      x_pair = across;
      y_pair = along;
    } else {
      x_pair = along;
      y_pair = across;
    }
  } else if (field) {
    // The list holds the y pair first and the x pair after it, hence the crossed indices.
    const auto names = transform::cell_bounds();
    x_pair = std::pair(names[2], names[3]);
    y_pair = std::pair(names[0], names[1]);
  }

  // Hexagons: a field table with every hexagon column a number column.
  const std::vector<double>* hex[4] = {nullptr, nullptr, nullptr, nullptr};
  bool hexagons = false;
  if (field && !table.columns.empty()) {
    static constexpr std::array<std::string_view, 4> kHexColumns = {transform::kCellColumnsX.centre, transform::kCellColumnsY.centre, transform::kCellColumnsX.half, transform::kCellColumnsY.half};
    hexagons = true;
    // Stops at the first column that is absent, so all four pointers are set whenever `hexagons`
    // stays true.
    for (std::size_t k = 0; k < 4 && hexagons; ++k) {
      hex[k] = table.float_col(kHexColumns[k]);
      hexagons = hex[k] != nullptr;
    }
  }

  const auto x_extent = extent(table, x_pair, x_field, panel.x_slots);
  const auto y_extent = extent(table, y_pair, y_field, panel.y_slots);
  // Leaves before the clip group is opened, so nothing is written in this case.
  if (!x_extent && !y_extent && !hexagons) return;

  std::size_t n = 0;
  if (hexagons) {
    n = hex[0]->size();
  } else {
    // The early return above guarantees that at least one extent brings this down from the
    // maximum.
    n = std::numeric_limits<std::size_t>::max();
    if (x_extent) n = std::min(n, x_extent->first.size());
    if (y_extent) n = std::min(n, y_extent->first.size());
  }

  // Tiles fill the plane side by side, so they default to opaque, and crisp edges keep seams from
  // showing between neighbouring rectangles. Stated bounds and one-axis bands default to 0.2,
  // which leaves the marks beneath visible.
  const bool tile = !bounded && (hexagons || (x_extent && y_extent));
  const std::string_view tile_attr = tile ? " shape-rendering=\"crispEdges\"" : "";
  const double opacity = layer.style.opacity ? *layer.style.opacity : (tile ? 1.0 : 0.2);
  const std::string border = border_edge(layer);

  CellColors colors;
  colors.map = paint.colors;
  colors.stops = paint.stops;
  if (layer.style.color) {
    // Escaped here because the colour goes into the fill attribute as raw text. No column is
    // looked up once a style colour is given.
    colors.fixed = text::esc(*layer.style.color);
  } else {
    const ir::ChannelDef* color_def = ir::own_binding(layer, ir::Channel::Color);
    // Without a colour binding of its own, the layer is coloured by the measure its transforms
    // produced, if there is one.
    std::optional<std::string_view> column;
    if (color_def) column = color_def->field;
    else column = transform::cell_measure(layer.transforms);
    if (column) {
      if (const auto* texts = table.str_col(*column)) {
        colors.texts = texts;
        // The whole plot's categories, so that a category keeps one colour
        // in every facet panel.
        colors.first_index = &whole.first_places(*column);
      } else if (const auto* numbers = table.float_col(*column)) {
        colors.numbers = numbers;
        colors.scale = whole.scale(*column, color_def);
      }
    }
  }
  const auto patterns = pattern::PatternMap::resolve(layer, table, whole);
  const std::optional<std::string_view> fixed_texture = style_pattern(layer);

  const ZoneMap map{&panel};
  const polar::Polar* polar = panel.polar;
  // The inserter refers to the string itself and not to a place in it, so it stays usable while
  // other code appends to `out`.
  auto it = std::back_inserter(out);
  fmt::format_to(it, FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);
  // The group is already open at this point, so it has to be closed before leaving.
  if (!std::isfinite(opacity)) {
    out += "  </g>\n";
    return;
  }

  // Holds a points list, path data or rectangle attributes, depending on the branch taken. The
  // writing step below tests `hexagons` and `polar` in the same order and must keep doing so.
  std::string shape;
  for (std::size_t i = 0; i < n; ++i) {
    shape.clear();
    if (hexagons) {
      if (polar) continue;
      const double cx = value_at(*hex[0], i), cy = value_at(*hex[1], i);
      const double dx = value_at(*hex[2], i), dy = value_at(*hex[3], i);
      const double hx = map.sx(cx), hy = map.sy(cy);
      // Half sizes are measured in pixels from the mapped centre; the absolute value keeps them
      // positive on a reversed axis.
      const double ax = std::fabs(map.sx(cx + dx) - hx);
      const double ay = std::fabs(map.sy(cy + dy) - hy);
      // Runs clockwise from the top corner. For a centre at 100,100 with ax = 10 and ay = 12, it
      // starts 100,88 then 110,94 then 110,106 and reaches the bottom at 100,112.
      const std::array<std::pair<double, double>, 6> corners = {
          std::pair{hx, hy - ay},          std::pair{hx + ax, hy - ay / 2}, std::pair{hx + ax, hy + ay / 2},
          std::pair{hx, hy + ay},          std::pair{hx - ax, hy + ay / 2}, std::pair{hx - ax, hy - ay / 2}};
      bool placed = true;
      for (const auto& [px, py] : corners) placed = placed && std::isfinite(px) && std::isfinite(py);
      if (!placed) continue;
      auto s = std::back_inserter(shape);
      for (std::size_t k = 0; k < corners.size(); ++k) {
        if (k) shape += ' ';
        fmt::format_to(s, FMT_COMPILE("{},{}"), num::Fixed{corners[k].first, 2}, num::Fixed{corners[k].second, 2});
      }
    } else if (polar) {
      // A missing extent becomes 0 to 1, the whole axis.
      const double a0 = x_extent ? map.tx(value_at(x_extent->first.values(), i)) : 0.0;
      const double a1 = x_extent ? map.tx(value_at(x_extent->second.values(), i)) : 1.0;
      const double r0 = y_extent ? map.ty(value_at(y_extent->first.values(), i)) : 0.0;
      const double r1 = y_extent ? map.ty(value_at(y_extent->second.values(), i)) : 1.0;
      if (!std::isfinite(a0) || !std::isfinite(a1) || !std::isfinite(r0) || !std::isfinite(r1)) continue;
      shape = polar->sector(a0, a1, r0, r1);
      if (shape.find("NaN") != std::string::npos || shape.find("inf") != std::string::npos) continue;
    } else {
      const double xa = x_extent ? map.sx(value_at(x_extent->first.values(), i)) : panel.left;
      const double xb = x_extent ? map.sx(value_at(x_extent->second.values(), i)) : panel.right;
      const double ya = y_extent ? map.sy(value_at(y_extent->first.values(), i)) : panel.top;
      const double yb = y_extent ? map.sy(value_at(y_extent->second.values(), i)) : panel.bottom;
      if (!std::isfinite(xa) || !std::isfinite(xb) || !std::isfinite(ya) || !std::isfinite(yb)) continue;
      // SVG does not allow a negative width or height, and the low y value has the larger pixel:
      // edges at 250 and 200 give y 200 and height 50.
      fmt::format_to(std::back_inserter(shape), FMT_COMPILE("x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\""),
                     num::Fixed{std::min(xa, xb), 2}, num::Fixed{std::min(ya, yb), 2}, num::Fixed{std::fabs(xb - xa), 2},
                     num::Fixed{std::fabs(yb - ya), 2});
    }

    const std::string color = colors.at(i);
    std::optional<std::string_view> texture = fixed_texture;
    // A pattern map replaces the layer's fixed texture for every row, even where it yields no
    // texture.
    if (patterns) texture = patterns->fill_texture(patterns->value_at(i));
    // Called before the element is begun, because it is given `out` as well and must not write
    // into the middle of a tag.
    const std::string fill = textures.fill(out, texture, color);
    if (hexagons) {
      fmt::format_to(it, FMT_COMPILE("    <polygon points=\"{}\" fill=\"{}\" fill-opacity=\"{}\" {}/>\n"), shape, fill,
                     num::Fixed{opacity, 3}, border);
    } else if (polar) {
      fmt::format_to(it, FMT_COMPILE("    <path d=\"{}\" fill=\"{}\" fill-opacity=\"{}\" {}/>\n"), shape, fill,
                     num::Fixed{opacity, 3}, border);
    } else {
      fmt::format_to(it, FMT_COMPILE("    <rect {} fill=\"{}\" fill-opacity=\"{}\" {}{}/>\n"), shape, fill,
                     num::Fixed{opacity, 3}, border, tile_attr);
    }
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::zone
