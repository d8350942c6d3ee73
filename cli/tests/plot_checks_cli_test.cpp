// End to end: the plot-level checks around the layer pass (plot-wide
// bindings, legends and column kinds; facets, play and brushes; regions,
// globes and maps; the cube, polar space, order, nests, networks and the
// theme) as kiv-cli reports them under strict and lenient mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run_cli.h"

namespace plot_checks_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;
using Lines = std::vector<std::string>;

using kiv_cli::testing::kRefused;

// Numbers a, b, v and neg (one negative value), places lon and lat, dates d,
// categories g and h.
const std::string kTable = R"({"t": {"floats": {"a": [1, 2, 3], "b": [4, 5, 6], "v": [1, 2, 3], "neg": [-1, 2, 3],
  "lon": [0, 10, 20], "lat": [5, 15, 25], "d": [0, 86400, 172800]}, "dates": {"d": "day"},
  "strings": {"g": ["p", "q", "r"], "h": ["u", "v", "w"]}}})";

// A plot reading table t by default, with the given members and tables.
std::string request(const std::string& members, const std::string& tables = kTable) {
  // The members are pasted in as raw text right after the comma that follows "data": "t", so they
  // must be a non-empty, comma-separated list with no comma at either end. The first brace of the
  // next literal closes the spec, and the second "data" is the set of tables beside it. Passing
  // "layers": [] gives {"spec": {"data": "t", "layers": []}, "data": {...}}.
  return R"({"spec": {"data": "t", )" + members + R"(}, "data": )" + tables + "}";
}

// A point layer on a and b, with further members.
std::string points(const std::string& extra = "") {
  // The extra text lands inside the encodings object, after y, so it must start with a comma or be
  // empty. The two closing braces end the encodings and then the layer, which means a member of
  // the layer itself, such as a transform or a style, cannot be added this way.
  return R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"})" + extra + "}}";
}
// A point layer on lon and lat.
const std::string kPlaces = R"({"mark": "point", "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"}}})";

// Builds a JSON array over the half-open range from `from` up to but not including `to`:
// numbers(0, 5) gives [0, 1, 2, 3, 4]. An empty range gives []. The step must be positive, because
// with zero or a negative step a non-empty range would not reach its end.
std::string numbers(int from, int to, int step = 1) {
  std::string out = "[";
  // The separator goes in front of an element and is left out for the first, which is recognised
  // by i still being equal to from. That leaves no trailing comma, which JSON does not allow.
  for (int i = from; i < to; i += step) out += (i == from ? "" : ", ") + std::to_string(i);
  return out + "]";
}

// A reference to the function itself, so calling cli is calling run_checked. The calls below pass
// the request text first and then true for strict mode or false for lenient mode.
constexpr auto& cli = kiv_cli::testing::run_checked;

// The tables fill this aggregate by position, so the order of the fields is part of how every case
// is written, and a new field belongs at the end with a default. Because among_others comes last,
// a case that sets it must spell out blocks as well, hence the endings with true, true. An ending
// of {}, false means a silent run that draws.
struct Case {
  std::string name;
  std::string request;
  // Leave the refusal line out of this list, since run_table adds it for strict mode. Write whole
  // lines with their kiv: prefix, because lines are compared for equality and not searched for a
  // part. Remarks made while drawing also go to standard error and have to be listed. An empty
  // list, without among_others, demands an empty standard error.
  Lines findings;      // every line of standard error, in order
  // A case whose findings are mere warnings has to set this to false; otherwise the strict run is
  // expected to exit with 2, print the refusal and leave standard output empty.
  bool blocks = true;  // an Error or Unsupported among them: strict mode draws nothing
  // Other checks (or the drawing, under lenient mode) also speak about this
  // request: the findings must stand among the lines in this order.
  bool among_others = false;
};

// Whether every line of `wanted` stands in `lines`, in order.
bool stand_in_order(const Lines& wanted, const Lines& lines) {
  // The position is kept across the whole loop and not reset for each wanted line, and that is
  // what checks the order. Wanted A, B is found in A, X, B but not in B, A, because after A is
  // matched the search for B starts behind it. An empty wanted list passes at once.
  auto at = lines.begin();
  for (const std::string& w : wanted) {
    // The search compares complete lines, so a finding with one changed word counts as absent.
    at = std::find(at, lines.end(), w);
    // This test has to come before the increment below, since stepping past the end iterator is
    // undefined.
    if (at == lines.end()) return false;
    // Stepping over the match keeps one line from serving twice: a finding that is wanted two
    // times must also stand there two times.
    ++at;
  }
  return true;
}

// Strict: the findings, then the refusal and exit 2 (or the drawing and exit
// 0 when nothing blocks). Lenient: the findings alone, and the drawing.
void run_table(const std::vector<Case>& cases) {
  // The checks in this loop are EXPECT and not ASSERT, so a failing case does not stop the ones
  // after it. The case name is streamed into each message because all cases of a table share the
  // same source lines here.
  for (const Case& c : cases) {
    CliRun strict = cli(c.request, true);
    // A copy, because the refusal is added to the strict expectation alone; the lenient run
    // further down compares against the untouched c.findings.
    Lines expected = c.findings;
    // The refusal goes in last, so both kinds of comparison below also check that it is printed
    // after the findings.
    if (c.blocks) expected.push_back(kRefused);
    EXPECT_EQ(strict.exit_code, c.blocks ? 2 : 0) << c.name;
    // The looser comparison lets additional lines through, so it cannot show that a check stays
    // silent. Cases that are meant to prove silence need the exact comparison in the other branch.
    if (c.among_others) {
      // EXPECT_TRUE would report no more than a false value, so the complete standard error is
      // added to the message to show which lines did arrive.
      EXPECT_TRUE(stand_in_order(expected, strict.err_lines())) << c.name << "\n" << strict.err;
    } else {
      // Equality of the whole list also catches surplus lines, repeated lines and a changed order.
      EXPECT_EQ(strict.err_lines(), expected) << c.name;
    }
    // Works in both directions: a refused plot must leave standard output empty, and a plot that
    // is not refused must write something there. What was written is looked at in the lenient run.
    EXPECT_EQ(strict.out.empty(), c.blocks) << c.name;

    // The same request runs again without strict mode. The exit code must now be 0 even for a case
    // that blocks, and since the expectation holds no refusal line, the exact comparison fails if
    // one is printed.
    CliRun lenient = cli(c.request, false);
    EXPECT_EQ(lenient.exit_code, 0) << c.name;
    if (c.among_others) {
      EXPECT_TRUE(stand_in_order(c.findings, lenient.err_lines())) << c.name << "\n" << lenient.err;
    } else {
      EXPECT_EQ(lenient.err_lines(), c.findings) << c.name;
    }
    // Checking the end of the output shows that the drawing was written through to its closing tag
    // and newline, with nothing after it. The picture itself is not compared, so a change in how
    // marks are drawn does not disturb these tables.
    EXPECT_TRUE(lenient.out.ends_with("</svg>\n")) << c.name;
  }
}

// ---- plot-wide bindings, legends and column kinds ----

