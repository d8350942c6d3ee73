// End to end: composed pages whose cells map one column on an axis share its
// categories and range, line up their plot areas and label the shared axis
// once; plots in one column level their edges and their y titles. Every page
// must be well-formed and drawable by librsvg.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "run_cli.h"
#include "svg_check.h"

namespace page_share_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

CliRun draw(const std::string& request, bool strict = true) {
  if (strict) return run_cli(Options{{}, request, {}, {"KIV_STRICT"}, ""});
  return run_cli(Options{{}, request, {"KIV_STRICT=0"}, {}, ""});
}

// The nested documents of a page, in cell order.
std::vector<std::string> cells_of(const std::string& page) {
  std::vector<std::string> out;
  const std::string start = "\n<svg x=\"";
  for (std::size_t at = page.find(start); at != std::string::npos;) {
    const std::size_t next = page.find(start, at + 1);
    out.push_back(page.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  return out;
}

struct Area {
  double x = 0, y = 0, width = 0, height = 0;
};

// The first panel's plot area, from its background rectangle.
Area plot_area(const std::string& cell) {
  static const std::regex rect(R"re(<rect x="([^"]+)" y="([^"]+)" width="([^"]+)" height="([^"]+)" fill="#f5f5f8"/>)re");
  std::smatch m;
  if (!std::regex_search(cell, m, rect)) {
    ADD_FAILURE() << "no plot area in\n" << cell;
    return {};
  }
  return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

// The tick labels of the x axis ("middle") or the y axis ("end"), in order.
std::vector<std::string> tick_labels(const std::string& cell, const std::string& anchor) {
  const std::string head = "font-size=\"11\" fill=\"#3c3c46\" text-anchor=\"" + anchor + "\">\n";
  std::vector<std::string> out;
  const std::size_t from = cell.find(head);
  if (from == std::string::npos) return out;
  const std::string group = cell.substr(from, cell.find("  </g>", from) - from);
  static const std::regex label(R"(>([^<]*)</text>)");
  for (auto it = std::sregex_iterator(group.begin(), group.end(), label); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// Where the rotated y title stands, when there is one.
std::optional<double> y_title_x(const std::string& cell) {
  static const std::regex title(R"(<text transform="rotate\(-90 ([0-9.]+) )");
  std::smatch m;
  if (!std::regex_search(cell, m, title)) return std::nullopt;
  return std::stod(m[1]);
}

// Whether the cell writes `title` as its x-axis title (upright, unlike the
// rotated y title).
bool has_x_title(const std::string& cell, const std::string& title) {
  const std::regex upright("<text x=\"[^\"]+\" y=\"[^\"]+\" font-family=\"system-ui,sans-serif\" font-size=\"13\" "
                           "fill=\"#28283a\" text-anchor=\"middle\">" + title + "</text>");
  return std::regex_search(cell, upright);
}

const std::vector<std::string> kNoLabels;

std::string point_plot(const std::string& table, const std::string& encodings, const std::string& extra = "") {
  return R"({"data": ")" + table + R"(", "layers": [{"mark": "point", "encodings": {)" + encodings + "}}]" + extra +
         "}";
}

std::string page(const std::string& arrange, const std::vector<std::string>& cells, const std::string& data) {
  std::string out = R"({"spec": {"arrange": ")" + arrange + R"(", "cells": [)";
  for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? ", " : "") + cells[i];
  return out + "]}, \"data\": " + data + "}";
}

const std::string kTwoTables =
    R"({"a": {"floats": {"t": [0, 4, 10], "v": [1, 2, 3]}}, "b": {"floats": {"t": [5, 12, 20], "w": [1000, 20000, 300000]}}})";

TEST(PageShareCli, StackedPlotsShareANumericX) {
  // x bound in each layer, or plot-wide for every layer.
  const std::pair<std::string, std::string> forms[] = {
      {point_plot("a", R"("x": {"field": "t"}, "y": {"field": "v"})"),
       point_plot("b", R"("x": {"field": "t"}, "y": {"field": "w"})")},
      {point_plot("a", R"("y": {"field": "v"})", R"(, "channels": {"x": {"field": "t"}})"),
       point_plot("b", R"("y": {"field": "w"})", R"(, "channels": {"x": {"field": "t"}})")},
  };
  for (const auto& [a, b] : forms) {
    const CliRun run = draw(page("below", {a, b}, kTwoTables));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto cells = cells_of(run.out);
    ASSERT_EQ(cells.size(), 2u);
    const Area upper = plot_area(cells[0]), lower = plot_area(cells[1]);
    EXPECT_EQ(upper.x, lower.x);
    EXPECT_EQ(upper.width, lower.width);
    // Only the lower plot labels x, over the union of both ranges.
    EXPECT_EQ(tick_labels(cells[0], "middle"), kNoLabels);
    EXPECT_FALSE(has_x_title(cells[0], "T"));
    EXPECT_EQ(tick_labels(cells[1], "middle"), (std::vector<std::string>{"0", "5", "10", "15", "20"})) << b;
    EXPECT_TRUE(has_x_title(cells[1], "T"));
    // Each keeps its own y axis.
    EXPECT_EQ(tick_labels(cells[0], "end").front(), "1.0");
    EXPECT_EQ(tick_labels(cells[1], "end").back(), "300K");
    // The y titles of the column stand on one line.
    ASSERT_TRUE(y_title_x(cells[0]) && y_title_x(cells[1]));
    EXPECT_EQ(*y_title_x(cells[0]), *y_title_x(cells[1]));
    kiv_cli::testing::expect_valid_svg(run.out, "stacked plots sharing x");
  }
}

TEST(PageShareCli, SideBySidePlotsShareY) {
  const std::string data = R"({"a": {"floats": {"p": [0, 4, 10], "v": [1, 2, 3]}},
                               "b": {"floats": {"q": [5, 12, 20], "v": [10, 20, 30]}}})";
  const CliRun run = draw(page("beside",
                               {point_plot("a", R"("x": {"field": "p"}, "y": {"field": "v"})", R"(, "title": "Left")"),
                                point_plot("b", R"("x": {"field": "q"}, "y": {"field": "v"})")},
                               data));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto cells = cells_of(run.out);
  ASSERT_EQ(cells.size(), 2u);
  const Area left = plot_area(cells[0]), right = plot_area(cells[1]);
  // One vertical extent: the titled plot's top holds for both.
  EXPECT_EQ(left.y, right.y);
  EXPECT_EQ(left.height, right.height);
  EXPECT_GT(left.y, 16.0);
  // Only the left plot labels y; the right one was laid out again without
  // the labels, so its plot area starts at the bare margin.
  EXPECT_EQ(tick_labels(cells[0], "end"), (std::vector<std::string>{"10", "20", "30"}));
  ASSERT_TRUE(y_title_x(cells[0]));
  EXPECT_EQ(tick_labels(cells[1], "end"), kNoLabels);
  EXPECT_FALSE(y_title_x(cells[1]));
  EXPECT_EQ(right.x, 24.0);
  // Both keep their own x axes: side by side they have no common width.
  EXPECT_FALSE(tick_labels(cells[0], "middle").empty());
  EXPECT_FALSE(tick_labels(cells[1], "middle").empty());
  kiv_cli::testing::expect_valid_svg(run.out, "side-by-side plots sharing y");
}

const std::string kDiffer =
    "kiv: composed plots share `g` on x, but their categories differ, so each is drawn against its own slots. Give "
    "both plots the same rows for `g` — or facet by it instead of composing — if they are meant to line up.";

TEST(PageShareCli, CategoriesThatDifferWarnOnceAndKeepTheirOwnOrder) {
  const std::string data = R"({"a": {"floats": {"v": [1, 2]}, "strings": {"g": ["a", "b"]}},
                               "b": {"floats": {"v": [1, 2]}, "strings": {"g": ["b", "a"]}},
                               "c": {"floats": {"v": [1, 2, 3]}, "strings": {"g": ["b", "a", "c"]}}})";
  const std::string xy = R"("x": {"field": "g"}, "y": {"field": "v"})";
  const CliRun run = draw(page("below", {point_plot("a", xy), point_plot("b", xy), point_plot("c", xy)}, data));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err_lines(), std::vector<std::string>{kDiffer});
  const auto cells = cells_of(run.out);
  ASSERT_EQ(cells.size(), 3u);
  // Still one plot-area width, labelled at the bottom in that plot's order.
  EXPECT_EQ(plot_area(cells[0]).x, plot_area(cells[2]).x);
  EXPECT_EQ(plot_area(cells[1]).width, plot_area(cells[2]).width);
  EXPECT_EQ(tick_labels(cells[1], "middle"), kNoLabels);
  EXPECT_EQ(tick_labels(cells[2], "middle"), (std::vector<std::string>{"b", "a", "c"}));

  // Side by side (no common width) each labels its own order.
  const CliRun beside = draw(page("beside", {point_plot("a", xy), point_plot("b", xy)}, data));
  ASSERT_EQ(beside.exit_code, 0) << beside.err;
  EXPECT_EQ(beside.err_lines(), std::vector<std::string>{kDiffer});
  const auto two = cells_of(beside.out);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(tick_labels(two[0], "middle"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(tick_labels(two[1], "middle"), (std::vector<std::string>{"b", "a"}));
  kiv_cli::testing::expect_valid_svg(run.out, "categories differing");
  kiv_cli::testing::expect_valid_svg(beside.out, "categories differing beside");
}

TEST(PageShareCli, AClusterOrderIsShared) {
  // In the tile plot p goes with r and q with s, so clustering orders g as
  // r, p, q, s; the bar plot beside it takes that order.
  const std::string tiles =
      R"({"data": "a", "layers": [{"mark": "zone", "transforms": ["cluster"], "cluster": {"over": "h", "value": "v"},
          "encodings": {"x": {"field": "g"}, "y": {"field": "h"}, "color": {"field": "v"}}}]})";
  const std::string bars = R"({"data": "b", "layers": [{"mark": "bar", "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}}]})";
  const auto data = [](const std::string& bar_rows) {
    return R"({"a": {"floats": {"v": [0, 5, 10, 0, 1, 9, 11, 1]},
                     "strings": {"g": ["p", "p", "q", "q", "r", "r", "s", "s"], "h": ["u", "w", "u", "w", "u", "w", "u", "w"]}},
              "b": )" + bar_rows + "}";
  };
  const CliRun run = draw(page("below", {tiles, bars}, data(R"({"floats": {"n": [1, 2, 3, 4]}, "strings": {"g": ["p", "q", "r", "s"]}})")));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  auto cells = cells_of(run.out);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(tick_labels(cells[1], "middle"), (std::vector<std::string>{"r", "p", "q", "s"}));
  kiv_cli::testing::expect_valid_svg(run.out, "cluster order shared");

  // A bar plot without one of the categories takes no order and is warned.
  const CliRun fewer = draw(page("below", {tiles, bars}, data(R"({"floats": {"n": [1, 2, 3]}, "strings": {"g": ["p", "q", "r"]}})")));
  ASSERT_EQ(fewer.exit_code, 0) << fewer.err;
  EXPECT_EQ(fewer.err_lines(), std::vector<std::string>{kDiffer});
  cells = cells_of(fewer.out);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(tick_labels(cells[1], "middle"), (std::vector<std::string>{"p", "q", "r"}));
}

