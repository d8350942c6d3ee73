// End to end: step, area, ribbon and flow charts through the built kiv-cli.
// The shapes are checked through the drawn coordinates (a histogram outline
// rises from and falls back to the base, a stacked area's lower edge walks
// back along the series below, flow bands bend halfway between the nodes),
// and every document must be well-formed and drawable by librsvg.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "run_cli.h"
#include "svg_check.h"

namespace marks_area_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

using Point = std::pair<double, double>;

std::size_t occurrences(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

// The lines of the document that hold an element beginning with `start`
// (e.g. "<polygon "), in document order.
std::vector<std::string> elements(const std::string& svg, const std::string& start) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = svg.find(start, at)) != std::string::npos) {
    const std::size_t end = svg.find('\n', at);
    out.push_back(svg.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at += start.size();
  }
  return out;
}

// The value of an attribute of one element line.
std::string attribute(const std::string& element, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const std::size_t at = element.find(key);
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size();
  return element.substr(from, element.find('"', from) - from);
}

// Every number of a text, in order: "M 1.5,2 C 3,4" gives 1.5, 2, 3, 4.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> out;
  const char* p = text.c_str();
  while (*p) {
    if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
      char* end = nullptr;
      out.push_back(std::strtod(p, &end));
      p = end;
    } else {
      ++p;
    }
  }
  return out;
}

std::vector<Point> points(const std::string& element) {
  const auto v = numbers(attribute(element, "points"));
  std::vector<Point> out;
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) out.emplace_back(v[i], v[i + 1]);
  return out;
}

CliRun draw(const std::string& request, const std::string& what) {
  CliRun run = run_cli(Options{{}, request, {}, {"KIV_STRICT"}, ""});
  EXPECT_EQ(run.exit_code, 0) << what << ": " << run.err;
  EXPECT_EQ(run.err, "") << what;
  kiv_cli::testing::expect_valid_svg(run.out, what);
  // No number that is not one reaches the document.
  EXPECT_EQ(run.out.find("NaN"), std::string::npos) << what;
  EXPECT_EQ(run.out.find("inf\""), std::string::npos) << what;
  return run;
}

TEST(FillMarksCli, BinnedStepOutlinesEveryBinFromTheBase) {
  const std::string request =
      R"({"spec": {"data": "t", "layers": [{"mark": "step", "transforms": ["bin"], "bin": {"bins": 4},
          "encodings": {"x": {"field": "v"}}}]},
          "data": {"t": {"floats": {"v": [1, 2, 2, 3, 3, 3, 4, 4, 5, 6, 7, 8]}}}})";
  const CliRun run = draw(request, "binned step");
  const auto outlines = elements(run.out, "<polyline ");
  ASSERT_EQ(outlines.size(), 1u) << run.out;
  EXPECT_NE(outlines[0].find(R"( stroke="#4e79a7" fill="none" stroke-width="1.5" stroke-opacity="1.000" )"
                             R"(stroke-linejoin="miter" stroke-linecap="butt"/>)"),
            std::string::npos)
      << outlines[0];
  const auto v = points(outlines[0]);
  ASSERT_EQ(v.size(), 2 + 2 * 4u) << outlines[0];
  // Up from the base, across each bin at its height, down to the base.
  EXPECT_EQ(v.front().second, v.back().second);
  EXPECT_EQ(v[0].first, v[1].first);
  EXPECT_EQ(v[v.size() - 2].first, v.back().first);
  for (std::size_t k = 0; k < 4; ++k) {
    const Point& left = v[1 + 2 * k];
    const Point& right = v[2 + 2 * k];
    EXPECT_EQ(left.second, right.second) << k;
    EXPECT_LT(left.second, v.front().second) << "every bin holds rows: " << k;
    EXPECT_NEAR(right.first - left.first, v[2].first - v[1].first, 0.011) << "equal widths: " << k;
    if (k) {
      EXPECT_EQ(left.first, v[2 * k].first) << "neighbouring bins meet: " << k;
    }
  }
}