TEST(PlotChecksCli, PlotWideBindings) {
  // The line and area layers read the same columns as points(), so the mark is the one thing that
  // differs when a plot-wide channel reaches one layer and not another.
  const std::string line = R"({"mark": "line", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})";
  const std::string area = R"({"mark": "area", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})";
  // What decides between a warning and a refusal here is whether the plot-wide channel reaches
  // some mark. In the first two cases size(v) still applies to the point, so the plot is drawn;
  // where color(g) or label(g) reaches no mark at all, strict mode refuses. In the second case the
  // layers line, line, area are named as `line` or `area`, with the repeated line mentioned once.
  // The last case has no layers and expects the empty-panel finding alone, without a word about
  // size(v).
  run_table({
      {"a size that reaches the point but not the line",
       request(R"("channels": {"size": {"field": "v"}}, "layers": [)" + points() + ", " + line + "]"),
       {"kiv: `size(v)` is written for the whole plot, so it applies to `point` — `line` has no size feature and is "
        "left unchanged. Move `size(v)` after a mark to bind it to that mark alone."},
       false},
      {"lacking marks collapse their runs: line, line, area",
       request(R"("channels": {"size": {"field": "v"}}, "layers": [)" + line + ", " + line + ", " + area + ", " +
               points() + "]"),
       {"kiv: `size(v)` is written for the whole plot, so it applies to `point` — `line` or `area` have no size "
        "feature and are left unchanged. Move `size(v)` after a mark to bind it to that mark alone."},
       false},
      {"every mark names its own colour",
       request(R"("channels": {"color": {"field": "g"}}, "layers": [)" + points(R"(, "color": {"field": "h"})") + "]"),
       {"kiv: `color(g)` is written for the whole plot, but every mark here with a color feature names its own "
        "(`point` maps `color(h)`), so it reaches none of them and would change nothing. Remove `color(g)`, or "
        "remove a mark's own `color()` to let the plot's apply to it."}},
      {"no mark has a label",
       request(R"("channels": {"label": {"field": "g"}}, "layers": [)" + points() + "]"),
       {"kiv: `label(g)` is written for the whole plot, but no mark here has a label feature (`point`). Remove it, "
        "or add a mark that does."}},
      {"a plot without layers gets nothing from its plot-wide map",
       request(R"("channels": {"size": {"field": "v"}}, "layers": [])"),
       {"kiv: this plot has no mark, so it would be an empty panel. Add a mark and the positions it needs, such as "
        "`point` with an `x` and a `y` column."}},
  });
}

// The switches are placed at both levels, on the plot and on single layers, because the findings
// about them are gathered and sorted before they are printed. A case with several findings must
// therefore list them by their text and not by their place in the request.
TEST(PlotChecksCli, LegendSwitches) {
  // In the first case the plot-wide y(b) is written first but reported last, because the texts
  // sort as `color`, `x`, `y`. In the second case the table declares levels for g, which gives the
  // frames a stated order; without them the warning about a missing order, expected in the Play
  // test, would turn up here too and break the exact comparison.
  run_table({
      {"switches on positions and opposite colour switches, sorted by text",
       request(R"("y": {"field": "b", "legend": true}, "layers": [)" +
               points(R"(, "color": {"field": "g", "legend": false})") + ", " +
               R"({"mark": "point", "encodings": {"x": {"field": "a", "legend": false}, "y": {"field": "b"},
                  "color": {"field": "h", "legend": true}}}])"),
       {"kiv: `color(g)` leaves its legend out and `color(h)` shows it, which are opposite things, and a plot draws "
        "one `color` legend. Keep one of them.",
        "kiv: `x(a)` is given `legend` — `x` is read off its axis, so there is no legend to show or leave out. "
        "`legend` belongs on the five channels that draw one: `color`, `size`, `shape`, `pattern` and `opacity`.",
        "kiv: `y(b)` is given `legend` — `y` is read off its axis, so there is no legend to show or leave out. "
        "`legend` belongs on the five channels that draw one: `color`, `size`, `shape`, `pattern` and `opacity`."}},
      {"play draws no legend",
       request(R"("layers": [)" + points(R"(, "play": {"field": "g", "legend": true})") + "]",
               R"({"t": {"floats": {"a": [1, 2], "b": [3, 4]}, "strings": {"g": ["p", "q"]},
                  "levels": {"g": ["p", "q"]}}})"),
       {"kiv: `play(g)` is given `legend` — `play` names each frame in the strip above the panel as it shows it, so "
        "it draws no legend. `legend` belongs on the five channels that draw one: `color`, `size`, `shape`, "
        "`pattern` and `opacity`."}},
  });
}

// The kind of an axis is judged over all layers together, so each case needs at least two layers
// that read the same column name from different tables.
TEST(PlotChecksCli, AxisKinds) {
  // The column k exists in all three tables with a different kind in each: numbers in t1, text in
  // t2 and dates in t3. A date column is stored among the floats and becomes a date through its
  // entry under "dates", so t1 and t3 differ in that entry and not in the form of their values.
  const std::string tables = R"({"t1": {"floats": {"k": [1, 2], "b": [3, 4]}},
    "t2": {"floats": {"b": [5, 6]}, "strings": {"k": ["x", "y"]}},
    "t3": {"floats": {"k": [0, 86400], "b": [1, 2]}, "dates": {"k": "day"}}})";
  // Each layer names its own table, which overrides the default "t" that request() writes; none of
  // the tables here is called t.
  auto on = [](const char* mark, const char* table) {
    // The first piece is made a std::string because two plain character pointers cannot be joined
    // with +. The remaining pieces then append to it.
    return std::string(R"({"mark": ")") + mark + R"(", "data": ")" + table +
           R"(", "encodings": {"x": {"field": "k"}, "y": {"field": "b"}}})";
  };
  // The advice is the same however many kinds clash, so the cases below share it and spell out
  // just the part that lists the readings. Since whole lines are compared, a change of wording in
  // the tool has to be repeated here to the letter.
  const std::string tail =
      "An axis holds one kind of value, and a number on an axis of categories would be taken as a category's place, "
      "counting from 0, so it lands on the wrong category or off the plot. Give the column one kind in every table "
      "the plot reads: the category names as text, or numbers on a numeric axis.";
  // In the second case t1 is read by point, line and point again, and the finding names `point`,
  // `line`: a mark is listed once per reading, in order of first appearance, and the readings
  // follow the order in which the tables are first used. The last case shows that numbers and
  // dates clash as well, although both are stored as floats. The count is written as a word, two
  // or three.
  run_table({
      {"numbers and text",
       request(R"("layers": [)" + on("point", "t1") + ", " + on("point", "t2") + "]", tables),
       {"kiv: the `x` axis is read two ways: `k` holds numbers in `t1` (read by `point`), and `k` holds text in `t2` "
        "(read by `point`). " + tail}},
      {"three kinds; a reading shared by two marks lists each once",
       request(R"("layers": [)" + on("point", "t1") + ", " + on("line", "t2") + ", " + on("point", "t3") + ", " +
                   on("line", "t1") + ", " + on("point", "t1") + "]",
               tables),
       {"kiv: the `x` axis is read three ways: `k` holds numbers in `t1` (read by `point`, `line`), and `k` holds "
        "text in `t2` (read by `line`), and `k` holds dates in `t3` (read by `point`). " + tail}},
      {"one kind in two tables", request(R"("layers": [)" + on("point", "t1") + ", " + on("point", "t3") + "]", tables),
       {"kiv: the `x` axis is read two ways: `k` holds numbers in `t1` (read by `point`), and `k` holds dates in "
        "`t3` (read by `point`). " + tail}},
  });
}

