#pragma once
// Where the plot areas of one plot lie inside its cell, and what page
// composition hands a cell to share with the other cells of its page.
#include <optional>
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

}  // namespace kiv::render::layout
