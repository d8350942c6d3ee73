#include "transform/flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "frames.h"

namespace flow_test {

using kiv::data::DataFrame;
using kiv::testing::expect_nums;
using kiv::testing::kInf;
using kiv::testing::kNaN;
using kiv::testing::nums;
using kiv::testing::Nums;
using kiv::testing::strs;
using kiv::testing::Strs;
using kiv::transform::flow_bands;
using kiv::transform::flow_layout;
using kiv::transform::flow_nodes;

const Strs kStages = {"s0", "s1", "s2"};

// Paths (a, x, m), (b, x, n), (a, y, m), one row each.
DataFrame stage_table() {
  return DataFrame{}.with_str("s0", {"a", "b", "a"}).with_str("s1", {"x", "x", "y"}).with_str("s2", {"m", "n", "m"});
}

TEST(FlowLayout, OffsetsOrderBandsByTheNearestStages) {
  auto layout = flow_layout(stage_table(), kStages, std::nullopt);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->categories, (std::vector<Strs>{{"a", "b"}, {"x", "y"}, {"m", "n"}}));
  ASSERT_EQ(layout->paths.size(), 3u);
  struct Want {
    Strs names;
    std::vector<std::size_t> indices;
    Nums offsets;
  };
  // Stage 0 compares s0, s1, s2; stage 1 compares s1, s0, s2; stage 2 s2, s1, s0.
  const std::vector<Want> want = {
      {{"a", "x", "m"}, {0, 0, 0}, {0, 0, 0}},
      {{"b", "x", "n"}, {1, 0, 1}, {2, 1, 2}},
      {{"a", "y", "m"}, {0, 1, 0}, {1, 2, 1}},
  };
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(layout->paths[i].names, want[i].names) << i;
    EXPECT_EQ(layout->paths[i].indices, want[i].indices) << i;
    EXPECT_EQ(layout->paths[i].weight, 1.0) << i;
    expect_nums(layout->paths[i].offsets, want[i].offsets, "offsets");
  }
}

// A flow charges its meter before the work: every row keyed at every stage
// and among the paths, every level its stages declare (walked to order their
// categories, however few rows the frame holds), as rows read, and the
// stacking of the paths it found at every stage; the same through the nodes
// and the bands, and nothing more when a stage declares no levels.
TEST(FlowLayout, ChargesTheDeclaredLevelsAndTheStackingOfItsPaths) {
  Strs many;
  for (int i = 0; i < 500; ++i) many.push_back("l" + std::to_string(i));
  const DataFrame declared = stage_table().with_levels("s1", {"l4", "l4", "l9"}, many);
  using kiv::transform::stacking_steps;
  using kiv::work::Kind;
  struct Case {
    std::string what;
    DataFrame table;
    double levels;
  };
  const Case cases[] = {{"no declared levels", stage_table(), 0}, {"500 declared levels on s1", declared, 500}};
  for (const Case& c : cases) {
    kiv::work::Meter meter;
    const auto layout = flow_layout(c.table, kStages, std::nullopt, &meter);
    ASSERT_TRUE(layout) << c.what;
    // Each row keyed at each of the 3 stages and among the paths, and each
    // path's record at each stage, besides the declared levels.
    EXPECT_EQ(meter.count(Kind::RowsRead), kiv::transform::kRowsPerKey * static_cast<double>(c.table.nrows) * 4 +
                                               c.levels + kiv::transform::kRowsPerPathStage * 3 * 3)
        << c.what;
    EXPECT_EQ(layout->paths.size(), 3u) << c.what;
    EXPECT_EQ(meter.count(Kind::SortSteps), stacking_steps(layout->paths.size(), 3)) << c.what;
    for (int bands = 0; bands < 2; ++bands) {
      kiv::work::Meter through;
      (void)(bands ? flow_bands(c.table, kStages, std::nullopt, "mid", kStages, &through)
                   : flow_nodes(c.table, kStages, std::nullopt, "mid", &through));
      EXPECT_EQ(through.counted, meter.counted) << c.what << (bands ? ", bands" : ", nodes");
    }
  }
  EXPECT_EQ(stacking_steps(3, 3), 8 * 3 * kiv::work::sort_steps(3));
  // A meter that cannot pay for the stacking stops the flow before it.
  kiv::work::Meter poor{.allowance = stacking_steps(3, 3)};
  EXPECT_THROW(flow_layout(stage_table(), kStages, std::nullopt, &poor), kiv::work::Exhausted);
}

TEST(FlowNodes, NodeExtentsTouchWithinAStage) {
  DataFrame out = flow_nodes(stage_table(), kStages, std::nullopt, "mid");
  EXPECT_EQ(strs(out, "stage"), (Strs{"s0", "s0", "s1", "s1", "s2", "s2"}));
  ASSERT_NE(out.levels("stage"), nullptr);
  EXPECT_EQ(*out.levels("stage"), kStages);
  EXPECT_EQ(strs(out, "name"), (Strs{"a", "b", "x", "y", "m", "n"}));
  expect_nums(nums(out, "cell_lower"), {0, 2, 0, 2, 0, 2}, "lower");
  expect_nums(nums(out, "cell_upper"), {2, 3, 2, 3, 2, 3}, "upper");
  expect_nums(nums(out, "mid"), {1, 2.5, 1, 2.5, 1, 2.5}, "mid");
  for (std::string_view y : {"", "stage"}) {
    DataFrame plain = flow_nodes(stage_table(), kStages, std::nullopt, y);
    EXPECT_EQ(plain.columns.size(), 4u) << y;
  }
}

