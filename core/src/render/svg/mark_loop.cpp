/*
 * Decides in which steps and with which rows a plane panel's layers are drawn, and calls the
 * writer of each mark. draw_steps lays out frames and layer ranges, and pass_rows splits a table
 * between the passes of a brushed plot. plane_panel_marks receives each layer's rows through
 * each_drawn_layer and sends them to the violin writer or to write_plane_layer. The writers take
 * their view of the panel from the PanelContext and share one MarkTallies, which gathers counts,
 * textures and sorted orders across calls. close_frame ends the SVG group of a frame and times
 * when it shows.
 */
#include "render/svg/mark_loop.h"

#include <algorithm>
#include <array>
#include <limits>

#include "grammar/brush.h"
#include "grammar/rules.h"
#include "grammar/slots.h"
#include "render/marks/area.h"
#include "render/marks/bar.h"
#include "render/marks/box.h"
#include "render/marks/edge.h"
#include "render/marks/flow.h"
#include "render/marks/interval.h"
#include "render/marks/label.h"
#include "render/marks/line.h"
#include "render/marks/path.h"
#include "render/marks/point.h"
#include "render/marks/ribbon.h"
#include "render/marks/rule.h"
#include "render/marks/shared.h"
#include "render/marks/step.h"
#include "render/marks/violin.h"
#include "render/marks/zone.h"
#include "render/svg/panel_head.h"
#include "render/svg/panel_layers.h"
#include "render/svg/renderer.h"

