// End to end: rules and text labels through the built kiv-cli. Positions are
// checked against what the same document says of its panel and its points
// (the clip rectangle, the polar frame, the dots' centres), so the checks
// hold whatever margins the axes take. Every document must be well-formed
// and drawable by librsvg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "run_cli.h"
#include "svg_check.h"

namespace marks_text_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

// The flag is the reverse of a strict switch: by default KIV_STRICT is removed from the child's
// environment, and `lenient` sets it to 0 instead. The vector types are spelled out because a bare
// brace list cannot be a branch of the conditional operator.
CliRun draw(const std::string& request, bool lenient = false) {
  return run_cli(Options{{}, request, lenient ? std::vector<std::string>{"KIV_STRICT=0"} : std::vector<std::string>{},
                         lenient ? std::vector<std::string>{} : std::vector<std::string>{"KIV_STRICT"}, ""});
}

// The lines of the document that contain `part`.
std::vector<std::string> lines_with(const std::string& svg, const std::string& part) {
  // Lines come back in document order and without their line break. The tests depend on both: they
  // pair the i-th dot with the i-th label or tick, and they compare whole lines for equality. A
  // last line with no line break is still returned, since the end of the text then serves as its
  // end.
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < svg.size()) {
    std::size_t end = svg.find('\n', start);
    if (end == std::string::npos) end = svg.size();
    const std::string line = svg.substr(start, end - start);
    if (line.find(part) != std::string::npos) out.push_back(line);
    start = end + 1;
  }
  return out;
}

// The number of attribute `name` in an element's line.
double attr(const std::string& line, const std::string& name) {
  // The leading space keeps a short name from matching the tail of a longer one: `x` does not hit
  // `cx`, and `width` does not hit `stroke-width`. The first match in the line wins, so for a clip
  // path written on one line with its shape this reads the shape's attribute.
  const std::string key = " " + name + "=\"";
  const std::size_t at = line.find(key);
  if (at == std::string::npos) {
    // A missing attribute is recorded as a failure at once. The NaN returned with it makes the
    // later closeness checks fail too, so the absence cannot turn into a plausible coordinate of
    // 0.
    ADD_FAILURE() << "no " << name << " in " << line;
    return std::nan("");
  }
  // `strtod` stops at the first character that is not part of a number, here the closing quote, so
  // the value need not be cut out first.
  return std::strtod(line.c_str() + at + key.size(), nullptr);
}

// Formats a number the way coordinates appear in the document, so that an expected line can be
// built as text and compared exactly.
std::string two(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Used both to find the rule lines and to build the expected ones. Since it starts at `fill` and
// runs to the closing `/>`, a line with an additional attribute after the coordinates, such as a
// dash pattern, is not found.
const std::string kStroke =
    "fill=\"none\" stroke=\"#4e79a7\" stroke-width=\"1.5\" stroke-opacity=\"0.900\" stroke-linecap=\"round\"/>";

// Two decimals written from the exact value may differ by one in the last
// place from a sum of written values.
constexpr double kNear = 0.0101;

TEST(RulesCli, EdgeTicksStartAtThePanelsLeftEdge) {
  const auto run = draw(
      R"({"spec": {"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}},
           {"mark": "rule", "encodings": {"y": {"field": "y"}}, "style": {"reach": "edge"}}]},
           "data": {"t": {"floats": {"x": [1, 2, 3], "y": [3, 1, 2]}}}})");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto clip = lines_with(run.out, "<clipPath");
  ASSERT_EQ(clip.size(), 1u);
  const double left = attr(clip[0], "x");
  // The tick length is 3.5 % of the panel's width, held between 4 and 14 px: a 200 px panel gives
  // 7, a 100 px panel would give 3.5 and gets 4, and from 400 px on it stays at 14.
  const double width = attr(clip[0], "width");
  const double tick = std::clamp(0.035 * width, 4.0, 14.0);
  const auto dots = lines_with(run.out, "<circle ");
  ASSERT_EQ(dots.size(), 3u);
  // One tick per row, at the row's height, in row order, from the left edge.
  const auto ticks = lines_with(run.out, kStroke);
  ASSERT_EQ(ticks.size(), 3u) << run.out;
  // The rule layer reads the same rows as the point layer, so a tick's height must be its dot's
  // `cy` to the last digit. The y values 3, 1, 2 are unsorted on purpose of the check: ticks
  // written in order of height would not match.
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string cy = two(attr(dots[i], "cy"));
    EXPECT_EQ(ticks[i], "    <line x1=\"" + two(left) + "\" y1=\"" + cy + "\" x2=\"" + two(left + tick) + "\" y2=\"" + cy +
                            "\" " + kStroke);
  }
  kiv_cli::testing::expect_valid_svg(run.out, "edge rule");
}

