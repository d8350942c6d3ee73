// End to end: the partition, flow, network layout and cluster checks as the
// built kiv-cli reports them, strict (refused, exit 2, unless only warnings)
// and lenient (drawn, every finding still reported).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"

namespace hierarchy_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;
using Lines = std::vector<std::string>;

using kiv_cli::testing::kRefused;
// Ends the expected message in the two cases of NumericNamesShapeTheAdvice that have a numeric
// position; the case with two categorical positions ends in a shorter sentence instead.
const std::string kTileAdvice =
    "A clustered tile plot needs a category on each position: `zone * cluster(over = <profile>) + x(<leaves>) + "
    "y(<profile>) + color(<value>)`.";

// Runs the request from standard input under one of the two modes. Strict is the behaviour with
// KIV_STRICT absent, so the variable is removed from the child's environment: a value inherited
// from the shell running the tests would otherwise decide the mode. Lenient sets it to 0, and then
// nothing needs removing.
CliRun render(const std::string& request, bool strict) {
  std::vector<std::string> env;
  if (!strict) env.push_back("KIV_STRICT=0");
  return run_cli(Options{{}, request, env, strict ? std::vector<std::string>{"KIV_STRICT"} : std::vector<std::string>{},
                         ""});
}

// One request and what both modes must make of it. The findings are complete lines with their
// "kiv: " prefix but without the refusal line, which expect_case adds itself when blocks is true.
struct Case {
  const char* what;
  std::string request;
  Lines findings;  // every diagnostic line, in order
  bool blocks;     // whether strict mode refuses
};

// Strict: the findings, then the refusal line and exit 2 when something
// blocks; lenient: the same findings, drawn.
void expect_case(const Case& c) {
  // Strict output is compared whole, so a line too many fails as surely as a missing one. A
  // blocking case with one finding expects two lines, the finding and then kRefused; a
  // warning-only case expects just its findings.
  CliRun strict = render(c.request, true);
  Lines want = c.findings;
  if (c.blocks) want.push_back(kRefused);
  EXPECT_EQ(strict.err_lines(), want) << c.what;
  EXPECT_EQ(strict.exit_code, c.blocks ? 2 : 0) << c.what;
  // Holds in both directions: a refused request must leave standard output empty, and one with
  // only warnings must still put a document there.
  EXPECT_EQ(strict.out.empty(), c.blocks) << c.what;

  // Drawing anyway may add the drawing's own warnings (names thinned on a
  // crowded axis) after the checker's findings.
  CliRun lenient = render(c.request, false);
  // Only the leading lines are compared. With one finding expected and three lines printed, the
  // last two are dropped. The resize never lengthens the list, so a finding that fails to appear
  // still makes the comparison fail.
  Lines first = lenient.err_lines();
  if (first.size() > c.findings.size()) first.resize(c.findings.size());
  EXPECT_EQ(first, c.findings) << c.what;
  // Expected for blocking cases too: in lenient mode a finding that strict mode refuses changes
  // neither the exit code nor the fact that an SVG is drawn.
  EXPECT_EQ(lenient.exit_code, 0) << c.what;
  EXPECT_TRUE(lenient.out.starts_with("<svg")) << c.what;
}

// Joins prefix and index, so "n" and 7 give "n7". Different indices give different names, which
// the ceiling tests rely on to reach an exact count of nodes or leaves.
std::string numbered(const char* prefix, int i) {
  std::string out(prefix);
  out += std::to_string(i);
  return out;
}

// Writes the values as a JSON array: a and b become ["a", "b"], and an empty list becomes [].
// Nothing is escaped, so a value must not hold a quote, a backslash or a control character.
std::string json_strings(const std::vector<std::string>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", \"" : "\"") + values[i] + "\"";
  return out + "]";
}

// Here from and to are the JSON arrays of columns `s` and `d` of table `t`, not column names.
// layer_extra is pasted right after the layout object, so it must be empty or begin with a comma.
// Table `u` is in every request, but matters only when layer_extra points the layer at it; its
// second row has no source.
std::string layout_request(const std::string& layer_extra, const std::string& from, const std::string& to) {
  return R"({"spec": {"data": "t", "coord": {"network": {}}, "layers": [{"mark": "edge", "transforms": ["layout"],
    "layout": {"from": "s", "to": "d"})" +
         layer_extra + R"(}]}, "data": {"t": {"strings": {"s": )" + from + R"(, "d": )" + to +
         R"(}}, "u": {"strings": {"s": ["p", ""], "d": ["q", "q"]}}}})";
}

