#pragma once
// Where the plot areas of one plot lie inside its cell, and what page
// composition hands a cell to share with the other cells of its page.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kiv::render::layout {

using Span = std::pair<double, double>;

// What page composition asks of one cell. Every field at its default for a
// single figure and for animation frames.
struct Fit {
  std::optional<Span> x_span;    // plot-area left and right, cell pixels
  std::optional<Span> y_span;    // plot-area top and bottom
  std::optional<Span> x_domain;  // domain shared along x
  std::optional<Span> y_domain;
  std::optional<double> y_title_x;  // where the rotated y title stands
  std::optional<std::vector<std::string>> x_categories;
  std::optional<std::vector<std::string>> y_categories;
  bool show_x_axis = true;
  bool show_y_axis = true;
  bool x_domain_stated = false;  // x limits were written by the page, not the user
  bool y_domain_stated = false;

  bool operator==(const Fit&) const = default;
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