// Findings about a channel that maps two columns name the columns in layer order, and the first
// one keeps the legend. Swapping the two layers of a case therefore changes which column is said
// to be unreadable and which advice follows.
TEST(PlotChecksCli, LegendColumns) {
  // The shared text stops just before the column that has to move, because the rest of the advice
  // depends on that column's kind and on the mark that reads it.
  const std::string tail = "Keep one column on `color` and show ";
  // The advice follows the second column. Text g on a point gets shape or a facet, the number a on
  // a point gets size or opacity, and the same number on a line gets a second plot, as a line has
  // neither feature. Columns are told apart by table and kind, not by name alone: g is text in t
  // and a number in u, so it counts as two and is printed with its tables. In the last case
  // legend: false on g leaves one legend for a, and nothing is reported.
  run_table({
      {"a text second column: shape on the point, or a facet",
       request(R"("layers": [)" + points(R"(, "color": {"field": "a"})") + ", " +
               points(R"(, "color": {"field": "g"})") + "]"),
       {"kiv: `color` maps 2 columns in one plot: `a` (on `point`), and `g` (on `point`). A plot draws one legend "
        "for `color`, and it names `a`, so `g` would be drawn with no legend to read it by. " + tail +
        "`g` another way: `shape(g)` on the `point`, or `facet(g)` for a panel each."}},
      {"a number second column: size or opacity on the point",
       request(R"("layers": [)" + points(R"(, "color": {"field": "g"})") + ", " +
               points(R"(, "color": {"field": "a"})") + "]"),
       {"kiv: `color` maps 2 columns in one plot: `g` (on `point`), and `a` (on `point`). A plot draws one legend "
        "for `color`, and it names `g`, so `a` would be drawn with no legend to read it by. " + tail +
        "`a` another way: `size(a)` on the `point`, or `opacity(a)` on the `point`."}},
      {"a number on a line, which has neither size nor opacity",
       request(R"("layers": [)" + points(R"(, "color": {"field": "g"})") + ", " +
               R"({"mark": "line", "encodings": {"x": {"field": "a"}, "y": {"field": "b"},
                  "color": {"field": "a"}}}])"),
       {"kiv: `color` maps 2 columns in one plot: `g` (on `point`), and `a` (on `line`). A plot draws one legend "
        "for `color`, and it names `g`, so `a` would be drawn with no legend to read it by. " + tail +
        "`a` another way: a second plot beside this one, with `|`."}},
      {"one column name of two kinds is named with its tables",
       request(R"("layers": [)" + points(R"(, "color": {"field": "g"})") + R"(, {"mark": "point", "data": "u",
                  "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "g"}}}])",
               R"({"t": {"floats": {"a": [1], "b": [2]}, "strings": {"g": ["p"]}},
                  "u": {"floats": {"a": [1], "b": [2], "g": [5]}}})"),
       {"kiv: `color` maps 2 columns in one plot: `g` in `t` (on `point`), and `g` in `u` (on `point`). A plot "
        "draws one legend for `color`, and it names `g`, so `g` would be drawn with no legend to read it by. " +
        tail + "`g` another way: `size(g)` on the `point`, or `opacity(g)` on the `point`."}},
      {"a legend left out silences the channel",
       request(R"("layers": [)" + points(R"(, "color": {"field": "g", "legend": false})") + ", " +
               points(R"(, "color": {"field": "a"})") + "]"),
       {}, false},
  });
}

// ---- facets, play and brushes ----

TEST(PlotChecksCli, Facets) {
  // The third and fifth cases differ in whether checking goes on to the row. A number column under
  // col ends the checks, so the unknown row zz goes unmentioned; a column missing from one table
  // is reported and the row is still examined, giving two lines. The fifth case is refused as a
  // whole and does not tell which of its two lines causes that. In the messages a column facet is
  // written with | and a row facet with /, so zz is tried in both places.
  run_table({
      {"a wrapped facet with a row facet",
       request(R"("facet": {"col": "g", "row": "h", "wrap": 2}, "layers": [)" + points() + "]"),
       {"kiv: `wrap` folds one line of panels into a rectangle, but `g` and `h` already cross into one. Drop `wrap`, "
        "or facet by one column and let `wrap` shape it."}},
      {"wrap with nothing to shape", request(R"("facet": {"wrap": 2}, "layers": [)" + points() + "]"),
       {"kiv: `wrap` shapes a facet's panels, and this plot has no facet to shape. Write `plot | facet(g, wrap = 4)`."}},
      {"a number column ends the facet checks before the row",
       request(R"("facet": {"col": "v", "row": "zz"}, "layers": [)" + points() + "]"),
       {"kiv: `facet(v)` splits on a number column, but a facet variable names the panels, so it must be a category "
        "column. Store `v` as text or categories before plotting, or cut it into named groups first."}},
      {"a date column", request(R"("facet": {"row": "d"}, "layers": [)" + points() + "]"),
       {"kiv: `facet(d)` splits on a date column, which has a value per moment — that is one panel per row, not "
        "small multiples. Facet by a text column naming the period, e.g. the year formatted as text."}},
      {"a table without the column, and a row column no table has",
       request(R"("facet": {"col": "g", "row": "zz"}, "layers": [)" + points() + R"(, {"mark": "point",
                  "data": "u", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])",
               R"({"t": {"floats": {"a": [1], "b": [2]}, "strings": {"g": ["p"]}},
                  "u": {"floats": {"a": [1], "b": [2]}}})"),
       {"kiv: table `u` has no column `g`, so its layer is drawn in every panel. If it should be split too, add `g` "
        "to that table.",
        "kiv: `/ facet(zz)` refers to a column that is not in the data. Check the spelling of `zz`."}},
      {"a column facet no table has", request(R"("facet": {"col": "zz"}, "layers": [)" + points() + "]"),
       {"kiv: `| facet(zz)` refers to a column that is not in the data. Check the spelling of `zz`."}},
  });
}

// Frames can be questioned for two separate reasons, the lack of a stated order and their number.
// The cases on length play the number column a, which draws no order warning, and the cases on
// order keep to seven frames or fewer, so each list holds one finding.
TEST(PlotChecksCli, Play) {
  // Starts at the full stop that follows the list of frames. The text names facet(g), so it fits
  // cases that play the column g and no other.
  const std::string order_tail =
      ". A sequence claims that one frame comes after another. Declare the column's levels in the table (a factor "
      "in R, `ordered()` in Python, Julia and JavaScript), or use `facet(g)`, which claims no order.";
  // Builds a table with one row per label. Both arguments are JSON arrays and must have the same
  // length, as they become columns of one table: five labels go with numbers(0, 5). Columns a and
  // b receive the same numbers, since the positions do not matter to these cases.
  auto frames = [](const std::string& labels, const std::string& numbers_json) {
    // The three closing braces end the strings, the table t and the set of tables.
    return R"({"t": {"floats": {"a": )" + numbers_json + R"(, "b": )" + numbers_json + R"(}, "strings": {"g": )" +
           labels + "}}}";
  };
  // The expected times fit 0.8 seconds per frame divided by the speed: 40 * 0.8 / 4 = 8 and 55 *
  // 0.8 / 2.75 = 16. In the uneven case substr(1) drops the opening bracket so that 201 stands
  // before the evens 0 to 198. In sorted order that is 99 gaps of 2 and one of 3: 99 * 0.8 + 1.2 +
  // 0.8 for the last frame = 81.2. Thirty frames would take 24 seconds and pass while forty taking
  // 8 are reported, so a long loop is not by itself what triggers the finding.
  run_table({
      {"the play column is also the row facet",
       request(R"("facet": {"row": "g"}, "layers": [)" + points(R"(, "play": {"field": "g"})") + "]"),
       {"kiv: `g` cannot both name the frames and name the panels — every panel but one would be empty in every "
        "frame. Split the page by one column and the time by another, or drop `/ facet(g)` and let `play(g)` carry "
        "it."}},
      {"five text frames are listed whole",
       request(R"("layers": [)" + points(R"(, "play": {"field": "g"})") + "]",
               frames(R"(["e", "d", "c", "b", "a"])", numbers(0, 5))),
       {"kiv: `play(g)` has no stated order, so each frame is a snapshot of one `g` and the frames run in the order "
        "the rows arrive: e, d, c, b, a" + order_tail},
       false},
      {"seven text frames list four and count the rest",
       request(R"("layers": [)" + points(R"(, "play": {"field": "g"})") + "]",
               frames(R"(["a", "b", "c", "d", "e", "f", "g"])", numbers(0, 7))),
       {"kiv: `play(g)` has no stated order, so each frame is a snapshot of one `g` and the frames run in the order "
        "the rows arrive: a, b, c, d, and 3 more" + order_tail},
       false},
      {"forty even frames at speed 4 loop in 8 seconds",
       request(R"("layers": [)" + points(R"(, "play": {"field": "a", "speed": 4})") + "]",
               R"({"t": {"floats": {"a": )" + numbers(0, 40) + R"(, "b": )" + numbers(0, 40) + "}}}"),
       {"kiv: `play(a)` cuts 40 frames, so the animation loops every 8 seconds. Bind a coarser column to cut fewer "
        "frames."},
       false},
      {"a loop is told to the millisecond, without the sum's rounding error",
       request(R"("layers": [)" + points(R"(, "play": {"field": "a", "speed": 2.75})") + "]",
               R"({"t": {"floats": {"a": )" + numbers(0, 55) + R"(, "b": )" + numbers(0, 55) + "}}}"),
       {"kiv: `play(a)` cuts 55 frames, so the animation loops every 16 seconds. Bind a coarser column to cut fewer "
        "frames."},
       false},
      {"uneven gaps hold frames in proportion",
       request(R"("layers": [)" + points(R"(, "play": {"field": "a"})") + "]",
               R"({"t": {"floats": {"a": [201, )" + numbers(0, 200, 2).substr(1) + R"(, "b": )" +
                   numbers(0, 101) + "}}}"),
       {"kiv: `play(a)` cuts 101 frames, each held in proportion to the gap to the next, so the animation loops "
        "every 81.2 seconds. Run it faster with `play(a, speed = 4)`, or bind a coarser column."},
       false},
      {"thirty frames are short enough",
       request(R"("layers": [)" + points(R"(, "play": {"field": "a"})") + "]",
               R"({"t": {"floats": {"a": )" + numbers(0, 30) + R"(, "b": )" + numbers(0, 30) + "}}}"),
       {}, false},
  });
}

