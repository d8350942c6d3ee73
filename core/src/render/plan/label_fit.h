#pragma once
// The drawing's panel-grid phase: the panels are laid out, the x tick labels
// turned when category names collide, the labels of both axes thinned to
// every k-th where they still collide, the thinning reported, the panels
// laid out again with the final labels, and over-tall dot piles remarked.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "findings/diagnostic.h"
#include "grammar/plot_space.h"
#include "ir/plot.h"
#include "render/context.h"
#include "render/layout.h"
#include "render/plan/axis_assembly.h"
#include "render/plan/cell.h"
#include "render/plan/grid.h"
#include "render/plan/plot_facts.h"
#include "render/ticks.h"

namespace kiv::render::plan {

// What the phase reads of the earlier phases. Everything is borrowed for
// the call.
struct LabelFitInput {
  const CellSettings* renderer = nullptr;  // its fit, font sizes and point radius
  const ir::PlotSpec* plot = nullptr;     // the scope-resolved plot
  const AxisSettings* axes = nullptr;     // the axis facts
  // The drawing ticks of the axis phase, with the axes' ranges (low, high in
  // axis units) and categories.
  const ticks::TickSpec* x_ticks = nullptr;
  const ticks::TickSpec* y_ticks = nullptr;
  std::pair<double, double> x_range{0.0, 1.0};
  std::pair<double, double> y_range{0.0, 1.0};
  const std::vector<std::string>* x_categories = nullptr;
  const std::vector<std::string>* y_categories = nullptr;
  std::string_view x_title;  // the axis title texts, possibly empty
  std::string_view y_title;
  double legend_width = 0.0;
  double room_x = 0.0;  // the per-panel tick-label room
  double room_y = 0.0;
  std::optional<double> fixed_ratio;  // a map's projected aspect
  std::vector<std::string> col_levels;  // facet levels, handed over
  std::vector<std::string> row_levels;
  std::span<const Whole> wholes;  // one per layer: the drawn tables
};

// What the later phases draw with.
struct LabelFit {
  layout::PanelGrid grid;
  ticks::TickSpec x_ticks;  // thinned where a stride is 2 or more
  ticks::TickSpec y_ticks;
  bool x_rotated = false;
  double x_angle = 0.0;  // the theme's tick_angle, or 90 when turned here
  // The grid was laid out with x tick labels below its panels; the x title
  // steps below them only then (never on a polar plot, whose angle labels
  // stand around the disk).
  bool x_labelled = false;
  std::size_t x_stride = 1;
  std::size_t y_stride = 1;
  GridFor setup;  // for any later grid of the same drawing
};

// The phase's input from the axis phase's settled axes: the whole plot's
// ranges, categories, ticks, titles and room, with the data's facet levels.
LabelFitInput label_fit_input(const CellSettings& renderer, const ir::PlotSpec& plot, const AxisSettings& axes,
                              const SettledAxes& settled, const LayerData& data, std::span<const Whole> wholes,
                              double legend_width, std::optional<double> fixed_ratio);

// Runs the phase; its Warnings are appended to `diagnostics` in order.
LabelFit fit_labels(LabelFitInput input, findings::Diagnostics& diagnostics);

// --- Pieces of the phase ------------------------------------------------------

// The pixel position of every value along the first panel's x (left to
// right) or y (bottom to top) over the axis range.
std::vector<double> x_positions(std::span<const double> values, std::pair<double, double> range,
                                const layout::Rect& plot);
std::vector<double> y_positions(std::span<const double> values, std::pair<double, double> range,
                                const layout::Rect& plot);
// The width of every label at the font size.
std::vector<double> label_widths(std::span<const std::string> labels, double font_size);

// The smallest stride 1, 2, … below the tick count whose names clear at the
// angle with the gap; the tick count when none does (at least 1).
std::size_t names_stride(std::span<const double> positions, std::span<const double> widths, double gap,
                         double angle);

// The first candidate stride of the number search whose labels, stacked up
// the y axis, stand the gap apart; the tick count when none does.
std::size_t stacked_numbers_stride(std::span<const double> values, std::span<const double> positions,
                                   std::span<const double> widths, double gap, bool round);

// The Warning that a numeric axis drew `kept` of the `chosen` ticks that its
// `tick_count` asked for.
findings::Diagnostic tick_count_not_honoured(char axis, std::string_view field, std::uint64_t tick_count,
                                             std::size_t chosen, std::size_t kept);

}  // namespace kiv::render::plan
