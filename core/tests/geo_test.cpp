/*
 * Checks the two map projections, Mercator for `Preserve::Angle` and Equal Earth for
 * `Preserve::Area`, first as plain functions of degrees and then applied to a whole table. The
 * scalar tests pin known values, symmetry and non-finite input. The table tests pass a frame by
 * value through `projected`, which lets `project_frame` add the `kMapX` and `kMapY` columns to
 * that copy, and compare the result with the scalar functions. They also cover unequal lengths,
 * text or absent columns, and time units.
 */
#include "render/geo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "grammar/plot_space.h"

namespace geo_test {

using namespace kiv::render::geo;
using kiv::data::DataFrame;
using kiv::ir::Preserve;

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(MapProjection, QuotedValues) {
  // Mercator makes the world square: the clamped pole sits at y = π.
  EXPECT_NEAR(mercator_y(90), std::numbers::pi, 1e-9);
  // Exact equality holds because latitude 90 is clamped to the limit before projecting; unclamped,
  // Mercator's y grows without bound towards the pole.
  EXPECT_EQ(mercator_y(90), mercator_y(kiv::grammar::kMercatorLimit));
  EXPECT_NEAR(mercator_y(-90), -mercator_y(90), 1e-12);
  EXPECT_DOUBLE_EQ(mercator_x(180), std::numbers::pi);
  EXPECT_NEAR(mercator_y(0), 0.0, 1e-15);

  EXPECT_EQ(project(Preserve::Area, 0, 0), (Plane{0, 0}));
  // On the equator x is proportional to longitude, so 180 degrees gives π / 1.16070 = 2.70663, the
  // number the next line repeats.
  EXPECT_NEAR(equal_earth_x(180, 0), std::numbers::pi / 1.1607026717777467, 1e-12);
  EXPECT_NEAR(equal_earth_x(180, 0), 2.70663, 1e-5);
  // At the pole the parametric latitude is π/3.
  const double theta = std::numbers::pi / 3;
  // The y polynomial is odd in theta, so it is written as theta times a polynomial in t = theta²:
  // here t is about 1.0966, the bracket about 1.2580, and y about 1.31736.
  const double t = theta * theta;
  EXPECT_NEAR(equal_earth_theta(90), theta, 1e-12);
  EXPECT_NEAR(equal_earth_y(90), theta * (1.340264 - 0.081106 * t + t * t * t * (0.000893 + 0.003796 * t)), 1e-12);
  EXPECT_NEAR(equal_earth_y(90), 1.31736, 1e-5);
  EXPECT_EQ(equal_earth_y(-90), -equal_earth_y(90));
  // Meridians converge towards the poles.
  EXPECT_LT(equal_earth_x(180, 60), equal_earth_x(180, 0));

  // The latitude of 70 must not matter here: Mercator's x depends on longitude alone, while Equal
  // Earth's x narrows with latitude.
  EXPECT_EQ(project_x(Preserve::Angle, 90, 70), mercator_x(90));
  EXPECT_EQ(project_y(Preserve::Area, 45), equal_earth_y(45));
  EXPECT_EQ(project(Preserve::Area, 30, 45), (Plane{equal_earth_x(30, 45), equal_earth_y(45)}));
}

TEST(MapProjection, NonFiniteDegreesGiveNonFiniteCoordinates) {
  for (Preserve p : {Preserve::Area, Preserve::Angle}) {
    EXPECT_TRUE(std::isnan(project_x(p, kNan, 0))) << static_cast<int>(p);
    EXPECT_TRUE(std::isnan(project_y(p, kNan))) << static_cast<int>(p);
    EXPECT_TRUE(std::isnan(project_lon_alone(p, kNan))) << static_cast<int>(p);
    // Only non-finite is required, so either an infinity or NaN passes.
    EXPECT_FALSE(std::isfinite(project_x(p, kInf, 0))) << static_cast<int>(p);
  }
  // An infinite latitude is clamped by Mercator and has no sine for Equal Earth.
  EXPECT_EQ(mercator_y(kInf), mercator_y(90));
  EXPECT_TRUE(std::isnan(equal_earth_y(kInf)));
  // A finite longitude doesn't rescue a NaN latitude, since Equal Earth's x needs both.
  EXPECT_TRUE(std::isnan(equal_earth_x(10, kNan)));
}

// The `name` column always has two rows, so pass two longitudes and two latitudes to keep the
// columns equally long.
DataFrame lon_lat(std::vector<double> lon, std::vector<double> lat) {
  return DataFrame{}.with_float("lon", std::move(lon)).with_float("lat", std::move(lat)).with_str("name", {"a", "b"});
}

// The table projected in place.
DataFrame projected(DataFrame table, Preserve preserve) {
  project_frame(table, preserve, "lon", "lat");
  return table;
}

TEST(ProjectFrame, WritesBothPlacesBesideTheDegrees) {
  const DataFrame in = lon_lat({0, 180}, {0, 90});
  for (Preserve p : {Preserve::Area, Preserve::Angle}) {
    const DataFrame out = projected(in, p);
    // Stops the test before the dereferences below if either place column is missing.
    ASSERT_TRUE(out.float_col(kMapX) && out.float_col(kMapY));
    EXPECT_EQ(*out.float_col(kMapX), (std::vector<double>{project_x(p, 0, 0), project_x(p, 180, 90)}));
    EXPECT_EQ(*out.float_col(kMapY), (std::vector<double>{project_y(p, 0), project_y(p, 90)}));
    // The degrees stay for the other channels, every other column as it was.
    EXPECT_EQ(*out.float_col("lon"), (std::vector<double>{0, 180}));
    EXPECT_EQ(*out.float_col("lat"), (std::vector<double>{0, 90}));
    EXPECT_EQ(*out.str_col("name"), (std::vector<std::string>{"a", "b"}));
    // Three input columns plus the two projected places.
    EXPECT_EQ(out.columns.size(), 5u);
  }
}

TEST(ProjectFrame, CutsToTheShorterColumn) {
  DataFrame in = DataFrame{}
                     .with_float("lon", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})
                     .with_float("lat", {0, 1, 2, 3, 4, 5, 6, 7});
  const DataFrame out = projected(in, Preserve::Angle);
  // Ten longitudes and eight latitudes make eight pairs; the source columns keep their own
  // lengths, so `lon` still has ten values.
  EXPECT_EQ(out.float_col(kMapX)->size(), 8u);
  EXPECT_EQ(out.float_col(kMapY)->size(), 8u);
  EXPECT_EQ(out.float_col("lon")->size(), 10u);
}

