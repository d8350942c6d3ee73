#pragma once
// What each axis of a plot must cover, gathered from the layers' drawn
// tables before any axis is built: the tables, the category lists of x and y
// in the order the page shares, the bar tables and the further columns that
// widen an axis (zone bounds, the feet of centred stacks). Also the tables
// of layers that draw cells and of binned slots, and the lowest cell bottom.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "ir/plot.h"
#include "render/layout.h"
#include "render/plan/axis.h"
#include "render/plan/domains.h"
#include "render/plan/layer_table.h"
#include "render/plan/plot_facts.h"
#include "work/meter.h"

namespace kiv::render::plan {

// One play frame's and one panel's tables, one per layer in layer order.
using AxisEntry = std::span<const TableRef>;

// The axis basis of one set of entries (the whole plot's, or one panel's in
// every play frame); every table is borrowed from the entries.
struct AxisBasis {
  std::vector<AxisEntry> entries;
  std::vector<const data::DataFrame*> tables;  // entry by entry, layers in order
  std::optional<std::vector<std::string>> x_categories;
  std::optional<std::vector<std::string>> y_categories;
  std::vector<const data::DataFrame*> bar_tables;
  std::vector<ColumnRef> x_columns;
  std::vector<ColumnRef> y_columns;
};

// What the basis reads besides the entries.
struct BasisInputs {
  const ir::PlotSpec* plot = nullptr;  // scope-resolved
  const AxisSettings* axes = nullptr;  // the axis facts
  const std::optional<CategoryRanks>* x_ranks = nullptr;
  const std::optional<CategoryRanks>* y_ranks = nullptr;
  const layout::Fit* fit = nullptr;
  work::Meter* meter = nullptr;  // charged for the categories' pass over the tables
};

AxisBasis axis_basis(const BasisInputs& inputs, std::vector<AxisEntry> entries);

// The tables of layer `layer` in every entry, in entry order.
std::vector<const data::DataFrame*> tables_of_layer(std::span<const AxisEntry> entries, std::size_t layer);

// The tables of layers that draw cells: partitions and flows; binned or
// density paths and zones; in the cube, binned or density bars, intervals,
// boxes and surfaces whose z is drawn.
std::vector<const data::DataFrame*> cell_tables(const ir::PlotSpec& plot, std::span<const AxisEntry> entries,
                                                bool cube);

// The tables of the layers whose bins are slots along `axis` (the flags'
// `bin_slots`): their bins reach half a bin past the first and last centre.
std::vector<const data::DataFrame*> bin_slot_tables(std::span<const AxisEntry> entries, const SlotFlags& flags,
                                                    ir::Channel axis);

// The tables whose positions on `axis` are slots when that axis carries
// binned slots: every bar layer's, and those of the other layers whose bins
// are slots along it.
std::vector<const data::DataFrame*> slot_tables(const ir::PlotSpec& plot, std::span<const AxisEntry> entries,
                                                const SlotFlags& flags, ir::Channel axis);

// The smallest finite "cell_lower" value over the tables, below `start`.
double lowest_cell_bottom(std::span<const data::DataFrame* const> tables, double start);

// The plot's own categories in the order a page shares: first the shared
// items the plot holds, in shared order; then its own others in own order.
// An absent list on either side leaves `own` as it is.
std::optional<std::vector<std::string>> merge_categories(std::optional<std::vector<std::string>> own,
                                                         const std::optional<std::vector<std::string>>& shared);

}  // namespace kiv::render::plan
