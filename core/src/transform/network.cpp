/*
 * Turns an edge list into fixed node places, then writes node and edge tables at those places.
 * graph_layout reads the edges, renumbers the nodes by name, relaxes one connected part at a time
 * and packs the parts together; layout_places keeps the result with a name index. layout_nodes_at
 * and layout_edges_at read a panel's rows afresh, with node numbers of their own, so names are the
 * link back to the stored places. Relaxation and packing rewrite the same vector of places, in
 * that order.
 */
#include "transform/network.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "values/limits.h"
#include "values/mix.h"
#include "work/meter.h"

namespace kiv::transform {

namespace network {
namespace {

using data::DataFrame;

// Edges as the rows give them: nodes numbered in the order first met (from
// before to), one edge per row joining two different non-empty names.
struct EdgeRead {
  // Views into the frame's texts, so the frame must outlive this struct.
  std::vector<std::string_view> names;
  std::vector<GraphEdge> edges;
};

// Rows (b, a), (a, c), (a, a) and (d, empty) give the names b, a, c and the edges 0-1 and 1-2. A
// repeated pair gives a second edge, which pulls and counts towards the degree again.
std::optional<EdgeRead> read_edges(const DataFrame& frame, std::string_view from, std::string_view to) {
  if (frame.columns.empty()) return std::nullopt;
  const data::Texts* a = frame.str_col(from);
  const data::Texts* b = frame.str_col(to);
  if (!a || !b) return std::nullopt;
  EdgeRead out;
  std::unordered_map<std::string_view, std::size_t> index;
  auto node = [&](std::string_view name) {
    auto [it, fresh] = index.try_emplace(name, out.names.size());
    if (fresh) out.names.push_back(name);
    return it->second;
  };
  const std::size_t rows = std::min<std::uint64_t>(frame.nrows, std::min(a->size(), b->size()));
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string_view f = (*a)[r];
    const std::string_view t = (*b)[r];
    // Tested before either end is numbered: a name met only in skipped rows becomes no node, so
    // every node has an edge.
    if (f.empty() || t.empty() || f == t) continue;
    const std::size_t fi = node(f);
    const std::size_t ti = node(t);
    out.edges.push_back({.from = fi, .to = ti, .row = r});
  }
  return out;
}

// The fixed starting coordinate k of a node, from its name's bytes.
double start_coordinate(std::string_view name, std::size_t k) {
  // Unsigned arithmetic wraps, and reading the bytes as unsigned char gives the same sum whether
  // or not plain char is signed. For "ab" the sum is 97 * 31 + 98 = 3105; axis 0 mixes 3105, axis
  // 1 mixes 1003108.
  std::uint64_t inner = 0;
  for (unsigned char c : name) inner = inner * 31u + c;
  return mix::unit(inner + static_cast<std::uint64_t>(k) * 1000003ull);
}

// Shortens the path while climbing it by pointing nodes at their grandparents. In the chain 3, 2,
// 1, 0 a search from 3 makes 1 the parent of 3, moves to 1 and ends at 0. No node's root changes.
std::size_t part_root(std::vector<std::size_t>& parent, std::size_t x) {
  while (parent[x] != x) {
    parent[x] = parent[parent[x]];
    x = parent[x];
  }
  return x;
}

// One component's relaxation with D coordinates, on local copies laid out
// axis by axis. The sums run in the order the pairs and edges are listed.
// Each pass is charged before it runs, by the pairs it weighs.
template <std::size_t D>
void relax_local(std::vector<std::vector<double>>& places, std::span<const std::size_t> part,
                 const std::vector<std::pair<std::size_t, std::size_t>>& local_edges, work::Meter* meter) {
  const std::size_t n = part.size();
  std::array<std::vector<double>, D> p;
  std::array<std::vector<double>, D> disp;
  for (std::size_t c = 0; c < D; ++c) {
    p[c].resize(n);
    disp[c].resize(n);
    for (std::size_t i = 0; i < n; ++i) p[c][i] = places[part[i]][c];
  }
  // The distance at which push and pull balance: at distance x two nodes push with k2 / x and an
  // edge pulls with x * x / k, equal at x = k. Four nodes give k = 0.5.
  const double k = std::sqrt(1.0 / static_cast<double>(n));
  const double k2 = k * k;
  double t = 0.1;
  const std::size_t passes = relax_passes(n);
  const double weighed = pass_pairs(n, local_edges.size());
  for (std::size_t pass = 0; pass < passes; ++pass) {
    work::charge(meter, work::Kind::LayoutPairs, weighed);
    for (std::size_t c = 0; c < D; ++c) std::fill(disp[c].begin(), disp[c].end(), 0.0);
    // Each pair is weighed once and pushes both ends equally, with opposite signs. Node i's sum is
    // loaded with what earlier nodes added to it and written back after the inner loop; starting
    // from zero would lose those pushes.
    for (std::size_t i = 0; i < n; ++i) {
      std::array<double, D> pi;
      std::array<double, D> di;
      for (std::size_t c = 0; c < D; ++c) {
        pi[c] = p[c][i];
        di[c] = disp[c][i];
      }
      for (std::size_t j = i + 1; j < n; ++j) {
        std::array<double, D> delta;
        double s = 0.0;
        for (std::size_t c = 0; c < D; ++c) {
          delta[c] = pi[c] - p[c][j];
          s += delta[c] * delta[c];
        }
        // The small term keeps the division finite for two nodes at the same spot; their delta is
        // zero, so neither pushes the other.
        const double f = k2 / (s + 1e-9);
        for (std::size_t c = 0; c < D; ++c) {
          const double push = f * delta[c];
          di[c] += push;
          disp[c][j] -= push;
        }
      }
      for (std::size_t c = 0; c < D; ++c) disp[c][i] = di[c];
    }
    for (const auto& [a, b] : local_edges) {
      std::array<double, D> delta;
      double s = 0.0;
      for (std::size_t c = 0; c < D; ++c) {
        delta[c] = p[c][a] - p[c][b];
        s += delta[c] * delta[c];
      }
      const double g = std::sqrt(s + 1e-9) / k;
      for (std::size_t c = 0; c < D; ++c) {
        const double pull = g * delta[c];
        disp[c][a] -= pull;
        disp[c][b] += pull;
      }
    }
    // Nodes move only after the whole pass is summed, so all its forces are measured from the same
    // places.
    for (std::size_t i = 0; i < n; ++i) {
      double s = 0.0;
      for (std::size_t c = 0; c < D; ++c) s += disp[c][i] * disp[c][i];
      const double len = std::sqrt(s + 1e-9);
      // The sum gives the direction and t caps the length: with t = 0.1 a sum of length 0.5 moves
      // the node by 0.1, one of length 0.02 by 0.02. A zero sum still divides by a positive len.
      const double step = std::min(len, t);
      for (std::size_t c = 0; c < D; ++c) p[c][i] += disp[c][i] / len * step;
    }
    // The shrinking cap lets the nodes settle: the last of 24 passes allows about 0.05, the last
    // of 240 about 0.00007.
    if (pass + 1 < passes) t *= 0.97;
  }
  for (std::size_t c = 0; c < D; ++c) {
    for (std::size_t i = 0; i < n; ++i) places[part[i]][c] = p[c][i];
  }
}

double edge_length(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t c = 0; c < a.size(); ++c) s += (a[c] - b[c]) * (a[c] - b[c]);
  return std::sqrt(s);
}

// Each axis is stretched on its own, so proportions between axes are not kept. Values 2, 3 and 6
// become 0, 0.25 and 1.
void scale_to_unit(std::vector<std::vector<double>>& places) {
  if (places.empty()) return;
  const std::size_t d = places.front().size();
  for (std::size_t c = 0; c < d; ++c) {
    double lo = places.front()[c];
    double hi = lo;
    for (const auto& p : places) {
      lo = std::min(lo, p[c]);
      hi = std::max(hi, p[c]);
    }
    for (auto& p : places) p[c] = hi > lo ? (p[c] - lo) / (hi - lo) : 0.5;
  }
}

DataFrame with_numbers(DataFrame frame, std::string name, std::vector<double> values) {
  frame.insert(std::move(name), data::Column{data::Column::Numeric{std::move(values), std::nullopt}});
  return frame;
}

}  // namespace
}  // namespace network

