/*
 * Turns a height field into shaded quadrilaterals and paints them as SVG paths, farthest first.
 * `write_surface` reads the style and channel columns, then picks one of two builders: tiles and
 * walls when the table has all four cell-extent columns, otherwise grid squares. Both builders
 * append to one `Build`, whose panel supplies the ranges and the projection, and `paint_faces`
 * sorts the finished list and writes it. Faces hold row indices rather than colours, so colour and
 * opacity are looked up only while painting. The style borrows columns from the table and colours
 * from the paint, so both must outlive the call.
 */
#include "render/marks/surface.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>

#include "data/lattice.h"
#include "work/meter.h"
#include "render/text.h"
#include "transform/cells.h"
#include "values/num.h"

namespace kiv::render::marks::surface {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The faces of one layer being built, with the panel they are placed in.
struct Build {
  // Held by reference, so the panel must outlive the build; its scene must be non-null, because
  // the methods below dereference it unchecked.
  const SpacePanel& panel;
  std::vector<Face> faces;

  // The projection of a data point; none when a coordinate does not
  // normalise to a finite fraction.
  std::optional<project::Screen> place(double x, double y, double z) const {
    const double tx = cube_fraction(x, panel.x_range);
    const double ty = cube_fraction(y, panel.y_range);
    const double tz = cube_fraction(z, panel.z_range);
    if (!std::isfinite(tx) || !std::isfinite(ty) || !std::isfinite(tz)) return std::nullopt;
    const project::Screen s = panel.scene->project(tx, ty, tz);
    // Checked again after projecting, so that only finite coordinates reach the path text.
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return std::nullopt;
    return s;
  }

  // The depth of a data point (x, y) at the floor, a unit-cube height.
  double floor_depth(double x, double y, double floor) const {
    // `floor` is already a fraction and skips `cube_fraction`. Nothing is checked here: a NaN
    // depth is turned away by `add`.
    return panel.scene->project(cube_fraction(x, panel.x_range), cube_fraction(y, panel.y_range), floor).depth;
  }

  // Adds a face of one row when its four corners can be placed and its depth
  // is a number.
  void add(const std::array<std::array<double, 3>, 4>& corners, double depth, std::size_t row, double shade) {
    if (std::isnan(depth)) return;
    Face face;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto s = place(corners[k][0], corners[k][1], corners[k][2]);
      // One corner without a place drops the whole face; nothing has been appended yet, so no
      // partial face is left behind.
      if (!s) return;
      face.corners[k] = *s;
    }
    face.rows[0] = row;
    face.row_count = 1;
    face.depth = depth;
    face.row = row;
    face.shade = shade;
    faces.push_back(face);
  }
};

// Tiles at their heights over the computed cells, then the walls between
// neighbouring cells of different heights.
void binned_faces(Build& b, const std::vector<double>& z, const std::vector<double>& x0s,
                  const std::vector<double>& x1s, const std::vector<double>& y0s, const std::vector<double>& y1s) {
  const double floor = base_fraction(b.panel.z_range);
  // The shortest column sets the count, so every index below n is valid in all five.
  const std::size_t n = std::min({z.size(), x0s.size(), x1s.size(), y0s.size(), y1s.size()});
  // Room for one tile and up to two walls per cell.
  b.faces.reserve(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    const double x0 = x0s[i], x1 = x1s[i], y0 = y0s[i], y1 = y1s[i], h = z[i];
    // The depth is taken at the cell's centre on the floor, not at its height, so tiles sort by
    // where they stand and a tall one does not jump the order. A cell spanning x 0 to 2 and y 4 to
    // 6 is measured at (1, 5).
    b.add({{{x0, y0, h}, {x1, y0, h}, {x1, y1, h}, {x0, y1, h}}}, b.floor_depth((x0 + x1) / 2, (y0 + y1) / 2, floor), i,
          0.0);
  }
  work::charge(b.panel.meter, work::Kind::SortSteps, lattice_steps(n));
  const auto grid = data::Lattice::of(std::span<const double>(x0s.data(), n), std::span<const double>(y0s.data(), n));
  // Without a grid no neighbours are known; the tiles already added stay and are painted without
  // walls.
  if (!grid) return;
  for (const data::Lattice::Cell& cell : grid->cells) {
    const std::size_t a = cell.row;
    if (a >= n) continue;
    const double x0 = x0s[a], x1 = x1s[a], y0 = y0s[a], y1 = y1s[a];
    // Each cell looks only to its next neighbour along x and along y, so a shared edge is visited
    // from one side and gets one wall, not two.
    for (const bool right : {true, false}) {
      const auto other = right ? grid->at(cell.i + 1, cell.j) : grid->at(cell.i, cell.j + 1);
      if (!other || *other >= n) continue;
      const double za = z[a];
      const double zb = z[*other];
      double lo = std::min(za, zb);
      double hi = std::max(za, zb);
      // A missing height takes the other cell's value, which makes the wall's height zero; if both
      // are missing, the difference stays NaN. The test below skips either case, as it does
      // infinite heights.
      if (std::isnan(za)) lo = hi = zb;
      if (std::isnan(zb)) lo = hi = za;
      if (!std::isfinite(hi - lo) || hi - lo < 1e-12) continue;
      // The taller cell's row colours the wall: heights 2 and 5 give a wall from 2 to 5 in the
      // colour of the cell at 5.
      const std::size_t owner = za >= zb ? a : *other;
      if (right)
        b.add({{{x1, y0, lo}, {x1, y1, lo}, {x1, y1, hi}, {x1, y0, hi}}}, b.floor_depth(x1, (y0 + y1) / 2, floor), owner,
              0.3);
      else
        b.add({{{x0, y1, lo}, {x1, y1, lo}, {x1, y1, hi}, {x0, y1, hi}}}, b.floor_depth((x0 + x1) / 2, y1, floor), owner,
              0.3);
    }
  }
}

