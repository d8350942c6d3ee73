#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "render/plan/frame_edge.h"
#include "render/plan/polar_angles.h"
#include "render/project.h"

namespace scene_test {

using kiv::render::project::CubePoint;
using kiv::render::project::Scene;
using kiv::render::project::Screen;
using kiv::render::plan::FrameAxis;
using kiv::render::plan::FrameEdge;
using kiv::render::plan::frame_perp;
using kiv::render::plan::polar_angles;
using kiv::render::plan::PolarAngle;
using kiv::render::plan::ScreenDir;

Scene wide_scene(double turn, double tilt) { return Scene::make(turn, tilt, 0, 0, 600, 400, 0.14); }

void expect_screen(const Screen& got, double x, double y, double depth) {
  EXPECT_NEAR(got.x, x, 1e-9);
  EXPECT_NEAR(got.y, y, 1e-9);
  EXPECT_NEAR(got.depth, depth, 1e-12);
}

TEST(Scene, TurnIsTakenModuloOneTurn) {
  EXPECT_EQ(wide_scene(370, 20), wide_scene(10, 20));
  EXPECT_EQ(wide_scene(-90, 20), wide_scene(270, 20));
}

TEST(Scene, FitsTheCubeIntoTheShrunkRectangle) {
  // Face on, the cube is a unit square: 72 % of 600 × 400, the height decides.
  const Scene front = wide_scene(0, 0);
  EXPECT_DOUBLE_EQ(front.scale, 288.0);
  EXPECT_DOUBLE_EQ(front.ox, 300.0);
  EXPECT_DOUBLE_EQ(front.oy, 200.0);
  expect_screen(front.project(0.5, 0.5, 0.5), 300, 200, 0);
  expect_screen(front.project(0, 0, 0), 156, 344, 0.5);
  expect_screen(front.project(1, 1, 1), 444, 56, -0.5);

  // Turned and tilted, the eight corners' projected box is centred.
  const Scene s = wide_scene(45, 30);
  EXPECT_NEAR(s.scale, 183.0742532327706, 1e-9);
  expect_screen(s.project(0, 0, 0), 300.0, 214.54695407844474, 0.8623724356957945);
  expect_screen(s.project(1, 0.25, 0.75), 202.91021555883353, 176.54489222058322, -0.2780931089239487);

  // A cube point projects as its three coordinates do.
  EXPECT_EQ(s.project(CubePoint{.x = 1, .y = 0.25, .z = 0.75}), s.project(1, 0.25, 0.75));

  // A rectangle of no height: the width still gives a number.
  const Scene flat = Scene::make(0, 0, 0, 0, 100, std::nan(""), 0.1);
  EXPECT_DOUBLE_EQ(flat.scale, 80.0);
}

TEST(FrameEdge, ChoicesForSomeViews) {
  struct Case {
    double turn, tilt;
    FrameEdge x, y, z;
  };
  const Case cases[] = {
      // face on: the two x floor edges tie in height and depth, so y = 0
      {0, 0, {.u = 0, .v = 0, .axis = FrameAxis::x}, {.u = 1, .v = 0, .axis = FrameAxis::y},
       {.u = 0, .v = 0, .axis = FrameAxis::z}},
      {30, 20, {.u = 1, .v = 0, .axis = FrameAxis::x}, {.u = 1, .v = 0, .axis = FrameAxis::y},
       {.u = 1, .v = 0, .axis = FrameAxis::z}},
      {120, 30, {.u = 1, .v = 0, .axis = FrameAxis::x}, {.u = 0, .v = 0, .axis = FrameAxis::y},
       {.u = 1, .v = 1, .axis = FrameAxis::z}},
      {200, 10, {.u = 0, .v = 0, .axis = FrameAxis::x}, {.u = 0, .v = 0, .axis = FrameAxis::y},
       {.u = 0, .v = 1, .axis = FrameAxis::z}},
      {300, 45, {.u = 0, .v = 0, .axis = FrameAxis::x}, {.u = 1, .v = 0, .axis = FrameAxis::y},
       {.u = 0, .v = 0, .axis = FrameAxis::z}},
      {90, 0, {.u = 1, .v = 0, .axis = FrameAxis::x}, {.u = 0, .v = 0, .axis = FrameAxis::y},
       {.u = 1, .v = 0, .axis = FrameAxis::z}},
      {-45, -30, {.u = 1, .v = 0, .axis = FrameAxis::x}, {.u = 0, .v = 0, .axis = FrameAxis::y},
       {.u = 0, .v = 0, .axis = FrameAxis::z}},
  };
  for (const Case& c : cases) {
    const Scene s = wide_scene(c.turn, c.tilt);
    EXPECT_EQ(FrameEdge::choose(s, FrameAxis::x), c.x) << c.turn << "/" << c.tilt;
    EXPECT_EQ(FrameEdge::choose(s, FrameAxis::y), c.y) << c.turn << "/" << c.tilt;
    EXPECT_EQ(FrameEdge::choose(s, FrameAxis::z), c.z) << c.turn << "/" << c.tilt;
  }
}

TEST(FrameEdge, ProjectedLength) {
  const Scene front = wide_scene(0, 0);
  EXPECT_DOUBLE_EQ((FrameEdge{.u = 1, .v = 0, .axis = FrameAxis::y}).projected_length(front), 288.0);
  EXPECT_DOUBLE_EQ((FrameEdge{.u = 0, .v = 0, .axis = FrameAxis::z}).projected_length(front), 288.0);
  // seen end-on, the x edges have no length: too short for labels of any size
  EXPECT_LT((FrameEdge{.u = 0, .v = 0, .axis = FrameAxis::x}).projected_length(front), 0.72 * 11);
}

TEST(FrameEdge, PerpendicularPointsAwayFromTheGivenPoint) {
  const Scene front = wide_scene(0, 0);
  const FrameEdge floor_y{.u = 1, .v = 0, .axis = FrameAxis::y};  // projects to a horizontal segment below the centre
  EXPECT_EQ(frame_perp(front, floor_y, front.ox, front.oy), (ScreenDir{0, 1}));
  EXPECT_EQ(frame_perp(front, floor_y, front.ox, 1000), (ScreenDir{-0.0, -1}));
  const Scene s = wide_scene(30, 20);
  const ScreenDir n = frame_perp(s, FrameEdge{.u = 0, .v = 0, .axis = FrameAxis::z}, s.ox, s.oy);
  EXPECT_NEAR(std::hypot(n.x, n.y), 1.0, 1e-12);
  EXPECT_LT(n.x, 0.0);  // the edge at (0, 0) stands left of the centre
  // an edge seen end-on has no direction and yields no NaN
  const ScreenDir end_on = frame_perp(front, FrameEdge{.u = 0, .v = 0, .axis = FrameAxis::x}, 0, 0);
  EXPECT_FALSE(std::isnan(end_on.x) || std::isnan(end_on.y));
}

TEST(PolarAngles, FractionsOfATurnWithRepeatsDropped) {
  const std::vector<double> values{0, 90, 180, 270, 360};
  const std::vector<std::string> labels{"0", "90", "180", "270", "360"};
  EXPECT_EQ(polar_angles(values, labels, 0, 360),
            (std::vector<PolarAngle>{{0, "0"}, {0.25, "90"}, {0.5, "180"}, {0.75, "270"}}));
  // a range of no width puts every tick at half a turn, and the first wins
  EXPECT_EQ(polar_angles(values, labels, 5, 5), (std::vector<PolarAngle>{{0.5, "0"}}));
  // ticks without labels get empty ones; values that are not numbers go
  const std::vector<double> more{std::nan(""), 10, 30, 50, 410};
  EXPECT_EQ(polar_angles(more, std::vector<std::string>{"a", "b"}, 10, 50),
            (std::vector<PolarAngle>{{0, "b"}, {0.5, ""}}));
  EXPECT_TRUE(polar_angles({}, {}, 0, 1).empty());
  // huge values stay finite fractions and coincide with each other
  const std::vector<double> huge{1e300, 3e300};
  EXPECT_EQ(polar_angles(huge, {}, 0, 1).size(), 1u);
  const std::vector<double> unbounded{std::numeric_limits<double>::infinity()};
  EXPECT_TRUE(polar_angles(unbounded, {}, 0, 1).empty());
}

// The angles kept are those a walk that weighs each tick against every
// angle kept before it keeps: ticks a whole number of turns apart, within
// 1e-9 either side of the turn's end, repeated ticks and near misses, in
// lists of every length up to thousands of category slots.
TEST(PolarAngles, KeepWhatWeighingEachTickAgainstEveryKeptOneKeeps) {
  const auto weighed = [](const std::vector<double>& values, double lo, double hi) {
    std::vector<PolarAngle> out;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double f = (values[i] - lo) / (hi - lo);
      if (!std::isfinite(f)) continue;
      bool repeats = false;
      for (const PolarAngle& kept : out) {
        const double diff = f - kept.fraction;
        const double within_turn = diff - std::floor(diff);
        repeats = repeats || within_turn < 1e-9 || within_turn > 1.0 - 1e-9;
      }
      if (!repeats) out.push_back({f, ""});
    }
    return out;
  };
  std::mt19937 rng(53);
  const double steps[] = {0, 1e-10, -1e-10, 2e-9, 0.5, 1, -1, 2, 1 - 5e-10, 1 + 5e-10};
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = round < 290 ? rng() % 40 : 3000 + rng() % 3000;
    std::vector<double> values;
    for (std::size_t i = 0; i < n; ++i) {
      if (!values.empty() && rng() % 3 == 0) {
        values.push_back(values[rng() % values.size()] + steps[rng() % std::size(steps)]);
      } else {
        values.push_back(static_cast<double>(rng() % 1000) / 100.0 - 2.0);
      }
    }
    EXPECT_EQ(polar_angles(values, {}, 0, 1), weighed(values, 0, 1)) << "round " << round;
  }
  // Category slots 0 .. n - 1 over a range one slot wider than them: every
  // slot kept, the last one short of a whole turn.
  std::vector<double> slots(20000);
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<double>(i);
  EXPECT_EQ(polar_angles(slots, {}, -0.5, 19999.5).size(), slots.size());
  EXPECT_EQ(polar_angles(slots, {}, 0, 19999).size(), slots.size() - 1);
}

}  // namespace scene_test
