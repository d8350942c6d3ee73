/*
 * Turns the rows of a 3-D panel into SVG text for shaded prisms and lines. Cell edges start in
 * data units, are ordered from far to near by the depth of their centres, and have to become
 * unit-cube coordinates before a prism is projected. SVG has no depth test, so later elements
 * cover earlier ones: the order of cells, and of faces within one prism, decides what hides what.
 * No state is kept between calls, and output is only appended to the caller's string.
 */
#include "render/marks/solid.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>

#include "render/palette.h"
#include "values/num.h"

namespace kiv::render::marks {

namespace solid {
namespace {

// Corners of a prism as (x index, y index, z index) into ({x0, x1}, {y0, y1},
// {zlo, zhi}).
constexpr std::array<std::array<int, 3>, 8> kCorners{{
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};

struct Face {
  // Indexes into kCorners, listed around the face. Their direction decides visibility in
  // write_solid, so reversing a list would show that face from its inner side.
  std::array<int, 4> corners;
  double shade;
};

// Top, bottom, the sides at y0 and y1, the sides at x0 and x1: lit from
// above, the x sides less darkened than the y sides.
constexpr std::array<Face, 6> kFaces{{{{4, 5, 6, 7}, 0.0},
                                     {{0, 3, 2, 1}, 0.34},
                                     {{0, 1, 5, 4}, 0.3},
                                     {{3, 7, 6, 2}, 0.3},
                                     {{0, 4, 7, 3}, 0.18},
                                     {{1, 2, 6, 5}, 0.18}}};

// The depth of a centred cube point (each coordinate -0.5 .. 0.5).
double centred_depth(const project::Scene& s, double x, double y, double z) {
  // Negated so that a larger result is farther away. With sin_tilt 1 and cos_tilt 0, a point at z
  // 0.5 gets -0.5 and one at z -0.5 gets 0.5, so the lower point is drawn first.
  return -(x * s.cos_turn * s.cos_tilt + y * s.sin_turn * s.cos_tilt + z * s.sin_tilt);
}

}  // namespace
}  // namespace solid

double cube_fraction(double v, std::pair<double, double> range) {
  const double span = range.second - range.first;
  // Not clamped: 25 on the range 10 to 20 gives 1.5.
  return std::fabs(span) < 1e-12 ? 0.5 : (v - range.first) / span;
}

double base_fraction(std::pair<double, double> z_range) {
  const auto [lo, hi] = z_range;
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) return std::numeric_limits<double>::quiet_NaN();
  if (std::fabs(hi - lo) < 1e-12) return 0.5;
  // A range of -5 to 15 gives 0.25; 10 to 20 clamps zero to 10 and gives 0; -20 to -10 clamps it
  // to -10 and gives 1.
  const double zero = std::min(std::max(0.0, lo), hi);
  return (zero - lo) / (hi - lo);
}

std::optional<CellEdges> cell_edges(const data::DataFrame& table, std::string_view lower_column,
                                    std::string_view upper_column, std::string_view field,
                                    const std::vector<std::string>* slots, double width) {
  const auto* lower = table.float_col(lower_column);
  const auto* upper = table.float_col(upper_column);
  // Both columns are needed; one alone is ignored and the edges come from the field instead.
  if (lower && upper) return CellEdges{*lower, *upper};
  const auto pos = positions(table, field, slots);
  if (!pos) return std::nullopt;
  const auto values = pos->values();
  CellEdges cells;
  cells.lower.reserve(values.size());
  cells.upper.reserve(values.size());
  for (const double v : values) {
    // Slot 2 with width 0.8 spans 1.6 to 2.4.
    cells.lower.push_back(v - width / 2);
    cells.upper.push_back(v + width / 2);
  }
  return cells;
}

std::vector<std::size_t> floor_order(std::size_t count, const CellEdges& x_cells, const CellEdges& y_cells,
                                     std::pair<double, double> x_range, std::pair<double, double> y_range,
                                     double floor_height, const project::Scene& scene, work::Meter* meter) {
  // Keeps every index inside both edge lists, so the returned order can be shorter than the count
  // asked for.
  count = std::min({count, x_cells.size(), y_cells.size()});
  const auto centred = [](double a, double b, std::pair<double, double> range) {
    const double span = range.second - range.first;
    // A cell from 2 to 4 on the range 0 to 10 has its centre at 0.3, so -0.2 once centred. A
    // degenerate range puts the cell in the middle, matching the 0.5 of cube_fraction.
    return std::fabs(span) < 1e-12 ? 0.0 : ((a + b) / 2 - range.first) / span - 0.5;
  };
  std::vector<double> depth(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double d = solid::centred_depth(scene, centred(x_cells.lower[i], x_cells.upper[i], x_range),
                                          centred(y_cells.lower[i], y_cells.upper[i], y_range), floor_height - 0.5);
    // A cell that cannot be placed sorts last; the comparison stays a strict
    // weak order.
    depth[i] = std::isnan(d) ? -std::numeric_limits<double>::infinity() : d;
  }
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  work::charge(meter, work::Kind::SortSteps, work::sort_steps(count));
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return depth[a] > depth[b]; });
  return order;
}