TEST(PageShareCli, AHeatMapClustersByItsColourLikeTheTreeAboveIt) {
  // The tree clusters g by v over h and orders it r, p, q, s; the heat map
  // below names no value, so it clusters by the column its colour shows and
  // takes the same order, without a warning that the two differ.
  const std::string tree =
      R"({"data": "a", "layers": [{"mark": "path", "transforms": ["cluster"], "cluster": {"value": "v", "over": "h"},
          "encodings": {"x": {"field": "g"}}}]})";
  const std::string tiles =
      R"({"data": "a", "layers": [{"mark": "zone", "transforms": ["cluster"], "cluster": {"over": "h"},
          "encodings": {"x": {"field": "g"}, "y": {"field": "h"}, "color": {"field": "v"}}}]})";
  const std::string data = R"({"a": {"floats": {"v": [0, 5, 10, 0, 1, 9, 11, 1]},
      "strings": {"g": ["p", "p", "q", "q", "r", "r", "s", "s"], "h": ["u", "w", "u", "w", "u", "w", "u", "w"]}}})";
  const CliRun run = draw(page("below", {tree, tiles}, data));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto cells = cells_of(run.out);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(tick_labels(cells[1], "middle"), (std::vector<std::string>{"r", "p", "q", "s"}));
  kiv_cli::testing::expect_valid_svg(run.out, "heat map clustered by its colour");

  // Drawn alone, the heat map takes the same order.
  const CliRun alone = draw(R"({"spec": )" + tiles + R"(, "data": )" + data + "}");
  ASSERT_EQ(alone.exit_code, 0) << alone.err;
  EXPECT_EQ(tick_labels(alone.out, "middle"), (std::vector<std::string>{"r", "p", "q", "s"}));
}

