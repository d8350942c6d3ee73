#pragma once
// Network layout: a layer's table read as an edge list (from column, to
// column), its nodes placed by a force-directed relaxation of each connected
// part, the parts packed in rows and every axis scaled to [0, 1]. One
// placement per layer, from its whole table, so that every panel shows a
// node at the same place; the same request always gives the same places.
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "work/meter.h"

namespace kiv::transform {

// The columns a network's node and edge frames hold: a node's place, and an
// edge's far end.
struct PlaceColumns {
  const char* x;
  const char* y;
  const char* z;
};
inline constexpr PlaceColumns kNodePlace{.x = "layout_x", .y = "layout_y", .z = "layout_z"};
inline constexpr PlaceColumns kEdgeEnd{.x = "edge_x", .y = "edge_y", .z = "edge_z"};

// An edge: the node indices of its two ends, and the row it comes from.
struct GraphEdge {
  std::size_t from;
  std::size_t to;
  std::size_t row;

  bool operator==(const GraphEdge&) const = default;
};

// A layer's network while it is placed. Nodes in ascending byte order of
// their names; edges sorted by (smaller end, larger end, from, to, row).
struct GraphLayout {
  std::vector<std::string> names;
  std::vector<double> degree;                // edge ends at each node
  std::vector<std::vector<double>> places;   // per node, d coordinates
  std::vector<GraphEdge> edges;

  bool operator==(const GraphLayout&) const = default;
};

// The places a layer keeps: per node (in name order) its coordinates, each
// in [0, 1], and where each name stands.
struct NodePlaces {
  std::vector<std::vector<double>> places;
  std::map<std::string, std::size_t, std::less<>> index;

  bool operator==(const NodePlaces&) const = default;
};

// The network of one panel's rows: nodes in the order first met (from
// before to, rows in order), edge ends per node, one edge per row.
struct PanelGraph {
  std::vector<std::string> names;
  std::vector<double> degree;
  std::vector<GraphEdge> edges;

  bool operator==(const PanelGraph&) const = default;
};

// A node's starting coordinates, fixed by its name's bytes alone: a wrapping
// base-31 sum of the bytes, offset per axis and mixed by the SplitMix64
// finalizer into [0, 1).
std::vector<double> node_start(std::string_view name, std::size_t d);

// The number of relaxation passes a connected part of n nodes runs:
// ⌊40,000,000 / n²⌋ within [24, 240].
std::size_t relax_passes(std::size_t n);

// The pairs one relaxation pass of a part weighs: every two of its nodes
// push each other apart, and every edge pulls its ends together.
double pass_pairs(std::size_t nodes, std::size_t edges);

// The components of a network: node indices ascending within each; larger
// components first, equal sizes by their first node (names are sorted).
std::vector<std::vector<std::size_t>> connected_parts(std::size_t nodes, std::span<const GraphEdge> edges);

// One component's force-directed relaxation, moving its nodes' places. Each
// pass charges `meter` with the pairs it weighs (`Kind::LayoutPairs`) before
// it runs.
void relax_part(std::vector<std::vector<double>>& places, std::span<const std::size_t> part,
                std::span<const GraphEdge> edges, work::Meter* meter = nullptr);

// The relaxed components laid in rows, each in units of its mean edge
// length, then every axis scaled to [0, 1] (0.5 on an axis where all nodes
// coincide). A single component is scaled without packing.
void pack_parts(std::vector<std::vector<double>>& places, std::span<const std::vector<std::size_t>> parts,
                std::span<const GraphEdge> edges);

// The placement of a whole network with d coordinates per node (2 or 3).
// None when the from or to column is missing or not Text, when fewer than 2
// nodes or no edge remain (rows joining a node to itself, or with an empty
// end, are no edges), when d is neither 2 nor 3, or when the network has
// more than kLayoutNodeCeiling nodes (the checker refuses those). The
// relaxation's passes are charged to `meter`.
std::optional<GraphLayout> graph_layout(const data::DataFrame& frame, std::string_view from, std::string_view to,
                                        std::size_t d, work::Meter* meter = nullptr);

// The places graph_layout gives, with the name index.
std::optional<NodePlaces> layout_places(const data::DataFrame& frame, std::string_view from, std::string_view to,
                                        std::size_t d, work::Meter* meter = nullptr);

// The panel's edges as read (no sorting). None for fewer than 2 nodes or no
// edge.
std::optional<PanelGraph> panel_graph(const data::DataFrame& frame, std::string_view from, std::string_view to);

// The places of the given names, in order; none as soon as one is missing.
std::optional<std::vector<std::vector<double>>> places_of(const NodePlaces& places,
                                                          std::span<const std::string> names);

// One row per node of the panel: "name", "degree", "layout_x", "layout_y"
// and, with d > 2, "layout_z". The empty frame when the panel has no graph
// or holds a node the places lack.
data::DataFrame layout_nodes_at(const NodePlaces& places, const data::DataFrame& frame, std::string_view from,
                                std::string_view to, std::size_t d);

// One row per edge of the panel: "layout_x", "layout_y" (from node),
// "edge_x", "edge_y" (to node), with d > 2 "layout_z" and "edge_z"; then
// every column of the panel's frame carried at each edge's row (names in
// byte order, numbers without time unit, texts with their declared levels;
// NaN or the empty text past a short column's end), replacing a layout
// column of the same name. The empty frame as for nodes.
data::DataFrame layout_edges_at(const NodePlaces& places, const data::DataFrame& frame, std::string_view from,
                                std::string_view to, std::size_t d);

}  // namespace kiv::transform
