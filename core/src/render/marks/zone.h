#pragma once
// The zone mark in one panel. A zone that binds `group` draws regions
// (closed rings, even-odd filled); a field zone whose table holds contour
// rings draws filled contour bands; every other zone draws cells: one
// rectangle, annular sector or hexagon per row, covering a category slot, a
// stated extent or a computed cell (tiles, reference bands, 2-D bins,
// hexagonal bins, partition cells).
//
// Nothing here writes a number that is not finite: an element whose
// geometry cannot be placed is left out, and the rest of the layer is drawn.
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/globe.h"
#include "render/marks/shared.h"
#include "render/pattern.h"
#include "transform/scale.h"

namespace kiv::render::marks::zone {

// The colour of a row whose category is missing from the colour map, and of
// a zone with no colour of its own.
inline constexpr std::string_view kZoneColor = ir::kFirstColor;

// Where a zone's values land in its panel: cartesian by the plot rectangle
// and the axis ranges, or by the polar frame when the panel has one.
struct ZoneMap {
  const Panel* panel = nullptr;

  // Cartesian screen position on each axis (span floored at 1e-12).
  double sx(double v) const;
  double sy(double v) const;
  // Fractions of each axis's range; 0.5 across a range narrower than 1e-12.
  double tx(double v) const;
  double ty(double v) const;
  // The screen point of (x, y): polar when the panel has a polar frame,
  // else cartesian.
  std::pair<double, double> place(double x, double y) const;
};

// The ramp colour of a number on a whole-plot scale: its position (log
// position on a log scale), normalised between the scale's ends.
std::string ramp_color(const scale::ChannelScale& scale, std::span<const std::string> stops, double v);

// Appends "{letter}{x:.2},{y:.2} " to a path.
void append_path_point(std::string& path, char letter, double x, double y);

// Appends "<path d=… fill-rule="evenodd" …/>" with the path stripped of
// its trailing blank; nothing for an empty path.
void write_evenodd_path(std::string& out, std::string_view path, std::string_view fill, double opacity,
                        std::string_view border);

// Whether a layer's transforms compute cells or nodes: bin, density,
// partition or flow.
bool is_zone_field(const ir::Layer& layer);

// The whole zone layer in one panel: regions, contour bands or cells.
// `globe` is the globe of a globe panel (regions are clipped at its
// horizon; cells there are placed by the panel's rectangle and ranges).
// `textures` holds the texture ids the document has defined.
void write_zone(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint,
                pattern::FillTexture& textures, const globe::Globe* globe = nullptr);

// The cells of a zone layer (what write_zone draws when the layer neither
// binds `group` nor holds contour rings).
void write_zone_cells(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                      const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint,
                      pattern::FillTexture& textures);

// Regions: each run of rows with one `group` text outlines one or more
// closed rings, written as one even-odd path. On a globe the rows are
// longitude and latitude in degrees and each ring is clipped at the horizon.
// Nothing at all is written unless x and y are number columns, `group` a
// text column and there are at least 3 rows.
void write_zone_regions(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                        const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint,
                        const globe::Globe* globe);

// Filled contour bands: consecutive rings of one density level make one
// even-odd path, coloured from the ramp by the level. Nothing at all is
// written unless x and y are number columns and "contour_ring", x and y
// have at least 3 rows.
void write_zone_bands(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                      const Panel& panel, std::string_view x_field, std::string_view y_field, const Paint& paint);

}  // namespace kiv::render::marks::zone