TEST(FlowBands, OneRowPerBandAndStage) {
  DataFrame t = stage_table();
  t = std::move(t).with_levels("s0", {"a", "b", "a"}, {"b", "a"});
  DataFrame out = flow_bands(t, Strs{"s0", "s1"}, std::nullopt, "mid");
  // Declared levels put b first: the paths (a, x), (b, x), (a, y) have the
  // indices (1, 0), (0, 0), (1, 1), so the bands run (b, x), (a, x), (a, y).
  EXPECT_EQ(strs(out, "path"), (Strs{"p0", "p0", "p1", "p1", "p2", "p2"}));
  EXPECT_EQ(strs(out, "stage"), (Strs{"s0", "s1", "s0", "s1", "s0", "s1"}));
  EXPECT_EQ(strs(out, "s0"), (Strs{"b", "b", "a", "a", "a", "a"}));
  EXPECT_EQ(strs(out, "s1"), (Strs{"x", "x", "x", "x", "y", "y"}));
  ASSERT_NE(out.levels("s0"), nullptr);
  EXPECT_EQ(*out.levels("s0"), (Strs{"b", "a"}));
  EXPECT_EQ(out.levels("s1"), nullptr);
  // At s0: b, then a's bands ordered by s1; at s1: x's bands ordered by s0.
  expect_nums(nums(out, "cell_lower"), {0, 0, 1, 1, 2, 2}, "lower");
  expect_nums(nums(out, "cell_upper"), {1, 1, 2, 2, 3, 3}, "upper");
  expect_nums(nums(out, "mid"), {0.5, 0.5, 1.5, 1.5, 2.5, 2.5}, "mid");
}

TEST(FlowLayout, RowsAndWeightsThatTakeNoPart) {
  // Rows: an empty stage value, a value outside the declared levels, two
  // rows of one path (2 + 3), and weights that count as 0.
  DataFrame t = DataFrame{}
                    .with_levels("s0", {"a", "", "a", "a", "q", "b", "b", "b"}, {"b", "a", "z"})
                    .with_str("s1", {"x", "x", "x", "y", "x", "y", "x", "x"})
                    .with_float("w", {2, 5, 3, -1, 7, kNaN, kInf});
  auto layout = flow_layout(t, Strs{"s0", "s1"}, "w");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->categories[0], (Strs{"b", "a"}));
  ASSERT_EQ(layout->paths.size(), 1u);
  EXPECT_EQ(layout->paths[0].names, (Strs{"a", "x"}));
  EXPECT_EQ(layout->paths[0].weight, 5.0);

  // A Text weight column, or none at all: every row weighs 1.
  auto text_weight = flow_layout(stage_table().with_str("w", {"1", "1", "1"}), kStages, "w");
  auto no_weight = flow_layout(stage_table(), kStages, std::nullopt);
  ASSERT_TRUE(text_weight);
  EXPECT_EQ(*text_weight, *no_weight);
}

TEST(FlowLayout, NoLayoutGivesEmptyFrames) {
  struct Case {
    const char* what;
    DataFrame table;
    Strs stages;
  };
  std::vector<Case> cases = {
      {"one stage", stage_table(), {"s0"}},
      {"no rows", DataFrame{}.with_str("s0", {}).with_str("s1", {}), {"s0", "s1"}},
      {"a Numeric stage", stage_table().with_float("s1", {1, 2, 3}), {"s0", "s1"}},
      {"a missing stage", stage_table(), {"s0", "nope"}},
      {"all weights zero", stage_table().with_float("w", {0, -0.0, 0}), {"s0", "s1"}},
  };
  for (const Case& c : cases) {
    const bool weighted = c.table.float_col("w") != nullptr;
    std::optional<std::string_view> w = weighted ? std::optional<std::string_view>("w") : std::nullopt;
    EXPECT_FALSE(flow_layout(c.table, c.stages, w)) << c.what;
    EXPECT_EQ(flow_nodes(c.table, c.stages, w, "mid"), DataFrame{}) << c.what;
    EXPECT_EQ(flow_bands(c.table, c.stages, w, "mid"), DataFrame{}) << c.what;
  }
}

// The offsets as they were first computed: per stage, a stable sort of the
// paths comparing their categories at u, u − 1, u + 1, u − 2, … one stage
// after the other. The reference the faster stacking must match exactly.
std::vector<Nums> reference_offsets(const std::vector<kiv::transform::FlowPath>& paths, std::size_t stages) {
  std::vector<Nums> out(paths.size(), Nums(stages, 0.0));
  for (std::size_t u = 0; u < stages; ++u) {
    std::vector<std::size_t> compare{u};
    for (std::size_t dist = 1; dist < stages; ++dist) {
      if (u >= dist) compare.push_back(u - dist);
      if (u + dist < stages) compare.push_back(u + dist);
    }
    std::vector<std::size_t> order(paths.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      for (std::size_t s : compare)
        if (paths[a].indices[s] != paths[b].indices[s]) return paths[a].indices[s] < paths[b].indices[s];
      return false;
    });
    double running = 0.0;
    for (std::size_t i : order) {
      out[i][u] = running;
      running += paths[i].weight;
    }
  }
  return out;
}

