#pragma once
// The interval mark: a stroke between the two measure values of a pair of
// rows at one place, a short cap across each end and, where the table has a
// "center" column, a dot at the interval's centre. The plane writer lives
// here; the style, colour and element forms are shared with the 3-D form.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/marks/shared.h"
#include "render/polar.h"

namespace kiv::render::marks::interval {

// What an interval layer's style decides, in every space.
struct IntervalStyle {
  std::optional<std::string> color;  // escaped; wins over every mapped colour
  double width = 1.5;
  double opacity = 1.0;
  std::string_view dash = "";  // the fixed dash attribute text; never a null view
  bool caps = true;
  bool center = true;  // dots wherever the table has a "center" column
};

IntervalStyle interval_style(const ir::Layer& layer);

// The text column bound to `color`, when the table has one.
const data::Texts* color_column(const ir::Layer& layer, const data::DataFrame& table);

// The colour of the pair whose first row is r: the style's colour, else the
// colour map's colour of the row's category, else the default colour.
std::string_view pair_color(const IntervalStyle& style, const data::Texts* colors, const Paint& paint,
                            std::size_t r);

// The element forms, each one line indented by four spaces. A stroke or cap
// whose coordinates are not all finite is left out.
void write_stroke_line(std::string& out, double x1, double y1, double x2, double y2, std::string_view color,
                       const IntervalStyle& style, std::string_view dash);
void write_cap_line(std::string& out, double x1, double y1, double x2, double y2, std::string_view color,
                    const IntervalStyle& style);
void write_stroke_path(std::string& out, std::string_view d, std::string_view color, const IntervalStyle& style,
                       std::string_view dash);
void write_cap_path(std::string& out, std::string_view d, std::string_view color, const IntervalStyle& style);
void write_center_dot(std::string& out, double cx, double cy, double radius, std::string_view color,
                      const IntervalStyle& style);

// Appends the path of a polar segment from (angle fraction a0, radius
// fraction f0) to (a1, f1): a move to the first point, then an arc along the
// first radius to the second angle when the angles differ, else a line.
void polar_segment(std::string& path, const polar::Polar& frame, double a0, double f0, double a1, double f1);

// Whether a path text is free of numbers that are not finite.
bool finite_path(std::string_view d);

// Writes the layer's clip group and its intervals in a flat or polar panel;
// nothing at all when the band or the measure has no positions or fewer
// than two rows remain. Upright intervals stand on x; with the panel drawn
// sideways they lie along x at their places on y.
void write_interval(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                    const Panel& panel, std::string_view x_field, std::string_view y_field, double point_radius,
                    const Paint& paint);

}  // namespace kiv::render::marks::interval
