// End to end: plots in the 3-D cube through the built kiv-cli — the cube's
// wire box and edge labels with their warnings, a scatter's depth order,
// prisms seen from above and below, a surface's tiles and walls, and
// intervals in space. Every document must be well-formed, drawable by
// librsvg, and free of coordinates that are not numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"
#include "svg_check.h"

namespace marks_space_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

// The search restarts one character after each hit, so overlapping matches count separately. A
// missing fragment gives 0, which lets the same call check for absence. An empty `part` would
// match at each position and give the text's length plus one, so pass a real fragment.
std::size_t occurrences(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

// `strict` decides what the child process sees of KIV_STRICT. The strict run removes the variable,
// so a value set in the shell that starts the tests cannot change the result; the other run sets
// it to 0. Tests below pass false when they want the lenient run.
CliRun draw(const std::string& request, bool strict = true) {
  Options o{{}, request, {}, {}, ""};
  if (strict) o.unset = {"KIV_STRICT"};
  else o.env = {"KIV_STRICT=0"};
  return run_cli(o);
}

// What every drawn cube document must be.
void expect_drawable(const CliRun& run, const std::string& what) {
  // These are expectations, not assertions, so one call can report a bad exit code and a bad
  // document together, and the caller goes on afterwards. The "inf" search covers the whole
  // document, labels included, so test data must not hold a word with those letters, such as
  // "info".
  EXPECT_EQ(run.exit_code, 0) << what << ": " << run.err;
  EXPECT_EQ(run.out.find("NaN"), std::string::npos) << what;
  EXPECT_EQ(run.out.find("inf"), std::string::npos) << what;
  kiv_cli::testing::expect_valid_svg(run.out, what);
}

// The text between the first occurrence of `open` and the next "  </g>".
std::string group_of(const std::string& svg, const std::string& open) {
  // The result starts with `open` itself and stops before the closing tag. If `open` is not found
  // the result is empty, and counts taken in it are 0. The closing text also matches the end of a
  // deeper-indented `</g>`, so this suits groups with no group inside them. Without any closing
  // tag the rest of the document is returned.
  const std::size_t at = svg.find(open);
  if (at == std::string::npos) return {};
  const std::size_t end = svg.find("  </g>\n", at);
  return svg.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Pins both the content and the order of a cube document: elements are counted inside each group,
// then the first positions of box, marks and text are compared. SVG paints later elements over
// earlier ones, so this order puts the points over the wires and the labels over the points.
TEST(SpaceCli, CubeBoxBeforeTheMarksAndLabelsAfter) {
  const std::string request =
      R"({"spec": {"data": "t", "coord": {"space": {}},
          "layers": [{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "c"}}}]},
          "data": {"t": {"floats": {"a": [0, 5, 10], "b": [0, 5, 10], "c": [1, 2, 3]}}}})";
  const CliRun run = draw(request);
  expect_drawable(run, "cube");
  EXPECT_EQ(run.err, "");
  const std::string light = group_of(run.out, "  <g stroke=\"#d8d8de\" stroke-width=\"1\" fill=\"none\">\n");
  const std::string dark = group_of(run.out, "  <g stroke=\"#9a9aa4\" stroke-width=\"1.4\" fill=\"none\">\n");
  // A box has twelve edges, and the light group must hold twelve lines. The three dark lines sit
  // in a group of their own and are counted apart, so the box as a whole writes fifteen.
  EXPECT_EQ(occurrences(light, "    <line x1=\""), 12u);
  EXPECT_EQ(occurrences(dark, "    <line x1=\""), 3u);
  // `paint-order="stroke"` paints the 3 px outline before the letters' fill, so the outline forms
  // a halo behind them instead of eating into them. The match includes the opening tag's
  // attributes in their exact order; a reordered attribute leaves `labels` empty and fails the
  // counts below.
  const std::string labels = group_of(
      run.out,
      "  <g font-family=\"system-ui,sans-serif\" text-anchor=\"middle\" paint-order=\"stroke\" stroke=\"#f5f5f8\" "
      "stroke-width=\"3\" stroke-linejoin=\"round\">\n");
  // Tick labels in their ink and the three titles in theirs.
  EXPECT_GT(occurrences(labels, "font-size=\"11\" fill=\"#3c3c46\">"), 3u);
  // The titles are fixed at one per axis, so their number is exact. The number of tick labels
  // depends on how the axes are divided and how many fit, so the check above sets just a lower
  // bound.
  EXPECT_EQ(occurrences(labels, "font-size=\"13\" fill=\"#28283a\">"), 3u);
  // Box, then the marks, then the labels; no plane grid, frame or axes.
  const std::size_t box = run.out.find("#d8d8de");
  const std::size_t marks = run.out.find("<circle");
  const std::size_t text = run.out.find("<text");
  EXPECT_LT(box, marks);
  EXPECT_LT(marks, text);
  EXPECT_EQ(run.out.find("#d2d2da"), std::string::npos);
  EXPECT_EQ(run.out.find("#5a5a64"), std::string::npos);
}

