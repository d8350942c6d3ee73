/*
 * Checks the path from a table of edges to drawable node and edge rows: start positions hashed
 * from names, splitting into connected parts, relaxing each part in a set number of passes, and
 * packing the parts into one unit square or cube. layout_places runs that path once for a whole
 * layer, and layout_nodes_at and layout_edges_at then look up its places by name for the rows of
 * one panel. The places have to depend on the network alone, so several tests demand exact
 * equality where row order or metering differs. Tables without a usable edge, and networks that
 * are too large, must give no layout.
 */
#include "transform/network.h"

#include <gtest/gtest.h>

#include <string>

#include "frames.h"
#include "values/limits.h"

namespace network_test {

using kiv::data::DataFrame;
using kiv::testing::expect_nums;
using kiv::testing::kNaN;
using kiv::testing::nums;
using kiv::testing::Nums;
using kiv::testing::strs;
using kiv::testing::Strs;
using namespace kiv::transform;

using Edge = std::pair<std::string, std::string>;

// Builds a table with one row per edge, in the order given. Self-loops, repeated edges and empty
// names go in untouched, so the tests can see how the layout treats them.
DataFrame edge_table(const std::vector<Edge>& edges) {
  Strs from;
  Strs to;
  for (const auto& [a, b] : edges) {
    from.push_back(a);
    to.push_back(b);
  }
  return DataFrame{}.with_str("from", std::move(from)).with_str("to", std::move(to));
}

// Each node's places by name, compared within 1e-9.
void expect_places(const NodePlaces& got, const std::vector<std::pair<std::string, Nums>>& want,
                   const std::string& what) {
  // Equal sizes, together with finding each distinct wanted name below, show that there is no
  // surplus node. The assertion also ends the helper before any lookup.
  ASSERT_EQ(got.places.size(), want.size()) << what;
  for (const auto& [name, coords] : want) {
    auto it = got.index.find(name);
    ASSERT_NE(it, got.index.end()) << what << ": " << name;
    expect_nums(got.places[it->second], coords, what + ": " + name, 1e-9);
  }
}

TEST(NetworkLayout, StartPositionsFromNamesAlone) {
  struct Case {
    std::string name;
    Nums start;
  };
  // Worked from the name's bytes: h = 0x9e3779b97f4a7c15 + Σ b·31^k, each axis
  // k adding k·1000003, mixed by SplitMix64's finalizer, top 53 bits.
  const std::vector<Case> cases = {
      {"a", {0.31002291861606535, 0.5456269835120047, 0.862127877385118}},
      {"b", {0.9411416520891879, 0.05258937803421182, 0.6945267679253428}},
      {"alpha", {0.5488507424655387, 0.36059359773600574, 0.3750618367233717}},
      {"", {0.8833108082136426, 0.3515674306724538, 0.11533698361219769}},
  };
  // The start depends on the name and the axis, with no random state or row number involved; this
  // is what lets a layout be repeated exactly. The empty name is valid here and hashes from the
  // constant alone.
  for (const Case& c : cases) expect_nums(node_start(c.name, 3), c.start, c.name);
}

// These rows fit 40,000,000 / n², rounded down and held between 24 and 240. For example, 500 nodes
// give 160 and 409 give 239.1, so 239. The pairs of 408/409 and 1264/1265 sit on either side of
// the points where the limits take over.
TEST(NetworkLayout, PassCountsByPartSize) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      {2, 240}, {408, 240}, {409, 239}, {500, 160}, {1264, 25}, {1265, 24}, {2000, 24}, {100000, 24}};
  for (const auto& [n, passes] : cases) EXPECT_EQ(relax_passes(n), passes) << n;
}

