// End to end: the meter over a whole request. A request whose work runs
// past its allowance ends with exit code 1, one line on standard error and
// nothing on standard output; figures that cost little still draw, however
// many layers, cells or frames they hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "render/plan/layer_table.h"
#include "values/num.h"
#include "run_cli.h"

namespace meter_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::meter_count;
using kiv_cli::testing::run_strict;
using Lines = std::vector<std::string>;

std::string repeated(int n, const std::string& each, const std::string& between = ",") {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? between : "") + each;
  return out;
}

// A column of `n` numbers: i modulo `mod`.
std::string counted(int n, int mod) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string(i % mod);
  return out + "]";
}

const std::string kPoint = R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}})";

// `layers` copies of `layer` over table "t" of column a: 0 .. rows - 1.
std::string layered(int layers, const std::string& layer, int rows) {
  return R"({"spec": {"data": "t", "layers": [)" + repeated(layers, layer) + R"(]}, "data": {"t": {"floats": {"a": )" +
         counted(rows, rows) + "}}}}";
}

// A page of `cells` copies of `cell`, in rows of 20 beside one another.
std::string paged(int cells, const std::string& cell) {
  std::string rows;
  for (int done = 0; done < cells; done += 20)
    rows += (done ? "," : "") + std::string(R"({"arrange": "beside", "cells": [)") +
            repeated(std::min(20, cells - done), cell) + "]}";
  return R"({"arrange": "below", "cells": [)" + rows + "]}";
}

const std::string kSmallCell =
    R"({"data": "t", "theme": {"width": 200, "height": 150}, "layers": [{"mark": "point",
        "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}}]})";

// A network of `nodes` nodes in a chain, laid out by every cell of a page.
std::string laid_out_page(int cells, int nodes) {
  std::string from = "[", to = "[";
  for (int i = 1; i < nodes; ++i) {
    from += (i > 1 ? "," : "") + ("\"n" + std::to_string(i - 1) + "\"");
    to += (i > 1 ? "," : "") + ("\"n" + std::to_string(i) + "\"");
  }
  const std::string cell = R"({"data": "g", "theme": {"width": 200, "height": 150}, "coord": {"network": {}},
      "layers": [{"mark": "point", "transforms": ["layout"], "layout": {"from": "f", "to": "t"}}]})";
  return R"({"spec": )" + paged(cells, cell) + R"(, "data": {"g": {"strings": {"f": )" + from + "], \"t\": " + to +
         "]}}}}";
}

// `layers` point layers played over `rows` rows of `levels` levels.
std::string played(int layers, int rows, int levels) {
  const std::string layer =
      R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "a"}, "play": {"field": "f"}}})";
  return R"({"spec": {"data": "t", "layers": [)" + repeated(layers, layer) +
         R"(]}, "data": {"t": {"floats": {"a": )" + counted(rows, 97) + R"(, "f": )" + counted(rows, levels) + "}}}}";
}

// Boxes of one row each over `n` categories.
std::string boxes(int n) {
  std::string names = "[";
  for (int i = 0; i < n; ++i) names += (i ? ",\"k" : "\"k") + std::to_string(i) + "\"";
  return R"({"spec": {"data": "t", "layers": [{"mark": "box", "transforms": ["box"],
      "encodings": {"x": {"field": "c"}, "y": {"field": "a"}}}]}, "data": {"t": {"floats": {"a": )" +
         counted(n, 89) + R"(}, "strings": {"c": )" + names + "]}}}}";
}

// A page of 380 cells, each a flow (or a partition) over one table of
// `rows` rows through `stages` text columns s0 ..: the first stage holds
// `first` distinct values (the row's number modulo it), every other one a
// single value.
std::string hierarchy_page(const std::string& transform, int rows, int stages, int first) {
  std::string names = "[", columns;
  for (int s = 0; s < stages; ++s) {
    names += (s ? ",\"s" : "\"s") + std::to_string(s) + "\"";
    std::string values = "[";
    for (int r = 0; r < rows; ++r)
      values += (r ? ",\"v" : "\"v") + std::to_string(s == 0 ? r % first : 0) + "\"";
    columns += (s ? ", \"s" : "\"s") + std::to_string(s) + "\": " + values + "]";
  }
  names += "]";
  const std::string cell =
      transform == "flow"
          ? R"({"data": "t", "theme": {"width": 200, "height": 150}, "layers": [{"mark": "ribbon",
              "transforms": ["flow"], "flow": {"stages": )" + names + R"(}, "encodings": {"y": {"field": "v"}}}]})"
          : R"({"data": "t", "theme": {"width": 200, "height": 150}, "layers": [{"mark": "zone",
              "transforms": ["partition"], "partition": {"levels": )" + names +
                R"(}, "encodings": {"x": {"field": "v"}}}]})";
  return R"({"spec": )" + paged(380, cell) + R"(, "data": {"t": {"floats": {"v": )" + counted(rows, 7) +
         R"(}, "strings": {)" + columns + "}}}}";
}