// Whether a layer that cannot show a selection blocks the plot depends on its neighbours. A line
// alone leaves nothing to select and is refused, while the same line beside a point layer is drawn
// whole with a warning, because the selection can still be read on the points.
TEST(PlotChecksCli, Brushes) {
  // The same columns as points(), so the brush on a below applies to both layers and the mark
  // alone makes the difference.
  const std::string line = R"({"mark": "line", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})";
  // Ends with a comma because it is placed in front of the "layers" member.
  const std::string at = R"("brush": [{"field": "a", "at": [1, 2]}], )";
  // A range from 5 to 5 is refused, so equal ends count as not running upward. The last case lists
  // its layers as line, mean and repelled text but expects the findings as text, mean and line:
  // they are ordered by reason and not by layer. Its table repeats each value of a, so a mean
  // really covers two rows, 4 and 5 at a = 1 and 6 and 7 at a = 2. The levels declared for g in
  // the play case keep the order warning out of the list.
  run_table({
      {"a range that does not run upward and a missing column",
       request(R"("brush": [{"field": "a", "at": [5, 5]}, {"field": "zz"}], "layers": [)" + points() + "]"),
       {"kiv: `brush(a)` at 5 to 5 selects nothing, because the range does not run upward. Write the smaller number "
        "first.",
        "kiv: `brush(zz)` names a column no table in this plot has. Check the spelling, or brush a column the plot "
        "already reads."}},
      {"a brush on the play column",
       request(R"("brush": [{"field": "g", "levels": ["p"]}], "layers": [)" + points(R"(, "play": {"field": "g"})") +
                   "]",
               R"({"t": {"floats": {"a": [1, 2], "b": [3, 4]}, "strings": {"g": ["p", "q"]},
                  "levels": {"g": ["p", "q"]}}})"),
       {"kiv: `g` is already the column `play()` cuts the frames on, so `brush(g)` would select frames rather than "
        "rows inside one. That is a scrub bar, which belongs to the viewer and not to the sentence. Brush a column "
        "the frames are not cut on."}},
      {"a brush without a column on a plot without positions",
       request(R"("brush": [{"at": [1, 2]}], "layers": [])"),
       {"kiv: this plot has no mark, so it would be an empty panel. Add a mark and the positions it needs, such as "
        "`point` with an `x` and a `y` column.",
        "kiv: `brush` on its own lets the reader select a region, so it cannot also say where the selection opens — "
        "there is no one axis for a range to be on. Name the column: `brush(gdp, at = ...)`.",
        "kiv: `brush` on its own selects over the positions the plot binds, and this plot binds none. Give it an "
        "`x()` or a `y()`, or brush a column by name."}},
      {"a region on a map names the first layer's columns",
       request(R"("coord": {"map": {}}, "region": {"x": "lon", "y": "lat", "path": [[0, 0], [10, 0], [10, 10]]},
                  "layers": [)" + kPlaces + "]"),
       {"kiv: `brush` cannot select on a `map()`. A map projects longitude and latitude before it draws, and a brush "
        "on it would count one set of rows while it dims another. Drop `brush()`, or brush the same columns without "
        "`map()`, where the axes are the degrees themselves: `point + x(lon) + y(lat) + brush(lon)`."}},
      {"a line alone has no row to select", request(at + R"("layers": [)" + line + "]"),
       {"kiv: a `line` draws one shape through many rows, so there is no single row to select. Brush a layer that "
        "draws a selection: `point`, `text`, `rule`, `zone` and `interval * bounds`."}},
      {"a line beside a point is drawn whole", request(at + R"("layers": [)" + line + ", " + points() + "]"),
       {"kiv: the `line` layer is drawn whole, because it draws one shape through many rows and there is no single "
        "row to select. The selection still reads on the rest of the plot."},
       false},
      {"bars alone", request(R"("brush": [{"field": "g", "levels": ["p"]}], "layers": [{"mark": "bar",
                  "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])"),
       {"kiv: a brush on a `bar` is valid grammar, but this engine does not draw it, because a bar's thickness is "
        "measured from the smallest gap between its neighbors, so the selected and unselected bars would be drawn "
        "at different widths. Brush a `point` or a `text` layer, or drop the brush."}},
      {"a summary alone", request(R"("brush": [{"field": "g", "levels": ["p"]}], "layers": [{"mark": "bar",
                  "transforms": ["mean"], "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])"),
       {"kiv: a brush on `bar * mean` is valid grammar, but this engine does not draw it: `mean` summarizes many "
        "rows into one, and the engine cannot say which of them you selected. Brush the layer that draws the rows "
        "themselves, or drop the brush."}},
      {"placed, then summary, then shape warnings beside a plain point layer",
       request(at + R"("layers": [{"mark": "line", "encodings": {"x": {"field": "a"}, "y": {"field": "b"},
                  "color": {"field": "g"}}}, {"mark": "point", "transforms": ["mean"],
                  "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}, {"mark": "text",
                  "transforms": ["repel"], "encodings": {"x": {"field": "a"}, "y": {"field": "b"},
                  "label": {"field": "g"}}}, )" + points() + "]",
               R"({"t": {"floats": {"a": [1, 1, 2, 2], "b": [4, 5, 6, 7]}, "strings": {"g": ["p", "q", "p", "q"]}}})"),
       {"kiv: the `text` layer is drawn whole, because a repelled label is placed by what the other labels in the "
        "frame are doing, so every label would move when the selection changed. The selection still reads on the "
        "rest of the plot.",
        "kiv: the `point * mean` layer is drawn whole, because `mean` summarizes many rows into one and a selection "
        "of some of them has no honest picture. The selection still reads on the rest of the plot.",
        "kiv: the `line` layer is drawn whole, because it draws one shape through many rows and there is no single "
        "row to select. The selection still reads on the rest of the plot."},
       false},
  });
}

