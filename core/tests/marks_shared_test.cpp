// The helpers the 2-D mark writers share, and beeswarm placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <span>
#include <vector>

#include "render/marks/shared.h"
#include "render/marks/swarm.h"
#include "render/palette.h"
#include "work/meter.h"

namespace marks_shared_test {

namespace marks = kiv::render::marks;
using kiv::data::DataFrame;
using kiv::ir::Channel;
using kiv::ir::Layer;
using kiv::ir::Transform;

TEST(Positions, NumbersInPlaceSlotsOrNothing) {
  const DataFrame t = DataFrame{}.with_float("n", {3, 1}).with_str("c", {"b", "zz", "a"});
  const std::vector<std::string> slots = {"a", "b", "a"};
  const auto n = marks::positions(t, "n", &slots);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->values().data(), t.float_col("n")->data());  // no copy
  const auto c = marks::positions(t, "c", &slots);
  ASSERT_TRUE(c);
  EXPECT_EQ(std::vector<double>(c->values().begin(), c->values().end()), (std::vector<double>{1, 0, 0}));
  const std::vector<std::string> none;
  const auto empty = marks::positions(t, "c", &none);
  EXPECT_EQ(std::vector<double>(empty->values().begin(), empty->values().end()), (std::vector<double>{0, 0, 0}));
  EXPECT_FALSE(marks::positions(t, "c", nullptr));
  EXPECT_FALSE(marks::positions(t, "missing", &slots));
}

TEST(PanelAt, PolarRadiusBelowTheCentreOrNotANumber) {
  const kiv::render::polar::Polar frame{.cx = 50, .cy = 50, .radius = 40, .offset = 0, .full_turn = false,
                                        .categorical = false};
  marks::Panel panel;
  panel.right = 100;
  panel.bottom = 100;
  panel.x_hi = 4;
  panel.y_hi = 2;
  panel.polar = &frame;
  // A quarter turn at half the radius; below the radial domain, the centre.
  const auto [x, y] = panel.at(1, 1);
  EXPECT_DOUBLE_EQ(x, 70);
  EXPECT_NEAR(y, 50, 1e-9);
  EXPECT_EQ(panel.at(3, -5), (std::pair<double, double>{50, 50}));
  // A radial domain so wide that a finite value's distance from its low end
  // overflows: the radius is no number, and so is the point, which every
  // writer then leaves out (it was once drawn at the centre).
  panel.y_lo = -1e308;
  panel.y_hi = 1e308;
  const auto [nx, ny] = panel.at(1, 1e308);
  EXPECT_FALSE(std::isfinite(nx));
  EXPECT_FALSE(std::isfinite(ny));
  std::string pts;
  EXPECT_FALSE(marks::append_pixel_point(pts, panel, 1, 1e308));
  EXPECT_EQ(pts, "");
}

TEST(BarThickness, GapsSlotsAndSingles) {
  const double same[] = {0, 0, 0};
  EXPECT_DOUBLE_EQ(marks::bar_thickness_svg(same, 3, false, 300, 0, 3), 60);
  const double slots[] = {0, 1, 2};
  EXPECT_DOUBLE_EQ(marks::bar_thickness_svg(slots, 3, false, 300, 0, 3), 300.0 / 3 * 0.8);
  EXPECT_DOUBLE_EQ(marks::bar_thickness_svg(slots, 3, true, 300, 0, 3), 100);
  EXPECT_DOUBLE_EQ(marks::bar_thickness_svg(slots, 1, false, 300, 0, 3), 60);
  const double with_nan[] = {5, std::nan(""), 1, 3};
  EXPECT_DOUBLE_EQ(marks::bar_thickness_svg(with_nan, 4, false, 100, 0, 10), 100 * 2.0 / 10 * 0.8);
}

