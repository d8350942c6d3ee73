#pragma once
// The 3-D view of a cube panel: the unit cube seen from a turn (azimuth) and
// a tilt (elevation), fitted into a rectangle of the panel.
#include <span>
#include <vector>

namespace kiv::render::project {

// A projected point: screen position (px, y downwards) and depth (larger is
// farther from the viewer).
struct Screen {
  double x = 0.0;
  double y = 0.0;
  double depth = 0.0;
  bool operator==(const Screen&) const = default;
};

// A point of the unit cube, each coordinate 0..1.
struct CubePoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

struct Scene {
  double sin_turn = 0.0;
  double cos_turn = 1.0;
  double sin_tilt = 0.0;
  double cos_tilt = 1.0;
  double scale = 1.0;  // px per cube unit
  double ox = 0.0;     // screen point of the cube's centre
  double oy = 0.0;

  bool operator==(const Scene&) const = default;

  // The view at `turn` (degrees, taken modulo 360 into [0, 360)) and `tilt`
  // (degrees) whose eight projected cube corners fill the rectangle
  // (x0, y0)–(x1, y1) shrunk by `margin` of each side on every side, centred.
  static Scene make(double turn, double tilt, double x0, double y0, double x1, double y1,
                    double margin);

  // The projection of a unit-cube point.
  Screen project(double x, double y, double z) const;
  Screen project(const CubePoint& p) const { return project(p.x, p.y, p.z); }
};

}  // namespace kiv::render::project
