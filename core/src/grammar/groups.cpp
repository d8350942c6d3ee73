/*
 * Folds a layer's transform list into a bit set, one bit per enum value, and answers questions
 * about the list by masking that set against the groups in the header. Order and repeats are lost
 * in the set, so first_summary walks the list itself.
 */
#include "grammar/groups.h"

namespace kiv::grammar {

ir::TransformSet transform_set(std::span<const ir::Transform> transforms) {
  ir::TransformSet set;
  for (ir::Transform t : transforms) set.set(static_cast<std::size_t>(t));
  return set;
}

bool builds_field(const ir::TransformSet& set) {
  if (holds_any(set, kGraphTransforms)) return false;
  // The companion check runs only with a bin or proportion: Bin with Mean is no field, while
  // Density with Mean still is.
  bool needs_companions = holds(set, ir::Transform::Bin) || holds(set, ir::Transform::Proportion);
  if (needs_companions && !within(set, kFieldCompanions)) return false;
  return holds_any(set, kFieldBuilders);
}

bool is_measured(const ir::TransformSet& set) {
  return builds_field(set) || holds_any(set, kSummaries) || holds_any(set, kIntervals);
}

bool computes_height(const ir::TransformSet& set) {
  constexpr ir::TransformSet kHeights{transform_mask({ir::Transform::Bin, ir::Transform::Count, ir::Transform::Density,
                                                      ir::Transform::Bounds, ir::Transform::Partition,
                                                      ir::Transform::Flow})};
  // Proportion with Mean gives false, but Proportion with Count is already true through kHeights.
  return holds_any(set, kHeights) || (holds(set, ir::Transform::Proportion) && !holds(set, ir::Transform::Bin) &&
                                      !holds(set, ir::Transform::Count) && !holds_any(set, kSummaries));
}

std::optional<ir::Transform> first_summary(std::span<const ir::Transform> transforms) {
  for (ir::Transform t : transforms) {
    if (holds(kSummaries, t)) return t;
  }
  return std::nullopt;
}

}  // namespace kiv::grammar
