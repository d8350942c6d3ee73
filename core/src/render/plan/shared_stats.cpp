/*
 * Turns the rows of a layer into numbers that its later tables can share: bin cuts, mean kernel
 * widths and node places. The plural functions walk the plot's layers and push one entry for each,
 * empty where the layer lacks the transform, so a layer's index also finds its entry. Bins and
 * widths take their rows from cut_table and ask reads_field first, since a layer for which it
 * holds is measured on both axes and others on one. DataInputs only borrows, so its context and
 * plot must outlive these calls.
 */
#include "render/plan/shared_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "grammar/scopes.h"
#include "grammar/slots.h"
#include "transform/density2d.h"
#include "transform/scale.h"
#include "transform/smooth.h"

namespace kiv::render::plan {

std::optional<transform::AxisBins> axis_bins(const data::DataFrame& table, ir::Channel axis, std::string_view field,
                                             bool log, double base, const ir::Layer& layer, const ir::PlotSpec& plot,
                                             bool shared_limits, const grammar::PlotAxes* axes) {
  const auto* raw = table.float_col(field);
  if (!raw) return std::nullopt;
  // The flag is inverted on the way in: limits written by the page do not count as the user's own.
  transform::BinScale scale = transform::bin_scale_of(grammar::axis_def(plot, axes, axis), !shared_limits);
  // The caller's log flag and base replace whatever the axis definition gave, so bins follow the
  // same facts as the rest of the drawing.
  scale.log = log;
  scale.base = base;
  return transform::bins_for(*raw, layer.bin, scale);
}

transform::BinCut layer_bin_cut(const DataInputs& inputs, const ir::Layer& layer, std::span<const Slice> slices) {
  if (!ir::has_transform(layer, ir::Transform::Bin)) return {};
  const auto table = cut_table(*inputs.context, *inputs.plot, layer, slices);
  if (!table) return {};
  const auto& a = inputs.axes;
  // Declared before the reference because plot_axes may refer to it, so it has to live as long as
  // the lambda below uses plot_axes.
  grammar::PlotAxes own_axes;
  const grammar::PlotAxes& plot_axes = plot_axes_of(*inputs.context, *inputs.plot, own_axes);
  const data::DataFrame& t = table->get();
  auto bins_of = [&](ir::Channel c) {
    // The plan reads every row's value for the extremes.
    work::charge(inputs.context->meter, work::Kind::RowsRead, static_cast<double>(t.nrows));
    const bool x = c == ir::Channel::X;
    return axis_bins(t, c, x ? a.x_field : a.y_field, x ? a.x_log : a.y_log, x ? a.x_base : a.y_base, layer,
                     *inputs.plot, x ? inputs.x_shared_limits : inputs.y_shared_limits, &plot_axes);
  };
  transform::BinCut cut;
  if (reads_field(*inputs.plot, layer, &plot_axes)) {
    // Each call charges the whole table, so a table of 1000 rows binned on both axes is charged as
    // 2000 rows read.
    cut.x = bins_of(ir::Channel::X);
    cut.y = bins_of(ir::Channel::Y);
  } else if (grammar::layer_transposed(*inputs.plot, layer, &t, a.sideways, &plot_axes)) {
    // A transposed layer has its bins along y, and cut.x stays empty to say that x is not binned.
    cut.y = bins_of(ir::Channel::Y);
  } else {
    cut.x = bins_of(ir::Channel::X);
  }
  return cut;
}

std::vector<transform::BinCut> layer_bin_cuts(const DataInputs& inputs) {
  std::vector<transform::BinCut> out;
  out.reserve(inputs.plot->layers.size());
  // No slices means the cut is planned over the layer's rows from all panels and frames, which
  // gives them common bin edges.
  for (const ir::Layer& layer : inputs.plot->layers) out.push_back(layer_bin_cut(inputs, layer, {}));
  return out;
}

Smoothing layer_smoothing(const DataInputs& inputs, const ir::Layer& layer, std::span<const Slices> panels,
                          std::span<const data::FrameLevel> levels) {
  if (!ir::has_transform(layer, ir::Transform::Density)) return {};
  // A stated bandwidth leaves nothing to measure; the empty result also means that adjust is not
  // applied here.
  if (layer.density && layer.density->bandwidth) return {};
  std::vector<double> xs;
  std::vector<double> ys;
  // Without a play channel or any levels, each panel is measured once as a whole.
  const bool plays = layer.encodings.count(ir::Channel::Play) > 0 && !levels.empty();
  grammar::PlotAxes own_axes;
  const grammar::PlotAxes& plot_axes = plot_axes_of(*inputs.context, *inputs.plot, own_axes);
  // Adds the widths of one panel, or of one panel at one play level, to xs and ys; the averaging
  // waits until every cut has been visited.
  auto visit = [&](const Slices& slices) {
    auto table = cut_table(*inputs.context, *inputs.plot, layer, slices);
    if (!table) return;
    const PipelineAxes& a = inputs.axes;
    TableRef t = std::move(*table);
    // Widths are measured where the density runs: in log positions on a log
    // axis. Only the one column is replaced; the table is copied once.
    auto log_column_of = [&t](std::string_view field, double base) {
      if (field.empty() || !t.get().float_col(field)) return;
      t = TableRef::own(scale::log_column(t.get(), field, base));
    };
    if (reads_field(*inputs.plot, layer, &plot_axes)) {
      if (a.x_log) log_column_of(a.x_field, a.x_base);
      if (a.y_log) log_column_of(a.y_field, a.y_base);
      const std::vector<std::string> keys = field_split(layer);
      auto [gx, gy] = transform::density2d_own_bandwidths(t.get(), keys, a.x_field, a.y_field, inputs.context->meter);
      xs.insert(xs.end(), gx.begin(), gx.end());
      ys.insert(ys.end(), gy.begin(), gy.end());
      return;
    }
    // Such a layer adds no widths, so its result is empty on both axes.
    if (layer.mark == ir::Mark::Zone) return;
    // Orientation is judged afresh for each cut, from the table as it stands before its position
    // column is put in log positions.
    const Orientation o = orientation(a, *inputs.plot, layer, &t.get(), &plot_axes);
    if (o.position.log) log_column_of(o.position.field, o.position.base);
    std::vector<std::string> keys;
    for (std::string_view k : grammar::split_fields_of(layer)) keys.emplace_back(k);
    const std::vector<double> widths =
        transform::density_own_bandwidths(t.get(), keys, o.position.field, o.measure.field,
                                           inputs.context->meter);
    // Along x when upright with a number (or missing) position column, or
    // transposed with a text one.
    const bool position_text = t.get().str_col(o.position.field) != nullptr;
    const bool along_x = o.transposed ? position_text : !position_text;
    // The position axis is x or y by orientation, so an upright layer with a text position column
    // files its widths under y.
    std::vector<double>& list = along_x ? xs : ys;
    list.insert(list.end(), widths.begin(), widths.end());
  };
  for (const Slices& panel : panels) {
    if (!plays) {
      visit(panel);
      continue;
    }
    for (const data::FrameLevel& level : levels) {
      Slices slices = panel;
      // When play_slice gives nothing for a level, the panel's rows are measured uncut for that
      // level and their widths count again in the mean.
      if (auto play = play_slice(layer, level)) slices.push_back(*play);
      visit(slices);
    }
  }
  const double adjust = layer.density && layer.density->adjust ? *layer.density->adjust : 1.0;
  // Every group's width weighs the same, however many rows it has: widths 2 and 4 with adjust 0.5
  // give 3 * 0.5 = 1.5. An empty list gives no width rather than the 1e-12 floor, so an unmeasured
  // axis stays distinct from a very narrow one.
  auto mean_of = [&](const std::vector<double>& v) -> std::optional<double> {
    if (v.empty()) return std::nullopt;
    double sum = 0;
    for (double b : v) sum += b;
    const double m = sum / static_cast<double>(v.size()) * adjust;
    // max() with NaN first would keep the NaN; a NaN width is no width.
    return std::isnan(m) ? 1e-12 : std::max(m, 1e-12);
  };
  return Smoothing{mean_of(xs), mean_of(ys)};
}

std::vector<Smoothing> layer_smoothings(const DataInputs& inputs, std::span<const Slices> panels,
                                        std::span<const data::FrameLevel> levels) {
  std::vector<Smoothing> out;
  out.reserve(inputs.plot->layers.size());
  for (const ir::Layer& layer : inputs.plot->layers) out.push_back(layer_smoothing(inputs, layer, panels, levels));
  return out;
}

std::vector<std::optional<NodePlaces>> layer_node_places(const DataInputs& inputs, int dimensions) {
  std::vector<std::optional<NodePlaces>> out;
  out.reserve(inputs.plot->layers.size());
  for (const ir::Layer& layer : inputs.plot->layers) {
    std::optional<NodePlaces> places;
    if (ir::has_transform(layer, ir::Transform::Layout) && layer.layout) {
      // The empty slices keep all the layer's rows, so a node has one place in every panel. Any
      // dimension count other than 3 is laid out in 2.
      if (const auto table = cut_table(*inputs.context, *inputs.plot, layer, {}))
        places = transform::layout_places(table->get(), layer.layout->from, layer.layout->to,
                                          dimensions == 3 ? 3 : 2, inputs.context->meter);
    }
    // Pushed even when empty, to keep the entries in step with the layers.
    out.push_back(places);
  }
  return out;
}

int network_dimensions(const ir::PlotSpec& plot) {
  // Either angle is enough for 3, and a plot with any other coordinate system gets 2.
  if (const auto* view = std::get_if<ir::NetworkView>(&plot.coord.value))
    if (view->turn || view->tilt) return 3;
  return 2;
}

}  // namespace kiv::render::plan
