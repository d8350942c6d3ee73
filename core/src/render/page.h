#pragma once
// Page composition: a page's arrangement tree becomes leaf rectangles, every
// plot is drawn in its cell, the cells that map one column on an axis agree
// on its categories, range and plot-area extent, the plot areas of a column
// or row of cells are levelled, and the cells' documents are nested in one
// page document.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/frame.h"
#include "findings/diagnostic.h"
#include "ir/figure.h"
#include "render/drawn.h"
#include "render/layout.h"
#include "render/plan/settled.h"
#include "work/meter.h"

namespace kiv::render::page {

// One leaf of a page, in page pixels (y grows downwards).
struct Cell {
  const ir::PlotSpec* plot;  // borrowed from the figure
  double x0, y0, x1, y1;
};

// Appends one cell per plot under `figure`, depth first, dividing the
// rectangle along each page's arrangement with 20 px gaps.
void place(const ir::Figure& figure, double x0, double y0, double x1, double y1, std::vector<Cell>& cells);

enum class Axis : std::uint8_t { X, Y };

// Groups (ascending cell indices, in order of their first member) of two or
// more drawings whose facts for `axis` name the same non-empty field.
std::vector<std::vector<std::size_t>> groups(const std::vector<Drawn>& drawings, Axis axis);

// --- Per-cell steps -----------------------------------------------------------
// Each keeps the order it is given; the lists are indexed by cell.

// Each cell's plan: its drawing settled once, kept to be measured again and
// written; none once written, or where it must be settled anew.
using Plans = std::vector<std::unique_ptr<plan::Settled>>;

// Measures every cell from its own plot at its rectangle's size, with an
// empty fit and the font sizes of the plot's resolved theme: the facts of
// each drawing, without writing its document. Each cell's plan is left in
// `plans`, by cell.
std::vector<Drawn> measure_cells(const std::vector<Cell>& cells, const data::Tables& tables, Plans& plans,
                                 work::Meter* meter = nullptr);

// An independent copy of every cell's plot, to receive what the page shares.
std::vector<ir::PlotSpec> copy_plots(const std::vector<Cell>& cells);

// The category lists drawn on `axis` by the members (in the group's order)
// whose plot copy orders `field` there by clustering; members that drew no
// categories on the axis are left out.
std::vector<std::vector<std::string>> clustered_categories(std::span<const std::size_t> members, Axis axis,
                                                           std::string_view field,
                                                           const std::vector<ir::PlotSpec>& plots,
                                                           const std::vector<Drawn>& drawings);

// Every cell's plot-area extent along `axis` in page pixels: its rectangle's
// start plus the fit's span when set, else plus the drawing's plot area.
std::vector<layout::Span> placed_spans(Axis axis, const std::vector<Cell>& cells, const std::vector<Drawn>& drawings,
                                       const std::vector<layout::Fit>& fits);

// For the members whose drawing wrote a rotated y title beside its axis, the
// page x where that title stands when it keeps its distance from the plot
// area's left edge and that edge sits at the start of the member's placed x
// span: (cell index, x), in the members' order.
std::vector<std::pair<std::size_t, double>> title_positions(std::span<const std::size_t> members,
                                                            const std::vector<Drawn>& drawings,
                                                            const std::vector<layout::Span>& x_spans);

// --- Sharing and alignment ----------------------------------------------------

// What sharing hands every cell: its fit and its plot copy, into which the
// shared limits are written.
struct Shared {
  std::vector<layout::Fit> fits;
  std::vector<ir::PlotSpec> plots;
};

// Makes the cells that map one column on an axis agree: one category order
// (or a Warning, appended to `out`, when their categories differ), one
// numeric range written as limits where none are stated, and, where their
// plot areas overlap by 24 px or more, one plot-area extent with only the
// outermost cells labelling the axis.
Shared share(const std::vector<Cell>& cells, const std::vector<Drawn>& drawings, findings::Diagnostics& out);

// Levels the plot-area edges of cells whose rectangles start or end on one
// line, and puts the rotated y titles of one column on one vertical line.
void align(const std::vector<Cell>& cells, const std::vector<Drawn>& drawings, std::vector<layout::Fit>& fits);

struct PageResult {
  std::string svg;
  findings::Diagnostics diagnostics;
};

// Draws a page figure into one page document: every cell is measured to
// learn its axes, measured again when it hides a shared axis, and drawn once,
// with what it shares. Each cell's tables are worked out once for all three,
// unless the page writes a shared range into its limits: its tables are then
// made again within that range before it is drawn, from its rows as they
// were sorted into its panels and frames the first time. The diagnostics are
// the sharing Warnings, then the final drawings' diagnostics in cell order.
// Never fails. With `stop_without_room` (a caller that draws nothing when a
// finding is an Error), a cell whose layout leaves a panel no room ends the
// writing: the findings are the same, and the document is empty.
PageResult render(const ir::Figure& page, const data::Tables& tables, work::Meter* meter = nullptr,
                  bool stop_without_room = false);

}  // namespace kiv::render::page
