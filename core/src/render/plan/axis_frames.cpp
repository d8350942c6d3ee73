/*
 * Chooses which drawn tables and columns the axis steps read. axis_basis flattens the entries into
 * one table list, settles the categories of x and y, and collects the extra columns that belong to
 * each axis; the other functions pick tables by the role of their layer, such as cells, bars or
 * bin slots. Selection by layer goes through tables_of_layer, which relies on an entry holding its
 * tables in layer order. Tables are handed around as plain pointers, so the frames must outlive
 * the results.
 */
#include "render/plan/axis_frames.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "grammar/rules.h"
#include "transform/cells.h"
#include "transform/stack.h"

namespace kiv::render::plan {

namespace axis_frames {
namespace {

// Both columns are added for every table, so the two ends of a bound both reach the axis.
void add_pairs(std::vector<ColumnRef>& out, std::span<const data::DataFrame* const> tables, std::string_view a,
               std::string_view b) {
  for (const data::DataFrame* t : tables) {
    out.push_back({t, a});
    out.push_back({t, b});
  }
}

}  // namespace
}  // namespace axis_frames

// An entry with too few tables for this layer is skipped. The result can thus be shorter than
// entries, and its positions need not match theirs.
std::vector<const data::DataFrame*> tables_of_layer(std::span<const AxisEntry> entries, std::size_t layer) {
  std::vector<const data::DataFrame*> out;
  out.reserve(entries.size());
  for (const AxisEntry& e : entries)
    if (layer < e.size()) out.push_back(&e[layer].get());
  return out;
}

AxisBasis axis_basis(const BasisInputs& inputs, std::vector<AxisEntry> entries) {
  const ir::PlotSpec& plot = *inputs.plot;
  AxisBasis b;
  // The entries move into the basis first; everything below reads b.entries, since the parameter
  // is spent.
  b.entries = std::move(entries);
  std::size_t n = 0;
  for (const AxisEntry& e : b.entries) n += e.size();
  b.tables.reserve(n);
  for (const AxisEntry& e : b.entries)
    for (const TableRef& t : e) b.tables.push_back(&t.get());

  // Named objects rather than temporaries keep the conditionals below as references; with a
  // temporary in one branch, the shared lists would be copied.
  static const std::optional<CategoryRanks> kNoRanks;
  static const std::optional<std::vector<std::string>> kNoShared;
  const auto& shared_x = inputs.fit ? inputs.fit->x_categories : kNoShared;
  const auto& shared_y = inputs.fit ? inputs.fit->y_categories : kNoShared;
  b.x_categories = merge_categories(
      detect_categories(b.tables, plot, inputs.axes->x_field, false, inputs.x_ranks ? *inputs.x_ranks : kNoRanks,
                        inputs.meter),
      shared_x);
  b.y_categories = merge_categories(
      detect_categories(b.tables, plot, inputs.axes->y_field, true, inputs.y_ranks ? *inputs.y_ranks : kNoRanks,
                        inputs.meter),
      shared_y);

  for (std::size_t i = 0; i < plot.layers.size(); ++i)
    if (plot.layers[i].mark == ir::Mark::Bar) {
      // Collected layer by layer, whereas b.tables runs entry by entry, so the two orders differ.
      const auto t = tables_of_layer(b.entries, i);
      b.bar_tables.insert(b.bar_tables.end(), t.begin(), t.end());
    }

  // Zone bounds: on a plot with categories on y only, the measure runs
  // along x.
  const bool measure_on_x = !b.x_categories && b.y_categories;
  for (std::size_t i = 0; i < plot.layers.size(); ++i) {
    const ir::Layer& layer = plot.layers[i];
    if (layer.mark != ir::Mark::Zone || !layer.bounds) continue;
    const ir::BoundsSpec& bounds = *layer.bounds;
    const auto tables = tables_of_layer(b.entries, i);
    // Lower and upper go to the measure axis, start and end to the other one. With categories on y
    // only, lower and upper land in x_columns. A pair with one side missing adds nothing.
    if (bounds.lower && bounds.upper)
      axis_frames::add_pairs(measure_on_x ? b.x_columns : b.y_columns, tables, *bounds.lower, *bounds.upper);
    if (bounds.start && bounds.end)
      axis_frames::add_pairs(measure_on_x ? b.y_columns : b.x_columns, tables, *bounds.start, *bounds.end);
  }

  // The feet of centred stacks lie along the measure axis.
  for (std::size_t i = 0; i < plot.layers.size(); ++i) {
    // Here the measure axis is taken from the sideways flag, not from the categories as for the
    // zones above.
    if (!transform::stacks_off_zero(plot.layers[i])) continue;
    for (const data::DataFrame* t : tables_of_layer(b.entries, i))
      (inputs.axes->sideways ? b.x_columns : b.y_columns).push_back({t, transform::kStackBase});
  }
  return b;
}

std::vector<const data::DataFrame*> cell_tables(const ir::PlotSpec& plot, std::span<const AxisEntry> entries,
                                                bool cube) {
  std::vector<const data::DataFrame*> out;
  for (std::size_t i = 0; i < plot.layers.size(); ++i) {
    const ir::Layer& layer = plot.layers[i];
    bool cells = ir::has_transform(layer, ir::Transform::Partition) || ir::has_transform(layer, ir::Transform::Flow);
    // Partition and flow layers count as cells whatever their mark. Binned and density layers
    // depend on it: paths and zones always qualify, and four more marks do so in a cube if their
    // rule for z has a renders entry.
    if (!cells && (ir::has_transform(layer, ir::Transform::Bin) || ir::has_transform(layer, ir::Transform::Density))) {
      const ir::Mark m = layer.mark;
      if (m == ir::Mark::Path || m == ir::Mark::Zone) {
        cells = true;
      } else if (cube && (m == ir::Mark::Bar || m == ir::Mark::Interval || m == ir::Mark::Box ||
                          m == ir::Mark::Surface)) {
        cells = grammar::rule_for(m, ir::Channel::Z).renders.has_value();
      }
    }
    if (!cells) continue;
    const auto t = tables_of_layer(entries, i);
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

std::vector<const data::DataFrame*> bin_slot_tables(std::span<const AxisEntry> entries, const SlotFlags& flags,
                                                    ir::Channel axis) {
  std::vector<const data::DataFrame*> out;
  for (std::size_t i = 0; i < flags.bin_slots.size(); ++i) {
    // The flags are indexed by layer, so the same index picks the layer's tables from the entries.
    if (flags.bin_slots[i] != axis) continue;
    const auto t = tables_of_layer(entries, i);
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

std::vector<const data::DataFrame*> slot_tables(const ir::PlotSpec& plot, std::span<const AxisEntry> entries,
                                                const SlotFlags& flags, ir::Channel axis) {
  std::vector<const data::DataFrame*> out;
  for (std::size_t i = 0; i < plot.layers.size(); ++i) {
    // The flags may cover fewer layers than the plot has, so the index is checked before it is
    // read. Bars are taken for either axis, other layers only for the axis they are binned on, and
    // a binned bar is still added once.
    const bool binned_here = i < flags.bin_slots.size() && flags.bin_slots[i] == axis;
    if (plot.layers[i].mark != ir::Mark::Bar && !binned_here) continue;
    const auto t = tables_of_layer(entries, i);
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

double lowest_cell_bottom(std::span<const data::DataFrame* const> tables, double start) {
  // Only finite values below the start can replace it, so the result equals start when nothing
  // qualifies. Starting from infinity lets the caller tell that case apart.
  double m = start;
  for (const data::DataFrame* t : tables) {
    if (!t) continue;
    if (const auto* col = t->float_col(transform::kCellColumnsY.start))
      for (double v : *col)
        if (std::isfinite(v) && v < m) m = v;
  }
  return m;
}

std::optional<std::vector<std::string>> merge_categories(std::optional<std::vector<std::string>> own,
                                                         const std::optional<std::vector<std::string>>& shared) {
  // A shared list alone never makes an axis categorical, and without one the axis keeps its own
  // order.
  if (!own || !shared) return own;
  // The shared order comes first, limited to names this axis has, and the rest follow in their own
  // order: own (b, a, d) with shared (a, c, b) gives (a, b, d).
  const std::unordered_set<std::string_view> mine(own->begin(), own->end());
  std::vector<std::string> out;
  out.reserve(own->size());
  std::unordered_set<std::string_view> taken;
  for (const std::string& s : *shared)
    if (mine.count(s)) {
      out.push_back(s);
      taken.insert(s);
    }
  // The strings are moved out of own here, which spoils the views held in mine, so mine must not
  // be consulted from this point. The views in taken point into shared, which stays intact.
  for (std::string& s : *own)
    if (!taken.count(s)) out.push_back(std::move(s));
  return out;
}

}  // namespace kiv::render::plan
