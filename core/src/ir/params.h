#pragma once
// The parameter records a layer may carry beside its transform list: the
// arguments the front end writes to a transform, as in `range(0.25, 0.75)` or
// `bounds(start = a, end = b)`. They are plain data. An unset field is left
// unset here; the code that reads it applies its own default, so that the
// grammar checker can still tell "not written" from "written as the default".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ir/read.h"

namespace kiv::ir {

// Binning along one or two continuous axes.
struct BinSpec {
  std::optional<std::uint64_t> bins;  // wins over width; 0 bins into 1
  std::optional<double> width;        // used only without bins and when > 0
  std::optional<std::string> tiling;  // exactly "hex" cuts hexagons
  bool operator==(const BinSpec&) const = default;
};

// Kernel densities in one or two dimensions, and the violins drawn from them.
struct DensitySpec {
  std::optional<double> adjust;         // factor on the automatic bandwidth (1)
  std::optional<double> bandwidth;      // one-dimensional bandwidth, replaces adjust
  std::optional<std::uint64_t> levels;  // level sets of a two-dimensional density
  std::optional<std::string> compare;   // exactly "count" scales violins by rows ("count")
  std::optional<double> reach;          // violin half-width in slots, finite > 0 (0.4)
  bool operator==(const DensitySpec&) const = default;
};

// The band between two quantiles of each group.
struct RangeSpec {
  std::optional<double> low;   // probability of the lower end (0)
  std::optional<double> high;  // probability of the upper end (1)
  bool operator==(const RangeSpec&) const = default;
};

// The level of a confidence interval; held by the layer keys "confidence" and
// "smooth_band" (see `Layer::level_record`).
struct ConfidenceSpec {
  std::optional<double> level;  // (0.95)
  bool operator==(const ConfidenceSpec&) const = default;
};

struct DeviationSpec {
  std::optional<double> multiplier;  // standard deviations on each side (1)
  bool operator==(const DeviationSpec&) const = default;
};

struct QuantileSpec {
  std::optional<double> p;  // (0.5)
  bool operator==(const QuantileSpec&) const = default;
};

struct BoxSpec {
  std::optional<std::string> whiskers;  // exactly "range" reaches min and max; else Tukey
  bool operator==(const BoxSpec&) const = default;
};

struct JitterSpec {
  std::optional<double> amount;  // multiple of the default spread (1); below 0 reads as 0
  bool operator==(const JitterSpec&) const = default;
};

// A hierarchy divided into nested shares.
struct PartitionSpec {
  std::vector<std::string> levels;  // the hierarchy's columns, outermost first
  bool cross = false;               // alternate directions level by level
  bool operator==(const PartitionSpec&) const = default;
};

struct FlowSpec {
  std::vector<std::string> stages;  // the stage columns, left to right
  bool operator==(const FlowSpec&) const = default;
};

// The edge list of a network: one row is one edge.
struct LayoutSpec {
  std::string from;
  std::string to;
  bool operator==(const LayoutSpec&) const = default;
};

// Hierarchical clustering of a position axis's categories.
struct ClusterSpec {
  std::optional<std::string> value;  // the numeric column distances are measured on
  std::optional<std::string> over;   // the column indexing each leaf's profile
  bool operator==(const ClusterSpec&) const = default;
};

struct StackSpec {
  std::optional<bool> share;           // true turns every pile into shares of its total
  std::optional<std::string> baseline;  // "zero" (unset), "center", anything else wiggles
  bool operator==(const StackSpec&) const = default;
};

// Sides the table already holds, one column each.
struct BoundsSpec {
  std::optional<std::string> lower;  // measure axis
  std::optional<std::string> upper;
  std::optional<std::string> start;  // domain axis
  std::optional<std::string> end;
  bool operator==(const BoundsSpec&) const = default;
};

}  // namespace kiv::ir

namespace kiv::ir::read {
// clang-format off
template <> struct Reader<ir::BinSpec> { static ir::BinSpec read(const Value& v); };
template <> struct Reader<ir::DensitySpec> { static ir::DensitySpec read(const Value& v); };
template <> struct Reader<ir::RangeSpec> { static ir::RangeSpec read(const Value& v); };
template <> struct Reader<ir::ConfidenceSpec> { static ir::ConfidenceSpec read(const Value& v); };
template <> struct Reader<ir::DeviationSpec> { static ir::DeviationSpec read(const Value& v); };
template <> struct Reader<ir::QuantileSpec> { static ir::QuantileSpec read(const Value& v); };
template <> struct Reader<ir::BoxSpec> { static ir::BoxSpec read(const Value& v); };
template <> struct Reader<ir::JitterSpec> { static ir::JitterSpec read(const Value& v); };
template <> struct Reader<ir::PartitionSpec> { static ir::PartitionSpec read(const Value& v); };
template <> struct Reader<ir::FlowSpec> { static ir::FlowSpec read(const Value& v); };
template <> struct Reader<ir::LayoutSpec> { static ir::LayoutSpec read(const Value& v); };
template <> struct Reader<ir::ClusterSpec> { static ir::ClusterSpec read(const Value& v); };
template <> struct Reader<ir::StackSpec> { static ir::StackSpec read(const Value& v); };
template <> struct Reader<ir::BoundsSpec> { static ir::BoundsSpec read(const Value& v); };
// clang-format on
}  // namespace kiv::ir::read
