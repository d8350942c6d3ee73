#pragma once
// The largest inputs of the transforms whose work grows faster than their
// rows, above which the checker refuses the layer rather than let one
// request run for hours. All are stated in the README's limits.
#include <cstddef>

namespace kiv::transform {

// Nodes of one network layout. Relaxation visits every pair of a part's
// nodes on every pass, at least 24 passes: 5,000 nodes take about a second.
inline constexpr std::size_t kLayoutNodeCeiling = 5000;

// Categories of one clustered column. Average linkage over every pair of
// active nodes at every merge grows with the cube of the categories.
inline constexpr std::size_t kClusterLeafCeiling = 1000;

// Rows of one group that `smooth_band` fits. Its band needs a local fit at
// every row over three quarters of the group's rows, so the work grows with
// the square of the rows: 50,000 rows take about 8 s.
inline constexpr std::size_t kSmoothBandRowCeiling = 50000;

}  // namespace kiv::transform