TEST(RulesCli, PolarRadiusRuleIsACircleAboutTheFrame) {
  // The radius axis runs over the stated 0 to 10, so 5 is half the radius.
  const auto run = draw(
      R"({"spec": {"data": "t", "coord": {"polar": {}}, "layers": [
           {"mark": "bar", "encodings": {"x": {"field": "k"}, "y": {"field": "v", "limits": [0, 10]}}},
           {"mark": "rule", "encodings": {"y": {"field": "r"}}, "data": "u", "style": {"color": "#a0522d"}}]},
           "data": {"t": {"floats": {"v": [3, 5, 2, 4]}, "strings": {"k": ["N", "E", "S", "W"]}},
                    "u": {"floats": {"r": [5]}}}})");
  // A failed run must stop the test here, because the lines below index into what they find in the
  // drawing.
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto clip = lines_with(run.out, "<clipPath");
  ASSERT_EQ(clip.size(), 1u);
  // The clip circle reaches 8 px past the frame's radius.
  const double radius = attr(clip[0], "r") - 8;
  // The rule has a colour of its own because the bars are drawn in the same document; the search
  // then finds the rule and nothing else.
  const auto rules = lines_with(run.out, "stroke=\"#a0522d\"");
  ASSERT_EQ(rules.size(), 1u) << run.out;
  // A constant radius is one `<circle>` about the frame's centre, not a line. If the clip circle
  // had a radius of 208, the frame's would be 200 and the circle for the value 5 would get 100.
  // The stated limits matter: the largest bar is 5, so an axis fitted to the data could put 5
  // elsewhere.
  EXPECT_EQ(rules[0], "    <circle cx=\"" + two(attr(clip[0], "cx")) + "\" cy=\"" + two(attr(clip[0], "cy")) +
                          "\" r=\"" + two(radius / 2) +
                          "\" fill=\"none\" stroke=\"#a0522d\" stroke-width=\"1.5\" stroke-opacity=\"0.900\" "
                          "stroke-linecap=\"round\"/>");
  kiv_cli::testing::expect_valid_svg(run.out, "polar rule");
}

// Both layers read the same table, which makes the dots a reference for the labels. The label
// "b&c" holds a character that must be escaped in XML, and `border_color` asks for the halos.
const std::string kLabelled =
    R"({"spec": {"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}},
         {"mark": "text", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "label": {"field": "s"}},
          "style": {"nudge": "right", "border_color": "white"}}]},
         "data": {"t": {"floats": {"x": [1, 2, 3], "y": [3, 1, 2]}, "strings": {"s": ["a", "b&c", "d"]}}}})";

