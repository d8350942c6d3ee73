#include "transform/cluster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cluster_test {

using kiv::data::DataFrame;
using kiv::transform::cluster_fit;
using kiv::transform::cluster_order;
using kiv::transform::cluster_tree;
using kiv::transform::ClusterNodeKind;
using Strs = std::vector<std::string>;
using Nums = std::vector<double>;
using Idx = std::vector<std::size_t>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Profiles over u and v, worked by hand:
//   a (0, 0)   b (10, 0)   c (0, 1)   d (10, 2)
// a's u cell is the mean of 1 and -1; the NaN row, the row of the level "e"
// that no row holds and the rows past the value column's end do not count.
// Distances: ac 1, bd 2, ab 10, bc = cd = sqrt(101), ad = sqrt(104).
// a and c merge first (1), then b and d (2), then the two pairs at the mean
// of ab, ad, cb and cd. Of the four ways to join [a, c] and [b, d], the one
// that meets at the closest leaves is [c, a] then [b, d] (a to b is 10, the
// others sqrt(101) or sqrt(104)), so the order is c, a, b, d.
DataFrame profiles_table() {
  return DataFrame{}
      .with_levels("gene", {"a", "a", "b", "c", "c", "d", "d", "b", "a", "d"}, {"e", "a", "b", "c", "d"})
      .with_str("cond", {"u", "u", "u", "u", "v", "u", "v", "v", "u", "u"})
      .with_float("expr", {1, -1, 10, 0, 1, 10, 2, 0, kNaN});
}

TEST(ClusterFit, HandWorkedFourLabelsOverTwoConditions) {
  auto fit = cluster_fit(profiles_table(), "gene", "expr", "cond");
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->labels, (Strs{"a", "b", "c", "d"}));
  ASSERT_EQ(fit->nodes.size(), 7u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(fit->nodes[i].kind, ClusterNodeKind::Leaf);
    EXPECT_EQ(fit->nodes[i].leaves, Idx{i});
    EXPECT_EQ(fit->nodes[i].distance, 0.0);
  }
  const auto& ac = fit->nodes[4];
  EXPECT_EQ(ac.kind, ClusterNodeKind::Merge);
  EXPECT_EQ(ac.first, 0u);
  EXPECT_EQ(ac.second, 2u);
  EXPECT_EQ(ac.leaves, (Idx{0, 2}));
  EXPECT_DOUBLE_EQ(ac.distance, 1.0);
  const auto& bd = fit->nodes[5];
  EXPECT_EQ(bd.first, 1u);
  EXPECT_EQ(bd.second, 3u);
  EXPECT_DOUBLE_EQ(bd.distance, 2.0);
  const auto& root = fit->nodes[6];
  EXPECT_EQ(root.first, 4u);
  EXPECT_EQ(root.second, 5u);
  EXPECT_DOUBLE_EQ(root.distance, (10 + std::sqrt(104.0) + 2 * std::sqrt(101.0)) / 4);
  EXPECT_EQ(fit->order, (Idx{2, 0, 1, 3}));
  EXPECT_EQ(cluster_order(*fit), (Strs{"c", "a", "b", "d"}));
}

TEST(ClusterFit, SpecimenOrders) {
  // Two labels: one merge in category order.
  auto two = cluster_fit(DataFrame{}.with_str("k", {"p", "q"}).with_float("v", {5, 1}), "k", "v", std::nullopt);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->order, (Idx{0, 1}));
  // Equal profiles: every distance 0; ties merge by smallest leaves.
  auto flat = cluster_fit(DataFrame{}.with_str("k", {"p", "q", "r"}).with_float("v", {1, 1, 1}), "k", "v",
                          std::nullopt);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->nodes[3].leaves, (Idx{0, 1}));
  EXPECT_EQ(flat->nodes[4].first, 3u);
  EXPECT_EQ(flat->order, (Idx{0, 1, 2}));
  // Means 0, 1, -1.5: 0 and 1 merge at 1, then 2 joins at (1.5 + 2.5) / 2,
  // and leaf 0 turns to face leaf 2.
  auto three = cluster_fit(DataFrame{}.with_str("k", {"p", "q", "r"}).with_float("v", {0, 1, -1.5}), "k", "v",
                           std::nullopt);
  ASSERT_TRUE(three);
  EXPECT_DOUBLE_EQ(three->nodes[4].distance, 2.0);
  EXPECT_EQ(three->order, (Idx{1, 0, 2}));
}

TEST(ClusterFit, UnclusterableTablesGiveNone) {
  const DataFrame t = DataFrame{}.with_str("k", {"p", "q"}).with_float("n", {1, 2}).with_str("s", {"x", "y"});
  EXPECT_FALSE(cluster_fit(t, "missing", "n", std::nullopt));
  EXPECT_FALSE(cluster_fit(t, "n", "n", std::nullopt));  // Numeric labels
  EXPECT_FALSE(cluster_fit(t, "k", "s", std::nullopt));  // Text values
  EXPECT_FALSE(cluster_fit(t, "k", "gone", std::nullopt));
  EXPECT_FALSE(cluster_fit(DataFrame{}.with_str("k", {"p", "p"}).with_float("n", {1, 2}), "k", "n", std::nullopt));
  EXPECT_FALSE(cluster_fit(DataFrame{}, "k", "n", std::nullopt));
  EXPECT_TRUE(cluster_tree(t, "k", "s", std::nullopt).columns.empty());
}

TEST(ClusterFit, OverColumnThatCannotIndexLeavesEveryDistanceZero) {
  // With a Numeric (or missing) over column no row counts: all distances are
  // 0 and the categories stay in their order.
  const DataFrame t =
      DataFrame{}.with_str("k", {"p", "q", "r"}).with_float("v", {0, 100, 1}).with_float("o", {1, 2, 3});
  for (const char* over : {"o", "gone"}) {
    auto fit = cluster_fit(t, "k", "v", over);
    ASSERT_TRUE(fit) << over;
    EXPECT_EQ(fit->order, (Idx{0, 1, 2})) << over;
    EXPECT_EQ(fit->nodes.back().distance, 0.0) << over;
  }
  // Without it the means decide: q stands apart.
  EXPECT_EQ(cluster_fit(t, "k", "v", std::nullopt)->order, (Idx{0, 2, 1}));
}

TEST(ClusterTree, ElbowRowsFromChildToChild) {
  const DataFrame tree = cluster_tree(profiles_table(), "gene", "expr", "cond");
  ASSERT_EQ(tree.nrows, 12u);
  ASSERT_NE(tree.levels("gene"), nullptr);
  EXPECT_EQ(*tree.levels("gene"), (Strs{"c", "a", "b", "d"}));
  EXPECT_EQ(*tree.str_col("gene"), (Strs{"a", "a", "c", "c", "b", "b", "d", "d", "a", "a", "b", "b"}));
  // Leaves at c 0, a 1, b 2, d 3; the pairs at 0.5 and 2.5.
  EXPECT_EQ(*tree.float_col("cluster_at"), (Nums{1, 1, 0, 0, 2, 2, 3, 3, 0.5, 0.5, 2.5, 2.5}));
  const double top = (10 + std::sqrt(104.0) + 2 * std::sqrt(101.0)) / 4;
  const Nums heights = *tree.float_col("distance");
  const Nums want = {0, 1, 1, 0, 0, 2, 2, 0, 1, top, top, 2};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(heights[i], want[i]) << i;
  EXPECT_EQ(*tree.float_col("cluster_merge"), (Nums{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}));
}

}  // namespace cluster_test
