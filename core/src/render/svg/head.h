#pragma once
// The start of every plot document: its accessible name, the root element
// and the page background.
#include <string>

#include "ir/plot.h"

namespace kiv::render::svg {

// The document's accessible name, from the scope-resolved plot: the title
// when it is not blank; else the layers' marks and transforms, the axis
// names and the colour field, e.g. "Points and lines derived by smooth, x is
// gdp, y is Life expectancy, color by continent"; "A plot" when nothing is
// left.
std::string accessible_name(const ir::PlotSpec& plot);

// Appends the root start tag with the drawing's size and escaped name.
void write_root(std::string& out, double width, double height, const std::string& name);

// Appends the white page background unless the theme's background paints
// nothing.
void write_page_background(std::string& out, const ir::ThemeSpec& resolved_theme, double width, double height);

}  // namespace kiv::render::svg