TEST(TextCli, NudgedLabelsStandRightOfTheirPointsOverHalos) {
  const auto run = draw(kLabelled);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto dots = lines_with(run.out, "<circle ");
  // Three halos, then three labels; the labels' points are the dots'.
  const auto labels = lines_with(run.out, "fill=\"#28283a\" fill-opacity=\"1.000\"");
  ASSERT_EQ(dots.size(), 3u);
  ASSERT_EQ(labels.size(), 3u);
  // At font size 13 the label starts 0.6 × 13 = 7.8 px right of the dot's centre, and its baseline
  // lies 0.36 × 13 = 4.68 px below it, which centres the letters on the dot by eye. The tolerance
  // is needed because dot and label are each rounded to two decimals on their own.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(attr(labels[i], "x"), attr(dots[i], "cx") + 0.6 * 13, kNear) << labels[i];
    EXPECT_NEAR(attr(labels[i], "y"), attr(dots[i], "cy") + 0.36 * 13, kNear) << labels[i];
  }
  EXPECT_NE(labels[1].find(">b&amp;c</text>"), std::string::npos);
  // The halo is a copy of the text in its own group, with no fill and a 3 px white outline. The
  // match runs on into the first `<text>`, so it also proves that the copy stands exactly where
  // its label does.
  const std::size_t halos = run.out.find(
      "\" font-family=\"system-ui,sans-serif\" font-size=\"13\" text-anchor=\"start\" fill=\"none\" stroke=\"white\" "
      "stroke-width=\"3\" stroke-linejoin=\"round\">\n    <text x=\"" + two(attr(labels[0], "x")) + "\" y=\"" +
      two(attr(labels[0], "y")) + "\">a</text>\n");
  // In this group's tag the `>` follows directly after the anchor, while the halo group's tag goes
  // on with its fill. The search therefore cannot land on the halos, and the order check below
  // compares two different groups.
  const std::size_t group =
      run.out.find("\" font-family=\"system-ui,sans-serif\" font-size=\"13\" text-anchor=\"start\">\n    <text ");
  ASSERT_NE(halos, std::string::npos) << run.out;
  ASSERT_NE(group, std::string::npos);
  EXPECT_LT(halos, group);
  kiv_cli::testing::expect_valid_svg(run.out, "nudged labels");
}