TEST(NetworkLayout, SmallNetworksWorkedThrough) {
  struct Case {
    const char* what;
    std::vector<Edge> edges;
    std::size_t d;
    std::vector<std::pair<std::string, Nums>> places;
  };
  // Coordinates are scaled so that the finished layout reaches 0 and 1 on each axis, which is why
  // a single edge ends in opposite corners. The path's middle node is slightly off one half
  // because relaxing stops after a set number of passes.
  const std::vector<Case> cases = {
      {"one edge: opposite corners", {{"a", "b"}}, 2, {{"a", {0, 1}}, {"b", {1, 0}}}},
      {"a path of three", {{"a", "b"}, {"b", "c"}}, 2,
       {{"a", {1, 1}}, {"b", {0.49994949064111294, 0.49994949064111294}}, {"c", {0, 0}}}},
      {"a triangle in three dimensions", {{"a", "b"}, {"b", "c"}, {"c", "a"}}, 3,
       {{"a", {0.5016065117114485, 1, 1}},
        {"b", {1, 0.012975532461493001, 0}},
        {"c", {0, 0, 0.18250218965006276}}}},
      // The 5-node ring is laid first, from x = 0 in the top row; the path of
      // three goes to the next row down.
      {"two parts packed in rows",
       {{"a", "b"}, {"b", "c"}, {"x", "y"}, {"y", "z"}, {"z", "w"}, {"w", "v"}, {"v", "x"}},
       2,
       {{"a", {0.610433544570039, 0.40636758106985993}},
        {"b", {0.3051859396780401, 0.20316326516893768}},
        {"c", {0, 0}},
        {"v", {0.49879644806006185, 0.6400295921353101}},
        {"w", {1, 0.7766934401257943}},
        {"x", {0, 0.7779893342711114}},
        {"y", {0.19299418771069712, 1}},
        {"z", {0.811144996748781, 0.9991692669690532}}}},
  };
  for (const Case& c : cases) {
    auto places = layout_places(edge_table(c.edges), "from", "to", c.d);
    // The result must be known to hold a value before it is dereferenced on the next line. A
    // failure here ends the test, so later cases are not run.
    ASSERT_TRUE(places) << c.what;
    expect_places(*places, c.places, c.what);
  }
}

TEST(NetworkLayout, SameNetworkInAnyRowOrderGivesTheSamePlaces) {
  // Two separate parts, a, k, m, q and y, z, so the order of the parts is tested along with the
  // order of the edges.
  const std::vector<Edge> rows = {{"k", "m"}, {"a", "k"}, {"m", "q"}, {"q", "a"}, {"z", "y"}, {"k", "q"}};
  auto first = layout_places(edge_table(rows), "from", "to", 2);
  std::vector<Edge> permuted = {rows[4], rows[2], rows[5], rows[0], rows[3], rows[1]};
  auto second = layout_places(edge_table(permuted), "from", "to", 2);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  // Exact equality on purpose. Floating-point sums can change with the order of adding, so this
  // holds only while the layout's arithmetic does not follow the order of the rows.
  EXPECT_EQ(*first, *second);
  // Node order is by name bytes, a proper prefix first.
  auto prefixed = layout_places(edge_table({{"ab", "a"}, {"b", "ab"}}), "from", "to", 2);
  ASSERT_TRUE(prefixed);
  // Indexes follow the sorted names and not first appearance: "ab" is met first in this table but
  // comes second.
  EXPECT_EQ(prefixed->index.at("a"), 0u);
  EXPECT_EQ(prefixed->index.at("ab"), 1u);
  EXPECT_EQ(prefixed->index.at("b"), 2u);
}

TEST(NetworkLayout, NothingToPlace) {
  struct Case {
    const char* what;
    DataFrame table;
    std::size_t d;
  };
  // The first two entries are used again by index at the end of this test, so their order matters.
  std::vector<Case> cases = {
      {"only self-loops", edge_table({{"a", "a"}, {"b", "b"}}), 2},
      {"empty ends", edge_table({{"", "b"}, {"a", ""}}), 2},
      {"a Numeric end", DataFrame{}.with_str("from", {"a"}).with_float("to", {1}), 2},
      {"no columns", DataFrame{}, 2},
      {"one coordinate", edge_table({{"a", "b"}}), 1},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(graph_layout(c.table, "from", "to", c.d)) << c.what;
    EXPECT_FALSE(layout_places(c.table, "from", "to", c.d)) << c.what;
  }
  // Valid places for a and b. The panels below name these same nodes, but a self-loop or a row
  // with an empty end is no edge, so both results are empty frames.
  NodePlaces any = *layout_places(edge_table({{"a", "b"}}), "from", "to", 2);
  EXPECT_EQ(layout_nodes_at(any, cases[0].table, "from", "to", 2), DataFrame{});
  EXPECT_EQ(layout_edges_at(any, cases[1].table, "from", "to", 2), DataFrame{});
}

