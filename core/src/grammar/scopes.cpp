/*
 * Works out what a layer reads, computes and draws once plot-wide settings are taken into account.
 * resolve_scopes copies plot-wide bindings into the layers, after which binding_of looks in the
 * layer first and, for positions, in the plot's axes second. field_geometry sorts field layers
 * into cells and contour rings, field_measure names the measure from that, and measurement_column
 * extends it to marks that stand in the cube. cluster_orders resolves the plot itself; the other
 * functions read layers as given, so a plot-wide color counts for them only after resolving.
 */
#include "grammar/scopes.h"

#include <algorithm>
#include <cmath>

#include "grammar/groups.h"
#include "transform/field.h"

namespace kiv::grammar {

namespace scopes {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

// A layer draws its rows in place when nothing moves or summarises them and
// its mark draws one element per row.
bool draws_in_place(const ir::Layer& layer) {
  // Edge has to be turned away here, because its group rule is cannot and the test below would
  // accept it. Zone is admitted by name there for the opposite reason: it does have a group
  // channel.
  if (layer.mark == Mark::Edge || !layer.transforms.empty() || layer.bounds.has_value()) return false;
  return layer.mark == Mark::Zone || rule_for(layer.mark, Channel::Group).obligation == Obligation::Cannot;
}

}  // namespace
}  // namespace scopes

ir::PlotSpec resolve_scopes(const ir::PlotSpec& plot) {
  using namespace scopes;
  ir::PlotSpec out = plot;
  for (ir::Layer& layer : out.layers) {
    for (const auto& [channel, def] : plot.channels) {
      if (layer.encodings.contains(channel)) continue;
      if (rule_for(layer.mark, channel).obligation == Obligation::Cannot) continue;
      layer.encodings.emplace(channel, def);
    }
    // Testing for the transform first means that resolving an already resolved plot adds nothing
    // more.
    if (layer.mark == Mark::Box && !ir::has_transform(layer, Transform::Box)) {
      layer.transforms.push_back(Transform::Box);
    }
  }
  return out;
}

const ir::ChannelDef* binding_of(const ir::PlotSpec& plot, const ir::Layer& layer, ir::Channel channel,
                                 const PlotAxes* axes) {
  using namespace scopes;
  if (const ir::ChannelDef* own = own_binding(layer, channel)) return own;
  if (channel != Channel::X && channel != Channel::Y && channel != Channel::Z) return nullptr;
  if (channel == Channel::Z && plot.coord.kind() == ir::CoordKind::Globe && layer.mark != Mark::Bar) return nullptr;
  return axis_def(plot, axes, channel);
}

std::optional<Accepts> actual_type(const data::DataFrame& table, std::string_view name) {
  if (table.float_col(name)) return Accepts::Continuous;
  if (table.str_col(name)) return Accepts::Discrete;
  return std::nullopt;
}

bool has_negative(const data::DataFrame& table, std::string_view name) {
  auto values = table.float_col(name);
  if (!values) return false;
  return std::any_of(values->begin(), values->end(), [](double v) { return std::isfinite(v) && v < 0.0; });
}

std::vector<std::string_view> split_fields_of(const ir::Layer& layer) {
  using namespace scopes;
  std::vector<std::string_view> out;
  for (Channel ch : {Channel::Color, Channel::Group, Channel::Pattern, Channel::Shape}) {
    const ir::ChannelDef* def = own_binding(layer, ch);
    // A column bound to both color and pattern splits the rows once, so it is listed at its first
    // channel only.
    if (def && std::find(out.begin(), out.end(), def->field) == out.end()) out.push_back(def->field);
  }
  return out;
}

bool is_field_layer(const ir::Layer& layer) {
  using namespace scopes;
  return (layer.mark == Mark::Path || layer.mark == Mark::Zone) && builds_field(transform_set(layer.transforms));
}

FieldGeometry field_geometry(const ir::Layer& layer) {
  using namespace scopes;
  if (!is_field_layer(layer)) return FieldGeometry::NotAField;
  // A path traces rings whatever its transforms build. A zone does so only when density levels are
  // set and the density transform is present, so levels on a zone that merely counts still give
  // cells.
  bool rings = layer.mark == Mark::Path ||
               (layer.density && layer.density->levels && ir::has_transform(layer, Transform::Density));
  return rings ? FieldGeometry::ContourRings : FieldGeometry::Cells;
}

std::optional<std::string_view> field_measure(const ir::Layer& layer) {
  switch (field_geometry(layer)) {
    case FieldGeometry::NotAField: return std::nullopt;
    case FieldGeometry::ContourRings: return "level";
    case FieldGeometry::Cells: break;
  }
  return transform::cell_measure(layer.transforms);
}