// One face per complete grid square, shaded by its slope; false when x or y
// is no number column or the rows give no grid.
bool grid_faces(Build& b, const data::DataFrame& table, const std::vector<double>& z) {
  const auto* xs = table.float_col(b.panel.x_field);
  const auto* ys = table.float_col(b.panel.y_field);
  if (!xs || !ys) return false;
  work::charge(b.panel.meter, work::Kind::SortSteps, lattice_steps(std::min(xs->size(), ys->size())));
  const auto grid = data::Lattice::of(*xs, *ys);
  if (!grid) return false;
  const auto squares = grid->faces();
  b.faces.reserve(squares.size());
  for (const auto& rows : squares) {
    Face face;
    std::array<std::array<double, 3>, 4> unit{};
    bool placed = true;
    double depth = 0.0;
    for (std::size_t k = 0; k < 4 && placed; ++k) {
      const std::size_t r = rows[k];
      const double x = value_at(*xs, r), y = value_at(*ys, r), h = value_at(z, r);
      // The slope is measured in cube fractions, so it does not depend on the units of the three
      // axes.
      unit[k] = {cube_fraction(x, b.panel.x_range), cube_fraction(y, b.panel.y_range), cube_fraction(h, b.panel.z_range)};
      const auto s = b.place(x, y, h);
      placed = s.has_value();
      if (placed) {
        face.corners[k] = *s;
        depth += s->depth;
      }
    }
    // A square with an unplaceable corner leaves a hole; its `unit` and `depth` may be only partly
    // filled by then.
    if (!placed) continue;
    // The slope: the angle between the square's normal and the vertical.
    const std::array<double, 3> d0{unit[2][0] - unit[0][0], unit[2][1] - unit[0][1], unit[2][2] - unit[0][2]};
    const std::array<double, 3> d1{unit[3][0] - unit[1][0], unit[3][1] - unit[1][1], unit[3][2] - unit[1][2]};
    // The cross product of the two diagonals gives a normal even when the four corners do not lie
    // in one plane.
    const double nx = d0[1] * d1[2] - d0[2] * d1[1];
    const double ny = d0[2] * d1[0] - d0[0] * d1[2];
    const double nz = d0[0] * d1[1] - d0[1] * d1[0];
    const double norm2 = nx * nx + ny * ny + nz * nz;
    // A level square gets 0 and a vertical one 0.3. Rising by 1 over a run of 1 gives a normal of
    // (-2, 0, 2), so the shade is 0.3 * (1 - 0.707), about 0.088. A square with no area has no
    // normal and stays unshaded.
    face.shade = norm2 > 0 ? 0.3 * (1.0 - std::fabs(nz) / std::sqrt(norm2)) : 0.0;
    face.rows = rows;
    face.row_count = 4;
    face.depth = depth / 4;
    // A category cannot be averaged, so the first corner's row decides it; number channels use all
    // four rows.
    face.row = rows[0];
    b.faces.push_back(face);
  }
  return true;
}

}  // namespace

double lattice_steps(std::size_t n) { return 7.0 * work::sort_steps(n); }

double face_value(const Face& face, const std::vector<double>& numbers) {
  // A single row's value is returned as it is, even when not finite; only the mean filters.
  // Corners 1, NaN, 3 and 5 give 9 / 3 = 3.
  if (face.row_count <= 1) return value_at(numbers, face.rows[0]);
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t k = 0; k < face.row_count && k < face.rows.size(); ++k) {
    const double v = value_at(numbers, face.rows[k]);
    if (!std::isfinite(v)) continue;
    sum += v;
    ++count;
  }
  return count == 0 ? kNaN : sum / static_cast<double>(count);
}

