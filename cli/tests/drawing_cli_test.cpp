// End to end: what a drawing writes around its marks, checked through the
// built kiv-cli: panels, clip paths, guides, axes and titles, frame groups,
// brush passes, the room check and the document's id prefix.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "run_cli.h"
#include "svg_check.h"

namespace drawing_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

// This is one member of the request object, not a whole document: its braces close at data, and
// request() adds the outer one. Column c holds three rows but only two distinct values, p and q.
const std::string kTable =
    R"("data": {"t": {"floats": {"a": [0, 5, 10], "b": [0, 50, 100], "yr": [2000, 2001, 2002]},
                       "strings": {"c": ["p", "q", "p"]}}})";

// The argument is pasted between two JSON members, so it must hold at least one member and must
// not end in a comma. Passing kScatterLayer gives {"spec": {"data": "t", "layers": [...]}, "data":
// {...}}.
std::string request(const std::string& plot_fields) {
  return R"({"spec": {"data": "t", )" + plot_fields + "}, " + kTable + "}";
}

// It carries no trailing comma, so it goes last in plot_fields; pieces placed before it, such as a
// theme or a title, bring their own.
const std::string kScatterLayer =
    R"("layers": [{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])";

// Nothing is checked here, so callers test the exit code and stderr themselves. KIV_STRICT is
// passed by name alone, in the slot after the one where other tests put KIV_STRICT=0.
CliRun draw(const std::string& input) { return run_cli(Options{{}, input, {}, {"KIV_STRICT"}, ""}); }

// EXPECT is used because gtest's ASSERT macros need a function that returns void. A failed run is
// therefore still returned, and the caller's checks go on against whatever was written.
CliRun drawn_ok(const std::string& input, const std::string& what) {
  CliRun r = run_cli(Options{{}, input, {}, {"KIV_STRICT"}, ""});
  EXPECT_EQ(r.exit_code, 0) << what << "\n" << r.err;
  kiv_cli::testing::expect_valid_svg(r.out, what);
  return r;
}

// The match is exact, so the leading spaces and the newline in a fragment also pin the indentation
// and the line ends of the SVG.
bool has(const std::string& svg, const std::string& fragment) { return svg.find(fragment) != std::string::npos; }

// The search moves on by one character after a hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& svg, const std::string& fragment) {
  std::size_t n = 0;
  for (std::size_t at = svg.find(fragment); at != std::string::npos; at = svg.find(fragment, at + 1)) ++n;
  return n;
}

