#include "transform/cluster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "work/meter.h"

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

// The category column's rows are read for its categories, and its declared
// levels to order them; the profile column's likewise: however many levels
// a column declares that its rows do not hold.
TEST(ClusterFit, ChargesTheCategoriesItReads) {
  const struct {
    std::optional<std::string_view> over;
    double read;
  } cases[] = {
      {std::nullopt, 10 + 5},  // gene: 10 rows, 5 declared levels
      {"cond", 10 + 5 + 10},   // and cond's 10 rows, none declared
  };
  for (const auto& c : cases) {
    kiv::work::Meter meter;
    ASSERT_TRUE(cluster_fit(profiles_table(), "gene", "expr", c.over, &meter));
    EXPECT_EQ(meter.count(kiv::work::Kind::RowsRead), c.read) << c.over.value_or("");
  }
  std::vector<std::string> many;
  for (int i = 0; i < 1000; ++i) many.push_back("l" + std::to_string(i));
  kiv::work::Meter meter;
  ASSERT_TRUE(cluster_fit(DataFrame{}.with_levels("k", {"l5", "l7"}, many).with_float("v", {1, 2}), "k", "v",
                          std::nullopt, &meter));
  EXPECT_EQ(meter.count(kiv::work::Kind::RowsRead), 2.0 + 1000.0);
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

// The merge loop as it first was, recomputing every pair at every merge:
// slow (cubic and worse) but plain, the reference the fast one must match bit
// for bit.
namespace reference {

using kiv::transform::ClusterFitted;
using kiv::transform::ClusterNode;
using kiv::transform::ClusterNodeKind;
namespace data = kiv::data;

// Category text -> its position among the categories. Categories are
// distinct, so this finds what a linear search would.
std::unordered_map<std::string_view, std::size_t> ref_index_of(const std::vector<std::string>& categories) {
  std::unordered_map<std::string_view, std::size_t> out;
  out.reserve(categories.size());
  for (std::size_t i = 0; i < categories.size(); ++i) out.emplace(categories[i], i);
  return out;
}

// Per label, the mean of the counted values in each over category (0 for a
// cell no row reaches); row-major, `width` cells per label.
std::vector<double> ref_profiles(const data::DataFrame& frame, const std::vector<std::string>& labels,
                             const data::Texts& label_values, const std::vector<double>& values,
                             const data::Texts* over_values, const std::vector<std::string>& over_cats,
                             std::size_t width) {
  const std::size_t n = labels.size();
  std::vector<double> sums(n * width, 0.0);
  std::vector<std::uint64_t> counts(n * width, 0);
  if (width > 0) {
    std::size_t rows = std::min<std::uint64_t>(frame.nrows, std::min(label_values.size(), values.size()));
    if (over_values) rows = std::min(rows, over_values->size());
    const auto label_at = ref_index_of(labels);
    const auto over_at = ref_index_of(over_cats);
    for (std::size_t r = 0; r < rows; ++r) {
      const double v = values[r];
      if (!std::isfinite(v)) continue;
      auto li = label_at.find(label_values[r]);
      if (li == label_at.end()) continue;
      std::size_t col = 0;
      if (over_values) {
        auto oi = over_at.find((*over_values)[r]);
        if (oi == over_at.end()) continue;
        col = oi->second;
      }
      sums[li->second * width + col] += v;
      counts[li->second * width + col] += 1;
    }
  }
  for (std::size_t i = 0; i < sums.size(); ++i) sums[i] = counts[i] == 0 ? 0.0 : sums[i] / counts[i];
  return sums;
}

// The Euclidean distance between every two profiles, n x n.
std::vector<double> ref_leaf_distances(const std::vector<double>& prof, std::size_t n, std::size_t width) {
  std::vector<double> d(n * n, 0.0);
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a + 1; b < n; ++b) {
      double s = 0.0;
      for (std::size_t k = 0; k < width; ++k) {
        const double diff = prof[a * width + k] - prof[b * width + k];
        s += diff * diff;
      }
      d[a * n + b] = d[b * n + a] = std::sqrt(s);
    }
  }
  return d;
}

std::size_t ref_smallest_leaf(const ClusterNode& node) { return *std::min_element(node.leaves.begin(), node.leaves.end()); }

