/*
 * Draws one 3-D cube panel: it puts a projection scene into the panel context, then writes the
 * wire box, the layers' marks and the labels. The mark step hands each layer it is given to the
 * writer of that layer's mark, which gets the scene from the context or from a solid panel built
 * out of it. The scene must therefore be set before the marks are written, and it is taken back
 * after the labels.
 */
#include "render/svg/space_loop.h"

#include <algorithm>
#include <array>
#include <span>

#include "render/marks/bar3d.h"
#include "render/marks/box3d.h"
#include "render/marks/edge.h"
#include "render/marks/interval3d.h"
#include "render/marks/path.h"
#include "render/marks/point.h"
#include "render/marks/solid.h"
#include "render/marks/surface.h"
#include "render/svg/mark_loop.h"
#include "render/svg/panel_layers.h"
#include "render/svg/renderer.h"

namespace kiv::render::svg {

namespace space_loop {
namespace {

// The panel as the solid writers read it.
marks::SpacePanel solid_panel(const PanelContext& c) {
  marks::SpacePanel p;
  p.x_field = c.axes->x_field;
  p.y_field = c.axes->y_field;
  p.z_field = c.axes->z_field;
  p.x_slots = c.x_categories;
  p.y_slots = c.y_categories;
  p.x_range = c.x_range;
  p.y_range = c.y_range;
  p.z_range = c.z_range;
  p.base = marks::base_fraction(c.z_range);
  // Only the pointer is copied, so the result must not be used after the scene's owner returns.
  p.scene = c.scene;
  p.clip_id = c.clip_id;
  // A context without `written` leaves the solid writers with no meter to charge.
  p.meter = c.written ? c.written->meter : nullptr;
  return p;
}

// `frame_tables` are the frame's tables in this panel: edges read the node
// sizes of the point layers beside them.
void write_space_layer(std::string& svg, const ir::PlotSpec& plot, std::size_t layer_index,
                       const data::DataFrame& rows, const std::vector<plan::TableRef>& frame_tables,
                       std::span<const Whole> wholes, const PanelContext& context, const marks::SpacePanel& solid) {
  // One index serves both plot.layers and `wholes`, so the two must be in the same order.
  const ir::Layer& layer = plot.layers[layer_index];
  const Whole& whole = wholes[layer_index];
  const marks::Paint paint = writer_paint(context);
  // Points, paths and edges get their depth from this, beside a flat panel; bars, intervals, boxes
  // and surfaces get it from `solid`. Both are filled from the same context, so the z ranges
  // agree.
  marks::point::Space space;
  space.scene = context.scene;
  space.z_field = context.axes->z_field;
  space.z_lo = context.z_range.first;
  space.z_hi = context.z_range.second;
  switch (layer.mark) {
    case ir::Mark::Point: {
      // No placement runs in 3-D, so there is no swarm tally to keep.
      (void)marks::point::write_points(svg, layer, rows, whole, rect_writer_panel(context), context.axes->x_field,
                                       context.axes->y_field, space, context.point_radius, paint);
      break;
    }
    case ir::Mark::Bar: marks::bar::write_bars_3d(svg, layer, rows, solid, paint); break;
    case ir::Mark::Interval:
      marks::interval::write_interval_3d(svg, layer, rows, solid, paint, context.point_radius);
      break;
    case ir::Mark::Box: marks::boxplot::write_box_3d(svg, layer, rows, solid, paint); break;
    case ir::Mark::Surface: marks::surface::write_surface(svg, layer, rows, whole, solid, paint); break;
    case ir::Mark::Path:
      marks::path::write_path(svg, layer, rows, whole, rect_writer_panel(context), context.axes->x_field, context.axes->y_field,
                              space, paint);
      break;
    case ir::Mark::Edge:
      marks::edge::write_edge_3d(
          svg, layer, rows, whole, rect_writer_panel(context), space,
          marks::edge::node_radii(panel_layers(plot, frame_tables, wholes), context.point_radius), paint);
      break;
    case ir::Mark::Line:
    case ir::Mark::Area:
    case ir::Mark::Step:
    case ir::Mark::Ribbon:
    case ir::Mark::Text:
    case ir::Mark::Rule:
    case ir::Mark::Zone: break;  // not drawn in a cube
  }
}

}  // namespace
}  // namespace space_loop

void space_panel_marks(std::string& svg, const ir::PlotSpec& plot, const PanelTables& tables,
                       const PanelContext& context, const FrameTiming& timing) {
  // Without a scene nothing can be projected, so no marks are written.
  if (!context.scene) return;
  // Built once, after the scene is known, and shared by all frames and layers, so nothing in it
  // may depend on the frame.
  const marks::SpacePanel solid = space_loop::solid_panel(context);
  // Every frame draws every layer: a still layer in the cube is drawn again
  // in each frame group rather than once outside them.
  each_drawn_layer(svg, context, plot, tables, timing, false,
                   [&](const DrawStep&, const std::vector<plan::TableRef>& frame_tables, std::size_t i,
                       const data::DataFrame& rows) {
                     space_loop::write_space_layer(svg, plot, i, rows, frame_tables, tables.wholes, context, solid);
                   });
}

// `labels` is a copy, so its scene can be filled in here; its rectangle, turn and tilt must
// already be set, as they shape the scene. SVG paints in document order, so the box lies behind
// the marks and the labels over them.
void write_cube_panel(std::string& svg, const ir::PlotSpec& plot, const PanelTables& tables, PanelContext& context,
                      const FrameTiming& timing, CubeLabels labels, std::vector<findings::Diagnostic>& diagnostics) {
  const layout::Rect& rect = labels.rect;
  const project::Scene scene =
      project::Scene::make(labels.turn, labels.tilt, rect.x0, rect.y0, rect.x1, rect.y1, 0.14);
  context.scene = &scene;
  write_space_box(svg, scene);
  space_panel_marks(svg, plot, tables, context, timing);
  // The scene the box was drawn with, so the labels choose the same three edges.
  labels.scene = &scene;
  write_space_labels(svg, labels, diagnostics);
  // The scene is local and ends with this call, so the caller's context must not keep its address.
  context.scene = nullptr;
}

}  // namespace kiv::render::svg