TEST(DrawingCli, DefaultScatterPanelAxesAndTitles) {
  const CliRun r = drawn_ok(request(kScatterLayer), "scatter");
  const std::string& svg = r.out;
  // Left: 24 + the width of "100" + room for the y title; right: the half
  // width of "10" and 12 px; bottom: the x title and tick bands and 10 px.
  std::smatch m;
  // The two groups capture the panel's left edge and width, which the margin and clip path checks
  // below reuse. Without a match they would be empty and std::stod would throw, hence ASSERT.
  ASSERT_TRUE(std::regex_search(svg, m,
                                std::regex(R"re(  <rect x="([0-9.]+)" y="16" width="([0-9.]+)" height="540.72" )re"
                                           R"re(fill="#f5f5f8"/>)re")))
      << svg;
  // Three digits at 0.58 of the 11 px font take 19.14, and the y title takes 9.36 + 8, so the
  // panel starts at 24 + 19.14 + 17.36 = 60.50.
  EXPECT_NEAR(std::stod(m[1]), 24 + 3 * 0.58 * 11 + 0.72 * 13 + 8, 1e-9);
  // Left edge plus width is the right edge: 800 - (6.38 + 12) = 781.62.
  EXPECT_NEAR(std::stod(m[1]) + std::stod(m[2]), 800 - (2 * 0.58 * 11 / 2 + 12), 1e-9);
  // The id ends in the panel's edges in tenths of a pixel: left 60.50 gives 605, top 16 gives 160,
  // right 781.62 gives 7816 and bottom 556.72 gives 5567.
  EXPECT_TRUE(std::regex_search(svg, std::regex(R"re(  <clipPath id="g[0-9a-f]{16}-clip-605-160-7816-5567"><rect x=")re" +
                                                std::string(m[1]) + R"re(" y="16" width=")re" + std::string(m[2]) +
                                                R"re(" height="540.72"/></clipPath>)re")))
      << svg;
  // Ticks: x 0..10 by 2 over -0.5..10.5, y 0..100 by 20 over -5..105.
  EXPECT_TRUE(has(svg, "    <line x1=\"93.28\" y1=\"556.72\" x2=\"93.28\" y2=\"561.72\"/>\n")) << svg;
  // The 721.12 px of width span 11 units, 65.56 px each, so 0 stands half a unit in, at 60.50 +
  // 32.78 = 93.28.
  EXPECT_TRUE(has(svg, "    <text x=\"93.28\" y=\"573.64\">0</text>\n"));
  EXPECT_TRUE(has(svg, "    <text x=\"748.84\" y=\"573.64\">10</text>\n"));
  // The value 0 lies 5/110 of 540.72 px above the bottom, at 532.14; the baseline is 3.96 px
  // lower, which centres the digits on the tick.
  EXPECT_TRUE(has(svg, "    <text x=\"51.50\" y=\"536.10\">0</text>\n"));
  EXPECT_TRUE(has(svg, "  <g font-family=\"system-ui,sans-serif\" font-size=\"11\" fill=\"#3c3c46\" "
                       "text-anchor=\"end\">\n"));
  // Grid lines at every tick, the frame's two axis lines.
  EXPECT_TRUE(has(svg, "    <line x1=\"93.28\" y1=\"16.00\" x2=\"93.28\" y2=\"556.72\"/>\n"));
  EXPECT_TRUE(has(svg, "  <g stroke=\"#5a5a64\" stroke-width=\"1.5\" fill=\"none\">\n    <line x1=\"60.50\" "
                       "y1=\"556.72\" x2=\"781.62\" y2=\"556.72\"/>\n"));
  // Titles: y turned beside the axis, x centred below it.
  EXPECT_TRUE(has(svg, "  <text transform=\"rotate(-90 11.36 286.36)\" x=\"11.36\" y=\"286.36\" "
                       "font-family=\"system-ui,sans-serif\" font-size=\"13\" fill=\"#28283a\" "
                       "text-anchor=\"middle\">B</text>\n"));
  // The x title is centred on the panel and not on the drawing: (60.50 + 781.62) / 2 = 421.06.
  EXPECT_TRUE(has(svg, "  <text x=\"421.06\" y=\"587.00\" font-family=\"system-ui,sans-serif\" font-size=\"13\" "
                       "fill=\"#28283a\" text-anchor=\"middle\">A</text>\n"));
  EXPECT_TRUE(svg.ends_with("</svg>") || svg.ends_with("</svg>\n"));
}

TEST(DrawingCli, PlotTitleAndTitlesAtTheEnds) {
  const CliRun titled = drawn_ok(request(R"("title": "Sales", )" + kScatterLayer), "titled");
  EXPECT_TRUE(has(titled.out, "  <text x=\"421.06\" y=\"28.06\" font-family=\"system-ui,sans-serif\" "
                              "font-size=\"16\" font-weight=\"600\" fill=\"#0f0f19\" text-anchor=\"middle\">Sales"
                              "</text>\n"))
      << titled.out;
  // With titles at the ends, the y title is no longer turned. It starts at 24 + 19.14 = 43.14, the
  // left margin without the 17.36 px that a turned title takes.
  const CliRun ends = drawn_ok(request(R"("theme": {"axis_label": "end"}, )" + kScatterLayer), "end titles");
  EXPECT_TRUE(has(ends.out, "  <text x=\"43.14\" y=\"25.36\" font-family=\"system-ui,sans-serif\" font-size=\"13\" "
                            "fill=\"#28283a\" text-anchor=\"start\">B</text>\n"))
      << ends.out;
  // The x title is anchored by its end at 781.62, the same right edge as in the default scatter.
  EXPECT_TRUE(has(ends.out, "  <text x=\"781.62\" y=\"587.00\" font-family=\"system-ui,sans-serif\" "
                            "font-size=\"13\" fill=\"#28283a\" text-anchor=\"end\">A</text>\n"));
}

TEST(DrawingCli, PolarDiskSpokesAndRim) {
  const CliRun r = drawn_ok(
      request(R"("coord": {"polar": {}}, "layers": [{"mark": "point", "encodings": {"x": {"field": "c"},
          "y": {"field": "b"}}}])"),
      "polar");
  const std::string& svg = r.out;
  // The centre is the middle of the box named in the clip id below: across, 41.36 to 788 gives
  // 414.68; down, 16 to 572.64 gives 294.32.
  EXPECT_TRUE(has(svg, "  <circle cx=\"414.68\" cy=\"294.32\" r=\"257.40\" fill=\"#f5f5f8\"/>\n")) << svg;
  // The clip circle is 8 px wider than the disk, 265.40 against 257.40, so marks on the rim are
  // not cut at it.
  EXPECT_TRUE(std::regex_search(svg, std::regex(R"re(  <clipPath id="g[0-9a-f]{16}-clip-414-160-7880-5726"><circle )re"
                                                R"re(cx="414.68" cy="294.32" r="265.40"/></clipPath>)re")));
  EXPECT_TRUE(has(svg, "  <g stroke=\"#d2d2da\" stroke-width=\"1\" fill=\"none\">\n    <circle cx=\"414.68\" "
                       "cy=\"294.32\" r=\""));
  // Two categories: their slots are centred on the start, so the spokes
  // stand straight up and down.
  EXPECT_TRUE(has(svg, "    <line x1=\"414.68\" y1=\"294.32\" x2=\"414.68\" y2=\"36.92\"/>\n"));
  // The rim repeats the disk's centre and radius but has no fill, so it can be drawn without
  // covering what lies inside.
  EXPECT_TRUE(has(svg, "  <circle cx=\"414.68\" cy=\"294.32\" r=\"257.40\" fill=\"none\" stroke=\"#5a5a64\" "
                       "stroke-width=\"1.5\"/>\n"));
  // The first category's label stands above its spoke, whose outer end is at 294.32 - 257.40 =
  // 36.92.
  EXPECT_TRUE(has(svg, "    <text x=\"414.68\" y=\"26.73\" text-anchor=\"middle\">p</text>\n")) << svg;
}

TEST(DrawingCli, PolarXTitleStaysInsideTheDrawing) {
  // The disk's angle labels stand around it, not in a band below the grid,
  // so the x title keeps no room for one: it sits 10 px above the bottom
  // edge with or without a tick angle, as the grid laid it out.
  for (const std::string theme : {"", R"("theme": {"tick_angle": 45}, )"}) {
    // The theme piece is either empty or ends in its own comma, so both rounds give valid JSON.
    const CliRun r = drawn_ok(request(theme + R"("coord": {"polar": {}}, "layers": [{"mark": "bar", "encodings": )"
                                              R"({"x": {"field": "c"}, "y": {"field": "b"}}}])"),
                              "polar bars" + theme);
    EXPECT_TRUE(has(r.out, "  <text x=\"414.68\" y=\"590.00\" font-family=\"system-ui,sans-serif\" font-size=\"13\" "
                           "fill=\"#28283a\" text-anchor=\"middle\">C</text>\n"))
        << theme << "\n"
        << r.out;
  }
}

TEST(DrawingCli, GlobeSphereClipAndGraticule) {
  const CliRun r = drawn_ok(
      request(R"("coord": {"globe": {"turn": 30, "tilt": 10}}, )" + kScatterLayer), "globe");
  const std::string& svg = r.out;
  // The box runs from 24 to 788 and from 16 to 590, so its centre is 406, 303. The radius is 0.92
  // of the half height: 0.92 * 287 = 264.04.
  EXPECT_TRUE(has(svg, "  <circle cx=\"406.00\" cy=\"303.00\" r=\"264.04\" fill=\"#f5f5f8\"/>\n")) << svg;
  EXPECT_TRUE(std::regex_search(svg, std::regex(R"re(  <clipPath id="g[0-9a-f]{16}-clip-240-160-7880-5900"><circle )re"
                                                R"re(cx="406.00" cy="303.00" r="272.04"/></clipPath>)re")));
  EXPECT_TRUE(has(svg, "  <g stroke=\"#d2d2da\" stroke-width=\"1\" fill=\"none\">\n    <polyline points=\""));
  // Only a lower bound is set, so the exact number of polylines in the graticule may change
  // without failing the test.
  EXPECT_GE(count(svg, "<polyline points="), 10u);
  EXPECT_TRUE(has(svg, "  <circle cx=\"406.00\" cy=\"303.00\" r=\"264.04\" fill=\"none\" stroke=\"#5a5a64\" "
                       "stroke-width=\"1.5\"/>\n"));
  // No axes around a globe.
  EXPECT_FALSE(has(svg, "text-anchor=\"end\">"));
}

TEST(DrawingCli, PlayFramesAndTheirTiming) {
  const CliRun r = drawn_ok(request(R"("layers": [{"mark": "point", "encodings": {"x": {"field": "a"},
      "y": {"field": "b"}, "play": {"field": "yr"}}}])"),
                            "animated");
  const std::string& svg = r.out;
  // Three evenly spaced levels: each shown for a third of a 2.4 s cycle, the
  // first one at once; the play band shows the level labels in step.
  EXPECT_EQ(count(svg, "  <g display=\"inline\">\n"), 2u) << svg;
  // Three levels with two groups each, one for the marks and one for the play band's label, make
  // six. The first level's two start inline, which leaves four hidden.
  EXPECT_EQ(count(svg, "  <g display=\"none\">\n"), 4u);
  for (const char* begin : {"0.000", "0.800", "1.600"})
    EXPECT_EQ(count(svg, std::string("    <animate attributeName=\"display\" values=\"inline;none\" "
                                     "keyTimes=\"0;0.333333\" dur=\"2.400s\" begin=\"") +
                             begin + "s\" calcMode=\"discrete\" repeatCount=\"indefinite\"/>\n  </g>\n"),
              2u)
        << begin;
  EXPECT_TRUE(std::regex_search(svg, std::regex(R"re(  <g display="none">\n    <text x="[0-9.]+" y="[0-9.]+">2002</text>)re")));
}

