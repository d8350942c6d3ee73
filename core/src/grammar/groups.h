#pragma once
// Groups of transform kinds and the readings of a transform list built on
// them: whether the list builds a two-dimensional field, whether it measures
// something, and which measure it carries.
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "ir/mark.h"

namespace kiv::grammar {

constexpr unsigned long long transform_mask(std::initializer_list<ir::Transform> ts) {
  unsigned long long m = 0;
  for (ir::Transform t : ts) m |= 1ULL << static_cast<unsigned>(t);
  return m;
}

// Transforms that build a table of their own rather than reshape the rows.
inline constexpr ir::TransformSet kGraphTransforms{
    transform_mask({ir::Transform::Partition, ir::Transform::Flow, ir::Transform::Layout, ir::Transform::Cluster})};
// Transforms that make a field out of rows.
inline constexpr ir::TransformSet kFieldBuilders{
    transform_mask({ir::Transform::Bin, ir::Transform::Count, ir::Transform::Density, ir::Transform::Proportion})};
// Transforms a field may carry beside its builders.
inline constexpr ir::TransformSet kFieldCompanions{
    transform_mask({ir::Transform::Bin, ir::Transform::Smooth, ir::Transform::Count, ir::Transform::Density,
                    ir::Transform::Proportion, ir::Transform::SmoothBand, ir::Transform::Dodge, ir::Transform::Stack,
                    ir::Transform::Jitter, ir::Transform::Repel})};
inline constexpr ir::TransformSet kSummaries{
    transform_mask({ir::Transform::Quantile, ir::Transform::Sum, ir::Transform::Mean, ir::Transform::Median,
                    ir::Transform::Max, ir::Transform::Min})};
inline constexpr ir::TransformSet kIntervals{
    transform_mask({ir::Transform::Range, ir::Transform::Confidence, ir::Transform::Deviation, ir::Transform::Box})};

// The kinds present in a list.
ir::TransformSet transform_set(std::span<const ir::Transform> transforms);

inline bool holds(const ir::TransformSet& set, ir::Transform t) { return set.test(static_cast<std::size_t>(t)); }
inline bool holds_any(const ir::TransformSet& set, const ir::TransformSet& group) { return (set & group).any(); }
// Every member of `set` is in `group`.
inline bool within(const ir::TransformSet& set, const ir::TransformSet& group) { return (set & ~group).none(); }

// The list builds a field: no graph transform; with bin or proportion, nothing
// but companions; and at least one builder.
bool builds_field(const ir::TransformSet& set);
// The list builds a field, or holds a summary or an interval.
bool is_measured(const ir::TransformSet& set);
// The list computes the height it draws from the rows: it bins, counts,
// estimates a density, bounds, partitions or flows, or takes proportions that
// it neither bins, counts nor summarises.
bool computes_height(const ir::TransformSet& set);
// The first of the six summaries in the list, in list order.
std::optional<ir::Transform> first_summary(std::span<const ir::Transform> transforms);

}  // namespace kiv::grammar
