/*
 * Tests the transform that turns rows of level values and weights into the cells of a partition
 * chart. Rows become paths through a tree, weights add up along each branch, and partition writes
 * one row per node, or per leaf when crossed, with the cell's edges and centres. paths and
 * path_faults expose the depth of each row and the first faulty branch, and partition_shares
 * rescales a finished result to fractions of the whole. Most tests use tiny tables whose cell
 * edges can be added up by hand; the last compares two forms of the call on random ones.
 */
#include "transform/partition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "frames.h"

namespace partition_test {

using kiv::data::DataFrame;
using kiv::testing::expect_nums;
using kiv::testing::kInf;
using kiv::testing::kNaN;
using kiv::testing::nums;
using kiv::testing::Nums;
using kiv::testing::strs;
using kiv::testing::Strs;
using kiv::transform::partition;
using kiv::transform::partition_shares;
using kiv::transform::path_faults;
using kiv::transform::paths;

const Strs kTwoLevels = {"g", "h"};

// (a, x) weighs 2, (a, y) 1, (b, x) 3.
DataFrame small_tree() {
  return DataFrame{}.with_str("g", {"a", "a", "b"}).with_str("h", {"x", "y", "x"}).with_float("w", {2, 1, 3});
}

// Nodes come out depth by depth, so both roots precede the leaves. Along the weight axis a covers
// 0 to 3 and b 3 to 6, and children divide their parent's stretch: a/x takes 0 to 2, a/y 2 to 3. A
// node at depth d fills the band from d to d + 1, and its depth value is the middle of that band.
TEST(Partition, IcicleOfASmallTree) {
  DataFrame out = partition(small_tree(), kTwoLevels, "w", "cx", "cy", false);
  EXPECT_EQ(out.nrows, 5u);
  EXPECT_EQ(strs(out, "name"), (Strs{"a", "b", "x", "y", "x"}));
  expect_nums(nums(out, "depth"), {1.5, 1.5, 2.5, 2.5, 2.5}, "depth");
  expect_nums(nums(out, "cell_start"), {0, 3, 0, 2, 3}, "start");
  expect_nums(nums(out, "cell_end"), {3, 6, 2, 3, 6}, "end");
  expect_nums(nums(out, "cell_lower"), {1, 1, 2, 2, 2}, "lower");
  expect_nums(nums(out, "cell_upper"), {2, 2, 3, 3, 3}, "upper");
  expect_nums(nums(out, "cx"), {1.5, 4.5, 1, 2.5, 4.5}, "x centre");
  expect_nums(nums(out, "cy"), {1.5, 1.5, 2.5, 2.5, 2.5}, "y centre");
  // Each level column holds the node's values at and above its own depth.
  EXPECT_EQ(strs(out, "g"), (Strs{"a", "b", "a", "a", "b"}));
  EXPECT_EQ(strs(out, "h"), (Strs{"", "", "x", "y", "x"}));
}

// Crossing switches the split direction at each level. The first splits x by weight, a 0 to 3 and
// b 3 to 6; the second splits y between 0 and 1, so a/x takes 2/3 of the height and a/y the rest.
// The small tolerance is there because thirds have no exact binary form.
TEST(Partition, CrossedRectanglesKeepOnlyTheLeaves) {
  DataFrame out = partition(small_tree(), kTwoLevels, "w", "cx", "cy", true);
  EXPECT_EQ(out.nrows, 3u);
  EXPECT_EQ(strs(out, "name"), (Strs{"x", "y", "x"}));
  expect_nums(nums(out, "cell_start"), {0, 0, 3}, "x0");
  expect_nums(nums(out, "cell_end"), {3, 3, 6}, "x1");
  expect_nums(nums(out, "cell_lower"), {0, 2.0 / 3.0, 0}, "y0", 1e-15);
  expect_nums(nums(out, "cell_upper"), {2.0 / 3.0, 1, 1}, "y1", 1e-15);
  expect_nums(nums(out, "cy"), {1.0 / 3.0, 5.0 / 6.0, 0.5}, "y centre", 1e-15);
}

// The third level returns to x and divides the 0 to 4 held by a/x into 0 to 1 and 1 to 4. Both
// leaves keep the full height, since a/x is the only child and its y split leaves 0 to 1 whole.
TEST(Partition, ThirdLevelSplitsAlongXAgain) {
  // a/x/p weighs 1 and a/x/q 3 inside a/x, which holds all of a.
  DataFrame t = DataFrame{}.with_str("g", {"a", "a"}).with_str("h", {"x", "x"}).with_str("k", {"p", "q"});
  t = std::move(t).with_float("w", {1, 3});
  DataFrame out = partition(t, Strs{"g", "h", "k"}, "w", "cx", "cy", true);
  EXPECT_EQ(strs(out, "name"), (Strs{"p", "q"}));
  expect_nums(nums(out, "cell_start"), {0, 1}, "x0");
  expect_nums(nums(out, "cell_end"), {1, 4}, "x1");
  expect_nums(nums(out, "cell_lower"), {0, 0}, "y0");
  expect_nums(nums(out, "cell_upper"), {1, 1}, "y1");
}

TEST(Partition, ChildrenInFirstAppearanceAndOwnRowsLast) {
  // The row ending at a comes after its child although it is met first;
  // b's children follow their first appearance, not the declared levels.
  DataFrame t = DataFrame{}
                    .with_str("g", {"a", "a", "b", "b"})
                    .with_levels("h", {"", "x", "z", "y"}, {"y", "z", "x"})
                    .with_float("w", {1, 2, 1, 1});
  // Node a spans 0 to 3, of which x fills 0 to 2; the last unit is the weight of a's own row and
  // has no cell beneath it. For b, z comes before y, against the declared order.
  DataFrame out = partition(t, kTwoLevels, "w", "cx", "cy", false);
  EXPECT_EQ(strs(out, "name"), (Strs{"a", "b", "x", "z", "y"}));
  expect_nums(nums(out, "cell_start"), {0, 3, 0, 3, 4}, "start");
  expect_nums(nums(out, "cell_end"), {3, 5, 2, 4, 5}, "end");
  // Fatal because the next line dereferences the pointer. The declared level order survives in the
  // output column even though it did not order the cells.
  ASSERT_NE(out.levels("h"), nullptr);
  EXPECT_EQ(*out.levels("h"), (Strs{"y", "z", "x"}));
}

TEST(Partition, TrimmingAndBlankRoots) {
  // " a " and "a" are one node; a blank outermost value takes no part.
  DataFrame t = DataFrame{}.with_str("g", {" a ", "a", "  ", "b\t"}).with_str("h", {"x", "y", "z", "x"});
  // With no weight column each row weighs 1. The two spellings of a give it 2 and b adds 1, so the
  // blank row leaves no trace in the total of 3.
  DataFrame out = partition(t, kTwoLevels, std::nullopt, "cx", "cy", false);
  EXPECT_EQ(strs(out, "name"), (Strs{"a", "b", "x", "y", "x"}));
  expect_nums(nums(out, "cell_end"), {2, 3, 1, 2, 3}, "end");
}

// A row with an unusable weight counts as 0, yet its node is still written, with no width, as long
// as something else weighs more than 0. The ends are running totals: with weights 0, 4 and 0 they
// are 0, 4 and 4.
TEST(Partition, WeightsThatCountAsNothing) {
  struct Case {
    const char* what;
    DataFrame table;
    Nums ends;
  };
  auto base = [] { return DataFrame{}.with_str("g", {"a", "b", "c"}); };
  std::vector<Case> cases;
  cases.push_back({"negative and NaN weigh 0", base().with_float("w", {-5, kNaN, 2}), {0, 0, 2}});
  // The weight column has two values for three rows, so c has none to read.
  cases.push_back({"infinity and past the end weigh 0", base().with_float("w", {kInf, 4}), {0, 4, 4}});
  cases.push_back({"a Text weight weighs 1", base().with_str("w", {"9", "9", "9"}), {1, 2, 3}});
  for (const Case& c : cases) {
    DataFrame out = partition(c.table, Strs{"g"}, "w", "cx", "cy", false);
    expect_nums(nums(out, "cell_end"), c.ends, c.what);
  }
  // With no positive weight at all there is nothing to divide, and the result is an empty frame.
  // Having no levels or no rows ends the same way.
  DataFrame none = partition(base().with_float("w", {0, -1, kNaN}), Strs{"g"}, "w", "cx", "cy", false);
  EXPECT_EQ(none, DataFrame{});
  EXPECT_EQ(partition(base(), Strs{}, std::nullopt, "cx", "cy", false), DataFrame{});
  EXPECT_EQ(partition(DataFrame{}, Strs{"g"}, std::nullopt, "cx", "cy", false), DataFrame{});
}

TEST(Partition, CentreColumnsByName) {
  // y "depth" and a y equal to x are not written; an x named like a level
  // column is replaced by the level column written after it.
  DataFrame t = small_tree();
  DataFrame depth_y = partition(t, kTwoLevels, "w", "cx", "depth", false);
  expect_nums(nums(depth_y, "depth"), {1.5, 1.5, 2.5, 2.5, 2.5}, "depth kept");
  // Both centres ask for column c. The crossed y centres would be 1/3, 5/6 and 1/2, so finding
  // 1.5, 1.5 and 4.5 proves that x was kept.
  DataFrame same = partition(t, kTwoLevels, "w", "c", "c", true);
  expect_nums(nums(same, "c"), {1.5, 1.5, 4.5}, "x wins");
  DataFrame clash = partition(t, kTwoLevels, "w", "g", "cy", false);
  EXPECT_EQ(strs(clash, "g"), (Strs{"a", "b", "a", "a", "b"}));
}

// A node is mixed when one row ends at it and another goes on below it; partition still lays it
// out. A gap is a filled value after a blank one: the path is cut at the blank, giving depth 1,
// while the reported gap keeps the blank and the value behind it to show where the hole is.
TEST(Paths, MixedAndGapRows) {
  DataFrame mixed = DataFrame{}.with_str("g", {"a", "a"}).with_str("h", {"", "x"}).with_float("w", {1, 2});
  auto p = paths(mixed, kTwoLevels);
  EXPECT_EQ(p.depths, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(p.paths, (std::vector<Strs>{{"a", ""}, {"a", "x"}}));
  EXPECT_EQ(p.mixed, (Strs{"a"}));
  EXPECT_FALSE(p.gap);
  DataFrame out = partition(mixed, kTwoLevels, "w", "cx", "cy", false);
  expect_nums(nums(out, "cell_start"), {0, 0}, "a, then a/x");
  expect_nums(nums(out, "cell_end"), {3, 2}, "a spans its own row too");

  DataFrame gap = DataFrame{}.with_str("g", {"a"}).with_str("h", {""}).with_str("k", {"c"});
  auto q = paths(gap, Strs{"g", "h", "k"});
  EXPECT_EQ(q.depths, (std::vector<std::size_t>{1}));
  EXPECT_EQ(q.paths, (std::vector<Strs>{{"a", "", ""}}));
  EXPECT_EQ(q.gap, (Strs{"a", "", "c"}));
  EXPECT_EQ(path_faults(gap, Strs{"g", "h", "k"}).gap, q.gap);
}

TEST(Paths, ReportsTheFirstOfEachFault) {
  struct Case {
    const char* what;
    DataFrame table;
    Strs levels;
    std::optional<Strs> mixed;
    std::optional<Strs> gap;
  };
  std::vector<Case> cases;
  // p/q ends and goes on earlier in the rows, but s at depth 1 comes first.
  cases.push_back({"smallest depth first",
                   DataFrame{}.with_str("g", {"p", "p", "s", "s"}).with_str("h", {"q", "q", "", "t"}).with_str(
                       "k", {"", "r", "", ""}),
                   {"g", "h", "k"},
                   Strs{"s"},
                   std::nullopt});
  // Only the first filled value after the hole, in the first row that has one.
  cases.push_back({"first gap only",
                   DataFrame{}.with_str("g", {"b", "a", "z"}).with_str("h", {"y", "  ", ""}).with_str(
                       "k", {"", "c", "w"}).with_str("l", {"", "d", ""}),
                   {"g", "h", "k", "l"},
                   std::nullopt,
                   Strs{"a", "", "c"}});
  // Two rows ending at the same node are no fault; mixing needs a longer path through it.
  cases.push_back({"one level never mixes", DataFrame{}.with_str("g", {"a", "a"}), {"g"}, std::nullopt, std::nullopt});
  // A missing level column is an empty level: every branch ends above it.
  cases.push_back({"missing level column",
                   DataFrame{}.with_str("g", {"a"}).with_str("k", {"c"}),
                   {"g", "h", "k"},
                   std::nullopt,
                   Strs{"a", "", "c"}});
  // Both entry points run on each case, so the lighter fault check cannot drift from what paths
  // reports.
  for (const Case& c : cases) {
    auto f = path_faults(c.table, c.levels);
    EXPECT_EQ(f.mixed, c.mixed) << c.what;
    EXPECT_EQ(f.gap, c.gap) << c.what;
    auto p = paths(c.table, c.levels);
    EXPECT_EQ(p.mixed, c.mixed) << c.what;
    EXPECT_EQ(p.gap, c.gap) << c.what;
  }
}

// The whole is 6, the furthest cell end, so a/x running from 0 to 2 becomes 0 to 1/3. Starts, ends
// and the named centre are scaled together; scaling only some would move centres out of their
// cells.
TEST(PartitionShares, DividesTheWeightAxisByTheWhole) {
  DataFrame out = partition(small_tree(), kTwoLevels, "w", "cx", "cy", false);
  DataFrame shares = partition_shares(out, "cx");
  expect_nums(nums(shares, "cell_start"), {0, 0.5, 0, 2.0 / 6.0, 0.5}, "start");
  expect_nums(nums(shares, "cell_end"), {0.5, 1, 2.0 / 6.0, 0.5, 1}, "end");
  expect_nums(nums(shares, "cx"), {0.25, 0.75, 1.0 / 6.0, 2.5 / 6.0, 0.75}, "centre");
  expect_nums(nums(shares, "cell_lower"), nums(out, "cell_lower"), "depth bands untouched");

  // Neither −1 nor NaN gives a positive total to divide by, so the frame must come back as it went
  // in. It holds a NaN, which is not equal to itself, hence expect_frame in place of a plain
  // equality check.
  DataFrame flat = DataFrame{}.with_float("cell_end", {-1, kNaN}).with_float("cx", {1, 2});
  kiv::testing::expect_frame(partition_shares(flat, "cx"), flat, "no positive total");
  DataFrame text = DataFrame{}.with_str("cell_end", {"3"});
  EXPECT_EQ(partition_shares(text, "cx"), text);
}

// Compares partition with a list of carried columns against the full result with the uncarried
// level columns removed. The shorter form may drop plain level columns and must change nothing
// else.
TEST(Partition, OnlyTheCarriedLevelColumns) {
  std::mt19937 rng(11);
  // The fixed seed and the plain remainder give the same cases on each platform, whereas the
  // standard distributions may differ between libraries. A failing round number can thus be
  // replayed.
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  // Level names may take the place of computed columns, and repeat.
  const Strs pool = {"g", "h", "k", "m", "name", "depth", "cell_start", "cell_upper", "cx", "cy", "g"};
  // " a" trims to "a" and the empty text ends a path, so random rows also produce blank roots,
  // gaps and mixed nodes.
  const Strs words = {"a", "b", " a", "", "c "};
  for (int round = 0; round < 400; ++round) {
    Strs levels;
    for (std::size_t i = 1 + pick(4); i-- > 0;) levels.push_back(pool[pick(pool.size())]);
    const std::size_t rows = pick(25);
    DataFrame t;
    for (const std::string& level : levels) {
      Strs values;
      for (std::size_t r = 0; r < rows; ++r) values.push_back(words[pick(words.size())]);
      t = std::move(t).with_str(level, std::move(values));
    }
    Strs carried;
    for (const std::string& level : levels)
      if (pick(2) == 0) carried.push_back(level);
    const std::string x = pick(3) == 0 ? "" : "cx";
    // Covers the three ways a y name can behave: "depth", which is not written, "cx", which may
    // equal x, and a separate "cy".
    const std::string y = pick(3) == 0 ? "depth" : pick(2) ? "cx" : "cy";
    const bool cross = pick(2) == 0;
    const DataFrame all = partition(t, levels, std::nullopt, x, y, cross);
    DataFrame want = all;
    // Repeats the rule for when a y centre is written. When x is empty and y is "cx", the y centre
    // does own that column, so a level of that name must then stay.
    const bool writes_y = !y.empty() && y != "depth" && y != x;
    for (const std::string& level : levels) {
      const bool computed = level == "name" || level == "depth" || level == "cell_start" || level == "cell_upper" ||
                            (!x.empty() && level == x) || (writes_y && level == y);
      if (!computed && std::find(carried.begin(), carried.end(), level) == carried.end()) want.columns.erase(level);
    }
    // Stops at the first bad round, because later rounds would mostly repeat the same failure.
    ASSERT_EQ(partition(t, levels, std::nullopt, x, y, cross, carried), want) << "round " << round;
  }
}

}  // namespace partition_test
