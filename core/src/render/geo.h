#pragma once
// Map projections: a longitude and latitude in degrees to plane coordinates,
// Mercator when a map preserves angles and Equal Earth when it preserves
// areas. No scale or offset is applied; the axes fit the plane into a panel.
#include "ir/space.h"

namespace kiv::render::geo {

inline constexpr double kDegree = 0.017453292519943295;
// Mercator latitudes are clamped to the square world.
inline constexpr double kMercatorLimit = 85.05112877980659;
// The Equal Earth x scale at the equator.
inline constexpr double kEqualEarthEquator = 1.1607026717777467;

// The projected x of a longitude at a given latitude (Mercator ignores the
// latitude).
double project_x(ir::Preserve preserve, double longitude, double latitude);

// The projected y of a latitude.
double project_y(ir::Preserve preserve, double latitude);

}  // namespace kiv::render::geo