TEST(Meter, CheapFiguresOfManyLayersCellsAndFramesStillDraw) {
  struct Case {
    std::string what;
    std::string input;
  };
  const Case cases[] = {
      {"a thousand play frames of one point each", played(1, 1000, 1000)},
      {"a thousand layers of 100 points", layered(1000, kPoint, 100)},
      {"a thousand layers of 1,000 bins over two rows",
       layered(1000, R"({"mark": "bar", "transforms": ["bin"], "bin": {"bins": 1000},
                         "encodings": {"x": {"field": "a"}}})", 2)},
      {"a page of 380 cells of 100 points", R"({"spec": )" + paged(380, kSmallCell) +
                                                R"(, "data": {"t": {"floats": {"a": )" + counted(100, 100) + "}}}}"},
      {"a page of two cells laying out 1,000 nodes", laid_out_page(2, 1000)},
      // As many rows through as many stages as above, but only two paths:
      // the bands and nodes drawn, not the rows read, are counted.
      {"a page of flows of 100 rows in two bands", hierarchy_page("flow", 100, 30, 2)},
      {"a page of partitions of 100 rows in two branches", hierarchy_page("partition", 100, 30, 2)},
  };
  for (const Case& c : cases) {
    const CliRun r = run_strict({}, c.input);
    EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.err.substr(0, 400);
    EXPECT_TRUE(r.out.starts_with("<svg ")) << c.what;
  }
}

// A column of `n` numbers spread over 0 .. 1000 without pattern (a
// multiplicative walk modulo a prime), seeded by `step`.
std::string scattered(int n, long long step) {
  std::string out = "[";
  for (long long i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string((i * step) % 10007 / 10.0);
  return out + "]";
}

// `n` texts: `stem` and the row's number modulo `mod`.
std::string named(int n, const std::string& stem, int mod) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? ",\"" : "\"") + stem + std::to_string(i % mod) + "\"";
  return out + "]";
}

// `layers` smooth_band layers over `rows` rows of x and y, coloured into
// `groups` groups.
std::string banded(int layers, int rows, int groups) {
  const std::string layer = R"({"mark": "ribbon", "transforms": ["smooth_band"], "encodings": {"x": {"field": "x"},
      "y": {"field": "y"}, "color": {"field": "g"}}})";
  return R"({"spec": {"data": "t", "layers": [)" + repeated(layers, layer) + R"(]}, "data": {"t": {"floats": {"x": )" +
         scattered(rows, 7919) + R"(, "y": )" + scattered(rows, 104729) + R"(}, "strings": {"g": )" +
         named(rows, "g", groups) + "}}}}";
}

// The `labels` labels of one table spread over a plot of 800 x 600, or
// over each of a page of `cells` plots of 400 x 300.
std::string repelled(int cells, int labels) {
  const std::string layers = R"("layers": [{"mark": "text", "transforms": ["repel"],
      "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "label": {"field": "l"}}}]})";
  const std::string spec = cells > 1 ? paged(cells, R"({"data": "t", "theme": {"width": 400, "height": 300}, )" + layers)
                                     : R"({"data": "t", )" + layers;
  return R"({"spec": )" + spec + R"(, "data": {"t": {"floats": {"x": )" +
         scattered(labels, 7919) + R"(, "y": )" + scattered(labels, 104729) + R"(}, "strings": {"l": )" +
         named(labels, "w", labels) + "}}}}";
}