// One leaf per unit of the ceiling plus the hub makes ceiling + 1 nodes, the smallest network that
// must be refused.
TEST(NetworkLayout, RefusesNetworksAboveTheNodeCeiling) {
  std::vector<Edge> star;
  for (std::size_t i = 0; i < kiv::limits::kLayoutNodeCeiling; ++i) {
    std::string leaf = "n";
    leaf += std::to_string(i);
    star.emplace_back("hub", leaf);
  }
  EXPECT_FALSE(graph_layout(edge_table(star), "from", "to", 2));
}

// Each pass of each part weighs every two of its nodes and each of its
// edges; the meter counts exactly that, pass by pass, and leaves the places
// as they are without it.
TEST(NetworkLayout, EveryPassChargesThePairsItWeighs) {
  struct Case {
    const char* what;
    std::vector<Edge> edges;
    double pairs;  // over every pass of every part
  };
  // A chain of 500 nodes: one part, 160 passes of 500 x 499 / 2 pairs and
  // 499 edges.
  std::vector<Edge> chain;
  // Node names run from c0 to c499, so 499 edges join 500 nodes into a single part.
  for (int i = 1; i < 500; ++i) chain.emplace_back("c" + std::to_string(i - 1), "c" + std::to_string(i));
  const std::vector<Case> cases = {
      {"one edge", {{"a", "b"}}, 240 * (1 + 1)},
      // A triangle (3 pairs, 3 edges) and a pair joined twice (1 pair, 2
      // edges), 240 passes each; a self-loop is no edge.
      {"two parts", {{"a", "b"}, {"b", "c"}, {"c", "a"}, {"x", "y"}, {"y", "x"}, {"z", "z"}},
       240 * (3 + 3) + 240 * (1 + 2)},
      {"a chain of 500", chain, 160 * (500.0 * 499 / 2 + 499)},
  };
  for (const Case& c : cases) {
    kiv::work::Meter meter;
    const auto metered = layout_places(edge_table(c.edges), "from", "to", 2, &meter);
    // The expected totals are whole numbers far below 2^53, so the double count can be compared
    // exactly. The chain comes to 160 × 125,249 = 20,039,840.
    EXPECT_EQ(meter.count(kiv::work::Kind::LayoutPairs), c.pairs) << c.what;
    EXPECT_EQ(metered, layout_places(edge_table(c.edges), "from", "to", 2)) << c.what;
  }
  // Past the allowance the layout stops before the pass that would pass it.
  kiv::work::Meter short_meter;
  // Room for exactly ten passes of the triangle, which is the larger part and so is laid first.
  // Each of its passes weighs 3 pairs and 3 edges.
  short_meter.allowance = 10 * kiv::work::units_per(kiv::work::Kind::LayoutPairs) * (3 + 3);
  EXPECT_THROW(layout_places(edge_table(cases[1].edges), "from", "to", 3, &short_meter), kiv::work::Exhausted);
  // Eleven passes are counted although ten fit: the charge is added to the meter first and then
  // found to exceed the allowance. 60 pairs pass, and 66 throw before the eleventh pass is run.
  EXPECT_EQ(short_meter.count(kiv::work::Kind::LayoutPairs), 11 * (3 + 3));
}

TEST(NetworkLayout, ComponentsLargestFirstThenByName) {
  // Edges (0-1), (2-3), (4-5), (3-4) over six nodes, then a lone pair.
  std::vector<GraphEdge> edges = {{.from = 0, .to = 1, .row = 0},
                                  {.from = 2, .to = 3, .row = 1},
                                  {.from = 3, .to = 4, .row = 3},
                                  {.from = 4, .to = 5, .row = 2},
                                  {.from = 6, .to = 7, .row = 4}};
  // The edges 2-3, 3-4 and 4-5 chain into one part of four, which goes first. The two pairs are
  // equal in size, so the one with the lower node index leads. The row numbers are out of order
  // and must not affect the result.
  auto parts = connected_parts(8, edges);
  EXPECT_EQ(parts, (std::vector<std::vector<std::size_t>>{{2, 3, 4, 5}, {0, 1}, {6, 7}}));
}

