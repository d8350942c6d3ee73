#include "render/geo.h"

#include <algorithm>
#include <cmath>

namespace kiv::render::geo {

namespace {

constexpr double kQuarterTurn = 0.7853981633974483;
constexpr double kHalfRootThree = 0.8660254037844386;
constexpr double kEeA1 = 1.340264;
constexpr double kEeA2 = -0.081106;
constexpr double kEeA3 = 0.000893;
constexpr double kEeA4 = 0.003796;
constexpr double kEeA2x3 = -0.243318;
constexpr double kEeA3x7 = 0.006251;
constexpr double kEeA4x9 = 0.034164;

// The Equal Earth parametric latitude. std::clamp keeps a NaN as it is.
double equal_earth_theta(double latitude) {
  return std::asin(std::clamp(kHalfRootThree * std::sin(latitude * kDegree), -1.0, 1.0));
}

}  // namespace

double project_x(ir::Preserve preserve, double longitude, double latitude) {
  if (preserve == ir::Preserve::Angle) return longitude * kDegree;
  const double theta = equal_earth_theta(latitude);
  const double t = theta * theta;
  return longitude * kDegree * std::cos(theta) /
         (kHalfRootThree * (kEeA1 + kEeA2x3 * t + t * t * t * (kEeA3x7 + kEeA4x9 * t)));
}

double project_y(ir::Preserve preserve, double latitude) {
  if (preserve == ir::Preserve::Angle) {
    const double phi = std::clamp(latitude, -kMercatorLimit, kMercatorLimit);
    return std::log(std::tan(phi * kDegree / 2.0 + kQuarterTurn));
  }
  const double theta = equal_earth_theta(latitude);
  const double t = theta * theta;
  return theta * (kEeA1 + kEeA2 * t + t * t * t * (kEeA3 + kEeA4 * t));
}

}  // namespace kiv::render::geo