// A tree of `nodes` nodes, each joined to one before it, laid out once.
std::string tree_network(int nodes) {
  std::string from = "[", to = "[";
  for (long long i = 1; i < nodes; ++i) {
    from += (i > 1 ? ",\"n" : "\"n") + std::to_string(i * 7919 % i) + "\"";
    to += (i > 1 ? ",\"n" : "\"n") + std::to_string(i) + "\"";
  }
  return R"({"spec": {"data": "g", "coord": {"network": {}}, "layers": [{"mark": "point", "transforms": ["layout"],
      "layout": {"from": "f", "to": "t"}}]}, "data": {"g": {"strings": {"f": )" + from + "], \"t\": " + to + "]}}}}";
}

void expect_refused(const std::string& what, const CliRun& r) {
  EXPECT_EQ(r.exit_code, 1) << what << "\n" << r.err.substr(0, 400);
  EXPECT_EQ(r.out, "") << what;
  const Lines lines = r.err_lines();
  ASSERT_EQ(lines.size(), 1u) << what << "\n" << r.err.substr(0, 400);
  EXPECT_TRUE(lines[0].starts_with("kiv: this request asks for more work than its data allows")) << what;
}

// Work that grows faster than rows is counted where it is done, so the
// layers, groups, panels and cells that multiply it are bounded together:
// each curve of these layers weighs 50,000 rows at 37,500 rows apiece, and
// the request is refused once the first is drawn, not after all twenty.
TEST(Meter, TwentySmoothBandLayersOverFiftyThousandRowsAreRefused) {
  expect_refused("20 smooth_band layers over 50,000 rows", run_strict({}, banded(20, 50000, 1)));
}

// Each cell's placement of 20,000 crowded labels stops at its own bound on
// the pairs it weighs; the meter counts them over the cells.
TEST(Meter, TwentyThousandRepelledLabelsInTwentyPageCellsAreRefused) {
  expect_refused("20,000 repelled labels in 20 page cells", run_strict({}, repelled(20, 20000)));
}

TEST(Meter, HonestFiguresOfSuperlinearWorkDraw) {
  struct Case {
    std::string what;
    std::string input;
  };
  const Case cases[] = {
      {"5,000 repelled labels", repelled(1, 5000)},
      {"20,000 crowded repelled labels in one plot", repelled(1, 20000)},
      {"a 3,000-node network", tree_network(3000)},
      {"20 smooth_band groups of 5,000 rows", banded(1, 100000, 20)},
  };
  // The documents go to a file: checking thousands of texts with librsvg
  // would take longer than drawing them.
  const std::string path = kiv_cli::testing::temp_path("meter-honest.svg");
  for (const Case& c : cases) {
    std::ofstream{path};  // the standard output the run writes over, empty
    const CliRun r = kiv_cli::testing::run_cli({{}, c.input, {}, {"KIV_STRICT"}, ""}, path);
    EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.err.substr(0, 400);
    EXPECT_TRUE(kiv_cli::testing::read_file(path).starts_with("<svg ")) << c.what;
  }
  std::remove(path.c_str());
}