void paint_faces(std::string& out, std::span<const Face> faces, std::string_view clip_id, const FaceStyle& style) {
  std::vector<std::size_t> order(faces.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // A depth that is no number sorts last, keeping the order strict.
  const auto key = [&](std::size_t i) {
    return std::isnan(faces[i].depth) ? -std::numeric_limits<double>::infinity() : faces[i].depth;
  };
  // Stability matters for ties: `binned_faces` lists its tiles before its walls, so a wall is
  // painted over a tile of equal depth.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) > key(b); });

  auto it = std::back_inserter(out);
  fmt::format_to(it, "  <g clip-path=\"url(#{})\">\n", clip_id);
  std::string base;
  for (const std::size_t i : order) {
    const Face& face = faces[i];
    // Text takes precedence over numbers, and a category without an entry in the map keeps the
    // base colour.
    if (style.color_texts) {
      const std::string_view category =
          face.row < style.color_texts->size() ? (*style.color_texts)[face.row] : std::string_view();
      base = style.base_color;
      if (style.colors) {
        const auto found = style.colors->find(category);
        if (found != style.colors->end()) base = found->second;
      }
    } else if (style.color_numbers) {
      base = palette::ramp_at(style.ramp, scale_fraction(style.color_scale, face_value(face, *style.color_numbers)));
    } else {
      base = style.base_color;
    }
    const double opacity = style.opacity_numbers
                               ? mapped_opacity(scale_fraction(style.opacity_scale, face_value(face, *style.opacity_numbers)))
                               : style.opacity;
    // Shading comes after the colour is chosen, so slopes and walls darken mapped and fixed
    // colours alike.
    const std::string fill = palette::shade(base, face.shade);
    out += "    <path d=\"";
    for (std::size_t k = 0; k < 4; ++k)
      fmt::format_to(it, FMT_COMPILE("{}{}{},{}"), k == 0 ? "" : " ", k == 0 ? 'M' : 'L',
                     num::Fixed{face.corners[k].x, 2}, num::Fixed{face.corners[k].y, 2});
    // Without a border colour the outline repeats the face's own shaded fill.
    fmt::format_to(it, FMT_COMPILE(" Z\" fill=\"{}\" fill-opacity=\"{}\" stroke=\"{}\" stroke-width=\"{}\"/>\n"), fill,
                   num::Fixed{opacity, 3}, style.stroke ? std::string_view(*style.stroke) : std::string_view(fill),
                   num::Shortest{style.stroke_width});
  }
  out += "  </g>\n";
}

void write_surface(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                   const SpacePanel& panel, const Paint& paint) {
  if (table.columns.empty() || !panel.scene) return;
  const auto* z = table.float_col(panel.z_field);
  if (!z) return;

  FaceStyle style;
  style.colors = paint.colors;
  style.ramp = paint.stops;
  // Escaped here because the colour is later written straight into an attribute.
  style.base_color = layer.style.color ? text::esc(*layer.style.color) : std::string(kDefaultColor);
  if (const ir::ChannelDef* c = ir::own_binding(layer, ir::Channel::Color)) {
    style.color_texts = table.str_col(c->field);
    style.color_numbers = table.float_col(c->field);
    if (style.color_numbers) style.color_scale = whole.channel_scale(layer, ir::Channel::Color);
  }
  if (const ir::ChannelDef* o = ir::own_binding(layer, ir::Channel::Opacity)) {
    style.opacity_numbers = table.float_col(o->field);
    if (style.opacity_numbers) style.opacity_scale = whole.channel_scale(layer, ir::Channel::Opacity);
  }
  style.opacity = layer.style.opacity.value_or(1.0);
  if (layer.style.border_color) style.stroke = text::esc(*layer.style.border_color);
  style.stroke_width = layer.style.border_size.value_or(0.5);

  Build build{panel, {}};
  const auto* x0s = table.float_col(transform::kCellColumnsX.start);
  const auto* x1s = table.float_col(transform::kCellColumnsX.end);
  const auto* y0s = table.float_col(transform::kCellColumnsY.start);
  const auto* y1s = table.float_col(transform::kCellColumnsY.end);
  // All four extent columns are needed; if one is absent, the rows are treated as grid points.
  if (x0s && x1s && y0s && y1s) {
    binned_faces(build, *z, *x0s, *x1s, *y0s, *y1s);
  } else if (!grid_faces(build, table, *z)) {
    // Leaves before anything is written, so no empty clip group appears.
    return;
  }
  work::charge(panel.meter, work::Kind::SortSteps, work::sort_steps(build.faces.size()));
  paint_faces(out, build.faces, panel.clip_id, style);
}

}  // namespace kiv::render::marks::surface
