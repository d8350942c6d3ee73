#include "render/svg/renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "findings/diagnostic.h"
#include "grammar/play.h"
#include "grammar/scopes.h"
#include "grammar/tables.h"
#include "render/context.h"
#include "render/legend.h"
#include "render/palette.h"
#include "render/pattern.h"
#include "render/plan/axis_assembly.h"
#include "render/plan/axis_frames.h"
#include "render/plan/colors.h"
#include "render/plan/domains.h"
#include "render/plan/grid.h"
#include "render/plan/label_fit.h"
#include "render/plan/map_frame.h"
#include "render/plan/panel_axes.h"
#include "render/plan/phases.h"
#include "render/plan/plot_facts.h"
#include "render/plan/settled.h"
#include "render/svg/axis_lines.h"
#include "render/svg/brush_frame.h"
#include "render/svg/closing.h"
#include "render/svg/globe_marks.h"
#include "render/svg/guides.h"
#include "render/svg/mark_loop.h"
#include "render/svg/panel_context.h"
#include "render/svg/panel_head.h"
#include "render/svg/space_frame.h"
#include "render/svg/space_loop.h"
#include "render/ticks.h"
#include "values/num.h"

namespace kiv::render::svg {

namespace renderer {
namespace {

// Room for a typical drawing, so that it is built without reallocation. A
// larger document grows as it is written: reserving room from the rows of
// the request's tables saved no time and no memory on a scatter of 1,000,000
// or 10,000,000 points, and overstated the room of a drawing that reads few
// of them.
constexpr std::size_t kDocumentRoom = 65536;

// Writes into the result each axis's facts and the plot area the panels
// span (the grid's own bounds without panels).
void report_axes(Drawn& drawn, const plan::PlotFacts& facts, bool geographic, const plan::PanelAxes& whole_axes,
                 const layout::PanelGrid& grid) {
  const bool flat = facts.space == grammar::PlotSpace::Flat;
  const auto facts_of = [&](bool log, double base, const std::string& field,
                            const std::optional<std::vector<std::string>>& cats, const plan::Range& extent,
                            const plan::Range& domain) {
    AxisFacts a;
    if (log) a.log_base = base;
    if (flat) a.field = field;
    a.categories = cats;
    a.extent_low = extent.first;
    a.extent_high = extent.second;
    a.domain_low = domain.first;
    a.domain_high = domain.second;
    a.geographic = geographic;
    return a;
  };
  drawn.x = facts_of(facts.x_log, facts.x_base, facts.x_field, whole_axes.x_categories, whole_axes.x_range,
                     whole_axes.x_domain);
  drawn.y = facts_of(facts.y_log, facts.y_base, facts.y_field, whole_axes.y_categories, whole_axes.y_range,
                     whole_axes.y_domain);
  if (grid.panels.empty()) {
    drawn.plot_left = grid.left;
    drawn.plot_top = grid.top;
    drawn.plot_right = grid.right;
    drawn.plot_bottom = grid.bottom;
  } else {
    drawn.plot_left = grid.panels.front().plot.x0;
    drawn.plot_top = grid.panels.front().plot.y0;
    drawn.plot_right = grid.panels.back().plot.x1;
    drawn.plot_bottom = grid.panels.back().plot.y1;
  }
}

// What every panel of one drawing reads: the settled facts and what the
// document head worked out from them. All borrowed.
struct PanelPass {
  const SvgRenderer& renderer;
  const ir::PlotSpec& plot;  // scope-resolved
  const plan::PlotFacts& facts;
  plan::PanelKind kind;
  const ir::ThemeSpec& theme;
  const plan::LayerData& data;
  const plan::SettledAxes& settled_axes;
  const plan::AxisSettings& axes;
  const plan::LabelFit& fitted;
  const plan::ColorPhase& colours;
  std::string_view fill;
  work::DocumentMeter& written;
  const grammar::Selection& selection;
  double allowance;
  const FrameTiming& timing;
  const AxisText& axis_text;
  bool brush_frames;
  GridDirections directions;
  bool bare_polar;
  bool equal_earth;
  bool axes_plot;
  // Drawn for its findings alone: nothing that cannot report one is
  // written (backgrounds, guides, axes and most marks).
  bool findings_only;
};

// What the panels add to as they are drawn, in panel order. The meridians
// carry over to a panel without degrees of its own.
struct PanelRun {
  MarkTallies tallies;
  std::vector<GlobeTally> globe_tallies;
  std::optional<Meridians> meridians;
};

// Draws panel p: phases 8 to 11.
void draw_panel(std::string& svg, const PanelPass& pass, std::size_t p, PanelRun& run,
                std::vector<findings::Diagnostic>& diagnostics) {
  const SvgRenderer& r = pass.renderer;
  const ir::PlotSpec& plot = pass.plot;
  const plan::PlotFacts& facts = pass.facts;
  const plan::LayerData& data = pass.data;
  const plan::SettledAxes& settled = pass.settled_axes;
  const layout::PanelGrid& grid = pass.fitted.grid;
  const ir::CoordKind coord = plot.coord.kind();
  const layout::Panel& panel = grid.panels[p];
  const PlotRect rect = plot_rect(panel.plot);
  const plan::PanelAxes& axes = p < settled.panels.size() ? settled.panels[p] : settled.whole;
  const plan::MapDegrees* degrees = p < settled.panel_degrees.size() ? &settled.panel_degrees[p] : nullptr;
  const ticks::TickSpec& px = data.shared.x_free || (degrees && degrees->own_x_ticks) ? axes.x : pass.fitted.x_ticks;
  const ticks::TickSpec& py = data.shared.y_free ? axes.y : pass.fitted.y_ticks;
  if (pass.equal_earth && degrees) run.meridians = Meridians{degrees->longitudes, degrees->latitudes};

  PanelContext ctx;
  ctx.plot = &plot;
  ctx.rect = rect;
  ctx.x_range = axes.x_range;
  ctx.y_range = axes.y_range;
  ctx.z_range = axes.z_range;
  ctx.axes = &pass.axes;
  ctx.x_categories = axes.x_categories ? &*axes.x_categories : nullptr;
  ctx.y_categories = axes.y_categories ? &*axes.y_categories : nullptr;
  ctx.colors = &pass.colours.color_map;
  ctx.ramp = &pass.colours.ramp;
  ctx.ramp_channels = &pass.colours.ramp_channels;
  ctx.clip_id = clip_id(rect);
  ctx.point_radius = r.point_radius;
  ctx.renderer = &r;
  ctx.written = &pass.written;
  ctx.selection = &pass.selection;
  if (coord == ir::CoordKind::Nest)
    ctx.nest = NestRect{.x = rect.x0, .y = rect.y0, .w = rect.width(), .h = rect.height()};

  // 8. The panel's background and clip path.
  const bool furniture = !pass.findings_only;
  std::optional<globe::Globe> globe;
  if (pass.kind == plan::PanelKind::Globe) {
    globe = globe_view(plot, rect, pass.allowance);
    if (furniture) write_globe_panel(svg, *globe, pass.allowance, ctx.clip_id, pass.fill, pass.theme);
    ctx.globe = &*globe;
  } else if (pass.kind == plan::PanelKind::Polar) {
    const auto* view = std::get_if<ir::PolarView>(&plot.coord.value);
    ctx.polar = polar_frame(rect, view ? view->start : 0.0, r.tick_font_size, facts.polar_without_x,
                            axes.x_categories ? axes.x_categories->size() : 0);
    if (furniture) {
      write_polar_disk(svg, *ctx.polar, ctx.clip_id, pass.fill);
      write_polar_guides(svg, *ctx.polar, pass.bare_polar, px, axes.x_range, py, axes.y_range, axes.baseline,
                         pass.theme);
    }
  } else if (furniture) {
    write_plane_panel(svg, rect, ctx.clip_id, pass.fill);
  }

  // 9. Brush metadata.
  if (pass.brush_frames && furniture) {
    BrushPanel bp{.rect = rect,
                  .x_range = axes.x_range,
                  .y_range = axes.y_range,
                  .x_categories = ctx.x_categories,
                  .y_categories = ctx.y_categories,
                  .col_level = data.panels[p].col,
                  .row_level = data.panels[p].row};
    write_brush_frame(svg, plot, facts, bp,
                      {.play = data.play ? &*data.play : nullptr,
                       .levels = data.levels,
                       .frame_count = data.frame_count,
                       .frame_hold = data.frame_hold,
                       .weights = data.frame_weights});
  }

  // 10. Guides and marks.
  PanelTables panel_tables;
  panel_tables.frames.reserve(data.frame_count);
  for (std::size_t f = 0; f < data.frame_count; ++f) panel_tables.frames.push_back(&data.entry(f, p));
  panel_tables.wholes = pass.colours.wholes;
  switch (pass.kind) {
    case plan::PanelKind::Globe:
      globe_panel_marks(svg, p, plot, panel_tables, ctx, pass.timing, run.tallies, run.globe_tallies, diagnostics);
      break;
    case plan::PanelKind::Cube: {
      CubeLabels cube;
      cube.plot = &plot;
      cube.rect = rect;
      cube.axes = {CubeAxis{.ticks = &px,
                            .range = axes.x_range,
                            .title = settled.x_title,
                            .categories = axes.x_categories.has_value()},
                   CubeAxis{.ticks = &py,
                            .range = axes.y_range,
                            .title = settled.y_title,
                            .categories = axes.y_categories.has_value()},
                   CubeAxis{.ticks = &axes.z, .range = axes.z_range, .title = settled.z_title, .categories = false}};
      cube.turn = facts.view_turn;
      cube.tilt = facts.view_tilt;
      cube.halo = pass.theme.background.value_or(std::string(ir::kPanelBackground));
      cube.tick_font_size = r.tick_font_size;
      cube.label_font_size = r.label_font_size;
      write_cube_panel(svg, plot, panel_tables, ctx, pass.timing, std::move(cube), diagnostics);
      break;
    }
    case plan::PanelKind::Polar:
    case plan::PanelKind::Plane:
      if (furniture && (coord == ir::CoordKind::Flat || coord == ir::CoordKind::Space || coord == ir::CoordKind::Map))
        write_plane_grid(svg, rect, px, axes.x_range, py, axes.y_range, pass.directions,
                         run.meridians ? &*run.meridians : nullptr);
      plane_panel_marks(svg, p, plot, panel_tables, ctx, pass.timing, run.tallies, diagnostics);
      break;
  }

  // 11. The panel's frame, ticks and tick labels.
  if (!furniture) return;
  if (pass.kind == plan::PanelKind::Polar) {
    if (!facts.polar_without_x)
      write_polar_labels(svg, *ctx.polar, px, axes.x_range, py, axes.y_range, r.tick_font_size);
  } else if (pass.axes_plot) {
    write_plane_axes(svg, panel, grid, px, axes.x_range, py, axes.y_range, pass.axis_text, pass.theme);
  }
}

// The text settings of the axes, as the settings and the laid-out grid set
// them.
AxisText axis_text_of(const SvgRenderer& r, const plan::LabelFit& fitted) {
  return {.tick_font = r.tick_font_size,
          .label_font = r.label_font_size,
          .title_font = r.title_font_size,
          .width = r.width,
          .show_x_axis = r.fit.show_x_axis,
          .show_y_axis = r.fit.show_y_axis,
          .fit_y_title_x = r.fit.y_title_x,
          .x_rotated = fitted.x_rotated,
          .x_angle = fitted.x_angle};
}

// What the plot and axis titles show: the axis titles of a plot with axes
// (or a polar one), where the fit shows that axis.
TitleInputs title_inputs(const SvgRenderer& r, const plan::Settled& settled) {
  const plan::PanelKind kind = settled.kind;
  const ir::CoordKind coord = settled.plot.coord.kind();
  const bool titled_axes = (kind == plan::PanelKind::Plane && coord != ir::CoordKind::Nest &&
                            coord != ir::CoordKind::Network) ||
                           kind == plan::PanelKind::Polar;
  TitleInputs titles;
  if (titled_axes) {
    if (r.fit.show_x_axis) titles.x_title = settled.axes.x_title;
    if (r.fit.show_y_axis) titles.y_title = settled.axes.y_title;
  }
  titles.polar = kind == plan::PanelKind::Polar;
  titles.without_x = settled.plot_facts.polar_without_x;
  titles.whole_x = settled.fitted.x_labelled ? &settled.fitted.x_ticks : nullptr;
  return titles;
}

// Writes into the result what the drawing's axes, plot area and rotated y
// title came to.
void report_drawing(Drawn& drawn, const SvgRenderer& r, const plan::Settled& settled, std::string& svg) {
  drawn.y_title_x = write_titles(svg, settled.plot, settled.fitted.grid, title_inputs(r, settled),
                                 axis_text_of(r, settled.fitted), settled.theme);
  const bool geographic = settled.kind == plan::PanelKind::Globe || settled.map_frames.whole.has_value();
  report_axes(drawn, settled.plot_facts, geographic, settled.axes.whole, settled.fitted.grid);
}

// The panels a drawing writes: the grid's, as many as the data has.
std::size_t drawn_panels(const plan::Settled& settled) {
  return std::min(settled.fitted.grid.panels.size(), settled.data.panel_count());
}

// The Error for a layout that leaves a panel no room to draw in, from the
// panels as the grid placed them: known before any mark is written.
std::optional<findings::Diagnostic> room_of(const plan::Settled& settled, double width, double height) {
  std::vector<PlotRect> rects;
  rects.reserve(drawn_panels(settled));
  for (std::size_t p = 0; p < drawn_panels(settled); ++p)
    rects.push_back(plot_rect(settled.fitted.grid.panels[p].plot));
  return room_error(rects, width, height);
}

// Whether writing the marks can add findings of its own: crowded labels
// pushed apart, labels that do not fit their nested regions, a swarm with no
// room, what a globe hides and what a cube's axes cannot label. Labels that
// stand at their points add none.
bool marks_may_remark(const plan::Settled& settled) {
  if (settled.kind == plan::PanelKind::Globe || settled.kind == plan::PanelKind::Cube) return true;
  const bool flat = settled.kind == plan::PanelKind::Plane;
  const bool nest = settled.plot.coord.kind() == ir::CoordKind::Nest;
  return std::any_of(settled.plot.layers.begin(), settled.plot.layers.end(), [&](const ir::Layer& layer) {
    return reports_findings(layer, flat, false, nest);
  });
}

// The legends, with the findings of those that do not fit; `textures` holds
// the textures the marks defined.
void write_legend_boxes(std::string& svg, const SvgRenderer& r, const plan::Settled& settled,
                        std::vector<findings::Diagnostic>& diagnostics, pattern::FillTexture& textures) {
  const plan::ColorPhase& colours = settled.colours;
  if (colours.boxes.empty()) return;
  const layout::PanelGrid& grid = settled.fitted.grid;
  const auto [dx, dy] = title_offset(grid, settled.kind == plan::PanelKind::Polar, settled.plot_facts.polar_without_x,
                                     r.tick_font_size);
  // The document's textures: one the marks defined is not defined again.
  legend::write_legends(svg, {.left = grid.left, .top = grid.top + dy, .right = grid.right - dx, .bottom = grid.bottom},
                        colours.boxes, !paints_background(settled.theme), diagnostics, r.tick_font_size,
                        r.label_font_size, r.height - 10.0, textures);
}

}  // namespace
}  // namespace renderer

SvgRenderer cell_settings(const ir::ThemeSpec& resolved_theme, double width, double height) {
  SvgRenderer r;
  r.width = width;
  r.height = height;
  if (resolved_theme.font_size) {
    // Halves round away from zero.
    const double f = *resolved_theme.font_size;
    r.tick_font_size = f;
    r.label_font_size = std::round(1.2 * f);
    r.title_font_size = std::round((1.2 * f) * 1.2);
  }
  return r;
}

Drawn SvgRenderer::draw(const ir::PlotSpec& spec, const data::Tables& tables, std::optional<ShownFrame> frame) const {
  plan::Settled settled;
  plan::settle(settled, *this, spec, tables);
  return write(settled, frame);
}

Drawn SvgRenderer::measure(const ir::PlotSpec& spec, const data::Tables& tables) const {
  plan::Settled settled;
  plan::settle(settled, *this, spec, tables);
  return measure(settled);
}

Drawn SvgRenderer::measure(const plan::Settled& settled) const {
  Drawn drawn;
  if (settled.unsized) return drawn;
  // The titles are written aside, only to learn where the y title stands.
  std::string titles;
  renderer::report_drawing(drawn, *this, settled, titles);
  return drawn;
}

std::optional<findings::Diagnostics> SvgRenderer::findings_without_marks(const plan::Settled& settled) const {
  using namespace renderer;
  if (settled.unsized) return settled.diagnostics;
  if (marks_may_remark(settled)) return std::nullopt;
  // The findings `write` closes with when no mark adds one: the settling's,
  // the legends', then the room's.
  findings::Diagnostics diagnostics = settled.diagnostics;
  std::string legends;
  pattern::FillTexture textures;
  write_legend_boxes(legends, *this, settled, diagnostics, textures);
  if (auto room = room_of(settled, width, height)) diagnostics.push_back(std::move(*room));
  findings::drop_repeated_messages(diagnostics);
  return diagnostics;
}

std::optional<findings::Diagnostics> SvgRenderer::refusal_without_room(const plan::Settled& settled) const {
  if (settled.unsized || !renderer::room_of(settled, width, height)) return std::nullopt;
  return findings_without_marks(settled);
}

Drawn SvgRenderer::write(const plan::Settled& settled, std::optional<ShownFrame> frame) const {
  using namespace renderer;
  Drawn drawn;
  std::vector<findings::Diagnostic>& diagnostics = drawn.diagnostics;
  diagnostics = settled.diagnostics;
  std::string& svg = drawn.svg;
  const ir::PlotSpec& plot = settled.plot;
  svg.reserve(kDocumentRoom);
  if (settled.unsized) {
    write_root(svg, std::isfinite(width) ? width : ir::kDefaultWidth,
               std::isfinite(height) ? height : ir::kDefaultHeight, kPlotRole, accessible_name(plot), position);
    svg += "</svg>\n";
    return drawn;
  }
  work::DocumentMeter written{settled.context.meter};
  const bool findings_only = frame.has_value() && frame->findings_only;
  const ir::ThemeSpec& theme = settled.theme;
  const plan::PlotFacts& facts = settled.plot_facts;
  const plan::PanelKind kind = settled.kind;
  const plan::LayerData& data = settled.data;
  const ir::CoordKind coord = plot.coord.kind();
  const std::optional<plan::MapFrame>& map_frame = settled.map_frames.whole;
  const plan::SettledAxes& axes = settled.axes;
  const plan::PanelAxes& whole_axes = axes.whole;
  const plan::ColorPhase& colours = settled.colours;
  const bool axes_plot = kind == plan::PanelKind::Plane && coord != ir::CoordKind::Nest && coord != ir::CoordKind::Network;
  const plan::LabelFit& fitted = settled.fitted;
  const layout::PanelGrid& grid = fitted.grid;

  // 7. Document head: root element and page background; then, per panel,
  // steps 8 to 11.
  write_root(svg, width, height, kPlotRole, accessible_name(plot), position);
  if (paints_background(theme)) write_page_background(svg, width, height);

  const std::string fill = panel_fill(theme);
  const FrameTiming timing{.count = data.frame_count,
                           .holds = data.frame_weights,
                           .starts = data.frame_starts,
                           .seconds_per_unit = data.frame_hold,
                           .shown_first = std::min(frame ? frame->index : 0, data.frame_count - 1),
                           .display_only = frame.has_value(),
                           .shown_only = frame.has_value() && frame->alone,
                           .marks_dropped = findings_only};
  const AxisText axis_text = axis_text_of(*this, fitted);
  // The brushes and region weigh rows in every panel and frame: the
  // region's outline is filed once, here.
  const grammar::Selection selection = grammar::selection_of(plot);
  const PanelPass pass{
      .renderer = *this,
      .plot = plot,
      .facts = facts,
      .kind = kind,
      .theme = theme,
      .data = data,
      .settled_axes = axes,
      .axes = settled.axis_settings,
      .fitted = fitted,
      .colours = colours,
      .fill = fill,
      .written = written,
      .selection = selection,
      .allowance = kind == plan::PanelKind::Globe ? spike_allowance(plot, facts.z_field) : 0.0,
      .timing = timing,
      .axis_text = axis_text,
      .brush_frames = writes_brush_frame(plot, facts),
      .directions = grid_directions(plot, theme, facts.sideways, facts.has_dendrogram,
                                    whole_axes.x_categories.has_value(), whole_axes.y_categories.has_value()),
      .bare_polar = kind == plan::PanelKind::Polar && polar_bare(plot),
      .equal_earth = map_frame && map_frame->preserve == ir::Preserve::Area,
      .axes_plot = axes_plot,
      .findings_only = findings_only};
  PanelRun run;
  run.globe_tallies.resize(plot.layers.size());
  // An Equal Earth map's vertical grid lines follow its tick meridians (a
  // free panel's own when its axes scale freely).
  if (pass.equal_earth && axes.tick_longitudes && axes.map_latitudes)
    run.meridians = Meridians{*axes.tick_longitudes, *axes.map_latitudes};
  const std::size_t panel_count = drawn_panels(settled);
  for (std::size_t p = 0; p < panel_count; ++p) {
    draw_panel(svg, pass, p, run, diagnostics);
    written.sync(svg);
    // What a findings pass wrote (a cube's labels, frame groups) was written
    // for what it reports alone.
    if (findings_only) {
      svg.clear();
      written.sync(svg);
    }
  }

  // 12. Strips, play band and titles, once: none of them reports a finding.
  if (!findings_only) {
    write_strips(svg, grid, theme, tick_font_size);
    write_play_band(svg, grid, data.levels, timing, theme, tick_font_size);
    // The titles, and with them the result: what the drawing's axes, plot
    // area and y title came to.
    report_drawing(drawn, *this, settled, svg);
  }

  // 13. Legends, the closing tag, remarks, the room check, repeats dropped
  // and the document's id prefix.
  write_legend_boxes(svg, *this, settled, diagnostics, run.tallies.textures);
  svg += "</svg>\n";
  tally_remarks(diagnostics, run.tallies, plot.layers.size(), data.panels, data.frame_count);
  if (kind == plan::PanelKind::Globe) globe_remarks(diagnostics, plot, run.globe_tallies);
  if (auto room = room_of(settled, width, height)) diagnostics.push_back(std::move(*room));
  findings::drop_repeated_messages(diagnostics);
  if (findings_only) {
    written.sync(svg);
    svg.clear();
    return drawn;
  }
  prefix_ids(svg);
  written.sync(svg);

  return drawn;
}

std::vector<data::FrameLevel> play_levels_of(const ir::PlotSpec& resolved,
                                             const std::vector<const data::DataFrame*>& tables,
                                             work::Meter* meter) {
  const ir::ChannelDef* play = grammar::play_binding(resolved);
  return play ? data::frames_across(tables, play->field, meter) : std::vector<data::FrameLevel>{};
}

std::vector<data::FrameLevel> play_levels(const ir::PlotSpec& plot, const data::Tables& tables,
                                          work::Meter* meter) {
  const ir::PlotSpec resolved = grammar::resolve_scopes(plot);
  std::vector<const data::DataFrame*> found;
  for (const auto& layer : resolved.layers)
    if (const data::DataFrame* t = grammar::layer_table(resolved, layer, tables)) found.push_back(t);
  return play_levels_of(resolved, data::distinct_frames(found), meter);
}

}  // namespace kiv::render::svg
