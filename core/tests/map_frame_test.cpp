// A map plot's drawn tables in the plane of their projection, and the frame
// of degrees they spanned before.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "frames.h"
#include "render/geo.h"
#include "render/plan/map_frame.h"

namespace map_frame_test {

using kiv::data::DataFrame;
using kiv::ir::Preserve;
using kiv::testing::expect_nums;
using kiv::testing::kInf;
using kiv::testing::kNaN;
using kiv::testing::nums;
namespace plan = kiv::render::plan;
namespace geo = kiv::render::geo;

TEST(MapFrame, SpansFiniteDegreesOfEveryEntryAndProjectsEachTable) {
  const DataFrame a = DataFrame{}.with_float("lon", {10, kNaN, -40}).with_float("lat", {5, 60, kInf});
  const DataFrame b = DataFrame{}.with_float("lon", {120}).with_float("lat", {-30});
  const DataFrame words = DataFrame{}.with_str("name", {"x"});
  plan::LayerData data;
  data.panels.resize(2);
  data.drawn.resize(2);
  data.drawn[0].push_back(plan::TableRef::borrow(a));
  data.drawn[0].push_back(plan::TableRef::borrow(words));
  data.drawn[1].push_back(plan::TableRef::borrow(b));
  data.drawn[1].push_back(plan::TableRef::own(DataFrame{}));

  kiv::work::Meter meter;
  const auto frames = plan::project_drawn_tables(data, Preserve::Angle, "lon", "lat", &meter);
  ASSERT_TRUE(frames.whole);
  EXPECT_EQ(*frames.whole,
            (plan::MapFrame{.preserve = Preserve::Angle, .lon_low = -40, .lon_high = 120, .lat_low = -30,
                            .lat_high = 60}));
  // Each panel's frame spans its own tables.
  ASSERT_EQ(frames.panels.size(), 2u);
  EXPECT_EQ(frames.panels[0],
            (plan::MapFrame{.preserve = Preserve::Angle, .lon_low = -40, .lon_high = 10, .lat_low = 5,
                            .lat_high = 60}));
  EXPECT_EQ(frames.panels[1],
            (plan::MapFrame{.preserve = Preserve::Angle, .lon_low = 120, .lon_high = 120, .lat_low = -30,
                            .lat_high = -30}));
  // The places go to their own columns; the degrees stay for the other
  // channels.
  expect_nums(nums(data.drawn[0][0].get(), geo::kMapX), {geo::mercator_x(10), kNaN, geo::mercator_x(-40)});
  expect_nums(nums(data.drawn[1][0].get(), geo::kMapY), {geo::mercator_y(-30)});
  expect_nums(nums(data.drawn[0][0].get(), "lon"), {10, kNaN, -40});
  expect_nums(nums(data.drawn[1][0].get(), "lat"), {-30});
  // A table with neither column is left as it was; the request's tables are
  // never written.
  EXPECT_EQ(&data.drawn[0][1].get(), &words);
  EXPECT_EQ(a.column(geo::kMapX), nullptr);
  // Charged before: each projected borrowed table's cells, copied, and its
  // two place columns, and its rows' projection; nothing for the others.
  using kiv::work::Kind;
  EXPECT_EQ(meter.count(Kind::CellsKept), 3 * (2 + 2) + 1 * (2 + 2));
  EXPECT_EQ(meter.count(Kind::RowsRead), (3 + 1) * plan::kRowsPerPlace);
  // An owned table takes its places in place, and copies nothing.
  plan::TableRef in_place = plan::TableRef::own(DataFrame{}.with_float("lon", {0}).with_float("lat", {0}));
  const DataFrame* before = &in_place.get();
  kiv::work::Meter owned;
  plan::project_tables(std::span<plan::TableRef>(&in_place, 1), Preserve::Area, "lon", "lat", &owned);
  EXPECT_EQ(&in_place.get(), before);
  EXPECT_NE(in_place.get().float_col(geo::kMapX), nullptr);
  EXPECT_EQ(owned.count(Kind::CellsKept), 2);
  EXPECT_EQ(owned.count(Kind::RowsRead), plan::kRowsPerPlace);
}

TEST(MapFrame, AxesReadTheProjectedPlaces) {
  plan::AxisSettings axes;
  axes.x_field = "lon";
  axes.y_field = "lat";
  plan::read_projected_places(axes);
  EXPECT_EQ(axes.x_field, geo::kMapX);
  EXPECT_EQ(axes.y_field, geo::kMapY);
  // An axis without a field stays without.
  plan::AxisSettings bare;
  bare.y_field = "lat";
  plan::read_projected_places(bare);
  EXPECT_EQ(bare.x_field, "");
  EXPECT_EQ(bare.y_field, geo::kMapY);
}

// A still layer's later frames borrow frame 0's table: they are projected
// with it, once, and point at its projection.
TEST(MapFrame, StillLayersAreProjectedOnceForEveryFrame) {
  const DataFrame a = DataFrame{}.with_float("lon", {10, -40}).with_float("lat", {5, 60});
  const DataFrame b = DataFrame{}.with_float("lon", {120}).with_float("lat", {-30});
  plan::LayerData data;
  data.panels.resize(1);
  data.still = {true, false};
  data.drawn.resize(2);
  data.drawn[0].push_back(plan::TableRef::borrow(a));
  data.drawn[0].push_back(plan::TableRef::borrow(b));
  data.drawn[1].push_back(plan::TableRef::borrow(data.drawn[0][0].get()));
  data.drawn[1].push_back(plan::TableRef::borrow(b));

  const auto frames = plan::project_drawn_tables(data, Preserve::Angle, "lon", "lat", nullptr);
  EXPECT_EQ(*frames.whole,
            (plan::MapFrame{.preserve = Preserve::Angle, .lon_low = -40, .lon_high = 120, .lat_low = -30,
                            .lat_high = 60}));
  EXPECT_EQ(&data.drawn[1][0].get(), &data.drawn[0][0].get());
  expect_nums(nums(data.drawn[1][0].get(), geo::kMapX), {geo::mercator_x(10), geo::mercator_x(-40)});
  // A played layer's frames are projected each on its own.
  EXPECT_NE(&data.drawn[1][1].get(), &data.drawn[0][1].get());
  expect_nums(nums(data.drawn[1][1].get(), geo::kMapX), {geo::mercator_x(120)});
}

TEST(MapFrame, NoFrameWithoutAFiniteLongitudeOrLatitude) {
  struct Case {
    const char* what;
    DataFrame table;
  };
  const std::vector<Case> cases = {
      {"no finite longitude", DataFrame{}.with_float("lon", {kNaN, kInf}).with_float("lat", {1, 2})},
      {"latitudes as text", DataFrame{}.with_float("lon", {1, 2}).with_str("lat", {"n", "s"})},
      {"no rows", DataFrame{}.with_float("lon", {}).with_float("lat", {})},
  };
  for (const Case& c : cases) {
    plan::LayerData data;
    data.panels.resize(1);
    data.drawn.resize(1);
    data.drawn[0].push_back(plan::TableRef::borrow(c.table));
    const auto frames = plan::project_drawn_tables(data, Preserve::Area, "lon", "lat", nullptr);
    EXPECT_FALSE(frames.whole) << c.what;
    ASSERT_EQ(frames.panels.size(), 1u) << c.what;
    EXPECT_FALSE(frames.panels[0]) << c.what;
  }
}

}  // namespace map_frame_test
