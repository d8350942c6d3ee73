/*
 * Turns angle and radius fractions into screen points and SVG path text. Points come from
 * at_angle, which settles the clockwise direction and the downward y in one place. sector goes out
 * along the outer arc and returns along the inner one, leaving it to arc_to to split a full turn.
 */
#include "render/polar.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "values/num.h"

namespace kiv::render::polar {

namespace {

// A span at least this wide is a full turn.
constexpr double kFullTurn = kTau - 1e-9;

// The trailing space lets path pieces be chained without separators.
void append_xy(std::string& path, double x, double y) {
  num::append_fixed(path, x, 2);
  path += ' ';
  num::append_fixed(path, y, 2);
  path += ' ';
}

// "A {:.2} {0:.2} 0 {large} {sweep} {:.2} {:.2} "
void append_arc(std::string& path, bool large, bool sweep, double rho, double x, double y) {
  path += "A ";
  num::append_fixed(path, rho, 2);
  path += ' ';
  num::append_fixed(path, rho, 2);
  path += large ? " 0 1 " : " 0 0 ";
  path += sweep ? "1 " : "0 ";
  append_xy(path, x, y);
}

}  // namespace

Point Polar::at_angle(double rho, double theta) const {
  // Theta 0 gives (cx, cy - rho), straight up; a quarter turn gives (cx + rho, cy), to the right.
  return {cx + rho * std::sin(theta), cy - rho * std::cos(theta)};
}

Point Polar::at(double t, double u) const {
  return at_angle(std::max(u * radius, 0.0), t * kTau + offset);
}

void Polar::move_to(std::string& path, double t, double u) const {
  const Point p = at(t, u);
  path += "M ";
  append_xy(path, p.x, p.y);
}

void Polar::line_to(std::string& path, double t, double u) const {
  const Point p = at(t, u);
  path += "L ";
  append_xy(path, p.x, p.y);
}

void arc_to(std::string& path, bool large, bool sweep, double rho, double x, double y, double cx,
            double cy, double span) {
  if (span < kFullTurn) {
    append_arc(path, large, sweep, rho, x, y);
    return;
  }
  // The halfway point is the end mirrored through the centre: centre (100, 100) and end (100, 50)
  // go by way of (100, 150).
  append_arc(path, true, sweep, rho, 2.0 * cx - x, 2.0 * cy - y);
  append_arc(path, true, sweep, rho, x, y);
}

std::string Polar::sector(double t0, double t1, double u0, double u1) const {
  const double theta0 = t0 * kTau + offset;
  const double theta1 = t1 * kTau + offset;
  const double span = std::fabs(theta1 - theta0);
  const double rho_a = std::max(u0 * radius, 0.0);
  const double rho_b = std::max(u1 * radius, 0.0);
  const double outer = std::max(rho_a, rho_b);
  const double inner = std::min(rho_a, rho_b);
  // Two arcs of one radius and direction flag can join the same points; this flag picks the one
  // longer than half a turn.
  const bool large = span > std::numbers::pi;
  const bool sweep = theta0 <= theta1;

  std::string path;
  path.reserve(128);
  const Point start = at_angle(outer, theta0);
  path += "M ";
  append_xy(path, start.x, start.y);
  const Point outer_end = at_angle(outer, theta1);
  arc_to(path, large, sweep, outer, outer_end.x, outer_end.y, cx, cy, span);
  if (inner <= 1e-9) {
    path += "L ";
    append_xy(path, cx, cy);
    path += 'Z';
    return path;
  }
  const Point inner_end = at_angle(inner, theta1);
  path += "L ";
  append_xy(path, inner_end.x, inner_end.y);
  const Point inner_start = at_angle(inner, theta0);
  // The way back runs against the outer arc, hence the flipped sweep; on a full ring this opposite
  // direction leaves the hole unfilled under SVG's default fill rule.
  arc_to(path, large, !sweep, inner, inner_start.x, inner_start.y, cx, cy, span);
  path += 'Z';
  return path;
}

}  // namespace kiv::render::polar