// Repeats the scatter of the test above with a dark theme background. Two things must follow the
// background: the halo takes its exact colour, and the letters change from their two inks to
// white.
TEST(SpaceCli, LabelsTurnWhiteOnADarkPage) {
  const std::string request =
      R"({"spec": {"data": "t", "coord": {"space": {}}, "theme": {"background": "#101018"},
          "layers": [{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "c"}}}]},
          "data": {"t": {"floats": {"a": [0, 5, 10], "b": [0, 5, 10], "c": [1, 2, 3]}}}})";
  const CliRun run = draw(request);
  expect_drawable(run, "dark page");
  const std::string labels = group_of(
      run.out,
      "  <g font-family=\"system-ui,sans-serif\" text-anchor=\"middle\" paint-order=\"stroke\" stroke=\"#101018\" "
      "stroke-width=\"3\" stroke-linejoin=\"round\">\n");
  // Comparing the two counts proves that no label kept another fill, without fixing how many
  // labels there are. It would also hold at 0 and 0, so the next line, which needs three white
  // titles, keeps an empty group from passing.
  EXPECT_EQ(occurrences(labels, "<text "), occurrences(labels, " fill=\"#ffffff\">"));
  EXPECT_EQ(occurrences(labels, "font-size=\"13\" fill=\"#ffffff\">"), 3u);
  EXPECT_EQ(labels.find("#3c3c46"), std::string::npos);
}

// Six long names on a 320 by 260 plot cannot all be placed along the x axis. The test needs one
// warning naming the three that were dropped, in alphabetical order although the table starts with
// "Northern territories", and it needs those names to be absent from the drawing.
TEST(SpaceCli, CategoryLabelsWithoutRoomAreNamedInOneWarning) {
  const std::string crowded =
      R"({"spec": {"data": "t", "coord": {"space": {"turn": TURN}}, "theme": {"width": 320, "height": 260},
          "layers": [{"mark": "point", "encodings": {"x": {"field": "k"}, "y": {"field": "b"}, "z": {"field": "c"}}}]},
          "data": {"t": {"floats": {"b": [1, 2, 3, 4, 5, 6], "c": [1, 2, 3, 4, 5, 6]},
                         "strings": {"k": ["Northern territories", "Southern territories", "Eastern territories",
                                           "Western territories", "Central lowlands", "Coastal plains"]}}}})";
  struct Case {
    std::string turn;
    std::string suggested;
  };
  // The suggested turn lies 15 degrees on from the current one and wraps at a full circle: 30
  // gives 45, and 350 gives 365, which is written as 5. The second case is there for the wrap.
  for (const Case& c : {Case{"30", "45"}, Case{"350", "5"}}) {
    std::string request = crowded;
    // `find` is case-sensitive, so it skips the key `turn` and lands on the placeholder; 4 is the
    // placeholder's length. The replacement works on a fresh copy in each round, because after it
    // the placeholder is gone.
    request.replace(request.find("TURN"), 4, c.turn);
    const CliRun run = draw(request);
    expect_drawable(run, "crowded turn " + c.turn);
    // The whole error output is compared, not searched, so a second warning, for instance one per
    // label, would fail. The run is strict and still exits with 0: lost labels are a remark, not
    // an error.
    EXPECT_EQ(run.err_lines(),
              std::vector<std::string>{
                  "kiv: at `turn = " + c.turn +
                  ", tilt = 25` the cube's `x` axis have no room for \"Central lowlands\", \"Eastern territories\" and "
                  "\"Northern territories\", so they are not labeled. Turn the view to bring them back, as in "
                  "`space(turn = " +
                  c.suggested + ")`, or give the plot more room."});
    // The labels that lost their room are not written.
    EXPECT_EQ(run.out.find(">Central lowlands</text>"), std::string::npos);
    // A name that did find room must be there. Without this, a drawing with no x labels at all
    // would satisfy the absence check above.
    EXPECT_NE(run.out.find(">Coastal plains</text>"), std::string::npos);
  }
}

