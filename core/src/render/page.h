#pragma once
// Page composition: a page's arrangement tree becomes leaf rectangles, every
// plot is drawn in its cell, and the cells' documents are nested in one page
// document.
#include <string>
#include <vector>

#include "data/frame.h"
#include "ir/figure.h"
#include "legality/diagnostic.h"
#include "render/drawn.h"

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

struct PageResult {
  std::string svg;
  legality::Diagnostics diagnostics;
};

// Draws a page figure into one page document with the diagnostics of the
// cells' drawings, in cell order. Never fails.
PageResult render(const ir::Figure& page, const data::Tables& tables);

}  // namespace kiv::render::page