TEST(NetworkChecks, SelfLoopsAndOpenEnds) {
  // The first row joins p to itself and the third has an empty source, yet one finding is
  // expected: the self-loop is reported and the open end is not.
  expect_case({"a self-loop stops before the open ends",
               layout_request("", R"(["p", "p", ""])", R"(["p", "q", "q"])"),
               {"kiv: 1 row(s) of `t` connect a node to itself, and a stroke from a point to the same point has no "
                "extent. Remove those rows in the host language: an edge joins two different nodes."},
               true});
  // The second row has no target, which gives 1 of 2. As this does not block, strict mode must
  // draw the remaining edge and exit 0.
  expect_case({"open ends are a warning",
               layout_request("", R"(["p", "p"])", R"(["q", ""])"),
               {"kiv: 1 of 2 row(s) of `t` are missing an endpoint and were left out — an edge needs both of its "
                "nodes named."},
               false});
  // The single row of `t` is complete here, so a count of 1 of 2 can only come from `u`, and the
  // message has to name that table.
  expect_case({"the layer's own table names the suffix",
               layout_request(R"(, "data": "u")", R"(["p"])", R"(["q"])"),
               {"kiv: 1 of 2 row(s) of `u` are missing an endpoint and were left out — an edge needs both of its "
                "nodes named."},
               false});
}

TEST(NetworkChecks, EndpointsAndPositions) {
  expect_case({"an endpoint the table lacks",
               R"({"spec": {"data": "t", "coord": {"network": {}}, "layers": [{"mark": "point",
                 "transforms": ["layout"], "layout": {"from": "s", "to": "nope"}}]},
                 "data": {"t": {"strings": {"s": ["a"]}}}})",
               {"kiv: `layout(nope)` names a column this table does not have. Each endpoint is a categorical column, "
                "and one row is one edge between its two values."},
               true});
  // One encoding yields two findings, and their order is part of the expectation. `s` does exist
  // in the edge table, so the second finding is about what a node has, not about a missing column.
  expect_case({"a point layer's own x names no node attribute",
               R"({"spec": {"data": "t", "coord": {"network": {}}, "layers": [{"mark": "point",
                 "transforms": ["layout"], "layout": {"from": "s", "to": "d"}, "encodings": {"x": {"field": "s"}}}]},
                 "data": {"t": {"strings": {"s": ["a"], "d": ["b"]}}}})",
               {"kiv: under `layout` the nodes place themselves, so `x(...)` has nothing left to say. Remove it — the "
                "third dimension, when you want it, is the space's: `network(turn = 30, tilt = 25)`.",
                "kiv: `x(s)` under `layout` must name something a node has, and a node has two things: its `name`, "
                "and its `degree`, the count of its relations. A column of the edge table belongs to the edges; map "
                "it on the `edge` layer."},
               true});
}

TEST(NetworkChecks, RefusesANetworkAboveTheNodeCeiling) {
  // A star: 5001 edges run from one hub to n0 through n5000, which makes 5001 + 1 = 5002 nodes. No
  // edge is a loop or lacks an end, so the ceiling is the sole finding. expect_case also runs this
  // request leniently, where a document must still come back.
  std::vector<std::string> from(5001, "hub");
  std::vector<std::string> to;
  for (int i = 0; i < 5001; ++i) to.push_back(numbered("n", i));
  expect_case({"5,002 nodes",
               layout_request("", json_strings(from), json_strings(to)),
               {"kiv: `layout` places at most 5000 nodes, and the edges of `t` join 5002. Every pass of the layout "
                "weighs every pair of nodes against each other, so a network this large would take hours to place. "
                "Draw a part of it: keep the rows of the nodes you want to show, or join small nodes into groups, "
                "where your data lives."},
               true});
}

