#pragma once
// How a plot is split into panels (facets) and which of its rows are selected
// (brushes and a lasso region).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ir/read.h"

namespace kiv::ir {

// Small multiples: one panel per category of `col` (side by side) and/or of
// `row` (one below another). `wrap` turns a single facet line after that many
// panels; 0 draws as if unset.
struct FacetSpec {
  std::optional<std::string> col;
  std::optional<std::string> row;
  std::optional<std::uint64_t> wrap;

  bool operator==(const FacetSpec&) const = default;
};

// One brush: a closed range on a numeric column, a list of categories of a
// text column, or neither (an interactive brush left to the host; an empty
// `field` brushes the positions the plot binds).
struct BrushDef {
  std::string field;
  std::optional<std::pair<double, double>> at;  // (from, to), both ends included
  std::optional<std::vector<std::string>> levels;

  bool operator==(const BrushDef&) const = default;
};

// A lasso: a closed polygon (the last vertex joins the first) in the units of
// the columns `x` and `y`; rows inside it by the even-odd rule are selected.
struct RegionDef {
  std::string x;
  std::string y;
  std::vector<std::pair<double, double>> path;

  bool operator==(const RegionDef&) const = default;
};

}  // namespace kiv::ir

namespace kiv::ir::read {
template <>
struct Reader<ir::FacetSpec> {
  static ir::FacetSpec read(const Value& v);
};
template <>
struct Reader<ir::BrushDef> {
  static ir::BrushDef read(const Value& v);
};
template <>
struct Reader<ir::RegionDef> {
  static ir::RegionDef read(const Value& v);
};
}  // namespace kiv::ir::read
