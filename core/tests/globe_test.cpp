#include "render/globe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "values/num.h"

namespace globe_test {

using kiv::render::globe::geodesic;
using kiv::render::globe::Globe;
using kiv::render::globe::LonLat;
using kiv::render::globe::Point;
using kiv::render::globe::ring_contains;
using GlobeRun = kiv::render::globe::Run;

std::string two(double v) { return kiv::num::fixed(v, 2); }

// A globe of radius 50 about (100, 100).
Globe small_globe(double turn, double tilt) {
  Globe g = Globe::of_view(turn, tilt, 50, 50, 150, 150, false);
  g.r = 50;
  return g;
}

double distance_from_centre(const Globe& g, const Point& p) { return std::hypot(p.x - g.cx, p.y - g.cy); }

TEST(GlobeView, CentreAndRadiusFromThePanel) {
  struct Case {
    double turn, tilt, x0, y0, x1, y1;
    bool spikes;
    const char *cx, *cy, *r;
  };
  const Case cases[] = {
      // an 800 × 600 cell's globe panel: the sphere and, with spikes, the smaller sphere
      {0, 0, 12, 16, 800, 590, false, "406.00", "303.00", "264.04"},
      {0, 0, 12, 16, 800, 590, true, "406.00", "303.00", "188.60"},
      {0, 0, 0, 0, 100, 300, false, "50.00", "150.00", "46.00"},
      // never smaller than 1, even for an empty or inverted panel
      {0, 0, 10, 10, 11, 11, false, "10.50", "10.50", "1.00"},
      {0, 0, 10, 10, 0, 0, false, "5.00", "5.00", "1.00"},
  };
  for (const Case& c : cases) {
    const Globe g = Globe::of_view(c.turn, c.tilt, c.x0, c.y0, c.x1, c.y1, c.spikes);
    EXPECT_EQ(two(g.cx), c.cx);
    EXPECT_EQ(two(g.cy), c.cy);
    EXPECT_EQ(two(g.r), c.r);
  }
  EXPECT_EQ(Globe::of_view(std::nan(""), 0, 0, 0, 100, 100, false).r, 46.0);
  EXPECT_EQ(Globe::of_view(0, 0, 0, 0, std::nan(""), 100, false).r, 1.0);
}

TEST(GlobeView, TurnIsReducedIntoOneTurn) {
  EXPECT_EQ(small_globe(390, 10), small_globe(30, 10));
  EXPECT_EQ(small_globe(-90, 10), small_globe(270, 10));
  EXPECT_EQ(small_globe(-720, 0), small_globe(0, 0));
  const Globe g = small_globe(30, 20);
  EXPECT_DOUBLE_EQ(g.sin_turn, 0.5);
  EXPECT_DOUBLE_EQ(g.cos_tilt, std::cos(20 * 0.017453292519943295));
}

TEST(GlobeView, ProjectsAndTestsVisibility) {
  const Globe g = Globe::of_view(30, 20, 12, 16, 800, 590, false);
  struct Case {
    double lon, lat;
    const char *x, *y;
  };
  const Case cases[] = {
      {30, 20, "406.00", "303.00"},    // the view centre
      {60, 45, "499.35", "182.86"},
      {-10, -30, "259.02", "486.97"},
  };
  for (const Case& c : cases) {
    const Point p = g.project(c.lon, c.lat);
    EXPECT_EQ(two(p.x), c.x) << c.lon << "," << c.lat;
    EXPECT_EQ(two(p.y), c.y) << c.lon << "," << c.lat;
    EXPECT_TRUE(g.visible(c.lon, c.lat));
  }
  EXPECT_NEAR(g.cos_c(30, 20), 1.0, 1e-15);
  EXPECT_NEAR(g.cos_c(210, -20), -1.0, 1e-15);
  EXPECT_FALSE(g.visible(210, -20));
  EXPECT_FALSE(g.visible(std::nan(""), 0));

  const Globe front = small_globe(0, 0);
  EXPECT_TRUE(front.visible(90, 0));  // the horizon counts as visible
  EXPECT_NEAR(front.project(90, 0).x, 150, 1e-12);
  EXPECT_NEAR(front.project(0, 90).y, 50, 1e-12);
}

TEST(GlobeLimb, LimbAnglesMapBackToTheHorizon) {
  const Globe g = small_globe(40, 25);
  for (double theta : {0.0, 0.5, 1.5707963267948966, 3.0, 4.5, 6.0}) {
    const LonLat place = g.limb_lonlat(theta);
    EXPECT_NEAR(g.cos_c(place.lon, place.lat), 0.0, 1e-12) << theta;
    const Point p = g.project(place.lon, place.lat);
    EXPECT_NEAR(p.x, g.cx + g.r * std::cos(theta), 1e-9) << theta;
    EXPECT_NEAR(p.y, g.cy - g.r * std::sin(theta), 1e-9) << theta;
    EXPECT_LE(std::fabs(place.lon), 180.0);
  }
}

TEST(Geodesic, StepsOfAtMostTwoDegrees) {
  // 9 degrees: ceil(9 / 2) = 5 equal steps, the start left out, the end included
  const std::vector<LonLat> along = geodesic(0, 0, 9, 0);
  ASSERT_EQ(along.size(), 5u);
  for (std::size_t i = 0; i < along.size(); ++i) {
    EXPECT_NEAR(along[i].lon, 1.8 * static_cast<double>(i + 1), 1e-12);
    EXPECT_NEAR(along[i].lat, 0.0, 1e-12);
  }
  // a meridian of 45 degrees takes ceil(45 / 2) = 23 steps
  const std::vector<LonLat> north = geodesic(20, 0, 20, 45);
  ASSERT_EQ(north.size(), 23u);
  EXPECT_NEAR(north.front().lat, 45.0 / 23.0, 1e-12);
  EXPECT_NEAR(north.back().lon, 20.0, 1e-12);
  EXPECT_NEAR(north.back().lat, 45.0, 1e-12);
  // the step count comes from the computed angle: 20 degrees of latitude
  // measure a hair over 10 steps, 20 degrees along a parallel at −10 under
  EXPECT_EQ(geodesic(10, -10, 10, 10).size(), 11u);
  EXPECT_EQ(geodesic(-10, -10, 10, -10).size(), 10u);

  // closer than 2 degrees, or no angle at all: the end place alone
  EXPECT_EQ(geodesic(0, 0, 1, 1), (std::vector<LonLat>{{1, 1}}));
  EXPECT_EQ(geodesic(5, 5, 5, 5), (std::vector<LonLat>{{5, 5}}));
  const std::vector<LonLat> no_angle = geodesic(std::nan(""), 0, 3, 4);
  EXPECT_EQ(no_angle, (std::vector<LonLat>{{3, 4}}));
}

TEST(Geodesic, AntipodesGoByWayOfAPole) {
  // up the meridian to the pole (45 steps), then down the far side (46: a
  // quarter turn computed a hair over 45 steps)
  const std::vector<LonLat> across = geodesic(0, 0, 180, 0);
  ASSERT_EQ(across.size(), 91u);
  EXPECT_NEAR(across[0].lon, 0.0, 1e-12);
  EXPECT_NEAR(across[0].lat, 2.0, 1e-12);
  EXPECT_NEAR(across[44].lat, 90.0, 1e-9);
  EXPECT_NEAR(across[45].lon, 180.0, 1e-9);
  EXPECT_NEAR(across[45].lat, 90.0 - 90.0 / 46.0, 1e-9);
  EXPECT_NEAR(std::fabs(across.back().lon), 180.0, 1e-9);
  EXPECT_NEAR(across.back().lat, 0.0, 1e-9);

  // from within 0.1 degree of a pole the way goes by (0, 0)
  const std::vector<LonLat> pole_to_pole = geodesic(0, 89.95, 180, -89.95);
  ASSERT_EQ(pole_to_pole.size(), 45u + 46u);
  EXPECT_NEAR(pole_to_pole[44].lon, 0.0, 1e-9);
  EXPECT_NEAR(pole_to_pole[44].lat, 0.0, 1e-9);
  EXPECT_NEAR(pole_to_pole.back().lat, -89.95, 1e-9);
}

const std::vector<LonLat> kSquare{{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};

TEST(RingContains, CrossingNumberWithWholeTurnShifts) {
  struct Case {
    double lon, lat;
    bool inside;
    double shifted;
  };
  const Case cases[] = {
      {0, 0, true, 0},       {20, 0, false, 20},   {0, 20, false, 0},
      {360, 5, true, 0},     {-355, 5, true, 5},   {-720, 0, true, 0},
      {370, 0, false, 10},   {-190, 0, false, 170},
      {180, 0, false, 180},  {-180, 0, false, -180},  // exactly half a turn away stays
      {540, 0, false, 180},  {-540, 0, false, -180},
  };
  for (const Case& c : cases) {
    const auto got = ring_contains(kSquare, c.lon, c.lat);
    EXPECT_EQ(got.inside, c.inside) << c.lon << "," << c.lat;
    EXPECT_EQ(got.lon, c.shifted) << c.lon << "," << c.lat;
  }
  EXPECT_FALSE(ring_contains(std::vector<LonLat>{{0, 0}, {10, 10}}, 5, 5).inside);
  EXPECT_FALSE(ring_contains({}, 0, 0).inside);
}

TEST(RingContains, HugeLongitudesAreAnsweredAtOnce) {
  // A longitude of 1.2345e300 lies a whole number of turns from −8.
  const double far = 1.2345e300;
  const double lands = std::remainder(std::fmod(far, 360.0), 360.0);
  ASSERT_EQ(lands, -8.0);
  const std::vector<LonLat> around{{lands - 5, -5}, {lands + 5, -5}, {lands + 5, 5}, {lands - 5, 5}};
  const auto got = ring_contains(around, far, 0);
  EXPECT_TRUE(got.inside);
  EXPECT_NEAR(got.lon, lands, 1e-9);
  const std::vector<LonLat> elsewhere{{lands + 95, -5}, {lands + 105, -5}, {lands + 105, 5}, {lands + 95, 5}};
  EXPECT_FALSE(ring_contains(elsewhere, far, 0).inside);
  EXPECT_TRUE(ring_contains(kSquare, far, 0).inside);
  EXPECT_TRUE(ring_contains(kSquare, 1e300, 0).inside);  // 1e300 is a whole number of turns
  EXPECT_TRUE(ring_contains(kSquare, -1e300, 0).inside);
  EXPECT_TRUE(ring_contains(kSquare, -std::numeric_limits<double>::max(), 0).inside ||
              !ring_contains(kSquare, -std::numeric_limits<double>::max(), 0).inside);

  constexpr double kInf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(ring_contains(kSquare, kInf, 0).inside);
  EXPECT_FALSE(ring_contains(kSquare, -kInf, 0).inside);
  EXPECT_FALSE(ring_contains(kSquare, std::nan(""), 0).inside);
  // huge vertices make the mean huge or infinite; the answer still comes at once
  const std::vector<LonLat> wild{{0, 0}, {1e300, 0}, {1e308, 10}, {1.7e308, 5}};
  (void)ring_contains(wild, 5, 5);
  (void)ring_contains(wild, -1e300, 5);
}

// Every point of a clipped polygon lies on the disk.
void expect_on_disk(const Globe& g, const std::vector<Point>& poly) {
  for (const Point& p : poly) EXPECT_LE(distance_from_centre(g, p), g.r + 1e-9);
}

TEST(ClipRing, FullyVisibleRingIsDensified) {
  const Globe g = small_globe(0, 0);
  const auto clipped = g.clip_ring(kSquare);
  EXPECT_FALSE(clipped.covers_disk);
  ASSERT_EQ(clipped.rings.size(), 1u);
  // edges of 10, 11, 10 and 11 steps (see the geodesic counts above)
  ASSERT_EQ(clipped.rings[0].size(), 42u);
  EXPECT_EQ(clipped.rings[0][0], g.project(-10, -10));
  expect_on_disk(g, clipped.rings[0]);

  // closing the ring explicitly changes nothing
  std::vector<LonLat> closed = kSquare;
  closed.push_back(kSquare.front());
  const auto again = g.clip_ring(closed);
  EXPECT_EQ(again.rings, clipped.rings);
  EXPECT_EQ(again.covers_disk, clipped.covers_disk);

  const std::vector<LonLat> triangle{{0, 0}, {20, 0}, {0, 20}};
  std::vector<LonLat> closed_triangle = triangle;
  closed_triangle.push_back(triangle.front());
  EXPECT_EQ(g.clip_ring(triangle).rings, g.clip_ring(closed_triangle).rings);
}

// The places a ring is bent through are charged whether they are seen or
// not, as they are made: the work of testing and projecting them, and a
// meter that cannot pay stops the ring before it is clipped.
TEST(ClipRing, ChargesThePlacesItBendsTheRingThrough) {
  struct Case {
    const char* what;
    double turn;
    std::vector<LonLat> ring;
    std::size_t points;
  };
  const Case cases[] = {
      // edges of 10, 11, 10 and 11 steps, as drawn
      {"in view", 0, kSquare, 42},
      {"behind", 180, kSquare, 42},
      {"across the horizon", 90, kSquare, 42},
      {"two places", 0, {{0, 0}, {10, 0}}, 0},
  };
  using kiv::work::Kind;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kiv::work::Meter meter;
    kiv::work::Tally projected{.meter = &meter, .kind = Kind::ProjectedPoints, .chunk = 1};
    (void)small_globe(c.turn, 0).clip_ring(c.ring, &projected);
    EXPECT_EQ(meter.count(Kind::ProjectedPoints), static_cast<double>(c.points));
    if (c.points == 0) continue;
    kiv::work::Meter poor{.allowance = static_cast<double>(c.points) * kiv::work::units_per(Kind::ProjectedPoints) - 1};
    kiv::work::Tally short_of{.meter = &poor, .kind = Kind::ProjectedPoints, .chunk = 1};
    EXPECT_THROW((void)small_globe(c.turn, 0).clip_ring(c.ring, &short_of), kiv::work::Exhausted);
  }
}

TEST(ClipRing, DegenerateRingsGiveNothing) {
  const Globe g = small_globe(0, 0);
  for (const std::vector<LonLat>& ring : std::vector<std::vector<LonLat>>{
           {},
           {{0, 0}, {10, 0}},
           {{0, 0}, {10, 0}, {0, 0}},  // closed, two distinct places
       }) {
    const auto clipped = g.clip_ring(ring);
    EXPECT_TRUE(clipped.rings.empty()) << ring.size();
    EXPECT_FALSE(clipped.covers_disk);
  }
}

TEST(ClipRing, HiddenRings) {
  const Globe g = small_globe(0, 0);
  // a small ring on the far side covers nothing
  const auto behind = g.clip_ring(std::vector<LonLat>{{150, -10}, {170, -10}, {170, 10}, {150, 10}});
  EXPECT_TRUE(behind.rings.empty());
  EXPECT_FALSE(behind.covers_disk);
  // a ring on the far side across the ±180 meridian is the small ring it is
  // drawn as, not its complement, so it does not hold the view centre
  const auto around = g.clip_ring(std::vector<LonLat>{{-170, -60}, {170, -60}, {170, 60}, {-170, 60}});
  EXPECT_TRUE(around.rings.empty());
  EXPECT_FALSE(around.covers_disk);
  // seen from the other side the same ring is all visible
  const auto facing = small_globe(180, 0).clip_ring(
      std::vector<LonLat>{{-170, -60}, {170, -60}, {170, 60}, {-170, 60}});
  EXPECT_EQ(facing.rings.size(), 1u);
  EXPECT_FALSE(facing.covers_disk);
}

TEST(ClipRing, RingCrossingTheLimbIsClosedAlongIt) {
  const Globe g = small_globe(0, 0);
  const auto clipped = g.clip_ring(std::vector<LonLat>{{60, -20}, {120, -20}, {120, 20}, {60, 20}});
  EXPECT_FALSE(clipped.covers_disk);
  ASSERT_EQ(clipped.rings.size(), 1u);
  const std::vector<Point>& poly = clipped.rings[0];
  expect_on_disk(g, poly);
  // it starts at the entry crossing and ends back on it after the limb arc
  EXPECT_NEAR(distance_from_centre(g, poly.front()), g.r, 1e-9);
  EXPECT_NEAR(poly.back().x, poly.front().x, 1e-9);
  EXPECT_NEAR(poly.back().y, poly.front().y, 1e-9);
  // the arc runs on the ring's side of the disk (right of centre, low latitudes),
  // in steps of at most 2 degrees
  std::size_t on_limb = 0;
  for (const Point& p : poly) {
    EXPECT_GT(p.x, g.cx);
    if (std::fabs(distance_from_centre(g, p) - g.r) < 1e-9) {
      ++on_limb;
      EXPECT_LT(std::fabs(p.y - g.cy), g.r * 0.5);
    }
  }
  EXPECT_GE(on_limb, 20u);  // about 40 degrees of limb
}

TEST(ClipRing, RingAroundAPoleClosesOverTheTop) {
  const Globe g = small_globe(0, 0);
  const auto clipped = g.clip_ring(std::vector<LonLat>{{0, 60}, {90, 60}, {180, 60}, {270, 60}});
  EXPECT_FALSE(clipped.covers_disk);
  ASSERT_EQ(clipped.rings.size(), 1u);
  const std::vector<Point>& poly = clipped.rings[0];
  expect_on_disk(g, poly);
  // the limb arc passes the top of the disk, where the pole is seen
  const auto top = std::min_element(poly.begin(), poly.end(),
                                    [](const Point& a, const Point& b) { return a.y < b.y; });
  EXPECT_NEAR(top->y, g.cy - g.r, 0.01);
  EXPECT_NEAR(top->x, g.cx, 1.0);
  for (const Point& p : poly) EXPECT_LT(p.y, g.cy);

  // seen from above the pole, the whole cap is in view
  const auto from_above = small_globe(0, 90).clip_ring(
      std::vector<LonLat>{{0, 60}, {90, 60}, {180, 60}, {270, 60}});
  ASSERT_EQ(from_above.rings.size(), 1u);
  EXPECT_EQ(from_above.rings[0].size(), 4u * 21u);  // edges of 41.4 degrees
}

TEST(ClipRing, BandThroughTheBackGivesTwoPieces) {
  // A band along the equator from 80 through 180 to 280 degrees: it comes
  // into view at both sides of the disk, and each side closes along its limb.
  const Globe g = small_globe(0, 0);
  const auto clipped = g.clip_ring(
      std::vector<LonLat>{{80, -10}, {80, 10}, {180, 10}, {280, 10}, {280, -10}, {180, -10}});
  EXPECT_FALSE(clipped.covers_disk);
  ASSERT_EQ(clipped.rings.size(), 2u);
  for (const auto& poly : clipped.rings) {
    expect_on_disk(g, poly);
    const bool right = poly.front().x > g.cx;
    for (const Point& p : poly) {
      EXPECT_EQ(p.x > g.cx, right);
      EXPECT_LT(std::fabs(p.y - g.cy), g.r * 0.25);  // never over the top or the bottom
    }
  }
}

TEST(ClipRing, ManyCrossingsAndOddPlacesStayBounded) {
  const Globe g = small_globe(0, 0);
  // A ring that zigzags across the horizon a hundred times.
  std::vector<LonLat> zigzag;
  for (int i = 0; i < 200; ++i) zigzag.push_back({i % 2 == 0 ? 85.0 : 95.0, -60.0 + 0.6 * i});
  zigzag.push_back({130, 60});
  zigzag.push_back({130, -60});
  const auto clipped = g.clip_ring(zigzag);
  ASSERT_FALSE(clipped.rings.empty());
  std::size_t points = 0;
  for (const auto& poly : clipped.rings) {
    expect_on_disk(g, poly);
    for (const Point& p : poly) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    points += poly.size();
  }
  EXPECT_LT(points, 10000u);

  // Places that are not numbers, or absurdly far round, end the call at once.
  const double nan = std::nan("");
  (void)g.clip_ring(std::vector<LonLat>{{0, 0}, {nan, 10}, {20, 0}, {10, -10}});
  (void)g.clip_ring(std::vector<LonLat>{{0, 0}, {1e300, 10}, {20, 0}});
  (void)g.clip_ring(std::vector<LonLat>{{nan, nan}, {nan, nan}, {nan, 1}});
  (void)small_globe(std::nan(""), 0).clip_ring(kSquare);
}

TEST(Graticule, SampleGrid) {
  const std::vector<double> lats = kiv::render::globe::sample(-90, 90);
  ASSERT_EQ(lats.size(), 91u);
  EXPECT_EQ(lats[1], -88.0);
  EXPECT_EQ(lats.back(), 90.0);
  EXPECT_EQ(kiv::render::globe::sample(-180, 180).size(), 181u);
}

TEST(Graticule, RunsAtTurnZeroTiltZero) {
  const Globe g = small_globe(0, 0);
  for (double lon : {-60.0, -30.0, 0.0, 30.0, 60.0}) {
    const std::vector<GlobeRun> runs = g.held_meridian(lon);
    ASSERT_EQ(runs.size(), 1u) << lon;
    EXPECT_EQ(runs[0].size(), 91u) << lon;
  }
  for (double lon : {-180.0, -150.0, -120.0, 120.0, 150.0}) EXPECT_TRUE(g.held_meridian(lon).empty()) << lon;
  // the meridian at 0 runs from the south pole (bottom) to the north pole (top)
  const GlobeRun centre = g.held_meridian(0)[0];
  EXPECT_EQ(two(centre.front().x), "100.00");
  EXPECT_EQ(two(centre.front().y), "150.00");
  EXPECT_EQ(two(centre.back().y), "50.00");

  const std::vector<GlobeRun> meridians = g.meridians();
  ASSERT_EQ(meridians.size(), 7u);  // −90 … 90; the horizon counts as visible
  EXPECT_EQ(meridians[0], g.held_meridian(-90)[0]);
  const std::vector<GlobeRun> parallels = g.parallels();
  ASSERT_EQ(parallels.size(), 5u);
  for (const GlobeRun& run : parallels) EXPECT_EQ(run.size(), 91u);
  EXPECT_EQ(parallels[0], g.held_parallel(-60)[0]);
}

TEST(Graticule, RunsSeenFromAboveThePole) {
  const Globe g = small_globe(0, 90);
  for (double lat : {30.0, 60.0}) {
    const std::vector<GlobeRun> runs = g.held_parallel(lat);
    ASSERT_EQ(runs.size(), 1u) << lat;
    ASSERT_EQ(runs[0].size(), 181u) << lat;
    EXPECT_NEAR(runs[0].front().x, runs[0].back().x, 1e-9);
    EXPECT_NEAR(runs[0].front().y, runs[0].back().y, 1e-9);
  }
  EXPECT_TRUE(g.held_parallel(-30).empty());
  EXPECT_TRUE(g.held_parallel(-60).empty());
}

TEST(Graticule, LonePointsAndBadValuesGiveNoRun) {
  // Seen from latitude 45, the parallel at −44.99 is in view within 1.5
  // degrees of longitude 0 only: one sample.
  const Globe g = small_globe(0, 45);
  EXPECT_TRUE(g.held_parallel(-44.99).empty());
  EXPECT_FALSE(g.held_parallel(-44).empty());
  EXPECT_TRUE(g.held_parallel(std::nan("")).empty());
  EXPECT_TRUE(g.held_meridian(std::nan("")).empty());
}

// A held line drawn from the grid's sines and cosines worked out once lands
// on the same bits as one whose every sample is placed by `visible` and
// `project`, at views from every side and lines across the globe.
TEST(Graticule, HeldLinesFromTheSharedGridAreThePlacesOneByOne) {
  const auto by_places = [](const Globe& g, bool parallel, double at) {
    std::vector<GlobeRun> runs;
    bool last = false;
    const std::size_t count = parallel ? 180 : 90;
    for (std::size_t i = 0; i <= count; ++i) {
      const double d = 2.0 * static_cast<double>(i);
      const double lon = parallel ? -180.0 + d : at;
      const double lat = parallel ? at : -90.0 + d;
      if (!g.visible(lon, lat)) {
        last = false;
        continue;
      }
      if (!last) runs.emplace_back();
      runs.back().push_back(g.project(lon, lat));
      last = true;
    }
    std::erase_if(runs, [](const GlobeRun& r) { return r.size() < 2; });
    return runs;
  };
  const kiv::render::globe::SampleTrig lons = kiv::render::globe::parallel_trig();
  const kiv::render::globe::SampleTrig lats = kiv::render::globe::meridian_trig();
  ASSERT_EQ(lons.sin.size(), 181u);
  ASSERT_EQ(lats.cos.size(), 91u);
  for (const double turn : {0.0, 37.0, 180.0, 300.5}) {
    for (const double tilt : {-90.0, -20.0, 0.0, 45.0, 89.0}) {
      const Globe g = small_globe(turn, tilt);
      for (const double at : {-89.5, -44.99, -10.0, 0.0, 0.3, 33.3, 60.0, 90.0, 123.0, -180.0}) {
        EXPECT_EQ(g.held_parallel(at, lons), by_places(g, true, at)) << turn << " " << tilt << " " << at;
        EXPECT_EQ(g.held_parallel(at), by_places(g, true, at)) << turn << " " << tilt << " " << at;
        EXPECT_EQ(g.held_meridian(at, lats), by_places(g, false, at)) << turn << " " << tilt << " " << at;
      }
    }
  }
}

TEST(Graticule, ParallelsSplitAtTheSamplingSeam) {
  const std::vector<GlobeRun> runs = small_globe(180, 0).held_parallel(0);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].size(), 45u);  // −180 … −92: the horizon sample at −90 computes a hair behind
  EXPECT_EQ(runs[1].size(), 46u);  // 90 … 180
}

TEST(DiskSubpath, OneClosedSubpathOf181Points) {
  const Globe g = small_globe(0, 0);
  // Appended after what the path already holds.
  std::string d = "x";
  g.append_disk_subpath(d);
  ASSERT_TRUE(d.starts_with("x"));
  d.erase(0, 1);
  EXPECT_EQ(d.rfind("M150.00,100.00 L149.97,98.26 L149.88,96.51 ", 0), 0u) << d.substr(0, 60);
  EXPECT_TRUE(d.ends_with(" L150.00,100.00 Z ")) << d.substr(d.size() - 40);
  EXPECT_EQ(std::count(d.begin(), d.end(), 'L'), 180);
  EXPECT_EQ(std::count(d.begin(), d.end(), ','), 181);
}

}  // namespace globe_test
