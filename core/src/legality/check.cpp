#include "legality/check.h"

#include "grammar/scopes.h"
#include "legality/area_checks.h"
#include "legality/binding_checks.h"
#include "legality/ceiling_checks.h"
#include "legality/channel_checks.h"
#include "legality/composition.h"
#include "legality/earth_checks.h"
#include "legality/facet_checks.h"
#include "legality/field_checks.h"
#include "legality/frame_checks.h"
#include "legality/hierarchy_checks.h"
#include "legality/palette_checks.h"
#include "legality/required_channels.h"
#include "legality/rule_checks.h"
#include "legality/space_checks.h"
#include "legality/stat_checks.h"
#include "legality/style_checks.h"

namespace kiv::legality {

namespace layer_pass {
namespace {

// One layer's turn: its findings follow the plot-level ones and precede
// those of the next layer.
void check_layer(const ir::PlotSpec& plot, const grammar::PlotAxes& axes, const ir::PlotSpec& written,
                 std::size_t index, const data::Tables& tables, TableAnswers& answers, findings::Diagnostics& out) {
  const std::size_t start = out.size();
  const ir::Layer& layer = plot.layers[index];
  LayerTurn turn{.plot = plot, .layer = layer, .index = index, .table = nullptr, .tables = tables,
                 .written = &written.layers[index], .answers = answers, .axes = axes};

  check_shared_axis(turn, out);
  turn.table = grammar::layer_table(plot, layer, tables);

  // Transform composition, with the span-mark test at its head.
  check_span_marks(turn, out);
  check_transform_composition(turn, out);
  check_field(turn, out);
  check_partition(turn, out);
  check_flow(turn, out);
  check_layout(turn, out);
  check_cluster(turn, out);
  check_statistic_parameters(turn, out);

  if (turn.table) {
    // Checks that read the table's columns and rows, in this order:
    check_measure_axis(turn, out);
    // area split, shape and pattern cycles, borders on crosses, jitter, point dodge, bounds, zone sides and cell
    // summaries:
    check_marks_on_rows(turn, out);
    // then the ceilings on dense cell grids and contour levels:
    check_cell_ceilings(turn, out);
    check_distribution_axis(turn, out);
    check_smooth_rows(turn, out);
    // rules, stack signs and limits that cut rows:
    check_rules_stacks_limits(turn, out);
  }

  check_channels(turn, out);
  check_required_channels(turn, out);
  check_style(turn, out);

  if (turn.table && !findings::blocking_since(out, start)) {
    check_one_row_groups(turn, out);
  }
}

}  // namespace
}  // namespace layer_pass

findings::Diagnostics check(const ir::PlotSpec& written, const data::Tables& tables) {
  TableAnswers answers;
  return check(written, tables, answers);
}

findings::Diagnostics check(const ir::PlotSpec& written, const data::Tables& tables, TableAnswers& answers) {
  findings::Diagnostics out;

  // The prelude reads the plot as written.
  if (written.layers.empty()) check_has_a_mark(written, tables, out);
  check_plot_wide_bindings(written, out);
  check_legend(written, out);

  // Everything after reads only the resolved copy.
  const ir::PlotSpec plot = grammar::resolve_scopes(written);
  check_axis_kinds(plot, tables, out);
  check_legend_columns(plot, tables, out);

  const grammar::PlotAxes axes = grammar::plot_axes(plot);
  for (std::size_t i = 0; i < plot.layers.size(); ++i)
    layer_pass::check_layer(plot, axes, written, i, tables, answers, out);

  const std::size_t before_palette = out.size();
  check_palette_value(plot, tables, out);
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
  if (!findings::blocking_since(out, 0)) {
    check_joined_rows(plot, tables, answers, out);
    check_flat_space_view(plot, out);
  }

  findings::drop_repeated_messages(out);
  return out;
}

}  // namespace kiv::legality
