#pragma once
// The largest inputs of the transforms whose work grows faster than their
// rows, above which the checker refuses the layer rather than let one
// request run for hours. Both are stated in the README's limits.
#include <cstddef>

namespace kiv::transform {

// Nodes of one network layout. Relaxation visits every pair of a part's
// nodes on every pass, at least 24 passes: 5,000 nodes take about a second.
inline constexpr std::size_t kLayoutNodeCeiling = 5000;

// Categories of one clustered column. Average linkage over every pair of
// active nodes at every merge grows with the cube of the categories.
inline constexpr std::size_t kClusterLeafCeiling = 1000;

}  // namespace kiv::transform