// The stages are fixed as `a` and `b`, so each case varies the table, given as a whole JSON
// object. extra lands inside the layer and must begin with a comma when it is not empty.
std::string flow_request(const std::string& mark, const std::string& table, const std::string& extra = "") {
  return R"({"spec": {"data": "t", "layers": [{"mark": ")" + mark +
         R"(", "transforms": ["flow"], "flow": {"stages": ["a", "b"]})" + extra + R"(}]}, "data": {"t": )" + table +
         "}}";
}

TEST(FlowChecks, StageColumnsAndMissingValues) {
  expect_case({"a stage the table lacks",
               flow_request("ribbon", R"({"strings": {"a": ["x"]}})"),
               {"kiv: `flow(b)` names a column this table does not have. Each stage is a categorical column, and one "
                "row is one path through all of them."},
               true});
  // Column `b` exists this time, but among the floats, so the finding is about its kind and not
  // its absence.
  expect_case({"a numeric stage",
               flow_request("ribbon", R"({"strings": {"a": ["x"]}, "floats": {"b": [1]}})"),
               {"kiv: `flow(b)` names a numeric column, and a stage is a set of named slots — no two rows share a "
                "measurement the way they share a word. Cut it into bands first, or name a categorical column."},
               true});
  // The second row lacks `a` and the fourth lacks `b`, which gives 2 of 5. Three complete paths
  // remain, so strict mode still draws.
  expect_case({"rows with an empty stage value",
               flow_request("ribbon", R"({"strings": {"a": ["x", "", "x", "y", "y"], "b": ["u", "u", "v", "", "v"]}})"),
               {"kiv: 2 of 5 rows are missing a value on at least one stage and were left out — a path has to pass "
                "through every stage `flow(...)` names."},
               false});
  // `c` is a real categorical column of the table; it is refused because it is not among the
  // stages, which the message lists.
  expect_case({"colour names no stage",
               flow_request("ribbon", R"({"strings": {"a": ["x"], "b": ["u"], "c": ["w"]}})",
                            R"(, "encodings": {"color": {"field": "c"}})"),
               {"kiv: `color(c)` under `flow` must name one of the atom's stages — a band is a path through them, and "
                "only a stage holds a value every band carries. Name one of `a`, `b`, or set the paint for the whole "
                "layer with `style()`."},
               true});
}

TEST(PartitionChecks, LevelsAndBranches) {
  // Both arguments are JSON text: levels an array of column names, table an object of columns by
  // kind.
  auto request = [](const std::string& levels, const std::string& table) {
    return R"({"spec": {"data": "t", "layers": [{"mark": "zone", "transforms": ["partition"],
      "partition": {"levels": )" +
           levels + R"(}}]}, "data": {"t": )" + table + "}}";
  };
  // `n` is numeric and `m` is not in the table, but only the finding for `n`, the earlier level,
  // is expected.
  expect_case({"a numeric level before a missing one",
               request(R"(["n", "m"])", R"({"floats": {"n": [1]}})"),
               {"kiv: `partition` reads `n` as a level of the hierarchy, and `n` holds numbers. A level is a **name** "
                "the rows of a branch share; a measurement is what the branch is *weighed* by, which is `x(n)`. If "
                "`n` is a code rather than a quantity, make it text where your data lives."},
               true});
  // The empty entry among the levels is skipped, leaving a, b and c. The one row then reads x,
  // blank, z, so the hole is at `b` and the message gives the path as `x / z`.
  expect_case({"a branch with a hole, empty level names left out",
               request(R"(["a", "", "b", "c"])", R"({"strings": {"a": ["x"], "b": [""], "c": ["z"]}})"),
               {"kiv: this table has a branch with a hole in it — a row reaching `x / z` with a level above it left "
                "empty. A blank level *ends* a branch, which is what gives a hierarchy its ragged rim, and nothing "
                "below an ending can be reached. Fill the missing level, or move the row up to the depth it really "
                "sits at."},
               true});
}

