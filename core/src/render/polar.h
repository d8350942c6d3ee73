#pragma once
// The frame of one polar panel and the path pieces drawn in it. A polar
// position (t, u) is an angle t as a fraction of a full turn, measured
// clockwise from straight up, and a radius u as a fraction of the frame's
// radius; a negative radius collapses onto the centre. Every operation
// appends to a caller's path text with coordinates written to two decimals.
#include <numbers>
#include <string>

namespace kiv::render::polar {

// A full turn in radians.
inline constexpr double kTau = 2.0 * std::numbers::pi;

struct Point {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Point&) const = default;
};

struct Polar {
  double cx = 0.0;      // screen centre, px
  double cy = 0.0;
  double radius = 0.0;  // px reached by a radial fraction of 1
  double offset = 0.0;  // radians added to every angle
  // What the mark writers read beside the geometry: the angle axis covers a
  // full turn (a plot without an x definition), and it is categorical.
  bool full_turn = false;
  bool categorical = false;

  bool operator==(const Polar&) const = default;

  // Screen point of (t, u).
  Point at(double t, double u) const;
  // Screen point at radius rho (px, taken as is) and angle theta (radians,
  // offset already included).
  Point at_angle(double rho, double theta) const;

  // Append "M {:.2} {:.2} " / "L {:.2} {:.2} " at (t, u).
  void move_to(std::string& path, double t, double u) const;
  void line_to(std::string& path, double t, double u) const;

  // The closed outline of the wedge between angles t0 and t1 and radial
  // fractions u0 and u1 (in either order): a pie slice when the inner radius
  // is zero, an annular wedge otherwise. Ends with "Z" and no space.
  std::string sector(double t0, double t1, double u0, double u1) const;
};

// Appends a circular arc of radius rho about (cx, cy) ending at (x, y); span
// is the arc's angle in radians (non-negative). A full turn cannot be one SVG
// arc, so it is written as two half arcs through the point opposite the end.
void arc_to(std::string& path, bool large, bool sweep, double rho, double x, double y, double cx,
            double cy, double span);

}  // namespace kiv::render::polar
