#include "render/globe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numbers>

#include "render/geo.h"
#include "render/polar.h"
#include "values/num.h"

namespace kiv::render::globe {

namespace {

constexpr double kRad = 57.29577951308232;  // degrees per radian
constexpr double kStep = 2.0 * geo::kDegree;  // the longest step drawn

struct Vec {
  double x;
  double y;
  double z;
};

Vec unit(double lon, double lat) {
  const double lam = lon * geo::kDegree;
  const double phi = lat * geo::kDegree;
  return {std::cos(phi) * std::cos(lam), std::cos(phi) * std::sin(lam), std::sin(phi)};
}

double clamp_unit(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }  // NaN stays NaN

// A step count from a computed double: never below `lo`, never above `hi`,
// and NaN gives `lo` (through the one checked conversion).
std::size_t step_count(double v, std::int64_t lo, std::int64_t hi) {
  return static_cast<std::size_t>(std::clamp(num::saturating_int64(v), lo, hi));
}

// Appends the great-circle points of one leg. `via_allowed` is false for the
// two legs of an antipodal pair, which are never antipodal themselves.
void geodesic_into(std::vector<LonLat>& out, double lon1, double lat1, double lon2, double lat2,
                   bool via_allowed) {
  const Vec a = unit(lon1, lat1);
  const Vec b = unit(lon2, lat2);
  const double d = std::acos(clamp_unit(a.x * b.x + a.y * b.y + a.z * b.z));
  if (!std::isfinite(d) || d < kStep) {
    out.push_back({lon2, lat2});
    return;
  }
  if (via_allowed && std::numbers::pi - d < 1e-9) {
    // No great circle is singled out between antipodes: go by way of a pole,
    // or by the equator when the first place is itself at a pole.
    const LonLat via = std::fabs(lat1) > 89.9 ? LonLat{0.0, 0.0} : LonLat{0.0, 90.0};
    geodesic_into(out, lon1, lat1, via.lon, via.lat, false);
    geodesic_into(out, via.lon, via.lat, lon2, lat2, false);
    return;
  }
  // d is at most π, so at most 90 steps.
  const std::size_t n = step_count(std::ceil(d / kStep), 1, 90);
  const double s = std::sin(d);
  for (std::size_t i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    const double wa = std::sin((1.0 - t) * d) / s;
    const double wb = std::sin(t * d) / s;
    const Vec p{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z};
    out.push_back({std::atan2(p.y, p.x) * kRad, std::asin(clamp_unit(p.z)) * kRad});
  }
}

// The longitude moved by whole turns until it lies within half a turn of
// `mid`: the first value at or above mid − 180 when it starts below, the first
// value at or below mid + 180 when it starts above. Closed form, so that the
// size of the longitude never decides how long this takes.
double bring_near(double lon, double mid) {
  const double lo = mid - 180.0;
  const double hi = mid + 180.0;
  if (!(lon < lo) && !(lon > hi)) return lon;  // already there, or NaN
  if (!std::isfinite(lon) || !std::isfinite(mid)) return lon;
  constexpr double kExactTurns = 1073741824.0;  // 2^30: 360 × turns stays exact
  if (lon < lo) {
    const double turns = std::ceil((lo - lon) / 360.0);
    if (turns <= kExactTurns) {
      double out = lon + 360.0 * turns;
      if (out < lo) {
        out += 360.0;
      } else if (out - 360.0 >= lo) {
        out -= 360.0;
      }
      return out;
    }
  } else {
    const double turns = std::ceil((lon - hi) / 360.0);
    if (turns <= kExactTurns) {
      double out = lon - 360.0 * turns;
      if (out > hi) {
        out -= 360.0;
      } else if (out + 360.0 <= hi) {
        out += 360.0;
      }
      return out;
    }
  }
  // Far beyond any turn count worth adding: fmod and remainder are exact.
  return mid + std::remainder(std::fmod(lon, 360.0) - std::fmod(mid, 360.0), 360.0);
}

struct LimbCrossing {
  Point point;
  double angle;
};

// Sort key of a limb angle: NaN (from a place that is not a number) after
// every number, so the ordering stays strict.
double limb_angle_key(double a) { return std::isnan(a) ? std::numeric_limits<double>::infinity() : a; }

}  // namespace

std::vector<LonLat> geodesic(double lon1, double lat1, double lon2, double lat2) {
  std::vector<LonLat> out;
  geodesic_into(out, lon1, lat1, lon2, lat2, true);
  return out;
}

namespace {

// Crossing-number test in the longitude/latitude plane, the test longitude
// already placed next to the ring.
bool plane_crossings_odd(std::span<const LonLat> ring, double test_lon, double lat) {
  bool inside = false;
  const LonLat* prev = &ring.back();
  for (const LonLat& v : ring) {
    if ((lat < prev->lat) != (lat < v.lat)) {
      const double cross = prev->lon + (v.lon - prev->lon) * (lat - prev->lat) / (v.lat - prev->lat);
      if (cross > test_lon) inside = !inside;
    }
    prev = &v;
  }
  return inside;
}

// A dense ring laid out in the plane without the seam at ±180, so that a ring
// crossing that meridian is read as the small ring it is and not as its
// complement. A ring whose longitudes wind a whole turn goes round a pole: it
// is closed over the pole on the side where its plane area is smaller (the
// pole nearer to it, unless it runs through one), and places are tested
// within its one-turn strip.
struct SeamlessRing {
  std::vector<LonLat> poly;
  bool polar = false;
  double strip_mid = 0.0;  // polar rings: the middle of the strip they span
};

SeamlessRing seamless_ring(std::span<const LonLat> dense) {
  SeamlessRing out;
  out.poly.reserve(dense.size() + 3);
  out.poly.push_back(dense[0]);
  double area = 0.0;  // ∫ lat dλ along the ring
  for (std::size_t i = 1; i < dense.size(); ++i) {
    const LonLat prev = out.poly.back();
    const double step = std::remainder(dense[i].lon - dense[i - 1].lon, 360.0);
    const double lon = std::isfinite(step) && std::isfinite(prev.lon) ? prev.lon + step : dense[i].lon;
    out.poly.push_back({lon, dense[i].lat});
    area += (lon - prev.lon) * (prev.lat + dense[i].lat) / 2.0;
  }
  const LonLat last = out.poly.back();
  const LonLat first = out.poly.front();
  const double closing = std::remainder(first.lon - last.lon, 360.0);
  const double turn = last.lon + closing - first.lon;
  if (!std::isfinite(turn) || std::fabs(turn) < 180.0) return out;
  area += closing * (last.lat + first.lat) / 2.0;
  // A ring that runs through a pole (as outlines cut at ±180 and closed along
  // the pole line do) encloses that pole; otherwise the pole on the side of
  // its mean latitude over the turn, the smaller side.
  bool north = area / turn >= 0.0;
  const bool at_north = std::any_of(dense.begin(), dense.end(), [](const LonLat& p) { return p.lat >= 90.0 - 1e-9; });
  const bool at_south = std::any_of(dense.begin(), dense.end(), [](const LonLat& p) { return p.lat <= -90.0 + 1e-9; });
  if (at_north != at_south) north = at_north;
  const double pole = north ? 90.0 : -90.0;
  const double end = first.lon + turn;
  out.poly.push_back({end, first.lat});
  out.poly.push_back({end, pole});
  out.poly.push_back({first.lon, pole});
  out.polar = true;
  out.strip_mid = first.lon + turn / 2.0;
  return out;
}

bool seamless_contains(const SeamlessRing& ring, double lon, double lat) {
  if (ring.poly.size() < 3) return false;
  if (!ring.polar) return ring_contains(ring.poly, lon, lat).inside;
  return plane_crossings_odd(ring.poly, bring_near(lon, ring.strip_mid), lat);
}

}  // namespace

Containment ring_contains(std::span<const LonLat> ring, double lon, double lat) {
  if (ring.size() < 3) return {false, lon};
  double sum = 0.0;
  for (const LonLat& v : ring) sum += v.lon;
  const double test_lon = bring_near(lon, sum / static_cast<double>(ring.size()));
  return {plane_crossings_odd(ring, test_lon, lat), test_lon};
}

std::vector<double> sample(double start, std::size_t count) {
  std::vector<double> out;
  out.reserve(count + 1);
  for (std::size_t i = 0; i <= count; ++i) out.push_back(start + 2.0 * static_cast<double>(i));
  return out;
}

Globe Globe::of_view(double turn, double tilt, double x0, double y0, double x1, double y1,
                     bool spikes) {
  double t = std::fmod(turn, 360.0);
  if (t < 0.0) t += 360.0;
  const double turn_rad = t * geo::kDegree;
  const double tilt_rad = tilt * geo::kDegree;
  double s = 0.5 * std::min(x1 - x0, y1 - y0) * 0.92;
  if (spikes) s /= 1.4;
  return {.sin_turn = std::sin(turn_rad), .cos_turn = std::cos(turn_rad), .sin_tilt = std::sin(tilt_rad),
          .cos_tilt = std::cos(tilt_rad), .cx = (x0 + x1) / 2.0, .cy = (y0 + y1) / 2.0, .r = s > 1.0 ? s : 1.0};
}

double Globe::cos_c(double lon, double lat) const {
  const double lam = lon * geo::kDegree;
  const double phi = lat * geo::kDegree;
  return sin_tilt * std::sin(phi) +
         cos_tilt * std::cos(phi) * (sin_turn * std::sin(lam) + cos_turn * std::cos(lam));
}

Point Globe::project(double lon, double lat) const {
  const double lam = lon * geo::kDegree;
  const double phi = lat * geo::kDegree;
  const double sl = std::sin(lam);
  const double cl = std::cos(lam);
  const double cp = std::cos(phi);
  return {cx + r * cp * (cos_turn * sl - sin_turn * cl),
          cy - r * (cos_tilt * std::sin(phi) - sin_tilt * cp * (cos_turn * cl + sin_turn * sl))};
}

LonLat Globe::limb_lonlat(double theta) const {
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double lat = std::asin(clamp_unit(s * cos_tilt));
  const double lon = std::atan2(cos_turn * c - sin_turn * sin_tilt * s,
                                -sin_turn * c - cos_turn * sin_tilt * s);
  return {lon * kRad, lat * kRad};
}

Globe::Clipped Globe::clip_ring(std::span<const LonLat> ring, work::Tally* projected) const {
  Clipped out;
  if (ring.size() < 3) return out;
  const bool closed = ring.front() == ring.back();
  if (closed && ring.size() == 3) return out;
  const std::size_t corners = closed ? ring.size() - 1 : ring.size();

  // Densify every edge, the closing one included, then drop the repeated start.
  std::vector<LonLat> dense;
  dense.reserve(corners * 4 + 1);
  dense.push_back(ring[0]);
  for (std::size_t e = 0; e < corners; ++e) {
    const LonLat& from = ring[e];
    const LonLat& to = ring[(e + 1) % corners];
    const std::size_t made = dense.size();
    geodesic_into(dense, from.lon, from.lat, to.lon, to.lat, true);
    if (projected) projected->add(static_cast<double>(dense.size() - made));
  }
  dense.pop_back();
  const std::size_t n = dense.size();
  if (n < 3) return out;

  std::vector<double> cc(n);
  std::size_t shown = 0;
  for (std::size_t i = 0; i < n; ++i) {
    cc[i] = cos_c(dense[i].lon, dense[i].lat);
    if (cc[i] >= 0.0) ++shown;
  }
  const auto seen = [&](std::size_t i) { return cc[i] >= 0.0; };

  if (shown == n) {
    std::vector<Point> poly;
    poly.reserve(n);
    for (const LonLat& p : dense) poly.push_back(project(p.lon, p.lat));
    out.rings.push_back(std::move(poly));
    return out;
  }
  if (shown == 0) {
    const double centre_lon = std::atan2(cos_tilt * sin_turn, cos_turn * cos_tilt) * kRad;
    const double centre_lat = std::asin(clamp_unit(sin_tilt)) * kRad;
    out.covers_disk = seamless_contains(seamless_ring(dense), centre_lon, centre_lat);
    return out;
  }

  // The horizon crossing on the edge from k to j (one side visible, the other not).
  const auto crossing = [&](std::size_t k, std::size_t j) -> LimbCrossing {
    const double ck = cc[k];
    const double cj = cc[j];
    const double t = std::fabs(ck - cj) <= 1e-12 ? 0.5 : ck / (ck - cj);
    const Vec a = unit(dense[k].lon, dense[k].lat);
    const Vec b = unit(dense[j].lon, dense[j].lat);
    Vec v{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
    const double len = std::max(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1e-12);
    v = {v.x / len, v.y / len, v.z / len};
    const double u = v.y * cos_turn - v.x * sin_turn;
    const double w = cos_tilt * v.z - sin_tilt * (v.x * cos_turn + v.y * sin_turn);
    double angle = std::atan2(w, u);
    if (angle < 0.0) angle += polar::kTau;
    return {{cx + r * u, cy - r * w}, angle};
  };
  const auto before = [n](std::size_t i) { return i == 0 ? n - 1 : i - 1; };

  // Visible runs, starting where the ring comes into view.
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (seen(i) && !seen(before(i))) {
      start = i;
      break;
    }
  }
  std::vector<Chain> chains;
  Chain open;
  bool is_open = false;
  for (std::size_t step = 0; step < n; ++step) {
    const std::size_t j = (start + step) % n;
    const std::size_t k = before(j);
    if (seen(j)) {
      if (!is_open) {
        const LimbCrossing in = crossing(k, j);
        open = Chain{.points = {in.point}, .enter_angle = in.angle, .exit_angle = 0.0};
        is_open = true;
      }
      open.points.push_back(project(dense[j].lon, dense[j].lat));
    } else if (is_open) {
      const LimbCrossing leave = crossing(k, j);
      open.points.push_back(leave.point);
      open.exit_angle = leave.angle;
      chains.push_back(std::move(open));
      is_open = false;
    }
  }
  if (is_open) {
    // Still in view at the end of the walk: it leaves where the walk began.
    const LimbCrossing leave = crossing(before(start), start);
    open.points.push_back(leave.point);
    open.exit_angle = leave.angle;
    chains.push_back(std::move(open));
  }

  // Crossings in limb order.
  std::vector<Cross> crosses;
  crosses.reserve(chains.size() * 2);
  for (std::size_t c = 0; c < chains.size(); ++c) {
    crosses.push_back({.limb_angle = chains[c].enter_angle, .chain = c, .exit = false});
    crosses.push_back({.limb_angle = chains[c].exit_angle, .chain = c, .exit = true});
  }
  std::stable_sort(crosses.begin(), crosses.end(), [](const Cross& a, const Cross& b) {
    return limb_angle_key(a.limb_angle) < limb_angle_key(b.limb_angle);
  });
  const std::size_t m = crosses.size();
  if (m == 0) return out;
  std::vector<double> gap(m);
  double taken = 0.0;
  for (std::size_t k = 0; k + 1 < m; ++k) {
    gap[k] = crosses[k + 1].limb_angle - crosses[k].limb_angle;
    taken += gap[k];
  }
  gap[m - 1] = std::max(polar::kTau - taken, 0.0);
  std::size_t widest = 0;
  for (std::size_t k = 1; k < m; ++k) {
    if (gap[k] >= gap[widest]) widest = k;
  }
  const LonLat probe = limb_lonlat(crosses[widest].limb_angle + gap[widest] / 2.0);
  const bool probe_inside = seamless_contains(seamless_ring(dense), probe.lon, probe.lat);
  const auto gap_inside = [&](std::size_t k) { return probe_inside != (((k ^ widest) & 1U) != 0); };

  std::vector<std::size_t> exit_at(chains.size(), 0);
  for (std::size_t x = 0; x < m; ++x) {
    if (crosses[x].exit) exit_at[crosses[x].chain] = x;
  }

  // Join chains along the limb into closed polygons.
  std::vector<bool> used(chains.size(), false);
  for (std::size_t first = 0; first < chains.size(); ++first) {
    if (used[first]) continue;
    std::vector<Point> poly;
    std::size_t current = first;
    std::size_t taken_in = 0;
    while (true) {
      const Chain& chain = chains[current];
      poly.insert(poly.end(), chain.points.begin(), chain.points.end());
      used[current] = true;
      ++taken_in;
      const std::size_t x = exit_at[current];
      const bool forward = gap_inside(x);
      const std::size_t through = forward ? x : (x + m - 1) % m;
      const std::size_t next = forward ? (x + 1) % m : through;
      const double span = gap[through];
      const std::size_t steps = step_count(std::ceil(span / kStep), 1, 181);
      const double from = crosses[x].limb_angle;
      for (std::size_t i = 1; i <= steps; ++i) {
        const double delta = static_cast<double>(i) * span / static_cast<double>(steps);
        const double a = forward ? from + delta : from - delta;
        poly.push_back({cx + r * std::cos(a), cy - r * std::sin(a)});
      }
      const Cross& reached = crosses[next];
      if (reached.exit || reached.chain == first || taken_in >= chains.size() + 1) break;
      current = reached.chain;
    }
    if (poly.size() >= 3) out.rings.push_back(std::move(poly));
  }
  return out;
}

namespace {

// The visible runs of a held line over its samples: a hidden sample ends the
// current run, a run of one point is dropped. `trig_of(i)` gives sample i's
// sine and cosine of longitude, then of latitude; the sums below are the
// ones of `cos_c` and `project`, term for term, so a line drawn from a table
// of its samples lands on the same bits as one worked out place by place.
template <typename TrigOf>
std::vector<Run> held_runs(const Globe& g, std::size_t count, TrigOf trig_of) {
  std::vector<Run> runs;
  bool last_seen = false;
  for (std::size_t i = 0; i <= count; ++i) {
    const auto [sl, cl, sp, cp] = trig_of(i);
    if (g.sin_tilt * sp + g.cos_tilt * cp * (g.sin_turn * sl + g.cos_turn * cl) >= 0.0) {
      if (!last_seen) runs.emplace_back();
      runs.back().push_back({g.cx + g.r * cp * (g.cos_turn * sl - g.sin_turn * cl),
                             g.cy - g.r * (g.cos_tilt * sp - g.sin_tilt * cp * (g.cos_turn * cl + g.sin_turn * sl))});
      last_seen = true;
    } else {
      last_seen = false;
    }
  }
  std::erase_if(runs, [](const Run& run) { return run.size() < 2; });
  return runs;
}

struct SampleTrigs {
  double sin_lon, cos_lon, sin_lat, cos_lat;
};

SampleTrig trig_of_grid(double start, std::size_t count) {
  SampleTrig out;
  out.sin.reserve(count + 1);
  out.cos.reserve(count + 1);
  for (std::size_t i = 0; i <= count; ++i) {
    const double a = (start + 2.0 * static_cast<double>(i)) * geo::kDegree;
    out.sin.push_back(std::sin(a));
    out.cos.push_back(std::cos(a));
  }
  return out;
}

constexpr std::size_t kMeridianSteps = 90;   // 2 degrees apart, pole to pole
constexpr std::size_t kParallelSteps = 180;  // 2 degrees apart, all the way round

}  // namespace

SampleTrig meridian_trig() { return trig_of_grid(-90.0, kMeridianSteps); }

SampleTrig parallel_trig() { return trig_of_grid(-180.0, kParallelSteps); }

std::vector<Run> Globe::held_meridian(double lon) const { return held_meridian(lon, meridian_trig()); }

std::vector<Run> Globe::held_parallel(double lat) const { return held_parallel(lat, parallel_trig()); }

std::vector<Run> Globe::held_meridian(double lon, const SampleTrig& lats) const {
  const double lam = lon * geo::kDegree;
  const double sl = std::sin(lam);
  const double cl = std::cos(lam);
  return held_runs(*this, kMeridianSteps,
                   [&](std::size_t i) { return SampleTrigs{sl, cl, lats.sin[i], lats.cos[i]}; });
}

std::vector<Run> Globe::held_parallel(double lat, const SampleTrig& lons) const {
  const double phi = lat * geo::kDegree;
  const double sp = std::sin(phi);
  const double cp = std::cos(phi);
  return held_runs(*this, kParallelSteps,
                   [&](std::size_t i) { return SampleTrigs{lons.sin[i], lons.cos[i], sp, cp}; });
}

std::vector<Run> Globe::meridians() const {
  std::vector<Run> runs;
  for (int k = 0; k < 12; ++k) {
    std::vector<Run> more = held_meridian(-180.0 + 30.0 * k);
    std::move(more.begin(), more.end(), std::back_inserter(runs));
  }
  return runs;
}

std::vector<Run> Globe::parallels() const {
  std::vector<Run> runs;
  for (int k = 0; k < 5; ++k) {
    std::vector<Run> more = held_parallel(-60.0 + 30.0 * k);
    std::move(more.begin(), more.end(), std::back_inserter(runs));
  }
  return runs;
}

void Globe::append_disk_subpath(std::string& out) const {
  out.reserve(out.size() + 181 * 16 + 2);
  for (int i = 0; i <= 180; ++i) {
    const double a = 2.0 * i * geo::kDegree;
    out += i == 0 ? 'M' : 'L';
    num::append_fixed(out, cx + r * std::cos(a), 2);
    out += ',';
    num::append_fixed(out, cy - r * std::sin(a), 2);
    out += ' ';
  }
  out += "Z ";
}

}  // namespace kiv::render::globe
