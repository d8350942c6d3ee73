// End to end: intervals (dodged and sideways), box plots with outliers and
// violins drawn in their category slots through the built kiv-cli; every
// document must be well-formed and drawable by librsvg.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "run_cli.h"
#include "svg_check.h"

namespace marks_box_cli_test {

using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

// The elements of the marks' clip groups, one line each, without their
// indentation.
std::vector<std::string> mark_elements(const std::string& svg) {
  // The text is cut by layout alone: a group runs from its opening line to a closing tag indented
  // by two spaces, with one element per line in between. A change to the document's indentation or
  // line breaks would break this before it broke any drawing.
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = svg.find("  <g clip-path=\"url(#", at)) != std::string::npos) {
    const std::size_t end = svg.find("\n  </g>\n", at);
    // The first element starts on the line after the opening tag. In an empty group that position
    // already lies past end, so the inner loop adds nothing.
    std::size_t line = svg.find('\n', at) + 1;
    while (line < end) {
      const std::size_t next = svg.find('\n', line);
      // Four characters of indentation are dropped, so callers can match an element from its
      // opening bracket.
      out.push_back(svg.substr(line + 4, next - line - 4));
      line = next + 1;
    }
    at = end;
  }
  return out;
}

// Takes the text between the opening bracket and the first space, so "<rect x=..." gives "rect".
// The element must carry at least one attribute for that space to exist.
std::string kind_of(const std::string& element) { return element.substr(1, element.find(' ') - 1); }

struct Segment {
  double x1, y1, x2, y2;
};

// Reads the end points in the order they are written. The tests rely on that order, since it tells
// them which end of a stroke a cap belongs to and which way a whisker runs.
Segment segment_of(const std::string& line) {
  // The four attributes must stand next to each other in exactly this order. Being static, the
  // pattern is compiled once for all calls.
  static const std::regex form(R"re(x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)")re");
  std::smatch m;
  EXPECT_TRUE(std::regex_search(line, m, form)) << line;
  return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

// Runs with KIV_STRICT=0. The tests here require exit code 0 and the right drawing, and show the
// error text only when the exit code is wrong.
Options lenient(const std::string& request) { return Options{{}, request, {"KIV_STRICT=0"}, {}, ""}; }

// Three rows fall in each pairing of g and k: a holds 1 to 3 for p and 4 to 6 for q, b holds 2 to
// 4 and 5 to 7. The closing braces also end the whole request, so a test supplies just the spec
// and a comma before it.
const std::string kTwoGroups = R"("data": {"t": {"floats": {"y": [1, 2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 7]},
    "strings": {"g": ["a", "a", "a", "a", "a", "a", "b", "b", "b", "b", "b", "b"],
                "k": ["p", "p", "p", "q", "q", "q", "p", "p", "p", "q", "q", "q"]}}}})";