std::vector<double> node_start(std::string_view name, std::size_t d) {
  using namespace network;
  std::vector<double> out(d);
  for (std::size_t k = 0; k < d; ++k) out[k] = start_coordinate(name, k);
  return out;
}

// Computed in double so that the product cannot wrap. Five nodes and four edges give 10 + 4 = 14.
double pass_pairs(std::size_t nodes, std::size_t edges) {
  const double n = static_cast<double>(nodes);
  return n * (n - 1) / 2 + static_cast<double>(edges);
}

// The square is tested as a double first, so the integer n * n below neither wraps nor divides as
// zero. 100 nodes would give 4000 passes and get 240, 500 get 160, 2000 would give 10 and get 24.
std::size_t relax_passes(std::size_t n) {
  const double square = static_cast<double>(n) * static_cast<double>(n);
  if (n == 0 || square > 40000000.0) return 24;
  const std::size_t passes = 40000000 / (n * n);
  return std::clamp<std::size_t>(passes, 24, 240);
}

// Union-find over the edges, whose ends must be below nodes, then one walk that collects the
// trees. Five nodes with the edges 3-4 and 1-2 are met as {0}, {1, 2}, {3, 4} and returned as {1,
// 2}, {3, 4}, {0}.
std::vector<std::vector<std::size_t>> connected_parts(std::size_t nodes, std::span<const GraphEdge> edges) {
  using namespace network;
  std::vector<std::size_t> parent(nodes);
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  for (const auto& [a, b, row] : edges) {
    const std::size_t ra = part_root(parent, a);
    const std::size_t rb = part_root(parent, b);
    if (ra == rb) continue;
    // The smaller root stays, so a part's root is its smallest node.
    if (ra < rb) {
      parent[rb] = ra;
    } else {
      parent[ra] = rb;
    }
  }
  std::vector<std::vector<std::size_t>> parts;
  std::vector<std::size_t> part_of_root(nodes, nodes);
  // Walking upwards makes each list ascending, which relax_part's binary search relies on.
  for (std::size_t v = 0; v < nodes; ++v) {
    const std::size_t root = part_root(parent, v);
    if (part_of_root[root] == nodes) {
      part_of_root[root] = parts.size();
      parts.emplace_back();
    }
    parts[part_of_root[root]].push_back(v);
  }
  // Parts were met in the order of their first node, whose name is their
  // smallest: a stable sort by size alone keeps equal sizes by name.
  std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  return parts;
}

