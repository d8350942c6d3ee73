#pragma once
// The surface mark in a 3-D panel: a height field over x and y. Rows on a
// regular grid give one quadrilateral per grid square through its four corner
// heights, shaded by its slope; binned rows (with computed cell extents) give
// one flat tile per cell and vertical walls between neighbours of different
// heights. Every face is painted back to front in one clip group.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/marks/shared.h"
#include "render/marks/solid.h"
#include "render/palette.h"
#include "render/project.h"
#include "transform/scale.h"

namespace kiv::render::marks::surface {

// One quadrilateral to paint.
struct Face {
  // The rows its values are read from: one row, or the four corner rows of a
  // grid square.
  std::array<std::size_t, 4> rows{};
  std::uint8_t row_count = 1;
  std::array<project::Screen, 4> corners{};  // in ring order
  double depth = 0.0;                        // larger is painted first
  std::size_t row = 0;                       // the row whose category colours it
  double shade = 0.0;                        // darkening of its colour, 0 keeps it
};

// How the faces of one layer in one panel are coloured.
struct FaceStyle {
  scale::ChannelScale color_scale;
  scale::ChannelScale opacity_scale;
  const palette::ColorMap* colors = nullptr;
  std::span<const std::string> ramp;
  std::string base_color;                             // escaped style colour, else the default
  const data::Texts* color_texts = nullptr;
  const std::vector<double>* color_numbers = nullptr;
  const std::vector<double>* opacity_numbers = nullptr;
  double opacity = 1.0;
  std::optional<std::string> stroke;  // escaped border colour
  double stroke_width = 0.5;
};

// The value of a number column for a face: its row's value (NaN past the
// column's end), or the mean of the finite values at a square's corners (NaN
// when none is finite).
double face_value(const Face& face, const std::vector<double>& numbers);

// The steps of finding the grid in n rows and each row's neighbours on it:
// each axis's values sorted, every row placed on both axes by a search, the
// rows' grid points sorted, and a search for each of a point's three
// neighbours: seven sorts' worth of steps (`work::sort_steps`).
double lattice_steps(std::size_t n);

// Writes the clip group and every face, the deepest first (ties keep list
// order).
void paint_faces(std::string& out, std::span<const Face> faces, std::string_view clip_id, const FaceStyle& style);

// The surface writer of the space mark loop; nothing at all when z is no
// number column or, on a grid, x or y is no number column or gives no grid.
// The grid's search through the rows, and the painter's sort of the faces,
// are charged to the panel's meter (`lattice_steps`, `sort_steps`) before
// they run.
void write_surface(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                   const SpacePanel& panel, const Paint& paint);

}  // namespace kiv::render::marks::surface
