// End to end: zone layers through the built kiv-cli: a tiled heat map of
// category pairs, hexagonal bins, regions with holes on a map and on the
// globe, and filled density contours; every document must be well-formed
// and drawable by librsvg.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "run_cli.h"
#include "svg_check.h"

namespace marks_zone_cli_test {

using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

std::size_t occurrences(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

kiv_cli::testing::CliRun draw(const std::string& request, const std::string& what) {
  const auto run = run_cli(Options{{}, request, {}, {"KIV_STRICT"}, ""});
  EXPECT_EQ(run.exit_code, 0) << what << ": " << run.err;
  kiv_cli::testing::expect_valid_svg(run.out, what);
  return run;
}

// The point lists of every polygon in the document.
std::vector<std::vector<std::pair<double, double>>> polygons(const std::string& svg) {
  std::vector<std::vector<std::pair<double, double>>> out;
  const std::regex polygon("<polygon points=\"([^\"]*)\"");
  const std::regex pair("(-?[0-9.]+),(-?[0-9.]+)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), polygon); it != std::sregex_iterator(); ++it) {
    const std::string points = (*it)[1];
    auto& poly = out.emplace_back();
    for (auto p = std::sregex_iterator(points.begin(), points.end(), pair); p != std::sregex_iterator(); ++p)
      poly.emplace_back(std::strtod((*p)[1].str().c_str(), nullptr), std::strtod((*p)[2].str().c_str(), nullptr));
  }
  return out;
}

TEST(ZoneCli, HeatMapOfCategoryPairsIsCrispTiles) {
  const auto run = draw(
      R"({"spec": {"data": "t", "layers": [{"mark": "zone", "transforms": ["count"],
          "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}]},
          "data": {"t": {"strings": {"a": ["u", "u", "v", "v", "v"], "b": ["p", "p", "p", "q", "q"]}}}})",
      "heat map");
  // Three cells: the two counts of 2 at the ramp's top, the single row at
  // its foot; tiles are opaque and drawn with crisp edges.
  EXPECT_EQ(occurrences(run.out, R"( fill="#004383" fill-opacity="1.000" stroke="none" shape-rendering="crispEdges"/>)"),
            2u);
  EXPECT_EQ(occurrences(run.out, R"( fill="#8faed5" fill-opacity="1.000" stroke="none" shape-rendering="crispEdges"/>)"),
            1u);
  // Neighbouring tiles share their edge: no seam between the slots.
  const std::regex rect(R"re(<rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)" fill="#[0-9a-f]{6}" fill-opacity="1.000")re");
  std::vector<std::vector<double>> tiles;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), rect); it != std::sregex_iterator(); ++it)
    tiles.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_NEAR(tiles[0][0] + tiles[0][2], tiles[1][0], 0.011);  // (u, p) then (v, p), side by side
  EXPECT_EQ(tiles[1][0], tiles[2][0]);                          // (v, p) above or below (v, q)
  EXPECT_NEAR(std::fabs(tiles[2][1] - tiles[1][1]), tiles[1][3], 0.011);
}