void relax_part(std::vector<std::vector<double>>& places, std::span<const std::size_t> part,
                std::span<const GraphEdge> edges, work::Meter* meter) {
  using namespace network;
  if (part.empty()) return;
  auto local = [&](std::size_t node) -> std::optional<std::size_t> {
    auto it = std::lower_bound(part.begin(), part.end(), node);
    if (it == part.end() || *it != node) return std::nullopt;
    return static_cast<std::size_t>(it - part.begin());
  };
  std::vector<std::pair<std::size_t, std::size_t>> local_edges;
  // Edges of other parts fail the look-up; the rest keep their order, and with it the order of the
  // sums in relax_local.
  for (const auto& [a, b, row] : edges) {
    auto la = local(a);
    auto lb = local(b);
    if (la && lb) local_edges.emplace_back(*la, *lb);
  }
  const std::size_t d = places[part.front()].size();
  if (d == 2) {
    relax_local<2>(places, part, local_edges, meter);
  } else if (d == 3) {
    relax_local<3>(places, part, local_edges, meter);
  }
}

void pack_parts(std::vector<std::vector<double>>& places, std::span<const std::vector<std::size_t>> parts,
                std::span<const GraphEdge> edges) {
  using namespace network;
  if (places.empty()) return;
  if (parts.size() > 1) {
    const std::size_t d = places.front().size();
    std::vector<std::size_t> part_of(places.size(), 0);
    for (std::size_t c = 0; c < parts.size(); ++c) {
      for (std::size_t v : parts[c]) part_of[v] = c;
    }
    std::vector<double> length_sum(parts.size(), 0.0);
    std::vector<std::size_t> length_count(parts.size(), 0);
    // Both ends of an edge lie in one part, so the from end alone tells which part the length
    // counts for.
    for (const auto& [a, b, row] : edges) {
      const std::size_t c = part_of[a];
      length_sum[c] += edge_length(places[a], places[b]);
      length_count[c] += 1;
    }
    struct Extent {
      std::vector<double> lo, hi;
      double s = 1.0, w = 0.0, h = 0.0;
    };
    std::vector<Extent> ext(parts.size());
    double area = 0.0;
    double widest = 0.0;
    for (std::size_t c = 0; c < parts.size(); ++c) {
      Extent& e = ext[c];
      const double mean = length_count[c] ? length_sum[c] / static_cast<double>(length_count[c]) : 0.0;
      // A part without edges, or with edges of practically no length, keeps scale 1 instead of
      // dividing by nearly zero.
      e.s = mean > 1e-12 ? mean : 1.0;
      e.lo = places[parts[c].front()];
      e.hi = e.lo;
      for (std::size_t v : parts[c]) {
        for (std::size_t k = 0; k < d; ++k) {
          e.lo[k] = std::min(e.lo[k], places[v][k]);
          e.hi[k] = std::max(e.hi[k], places[v][k]);
        }
      }
      e.w = (e.hi[0] - e.lo[0]) / e.s;
      e.h = (e.hi[1] - e.lo[1]) / e.s;
      area += (1.0 + e.w) * (1.0 + e.h);
      widest = std::max(widest, e.w);
    }
    // The root of the summed box areas, gaps of 1 included, makes the sheet roughly square. Four
    // boxes of 3 by 3 give 64 and a width of 8: the second box ends at 7 and fits, the third would
    // end at 11 and opens a row at y0 = 4.
    const double row_width = std::max(std::sqrt(area), std::max(0.0, widest));
    double x0 = 0.0;
    double y0 = 0.0;
    double rh = 0.0;
    for (std::size_t c = 0; c < parts.size(); ++c) {
      const Extent& e = ext[c];
      if (x0 > 0.0 && x0 + e.w > row_width) {
        y0 = y0 + rh + 1.0;
        rh = 0.0;
        x0 = 0.0;
      }
      for (std::size_t v : parts[c]) {
        std::vector<double>& p = places[v];
        p[0] = (p[0] - e.lo[0]) / e.s + x0;
        // Rows are laid towards negative y: the part's top lands at -y0 and its bottom at -(y0 +
        // e.h), without mirroring the part.
        p[1] = -((e.hi[1] - p[1]) / e.s + y0);
        if (d > 2) p[2] = (p[2] - (e.lo[2] + e.hi[2]) / 2.0) / e.s;
      }
      rh = std::max(rh, e.h);
      x0 = x0 + e.w + 1.0;
    }
  }
  scale_to_unit(places);
}

