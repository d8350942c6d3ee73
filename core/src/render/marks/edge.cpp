/*
 * Turns a network layer's edge rows into SVG lines with optional arrow heads. node_radii first
 * collects a radius per node name from the panel's point layers, and both writers take that map so
 * their heads can stop short of the circles. write_edges and write_edge_3d each fetch the place
 * columns, resolve colour, opacity and dash for the whole table through edge_strokes, then append
 * a segment and its heads row by row. The flat writer emits rows in table order, while the cube
 * writer keeps each row's text beside a depth and sorts before anything reaches the output.
 */
#include "render/marks/edge.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include "render/pattern.h"
#include "render/text.h"
#include "transform/network.h"

namespace kiv::render::marks::edge {

namespace {

// The radius pull-back (radius + 1.5) of the node named at `row` in `column`,
// else 0.
double pull_of(const data::DataFrame& table, std::string_view column, std::size_t row, const NodeRadii& radii) {
  // A missing column, a row past its end and a name without a circle all give 0 without the extra
  // 1.5, so the tip then lies on the segment's end. A circle of radius 12 gives 13.5.
  const auto* names = table.str_col(column);
  if (!names || row >= names->size()) return 0.0;
  const auto it = radii.find((*names)[row]);
  return it == radii.end() ? 0.0 : it->second + 1.5;
}

// The head at the end of the segment from (x0, y0) to (x1, y1), pulled back
// by `pull` from (x1, y1).
void head(std::string& out, double x0, double y0, double x1, double y1, double pull, double width,
          std::string_view color, double opacity) {
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const double len = std::hypot(dx, dy);
  // A segment no longer than the pull-back has no room for a head, since the tip would land on or
  // behind its start. With a pull of 0 the small margin still keeps a zero length out of the
  // divisions below.
  if (!std::isfinite(len) || len <= pull + 1e-9) return;
  // The tip moves back along the segment's unit direction: from (0, 0) to (100, 0) with a pull of
  // 13.5 it lies at (86.5, 0).
  const double tx = x1 - dx / len * pull;
  const double ty = y1 - dy / len * pull;
  const auto head = head_points(x0, y0, tx, ty, width);
  if (!head) return;
  fmt::format_to(std::back_inserter(out),
                 FMT_COMPILE("    <polygon points=\"{}\" fill=\"{}\" fill-opacity=\"{}\" stroke=\"none\"/>\n"), *head,
                 color, num::Fixed{opacity, 3});
}

bool finite(const EdgeEnds& e) {
  return std::isfinite(e.ax) && std::isfinite(e.ay) && std::isfinite(e.bx) && std::isfinite(e.by);
}

}  // namespace

NodeRadii node_radii(std::span<const point::PanelLayer> layers, double default_radius) {
  NodeRadii radii;
  for (const point::PanelLayer& pl : layers) {
    // `whole` is needed for the size scale, so a layer without it adds no radii even when its size
    // is fixed.
    if (!pl.layer || !pl.table || !pl.whole) continue;
    const ir::Layer& layer = *pl.layer;
    if (layer.mark != ir::Mark::Point || !has_transform(layer, ir::Transform::Layout)) continue;
    const auto* names = pl.table->str_col("name");
    if (!names) continue;
    const ir::ChannelDef* size = ir::own_binding(layer, ir::Channel::Size);
    const auto* sizes = size ? pl.table->float_col(size->field) : nullptr;
    // The scale is looked up only for a number column; the empty one stands in otherwise and is
    // not read, because the loop tests `sizes` first.
    const scale::ChannelScale sc = sizes ? pl.whole->channel_scale(layer, ir::Channel::Size) : scale::ChannelScale{};
    const double fixed = layer.style.size ? *layer.style.size : default_radius;
    for (std::size_t k = 0; k < names->size(); ++k) {
      double r = fixed;
      if (sizes) {
        const double t = scale_fraction(sc, value_at(sizes, k));
        // The fraction is held to 0..1 and spread over 3 to 12 px, so 0.5 gives 7.5 and anything
        // past 1 gives 12. A row without a usable fraction takes the smallest radius, 3. Heads
        // meet the circles only while this agrees with the sizes the point mark draws.
        r = std::isnan(t) ? 3.0 : 3.0 + 9.0 * std::clamp(t, 0.0, 1.0);
      }
      // A name seen before keeps its entry here and is raised below only by a larger radius: 5
      // then 9 ends at 9, and so does 9 then 5.
      const auto [it, fresh] = radii.try_emplace(std::string((*names)[k]), r);
      // A NaN style size never wins over a number.
      if (!fresh && (r > it->second || std::isnan(it->second))) it->second = r;
    }
  }
  return radii;
}

EdgeStrokes edge_strokes(const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                         const Paint& paint) {
  const ir::ChannelDef* color = ir::own_binding(layer, ir::Channel::Color);
  const auto* color_text = color ? table.str_col(color->field) : nullptr;
  const ir::ChannelDef* opacity = ir::own_binding(layer, ir::Channel::Opacity);
  const auto* opacity_num = opacity ? table.float_col(opacity->field) : nullptr;
  const scale::ChannelScale opacity_scale =
      opacity_num ? whole.channel_scale(layer, ir::Channel::Opacity) : scale::ChannelScale{};
  const auto patterns = pattern::PatternMap::resolve(layer, table, whole);
  const std::string_view style_dash = pattern::pattern_dasharray(style_pattern(layer));
  // Escaped once here because the heads put a row's colour into their attribute as it stands.
  const std::string fallback = layer.style.color ? text::esc(*layer.style.color) : std::string(kDefaultColor);
  const double fixed_opacity = layer.style.opacity ? *layer.style.opacity : 0.82;

  EdgeStrokes out;
  out.width = layer.style.size ? *layer.style.size : 1.5;
  out.rows.reserve(table.nrows);
  for (std::size_t i = 0; i < table.nrows; ++i) {
    EdgeStroke s;
    s.color = fallback;
    // A row past the end of the colour column, or a category the map does not hold, keeps the
    // fallback.
    if (color_text && paint.colors && i < color_text->size()) {
      const auto it = paint.colors->find((*color_text)[i]);
      // The map's colours are escaped where the map is built.
      if (it != paint.colors->end()) s.color = it->second;
    }
    // The value is stored even when it is not finite; both writers test it and leave out such a
    // row, line and heads together.
    s.opacity = opacity_num ? mapped_opacity(scale_fraction(opacity_scale, value_at(opacity_num, i)))
                            : fixed_opacity;
    // Only a view is stored, and it is read after `patterns` has gone out of scope, so the text
    // behind it must outlive this function.
    s.dash = patterns ? pattern::pattern_dasharray(patterns->dash(patterns->value_at(i))) : style_dash;
    out.rows.push_back(std::move(s));
  }
  return out;
}

void write_heads(std::string& out, const ir::Layer& layer, const data::DataFrame& table, std::size_t row,
                 std::string_view color, const EdgeEnds& ends, double opacity, double width, const NodeRadii& radii) {
  // The layout names the columns that hold the two node names, so without it there is no pull-back
  // to look up and no head is written. The same goes for an arrow text other than "end", "start"
  // or "both".
  if (!layer.style.arrow || !layer.layout) return;
  const std::string& arrow = *layer.style.arrow;
  const bool end = arrow == "end" || arrow == "both";
  const bool start = arrow == "start" || arrow == "both";
  if (!end && !start) return;
  if (end) {
    const double pull = pull_of(table, layer.layout->to, row, radii);
    head(out, ends.ax, ends.ay, ends.bx, ends.by, pull, width, color, opacity);
  }
  // The ends are swapped so that the head points at the `from` node and is pulled back by that
  // node's radius.
  if (start) {
    const double pull = pull_of(table, layer.layout->from, row, radii);
    head(out, ends.bx, ends.by, ends.ax, ends.ay, pull, width, color, opacity);
  }
}

void write_edges(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                 const Panel& panel, const NodeRadii& radii, const Paint& paint) {
  const auto* ax = table.float_col(transform::kNodePlace.x);
  const auto* ay = table.float_col(transform::kNodePlace.y);
  const auto* bx = table.float_col(transform::kEdgeEnd.x);
  const auto* by = table.float_col(transform::kEdgeEnd.y);
  if (!ax || !ay || !bx || !by) return;
  const EdgeStrokes strokes = edge_strokes(layer, table, whole, paint);
  // The shortest column sets the row count, so no index below can run past a column or the
  // strokes.
  const std::size_t n = std::min({ax->size(), ay->size(), bx->size(), by->size(), strokes.rows.size()});
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);
  for (std::size_t r = 0; r < n; ++r) {
    const EdgeEnds e{.ax = panel.px((*ax)[r]), .ay = panel.py((*ay)[r]), .bx = panel.px((*bx)[r]),
                     .by = panel.py((*by)[r])};
    // An end that was never placed has no point to be drawn to.
    if (!finite(e)) continue;
    const EdgeStroke& s = strokes.rows[r];
    if (!std::isfinite(s.opacity)) continue;
    // The line itself runs the full way between the two places; only the heads are pulled back. It
    // is written first so that the heads paint over it.
    segment_svg_capped(out, e.ax, e.ay, e.bx, e.by, s.color, strokes.width, s.opacity, s.dash, 0.0, "round");
    write_heads(out, layer, table, r, s.color, e, s.opacity, strokes.width, radii);
  }
  out += "  </g>\n";
}

