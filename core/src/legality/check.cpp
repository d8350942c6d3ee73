#include "legality/check.h"

#include "legality/binding_checks.h"
#include "legality/ceilings.h"
#include "legality/composition.h"
#include "legality/earth_checks.h"
#include "legality/facet_checks.h"
#include "legality/frame_checks.h"
#include "legality/hierarchy_checks.h"
#include "legality/scopes.h"
#include "legality/space_checks.h"

namespace kiv::legality {

namespace {

// One layer's turn: its findings follow the plot-level ones and precede
// those of the next layer.
void check_layer(const ir::PlotSpec& plot, std::size_t index, const data::Tables& tables, Diagnostics& out) {
  const std::size_t start = out.size();
  const ir::Layer& layer = plot.layers[index];
  LayerTurn turn{plot, layer, index, nullptr, tables};

  check_shared_axis(turn, out);
  turn.table = layer_table(plot, layer, tables);

  // Transform composition, with the span-mark test at its head.
  check_span_marks(turn, out);
  check_transform_composition(turn, out);
  // Fields of path and zone layers (check_field): not built yet.
  check_partition(turn, out);
  check_flow(turn, out);
  check_layout(turn, out);
  check_cluster(turn, out);
  // Statistic parameters (tiling, surface, density, range, deviation, quantile): not built yet.

  if (turn.table) {
    // Checks that read the table's columns and rows, in this order:
    // the measure axis of bars, intervals and boxes: not built yet;
    // area split, shape and pattern cycles, borders on crosses, jitter, point dodge, bounds, zone sides and cell
    // summaries: not built yet; then the ceilings on dense cell grids and contour levels:
    check_cell_ceilings(turn, out);
    // the distribution axis (check_distribution_axis), then the rows a fit needs (check_smooth_rows): not built yet;
    // rules, stack signs and limits that cut rows: not built yet.
  }

  // Channel bindings and scales, with the channel setting checks: not built yet.
  // Required channels: not built yet.
  // Style settings: not built yet.

  if (turn.table && !blocking_since(out, start)) {
    // Groups of one row (check_one_row_groups): not built yet.
  }
}

}  // namespace

Diagnostics check(const ir::PlotSpec& written, const data::Tables& tables) {
  Diagnostics out;

  // The prelude reads the plot as written.
  if (written.layers.empty()) check_has_a_mark(written, tables, out);
  check_plot_wide_bindings(written, out);
  check_legend(written, out);

  // Everything after reads only the resolved copy.
  const ir::PlotSpec plot = resolve_scopes(written);
  check_axis_kinds(plot, tables, out);
  check_legend_columns(plot, tables, out);

  for (std::size_t i = 0; i < plot.layers.size(); ++i) check_layer(plot, i, tables, out);

  const std::size_t before_palette = out.size();
  // Palette values (check_palette_value): not built yet.
  if (out.size() == before_palette) check_palette_without_color(plot, out);

  check_facets(plot, tables, out);
  check_play(plot, tables, out);
  check_brush(plot, tables, out);
  check_cube(plot, out);
  check_polar(plot, out);
  check_order(plot, tables, out);
  check_regions(plot, tables, out);
  check_globe(plot, tables, out);
  check_map(plot, tables, out);
  check_nest(plot, tables, out);
  check_network(plot, out);
  check_theme(plot, out);

  // The gate: the late warnings only speak once nothing blocks drawing.
  if (!blocking_since(out, 0)) {
    check_joined_rows(plot, tables, out);
    check_flat_space_view(plot, out);
  }

  drop_repeated_messages(out);
  return out;
}

}  // namespace kiv::legality