// The centres of the cell's points, in document order.
std::vector<std::pair<std::string, std::string>> point_centres(const std::string& cell) {
  static const std::regex circle(R"re(<circle cx="([^"]+)" cy="([^"]+)" r="4.50")re");
  std::vector<std::pair<std::string, std::string>> out;
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), circle); it != std::sregex_iterator(); ++it)
    out.emplace_back((*it)[1], (*it)[2]);
  return out;
}

TEST(PageShareCli, AStackOfScattersKeepsItsEndPointsInsideTheFrame) {
  // The shared x range is the axes as placed, padding included: each cell
  // places its points where the plot drawn alone does, not on the frame.
  const std::string data = R"({"a": {"floats": {"t": [0, 5, 10], "v": [1, 2, 3]}}})";
  const std::string plot = point_plot("a", R"("x": {"field": "t"}, "y": {"field": "v"})");
  const CliRun alone = draw(R"({"spec": )" + plot + R"(, "data": )" + data + "}");
  ASSERT_EQ(alone.exit_code, 0) << alone.err;
  const auto lone = point_centres(alone.out);
  ASSERT_EQ(lone.size(), 3u);
  const CliRun run = draw(page("below", {plot, plot}, data));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto cells = cells_of(run.out);
  ASSERT_EQ(cells.size(), 2u);
  for (const std::string& cell : cells) {
    const auto centres = point_centres(cell);
    ASSERT_EQ(centres.size(), 3u);
    const Area area = plot_area(cell);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(centres[k].first, lone[k].first) << k;
      EXPECT_GT(std::stod(centres[k].first), area.x + 4.5) << k;
      EXPECT_LT(std::stod(centres[k].first), area.x + area.width - 4.5) << k;
    }
  }
  // The ticks are chosen over the data as a lone plot chooses them.
  EXPECT_EQ(tick_labels(cells[1], "middle"), tick_labels(alone.out, "middle"));
  kiv_cli::testing::expect_valid_svg(run.out, "stacked scatters");
}