// At a tilt of 75 the view is nearly from above, and a vertical length shrinks to about cos 75° =
// 0.26 of itself, so the z axis has little room for labels. The same data is drawn twice, with and
// without a stated tick count, so the difference in warnings can come from nothing else.
TEST(SpaceCli, ThinnedNumberLabelsWarnOnlyWhenATickCountWasAskedFor) {
  const std::string steep =
      R"({"spec": {"data": "t", "coord": {"space": {"tilt": 75}},
          "layers": [{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "c"COUNT}}}]},
          "data": {"t": {"floats": {"a": [1, 2, 3], "b": [1, 2, 3], "c": [0, 50, 100]}}}})";
  std::string asked = steep;
  asked.replace(asked.find("COUNT"), 5, R"(, "tick_count": 10)");
  const CliRun thinned = draw(asked);
  expect_drawable(thinned, "tick count");
  // An assertion, because the next line indexes the first element; with no error lines that access
  // would be out of range.
  ASSERT_EQ(thinned.err_lines().size(), 1u) << thinned.err;
  // `rfind` with position 0 can match at the very start only, so this is a prefix test. The number
  // of ticks that did fit comes between this text and the fragment checked next, and is left open
  // because it depends on the projection.
  EXPECT_EQ(thinned.err_lines()[0].rfind("kiv: `z(…, tick_count = 10)` asked for 10 ticks and ", 0), 0u);
  EXPECT_NE(thinned.err.find(" fit — this axis projects too short at `tilt = 75` for the rest, so the labels were "
                             "thinned rather than overlapped."),
            std::string::npos);
  std::string plain = steep;
  plain.replace(plain.find("COUNT"), 5, "");
  const CliRun quiet = draw(plain);
  expect_drawable(quiet, "no tick count");
  EXPECT_EQ(quiet.err, "");
}

