#include "transform/apply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "frames.h"
#include "transform/grouping.h"
#include "transform/summary.h"
#include "work/meter.h"

namespace apply_test {

using kiv::data::DataFrame;
using kiv::ir::Transform;
using kiv::testing::expect_frame;
using kiv::testing::expect_nums;
using kiv::testing::kNaN;
using kiv::testing::nums;
using kiv::testing::Nums;
using kiv::testing::Strs;
using kiv::testing::strs;
using kiv::transform::AxisBins;
using Splits = std::vector<std::string>;
using List = std::vector<Transform>;

DataFrame apply(const DataFrame& f, const List& list, const Splits& splits = {},
                const std::optional<AxisBins>& shared = std::nullopt,
                const std::optional<kiv::ir::StackSpec>& stack = std::nullopt) {
  kiv::transform::Params params;
  params.stack = stack;
  return kiv::transform::apply(f, list, "x", "y", params, shared, splits);
}

TEST(Apply, BinThenSummaryCutsXFirst) {
  // n = 5 gives max(2, ceil(log2 5) + 1) = 4 bins of width 0.75; the NaN row
  // is dropped and each x moves to its bin's centre before mean runs.
  DataFrame f = DataFrame{}.with_float("x", {0, 1, 2, 3, kNaN}).with_float("y", {1, 2, 3, 4, 5});
  DataFrame out = apply(f, {Transform::Bin, Transform::Mean});
  expect_nums(nums(out, "x"), {0.375, 1.125, 1.875, 2.625});
  expect_nums(nums(out, "y"), {1, 2, 3, 4});
  // The list order does not matter for the cut.
  expect_frame(apply(f, {Transform::Mean, Transform::Bin}), out);
  // Shared bins decide the edges.
  DataFrame shared = apply(f, {Transform::Bin, Transform::Sum}, {}, AxisBins{.origin = 0, .width = 2, .count = 2});
  expect_nums(nums(shared, "x"), {1, 3});
  expect_nums(nums(shared, "y"), {3, 7});
}

TEST(Apply, BinWithSummaryOverTextXIsEmpty) {
  DataFrame f = DataFrame{}.with_str("x", {"a", "b"}).with_float("y", {1, 2});
  DataFrame out = apply(f, {Transform::Bin, Transform::Box});
  EXPECT_EQ(out.nrows, 0u);
  EXPECT_TRUE(out.columns.empty());
}

TEST(Apply, ProportionAfterCountsIsSharesOfTheWhole) {
  // Bin counts 1, 1, 2 over three bins; proportion is skipped per group and
  // applied once at the end.
  DataFrame f = DataFrame{}.with_float("x", {0, 1, 2, 3});
  expect_nums(nums(apply(f, {Transform::Bin, Transform::Proportion}), "y"), {0.25, 0.25, 0.5});
  // Grouped: shares of the whole table, not of each group.
  DataFrame g = DataFrame{}.with_str("x", {"p", "q", "p", "q"}).with_str("c", {"A", "A", "A", "B"});
  DataFrame out = apply(g, {Transform::Proportion}, {"c"});
  EXPECT_EQ(strs(out, "c"), (Strs{"A", "A", "B"}));
  EXPECT_EQ(strs(out, "x"), (Strs{"p", "q", "q"}));
  expect_nums(nums(out, "y"), {0.5, 0.25, 0.25});
}

TEST(Apply, NumericSplitsRunUngrouped) {
  DataFrame f = DataFrame{}.with_float("x", {1, 1, 2}).with_float("y", {1, 3, 5}).with_float("c", {1, 2, 3});
  expect_frame(apply(f, {Transform::Mean}, {"c", "missing"}), apply(f, {Transform::Mean}));
  expect_nums(nums(apply(f, {Transform::Mean}, {"c"}), "y"), {2, 5});
}

TEST(Apply, GroupsInCategoryOrderEmptyGroupsDropped) {
  // Group c has only NaN x: under bin with mean it comes out empty and is
  // left out. The others follow the declared order, every group cut with
  // the bins of the whole table (4 bins of width 0.75).
  DataFrame f = DataFrame{}
                    .with_levels("g", {"b", "a", "b", "a", "c"}, {"c", "a", "b"})
                    .with_float("x", {0, 1, 2, 3, kNaN})
                    .with_float("y", {1, 2, 3, 4, 5});
  DataFrame out = apply(f, {Transform::Bin, Transform::Mean}, {"g"});
  EXPECT_EQ(strs(out, "g"), (Strs{"a", "a", "b", "b"}));
  EXPECT_EQ(*out.levels("g"), (Strs{"c", "a", "b"}));
  // Each group's key column holds the source's list, not a copy of it.
  EXPECT_EQ(out.shared_levels("g"), f.shared_levels("g"));
  expect_nums(nums(out, "x"), {1.125, 2.625, 0.375, 1.875});
  expect_nums(nums(out, "y"), {2, 4, 1, 3});
}

TEST(Apply, StackRunsOverTheCombinedGroups) {
  DataFrame f = DataFrame{}
                    .with_float("x", {1, 1, 2, 1})
                    .with_str("s", {"B", "A", "B", "B"})
                    .with_float("y", {2, 3, 4, 1});
  DataFrame out = apply(f, {Transform::Sum, Transform::Stack}, {"s"});
  // Groups in first-seen order B, A; per group sums per x.
  EXPECT_EQ(strs(out, "s"), (Strs{"B", "B", "A"}));
  expect_nums(nums(out, "x"), {1, 2, 1});
  expect_nums(nums(out, "stack_base"), {-0.0, -0.0, 3});
  expect_nums(nums(out, "y"), {3, 4, 6});
}

// Binning charges every bin it makes, group by group, before it makes them
// (empty bins too: they are rows of the table), and the rows of each group's
// result; both counts are what the table holds.
TEST(Apply, ChargesTheBinsAndRowsItMakesGroupByGroup) {
  using Kind = kiv::work::Kind;
  const DataFrame f = DataFrame{}
                          .with_float("x", {0, 1, 2, 3, 4, 5})
                          .with_str("g", {"a", "b", "c", "a", "b", "c"});
  const struct {
    const char* what;
    List list;
    Splits splits;
    double bins;  // cells made: every group's bins
  } cases[] = {
      {"one table", {Transform::Bin}, {}, 7},
      {"three groups", {Transform::Bin}, {"g"}, 21},
      {"binned means", {Transform::Bin, Transform::Mean}, {"g"}, 0},  // the bins only cut x
      {"counts", {Transform::Count}, {"g"}, 0},
  };
  for (const auto& c : cases) {
    kiv::work::Meter meter;
    kiv::transform::Params params;
    params.bin = kiv::ir::BinSpec{.bins = 7, .width = std::nullopt, .tiling = std::nullopt};
    params.meter = &meter;
    const DataFrame out = kiv::transform::apply(f, c.list, "x", "y", params, std::nullopt, c.splits);
    EXPECT_EQ(meter.count(Kind::GridCells), c.bins) << c.what;
    if (c.bins > 0) {
      EXPECT_EQ(static_cast<double>(out.nrows), c.bins) << c.what;
    }
    EXPECT_EQ(meter.count(Kind::Rows), static_cast<double>(out.nrows)) << c.what;
  }
  // Past the allowance the charge stops the work before the bins are made
  // (the allowance covers reading the rows, once to plan the bins and once
  // to count them).
  kiv::work::Meter tight;
  tight.allowance = static_cast<double>(f.nrows) * 2 * kiv::work::units_per(Kind::RowsRead);
  kiv::transform::Params params;
  params.bin = kiv::ir::BinSpec{.bins = 1'000'000, .width = std::nullopt, .tiling = std::nullopt};
  params.meter = &tight;
  const List bin = {Transform::Bin};
  EXPECT_THROW(kiv::transform::apply(f, bin, "x", "y", params, std::nullopt, {}), kiv::work::Exhausted);
  EXPECT_EQ(tight.count(Kind::GridCells), 1e6);
  EXPECT_EQ(tight.count(Kind::Rows), 0);
}

TEST(Params, LayerRecordsWithTheLevelRecordForConfidence) {
  using kiv::ir::ConfidenceSpec;
  kiv::ir::Layer layer;
  layer.bin = kiv::ir::BinSpec{.bins = 3, .width = std::nullopt, .tiling = std::nullopt};
  layer.stack = kiv::ir::StackSpec{true, std::nullopt};
  layer.smooth_band = ConfidenceSpec{0.8};
  kiv::transform::Params p = kiv::transform::Params::of(layer);
  EXPECT_EQ(p.bin, layer.bin);
  EXPECT_EQ(p.stack, layer.stack);
  EXPECT_EQ(p.confidence, (ConfidenceSpec{0.8}));
  // The confidence record wins even with its level unset.
  layer.confidence = ConfidenceSpec{};
  EXPECT_EQ(kiv::transform::Params::of(layer).confidence, ConfidenceSpec{});
}

TEST(ByGroups, NestedKeysAndKeyColumnsRestored) {
  DataFrame f = DataFrame{}
                    .with_levels("a", {"p", "q", "p", "q"}, {"q", "p"})
                    .with_str("b", {"u", "u", "v", "u"})
                    .with_float("v", {1, 2, 3, 4});
  Splits keys = {"num", "a", "b"};
  f = std::move(f).with_float("num", {9, 9, 9, 9});
  // The function overwrites the key columns; they come back as Text, with
  // the declared levels of the input.
  DataFrame out = kiv::transform::by_groups(f, keys, [](const DataFrame& part) {
    return DataFrame{}.with_float("a", {0}).with_float("sum", {nums(part, "v")[0] + nums(part, "v").back()});
  });
  EXPECT_EQ(strs(out, "a"), (Strs{"q", "p", "p"}));
  EXPECT_EQ(*out.levels("a"), (Strs{"q", "p"}));
  EXPECT_EQ(strs(out, "b"), (Strs{"u", "u", "v"}));
  EXPECT_EQ(out.levels("b"), nullptr);
  expect_nums(nums(out, "sum"), {6, 2, 6});

  // Parts without rows are dropped; none at all gives an empty table.
  auto nothing = [](const DataFrame&) { return DataFrame{}; };
  EXPECT_EQ(kiv::transform::by_groups(f, keys, nothing), DataFrame{});
  // Without a usable key the function sees the whole frame.
  Splits no_keys = {"num", "v"};
  EXPECT_EQ(kiv::transform::by_groups(f, no_keys, [](const DataFrame& part) { return part; }), f);
}

// Each split walks its key's declared levels to order the part's categories,
// however few rows the part holds: the meter is charged with every level of
// each split's key, once per split (the outer key once, the inner key once
// for each outer part), and nothing for a key that declares none; and with
// the rows each split groups by its key's texts, once per split. Each group
// is charged its own table and the cells it copies (every column of its
// rows: each split copies the table's 3 rows × 4 columns once in all). A
// ranking of the splits walks each key's levels once.
TEST(ByGroups, ChargesTheDeclaredLevelsEachSplitWalks) {
  std::vector<std::string> many;
  for (int i = 0; i < 1000; ++i) many.push_back("l" + std::to_string(i));
  const DataFrame f = DataFrame{}
                          .with_levels("a", {"l5", "l7", "l5"}, many)
                          .with_levels("b", {"x", "y", "y"}, {"y", "x", "z"})
                          .with_str("c", {"u", "u", "v"})
                          .with_float("v", {1, 2, 3});
  const auto same = [](const DataFrame& part) { return part; };
  struct Case {
    Splits keys;
    double levels_walked;
    double rows_grouped;  // the 3 rows by the outer key, each part's by the inner
    double groups;        // at every split, nested ones included
  };
  const Case cases[] = {
      {{"a"}, 1000, 3, 2},
      // two parts of a, each split by b: (l5, x), (l5, y), (l7, y)
      {{"a", "b"}, 1000 + 2 * 3, 3 + 3, 2 + 3},
      {{"c"}, 0, 3, 2},
      {{"c", "a"}, 2 * 1000, 3 + 3, 2 + 3},
  };
  for (const Case& c : cases) {
    kiv::work::Meter meter;
    (void)kiv::transform::by_groups(f, c.keys, same, &meter);
    const double copied = static_cast<double>(c.keys.size()) * 3 * 4;
    EXPECT_EQ(meter.count(kiv::work::Kind::RowsRead),
              c.levels_walked + c.rows_grouped + c.groups * kiv::transform::kRowsPerGroup + copied)
        << c.keys.front() << " " << c.keys.size();
  }
  // Ranking the splits (as a stack does) reads each key's rows four times
  // and walks its declared levels once.
  for (const Case& c : cases) {
    kiv::work::Meter meter;
    (void)kiv::transform::split_rank(f, c.keys, &meter);
    double want = 0;
    for (const std::string& k : c.keys) want += 4 * 3 + (f.levels(k) ? static_cast<double>(f.levels(k)->size()) : 0);
    EXPECT_EQ(meter.count(kiv::work::Kind::RowsRead), want) << c.keys.front() << " " << c.keys.size();
  }
}

TEST(SplitRank, CategoryPositionsRankedDensely) {
  Splits color = {"c"};
  DataFrame declared = DataFrame{}.with_levels("c", {"a", "b", "a"}, {"b", "a"});
  EXPECT_EQ(kiv::transform::split_rank(declared, color), (std::vector<std::size_t>{1, 0, 1}));

  Splits two = {"k1", "n", "k2"};
  DataFrame pairs = DataFrame{}
                        .with_str("k1", {"x", "x", "y", "y", "x"})
                        .with_str("k2", {"q", "p", "q", "p", "q"})
                        .with_float("n", {1, 2, 3, 4, 5});
  EXPECT_EQ(kiv::transform::split_rank(pairs, two), (std::vector<std::size_t>{0, 1, 2, 3, 0}));
  // Only the combinations that occur are numbered, in declared order:
  // (1, 1) and (0, 0) rank 1 and 0.
  DataFrame gaps = DataFrame{}.with_levels("k1", {"y", "x"}, {"x", "y"}).with_levels("k2", {"p", "q"}, {"q", "p"});
  EXPECT_EQ(kiv::transform::split_rank(gaps, two), (std::vector<std::size_t>{1, 0}));
  // As many ranks as the shortest key column.
  DataFrame ragged = DataFrame{}.with_str("k1", {"x", "y", "z"}).with_str("k2", {"p", "p"});
  EXPECT_EQ(kiv::transform::split_rank(ragged, two), (std::vector<std::size_t>{0, 1}));

  EXPECT_FALSE(kiv::transform::split_rank(pairs, Splits{"n", "none"}));
  EXPECT_FALSE(kiv::transform::split_rank(DataFrame{}.with_str("c", {}), color));
}

TEST(CategoryRanks, StatisticByList) {
  DataFrame f = DataFrame{}.with_str("c", {"b", "a", "b", "a", "b"}).with_float("v", {1, 2, kNaN, 4});
  using Pairs = std::vector<std::pair<std::string, double>>;
  auto ranks = [&](const List& list, std::string_view value = "v") {
    return kiv::transform::category_ranks(f, "c", value, list, kiv::ir::QuantileSpec{1.0});
  };
  EXPECT_FALSE(ranks({Transform::Bin}));
  EXPECT_EQ(ranks({}), (Pairs{{"b", 1}, {"a", 6}}));  // finite sums; the fifth row has no value
  EXPECT_EQ(ranks({Transform::Dodge, Transform::Stack}), (Pairs{{"b", 1}, {"a", 6}}));
  EXPECT_EQ(ranks({Transform::Count}, "missing"), (Pairs{{"b", 3}, {"a", 2}}));
  EXPECT_EQ(ranks({Transform::Bin, Transform::Proportion}), (Pairs{{"b", 3}, {"a", 2}}));
  EXPECT_EQ(ranks({Transform::Count, Transform::Quantile}), (Pairs{{"b", 1}, {"a", 4}}));
  EXPECT_EQ(ranks({Transform::Mean}), (Pairs{{"b", 1}, {"a", 3}}));
  EXPECT_FALSE(ranks({Transform::Mean}, "c"));
  EXPECT_FALSE(kiv::transform::category_ranks(f, "v", "v", List{}, std::nullopt));
}

TEST(JobConflict, Table) {
  using kiv::transform::JobConflict;
  using T = Transform;
  const struct {
    List list;
    bool bounds_extent, stack_shares;
    std::optional<JobConflict> want;
  } cases[] = {
      {{T::Mean, T::Median}, false, false, JobConflict{.job = 1, .first = T::Mean, .second = T::Median}},
      {{T::Bin, T::Mean}, false, false, std::nullopt},  // bin only cuts x
      {{T::Bin, T::Smooth}, false, false, JobConflict{.job = 1, .first = T::Bin, .second = T::Smooth}},
      {{T::Dodge, T::Jitter}, false, false, JobConflict{.job = 3, .first = T::Dodge, .second = T::Jitter}},
      {{T::Proportion, T::Stack}, false, true, JobConflict{.job = 2, .first = T::Proportion, .second = T::Stack}},
      {{T::Proportion, T::Stack}, false, false, std::nullopt},
      {{T::Bin, T::Bounds}, true, false, JobConflict{.job = 0, .first = T::Bin, .second = T::Bounds}},
      {{T::Bin, T::Bounds}, false, false, std::nullopt},
      {{T::Stack, T::Flow, T::Dodge}, false, false, JobConflict{.job = 3, .first = T::Stack, .second = T::Flow}},
      {{}, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kiv::transform::job_conflict(c.list, c.bounds_extent, c.stack_shares), c.want)
        << kiv::ir::name(c.list.empty() ? T::Bin : c.list[0]);
  }
  EXPECT_EQ(kiv::transform::kJobWords[0], "extent");
}

// A transform list charges the rows it reads: each kind reads its table
// once, grouping by a key once more, and planning bins once more when no
// shared bins are given; a stack ranks its series (each key read four
// times and its codes sorted twice) and puts each position's rows in rank
// order. What is charged is what was read and sorted, nothing more.
// The grouping rule of group_numbers walked row by row, as it reads: a
// value joins the earliest opened group whose key lies strictly within the
// tolerance of it (equal to it without a tolerance), else opens its own; a
// NaN, and under a tolerance an infinity, always opens its own. Groups
// ascend by key; infinities under a tolerance sit at their ends, NaNs last.
kiv::transform::RowGroups first_come_groups(const Nums& values, double tolerance) {
  struct Group {
    double key;
    std::size_t opened;
    int place;  // 0 low infinities, 1 keyed, 2 high infinities, 3 NaN
    std::vector<std::size_t> rows;
  };
  std::vector<Group> groups;
  for (std::size_t r = 0; r < values.size(); ++r) {
    const double v = values[r];
    Group* joined = nullptr;
    const bool own = std::isnan(v) || (tolerance > 0 && std::isinf(v));
    for (Group& g : groups) {
      if (own || g.place != 1) continue;
      if (tolerance > 0 ? std::fabs(g.key - v) < tolerance : g.key == v) {
        // Only a key nearest the value on either side can take it.
        bool nearest = true;
        for (const Group& h : groups)
          if (h.place == 1 && &h != &g && (g.key < v ? h.key > g.key && h.key <= v : h.key < g.key && h.key >= v))
            nearest = false;
        if (nearest && (!joined || g.opened < joined->opened)) joined = &g;
      }
    }
    if (joined) {
      joined->rows.push_back(r);
      continue;
    }
    const int place = std::isnan(v) ? 3 : own ? (v < 0 ? 0 : 2) : 1;
    groups.push_back({.key = v, .opened = r, .place = place, .rows = {r}});
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    if (a.place != b.place) return a.place < b.place;
    return a.place == 1 && a.key < b.key;
  });
  kiv::transform::RowGroups out;
  out.offsets.push_back(0);
  for (const Group& g : groups) {
    out.key_row.push_back(g.opened);
    out.rows.insert(out.rows.end(), g.rows.begin(), g.rows.end());
    out.offsets.push_back(out.rows.size());
  }
  return out;
}

