// The checker's questions to a table's rows: each is answered once per check
// run, however many layers and page cells ask it, and what answering it
// read is charged to the request's meter; a request whose checking passes
// its allowance is refused there, as the drawing would be.
#include "legality/table_answers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "driver/run.h"
#include "legality/check.h"
#include "legality/figure_checks.h"
#include "reading.h"
#include "work/meter.h"

namespace table_answers_test {

using kiv::data::DataFrame;
using kiv::data::Tables;
using kiv::ir::Figure;
using kiv::findings::Diagnostics;
using kiv::work::Kind;
using kiv::work::Meter;

constexpr std::size_t kRows = 1000;

// x descends, so nothing is in order; every value stands in two rows. g is a
// text of three values, l0 and l1 the levels of a hierarchy, v a weight; s
// runs -3 to 3, negative in the rows kNegativeRows counts.
constexpr std::size_t kNegativeRows = 429;
Tables tables() {
  std::vector<double> x, y, v, s;
  kiv::data::Texts g, l0, l1;
  for (std::size_t i = 0; i < kRows; ++i) {
    x.push_back(static_cast<double>((kRows - i) / 2));
    y.push_back(static_cast<double>(i % 7));
    v.push_back(1.0 + static_cast<double>(i % 5));
    s.push_back(static_cast<double>(i % 7) - 3.0);
    g.push_back("g" + std::to_string(i % 3));
    l0.push_back("a" + std::to_string(i % 4));
    l1.push_back("b" + std::to_string(i % 8));
  }
  Tables out;
  out.emplace("t", DataFrame{}
                       .with_float("x", std::move(x))
                       .with_float("y", std::move(y))
                       .with_float("v", std::move(v))
                       .with_float("s", std::move(s))
                       .with_str("g", std::move(g))
                       .with_str("l0", std::move(l0))
                       .with_str("l1", std::move(l1)));
  return out;
}

std::string repeated(std::size_t n, const std::string& each) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += (i ? ", " : "") + each;
  return out;
}

// `extra`: the plot's own settings, each followed by a comma.
std::string plot(std::size_t layers, const std::string& layer, const std::string& extra = "") {
  return R"({"data": "t", )" + extra + R"("layers": [)" + repeated(layers, layer) + "]}";
}

std::string page(std::size_t cells, const std::string& cell) {
  return R"({"arrange": "beside", "cells": [)" + repeated(cells, cell) + "]}";
}

const std::string kLine = R"({"mark": "line", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}})";
const std::string kSmooth =
    R"({"mark": "line", "transforms": ["smooth"], "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, )"
    R"("color": {"field": "g"}}})";
const std::string kMean =
    R"({"mark": "point", "transforms": ["mean"], "encodings": {"x": {"field": "y"}, "y": {"field": "v"}}})";
const std::string kPartition =
    R"({"mark": "zone", "transforms": ["partition"], "partition": {"levels": ["l0", "l1"]}, )"
    R"("encodings": {"x": {"field": "v"}}})";

struct Checked {
  Diagnostics found;
  Meter meter;
};

Checked checked(const std::string& figure_text, const Tables& t) {
  Checked out;
  out.found = kiv::legality::check_figure(kiv::testing::read<Figure>(figure_text), t, &out.meter);
  return out;
}

const std::string kPoint = R"({"mark": "point", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}})";
const std::string kColored =
    R"({"mark": "point", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "color": {"field": "g"}}})";
const std::string kBinned = R"({"mark": "bar", "transforms": ["bin"], "encodings": {"x": {"field": "v"}}})";
const std::string kStacked =
    R"({"mark": "bar", "transforms": ["stack"], "encodings": {"x": {"field": "g"}, "y": {"field": "v"}, )"
    R"("color": {"field": "l0"}}})";
const std::string kStackedOnNumbers =
    R"({"mark": "bar", "transforms": ["stack"], "encodings": {"x": {"field": "x"}, "y": {"field": "s"}, )"
    R"("color": {"field": "g"}}})";
const std::string kSurface =
    R"({"mark": "surface", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "z": {"field": "v"}}})";
