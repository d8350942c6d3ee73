#pragma once
// What the mark writers of a 3-D panel share: the panel as they read it, the
// extent of every row's cell along one axis, the painter's order of cells
// standing on a common floor, and one shaded rectangular prism with its hidden
// faces left out. Every point is a unit-cube point projected through the
// panel's scene.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/frame.h"
#include "render/marks/shared.h"
#include "render/project.h"
#include "work/meter.h"

namespace kiv::render::marks {

// One 3-D panel as the space mark loop hands it to a writer. Everything is
// borrowed from the drawing.
struct SpacePanel {
  std::string_view x_field;
  std::string_view y_field;
  std::string_view z_field;
  // The axes' categories in slot order; none for a numeric axis.
  const std::vector<std::string>* x_slots = nullptr;
  const std::vector<std::string>* y_slots = nullptr;
  // The axes' ranges, low <= high when the drawing could settle them.
  std::pair<double, double> x_range{0.0, 1.0};
  std::pair<double, double> y_range{0.0, 1.0};
  std::pair<double, double> z_range{0.0, 1.0};
  // Where 0 stands in the z range as a fraction of it (the floor of bars);
  // NaN when the z range cannot place it.
  double base = 0.0;
  const project::Scene* scene = nullptr;
  std::string_view clip_id;
  // The request's meter, charged with the searches and sorts a writer runs
  // over the layer's rows; none counts nothing.
  work::Meter* meter = nullptr;
};

// The fraction of a value along a range: (v - lo) / (hi - lo), 0.5 on a range
// narrower than 1e-12.
double cube_fraction(double v, std::pair<double, double> range);

// Where 0 stands in a z range: 0 clamped into it, as a fraction of it; 0.5
// on a range narrower than 1e-12; NaN when the range has an end that is not a
// finite number or its ends are out of order.
double base_fraction(std::pair<double, double> z_range);

// The lower and upper edge of every row's cell along one axis, in data units.
struct CellEdges {
  std::vector<double> lower;
  std::vector<double> upper;
  std::size_t size() const { return std::min(lower.size(), upper.size()); }
};

// The computed cell columns when the table holds both as number columns;
// otherwise each row's position on the field (a number, or a slot index among
// `slots`) widened by `width` centred on it. None when the field gives no
// positions.
std::optional<CellEdges> cell_edges(const data::DataFrame& table, std::string_view lower_column,
                                    std::string_view upper_column, std::string_view field,
                                    const std::vector<std::string>* slots, double width);

// The cells 0 .. count-1 in drawing order: the depth of each cell's centre at
// the floor height (a unit-cube z), farthest first; ties keep index order. A
// cell whose depth is not a number comes last. The sort is charged to
// `meter`.
std::vector<std::size_t> floor_order(std::size_t count, const CellEdges& x_cells, const CellEdges& y_cells,
                                     std::pair<double, double> x_range, std::pair<double, double> y_range,
                                     double floor_height, const project::Scene& scene, work::Meter* meter = nullptr);

// Appends the visible faces of the prism between the unit-cube boxes
// [x0, x1] × [y0, y1] and the two heights (either order), farthest first,
// each shaded from `color`. Nothing for a coordinate that is not finite or a
// prism without height.
void write_solid(std::string& out, const project::Scene& scene, std::string_view color, double x0, double x1,
                 double y0, double y1, double first_height, double second_height, double opacity);

// The colour of a row's category through the plot's colour map; `fallback`
// when there is no column, no map or the category is not in it.
std::string_view category_color(const data::Texts* column, std::size_t row, const Paint& paint,
                                std::string_view fallback);

// Appends "    <line x1=… y1=… x2=… y2=…" for the two screen points (two
// decimals); the caller writes the attributes that follow.
void append_line_start(std::string& out, const project::Screen& a, const project::Screen& b);

}  // namespace kiv::render::marks
