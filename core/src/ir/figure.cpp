/*
 * Walks the tree of pages and plots to list its plots and work out its size, and reads that tree
 * from JSON. Recursion ends at plots, while a page passes the question on to its cells. Reading a
 * page's cells leads back to the figure reader, which is how pages nest.
 */
#include "ir/figure.h"

#include <algorithm>
#include <string>

namespace kiv::ir {

// Defined here because comparing `cells` needs the complete Figure, which the header declares
// after PageSpec. A new PageSpec field must be added by hand.
bool PageSpec::operator==(const PageSpec& other) const {
  return arrange == other.arrange && cells == other.cells && theme == other.theme;
}

namespace figure {
namespace {

void collect_plots(const Figure& figure, std::vector<std::reference_wrapper<const PlotSpec>>& out) {
  if (const PlotSpec* plot = figure.plot()) {
    out.emplace_back(*plot);
    return;
  }
  for (const Figure& cell : figure.page()->cells) collect_plots(cell, out);
}

}  // namespace
}  // namespace figure

std::vector<std::reference_wrapper<const PlotSpec>> Figure::plots() const {
  using namespace figure;
  // The references point into this figure, so the list must not outlive it.
  std::vector<std::reference_wrapper<const PlotSpec>> out;
  collect_plots(*this, out);
  return out;
}

std::optional<double> Figure::ask(bool width) const {
  if (const PlotSpec* p = plot()) {
    ThemeSpec theme = p->theme.resolved();
    return width ? theme.width : theme.height;
  }
  const PageSpec& page = *this->page();
  const std::optional<double>& own = width ? page.theme.width : page.theme.height;
  if (own) return own;
  // True for Beside when asking the width and for Below when asking the height.
  bool along = (page.arrange == Arrange::Beside) == width;
  if (along) {
    double sum = 0.0;
    for (const Figure& cell : page.cells) {
      std::optional<double> size = cell.ask(width);
      if (!size) return std::nullopt;
      sum += *size;
    }
    // Without the guard, size() - 1 would wrap around for an empty page. Cells of 100, 200 and 300
    // px give 600 + 2 * 20 = 640.
    if (!page.cells.empty()) sum += kCellGap * static_cast<double>(page.cells.size() - 1);
    return sum;
  }
  std::optional<double> largest;
  for (const Figure& cell : page.cells) {
    std::optional<double> size = cell.ask(width);
    // Across the arrangement a cell without a size is skipped, so 100, none and 250 give 250.
    if (size && (!largest || *size > *largest)) largest = size;
  }
  return largest;
}

}  // namespace kiv::ir

namespace kiv::ir::read {

ir::Arrange Reader<ir::Arrange>::read(const Value& v) { return unit_enum<ir::Arrange>(v, ir::kArrangeNames); }

ir::PageSpec Reader<ir::PageSpec>::read(const Value& v) {
  using P = ir::PageSpec;
  return record<P>(v, "PageSpec", required("arrange", &P::arrange), required("cells", &P::cells),
                   defaulted("theme", &P::theme));
}

ir::Figure Reader<ir::Figure>::read(const Value& v) {
  // A Failure from any depth of the page is dropped and the same value is tried as a plot; other
  // exceptions pass through.
  try {
    return {value<ir::PageSpec>(v)};
  } catch (const Failure&) {
  }
  try {
    return {value<ir::PlotSpec>(v)};
  } catch (const Failure&) {
  }
  fail(std::string(ir::kFigureMismatch));
}

}  // namespace kiv::ir::read