TEST(ZoneCli, HexagonalBinsHaveAPointedTop) {
  const auto run = draw(
      R"({"spec": {"data": "t", "layers": [{"mark": "zone", "transforms": ["bin"], "bin": {"bins": 3, "tiling": "hex"},
          "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}}]},
          "data": {"t": {"floats": {"x": [0, 1, 2, 3, 4, 5, 6, 6], "y": [0, 2, 1, 3, 2, 5, 6, 6]}}}})",
      "hexagons");
  const auto polys = polygons(run.out);
  ASSERT_GE(polys.size(), 3u);
  for (const auto& p : polys) {
    ASSERT_EQ(p.size(), 6u);
    // Top and bottom vertices on the centre line, the two sides upright, the
    // slanted edges rising half as far as a side is long.
    EXPECT_NEAR(p[0].first, p[3].first, 0.011);
    EXPECT_NEAR(p[1].first, p[2].first, 0.011);
    EXPECT_NEAR(p[4].first, p[5].first, 0.011);
    EXPECT_NEAR(p[1].first - p[0].first, p[0].first - p[5].first, 0.011);
    EXPECT_LT(p[0].second, p[1].second);
    EXPECT_NEAR(p[1].second - p[0].second, (p[2].second - p[1].second) / 2, 0.011);
    EXPECT_NEAR(p[3].second - p[2].second, p[1].second - p[0].second, 0.011);
  }
  // Two rows fall in the last hexagon, which is darker than the others.
  EXPECT_EQ(occurrences(run.out, R"(fill="#004383" fill-opacity="1.000" stroke="none"/>)"), 1u);
}

TEST(ZoneCli, RegionWithAHoleIsOneEvenOddPath) {
  const auto run = draw(
      R"({"spec": {"data": "t", "coord": {"map": {}}, "layers": [{"mark": "zone",
          "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "group": {"field": "g"}}}]},
          "data": {"t": {"floats": {"x": [0, 4, 4, 0, 0, 1, 3, 3, 1, 1, 5, 6, 6, 5],
                                    "y": [0, 0, 4, 4, 0, 1, 1, 3, 3, 1, 5, 5, 6, 5]},
                         "strings": {"g": ["a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "b", "b", "b", "b"]}}}})",
      "region");
  const std::string tail = R"(" fill-rule="evenodd" fill="#4e79a7" fill-opacity="1.000" stroke="none"/>)";
  EXPECT_EQ(occurrences(run.out, tail), 2u);
  // The outer ring and its hole share one path; the other group is its own.
  const std::regex path(R"re(<path d="(M[^"]*)" fill-rule="evenodd")re");
  std::vector<std::string> ds;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), path); it != std::sregex_iterator(); ++it)
    ds.push_back((*it)[1]);
  ASSERT_EQ(ds.size(), 2u);
  EXPECT_EQ(occurrences(ds[0], "M"), 2u);
  EXPECT_EQ(occurrences(ds[0], "L"), 8u);
  EXPECT_EQ(ds[0].back(), 'Z');
  EXPECT_EQ(occurrences(ds[1], "M"), 1u);
}

TEST(ZoneCli, GlobeRegionRingAndHiddenRing) {
  // A small ring facing the viewer, and a small ring on the far side across
  // the ±180 meridian: hidden, it draws nothing (its complement, which holds
  // the centre of view, is not what it outlines).
  const auto run = draw(
      R"({"spec": {"data": "t", "coord": {"globe": {}}, "layers": [{"mark": "zone",
          "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"}, "group": {"field": "g"}}}]},
          "data": {"t": {"floats": {"lon": [0, 1, 1, 0, -170, 170, 170, -170, -170],
                                    "lat": [0, 0, 1, 0, -60, -60, 60, 60, -60]},
                         "strings": {"g": ["r", "r", "r", "r", "w", "w", "w", "w", "w"]}}}})",
      "globe regions");
  ASSERT_NE(run.out.find("fill-rule=\"evenodd\""), std::string::npos) << "no region path was drawn";
  EXPECT_NE(run.out.find(R"(    <path d="M406.00,303.00 L410.61,303.00 L410.61,298.39 Z" fill-rule="evenodd")"),
            std::string::npos);
  // Only the facing ring is drawn: no disk outline.
  const std::regex disk(R"re(<path d="(M[^"]*)" fill-rule="evenodd")re");
  std::vector<std::string> ds;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), disk); it != std::sregex_iterator(); ++it)
    ds.push_back((*it)[1]);
  ASSERT_EQ(ds.size(), 1u);
  EXPECT_EQ(occurrences(ds[0], "L"), 2u);
  EXPECT_EQ(occurrences(ds[0], "Z"), 1u);
}

// Table "t" of two clusters of points in x and y: the lower density levels
// ring both of them, the upper ones only the denser.
std::string two_clusters() {
  std::string xs, ys;
  for (int i = 0; i < 40; ++i) {
    const double a = i * 0.7;
    const bool dense = i % 4 != 0;
    const double cx = dense ? 8 : 2, r = dense ? 0.6 : 0.8;
    xs += (i ? "," : "") + std::to_string(cx + r * std::cos(a) * (1 + i % 3) / 3);
    ys += (i ? "," : "") + std::to_string(cx + r * std::sin(a) * (1 + i % 3) / 3);
  }
  return R"({"t": {"floats": {"x": [)" + xs + R"(], "y": [)" + ys + R"(]}}})";
}

TEST(ZoneCli, DensityContoursShareOnePathPerLevel) {
  const auto run = draw(
      R"({"spec": {"data": "t", "layers": [{"mark": "zone", "transforms": ["density"], "density": {"levels": 4},
          "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}}]},
          "data": )" + two_clusters() + "}",
      "contour bands");
  const std::regex path(R"re(<path d="(M[^"]*)" fill-rule="evenodd" fill="(#[0-9a-f]{6})" fill-opacity="1.000" stroke="none"/>)re");
  std::vector<std::string> ds, fills;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), path); it != std::sregex_iterator(); ++it) {
    ds.push_back((*it)[1]);
    fills.push_back((*it)[2]);
  }
  ASSERT_EQ(ds.size(), 4u);  // one path per level
  EXPECT_GE(occurrences(ds[0], "M"), 2u);  // the lowest level rings both clusters in one path
  for (std::size_t k = 1; k < fills.size(); ++k) EXPECT_NE(fills[k], fills[k - 1]) << k;
  EXPECT_EQ(run.out.find("NaN"), std::string::npos);
}

