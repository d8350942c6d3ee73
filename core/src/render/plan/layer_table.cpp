#include "render/plan/layer_table.h"

#include <algorithm>

#include "grammar/axis_limits.h"
#include "grammar/plot_space.h"
#include "grammar/scopes.h"
#include "grammar/slots.h"

namespace kiv::render::plan {

std::vector<Slices> panel_slices(const std::optional<std::string>& col_field,
                                 const std::optional<std::string>& row_field, std::span<const PanelKey> panels) {
  std::vector<Slices> out;
  out.reserve(panels.size());
  for (const PanelKey& panel : panels) {
    Slices slices;
    if (col_field && panel.col) slices.push_back(Slice{Slice::Text{.column = *col_field, .level = *panel.col}});
    if (row_field && panel.row) slices.push_back(Slice{Slice::Text{.column = *row_field, .level = *panel.row}});
    out.push_back(std::move(slices));
  }
  return out;
}

std::optional<Slice> play_slice(const ir::Layer& layer, const data::FrameLevel& level) {
  const auto bound = layer.encodings.find(ir::Channel::Play);
  if (bound == layer.encodings.end()) return std::nullopt;
  const std::string_view field = bound->second.field;
  if (const double* number = std::get_if<double>(&level.key)) return Slice{Slice::Number{field, *number}};
  return Slice{Slice::Text{.column = field, .level = std::get<std::string>(level.key)}};
}

const data::DataFrame& TableRef::get() const {
  static const data::DataFrame kEmptyLayerTable;
  if (holds_) return *holds_;
  return borrowed_ ? *borrowed_ : kEmptyLayerTable;
}

data::DataFrame& TableRef::mut() {
  if (!holds_) holds_ = borrowed_ ? *borrowed_ : data::DataFrame{};
  borrowed_ = nullptr;
  return *holds_;
}

data::DataFrame TableRef::take() && {
  if (holds_) return std::move(*holds_);
  return borrowed_ ? *borrowed_ : data::DataFrame{};
}

std::optional<std::vector<std::size_t>> slice_rows(const data::DataFrame& table, std::span<const Slice> slices,
                                                   work::Meter* meter) {
  std::optional<std::vector<std::size_t>> rows;
  for (const Slice& slice : slices) {
    // One matcher per kind; the kept rows narrow slice by slice.
    auto narrow = [&](const auto& values, const auto& match) {
      if (values.size() != table.nrows) return;
      work::charge(meter, work::Kind::RowsCut, static_cast<double>(rows ? rows->size() : values.size()));
      std::vector<std::size_t> kept;
      if (rows) {
        for (std::size_t r : *rows)
          if (match(values[r])) kept.push_back(r);
      } else {
        for (std::size_t r = 0; r < values.size(); ++r)
          if (match(values[r])) kept.push_back(r);
      }
      rows = std::move(kept);
    };
    if (const auto* t = std::get_if<Slice::Text>(&slice.value)) {
      if (const auto* values = table.str_col(t->column))
        narrow(*values, [&](std::string_view v) { return v == t->level; });
    } else {
      const auto& n = std::get<Slice::Number>(slice.value);
      if (const auto* values = table.float_col(n.column))
        narrow(*values, [&](double v) { return v == n.value; });
    }
  }
  return rows;
}

namespace layer_table {
namespace {

// The column to copy under the axis's name for one channel, when the layer
// reads another column than the axis and holds it.
std::optional<std::pair<std::string_view, std::string_view>> position_copy(const data::DataFrame& table,
                                                                          const ir::PlotSpec& plot,
                                                                          const ir::Layer& layer, ir::Channel channel) {
  const auto own = layer.encodings.find(channel);
  const ir::ChannelDef* axis = plot.axis_def(channel);
  if (own == layer.encodings.end() || !axis) return std::nullopt;
  if (own->second.field == axis->field) return std::nullopt;
  if (!table.column(own->second.field)) return std::nullopt;
  return std::pair<std::string_view, std::string_view>{own->second.field, axis->field};
}

}  // namespace
}  // namespace layer_table

bool positions_differ(const data::DataFrame& table, const ir::PlotSpec& plot, const ir::Layer& layer) {
  for (ir::Channel c : ir::kPositionChannels)
    if (layer_table::position_copy(table, plot, layer, c)) return true;
  return false;
}

data::DataFrame resolve_positions(data::DataFrame table, const ir::PlotSpec& plot, const ir::Layer& layer) {
  for (ir::Channel c : ir::kPositionChannels) {
    const auto copy = layer_table::position_copy(table, plot, layer, c);
    if (!copy) continue;
    // Copy first: the insert may replace the source's own entry's neighbours.
    data::Column column = *table.column(copy->first);
    table.insert(std::string(copy->second), std::move(column));
  }
  return table;
}

std::optional<TableRef> cut_table(const RenderContext& context, const ir::PlotSpec& plot, const ir::Layer& layer,
                                  std::span<const Slice> slices) {
  const data::DataFrame* source = context.resolve_data(layer);
  if (!source) return std::nullopt;
  TableRef table = TableRef::borrow(*source);
  if (auto rows = slice_rows(*source, slices, context.meter)) {
    // The kept rows are read once more, every column, into the cut table,
    // which the drawing holds until it is done.
    work::charge(context.meter, work::Kind::CellsKept,
                 static_cast<double>(rows->size()) * static_cast<double>(std::max<std::size_t>(source->columns.size(), 1)));
    table = TableRef::own(source->select_rows(*rows));
  }
  if (positions_differ(table.get(), plot, layer)) {
    data::DataFrame& t = table.mut();
    t = resolve_positions(std::move(t), plot, layer);
  }
  grammar::LimitCut cut = grammar::limit_cut(plot, layer, table.get());
  if (!cut.cuts.empty()) table = TableRef::own(table.get().keep_rows(cut.keep));
  return table;
}

std::vector<std::string> field_split(const ir::Layer& layer) {
  std::vector<std::string> out;
  const auto fields = grammar::split_fields_of(layer);
  std::optional<std::string_view> own_color;
  if (layer.mark == ir::Mark::Path || layer.mark == ir::Mark::Zone) {
    const auto c = layer.encodings.find(ir::Channel::Color);
    if (c != layer.encodings.end()) own_color = c->second.field;
  }
  for (std::string_view f : fields)
    if (!own_color || f != *own_color) out.emplace_back(f);
  return out;
}

Orientation orientation(const PipelineAxes& axes, const ir::PlotSpec& plot, const ir::Layer& layer,
                        const data::DataFrame* table) {
  Orientation o;
  o.transposed = grammar::layer_transposed(plot, layer, table, axes.sideways);
  const AxisRead x{.field = axes.x_field, .log = axes.x_log, .base = axes.x_base};
  const AxisRead y{.field = axes.y_field, .log = axes.y_log, .base = axes.y_base};
  o.position = o.transposed ? y : x;
  o.measure = o.transposed ? x : y;
  return o;
}

bool reads_field(const ir::PlotSpec& plot, const ir::Layer& layer) {
  return grammar::reads_two_dimensions(layer.mark, layer.transforms, grammar::space_of(plot));
}

}  // namespace kiv::render::plan