// The panel's clip rectangle: left, top, right, bottom.
struct Clip {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};

Clip clip_of(const std::string& svg) {
  const auto rects = elements(svg, "<clipPath ");
  if (rects.empty()) return {};
  const std::string rect = rects[0].substr(rects[0].find("<rect "));
  const double x = std::strtod(attribute(rect, "x").c_str(), nullptr);
  const double y = std::strtod(attribute(rect, "y").c_str(), nullptr);
  return {x, y, x + std::strtod(attribute(rect, "width").c_str(), nullptr),
          y + std::strtod(attribute(rect, "height").c_str(), nullptr)};
}

TEST(FillMarksCli, BinnedStepOutlineStaysInsideItsPanelAndReachesTheBase) {
  // Few bins (ticks at the bin centres) and more bins than the centres can
  // label (nice ticks): either way the outline's axis reaches as far as a
  // histogram's bars of the same rows, half a bin past the outer centres.
  std::string many = "[";
  for (int i = 0; i < 300; ++i) many += (i ? ", " : "") + std::to_string((i * 37) % 101 + i % 7);
  many += "]";
  struct Case {
    const char* what;
    const char* bins;
    std::string values;
  };
  const std::vector<Case> cases = {
      {"8 bins", "8",
       "[112, 98, 143, 87, 130, 121, 105, 166, 94, 119, 138, 101, 127, 152, 110, 99, 134, 117, 181, 108, 125, 91, "
       "146, 113, 129, 103, 158, 116, 122, 136]"},
      {"30 bins", "30", many},
  };
  const auto request = [](const char* mark, const Case& c) {
    return std::string(R"({"spec": {"data": "t", "layers": [{"mark": ")") + mark +
           R"(", "transforms": ["bin"], "bin": {"bins": )" + c.bins +
           R"(}, "encodings": {"x": {"field": "v"}}}]}, "data": {"t": {"floats": {"v": )" + c.values + "}}}}";
  };
  for (const Case& c : cases) {
    const CliRun step = draw(request("step", c), c.what);
    const CliRun bars = draw(request("bar", c), c.what);
    const Clip clip = clip_of(step.out);
    ASSERT_LT(clip.left, clip.right) << c.what << step.out;
    const auto outlines = elements(step.out, "<polyline ");
    ASSERT_EQ(outlines.size(), 1u) << c.what << step.out;
    const auto v = points(outlines[0]);
    ASSERT_GE(v.size(), 4u) << c.what;
    // Vertices are written with two decimals.
    const double tol = 0.006;
    EXPECT_GE(v.front().first, clip.left - tol) << c.what << ": the first bin is cut by the panel";
    EXPECT_LE(v.back().first, clip.right + tol) << c.what << ": the last bin is cut by the panel";
    // Up from the base at the panel's bottom edge and back down to it.
    EXPECT_NEAR(v.front().second, clip.bottom, tol) << c.what;
    EXPECT_NEAR(v.back().second, clip.bottom, tol) << c.what;
    EXPECT_EQ(v[0].first, v[1].first) << c.what;
    EXPECT_EQ(v[v.size() - 2].first, v.back().first) << c.what;
    // The bars' panel, and the outer edges of their first and last bars.
    const Clip bar_clip = clip_of(bars.out);
    EXPECT_EQ(bar_clip.left, clip.left) << c.what;
    EXPECT_EQ(bar_clip.right, clip.right) << c.what;
    std::vector<std::string> rects;
    for (const std::string& r : elements(bars.out, "<rect "))
      if (r.find("fill=\"#4e79a7\"") != std::string::npos) rects.push_back(r);
    ASSERT_FALSE(rects.empty()) << c.what << bars.out;
    const double first_left = std::strtod(attribute(rects.front(), "x").c_str(), nullptr);
    const double last_right = std::strtod(attribute(rects.back(), "x").c_str(), nullptr) +
                              std::strtod(attribute(rects.back(), "width").c_str(), nullptr);
    EXPECT_NEAR(v.front().first, first_left, 0.011) << c.what;
    EXPECT_NEAR(v.back().first, last_right, 0.011) << c.what;
  }
}

