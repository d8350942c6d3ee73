#pragma once
// The renderer's entry: the drawing settings of one cell and the call that
// turns one plot and the request's tables into one SVG document.
#include <cstddef>
#include <optional>
#include <vector>

#include "data/frame.h"
#include "data/levels.h"
#include "ir/plot.h"
#include "render/drawn.h"
#include "render/layout.h"
#include "render/svg/head.h"

namespace kiv::render::svg {

// The drawing settings of one cell, filled member by member by its user.
struct SvgRenderer {
  layout::Fit fit;
  std::optional<std::size_t> play_frame;
  double width = ir::kDefaultWidth;
  double height = ir::kDefaultHeight;
  // Where the cell stands on its page; unset for a plot drawn alone.
  std::optional<Position> position;
  double point_radius = 4.5;
  double tick_font_size = 11.0;
  double label_font_size = 13.0;
  double title_font_size = 16.0;

  // Draws `spec` (never changed; the drawing works on its scope-resolved
  // copy) from the request's decoded tables. Never fails: problems become
  // diagnostics in the result.
  Drawn draw(const ir::PlotSpec& spec, const data::Tables& tables) const;
};

// Settings for a cell of the given size, with the font sizes of the resolved
// theme: f, round(1.2 f) and round((1.2 f) × 1.2), else 11, 13 and 16.
SvgRenderer cell_settings(const ir::ThemeSpec& resolved_theme, double width, double height);

// The plot's play levels in order: the levels of the field of the first
// layer (of the scope-resolved plot) that binds play, across every layer's
// table. Empty when no layer binds play.
std::vector<data::FrameLevel> play_levels(const ir::PlotSpec& plot, const data::Tables& tables);
std::vector<data::FrameLevel> play_levels_of(const std::vector<ir::Layer>& layers,
                                             const std::vector<const data::DataFrame*>& tables);

}  // namespace kiv::render::svg
