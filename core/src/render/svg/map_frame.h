#pragma once
// A map plot's tables in the plane: every drawn table projected from degrees,
// and the frame of longitudes and latitudes they spanned before, which the
// map axes label in degrees.
#include <optional>
#include <span>
#include <string_view>

#include "ir/space.h"
#include "render/svg/axis_assembly.h"
#include "render/svg/phases.h"

namespace kiv::render::svg {

// The projection a map plot asks for (area when the view is not a map's).
ir::Preserve map_preserve(const ir::PlotSpec& plot);

// Replaces every drawn table by its projection and returns the frames of the
// finite longitudes (x field) and latitudes (y field) seen before: over every
// table, and per panel over its tables in every play frame; each none when
// its longitudes or its latitudes have no finite value.
MapFrames project_drawn_tables(LayerData& data, ir::Preserve preserve, std::string_view x_field,
                               std::string_view y_field);

// Replaces each table that holds the x or the y field as numbers by its
// projection (borrowed tables that hold neither stay borrowed).
void project_tables(std::span<TableRef> tables, ir::Preserve preserve, std::string_view x_field,
                    std::string_view y_field);

}  // namespace kiv::render::svg