TEST(PageShareCli, ComposedHistogramsCountEveryRowOfTheirOwn) {
  // The upper cell's bin centres reach 2.5 to 7.5 and the lower's 25 to 75;
  // a range shared from them would cut the rows 0 to 2 from the upper cell.
  // Shared as placed (the bars' edges), it keeps them: counts 4 and 1.
  const auto histogram = [](const std::string& table) {
    return R"({"data": ")" + table +
           R"(", "layers": [{"mark": "bar", "transforms": ["bin"], "bin": {"bins": 2}, "encodings": {"x": {"field": "t"}}}]})";
  };
  const std::string data = R"({"a": {"floats": {"t": [0, 1, 2, 3, 10]}}, "b": {"floats": {"t": [0, 20, 100]}}})";
  const CliRun run = draw(page("below", {histogram("a"), histogram("b")}, data));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto cells = cells_of(run.out);
  ASSERT_EQ(cells.size(), 2u);
  static const std::regex bar(R"re(<rect x="[^"]+" y="[^"]+" width="([^"]+)" height="([^"]+)" fill="#4e79a7")re");
  std::vector<double> widths, heights;
  for (auto it = std::sregex_iterator(cells[0].begin(), cells[0].end(), bar); it != std::sregex_iterator(); ++it) {
    widths.push_back(std::stod((*it)[1]));
    heights.push_back(std::stod((*it)[2]));
  }
  ASSERT_EQ(heights.size(), 2u) << cells[0];
  EXPECT_NEAR(heights[0], 4 * heights[1], 0.02);
  // Bins of 5 on an axis from 0 to 100: a twentieth of the plot each.
  EXPECT_NEAR(widths[0], plot_area(cells[0]).width / 20, 0.01);
  kiv_cli::testing::expect_valid_svg(run.out, "composed histograms");
}

