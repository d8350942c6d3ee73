#pragma once
// The orthographic globe: the view of one globe panel, the projection and the
// visibility test of places on the unit sphere, great-circle densification,
// the point-in-ring test, the clipping of longitude/latitude rings at the
// horizon, the graticule and the outline of the visible disk.
//
// Angles handed in are degrees, longitude first; screen points are pixels
// with y growing downwards. A limb angle names the horizon point
// (cx + r cos θ, cy − r sin θ): 0 is the rightmost point of the disk and
// angles grow counter-clockwise on screen. Everything here is a pure function.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "work/meter.h"

namespace kiv::render::globe {

struct LonLat {
  double lon = 0.0;
  double lat = 0.0;
  bool operator==(const LonLat&) const = default;
};

struct Point {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Point&) const = default;
};

// A polyline drawn as one piece.
using Run = std::vector<Point>;

// The great-circle points from the first place to the second, the first
// excluded and the second included, at most 2 degrees of arc apart; only the
// second place when the two are closer than 2 degrees or the angle between
// them is not a number. Antipodal places are joined through the north pole at
// longitude 0, or through (0, 0) when the first lies within 0.1 degree of a
// pole. Emitted longitudes lie in [−180, 180].
std::vector<LonLat> geodesic(double lon1, double lat1, double lon2, double lat2);

struct Containment {
  bool inside = false;
  double lon = 0.0;  // the test longitude brought within half a turn of the ring's mean
};

// Crossing-number test of a place against a ring of (lon, lat) vertices in the
// longitude/latitude plane (the last vertex joins the first). Fewer than three
// vertices contain nothing. The test longitude is first moved by whole turns
// next to the ring's mean longitude, in closed form: any finite longitude,
// however large, is answered at once.
Containment ring_contains(std::span<const LonLat> ring, double lon, double lat);

// The grid of a held line: start + 2·i degrees for i = 0 … count.
std::vector<double> sample(double start, std::size_t count);

// The sines and cosines of a held line's grid of sample angles, in order.
struct SampleTrig {
  std::vector<double> sin;
  std::vector<double> cos;
};
// Of the meridians' latitudes (−90 to 90) and of the parallels' longitudes
// (−180 to 180), every 2 degrees.
SampleTrig meridian_trig();
SampleTrig parallel_trig();

struct Globe {
  double sin_turn = 0.0;  // the longitude at the centre of the disk
  double cos_turn = 1.0;
  double sin_tilt = 0.0;  // the latitude at the centre of the disk
  double cos_tilt = 1.0;
  double cx = 0.0;  // screen centre of the disk
  double cy = 0.0;
  double r = 1.0;  // disk radius, px

  // One visible run of a clipped ring: the entry crossing, the visible
  // vertices in ring order and the exit crossing, with the limb angles
  // (radians, in [0, 2π)) of the two crossings.
  struct Chain {
    std::vector<Point> points;
    double enter_angle = 0.0;
    double exit_angle = 0.0;
  };

  // One horizon crossing of a clipped ring.
  struct Cross {
    double limb_angle = 0.0;
    std::size_t chain = 0;
    bool exit = false;  // true where the ring leaves the visible side
  };

  struct Clipped {
    std::vector<std::vector<Point>> rings;  // closed screen polygons
    bool covers_disk = false;               // a hidden ring encloses the whole disk
  };

  bool operator==(const Globe&) const = default;

  // The view of a panel: the turn reduced into [0, 360), the disk centred in
  // the rectangle, its radius 0.46 × the shorter side, divided by 1.4 when
  // `spikes` is set (bars stand out of the sphere as spikes), at least 1.
  static Globe of_view(double turn, double tilt, double x0, double y0, double x1, double y1,
                       bool spikes);

  // Cosine of the angular distance from the view centre: visible when >= 0
  // (the horizon counts as visible; NaN never does).
  double cos_c(double lon, double lat) const;
  bool visible(double lon, double lat) const { return cos_c(lon, lat) >= 0.0; }
  // Screen point of a place; callers test visibility first.
  Point project(double lon, double lat) const;
  // The place seen at limb angle θ (radians), in degrees.
  LonLat limb_lonlat(double theta) const;

  // The visible part of a closed ring as screen polygons, joined along the
  // limb on the side that lies inside the ring. An explicitly closed ring
  // (last vertex equal to the first) and the same ring left open clip alike.
  // The places its edges are bent through, each then tested and projected,
  // are added to `projected` edge by edge as they are made, so that a meter
  // stops a huge ring before its work.
  Clipped clip_ring(std::span<const LonLat> ring, work::Tally* projected = nullptr) const;

  // The visible runs of the meridian at `lon` (sampled every 2 degrees of
  // latitude) and of the parallel at `lat` (every 2 degrees of longitude from
  // −180 to 180, never joined across that seam). Runs of one point are dropped.
  std::vector<Run> held_meridian(double lon) const;
  std::vector<Run> held_parallel(double lat) const;
  // The same, from the sines and cosines of the grid worked out once
  // (meridian_trig, parallel_trig) for the many lines a layer draws.
  std::vector<Run> held_meridian(double lon, const SampleTrig& lats) const;
  std::vector<Run> held_parallel(double lat, const SampleTrig& lons) const;
  // The graticule: meridians every 30 degrees from −180, parallels every
  // 30 degrees from −60 to 60.
  std::vector<Run> meridians() const;
  std::vector<Run> parallels() const;

  // Appends the disk outline as path data: 181 points "M…", "L…" and a final
  // "Z ".
  void append_disk_subpath(std::string& out) const;
};

}  // namespace kiv::render::globe