std::optional<ClusterFitted> reference_fit(const data::DataFrame& frame, std::string_view label,
                                          std::string_view value, std::optional<std::string_view> over) {
  const data::Texts* label_values = frame.str_col(label);
  const std::vector<double>* values = frame.float_col(value);
  if (!label_values || !values) return std::nullopt;
  ClusterFitted fit;
  fit.labels = data::categories_across(frame, label);
  const std::size_t n = fit.labels.size();
  if (n < 2) return std::nullopt;

  // A named over column that is missing or Numeric has no categories: no row
  // counts and every distance is 0.
  const data::Texts* over_values = nullptr;
  std::vector<std::string> over_cats;
  std::size_t width = 1;
  if (over) {
    over_values = frame.str_col(*over);
    if (over_values) over_cats = data::categories_across(frame, *over);
    width = over_cats.size();
  }
  const std::vector<double> prof = ref_profiles(frame, fit.labels, *label_values, *values, over_values, over_cats, width);
  const std::vector<double> dist = ref_leaf_distances(prof, n, width);
  auto leaf_dist = [&](std::size_t a, std::size_t b) { return dist[a * n + b]; };

  fit.nodes.reserve(2 * n - 1);
  std::vector<std::size_t> active;
  active.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    fit.nodes.push_back(ClusterNode{.kind = ClusterNodeKind::Leaf, .first = 0, .second = 0, .leaves = {i},
                                    .distance = 0.0});
    active.push_back(i);
  }

  while (active.size() > 1) {
    // The closest pair by average linkage; ties go to the pair whose smaller
    // and then larger smallest leaf come first. A NaN distance never wins
    // over a pair already chosen, and any number beats a chosen NaN.
    bool chosen = false;
    std::size_t best_i = 0, best_j = 0;
    double best_d = 0.0;
    std::pair<std::size_t, std::size_t> best_key{0, 0};
    for (std::size_t i = 0; i < active.size(); ++i) {
      const ClusterNode& a = fit.nodes[active[i]];
      for (std::size_t j = i + 1; j < active.size(); ++j) {
        const ClusterNode& b = fit.nodes[active[j]];
        double sum = 0.0;
        for (std::size_t la : a.leaves) {
          for (std::size_t lb : b.leaves) sum += leaf_dist(la, lb);
        }
        const double d = sum / static_cast<double>(a.leaves.size() * b.leaves.size());
        const std::size_t ma = ref_smallest_leaf(a), mb = ref_smallest_leaf(b);
        const std::pair<std::size_t, std::size_t> key{std::min(ma, mb), std::max(ma, mb)};
        bool take = !chosen;
        if (chosen && !std::isnan(d)) {
          take = std::isnan(best_d) || d < best_d || (d == best_d && key < best_key);
        }
        if (take) {
          chosen = true;
          best_i = i;
          best_j = j;
          best_d = d;
          best_key = key;
        }
      }
    }

    const std::size_t ni = active[best_i], nj = active[best_j];
    const bool i_first = ref_smallest_leaf(fit.nodes[ni]) < ref_smallest_leaf(fit.nodes[nj]);
    const std::size_t p = i_first ? ni : nj, q = i_first ? nj : ni;
    const std::vector<std::size_t>& pl = fit.nodes[p].leaves;
    const std::vector<std::size_t>& ql = fit.nodes[q].leaves;

    // Of P then Q, P then Q reversed, P reversed then Q and both reversed,
    // the one whose two parts meet at the closest leaves; ties keep the
    // earlier candidate.
    int best_candidate = 0;
    double best_join = 0.0;
    for (int c = 0; c < 4; ++c) {
      const bool rev_p = c >= 2, rev_q = (c % 2) == 1;
      const std::size_t last = rev_p ? pl.front() : pl.back();
      const std::size_t head = rev_q ? ql.back() : ql.front();
      const double join = leaf_dist(last, head);
      if (c == 0 || join < best_join) {
        best_candidate = c;
        best_join = join;
      }
    }
    ClusterNode merged{.kind = ClusterNodeKind::Merge, .first = p, .second = q, .leaves = {}, .distance = best_d};
    merged.leaves.reserve(pl.size() + ql.size());
    if (best_candidate >= 2) {
      merged.leaves.insert(merged.leaves.end(), pl.rbegin(), pl.rend());
    } else {
      merged.leaves.insert(merged.leaves.end(), pl.begin(), pl.end());
    }
    if (best_candidate % 2 == 1) {
      merged.leaves.insert(merged.leaves.end(), ql.rbegin(), ql.rend());
    } else {
      merged.leaves.insert(merged.leaves.end(), ql.begin(), ql.end());
    }

    active.erase(active.begin() + static_cast<std::ptrdiff_t>(std::max(best_i, best_j)));
    active.erase(active.begin() + static_cast<std::ptrdiff_t>(std::min(best_i, best_j)));
    active.push_back(fit.nodes.size());
    fit.nodes.push_back(std::move(merged));
  }
  fit.order = fit.nodes.back().leaves;
  return fit;
}

}  // namespace reference

// Random tables: few distinct values (so that distances tie), now and then
// an empty cell, a NaN row or values so large that distances become infinite
// or NaN.
DataFrame random_table(std::mt19937_64& rng, std::size_t labels, std::size_t overs, bool extreme) {
  std::vector<std::string> k, o;
  Nums v;
  const std::size_t rows = labels * (1 + rng() % 4);
  for (std::size_t r = 0; r < rows; ++r) {
    // Numbers as names: the labels' order then differs from their first
    // appearance, and ties between labels are common.
    k.push_back(std::to_string(r < labels ? r : rng() % labels));
    o.push_back(std::to_string(rng() % overs));
    const std::uint64_t pick = rng() % 20;
    if (pick == 0) {
      v.push_back(kNaN);
    } else if (extreme && pick == 1) {
      v.push_back(rng() % 2 ? 1.7e308 : -1.7e308);
    } else {
      v.push_back(static_cast<double>(rng() % 5) * 0.5);
    }
  }
  return DataFrame{}.with_str("k", std::move(k)).with_str("o", std::move(o)).with_float("v", std::move(v));
}