// ---- regions, globes and maps ----

TEST(PlotChecksCli, Regions) {
  // This is the complete "layers" member, so a case puts its coord and a comma in front of it.
  // Vertices belong to a region through g, and their order in the table is the order along the
  // boundary.
  const std::string zone = R"("layers": [{"mark": "zone", "encodings": {"x": {"field": "lon"},
    "y": {"field": "lat"}, "group": {"field": "g"}}}])";
  // In the first case the opening run of A goes (0,0), (1,0), (1,1), (0,0) and is closed; the run
  // of B and the second run of A stop at a vertex other than their first, which makes two. The
  // second case passes through (1,0) twice but ends at (0,0) where it began, so revisiting an
  // inner vertex does not make a ring open. The zones without a group draw remarks from further
  // checks as well, so they are compared loosely.
  run_table({
      {"rings left open in two of three runs (A, B, A)",
       request(R"("coord": {"map": {}}, )" + zone,
               R"({"t": {"floats": {"lon": [0, 1, 1, 0, 5, 6, 5, 0, 1, 0], "lat": [0, 0, 1, 0, 5, 5, 6, 0, 0, 1]},
                  "strings": {"g": ["A", "A", "A", "A", "B", "B", "B", "A", "A", "A"]}}})"),
       {"kiv: 2 region(s) end with a ring that never returns to where it started, so where one ring stops and the "
        "next begins had to be guessed. A boundary repeats each ring's first point as its last. Close the rings in "
        "`g`, or expect an island to be joined to the mainland."},
       false},
      {"a closed ring that crosses itself",
       request(R"("coord": {"globe": {}}, )" + zone,
               R"({"t": {"floats": {"lon": [0, 1, 1, 0, 1, 0], "lat": [0, 0, 1, 1, 0, 0]},
                  "strings": {"g": ["A", "A", "A", "A", "A", "A"]}}})"),
       {}, false},
      {"a zone without a group on a map",
       request(R"("coord": {"map": {}}, "layers": [{"mark": "zone", "encodings": {"x": {"field": "lon"},
                  "y": {"field": "lat"}}}])"),
       {"kiv: a `zone` on a map is a region bounded by a coastline, and nothing here says which rows are one region "
        "— a boundary arrives as many rows per shape, unlike every other zone, whose sides are its own row's. Add "
        "`group(<column>)` naming the region each vertex belongs to."},
       true, true},
      {"the same on a globe",
       request(R"("coord": {"globe": {}}, "layers": [{"mark": "zone", "encodings": {"x": {"field": "lon"},
                  "y": {"field": "lat"}}}])"),
       {"kiv: `zone` on the globe takes its sides from a boundary — `zone + x(<lon>) + y(<lat>) + group(<region>)` "
        "fills each region on the sphere. A binned or aggregated field here is valid grammar, but this engine does "
        "not draw it: its correct tiling is hexagonal, because rectangular bins do not cover equal area on a "
        "sphere. Give the zone a boundary, or drop `globe()`."},
       true, true},
  });
}

// The spike text stops after y, with the encodings and the layer both unclosed. A case must finish
// it, either with two closing braces for a bar that has no measure or with a z encoding followed
// by those braces.
TEST(PlotChecksCli, Globe) {
  // A bar on lon and lat, its encodings left open.
  const std::string spike = R"({"mark": "bar", "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"})";
  // Of the latitudes 0, 90, -90, 90.5 and -95 the last two are off the sphere, and the poles
  // themselves are not. Two layers read them, so 2 * 2 = 4 rows are reported. A shared category is
  // treated differently: x(g) stands in two layers and is reported once. The shaped radius sets
  // both a scale and limits, yet the finding names limits although scale is written first, so the
  // order of the request does not decide. A tilt of 90 passes where -120 is refused.
  run_table({
      {"rows off the sphere, counted once per layer",
       request(R"("coord": {"globe": {}}, "layers": [)" + kPlaces + ", " + kPlaces + "]",
               R"({"t": {"floats": {"lon": [0, 1, 2, 3, 4], "lat": [0, 90, -90, 90.5, -95]}}})"),
       {"kiv: 4 row(s) have latitudes beyond ±90, which is not a place on the sphere, so they are left undrawn. "
        "Latitude runs -90 to 90; check the column, or swap `x` and `y` if longitude is bound to `y`.",
        // Drawing: the two rows past the poles lie beyond the horizon; both
        // layers read the one table, so the remark is said once.
        "kiv: 2 of 5 row(s) of `t` face away from `globe(turn = 0, tilt = 0)` and are hidden behind the sphere. "
        "Turn to face them, or put a second view beside this one with `|`."},
       false},
      {"z without a spike, and a tilt past the south pole",
       request(R"("coord": {"globe": {"tilt": -120}}, "layers": [{"mark": "point", "encodings":
                  {"x": {"field": "lon"}, "y": {"field": "lat"}, "z": {"field": "v"}}}])"),
       {"kiv: `z(...)` on a globe is the radius, and only a `bar` reads it — a spike standing at its place, "
        "measuring outward from the surface. Add a `bar` layer to raise spikes, drop `z(...)` to keep the marks "
        "drawn on the sphere, or drop `globe()` for the cube, where every position mark reads `z`.",
        "kiv: `globe(tilt = -120)` is outside -90 to 90, which is where a latitude lives. At 90 the view faces "
        "straight down on the north pole and at -90 on the south; there is no place past either. Use "
        "`globe(tilt = -90)` for the nearest view, or `globe(turn = )` to swing around the earth instead — a "
        "longitude wraps and a latitude does not."},
       true, true},
      {"spikes without a measure and with a transform; a tilt of 90 passes",
       request(R"("coord": {"globe": {"tilt": 90}}, "layers": [)" + spike + "}}, " +
               R"({"mark": "bar", "transforms": ["mean"], "encodings": {"x": {"field": "lon"},
                  "y": {"field": "lat"}}}])"),
       {"kiv: `bar * mean` groups the rows by their value of `lon`, and here every group holds a single row, so "
        "each `mean` is one row's own value. Drawn as asked. To summarize, cut `lon` into ranges first, `bar * bin * "
        "mean`, or group by a column whose values repeat.",
        "kiv: a `bar` on the globe stands at its place and measures along the radius — the one axis the sphere has "
        "to spare — and nothing names its measure. Bind `z(<column>)` to raise a spike per row, or carry the "
        "quantity on `point + size(<column>)`.",
        "kiv: a `bar` with a transform on the globe is valid grammar, but this engine does not draw it: it is the "
        "binned field on a sphere, whose correct tiling is hexagonal, since rectangular bins do not cover equal area "
        "there. Compute the measure in the host and bind it: `bar + x(<lon>) + y(<lat>) + z(<column>)` raises a "
        "spike per row."},
       true, true},
      {"a shaped radius names its first setting",
       request(R"("coord": {"globe": {}}, "layers": [)" + kPlaces + ", " + spike +
               R"(, "z": {"field": "v", "scale": "log", "limits": [1, 10]}}}])"),
       {"kiv: `z(<column>, limits = )` shapes an axis, and a `globe()` plot draws none — a spike measures straight "
        "from the surface to its value against the fitted top. Compute the shaping in the host and bind the result: "
        "a square root or a logarithm of the column is one line there."}},
      {"a categorical x (once for two layers) and a shaped y",
       request(R"("coord": {"globe": {}}, "layers": [{"mark": "point", "encodings": {"x": {"field": "g"},
                  "y": {"field": "lat", "tick_count": 4}}}, {"mark": "point", "encodings": {"x": {"field": "g"},
                  "y": {"field": "lat"}}}])"),
       {"kiv: `x(g)` is a category, and a `globe()` position is a place — `x` is longitude and `y` is latitude, both "
        "in degrees. A category has neither. Give the globe the coordinates and put `g` on a channel that decodes "
        "it: `color(g)`.",
        "kiv: `y(<column>, tick_count = )` shapes an axis, and a `globe()` plot draws none — a position here is a "
        "place on the sphere, already in degrees. Drop `tick_count`; the view chooses what is seen: "
        "`globe(turn =, tilt = )` faces a place, and looking closer is a zoom, which is a view."}},
      {"a line, an axis label and a rule at the edge",
       request(R"("coord": {"globe": {}}, "y_axis": {"label": "Latitude"}, "layers": [{"mark": "line",
                  "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"}}}, {"mark": "rule",
                  "style": {"reach": "edge"}, "encodings": {"x": {"field": "lon"}}}])"),
       {"kiv: `line` measures along an axis, and a `globe()` plot has none to spare — longitude and latitude use "
        "both. Drop `globe()` to draw `line` flat, or use `point`, `bar`, `text`, `path`, `rule`, or `zone`. To "
        "carry a quantity on the globe, put it on a channel instead of an axis: `point + size(<column>)` sizes each "
        "place by it, and `color(<column>)` shades it.",
        "kiv: an axis label names an axis, and a `globe()` plot draws none — a sphere has no straight side to write "
        "one along, and the graticule is the reference instead. Drop it; `title()` still names the plot.",
        "kiv: `style(reach = \"edge\")` stands a rule's ticks on an axis edge, and a `globe()` plot has no axes — a "
        "rule here is the whole meridian or parallel it holds. Drop `reach` to draw it whole, or drop `globe()` for "
        "the flat rug."}},
  });
}