TEST(ZoneCli, ContourLinesOverBandsKeepTheirSetColour) {
  // Dark lines over the filled bands: the lines take the set colour, not
  // the level ramp the bands are filled from.
  const auto run = draw(
      R"({"spec": {"data": "t", "layers": [
          {"mark": "zone", "transforms": ["density"], "density": {"levels": 4}},
          {"mark": "path", "transforms": ["density"], "density": {"levels": 4}, "style": {"color": "#333333"}}],
          "channels": {"x": {"field": "x"}, "y": {"field": "y"}}},
          "data": )" + two_clusters() + "}",
      "contour lines over bands");
  const std::regex line(R"re(<(polyline|line) [^>]*stroke="(#[0-9a-f]{6})" stroke-width="2")re");
  std::size_t lines = 0;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line); it != std::sregex_iterator(); ++it) {
    ++lines;
    EXPECT_EQ((*it)[2], "#333333") << (*it)[0];
  }
  EXPECT_GE(lines, 4u);
}

// The titles of the legend cards, in drawing order.
std::vector<std::string> legend_titles(const std::string& svg) {
  std::vector<std::string> out;
  const std::regex title(R"re(font-weight="600" fill="#28283a">([^<]*)</text>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), title); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

TEST(ZoneCli, AMeasureGetsALegendOnlyWhereItColoursTheMarks) {
  // A set colour paints every line or cell of its layer, so its measure's
  // ramp is nowhere on the plot; a layer the measure does colour keeps it.
  const std::string lines = R"({"mark": "path", "transforms": ["density"], "density": {"levels": 4})";
  const std::string bands = R"({"mark": "zone", "transforms": ["density"], "density": {"levels": 4})";
  const std::string cells = R"({"mark": "zone", "transforms": ["bin"], "bin": {"bins": 4})";
  const std::string dark = R"(, "style": {"color": "#333333"}})";
  const struct {
    std::string layers;
    std::vector<std::string> titles;
  } cases[] = {
      {lines + "}", {"Level"}},
      {lines + dark, {}},
      {lines + dark + ", " + lines + dark, {}},
      {lines + dark + ", " + lines + "}", {"Level"}},
      {bands + "}, " + lines + dark, {"Level"}},
      {cells + "}", {"Count"}},
      {cells + dark, {}},
      {lines + dark + R"(, {"mark": "point", "encodings": {"color": {"field": "x"}}})", {"X"}},
  };
  for (const auto& c : cases) {
    const auto run = draw(R"({"spec": {"data": "t", "layers": [)" + c.layers +
                              R"(], "channels": {"x": {"field": "x"}, "y": {"field": "y"}}}, "data": )" +
                              two_clusters() + "}",
                          c.layers);
    EXPECT_EQ(legend_titles(run.out), c.titles) << c.layers;
    EXPECT_EQ(run.out.find("<linearGradient") != std::string::npos, !c.titles.empty()) << c.layers;
  }
}

TEST(ZoneCli, MarksBesideSetColourContoursKeepThePalette) {
  // Neutral ink marks the marks a colour legend does not speak for; with no
  // legend on the plot the points keep the palette's first colour.
  const auto points_ink = [](const std::string& contour_style) {
    const auto run = draw(R"({"spec": {"data": "t", "layers": [
        {"mark": "path", "transforms": ["density"], "density": {"levels": 4})" + contour_style + R"(},
        {"mark": "point"}], "channels": {"x": {"field": "x"}, "y": {"field": "y"}}}, "data": )" +
                              two_clusters() + "}",
                          contour_style);
    const std::regex circle(R"re(<circle [^>]*fill="(#[0-9a-f]{6})")re");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(run.out, m, circle)) << contour_style;
    return m.empty() ? std::string() : m[1].str();
  };
  EXPECT_EQ(points_ink(""), "#3c3c46");
  EXPECT_EQ(points_ink(R"(, "style": {"color": "#333333"})"), "#4e79a7");
}

}  // namespace marks_zone_cli_test