TEST(DrawingCli, MomentsPastTheCalendarReadAsSecondsWhereverTheyAreWritten) {
  // -1e300 s once read "-25252734927761847-05-04 -2562047788015215:-30:-8" as
  // a play label, and 1e300 s "2562047788015215:30:07" as a tick.
  const std::string ten_to_300 = "1" + std::string(300, '0');
  // The four closing braces end dates, table t, data and the whole request, so each input below
  // must leave exactly those open.
  const std::string dates = R"(, "dates": {"d": "second"}}}})";
  const std::string table = R"(, "data": {"t": {"floats": {"b": [1, 2, 3], "d": [-1e300, 0, 1e20]})" + dates;
  // Each case sends such a moment down another path to text. The legend case widens the plot to
  // 9000 px because a label of 301 digits, at 6.38 px each, needs about 1920 px.
  const struct {
    const char* what;
    std::string input;
    std::vector<std::string> fragments;
  } cases[] = {
      {"play labels",
       R"({"spec": {"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "b"},
           "y": {"field": "b"}, "play": {"field": "d"}}}]})" + table,
       {">-" + ten_to_300 + "</text>", ">1970-01-01 00:00</text>", ">3168873852651-02-22 09:46:40</text>"}},
      {"a time axis tick",
       R"({"spec": {"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "d"},
           "y": {"field": "b"}}}]}, "data": {"t": {"floats": {"b": [1, 2], "d": [1e300, 1e300]})" + dates,
       {">" + ten_to_300 + "</text>"}},
      {"legend rows",
       R"({"spec": {"data": "t", "theme": {"width": 9000}, "layers": [{"mark": "point", "encodings": {
           "x": {"field": "b"}, "y": {"field": "b"}, "color": {"field": "d"}}}]},
           "data": {"t": {"floats": {"b": [1, 2, 3], "d": [-1e300, 0, 1e300]})" + dates,
       {">" + ten_to_300 + "</text>", ">1970-01-01 00:00</text>", ">-" + ten_to_300 + "</text>"}},
  };
  for (const auto& c : cases) {
    // Lenient: a label this long leaves the panel no room, which is refused.
    const CliRun r = run_cli(Options{{}, c.input, {"KIV_STRICT=0"}, {}, ""});
    EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.err;
    for (const auto& fragment : c.fragments) EXPECT_TRUE(has(r.out, fragment)) << c.what << ": " << fragment;
  }
  // The checker quotes a limit past the calendar the same way.
  const CliRun limits = draw(R"({"spec": {"data": "t", "layers": [{"mark": "point", "encodings": {
      "x": {"field": "d", "limits": [-1e300, 0]}, "y": {"field": "b"}}}]})" + table);
  // The finding alone does not fail the run: with KIV_STRICT unset the plot is still drawn.
  EXPECT_EQ(limits.exit_code, 0) << limits.err;
  // Only the row at 1e20 is excluded, since -1e300 and 0 lie on the limits and count as inside.
  // Comparing the whole list also rules out any further finding.
  EXPECT_EQ(limits.err_lines(),
            std::vector<std::string>{"kiv: `x(d, limits = …)` excludes 1 of 3 rows, which fall outside [-" + ten_to_300 +
                                     ", 1970-01-01 00:00]. Stating a domain is what removes them — widen the limits if "
                                     "they should be drawn."});
}