// A map repeats several of the globe's rules in its own words, so the expected texts look alike
// but differ in the view they name and in the marks they offer: the list for a map has no bar,
// since a map has no radius for one to measure along.
TEST(PlotChecksCli, Map) {
  // The first latitude lies exactly on the limit and is accepted; -85.06 and 90 lie beyond it, and
  // with two layers that makes 2 * 2 = 4 rows. The category on x is again reported once for both
  // layers. The next case uses 89 and -89.5 without the angle setting and expects silence, which
  // shows that the limit belongs to preserve = angle and not to maps in general.
  run_table({
      {"z, a ratio, a categorical x and rows beyond the conformal limit (two layers)",
       request(R"("coord": {"map": {"preserve": "angle"}}, "theme": {"ratio": 1}, "layers": [{"mark": "point",
                  "encodings": {"x": {"field": "g"}, "y": {"field": "lat"}, "z": {"field": "v"}}},
                  {"mark": "point", "encodings": {"x": {"field": "g"}, "y": {"field": "lat"}}}])",
               R"({"t": {"floats": {"lat": [85.05112877980659, -85.06, 90], "v": [1, 2, 3]},
                  "strings": {"g": ["a", "b", "c"]}}})"),
       {"kiv: a plot is drawn in one coordinate space, and `map()` with `z(...)` asks for two — a map and a cube. "
        "Drop `z(...)` to keep the map, or drop `map()` to keep the 3-D plot. To carry a third number on a map, put "
        "it on a channel: `size(<column>)` or `color(<column>)`.",
        "kiv: `theme(ratio = )` shapes a panel, and a `map()` panel is shaped by the projection — an equal-area map "
        "stretched to fit a box is no longer equal-area, though it still looks like a map. Drop it. To change how "
        "much of the page the plot takes, use `theme(width =, height =)`.",
        "kiv: `x(g)` is a category, and a `map()` position is a place — `x` is longitude and `y` is latitude, both "
        "in degrees. A category has neither. Give the map the coordinates and put `g` on a channel that decodes it: "
        "`color(g)`.",
        "kiv: `map(preserve = \"angle\")` sends the poles infinitely far away, so it stops at 85.05° — 4 row(s) "
        "beyond that were drawn at the edge rather than where they belong. Use `map(preserve = \"area\")`, which "
        "reaches both poles, or leave those rows out on purpose."}},
      {"an equal-area map reaches the poles",
       request(R"("coord": {"map": {}}, "layers": [)" + kPlaces + "]",
               R"({"t": {"floats": {"lon": [0, 1], "lat": [89, -89.5]}}})"),
       {}, false},
      {"a bar on a map", request(R"("coord": {"map": {}}, "layers": [{"mark": "bar", "encodings":
                  {"x": {"field": "lon"}, "y": {"field": "lat"}}}])"),
       {"kiv: `bar` measures along an axis, and a `map()` plot has none to spare — longitude and latitude use both. "
        "Drop `map()` to draw `bar` flat, or use `point`, `text`, `path`, `rule`, or `zone`. To carry a quantity on "
        "a map, put it on a channel instead of an axis: `point + size(<column>)` sizes each place by it, and "
        "`color(<column>)` shades it."}},
  });
}

// ---- the cube, polar space, order, nests, networks and the theme ----

TEST(PlotChecksCli, CubeAndPolar) {
  // The z encoding is what makes this a cube plot; points() has no z and stands for the flat plot
  // in the label case.
  const std::string cube_point =
      R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "v"}}})";
  // The two viewing angles follow different rules: a turn of 400 wraps round the circle and is
  // accepted, while a tilt must stay within -90 to 90, with -90 itself allowed. A z label without
  // a z column is ignored with a warning, so that plot is still drawn. The log scale on z under
  // polar() expects one finding, as the clash of spaces is reported and the scale is not. Of the
  // two binned zones in the last case the hexagonal one alone is reported.
  run_table({
      {"a tilt past straight down; a turn past a full circle wraps",
       request(R"("coord": {"space": {"turn": 400, "tilt": 100}}, "layers": [)" + cube_point + "]"),
       {"kiv: `space(tilt = 100)` is outside -90 to 90, which is where an elevation lives. At 90 the camera looks "
        "straight down at the floor and at -90 straight up from underneath; past either the scene turns over. Use "
        "`space(tilt = 90)` for the nearest view, or `space(turn = )` to swing around the plot instead — a bearing "
        "wraps and an elevation does not."}},
      {"a turn of 400 and a tilt of -90 pass",
       request(R"("coord": {"space": {"turn": 400, "tilt": -90}}, "layers": [)" + cube_point + "]"), {}, false},
      {"a z label on a flat plot", request(R"("z_axis": {"label": "Height"}, "layers": [)" + points() + "]"),
       {"kiv: `z_label()` names the third axis, but nothing is bound to `z`, so there is no third axis to label — "
        "the label is ignored. Add `z(<column>)`, or use `x_label()`/`y_label()` for the axes this plot has."},
       false},
      {"a smoothed bar in the cube",
       request(R"("layers": [{"mark": "bar", "transforms": ["smooth"], "encodings": {"x": {"field": "a"},
                  "y": {"field": "b"}, "z": {"field": "v"}}}])"),
       {"kiv: `bar * smooth` fits a curve of one column against another, and a curve needs a domain to run along — "
        "the cube's floor is a *pair* of positions with no left to right, which is why `line` and `area` cannot "
        "stand here either. Smooth on the plane, where there is a domain: `line * smooth + x(<a>) + y(<b>)`. To "
        "summarize a column within each pair of categories instead, the six reductions (`sum`, `mean`, `median`, "
        "`max`, `min`, `quantile`) do read a floor: `bar * mean + x(<a>) + y(<b>) + z(<column>) + space()`."}},
      {"a log z in polar space is polar's finding alone",
       request(R"("coord": {"polar": {}}, "layers": [{"mark": "point", "encodings": {"x": {"field": "a"},
                  "y": {"field": "b"}, "z": {"field": "v", "scale": "log"}}}])"),
       {"kiv: a plot is drawn in one coordinate space, and `polar()` with `z(...)` asks for two — a circle and a "
        "cube. Drop `z(...)` to keep the polar plot, or drop `polar()` to keep the 3-D one."}},
      {"hexagons in polar space; rectangles pass",
       request(R"("coord": {"polar": {}}, "layers": [{"mark": "zone", "transforms": ["bin"],
                  "bin": {"tiling": "hex"}, "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}},
                  {"mark": "zone", "transforms": ["bin"], "bin": {"tiling": "rect"},
                  "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])"),
       {"kiv: `bin(tiling = \"hex\")` partitions a *plane*, and `polar()` bends the plane into a circle — where a "
        "cell is a sector, and a hexagon's six equal sides are equal against a distance the space no longer has (a "
        "step of angle is longer at the rim than at the center). Drop the tiling for `rect`, whose cells are the "
        "sectors a bent rectangle already is, or drop `polar()` to cut a flat plane."}},
  });
}