TEST(PageShareCli, LogAxesShareLimitsInDataUnits) {
  const std::string data = R"({"a": {"floats": {"t": [1, 5, 10], "v": [1, 2, 3]}}, "b": {"floats": {"t": [10, 50, 100], "w": [1, 2, 3]}}})";
  const std::string a = point_plot("a", R"("x": {"field": "t", "scale": "log"}, "y": {"field": "v"})");
  const std::string b = point_plot("b", R"("x": {"field": "t", "scale": "log"}, "y": {"field": "w"})");
  const CliRun run = draw(page("below", {b, a}, data));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto cells = cells_of(run.out);
  ASSERT_EQ(cells.size(), 2u);
  // The lower plot's own rows reach from 1 to 10; the page's from 1 to 100.
  const auto labels = tick_labels(cells[1], "middle");
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.front(), "1");
  EXPECT_EQ(labels.back(), "100");
  kiv_cli::testing::expect_valid_svg(run.out, "log axes shared");
}

TEST(PageShareCli, RatioWrapOrFreeScaleStopsAlignmentButNotTheRange) {
  struct Case {
    std::string name;
    std::string lower_extra;  // added to the lower plot
    std::string lower_encodings;
    std::string strings;  // of table b
  };
  const Case cases[] = {
      {"theme ratio", R"(, "theme": {"ratio": 2})", R"("x": {"field": "t"}, "y": {"field": "w"})", ""},
      {"wrapped facet", R"(, "facet": {"col": "k", "wrap": 2})", R"("x": {"field": "t"}, "y": {"field": "w"})",
       R"(, "strings": {"k": ["m", "n", "m"]})"},
      {"free y", "", R"("x": {"field": "t"}, "y": {"field": "w", "free": true})", ""},
  };
  for (const Case& c : cases) {
    const std::string data = R"({"a": {"floats": {"t": [0, 4, 10], "v": [1, 2, 3]}},
                                 "b": {"floats": {"t": [5, 12, 20], "w": [1000, 20000, 300000]})" +
                             c.strings + "}}";
    // The checker objects to a wrap or a free scale on a shared page axis;
    // drawn anyway, the page must not force the plot into a common extent.
    const CliRun run = draw(page("below", {point_plot("a", R"("x": {"field": "t"}, "y": {"field": "v"})"),
                                           point_plot("b", c.lower_encodings, c.lower_extra)},
                                 data),
                            false);
    ASSERT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
    const auto cells = cells_of(run.out);
    ASSERT_EQ(cells.size(), 2u) << c.name;
    EXPECT_NE(plot_area(cells[0]).x, plot_area(cells[1]).x) << c.name;
    const std::vector<std::string> shared{"0", "5", "10", "15", "20"};
    EXPECT_EQ(tick_labels(cells[0], "middle"), shared) << c.name;
    EXPECT_EQ(tick_labels(cells[1], "middle"), shared) << c.name;
    EXPECT_TRUE(has_x_title(cells[0], "T")) << c.name;
    kiv_cli::testing::expect_valid_svg(run.out, c.name);
  }
}

