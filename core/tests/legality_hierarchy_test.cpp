/*
 * Runs the legality check over small plots and tables and pins which findings come back, in what
 * order and at what level. The partition, flow, layout and cluster tests paste plot text together
 * from JSON fragments, and expect_findings reads the text, checks it against the tables and
 * compares the result with the list wanted. The whole check runs, not just its hierarchy part, so
 * some cases also want findings on bindings, such as a column absent from the data. The first test
 * calls the counting and naming helpers directly, and the end of the cluster test compares full
 * messages.
 */
#include "legality/hierarchy_checks.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "legality/check.h"
#include "legality_fixtures.h"

namespace hierarchy_checks_test {

using kiv::data::DataFrame;
using kiv::data::Tables;
using kiv::findings::DiagnosticLevel;
using kiv::findings::Diagnostics;
using kiv::legality::testing::plot_of;
using namespace kiv::legality;
using Strs = std::vector<std::string>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A finding as the tests name it: the message's opening words and its level.
struct Want {
  // Matched with starts_with, so it must run far enough to tell one finding from another; an empty
  // text would match every message.
  std::string starts;
  // The level is compared as well as the words. Cases leave it out for errors and spell it out for
  // warnings and unsupported grammar.
  DiagnosticLevel level = DiagnosticLevel::Error;
};

// One plot with the complete list of findings it must bring, in the order the check returns them.
// An empty `want` claims that the plot passes without even a warning.
struct Case {
  const char* what;
  std::string plot;
  std::vector<Want> want;
};

// Returns void because ASSERT_EQ needs that. A failed assertion leaves this function only, so the
// caller's loop still goes on to its next case.
void expect_findings(const Case& c, const Tables& tables) {
  // If the text cannot be read, plot_of records a failure and returns an empty plot, which is then
  // checked like any other; a mismatch below may only be the consequence.
  Diagnostics found = check(plot_of(c.plot), tables);
  std::string all;
  for (const auto& d : found) all += "\n  " + d.message;
  // The counts must agree before the loop uses one index for both lists; with an EXPECT here it
  // could read past the end of `want`.
  ASSERT_EQ(found.size(), c.want.size()) << c.what << ":" << all;
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_TRUE(found[i].message.starts_with(c.want[i].starts)) << c.what << ": " << found[i].message;
    EXPECT_EQ(found[i].level, c.want[i].level) << c.what << ": " << found[i].message;
  }
}

TEST(HierarchyWording, ListsAndCounts) {
  // Empty names drop out before the levels are joined, so the text has no blank between two
  // slashes.
  EXPECT_EQ(partition_levels(Strs{"region", "", "city"}), (Strs{"region", "city"}));
  EXPECT_EQ(hierarchy_text(Strs{"region", "", "city"}), "region / city");

  DataFrame t = DataFrame{}.with_str("a", {"x"}).with_float("b", {1});
  EXPECT_FALSE(stage_columns(Strs{"a", "b"}, t));
  // The index is the place in the list asked for, not in the table. `b` exists, so its fault is
  // being numeric.
  EXPECT_EQ(first_missing_column(Strs{"a", "b"}, t), (MissingColumn{1, ColumnFault::Numeric}));
  // Both entries are at fault, `c` absent and `b` numeric; the first in list order is returned.
  EXPECT_EQ(first_missing_column(Strs{"c", "b"}, t), (MissingColumn{0, ColumnFault::Missing}));
  EXPECT_FALSE(first_missing_column(Strs{"a"}, t));
  ASSERT_TRUE(stage_columns(Strs{"a"}, t));

  const Strs from = {"A", "A", "", "C", ""};
  const Strs to = {"A", "B", "B", "", ""};
  // Row 0 is the loop. Row 4 has equal ends too, but both are empty, so it counts as an open end:
  // 1, not 2.
  EXPECT_EQ(self_loop_count(from, to, 5), 1u);
  EXPECT_EQ(open_end_count(from, to, 5), 3u);
  // Past a short column's end the value reads as empty.
  EXPECT_EQ(open_end_count(Strs{"A", "B"}, Strs{"C"}, 3), 2u);

  DataFrame kinds = DataFrame{}.with_float("g", {1}).with_str("h", {"a"}).with_float("k", {2});
  EXPECT_EQ(numeric_names("g", "h", kinds), (Strs{"g"}));
  // Names come back in argument order, not in the table's, where `g` stands before `k`.
  EXPECT_EQ(numeric_names("k", "g", kinds), (Strs{"k", "g"}));
  EXPECT_EQ(numeric_names("h", "missing", kinds), Strs{});
}

