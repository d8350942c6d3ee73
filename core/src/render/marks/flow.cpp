/*
 * Draws flow nodes as rectangles and the links between them as closed curved bands, all as SVG
 * text. Both writers check their columns, open the panel's clip group and use slots_of to turn a
 * stage text into a place on x, while the lower and upper columns give the vertical extent. Nodes
 * are handled one row at a time, but bands join each row to the next one, so the rows of a path
 * must stand together in stage order. Both use the same half width, which makes the bands end
 * exactly at the node edges.
 */
#include "render/marks/flow.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/text.h"
#include "transform/cells.h"
#include "transform/flow.h"

namespace kiv::render::marks::flow {

namespace {

// Stage text -> its slot among the x categories (the first equal one).
std::unordered_map<std::string_view, double> slots_of(const std::vector<std::string>& categories) {
  // The keys are views into `categories`, so that vector must outlive the map and stay unchanged.
  std::unordered_map<std::string_view, double> slots;
  slots.reserve(categories.size());
  // Walking backwards lets the first of several equal categories write last and win: "a", "b", "a"
  // leaves "a" at 0.
  for (std::size_t i = categories.size(); i-- > 0;) slots[categories[i]] = static_cast<double>(i);
  return slots;
}

}  // namespace

void write_flow_nodes(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Panel& panel) {
  const auto* stage = table.str_col(transform::kFlowStage);
  const auto* lower = table.float_col(transform::kCellColumnsY.start);
  const auto* upper = table.float_col(transform::kCellColumnsY.end);
  if (!stage || !lower || !upper || !panel.x_slots) return;

  // Every node of a layer has the one colour: the colour channel is not read.
  const std::string color = text::esc(layer.style.color ? std::string_view(*layer.style.color) : kDefaultColor);
  const double opacity = layer.style.opacity ? *layer.style.opacity : 1.0;
  const std::string edge = border_edge(layer);

  auto it = std::back_inserter(out);
  fmt::format_to(it, FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);
  // With no rows or no categories the clip group is still written, only empty.
  if (!stage->empty() && !panel.x_slots->empty()) {
    const auto slots = slots_of(*panel.x_slots);
    const std::size_t n = std::min({stage->size(), lower->size(), upper->size()});
    for (std::size_t r = 0; r < n; ++r) {
      const auto found = slots.find((*stage)[r]);
      if (found == slots.end()) continue;
      const double s = found->second;
      // A node in slot 2 runs from 1.945 to 2.055 before conversion to pixels.
      const double x0 = panel.px(s - kFlowHalfWidth);
      const double x1 = panel.px(s + kFlowHalfWidth);
      // The upper value gives the rectangle's top and the height is `foot - y`, which relies on
      // the panel mapping larger values to smaller pixel rows.
      const double y = panel.py((*upper)[r]);
      const double foot = panel.py((*lower)[r]);
      // A node without a usable extent has nothing to draw.
      if (!all_finite({x0, x1, y, foot})) continue;
      fmt::format_to(it,
                     FMT_COMPILE("    <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\" "
                                 "fill-opacity=\"{}\" {}/>\n"),
                     num::Fixed{x0, 2}, num::Fixed{y, 2}, num::Fixed{x1 - x0, 2}, num::Fixed{foot - y, 2}, color,
                     num::Fixed{opacity, 3}, edge);
    }
  }
  out += "  </g>\n";
}

void write_flow_bands(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                      const Panel& panel, const Paint& paint, pattern::FillTexture& textures) {
  const auto* path = table.str_col(transform::kFlowPath);
  const auto* stage = table.str_col(transform::kFlowStage);
  const auto* lower = table.float_col(transform::kCellColumnsY.start);
  const auto* upper = table.float_col(transform::kCellColumnsY.end);
  if (!path || !stage || !lower || !upper || !panel.x_slots) return;

  const double opacity = layer.style.opacity ? *layer.style.opacity : 0.45;
  const ir::ChannelDef* color_def = ir::own_binding(layer, ir::Channel::Color);
  const auto* color_col = color_def ? table.str_col(color_def->field) : nullptr;
  const auto patterns = pattern::PatternMap::resolve(layer, table, whole);
  const std::string_view fallback = layer.style.color ? std::string_view(*layer.style.color) : kDefaultColor;
  const std::optional<std::string_view> style_texture = style_pattern(layer);

  auto it = std::back_inserter(out);
  fmt::format_to(it, FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);
  if (table.nrows >= 2 && !panel.x_slots->empty()) {
    const auto slots = slots_of(*panel.x_slots);
    const std::size_t n = std::min({static_cast<std::size_t>(table.nrows), path->size(), stage->size(), lower->size(), upper->size()});
    // Written as `i + 1 < n` so that empty columns give no pass, where `n - 1` would wrap round.
    for (std::size_t i = 0; i + 1 < n; ++i) {
      // Three adjacent rows of one path make two bands; a change of path between neighbours makes
      // none.
      if ((*path)[i] != (*path)[i + 1]) continue;
      const auto from = slots.find((*stage)[i]);
      const auto to = slots.find((*stage)[i + 1]);
      // A stage without a slot breaks the path there: the bands on both sides of it are left out,
      // and its neighbours are not joined directly.
      if (from == slots.end() || to == slots.end()) continue;
      const double a = panel.px(from->second + kFlowHalfWidth);
      const double b = panel.px(to->second - kFlowHalfWidth);
      // Both control points of each curve sit at this middle x, each at the height of its own end,
      // so the band leaves and arrives level.
      const double m = (a + b) / 2;
      const double ui = panel.py((*upper)[i]);
      const double li = panel.py((*lower)[i]);
      const double uj = panel.py((*upper)[i + 1]);
      const double lj = panel.py((*lower)[i + 1]);
      // A band without a usable extent at either end has nothing to draw.
      if (!all_finite({a, b, ui, li, uj, lj})) continue;
      // Colour and texture come from the pair's first row, so a band has one fill from end to end.
      std::string_view color = fallback;
      if (color_col && i < color_col->size() && paint.colors) {
        const auto hit = paint.colors->find((*color_col)[i]);
        if (hit != paint.colors->end()) color = hit->second;
      }
      const std::optional<std::string_view> texture =
          patterns ? std::optional(patterns->fill_texture(patterns->value_at(i))) : style_texture;
      // This runs before the band is formatted, so whatever it appends to `out` stands ahead of
      // the path that refers to it. `it` stays usable because a back inserter holds the string,
      // not a position in it.
      const std::string fill = textures.fill(out, texture, text::esc(color));
      // The outline follows the upper edge from a to b, drops to the lower edge at b and returns
      // along it to a. The numbered fields reuse arguments, so their order matters.
      fmt::format_to(it,
                     FMT_COMPILE("    <path d=\"M {0},{1} C {2},{1} {2},{3} {4},{3} L {4},{5} C {2},{5} {2},{6} "
                                 "{0},{6} Z\" fill=\"{7}\" fill-opacity=\"{8}\"/>\n"),
                     num::Fixed{a, 2}, num::Fixed{ui, 2}, num::Fixed{m, 2}, num::Fixed{uj, 2}, num::Fixed{b, 2},
                     num::Fixed{lj, 2}, num::Fixed{li, 2}, fill, num::Fixed{opacity, 3});
    }
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::flow