TEST(PageShareCli, PlotsOfOneColumnLevelTheirLeftEdgesAndTitles) {
  // No shared column: the edges still line up, and the narrower-labelled
  // plot's y title stays where the wider one's stands.
  const std::string data = R"({"a": {"floats": {"p": [0, 4, 10], "v": [1, 2, 3]}},
                               "b": {"floats": {"q": [5, 12, 20], "w": [1000, 20000, 300000]}}})";
  const CliRun run = draw(page("below", {point_plot("a", R"("x": {"field": "p"}, "y": {"field": "v"})"),
                                         point_plot("b", R"("x": {"field": "q"}, "y": {"field": "w"})")},
                               data));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto cells = cells_of(run.out);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(plot_area(cells[0]).x, plot_area(cells[1]).x);
  EXPECT_EQ(plot_area(cells[0]).width, plot_area(cells[1]).width);
  ASSERT_TRUE(y_title_x(cells[0]) && y_title_x(cells[1]));
  EXPECT_EQ(*y_title_x(cells[0]), *y_title_x(cells[1]));
  // Both keep their own x axes.
  EXPECT_FALSE(tick_labels(cells[0], "middle").empty());
  EXPECT_FALSE(tick_labels(cells[1], "middle").empty());

  // Alone, the upper plot's area starts further left.
  const CliRun alone = draw(
      R"({"spec": )" + point_plot("a", R"("x": {"field": "p"}, "y": {"field": "v"})") + R"(, "data": )" + data + "}");
  ASSERT_EQ(alone.exit_code, 0) << alone.err;
  EXPECT_LT(plot_area(alone.out).x, plot_area(cells[0]).x);
  kiv_cli::testing::expect_valid_svg(run.out, "one column levelled");
}

TEST(PageShareCli, PageBackgroundOnlyWhenSomeCellPaintsOne) {
  const std::string none = R"(, "theme": {"background": "none"})";
  const std::string xy = R"("x": {"field": "t"}, "y": {"field": "v"})";
  const std::string white = R"(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600" viewBox="0 0 800 600" role="group" aria-label="A page of 2 plots">
  <rect width="800" height="600" fill="white"/>
)";
  struct Case {
    std::string second_extra;
    bool background;
  };
  for (const Case& c : {Case{none, false}, Case{"", true}}) {
    const CliRun run = draw(page("beside", {point_plot("a", xy, none), point_plot("a", xy, c.second_extra)}, kTwoTables));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.starts_with(white), c.background) << run.out.substr(0, 300);
    kiv_cli::testing::expect_valid_svg(run.out, "backgrounds");
  }
}

TEST(PageShareCli, SharingWarningsComeBeforeTheCellsFindingsInCellOrder) {
  const std::string data = R"({"a": {"floats": {"v": [1, 2]}, "strings": {"g": ["a", "b"]}},
                               "b": {"floats": {"w": [4, 11, 13]}, "strings": {"g": ["a", "c", "c"]}}})";
  const auto limited = [](const std::string& table, const std::string& y, const std::string& limits) {
    return R"({"data": ")" + table + R"(", "layers": [{"mark": "point", "transforms": ["mean"], "encodings": {"x": {"field": "g"}, "y": {"field": ")" +
           y + R"(", "limits": )" + limits + "}}}]}";
  };
  const CliRun run = draw(page("below", {limited("a", "v", "[0, 1.5]"), limited("b", "w", "[0, 10]")}, data));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err_lines(),
            (std::vector<std::string>{
                kDiffer,
                "kiv: `y(v, limits = …)` leaves out 1 of 2 computed values, which fall outside [0, 1.5]. Stating a "
                "domain is what removes them — widen the limits if they should be drawn.",
                "kiv: `y(w, limits = …)` leaves out 1 of 2 computed values, which fall outside [0, 10]. Stating a "
                "domain is what removes them — widen the limits if they should be drawn."}));
  kiv_cli::testing::expect_valid_svg(run.out, "diagnostics order");
}

}  // namespace page_share_cli_test