TEST(FillMarksCli, PolarStepGoesRoundAndCloses) {
  const std::string request =
      R"({"spec": {"data": "t", "coord": {"polar": {}},
          "layers": [{"mark": "step", "encodings": {"x": {"field": "k"}, "y": {"field": "v"}}}]},
          "data": {"t": {"floats": {"v": [3, 5, 2, 4]}, "strings": {"k": ["N", "E", "S", "W"]}}}})";
  const CliRun run = draw(request, "polar step");
  const auto paths = elements(run.out, "<path d=\"M ");
  std::vector<std::string> steps;
  for (const auto& p : paths)
    if (p.find("stroke-linejoin=\"miter\"") != std::string::npos) steps.push_back(p);
  ASSERT_EQ(steps.size(), 1u) << run.out;
  const std::string d = attribute(steps[0], "d");
  // Four levels drawn as arcs about the centre, joined by radial risers, and
  // closed once the turn is complete.
  EXPECT_EQ(occurrences(d, " A "), 4u) << d;
  EXPECT_EQ(occurrences(d, " L "), 3u) << d;
  EXPECT_EQ(d.back(), 'Z') << d;
}

TEST(FillMarksCli, StackedAreaWalksBackAlongTheSeriesBelow) {
  const std::string request =
      R"({"spec": {"data": "t", "layers": [{"mark": "area", "transforms": ["stack"],
          "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "color": {"field": "c"}}}]},
          "data": {"t": {"floats": {"x": [1, 2, 3, 1, 2, 3], "y": [1, 3, 2, 2, 1, 2]},
                         "strings": {"c": ["p", "p", "p", "q", "q", "q"]}}}})";
  const CliRun run = draw(request, "stacked area");
  const auto polygons = elements(run.out, "<polygon ");
  ASSERT_EQ(polygons.size(), 2u) << run.out;
  EXPECT_NE(polygons[0].find(R"(" fill="#4e79a7" fill-opacity="0.820"/>)"), std::string::npos) << polygons[0];
  EXPECT_NE(polygons[1].find(R"(" fill="#f28e2b" fill-opacity="0.820"/>)"), std::string::npos) << polygons[1];
  const auto below = points(polygons[0]);
  const auto above = points(polygons[1]);
  ASSERT_EQ(below.size(), 6u);
  ASSERT_EQ(above.size(), 6u);
  // The lower series stands on the base; the upper one's lower edge is the
  // lower series' top, walked backwards.
  EXPECT_EQ(below[3].second, below[4].second);
  EXPECT_EQ(below[4].second, below[5].second);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(above[3 + k], below[2 - k]) << k;
  // Each top stands above its foot by its own value: 2, 1, 2 against 1, 3, 2.
  EXPECT_NEAR((below[5].second - below[0].second) * 2, above[5].second - above[0].second, 0.011);
}

TEST(FillMarksCli, RibbonsAreSeeThroughWhenSeveralOverlap) {
  struct Case {
    const char* what;
    std::string colour;  // the encodings' colour binding, if any
    std::string fragment;
    std::size_t count;
  };
  const Case cases[] = {
      {"one band", "", R"(" fill="#4e79a7" fill-opacity="0.820"/>)", 1},
      {"two bands", R"(, "color": {"field": "c"})", R"(" fill-opacity="0.400"/>)", 2},
  };
  for (const Case& c : cases) {
    const std::string request =
        R"({"spec": {"data": "t", "layers": [{"mark": "ribbon", "transforms": ["range"],
            "encodings": {"x": {"field": "x"}, "y": {"field": "y"})" +
        c.colour + R"(}}]},
            "data": {"t": {"floats": {"x": [1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3],
                                      "y": [1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 7, 8]},
                           "strings": {"c": ["p", "p", "p", "p", "p", "p", "q", "q", "q", "q", "q", "q"]}}}})";
    const CliRun run = draw(request, c.what);
    EXPECT_EQ(occurrences(run.out, c.fragment), c.count) << c.what << "\n" << run.out;
    EXPECT_EQ(elements(run.out, "<polygon ").size(), c.count) << c.what;
  }
}