TEST(BandAxes, SidewaysSwapsTheAxesAndPolarDrawsInBandUnits) {
  marks::Panel panel;
  panel.left = 10;
  panel.right = 310;  // 300 px across
  panel.top = 20;
  panel.bottom = 220;  // 200 px down
  panel.x_lo = 0;
  panel.x_hi = 3;
  panel.y_lo = -1;
  panel.y_hi = 9;
  const marks::BandAxes upright = marks::BandAxes::of(panel);
  EXPECT_EQ((std::array{upright.band_lo, upright.band_hi, upright.m_lo, upright.m_hi, upright.extent}),
            (std::array{0.0, 3.0, -1.0, 9.0, 300.0}));
  panel.sideways = true;
  const marks::BandAxes sideways = marks::BandAxes::of(panel);
  EXPECT_EQ((std::array{sideways.band_lo, sideways.band_hi, sideways.m_lo, sideways.m_hi, sideways.extent}),
            (std::array{-1.0, 9.0, 0.0, 3.0, 200.0}));
  // 40 px of 200 along a band axis spanning 10 is 2 units on a polar panel;
  // a flat one keeps pixels.
  EXPECT_DOUBLE_EQ(sideways.drawn(40, true), 2.0);
  EXPECT_DOUBLE_EQ(sideways.drawn(40, false), 40.0);
}

TEST(Dodge, SubGroupsWithoutTheBandField) {
  Layer layer;
  layer.transforms = {Transform::Dodge};
  layer.encodings[Channel::Color].field = "g";
  layer.encodings[Channel::X].field = "x";
  const DataFrame t = DataFrame{}.with_str("x", {"a", "a", "b"}).with_str("g", {"u", "v", "w"});
  const auto d = marks::Dodge::resolve(layer, t, "x");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->groups, 3u);
  EXPECT_EQ(d->ranks, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_FALSE(marks::Dodge::resolve(layer, t, "g"));  // the only grouping field is the band
  layer.transforms.clear();
  EXPECT_FALSE(marks::Dodge::resolve(layer, t, "x"));
}

