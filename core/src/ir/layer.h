#pragma once
// A layer: one mark, its own channel bindings, the transforms its rows pass
// through, the parameter records of those transforms, an optional table of
// its own and a fixed style.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ir/channel.h"
#include "ir/mark.h"
#include "ir/params.h"
#include "ir/read.h"
#include "ir/style.h"

namespace kiv::ir {

// Transform kinds in the order written, repeats kept; which orders and
// combinations make sense is the checker's business.
using TransformList = std::vector<Transform>;

struct Layer {
  Mark mark = Mark::Point;
  Encodings encodings;
  TransformList transforms;
  // A record is kept whether or not its transform is in the list.
  std::optional<BinSpec> bin;
  std::optional<DensitySpec> density;
  std::optional<RangeSpec> range;
  std::optional<ConfidenceSpec> confidence;
  std::optional<ConfidenceSpec> smooth_band;
  std::optional<DeviationSpec> deviation;
  std::optional<QuantileSpec> quantile;
  std::optional<BoxSpec> box;
  std::optional<JitterSpec> jitter;
  std::optional<PartitionSpec> partition;
  std::optional<FlowSpec> flow;
  std::optional<LayoutSpec> layout;
  std::optional<ClusterSpec> cluster;
  std::optional<StackSpec> stack;
  std::optional<BoundsSpec> bounds;
  std::optional<std::string> data;  // the table read; unset: the plot's
  StyleSpec style;

  // The level record that goes with the transform list: both the confidence
  // and the smooth_band transform run at it. The "confidence" record wins
  // when present (even with its level unset), else the "smooth_band" record.
  const std::optional<ConfidenceSpec>& level_record() const { return confidence ? confidence : smooth_band; }

  bool operator==(const Layer&) const = default;
};

// The layer's own binding of `channel`; none when it binds no such channel.
const ChannelDef* own_binding(const Layer& layer, Channel channel);

// Whether the layer's transform list holds `t`.
bool has_transform(const Layer& layer, Transform t);
// Whether a transform list holds `t`.
bool has_transform(std::span<const Transform> transforms, Transform t);

}  // namespace kiv::ir

namespace kiv::ir::read {
// A list of layers and a transform list are read as sequences of their
// elements (Reader<std::vector<T>>).
template <>
struct Reader<ir::Layer> {
  static ir::Layer read(const Value& v);
};
}  // namespace kiv::ir::read
