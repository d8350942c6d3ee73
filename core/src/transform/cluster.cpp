#include "transform/cluster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

namespace kiv::transform {

namespace cluster {
namespace {

// Category text -> its position among the categories. Categories are
// distinct, so this finds what a linear search would.
std::unordered_map<std::string_view, std::size_t> index_of(const std::vector<std::string>& categories) {
  std::unordered_map<std::string_view, std::size_t> out;
  out.reserve(categories.size());
  for (std::size_t i = 0; i < categories.size(); ++i) out.emplace(categories[i], i);
  return out;
}

// Per label, the mean of the counted values in each over category (0 for a
// cell no row reaches); row-major, `width` cells per label.
std::vector<double> profiles(const data::DataFrame& frame, const std::vector<std::string>& labels,
                             const data::Texts& label_values, const std::vector<double>& values,
                             const data::Texts* over_values, const std::vector<std::string>& over_cats,
                             std::size_t width) {
  const std::size_t n = labels.size();
  std::vector<double> sums(n * width, 0.0);
  std::vector<std::uint64_t> counts(n * width, 0);
  if (width > 0) {
    std::size_t rows = std::min<std::uint64_t>(frame.nrows, std::min(label_values.size(), values.size()));
    if (over_values) rows = std::min(rows, over_values->size());
    const auto label_at = index_of(labels);
    const auto over_at = index_of(over_cats);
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
std::vector<double> leaf_distances(const std::vector<double>& prof, std::size_t n, std::size_t width) {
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

// A candidate pair of clusters for the next merge: its average distance and
// its key, the smaller then the larger of the two clusters' smallest leaves.
struct Pair {
  double distance = 0.0;
  std::pair<std::size_t, std::size_t> key{0, 0};
};

// The order in which pairs merge: the smaller distance, then the smaller key;
// a NaN distance comes after every number (NaN pairs among themselves by
// key, which keeps the order total). Keys are unique, so no two pairs tie.
bool merges_before(const Pair& a, const Pair& b) {
  const bool a_nan = std::isnan(a.distance), b_nan = std::isnan(b.distance);
  if (a_nan != b_nan) return b_nan;
  if (!a_nan && a.distance != b.distance) return a.distance < b.distance;
  return a.key < b.key;
}

}  // namespace
}  // namespace cluster

std::optional<ClusterFitted> cluster_fit(const data::DataFrame& frame, std::string_view label,
                                         std::string_view value, std::optional<std::string_view> over,
                                         work::Meter* meter) {
  using namespace cluster;
  const data::Texts* label_values = frame.str_col(label);
  const std::vector<double>* values = frame.float_col(value);
  if (!label_values || !values) return std::nullopt;
  // The category column's rows are read for its categories, then its
  // declared levels to order them; the profile column's likewise.
  const auto categories_read = [&](const data::Texts& values, std::string_view name) {
    const std::vector<std::string>* declared = frame.levels(name);
    return static_cast<double>(values.size() + (declared ? declared->size() : 0));
  };
  work::charge(meter, work::Kind::RowsRead, categories_read(*label_values, label));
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
    if (over_values) {
      work::charge(meter, work::Kind::RowsRead, categories_read(*over_values, *over));
      over_cats = data::categories_across(frame, *over);
    }
    width = over_cats.size();
  }
  work::Tally tally{meter, work::Kind::ClusterSteps};
  const double leaves = static_cast<double>(n);
  tally.add(leaves * (leaves - 1) / 2 * static_cast<double>(std::max<std::size_t>(width, 1)));
  const std::vector<double> prof = profiles(frame, fit.labels, *label_values, *values, over_values, over_cats, width);
  const std::vector<double> dist = leaf_distances(prof, n, width);
  auto leaf_dist = [&](std::size_t a, std::size_t b) { return dist[a * n + b]; };

  fit.nodes.reserve(2 * n - 1);
  // The clusters still to merge, by node number (which is also the order the
  // pairs are written in: the older cluster first).
  std::vector<std::size_t> active;
  active.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    fit.nodes.push_back(ClusterNode{.kind = ClusterNodeKind::Leaf, .first = 0, .second = 0, .leaves = {i},
                                    .distance = 0.0});
    active.push_back(i);
  }

  // Every active cluster keeps a slot (0..n-1) in the table of the pairs'
  // average distances; a merge hands one of its two slots to the new cluster
  // and frees the other. A pair's distance does not change until one of its
  // clusters merges, so each is computed once, when its newer cluster is made,
  // summing its leaf distances in one fixed order (the older cluster's leaves
  // outer, the newer's inner, each in display order): a sum of doubles
  // depends on its order, and which pair merges next on every bit of it.
  std::vector<std::size_t> slot_of(2 * n - 1, 0), node_at(n, 0), least(n, 0);
  std::vector<double> pair_dist(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) slot_of[i] = node_at[i] = least[i] = i;
  auto pair_at = [&](std::size_t sa, std::size_t sb) {
    return Pair{pair_dist[sa * n + sb], {std::min(least[sa], least[sb]), std::max(least[sa], least[sb])}};
  };
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b) pair_dist[a * n + b] = pair_dist[b * n + a] = leaf_dist(a, b);