TEST(GroupNumbers, SameGroupsAsFirstComeFirstKeyed) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Nums values;
    double tolerance;
  };
  const Case cases[] = {
      {"exact, repeated and unsorted", {3, 1, 3, 2, 1, kNaN, 1}, 0},
      {"exact: infinities are keys, each NaN its own", {inf, -inf, kNaN, inf, 0, kNaN, -inf}, 0},
      {"signed zeros are one key", {0.0, -0.0, 1, -0.0}, 0},
      {"a chain within reach joins the first come", {0, 0.8, 1.6, 2.4}, 1},
      {"the same chain in another order keys otherwise", {0.8, 0, 1.6, 2.4}, 1},
      {"two keys within reach: the earlier opened wins", {0, 1.5, 0.75, 0.8}, 1},
      {"under a tolerance each infinity is its own", {inf, 1, -inf, inf, 1.0000000001, kNaN}, 1e-9},
      {"apart by more than the tolerance", {1, 2, 1, 3, 2}, 1e-9},
      {"nothing", {}, 1e-9},
  };
  for (const Case& c : cases) {
    const auto got = kiv::transform::group_numbers(c.values, c.tolerance);
    const auto want = first_come_groups(c.values, c.tolerance);
    EXPECT_EQ(got.key_row, want.key_row) << c.what;
    EXPECT_EQ(got.offsets, want.offsets) << c.what;
    EXPECT_EQ(got.rows, want.rows) << c.what;
  }
  // Many values, with clusters closer than the tolerance here and there.
  std::uint64_t state = 12345;
  const auto next = [&state] { return (state = state * 6364136223846793005ULL + 1442695040888963407ULL) >> 33; };
  for (const double tolerance : {0.0, 0.3}) {
    Nums values;
    for (int i = 0; i < 400; ++i) values.push_back(static_cast<double>(next() % 60) * 0.25 + (next() % 7 == 0 ? 0.1 : 0));
    const auto got = kiv::transform::group_numbers(values, tolerance);
    const auto want = first_come_groups(values, tolerance);
    EXPECT_EQ(got.key_row, want.key_row) << tolerance;
    EXPECT_EQ(got.rows, want.rows) << tolerance;
    EXPECT_EQ(got.offsets, want.offsets) << tolerance;
  }
}