ClusterColumns cluster_columns(const ir::Layer& layer) {
  using namespace scopes;
  ClusterColumns out;
  if (layer.cluster && layer.cluster->value) {
    out.value = *layer.cluster->value;
  } else if (const ir::ChannelDef* color = own_binding(layer, Channel::Color)) {
    out.value = color->field;
  }
  if (layer.cluster && layer.cluster->over) out.over = *layer.cluster->over;
  return out;
}

bool cluster_orders(const ir::PlotSpec& written, ir::Channel channel, std::string_view column) {
  if (channel != ir::Channel::X && channel != ir::Channel::Y && channel != ir::Channel::Z) return false;
  // Resolving first lets plot-wide bindings count. The bindings found below may point into this
  // local copy, so only the yes or no may leave the function.
  const ir::PlotSpec plot = resolve_scopes(written);
  for (const ir::Layer& layer : plot.layers) {
    if (!ir::has_transform(layer, ir::Transform::Cluster)) continue;
    const std::optional<std::string_view> over = cluster_columns(layer).over;
    const ir::ChannelDef* b = binding_of(plot, layer, channel);
    // An absent over compares unequal to every column, so a cluster layer without one still orders
    // the column it reads here.
    if (b && b->field == column && over != column) return true;
  }
  return false;
}

bool is_cube_height_mark(ir::Mark m) {
  using namespace scopes;
  return m == Mark::Bar || m == Mark::Interval || m == Mark::Box || m == Mark::Surface;
}

bool is_measure_eligible(ir::Mark mark, PlotSpace space) {
  using namespace scopes;
  if (mark == Mark::Path || mark == Mark::Zone) return true;
  // The table has the last word: bar, interval, box and surface all render z, and a z cell changed
  // to Ce_ would take its mark out of the measured ones.
  return space == PlotSpace::Space && is_cube_height_mark(mark) && rule_for(mark, Channel::Z).renders.has_value();
}

std::optional<std::string_view> measurement_column(const ir::PlotSpec& plot, const ir::Layer& layer) {
  using namespace scopes;
  if (layer.mark == Mark::Path || layer.mark == Mark::Zone) return field_measure(layer);
  if (!is_measure_eligible(layer.mark, space_of(plot))) return std::nullopt;
  return transform::cell_measure(layer.transforms);
}

bool color_is_the_measurement(const ir::PlotSpec& plot, const ir::Layer& layer) {
  using namespace scopes;
  if (!is_measure_eligible(layer.mark, space_of(plot))) return false;
  if (!is_measured(transform_set(layer.transforms))) return false;
  if (layer.mark == Mark::Path || layer.mark == Mark::Zone) return true;
  const ir::ChannelDef* color = binding_of(plot, layer, Channel::Color);
  std::optional<std::string_view> measure = measurement_column(plot, layer);
  // With a color bound, its column must carry the measure's own name: on a cube bar that counts,
  // color bound to count is the measurement, and color bound to another column is not.
  if (color) return measure && *measure == color->field;
  return !measure;
}

bool reads_two_dimensions(ir::Mark mark, std::span<const ir::Transform> transforms, PlotSpace space) {
  return is_measure_eligible(mark, space) && is_measured(transform_set(transforms));
}

std::optional<std::string_view> why_not_placed(const ir::PlotSpec& plot) {
  using namespace scopes;
  // Asked before the test for layers, so a network plot without layers still answers network.
  if (plot.coord.kind() == ir::CoordKind::Network) return "network";
  if (plot.layers.empty()) return std::nullopt;
  if (std::any_of(plot.layers.begin(), plot.layers.end(), draws_in_place)) return std::nullopt;
  // The test above goes over all the layers, but the word comes from the first one alone. The
  // order of the checks sets the priority: a layer with both jitter and dodge answers jitter.
  const ir::Layer& first = plot.layers.front();
  ir::TransformSet set = transform_set(first.transforms);
  if (holds(set, Transform::Jitter)) return "jitter";
  if (holds(set, Transform::Repel)) return "repel";
  if (holds(set, Transform::Dodge)) return "dodge";
  if (holds(set, Transform::Stack)) return "stack";
  if (first.bounds) return "bounds";
  if (!first.transforms.empty()) return "summary";
  // Reached when the first layer has neither transforms nor bounds, as with a plain line, whose
  // group channel already keeps it from drawing in place.
  return "mark";
}

}  // namespace kiv::grammar