// Grids, cuts and regions of honest sizes cost little and draw: a heat map
// of 1,000 x 1,000 bins, a histogram of 100,000 bins, a region of 1,000
// vertices weighing the points of 60 facet panels, and a still layer beside
// 300 play frames (worked out once, not once a frame).
TEST(Meter, HonestGridsCutsAndRegionsStillDraw) {
  std::string ring = "[";
  for (int k = 0; k < 1000; ++k) {
    const double a = 6.283185307179586 * k / 1000;
    ring += (k ? "," : "") + ("[" + std::to_string(50 + 40 * std::cos(a)) + "," +
                              std::to_string(50 + 40 * std::sin(a)) + "]");
  }
  ring += "]";
  std::string panels = "[";
  for (int i = 0; i < 6000; ++i) panels += (i ? ",\"p" : "\"p") + std::to_string(i % 60) + "\"";
  panels += "]";
  struct Case {
    std::string what;
    std::string input;
  };
  const Case cases[] = {
      {"a heat map of 1,000 x 1,000 bins",
       layered(1, R"({"mark": "zone", "transforms": ["bin"], "bin": {"bins": 1000},
                      "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}})",
               2000)},
      {"a histogram of 100,000 bins",
       layered(1, R"({"mark": "bar", "transforms": ["bin"], "bin": {"bins": 100000},
                      "encodings": {"x": {"field": "a"}}})",
               2000)},
      {"a region of 1,000 vertices over 60 facet panels",
       R"({"spec": {"data": "t", "facet": {"col": "p", "wrap": 10}, "theme": {"width": 3000, "height": 2000},
           "region": {"x": "a", "y": "a", "path": )" +
           ring + R"(}, "layers": [{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}}]},
           "data": {"t": {"floats": {"a": )" +
           counted(6000, 100) + R"(}, "strings": {"p": )" + panels + "}}}}"},
      {"a still layer beside 300 play frames",
       R"({"spec": {"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}},
           {"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "a"}, "play": {"field": "f"}}}]},
           "data": {"t": {"floats": {"a": )" +
           counted(30000, 997) + R"(, "f": )" + counted(30000, 300) + "}}}}"},
  };
  for (const Case& c : cases) {
    const CliRun r = run_strict({}, c.input);
    EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.err.substr(0, 400);
    EXPECT_TRUE(r.out.starts_with("<svg ")) << c.what;
  }
}

// One of the figures whose grids went uncounted: 100 contour levels over
// 2,000 groups of three rows. Each group's estimate is marched once per
// level; drawn, it took half a minute and 2.9 GB. The grids are charged as
// they are made, so the request is refused with one line, nothing on
// standard output.
TEST(Meter, ContourLevelsOverManyGroupsAreChargedAndRefused) {
  const int groups = 2000;
  std::string xs = "[", ys = "[", gs = "[";
  for (int i = 0; i < 3 * groups; ++i) {
    xs += (i ? "," : "") + std::to_string(i % 3) + "." + std::to_string(i / 3 % 7);
    ys += (i ? "," : "") + std::to_string(i * 7 % 5);
    gs += (i ? ",\"g" : "\"g") + std::to_string(i / 3) + "\"";
  }
  const std::string input = R"({"spec": {"data": "t", "layers": [{"mark": "path", "transforms": ["density"],
      "density": {"levels": 100}, "encodings": {"x": {"field": "x"}, "y": {"field": "y"},
      "group": {"field": "g"}}}]}, "data": {"t": {"floats": {"x": )" +
                            xs + "], \"y\": " + ys + R"(]}, "strings": {"g": )" + gs + "]}}}}";
  const CliRun r = run_strict({}, input);
  EXPECT_EQ(r.exit_code, 1) << r.err.substr(0, 400);
  const Lines lines = r.err_lines();
  ASSERT_EQ(lines.size(), 1u) << r.err.substr(0, 400);
  EXPECT_TRUE(lines[0].starts_with("kiv: this request asks for more work than its data allows")) << lines[0];
  EXPECT_TRUE(r.out.empty());
}


// Each row a mark's writer is handed is charged once, whatever the mark
// writes for it (a point's element, a line's vertex): a table cut into
// facet panels is drawn row by row across them, and each layer draws its own.
TEST(Meter, ChargesEachRowHandedToAMarkOnce) {
  std::string f;
  for (int i = 0; i < 40; ++i) f += std::string(i ? "," : "") + "\"f" + std::to_string(i % 4) + "\"";
  const std::string line = R"({"mark": "line", "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}})";
  const std::string input = R"({"spec": {"data": "t", "facet": {"col": "f"}, "layers": [)" + kPoint + "," + line +
                            R"(]}, "data": {"t": {"floats": {"a": )" + counted(40, 40) + R"(}, "strings": {"f": [)" +
                            f + "]}}}}";
  const CliRun r = kiv_cli::testing::run_cli(
      {.args = {}, .stdin_text = input, .env = {"KIV_METER_REPORT=1"}, .unset = {"KIV_STRICT"}, .cwd = {}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err_lines().back().find(" RowsDrawn=80 "), std::string::npos) << r.err;
}