TEST(SpaceCli, FartherPointsAreWrittenFirst) {
  // Row 0 sits at the cube's near corner, row 1 at the far one, row 2 in the
  // middle; their sizes tell them apart. A text layer draws nothing in 3-D.
  const std::string request =
      R"({"spec": {"data": "t", "coord": {"space": {}},
          "layers": [{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "c"},
                                                   "size": {"field": "s"}}},
                     {"mark": "text", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "c"},
                                                  "label": {"field": "name"}}}]},
          "data": {"t": {"floats": {"a": [10, 0, 5], "b": [10, 0, 5], "c": [10, 0, 5], "s": [1, 3, 2]},
                         "strings": {"name": ["near one", "far one", "middle one"]}}}})";
  // Runs leniently because of the text layer. The three rows stand in the table as near, far,
  // middle, while the depth order is far, middle, near, so a drawing in table order would fail the
  // comparisons below.
  const CliRun run = draw(request, false);
  expect_drawable(run, "scatter");
  // The radii identify the rows. The sizes 1 to 3 map evenly onto 3 to 12 px, so size 2 gives 3 +
  // 9 / 2 = 7.5. The far point is also the largest, which makes it the one that would cover the
  // most if it were written last.
  const std::size_t far = run.out.find("r=\"12.00\"");
  const std::size_t middle = run.out.find("r=\"7.50\"");
  const std::size_t near = run.out.find("r=\"3.00\"");
  // Each position must be found before the order is compared. A missing near point would be
  // `npos`, which is larger than any real position, and would pass as the last one written.
  ASSERT_NE(far, std::string::npos);
  ASSERT_NE(middle, std::string::npos);
  ASSERT_NE(near, std::string::npos);
  EXPECT_LT(far, middle);
  EXPECT_LT(middle, near);
  EXPECT_EQ(run.out.find("near one"), std::string::npos);
}

TEST(SpaceCli, EveryFrameDrawsEveryLayer) {
  // The bar layer does not play, yet a cube draws no layer once for all
  // frames: its prism is in both frame groups.
  const std::string request =
      R"({"spec": {"data": "t", "coord": {"space": {}},
          "layers": [{"mark": "bar", "data": "b", "encodings": {"x": {"field": "k"}, "y": {"field": "m"}, "z": {"field": "v"}}},
                     {"mark": "point", "encodings": {"x": {"field": "k"}, "y": {"field": "m"}, "z": {"field": "v"},
                                                   "play": {"field": "f"}}}]},
          "data": {"t": {"floats": {"v": [1, 2]}, "strings": {"k": ["p", "q"], "m": ["a", "a"], "f": ["one", "two"]}},
                   "b": {"floats": {"v": [3]}, "strings": {"k": ["p"], "m": ["a"]}}}})";
  const CliRun run = draw(request, false);
  expect_drawable(run, "animated cube");
  // The frame shown at the start is the group with `display="inline"`, and the other one is hidden
  // with `none`. With two values in `f` there are two frames, so each search has exactly one group
  // to find.
  const std::size_t first = run.out.find("  <g display=\"inline\">\n");
  const std::size_t second = run.out.find("  <g display=\"none\">\n");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // The cut relies on the visible frame coming first in the document. The second part runs to the
  // end of the document rather than to the end of its group, which is fine as long as no later
  // frame or mark follows it.
  const std::string one = run.out.substr(first, second - first);
  const std::string two = run.out.substr(second);
  // The outline width 0.5 marks a prism's faces, and one prism shows three of them. Had the bar
  // been drawn once outside the frames, both counts would be 0.
  EXPECT_EQ(occurrences(one, " stroke-width=\"0.5\"/>"), 3u);
  EXPECT_EQ(occurrences(two, " stroke-width=\"0.5\"/>"), 3u);
  // The playing layer has one row per value of `f`, so each frame holds one circle. Two circles in
  // one frame would mean the rows were not divided among the frames.
  EXPECT_EQ(occurrences(one, "<circle"), 1u);
  EXPECT_EQ(occurrences(two, "<circle"), 1u);
}