// The table's row order does not affect the places: nodes are numbered by name and start from
// their names, and edges are sorted before any sum is formed. Parts need the final numbers, and
// packing needs the relaxed places, so the steps cannot be swapped.
std::optional<GraphLayout> graph_layout(const data::DataFrame& frame, std::string_view from, std::string_view to,
                                        std::size_t d, work::Meter* meter) {
  using namespace network;
  if (d != 2 && d != 3) return std::nullopt;
  std::optional<EdgeRead> read = read_edges(frame, from, to);
  if (!read || read->names.size() < 2 || read->edges.empty()) return std::nullopt;
  if (read->names.size() > limits::kLayoutNodeCeiling) return std::nullopt;

  const std::size_t n = read->names.size();
  std::vector<std::size_t> by_name(n);
  std::iota(by_name.begin(), by_name.end(), std::size_t{0});
  std::sort(by_name.begin(), by_name.end(), [&](std::size_t a, std::size_t b) { return read->names[a] < read->names[b]; });
  std::vector<std::size_t> renumber(n);
  GraphLayout out;
  out.names.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // by_name leads from new number to old, renumber from old to new. Names met as c, a, b give
    // by_name 1, 2, 0 and renumber 2, 0, 1.
    renumber[by_name[i]] = i;
    out.names.emplace_back(read->names[by_name[i]]);
  }
  out.edges.reserve(read->edges.size());
  out.degree.assign(n, 0.0);
  for (const auto& [a, b, row] : read->edges) {
    out.edges.push_back({.from = renumber[a], .to = renumber[b], .row = row});
    out.degree[renumber[a]] += 1.0;
    out.degree[renumber[b]] += 1.0;
  }
  std::sort(out.edges.begin(), out.edges.end(), [](const GraphEdge& x, const GraphEdge& y) {
    const auto& [xa, xb, xr] = x;
    const auto& [ya, yb, yr] = y;
    return std::make_tuple(std::min(xa, xb), std::max(xa, xb), xa, xb, xr) <
           std::make_tuple(std::min(ya, yb), std::max(ya, yb), ya, yb, yr);
  });

  out.places.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.places[i] = node_start(out.names[i], d);
  }
  const std::vector<std::vector<std::size_t>> parts = connected_parts(n, out.edges);
  for (const auto& part : parts) relax_part(out.places, part, out.edges, meter);
  pack_parts(out.places, parts, out.edges);
  return out;
}

