#pragma once
// The common start of every drawn table: a layer's table cut down to one
// panel's and one frame's rows, its position columns answering to the
// plot's axis names, and the rows outside stated limits dropped. Also the
// grouping columns of a field layer and which axis of a layer carries its
// positions.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "data/frame.h"
#include "data/levels.h"
#include "ir/plot.h"
#include "render/context.h"
#include "work/meter.h"

namespace kiv::render::plan {

// One restriction to the rows holding one value in one column; the texts are
// borrowed. Number slices match exactly (NaN matches nothing).
struct Slice {
  struct Text {
    std::string_view column;
    std::string_view level;
    bool operator==(const Text&) const = default;
  };
  struct Number {
    std::string_view column;
    double value = 0.0;
    bool operator==(const Number&) const = default;
  };
  std::variant<Text, Number> value;
  bool operator==(const Slice&) const = default;
};
using Slices = std::vector<Slice>;

// One panel's facet levels.
struct PanelKey {
  std::optional<std::string> col;
  std::optional<std::string> row;
  bool operator==(const PanelKey&) const = default;
};

// Per panel: the column level's slice, then the row level's, each when both
// the field and the level are set. Borrows from the fields and the keys.
std::vector<Slices> panel_slices(const std::optional<std::string>& col_field,
                                 const std::optional<std::string>& row_field, std::span<const PanelKey> panels);

// The layer's play slice at a level: none when the layer does not bind play.
std::optional<Slice> play_slice(const ir::Layer& layer, const data::FrameLevel& level);

// A table either borrowed (the request's untouched rows, a table another
// entry worked out, or the drawing's one empty cut) or owned. Every panel ×
// frame × layer holds one, so it is two pointers wide.
class TableRef {
 public:
  TableRef() = default;
  static TableRef borrow(const data::DataFrame& table) { return TableRef(&table); }
  static TableRef own(data::DataFrame table) { return TableRef(std::move(table)); }
  const data::DataFrame& get() const;
  bool owned() const { return holds_ != nullptr; }
  // The owned table, copied from the borrowed one first when needed.
  data::DataFrame& mut();
  // The table by value (copied only when borrowed).
  data::DataFrame take() &&;

 private:
  explicit TableRef(const data::DataFrame* t) : borrowed_(t) {}
  explicit TableRef(data::DataFrame t) : holds_(std::make_unique<data::DataFrame>(std::move(t))) {}
  const data::DataFrame* borrowed_ = nullptr;
  std::unique_ptr<data::DataFrame> holds_;
};

// The rows of `table` that every slice keeps, ascending, borrowed from the
// cache; none when no slice restricts anything (a slice whose column is
// missing, of the other kind or not of the table's length leaves the rows as
// they are). The first cut by a set of key columns sorts every row of the
// table into its cut, once for all the cuts by those columns; the rows it
// weighs are charged to the meter, when given, as rows cut.
std::optional<std::span<const std::size_t>> slice_rows(const data::DataFrame& table, std::span<const Slice> slices,
                                                       data::CutCache& cache, work::Meter* meter = nullptr);

// What one cut costs beyond the rows it weighs and the cells it copies,
// counted as this many rows cut: its look-ups, and its table held for its
// panel and frame and walked by every later phase and by the writer, even
// when it keeps no row (an empty cut borrows the layer's one empty table).
inline constexpr double kRowsPerCut = 100;

// The layer's table restricted by the slices, positions resolved, stated
// limits applied; none when the layer has no table. A table that nothing
// restricts or changes is borrowed, not copied; one that is cut or changed
// holds only the columns the plot reads, copied once. Charged to the
// context's meter: the cut itself, as kRowsPerCut rows cut, the rows the
// slices weigh, and every cell copied into the cut table as a cell kept.
std::optional<TableRef> cut_table(const RenderContext& context, const ir::PlotSpec& plot, const ir::Layer& layer,
                                  std::span<const Slice> slices);

// The layer's empty cut record when `cut` is its one empty cut (what
// cut_table hands every panel and frame that keeps none of its rows); none
// otherwise.
TableCuts::Empty* empty_cut_of(const RenderContext& context, const ir::Layer& layer, const data::DataFrame& cut);

// Where what the layer's steps make of `cut` is kept for every panel and
// frame that cuts the same table: the empty cut's record when `cut` is the
// layer's one empty cut, the layer's uncut record when `cut` borrows the
// layer's whole table untouched; none otherwise, or without the drawing's
// cuts.
TableCuts::Made* shared_making_of(const RenderContext& context, const ir::Layer& layer, const TableRef& cut);

// The plot's axis definitions and space, worked out once a drawing when the
// context holds the drawing's cuts, else worked out now into `own`. Code
// that asks per layer, panel or frame reads them here.
const grammar::PlotAxes& plot_axes_of(const RenderContext& context, const ir::PlotSpec& plot, grammar::PlotAxes& own);

// Whether resolve_positions would add or replace a column. `axes`, here and
// below: the plot's (plot_axes_of), or none to ask the plot.
bool positions_differ(const data::DataFrame& table, const ir::PlotSpec& plot, const ir::Layer& layer,
                      const grammar::PlotAxes* axes = nullptr);
// For x, y and z: a layer reading another column than the axis gets a copy
// of its column (kind, time unit and levels kept) under the axis's name.
data::DataFrame resolve_positions(data::DataFrame table, const ir::PlotSpec& plot, const ir::Layer& layer,
                                  const grammar::PlotAxes* axes = nullptr);

// The columns splitting a field layer into groups: the layer's split fields,
// without the own colour column for path and zone layers.
std::vector<std::string> field_split(const ir::Layer& layer);

// The axes as the pipeline reads them: field names on the axes, log flags and
// bases, whether the plot is drawn sideways.
struct PipelineAxes {
  std::string x_field;
  std::string y_field;
  bool x_log = false;
  bool y_log = false;
  double x_base = 10.0;
  double y_base = 10.0;
  bool sideways = false;
};

// One axis as a layer's transforms read it: its field, and whether and in
// which base it is logged.
struct AxisRead {
  std::string_view field;
  bool log = false;
  double base = 10.0;
};

// Which axis carries a layer's positions: transposed puts them along y.
struct Orientation {
  bool transposed = false;
  AxisRead position;
  AxisRead measure;
};
Orientation orientation(const PipelineAxes& axes, const ir::PlotSpec& plot, const ir::Layer& layer,
                        const data::DataFrame* table, const grammar::PlotAxes* plot_axes = nullptr);

// Whether the layer builds a field over both positions in this plot.
bool reads_field(const ir::PlotSpec& plot, const ir::Layer& layer, const grammar::PlotAxes* axes = nullptr);

}  // namespace kiv::render::plan
