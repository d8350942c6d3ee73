// The ring test of boundary rows: where one region's ring closes, and how
// many runs of one region end with a ring still open.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "legality/earth_checks.h"

namespace plot_checks_test {

using kiv::legality::open_ring_runs;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(OpenRingRuns, CountsRunsEndingOpen) {
  struct Case {
    const char* what;
    std::vector<double> x, y;
    std::vector<std::string> group;
    std::size_t open;
  };
  const std::vector<Case> cases = {
      {"no rows", {}, {}, {}, 0},
      {"one closed ring", {0, 1, 1, 0}, {0, 0, 1, 0}, {"A", "A", "A", "A"}, 0},
      {"a ring never closed", {0, 1, 1}, {0, 0, 1}, {"A", "A", "A"}, 1},
      {"two closed rings in one run, the next row starting the second", {0, 1, 0, 5, 6, 5}, {0, 1, 0, 5, 6, 5},
       {"A", "A", "A", "A", "A", "A"}, 0},
      {"a second ring left open counts the run once", {0, 1, 0, 5, 6, 7}, {0, 1, 0, 5, 6, 7},
       {"A", "A", "A", "A", "A", "A"}, 1},
      {"A, B, A are three runs, each judged alone", {0, 1, 0, 5, 6, 0, 1}, {0, 1, 0, 5, 6, 0, 1},
       {"A", "A", "A", "B", "B", "A", "A"}, 2},
      {"a crossing ring that returns closes", {0, 1, 1, 0, 1, 0}, {0, 0, 1, 1, 0, 0},
       {"A", "A", "A", "A", "A", "A"}, 0},
      {"a NaN start never closes", {kNaN, 1, kNaN}, {0, 0, 0}, {"A", "A", "A"}, 1},
      {"a NaN on the closing row does not close", {0, 1, 0}, {0, 0, kNaN}, {"A", "A", "A"}, 1},
      {"a lone row is a ring left open", {0}, {0}, {"A"}, 1},
      {"only the rows all three columns hold", {0, 1, 0, 9}, {0, 1, 0}, {"A", "A", "A", "A"}, 0},
      {"negative zero equals zero", {0, 1, -0.0}, {0, 1, 0}, {"A", "A", "A"}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(open_ring_runs(c.x, c.y, c.group), c.open) << c.what;
}

}  // namespace plot_checks_test