TEST(TextCli, RepelledLabelsStartAboveTheirDotsAndLeadBackToThem) {
  // One label alone is not moved: it stands above its dot, clear of the
  // dot's radius (10) and a pixel more.
  const auto single = draw(
      R"({"spec": {"layers": [{"mark": "point", "data": "p", "style": {"size": 10},
           "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}},
           {"mark": "text", "data": "l", "transforms": ["repel"],
            "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "label": {"field": "s"}}}]},
           "data": {"p": {"floats": {"x": [1, 3], "y": [1, 3]}},
                    "l": {"floats": {"x": [1], "y": [1]}, "strings": {"s": ["here"]}}}})");
  ASSERT_EQ(single.exit_code, 0) << single.err;
  const auto dots = lines_with(single.out, "<circle ");
  const auto label = lines_with(single.out, ">here</text>");
  ASSERT_EQ(dots.size(), 2u);
  ASSERT_EQ(label.size(), 1u);
  // The height adds up from the dot's centre: 11 px up to the box's lower edge, 0.56 × 13 = 7.28
  // up to its middle, then 0.36 × 13 = 4.68 down to the baseline, 13.6 px above the dot in all.
  EXPECT_NEAR(attr(label[0], "x"), attr(dots[0], "cx"), kNear);
  EXPECT_NEAR(attr(label[0], "y"), attr(dots[0], "cy") - 11 - 0.56 * 13 + 0.36 * 13, kNear);
  // A leader is recognised by its width of 0.7. None is due here: the box's nearest edge is 11 px
  // from the point, less than the font size of 13.
  EXPECT_EQ(single.out.find("stroke-width=\"0.7\""), std::string::npos);
  kiv_cli::testing::expect_valid_svg(single.out, "single repelled label");

  // Six labels on one point spread out; each label pushed farther than the
  // font size from the point gets a leader from the point to the nearest
  // point of its box, in the label's colour at 0.55 of its opacity.
  const auto pile = draw(
      R"({"spec": {"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}},
           {"mark": "text", "transforms": ["repel"], "style": {"color": "teal", "opacity": 0.8},
            "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "label": {"field": "s"}}}]},
           "data": {"t": {"floats": {"x": [1, 1, 1, 1, 1, 1, 2], "y": [1, 1, 1, 1, 1, 1, 2]},
                          "strings": {"s": ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "solo"]}}}})");
  ASSERT_EQ(pile.exit_code, 0) << pile.err;
  EXPECT_EQ(pile.err, "");  // nothing is left overlapping
  const auto pile_dots = lines_with(pile.out, "<circle ");
  const auto leaders = lines_with(pile.out, "stroke-width=\"0.7\"");
  const auto texts = lines_with(pile.out, "fill=\"teal\" fill-opacity=\"0.800\"");
  ASSERT_EQ(texts.size(), 7u);
  ASSERT_FALSE(leaders.empty()) << pile.out;
  // The first six rows share one position, so the first dot stands for all of them. The seventh
  // label has its own point and room around it; a leader from there would start elsewhere and fail
  // the checks in the loop.
  const double px = attr(pile_dots[0], "cx"), py = attr(pile_dots[0], "cy");
  for (const std::string& line : leaders) {
    // The opacity is the style's 0.8 times 0.55, which is 0.44.
    EXPECT_NE(line.find(" stroke=\"teal\" stroke-width=\"0.7\" stroke-opacity=\"0.440\"/>"), std::string::npos) << line;
    EXPECT_NEAR(attr(line, "x1"), px, kNear);
    EXPECT_NEAR(attr(line, "y1"), py, kNear);
    const double x2 = attr(line, "x2"), y2 = attr(line, "y2");
    // The distance is measured to the box, not to the label's centre. Both ends of the line are
    // rounded, so a leader barely longer than 13 px may read slightly shorter, hence the
    // allowance.
    EXPECT_GT(std::hypot(x2 - px, y2 - py), 13 - 2 * kNear);
    // Some label's box has its nearest point to the dot here.
    bool boxed = false;
    // Nothing in the document links a leader to its label, so each label is tried. Its box is
    // rebuilt from the text: "alpha" has 5 letters, so it is 0.58 × 13 × 5 + 0.3 × 13 = 41.6 px
    // wide and reaches 20.8 px to each side. `size()` counts bytes, so the words must stay plain
    // ASCII.
    for (const std::string& t : texts) {
      const std::string word = t.substr(t.find('>') + 1, t.find("</") - t.find('>') - 1);
      const double half_width = (0.58 * 13 * static_cast<double>(word.size()) + 0.3 * 13) / 2;
      // Takes the baseline offset back out to get the box's middle. Clamping the dot's position to
      // the box in x and in y then gives the box's nearest point to the dot, where the leader must
      // end.
      const double cx = attr(t, "x"), cy = attr(t, "y") - 0.36 * 13;
      boxed |= std::fabs(std::clamp(px, cx - half_width, cx + half_width) - x2) < 2 * kNear &&
               std::fabs(std::clamp(py, cy - 0.56 * 13, cy + 0.56 * 13) - y2) < 2 * kNear;
    }
    EXPECT_TRUE(boxed) << line;
  }
  // The leaders come first, in their own group, before the labels.
  EXPECT_LT(pile.out.find("stroke-width=\"0.7\""), pile.out.find(">alpha</text>"));
  kiv_cli::testing::expect_valid_svg(pile.out, "repelled pile");
}