  // Per slot, the slot of its best partner by merges_before; the next merge
  // is the best of these.
  std::vector<std::size_t> partner(n, 0);
  auto best_partner = [&](std::size_t sa) {
    tally.add(static_cast<double>(active.size()));
    std::size_t best = n;
    for (std::size_t node : active) {
      const std::size_t sb = slot_of[node];
      if (sb != sa && (best == n || merges_before(pair_at(sa, sb), pair_at(sa, best)))) best = sb;
    }
    return best;
  };
  for (std::size_t node : active) partner[slot_of[node]] = best_partner(slot_of[node]);

  while (active.size() > 1) {
    // The closest pair by average linkage; ties go to the pair whose smaller
    // and then larger smallest leaf come first. NaN distances lose to every
    // number; when every pair's distance is NaN, the two oldest clusters merge.
    tally.add(static_cast<double>(active.size()));
    std::size_t sa = slot_of[active[0]];
    for (std::size_t node : active) {
      const std::size_t s = slot_of[node];
      if (merges_before(pair_at(s, partner[s]), pair_at(sa, partner[sa]))) sa = s;
    }
    std::size_t sb = partner[sa];
    if (std::isnan(pair_dist[sa * n + sb])) {
      sa = slot_of[active[0]];
      sb = slot_of[active[1]];
    }
    const double best_d = pair_dist[sa * n + sb];
    const std::size_t ni = std::min(node_at[sa], node_at[sb]), nj = std::max(node_at[sa], node_at[sb]);

    const bool i_first = least[slot_of[ni]] < least[slot_of[nj]];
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

    // The new cluster takes the older one's slot; its smallest leaf is the
    // smaller of the two.
    const std::size_t m = fit.nodes.size(), sm = slot_of[ni], freed = slot_of[nj];
    least[sm] = std::min(least[sa], least[sb]);
    slot_of[m] = sm;
    node_at[sm] = m;
    active.erase(std::find(active.begin(), active.end(), nj));
    active.erase(std::find(active.begin(), active.end(), ni));
    // The other clusters hold every leaf the new one does not.
    tally.add(static_cast<double>((n - merged.leaves.size()) * merged.leaves.size()));
    for (std::size_t node : active) {
      const std::size_t sx = slot_of[node];
      double sum = 0.0;
      for (std::size_t la : fit.nodes[node].leaves) {
        for (std::size_t lb : merged.leaves) sum += leaf_dist(la, lb);
      }
      pair_dist[sx * n + sm] = pair_dist[sm * n + sx] =
          sum / static_cast<double>(fit.nodes[node].leaves.size() * merged.leaves.size());
    }
    active.push_back(m);
    fit.nodes.push_back(std::move(merged));

    // Partners: a cluster whose partner merged looks again; any other keeps
    // its partner unless the new cluster comes before it.
    for (std::size_t node : active) {
      const std::size_t sx = slot_of[node];
      if (sx == sm) {
        partner[sx] = best_partner(sx);
      } else if (partner[sx] == sm || partner[sx] == freed) {
        partner[sx] = best_partner(sx);
      } else if (merges_before(pair_at(sx, sm), pair_at(sx, partner[sx]))) {
        partner[sx] = sm;
      }
    }
  }
  tally.flush();
  fit.order = fit.nodes.back().leaves;
  return fit;
}

std::vector<std::string> cluster_order(const ClusterFitted& fitted) {
  std::vector<std::string> out;
  out.reserve(fitted.order.size());
  for (std::size_t i : fitted.order) out.push_back(fitted.labels[i]);
  return out;
}

data::DataFrame cluster_tree(const data::DataFrame& frame, std::string_view label, std::string_view value,
                             std::optional<std::string_view> over, work::Meter* meter) {
  const std::optional<ClusterFitted> fit = cluster_fit(frame, label, value, over, meter);
  if (!fit) return data::DataFrame{};

  // Leaves sit at their place in the display order, merges midway between
  // their children.
  std::vector<double> position(fit->nodes.size(), 0.0);
  for (std::size_t k = 0; k < fit->order.size(); ++k) position[fit->order[k]] = static_cast<double>(k);
  for (std::size_t i = 0; i < fit->nodes.size(); ++i) {
    const ClusterNode& node = fit->nodes[i];
    if (node.kind == ClusterNodeKind::Merge) position[i] = (position[node.first] + position[node.second]) / 2.0;
  }

  const std::size_t merges = fit->nodes.size() - fit->labels.size();
  std::vector<std::string> names;
  std::vector<double> at, height, merge;
  names.reserve(4 * merges);
  at.reserve(4 * merges);
  height.reserve(4 * merges);
  merge.reserve(4 * merges);
  auto row = [&](std::size_t node, double h, std::size_t k) {
    names.push_back(fit->labels[fit->nodes[node].leaves.front()]);
    at.push_back(position[node]);
    height.push_back(h);
    merge.push_back(static_cast<double>(k));
  };
  for (std::size_t k = 0; k < merges; ++k) {
    const ClusterNode& m = fit->nodes[fit->labels.size() + k];
    row(m.first, fit->nodes[m.first].distance, k);
    row(m.first, m.distance, k);
    row(m.second, m.distance, k);
    row(m.second, fit->nodes[m.second].distance, k);
  }
  return data::DataFrame{}
      .with_levels(std::string(label), std::move(names), cluster_order(*fit))
      .with_float(kClusterAt, std::move(at))
      .with_float(kClusterDistance, std::move(height))
      .with_float("cluster_merge", std::move(merge));
}

}  // namespace kiv::transform
