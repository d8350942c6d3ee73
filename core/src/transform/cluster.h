#pragma once
// Hierarchical clustering of the categories of one text column by their value
// profiles: the tree, the leaf order a clustered position axis takes, and the
// rows a path layer draws the tree from (a dendrogram).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "work/meter.h"

namespace kiv::transform {

// The columns of a dendrogram's frame: a leaf's place along the category
// axis, and a merge's height.
inline constexpr char kClusterAt[] = "cluster_at";
inline constexpr char kClusterDistance[] = "distance";

enum class ClusterNodeKind : std::uint8_t { Leaf, Merge };

struct ClusterNode {
  ClusterNodeKind kind = ClusterNodeKind::Leaf;
  std::size_t first = 0;   // merges only: the node placed first in display order
  std::size_t second = 0;  // merges only
  std::vector<std::size_t> leaves;  // the leaves under the node, in display order
  double distance = 0.0;            // the merge distance; 0 for a leaf

  bool operator==(const ClusterNode&) const = default;
};

struct ClusterFitted {
  // The clustered categories in category order; a leaf index is a position
  // in this list.
  std::vector<std::string> labels;
  // The leaves first (leaf i for label i), then the merges in the order made.
  std::vector<ClusterNode> nodes;
  // The display order: the leaves of the last merge.
  std::vector<std::size_t> order;

  bool operator==(const ClusterFitted&) const = default;
};

// Clusters the categories of `label` (a Text column) by average linkage over
// the Euclidean distances of their profiles: per category, the mean of the
// finite `value` numbers in each category of `over` (a single cell without
// it). None when there are fewer than two categories, `label` is missing or
// Numeric, or `value` is missing or Text. The comparisons are charged to
// `meter` (`Kind::ClusterSteps`) before they are made: each two profiles'
// entries, then at every merge each cluster looked at for the closest pair,
// each two leaves whose distance joins the new cluster's average, and each
// cluster looked at for a new closest partner.
std::optional<ClusterFitted> cluster_fit(const data::DataFrame& frame, std::string_view label,
                                         std::string_view value, std::optional<std::string_view> over,
                                         work::Meter* meter = nullptr);

// The labels in display order.
std::vector<std::string> cluster_order(const ClusterFitted& fitted);

// Dendrogram rows: four per merge, an elbow from child to child. Columns:
// `label` (Text, declared in display order), "cluster_at" (position along the
// category axis), "distance" (height) and "cluster_merge" (the merge's number;
// one path per merge). The empty frame when cluster_fit gives none.
data::DataFrame cluster_tree(const data::DataFrame& frame, std::string_view label, std::string_view value,
                             std::optional<std::string_view> over, work::Meter* meter = nullptr);

}  // namespace kiv::transform