TEST(DrawingCli, BrushedPlotDimsAPassAndWritesItsFrame) {
  const CliRun r = drawn_ok(request(R"("brush": [{"field": "a", "at": [0, 5]}], )" + kScatterLayer), "brushed");
  const std::string& svg = r.out;
  EXPECT_TRUE(has(svg, "  <g opacity=\"0.150\">\n")) << svg;
  // The panel attribute holds edges, not a size: it ends in the bottom edge 556.72, where the
  // rect's height is 540.72. The data ranges are the padded ones, 5% beyond 0..10 and 0..100 on
  // both sides.
  EXPECT_TRUE(std::regex_search(svg, std::regex(R"re(  <g data-kiv-panel="[0-9.]+ 16 [0-9.]+ 556.72" data-x-field="a" )re"
                                                R"re(data-x="-0.5 10.5" data-y-field="b" data-y="-5 105" )re"
                                                R"re(data-kiv-place="row"/>)re")))
      << svg;
}

TEST(DrawingCli, NoRoomToDrawIsAnError) {
  const CliRun r = draw(request(R"("theme": {"height": 50}, )" + kScatterLayer));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  const auto lines = r.err_lines();
  ASSERT_FALSE(lines.empty());
  // The default scatter leaves 600 - 540.72 = 59.28 px outside its panel, so a height of 50 gives
  // -9.28, which the message rounds to -9.
  EXPECT_EQ(lines[0],
            "kiv: the plot is 50 px tall, and what is drawn around its panel, the axes' numbers and names and any "
            "title, takes all of that: the panel would be -9 px tall, with no room to draw in. Give the plot more "
            "height, `theme(height = )`, or take something from around its panel.");
}