const std::string kFlowData =
    R"("data": {"t": {"floats": {"n": [5, 3, 2, 4]},
                      "strings": {"from": ["a", "a", "b", "b"], "to": ["x", "y", "x", "y"]}}})";

TEST(FillMarksCli, FlowBandsBendHalfwayBetweenTheirNodes) {
  const std::string request =
      R"({"spec": {"data": "t", "layers": [
          {"mark": "ribbon", "transforms": ["flow"], "flow": {"stages": ["from", "to"]},
           "encodings": {"y": {"field": "n"}}},
          {"mark": "zone", "transforms": ["flow"], "flow": {"stages": ["from", "to"]},
           "encodings": {"y": {"field": "n"}}}]}, )" +
      kFlowData + "}";
  const CliRun run = draw(request, "flow");
  // Four paths, each one band from the first stage to the second.
  std::vector<std::string> bands;
  for (const auto& p : elements(run.out, "<path d=\"M "))
    if (p.find("fill-opacity=\"0.450\"") != std::string::npos) bands.push_back(p);
  ASSERT_EQ(bands.size(), 4u) << run.out;
  for (const auto& band : bands) {
    const std::string d = attribute(band, "d");
    EXPECT_NE(band.find(R"(" fill="#4e79a7" fill-opacity="0.450"/>)"), std::string::npos) << band;
    EXPECT_EQ(d.back(), 'Z') << d;
    const auto v = numbers(d);
    ASSERT_EQ(v.size(), 16u) << d;
    const double a = v[0], m = v[2], b = v[6];
    EXPECT_NEAR(m, (a + b) / 2, 0.011) << d;
    EXPECT_EQ(v[1], v[3]) << "the first control point is level with the start: " << d;
    EXPECT_EQ(v[5], v[7]) << "the second control point is level with the end: " << d;
    EXPECT_LT(a, b) << d;
  }
  // Two nodes per stage, as wide as each other, touching within a stage and
  // as tall together as the total weight.
  const auto nodes = elements(run.out, "<rect x=");
  std::vector<std::vector<double>> boxes;
  for (const auto& n : nodes)
    if (n.find("fill-opacity=\"1.000\" stroke=\"none\"/>") != std::string::npos)
      boxes.push_back({std::stod(attribute(n, "x")), std::stod(attribute(n, "y")), std::stod(attribute(n, "width")),
                       std::stod(attribute(n, "height"))});
  ASSERT_EQ(boxes.size(), 4u) << run.out;
  for (const auto& box : boxes) EXPECT_NEAR(box[2], boxes[0][2], 0.011);
  for (std::size_t stage = 0; stage < 2; ++stage) {
    const auto& first = boxes[2 * stage];
    const auto& second = boxes[2 * stage + 1];
    EXPECT_EQ(first[0], second[0]) << stage;
    const bool first_on_top = first[1] < second[1];
    const auto& top = first_on_top ? first : second;
    const auto& bottom = first_on_top ? second : first;
    EXPECT_NEAR(top[1] + top[3], bottom[1], 0.011) << stage;
    EXPECT_NEAR(first[3] + second[3], boxes[0][3] + boxes[1][3], 0.011) << stage;
  }
  EXPECT_LT(boxes[0][0], boxes[2][0]);
}

}  // namespace marks_area_cli_test
