#pragma once
// Where the plot areas of one plot lie inside its cell, and what page
// composition hands a cell to share with the other cells of its page.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ir/theme.h"

namespace kiv::render::layout {

using Span = std::pair<double, double>;

// What page composition asks of one cell. Every field at its default for a
// single figure, for animation frames and for a cell's first drawing.
struct Fit {
  // Plot-area left and right (top and bottom), cell pixels: the panels go
  // exactly between them instead of between the cell's own margins; strips
  // and tick labels stay outside.
  std::optional<Span> x_span;
  std::optional<Span> y_span;
  // The domain shared by a group that maps the same field, set only where
  // the page also wrote the group's extent as this cell's limits.
  std::optional<Span> x_domain;
  std::optional<Span> y_domain;
  // Where the rotated y title stands, so that one column's titles line up.
  std::optional<double> y_title_x;
  // Category orders shared by a group; the cell merges its own into them.
  std::optional<std::vector<std::string>> x_categories;
  std::optional<std::vector<std::string>> y_categories;
  // Off when another cell of the group labels the shared axis: no tick
  // labels and no title on it, and the grid leaves no room for them.
  bool show_x_axis = true;
  bool show_y_axis = true;
  // The page wrote the group's extent as this cell's limits: they are not
  // the user's, so they make no stated axis, cut no rows, stop bounding the
  // shared bins and never replace the ends of a slot-widened range.
  bool x_domain_stated = false;
  bool y_domain_stated = false;

  bool operator==(const Fit&) const = default;
};

// A rectangle in cell pixels, y growing downwards.
struct Rect {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  bool operator==(const Rect&) const = default;
};

// One facet panel.
struct Panel {
  std::optional<Rect> strip;  // its own label box, wrapped layouts only
  Rect plot;                  // where marks, grid lines and the frame go
  std::uint64_t row = 0;      // from 0 at the top
  std::uint64_t col = 0;      // from 0 at the left
  std::uint64_t index = 0;    // the facet level's position (wrapped), else row by row
  bool operator==(const Panel&) const = default;
};

// What the grid is computed from, besides the cell's fit. The level lists
// are handed over to the result.
struct GridSettings {
  double tick_font_size = ir::kFontSizes.tick;
  double label_font_size = ir::kFontSizes.label;
  double title_font_size = ir::kFontSizes.title;
  // The tick labels, borrowed for the call.
  std::span<const std::string> x_labels;
  std::span<const std::string> y_labels;
  bool x_title = false;
  double width = 800.0;  // the cell
  double height = 600.0;
  double legend_width = 0.0;  // kept free at the right edge
  std::optional<double> ratio;  // plot width / plot height
  std::optional<double> angle;  // x tick-label turn, degrees
  bool y_title = false;
  bool plot_title = false;
  std::vector<std::string> col_levels;
  std::vector<std::string> row_levels;
  bool titles_beside = true;  // false when axis titles stand at the axis end
  bool play = false;          // the plot maps play: a band above the panels
  std::optional<std::uint64_t> wrap;
  bool x_free = false;
  bool y_free = false;
  // Kept free left of (below) every panel for its own y (x) tick labels.
  double room_x = 0.0;
  double room_y = 0.0;
};

// The facet panels of one plot area. An unfaceted plot is one panel.
struct PanelGrid {
  std::optional<Rect> play_band;  // 20 px above the column strips
  std::vector<Panel> panels;      // rows from the top, each from the left
  std::vector<std::string> col_levels;
  std::vector<std::string> row_levels;
  std::vector<std::string> wrap_labels;  // wrapped layouts: levels in index order
  // Outer edges: `left` of the first column, `top` above the play band and
  // column strips, `right` including the row strips, `bottom` of the last row.
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  std::uint64_t rows = 1;
  std::uint64_t cols = 1;
  Span offset{0.0, 0.0};  // how far a fixed ratio centres each plot in its cell
  double shift = 0.0;     // left minus the natural left margin
  bool x_free = false;
  bool y_free = false;

  bool operator==(const PanelGrid&) const = default;

  // Margins from the titles, tick labels, legends and strips, or the fit's
  // spans; then the facet cells. Never fails.
  static PanelGrid compute(GridSettings settings, Fit fit);
};

// --- Tick-label thinning ----------------------------------------------------
// Positions are pixel coordinates of the ticks along the axis, widths the
// estimated label widths in px, values the tick values; all in tick order. A
// stride k keeps the labels f, f + k, f + 2k, … from a first index f.

// Whether the labels 0, k, 2k, … clear each other: side by side at angle 0,
// else turned by `angle` degrees, when the labels stand `gap` apart across
// their slant or their widths fit along the axis.
bool names_clear(std::span<const double> positions, std::span<const double> widths, std::size_t stride, double gap,
                 double angle);

// The strides to try, in order: for evenly spaced values on a step of 1, 2
// or 5 times a power of ten (with `round`), 1 and then the strides that keep
// the labelled spacing round (1, 2, 5, 10, 20, … on a step of 1; 1, 5, 10,
// 25, … on a step of 2); otherwise 1, 2, 3, … up to the number of values.
std::vector<std::size_t> number_strides(std::span<const double> values, bool round);

// The first index to label with stride k: with `round`, the first whose
// value is a multiple of the labelled spacing, and for a single label the
// roundest value; otherwise 0.
std::size_t numbers_from(std::span<const double> values, std::size_t stride, bool round);

// Whether the labels kept from index `first` with stride k clear each other;
// with `inside`, a label that would cross an end of the axis (low, high in
// px) starts or ends at its tick instead of being centred.
bool numbers_clear(std::span<const double> positions, std::span<const double> widths, bool inside,
                   std::size_t stride, double low, double high, std::size_t first);

// The first stride of number_strides whose labels clear; the number of
// ticks (one label kept) when none does.
std::size_t numbers_stride(std::span<const double> values, std::span<const double> positions,
                           std::span<const double> widths, double low, double high, bool inside, bool round);

}  // namespace kiv::render::layout
