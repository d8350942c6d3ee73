/*
 * Fits a turned and tilted unit cube into a rectangle and projects points with that view. make
 * measures the eight corners at unit scale, then derives scale and offsets; project applies the
 * same formulas, so a change to one must be made in both.
 */
#include "render/project.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/geo.h"

namespace kiv::render::project {

Scene Scene::make(double turn, double tilt, double x0, double y0, double x1, double y1,
                  double margin) {
  double t = std::fmod(turn, 360.0);
  // fmod keeps the sign of its argument: -30 becomes 330.
  if (t < 0.0) t += 360.0;
  Scene s;
  s.sin_turn = std::sin(t * geo::kDegree);
  s.cos_turn = std::cos(t * geo::kDegree);
  s.sin_tilt = std::sin(tilt * geo::kDegree);
  s.cos_tilt = std::cos(tilt * geo::kDegree);

  // The projected corners at unit scale and no offset.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double u_min = kInf;
  double u_max = -kInf;
  double w_min = kInf;
  double w_max = -kInf;
  // The three low bits of `corner` pick the side on x, y and z.
  for (int corner = 0; corner < 8; ++corner) {
    const double xc = (corner & 1) != 0 ? 0.5 : -0.5;
    const double yc = (corner & 2) != 0 ? 0.5 : -0.5;
    const double zc = (corner & 4) != 0 ? 0.5 : -0.5;
    const double u = yc * s.cos_turn - xc * s.sin_turn;
    const double w = zc * s.cos_tilt - s.sin_tilt * (xc * s.cos_turn + yc * s.sin_turn);
    if (!std::isnan(u)) {
      u_min = std::min(u_min, u);
      u_max = std::max(u_max, u);
    }
    if (!std::isnan(w)) {
      w_min = std::min(w_min, w);
      w_max = std::max(w_max, w);
    }
  }
  const double fill = 1.0 - 2.0 * margin;
  // The floor avoids dividing by zero for a view without extent.
  const double across = (x1 - x0) * fill / std::max(u_max - u_min, 1e-9);
  const double down = (y1 - y0) * fill / std::max(w_max - w_min, 1e-9);
  s.scale = std::isnan(down) ? across : std::min(across, down);
  s.ox = (x0 + x1) / 2.0 - s.scale * (u_max + u_min) / 2.0;
  // Plus here and minus for ox, because w grows upwards and screen y downwards.
  s.oy = (y0 + y1) / 2.0 + s.scale * (w_max + w_min) / 2.0;
  return s;
}

Screen Scene::project(double x, double y, double z) const {
  const double xc = x - 0.5;
  const double yc = y - 0.5;
  const double zc = z - 0.5;
  return {ox + scale * (yc * cos_turn - xc * sin_turn),
          oy - scale * (zc * cos_tilt - sin_tilt * (xc * cos_turn + yc * sin_turn)),
          -(sin_tilt * zc + cos_tilt * (sin_turn * yc + cos_turn * xc))};
}

}  // namespace kiv::render::project