// An order needs two things, a categorical axis to sort and values to sort it by. The cases take
// them in turn: no categorical axis, then a usable column, then a column that holds text or does
// not exist.
TEST(PlotChecksCli, Order) {
  // Takes the columns for x and y, so a case can put the category g on either axis or on neither.
  auto on = [](const char* x, const char* y) {
    // Starting from a std::string makes the + with the character pointers x and y legal.
    return std::string(R"({"mark": "point", "encodings": {"x": {"field": ")") + x + R"("}, "y": {"field": ")" + y +
           R"("}}})";
  };
  // Both g and h hold text, yet g is accepted and h refused: g is the axis being sorted, so its
  // own categories give the order, while h would have to supply numbers. The text case places g on
  // y and still expects g to be named, which shows that both axes are searched for the category.
  run_table({
      {"an order on numeric axes", request(R"("order": {"field": "v"}, "layers": [)" + on("a", "b") + "]"),
       {"kiv: `order(v)` sorts a **categorical position axis**, and this plot has none — so there is nothing for it "
        "to put in order. Bind a category to `x` or `y`, or, if what you meant was the order of a color split, "
        "declare the column's levels in the table: a factor in R, `ordered()` in Python, Julia and JavaScript."}},
      {"by numbers", request(R"("order": {"field": "v"}, "layers": [)" + on("g", "b") + "]"), {}, false},
      {"by the axis itself", request(R"("order": {"field": "g"}, "layers": [)" + on("g", "b") + "]"), {}, false},
      {"by text, naming the categorical y",
       request(R"("order": {"field": "h"}, "layers": [)" + on("a", "g") + "]"),
       {"kiv: `order(h)` sorts the categories of `g` by the values in `h`, and `h` holds text, which has no values "
        "to sort by. Order by a column of numbers, such as a rank or a total, or declare the order of `g`'s own "
        "categories and write `order(g)`."}},
      {"by a column the table lacks", request(R"("order": {"field": "zz"}, "layers": [)" + on("g", "b") + "]"),
       {"kiv: `order(zz)` sorts the categories of `g` by the values in `zz`, and this table has no `zz` column. Name "
        "a column of numbers from the table, or write `order(g)` to sort the axis by its own categories."}},
  });
}

// A packing has areas and no axes, so the cases go through settings that would need an axis, a
// position or a positive measure. Where a case is compared loosely, other checks speak about the
// same layers too.
TEST(PlotChecksCli, Nest) {
  // A layer that is complete for a packing: the count supplies the size of a region and color
  // tells the regions apart, so no y is needed. Cases built on it isolate the theme settings.
  const std::string counted =
      R"({"mark": "bar", "transforms": ["count"], "encodings": {"color": {"field": "g"}}})";
  // Continues three different sentences after their comma, so it has to begin with a space and a
  // small letter.
  const std::string no_axes = " and a `nest()` plot has no axes — its two directions carry no variable and can be "
                              "reordered without changing what the plot says. Drop it; the packing is drawn the same "
                              "without it.";
  // The preset bw passes although it brings a frame with it, whereas a frame written out in the
  // theme is refused, so the check looks at what the request states. The theme findings come as
  // grid, tick_angle, frame, not in the order written. In the last case the repel and nudge of the
  // second layer are reported ahead of the first layer's log scale. There neg holds -1, 2, 3, so
  // one negative value is enough for the area finding, and limits [null, 5] shows that a range
  // with one open end counts as limits.
  run_table({
      {"points without positions, and axis labels",
       request(R"("coord": "nest", "x_axis": {"label": "X"}, "layers": [{"mark": "point",
                  "encodings": {"color": {"field": "g"}}}])"),
       {"kiv: `point` needs `y()` but none is set. Add `y(<column>)` — a point cannot be drawn without it.",
        "kiv: `x_label()` names an axis, and a `nest()` plot has none — its two directions carry no variable and "
        "can be reordered without changing what the plot says. Use `title()` for the plot's own name, and the color "
        "legend to say what the regions are.",
        "kiv: `point` is placed by a position, and a packing has none to give it — its two directions are not axes, "
        "and two neighboring regions are not near each other in the data (Quellmor §13.3.4.1). Drop `nest()` to "
        "draw `point` flat, or use `bar` or `text`.",
        "kiv: a `nest()` plot packs each row's measure into an area, and this one has no measure — nothing says how "
        "big a region should be. Give it a value to size the regions by (`y(revenue)`), or count the rows "
        "(`bar * count + color(region)`)."},
       true, true},
      {"a preset's frame is not written", request(R"("coord": "nest", "theme": {"preset": "bw"}, "layers": [)" +
                                                  counted + "]"),
       {}, false},
      {"theme settings that draw axes",
       request(R"("coord": "nest", "theme": {"frame": "full", "grid": "none", "tick_angle": 45},
                  "layers": [)" + counted + "]"),
       {"kiv: `theme(grid = )` draws lines across the panel at an axis's ticks," + no_axes,
        "kiv: `theme(tick_angle = )` turns an axis's tick labels," + no_axes,
        "kiv: `theme(frame = )` draws the lines that bound the panel," + no_axes}},
      {"a summary beside rows, a log scale, ticks, limits, negative areas, repel and nudge",
       request(R"("coord": "nest", "layers": [{"mark": "bar", "transforms": ["sum"], "encodings":
                  {"y": {"field": "neg", "scale": "log", "tick_count": 3, "limits": [null, 5]},
                  "color": {"field": "g"}}}, {"mark": "text", "style": {"nudge": "up"}, "transforms": ["repel"],
                  "encodings": {"y": {"field": "b"}, "label": {"field": "g"}}}])"),
       {"kiv: `repel` moves labels that overlap one another, and in a `nest()` plot none can — a name is drawn only "
        "where it fits inside its own region, and the regions do not overlap. The names that are missing are the "
        "ones too wide for the region they name, which repel cannot fix by moving them: a name outside its own "
        "rectangle no longer says which region it belongs to. The plot already reports how many were left out. A "
        "larger plot (`theme(width =, height =)`), a smaller `style(size = )` or fewer categories fits more of them "
        "in.",
        "kiv: `style(nudge = )` moves a label off the point it would cover, and a `nest()` label covers no point — "
        "it sits at the center of its own region, which is the only place that says which region it names. Drop "
        "it. To fit more names in, make the plot larger (`theme(width =, height =)`) or the text smaller "
        "(`style(size = )`).",
        "kiv: `y(scale = \"log\")` with `nest()` — a packed region's size is its **share of the total**, which is "
        "arithmetic on the values themselves, so a log scale would change nothing about the picture. Drop the "
        "scale, or drop `nest()` to read the values against a log axis.",
        "kiv: in a `nest()` plot every layer packs its own rows, and here `bar * sum` packs one region per group "
        "while `text` packs every row of its table, so the two lay out different regions over the same rectangle "
        "and the `text` pieces land in regions of the other packing. Summarize the table in the host language "
        "first and draw both layers from it without `sum`, so both pack one row per region.",
        "kiv: `y(neg, tick_count = 3)` asks for ticks along an axis, and a `nest()` plot has no axes — its regions "
        "are read by their areas, not against a scale. Drop `tick_count`.",
        "kiv: `y(neg, limits = …)` states the domain of an axis, and under `bar * sum` in a `nest()` there is none "
        "to bound — each region's size is its group's sum as a share of the whole. Drop `limits`, or leave rows out "
        "of the table before `data()`.",
        "kiv: `neg` has negative values, and a `nest()` plot turns a measure into an **area**, which cannot be "
        "negative. Flat, a bar below the baseline reads as a loss; a region has no direction to run in. Filter or "
        "offset the column, or draw it flat where the sign is readable."},
       true, true},
  });
}