TEST(PartitionCheck, OrderOfTheSteps) {
  Tables tables;
  // Row 0 ends at `p` because its `b` is empty, while row 1 goes on from `p` to `r`, so `p` is
  // both a leaf and a parent. With `a` as the only level that clash cannot arise.
  tables.emplace("t", DataFrame{}
                          .with_str("a", {"p", "p", "q"})
                          .with_str("b", {"", "r", "s"})
                          .with_float("neg", {-1, kNaN, 2})
                          .with_float("zeros", {0, -0.0, 1})
                          .with_str("label", {"u", "v", "w"}));
  // Each `a` here has a `b` below it, so the mixed-node finding stays away and the cases on `y`
  // and the weight reach their own step.
  tables.emplace("u", DataFrame{}.with_str("a", {"p", "q"}).with_str("b", {"r", "s"}).with_float("neg", {-1, 1}));
  // `levels` is pasted in as a complete JSON array, `enc` as bare members without braces, so an
  // empty `enc` gives an empty encodings object.
  auto plot = [](const std::string& table, const std::string& levels, const std::string& enc) {
    return R"({"data": ")" + table + R"(", "layers": [{"mark": "zone", "transforms": ["partition"],
      "partition": {"levels": )" + levels + R"(}, "encodings": {)" + enc + "}}]}";
  };
  // The `y(size)` case shows a step ending early: `x(neg)` alone brings the negative-weight
  // finding, yet beside that `y` only the `y` finding is wanted. `y(depth)` passes although table
  // `u` has no column of that name.
  const std::vector<Case> cases = {
      {"point takes no partition",
       R"({"layers": [{"mark": "point", "transforms": ["partition"]}]})",
       {{"kiv: `partition` divides a whole among nested parts and hands back one **region** per node — four edges "
         "and a center — and `point` has no reading"}}},
      {"only empty level names", plot("t", R"(["", ""])", ""), {{"kiv: `partition` needs the hierarchy's columns"}}},
      {"a node that ends and goes on", plot("t", R"(["a", "b"])", ""), {{"kiv: `p` has a value of its own *and*"}}},
      {"one level never mixes", plot("t", R"(["a"])", ""), {}},
      {"y(depth) is the one y", plot("u", R"(["a", "b"])", R"("y": {"field": "depth"})"), {}},
      {"another y ends the step before the weight",
       plot("u", R"(["a", "b"])", R"("y": {"field": "size"}, "x": {"field": "neg"})"),
       {{"kiv: `y(size)` has no reading under `partition`"}}},
      {"a negative weight", plot("u", R"(["a", "b"])", R"("x": {"field": "neg"})"),
       {{"kiv: `x(neg)` weighs each branch, and `neg` has negative values."}}},
      {"a text weight", plot("u", R"(["a", "b"])", R"("x": {"field": "a"})"),
       {{"kiv: `x(a)` is what each branch is weighed by, and `a` holds categories"}}},
      // A weight column the table lacks is the binding check's to report.
      {"a missing weight", plot("u", R"(["a", "b"])", R"("x": {"field": "nope"})"),
       {{"kiv: `x(nope)` refers to a column that is not in the data."}}},
  };
  for (const Case& c : cases) expect_findings(c, tables);
  // Zeros of either sign are no negative weight.
  Tables zero_tables;
  // -0.0 < 0 is false although its sign bit is set, so a check that looked at the sign bit would
  // wrongly refuse this column.
  zero_tables.emplace("t", DataFrame{}.with_str("a", {"p", "q"}).with_float("zeros", {0, -0.0}));
  expect_findings({"zeros", plot("t", R"(["a"])", R"("x": {"field": "zeros"})"), {}}, zero_tables);
}

