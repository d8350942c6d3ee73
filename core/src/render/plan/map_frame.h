#pragma once
// A map plot's tables in the plane: every drawn table given its projected
// places beside its degrees, and the frame of longitudes and latitudes they
// span, which the map axes label in degrees.
#include <optional>
#include <span>
#include <string_view>

#include "ir/space.h"
#include "render/plan/axis_assembly.h"
#include "render/plan/phases.h"
#include "work/meter.h"

namespace kiv::render::plan {

// The projection a map plot asks for (area when the view is not a map's).
ir::Preserve map_preserve(const ir::PlotSpec& plot);

// Projects every drawn table (`project_tables`) and returns the frames of
// the finite longitudes (x field) and latitudes (y field): over every table,
// and per panel over its tables in every play frame; each none when its
// longitudes or its latitudes have no finite value.
MapFrames project_drawn_tables(LayerData& data, ir::Preserve preserve, std::string_view x_field,
                               std::string_view y_field, work::Meter* meter);

// What projecting a row's place costs beyond the cells it writes, counted as
// this many rows read: its longitude and latitude read and taken through
// the projection's trigonometry.
inline constexpr double kRowsPerPlace = 6;

// Writes the projected places of each table that holds the x or the y field
// into the map's own position columns (`geo::project_frame`); the fields
// keep their degrees. Borrowed tables that hold neither stay borrowed.
// Charged to `meter` before each table is projected: a borrowed table's
// cells, copied to hold its places, and its two place columns, as cells kept,
// and its rows, kRowsPerPlace rows read each.
void project_tables(std::span<TableRef> tables, ir::Preserve preserve, std::string_view x_field,
                    std::string_view y_field, work::Meter* meter);

// A map's axes and marks read its positions from the projected columns
// (an axis without a field stays without); every other channel reads the
// plot's columns, in degrees.
void read_projected_places(AxisSettings& axes);

}  // namespace kiv::render::plan