namespace kiv::render::svg {

namespace mark_loop {
namespace {

// The foot of a bar: minus infinity on a logarithmic measure axis, else 0.
// Read from the axis facts, worked out once a drawing: asking the plot would
// walk every layer for each layer drawn in each panel and frame.
double measure_base(const plan::AxisSettings& axes, bool sideways) {
  // The logarithm of 0 has no finite place, so the foot is put infinitely far down instead. The
  // measure axis is x for sideways bars and y otherwise.
  return (sideways ? axes.x_log : axes.y_log) ? -std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace
}  // namespace mark_loop

// Fills in what globe and plane panels have in common. Globe writers use the result as it is,
// while writer_panel builds on it.
marks::Panel rect_writer_panel(const PanelContext& c) {
  marks::Panel p;
  p.left = c.rect.x0;
  p.top = c.rect.y0;
  p.right = c.rect.x1;
  p.bottom = c.rect.y1;
  p.x_lo = c.x_range.first;
  p.x_hi = c.x_range.second;
  p.y_lo = c.y_range.first;
  p.y_hi = c.y_range.second;
  p.x_slots = c.x_categories;
  p.y_slots = c.y_categories;
  p.clip_id = c.clip_id;
  // The meter is optional: without a written record the writers get a null pointer.
  p.meter = c.written ? c.written->meter : nullptr;
  return p;
}

marks::Panel writer_panel(const PanelContext& c) {
  marks::Panel p = rect_writer_panel(c);
  // Inside a nest only the drawing edges shrink to the inner rectangle; the ranges, categories and
  // clip id remain those of the panel.
  if (c.nest) {
    p.left = c.nest->x;
    p.top = c.nest->y;
    p.right = c.nest->x + c.nest->w;
    p.bottom = c.nest->y + c.nest->h;
    p.nest = true;
  }
  // This points into the context, so the returned panel must not outlive it.
  p.polar = c.polar ? &*c.polar : nullptr;
  p.sideways = c.axes->sideways;
  return p;
}

namespace mark_loop {
namespace {

// The panel handed to the writer of a line-like layer, which sorts its rows
// by x through the drawing's kept order.
marks::Panel sorting_panel(const PanelContext& c, MarkTallies& tallies) {
  marks::Panel p = writer_panel(c);
  // The kept orders live in the tallies, so pass the same tallies object throughout; a fresh one
  // for each call would lose the orders already sorted.
  p.x_orders = &tallies.x_orders;
  return p;
}

}  // namespace
}  // namespace mark_loop

marks::Paint writer_paint(const PanelContext& c) {
  // The spans only view the ramp's lists and become empty when there is no ramp, so those lists
  // must stay alive while the paint is in use.
  return {c.colors, c.ramp ? std::span<const std::string>(*c.ramp) : std::span<const std::string>(),
          c.ramp_channels ? std::span<const std::optional<palette::RgbTriple>>(*c.ramp_channels)
                          : std::span<const std::optional<palette::RgbTriple>>()};
}

// Tells whether a layer looks the same in every frame. Edges and repelled labels do not qualify
// even with fixed rows of their own, because node radii and obstacles are worked out from the
// other layers' tables in the frame.
bool static_layer(const ir::Layer& layer) {
  if (layer.encodings.count(ir::Channel::Play)) return false;
  if (layer.mark == ir::Mark::Edge) return false;
  return !(layer.mark == ir::Mark::Text && ir::has_transform(layer, ir::Transform::Repel));
}

std::vector<DrawStep> draw_steps(std::span<const ir::Layer> layers, std::size_t frame_count, std::size_t passes,
                                 bool split) {
  std::vector<DrawStep> steps;
  const std::size_t n_layers = layers.size();
  const bool all_static = std::all_of(layers.begin(), layers.end(), static_layer);
  // In these cases every frame draws all layers in a single step. The test for static layers also
  // guarantees that the code below finds at least one layer that changes.
  if (!split || frame_count < 2 || passes > 1 || n_layers == 0 || all_static) {
    steps.reserve(frame_count);
    for (std::size_t k = 0; k < frame_count; ++k)
      steps.push_back({.frame = k, .animated = 1, .first = 0, .end = n_layers});
    return steps;
  }
  // Static layers are split off only at the two ends, because layer order is also painting order.
  // With static layers 0, 2 and 4 of five and three frames, the result is one step for layer 0,
  // three steps for layers 1 to 3, and one step for layer 4; layer 2 is repeated in each frame to
  // stay between its neighbours.
  std::size_t lead = 0;
  while (lead < n_layers && static_layer(layers[lead])) ++lead;
  // Counting stops at the layers already taken by the lead, so the two static runs cannot overlap.
  std::size_t trail = 0;
  while (trail < n_layers - lead && static_layer(layers[n_layers - 1 - trail])) ++trail;
  // Static steps read the tables of frame 0, which serve for all frames, and carry animated as 0
  // to set them apart from the frame steps.
  if (lead > 0) steps.push_back({.frame = 0, .animated = 0, .first = 0, .end = lead});
  for (std::size_t k = 0; k < frame_count; ++k)
    steps.push_back({.frame = k, .animated = 1, .first = lead, .end = n_layers - trail});
  if (trail > 0) steps.push_back({.frame = 0, .animated = 0, .first = n_layers - trail, .end = n_layers});
  return steps;
}

// Text in a nest may report even without repulsion, but text in a scene does not; dodged points
// report on flat panels alone. Every other mark gives false.
bool reports_findings(const ir::Layer& layer, bool flat, bool scene, bool nest) {
  switch (layer.mark) {
    case ir::Mark::Point: return ir::has_transform(layer, ir::Transform::Dodge) && flat;
    case ir::Mark::Text: return !scene && (ir::has_transform(layer, ir::Transform::Repel) || nest);
    default: return false;
  }
}

bool reports_findings(const ir::Layer& layer, const PanelContext& context) {
  // Flat here means neither scene, globe nor polar. A nest still counts as flat and is passed on
  // separately.
  return reports_findings(layer, !context.scene && !context.globe && !context.polar, context.scene != nullptr,
                          context.nest.has_value());
}

bool selects_rows(const ir::PlotSpec& plot) {
  for (const ir::BrushDef& b : plot.brush)
    if (b.at || b.levels) return true;
  // A region needs a field on both axes and at least three corners, since fewer enclose no area. A
  // brush that sets neither a place nor levels selects nothing either.
  return plot.region && !plot.region->x.empty() && !plot.region->y.empty() && plot.region->path.size() >= 3;
}

// Tells whether a layer's rows may be split into two parts that are drawn in separate passes. Both
// the mark and every one of its transforms must allow it.
bool brushable(const ir::Layer& layer) {
  const ir::Mark mark = layer.mark;
  if (mark == ir::Mark::Edge || mark == ir::Mark::Bar) return false;
  // Zones pass whatever their grouping rule says, and intervals pass with Bounds even if their
  // rule lets them take a group. Any other mark passes only when its rule forbids a group.
  const bool kind_divides = mark == ir::Mark::Zone ||
                            grammar::rule_for(mark, ir::Channel::Group).obligation == grammar::Obligation::Cannot ||
                            (mark == ir::Mark::Interval && ir::has_transform(layer, ir::Transform::Bounds));
  if (!kind_divides) return false;
  // A layer without transforms passes, while a single transform that is not listed is enough to
  // refuse the split. A new transform is therefore refused until it gets a case here.
  return std::all_of(layer.transforms.begin(), layer.transforms.end(), [&](ir::Transform t) {
    switch (t) {
      case ir::Transform::Bounds:
      case ir::Transform::Stack: return true;
      case ir::Transform::Dodge: return mark != ir::Mark::Point;
      default: return false;  // jitter and repel move rows: never divided
    }
  });
}

std::optional<std::vector<bool>> SvgRenderer::divided_rows(const grammar::Selection& selection,
                                                           const ir::Layer& layer, const data::DataFrame& table,
                                                           work::Meter* meter) {
  // No value means that the layer is not divided at all, which pass_rows treats differently from a
  // list that keeps no row.
  if (!brushable(layer)) return std::nullopt;
  return grammar::brush_keeps(selection, table, meter);
}

std::optional<plan::TableRef> SvgRenderer::pass_rows(const ir::PlotSpec& plot, const ir::Layer& layer,
                                               const data::DataFrame& table, std::uint8_t pass) {
  // Works out the selection and the kept rows anew at each call. To draw several passes of one
  // table, call divided_rows once and use the other overload with its result.
  return pass_rows(table, divided_rows(grammar::selection_of(plot), layer, table), pass);
}

std::optional<plan::TableRef> SvgRenderer::pass_rows(const data::DataFrame& table,
                                               const std::optional<std::vector<bool>>& keeps, std::uint8_t pass) {
  // An undivided layer is drawn whole in pass 0 and is absent from later passes, so it does not
  // appear twice. The result only borrows the table, which must outlive it.
  if (!keeps) return pass == 0 ? std::optional<plan::TableRef>(plan::TableRef::borrow(table)) : std::nullopt;
  if (pass == 0) return plan::TableRef::own(table.keep_rows(*keeps));
  // Later passes get exactly the rows that pass 0 left out, so each row is drawn once: keeps of
  // true, false, true puts rows 0 and 2 in pass 0 and row 1 in the next.
  std::vector<bool> others(keeps->size());
  for (std::size_t i = 0; i < keeps->size(); ++i) others[i] = !(*keeps)[i];
  return plan::TableRef::own(table.keep_rows(others));
}

void SvgRenderer::close_frame(bool display_only, std::string& svg, std::size_t frame, std::size_t frames,
                              std::span<const double> holds, std::span<const double> starts,
                              double seconds_per_unit) {
  // With a single frame nothing is written here, not even a closing tag, so the code that opens
  // frame groups must follow the same rule.
  if (frames < 2) return;
  if (display_only) {
    svg += "  </g>\n";
    return;
  }
  // The entries of starts are running times, and the last one is taken as the length of the whole
  // cycle. For holds of 2, 1, 1 with starts of 0, 2, 3, 4 and half a second per unit, frame 1 gets
  // a share of 0.25, a duration of 2 s and a begin of 1 s, so it shows for half a second in each
  // cycle.
  const double before = starts.empty() ? 0.0 : starts[std::min(frame, starts.size() - 1)];
  const double total = starts.empty() ? 0.0 : starts.back();
  const double hold = frame < holds.size() ? holds[frame] : 0.0;
  // A cycle of no length gives a share of 0 instead of a division by zero.
  const double share = total > 0.0 ? hold / total : 0.0;
  // With discrete timing the group is shown from the start of its cycle up to the share and then
  // hidden until the cycle repeats. The animation must be written before the closing tag, as it
  // acts on the group that contains it.
  svg += "    <animate attributeName=\"display\" values=\"inline;none\" keyTimes=\"0;";
  num::append_fixed(svg, share, 6);
  svg += "\" dur=\"";
  num::append_fixed(svg, total * seconds_per_unit, 3);
  svg += "s\" begin=\"";
  num::append_fixed(svg, before * seconds_per_unit, 3);
  svg += "s\" calcMode=\"discrete\" repeatCount=\"indefinite\"/>\n  </g>\n";
}

// The rows are what this call draws and may be fewer than the layer's table in the frame, while
// frame_tables supplies the other layers that labels and edges must take into account. All three
// lists are indexed by layer.
void write_plane_layer(std::string& svg, const ir::PlotSpec& plot, std::size_t layer_index, const data::DataFrame& rows,
                       const std::vector<plan::TableRef>& frame_tables, std::span<const Whole> wholes,
                       const PanelContext& context, MarkTallies& tallies, const CrowdingKey& key,
                       std::vector<findings::Diagnostic>& diagnostics) {
  const ir::Layer& layer = plot.layers[layer_index];
  const Whole& whole = wholes[layer_index];
  // The writer of each mark.
  switch (layer.mark) {
    case ir::Mark::Point: {
      // The empty braces stand for a flat space with no globe. The writer's returned tally is
      // merged into the drawing's, so that several panels and frames add up.
      tallies.swarm.absorb(marks::point::write_points(svg, layer, rows, whole, writer_panel(context), context.axes->x_field,
                                                      context.axes->y_field, {}, context.point_radius,
                                                      writer_paint(context),
                                                      context.written ? context.written->meter : nullptr));
      break;
    }
    case ir::Mark::Line:
      marks::line::write_line(svg, layer, rows, whole, mark_loop::sorting_panel(context, tallies), context.axes->x_field, context.axes->y_field,
                              writer_paint(context));
      break;
    case ir::Mark::Bar:
      marks::bar::write_bars(svg, layer, rows, whole, writer_panel(context), context.axes->x_field, context.axes->y_field,
                             mark_loop::measure_base(*context.axes, context.axes->sideways), writer_paint(context), tallies.textures);
      break;
    case ir::Mark::Area:
      // Areas and steps ask for the foot with sideways set to false, so it follows the y axis;
      // only bars can have theirs on x.
      marks::area::write_area(svg, layer, rows, whole, mark_loop::sorting_panel(context, tallies), context.axes->x_field, context.axes->y_field,
                              mark_loop::measure_base(*context.axes, false), writer_paint(context), tallies.textures);
      break;
    case ir::Mark::Step:
      marks::step::write_step(svg, layer, rows, whole, mark_loop::sorting_panel(context, tallies), context.axes->x_field, context.axes->y_field,
                              mark_loop::measure_base(*context.axes, false), writer_paint(context));
      break;
    case ir::Mark::Interval:
      marks::interval::write_interval(svg, layer, rows, whole, writer_panel(context), context.axes->x_field,
                                      context.axes->y_field, context.point_radius, writer_paint(context));
      break;
    case ir::Mark::Box:
      marks::boxplot::write_box(svg, layer, rows, whole, writer_panel(context), context.axes->x_field, context.axes->y_field,
                                writer_paint(context), tallies.textures);
      break;
    case ir::Mark::Ribbon:
      if (ir::has_transform(layer, ir::Transform::Flow))
        marks::flow::write_flow_bands(svg, layer, rows, whole, writer_panel(context), writer_paint(context),
                                      tallies.textures);
      else
        marks::ribbon::write_ribbon(svg, layer, rows, whole, writer_panel(context), context.axes->x_field, context.axes->y_field,
                                    writer_paint(context), tallies.textures);
      break;
    case ir::Mark::Text: {
      std::vector<marks::point::PanelLayer> in_panel;
      // The shortest of the three lists bounds the loop, so each entry has a layer, a table and a
      // whole. The entries hold pointers into those lists and serve only this call.
      for (std::size_t j = 0; j < std::min({plot.layers.size(), frame_tables.size(), wholes.size()}); ++j)
        in_panel.push_back({.layer = &plot.layers[j], .table = &frame_tables[j].get(), .whole = &wholes[j]});
      const auto obstacles = marks::label::repel_obstacles(layer, in_panel, writer_panel(context), context.axes->x_field,
                                                           context.axes->y_field, context.point_radius, nullptr);
      const std::string background = panel_fill(plot.theme.resolved());
      const marks::label::TextLook look{
          .background = background,
          .font_size = context.renderer ? context.renderer->label_font_size : ir::kFontSizes.label,
          .point_radius = context.point_radius};
      const marks::label::Crowding counts =
          marks::label::write_text(svg, layer, rows, writer_panel(context), context.axes->x_field, context.axes->y_field, nullptr,
                                   writer_paint(context), look, obstacles, diagnostics,
                                   context.written ? context.written->meter : nullptr);
      // The counts are added under the key, so two passes over the same layer, panel and frame end
      // up in one entry.
      auto& entry = tallies.crowding[key];
      entry.overlapping += counts.overlapping;
      entry.labels += counts.labels;
      break;
    }
    case ir::Mark::Path:
      marks::path::write_path(svg, layer, rows, whole, writer_panel(context), context.axes->x_field, context.axes->y_field, {},
                              writer_paint(context));
      break;
    case ir::Mark::Rule:
      marks::rule::write_rule(svg, layer, rows, whole, writer_panel(context), plot, context.axes->x_field, context.axes->y_field,
                              writer_paint(context));
      break;
    case ir::Mark::Zone:
      // The Flow transform decides between two writers here just as it does for ribbons, so the
      // nodes and bands of a flow are both drawn by its own code.
      if (ir::has_transform(layer, ir::Transform::Flow)) {
        marks::flow::write_flow_nodes(svg, layer, rows, writer_panel(context));
      } else {
        marks::zone::write_zone(svg, layer, rows, whole, writer_panel(context), context.axes->x_field, context.axes->y_field,
                                writer_paint(context), tallies.textures);
      }
      break;
    case ir::Mark::Surface: break;  // nothing in a plane panel
    case ir::Mark::Edge:
      marks::edge::write_edges(
          svg, layer, rows, whole, writer_panel(context),
          marks::edge::node_radii(panel_layers(plot, frame_tables, wholes), context.point_radius),
          writer_paint(context));
      break;
  }
}

void plane_panel_marks(std::string& svg, std::size_t panel_index, const ir::PlotSpec& plot, const PanelTables& tables,
                       const PanelContext& context, const FrameTiming& timing, MarkTallies& tallies,
                       std::vector<findings::Diagnostic>& diagnostics) {
  const ir::CoordKind kind = plot.coord.kind();
  // Networks and nests ask for no split, which makes draw_steps give one step per frame covering
  // all layers.
  const bool split = kind != ir::CoordKind::Network && kind != ir::CoordKind::Nest;
  each_drawn_layer(svg, context, plot, tables, timing, split,
                   [&](const DrawStep& step, const std::vector<plan::TableRef>& frame_tables, std::size_t i,
                       const data::DataFrame& rows) {
                     const ir::Layer& layer = plot.layers[i];
                     // The density is judged from the rows of this call, so it is asked again for
                     // each table. Any answer but Across sends the layer to the violin writer,
                     // whatever its mark.
                     const grammar::SlotDensity s = grammar::slot_density(plot, layer, &rows);
                     if (s != grammar::SlotDensity::Across) {
                       marks::violin::write_violin(svg, layer, rows, tables.wholes[i], writer_panel(context),
                                                   context.axes->x_field, context.axes->y_field,
                                                   s == grammar::SlotDensity::OnY, writer_paint(context),
                                                   tallies.textures);
                       // Leaves only this call of the lambda; the loop goes on with the next
                       // layer. Without it the layer would be drawn a second time by its mark's
                       // writer.
                       return;
                     }
                     write_plane_layer(svg, plot, i, rows, frame_tables, tables.wholes, context, tallies,
                                       {.layer = i, .panel = panel_index, .frame = step.frame}, diagnostics);
                   });
}

}  // namespace kiv::render::svg
