/*
 * Picks which edge of the projected unit cube stands for each axis and works out directions on the
 * screen from it. An edge is held as two fixed coordinates plus the axis it runs along, and its
 * points go through the scene's projection whenever a screen position is needed. Nothing is
 * cached, so an edge chosen for one scene has to be chosen again for another.
 */
#include "render/plan/frame_edge.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kiv::render::plan {

namespace frame_edge {
namespace {

constexpr double kTie = 1e-6;

// Of the two floor edges along an axis, at 1 and at 0 across it.
FrameEdge lower_floor_edge(const project::Scene& scene, FrameAxis axis) {
  const FrameEdge far_side{.u = 1.0, .v = 0.0, .axis = axis};
  const FrameEdge near_side{.u = 0.0, .v = 0.0, .axis = axis};
  const project::Screen a = scene.project(far_side.at(0.5));
  const project::Screen b = scene.project(near_side.at(0.5));
  if (a.y > b.y + kTie) return far_side;
  if (b.y > a.y + kTie) return near_side;
  // With both midpoints level on screen, the far edge wins only if its depth is clearly smaller;
  // otherwise the edge at 0 is taken, so rounding cannot flip the choice.
  return a.depth < b.depth - kTie ? far_side : near_side;
}

}  // namespace
}  // namespace frame_edge

project::CubePoint FrameEdge::at(double along) const {
  switch (axis) {
    case FrameAxis::x:
      return {along, u, v};
    case FrameAxis::y:
      return {u, along, v};
    case FrameAxis::z:
      break;
  }
  return {u, v, along};
}

double FrameEdge::projected_length(const project::Scene& scene) const {
  const project::Screen a = scene.project(at(1.0));
  const project::Screen b = scene.project(at(0.0));
  return std::hypot(a.x - b.x, a.y - b.y);
}

// For z, the upright whose foot lies farthest sideways from the cube's centre wins, and the left
// one on a tie: offsets of -40 and 40 give -40.
FrameEdge FrameEdge::choose(const project::Scene& scene, FrameAxis axis) {
  using namespace frame_edge;
  if (axis != FrameAxis::z) return lower_floor_edge(scene, axis);
  constexpr std::array<std::array<double, 2>, 4> kFeet{{{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}};
  const double centre_x = scene.project(0.5, 0.5, 0.5).x;
  FrameEdge best{.u = kFeet[0][0], .v = kFeet[0][1], .axis = FrameAxis::z};
  double best_d = scene.project(best.at(0.0)).x - centre_x;
  for (std::size_t k = 1; k < kFeet.size(); ++k) {
    const FrameEdge candidate{.u = kFeet[k][0], .v = kFeet[k][1], .axis = FrameAxis::z};
    const double d = scene.project(candidate.at(0.0)).x - centre_x;
    const bool farther = std::fabs(d) > std::fabs(best_d) + kTie;
    const bool as_far_and_left =
        std::fabs(std::fabs(d) - std::fabs(best_d)) <= kTie && d < best_d - kTie;
    if (farther || as_far_and_left) {
      best = candidate;
      best_d = d;
    }
  }
  return best;
}

ScreenDir frame_perp(const project::Scene& scene, const FrameEdge& edge, double px, double py) {
  const project::Screen a = scene.project(edge.at(1.0));
  const project::Screen b = scene.project(edge.at(0.0));
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  // An edge seen end-on projects to a point; the floor keeps the division finite.
  const double len = std::max(std::sqrt(dx * dx + dy * dy), 1e-6);
  ScreenDir n{-dy / len, dx / len};
  const double mx = (a.x + b.x) / 2.0;
  const double my = (a.y + b.y) / 2.0;
  // Turns the normal away from (px, py). A level edge with its midpoint at (5, 0) gives (0, 1),
  // which becomes (0, -1) when the point is (5, 20).
  if (n.x * (mx - px) + n.y * (my - py) < 0.0) n = {-n.x, -n.y};
  return n;
}

}  // namespace kiv::render::plan
