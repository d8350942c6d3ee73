#include "budget.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "ceilings.h"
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

bool budget_holds(const ir::Layer& layer, ir::Transform t) {
  return std::find(layer.transforms.begin(), layer.transforms.end(), t) != layer.transforms.end();
}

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

// The bins along one axis of a binned layer over `column`, as the binning
// counts them: stated, from a stated width over the column's span, else the
// default for the rows; at most the binning's own bound.
double budget_axis_bins(const ir::Layer& layer, const std::vector<double>* column, double rows) {
  double count = std::ceil(std::log2(std::max(rows, 1.0))) + 1;
  if (layer.bin && layer.bin->bins) {
    count = static_cast<double>(std::max<std::uint64_t>(*layer.bin->bins, 1));
  } else if (layer.bin && layer.bin->width && *layer.bin->width > 0 && column) {
    double lo = INFINITY, hi = -INFINITY;
    for (double v : *column)
      if (std::isfinite(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    if (hi >= lo) count = std::ceil((hi - lo) / *layer.bin->width);
  }
  return std::clamp(count, 2.0, static_cast<double>(transform::kMaxBins));
}

const std::vector<double>* budget_column(const data::DataFrame& t, const ir::Layer& layer, ir::Channel channel) {
  const auto found = layer.encodings.find(channel);
  return found == layer.encodings.end() ? nullptr : t.float_col(found->second.field);
}

void budget_plot(const ir::PlotSpec& spec, const data::Tables& tables, double repeats, Work& work) {
  const ir::PlotSpec plot = legality::resolve_scopes(spec);
  const double frames = static_cast<double>(std::max<std::size_t>(render::svg::play_levels(plot, tables).size(), 1));
  const double panels = static_cast<double>(render::svg::facet_panel_count(plot, tables));
  const std::vector<render::svg::DrawStep> steps =
      render::svg::draw_steps(plot.layers, static_cast<std::size_t>(frames), 1, true);
  for (std::size_t i = 0; i < plot.layers.size(); ++i) {
    const ir::Layer& layer = plot.layers[i];
    const data::DataFrame* t = legality::layer_table(plot, layer, tables);
    if (!t) continue;
    const double rows = static_cast<double>(t->nrows);
    const double entries = frames * panels;
    if (entries > 1) work.row_visits += repeats * rows * entries;
    // The steps that draw the layer: a played layer's rows are shared among
    // its frames; a still one is drawn in each step that holds it.
    double drawn = 0;
    for (const auto& step : steps) drawn += step.first <= i && i < step.end ? 1 : 0;
    const bool played = layer.encodings.count(ir::Channel::Play) > 0;
    double marks = rows * panels * (played ? 1 : std::max(drawn, 1.0));
    double shown = marks;
    if (budget_holds(layer, ir::Transform::Bin)) {
      double bins = budget_axis_bins(layer, budget_column(*t, layer, ir::Channel::X), rows);
      if (layer.mark == ir::Mark::Zone) bins *= budget_axis_bins(layer, budget_column(*t, layer, ir::Channel::Y), rows);
      marks = bins * entries;
      // Only bins that hold rows are drawn.
      shown = std::min(bins, rows) * entries;
    }
    if (budget_holds(layer, ir::Transform::Layout) && layer.layout) {
      const data::Texts* from = t->str_col(layer.layout->from);
      const data::Texts* to = t->str_col(layer.layout->to);
      if (from && to) {
        const double nodes = static_cast<double>(legality::layout_node_count(*from, *to, t->nrows));
        work.layout_pairs += repeats * nodes * nodes;
      }
    }
    work.marks += repeats * marks;
    work.bytes += repeats * shown * budget_mark_bytes(layer.mark);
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
  for (const ir::PlotSpec& plot : figure.plots()) budget_plot(plot, tables, repeats, work);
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