// Names and places share one numbering, so each index entry is the position of that name's
// coordinates.
std::optional<NodePlaces> layout_places(const data::DataFrame& frame, std::string_view from, std::string_view to,
                                        std::size_t d, work::Meter* meter) {
  std::optional<GraphLayout> layout = graph_layout(frame, from, to, d, meter);
  if (!layout) return std::nullopt;
  NodePlaces out;
  out.places = std::move(layout->places);
  for (std::size_t i = 0; i < layout->names.size(); ++i) out.index.emplace(std::move(layout->names[i]), i);
  return out;
}

// The node numbers belong to this panel's own names and not to graph_layout's, so they must not
// index NodePlaces; places_of translates by name.
std::optional<PanelGraph> panel_graph(const data::DataFrame& frame, std::string_view from, std::string_view to) {
  using namespace network;
  std::optional<EdgeRead> read = read_edges(frame, from, to);
  if (!read || read->names.size() < 2 || read->edges.empty()) return std::nullopt;
  PanelGraph out;
  out.names.assign(read->names.begin(), read->names.end());
  out.degree.assign(out.names.size(), 0.0);
  for (const auto& [a, b, row] : read->edges) {
    out.degree[a] += 1.0;
    out.degree[b] += 1.0;
  }
  out.edges = std::move(read->edges);
  return out;
}

// The result lines up with names, so a PanelGraph's node numbers index it directly. An index entry
// pointing past places counts as missing.
std::optional<std::vector<std::vector<double>>> places_of(const NodePlaces& places,
                                                          std::span<const std::string> names) {
  std::vector<std::vector<double>> out;
  out.reserve(names.size());
  for (const std::string& name : names) {
    auto it = places.index.find(name);
    if (it == places.index.end() || it->second >= places.places.size()) return std::nullopt;
    out.push_back(places.places[it->second]);
  }
  return out;
}

namespace network {
namespace {

// A panel's graph with every node's place, each holding at least `axes`
// coordinates.
struct PlacedGraph {
  PanelGraph graph;
  std::vector<std::vector<double>> at;
};

// None when the panel has no graph, or a node has no place or too few
// coordinates in it.
std::optional<PlacedGraph> placed_graph(const NodePlaces& places, const DataFrame& frame, std::string_view from,
                                        std::string_view to, std::size_t axes) {
  std::optional<PanelGraph> graph = panel_graph(frame, from, to);
  if (!graph) return std::nullopt;
  std::optional<std::vector<std::vector<double>>> at = places_of(places, graph->names);
  if (!at) return std::nullopt;
  // The callers read p[c] for each axis without a check of their own.
  for (const auto& p : *at) {
    if (p.size() < axes) return std::nullopt;
  }
  return PlacedGraph{std::move(*graph), std::move(*at)};
}

}  // namespace
}  // namespace network

