// End to end: the drawing joined to the transforms and projections it hands
// rows to: partition layers laid out by their weights, map plots drawn in
// the plane of their projection with axes in degrees, and fill textures
// shared between the marks and the legend.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "run_cli.h"
#include "svg_check.h"

namespace joins_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

CliRun drawn_ok(const std::string& input, const std::string& what) {
  CliRun r = run_cli(Options{{}, input, {}, {"KIV_STRICT"}, ""});
  EXPECT_EQ(r.exit_code, 0) << what << "\n" << r.err;
  kiv_cli::testing::expect_valid_svg(r.out, what);
  return r;
}

std::size_t count(const std::string& svg, const std::string& fragment) {
  std::size_t n = 0;
  for (std::size_t at = svg.find(fragment); at != std::string::npos; at = svg.find(fragment, at + 1)) ++n;
  return n;
}

// The tick label texts of the drawing, in document order.
std::vector<std::string> tick_labels(const std::string& svg) {
  std::vector<std::string> out;
  const std::regex label(R"re(    <text x="[0-9.-]+" y="[0-9.-]+">([^<]*)</text>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// The panel rectangle: x, y, width, height.
std::vector<double> panel_rect(const std::string& svg) {
  std::smatch m;
  const std::regex rect(R"re(  <rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)" fill="#f5f5f8"/>)re");
  if (!std::regex_search(svg, m, rect)) return {};
  return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

// Branches a/x weigh 2, a/y 1, b/x 3: a whole of 6. The weight is bound on
// the layer, or on the plot when `on_plot`.
std::string partition_request(const std::string& transforms, const std::string& block, bool on_plot = false) {
  const std::string weight = R"("x": {"field": "w"})";
  return R"({"spec": {"data": "t", )" + (on_plot ? weight + ", " : "") +
         R"("layers": [{"mark": "zone", "transforms": )" + transforms + R"(, "partition": )" + block +
         R"(, "encodings": {)" + (on_plot ? "" : weight) + R"(}}]},
             "data": {"t": {"floats": {"w": [2, 1, 3]}, "strings": {"a": ["a", "a", "b"], "b": ["x", "y", "x"]}}}})";
}

TEST(JoinsCli, PartitionAxesSpanTheWholeWeight) {
  struct Case {
    std::string what;
    std::string transforms;
    std::string block;
    std::vector<std::string> labels;  // x first, then y
    bool on_plot = false;
  };
  const std::vector<Case> cases = {
      // Weight bands along x from 0 to the total; depth on y shows no ticks.
      {"icicle", R"(["partition"])", R"({"levels": ["a", "b"]})", {"0", "2", "4", "6"}},
      // Shares of the whole run from 0 to 1.
      {"shares", R"(["partition", "proportion"])", R"({"levels": ["a", "b"]})",
       {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
      // Nested rectangles fill the unit height as well.
      {"nested", R"(["partition"])", R"({"levels": ["a", "b"], "cross": true})",
       {"0", "2", "4", "6", "0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
      {"weighed by the plot's x", R"(["partition"])", R"({"levels": ["a", "b"]})", {"0", "2", "4", "6"}, true},
  };
  for (const Case& c : cases) {
    const CliRun r = drawn_ok(partition_request(c.transforms, c.block, c.on_plot), c.what);
    EXPECT_EQ(tick_labels(r.out), c.labels) << c.what << "\n" << r.out;
  }
}

TEST(JoinsCli, PartitionWithoutWeightCountsRows) {
  // No x binding: every row weighs 1, so the bands span the row count.
  const std::string input =
      R"({"spec": {"data": "t", "layers": [{"mark": "zone", "transforms": ["partition"],
            "partition": {"levels": ["a"]}}]},
          "data": {"t": {"strings": {"a": ["p", "q", "q", "r"]}}}})";
  const CliRun r = drawn_ok(input, "counted");
  EXPECT_EQ(tick_labels(r.out), (std::vector<std::string>{"0", "1", "2", "3", "4"})) << r.out;
}

