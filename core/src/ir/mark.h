#pragma once
// The fourteen marks and the twenty-five transform kinds. Their numbering is
// relied on elsewhere: the rules table has one row per mark in this order and
// transform sets are 25-bit sets indexed by these numbers.
#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>

#include "ir/read.h"

namespace kiv::ir {

enum class Mark : std::uint8_t {
  Point, Line, Area, Bar, Step, Interval, Box, Ribbon, Text, Path, Rule, Zone, Surface, Edge
};
inline constexpr std::size_t kMarkCount = 14;
inline constexpr std::array<std::string_view, kMarkCount> kMarkNames = {
    "point", "line", "area", "bar", "step", "interval", "box", "ribbon", "text", "path", "rule", "zone", "surface", "edge"};
// Every mark, in their numbering.
inline constexpr std::array<Mark, kMarkCount> kAllMarks = {
    Mark::Point, Mark::Line, Mark::Area, Mark::Bar,  Mark::Step, Mark::Interval, Mark::Box,
    Mark::Ribbon, Mark::Text, Mark::Path, Mark::Rule, Mark::Zone, Mark::Surface, Mark::Edge};
constexpr std::string_view name(Mark m) { return kMarkNames[static_cast<std::size_t>(m)]; }

enum class Transform : std::uint8_t {
  Bin, Smooth, Count, Density, Quantile, Sum, Mean, Median, Max, Min, Proportion, Range, Confidence,
  SmoothBand, Deviation, Box, Bounds, Dodge, Stack, Jitter, Repel, Partition, Flow, Layout, Cluster
};
inline constexpr std::size_t kTransformCount = 25;
inline constexpr std::array<std::string_view, kTransformCount> kTransformNames = {
    "bin",   "smooth",      "count",     "density", "quantile", "sum",   "mean",  "median", "max",
    "min",   "proportion",  "range",     "confidence", "smooth_band", "deviation", "box", "bounds",
    "dodge", "stack",       "jitter",    "repel",   "partition", "flow", "layout", "cluster"};
constexpr std::string_view name(Transform t) { return kTransformNames[static_cast<std::size_t>(t)]; }

// A set of transform kinds, indexed by their numbers.
using TransformSet = std::bitset<kTransformCount>;

}  // namespace kiv::ir

namespace kiv::ir::read {
template <>
struct Reader<ir::Mark> {
  static ir::Mark read(const Value& v) { return unit_enum<ir::Mark>(v, ir::kMarkNames); }
};
template <>
struct Reader<ir::Transform> {
  static ir::Transform read(const Value& v) { return unit_enum<ir::Transform>(v, ir::kTransformNames); }
};
}  // namespace kiv::ir::read