// The cluster runs over `k` while the positions are `g` and `h`, so the profile axis is never one
// of the two. Whether a case puts `g` and `h` under floats or strings decides how the message
// ends.
std::string tile_request(const std::string& floats, const std::string& strings) {
  return R"({"spec": {"data": "t", "layers": [{"mark": "zone", "transforms": ["cluster"], "cluster": {"over": "k"},
    "encodings": {"x": {"field": "g"}, "y": {"field": "h"}, "color": {"field": "v"}}}]},
    "data": {"t": {"floats": )" +
         floats + R"(, "strings": )" + strings + "}}}";
}

TEST(ClusterChecks, NumericNamesShapeTheAdvice) {
  const std::string over_message = "kiv: `cluster(over = k)` names a column neither axis holds. On a tile plot the "
                                   "profile axis is one of the two positions. ";
  expect_case({"one numeric position", tile_request(R"({"g": [1], "v": [1]})", R"({"h": ["a"]})"),
               {over_message + "`g` is numeric. " + kTileAdvice}, true});
  // With no category on either position the zone has no sides either.
  const std::string no_sides =
      "kiv: `zone` shades a rectangle, but nothing here says where its sides are. Five things can: a categorical "
      "position, whose category owns a slot — `zone + x(method) + y(dataset) + color(score)` fills every cell where "
      "two categories cross; `bounds`, which names the sides from columns you hold — `zone * bounds(lo, hi)` on the "
      "measure axis, `zone * bounds(start = a, end = b)` on the domain axis, all four for a box, and the axis you "
      "leave out spans the panel; `bin`, which cuts them out of two continuous axes and counts the rows in each "
      "cell; `density`, which cuts the same cells and estimates a value at each; and a boundary, many rows around "
      "one region, named by `group` in `map()` or `globe()` — `zone + x(lon) + y(lat) + group(<region>) + map()`. "
      "A continuous position on its own is none of them — a number is a point, and a point has no width.";
  // `k` is a column of the table here and absent from it in the other two cases, yet the first
  // finding opens the same way: what counts is that neither axis holds it.
  expect_case({"both numeric", tile_request(R"({"g": [1], "h": [2], "v": [1]})", R"({"k": ["a"]})"),
               {over_message + "`g` and `h` are numeric. " + kTileAdvice, no_sides}, true});
  expect_case({"neither numeric", tile_request(R"({"v": [1]})", R"({"g": ["a"], "h": ["b"]})"),
               {over_message + "Name `g` or `h`."}, true});
}

TEST(ClusterChecks, ProfilesAndTheLeafCeiling) {
  // The value column is passed as JSON text and the leaves as a list; entry i of each belongs to
  // row i, so both need the same length.
  auto tree = [](const std::vector<std::string>& leaves, const std::string& values) {
    return R"({"spec": {"data": "t", "layers": [{"mark": "path", "transforms": ["cluster"], "cluster": {"value": "v"},
      "encodings": {"x": {"field": "g"}}}]}, "data": {"t": {"floats": {"v": )" +
           values + R"(}, "strings": {"g": )" + json_strings(leaves) + "}}}}";
  };
  // Leaf a appears in rows one and two with the values 1 and 2, while b has one row, so the
  // message names a alone.
  expect_case({"a leaf with two rows", tree({"a", "a", "b"}, "[1, 2, 3]"),
               {"kiv: `g` = a holds 2 rows, and a profile's entry is one value — the mean, the sum and the median are "
                "all defensible, so kiv will not choose. Aggregate to one row per pair where your data lives."},
               true});
  // Leaves l0 to l1000 are 1001 distinct names, one past the limit of 1000. Each has a single row,
  // so the finding about repeated rows does not appear beside the ceiling.
  std::vector<std::string> many;
  std::string values = "[";
  for (int i = 0; i < 1001; ++i) {
    many.push_back(numbered("l", i));
    values += (i ? ", " : "") + std::to_string(i);
  }
  values += "]";
  expect_case({"1,001 leaves", tree(many, values),
               {"kiv: `g` holds 1001 levels, and `cluster` joins at most 1000 leaves: every merge weighs every pair of "
                "groups again, so the work grows with the cube of the leaves and a tree this large would take hours "
                "to build. Keep the rows of the leaves you want to compare, or group the levels, where your data "
                "lives."},
               true});
}

}  // namespace hierarchy_cli_test
