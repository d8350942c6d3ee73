#include "transform/stack.h"

#include <gtest/gtest.h>

#include "frames.h"

namespace stack_test {

using kiv::data::DataFrame;
using kiv::ir::StackSpec;
using kiv::testing::expect_frame;
using kiv::testing::expect_nums;
using kiv::testing::kInf;
using kiv::testing::kNaN;
using kiv::testing::nums;
using kiv::testing::Nums;
using kiv::testing::Strs;

const std::vector<std::string> kKeys = {"s"};

DataFrame series(Nums x, Strs s, Nums y) {
  return DataFrame{}.with_float("x", std::move(x)).with_str("s", std::move(s)).with_float("y", std::move(y));
}

DataFrame stacked(const DataFrame& f, std::optional<StackSpec> spec = std::nullopt) {
  return kiv::transform::stack_frame(f, "x", "y", kKeys, spec);
}

TEST(StackFrame, Baselines) {
  const struct {
    const char* what;
    DataFrame frame;
    std::optional<StackSpec> spec;
    Nums base, top;
  } cases[] = {
      {"zero", series({1, 1}, {"A", "B"}, {2, 3}), std::nullopt, {-0.0, 2}, {2, 5}},
      {"share", series({1, 1}, {"A", "B"}, {2, 3}), StackSpec{true, std::nullopt}, {-0.0, 0.4}, {0.4, 1}},
      {"center", series({1, 1}, {"A", "B"}, {2, 3}), StackSpec{false, "center"}, {-2.5, -0.5}, {-0.5, 2.5}},
      // Rows of one series at one position share its foot and overlap.
      {"same series", series({1, 1, 1}, {"A", "B", "A"}, {2, 3, 1}), std::nullopt, {-0.0, 3, -0.0}, {2, 6, 1}},
      // Series rank follows first appearance, not row order at a position.
      {"rank order", series({1, 2, 2}, {"A", "B", "A"}, {1, 5, 2}), std::nullopt, {-0.0, 2, -0.0}, {1, 7, 2}},
      // At x = 2, S = 1 * 0 + 3 * (1 + 0) = 3 and T = 4: g = -0.75.
      {"wiggle", series({1, 1, 2, 2}, {"A", "B", "A", "B"}, {1, 1, 1, 3}), StackSpec{false, "wiggle"},
       {-0.0, 1, -0.75, 0.25}, {1, 2, 0.25, 3.25}},
      {"other words wiggle", series({1, 1, 2, 2}, {"A", "B", "A", "B"}, {1, 1, 1, 3}), StackSpec{false, "stream"},
       {-0.0, 1, -0.75, 0.25}, {1, 2, 0.25, 3.25}},
      // The offset accumulates; a position whose total thickness is 0 keeps it.
      {"wiggle accumulates", series({1, 2, 3}, {"A", "A", "A"}, {1, 3, 0}), StackSpec{false, "wiggle"},
       {-0.0, -1, -1}, {1, 2, -1}},
      // Numeric x within 1e-9 is one position.
      {"near x", series({1, 1 + 1e-10, 1.001}, {"A", "B", "B"}, {2, 3, 4}), std::nullopt, {-0.0, 2, -0.0}, {2, 5, 4}},
  };
  for (const auto& c : cases) {
    DataFrame out = stacked(c.frame, c.spec);
    expect_nums(nums(out, "stack_base"), c.base, std::string(c.what) + " base", 1e-12);
    expect_nums(nums(out, "y"), c.top, std::string(c.what) + " top", 1e-12);
  }
}

TEST(StackFrame, WithoutSeriesNothingMoves) {
  // No Text key (a Numeric one, or none): feet at 0, y as it was, whatever
  // the settings.
  DataFrame numeric_key = DataFrame{}.with_float("x", {1, 1}).with_float("s", {1, 2}).with_float("y", {2, 3});
  DataFrame out = stacked(numeric_key, StackSpec{true, "center"});
  expect_nums(nums(out, "stack_base"), {0, 0});
  expect_nums(nums(out, "y"), {2, 3});
  // A Text y: unchanged.
  DataFrame text_y = DataFrame{}.with_str("y", {"a"});
  EXPECT_EQ(stacked(text_y), text_y);
  // A key column shorter than y cannot rank every row.
  DataFrame short_key = series({1, 1, 1}, {"A", "B"}, {1, 2, 3});
  expect_nums(nums(stacked(short_key), "stack_base"), {0, 0, 0});
}

TEST(StackFrame, TextAndMissingPositions) {
  // Text x: one position per text, in first-seen order; an empty x name: one
  // position for every row; a missing x: a position per row.
  DataFrame f = DataFrame{}.with_str("x", {"q", "p", "q"}).with_str("s", {"A", "A", "B"}).with_float("y", {1, 2, 3});
  expect_nums(nums(kiv::transform::stack_frame(f, "x", "y", kKeys, std::nullopt), "stack_base"), {-0.0, -0.0, 1});
  expect_nums(nums(kiv::transform::stack_frame(f, "", "y", kKeys, std::nullopt), "stack_base"), {-0.0, -0.0, 3});
  expect_nums(nums(kiv::transform::stack_frame(f, "nope", "y", kKeys, std::nullopt), "stack_base"), {-0.0, -0.0, -0.0});
}

TEST(StackFrame, RowsShareAPositionByX) {
  // One series per row, each one high: a row's foot counts the rows before it
  // at its position. Numbers within 1e-9 share one, NaN stands alone; texts
  // share by value; rows past a short column, or every row under a missing
  // name, stand alone; an empty name puts every row at one position.
  DataFrame f = DataFrame{}
                    .with_float("n", {3, 1, 3 + 1e-10, kNaN, 2})
                    .with_levels("t", {"b", "a", "b"}, {"a", "b"})
                    .with_str("s", {"A", "B", "C", "D", "E"})
                    .with_float("y", {1, 1, 1, 1, 1});
  auto bases = [&](std::string_view x) {
    return nums(kiv::transform::stack_frame(f, x, "y", kKeys, std::nullopt), "stack_base");
  };
  expect_nums(bases("n"), {-0.0, -0.0, 1, -0.0, -0.0});
  expect_nums(bases("t"), {-0.0, -0.0, 1, -0.0, -0.0});
  expect_nums(bases(""), {-0.0, 1, 2, 3, 4});
  expect_nums(bases("nope"), {-0.0, -0.0, -0.0, -0.0, -0.0});
}

TEST(NormalizeShares, Table) {
  const struct {
    Nums y;
    Nums want;
  } cases[] = {
      {{1, 3, kNaN}, {0.25, 0.75, kNaN}},
      {{1, 3, kInf}, {0.25, 0.75, kInf}},
      {{0, 0}, {0, 0}},
      {{-1, 1}, {-1, 1}},
      {{-1, -2}, {-1, -2}},
  };
  for (const auto& c : cases) {
    expect_nums(nums(kiv::transform::normalize_shares(DataFrame{}.with_float("y", c.y), "y"), "y"), c.want);
  }
  DataFrame timed = DataFrame{}.with_time("y", {1, 1}, kiv::time::TimeUnit::Day);
  EXPECT_FALSE(kiv::transform::normalize_shares(timed, "y").column("y")->numeric()->time);
  DataFrame text = DataFrame{}.with_str("y", {"a"});
  EXPECT_EQ(kiv::transform::normalize_shares(text, "y"), text);
}

TEST(Pile, UnitRows) {
  const struct {
    Nums y, base;
    Nums heights;
  } cases[] = {
      {{3.4}, {0}, {1, 2, 3}},
      {{2.5}, {0}, {1, 2, 3}},  // halves away from zero
      {{0.4}, {0}, {}},
      {{-1}, {0}, {}},
      {{kNaN}, {0}, {}},
      {{5}, {2}, {3, 4, 5}},
      {{2, 1}, {kInf, 0}, {1}},
  };
  for (const auto& c : cases) {
    DataFrame f = DataFrame{}.with_float("y", c.y).with_float("stack_base", c.base);
    expect_nums(nums(kiv::transform::pile(f, "y"), "y"), c.heights);
  }
  // Other columns come along; without a Numeric foot every foot is 0.
  DataFrame f = DataFrame{}.with_float("y", {2, 1}).with_str("tag", {"a", "b"}).with_str("stack_base", {"x", "y"});
  DataFrame out = kiv::transform::pile(f, "y");
  expect_nums(nums(out, "y"), {1, 2, 1});
  EXPECT_EQ(*out.str_col("tag"), (Strs{"a", "a", "b"}));
  // A pile too tall to draw comes back as it was.
  DataFrame tall = DataFrame{}.with_float("y", {1e12});
  EXPECT_EQ(kiv::transform::pile(tall, "y"), tall);
}

TEST(Keyed, KeepsTheSourceLevels) {
  DataFrame source = DataFrame{}.with_levels("k", {"b"}, {"b", "a"});
  DataFrame out = kiv::transform::keyed(DataFrame{}.with_float("k", {1}), "k", {"a", "b"}, source);
  EXPECT_EQ(*out.str_col("k"), (Strs{"a", "b"}));
  EXPECT_EQ(*out.levels("k"), (Strs{"b", "a"}));
  EXPECT_EQ(out.nrows, 2u);
  EXPECT_EQ(kiv::transform::keyed(DataFrame{}, "k", {"a"}, DataFrame{}).levels("k"), nullptr);
  expect_frame(out, DataFrame{}.with_levels("k", {"a", "b"}, {"b", "a"}));
}

}  // namespace stack_test
