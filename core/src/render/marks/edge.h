#pragma once
// The edge mark: one straight line per row of a network layer's edge list,
// from the place of its `from` node ("layout_x", "layout_y", "layout_z") to
// the place of its `to` node ("edge_x", "edge_y", "edge_z"), each row with
// its own colour, opacity and dash, and arrow heads that stop just outside
// the circle of the node they point at. Flat panels and the 3-D cube; edges
// are not drawn on the globe.
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/marks/point.h"
#include "render/marks/shared.h"

namespace kiv::render::marks::edge {

// Node name to the radius (px) of its largest circle in the panel.
using NodeRadii = std::map<std::string, double, std::less<>>;

// The radii of the nodes that the panel's point layers with `layout` draw
// (their "name" column), the largest per name over every row and layer;
// rows without a size binding take the layer's style size, else
// `default_radius`.
NodeRadii node_radii(std::span<const point::PanelLayer> layers, double default_radius);

// The stroke of one edge row: its colour (escaped), opacity and dash
// attribute.
struct EdgeStroke {
  std::string color;
  double opacity = 0.82;
  std::string_view dash;
};

// One stroke per table row, and the layer's stroke width.
struct EdgeStrokes {
  std::vector<EdgeStroke> rows;
  double width = 1.5;
};

EdgeStrokes edge_strokes(const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                         const Paint& paint);

// A segment's two ends on screen: `from` is the `from` node's end.
struct EdgeEnds {
  double ax = 0.0;
  double ay = 0.0;
  double bx = 0.0;
  double by = 0.0;
};

// Appends the arrow heads of one row's segment (none, one or two), pulled
// back from the centres of the nodes they point at by their radius + 1.5.
void write_heads(std::string& out, const ir::Layer& layer, const data::DataFrame& table, std::size_t row,
                 std::string_view color, const EdgeEnds& ends, double opacity, double width, const NodeRadii& radii);

// Edges of a flat panel. Nothing at all is written without the four number
// columns of the places; a row whose place is not a finite number on screen
// is left out.
void write_edges(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                 const Panel& panel, const NodeRadii& radii, const Paint& paint);

// Edges in the 3-D cube, painted far to near by the mean depth of their ends,
// each with its heads. Nothing at all without the six number columns.
void write_edge_3d(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                   const Panel& panel, const point::Space& space, const NodeRadii& radii, const Paint& paint);

}  // namespace kiv::render::marks::edge
