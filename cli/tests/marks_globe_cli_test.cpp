// End to end: spikes and points on the globe with the rows they hide, a
// path cut where it passes behind the sphere, and a network drawn in the
// plane with its arrow heads, through the built kiv-cli; every document
// must be well-formed and drawable by librsvg.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "run_cli.h"
#include "svg_check.h"

namespace marks_globe_cli_test {

using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

std::size_t occurrences(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

kiv_cli::testing::CliRun draw(const std::string& request) {
  return run_cli(Options{{}, request, {}, {"KIV_STRICT"}, ""});
}

// The lines of the group that follows the first occurrence of `after`.
std::vector<std::string> group_after(const std::string& svg, const std::string& after) {
  std::vector<std::string> lines;
  std::size_t at = svg.find(after);
  if (at == std::string::npos) return lines;
  at = svg.find('\n', at);
  while (at != std::string::npos && at + 1 < svg.size()) {
    const std::size_t end = svg.find('\n', at + 1);
    std::string line = svg.substr(at + 1, end - at - 1);
    if (line == "  </g>") break;
    lines.push_back(std::move(line));
    at = end;
  }
  return lines;
}

double attribute(const std::string& element, const std::string& name) {
  const std::regex re(" " + name + "=\"([-0-9.]+)\"");
  std::smatch m;
  if (!std::regex_search(element, m, re)) return std::nan("");
  return std::stod(m[1]);
}

const std::string kFaceAway =
    "face away from `globe(turn = 0, tilt = 0)` and are hidden behind the sphere. Turn to face them, or put a second "
    "view beside this one with `|`.";

TEST(GlobeMarksCli, SpikesStandOnTheSphereBackToFront) {
  // Values 10 at the centre, 5 at 30 E, -2 (no spike, one remark) and 0
  // behind the sphere (a spike of no length: hidden).
  const auto run = draw(R"({"spec": {"data": "t", "coord": {"globe": {}}, "layers": [{"mark": "bar",
      "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"}, "z": {"field": "v"}}}]},
      "data": {"t": {"floats": {"lon": [0, 30, 60, 170], "lat": [0, 0, 0, 0], "v": [10, 5, -2, 0]}}}})");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("kiv: 1 of 3 row(s) of `t` " + kFaceAway), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("kiv: 1 row(s) of `t` measure below zero, and a spike cannot point into the earth"),
            std::string::npos)
      << run.err;
  const auto spikes = group_after(run.out, "<g clip-path=\"url(#");
  ASSERT_EQ(spikes.size(), 2u) << run.out;
  // The spike at 30 E comes first: it stands farther back than the centre's.
  EXPECT_GT(attribute(spikes[0], "x2"), attribute(spikes[0], "x1"));
  EXPECT_EQ(spikes[1],
            R"(    <line x1="406.00" y1="303.00" x2="406.00" y2="303.00" stroke="#4e79a7" stroke-width="2.5" stroke-opacity="0.900" stroke-linecap="round"/>)");
  kiv_cli::testing::expect_valid_svg(run.out, "globe spikes");
}

TEST(GlobeMarksCli, HiddenRowsAreCountedPerLayerAndLabelsGetTheirOwnClip) {
  // Ten points: one without a latitude (left out of the table), three on
  // the far side. The line layer, which the checker refuses, is drawn
  // leniently as nothing and counts nothing; the text layer asks for the
  // labels' clip path.
  const auto run = run_cli(Options{{}, R"({"spec": {"data": "t", "coord": {"globe": {}}, "layers": [
      {"mark": "point", "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"}}},
      {"mark": "line", "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"}}},
      {"mark": "text", "data": "u", "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"}, "label": {"field": "n"}}}]},
      "data": {"t": {"floats": {"lon": [0, 10, 20, 30, 40, 50, 60, 120, 150, 180],
                                "lat": [0, 0, 0, null, 0, 0, 0, 0, 0, 0]}},
               "u": {"floats": {"lon": [0, 170], "lat": [0, 0]}, "strings": {"n": ["a", "b"]}}}})",
                                   {"KIV_STRICT=0"}, {}, ""});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // One remark for the point layer, one for the text layer.
  EXPECT_EQ(occurrences(run.err, "kiv: 3 of 9 row(s) of `t` " + kFaceAway), 1u) << run.err;
  EXPECT_EQ(occurrences(run.err, "kiv: 1 of 2 row(s) of `u` " + kFaceAway), 1u) << run.err;
  EXPECT_EQ(occurrences(run.err, "face away"), 2u) << run.err;
  EXPECT_EQ(occurrences(run.out, "-labels\"><rect x=\"24.00\" y=\"16.00\" width=\"764.00\" height=\"574.00\"/></clipPath>"),
            1u)
      << run.out;
  // Only the six visible points are written.
  EXPECT_EQ(occurrences(run.out, "r=\"4.50\" fill=\"#4e79a7\""), 6u);
  EXPECT_EQ(occurrences(run.out, "fill=\"none\" stroke=\"#4e79a7\""), 0u) << "no line on a globe";
  kiv_cli::testing::expect_valid_svg(run.out, "globe points");
}

