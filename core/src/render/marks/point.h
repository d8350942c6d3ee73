#pragma once
// The point mark: where every row's glyph goes and how large it is (category
// slots or numbers, seeded jitter, polar, globe and 3-D projection, radius
// from the size channel, beeswarm placement for `point * dodge`), and the
// writer of one layer's glyphs in one panel.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/globe.h"
#include "render/marks/shared.h"
#include "render/marks/swarm.h"
#include "render/project.h"

namespace kiv::render::marks::point {

// Where a panel lies beyond the plane: a 3-D scene with its z axis, or a
// globe. Both absent in flat and polar panels.
struct Space {
  const project::Scene* scene = nullptr;
  const globe::Globe* globe = nullptr;
  std::string_view z_field;
  double z_lo = 0.0;
  double z_hi = 1.0;
};

// The seeded jitter offset of a row with data (or slot) positions x and y:
// a fraction in [0, 1) for the x offset, and one for the y offset.
std::pair<double, double> jitter_units(std::uint64_t row, double x, double y);

// Per-row screen positions, depths and radii of the first n rows; NaN
// coordinates for rows that cannot be drawn. None when x or y has no
// positions (a missing column, or text without slots). Beeswarm placement
// charges its work to `meter`.
std::optional<DotGeometry> dot_geometry(const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                                        const Panel& panel, std::string_view x_field, std::string_view y_field,
                                        const Space& space, double default_radius, work::Meter* meter = nullptr);

// Writes the layer's clip group and one glyph per drawable row; returns the
// beeswarm tally (empty without placement), whose work is charged to
// `meter`.
SwarmTally write_points(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                        const Panel& panel, std::string_view x_field, std::string_view y_field, const Space& space,
                        double default_radius, const Paint& paint, work::Meter* meter = nullptr);

// One layer of a panel as `panel_dots` reads it.
struct PanelLayer {
  const ir::Layer* layer = nullptr;
  const data::DataFrame* table = nullptr;
  const Whole* whole = nullptr;
};

// (x, y, r) of the drawable rows of every point layer with rows, in layer
// order, beeswarm offsets included.
std::vector<std::array<double, 3>> panel_dots(std::span<const PanelLayer> layers, const Panel& panel,
                                              std::string_view x_field, std::string_view y_field, double default_radius,
                                              const globe::Globe* globe);

}  // namespace kiv::render::marks::point