TEST(ApplyMeter, ChargesTheRowsReadAndTheSorts) {
  using kiv::work::Kind;
  const DataFrame f = DataFrame{}
                          .with_float("x", {1, 1, 2, 2, 3, 3})
                          .with_float("y", {1, 2, 3, 4, 5, 6})
                          .with_str("g", {"a", "b", "a", "b", "a", "b"});
  const auto run = [&](const List& list, const Splits& splits, const std::optional<AxisBins>& bins) {
    kiv::work::Meter meter;
    kiv::transform::Params params;
    params.meter = &meter;
    const DataFrame metered = kiv::transform::apply(f, list, "x", "y", params, bins, splits);
    EXPECT_EQ(metered, kiv::transform::apply(f, list, "x", "y", kiv::transform::Params{}, bins, splits));
    return std::pair{meter.count(Kind::RowsRead), meter.count(Kind::SortSteps)};
  };
  // Grouping rows by a number x looks each up among the keys so far: a
  // sort's steps. The count after the bins groups their 4 centres, in each
  // group of g. Splitting by g reads its 6 rows once more, and makes two
  // groups, each charged its table and the cells it copies (all 6 rows of
  // the 3 columns in all).
  using kiv::work::sort_steps;
  const double by_g = 6.0 + 2 * kiv::transform::kRowsPerGroup + 6.0 * 3;
  EXPECT_EQ(run({Transform::Bin, Transform::Count}, {"g"}, std::nullopt),
            std::pair(6.0 * 4 + by_g, 2 * sort_steps(4)));
  EXPECT_EQ(run({Transform::Bin, Transform::Count}, {}, AxisBins{.origin = 0, .width = 1, .count = 4}),
            std::pair(6.0 * 2, sort_steps(4)));
  EXPECT_EQ(run({Transform::Mean}, {}, std::nullopt), std::pair(6.0, sort_steps(6)));
  EXPECT_EQ(run({Transform::Range}, {"g"}, std::nullopt), std::pair(6.0 * 2 + by_g, 2 * sort_steps(3)));
  // A box sorts each x's values on top of the grouping: 3 groups of 2.
  EXPECT_EQ(run({Transform::Box}, {}, std::nullopt), std::pair(6.0, sort_steps(6) + 3 * sort_steps(2)));
  // Three positions of two rows each, found among the 6 rows' x.
  EXPECT_EQ(run({Transform::Stack}, {"g"}, std::nullopt),
            std::pair(6.0 * 2 + 6.0 * 4 + 6.0 * 2 + by_g, 2 * sort_steps(6) + sort_steps(6) + 3 * sort_steps(2)));
  EXPECT_EQ(kiv::work::sort_steps(1), 0.0);
  EXPECT_EQ(kiv::work::sort_steps(8), 24.0);
}