// The self-loop in row 2 adds neither an edge nor any degree: c counts 1, from row 3 alone. Edges
// keep their original row number, here 0, 1 and 3, so a skipped row does not shift the ones after
// it.
TEST(PanelGraph, NodesFirstMetAndEdgesPerRow) {
  auto g = panel_graph(edge_table({{"b", "a"}, {"a", "b"}, {"c", "c"}, {"a", "c"}}), "from", "to");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->names, (Strs{"b", "a", "c"}));
  EXPECT_EQ(g->degree, (Nums{2, 3, 1}));
  EXPECT_EQ(g->edges, (std::vector<GraphEdge>{{.from = 0, .to = 1, .row = 0},
                                              {.from = 1, .to = 0, .row = 1},
                                              {.from = 1, .to = 2, .row = 3}}));
}

TEST(PanelGraph, NodeAndEdgeRowsFromTheLayersPlaces) {
  DataFrame whole = edge_table({{"a", "b"}, {"b", "c"}, {"c", "a"}});
  whole = std::move(whole).with_time("when", {86400, 0, 172800}, kiv::time::TimeUnit::Day);
  whole = std::move(whole).with_levels("kind", {"p", "q", "p"}, {"q", "p"});
  // Places come from the whole table, while the rows drawn come from a panel that lacks b-c. Node
  // positions therefore do not depend on which rows a panel keeps, but degrees do: b and c drop to
  // 1.
  NodePlaces places = *layout_places(whole, "from", "to", 3);
  DataFrame panel = whole.keep_rows({true, false, true});

  DataFrame nodes = layout_nodes_at(places, panel, "from", "to", 3);
  EXPECT_EQ(strs(nodes, "name"), (Strs{"a", "b", "c"}));
  expect_nums(nums(nodes, "degree"), {2, 1, 1}, "degree");
  const auto& pa = places.places[places.index.at("a")];
  const auto& pb = places.places[places.index.at("b")];
  const auto& pc = places.places[places.index.at("c")];
  expect_nums(nums(nodes, "layout_x"), {pa[0], pb[0], pc[0]}, "x");
  expect_nums(nums(nodes, "layout_z"), {pa[2], pb[2], pc[2]}, "z");
  // Asking for two dimensions from places that hold three leaves the z column out altogether.
  EXPECT_EQ(layout_nodes_at(places, panel, "from", "to", 2).column("layout_z"), nullptr);

  DataFrame edges = layout_edges_at(places, panel, "from", "to", 3);
  // The layout columns hold the from end and the edge columns the to end. The kept rows are a-b
  // and c-a, so the starts are a, c and the ends are b, a.
  expect_nums(nums(edges, "layout_x"), {pa[0], pc[0]}, "from x");
  expect_nums(nums(edges, "edge_y"), {pb[1], pa[1]}, "to y");
  expect_nums(nums(edges, "edge_z"), {pb[2], pa[2]}, "to z");
  // Carried columns replace layout columns of the same name; moments come out
  // as plain numbers and texts keep their declared levels.
  EXPECT_EQ(strs(edges, "from"), (Strs{"a", "c"}));
  ASSERT_NE(edges.column("when"), nullptr);
  EXPECT_EQ(edges.column("when")->numeric()->time, std::nullopt);
  expect_nums(nums(edges, "when"), {86400, 172800}, "when");
  ASSERT_NE(edges.levels("kind"), nullptr);
  // Both kept rows have kind "p", yet "q" is still declared and still first: the levels are
  // carried over, not rebuilt from the values left.
  EXPECT_EQ(*edges.levels("kind"), (Strs{"q", "p"}));

  // A panel naming a node the layer's places lack draws nothing.
  DataFrame stranger = edge_table({{"a", "zz"}});
  // One unknown node empties the whole result, even though a has a place.
  EXPECT_EQ(layout_nodes_at(places, stranger, "from", "to", 3), DataFrame{});
  EXPECT_EQ(layout_edges_at(places, stranger, "from", "to", 3), DataFrame{});
}

TEST(PanelGraph, CarriedColumnReplacesALayoutColumn) {
  // NaN marks the carried column, as it cannot be mistaken for a coordinate worked out by the
  // layout.
  DataFrame t = edge_table({{"a", "b"}}).with_float("edge_x", {kNaN});
  NodePlaces places = *layout_places(t, "from", "to", 2);
  DataFrame edges = layout_edges_at(places, t, "from", "to", 2);
  expect_nums(nums(edges, "edge_x"), {kNaN}, "carried");
}

}  // namespace network_test