TEST(IntervalCli, DodgedIntervalsSitSideBySideWithCapsAtBothEnds) {
  const std::string request = R"({"spec": {"data": "t", "layers": [{"mark": "interval", "transforms": ["range", "dodge"],
      "encodings": {"x": {"field": "g"}, "y": {"field": "y"}, "color": {"field": "k"}}}]}, )" + kTwoGroups;
  const auto run = run_cli(lenient(request));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  kiv_cli::testing::expect_valid_svg(run.out, "dodged intervals");
  const auto elements = mark_elements(run.out);
  ASSERT_EQ(elements.size(), 12u) << run.out;  // four strokes, each with two caps
  std::vector<double> places;
  // Steps over whole intervals: the stroke is at i and its caps at i + 1 and i + 2.
  for (std::size_t i = 0; i < elements.size(); i += 3) {
    const Segment stroke = segment_of(elements[i]);
    EXPECT_EQ(stroke.x1, stroke.x2);
    // Strokes come colour by colour, so those at 0 and 3 belong to p and those at 6 and 9 to q.
    EXPECT_NE(elements[i].find(i < 6 ? R"(stroke="#4e79a7")" : R"(stroke="#f28e2b")"), std::string::npos);
    for (std::size_t k = 1; k <= 2; ++k) {
      const Segment cap = segment_of(elements[i + k]);
      EXPECT_DOUBLE_EQ(cap.x2 - cap.x1, 8.0) << elements[i + k];  // half-length 4 either side
      EXPECT_DOUBLE_EQ((cap.x1 + cap.x2) / 2, stroke.x1);
      // The first cap closes the stroke's start and the second its end, which fixes the order of
      // the caps as well as their places.
      EXPECT_EQ(cap.y1, k == 1 ? stroke.y1 : stroke.y2);
    }
    places.push_back(stroke.x1);
  }
  // The rows come group by group (p in a and b, then q): q sits right of p
  // in both slots, by the same offset.
  EXPECT_GT(places[2], places[0]);
  // places holds p in a, p in b, q in a and q in b, so entries two apart share a slot.
  EXPECT_NEAR(places[2] - places[0], places[3] - places[1], 0.011);
}

// With the category on y the stroke must be level and run left to right, and its caps stand
// upright. The confidence transform adds a centre dot, which makes four elements per group instead
// of the three that range gives.
TEST(IntervalCli, SidewaysIntervalsLieAlongX) {
  const std::string request = R"({"spec": {"data": "t", "layers": [{"mark": "interval", "transforms": ["confidence"],
      "encodings": {"x": {"field": "y"}, "y": {"field": "g"}}}]}, )" + kTwoGroups;
  const auto run = run_cli(lenient(request));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  kiv_cli::testing::expect_valid_svg(run.out, "sideways intervals");
  const auto elements = mark_elements(run.out);
  ASSERT_EQ(elements.size(), 8u) << run.out;  // stroke, two caps and the centre dot, twice
  for (std::size_t i = 0; i < elements.size(); i += 4) {
    const Segment stroke = segment_of(elements[i]);
    EXPECT_EQ(stroke.y1, stroke.y2);
    EXPECT_LT(stroke.x1, stroke.x2);
    const Segment cap = segment_of(elements[i + 1]);
    EXPECT_EQ(cap.x1, stroke.x1);
    EXPECT_DOUBLE_EQ(cap.y2 - cap.y1, 8.0);
    EXPECT_EQ(kind_of(elements[i + 3]), "circle");
    EXPECT_NE(elements[i + 3].find(R"( r="4.50" fill="#4e79a7" fill-opacity="1.000"/>)"), std::string::npos);
  }
}

// One extreme row is planted in each group, 40 at the start of a and -30 at the end of b. Six
// elements per box put a at 0 to 5 and b at 6 to 11, and the two outliers follow at 12 and 13.
// Later SVG elements paint over earlier ones, so the outliers end up on top.
TEST(BoxCli, BoxesComeFirstThenTheirOutliers) {
  const std::string request = R"({"spec": {"data": "t", "layers": [{"mark": "box",
      "encodings": {"x": {"field": "g"}, "y": {"field": "y"}}}]},
      "data": {"t": {"floats": {"y": [40, 1, 2, 3, 4, 5, 2, 3, 4, 5, 6, -30]},
      "strings": {"g": ["a", "a", "a", "a", "a", "a", "b", "b", "b", "b", "b", "b"]}}}})";
  const auto run = run_cli(lenient(request));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  kiv_cli::testing::expect_valid_svg(run.out, "box plot");
  const auto elements = mark_elements(run.out);
  std::vector<std::string> kinds;
  for (const auto& e : elements) kinds.push_back(kind_of(e));
  EXPECT_EQ(kinds, (std::vector<std::string>{"rect", "line", "line", "line", "line", "line", "rect", "line", "line",
                                             "line", "line", "line", "circle", "circle"}))
      << run.out;
  ASSERT_EQ(elements.size(), 14u);
  // Median, upper whisker and cap, lower whisker and cap.
  const std::string caps[] = {"butt", "butt", "round", "butt", "round"};
  // Looks at the five lines of a's box, which follow its rect at index 0.
  for (std::size_t k = 0; k < 5; ++k)
    EXPECT_NE(elements[1 + k].find("stroke-linecap=\"" + caps[k] + "\"/>"), std::string::npos) << elements[1 + k];
  // The upper whisker rises from the box to its cap; the outliers lie beyond the whiskers.
  const Segment upper = segment_of(elements[2]);
  const Segment cap = segment_of(elements[3]);
  // SVG y grows downwards, so a whisker that rises ends at a smaller y than it starts.
  EXPECT_GT(upper.y1, upper.y2);
  EXPECT_EQ(cap.y1, upper.y2);
  const Segment lower = segment_of(elements[4]);
  EXPECT_LT(lower.y1, lower.y2);
  EXPECT_NE(elements[12].find(R"( r="2.4" fill="#4e79a7" fill-opacity="0.850"/>)"), std::string::npos);
  static const std::regex centre(R"re(cy="([-0-9.]+)")re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(elements[12], m, centre));
  EXPECT_LT(std::stod(m[1]), upper.y2);  // 40 lies above a's upper whisker
  ASSERT_TRUE(std::regex_search(elements[13], m, centre));
  EXPECT_GT(std::stod(m[1]), segment_of(elements[10]).y2);  // -30 lies below b's lower whisker
}

// Two groups must give two elements whichever mark draws the density: ribbon and area as polygons,
// line and step as paths.
TEST(ViolinCli, OneViolinPerSlotInTheMarksForm) {
  struct Case {
    std::string mark;
    std::string x, y;
    std::string element;  // the start of each violin's element
  };
  // The last case swaps the fields, putting the values on x, so that sideways violins are covered
  // too.
  const Case cases[] = {
      {"ribbon", "g", "y", "<polygon points=\""},
      {"area", "g", "y", "<polygon points=\""},
      {"line", "g", "y", "<path d=\"M"},
      {"step", "g", "y", "<path d=\"M"},
      {"ribbon", "y", "g", "<polygon points=\""},
  };
  for (const Case& c : cases) {
    const std::string what = c.mark + " over " + c.x;
    const std::string request = R"({"spec": {"data": "t", "layers": [{"mark": ")" + c.mark +
                                R"(", "transforms": ["density"], "encodings": {"x": {"field": ")" + c.x +
                                R"("}, "y": {"field": ")" + c.y + R"("}}}]}, )" + kTwoGroups;
    const auto run = run_cli(lenient(request));
    ASSERT_EQ(run.exit_code, 0) << what << ": " << run.err;
    kiv_cli::testing::expect_valid_svg(run.out, what);
    const auto elements = mark_elements(run.out);
    ASSERT_EQ(elements.size(), 2u) << what << "\n" << run.out;
    for (const auto& e : elements) {
      // Searching backwards from position 0 can match only at the very start, which makes this a
      // prefix test.
      EXPECT_EQ(e.rfind(c.element, 0), 0u) << what << ": " << e;
      EXPECT_EQ(e.find("NaN"), std::string::npos);
    }
    if (c.mark == "step") {
      EXPECT_NE(elements[0].find(" L"), std::string::npos);
    }
    // The expected styling follows from the element's form: polygons are filled without a stroke,
    // paths are stroked without a fill.
    const bool filled = c.element.rfind("<polygon", 0) == 0;
    const std::string ending = filled ? R"(" fill="#4e79a7" fill-opacity="0.820"/>)"
                                      : R"(" fill="none" stroke="#4e79a7" stroke-width="1.5" stroke-opacity="0.900"/>)";
    EXPECT_NE(elements[0].find(ending), std::string::npos) << what;
  }
}

// Under polar coordinates the same parts are expected as paths in place of the rects and lines of
// the flat charts.
TEST(SpreadMarksCli, PolarFormsDraw) {
  for (const std::string mark : {"box", "interval"}) {
    const std::string request = R"({"spec": {"data": "t", "coord": {"polar": {}}, "layers": [{"mark": ")" + mark +
                                R"(", "transforms": [)" + (mark == "box" ? "" : R"("range")") +
                                R"(], "encodings": {"x": {"field": "g"}, "y": {"field": "y"}}}]}, )" + kTwoGroups;
    const auto run = run_cli(lenient(request));
    ASSERT_EQ(run.exit_code, 0) << mark << ": " << run.err;
    kiv_cli::testing::expect_valid_svg(run.out, "polar " + mark);
    const auto elements = mark_elements(run.out);
    // A box has six parts and kTwoGroups yields no outliers, so two groups give 12. An interval is
    // a stroke with two caps, so two groups give 6.
    EXPECT_EQ(elements.size(), mark == "box" ? 12u : 6u) << run.out;
    for (const auto& e : elements) EXPECT_EQ(kind_of(e), "path") << e;
  }
}

}  // namespace marks_box_cli_test