TEST(SplitSeries, KeysLabelsAndRefusals) {
  const DataFrame t = DataFrame{}
                          .with_str("a", {"ab", "a", "ab", "x"})
                          .with_str("b", {"c", "bc", "c", "y"})
                          .with_float("n", {1, 2, 3, 4});
  kiv::work::Meter meter;
  const auto s = marks::split_series(t, 3, "a", "b", "a", &meter);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->size(), 2u);  // "ab"+"c" and "a"+"bc" stay apart
  // Each row keyed over its two columns, and each series made.
  EXPECT_EQ(meter.count(kiv::work::Kind::RowsRead), 3 * (2 + 1));
  EXPECT_EQ(meter.count(kiv::work::Kind::Rows), 2 * marks::kRowsPerSeries);
  EXPECT_EQ((*s)[0].rows, (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ((*s)[0].label, "ab");
  EXPECT_EQ((*s)[1].rows, (std::vector<std::size_t>{1}));
  const auto unlabelled = marks::split_series(t, 4, std::nullopt, "b", std::nullopt);
  ASSERT_TRUE(unlabelled);
  EXPECT_EQ(unlabelled->size(), 3u);
  EXPECT_EQ((*unlabelled)[0].label, "");
  EXPECT_FALSE(marks::split_series(t, 4, "a", "n", std::nullopt));
  EXPECT_FALSE(marks::split_series(t, 4, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_TRUE(marks::split_series(t, 0, "a", std::nullopt, std::nullopt)->empty());
}

// What a writer's sorts and groupings charge, against what they did: the
// rows each pass reads and the steps of each sort, taken only when the rows
// are out of order.
TEST(WriterMeter, SortsAndGroupingsChargeWhatTheyDid) {
  using kiv::work::Kind;
  using kiv::work::sort_steps;
  struct Counted {
    double read = 0;
    double sorted = 0;
  };
  const auto metered = [](auto&& run) {
    kiv::work::Meter meter;
    run(&meter);
    return Counted{meter.count(Kind::RowsRead), meter.count(Kind::SortSteps)};
  };
  const std::vector<double> in_order = {1, 2, 2, 5, 9, kiv::testing::kNaN};
  const std::vector<double> shuffled = {9, 2, 5, 1, 2, kiv::testing::kNaN};
  const std::vector<double> ys = {1, 1, 1, 1, 1, 1};
  const std::vector<std::size_t> all = {0, 1, 2, 3, 4, 5};
  struct Case {
    const char* what;
    std::function<void(kiv::work::Meter*)> run;
    double read;
    double sorted;
  };
  std::vector<std::size_t> kept;
  Layer dodged;
  dodged.transforms = {Transform::Dodge};
  dodged.encodings[Channel::Color].field = "g";
  const DataFrame groups = DataFrame{}.with_str("x", {"a", "a", "b", "b"}).with_str("g", {"u", "v", "u", "v"});
  // A table four times the size the cache holds, its x reversed: the writer
  // reads every row through the sorted order, two misses' worth a row.
  constexpr std::size_t kPastCache = 4 * 4096;
  std::vector<double> reversed(kPastCache), flat(kPastCache, 1.0);
  std::vector<std::size_t> every(kPastCache);
  for (std::size_t r = 0; r < kPastCache; ++r) {
    reversed[r] = static_cast<double>(kPastCache - r);
    every[r] = r;
  }
  const Case cases[] = {
      {"rows already in x order: two passes, no sort",
       [&](kiv::work::Meter* m) { marks::finite_rows_by_x(kept, all, 0, 1, in_order, ys, m); }, 12, 0},
      {"rows out of x order: the sort of the five finite rows",
       [&](kiv::work::Meter* m) { marks::finite_rows_by_x(kept, all, 0, 1, shuffled, ys, m); }, 12, sort_steps(5)},
      {"every other row: three visited, out of order",
       [&](kiv::work::Meter* m) { marks::finite_rows_by_x(kept, all, 0, 2, shuffled, ys, m); }, 6, sort_steps(3)},
      {"rows out of x order in a table past the cache: each read through the order as a probe",
       [&](kiv::work::Meter* m) { marks::finite_rows_by_x(kept, every, 0, 1, reversed, flat, m); }, 4.0 * kPastCache,
       sort_steps(kPastCache)},
      {"rows in x order in a table past the cache: read in the table's order",
       [&](kiv::work::Meter* m) { marks::finite_rows_by_x(kept, every, 0, 1, flat, flat, m); }, 2.0 * kPastCache, 0},
      {"bar thickness: a copy and a walk, and the sort",
       [&](kiv::work::Meter* m) { marks::bar_thickness_svg(shuffled, 6, false, 100, 0, 10, m); }, 12, sort_steps(6)},
      {"dodge: one key ranked over four rows",
       [&](kiv::work::Meter* m) { marks::Dodge::resolve(dodged, groups, "x", m); }, 16, 2 * sort_steps(4)},
      {"series split by two columns: each row keyed",
       [&](kiv::work::Meter* m) { marks::split_series(groups, 4, "x", "g", std::nullopt, m); }, 12, 0},
  };
  for (const Case& c : cases) {
    const Counted got = metered(c.run);
    EXPECT_EQ(got.read, c.read) << c.what;
    EXPECT_DOUBLE_EQ(got.sorted, c.sorted) << c.what;
  }
  // The sort is skipped only where it would change nothing.
  marks::finite_rows_by_x(kept, all, 0, 1, shuffled, ys);
  EXPECT_EQ(kept, (std::vector<std::size_t>{3, 1, 4, 2, 0}));
  marks::finite_rows_by_x(kept, all, 0, 1, in_order, ys);
  EXPECT_EQ(kept, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

// Rows sorted by x with their x held beside them: the order of a stable
// sort by x (equal x, and 0 against -0, keep the rows' order, whatever order
// the rows come in), charged as one sort; the same rows over the same x
// again take the kept order, charged only the rows checked; an x changed
// under the same rows, or other rows, are sorted anew.
TEST(SortRowsByX, StableOrderKeptForTheSameRowsAndX) {
  using kiv::work::Kind;
  std::uint64_t state = 0x0dd5ull;
  const auto next = [&state](std::size_t below) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>((state >> 33) % below);
  };
  std::vector<double> xs(400);
  const double levels[] = {-0.0, 0.0, 1.5, -2, 7, 1e300, -1e-300};
  for (double& x : xs) x = levels[next(7)];
  std::vector<std::size_t> rows;
  for (std::size_t r = 0; r < xs.size(); ++r)
    if (next(4) != 0) rows.push_back(r);
  for (std::size_t k = rows.size(); k > 1; --k) std::swap(rows[k - 1], rows[next(k)]);
  const auto stable = [&xs](std::vector<std::size_t> in) {
    std::stable_sort(in.begin(), in.end(), [&xs](std::size_t a, std::size_t b) { return xs[a] < xs[b]; });
    return in;
  };
  const auto counted = [](const kiv::work::Meter& m) {
    return std::pair{m.count(Kind::SortSteps), m.count(Kind::RowsRead)};
  };
  const double n = static_cast<double>(rows.size());

  marks::XOrders orders;
  kiv::work::Meter first;
  std::vector<std::size_t> got = rows;
  marks::sort_rows_by_x(got, xs, &orders, &first);
  EXPECT_EQ(got, stable(rows));
  EXPECT_EQ(counted(first), (std::pair{kiv::work::sort_steps(rows.size()), 0.0}));

  kiv::work::Meter again;
  got = rows;
  marks::sort_rows_by_x(got, xs, &orders, &again);
  EXPECT_EQ(got, stable(rows));
  EXPECT_EQ(counted(again), (std::pair{0.0, n}));

  // -0 where 0 stood: equal to `<`, but not the x the order was kept for.
  const auto zero = std::find_if(rows.begin(), rows.end(), [&xs](std::size_t r) { return xs[r] == 0; });
  ASSERT_NE(zero, rows.end());
  xs[*zero] = std::signbit(xs[*zero]) ? 0.0 : -0.0;
  xs[rows.back()] = 3;
  kiv::work::Meter changed;
  got = rows;
  marks::sort_rows_by_x(got, xs, &orders, &changed);
  EXPECT_EQ(got, stable(rows));
  EXPECT_EQ(counted(changed), (std::pair{kiv::work::sort_steps(rows.size()), n}));

  std::vector<std::size_t> fewer(rows.begin(), rows.end() - 1);
  kiv::work::Meter other;
  got = fewer;
  marks::sort_rows_by_x(got, xs, &orders, &other);
  EXPECT_EQ(got, stable(fewer));
  EXPECT_EQ(counted(other), (std::pair{kiv::work::sort_steps(fewer.size()), 0.0}));

  got = rows;
  marks::sort_rows_by_x(got, xs, nullptr, nullptr);
  EXPECT_EQ(got, stable(rows));
}

TEST(RampedRuns, OneColourOnePolylineTwoColoursTwoLines) {
  const std::vector<std::pair<double, double>> pts = {{0, 0}, {3, 4}, {6, 8}};
  std::string one;
  const double end = marks::write_ramped_runs(
      one, pts, [](std::size_t) { return std::string("#111111"); }, "", 2, 1, 0, "round", "round");
  EXPECT_EQ(one,
            "    <polyline points=\"0.00,0.00 3.00,4.00 6.00,8.00\" fill=\"none\" stroke=\"#111111\" stroke-width=\"2\" "
            "stroke-opacity=\"1.000\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n");
  EXPECT_DOUBLE_EQ(end, 10);
  std::string two;
  const double dashed_end = marks::write_ramped_runs(
      two, pts, [](std::size_t k) { return std::string(k ? "#222222" : "#111111"); }, " stroke-dasharray=\"6,4\"", 1.5,
      0.5, 1, "butt", "miter");
  EXPECT_EQ(two,
            "    <line x1=\"0.00\" y1=\"0.00\" x2=\"3.00\" y2=\"4.00\" stroke=\"#111111\" stroke-width=\"1.5\" "
            "stroke-opacity=\"0.500\" stroke-dasharray=\"6,4\" stroke-dashoffset=\"1.00\" stroke-linecap=\"butt\"/>\n"
            "    <line x1=\"3.00\" y1=\"4.00\" x2=\"6.00\" y2=\"8.00\" stroke=\"#222222\" stroke-width=\"1.5\" "
            "stroke-opacity=\"0.500\" stroke-dasharray=\"6,4\" stroke-dashoffset=\"6.00\" stroke-linecap=\"butt\"/>\n");
  EXPECT_DOUBLE_EQ(dashed_end, 11);
  std::string none;
  EXPECT_EQ(marks::write_ramped_runs(none, std::span(pts).first(1), [](std::size_t) { return std::string("x"); }, "",
                                     1, 1, 3, "round", "round"),
            3);
  EXPECT_EQ(none, "");
}

TEST(StrokeRamp, SegmentColourIsTheMeanFraction) {
  Layer layer;
  layer.encodings[Channel::Color].field = "v";
  const DataFrame t = DataFrame{}.with_float("v", {0, 10, 5}).with_str("s", {"a", "b", "c"});
  kiv::render::Whole whole;
  whole.frames = {&t};
  whole.table = &t;
  const std::vector<std::string> stops = {"#000000", "#ffffff"};
  const auto ramp = marks::StrokeRamp::resolve(layer, t, whole, stops);
  ASSERT_TRUE(ramp);
  EXPECT_EQ(ramp->segment(0, 1), kiv::render::palette::ramp_at(stops, 0.5));
  EXPECT_EQ(ramp->segment(1, 2), kiv::render::palette::ramp_at(stops, 0.75));
  layer.encodings[Channel::Color].field = "s";
  EXPECT_FALSE(marks::StrokeRamp::resolve(layer, t, whole, stops));
}

TEST(HeadPoints, LengthFollowsTheWidth) {
  EXPECT_FALSE(marks::head_points(1, 1, 1, 1, 1));
  EXPECT_EQ(*marks::head_points(0, 0, 10, 0, 1), "10.00,0.00 3.53,-2.68 3.53,2.68");
  // Width 3: 12 px back along the segment.
  EXPECT_EQ(*marks::head_points(0, 0, 20, 0, 3), "20.00,0.00 8.91,-4.59 8.91,4.59");
}

TEST(BorderEdge, ColourAndSizeCases) {
  struct Case {
    std::optional<std::string> color;
    std::optional<double> size;
    std::string want;
  } cases[] = {
      {"red", std::nullopt, "stroke=\"red\" stroke-width=\"1.00\""},
      {"a<b", 2.5, "stroke=\"a&lt;b\" stroke-width=\"2.50\""},
      {"red", 0.0, "stroke=\"none\""},
      {std::nullopt, std::nullopt, "stroke=\"none\""},
      {std::nullopt, 0.0, "stroke=\"none\""},
      {std::nullopt, 2.0, "stroke=\"#f5f5f8\" stroke-width=\"2.00\""},
  };
  for (const auto& c : cases) {
    Layer layer;
    layer.style.border_color = c.color;
    layer.style.border_size = c.size;
    EXPECT_EQ(marks::border_edge(layer), c.want);
  }
}

namespace point = kiv::render::marks::point;

TEST(SwarmOffsets, NearestTheCentreThenTheEmptierSide) {
  const double u[] = {100, 100, 100};
  const double w[] = {5, 5, 5};
  EXPECT_EQ(point::swarm_offsets(u, w, 50), (std::vector<double>{0, 10.5, -10.5}));
  // A narrow lane: the second and third rows go to alternate edges.
  EXPECT_EQ(point::swarm_offsets(u, w, 12), (std::vector<double>{0, 7, -7}));
  // Rows far apart along the value axis all keep the centre line.
  const double far[] = {0, 50, 100};
  EXPECT_EQ(point::swarm_offsets(far, w, 50), (std::vector<double>{0, 0, 0}));
}

// The placement spelled out plainly: every candidate made, sorted, and
// each tried against the whole window in turn.
std::vector<double> plain_swarm(std::span<const double> u, std::span<const double> w, double half_lane) {
  struct Cand {
    double c, mag;
  };
  const std::size_t n = std::min(u.size(), w.size());
  std::vector<double> offset(n, 0.0);
  double widest = 0.0;
  for (std::size_t i = 0; i < n; ++i) widest = std::max(widest, w[i]);
  const double reach = 2 * widest + 0.5;
  std::vector<std::size_t> placed;
  std::size_t front = 0, placed_pos = 0, placed_neg = 0, edge_pos = 0, edge_neg = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (front < placed.size() && !(std::fabs(u[i] - u[placed[front]]) < reach)) ++front;
    std::vector<std::size_t> window;
    for (std::size_t k = front; k < placed.size(); ++k)
      if (std::fabs(u[i] - u[placed[k]]) < reach) window.push_back(placed[k]);
    std::vector<Cand> cands{{0.0, 0.0}};
    for (const std::size_t j : window) {
      const double du = u[i] - u[j];
      const double d = w[i] + w[j] + 0.5;
      if (d > std::fabs(du)) {
        const double s = std::sqrt(d * d - du * du);
        cands.push_back({offset[j] + s, std::fabs(offset[j] + s)});
        cands.push_back({offset[j] - s, std::fabs(offset[j] - s)});
      }
    }
    std::stable_sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) { return a.mag < b.mag; });
    const bool prefer_pos = placed_pos <= placed_neg;
    for (std::size_t a = 0; a < cands.size();) {
      std::size_t b = a + 1;
      while (b < cands.size() && cands[b].mag - cands[b - 1].mag <= 1e-9) ++b;
      std::stable_partition(cands.begin() + static_cast<std::ptrdiff_t>(a), cands.begin() + static_cast<std::ptrdiff_t>(b),
                            [&](const Cand& c) { return (c.c >= 0) == prefer_pos; });
      a = b;
    }
    double chosen = 0.0;
    for (const Cand& cand : cands) {
      bool free = true;
      for (const std::size_t j : window) {
        const double du = u[i] - u[j];
        const double d = w[i] + w[j] + 0.5;
        const double dc = cand.c - offset[j];
        if (dc * dc + du * du < d * d - 1e-6) free = false;
      }
      if (free) {
        chosen = cand.c;
        break;
      }
    }
    const double limit = std::max(half_lane - w[i], 0.0);
    if (std::fabs(chosen) <= limit + 1e-9) {
      offset[i] = chosen;
      placed.push_back(i);
      if (chosen > 1e-9) ++placed_pos;
      if (chosen < -1e-9) ++placed_neg;
    } else {
      const bool pos = edge_pos != edge_neg ? edge_pos < edge_neg : chosen >= 0;
      offset[i] = pos ? limit : -limit;
      ++(pos ? edge_pos : edge_neg);
    }
  }
  return offset;
}

// Random swarms of every shape the placement meets (equal values, a few
// repeated values, spread ones, values on a fine grid where candidates
// tie, sizes equal or mixed, lanes roomy or tight): the offsets are the
// plain placement's, bit for bit.
TEST(SwarmOffsets, SameAsTryingEveryCandidateInTurn) {
  std::uint64_t state = 0x5eed5eedull;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int c = 0; c < 400; ++c) {
    const auto n = static_cast<std::size_t>(1 + next() * (c % 5 == 0 ? 300 : 60));
    std::vector<double> u(n), w(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double v = next();
      switch (c % 4) {
        case 0: u[i] = 100; break;
        case 1: u[i] = std::floor(v * 4) * 7; break;
        case 2: u[i] = v * 300; break;
        default: u[i] = std::floor(v * 40) * 0.25; break;
      }
      w[i] = c % 3 == 0 ? 4.5 : c % 3 == 1 ? 1 + std::floor(next() * 4) : 0.5 + next() * 6;
    }
    std::sort(u.begin(), u.end());
    const double half = c % 2 ? 1e5 : 5 + next() * 40;
    const std::vector<double> got = point::swarm_offsets(u, w, half);
    const std::vector<double> want = plain_swarm(u, w, half);
    ASSERT_EQ(got.size(), want.size()) << "case " << c;
    for (std::size_t i = 0; i < n; ++i)
      ASSERT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(want[i]))
          << "case " << c << " row " << i << ": " << got[i] << " against " << want[i];
  }
}