void write_solid(std::string& out, const project::Scene& scene, std::string_view color, double x0, double x1,
                 double y0, double y1, double first_height, double second_height, double opacity) {
  using namespace solid;
  // The z index 1 in kCorners must be the upper height, or the winding of every face would flip.
  // The x and y pairs are not reordered here, so the caller passes the low edge first.
  const double zlo = std::min(first_height, second_height);
  const double zhi = std::max(first_height, second_height);
  for (const double v : {x0, x1, y0, y1, zlo, zhi, opacity})
    if (!std::isfinite(v)) return;
  if (std::fabs(zhi - zlo) < 1e-9) return;
  const std::array<double, 2> xs{x0, x1};
  const std::array<double, 2> ys{y0, y1};
  const std::array<double, 2> zs{zlo, zhi};
  std::array<project::Screen, 8> at;
  for (std::size_t k = 0; k < at.size(); ++k) {
    const auto& c = kCorners[k];
    at[k] = scene.project(xs[c[0]], ys[c[1]], zs[c[2]]);
    // Leaves before anything is appended, so a prism is never half written.
    if (!std::isfinite(at[k].x) || !std::isfinite(at[k].y)) return;
  }

  // A face is seen from its outer side when its corners wind with a negative
  // signed area on screen.
  std::array<std::size_t, 6> seen{};
  // Indexed by face number, whereas seen is filled from the front with the faces that are kept.
  std::array<double, 6> depth{};
  std::size_t count = 0;
  for (std::size_t f = 0; f < kFaces.size(); ++f) {
    const auto& c = kFaces[f].corners;
    double area = 0.0;
    double sum = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
      const project::Screen& p = at[c[k]];
      const project::Screen& q = at[c[(k + 1) % 4]];
      // Shoelace sum, twice the signed area. Corners (0,0), (0,1), (1,1), (1,0) give -2, so that
      // face is seen.
      area += p.x * q.y - q.x * p.y;
      sum += p.depth;
    }
    // Written as a negation so that a NaN area is skipped too, along with faces seen edge-on,
    // whose area is 0.
    if (!(area < 0.0)) continue;
    seen[count] = f;
    depth[f] = std::isnan(sum) ? -std::numeric_limits<double>::infinity() : sum / 4;
    ++count;
  }
  // Only the first count entries are sorted; the rest are unused zeros that would otherwise read
  // as face 0.
  std::stable_sort(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(count),
                   [&](std::size_t a, std::size_t b) { return depth[a] > depth[b]; });

  auto it = std::back_inserter(out);
  for (std::size_t s = 0; s < count; ++s) {
    const Face& face = kFaces[seen[s]];
    const std::string fill = palette::shade(color, face.shade);
    out += "    <path d=\"";
    for (std::size_t k = 0; k < 4; ++k) {
      const project::Screen& p = at[face.corners[k]];
      fmt::format_to(it, FMT_COMPILE("{}{}{},{}"), k == 0 ? "" : " ", k == 0 ? 'M' : 'L', num::Fixed{p.x, 2},
                     num::Fixed{p.y, 2});
    }
    fmt::format_to(it, FMT_COMPILE(" Z\" fill=\"{}\" fill-opacity=\"{}\" stroke=\"{}\" stroke-width=\"0.5\"/>\n"), fill,
                   num::Fixed{opacity, 3}, fill);
  }
}

std::string_view category_color(const data::Texts* column, std::size_t row, const Paint& paint,
                                std::string_view fallback) {
  if (!column || !paint.colors || paint.colors->empty()) return fallback;
  const std::string_view category = row < column->size() ? (*column)[row] : std::string_view();
  const auto found = paint.colors->find(category);
  // The result borrows from the colour map or from the fallback, so it must not outlive them.
  return found == paint.colors->end() ? fallback : std::string_view(found->second);
}

void append_line_start(std::string& out, const project::Screen& a, const project::Screen& b) {
  // The element is left open without a trailing space, so the next attribute has to bring its own
  // leading space.
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("    <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\""),
                 num::Fixed{a.x, 2}, num::Fixed{a.y, 2}, num::Fixed{b.x, 2}, num::Fixed{b.y, 2});
}

}  // namespace kiv::render::marks