TEST(FlowCheck, OrderOfTheSteps) {
  Tables tables;
  tables.emplace("t", DataFrame{}
                          .with_str("a", {"x", "y"})
                          .with_str("b", {"u", "v"})
                          .with_float("neg", {-1, 2})
                          .with_float("num", {1, 2}));
  // `coord` goes in ahead of "layers" and must end with a comma; `extra` follows the flow object
  // and must begin with one. Left empty, both keep the JSON whole.
  auto flow = [](const std::string& mark, const std::string& stages, const std::string& extra = "",
                 const std::string& coord = "") {
    return R"({"data": "t", )" + coord + R"("layers": [{"mark": ")" + mark +
           R"(", "transforms": ["flow"], "flow": {"stages": )" + stages + "}" + extra + "}]}";
  };
  // Wanted second in a case whose `x` is refused first: that refusal does not end the flow check,
  // which still looks up the stages.
  const Want no_b{"kiv: `flow(nope)` names a column this table does not have."};
  // The stages a, a, b, b hold two repeats but bring one finding, for the earlier name. The
  // network case wants two: one from flow's own rules, and one because no layer carries a layout.
  const std::vector<Case> cases = {
      {"one stage", flow("ribbon", R"(["a"])"), {{"kiv: `flow` needs at least two stage columns"}}},
      {"a stage named twice", flow("ribbon", R"(["a", "b", "a"])"), {{"kiv: `a` is named twice in `flow()`."}}},
      {"only the first repeat", flow("ribbon", R"(["a", "a", "b", "b"])"), {{"kiv: `a` is named twice"}}},
      {"polar", flow("ribbon", R"(["a", "b"])", "", R"("coord": {"polar": {}}, )"),
       {{"kiv: `flow` in `polar()` is valid grammar", DiagnosticLevel::Unsupported}}},
      {"network", flow("ribbon", R"(["a", "b"])", "", R"("coord": {"network": {}}, )"),
       {{"kiv: `flow` reads its stages left to right and its magnitude up, and `network` has"},
        {"kiv: `network()` draws what a `layout` places, and nothing here carries one."}}},
      {"x goes on to the table", flow("ribbon", R"(["a", "nope"])", R"(, "encodings": {"x": {"field": "a"}})"),
       {{"kiv: under `flow` the stage axis is drawn from the atom's own columns"}, no_b}},
      {"colour on a stage", flow("ribbon", R"(["a", "b"])", R"(, "encodings": {"color": {"field": "b"}})"), {}},
      {"colour on a zone", flow("zone", R"(["a", "b"])", R"(, "encodings": {"color": {"field": "a"}})"),
       {{"kiv: `color()` does not combine with `zone` under `flow`."}}},
      {"label(name) on text", flow("text", R"(["a", "b"])", R"(, "encodings": {"label": {"field": "name"}})"), {}},
      {"label(stage) on text", flow("text", R"(["a", "b"])", R"(, "encodings": {"label": {"field": "stage"}})"),
       {{"kiv: under `flow` a `text` names the slots"}, {"kiv: `label(stage)` refers to a column that is not"}}},
      {"label on a ribbon", flow("ribbon", R"(["a", "b"])", R"(, "encodings": {"label": {"field": "name"}})"),
       {{"kiv: `label()` does not combine with `ribbon` under `flow`."}, {"kiv: `label` cannot be bound to `ribbon`"}}},
      {"a numeric stage", flow("ribbon", R"(["num", "a"])"), {{"kiv: `flow(num)` names a numeric column"}}},
      {"a text weight", flow("ribbon", R"(["a", "b"])", R"(, "encodings": {"y": {"field": "a"}})"),
       {{"kiv: `y(a)` is what each path is weighed by"}}},
      {"a negative weight", flow("ribbon", R"(["a", "b"])", R"(, "encodings": {"y": {"field": "neg"}})"),
       {{"kiv: `y(neg)` weighs each path, and `neg` has negative values."}}},
  };
  for (const Case& c : cases) expect_findings(c, tables);

  Tables gaps;
  // `a` has five values and `b` three. Row 1 lacks its `a`, and rows 3 and 4 lie past the end of
  // `b`, which makes 3 of 5; rows 0 and 2 are complete.
  gaps.emplace("t", DataFrame{}
                        .with_str("a", {"x", "", "x", "x", "y"})
                        .with_str("b", {"u", "u", "v"})
                        .with_float("neg", {1, 1, 1, 1, -1}));
  expect_findings({"missing and short stage values", flow("ribbon", R"(["a", "b"])"),
                   {{"kiv: 3 of 5 rows are missing a value", DiagnosticLevel::Warning}}},
                  gaps);
  // The same gaps are present, but the weight's error comes first and ends the step, so the
  // warning about missing values must not appear.
  expect_findings({"a negative weight ends the step", flow("ribbon", R"(["a", "b"])", R"(, "encodings": {"y": {"field": "neg"}})"),
                   {{"kiv: `y(neg)` weighs each path"}}},
                  gaps);
}