// Swarms longer than a block of the placed points' order (which splits,
// and empties as points leave the window): equal values, a few values
// repeated, spread ones; the offsets are the plain placement's, bit for bit.
TEST(SwarmOffsets, SameAsTryingEveryCandidateInTurnPastOneBlock) {
  std::uint64_t state = 0xb10cull;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  struct Case {
    const char* what;
    std::size_t n;
    int shape;
  };
  const Case cases[] = {{"600 equal values", 600, 0}, {"1800 values among 6", 1800, 1}, {"2000 spread values", 2000, 2}};
  for (const Case& c : cases) {
    std::vector<double> u(c.n), w(c.n);
    for (std::size_t i = 0; i < c.n; ++i) {
      const double v = next();
      u[i] = c.shape == 0 ? 50 : c.shape == 1 ? std::floor(v * 6) * 40 : v * 400;
      w[i] = c.shape == 2 ? 0.5 + next() * 3 : 2;
    }
    std::sort(u.begin(), u.end());
    const std::vector<double> got = point::swarm_offsets(u, w, 1e5);
    const std::vector<double> want = plain_swarm(u, w, 1e5);
    ASSERT_EQ(got.size(), want.size()) << c.what;
    for (std::size_t i = 0; i < c.n; ++i)
      ASSERT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(want[i]))
          << c.what << " row " << i << ": " << got[i] << " against " << want[i];
  }
}

