#pragma once
// The root of the figure model: one plot, or a page that composes figures
// beside or below one another. The JSON form carries no tag: a figure is
// told apart by its shape, page first.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "ir/plot.h"
#include "ir/read.h"
#include "ir/theme.h"

namespace kiv::ir {

// How a page's cells stand: side by side across its width, or one under
// another down its height, in cell order.
enum class Arrange : std::uint8_t { Beside, Below };
inline constexpr std::array<std::string_view, 2> kArrangeNames = {"beside", "below"};

// The one failure of a figure that cannot be read, wherever the fault lies.
inline constexpr std::string_view kFigureMismatch = "data did not match any variant of untagged enum Figure";

struct Figure;

struct PageSpec {
  Arrange arrange = Arrange::Beside;
  std::vector<Figure> cells;  // each a plot or a page, to any depth
  ThemeSpec theme;            // its width and height fix the page's size

  bool operator==(const PageSpec&) const;
};

struct Figure {
  using Page = PageSpec;
  using Plot = PlotSpec;
  std::variant<Page, Plot> value;

  const Page* page() const { return std::get_if<Page>(&value); }
  const Plot* plot() const { return std::get_if<Plot>(&value); }

  // Every plot in cell order, nested pages flattened depth first.
  std::vector<std::reference_wrapper<const PlotSpec>> plots() const;
  // The figure's width (`width` true) or height in px, if it has one: a plot
  // answers from its resolved theme; a page from its own theme, else from its
  // cells: along the arrangement their sum with a 20 px gap between
  // neighbours (none if any cell has none; 0 for no cells), across it the
  // largest answer among them.
  std::optional<double> ask(bool width) const;

  bool operator==(const Figure&) const = default;
};

// The gap between neighbouring cells of a page, in px.
inline constexpr double kCellGap = 20.0;

}  // namespace kiv::ir

namespace kiv::ir::read {
template <>
struct Reader<ir::Arrange> {
  static ir::Arrange read(const Value& v);
};
template <>
struct Reader<ir::PageSpec> {
  static ir::PageSpec read(const Value& v);
};
// Tries the page, then the plot; any failure at any depth becomes the one
// figure failure (kFigureMismatch).
template <>
struct Reader<ir::Figure> {
  static ir::Figure read(const Value& v);
};
}  // namespace kiv::ir::read
