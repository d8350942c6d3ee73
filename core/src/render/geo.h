#pragma once
// Map projections: a map plot reads longitude and latitude in degrees and is
// drawn as an ordinary flat plot of projected plane coordinates, kept beside
// the degrees in columns of their own. `area` maps use the Equal Earth
// projection, `angle` maps Mercator. The projected values are unitless (no
// earth radius, scale or offset); the axes fit them into the panel later. A
// NaN degree gives a NaN coordinate.
#include <numbers>
#include <string_view>

#include "data/frame.h"
#include "ir/space.h"

namespace kiv::render::geo {

// Radians per degree: longitudes, latitudes and every view angle are written
// in degrees.
inline constexpr double kDegree = std::numbers::pi / 180.0;

struct Plane {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Plane&) const = default;
};

// Mercator: x = λ in radians; y = ln(tan(φ'/2 + π/4)) with φ' the latitude
// clamped into ±grammar::kMercatorLimit. Longitudes are neither wrapped nor clamped.
double mercator_x(double lon);
double mercator_y(double lat);

// Equal Earth: the parametric latitude θ of a latitude, the x of a longitude
// at a latitude, and the y of a latitude.
double equal_earth_theta(double lat);
double equal_earth_x(double lon, double lat);
double equal_earth_y(double lat);

// The projected x of a longitude at a latitude, and the projected y of a
// latitude, for the projection that `preserve` names.
double project_x(ir::Preserve preserve, double lon, double lat);
double project_y(ir::Preserve preserve, double lat);
Plane project(ir::Preserve preserve, double lon, double lat);

// The x of a longitude when the table has no latitude: Mercator's x, or the
// Equal Earth x at the equator.
double project_lon_alone(ir::Preserve preserve, double lon);

// The columns a map's tables hold their projected places in, x and y. The
// longitude and latitude columns keep their degrees: every channel but the
// position reads them.
inline constexpr char kMapX[] = "map_x";
inline constexpr char kMapY[] = "map_y";

// Writes the projected places of `table`'s x (longitude) and y (latitude)
// columns into kMapX and kMapY, leaving every other column as it is. With
// both numeric the pairs are projected and both computed columns cut to the
// shorter length; with one numeric only that one is projected, on its own,
// and the other column, when the table holds it (a text column), is copied
// as it is under its computed name. The projected columns carry no time
// unit. A table that holds neither column is left as it is.
void project_frame(data::DataFrame& table, ir::Preserve preserve, std::string_view x, std::string_view y);

}  // namespace kiv::render::geo