// What placement charges is what it did: each candidate made, and each
// placed point a candidate is weighed against. Three equal values, each
// reaching 10.5 px: the first makes the centre line alone; the second the
// centre line and one on each side of the first, two of them weighed
// against it (the third is as far from it as any point reaches); the third
// the centre line and four, weighed against 1, 2, 0, 1 and 1 points.
TEST(SwarmOffsets, ChargesTheCandidatesAndThePointsWeighed) {
  const double u[] = {100, 100, 100};
  const double w[] = {5, 5, 5};
  kiv::work::Meter meter;
  EXPECT_EQ(point::swarm_offsets(u, w, 50, &meter), point::swarm_offsets(u, w, 50));
  EXPECT_EQ(meter.count(kiv::work::Kind::SwarmTests), 1 + (3 + 2) + (5 + 5));

  // Equal values, each new point weighed against every placed one: work in
  // proportion to the candidates, a few points weighed each, not to the
  // candidates times the window.
  const std::vector<double> many(400, 100.0), sizes(400, 5.0);
  kiv::work::Meter crowd;
  (void)point::swarm_offsets(many, sizes, 1e5, &crowd);
  const double candidates = 400.0 * 400.0;  // 1 + 2 i for the i-th point
  EXPECT_GE(crowd.count(kiv::work::Kind::SwarmTests), candidates);
  EXPECT_LE(crowd.count(kiv::work::Kind::SwarmTests), 4 * candidates);
  kiv::work::Meter short_meter;
  short_meter.allowance = 1000 * kiv::work::units_per(kiv::work::Kind::SwarmTests);
  EXPECT_THROW((void)point::swarm_offsets(many, sizes, 1e5, &short_meter), kiv::work::Exhausted);

  // A wide point sets the reach of the whole slot, so the window holds
  // points too far apart to touch: the third point reads both placed ones
  // and makes no candidate of either. The first charges its centre line;
  // the second three candidates and three points weighed; the third its
  // centre line, the two points weighed and the two read for nothing.
  const double apart[] = {0, 3, 6};
  const double widths[] = {5, 0.1, 0.1};
  kiv::work::Meter wide;
  (void)point::swarm_offsets(apart, widths, 50, &wide);
  EXPECT_EQ(wide.count(kiv::work::Kind::SwarmTests), 1 + (3 + 3) + (1 + 2 + 2));
}