// KIV_METER_REPORT=1 adds one last line of the meter's counts, whether the
// request is drawn or refused; without it nothing is added. The bytes it
// counts are the document's.
TEST(Meter, ReportsItsCountsOnOneLastLineWhenAsked) {
  const std::string drawn = layered(1, kPoint, 10);
  const std::string refused = R"({"spec": {"layers": [{"mark": "point"}]}})";
  const auto reported = [](const std::string& input, std::vector<std::string> env) {
    return kiv_cli::testing::run_cli(
        {.args = {}, .stdin_text = input, .env = std::move(env), .unset = {"KIV_STRICT"}, .cwd = {}});
  };
  for (const std::string& input : {drawn, refused}) {
    const CliRun plain = reported(input, {});
    for (const std::string& line : plain.err_lines()) EXPECT_FALSE(line.starts_with("kiv-meter:")) << line;
    const CliRun off = reported(input, {"KIV_METER_REPORT=0"});
    EXPECT_EQ(off.err_lines(), plain.err_lines());
  }

  const CliRun r = reported(drawn, {"KIV_METER_REPORT=1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.err_lines().size(), 1u) << r.err;
  const std::string line = r.err_lines().back();
  EXPECT_TRUE(line.starts_with("kiv-meter: allowance=")) << line;
  EXPECT_NE(line.find(" DocumentBytes=" + std::to_string(r.out.size()) + " "), std::string::npos) << line;
  // One layer in one panel: one cut, charged its fixed cost alone.
  EXPECT_NE(line.find(" RowsCut=" + std::to_string(static_cast<int>(kiv::render::plan::kRowsPerCut)) + " "),
            std::string::npos)
      << line;

  // Ten points drawn: ten rows handed to the point's writer.
  EXPECT_NE(line.find(" RowsDrawn=10 "), std::string::npos) << line;

  const CliRun no = reported(refused, {"KIV_METER_REPORT=1"});
  ASSERT_EQ(no.exit_code, 2);
  ASSERT_GE(no.err_lines().size(), 2u);
  EXPECT_EQ(no.err_lines()[no.err_lines().size() - 2], kiv_cli::testing::kRefused);
  EXPECT_TRUE(no.err_lines().back().starts_with("kiv-meter: allowance=")) << no.err;
  EXPECT_NE(no.err_lines().back().find(" spent=0 "), std::string::npos) << no.err;
}

// Each layer drawn in a panel and frame places its rows among the names of
// the panel's categorical axes, reading them again: 2 panels x 3 frames of
// one layer on an x axis of 5 names read 30 names (a numeric y reads none).
TEST(Meter, EachDrawnLayerCountsTheNamesOfItsCategoricalAxes) {
  std::string c, v, f, p;
  for (int i = 0; i < 30; ++i) {
    c += std::string(i ? "," : "") + "\"" + static_cast<char>('a' + i % 5) + "\"";
    v += (i ? "," : "") + std::to_string(i);
    f += std::string(i ? "," : "") + "\"f" + std::to_string(i % 2) + "\"";
    p += (i ? "," : "") + std::to_string(i / 2 % 3);
  }
  const std::string input =
      R"({"spec": {"data": "t", "facet": {"col": "f"}, "layers": [{"mark": "point", "encodings": {"x": {"field": "c"},
    "y": {"field": "v"}, "play": {"field": "p"}}}]}, "data": {"t": {"floats": {"v": [)" + v + "], \"p\": [" + p +
      "]}, \"strings\": {\"c\": [" + c + "], \"f\": [" + f + "]}}}}";
  const CliRun r = kiv_cli::testing::run_cli(
      {.args = {}, .stdin_text = input, .env = {"KIV_METER_REPORT=1"}, .unset = {"KIV_STRICT"}, .cwd = {}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err_lines().back().find(" SlotsRead=30 "), std::string::npos) << r.err;
}

// Line layers over one table's rows and x sort them once: the layers after
// the first take the kept order, each charged the rows it checks. Twenty
// rows out of x order, three line layers and an area: one sort of twenty
// rows (before, four).
TEST(Meter, LineLayersOverOneTableSortTheirRowsOnce) {
  std::string x, y;
  for (int i = 0; i < 20; ++i) {
    x += (i ? "," : "") + std::to_string((i * 7) % 20);
    y += (i ? "," : "") + std::to_string(i % 3);
  }
  const std::string line = R"({"mark": "line", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}})";
  const std::string area = R"({"mark": "area", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}})";
  const std::string input = R"({"spec": {"data": "t", "layers": [)" + line + "," + line + "," + area + "," + line +
                            R"(]}, "data": {"t": {"floats": {"x": [)" + x + "], \"y\": [" + y + "]}}}}";
  const CliRun r = kiv_cli::testing::run_cli(
      {.args = {}, .stdin_text = input, .env = {"KIV_METER_REPORT=1"}, .unset = {"KIV_STRICT"}, .cwd = {}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string counts = r.err_lines().back();
  const std::string one_sort = " SortSteps=" + kiv::num::shortest(20 * std::log2(20.0)) + " ";
  EXPECT_NE(counts.find(one_sort), std::string::npos) << counts;
}

// A plot whose furniture leaves its panels no room is refused in strict
// mode as soon as its layout is known: the same findings, in the same order,
// and not one mark written or one row handed to a mark's writer (on a page,
// by the cells after it either). Marks that can add findings of their own (a
// swarm's) are still written first, so that the findings stay the same.
TEST(Meter, NoRoomIsRefusedBeforeAnyMarkIsWritten) {
  std::string a, c, f, p;
  for (int i = 0; i < 60; ++i) {
    a += std::string(i ? "," : "") + std::to_string(i % 13);
    c += std::string(i ? "," : "") + "\"c" + std::to_string(i % 3) + "\"";
    f += std::string(i ? "," : "") + "\"f" + std::to_string(i % 20) + "\"";
    p += std::string(i ? "," : "") + std::to_string(i % 2);
  }
  const std::string data = R"(, "data": {"t": {"floats": {"a": [)" + a + "], \"p\": [" + p +
                           "]}, \"strings\": {\"c\": [" + c + "], \"f\": [" + f + "]}}}}";
  const auto plot = [&](const std::string& rest) { return R"({"spec": {"data": "t", )" + rest + "}" + data; };
  const std::string xy = R"("x": {"field": "a"}, "y": {"field": "a"})";
  struct Case {
    std::string what;
    std::string input;
    std::vector<std::string> args;
    Lines findings;  // before the refusal's own line
    bool marks_written = false;
  };
  const std::string tall =
      "kiv: the plot is 50 px tall, and what is drawn around its panel, the axes' numbers and names and any title, "
      "takes all of that: the panel would be -9 px tall, with no room to draw in. Give the plot more height, "
      "`theme(height = )`, or take something from around its panel.";
  const std::string legend =
      "kiv: the `C` legend needs 97.36px of height and there is room for 24, so it was left out rather "
      "than drawn over the edge of the plot. Give the plot more room with `theme(height = )` — on a "
      "composed page that is a share of the page, so the other plots have to give some up.";
  const std::string swarm =
      "kiv: `point * dodge` has no room to set 13 of 60 points clear of the others in `c0`, `c1` and 1 "
      "more: the swarm there is wider than its slot, and a point moved any further would sit in the next "
      "category's. They are drawn against the edge of their own slot, over their neighbors, so every point "
      "is still on the plot. A larger plot (`theme(width =, height =)`) or a smaller `style(size = )` "
      "gives each point room. With this many rows, `ribbon * density` draws each category's distribution "
      "as a violin instead.";
  // A page whose first cell has no room: the cells after it add their
  // findings, and no cell writes a mark.
  const std::string page =
      R"({"spec": {"arrange": "beside", "theme": {"width": 300, "height": 200}, "cells": [)"
      R"({"data": "t", "facet": {"col": "f"}, "layers": [{"mark": "line", "encodings": {)" + xy + "}}]}," +
      R"({"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "c"}, "y": {"field": "a"}}}]},)"
      R"({"data": "t", "layers": [{"mark": "point", "encodings": {"x": {"field": "p", "limits": [0, 0.5]},)"
      R"( "y": {"field": "a"}}}]}]})" + data;
  const std::vector<Case> cases = {
      {.what = "one panel too low",
       .input = plot(R"("theme": {"height": 50}, "layers": [{"mark": "point", "encodings": {)" + xy + "}}]"),
       .args = {},
       .findings = {tall}},
      {.what = "twenty facet panels too narrow",
       .input = plot(R"("facet": {"col": "f"}, "theme": {"width": 120}, "layers": [{"mark": "line", "encodings": {)" +
                     xy + "}}]"),
       .args = {},
       .findings = {"kiv: the plot is 120 px wide, and what is drawn around its panels, the axes' numbers and "
                    "names and any title, takes all of that: a panel would be -5 px wide, with no room to draw in. "
                    "Give the plot more width, `theme(width = )`, or take something from around its panels."}},
      {.what = "a legend that does not fit, then no room",
       .input = plot(R"("theme": {"height": 50}, "layers": [{"mark": "point", "encodings": {)" + xy +
                     R"(, "color": {"field": "c"}}}])"),
       .args = {},
       .findings = {legend, tall}},
      {.what = "a GIF's frames with no room",
       .input = plot(R"("theme": {"height": 50}, "layers": [{"mark": "point", "encodings": {)" + xy +
                     R"(, "play": {"field": "p"}}}])"),
       .args = {"--gif", kiv_cli::testing::temp_path("noroom.gif")},
       // The play band below takes 20 px more.
       .findings = {"kiv: the plot is 50 px tall, and what is drawn around its panel, the axes' numbers and names and "
                    "any title, takes all of that: the panel would be -29 px tall, with no room to draw in. Give the "
                    "plot more height, `theme(height = )`, or take something from around its panel."}},
      {.what = "labels standing at their points",
       .input = plot(R"("theme": {"height": 50}, "layers": [{"mark": "text", "encodings": {)" + xy +
                     R"(, "label": {"field": "c"}}}])"),
       .args = {},
       .findings = {tall}},
      {.what = "a page's cell too narrow",
       .input = page,
       .args = {},
       .findings = {"kiv: `x(p, limits = …)` excludes 30 of 60 rows, which fall outside [0, 0.5]. Stating a domain is "
                    "what removes them — widen the limits if they should be drawn.",
                    "kiv: the plot is 87 px wide, and what is drawn around its panels, the axes' numbers and names and "
                    "any title, takes all of that: a panel would be -7 px wide, with no room to draw in. Give the plot "
                    "more width, `theme(width = )`, or take something from around its panels."}},
      {.what = "a swarm's remark, written first",
       .input = plot(R"("theme": {"height": 50}, "layers": [{"mark": "point", "transforms": ["dodge"], )"
                     R"("encodings": {"x": {"field": "c"}, "y": {"field": "a"}, "color": {"field": "c"}}}])"),
       .args = {},
       .findings = {legend, swarm, tall},
       .marks_written = true},
  };
  for (const Case& c : cases) {
    const CliRun r = kiv_cli::testing::run_cli(
        {.args = c.args, .stdin_text = c.input, .env = {"KIV_METER_REPORT=1"}, .unset = {"KIV_STRICT"}, .cwd = {}});
    EXPECT_EQ(r.exit_code, 2) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    Lines expected = c.findings;
    expected.push_back(kiv_cli::testing::kRefused);
    Lines lines = r.err_lines();
    ASSERT_FALSE(lines.empty()) << c.what;
    lines.pop_back();  // the meter's line
    EXPECT_EQ(lines, expected) << c.what;
    if (c.marks_written) {
      EXPECT_GT(meter_count(r, "RowsDrawn"), 0) << c.what << "\n" << r.err;
    } else {
      EXPECT_EQ(meter_count(r, "DocumentBytes"), 0) << c.what << "\n" << r.err;
      EXPECT_EQ(meter_count(r, "RowsDrawn"), 0) << c.what << "\n" << r.err;
    }
  }
}

