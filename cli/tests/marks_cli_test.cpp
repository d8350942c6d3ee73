// End to end: bar, stacked, dodged and polar bar charts, a line chart split
// by colour and a scatter with size and opacity channels through the built
// kiv-cli; every document must be well-formed and drawable by librsvg.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"
#include "svg_check.h"

namespace marks_cli_test {

using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

// Each search resumes one character after the last hit, so overlapping matches count as well: "aa"
// occurs twice in "aaa".
std::size_t occurrences(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

// One row of the table below. The name labels failures, and the request is handed to the program
// as it stands.
struct Chart {
  std::string name;
  std::string request;
  // Fragments and how often each must occur in the document.
  std::vector<std::pair<std::string, std::size_t>> fragments;
};

// The styling of a bar chart without a colour channel, from the fill to the end of the element.
// Position and size are left out, so every such bar matches whatever its geometry.
const std::string kPlainBar = R"( fill="#4e79a7" fill-opacity="0.820" stroke="#4e79a7" stroke-width="0.5" stroke-opacity="0.5"/>)";

TEST(MarksCli, ChartsDrawTheirMarks) {
  // Counts follow from the rows: the stacked and dodged charts have two categories with two
  // groups, hence two bars per colour. Bars that share a slot without either transform are
  // expected fainter, 0.400 against 0.820, with a heavier outline. In the scatter the middle row
  // lies halfway along both channels: radius 7.50 between 3.00 and 12.00, opacity 0.550 between
  // 0.150 and 0.950. Each fragment joins the two, so they must meet on the same circle.
  const Chart charts[] = {
      {"bar chart",
       R"({"spec": {"data": "t", "layers": [{"mark": "bar", "encodings": {"x": {"field": "k"}, "y": {"field": "v"}}}]},
           "data": {"t": {"floats": {"v": [3, 5, 2]}, "strings": {"k": ["a", "b", "c"]}}}})",
       {{kPlainBar, 3}}},
      {"stacked bars",
       R"({"spec": {"data": "t", "layers": [{"mark": "bar", "transforms": ["stack"],
           "encodings": {"x": {"field": "k"}, "y": {"field": "v"}, "color": {"field": "g"}}}]},
           "data": {"t": {"floats": {"v": [3, 5, 2, 4]}, "strings": {"k": ["a", "a", "b", "b"], "g": ["u", "v", "u", "v"]}}}})",
       {{R"( fill="#4e79a7" fill-opacity="0.820" stroke="#4e79a7")", 2},
        {R"( fill="#f28e2b" fill-opacity="0.820" stroke="#f28e2b")", 2}}},
      {"dodged bars",
       R"({"spec": {"data": "t", "layers": [{"mark": "bar", "transforms": ["dodge"],
           "encodings": {"x": {"field": "k"}, "y": {"field": "v"}, "color": {"field": "g"}}}]},
           "data": {"t": {"floats": {"v": [3, 5, 2, 4]}, "strings": {"k": ["a", "a", "b", "b"], "g": ["u", "v", "u", "v"]}}}})",
       {{R"( fill="#4e79a7" fill-opacity="0.820")", 2}, {R"( fill="#f28e2b" fill-opacity="0.820")", 2}}},
      {"overlapping bars",
       R"({"spec": {"data": "t", "layers": [{"mark": "bar",
           "encodings": {"x": {"field": "k"}, "y": {"field": "v"}, "color": {"field": "g"}}}]},
           "data": {"t": {"floats": {"v": [3, 5]}, "strings": {"k": ["a", "a"], "g": ["u", "v"]}}}})",
       {{R"( fill="#4e79a7" fill-opacity="0.400" stroke="#4e79a7" stroke-width="1.3" stroke-opacity="1"/>)", 1},
        {R"( fill="#f28e2b" fill-opacity="0.400" stroke="#f28e2b" stroke-width="1.3" stroke-opacity="1"/>)", 1}}},
      {"polar bars",
       R"({"spec": {"data": "t", "coord": {"polar": {}},
           "layers": [{"mark": "bar", "encodings": {"x": {"field": "k"}, "y": {"field": "v"}}}]},
           "data": {"t": {"floats": {"v": [3, 5, 2, 4]}, "strings": {"k": ["N", "E", "S", "W"]}}}})",
       {{R"( Z" fill="#4e79a7" fill-opacity="0.820" stroke="#4e79a7" stroke-width="0.5" stroke-opacity="0.5"/>)", 4}}},
      {"line split by colour",
       R"({"spec": {"data": "t", "layers": [{"mark": "line",
           "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "color": {"field": "c"}}}]},
           "data": {"t": {"floats": {"x": [1, 2, 3, 1, 2, 3], "y": [1, 3, 2, 2, 1, 3]},
                          "strings": {"c": ["p", "p", "p", "q", "q", "q"]}}}})",
       {{R"(" fill="none" stroke="#4e79a7" stroke-width="2" stroke-opacity="1.000" stroke-linejoin="round" stroke-linecap="round"/>)", 1},
        {R"(" fill="none" stroke="#f28e2b" stroke-width="2" stroke-opacity="1.000" stroke-linejoin="round" stroke-linecap="round"/>)", 1}}},
      {"scatter with size and opacity",
       R"({"spec": {"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "x"}, "y": {"field": "y"},
           "size": {"field": "s"}, "opacity": {"field": "o"}}}]},
           "data": {"t": {"floats": {"x": [1, 2, 3], "y": [3, 1, 2], "s": [10, 20, 30], "o": [1, 2, 3]}}}})",
       {{R"( r="3.00" fill="#4e79a7" fill-opacity="0.150"/>)", 1},
        {R"( r="7.50" fill="#4e79a7" fill-opacity="0.550"/>)", 1},
        {R"( r="12.00" fill="#4e79a7" fill-opacity="0.950"/>)", 1}}},
  };
  for (const Chart& c : charts) {
    // Here KIV_STRICT is named without a value in the fourth field, whereas the swarm test below
    // passes KIV_STRICT=0 in the third.
    const auto run = run_cli(Options{{}, c.request, {}, {"KIV_STRICT"}, ""});
    // The checks in this loop do not stop the test, so one failing chart still lets the later ones
    // run.
    EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
    // Counts must match exactly, so a surplus mark fails just as a missing one does.
    for (const auto& [fragment, count] : c.fragments)
      EXPECT_EQ(occurrences(run.out, fragment), count) << c.name << ": " << fragment;
    kiv_cli::testing::expect_valid_svg(run.out, c.name);
  }
}

// Three of the four points share category a and the value 1, and at size 60 they cannot be set
// apart. The point in b stands alone, which is why the remark speaks of 3 of 4 and names a.
TEST(MarksCli, CrowdedSwarmIsRemarkedOnce) {
  const std::string request =
      R"({"spec": {"data": "t", "layers": [{"mark": "point", "transforms": ["dodge"], "style": {"size": 60},
          "encodings": {"x": {"field": "k"}, "y": {"field": "v"}}}]},
          "data": {"t": {"floats": {"v": [1, 1, 1, 1]}, "strings": {"k": ["a", "a", "a", "b"]}}}})";
  // With KIV_STRICT=0 the remark goes to the error stream while the exit code stays 0.
  const auto run = run_cli(Options{{}, request, {"KIV_STRICT=0"}, {}, ""});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Three points are affected but a single remark is expected. The match stops at the colon, so
  // the wording after it can change without failing the test.
  EXPECT_EQ(occurrences(run.err, "kiv: `point * dodge` has no room to set 3 of 4 points clear of the others in `a`: "),
            1u)
      << run.err;
  // The crowded points must still end up in a well-formed document.
  kiv_cli::testing::expect_valid_svg(run.out, "swarm");
}

}  // namespace marks_cli_test