// A dodged layer's four points over two slots of a 200 px panel: three of
// "a" at one value, one of "b".
struct TwoSlots {
  Layer layer;
  DataFrame t = DataFrame{}.with_str("x", {"a", "a", "a", "b"}).with_float("y", {5, 5, 5, 5});
  marks::Panel panel;
  std::vector<std::string> slots = {"a", "b"};
  point::DotGeometry g;
  std::vector<double> xp = {0, 0, 0, 1};
  std::vector<double> yp = {5, 5, 5, 5};

  TwoSlots() {
    layer.transforms = {Transform::Dodge};
    panel.right = 200;
    panel.bottom = 100;
    panel.x_lo = -0.5;
    panel.x_hi = 1.5;
    panel.y_lo = 0;
    panel.y_hi = 10;
    g.x = {50, 50, 50, 150};
    g.y = {50, 50, 50, 50};
    g.depth = {0, 0, 0, 0};
    g.r = {4.5, 4.5, 4.5, 4.5};
  }
};

TEST(SwarmPlace, CrowdedSlotIsCountedAndNamed) {
  TwoSlots f;
  const auto swarm = point::Swarm::resolve(f.layer, f.t, "x", "y");
  ASSERT_TRUE(swarm);
  EXPECT_TRUE(swarm->band_x);
  EXPECT_FALSE(swarm->dodge);
  EXPECT_FALSE(point::Swarm::resolve(f.layer, f.t, "y", "y"));

  marks::Panel& panel = f.panel;
  const std::vector<std::string>& slots = f.slots;
  point::DotGeometry& g = f.g;
  const std::vector<double>& xp = f.xp;
  const std::vector<double>& yp = f.yp;
  // Slot width 80 px: the three points of "a" sit side by side, 0.5 px apart.
  const point::SwarmTally roomy = swarm->place(g, 0, panel, xp, yp, 4, &slots);
  EXPECT_EQ(roomy.points, 4u);
  EXPECT_EQ(roomy.crowded, 0u);
  EXPECT_EQ(g.x, (std::vector<double>{50, 59.5, 40.5, 150}));
  EXPECT_FALSE(roomy.remark());

  // Slot width 16 px: the outer points are pinned at ±3.5 and overlap.
  panel.right = 40;
  g.x = {50, 50, 50, 150};
  const point::SwarmTally tight = swarm->place(g, 0, panel, xp, yp, 4, &slots);
  EXPECT_EQ(g.x, (std::vector<double>{50, 53.5, 46.5, 150}));
  EXPECT_EQ(tight.crowded, 3u);
  EXPECT_EQ(tight.slots, (std::vector<std::string>{"a"}));
  const auto remark = tight.remark();
  ASSERT_TRUE(remark);
  EXPECT_EQ(remark->level, kiv::findings::DiagnosticLevel::Warning);
  EXPECT_EQ(remark->message.rfind("kiv: `point * dodge` has no room to set 3 of 4 points clear of the others in `a`: "
                                  "the swarm there is wider than its slot",
                                  0),
            0u);

  point::SwarmTally sum;
  sum.absorb(tight);
  sum.absorb(point::SwarmTally{.slots = {"b", "a", "c"}, .points = 5, .crowded = 1});
  EXPECT_EQ(sum.slots, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_NE(sum.remark()->message.find("set 4 of 9 points clear of the others in `a`, `b` and 1 more: "),
            std::string::npos);
}

// What placement charges beyond the swarms, against what it did: the slot
// width's sort of the four band positions (copied and walked), the four
// rows read and filed among two slots, and each slot's rows sorted by value
// and read.
TEST(SwarmPlace, ChargesTheSlotWidthFilingAndSorts) {
  TwoSlots f;
  const auto swarm = point::Swarm::resolve(f.layer, f.t, "x", "y");
  ASSERT_TRUE(swarm);
  kiv::work::Meter meter;
  (void)swarm->place(f.g, 0, f.panel, f.xp, f.yp, 4, &f.slots, &meter);
  const double sorts = kiv::work::sort_steps(4) + point::bucket_steps(4, 2) + kiv::work::sort_steps(3);
  EXPECT_DOUBLE_EQ(meter.count(kiv::work::Kind::SortSteps), sorts);
  EXPECT_EQ(meter.count(kiv::work::Kind::RowsRead), 2 * 4 + 4 + (3 + 1));
  // A search of the slots for each row, at least one step a row.
  EXPECT_EQ(point::bucket_steps(4, 2), 4);
  EXPECT_EQ(point::bucket_steps(8, 1), 8);
  EXPECT_EQ(point::bucket_steps(8, 16), 32);
}

}  // namespace marks_shared_test
