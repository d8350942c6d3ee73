#include "render/polar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace polar_test {

using kiv::render::polar::arc_to;
using kiv::render::polar::Polar;

// Radius 50 about (100, 100), angle 0 straight up.
const Polar kFrame{.cx = 100, .cy = 100, .radius = 50, .offset = 0};

TEST(PolarPath, MovesAndLinesGoClockwiseFromTheTop) {
  struct Case {
    double t, u;
    const char* move;
  };
  const Case cases[] = {
      {0, 1, "M 100.00 50.00 "},   {0.25, 1, "M 150.00 100.00 "}, {0.5, 0.5, "M 100.00 125.00 "},
      {0.75, 1, "M 50.00 100.00 "}, {0.125, 0, "M 100.00 100.00 "},
      {0.25, -1, "M 100.00 100.00 "},  // a negative radius sits on the centre, never opposite
  };
  for (const Case& c : cases) {
    std::string path;
    kFrame.move_to(path, c.t, c.u);
    EXPECT_EQ(path, c.move) << c.t << "," << c.u;
  }
  std::string path = "x ";
  kFrame.line_to(path, 0.25, 0.5);
  EXPECT_EQ(path, "x L 125.00 100.00 ");

  // the offset turns every angle
  std::string turned;
  Polar{.cx = 100, .cy = 100, .radius = 50, .offset = std::numbers::pi / 2}.move_to(turned, 0, 1);
  EXPECT_EQ(turned, "M 150.00 100.00 ");
}

TEST(PolarPath, ArcsAndFullCircles) {
  std::string path;
  arc_to(path, true, false, 10, 1, 2, 0, 0, 1.0);
  EXPECT_EQ(path, "A 10.00 10.00 0 1 0 1.00 2.00 ");
  path.clear();
  arc_to(path, false, true, 10, 1, 2, 0, 0, 6.283185306);
  EXPECT_EQ(path, "A 10.00 10.00 0 0 1 1.00 2.00 ");
  // a full turn is two half arcs through the point opposite the end
  path.clear();
  arc_to(path, false, false, 10, 1, 2, 0, 0, 6.283185306179586);
  EXPECT_EQ(path, "A 10.00 10.00 0 1 0 -1.00 -2.00 A 10.00 10.00 0 1 0 1.00 2.00 ");
}

TEST(PolarSector, QuotedPaths) {
  struct Case {
    double t0, t1, u0, u1;
    const char* path;
  };
  const Case cases[] = {
      // a pie slice ends on the centre with "Z" and no space of its own
      {0, 0.25, 0, 1, "M 100.00 50.00 A 50.00 50.00 0 0 1 150.00 100.00 L 100.00 100.00 Z"},
      // an annular wedge comes back along the inner arc in the opposite sweep
      {0, 0.25, 0.5, 1,
       "M 100.00 50.00 A 50.00 50.00 0 0 1 150.00 100.00 L 125.00 100.00 A 25.00 25.00 0 0 0 "
       "100.00 75.00 Z"},
      // the radial fractions may come in either order
      {0, 0.25, 1, 0.5,
       "M 100.00 50.00 A 50.00 50.00 0 0 1 150.00 100.00 L 125.00 100.00 A 25.00 25.00 0 0 0 "
       "100.00 75.00 Z"},
      // angles going back sweep counter-clockwise outside, clockwise inside
      {0.25, 0, 0.5, 1,
       "M 150.00 100.00 A 50.00 50.00 0 0 0 100.00 50.00 L 100.00 75.00 A 25.00 25.00 0 0 1 "
       "125.00 100.00 Z"},
      // a full ring: each circle as two half arcs
      {0, 1, 0.5, 1,
       "M 100.00 50.00 A 50.00 50.00 0 1 1 100.00 150.00 A 50.00 50.00 0 1 1 100.00 50.00 "
       "L 100.00 75.00 A 25.00 25.00 0 1 0 100.00 125.00 A 25.00 25.00 0 1 0 100.00 75.00 Z"},
      // exactly half a turn is not a large arc; a little more is
      {0, 0.5, 0, 1, "M 100.00 50.00 A 50.00 50.00 0 0 1 100.00 150.00 L 100.00 100.00 Z"},
      {0, 0.5000001, 0, 1, "M 100.00 50.00 A 50.00 50.00 0 1 1 100.00 150.00 L 100.00 100.00 Z"},
      // negative radii collapse onto the centre
      {0, 0.25, -1, 1, "M 100.00 50.00 A 50.00 50.00 0 0 1 150.00 100.00 L 100.00 100.00 Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kFrame.sector(c.t0, c.t1, c.u0, c.u1), c.path) << c.t0 << ".." << c.t1 << ", " << c.u0 << ".." << c.u1;
  }
}

}  // namespace polar_test
