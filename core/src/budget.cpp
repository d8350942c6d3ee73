#include "budget.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "ceilings.h"
#include "data/text_index.h"
#include "legality/groups.h"
#include "legality/hierarchy_checks.h"
#include "legality/scopes.h"
#include "legality/tables.h"
#include "num.h"
#include "render/svg/mark_loop.h"
#include "render/svg/phases.h"
#include "render/svg/renderer.h"
#include "render/svg/salt.h"
#include "transform/bins.h"

namespace kiv::plot {

namespace {

// A typical size in the document of one mark of each kind, in bytes: a point
// is one circle element; a box five elements; a line or an area one point of
// a path.
double budget_mark_bytes(ir::Mark mark) {
  switch (mark) {
    case ir::Mark::Point: return 85;
    case ir::Mark::Line:
    case ir::Mark::Area:
    case ir::Mark::Step:
    case ir::Mark::Ribbon: return 20;
    case ir::Mark::Box: return 750;
    case ir::Mark::Text: return 160;
    default: return 120;
  }
}

// The same for a layer's marks: a flow's ribbon draws each band at a stage
// as a stretch of curved outline, not a point of a path.
double budget_layer_bytes(const ir::Layer& layer) {
  if (layer.mark == ir::Mark::Ribbon && ir::has_transform(layer, ir::Transform::Flow)) return 170;
  return budget_mark_bytes(layer.mark);
}

// The bins along one axis of a binned layer over `column`, by the one bin
// rule the binning follows (log axes bin log positions), at least 2 and at
// most the binning's own bound.
double budget_axis_bins(const ir::PlotSpec& plot, const ir::Layer& layer, const std::vector<double>* column,
                        ir::Channel axis, double rows) {
  double count = std::ceil(std::log2(std::max(rows, 1.0))) + 1;
  if (column) {
    const auto plan = transform::plan_bins(*column, layer.bin, transform::bin_scale_of(plot.axis_def(axis), true));
    if (plan) count = plan->count;
  } else if (layer.bin && layer.bin->bins) {
    count = static_cast<double>(std::max<std::uint64_t>(*layer.bin->bins, 1));
  }
  return std::clamp(count, 2.0, static_cast<double>(transform::kMaxBins));
}

// Transforms that draw one mark for each group of rows: the summaries and
// intervals, and the counts and bounds.
bool budget_summarises(const ir::Layer& layer) {
  static constexpr ir::TransformSet kCounts{
      legality::transform_mask({ir::Transform::Count, ir::Transform::Proportion, ir::Transform::Bounds})};
  return legality::holds_any(legality::transform_set(layer.transforms),
                             legality::kSummaries | legality::kIntervals | kCounts);
}

// Transforms that draw a curve or contours of their own size from the rows.
bool budget_condenses(const ir::Layer& layer) {
  static constexpr ir::TransformSet kCurves{
      legality::transform_mask({ir::Transform::Density, ir::Transform::Smooth, ir::Transform::SmoothBand})};
  return legality::holds_any(legality::transform_set(layer.transforms), kCurves);
}

// The distinct texts of a column, told apart by their 64-bit hashes alone:
// an estimate needs no more, and a column of millions of distinct texts is
// counted in a fraction of the time and memory an index of the texts takes.
double budget_count_texts(const data::Texts& column) {
  std::vector<std::uint64_t> slots(64, 0);  // 0: empty; a hash of 0 is kept as 1
  std::size_t count = 0;
  for (const std::string_view text : column) {
    const std::uint64_t h = std::max<std::uint64_t>(data::text_hash(text), 1);
    std::size_t mask = slots.size() - 1;
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (slots[i] != 0 && slots[i] != h) i = (i + 1) & mask;
    if (slots[i] == h) continue;
    slots[i] = h;
    if (++count * 2 <= slots.size()) continue;
    std::vector<std::uint64_t> wider(slots.size() * 2, 0);
    mask = wider.size() - 1;
    for (const std::uint64_t s : slots) {
      if (s == 0) continue;
      std::size_t j = static_cast<std::size_t>(s) & mask;
      while (wider[j] != 0) j = (j + 1) & mask;
      wider[j] = s;
    }
    slots = std::move(wider);
  }
  return static_cast<double>(count);
}

// The distinct texts of a table's column, counted once for each table and
// column however many layers group by it.
using BudgetDistinct = std::map<std::pair<const data::DataFrame*, std::string>, double>;

double budget_distinct(BudgetDistinct& seen, const data::DataFrame& t, const data::Texts& column,
                       const std::string& field) {
  const auto [at, fresh] = seen.try_emplace({&t, field}, 0.0);
  if (fresh) at->second = budget_count_texts(column);
  return at->second;
}

// The groups a summarising layer draws: at most its rows, and at most the
// distinct texts of each text column it binds, multiplied together.
double budget_groups(BudgetDistinct& seen, const data::DataFrame& t, const ir::Layer& layer, double rows) {
  double groups = 1;
  for (const auto& [channel, def] : layer.encodings)
    if (const data::Texts* texts = t.str_col(def.field)) {
      groups *= budget_distinct(seen, t, *texts, def.field);
      if (groups >= rows) return rows;
    }
  return std::min(groups, rows);
}

// The distinct texts of a flow's stage or a partition's level column; a
// column that holds no texts draws as one empty category.
double budget_level_texts(BudgetDistinct& seen, const data::DataFrame& t, const std::string& field) {
  const data::Texts* texts = t.str_col(field);
  return texts ? std::max(budget_distinct(seen, t, *texts, field), 1.0) : 1.0;
}

// The rows a flow or a partition makes from `rows` rows, before any is
// drawn: a flow's ribbon draws each distinct path of categories once at
// every stage (at most the rows, and at most the product of the stages'
// categories), its other marks each node (a stage's categories); a
// partition draws each node of its tree, a depth's nodes at most the rows
// and at most the product of the categories of the levels down to it. A
// table shared among `parts` panels and frames makes its paths and nodes
// in each (the same path may run in all of them), still at most the rows.
// Only the columns that can still narrow the count are read.
double budget_hierarchy_rows(BudgetDistinct& seen, const data::DataFrame& t, const ir::Layer& layer, double rows,
                             double parts) {
  if (ir::has_transform(layer, ir::Transform::Flow) && layer.flow) {
    const auto& stages = layer.flow->stages;
    const double count = static_cast<double>(stages.size());
    if (layer.mark == ir::Mark::Ribbon) {
      double paths = parts;
      for (const std::string& stage : stages) {
        if (paths >= rows) break;
        paths *= budget_level_texts(seen, t, stage);
      }
      return std::min(paths, rows) * count;
    }
    double nodes = 0;
    for (const std::string& stage : stages) nodes += std::min(budget_level_texts(seen, t, stage) * parts, rows);
    return nodes;
  }
  if (ir::has_transform(layer, ir::Transform::Partition) && layer.partition) {
    double nodes = 0;
    double branches = parts;
    for (const std::string& level : layer.partition->levels) {
      if (branches < rows) branches *= budget_level_texts(seen, t, level);
      nodes += std::min(branches, rows);
    }
    return nodes;
  }
  return rows;
}

const std::vector<double>* budget_column(const data::DataFrame& t, const ir::Layer& layer, ir::Channel channel) {
  const ir::ChannelDef* def = ir::own_binding(layer, channel);
  return def ? t.float_col(def->field) : nullptr;
}

void budget_plot(const ir::PlotSpec& spec, const data::Tables& tables, double repeats, BudgetDistinct& seen,
                 Work& work) {
  const ir::PlotSpec plot = legality::resolve_scopes(spec);
  const double frames = static_cast<double>(std::max<std::size_t>(render::svg::play_levels(plot, tables).size(), 1));
  const double panels = static_cast<double>(render::svg::facet_panel_count(plot, tables));
  // Each facet panel's axes, grid and strips, and each play frame's groups
  // (its marks' and its label's) with their timing, in every panel.
  if (panels > 1) work.bytes += repeats * panels * kBudgetPanelBytes;
  if (frames > 1) work.bytes += repeats * panels * frames * kBudgetFrameBytes;
  // The steps that draw each layer, counted in one pass over the steps (one
  // a frame): each step adds one over its run of layers.
  const std::vector<render::svg::DrawStep> steps =
      render::svg::draw_steps(plot.layers, static_cast<std::size_t>(frames), 1, true);
  std::vector<double> step_starts(plot.layers.size() + 1, 0.0);
  for (const auto& step : steps) {
    if (step.first >= step.end) continue;
    step_starts[std::min(step.first, plot.layers.size())] += 1;
    step_starts[std::min(step.end, plot.layers.size())] -= 1;
  }
  double drawn = 0;
  for (std::size_t i = 0; i < plot.layers.size(); ++i) {
    drawn += step_starts[i];
    const ir::Layer& layer = plot.layers[i];
    const data::DataFrame* t = legality::layer_table(plot, layer, tables);
    if (!t) continue;
    const double rows = static_cast<double>(t->nrows);
    const double entries = frames * panels;
    if (entries > 1) work.row_visits += repeats * rows * entries;
    // A played layer's rows are shared among its frames; a still one is
    // drawn in each step that holds it.
    const bool played = layer.encodings.count(ir::Channel::Play) > 0;
    // A table that holds a facet column is shared among the panels; one
    // that holds none is drawn whole in each.
    const bool faceted = plot.facet && ((plot.facet->col && t->column(*plot.facet->col)) ||
                                        (plot.facet->row && t->column(*plot.facet->row)));
    const bool hierarchy =
        ir::has_transform(layer, ir::Transform::Flow) || ir::has_transform(layer, ir::Transform::Partition);
    const double parts = (faceted ? panels : 1) * (played ? frames : 1);
    double marks = (hierarchy ? budget_hierarchy_rows(seen, *t, layer, rows, parts) : rows) *
                   (faceted ? 1 : panels) * (played ? 1 : std::max(drawn, 1.0));
    double shown = marks;
    // A flow's band at a stage or a partition's node is laid out, carried
    // and drawn at several times a point's cost. A summary or a curve reads
    // every row but draws far fewer marks: its rows weigh a share of a drawn
    // mark, its groups a whole one.
    if (hierarchy) {
      marks *= kBudgetNodeMarks;
    } else if (budget_condenses(layer)) {
      marks *= kBudgetReadRowShare;
      shown = 0;
    } else if (budget_summarises(layer) && !ir::has_transform(layer, ir::Transform::Bin)) {
      shown = std::min(budget_groups(seen, *t, layer, rows) * entries, marks);
      marks = marks * kBudgetReadRowShare + shown;
    }
    if (ir::has_transform(layer, ir::Transform::Bin)) {
      double bins = budget_axis_bins(plot, layer, budget_column(*t, layer, ir::Channel::X), ir::Channel::X, rows);
      if (layer.mark == ir::Mark::Zone)
        bins *= budget_axis_bins(plot, layer, budget_column(*t, layer, ir::Channel::Y), ir::Channel::Y, rows);
      marks = bins * entries * kBudgetBinShare;
      // Only bins that hold rows are drawn.
      shown = std::min(bins, rows) * entries;
    }
    if (ir::has_transform(layer, ir::Transform::Layout) && layer.layout) {
      const data::Texts* from = t->str_col(layer.layout->from);
      const data::Texts* to = t->str_col(layer.layout->to);
      if (from && to) {
        const double nodes = static_cast<double>(legality::layout_node_count(*from, *to, t->nrows));
        work.layout_pairs += repeats * nodes * nodes;
      }
    }
    work.marks += repeats * marks;
    work.bytes += repeats * shown * budget_layer_bytes(layer);
  }
}

// The most a request of `request_bytes` may ask for of a size budgeted at
// `floor` plus `per_byte` for each of its bytes.
double budget_allowed(double floor, double per_byte, std::size_t request_bytes) {
  return std::max(floor, per_byte * static_cast<double>(request_bytes));
}

std::string budget_count(double v) { return num::shortest(std::round(v)); }

}  // namespace

Work estimate_work(const ir::Figure& figure, const data::Tables& tables) {
  Work work;
  // A page measures every cell, then draws it again.
  const double repeats = figure.page() ? 2 : 1;
  BudgetDistinct seen;
  for (const ir::PlotSpec& plot : figure.plots()) budget_plot(plot, tables, repeats, seen, work);
  return work;
}

std::optional<std::string> past_budget(const Work& work, std::size_t request_bytes) {
  const double marks = budget_allowed(kBudgetMarks, kBudgetMarksPerByte, request_bytes);
  if (work.marks > marks)
    return fmt::format("kiv: this figure draws about {} marks over all its layers, cells and frames, past the most "
                       "for this request, {}; draw fewer layers, cells or rows.",
                       budget_count(work.marks), budget_count(marks));
  if (work.layout_pairs > kBudgetLayoutPairs)
    return fmt::format("kiv: the network layouts of this figure weigh about {} pairs of nodes (every pair of a "
                       "layout's nodes, in every cell that draws it), past the most for one request, {}; lay out "
                       "fewer or smaller networks.",
                       budget_count(work.layout_pairs), budget_count(kBudgetLayoutPairs));
  const double visits = budget_allowed(kBudgetRowVisits, kBudgetRowVisitsPerByte, request_bytes);
  if (work.row_visits > visits)
    return fmt::format("kiv: this figure reads about {} rows to cut its tables into panels and frames (each layer's "
                       "table once for each), past the most for this request, {}; play or facet fewer levels, or "
                       "draw fewer rows.",
                       budget_count(work.row_visits), budget_count(visits));
  const double bytes = budget_allowed(kBudgetDocumentBytes, kBudgetDocumentBytesPerByte, request_bytes);
  if (work.bytes > bytes)
    return fmt::format("kiv: this figure's document comes to about {} bytes, past the most for this request, {} "
                       "bytes; draw fewer marks.",
                       budget_count(work.bytes), budget_count(bytes));
  return std::nullopt;
}

std::optional<std::string> salted_past_budget(std::string_view svg, std::string_view salt,
                                              std::size_t request_bytes) {
  const double bytes = budget_allowed(kBudgetDocumentBytes, kBudgetDocumentBytesPerByte, request_bytes);
  const double salted = static_cast<double>(render::svg::salted_size(svg, salt));
  if (salted <= bytes) return std::nullopt;
  return fmt::format("kiv: the salted document comes to {} bytes (the salt is put before each of its ids), past the "
                     "most for this request, {} bytes; use a shorter salt.",
                     budget_count(salted), budget_count(bytes));
}

}  // namespace kiv::plot