// Grouping a text column files every row into an index of its distinct
// texts: each row charged once while the index stays in the cache, and as
// many times more as `keyed_rows` says once it outgrows it.
TEST(ApplyMeter, GroupingTextsChargesTheIndexItsRowsAreFiledInto) {
  struct Case {
    std::size_t rows;
    std::size_t distinct;
  };
  const Case cases[] = {{12, 3}, {5000, 4000}, {40000, 20000}};
  for (const Case& c : cases) {
    kiv::data::Texts values;
    for (std::size_t r = 0; r < c.rows; ++r) values.push_back("t" + std::to_string(r % c.distinct));
    kiv::work::Meter meter;
    const kiv::transform::RowGroups groups = kiv::transform::group_texts(values, SIZE_MAX, &meter);
    EXPECT_EQ(groups.size(), c.distinct);
    EXPECT_DOUBLE_EQ(meter.count(kiv::work::Kind::RowsRead),
                     kiv::work::keyed_rows(static_cast<double>(c.rows), static_cast<double>(c.distinct)))
        << c.rows << " " << c.distinct;
  }
}

// The summaries that sort their values charge each group's sort: grouping
// by a text x files rows without sorting, so a median of a few large groups
// would otherwise cost many times what it was charged.
TEST(ApplyMeter, SummariesChargeTheSortsWithinTheirGroups) {
  using kiv::work::Kind;
  using kiv::work::sort_steps;
  const DataFrame f = DataFrame{}
                          .with_str("x", {"a", "b", "a", "b", "a", "b", "a", "a"})
                          .with_float("y", {5, 1, 4, 2, kNaN, 3, 2, 1});
  struct Case {
    const char* what;
    List list;
    std::optional<kiv::ir::RangeSpec> range;
    double sorts;  // "a" holds 4 finite values, "b" 3
  };
  const Case cases[] = {
      {"median", {Transform::Median}, std::nullopt, sort_steps(4) + sort_steps(3)},
      {"quantile", {Transform::Quantile}, std::nullopt, sort_steps(4) + sort_steps(3)},
      {"box", {Transform::Box}, std::nullopt, sort_steps(4) + sort_steps(3)},
      {"range between quantiles", {Transform::Range}, kiv::ir::RangeSpec{.low = 0.1, .high = 0.9},
       sort_steps(4) + sort_steps(3)},
      {"range of the extremes sorts nothing", {Transform::Range}, std::nullopt, 0},
      {"mean sorts nothing", {Transform::Mean}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    kiv::work::Meter meter;
    kiv::transform::Params params;
    params.range = c.range;
    params.meter = &meter;
    const DataFrame metered = kiv::transform::apply(f, c.list, "x", "y", params, std::nullopt, {});
    params.meter = nullptr;
    EXPECT_EQ(metered, kiv::transform::apply(f, c.list, "x", "y", params, std::nullopt, {})) << c.what;
    EXPECT_DOUBLE_EQ(meter.count(Kind::SortSteps), c.sorts) << c.what;
  }
  // A plot's order ranks its categories by the same statistic, over the
  // whole table: its grouping and sorts are charged too.
  kiv::work::Meter meter;
  const auto ranks = kiv::transform::category_ranks(f, "x", "y", List{Transform::Median}, std::nullopt, &meter);
  ASSERT_TRUE(ranks);
  EXPECT_EQ(*ranks, (std::vector<std::pair<std::string, double>>{{"a", 3}, {"b", 2}}));
  EXPECT_DOUBLE_EQ(meter.count(Kind::SortSteps), sort_steps(4) + sort_steps(3));
  EXPECT_GE(meter.count(Kind::RowsRead), 8.0);
}

}  // namespace apply_test