// A table of `rows` rows over `stages` stage columns "s0", "s1", …, each
// drawing from its own few categories (an empty text among them), with an
// optional weight column "w" holding zeros, negatives and NaN.
DataFrame random_flow_table(std::mt19937& rng, std::size_t rows, std::size_t stages, bool weighted) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  DataFrame t;
  for (std::size_t s = 0; s < stages; ++s) {
    const std::size_t kinds = 1 + pick(4);
    Strs values;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t v = pick(kinds * 8);
      values.push_back(v == 0 ? "" : std::string(1, static_cast<char>('a' + v % kinds)));
    }
    if (pick(5) == 0) {
      t = std::move(t).with_levels("s" + std::to_string(s), values, {"c", "a", "z"});
    } else {
      t = std::move(t).with_str("s" + std::to_string(s), values);
    }
  }
  if (weighted) {
    Nums w;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t v = pick(12);
      w.push_back(v == 0 ? 0.0 : v == 1 ? -1.0 : v == 2 ? kNaN : static_cast<double>(v) * 0.25);
    }
    t = std::move(t).with_float("w", std::move(w));
  }
  return t;
}

TEST(FlowLayout, OffsetsSameAsTheStageByStageSort) {
  std::mt19937 rng(42);
  std::size_t checked = 0;
  for (int round = 0; round < 600; ++round) {
    const std::size_t stages = 2 + rng() % 8;
    const std::size_t rows = rng() % 80;
    const bool weighted = rng() % 2 == 0;
    Strs names;
    for (std::size_t s = 0; s < stages; ++s) names.push_back("s" + std::to_string(s));
    const DataFrame t = random_flow_table(rng, rows, stages, weighted);
    const auto layout = flow_layout(t, names, weighted ? std::optional<std::string_view>("w") : std::nullopt);
    if (!layout) continue;
    const std::vector<Nums> want = reference_offsets(layout->paths, stages);
    for (std::size_t i = 0; i < want.size(); ++i)
      ASSERT_EQ(layout->paths[i].offsets, want[i]) << "round " << round << " path " << i;
    ++checked;
  }
  EXPECT_GT(checked, 400u);
}

TEST(FlowLayout, OffsetsOfPathsThatPartFarFromTheStage) {
  // Every path agrees everywhere but at one stage (first, middle or last),
  // or at two: the order at each stage is decided that far away.
  for (const std::vector<std::size_t>& parting : std::vector<std::vector<std::size_t>>{{0}, {4}, {8}, {0, 8}, {3, 5}}) {
    const std::size_t stages = 9;
    const std::size_t rows = 40;
    DataFrame t;
    Strs names;
    for (std::size_t s = 0; s < stages; ++s) {
      names.push_back("s" + std::to_string(s));
      Strs values;
      for (std::size_t r = 0; r < rows; ++r) {
        const bool parts = std::find(parting.begin(), parting.end(), s) != parting.end();
        // Categories met in an order unlike their row order.
        values.push_back(parts ? std::to_string((r * 7 + s) % 13) : "same");
      }
      t = std::move(t).with_str(names.back(), values);
    }
    const auto layout = flow_layout(t, names, std::nullopt);
    ASSERT_TRUE(layout);
    const std::vector<Nums> want = reference_offsets(layout->paths, stages);
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(layout->paths[i].offsets, want[i]) << i;
  }
}

TEST(FlowBands, OnlyTheCarriedStageColumns) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const std::size_t stages = 2 + rng() % 5;
    // Stage names may take the place of computed columns.
    const Strs pool = {"s0", "s1", "s2", "s3", "s4", "path", "stage", "cell_lower", "mid", "s1"};
    Strs names;
    DataFrame source = random_flow_table(rng, rng() % 30, stages, false);
    DataFrame t;
    for (std::size_t s = 0; s < stages; ++s) {
      names.push_back(pool[rng() % pool.size()]);
      t.insert(names.back(), source.columns.at("s" + std::to_string(s)));
    }
    Strs carried;
    for (const std::string& n : names)
      if (rng() % 2 == 0) carried.push_back(n);
    const std::string_view y = rng() % 3 == 0 ? "stage" : "mid";
    const DataFrame all = flow_bands(t, names, std::nullopt, y);
    DataFrame want = all;
    for (const std::string& n : names) {
      const bool computed = n == "path" || n == "stage" || n == "cell_lower" || (n == "mid" && y == "mid");
      if (!computed && std::find(carried.begin(), carried.end(), n) == carried.end()) want.columns.erase(n);
    }
    ASSERT_EQ(flow_bands(t, names, std::nullopt, y, carried), want) << "round " << round;
  }
}

}  // namespace flow_test