TEST(ProjectFrame, OneColumnAloneOrNone) {
  // A text longitude counts as absent: only the latitude is projected, and
  // the text stands in the x place as it is.
  DataFrame text_x = DataFrame{}.with_str("lon", {"east", "west"}).with_float("lat", {0, 45});
  DataFrame out = projected(text_x, Preserve::Area);
  EXPECT_EQ(*out.str_col(kMapX), (std::vector<std::string>{"east", "west"}));
  EXPECT_EQ(*out.float_col(kMapY), (std::vector<double>{0, equal_earth_y(45)}));
  EXPECT_EQ(*out.float_col("lat"), (std::vector<double>{0, 45}));

  // With no latitude column, Equal Earth's x comes out as on the equator: 180 gives 2.70663. NaN
  // stays in its row, and no y column is made.
  DataFrame only_x = DataFrame{}.with_float("lon", {180, kNan});
  out = projected(only_x, Preserve::Area);
  EXPECT_NEAR((*out.float_col(kMapX))[0], 2.70663, 1e-5);
  EXPECT_TRUE(std::isnan((*out.float_col(kMapX))[1]));
  EXPECT_EQ(out.column(kMapY), nullptr);
  out = projected(only_x, Preserve::Angle);
  EXPECT_DOUBLE_EQ((*out.float_col(kMapX))[0], std::numbers::pi);

  // With neither named column present, the frame must come back equal, without empty place columns
  // added.
  const DataFrame neither = DataFrame{}.with_float("v", {1, 2});
  EXPECT_EQ(projected(neither, Preserve::Angle), neither);
  EXPECT_EQ(projected(DataFrame{}, Preserve::Area), DataFrame{});
  // Both of text: each stands in its place as it is.
  const DataFrame texts = DataFrame{}.with_str("lon", {"w"}).with_str("lat", {"n"});
  out = projected(texts, Preserve::Angle);
  EXPECT_EQ(*out.str_col(kMapX), (std::vector<std::string>{"w"}));
  EXPECT_EQ(*out.str_col(kMapY), (std::vector<std::string>{"n"}));
}

TEST(ProjectFrame, ProjectedPlacesCarryNoTimeUnit) {
  // Projected values are plane coordinates, not times, so the Day unit stays on `lon` and must not
  // be carried over to `kMapX`.
  DataFrame in = DataFrame{}.with_time("lon", {10}, kiv::time::TimeUnit::Day).with_float("lat", {0});
  const DataFrame out = projected(in, Preserve::Angle);
  ASSERT_NE(out.column(kMapX), nullptr);
  EXPECT_FALSE(out.column(kMapX)->numeric()->time.has_value());
  EXPECT_TRUE(out.column("lon")->numeric()->time.has_value());
}

}  // namespace geo_test