const std::string kRegion = R"({"mark": "zone", "encodings": {"group": {"field": "g"}}})";
const std::string kPile = R"({"mark": "bar", "transforms": ["sum"], "encodings": {"color": {"field": "g"}}})";
const std::string kOnEarth = R"("x": {"field": "x"}, "y": {"field": "y"}, )";
const std::string kFlow = R"({"mark": "ribbon", "transforms": ["flow"], "flow": {"stages": ["l0", "l1"]}})";
const std::string kLayout = R"({"mark": "edge", "transforms": ["layout"], "layout": {"from": "l0", "to": "l1"}})";
const std::string kCluster =
    R"({"mark": "bar", "transforms": ["cluster"], "cluster": {"value": "v"}, )"
    R"("encodings": {"x": {"field": "g"}, "y": {"field": "v"}}})";

// What each question costs when it is asked once: the sort of x (read to
// find it out of order, read again into the sort, eight steps a row), the
// keying of g for the smoothed curves' groups, the values walked until the
// first repeat, and each row's level texts read and its path keyed; the
// categories a palette's levels are weighed against, each row keyed; the
// negative areas of a nest, the latitudes of a globe and a map and the bins
// of v, each a column read; each row of a boundary's x, y and group read for
// its rings; a surface's x and y read, and each point sorted and sought
// eight times over; the frames of a played text, each row keyed; and the
// rows a stack would pile, read with their place and each place keyed; a
// flow's stages read for rows missing one; a layout's two ends read for
// loops, again for open ends, and keyed for the nodes.
struct Case {
  const char* name;
  std::string layer;
  Kind kind;
  double once;
  std::string extra = "";
};