// A single prism is drawn at one turn and two opposite tilts. The turn decides which sides are
// visible, so these stay the same, while the sign of the tilt swaps the top for the bottom.
TEST(SpaceCli, PrismShowsTheFacesTurnedToTheViewer) {
  const std::string bar =
      R"({"spec": {"data": "t", "coord": {"space": {"turn": 30, "tilt": TILT}},
          "layers": [{"mark": "bar", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "v"}}}]},
          "data": {"t": {"floats": {"v": [3]}, "strings": {"a": ["p"], "b": ["m"]}}}})";
  // Builds the end of a face's path element, from the closing `Z` on. The outline repeats the fill
  // colour, so one colour identifies a face. The darker fills are the base colour scaled down: at
  // 0.7, #4e79a7 or (78, 121, 167) becomes (55, 85, 117), which is #375575.
  const auto face = [](const std::string& fill) {
    return " Z\" fill=\"" + fill + "\" fill-opacity=\"1.000\" stroke=\"" + fill + "\" stroke-width=\"0.5\"/>";
  };
  struct Case {
    std::string tilt;
    std::vector<std::string> shown;
    std::string hidden;
  };
  // Top #4e79a7, bottom #33506e, the y side #375575, the x side #406389.
  const Case cases[] = {{"25", {"#4e79a7", "#375575", "#406389"}, "#33506e"},
                        {"-25", {"#33506e", "#375575", "#406389"}, "#4e79a7"}};
  for (const Case& c : cases) {
    std::string request = bar;
    request.replace(request.find("TILT"), 4, c.tilt);
    const CliRun run = draw(request, false);
    expect_drawable(run, "prism at tilt " + c.tilt);
    // The total of three, together with exactly one face per expected colour below, leaves no room
    // for a face of another colour or a face drawn twice.
    EXPECT_EQ(occurrences(run.out, " stroke-width=\"0.5\"/>"), 3u) << c.tilt;
    for (const std::string& fill : c.shown) EXPECT_EQ(occurrences(run.out, face(fill)), 1u) << c.tilt << " " << fill;
    EXPECT_EQ(occurrences(run.out, face(c.hidden)), 0u) << c.tilt;
  }
}

// Covers the two forms a surface's table takes here. Cells have a start and an end in both
// directions and give one tile each, with walls where heights differ; a grid has heights at its
// crossings and gives one square per four of them. The encodings name just `cell_start` and
// `cell_lower`, while the far edges sit in the table beside them.
TEST(SpaceCli, SurfaceTilesWallsAndGridSquares) {
  const auto face = [](const std::string& fill) {
    return " Z\" fill=\"" + fill + "\" fill-opacity=\"1.000\" stroke=\"" + fill + "\" stroke-width=\"0.5\"/>";
  };
  struct Case {
    std::string name;
    std::string request;
    std::size_t faces;
    // The counts in a case's list add up to its `faces`. Keep it so when adding a case, since the
    // total is what exposes a face in a colour that the list does not name.
    std::vector<std::pair<std::string, std::size_t>> fills;
  };
  const Case cases[] = {
      // Two neighbouring cells of heights 1 and 3: two tiles and one wall
      // from 1 to 3, darkened by 0.3.
      {"cells of two heights",
       R"({"spec": {"data": "t", "coord": {"space": {}},
           "layers": [{"mark": "surface", "encodings": {"x": {"field": "cell_start"}, "y": {"field": "cell_lower"},
                                                      "z": {"field": "h"}}}]},
           "data": {"t": {"floats": {"cell_start": [0, 1], "cell_end": [1, 2], "cell_lower": [0, 0],
                                     "cell_upper": [1, 1], "h": [1, 3]}}}})",
       3,
       {{"#4e79a7", 2}, {"#375575", 1}}},
      // Equal heights: no wall.
      {"cells of one height",
       R"({"spec": {"data": "t", "coord": {"space": {}},
           "layers": [{"mark": "surface", "encodings": {"x": {"field": "cell_start"}, "y": {"field": "cell_lower"},
                                                      "z": {"field": "h"}}}]},
           "data": {"t": {"floats": {"cell_start": [0, 1], "cell_end": [1, 2], "cell_lower": [0, 0],
                                     "cell_upper": [1, 1], "h": [2, 2]}}}})",
       2,
       {{"#4e79a7", 2}}},
      // A level 3 × 3 grid whose corner crossing has no height loses the one
      // square that touches it.
      {"grid with a hole",
       R"({"spec": {"data": "t", "coord": {"space": {}},
           "layers": [{"mark": "surface", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "z": {"field": "z"}}}]},
           "data": {"t": {"floats": {"x": [0, 1, 2, 0, 1, 2, 0, 1, 2], "y": [0, 0, 0, 1, 1, 1, 2, 2, 2],
                                     "z": [null, 5, 5, 5, 5, 5, 5, 5, 5]}}}})",
       3,
       {{"#4e79a7", 3}}},
  };
  for (const Case& c : cases) {
    const CliRun run = draw(c.request, false);
    expect_drawable(run, c.name);
    // Counts closed, filled paths whatever their colour. In the case of equal heights this is what
    // rules out a wall: two tiles and nothing else. In the grid, 3 by 3 crossings make four
    // squares, and the one with the null corner is dropped, leaving three.
    EXPECT_EQ(occurrences(run.out, " Z\" fill=\""), c.faces) << c.name;
    for (const auto& [fill, count] : c.fills) EXPECT_EQ(occurrences(run.out, face(fill)), count) << c.name << " " << fill;
  }
}

