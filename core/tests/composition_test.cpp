// Transform composition as the checker sees it: which layers raise nothing,
// and which findings a layer keeps when one step already explained it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legality/check.h"
#include "legality_fixtures.h"

namespace composition_test {

using kiv::data::DataFrame;
using kiv::data::Tables;
using kiv::findings::DiagnosticLevel;
using kiv::legality::testing::plot_of;

Tables small_tables() {
  Tables tables;
  tables.emplace("t", DataFrame{}
                          .with_float("a", {1, 2, 3})
                          .with_float("b", {4, 5, 6})
                          .with_str("g", {"p", "q", "r"})
                          .with_str("h", {"u", "u", "v"}));
  return tables;
}

std::vector<std::string> findings(const std::string& plot) {
  std::vector<std::string> out;
  for (const auto& d : kiv::legality::check(plot_of(plot), small_tables())) out.push_back(d.message);
  return out;
}

bool mentions(const std::vector<std::string>& found, const std::string& piece) {
  for (const std::string& m : found) {
    if (m.find(piece) != std::string::npos) return true;
  }
  return false;
}

// Layers whose transforms compose as written: the checker's findings are
// exactly these (none, but where the space refuses the mark itself), none of
// them about how the transforms compose.
TEST(Composition, LayersThatRaiseNothingHere) {
  struct Case {
    const char* plot;
    std::vector<std::string> findings;
  };
  const Case cases[] = {
      // A span mark off the flat, polar and cube spaces: the globe refuses
      // the mark itself, and no span rule adds to that.
      {R"({"data": "t", "coord": {"globe": {}}, "layers": [{"mark": "interval",
          "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}]})",
       {"kiv: `interval` measures along an axis, and a `globe()` plot has none to spare — longitude and latitude use "
        "both. Drop `globe()` to draw `interval` flat, or use `point`, `bar`, `text`, `path`, `rule`, or `zone`. To "
        "carry a quantity on the globe, put it on a channel instead of an axis: `point + size(<column>)` sizes each "
        "place by it, and `color(<column>)` shades it."}},
      // The box appended by resolution, with a collision beside it.
      {R"({"data": "t", "layers": [{"mark": "box", "transforms": ["dodge"],
          "encodings": {"x": {"field": "g"}, "y": {"field": "b"}, "color": {"field": "h"}}}]})",
       {}},
      // A share of a hierarchy rides on its partition.
      {R"({"data": "t", "layers": [{"mark": "zone", "transforms": ["proportion", "partition"],
          "partition": {"levels": ["g", "h"]}}]})",
       {}},
      // A centred stack on a flat plot.
      {R"({"data": "t", "layers": [{"mark": "area", "transforms": ["stack"], "stack": {"baseline": "center"},
          "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "g"}}}]})",
       {}},
      // A flow fills a ribbon's extents.
      {R"({"data": "t", "layers": [{"mark": "ribbon", "transforms": ["flow"], "flow": {"stages": ["g", "h"]}}]})",
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(findings(c.plot), c.findings) << c.plot;
}

TEST(Composition, BoxNamesOnlyWhatItWasGiven) {
  auto found = findings(R"({"data": "t", "layers": [{"mark": "box", "transforms": ["bin", "jitter"],
      "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}]})");
  ASSERT_FALSE(found.empty());
  EXPECT_TRUE(mentions(found, "so it takes no transform, but `bin` was added.")) << found[0];
}

TEST(Composition, PlotWideBindingsCountAsTheLayersOwn) {
  // A plot-wide colour gives the stacked bars their groups; a plot-wide play
  // on the x column cuts the line into frames.
  auto grouped = findings(R"({"data": "t", "channels": {"color": {"field": "h"}}, "layers": [{"mark": "bar",
      "transforms": ["stack"], "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}]})");
  EXPECT_FALSE(mentions(grouped, "has no groups")) << (grouped.empty() ? "" : grouped[0]);
  auto played = findings(R"({"data": "t", "x": {"field": "a"}, "channels": {"play": {"field": "a"}},
      "layers": [{"mark": "line", "encodings": {"y": {"field": "b"}}}]})");
  EXPECT_TRUE(mentions(played, "cuts the plot into frames"));
}

TEST(Composition, EachSpanOnABarIsNamedInListOrder) {
  auto plot = plot_of(R"({"data": "t", "layers": [{"mark": "point", "transforms": ["smooth_band", "range"],
      "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}]})");
  auto found = kiv::legality::check(plot, small_tables());
  ASSERT_GE(found.size(), 2u);
  EXPECT_TRUE(found[0].message.starts_with("kiv: `smooth_band` produces a low value"));
  EXPECT_TRUE(found[1].message.starts_with("kiv: `range` produces a low value"));
  EXPECT_EQ(found[0].level, DiagnosticLevel::Error);
}

}  // namespace composition_test