TEST(DrawingCli, IdPrefixIsStableAndSaltedInFront) {
  const std::string input = request(kScatterLayer);
  const CliRun a = drawn_ok(input, "first");
  const CliRun b = drawn_ok(input, "second");
  // Two runs of the same input must agree byte for byte, so nothing in the output may depend on
  // the time or on chance.
  EXPECT_EQ(a.out, b.out);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(a.out, m, std::regex(R"re(id="(g[0-9a-f]{16}-)clip-)re")));
  const std::string prefix = m[1];
  // Equal counts mean that no id in the document lacks the prefix.
  EXPECT_EQ(count(a.out, "id=\"" + prefix), count(a.out, "id=\""));
  // The request's last brace is cut off and written again after the salt, which makes the salt a
  // top-level key beside spec and data.
  const std::string salted_input = input.substr(0, input.size() - 1) + R"(, "salt": "fig1"})";
  const CliRun salted = drawn_ok(salted_input, "salted");
  // The unsalted prefix must reappear unchanged behind "fig1-", so the salt is put in front and
  // does not alter the hexadecimal part.
  EXPECT_TRUE(has(salted.out, "id=\"fig1-" + prefix + "clip-")) << salted.out;
  // Another document gets another prefix.
  const CliRun other = drawn_ok(request(R"("title": "Other", )" + kScatterLayer), "other");
  EXPECT_FALSE(has(other.out, prefix));
}

TEST(DrawingCli, ThemeTextsCannotChangeTheMarkup) {
  // The raw string needs the delimiter j because its text contains a parenthesis followed by a
  // quote, which would end a plain one. Once the JSON is read, the background value holds two real
  // quotes.
  const CliRun r = run_cli(Options{{}, request(R"j("theme": {"background": "red\" onload=\"alert(1)"}, )j" +
                                               kScatterLayer),
                                   {"KIV_STRICT=0"}, {}, ""});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  kiv_cli::testing::expect_valid_svg(r.out, "hostile background");
  EXPECT_FALSE(has(r.out, "onload=\""));
  // The text is kept with its quotes written as entities, so it stays inside the fill attribute
  // and is not dropped.
  EXPECT_TRUE(has(r.out, "fill=\"red&quot; onload=&quot;alert(1)\""));
}

TEST(DrawingCli, FontSizeNoNumberHoldsIsRefused) {
  // 1e308 is still a finite double, but the largest is about 1.8e308, so even doubling it
  // overflows to infinity.
  const CliRun r = draw(request(R"("theme": {"font_size": 1e308}, )" + kScatterLayer));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(r.err_lines().empty());
  EXPECT_TRUE(r.err_lines()[0].starts_with("kiv: `theme(font_size = ")) << r.err;
  // The lenient run leaves the exit code open and asks only that no infinite or undefined number
  // is written as text.
  const CliRun lenient = run_cli(Options{{}, request(R"("theme": {"font_size": 1e308}, )" + kScatterLayer),
                                         {"KIV_STRICT=0"}, {}, ""});
  EXPECT_EQ(lenient.out.find("inf"), std::string::npos);
  EXPECT_EQ(lenient.out.find("nan"), std::string::npos);
}

}  // namespace drawing_cli_test