std::string map_request(const std::string& preserve, const std::string& lons, const std::string& lats) {
  return R"({"spec": {"data": "t", "coord": {"map": {"preserve": ")" + preserve +
         R"("}}, "layers": [{"mark": "point", "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"}}}]},
             "data": {"t": {"floats": {"lon": )" +
         lons + R"(, "lat": )" + lats + "}}}}";
}

TEST(JoinsCli, MercatorMapLabelsDegreesInASquareWorld) {
  // The whole Mercator world is as tall as it is wide, so the panel is
  // square whatever the drawing's size.
  const CliRun r = drawn_ok(map_request("angle", "[-180, 0, 180]", "[-85.05112877980659, 10, 85.05112877980659]"),
                            "mercator");
  const std::vector<double> rect = panel_rect(r.out);
  ASSERT_EQ(rect.size(), 4u) << r.out;
  EXPECT_NEAR(rect[2], rect[3], 1e-9);
  EXPECT_LT(rect[2], 800 - 100);
  EXPECT_EQ(tick_labels(r.out), (std::vector<std::string>{"-100°", "0°", "100°", "-50°", "0°", "50°"})) << r.out;
  // Straight grid lines: meridians are upright on Mercator.
  EXPECT_EQ(count(r.out, "<polyline"), 0u);
}

TEST(JoinsCli, MapLimitsInDegreesLeaveNothingOut) {
  // A map's limits would cut projected values; once the map has a frame they
  // do not apply, so no value is left out and no warning is given.
  const std::string input =
      R"({"spec": {"data": "t", "coord": {"map": {}}, "y": {"field": "lat", "limits": [0, 1]},
            "layers": [{"mark": "point", "transforms": ["mean"],
                        "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"}}}]},
          "data": {"t": {"floats": {"lon": [10, 20, 30], "lat": [40, 50, 60]}}}})";
  const CliRun r = drawn_ok(input, "map limits");
  EXPECT_EQ(r.err.find("leaves out"), std::string::npos) << r.err;
}

TEST(JoinsCli, EqualEarthGridFollowsTheTickMeridians) {
  const CliRun r = drawn_ok(map_request("area", "[-170, -60, 0, 100, 175]", "[-60, -20, 0, 40, 70]"), "equal earth");
  const std::vector<std::string> labels = tick_labels(r.out);
  std::size_t degree_labels = 0;
  for (const std::string& l : labels) degree_labels += l.ends_with("°") ? 1 : 0;
  EXPECT_EQ(degree_labels, labels.size()) << r.out;
  // One curved line per x tick, from the panel's foot at the tick upwards;
  // the horizontal lines at the y ticks stay straight.
  const std::vector<double> rect = panel_rect(r.out);
  ASSERT_EQ(rect.size(), 4u) << r.out;
  const std::regex meridian(R"re(    <polyline points="([0-9.]+),([0-9.]+) ([^"]*)" fill="none"/>)re");
  std::vector<double> feet;
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), meridian); it != std::sregex_iterator(); ++it) {
    feet.push_back(std::stod((*it)[1]));
    EXPECT_NEAR(std::stod((*it)[2]), rect[1] + rect[3], 0.006);
    EXPECT_EQ(count((*it)[3], ","), 48u) << "49 points inside the panel";
  }
  ASSERT_EQ(feet.size(), 3u) << r.out;
  // The x ticks' marks stand where the meridians meet the foot.
  for (double x : feet) {
    char tick[96];
    std::snprintf(tick, sizeof tick, "    <line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\"", x, rect[1] + rect[3], x);
    EXPECT_NE(r.out.find(tick), std::string::npos) << tick << "\n" << r.out;
  }
  // The meridian through 0° is straight; those either side bow outwards.
  EXPECT_LT(feet[0], feet[1]);
  EXPECT_LT(feet[1], feet[2]);
}

TEST(JoinsCli, TextureIsDefinedOnceForBarsAndLegend) {
  const std::string input =
      R"({"spec": {"data": "t", "layers": [{"mark": "bar",
            "encodings": {"x": {"field": "c"}, "y": {"field": "v"}, "pattern": {"field": "c"}}}]},
          "data": {"t": {"floats": {"v": [2, 1, 3]}, "strings": {"c": ["p", "q", "r"]}}}})";
  const CliRun r = drawn_ok(input, "textured bars");
  const std::regex defined(R"re(<pattern id="([^"]+)")re");
  std::vector<std::string> ids;
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), defined); it != std::sregex_iterator(); ++it)
    ids.push_back((*it)[1]);
  // Two textures besides the solid first level, each defined once and filled
  // twice: by its bar and by its legend key.
  ASSERT_EQ(ids.size(), 2u) << r.out;
  EXPECT_NE(ids[0], ids[1]);
  for (const std::string& id : ids) EXPECT_EQ(count(r.out, "fill=\"url(#" + id + ")\""), 2u) << id << "\n" << r.out;
}

}  // namespace joins_cli_test
