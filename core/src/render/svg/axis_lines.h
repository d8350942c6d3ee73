#pragma once
// What a drawing writes around its marks: per plane panel the frame, tick
// marks and tick labels; per polar panel its angle and radius labels; once
// after the last panel the facet strips, the play band and the titles.
#include <optional>
#include <span>
#include <string>

#include "data/levels.h"
#include "ir/plot.h"
#include "render/layout.h"
#include "render/polar.h"
#include "render/svg/mark_loop.h"
#include "render/svg/panel_context.h"
#include "render/ticks.h"

namespace kiv::render::svg {

// The drawing's settings the axis texts read.
struct AxisText {
  double tick_font = ir::kFontSizes.tick;    // f
  double label_font = ir::kFontSizes.label;  // L
  double title_font = ir::kFontSizes.title;  // T
  double width = 800.0;      // W
  bool show_x_axis = true;
  bool show_y_axis = true;
  std::optional<double> fit_y_title_x;
  bool x_rotated = false;
  double x_angle = 0.0;  // degrees
};

// The frame, tick marks and tick labels of one plane panel, from the tick
// lists the panel draws.
void write_plane_axes(std::string& svg, const layout::Panel& panel, const layout::PanelGrid& grid,
                      const ticks::TickSpec& x, const plan::Range& x_range, const ticks::TickSpec& y, const plan::Range& y_range,
                      const AxisText& settings, const ir::ThemeSpec& resolved_theme);

// The angle labels around a polar panel and the radius labels along its
// start ray.
void write_polar_labels(std::string& svg, const polar::Polar& frame, const ticks::TickSpec& x, const plan::Range& x_range,
                        const ticks::TickSpec& y, const plan::Range& y_range, double tick_font);

// Facet strips: a wrapped grid's own strips, else column strips on top and
// row strips at the right.
void write_strips(std::string& svg, const layout::PanelGrid& grid, const ir::ThemeSpec& resolved_theme,
                  double tick_font);

// The play band: one group per level with its label, shown in turn.
void write_play_band(std::string& svg, const layout::PanelGrid& grid, std::span<const data::FrameLevel> levels,
                     const FrameTiming& timing, const ir::ThemeSpec& resolved_theme, double tick_font);

// What the titles read beside the grid.
struct TitleInputs {
  std::string x_title;
  std::string y_title;
  bool polar = false;
  bool without_x = false;  // a polar plot with nothing bound on x
  // The whole plot's x tick list when the grid was laid out with it; none
  // when it left no room for x tick labels.
  const ticks::TickSpec* whole_x = nullptr;
};

// How far the titles and legends move in from the grid's edges: the grid's
// offset, and on a polar plot the room its disk leaves inside the first
// panel.
std::pair<double, double> title_offset(const layout::PanelGrid& grid, bool polar, bool without_x, double tick_font);

// The plot title and the two axis titles; returns where the rotated y title
// stands when one was written beside the axis.
std::optional<double> write_titles(std::string& svg, const ir::PlotSpec& plot, const layout::PanelGrid& grid,
                                   const TitleInputs& titles, const AxisText& settings,
                                   const ir::ThemeSpec& resolved_theme);

}  // namespace kiv::render::svg
