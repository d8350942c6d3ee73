/*
 * Counts the rows a globe panel hides and then appends its marks to the SVG text.
 * globe_panel_marks runs the tally first, writes a second clip path when a text layer needs one,
 * and then hands each layer table from each_drawn_layer to the writer of its mark. The tally walks
 * the plot's layers and the frame tables by itself, so its numbers come from the data and not from
 * what the writers emit. Both public panel functions do nothing when the context holds no globe.
 * The tallies are added to and not reset here, so running tally_globe_rows separately for the same
 * panel would count its rows twice.
 */
#include "render/svg/globe_marks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "render/marks/bar_globe.h"
#include "render/marks/label.h"
#include "render/marks/path.h"
#include "render/marks/point.h"
#include "render/marks/rule.h"
#include "render/marks/shared.h"
#include "render/marks/zone.h"
#include "render/svg/mark_loop.h"
#include "render/svg/panel_head.h"
#include "render/svg/panel_layers.h"
#include "render/svg/renderer.h"
#include "values/num.h"

namespace kiv::render::svg {

namespace globe_marks {
namespace {

// These are the same six marks that the switch in globe_panel_marks draws. Change both lists
// together, or a layer is drawn without being counted, or counted without being drawn.
bool tallied_on_globe(ir::Mark mark) {
  switch (mark) {
    case ir::Mark::Point:
    case ir::Mark::Bar:
    case ir::Mark::Text:
    case ir::Mark::Path:
    case ir::Mark::Rule:
    case ir::Mark::Zone: return true;
    default: return false;
  }
}

// Adds one table's rows of one layer to its tally.
void tally_globe_table(GlobeTally& tally, const ir::Layer& layer, const data::DataFrame& table,
                       const PanelContext& context) {
  if (table.columns.empty()) return;
  const auto* lon = table.float_col(context.axes->x_field);
  const auto* lat = table.float_col(context.axes->y_field);
  // Both position columns are needed to place a row, so a table for which either lookup gives null
  // adds nothing to the tally.
  if (!lon || !lat) return;
  const globe::Globe& g = *context.globe;
  const bool bar = layer.mark == ir::Mark::Bar;
  // Heights matter for bars alone; the other marks are judged by their position.
  const auto* values = bar ? table.float_col(context.axes->z_field) : nullptr;
  const double z_max = context.z_range.second;
  // The shorter column bounds the loop, so neither index runs past its end.
  const std::size_t n = std::min(lon->size(), lat->size());
  for (std::size_t r = 0; r < n; ++r) {
    const double x = (*lon)[r];
    const double y = (*lat)[r];
    // A row without a finite place goes into no count at all, so the total holds only rows that
    // could be placed.
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    const double c = g.cos_c(x, y);
    if (!bar) {
      ++tally.rows;
      // A place with c of exactly 0 still counts as seen; only a negative c is hidden.
      if (c < 0) ++tally.hidden;
      continue;
    }
    const double v = marks::value_at(values, r);
    // NaN fails this comparison and goes on as a spike of length 0, while minus infinity is caught
    // here.
    if (v < 0) {
      // Rows below zero are kept apart from the total. For the heights 3, -1 and NaN at finite
      // places, rows grows by 2 and below_zero by 1.
      ++tally.below_zero;
      continue;
    }
    ++tally.rows;
    // Without a positive maximum there is nothing to scale by, so the length is 0 and the foot
    // alone decides whether the row is hidden.
    const double length = std::isfinite(v) && z_max > 0 ? marks::bar::spike_length(v, z_max) : 0.0;
    // Hidden exactly when the spike writer finds nothing of it to show.
    if (!marks::bar::spike_reach(c, length)) ++tally.hidden;
  }
}

}  // namespace
}  // namespace globe_marks

std::string labels_clip_id(std::string_view clip_id) { return fmt::format("{}-labels", clip_id); }

void tally_globe_rows(std::span<GlobeTally> tallies, const ir::PlotSpec& plot, const PanelTables& tables,
                      const PanelContext& context) {
  if (!context.globe) return;
  // A span shorter than the layer list leaves the later layers uncounted instead of writing past
  // its end.
  const std::size_t n = std::min(plot.layers.size(), tallies.size());
  for (std::size_t i = 0; i < n; ++i) {
    const ir::Layer& layer = plot.layers[i];
    if (!globe_marks::tallied_on_globe(layer.mark)) continue;
    // Without play a layer is counted in one frame only, as adding it again for each frame would
    // inflate its total: 10 rows over 5 frames count as 10. The minimum gives 0 when there are no
    // frames, so frame 0 is not read then.
    const std::size_t frames = layer.encodings.count(ir::Channel::Play) ? tables.frames.size()
                                                                         : std::min<std::size_t>(1, tables.frames.size());
    for (std::size_t f = 0; f < frames; ++f) {
      const std::vector<plan::TableRef>* list = tables.frames[f];
      // A frame's list may be null or hold fewer tables than there are layers; such a layer is
      // skipped for that frame only.
      if (!list || i >= list->size()) continue;
      globe_marks::tally_globe_table(tallies[i], layer, (*list)[i].get(), context);
    }
  }
}

void globe_panel_marks(std::string& svg, std::size_t panel_index, const ir::PlotSpec& plot, const PanelTables& tables,
                       const PanelContext& context, const FrameTiming& timing, MarkTallies& tallies,
                       std::span<GlobeTally> globe_tallies, std::vector<findings::Diagnostic>& diagnostics) {
  if (!context.globe) return;
  const globe::Globe& globe = *context.globe;

  // 1. Rows the viewer cannot see.
  tally_globe_rows(globe_tallies, plot, tables, context);

  // 2. Text on a globe is clipped to the plot rectangle, not to the sphere.
  const bool has_text = std::any_of(plot.layers.begin(), plot.layers.end(),
                                    [](const ir::Layer& l) { return l.mark == ir::Mark::Text; });
  // The id is built once, so the clip path's definition and the text panel that refers to it
  // agree.
  const std::string labels_clip = labels_clip_id(context.clip_id);
  if (has_text)
    fmt::format_to(std::back_inserter(svg),
                   "  <clipPath id=\"{}\"><rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\"/></clipPath>\n",
                   labels_clip, num::Fixed{context.rect.x0, 2}, num::Fixed{context.rect.y0, 2},
                   num::Fixed{context.rect.width(), 2}, num::Fixed{context.rect.height(), 2});

  // The plain rectangle panel is used here, without the nest, polar and sideways settings that
  // writer_panel adds for plane panels.
  const marks::Panel panel = rect_writer_panel(context);
  const marks::Paint paint = writer_paint(context);
  marks::point::Space space;
  // Setting the globe tells the point and path writers apart from their plane use, where
  // write_plane_layer passes an empty space. It is a pointer into the context, which must stay
  // alive through the loop.
  space.globe = &globe;
  space.z_field = context.axes->z_field;
  space.z_lo = context.z_range.first;
  space.z_hi = context.z_range.second;
  const std::string background = panel_fill(plot.theme.resolved());

  // 3-4. Steps, frame groups and passes as in a plane panel.
  each_drawn_layer(svg, context, plot, tables, timing, true,
                   [&](const DrawStep& step, const std::vector<plan::TableRef>& frame_tables, std::size_t i,
                       const data::DataFrame& table) {
    // The index i addresses plot.layers and tables.wholes alike, so the two lists must keep the
    // same order.
    const ir::Layer& layer = plot.layers[i];
    const Whole& whole = tables.wholes[i];
    switch (layer.mark) {
      case ir::Mark::Point:
        // No beeswarm runs on a globe: there is no placement to tally.
        marks::point::write_points(svg, layer, table, whole, panel, context.axes->x_field, context.axes->y_field, space,
                                   context.point_radius, paint);
        break;
      case ir::Mark::Bar:
        // The maximum passed here is the one the tally scales spike lengths with. If the two
        // differed, the hidden count would no longer match the drawing.
        marks::bar::write_bars_globe(svg, layer, table, whole, globe, context.axes->x_field, context.axes->y_field,
                                     context.axes->z_field, context.z_range.second, context.clip_id, paint,
                                     panel.meter);
        break;
      case ir::Mark::Text: {
        // Labels are clipped to the plot rectangle, not to the sphere.
        marks::Panel labels = panel;
        // Only this copy of the panel changes its clip, so the other layers keep the panel's own
        // clip id.
        labels.clip_id = labels_clip;
        // Obstacles are gathered from the current frame's tables, so they are worked out again at
        // each step.
        const auto in_panel = panel_layers(plot, frame_tables, tables.wholes);
        const auto obstacles = marks::label::repel_obstacles(layer, in_panel, labels, context.axes->x_field,
                                                             context.axes->y_field, context.point_radius, &globe);
        const marks::label::TextLook look{
            .background = background,
            .font_size = context.renderer ? context.renderer->label_font_size : ir::kFontSizes.label,
            .point_radius = context.point_radius};
        const marks::label::Crowding counts =
            marks::label::write_text(svg, layer, table, labels, context.axes->x_field, context.axes->y_field, &globe, paint,
                                     look, obstacles, diagnostics, context.written ? context.written->meter : nullptr);
        // The key names layer, panel and frame, and the counts are added, so several calls for one
        // frame sum up instead of overwriting each other.
        auto& entry = tallies.crowding[{.layer = i, .panel = panel_index, .frame = step.frame}];
        entry.overlapping += counts.overlapping;
        entry.labels += counts.labels;
        break;
      }
      case ir::Mark::Path:
        marks::path::write_path(svg, layer, table, whole, panel, context.axes->x_field, context.axes->y_field, space, paint);
        break;
      case ir::Mark::Rule:
        marks::rule::write_rule(svg, layer, table, whole, panel, plot, context.axes->x_field, context.axes->y_field, paint,
                                &globe);
        break;
      case ir::Mark::Zone:
        marks::zone::write_zone(svg, layer, table, whole, panel, context.axes->x_field, context.axes->y_field, paint,
                                tallies.textures, &globe);
        break;
      default: break;  // the globe shows no other mark
    }
  });
}

}  // namespace kiv::render::svg