TEST(TextCli, CrowdedLabelsAreRemarkedOncePerLayer) {
  // Both remarks end in the same advice, so each case below spells out just the part that differs:
  // the counts and, for a playing layer, the words about the most crowded moment.
  const std::string advice =
      "Every label was drawn, so none is missing; they are crowded. A larger plot (`theme(width =, height =)`), a "
      "smaller `style(size = )`, or fewer rows in the layer separates them.";
  struct Case {
    std::string name;
    std::string extra_encoding;
    std::string extra_floats;
    std::string remark;
  } cases[] = {
      {"one panel", "", "",
       "kiv: 4 of 4 labels still overlap another one after `repel` moved them — there is no arrangement of this many "
       "words that fits this panel. " + advice},
      {"playing", R"(, "play": {"field": "f"})", R"(, "f": [1, 1, 2, 2])",
       "kiv: 2 of 2 labels still overlap another one after `repel` moved them, at the most crowded moment — there is "
       "no arrangement of this many words that fits this panel. " + advice},
  };
  // At font size 1000 the box measure of the test above makes one letter 880 px wide and 1120 px
  // high, so the labels cannot be parted. The playing case puts two rows in each of two frames,
  // and its remark counts the worst frame, 2 of 2, not the sum of both.
  for (const Case& c : cases) {
    const auto run = draw(
        R"({"spec": {"data": "t", "layers": [{"mark": "text", "transforms": ["repel"], "style": {"size": 1000},
             "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "label": {"field": "s"})" + c.extra_encoding + R"(}}]},
             "data": {"t": {"floats": {"x": [1, 2, 1, 2], "y": [1, 2, 2, 1])" + c.extra_floats + R"(},
                            "strings": {"s": ["w", "x", "y", "z"]}}}})",
        true);
    EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
    // Comparing the full list means one remark for the layer, even when two frames are crowded.
    // The exit code stays 0, since crowded labels are still drawn.
    EXPECT_EQ(run.err_lines(), std::vector<std::string>{c.remark}) << c.name;
    kiv_cli::testing::expect_valid_svg(run.out, c.name);
  }
}

TEST(TextCli, NestLabelsThatDoNotFitAreReported) {
  const auto run = draw(
      R"({"spec": {"data": "t", "coord": "nest", "layers": [{"mark": "text", "style": {"size": 60},
           "encodings": {"x": {"field": "k"}, "y": {"field": "v"}, "label": {"field": "s"}}}]},
           "data": {"t": {"floats": {"k": [0, 0, 1, 1], "v": [8, 1, 1, 2]},
                          "strings": {"s": ["big", "a rather long name", "another long name", "ok"]}}}})",
      true);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err_lines(),
            std::vector<std::string>{
                "kiv: 2 of 4 labels are drawn — 2 do not fit inside the regions they name. The packing drew every "
                "share, so the names are what is missing. Fewer categories, a larger plot (`theme(width =, height =)`) "
                "or a smaller `style(size = )` fits more of them in."});
  // Labels that do not fit are left out here, unlike with `repel`, where crowded ones are still
  // drawn. Two `<text>` lines must remain, which agrees with the "2 of 4" in the remark; which two
  // they are is not checked.
  EXPECT_EQ(lines_with(run.out, "<text x=").size(), 2u);
  kiv_cli::testing::expect_valid_svg(run.out, "nest labels");
}

TEST(TextCli, TooManyRepelledLabelsAreRefused) {
  std::string xs, names;
  // The `<=` makes 20001 rows, one more than the limit, so the test sits right at the boundary.
  // The positions repeat after 97 values, but the refusal rests on the number of labels, not on
  // where they lie.
  for (int i = 0; i <= 20000; ++i) {
    xs += (i ? "," : "") + std::to_string(i % 97);
    names += std::string(i ? "," : "") + "\"n\"";
  }
  const auto run = draw(R"({"spec": {"data": "t", "layers": [{"mark": "text", "transforms": ["repel"],
      "encodings": {"x": {"field": "x"}, "y": {"field": "x"}, "label": {"field": "s"}}}]},
      "data": {"t": {"floats": {"x": [)" + xs + R"(]}, "strings": {"s": [)" + names + "]}}}}");
  // A refusal is an error, not a remark: exit code 1, one line of explanation and nothing on the
  // output, so no partial document is left behind. That is also why no SVG check follows.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err_lines(),
            std::vector<std::string>{
                "kiv: `text * repel` would push 20001 labels apart in one layer, more than the 20000 this engine "
                "repels. Label fewer rows (filter them, or label only the ones that matter), or drop `repel`."});
}

}  // namespace marks_text_cli_test