TEST(LayoutCheck, OrderOfTheSteps) {
  Tables tables;
  tables.emplace("t", DataFrame{}.with_str("a", {"p", "q"}).with_str("b", {"q", "r"}).with_float("n", {1, 2}));
  // The endpoints are fixed to `a` and `b`, so cases about other endpoints write their plot out in
  // full. `coord` needs its own trailing comma.
  auto layout = [](const std::string& mark, const std::string& coord, const std::string& enc = "") {
    return R"({"data": "t", )" + coord + R"("layers": [{"mark": ")" + mark +
           R"(", "transforms": ["layout"], "layout": {"from": "a", "to": "b"}, "encodings": {)" + enc + "}}]}";
  };
  const std::string net = R"("coord": {"network": {}}, )";
  // An edge layer maps the table's columns, so `opacity(n)` passes, while text and point layers
  // map what a node has, such as `degree` or `name`. An edge without a layout is judged by the
  // whole plot: alone in a network it brings the network's finding, but in a flat plot, or beside
  // a layer that has a layout, it brings the edge's own.
  const std::vector<Case> cases = {
      {"bar takes no layout", layout("bar", net), {{"kiv: `layout` places a graph — a position per node"}}},
      {"no endpoints", R"({"coord": {"network": {}}, "layers": [{"mark": "edge", "transforms": ["layout"],
         "layout": {"from": "a", "to": ""}}]})",
       {{"kiv: `layout` takes the two endpoint columns"}}},
      {"flat", layout("edge", ""), {{"kiv: a `layout`'s positions are the graph's"}}},
      {"x on an edge layer goes on", layout("edge", net, R"("x": {"field": "a"})"),
       {{"kiv: under `layout` the nodes place themselves, so `x(...)`"}}},
      {"node attributes", layout("text", net, R"("label": {"field": "degree"}, "color": {"field": "name"})"), {}},
      {"label of an edge column", layout("point", net, R"("label": {"field": "w"})"),
       {{"kiv: `label(w)` under `layout` must name something a node has"}, {"kiv: `label` cannot be bound to `point`"}}},
      {"size of an edge column", layout("point", net, R"("size": {"field": "w"})"),
       {{"kiv: `size(w)` under `layout` must name something a node has"},
        {"kiv: `size(w)` refers to a column that is not in the data."}}},
      {"edge layers map edge columns", layout("edge", net, R"("opacity": {"field": "n"})"), {}},
      {"play", layout("edge", net, R"("play": {"field": "a"})"),
       {{"kiv: `play` under `layout` is valid grammar", DiagnosticLevel::Unsupported},
        {"kiv: `play(a)` has no stated order", DiagnosticLevel::Warning}}},
      {"numeric endpoint", R"({"data": "t", "coord": {"network": {}}, "layers": [{"mark": "edge",
         "transforms": ["layout"], "layout": {"from": "n", "to": "b"}}]})",
       {{"kiv: `layout(n)` names a numeric column"}}},
      {"edge without layout in a network", R"({"coord": {"network": {}}, "layers": [{"mark": "edge"}]})",
       {{"kiv: `network()` draws what a `layout` places, and nothing here carries one."}}},
      {"edge without layout, flat", R"({"layers": [{"mark": "edge"}]})",
       {{"kiv: an `edge` connects two nodes, and only `layout` places them"}}},
      {"edge beside a layout layer", R"({"data": "t", "coord": {"network": {}}, "layers": [{"mark": "edge"},
         {"mark": "point", "transforms": ["layout"], "layout": {"from": "a", "to": "b"}}]})",
       {{"kiv: an `edge` connects two nodes"}}},
  };
  for (const Case& c : cases) expect_findings(c, tables);
}