// A page cell whose shared x range the page writes into its limits is
// settled again with them; its table's rows were sorted into its facet
// panels the first time, and no limit changes which panel a row is in. Each
// of the two faceted cells sorts its rows once: doubling the rows adds them
// once per cell to the rows cut (before, once per settling, twice per cell).
TEST(Meter, APageCellGivenASharedRangeSortsItsRowsIntoPanelsOnce) {
  const auto page = [](int rows) {
    std::string a, f;
    for (int i = 0; i < rows; ++i) {
      a += (i ? "," : "") + std::to_string(i);
      f += std::string(i ? "," : "") + "\"f" + std::to_string(i % 4) + "\"";
    }
    const std::string cell = R"({"data": "t", "facet": {"col": "f"}, "layers": [{"mark": "point",
        "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}}]})";
    return R"({"spec": {"arrange": "beside", "cells": [)" + cell + "," + cell +
           R"(]}, "data": {"t": {"floats": {"a": [)" + a + "]}, \"strings\": {\"f\": [" + f + "]}}}}";
  };
  const auto rows_cut = [&](int rows) {
    const CliRun r = kiv_cli::testing::run_cli(
        {.args = {}, .stdin_text = page(rows), .env = {"KIV_METER_REPORT=1"}, .unset = {"KIV_STRICT"}, .cwd = {}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return meter_count(r, "RowsCut");
  };
  EXPECT_EQ(rows_cut(800) - rows_cut(400), 2 * 400);
}

}  // namespace meter_cli_test
