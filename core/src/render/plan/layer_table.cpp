#include "render/plan/layer_table.h"

#include <algorithm>
#include <array>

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
  if (!holds_) holds_ = std::make_unique<data::DataFrame>(borrowed_ ? *borrowed_ : data::DataFrame{});
  borrowed_ = nullptr;
  return *holds_;
}

data::DataFrame TableRef::take() && {
  if (holds_) return std::move(*holds_);
  return borrowed_ ? *borrowed_ : data::DataFrame{};
}

namespace layer_table {
namespace {

// The slices that restrict a table's rows: their columns and values, in
// slice order. A plot's cuts restrict by at most a facet column, a facet row
// and a play column, so the lists live on the stack.
struct Keys {
  static constexpr std::size_t kMost = 4;
  std::array<std::string_view, kMost> columns{};
  std::array<data::CutValue, kMost> values{};
  std::size_t count = 0;
  std::vector<std::string_view> more_columns;
  std::vector<data::CutValue> more_values;

  void add(std::string_view column, data::CutValue value) {
    if (count < kMost && more_columns.empty()) {
      columns[count] = column;
      values[count++] = value;
      return;
    }
    if (more_columns.empty()) {
      more_columns.assign(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(count));
      more_values.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
    }
    more_columns.push_back(column);
    more_values.push_back(value);
  }
  std::span<const std::string_view> column_list() const {
    if (!more_columns.empty()) return more_columns;
    return std::span<const std::string_view>(columns.data(), count);
  }
  std::span<const data::CutValue> value_list() const {
    if (!more_values.empty()) return more_values;
    return std::span<const data::CutValue>(values.data(), count);
  }
};

Keys restricting(const data::DataFrame& table, std::span<const Slice> slices) {
  Keys keys;
  for (const Slice& slice : slices) {
    if (const auto* t = std::get_if<Slice::Text>(&slice.value)) {
      const data::Texts* values = table.str_col(t->column);
      if (values && values->size() == table.nrows) keys.add(t->column, data::CutValue{t->level});
    } else {
      const auto& n = std::get<Slice::Number>(slice.value);
      const std::vector<double>* values = table.float_col(n.column);
      if (values && values->size() == table.nrows) keys.add(n.column, data::CutValue{n.value});
    }
  }
  return keys;
}

// The drawing's cuts, with what they keep of `plot` worked out for it.
TableCuts& cuts_of(const RenderContext& context, const ir::PlotSpec& plot) {
  TableCuts& cuts = *context.cuts;
  if (cuts.plot != &plot) {
    cuts.read = plot.columns_read();
    cuts.axes = grammar::plot_axes(plot);
    cuts.plot = &plot;
  }
  return cuts;
}

// The columns a cut copies: those the plot reads, worked out once a drawing.
const ir::ColumnSet& read_columns(const RenderContext& context, const ir::PlotSpec& plot, ir::ColumnSet& own) {
  if (!context.cuts) {
    own = plot.columns_read();
    return own;
  }
  return cuts_of(context, plot).read;
}

// The read columns of `source`, at the given rows (every row when none),
// each column's kind, time unit and declared levels kept; the cells copied
// are charged as cells kept.
data::DataFrame copy_read(const data::DataFrame& source, const ir::ColumnSet& read,
                          std::optional<std::span<const std::size_t>> rows, work::Meter* meter) {
  data::DataFrame out;
  auto copy = [&](const std::string& name, const data::Column& column) {
    out.columns.emplace(name, rows ? column.select_rows(*rows) : column);
  };
  if (read.size() < source.columns.size()) {
    for (const std::string& name : read)
      if (const data::Column* column = source.column(name)) copy(name, *column);
  } else {
    for (const auto& [name, column] : source.columns)
      if (read.contains(name)) copy(name, column);
  }
  out.nrows = rows ? rows->size() : source.nrows;
  work::charge(meter, work::Kind::CellsKept, static_cast<double>(out.nrows) * static_cast<double>(out.columns.size()));
  return out;
}

// The column to copy under the axis's name for one channel, when the layer
// reads another column than the axis and holds it.
std::optional<std::pair<std::string_view, std::string_view>> position_copy(const data::DataFrame& table,
                                                                          const ir::PlotSpec& plot,
                                                                          const ir::Layer& layer, ir::Channel channel,
                                                                          const grammar::PlotAxes* axes) {
  const auto own = layer.encodings.find(channel);
  if (own == layer.encodings.end()) return std::nullopt;
  const ir::ChannelDef* axis = grammar::axis_def(plot, axes, channel);
  if (!axis) return std::nullopt;
  if (own->second.field == axis->field) return std::nullopt;
  if (!table.column(own->second.field)) return std::nullopt;
  return std::pair<std::string_view, std::string_view>{own->second.field, axis->field};
}

}  // namespace
}  // namespace layer_table

std::optional<std::span<const std::size_t>> slice_rows(const data::DataFrame& table, std::span<const Slice> slices,
                                                       data::CutCache& cache, work::Meter* meter) {
  const layer_table::Keys keys = layer_table::restricting(table, slices);
  if (keys.count == 0) return std::nullopt;
  const std::span<const std::string_view> columns = keys.column_list();
  data::CutCache::Entry* entry = data::cached_buckets(cache, table, columns);
  if (!entry) {
    // One pass sorts every row into its cut, for every cut by these columns.
    work::charge(meter, work::Kind::RowsCut, static_cast<double>(table.nrows));
    entry = &data::sort_into(cache, table, columns);
  }
  return data::rows_holding(*entry, keys.value_list());
}

