#pragma once
// The ceilings on the sizes a request controls. Each is checked before any
// work that grows with it starts; a request past one is an input failure,
// refused with one message (exit 1), and nothing is drawn.
#include <cstddef>
#include <optional>
#include <string>

#include "ir/figure.h"

namespace kiv::plot {

// A plot's or a page's width and height, in px: more than 0, at most this.
inline constexpr double kLargestSize = 100000.0;
// Layers in one plot.
inline constexpr std::size_t kMostLayers = 1000;
// Cells of a page, counted over every nested page (each nested page and
// each plot is one cell).
inline constexpr std::size_t kMostCells = 400;
// The GIF's pixel scale.
inline constexpr double kLargestGifScale = 10.0;
// Pixels of one rasterised GIF frame (its width times its height at the
// scale).
inline constexpr double kMostGifPixels = 25000000.0;

// The message for the first ceiling the figure passes: a plot or page size
// (as written, and the page's size worked out from its cells), the layers of
// a plot, the cells of a page.
std::optional<std::string> past_ceiling(const ir::Figure& figure);

// The message when the scale, or the frame of the figure rasterised at it,
// passes its ceiling. The figure is assumed within `past_ceiling`.
std::optional<std::string> gif_past_ceiling(const ir::Figure& figure, double scale);

}  // namespace kiv::plot