TEST(GlobeMarksCli, PathSplitsAtTheLimbAndLosesTheHeadOfAHiddenEnd) {
  struct Case {
    std::string name;
    std::string lons;
    std::string lats;
    std::size_t lines;
    std::size_t heads;
  };
  const Case cases[] = {
      {"round the back", "[45, 135, -135, -45]", "[0, 0, 0, 0]", 2, 1},
      {"ending behind", "[0, 60, 150]", "[0, 0, 0]", 1, 0},
      {"all in front", "[-30, 0, 30]", "[10, 0, -10]", 1, 1},
  };
  for (const Case& c : cases) {
    const auto run = draw(R"({"spec": {"data": "t", "coord": {"globe": {}}, "layers": [{"mark": "path",
        "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"}}, "style": {"arrow": "end"}}]},
        "data": {"t": {"floats": {"lon": )" +
                          c.lons + R"(, "lat": )" + c.lats + "}}}}");
    EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
    EXPECT_EQ(occurrences(run.out, R"(" fill="none" stroke="#4e79a7" stroke-width="2" stroke-opacity="1.000" stroke-linejoin="round" stroke-linecap="round"/>)"),
              c.lines)
        << c.name;
    EXPECT_EQ(occurrences(run.out, R"(" fill="#4e79a7" fill-opacity="1.000" stroke="none"/>)"), c.heads) << c.name;
    EXPECT_EQ(run.out.find("NaN"), std::string::npos) << c.name;
    kiv_cli::testing::expect_valid_svg(run.out, c.name);
  }
}

TEST(NetworkCli, EdgesJoinTheNodesAndTheirHeadsStopShortOfThem) {
  const auto run = draw(R"({"spec": {"data": "t", "coord": {"network": {}}, "layers": [
      {"mark": "edge", "transforms": ["layout"], "layout": {"from": "s", "to": "d"}, "style": {"arrow": "end"}},
      {"mark": "point", "transforms": ["layout"], "layout": {"from": "s", "to": "d"}}]},
      "data": {"t": {"strings": {"s": ["a", "b", "c", "c"], "d": ["b", "c", "a", "d"]}}}})");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::pair<double, double>> nodes;
  const std::regex circle("<circle cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\" r=\"4.50\"");
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), circle); it != std::sregex_iterator(); ++it)
    nodes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  ASSERT_EQ(nodes.size(), 4u) << run.out;
  const auto is_node = [&](double x, double y) {
    for (const auto& [nx, ny] : nodes)
      if (std::fabs(nx - x) < 0.011 && std::fabs(ny - y) < 0.011) return true;
    return false;
  };
  const std::regex edge_line("<line [^\n]*stroke-width=\"1.5\" stroke-opacity=\"0.820\" stroke-linecap=\"round\"/>\n"
                             "    <polygon points=\"([-0-9.]+),([-0-9.]+) [^\n]*\" fill=\"#4e79a7\" "
                             "fill-opacity=\"0.820\" stroke=\"none\"/>");
  std::size_t edges = 0;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), edge_line); it != std::sregex_iterator(); ++it) {
    const std::string line = it->str();
    const double x1 = attribute(line, "x1"), y1 = attribute(line, "y1");
    const double x2 = attribute(line, "x2"), y2 = attribute(line, "y2");
    EXPECT_TRUE(is_node(x1, y1) && is_node(x2, y2)) << line;
    // The tip lies on the line, 4.5 + 1.5 px before the target's centre.
    const double tx = std::stod((*it)[1]), ty = std::stod((*it)[2]);
    EXPECT_NEAR(std::hypot(x2 - tx, y2 - ty), 6.0, 0.02) << line;
    EXPECT_NEAR(std::hypot(x1 - tx, y1 - ty) + 6.0, std::hypot(x2 - x1, y2 - y1), 0.02) << line;
    ++edges;
  }
  EXPECT_EQ(edges, 4u) << run.out;
  EXPECT_EQ(run.out.find("NaN"), std::string::npos);
  kiv_cli::testing::expect_valid_svg(run.out, "network");
}

}  // namespace marks_globe_cli_test