const grammar::PlotAxes& plot_axes_of(const RenderContext& context, const ir::PlotSpec& plot, grammar::PlotAxes& own) {
  if (!context.cuts) {
    own = grammar::plot_axes(plot);
    return own;
  }
  return layer_table::cuts_of(context, plot).axes;
}

bool positions_differ(const data::DataFrame& table, const ir::PlotSpec& plot, const ir::Layer& layer,
                      const grammar::PlotAxes* axes) {
  for (ir::Channel c : ir::kPositionChannels)
    if (layer_table::position_copy(table, plot, layer, c, axes)) return true;
  return false;
}

data::DataFrame resolve_positions(data::DataFrame table, const ir::PlotSpec& plot, const ir::Layer& layer,
                                  const grammar::PlotAxes* axes) {
  for (ir::Channel c : ir::kPositionChannels) {
    const auto copy = layer_table::position_copy(table, plot, layer, c, axes);
    if (!copy) continue;
    // Copy first: the insert may replace the source's own entry's neighbours.
    data::Column column = *table.column(copy->first);
    table.insert(std::string(copy->second), std::move(column));
  }
  return table;
}

std::optional<TableRef> cut_table(const RenderContext& context, const ir::PlotSpec& plot, const ir::Layer& layer,
                                  std::span<const Slice> slices) {
  using namespace layer_table;
  const data::DataFrame* source = context.resolve_data(layer);
  if (!source) return std::nullopt;
  work::Meter* meter = context.meter;
  work::charge(meter, work::Kind::RowsCut, kRowsPerCut);
  grammar::PlotAxes own_axes;
  const grammar::PlotAxes& axes = plot_axes_of(context, plot, own_axes);
  data::CutCache own_cache;
  const auto rows = slice_rows(*source, slices, context.cuts ? context.cuts->buckets : own_cache, meter);
  // A cut that keeps no row is the same in every panel and frame: the
  // layer's first one is kept and borrowed from then on.
  std::unique_ptr<TableCuts::Empty>* empty = nullptr;
  if (rows && rows->empty() && context.cuts) {
    empty = &context.cuts->empty[&layer];
    if (*empty && (*empty)->source == source) return TableRef::borrow((*empty)->table);
  }
  // Whether a position is copied under its axis's name depends on which
  // columns the table holds, not on its rows: the source answers for its cut.
  const bool moved = positions_differ(*source, plot, layer, &axes);
  ir::ColumnSet own_read;
  TableRef table = TableRef::borrow(*source);
  if (rows || moved) table = TableRef::own(copy_read(*source, read_columns(context, plot, own_read), rows, meter));
  if (moved) {
    data::DataFrame& t = table.mut();
    const std::size_t columns = t.columns.size();
    t = resolve_positions(std::move(t), plot, layer, &axes);
    work::charge(meter, work::Kind::CellsKept,
                 static_cast<double>(t.nrows) * static_cast<double>(t.columns.size() - columns));
  }
  const grammar::LimitCut cut = grammar::limit_cut(plot, layer, table.get(), &axes);
  if (empty && !*empty) {
    *empty = std::make_unique<TableCuts::Empty>(
        TableCuts::Empty{.source = source, .table = std::move(table).take(), .made = {}});
    return TableRef::borrow((*empty)->table);
  }
  if (cut.cuts.empty()) return table;
  // The rows outside the limits leave the cut table itself; a borrowed table
  // is copied once, its kept rows only.
  if (table.owned()) {
    data::DataFrame& t = table.mut();
    t = std::move(t).keep_rows(cut.keep);
    return table;
  }
  std::vector<std::size_t> kept;
  for (std::size_t r = 0; r < cut.keep.size(); ++r)
    if (cut.keep[r]) kept.push_back(r);
  return TableRef::own(copy_read(*source, read_columns(context, plot, own_read), kept, meter));
}

TableCuts::Empty* empty_cut_of(const RenderContext& context, const ir::Layer& layer, const data::DataFrame& cut) {
  if (!context.cuts) return nullptr;
  const auto it = context.cuts->empty.find(&layer);
  if (it == context.cuts->empty.end() || !it->second || &it->second->table != &cut) return nullptr;
  return it->second.get();
}

TableCuts::Made* shared_making_of(const RenderContext& context, const ir::Layer& layer, const TableRef& cut) {
  if (!context.cuts) return nullptr;
  if (TableCuts::Empty* empty = empty_cut_of(context, layer, cut.get())) return &empty->made;
  const data::DataFrame* source = context.resolve_data(layer);
  if (cut.owned() || !source || &cut.get() != source) return nullptr;
  TableCuts::Uncut& uncut = context.cuts->uncut[&layer];
  // A record made for another table (the layer's table replaced between
  // drawings) is made anew.
  if (uncut.source != source) uncut = TableCuts::Uncut{.source = source, .made = {}};
  return &uncut.made;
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
                        const data::DataFrame* table, const grammar::PlotAxes* plot_axes) {
  Orientation o;
  o.transposed = grammar::layer_transposed(plot, layer, table, axes.sideways, plot_axes);
  const AxisRead x{.field = axes.x_field, .log = axes.x_log, .base = axes.x_base};
  const AxisRead y{.field = axes.y_field, .log = axes.y_log, .base = axes.y_base};
  o.position = o.transposed ? y : x;
  o.measure = o.transposed ? x : y;
  return o;
}

bool reads_field(const ir::PlotSpec& plot, const ir::Layer& layer, const grammar::PlotAxes* axes) {
  return grammar::reads_two_dimensions(layer.mark, layer.transforms, grammar::space_of(plot, axes));
}

}  // namespace kiv::render::plan
