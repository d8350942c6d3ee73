#pragma once
// The edges of the 3-D cube frame that carry each axis's labels, and the
// direction in which those labels stand off their edge.
#include "render/project.h"

namespace kiv::render::plan {

enum class FrameAxis { x, y, z };

// One cube edge parallel to `axis`, running from 0 to 1 along it; u and v fix
// the other two unit-cube coordinates: (y, z) for an x edge, (x, z) for a y
// edge, (x, y) for a z edge.
struct FrameEdge {
  double u = 0.0;
  double v = 0.0;
  FrameAxis axis = FrameAxis::x;

  bool operator==(const FrameEdge&) const = default;

  // The unit-cube point at `along` (0..1) on the edge.
  project::CubePoint at(double along) const;
  // The length of the edge on screen, px: an edge shorter than a line of tick
  // labels is high carries no labels.
  double projected_length(const project::Scene& scene) const;

  // x and y: the floor edge nearest the viewer (lowest on screen; on a tie,
  // the nearer one at coordinate 1, else the one at 0). z: the vertical edge
  // farthest across the screen from the cube's centre, the left one on a tie.
  static FrameEdge choose(const project::Scene& scene, FrameAxis axis);
};

struct ScreenDir {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const ScreenDir&) const = default;
};

// The unit screen normal of the edge's projected segment that points away from
// the screen point (px, py).
ScreenDir frame_perp(const project::Scene& scene, const FrameEdge& edge, double px, double py);

}  // namespace kiv::render::plan
