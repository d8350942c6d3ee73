/*
 * Projects longitude and latitude in degrees onto a unitless plane, by Mercator for
 * Preserve::Angle and by Equal Earth otherwise. The single-value functions do the arithmetic;
 * project_frame applies them to a table's columns and stores the results under computed names.
 * Equal Earth goes through a parametric latitude theta, from which both x and y follow.
 */
#include "render/geo.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "grammar/plot_space.h"

namespace kiv::render::geo {

namespace {

constexpr double kQuarterTurn = 0.7853981633974483;
constexpr double kHalfRoot3 = 0.8660254037844386;
constexpr double kEqualEarthA1 = 1.340264;
constexpr double kEqualEarthA2 = -0.081106;
constexpr double kEqualEarthA3 = 0.000893;
constexpr double kEqualEarthA4 = 0.003796;
// 3·A2, 7·A3 and 9·A4 as written constants: the products differ from these in
// the last bit.
constexpr double kEqualEarth3A2 = -0.243318;
constexpr double kEqualEarth7A3 = 0.006251;
constexpr double kEqualEarth9A4 = 0.034164;
// √3/2 × A1: the Equal Earth x scale at the equator.
constexpr double kEqualEarthEquator = 1.1607026717777467;

// std::clamp keeps NaN, which is what a missing degree must give.
double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The bracket is the derivative of the y polynomial in theta. At theta 0 it is A1 alone, which
// gives the divisor kEqualEarthEquator.
double equal_earth_x_at(double lon, double theta) {
  const double t = theta * theta;
  return lon * kDegree * std::cos(theta) /
         (kHalfRoot3 * (kEqualEarthA1 + kEqualEarth3A2 * t + t * t * t * (kEqualEarth7A3 + kEqualEarth9A4 * t)));
}

double equal_earth_y_at(double theta) {
  const double t = theta * theta;
  return theta * (kEqualEarthA1 + kEqualEarthA2 * t + t * t * t * (kEqualEarthA3 + kEqualEarthA4 * t));
}

}  // namespace

double mercator_x(double lon) { return lon * kDegree; }

double mercator_y(double lat) {
  // tan grows without bound towards 90 degrees, so latitudes past the limit all take the limit's
  // y.
  const double phi = clamp(lat, -grammar::kMercatorLimit, grammar::kMercatorLimit);
  return std::log(std::tan(phi * kDegree / 2.0 + kQuarterTurn));
}

double equal_earth_theta(double lat) {
  // A pole gives asin(0.866), so theta stays within 60 degrees either way; its cosine never
  // reaches 0, and the poles become lines, not points.
  return std::asin(clamp(kHalfRoot3 * std::sin(lat * kDegree), -1.0, 1.0));
}

double equal_earth_x(double lon, double lat) { return equal_earth_x_at(lon, equal_earth_theta(lat)); }

double equal_earth_y(double lat) { return equal_earth_y_at(equal_earth_theta(lat)); }

double project_x(ir::Preserve preserve, double lon, double lat) {
  return preserve == ir::Preserve::Angle ? mercator_x(lon) : equal_earth_x(lon, lat);
}

double project_y(ir::Preserve preserve, double lat) {
  return preserve == ir::Preserve::Angle ? mercator_y(lat) : equal_earth_y(lat);
}

Plane project(ir::Preserve preserve, double lon, double lat) {
  if (preserve == ir::Preserve::Angle) return {mercator_x(lon), mercator_y(lat)};
  // Both coordinates need the same theta, so it is worked out once per place.
  const double theta = equal_earth_theta(lat);
  return {equal_earth_x_at(lon, theta), equal_earth_y_at(theta)};
}

double project_lon_alone(ir::Preserve preserve, double lon) {
  // Longitude 90 gives 1.571 under Mercator and 1.571 / 1.1607 = 1.353 under Equal Earth.
  return preserve == ir::Preserve::Angle ? mercator_x(lon) : lon * kDegree / kEqualEarthEquator;
}

void project_frame(data::DataFrame& table, ir::Preserve preserve, std::string_view x, std::string_view y) {
  const std::vector<double>* lon = x.empty() ? nullptr : table.float_col(x);
  const std::vector<double>* lat = y.empty() ? nullptr : table.float_col(y);
  if (lon && lat) {
    const std::size_t n = std::min(lon->size(), lat->size());
    std::vector<double> px(n);
    std::vector<double> py(n);
    for (std::size_t i = 0; i < n; ++i) {
      const Plane p = project(preserve, (*lon)[i], (*lat)[i]);
      px[i] = p.x;
      py[i] = p.y;
    }
    // Both vectors are complete before the first insert, because lon and lat point into the table
    // that insert changes.
    table.insert(kMapX, data::Column{data::Column::Numeric{std::move(px), std::nullopt}});
    table.insert(kMapY, data::Column{data::Column::Numeric{std::move(py), std::nullopt}});
    return;
  }
  // A column that is not projected stands in its computed column as it is.
  const auto copy_as_is = [&table](std::string_view name, const char* computed) {
    if (name.empty()) return;
    if (const data::Column* column = table.column(name)) {
      // Copied out first, because column points into the table being inserted into.
      data::Column same = *column;
      table.insert(computed, std::move(same));
    }
  };
  if (lon) {
    std::vector<double> px(lon->size());
    std::transform(lon->begin(), lon->end(), px.begin(), [&](double v) { return project_lon_alone(preserve, v); });
    table.insert(kMapX, data::Column{data::Column::Numeric{std::move(px), std::nullopt}});
    copy_as_is(y, kMapY);
    return;
  }
  // Neither projection's y depends on longitude, so this gives the same y as projecting pairs
  // would.
  if (lat) {
    std::vector<double> py(lat->size());
    std::transform(lat->begin(), lat->end(), py.begin(), [&](double v) { return project_y(preserve, v); });
    table.insert(kMapY, data::Column{data::Column::Numeric{std::move(py), std::nullopt}});
    copy_as_is(x, kMapX);
    return;
  }
  // Neither column is numeric here, so whatever the table holds under these names is carried over
  // unprojected.
  copy_as_is(x, kMapX);
  copy_as_is(y, kMapY);
}

}  // namespace kiv::render::geo