// Consecutive rows form a pair of low and high: 1 and 4 over cell p, m, then 2 and 6 over q, n.
// The `center` column repeats their midpoints, 2.5 and 4, and the fifth row has no partner.
TEST(SpaceCli, IntervalsStandOverTheirCellsWithCrossedCaps) {
  const std::string pairs =
      R"({"spec": {"data": "t", "coord": {"space": {}},
          "layers": [{"mark": "interval", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "v"}}
                      STYLE}]},
          "data": {"t": {"floats": {"v": [1, 4, 2, 6, 3], "center": [2.5, 2.5, 4, 4, 0]},
                         "strings": {"a": ["p", "p", "q", "q", "q"], "b": ["m", "m", "n", "n", "n"]}}}})";
  // The two fragments exclude each other: in a dashed line the dash attribute stands between the
  // opacity and the line cap, where the plain text has nothing. A line is therefore never counted
  // under both.
  const std::string plain = R"( stroke="#4e79a7" stroke-width="1.5" stroke-opacity="1.000" stroke-linecap="round"/>)";
  const std::string dashed =
      R"( stroke="#4e79a7" stroke-width="1.5" stroke-opacity="1.000" stroke-dasharray="6,4" stroke-linecap="round"/>)";
  const std::string dot = R"( r="4.50" fill="#4e79a7" fill-opacity="1.000"/>)";
  // A cap is two crossed lines at each end of the stroke, so an interval has 1 + 4 lines and two
  // intervals have 10. Without caps, the 2 strokes remain. With a dashed pattern just the strokes
  // are dashed, and the 8 cap lines stay plain.
  struct Case {
    std::string style;
    std::size_t plain_lines, dashed_lines, dots;
  };
  // Two pairs (the odd last row is left out): a stroke and four caps each,
  // and a dot at each centre.
  const Case cases[] = {{"", 10, 0, 2},
                        {R"(, "style": {"caps": false})", 2, 0, 2},
                        {R"(, "style": {"pattern": "dashed", "center": false})", 8, 2, 0}};
  for (const Case& c : cases) {
    std::string request = pairs;
    // For the empty style the placeholder is simply removed, and the request stays valid JSON. The
    // other styles bring their own leading comma, since they follow the closed `encodings` object.
    request.replace(request.find("STYLE"), 5, c.style);
    const CliRun run = draw(request, false);
    expect_drawable(run, "intervals" + c.style);
    EXPECT_EQ(occurrences(run.out, plain), c.plain_lines) << c.style;
    EXPECT_EQ(occurrences(run.out, dashed), c.dashed_lines) << c.style;
    EXPECT_EQ(occurrences(run.out, dot), c.dots) << c.style;
  }
}

