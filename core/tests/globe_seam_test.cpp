// Rings that cross the ±180 meridian or go round a pole: which side of them
// is inside decides both the whole-disk flag of a hidden ring and the side of
// the limb that closes a partly visible one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/globe.h"

namespace globe_seam_test {

using kiv::render::globe::Globe;
using kiv::render::globe::LonLat;
using kiv::render::globe::Point;

Globe seam_globe(double turn, double tilt) {
  Globe g = Globe::of_view(turn, tilt, 50, 50, 150, 150, false);
  g.r = 50;
  return g;
}

double seam_polygon_area(const std::vector<Point>& poly) {
  double twice = 0.0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Point& a = poly[i];
    const Point& b = poly[(i + 1) % poly.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2.0;
}

// 20 degrees wide, straddling 180, from 60 south to 60 north.
const std::vector<LonLat> kAcrossSeam{{-170, -60}, {170, -60}, {170, 60}, {-170, 60}};
// Latitude 60 all round the north pole.
const std::vector<LonLat> kNorthCap{{0, 60}, {90, 60}, {180, 60}, {270, 60}};
// Latitude -60 all round the south pole, given westwards.
const std::vector<LonLat> kSouthCap{{0, -60}, {-90, -60}, {180, -60}, {90, -60}};

TEST(ClipRingSeam, InsideIsTheRingNotItsComplement) {
  struct Case {
    const char* what;
    std::vector<LonLat> ring;
    double turn, tilt;
    std::size_t polygons;
    bool covers_disk;
    double min_area, max_area;  // share of the disk covered by the polygons
    double min_x, max_x, min_y, max_y;  // bounds of every point, in radii from the centre
  };
  const double pi = 3.141592653589793;
  const double s10 = std::sin(10.0 * pi / 180.0);
  const Case cases[] = {
      {"across the seam, behind", kAcrossSeam, 0, 0, 0, false, 0, 0, -1, 1, -1, 1},
      {"across the seam, facing", kAcrossSeam, 180, 0, 1, false, 0.1, 0.25, -s10 - 1e-9, s10 + 1e-9, -0.87, 0.87},
      {"across the seam, at the right limb", {{170, -10}, {-170, -10}, {-170, 10}, {170, 10}}, 95, 0, 1, false,
       0.0005, 0.02, 0.94, 1.0 + 1e-9, -0.18, 0.18},
      {"north cap, seam at the back", kNorthCap, 0, 0, 1, false, 0.01, 0.15, -1, 1, -1.0 - 1e-9, -0.86},
      {"north cap, seam in front", kNorthCap, 180, 0, 1, false, 0.01, 0.15, -1, 1, -1.0 - 1e-9, -0.86},
      {"south cap, seen from below", kSouthCap, 180, -90, 1, false, 0.12, 0.3, -0.51, 0.51, -0.51, 0.51},
      {"north cap, hidden from below", kNorthCap, 0, -60, 0, false, 0, 0, -1, 1, -1, 1},
  };
  for (const Case& c : cases) {
    const Globe g = seam_globe(c.turn, c.tilt);
    const auto clipped = g.clip_ring(c.ring);
    EXPECT_EQ(clipped.covers_disk, c.covers_disk) << c.what;
    ASSERT_EQ(clipped.rings.size(), c.polygons) << c.what;
    double area = 0.0;
    for (const auto& poly : clipped.rings) {
      area += seam_polygon_area(poly);
      for (const Point& p : poly) {
        const double x = (p.x - g.cx) / g.r;
        const double y = (p.y - g.cy) / g.r;
        EXPECT_TRUE(x >= c.min_x && x <= c.max_x && y >= c.min_y && y <= c.max_y)
            << c.what << ": (" << x << ", " << y << ")";
      }
    }
    const double share = area / (pi * g.r * g.r);
    EXPECT_GE(share, c.min_area) << c.what;
    EXPECT_LE(share, c.max_area) << c.what;
  }
}

}  // namespace globe_seam_test
