#include "render/plan/pipeline.h"

#include "grammar/plot_space.h"
#include "grammar/rules.h"
#include "grammar/scopes.h"
#include "transform/cluster.h"
#include "transform/apply.h"
#include "transform/field.h"
#include "transform/flow.h"
#include "transform/network.h"
#include "transform/params.h"
#include "transform/partition.h"
#include "transform/scale.h"
#include "transform/stack.h"

namespace kiv::render::plan {

namespace pipeline {
namespace {

using T = ir::Transform;

// The layer's own binding of a channel, else the plot's axis definition.
std::optional<std::string> field_or_axis(const ir::PlotSpec& plot, const ir::Layer& layer, ir::Channel c) {
  const auto own = layer.encodings.find(c);
  if (own != layer.encodings.end()) return own->second.field;
  if (const ir::ChannelDef* def = c == ir::Channel::X ? (plot.x ? &*plot.x : nullptr)
                                                      : (plot.y ? &*plot.y : nullptr))
    return def->field;
  return std::nullopt;
}

// Logs a column of the table in place of a copy; a table borrowed so far is
// copied once by log_column itself.
void log_into(TableRef& t, std::string_view field, double base) {
  if (field.empty() || !t.get().float_col(field)) return;
  t = TableRef::own(scale::log_column(t.get(), field, base));
}

void log_axes(TableRef& t, const PipelineAxes& a) {
  if (a.x_log) log_into(t, a.x_field, a.x_base);
  if (a.y_log) log_into(t, a.y_field, a.y_base);
}

// The cluster step of a zone layer: the label column's categories take the
// clustering's leaf order as declared levels. A numeric label column is
// kept as it is: there is no text to give an order to.
TableRef cluster_zone(TableRef t, const std::string& label, std::string_view value,
                      std::optional<std::string_view> over, work::Meter* meter) {
  const auto fit = transform::cluster_fit(t.get(), label, value, over, meter);
  if (!fit) return t;
  const auto* texts = t.get().str_col(label);
  if (!texts) return t;
  data::Texts values = *texts;
  data::DataFrame& own = t.mut();
  own = std::move(own).with_levels(label, std::move(values), transform::cluster_order(*fit));
  return t;
}

// A table a transform made, handed on: its rows are charged to the meter,
// one charge per table (what every later stage reads grows with them).
TableRef made_table(work::Meter* meter, data::DataFrame table) {
  work::charge(meter, work::Kind::Rows, static_cast<double>(table.nrows));
  return TableRef::own(std::move(table));
}

// The ones of a partition's levels or a flow's stages that the plot reads
// by name from the laid-out table; the others are not written into it.
std::vector<std::string> named_by_plot(const ir::PlotSpec& plot, const LayerShared& shared,
                                       std::span<const std::string> names) {
  std::optional<ir::ColumnSet> own;
  if (!shared.named) own = plot.columns_named();
  const ir::ColumnSet& named = shared.named ? *shared.named : *own;
  std::vector<std::string> out;
  for (const std::string& name : names)
    if (named.contains(name)) out.push_back(name);
  return out;
}

}  // namespace
}  // namespace pipeline

FieldStat field_stat_of(const ir::PlotSpec& plot, const ir::Layer& layer, const grammar::PlotAxes* axes) {
  using namespace pipeline;
  using S = FieldStat;
  if (grammar::field_geometry(layer) == grammar::FieldGeometry::ContourRings) return S{S::Contours{}};
  // The summary kind: the first aggregation in the list, in list order.
  std::optional<transform::AggFn> agg;
  for (const T kind : layer.transforms)
    if ((agg = transform::AggFn::of(kind, layer.quantile))) break;
  // The value: colour for path and zone layers; z for a bar, interval, box
  // or surface layer in the cube whose z is drawn.
  const ir::Mark mark = layer.mark;
  const bool own_value = mark == ir::Mark::Path || mark == ir::Mark::Zone;
  const bool cube_value = grammar::space_of(plot, axes) == grammar::PlotSpace::Space &&
                          (mark == ir::Mark::Bar || mark == ir::Mark::Interval || mark == ir::Mark::Box ||
                           mark == ir::Mark::Surface) &&
                          grammar::rule_for(mark, ir::Channel::Z).renders.has_value();
  std::optional<std::string> value;
  if (own_value || cube_value)
    if (const ir::ChannelDef* def =
            grammar::binding_of(plot, layer, own_value ? ir::Channel::Color : ir::Channel::Z, axes))
      value = def->field;
  const bool proportion = ir::has_transform(layer, T::Proportion);
  if (ir::has_transform(layer, T::Bin)) {
    if (agg && value) return S{S::BinAggregate{.measure = *value, .agg = *agg, .p = agg->p}};
    return S{S::Cells{}};
  }
  if (ir::has_transform(layer, T::Density)) return S{S::Cells{}};
  if (ir::has_transform(layer, T::Range) || ir::has_transform(layer, T::Confidence) || ir::has_transform(layer, T::Deviation) ||
      ir::has_transform(layer, T::Box)) {
    if (value) return S{S::PairIntervals{*value}};
    return S{S::PairCounts{proportion}};
  }
  if (agg && value) return S{S::PairAggregate{.measure = *value, .agg = *agg, .p = agg->p}};
  return S{S::PairCounts{proportion}};
}

std::optional<std::string> field_stat_measure(const FieldStat& stat) {
  if (const auto* c = std::get_if<FieldStat::PairAggregate>(&stat.choice)) return c->measure;
  if (const auto* c = std::get_if<FieldStat::BinAggregate>(&stat.choice)) return c->measure;
  return std::nullopt;
}

Branch branch_of(const ir::PlotSpec& plot, const ir::Layer& layer, const grammar::PlotAxes* axes) {
  using namespace pipeline;
  if (ir::has_transform(layer, T::Partition)) return Branch::Partition;
  if (ir::has_transform(layer, T::Flow)) return Branch::Flow;
  if (ir::has_transform(layer, T::Layout)) return Branch::Layout;
  if (ir::has_transform(layer, T::Cluster)) return Branch::Cluster;
  if (reads_field(plot, layer, axes)) return Branch::Field;
  if (layer.mark == ir::Mark::Zone) return Branch::ZoneBounds;
  if (!layer.transforms.empty()) return Branch::General;
  return Branch::Plain;
}

namespace pipeline {
namespace {

// The layer's table made from its cut `t`: the steps after the cut.
TableRef made_from_cut(const DataInputs& inputs, const LayerShared& shared, std::size_t index,
                       std::span<const Slice> panel, TableRef t) {
  const ir::PlotSpec& plot = *inputs.plot;
  const ir::Layer& layer = plot.layers[index];
  const PipelineAxes& a = inputs.axes;
  work::Meter* meter = inputs.context->meter;
  grammar::PlotAxes own_axes;
  const grammar::PlotAxes& plot_axes = plot_axes_of(*inputs.context, plot, own_axes);

  // Shared bins and bandwidths, or the panel's own on a free axis.
  transform::BinCut cut = index < shared.bin_cuts.size() ? shared.bin_cuts[index] : transform::BinCut{};
  Smoothing smoothing = index < shared.smoothings.size() ? shared.smoothings[index] : Smoothing{};
  if (shared.any_free) {
    if (ir::has_transform(layer, T::Bin)) {
      const transform::BinCut own = layer_bin_cut(inputs, layer, panel);
      if (shared.x_free) cut.x = own.x;
      if (shared.y_free) cut.y = own.y;
    }
    if (ir::has_transform(layer, T::Density)) {
      const Slices panel_copy(panel.begin(), panel.end());
      const Smoothing own = layer_smoothing(inputs, layer, std::span<const Slices>(&panel_copy, 1), shared.levels);
      if (shared.x_free) smoothing.x = own.x;
      if (shared.y_free) smoothing.y = own.y;
    }
  }

  // Running a layer's steps costs a making, whatever its rows. A branch
  // that lays out, clusters or counts reads the table's rows, and its
  // grouping once more; the transform list charges its own.
  const Branch branch = branch_of(plot, layer, &plot_axes);
  const bool steps = branch != Branch::Plain && branch != Branch::ZoneBounds;
  if (steps) work::charge(meter, work::Kind::RowsRead, kRowsPerMaking);
  if (steps && branch != Branch::General)
    work::charge(meter, work::Kind::RowsRead, 2 * static_cast<double>(t.get().nrows));
  switch (branch) {
    case Branch::Partition: {
      // Rows weigh by the column on x: the layer's own binding, else the
      // plot's; without one every row weighs 1.
      static const std::vector<std::string> kNoLevels;
      const std::vector<std::string>& levels = layer.partition ? layer.partition->levels : kNoLevels;
      const std::optional<std::string> weight = field_or_axis(plot, layer, ir::Channel::X);
      // Each level reads every row's text and keys it among the level's
      // values (a key's work, as grouping counts it: four rows read), then
      // counts the rows by it and places each one (two passes more).
      work::charge(meter, work::Kind::RowsRead, 6 * static_cast<double>(t.get().nrows * levels.size()));
      data::DataFrame nodes =
          transform::partition(t.get(), levels, weight ? std::optional<std::string_view>(*weight) : std::nullopt,
                               a.x_field, a.y_field, layer.partition && layer.partition->cross,
                               named_by_plot(plot, shared, levels));
      if (ir::has_transform(layer, T::Proportion)) nodes = transform::partition_shares(nodes, a.x_field);
      return made_table(meter, std::move(nodes));
    }
    case Branch::Flow: {
      const std::vector<std::string> none;
      const std::vector<std::string>& stages = layer.flow ? layer.flow->stages : none;
      const std::optional<std::string> weight = field_or_axis(plot, layer, ir::Channel::Y);
      const std::optional<std::string_view> weight_field =
          weight ? std::optional<std::string_view>(*weight) : std::nullopt;
      if (layer.mark == ir::Mark::Ribbon)
        return made_table(meter,
                          transform::flow_bands(t.get(), stages, weight_field, a.y_field, named_by_plot(plot, shared, stages), meter));
      return made_table(meter, transform::flow_nodes(t.get(), stages, weight_field, a.y_field, meter));
    }
    case Branch::Layout: {
      const std::optional<NodePlaces>& places =
          index < shared.node_places.size() ? shared.node_places[index] : std::optional<NodePlaces>{};
      if (!places) return TableRef::own(data::DataFrame{});
      const std::string_view from = layer.layout ? std::string_view(layer.layout->from) : std::string_view{};
      const std::string_view to = layer.layout ? std::string_view(layer.layout->to) : std::string_view{};
      const std::size_t d = shared.dimensions == 3 ? 3 : 2;
      return made_table(meter, layer.mark == ir::Mark::Edge
                                   ? transform::layout_edges_at(*places, t.get(), from, to, d)
                                   : transform::layout_nodes_at(*places, t.get(), from, to, d));
    }
    case Branch::Cluster: {
      const bool zone = layer.mark == ir::Mark::Zone;
      const auto [value, over] = grammar::cluster_columns(layer);
      std::string label;
      if (zone) label = !value.empty() && value == a.x_field ? a.y_field : a.x_field;
      else label = field_or_axis(plot, layer, ir::Channel::X) ? a.x_field : a.y_field;
      if (zone) return cluster_zone(std::move(t), label, value, over, meter);
      return made_table(meter, transform::cluster_tree(t.get(), label, value, over, meter));
    }
    case Branch::Field: {
      log_axes(t, a);
      const std::vector<std::string> keys = field_split(layer);
      const FieldStat stat = field_stat_of(plot, layer, &plot_axes);
      const std::string_view x = a.x_field, y = a.y_field;
      const transform::Smoothing widths{smoothing.x, smoothing.y};
      // Each group's cells are charged as they are made.
      const transform::FrameFn per_group = [&](const data::DataFrame& group) {
        data::DataFrame part =
            transform::field_statistic(group, stat, x, y, layer.density, widths, layer.transforms, layer, cut, meter);
        work::charge(meter, work::Kind::Rows, static_cast<double>(part.nrows));
        return part;
      };
      data::DataFrame cells = transform::by_groups(t.get(), keys, per_group, meter);
      return TableRef::own(transform::share_cells(std::move(cells), layer.transforms, field_stat_measure(stat)));
    }
    case Branch::ZoneBounds: {
      if (!layer.bounds) return t;
      const ir::BoundsSpec& b = *layer.bounds;
      if (a.x_log) {
        if (b.start) log_into(t, *b.start, a.x_base);
        if (b.end) log_into(t, *b.end, a.x_base);
      }
      if (a.y_log) {
        if (b.lower) log_into(t, *b.lower, a.y_base);
        if (b.upper) log_into(t, *b.upper, a.y_base);
      }
      return t;
    }
    case Branch::General: {
      const Orientation o = orientation(a, plot, layer, &t.get(), &plot_axes);
      if (o.position.log) log_into(t, o.position.field, o.position.base);
      std::vector<std::string> keys;
      for (std::string_view k : grammar::split_fields_of(layer)) keys.emplace_back(k);
      transform::Params params = transform::Params::of(layer);
      params.meter = meter;
      // Along x when upright with a number (or missing) position column, or
      // transposed with a text one.
      const bool position_text = t.get().str_col(o.position.field) != nullptr;
      const bool along_x = o.transposed ? position_text : !position_text;
      const std::optional<double> width = along_x ? smoothing.x : smoothing.y;
      if (width) {
        ir::DensitySpec spec = layer.density.value_or(ir::DensitySpec{});
        spec.bandwidth = *width;
        spec.adjust.reset();
        params.density = spec;
      }
      const std::optional<transform::AxisBins>& bins = o.transposed ? cut.y : cut.x;
      // The list charges its rows group by group; a pile is one more table.
      data::DataFrame out =
          transform::apply(t.get(), layer.transforms, o.position.field, o.measure.field, params, bins, keys);
      TableRef result = TableRef::own(std::move(out));
      if (layer.mark == ir::Mark::Point && ir::has_transform(layer, T::Stack))
        result = made_table(meter, transform::pile(result.get(), o.measure.field));
      if (o.measure.log) log_into(result, o.measure.field, o.measure.base);
      return result;
    }
    case Branch::Plain:
      log_axes(t, a);
      return t;
  }
  return t;
}

// Whether a layer's steps after its cut read the panel: its own bins or
// bandwidths on a free axis.
bool reads_panel(const LayerShared& shared, const ir::Layer& layer) {
  return shared.any_free && (ir::has_transform(layer, T::Bin) || ir::has_transform(layer, T::Density));
}

}  // namespace
}  // namespace pipeline

TableRef layer_frame(const DataInputs& inputs, const LayerShared& shared, std::size_t index,
                     std::span<const Slice> panel, const data::FrameLevel* level) {
  using namespace pipeline;
  const ir::PlotSpec& plot = *inputs.plot;
  const ir::Layer& layer = plot.layers[index];

  Slices slices(panel.begin(), panel.end());
  if (level)
    if (auto play = play_slice(layer, *level)) slices.push_back(*play);
  auto found = cut_table(*inputs.context, plot, layer, slices);
  if (!found) return TableRef::own(data::DataFrame{});
  // What the layer makes of its empty cut, or of its whole table when no
  // slice restricts it, is the same in every panel and frame that cuts it so,
  // unless it reads the panel: made once and borrowed, as the cut itself is.
  TableCuts::Made* once = reads_panel(shared, layer) ? nullptr : shared_making_of(*inputs.context, layer, *found);
  if (once && once->table) return TableRef::borrow(*once->table);
  TableRef made = made_from_cut(inputs, shared, index, panel, std::move(*found));
  if (!once) return made;
  if (made.owned()) {
    once->own = std::make_unique<data::DataFrame>(std::move(made).take());
    once->table = once->own.get();
  } else {
    once->table = &made.get();
  }
  return TableRef::borrow(*once->table);
}

std::vector<TableRef> layer_frames(const DataInputs& inputs, const LayerShared& shared, std::span<const Slice> panel,
                                   const data::FrameLevel* level) {
  std::vector<TableRef> out;
  out.reserve(inputs.plot->layers.size());
  for (std::size_t i = 0; i < inputs.plot->layers.size(); ++i)
    out.push_back(layer_frame(inputs, shared, i, panel, level));
  return out;
}

}  // namespace kiv::render::plan
