#pragma once
// The start of every document, a plot's or a page's: the plot's accessible
// name, the root element and the page background.
#include <optional>
#include <string>
#include <string_view>

#include "ir/plot.h"
#include "render/plan/cell.h"

namespace kiv::render::svg {

// The document's accessible name, from the scope-resolved plot: the title
// when it is not blank; else the layers' marks and transforms, the axis
// names and the colour field, e.g. "Points and lines derived by smooth, x is
// gdp, y is Life expectancy, color by continent"; "A plot" when nothing is
// left.
std::string accessible_name(const ir::PlotSpec& plot);

// The roles of a root element: one plot's picture, or a page of plots.
inline constexpr std::string_view kPlotRole = "img";
inline constexpr std::string_view kPageRole = "group";

// Appends the root start tag: its position when it is nested in a page (two
// decimals), the drawing's size, the role and the escaped label.
void write_root(std::string& out, double width, double height, std::string_view role, std::string_view label,
                const std::optional<plan::Position>& at = std::nullopt);

// Whether the page background is painted under a drawing with this theme:
// unless its background paints nothing.
bool paints_background(const ir::ThemeSpec& resolved_theme);

// Appends the white page background.
void write_page_background(std::string& out, double width, double height);

}  // namespace kiv::render::svg
