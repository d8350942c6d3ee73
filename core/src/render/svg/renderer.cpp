#include "render/svg/renderer.h"

#include <cmath>
#include <string>

#include "legality/diagnostic.h"
#include "legality/scopes.h"
#include "legality/tables.h"

namespace kiv::render::svg {

namespace {

// Room for a typical drawing, so that it is built without reallocation.
constexpr std::size_t kDocumentRoom = 65536;

}  // namespace

SvgRenderer cell_settings(const ir::ThemeSpec& resolved_theme, double width, double height) {
  SvgRenderer r;
  r.width = width;
  r.height = height;
  if (resolved_theme.font_size) {
    const double f = *resolved_theme.font_size;
    r.tick_font_size = f;
    r.label_font_size = std::round(1.2 * f);
    r.title_font_size = std::round((1.2 * f) * 1.2);
  }
  return r;
}

Drawn SvgRenderer::draw(const ir::PlotSpec& spec, [[maybe_unused]] const data::Tables& tables) const {
  const ir::PlotSpec plot = legality::resolve_scopes(spec);
  const ir::ThemeSpec theme = plot.theme.resolved();

  Drawn drawn;
  std::string& svg = drawn.svg;
  svg.reserve(kDocumentRoom);
  write_root(svg, width, height, kPlotRole, accessible_name(plot), position);
  if (paints_background(theme)) write_page_background(svg, width, height);
  // Panels, guides, marks, axes, titles and legends are written here as the
  // renderer grows; the document is already complete and well formed.
  svg += "</svg>\n";
  legality::drop_repeated_messages(drawn.diagnostics);
  return drawn;
}

std::vector<data::FrameLevel> play_levels_of(const std::vector<ir::Layer>& layers,
                                             const std::vector<const data::DataFrame*>& tables) {
  for (const auto& layer : layers) {
    auto it = layer.encodings.find(ir::Channel::Play);
    if (it == layer.encodings.end()) continue;
    return data::frames_across(tables, it->second.field);
  }
  return {};
}

std::vector<data::FrameLevel> play_levels(const ir::PlotSpec& plot, const data::Tables& tables) {
  const ir::PlotSpec resolved = legality::resolve_scopes(plot);
  std::vector<const data::DataFrame*> found;
  for (const auto& layer : resolved.layers)
    if (const data::DataFrame* t = legality::layer_table(resolved, layer, tables)) found.push_back(t);
  return play_levels_of(resolved.layers, found);
}

}  // namespace kiv::render::svg