TEST(ClusterFit, MatchesTheReferenceBitForBitOnRandomTables) {
  std::mt19937_64 rng(20261216);
  for (int round = 0; round < 300; ++round) {
    const std::size_t labels = 2 + rng() % (round < 250 ? 12 : 60);
    const std::size_t overs = 1 + rng() % 4;
    const bool extreme = round % 5 == 0;
    const DataFrame t = random_table(rng, labels, overs, extreme);
    using Over = std::optional<std::string_view>;
    for (Over over : {Over{}, Over{"o"}}) {
      const auto fast = cluster_fit(t, "k", "v", over);
      const auto slow = reference::reference_fit(t, "k", "v", over);
      ASSERT_EQ(fast.has_value(), slow.has_value()) << "round " << round;
      if (!fast) continue;
      ASSERT_EQ(fast->nodes.size(), slow->nodes.size()) << "round " << round;
      for (std::size_t i = 0; i < fast->nodes.size(); ++i) {
        const auto& f = fast->nodes[i];
        const auto& s = slow->nodes[i];
        ASSERT_EQ(f.leaves, s.leaves) << "round " << round << ", node " << i;
        ASSERT_EQ(f.first, s.first) << "round " << round << ", node " << i;
        ASSERT_EQ(f.second, s.second) << "round " << round << ", node " << i;
        // Bit for bit, NaN included.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(f.distance), std::bit_cast<std::uint64_t>(s.distance))
            << "round " << round << ", node " << i << ": " << f.distance << " against " << s.distance;
      }
      EXPECT_EQ(fast->order, slow->order);
      EXPECT_EQ(fast->labels, slow->labels);
    }
  }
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

// The comparisons clustering makes, counted by hand: each two profiles'
// entries; each cluster looked at for every cluster's first closest
// partner; then at every merge each cluster looked at for the closest pair,
// each two leaves whose distance joins the new cluster's average (the leaves
// of the other clusters against its own), and each cluster looked at again
// by the clusters whose partner merged.
TEST(ClusterFit, TheMeterCountsEveryComparison) {
  struct Case {
    const char* what;
    DataFrame table;
    std::optional<std::string_view> over;
    double steps;
  };
  const std::vector<Case> cases = {
      // 1 pair of 3 entries; 2 x 2; the merge: 2, no other leaf, then the
      // new cluster alone.
      {"two labels over three conditions",
       DataFrame{}.with_str("g", {"p", "p", "p", "q", "q", "q"}).with_str("o", {"u", "v", "w", "u", "v", "w"})
           .with_float("v", {1, 2, 3, 4, 5, 6}),
       "o", 1 * 3 + 2 * 2 + (2 + 0 + 1)},
      // Profiles 0, 1 and -1.5: p and q merge (3 looked at, r against both
      // leaves, then r, whose partner p merged, and the new cluster look
      // at 2 each), then the last merge (2, none, 1).
      {"three labels", DataFrame{}.with_str("g", {"p", "q", "r"}).with_float("v", {0, 1, -1.5}), std::nullopt,
       3 * 1 + 3 * 3 + (3 + 1 * 2 + 2 + 2) + (2 + 0 + 1)},
      // a and c merge (4 looked at, b and d against both leaves, the new
      // cluster looks at 3; b and d keep each other), then b and d (3, the
      // two leaves of [a, c] against both, [a, c], whose partner b merged,
      // and the new cluster look at 2 each), then the last (2, none, 1).
      {"the hand-worked four", profiles_table(), "cond",
       6 * 2 + 4 * 4 + (4 + 2 * 2 + 3) + (3 + 2 * 2 + 2 + 2) + (2 + 0 + 1)},
  };
  for (const Case& c : cases) {
    kiv::work::Meter meter;
    const std::string_view label = c.table.column("gene") ? "gene" : "g";
    const std::string_view value = c.table.column("expr") ? "expr" : "v";
    const auto metered = cluster_fit(c.table, label, value, c.over, &meter);
    EXPECT_EQ(meter.count(kiv::work::Kind::ClusterSteps), c.steps) << c.what;
    EXPECT_EQ(metered, cluster_fit(c.table, label, value, c.over)) << c.what;
    kiv::work::Meter tree;
    cluster_tree(c.table, label, value, c.over, &tree);
    EXPECT_EQ(tree.count(kiv::work::Kind::ClusterSteps), c.steps) << c.what;
  }
  // Past the allowance the merges stop.
  Strs many;
  Nums values;
  for (int i = 0; i < 300; ++i) {
    many.push_back("l" + std::to_string(i));
    values.push_back(std::sin(i));
  }
  kiv::work::Meter short_meter;
  short_meter.allowance = 1e5 * kiv::work::units_per(kiv::work::Kind::ClusterSteps);
  const DataFrame wide = DataFrame{}.with_str("g", many).with_float("v", values);
  EXPECT_THROW(cluster_fit(wide, "g", "v", std::nullopt, &short_meter), kiv::work::Exhausted);
}

}  // namespace cluster_test
