#include "render/plan/settled.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include <fmt/format.h>

#include "grammar/scopes.h"
#include "render/legend.h"
#include "render/plan/grid.h"
#include "render/plan/map_frame.h"
#include "render/ticks.h"
#include "values/limits.h"
#include "values/num.h"

namespace kiv::render::plan {

namespace settled {
namespace {

PanelKind panel_kind_of(const ir::PlotSpec& plot, const PlotFacts& facts) {
  if (plot.coord.kind() == ir::CoordKind::Globe) return PanelKind::Globe;
  if (facts.three_d()) return PanelKind::Cube;
  if (plot.coord.kind() == ir::CoordKind::Polar) return PanelKind::Polar;
  return PanelKind::Plane;
}

// A drawing whose sizes no number holds is refused before anything is laid
// out: its coordinates would be infinite or not a number.
std::optional<findings::Diagnostic> unsized_drawing(const CellSettings& r, const ir::ThemeSpec& theme) {
  const auto drawable_font = [](double f) {
    return std::isfinite(f) && std::abs(f) <= limits::kLargestFontSize * 1.44;
  };
  const bool fonts = drawable_font(r.tick_font_size) && drawable_font(r.label_font_size) &&
                     drawable_font(r.title_font_size) && std::abs(r.tick_font_size) <= limits::kLargestFontSize;
  if (fonts && std::isfinite(r.width) && std::isfinite(r.height)) return std::nullopt;
  if (!fonts && theme.font_size)
    return findings::Diagnostic{
        fmt::format("kiv: `theme(font_size = {})` is too large to draw — the axis names are 1.2 times the font size "
                    "and the title 1.44 times it, and the lengths laid out from them hold no number at that size. Give "
                    "the size of a tick label in pixels, as in `theme(font_size = 11)`.",
                    num::shortest(*theme.font_size)),
        findings::DiagnosticLevel::Error};
  return findings::Diagnostic{
      "kiv: this plot's size is too large to draw — its width, height or font sizes hold no number. Give "
      "`theme(width = , height = , font_size = )` in pixels.",
      findings::DiagnosticLevel::Error};
}

}  // namespace
}  // namespace settled

void settle(Settled& out, const CellSettings& r, const ir::PlotSpec& spec, const data::Tables& tables) {
  settle_data(out, r, spec, tables);
  settle_layout(out, r);
}

void settle_data(Settled& out, const CellSettings& r, const ir::PlotSpec& spec, const data::Tables& tables) {
  findings::Diagnostics& diagnostics = out.diagnostics;
  diagnostics.clear();
  out.colours_built = false;

  // 1. Plot facts: the scope-resolved copy and what is derived from it once.
  ir::PlotSpec& plot = out.plot;
  plot = grammar::resolve_scopes(spec);
  legend::neutral_beside_a_color_guide(plot);
  data::CutCache sorted = std::move(out.cuts.buckets);
  out.cuts = TableCuts{};
  out.cuts.buckets = std::move(sorted);
  out.context = RenderContext{
      .spec = &plot, .frames = &tables, .meter = r.meter ? r.meter : &out.unmetered, .cuts = &out.cuts};
  const RenderContext& context = out.context;
  out.theme = plot.theme.resolved();
  const ir::ThemeSpec& theme = out.theme;
  if (auto refusal = settled::unsized_drawing(r, theme)) {
    out.unsized = *refusal;
    diagnostics.push_back(std::move(*refusal));
    out.data_findings = diagnostics.size();
    return;
  }
  out.plot_facts = plot_facts(plot, context);
  const PlotFacts& facts = out.plot_facts;
  out.kind = settled::panel_kind_of(plot, facts);

  // 2. Per-layer data: panels, play levels, shared statistics, drawn tables.
  DataInputs& data_inputs = out.data_inputs;
  data_inputs.context = &context;
  data_inputs.plot = &plot;
  data_inputs.axes = {.x_field = facts.x_field,
                      .y_field = facts.y_field,
                      .x_log = facts.x_log,
                      .y_log = facts.y_log,
                      .x_base = facts.x_base,
                      .y_base = facts.y_base,
                      .sideways = facts.sideways};
  data_inputs.x_shared_limits = r.fit.x_domain_stated;
  data_inputs.y_shared_limits = r.fit.y_domain_stated;
  LayerData& data = out.data;
  build_layer_data(data, data_inputs);

  // 3. Stated domains, categories and slots. A map plot is drawn in the
  // plane of its projection, its places in columns of their own beside the
  // degrees; limits in degrees do not apply there once the map has a frame.
  const ir::CoordKind coord = plot.coord.kind();
  MapFrames& map_frames = out.map_frames;
  if (coord == ir::CoordKind::Map)
    map_frames = project_drawn_tables(data, map_preserve(plot), facts.x_field, facts.y_field, context.meter);
  const std::optional<MapFrame>& map_frame = map_frames.whole;
  out.facts = settle_domains(data, data_inputs, r.fit, !map_frame, diagnostics);
  out.data_findings = diagnostics.size();
}

void settle_layout(Settled& out, const CellSettings& r) {
  findings::Diagnostics& diagnostics = out.diagnostics;
  diagnostics.erase(diagnostics.begin() + static_cast<std::ptrdiff_t>(std::min(diagnostics.size(), out.data_findings)),
                    diagnostics.end());
  if (out.unsized) return;
  const ir::PlotSpec& plot = out.plot;
  const RenderContext& context = out.context;
  const ir::ThemeSpec& theme = out.theme;
  const PlotFacts& facts = out.plot_facts;
  const PanelKind kind = out.kind;
  const DataInputs& data_inputs = out.data_inputs;
  const LayerData& data = out.data;
  const ir::CoordKind coord = plot.coord.kind();
  const MapFrames& map_frames = out.map_frames;
  const std::optional<MapFrame>& map_frame = map_frames.whole;
  const DomainFacts& domain = out.facts;

  // 4. Axis assembly.
  AxisWorld world;
  world.plot = &plot;
  world.tables = context.frames;
  world.context = &context;
  world.fit = &r.fit;
  world.settings = axis_settings(facts, domain);
  world.settings.map_framed = map_frame.has_value();
  if (coord == ir::CoordKind::Map) read_projected_places(world.settings);
  out.axis_settings = world.settings;
  out.axes = settle_plot_axes(world, domain, data, map_frames, r.tick_font_size, diagnostics);
  const SettledAxes& settled = out.axes;
  const PanelAxes& whole_axes = settled.whole;
  // A map keeps the shape of its projection.
  const std::optional<double> fixed_ratio =
      map_frame ? map_ratio(whole_axes.x_range.second - whole_axes.x_range.first,
                            whole_axes.y_range.second - whole_axes.y_range.first)
                : std::nullopt;

  // 5. Colour maps, whole-plot views and legends, with the legends' room test.
  // The colour phase reads the data and the font sizes, not the fit: built
  // once, and its legends given back before each room test.
  ColorPhase& colours = out.colours;
  if (!out.colours_built) {
    out.colour_findings.clear();
    build_colors(colours, data_inputs, data, domain.stated, r.tick_font_size, r.label_font_size,
                 out.colour_findings);
    out.built_boxes = colours.boxes;
    out.built_legend_width = colours.legend_width;
    out.colours_built = true;
  } else {
    colours.boxes = out.built_boxes;
    colours.legend_width = out.built_legend_width;
  }
  diagnostics.insert(diagnostics.end(), out.colour_findings.begin(), out.colour_findings.end());
  const bool axes_plot = kind == PanelKind::Plane && coord != ir::CoordKind::Nest && coord != ir::CoordKind::Network;
  if (!colours.boxes.empty()) {
    // The trial grid: the lists and titles the panel grid will leave room for.
    static const ticks::TickSpec kNoTicks{};
    const bool x_shown = axes_plot && r.fit.show_x_axis;
    const bool y_shown = axes_plot && r.fit.show_y_axis;
    const bool x_titled = kind == PanelKind::Polar ? !settled.x_title.empty() : x_shown && !settled.x_title.empty();
    const bool y_titled = kind == PanelKind::Polar ? !settled.y_title.empty() : y_shown && !settled.y_title.empty();
    const GridFor trial_setup = grid_setup(r, plot, x_titled, y_titled, fixed_ratio, data.col_levels,
                                           data.row_levels, settled.room_x, settled.room_y);
    legend_room(colours, trial_setup, x_shown ? settled.x_ticks : kNoTicks, y_shown ? settled.y_ticks : kNoTicks,
                theme.tick_angle, r.width, diagnostics);
  }

  // 6. Panel grid and tick-label fitting.
  out.fitted = fit_labels(label_fit_input(r, plot, out.axis_settings, settled, data, colours.wholes,
                                          colours.legend_width, fixed_ratio),
                          diagnostics);
}

}  // namespace kiv::render::plan
