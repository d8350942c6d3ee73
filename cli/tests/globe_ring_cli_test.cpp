// End to end: a zone region whose outline crosses the ±180 meridian is drawn
// on the globe as the small region it is, from either side of the sphere.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "run_cli.h"
#include "svg_check.h"

namespace globe_ring_cli_test {

using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

std::vector<std::string> region_paths(const std::string& turn) {
  const std::string request =
      R"({"spec": {"data": "t", "coord": {"globe": {"turn": )" + turn +
      R"(}}, "layers": [{"mark": "zone",
          "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"}, "group": {"field": "g"}}}]},
          "data": {"t": {"floats": {"lon": [-170, 170, 170, -170, -170], "lat": [-60, -60, 60, 60, -60]},
                         "strings": {"g": ["w", "w", "w", "w", "w"]}}}})";
  const auto run = run_cli(Options{{}, request, {}, {"KIV_STRICT"}, ""});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  kiv_cli::testing::expect_valid_svg(run.out, "turn " + turn);
  const std::regex path(R"re(<path d="(M[^"]*)" fill-rule="evenodd")re");
  std::vector<std::string> ds;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), path); it != std::sregex_iterator(); ++it)
    ds.push_back((*it)[1]);
  return ds;
}

TEST(GlobeRingCli, RingAcrossTheSeamIsTheSmallRing) {
  // Facing the viewer: one closed outline of the densified ring and no disk
  // outline (a disk would add a second close and 181 more points).
  const auto facing = region_paths("180");
  ASSERT_EQ(facing.size(), 1u);
  // Behind the sphere: nothing at all, not the whole disk.
  EXPECT_TRUE(region_paths("0").empty());
  std::size_t closes = 0, lines = 0;
  for (char c : facing[0]) {
    closes += c == 'Z' ? 1 : 0;
    lines += c == 'L' ? 1 : 0;
  }
  EXPECT_EQ(closes, 1u);
  EXPECT_GT(lines, 100u);  // edges of 120 degrees come in 2-degree steps
  EXPECT_LT(lines, 180u);
}

}  // namespace globe_ring_cli_test
