#pragma once
// One plot of the figure model: its table, layers, coordinate space, titles
// and axes, plot-wide bindings, category order, palette, facets, brushes,
// region and theme, with the questions other stages ask of it.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ir/channel.h"
#include "ir/facet.h"
#include "ir/layer.h"
#include "ir/read.h"
#include "ir/space.h"
#include "ir/theme.h"

namespace kiv::ir {

// The settings of one axis: its title; none lets the renderer derive one
// (a label that is set is used as written, the empty text included).
struct AxisSpec {
  std::optional<std::string> label;

  bool operator==(const AxisSpec&) const = default;
};

// The column whose values rank the categories of a position axis.
struct OrderSpec {
  std::string field;
  bool descending = false;

  bool operator==(const OrderSpec&) const = default;
};

// A set of column names; its order is not an output order.
using ColumnSet = std::unordered_set<std::string>;

struct PlotSpec {
  std::optional<std::string> data;  // the table the layers read unless a layer names its own
  std::vector<Layer> layers;
  CoordSpace coord;
  std::optional<std::string> title;
  AxisSpec x_axis;
  AxisSpec y_axis;
  AxisSpec z_axis;
  std::optional<ChannelDef> x;
  std::optional<ChannelDef> y;
  std::optional<ChannelDef> z;
  Encodings channels;  // plot-wide bindings, written into the layers that take them
  std::optional<OrderSpec> order;
  PaletteDef palette;
  std::optional<FacetSpec> facet;
  std::vector<BrushDef> brush;
  std::optional<RegionDef> region;
  ThemeSpec theme;

  // The definition behind the x, y or z axis: the plot's own, else the
  // binding in the first layer that binds the channel. None for every other
  // channel. The plot-wide `channels` map is not consulted: callers ask their
  // scope-resolved copy, where those bindings stand in the layers.
  const ChannelDef* axis_def(Channel channel) const;
  // The columns bound to channels: the plot's x, y and z, the plot-wide map,
  // every layer's encodings and the facet's columns.
  ColumnSet mapped_fields() const;
  // Every column the plot reads: the mapped ones, the order column, the
  // brushes' and the region's columns and those named by the layers'
  // bounds, partition, flow, layout and cluster records.
  ColumnSet columns_read() const;
  // The same but for the partition levels and flow stages that nothing else
  // names: the columns read by name from a table once those transforms have
  // laid it out.
  ColumnSet columns_named() const;

  bool operator==(const PlotSpec&) const = default;
};

}  // namespace kiv::ir

namespace kiv::ir::read {
template <>
struct Reader<ir::AxisSpec> {
  static ir::AxisSpec read(const Value& v);
};
template <>
struct Reader<ir::OrderSpec> {
  static ir::OrderSpec read(const Value& v);
};
template <>
struct Reader<ir::PlotSpec> {
  static ir::PlotSpec read(const Value& v);
};
}  // namespace kiv::ir::read