TEST(TableAnswers, ManyLayersAndCellsAskingOneQuestionPayForOneAnswer) {
  const Tables t = tables();
  const std::vector<Case> cases = {
      {"joined rows: x read twice", kLine, Kind::CheckCells, 2.0 * kRows},
      {"joined rows: x sorted", kLine, Kind::CheckSortSteps, kiv::legality::kRadixStepsPerRow * kRows},
      {"smoothed groups keyed by g", kSmooth, Kind::CheckKeys, 1.0 * kRows},
      // y holds 7 values: the eighth row repeats the first; each row's value
      // is put into a set, at two keys (its node is counted as a block).
      {"one-row groups walked to a repeat", kMean, Kind::CheckKeys, 2.0 * 8},
      {"hierarchy of two levels", kPartition, Kind::CheckKeys, 3.0 * kRows},
      {"palette levels against the categories of g", kColored, Kind::CheckKeys, 1.0 * kRows,
       R"("palette": {"levels": {"g0": "red", "g1": "blue", "g2": "green"}}, )"},
      {"nest areas that are negative", kPile, Kind::CheckCells, 1.0 * kRows,
       R"("coord": "nest", "x": {"field": "v"}, )"},
      {"globe latitudes off the sphere", kPoint, Kind::CheckCells, 1.0 * kRows,
       R"("coord": {"globe": {}}, )" + kOnEarth},
      {"map latitudes past the conformal limit", kPoint, Kind::CheckCells, 1.0 * kRows,
       R"("coord": {"map": {"preserve": "angle"}}, )" + kOnEarth},
      {"map rings left open", kRegion, Kind::CheckCells, 3.0 * kRows, R"("coord": {"map": {}}, )" + kOnEarth},
      {"bins a column asks for", kBinned, Kind::CheckCells, 1.0 * kRows},
      {"surface lattice read", kSurface, Kind::CheckCells, 2.0 * kRows, R"("coord": {"space": {}}, )"},
      {"surface lattice sorted", kSurface, Kind::CheckSortSteps, 8.0 * kiv::work::sort_steps(kRows),
       R"("coord": {"space": {}}, )"},
      {"frames of a played text", kPoint, Kind::CheckKeys, 1.0 * kRows, R"("channels": {"play": {"field": "g"}}, )"},
      {"stack signs read", kStacked, Kind::CheckCells, 2.0 * kRows},
      {"stack signs sorted: the negative rows, and each row sought among them twice", kStackedOnNumbers,
       Kind::CheckSortSteps, kiv::work::sort_steps(kNegativeRows) + 2.0 * kRows * std::log2(double{kNegativeRows})},
      {"flow stages read for missing rows", kFlow, Kind::CheckCells, 2.0 * kRows},
      {"layout ends read for loops and open ends", kLayout, Kind::CheckCells, 4.0 * kRows,
       R"("coord": {"network": {}}, )"},
      {"layout ends keyed for their nodes", kLayout, Kind::CheckKeys, 2.0 * kRows, R"("coord": {"network": {}}, )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Checked one = checked(plot(1, c.layer, c.extra), t);
    EXPECT_EQ(one.meter.count(c.kind), c.once);
    const Checked layers = checked(plot(3, c.layer, c.extra), t);
    EXPECT_EQ(layers.meter.count(c.kind), c.once);
    const Checked cells = checked(page(4, plot(3, c.layer, c.extra)), t);
    EXPECT_EQ(cells.meter.count(c.kind), c.once);
    // The findings are those of the checker without a meter.
    EXPECT_EQ(one.found, kiv::legality::check_figure(kiv::testing::read<Figure>(plot(1, c.layer, c.extra)), t));
  }
}

// The cells of a page that cluster one table's column alike ask one fit of
// it, however many cells and layers ask (the order each fit gives is
// compared across the cells); another value column is another fit.
TEST(TableAnswers, CellsClusteringOneTableAlikeAskOneFit) {
  const Tables t = tables();
  const double one = checked(page(1, plot(1, kCluster)), t).meter.count(Kind::ClusterSteps);
  EXPECT_GT(one, 0.0);
  EXPECT_EQ(checked(page(4, plot(3, kCluster)), t).meter.count(Kind::ClusterSteps), one);
  std::string by_s = kCluster;
  by_s.replace(by_s.find(R"("value": "v")"), 12, R"("value": "s")");
  EXPECT_EQ(checked(page(2, plot(1, kCluster) + ", " + plot(1, by_s)), t).meter.count(Kind::ClusterSteps), 2 * one);
}

// So do their counts of values at each category: each row is keyed once,
// however many cells and layers count it, and each cell reports the finding
// (a plot reports one text once, however many of its layers make it).
TEST(TableAnswers, CellsClusteringOneTableAlikeCountItsValuesOnce) {
  const Tables t = tables();
  const std::string zones =
      R"({"mark": "zone", "transforms": ["cluster"], "cluster": {"value": "v", "over": "l1"}, )"
      R"("encodings": {"x": {"field": "l0"}, "y": {"field": "l1"}, "color": {"field": "v"}}})";
  const Checked one = checked(page(1, plot(1, zones)), t);
  ASSERT_EQ(one.found.size(), 1u);
  const double keys = one.meter.count(Kind::CheckKeys);
  EXPECT_GE(keys, 2.0 * kRows);
  const Checked many = checked(page(4, plot(3, zones)), t);
  EXPECT_EQ(many.meter.count(Kind::CheckKeys), keys);
  EXPECT_EQ(many.found.size(), 4u);
  for (const auto& finding : many.found) EXPECT_EQ(finding.message, one.found[0].message);
}

TEST(TableAnswers, AnotherTableOrAnotherColumnIsAnotherQuestion) {
  Tables t = tables();
  t.emplace("u", t.at("t"));
  const std::string on_u =
      R"({"mark": "line", "data": "u", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}})";
  const std::string by_v = R"({"mark": "line", "encodings": {"x": {"field": "v"}, "y": {"field": "y"}}})";
  const Checked two_tables = checked(R"({"data": "t", "layers": [)" + kLine + ", " + on_u + "]}", t);
  EXPECT_EQ(two_tables.meter.count(Kind::CheckSortSteps), 2 * kiv::legality::kRadixStepsPerRow * kRows);
  const Checked two_columns = checked(R"({"data": "t", "layers": [)" + kLine + ", " + by_v + "]}", t);
  EXPECT_EQ(two_columns.meter.count(Kind::CheckSortSteps), 2 * kiv::legality::kRadixStepsPerRow * kRows);
}

// A brush's column is looked up among the plays once, then in each distinct
// table of the layers until one holds it: many layers over one table cost
// one look-up, and each further table another.
TEST(TableAnswers, EachBrushPaysForTheTablesItLooksIn) {
  Tables t = tables();
  t.emplace("u", t.at("t"));
  struct BrushCase {
    const char* name;
    std::string figure;
    double keys;
  };
  const std::string brushes = R"("brush": [{"field": "g"}, {"field": "y"}, {"field": "gone"}], )";
  const std::string on_u = R"({"mark": "point", "data": "u", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}})";
  const std::vector<BrushCase> cases = {
      {"one table: each brush looks in it once", plot(1, kPoint, brushes), 3.0 * 2},
      {"many layers over one table look in it once", plot(50, kPoint, brushes), 3.0 * 2},
      {"a second table is looked in by the brush it lacks",
       R"({"data": "t", )" + brushes + R"("layers": [)" + kPoint + ", " + on_u + "]}", 2.0 * 2 + 3},
      {"each cell of a page looks again", page(4, plot(5, kPoint, brushes)), 4 * 3.0 * 2},
  };
  for (const BrushCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(checked(c.figure, t).meter.count(Kind::CheckKeys), c.keys);
  }
}

// The rows a stack would pile are made and searched once for each distinct
// list of transforms and settings; each further layer that asks weighs the
// answers kept for its table and columns, a key each.
TEST(TableAnswers, StackedLayersWeighTheAnswersKeptBeforeAskingAgain) {
  const Tables t = tables();
  struct StackCase {
    const char* name;
    std::string figure;
    double keys;
  };
  const std::vector<StackCase> cases = {
      {"one layer keys each row's place", plot(1, kStacked), 1.0 * kRows},
      {"two more layers weigh the one answer kept", plot(3, kStacked), 1.0 * kRows + 2},
      {"twelve layers on a page weigh it eleven times", page(4, plot(3, kStacked)), 1.0 * kRows + 11},
  };
  for (const StackCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(checked(c.figure, t).meter.count(Kind::CheckKeys), c.keys);
  }
}

TEST(TableAnswers, AnOrderedColumnIsReadOnceAndNotSorted) {
  Tables t;
  std::vector<double> x, y;
  for (std::size_t i = 0; i < kRows; ++i) {
    x.push_back(static_cast<double>(i));
    y.push_back(1.0);
  }
  t.emplace("t", DataFrame{}.with_float("x", std::move(x)).with_float("y", std::move(y)));
  const Checked c = checked(plot(5, kLine), t);
  EXPECT_EQ(c.meter.count(Kind::CheckCells), 1.0 * kRows);
  EXPECT_EQ(c.meter.count(Kind::CheckSortSteps), 0.0);
}

TEST(TableAnswers, ACheckPastTheAllowanceRefusesTheRequestBeforeAnythingIsDrawn) {
  // Line layers over one unsorted table, as a hostile request would send
  // them by the thousand: the allowance runs out while the checker sorts x.
  const Tables t = tables();
  const Figure figure = kiv::testing::read<Figure>(plot(50, kLine));
  Meter meter;
  // Enough to read x twice, not to sort it.
  meter.allowance = 2.0 * kRows * kiv::work::units_per(Kind::CheckCells) + 1.0;
  const auto result = kiv::driver::render_figure_with(figure, t, kiv::driver::Strictness::Strict, &meter);
  ASSERT_TRUE(std::holds_alternative<kiv::driver::PastCeiling>(result));
  const auto& past = std::get<kiv::driver::PastCeiling>(result);
  EXPECT_EQ(past.message, kiv::work::exhausted_message({Kind::CheckSortSteps, meter.allowance}));
  EXPECT_TRUE(past.message.find("while checking its layers against their tables") != std::string::npos)
      << past.message;
  EXPECT_TRUE(past.diagnostics.empty());
  // Nothing of the drawing was done.
  EXPECT_EQ(meter.count(Kind::DocumentBytes), 0.0);
  EXPECT_EQ(meter.count(Kind::RowsCut), 0.0);
}

}  // namespace table_answers_test
