// The plot-level checks where the whole list of findings is not the point:
// the ring test of boundary rows, and the cases where a missing table or a
// legend switch silences a check.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "legality/check.h"
#include "legality/earth_checks.h"
#include "legality_fixtures.h"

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

std::vector<std::string> starting(const kiv::findings::Diagnostics& found, std::string_view opening) {
  std::vector<std::string> out;
  for (const auto& d : found) {
    if (d.message.starts_with(opening)) out.push_back(d.message);
  }
  return out;
}

TEST(PlotLevelChecks, BrushColumnsUnjudgedWithoutTables) {
  using kiv::legality::testing::plot_of;
  const std::string brushed = R"({"brush": [{"field": "zz"}], "layers": [{"mark": "point", "encodings":
    {"x": {"field": "a"}, "y": {"field": "b"}}}]})";
  // Without tables nothing says which columns exist: no finding for a plot
  // with layers, the finding for a plot without any.
  EXPECT_TRUE(starting(kiv::legality::check(plot_of(brushed), {}), "kiv: `brush(zz)`").empty());
  EXPECT_EQ(starting(kiv::legality::check(plot_of(R"({"brush": [{"field": "zz"}], "layers": []})"), {}),
                     "kiv: `brush(zz)`")
                .size(),
            1u);
  // A layer naming a table the request lacks ends the walk too.
  kiv::data::Tables tables;
  tables.emplace("t", kiv::data::DataFrame{}.with_float("a", {1}).with_float("b", {2}));
  const std::string two = R"({"data": "t", "brush": [{"field": "zz"}], "layers": [{"mark": "point",
    "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}, {"mark": "point", "data": "elsewhere",
    "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}]})";
  EXPECT_TRUE(starting(kiv::legality::check(plot_of(two), tables), "kiv: `brush(zz)`").empty());
}

TEST(PlotLevelChecks, LegendColumnsAndAxisKinds) {
  using kiv::legality::testing::plot_of;
  kiv::data::Tables tables;
  tables.emplace("t", kiv::data::DataFrame{}
                          .with_float("a", {1})
                          .with_float("b", {2})
                          .with_str("g", {"p"})
                          .with_str("h", {"q"}));
  // A legend left out on a later layer still silences the channel.
  const std::string late_off = R"({"data": "t", "layers": [
    {"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "g"}}},
    {"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "h"}}},
    {"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "h", "legend": false}}}]})";
  EXPECT_TRUE(starting(kiv::legality::check(plot_of(late_off), tables), "kiv: `color` maps").empty());
  // On a globe only a bar reads the plot's z: a point layer's z kind is not read.
  const std::string globe = R"({"data": "t", "coord": {"globe": {}}, "z": {"field": "g"}, "layers": [
    {"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}},
    {"mark": "bar", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "a"}}}]})";
  EXPECT_TRUE(starting(kiv::legality::check(plot_of(globe), tables), "kiv: the `z` axis").empty());
  const std::string flat = R"({"data": "t", "z": {"field": "g"}, "layers": [
    {"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}},
    {"mark": "bar", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "a"}}}]})";
  EXPECT_EQ(starting(kiv::legality::check(plot_of(flat), tables), "kiv: the `z` axis is read two ways: `g` holds "
                                                                   "text in `t` (read by `point`), and `a` holds "
                                                                   "numbers in `t` (read by `bar`).")
                .size(),
            1u);
}

}  // namespace plot_checks_test