// Checks on a network depend on a layout being there. Without one there are no positions, and
// further remarks about labels or brushes would distract from the one thing that has to be added
// first.
TEST(PlotChecksCli, Network) {
  // The first request also carries an axis label and a brush, both of which are reported in the
  // second case, but the exact comparison demands the layout finding alone. In the second case the
  // tilt turns the network into its cube form, which is what makes the text layer undrawable;
  // lenient mode must still produce a picture. The label reads `name`, which is no column of
  // kTable, and no line about that is expected.
  run_table({
      {"nothing laid out: only that, whatever else is written",
       request(R"("coord": {"network": {}}, "x_axis": {"label": "X"}, "brush": [{"field": "a"}],
                  "layers": [)" + points() + "]"),
       {"kiv: `network()` draws what a `layout` places, and nothing here carries one. Compose the syllable: "
        "`edge * layout(from, to) + network()`, with `point * layout(...)` for the nodes and "
        "`text * layout(...) + label(name)` for their names."}},
      {"names in the network's cube, an axis label and a brush",
       request(R"("coord": {"network": {"tilt": 20}}, "y_axis": {"label": "Y"}, "brush": [{"field": "g"}],
                  "layers": [{"mark": "edge", "transforms": ["layout"], "layout": {"from": "g", "to": "h"}},
                  {"mark": "text", "transforms": ["layout"], "layout": {"from": "g", "to": "h"},
                  "encodings": {"label": {"field": "name"}}}])"),
       {"kiv: names in the network's cube are valid grammar, but this engine does not draw them. Drop the `text` "
        "layer, or drop the viewing angle and label the flat form.",
        "kiv: `y_label()` names an axis, and a network has none — its positions are the layout's, and a name under "
        "them would be read as a promise that the direction measures something. Remove it; `title()` still names "
        "the plot.",
        "kiv: `brush()` selects by a range of the data's own axes, and a network's positions are the layout's — a "
        "rectangle over them names nothing a reader can mean. Select by a column instead, upstream, and color what "
        "you selected."}},
  });
}

// Theme settings are checked in a fixed sequence, so the expected lines follow that sequence even
// where the request is written in another. One bad setting does not end the checks, which lets a
// single request exercise many of them.
TEST(PlotChecksCli, Theme) {
  // Follows directly after the quoted setting, so it starts with a space. It is shared by the
  // sizes 3.9 and 0, which lie just below the smallest size and far below it.
  const std::string font_tail =
      " is not a type size — it is how many pixels a tick label is, not a multiplier, so it must be at least 4. The "
      "default is 11, and the axis names and the title are derived from it, so one number sets the whole plot's "
      "text.";
  // The first case writes font_size before grid and expects grid first. Limits are tested from
  // both sides: width 39.5 is refused and height 40 is not, font size 3.9 fails and 4 passes, tick
  // angle 95 fails and -90 passes. Preset names are matched with their case, so "Minimal" is
  // refused, while the background accepts "Transparent" with a capital. The last request needs the
  // raw string delimiter j, because the hsl colour contains a closing parenthesis followed by a
  // quote, which would end an ordinary raw string there.
  run_table({
      {"grid before font size", request(R"("theme": {"font_size": 3.9, "grid": "xy"}, "layers": [)" + points() + "]"),
       {"kiv: `theme(grid = \"xy\")` is not a gridline setting. kiv has `both`, `x`, `y`, or `none` — named by the "
        "*axis* whose ticks they mark, so `\"x\"` keeps the lines that run up from the x axis and drops the rest.",
        "kiv: `theme(font_size = 3.9)`" + font_tail}},
      {"every word, colour and number in table order, then the size",
       request(R"("theme": {"preset": "Minimal", "axis_label": "top", "frame": "box", "strip": "nope",
                  "strip_text": "grey50x", "background": "notacolor", "ratio": -1, "tick_angle": 95,
                  "font_size": 0, "width": 39.5, "height": 40}, "layers": [)" + points() + "]"),
       {"kiv: `theme(\"Minimal\")` is not a theme. kiv has `kiv`, `minimal`, or `bw`. A theme is a named preset you "
        "can then adjust — `theme(\"minimal\", ratio = 1)`.",
        "kiv: `theme(axis_label = \"top\")` is not a place for an axis's name. kiv has `end` or `beside` — `\"end\"` "
        "puts each name at its axis's far end, horizontal, and `\"beside\"` centers it along the axis, turning the y "
        "name through 90 degrees.",
        "kiv: `theme(frame = \"box\")` is not a way to bound a panel. kiv has `full`, `axes`, or `none` — `\"full\"` "
        "closes the axis lines into a rectangle, which is the look a journal usually asks for and what "
        "`theme(\"bw\")` sets.",
        "kiv: `theme(strip = \"nope\")` is not a color. kiv takes CSS color names, hex, and the functional forms. "
        "The strip is the band above a panel naming the level it holds — `theme(\"bw\")` sets it white, which is "
        "what a printed figure usually wants.",
        "kiv: `theme(strip_text = \"grey50x\")` is not a color. kiv takes CSS color names, hex, and the functional "
        "forms. It is the ink of the strip's label; leave it out and kiv picks the one that reads on the band, so "
        "`theme(strip = \"black\")` already gives white type.",
        "kiv: `theme(background = \"notacolor\")` is not a color. kiv takes CSS color names, hex, and the "
        "functional forms — and `\"transparent\"`, which is what a figure destined for a journal's own page usually "
        "wants.",
        "kiv: `theme(ratio = -1)` is not a shape a panel can have — it is the panel's width divided by its height, "
        "so it must be a positive number. `ratio = 1` is a square.",
        "kiv: `theme(tick_angle = 95)` is not an angle a tick label can be read at — it turns the x labels between "
        "-90 and 90 degrees. Names that do not fit side by side are turned without it, so state an angle only to "
        "choose one, such as `tick_angle = 45`.",
        "kiv: `theme(font_size = 0)`" + font_tail,
        "kiv: `theme(width = 39.5)` is not a size — it is how many pixels the plot asks for, so it must be at least "
        "40. On its own it sizes the image; composed onto a page it sizes the cell, which is how a marginal plot "
        "says it is thin."},
       true, true},
      {"the edges pass",
       request(R"j("theme": {"preset": "minimal", "grid": "none", "axis_label": "beside", "frame": "axes",
                  "strip": "#ffff", "strip_text": "hsl(1, 2%, 3%)", "background": "Transparent", "ratio": 0.5,
                  "tick_angle": -90, "font_size": 4}, "layers": [)j" + points() + "]"),
       {}, false},
  });
}

}  // namespace plot_checks_cli_test