TEST(ClusterCheck, OrderOfTheSteps) {
  Tables tables;
  // `g` crossed with `h` gives four pairs of one row each, so profiles are complete whichever of
  // the two holds the leaves. `one` has a single level, too few to join.
  tables.emplace("t", DataFrame{}
                          .with_str("g", {"a", "a", "b", "b"})
                          .with_str("h", {"e1", "e2", "e1", "e2"})
                          .with_str("one", {"a", "a", "a", "a"})
                          .with_float("v", {1, 2, 3, 4})
                          .with_float("num", {1, 2, 3, 4}));
  // On a tile plot `over` picks the profile axis and the other axis holds the leaves. `plot_extra`
  // follows the data name, so it must begin with a comma.
  auto tile = [](const std::string& cluster, const std::string& enc, const std::string& plot_extra = "") {
    return R"({"data": "t")" + plot_extra + R"(, "layers": [{"mark": "zone", "transforms": ["cluster"], "cluster": )" +
           cluster + R"(, "encodings": {)" + enc + "}}]}";
  };
  auto tree = [](const std::string& cluster, const std::string& enc, const std::string& plot_extra = "") {
    return R"({"data": "t")" + plot_extra + R"(, "layers": [{"mark": "path", "transforms": ["cluster"], "cluster": )" +
           cluster + R"(, "encodings": {)" + enc + "}}]}";
  };
  const std::string xy = R"("x": {"field": "g"}, "y": {"field": "h"})";
  // When the cluster names no value, the colour's column serves as one; that is why the same tile
  // plot passes with `xyc` and is refused with `xy`.
  const std::string xyc = xy + R"(, "color": {"field": "v"})";
  // Value and colour are compared by name: `num` and `v` hold the same numbers and still clash. An
  // order clashes on the leaf axis alone: over `h` the leaves are `g`, so `order(h)` passes, and
  // over `g` they are `h`, so it does not. Tree cases such as z, play and facet name no profile
  // and would meet the two-rows finding if they got that far, so its absence shows that an earlier
  // step stopped them.
  const std::vector<Case> cases = {
      {"a complete tile plot", tile(R"({"over": "h"})", xyc), {}},
      {"point takes no cluster", R"({"layers": [{"mark": "point", "transforms": ["cluster"]}]})",
       {{"kiv: `cluster` joins the closest leaves under one elbow, and `point`"}, {"kiv: `point` needs `x()`"}}},
      {"no x", tile(R"({"over": "h"})", R"("y": {"field": "h"})"),
       {{"kiv: `cluster` reorders a tile plot's slots, and this plot binds `y` but not `x`."}}},
      {"no y", tile(R"({"over": "h"})", R"("x": {"field": "g"})"),
       {{"kiv: `cluster` reorders a tile plot's slots, and this plot binds `x` but not `y`."}}},
      {"no profile axis", tile("{}", xyc), {{"kiv: on a tile plot both axes hold categories"}}},
      {"value and colour differ", tile(R"({"value": "num", "over": "h"})", xyc),
       {{"kiv: `cluster(num, ...)` and `color(v)` name different columns"}}},
      {"no value at all", tile(R"({"over": "h"})", xy), {{"kiv: a clustered tile plot reads its profile values"}}},
      {"order on the profile axis passes", tile(R"({"over": "h"})", xyc, R"(, "order": {"field": "h"})"), {}},
      {"order on the leaf axis", tile(R"({"over": "g"})", xyc, R"(, "order": {"field": "h"})"),
       {{"kiv: `order(h)` and `cluster` both order the `h` axis"}}},
      {"two positions on a tree", tree(R"({"value": "v"})", xy), {{"kiv: under `cluster` one position holds"}}},
      {"no value on a tree", tree(R"({"over": "h"})", R"("x": {"field": "g"})"),
       {{"kiv: `cluster` measures distance on a value column, and nothing names one."}}},
      {"no leaf position", tree(R"({"value": "v"})", ""),
       {{"kiv: a cluster tree's leaves are the levels"}, {"kiv: `path` needs `x()`"}}},
      {"profile on the leaf axis", tree(R"({"value": "v", "over": "g"})", R"("x": {"field": "g"})"),
       {{"kiv: `cluster(over = g)` names the leaf axis itself"}}},
      {"colour before group", tree(R"({"value": "v"})", R"("x": {"field": "g"}, "color": {"field": "h"},
         "group": {"field": "h"})"),
       {{"kiv: `color(...)` under `cluster` has nothing to read"}}},
      {"z on a tree", tree(R"({"value": "v"})", R"("x": {"field": "g"}, "z": {"field": "v"})"),
       {{"kiv: the cluster tree is drawn in the plane"}}},
      {"polar tree", tree(R"({"value": "v"})", R"("x": {"field": "g"})", R"(, "coord": {"polar": {}})"),
       {{"kiv: a circular cluster tree is valid grammar", DiagnosticLevel::Unsupported}}},
      {"play", tree(R"({"value": "v"})", R"("x": {"field": "g"}, "play": {"field": "h"})"),
       {{"kiv: `play` under `cluster` is valid grammar", DiagnosticLevel::Unsupported},
        {"kiv: `play(h)` has no stated order", DiagnosticLevel::Warning}}},
      {"facet", tree(R"({"value": "v"})", R"("x": {"field": "g"})", R"(, "facet": {"col": "h"})"),
       {{"kiv: `facet` under `cluster` is valid grammar", DiagnosticLevel::Unsupported}}},
      {"text value", tree(R"({"value": "h"})", R"("x": {"field": "g"})"),
       {{"kiv: `cluster` measures distance on `h`, and distance is measured on numbers"}}},
      {"missing value", tree(R"({"value": "w"})", R"("x": {"field": "g"})"),
       {{"kiv: `cluster` measures distance on `w`, which this table does not have."}}},
      {"numeric profile", tree(R"({"value": "v", "over": "num"})", R"("x": {"field": "g"})"),
       {{"kiv: `cluster(over = num)` names a numeric column"}}},
      {"missing profile", tree(R"({"value": "v", "over": "k"})", R"("x": {"field": "g"})"),
       {{"kiv: `cluster(over = k)` names a column this table does not have."}}},
      {"numeric leaves", tree(R"({"value": "v", "over": "h"})", R"("x": {"field": "num"})"),
       {{"kiv: a cluster tree's leaves are the levels of `num`, and that column is numeric"}}},
      {"missing leaves", tree(R"({"value": "v", "over": "h"})", R"("y": {"field": "k"})"),
       {{"kiv: the leaf axis names `k`, which this table does not have."},
        {"kiv: `y(k)` refers to a column that is not in the data."}}},
      {"one leaf", tree(R"({"value": "v", "over": "h"})", R"("x": {"field": "one"})"),
       {{"kiv: `one` holds 1 level(s)"}}},
      {"a complete tree", tree(R"({"value": "v", "over": "h"})", R"("x": {"field": "g"})"), {}},
      {"two rows per leaf without a profile", tree(R"({"value": "v"})", R"("x": {"field": "g"})"),
       {{"kiv: `g` = a holds 2 rows, and a profile's entry is one value"}}},
  };
  for (const Case& c : cases) expect_findings(c, tables);

  // Exact wording of the profile counts: the first incomplete pair only.
  Tables holes;
  // Two faults at once: a at e1 holds only a NaN, which counts as no value, and b at e2 has two
  // rows. The first pair's fault is the one reported.
  holes.emplace("t", DataFrame{}
                         .with_str("g", {"a", "a", "b", "b", "b"})
                         .with_str("p", {"e1", "e2", "e1", "e2", "e2"})
                         .with_float("v", {kNaN, 1, 1, 1, 1}));
  Diagnostics found = check(plot_of(tree(R"({"value": "v", "over": "p"})", R"("x": {"field": "g"})")), holes);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].message,
            "kiv: `cluster` compares complete profiles, and `g` = a has no value at `p` = e1 — every leaf needs one "
            "value at every level. Fill or drop where your data lives.");
  // Filling the NaN leaves the rows and the other columns as they were, so the doubled pair, b at
  // e2, is now the first fault and comes to light.
  holes.at("t").columns.at("v") = kiv::data::Column{kiv::data::Column::Numeric{{1, 1, 1, 1, 1}, std::nullopt}};
  found = check(plot_of(tree(R"({"value": "v", "over": "p"})", R"("x": {"field": "g"})")), holes);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].message,
            "kiv: `g` = b at `p` = e2 holds 2 rows, and a profile's entry is one value — the mean, the sum and the "
            "median are all defensible, so kiv will not choose. Aggregate to one row per pair where your data lives.");
}

}  // namespace hierarchy_checks_test