data::DataFrame layout_nodes_at(const NodePlaces& places, const data::DataFrame& frame, std::string_view from,
                                std::string_view to, std::size_t d) {
  using namespace network;
  // Any d up to 2 means two axes. Places stored with two coordinates but asked for with three give
  // the empty frame.
  const std::size_t axes = d > 2 ? 3 : 2;
  std::optional<PlacedGraph> placed = placed_graph(places, frame, from, to, axes);
  if (!placed) return DataFrame{};
  PanelGraph& graph = placed->graph;
  const std::vector<std::vector<double>>& at = placed->at;
  std::array<std::vector<double>, 3> coords;
  for (std::size_t c = 0; c < axes; ++c) {
    coords[c].reserve(at.size());
    for (const auto& p : at) coords[c].push_back(p[c]);
  }
  DataFrame out;
  // Empties graph.names; the places were looked up before, and nothing below reads the names.
  out.insert("name", data::Column{data::Column::Text{std::move(graph.names), nullptr}});
  out = with_numbers(std::move(out), "degree", std::move(graph.degree));
  out = with_numbers(std::move(out), kNodePlace.x, std::move(coords[0]));
  out = with_numbers(std::move(out), kNodePlace.y, std::move(coords[1]));
  if (axes > 2) out = with_numbers(std::move(out), kNodePlace.z, std::move(coords[2]));
  return out;
}

// Collects both ends and the source row of each edge in one pass, then uses those rows to pick
// values from the panel's columns. Output rows follow the panel's row order.
data::DataFrame layout_edges_at(const NodePlaces& places, const data::DataFrame& frame, std::string_view from,
                                std::string_view to, std::size_t d) {
  using namespace network;
  const std::size_t axes = d > 2 ? 3 : 2;
  std::optional<PlacedGraph> placed = placed_graph(places, frame, from, to, axes);
  if (!placed) return DataFrame{};
  const PanelGraph& graph = placed->graph;
  const std::vector<std::vector<double>>& at = placed->at;
  const std::size_t m = graph.edges.size();
  std::array<std::vector<double>, 3> start;
  std::array<std::vector<double>, 3> end;
  std::vector<std::size_t> rows;
  rows.reserve(m);
  for (std::size_t c = 0; c < axes; ++c) {
    start[c].reserve(m);
    end[c].reserve(m);
  }
  for (const auto& [a, b, row] : graph.edges) {
    for (std::size_t c = 0; c < axes; ++c) {
      start[c].push_back(at[a][c]);
      end[c].push_back(at[b][c]);
    }
    rows.push_back(row);
  }
  DataFrame out;
  out = with_numbers(std::move(out), kNodePlace.x, std::move(start[0]));
  out = with_numbers(std::move(out), kNodePlace.y, std::move(start[1]));
  out = with_numbers(std::move(out), kEdgeEnd.x, std::move(end[0]));
  out = with_numbers(std::move(out), kEdgeEnd.y, std::move(end[1]));
  if (axes > 2) {
    out = with_numbers(std::move(out), kNodePlace.z, std::move(start[2]));
    out = with_numbers(std::move(out), kEdgeEnd.z, std::move(end[2]));
  }

  std::vector<const std::string*> names;
  names.reserve(frame.columns.size());
  for (const auto& [name, column] : frame.columns) names.push_back(&name);
  // Sorting pointers avoids copying names, and the order of insertion no longer depends on how
  // frame.columns iterates.
  std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  for (const std::string* name : names) {
    const data::Column& column = frame.columns.find(*name)->second;
    if (const data::Column::Text* texts = column.text()) {
      data::Texts values;
      // An edge's row lies within the from and to columns, but another column may be shorter.
      for (std::size_t r : rows) values.push_back(r < texts->values.size() ? texts->values[r] : std::string_view());
      out.insert(*name, data::Column{data::Column::Text{std::move(values), texts->levels}});
    } else if (const data::Column::Numeric* numbers = column.numeric()) {
      std::vector<double> values;
      values.reserve(m);
      for (std::size_t r : rows) {
        values.push_back(r < numbers->values.size() ? numbers->values[r] : std::numeric_limits<double>::quiet_NaN());
      }
      out = with_numbers(std::move(out), *name, std::move(values));
    }
  }
  return out;
}

}  // namespace kiv::transform
