// The checker's questions to a table's rows: each is answered once per check
// run, however many layers and page cells ask it, and what answering it
// read is charged to the request's meter; a request whose checking passes
// its allowance is refused there, as the drawing would be.
#include "legality/table_answers.h"

#include <gtest/gtest.h>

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
// text of three values, l0 and l1 the levels of a hierarchy, v a weight.
Tables tables() {
  std::vector<double> x, y, v;
  kiv::data::Texts g, l0, l1;
  for (std::size_t i = 0; i < kRows; ++i) {
    x.push_back(static_cast<double>((kRows - i) / 2));
    y.push_back(static_cast<double>(i % 7));
    v.push_back(1.0 + static_cast<double>(i % 5));
    g.push_back("g" + std::to_string(i % 3));
    l0.push_back("a" + std::to_string(i % 4));
    l1.push_back("b" + std::to_string(i % 8));
  }
  Tables out;
  out.emplace("t", DataFrame{}
                       .with_float("x", std::move(x))
                       .with_float("y", std::move(y))
                       .with_float("v", std::move(v))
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

std::string plot(std::size_t layers, const std::string& layer) {
  return R"({"data": "t", "layers": [)" + repeated(layers, layer) + "]}";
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

// What each question costs when it is asked once: the sort of x (read to
// find it out of order, read again into the sort, eight steps a row), the
// keying of g for the smoothed curves' groups, the values walked until the
// first repeat, and each row's level texts read and its path keyed.
struct Case {
  const char* name;
  std::string layer;
  Kind kind;
  double once;
};

TEST(TableAnswers, ManyLayersAndCellsAskingOneQuestionPayForOneAnswer) {
  const Tables t = tables();
  const std::vector<Case> cases = {
      {"joined rows: x read twice", kLine, Kind::CheckCells, 2.0 * kRows},
      {"joined rows: x sorted", kLine, Kind::CheckSortSteps, 8.0 * kRows},
      {"smoothed groups keyed by g", kSmooth, Kind::CheckKeys, 1.0 * kRows},
      // y holds 7 values: the eighth row repeats the first; each row's value
      // is put into a set, at four keys.
      {"one-row groups walked to a repeat", kMean, Kind::CheckKeys, 4.0 * 8},
      {"hierarchy of two levels", kPartition, Kind::CheckKeys, 3.0 * kRows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Checked one = checked(plot(1, c.layer), t);
    EXPECT_EQ(one.meter.count(c.kind), c.once);
    const Checked layers = checked(plot(3, c.layer), t);
    EXPECT_EQ(layers.meter.count(c.kind), c.once);
    const Checked cells = checked(page(4, plot(3, c.layer)), t);
    EXPECT_EQ(cells.meter.count(c.kind), c.once);
    // The findings are those of the checker without a meter.
    EXPECT_EQ(one.found, kiv::legality::check_figure(kiv::testing::read<Figure>(plot(1, c.layer)), t));
  }
}

TEST(TableAnswers, AnotherTableOrAnotherColumnIsAnotherQuestion) {
  Tables t = tables();
  t.emplace("u", t.at("t"));
  const std::string on_u =
      R"({"mark": "line", "data": "u", "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}})";
  const std::string by_v = R"({"mark": "line", "encodings": {"x": {"field": "v"}, "y": {"field": "y"}}})";
  const Checked two_tables = checked(R"({"data": "t", "layers": [)" + kLine + ", " + on_u + "]}", t);
  EXPECT_EQ(two_tables.meter.count(Kind::CheckSortSteps), 2 * 8.0 * kRows);
  const Checked two_columns = checked(R"({"data": "t", "layers": [)" + kLine + ", " + by_v + "]}", t);
  EXPECT_EQ(two_columns.meter.count(Kind::CheckSortSteps), 2 * 8.0 * kRows);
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