void write_edge_3d(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                   const Panel& panel, const point::Space& space, const NodeRadii& radii, const Paint& paint) {
  if (!space.scene) return;
  const auto* ax = table.float_col(transform::kNodePlace.x);
  const auto* ay = table.float_col(transform::kNodePlace.y);
  const auto* az = table.float_col(transform::kNodePlace.z);
  const auto* bx = table.float_col(transform::kEdgeEnd.x);
  const auto* by = table.float_col(transform::kEdgeEnd.y);
  const auto* bz = table.float_col(transform::kEdgeEnd.z);
  if (!ax || !ay || !az || !bx || !by || !bz) return;
  const EdgeStrokes strokes = edge_strokes(layer, table, whole, paint);
  const std::size_t n =
      std::min({ax->size(), ay->size(), az->size(), bx->size(), by->size(), bz->size(), strokes.rows.size()});
  const project::Scene& scene = *space.scene;
  // Each value becomes a fraction of its axis range before projection; the z range comes from the
  // space, not from the panel.
  const auto place = [&](double x, double y, double z) {
    return scene.project(span_fraction(x, panel.x_lo, panel.x_hi), span_fraction(y, panel.y_lo, panel.y_hi),
                         span_fraction(z, space.z_lo, space.z_hi));
  };
  std::vector<std::pair<double, std::string>> items;
  items.reserve(n);
  for (std::size_t r = 0; r < n; ++r) {
    const project::Screen a = place((*ax)[r], (*ay)[r], (*az)[r]);
    const project::Screen b = place((*bx)[r], (*by)[r], (*bz)[r]);
    const EdgeEnds e{.ax = a.x, .ay = a.y, .bx = b.x, .by = b.y};
    const double key = (a.depth + b.depth) / 2;
    const EdgeStroke& s = strokes.rows[r];
    // The key has to be finite before it reaches the sort: a NaN would break the strict ordering
    // that the comparison must give.
    if (!finite(e) || !std::isfinite(key) || !std::isfinite(s.opacity)) continue;
    // Line and heads share one text, so the sort cannot part an edge from its heads.
    std::string text;
    segment_svg_capped(text, e.ax, e.ay, e.bx, e.by, s.color, strokes.width, s.opacity, s.dash, 0.0, "round");
    write_heads(text, layer, table, r, s.color, e, s.opacity, strokes.width, radii);
    items.emplace_back(key, std::move(text));
  }
  work::charge(panel.meter, work::Kind::SortSteps, work::sort_steps(items.size()));
  // The larger depth goes first, so nearer edges paint over it. Ends at depths 2 and 6 give the
  // key 4, and equal keys keep their table order.
  std::stable_sort(items.begin(), items.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);
  for (const auto& item : items) out += item.second;
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::edge