TEST(SpaceCli, BoxesFromTheirSummaryStandOnTheirCells) {
  // Two boxes, one of them with an outlier at 100.
  const std::string request =
      R"({"spec": {"data": "t", "coord": {"space": {}},
          "layers": [{"mark": "box", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "v"}}}]},
          "data": {"t": {"floats": {"v": [1, 2, 3, 4, 100, 5, 6, 7, 8]},
                         "strings": {"a": ["p", "p", "p", "p", "p", "q", "q", "q", "q"],
                                     "b": ["m", "m", "m", "m", "m", "n", "n", "n", "n"]}}}})";
  const CliRun run = draw(request, false);
  expect_drawable(run, "boxes");
  // With two boxes each count halves to one box: two butt-ended lines, four round-ended lines, as
  // many as two crossed caps take, two heavier lines and three prism faces. The line cap is part
  // of the fragment because width and colour alone would not tell the first two kinds apart.
  EXPECT_EQ(occurrences(run.out, R"( stroke="#4e79a7" stroke-width="1.5" stroke-linecap="butt"/>)"), 4u);
  EXPECT_EQ(occurrences(run.out, R"( stroke="#4e79a7" stroke-width="1.5" stroke-linecap="round"/>)"), 8u);
  EXPECT_EQ(occurrences(run.out, R"( stroke="#4e79a7" stroke-width="2.50" stroke-linecap="butt"/>)"), 4u);
  EXPECT_EQ(occurrences(run.out, R"( stroke-width="0.5"/>)"), 6u);
  // Just one outlier dot may appear, so the second box, with the values 5 to 8, must add none. The
  // radius 2.4 and the opacity 0.850 set these dots apart from the points of a scatter.
  EXPECT_EQ(occurrences(run.out, R"( r="2.4" fill="#4e79a7" fill-opacity="0.850"/>)"), 1u);
}

TEST(SpaceCli, PathsAndNetworkEdgesInTheCube) {
  const std::string edge_line = R"(" stroke-width="1.5" stroke-opacity="0.820" stroke-linecap="round"/>)";
  struct Case {
    std::string name;
    std::string request;
    // Pairs of a text fragment and how often it must occur in the whole document. The fragments
    // need not be exhaustive, so an element that none of them describes goes unnoticed here.
    std::vector<std::pair<std::string, std::size_t>> fragments;
  };
  // The four links name the nodes a, b, c and d across both columns, hence four circles beside
  // four lines and four heads. The last fragment is the stroke colour of the cube's dark edges,
  // whose group opens once; it shows that the network was drawn in the cube and not in the plane.
  const Case cases[] = {
      // Four rows joined in table order: three segments.
      {"path",
       R"({"spec": {"data": "t", "coord": {"space": {}},
           "layers": [{"mark": "path", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "c"}}}]},
           "data": {"t": {"floats": {"a": [0, 1, 2, 3], "b": [0, 2, 1, 3], "c": [0, 1, 3, 2]}}}})",
       {{R"( stroke="#4e79a7" stroke-width="2" stroke-opacity="1.000" stroke-linecap="round"/>)", 3}}},
      // A network given a turn is laid out in the cube: one line and one
      // head per edge, and the nodes as points.
      {"network",
       R"({"spec": {"data": "links", "coord": {"network": {"turn": 30}},
           "layers": [{"mark": "edge", "transforms": ["layout"], "layout": {"from": "s", "to": "r"},
                       "style": {"arrow": "end"}},
                      {"mark": "point", "transforms": ["layout"], "layout": {"from": "s", "to": "r"}}]},
           "data": {"links": {"strings": {"s": ["a", "a", "b", "c"], "r": ["b", "c", "c", "d"]}}}})",
       {{edge_line, 4}, {"<polygon", 4}, {"<circle", 4}, {"#9a9aa4", 1}}},
  };
  for (const Case& c : cases) {
    const CliRun run = draw(c.request, false);
    expect_drawable(run, c.name);
    for (const auto& [fragment, count] : c.fragments)
      EXPECT_EQ(occurrences(run.out, fragment), count) << c.name << ": " << fragment;
  }
}

}  // namespace marks_space_cli_test
