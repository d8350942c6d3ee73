/*
 * Checks the four transforms that build a structure from a table: nested parts, staged flows, node
 * networks and cluster trees. Each check leaves at once unless the layer has its transform, except
 * that the layout check also catches edges without one. It then goes from cheap to costly: the
 * mark, the arguments, the space and channels, the columns, and last the rows. That order is
 * needed, since later steps dereference columns and options that earlier ones proved present.
 * Without a table, checking ends before the columns. Questions about rows go through the turn's
 * shared answers, so layers asking the same thing need not scan again.
 */
#include "legality/hierarchy_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "grammar/phrasing.h"
#include "grammar/plot_space.h"
#include "grammar/scopes.h"
#include "legality/matrix.h"
#include "transform/partition.h"
#include "values/limits.h"

namespace kiv::legality {

namespace hierarchy_checks {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

// ---- messages ----

constexpr std::string_view kP1 =
    R"kiv(kiv: `partition` divides a whole among nested parts and hands back one **region** per node — four edges and a center — and `{0}` has no reading for a region. Two marks do: `zone` takes the edges and draws the rectangle, which in `polar()` is the sector, so `zone * partition(<a>, <b>) + x(<measure>)` is the icicle and the same sentence `+ polar()` is the sunburst; and `text` takes the center, so `text * partition(<a>, <b>) + label(name)` names each node where it sits. A length from a baseline, a route through its rows, or a low-and-high pair are the other geometries, and a node's ring is none of them.)kiv";
// Texts without a slot are copied with `std::string` and not formatted, so a brace in one would
// print as it stands. In a text with slots, a literal brace has to be doubled.
constexpr std::string_view kP2 =
    R"kiv(kiv: `partition` needs the hierarchy's columns, outermost first — `partition(group, item, detail)` puts `group` on the innermost ring and `detail` on the rim. One row of the table is one leaf, and those columns spell the path down to it.)kiv";
// The slots are numbered so that one argument can fill several places: this text prints the column
// name four times from a single argument.
constexpr std::string_view kP3 =
    R"kiv(kiv: `partition` reads `{0}` as a level of the hierarchy, and `{0}` holds numbers. A level is a **name** the rows of a branch share; a measurement is what the branch is *weighed* by, which is `x({0})`. If `{0}` is a code rather than a quantity, make it text where your data lives.)kiv";
// `kP3` and `kP4` are chosen between at run time for one call, so both must accept the same single
// argument. The same holds for `kF10` with `kF11`, `kL8` with `kL9`, and `kC17` with `kC18`.
constexpr std::string_view kP4 =
    R"kiv(kiv: `partition({0}, …)` names a level the table does not have. Every level is a column of the same table, outermost first.)kiv";
constexpr std::string_view kP5 =
    R"kiv(kiv: this table has a branch with a hole in it — a row reaching `{0}` with a level above it left empty. A blank level *ends* a branch, which is what gives a hierarchy its ragged rim, and nothing below an ending can be reached. Fill the missing level, or move the row up to the depth it really sits at.)kiv";
constexpr std::string_view kP6 =
    R"kiv(kiv: `{0}` has a value of its own *and* children with values, and those two readings draw different pictures: either its arc is the children's total (its own number already counted among them), or its own number sits beside them and widens it. kiv will not pick — the arithmetic is the accounts', not the grammar's. Put every number on a **leaf** and let the parents be the sums, which is what a partition computes.)kiv";
constexpr std::string_view kP7 =
    R"kiv(kiv: `y({0})` has no reading under `partition`: a partition places its levels itself and reads its weight from `x`. Write `x({0})` to weigh the branches by it, or drop `y({0})`. The one column `y` can name here is `depth`, which `partition` computes, to state its domain with `limits`.)kiv";
constexpr std::string_view kP8 =
    R"kiv(kiv: `x({0})` weighs each branch, and `{0}` has negative values. A partition turns a weight into a share of the whole, and a share cannot be negative: those rows would be drawn with no width, and the whole would shrink. Filter or offset the column, or draw it flat, where a bar below the baseline reads as a loss.)kiv";
constexpr std::string_view kP9 =
    R"kiv(kiv: `x({0})` is what each branch is weighed by, and `{0}` holds categories rather than numbers. Name the column that carries the amount — `x(<amount>)` — or bind nothing at all, in which case every leaf weighs 1 and the partition tallies them.)kiv";
constexpr std::string_view kF1 =
    R"kiv(kiv: `flow` lays a path's magnitude through its stages — an interval at each stage, and a band between adjacent ones — and `{0}` has no reading for that. Three marks do: `ribbon * flow(<a>, <b>)` draws the bands, `zone * flow(<a>, <b>)` draws each stage's slots, and `text * flow(<a>, <b>) + label(name)` names them. Bind `y(<amount>)` to weigh the paths, or bind nothing and each row counts 1.)kiv";
constexpr std::string_view kF2 =
    R"kiv(kiv: `flow` needs at least two stage columns, in reading order — `flow(class, sex, survived)` runs each row from its `class` to its `survived`. One row of the table is one path through every named stage, and one column has no between.)kiv";
constexpr std::string_view kF3 =
    R"kiv(kiv: `{0}` is named twice in `flow()`. Each stage of a flow is a column of its own, placed by its name, so the two would fall in one place. Name each column once, in reading order.)kiv";
constexpr std::string_view kF4 =
    R"kiv(kiv: `flow` in `polar()` is valid grammar, a flow bent round a rim, which is the chord diagram, but this engine does not draw it. Draw the flow flat.)kiv";
constexpr std::string_view kF5 =
    R"kiv(kiv: `flow` reads its stages left to right and its magnitude up, and `{0}` has no such pair of axes to give it. Draw the flow flat.)kiv";
constexpr std::string_view kF6 =
    R"kiv(kiv: under `flow` the stage axis is drawn from the atom's own columns, so `x(...)` has nothing left to say. Remove it — to reorder the stages, reorder `flow(...)`'s arguments.)kiv";
constexpr std::string_view kF7 =
    R"kiv(kiv: `{0}({1})` under `flow` must name one of the atom's stages — a band is a path through them, and only a stage holds a value every band carries. Name one of {2}, or set the paint for the whole layer with `style()`.)kiv";
constexpr std::string_view kF8 =
    R"kiv(kiv: `{0}()` does not combine with `{1}` under `flow`. A band takes `color(<stage>)` on the `ribbon` layer; a slot takes its paint from `style()`; and `y(<amount>)` weighs the paths.)kiv";
constexpr std::string_view kF9 =
    R"kiv(kiv: under `flow` a `text` names the slots, and the flow publishes each slot's name under `name` — write `label(name)`, not `label({0})`.)kiv";
constexpr std::string_view kF10 =
    R"kiv(kiv: `flow({0})` names a numeric column, and a stage is a set of named slots — no two rows share a measurement the way they share a word. Cut it into bands first, or name a categorical column.)kiv";
constexpr std::string_view kF11 =
    R"kiv(kiv: `flow({0})` names a column this table does not have. Each stage is a categorical column, and one row is one path through all of them.)kiv";
constexpr std::string_view kF12 =
    R"kiv(kiv: `y({0})` is what each path is weighed by, and `{0}` holds categories rather than numbers. Name the column that carries the amount — `y(<amount>)` — or bind nothing at all, in which case every path weighs 1 and the flow tallies them.)kiv";
constexpr std::string_view kF13 =
    R"kiv(kiv: `y({0})` weighs each path, and `{0}` has negative values. A flow draws a weight as the thickness of a band, and a thickness cannot be negative: those paths would be dropped, and every stage would sum to less than the table. Filter or offset the column.)kiv";
constexpr std::string_view kF14 =
    R"kiv(kiv: {0} of {1} rows are missing a value on at least one stage and were left out — a path has to pass through every stage `flow(...)` names.)kiv";
constexpr std::string_view kL1 =
    R"kiv(kiv: `layout` places a graph — a position per node, computed from an edge table — and `{0}` has no reading for that. Three marks do: `edge * layout(<from>, <to>)` draws the connections, `point * layout(...)` the nodes, and `text * layout(...) + label(name)` names them, all inside `network()`.)kiv";
constexpr std::string_view kL2 =
    R"kiv(kiv: `layout` takes the two endpoint columns, in order — `layout(from, to)`. One row of the table is one edge, and those columns name the two nodes it connects.)kiv";
constexpr std::string_view kL3 =
    R"kiv(kiv: a `layout`'s positions are the graph's, not the data's — an axis under them would number something no reader can mean. Draw it in the network: `+ network()` flat, or `+ network(turn = 30, tilt = 25)` for the cube.)kiv";
constexpr std::string_view kL4 =
    R"kiv(kiv: under `layout` the nodes place themselves, so `{0}(...)` has nothing left to say. Remove it — the third dimension, when you want it, is the space's: `network(turn = 30, tilt = 25)`.)kiv";
constexpr std::string_view kL5 =
    R"kiv(kiv: `play` under `layout` is valid grammar, but this engine does not draw it. Draw the frames as panels beside each other with `| facet()` on the column you would have played: every panel shares one layout, so each node keeps its place.)kiv";
constexpr std::string_view kL6 =
    R"kiv(kiv: `label({0})` under `layout` must name something a node has, and a node has two things: its `name`, and its `degree`, the count of its relations. A column of the edge table belongs to the edges, not to the nodes this `{1}` layer draws. Name each node with `label(name)`.)kiv";
constexpr std::string_view kL7 =
    R"kiv(kiv: `{0}({1})` under `layout` must name something a node has, and a node has two things: its `name`, and its `degree`, the count of its relations. A column of the edge table belongs to the edges; map it on the `edge` layer.)kiv";
constexpr std::string_view kL8 =
    R"kiv(kiv: `layout({0})` names a numeric column, and a node is a *name* the rows share — no two rows share a measurement the way they share a word.)kiv";
constexpr std::string_view kL9 =
    R"kiv(kiv: `layout({0})` names a column this table does not have. Each endpoint is a categorical column, and one row is one edge between its two values.)kiv";
// Slot 1 is the text from `table_suffix`, which brings its own leading space or is empty. That is
// why no space stands before it here or in `kL11`.
constexpr std::string_view kL10 =
    R"kiv(kiv: {0} row(s){1} connect a node to itself, and a stroke from a point to the same point has no extent. Remove those rows in the host language: an edge joins two different nodes.)kiv";
constexpr std::string_view kL11 =
    R"kiv(kiv: {0} of {1} row(s){2} are missing an endpoint and were left out — an edge needs both of its nodes named.)kiv";
constexpr std::string_view kL12 =
    R"kiv(kiv: an `edge` connects two nodes, and only `layout` places them, so an `edge` with no `layout` has nothing to draw. Name the two endpoint columns and draw it in the network: `edge * layout(<from>, <to>) + network()`.)kiv";
constexpr std::string_view kC1 =
    R"kiv(kiv: `cluster` joins the closest leaves under one elbow, and `{0}` has no reading for that. Two marks do: `path * cluster(<value>, over = <profile>) + x(<leaves>)` draws the tree, and `zone * cluster(over = <profile>)` reorders a tile plot's slots to the tree's leaf order.)kiv";
constexpr std::string_view kC2 =
    R"kiv(kiv: `cluster` reorders a tile plot's slots, and this plot binds `{0}` but not `{1}`. {2})kiv";
// Slot 2 takes a whole closing sentence, `kTileAdvice`, passed as an argument. Text passed this
// way is not parsed for slots again.
constexpr std::string_view kC3 =
    R"kiv(kiv: on a tile plot both axes hold categories, so `cluster` cannot tell which one profiles the other. Name the profile axis: `cluster(over = <profile>)` — the other axis's slots take the tree's leaf order.)kiv";
constexpr std::string_view kC4 =
    R"kiv(kiv: `cluster(over = {0})` names a column neither axis holds. On a tile plot the profile axis is one of the two positions. {1})kiv";
constexpr std::string_view kC5 =
    R"kiv(kiv: under `cluster` one position holds the leaves and the other carries the merge distance, which the tree invents — the axis names itself `Distance`. Bind the leaf axis alone: `x(<leaves>)` grows the tree up, `y(<leaves>)` grows it sideways.)kiv";
constexpr std::string_view kC6 =
    R"kiv(kiv: `cluster` measures distance on a value column, and nothing names one. Name it first: `cluster(<value>)`, or `cluster(<value>, over = <profile>)` when each leaf has a row per profile entry.)kiv";
constexpr std::string_view kC7 =
    R"kiv(kiv: a cluster tree's leaves are the levels of a bound categorical position, and nothing here binds one. Add `x(<leaves>)`, or `y(<leaves>)` for the sideways tree.)kiv";
constexpr std::string_view kC8 =
    R"kiv(kiv: `cluster(over = {0})` names the leaf axis itself, and a level cannot be its own profile. Name the column that indexes each profile's entries.)kiv";
constexpr std::string_view kC9 =
    R"kiv(kiv: `cluster({0}, ...)` and `color({1})` name different columns, and a tile plot measures by `color` — the profiles are its values. Say the same column, or drop the first name and let `color` supply it.)kiv";
constexpr std::string_view kC10 =
    R"kiv(kiv: a clustered tile plot reads its profile values from `color`, and nothing binds one. Add `color(<value>)`.)kiv";
constexpr std::string_view kC11 =
    R"kiv(kiv: `{0}(...)` under `cluster` has nothing to read — the tree's strokes are computed from every row, so no column is left to split them by. `style(color = )` paints the tree; coloring its branches by a cut is not designed.)kiv";
constexpr std::string_view kC12 =
    R"kiv(kiv: the cluster tree is drawn in the plane — a merge has no depth for `z` to carry. Drop `z()`.)kiv";
constexpr std::string_view kC13 =
    R"kiv(kiv: a circular cluster tree is valid grammar, but this engine does not draw it: the tree's horizontal bars would bend into arcs, and a path's segments draw straight. Drop `polar()`.)kiv";
constexpr std::string_view kC14 =
    R"kiv(kiv: `play` under `cluster` is valid grammar, but this engine does not draw it: each frame would re-cluster and re-sort the leaf axis mid-animation. Filter to one moment where your data lives.)kiv";
constexpr std::string_view kC15 =
    R"kiv(kiv: `facet` under `cluster` is valid grammar, but this engine does not draw it: each panel would derive its own leaf order for one shared axis. Compose separate plots with `|` and `/` instead; each keeps its own axis.)kiv";
constexpr std::string_view kC16 =
    R"kiv(kiv: `order({0})` and `cluster` both order the `{1}` axis — one sorts by a column, the other derives the order from the tree, and an axis holds one order. Drop one.)kiv";
constexpr std::string_view kC17 =
    R"kiv(kiv: `cluster` measures distance on `{0}`, and distance is measured on numbers — that column holds categories. Name a numeric column.)kiv";
constexpr std::string_view kC18 =
    R"kiv(kiv: `cluster` measures distance on `{0}`, which this table does not have.)kiv";
constexpr std::string_view kC19 =
    R"kiv(kiv: `cluster(over = {0})` names a numeric column, and a profile's entries are indexed by names — every leaf holds one value per level of it. Make it text where your data lives, or bin it there first.)kiv";
constexpr std::string_view kC20 =
    R"kiv(kiv: `cluster(over = {0})` names a column this table does not have.)kiv";
constexpr std::string_view kC21 =
    R"kiv(kiv: a cluster tree's leaves are the levels of `{0}`, and that column is numeric — a measurement has no levels to join. Make it text where your data lives, or bin it there.)kiv";
constexpr std::string_view kC22 =
    R"kiv(kiv: the leaf axis names `{0}`, which this table does not have.)kiv";
constexpr std::string_view kC23 =
    R"kiv(kiv: `{0}` holds {1} level(s), and a tree needs at least two leaves to join.)kiv";
// Slot 2 is a phrase built from the profile: "no value at `month` = May" with one, plain "no
// value" without.
constexpr std::string_view kC24 =
    R"kiv(kiv: `cluster` compares complete profiles, and `{0}` = {1} has {2} — every leaf needs one value at every level. Fill or drop where your data lives.)kiv";
// Slot 2 holds " at `month` = May" with its leading space, or nothing when there is no profile, so
// the sentence reads on to the row count either way.
constexpr std::string_view kC25 =
    R"kiv(kiv: `{0}` = {1}{2} holds {3} rows, and a profile's entry is one value — the mean, the sum and the median are all defensible, so kiv will not choose. Aggregate to one row per pair where your data lives.)kiv";

// The tail of the tile plot's cluster messages.
constexpr std::string_view kTileAdvice =
    "A clustered tile plot needs a category on each position: `zone * cluster(over = <profile>) + x(<leaves>) + "
    "y(<profile>) + color(<value>)`.";

// Refusals of a network or a tree too large to compute in reasonable time.
constexpr std::string_view kLayoutCeiling =
    "kiv: `layout` places at most {0} nodes, and the edges{1} join {2}. Every pass of the layout weighs every pair "
    "of nodes against each other, so a network this large would take hours to place. Draw a part of it: keep the "
    "rows of the nodes you want to show, or join small nodes into groups, where your data lives.";
// Reported before any profile is counted, so a column with too many levels is refused without the
// row scan.
constexpr std::string_view kClusterCeiling =
    "kiv: `{0}` holds {1} levels, and `cluster` joins at most {2} leaves: every merge weighs every pair of groups "
    "again, so the work grows with the cube of the leaves and a tree this large would take hours to build. Keep the "
    "rows of the leaves you want to compare, or group the levels, where your data lives.";

// The layer's own encodings in channel order (the map's own order is not an
// output order).
std::vector<std::pair<Channel, const ir::ChannelDef*>> own_encodings(const ir::Layer& layer) {
  // Findings are appended in this order, so walking the fixed channel list keeps the messages the
  // same from run to run. The pointers refer into the layer and last only as long as it does.
  std::vector<std::pair<Channel, const ir::ChannelDef*>> out;
  for (Channel c : ir::kAllChannels) {
    if (const ir::ChannelDef* def = grammar::own_binding(layer, c)) out.emplace_back(c, def);
  }
  return out;
}

// The value of a text column at a row; the empty text past its end.
std::string_view text_at(const data::Texts& column, std::size_t row) {
  return row < column.size() ? std::string_view(column[row]) : std::string_view{};
}

std::string table_suffix(const ir::PlotSpec& plot, const ir::Layer& layer) {
  // The layer's own table comes before the plot's. The leading space lets the result follow a word
  // directly, and with neither table named the message simply omits the phrase.
  if (layer.data) return fmt::format(" of `{}`", *layer.data);
  if (plot.data) return fmt::format(" of `{}`", *plot.data);
  return {};
}

// The distinct nodes the edges of a table join: both ends named and
// different.
std::size_t node_count(const data::Texts& from, const data::Texts& to, std::size_t rows) {
  // Used as a set; the mapped value is never read. The keys are views into the two columns, so no
  // text is copied, and the views are gone before the columns can change.
  std::unordered_map<std::string_view, bool> nodes;
  for (std::size_t r = 0; r < rows; ++r) {
    std::string_view a = text_at(from, r);
    std::string_view b = text_at(to, r);
    // Blank ends and loops add no node of their own. Rows a-b, b-c, d-d and e-blank give 3 nodes:
    // d and e appear in no edge that joins two names.
    if (a.empty() || b.empty() || a == b) continue;
    nodes.emplace(a, true);
    nodes.emplace(b, true);
  }
  return nodes.size();
}

void check_edge_without_layout(const LayerTurn& turn, findings::Diagnostics& out) {
  if (turn.layer.mark != Mark::Edge) return;
  // An edge without `layout` is reported when the plot is not a network, or when the turn's facts
  // say something is laid out. In a network where they say nothing is, this function stays silent.
  if (turn.plot.coord.kind() != ir::CoordKind::Network || turn.facts.laid_out) findings::add_finding(out, std::string(kL12));
}

// The tile plot's leaf column, or none after its finding.
std::optional<std::string> zone_leaf(const LayerTurn& turn, const std::optional<std::string>& over,
                                     findings::Diagnostics& out) {
  // `binding_of` also gets the plot and its axes, so a position set once for the plot counts as
  // bound although the layer does not name it.
  const ir::ChannelDef* xb = grammar::binding_of(turn.plot, turn.layer, Channel::X, &turn.axes);
  const ir::ChannelDef* yb = grammar::binding_of(turn.plot, turn.layer, Channel::Y, &turn.axes);
  const std::string xf = xb ? xb->field : std::string{};
  const std::string yf = yb ? yb->field : std::string{};
  // An empty field name is treated like no binding, so the comparisons with `over` below work on
  // real names.
  if (xf.empty()) {
    findings::add_finding(out, fmt::format(kC2, "y", "x", kTileAdvice));
    return std::nullopt;
  }
  if (yf.empty()) {
    findings::add_finding(out, fmt::format(kC2, "x", "y", kTileAdvice));
    return std::nullopt;
  }
  if (!over || over->empty()) {
    findings::add_finding(out, std::string(kC3));
    return std::nullopt;
  }
  // The profile is one axis, so the leaves are the other. With x(sample), y(gene) and over = gene,
  // the second test matches and `sample` is returned.
  if (*over == xf) return yf;
  if (*over == yf) return xf;
  // `over` matches neither axis, so the tail tries to explain why. A numeric axis column is named
  // as the likely obstacle; without a table, or with no numeric column, the two axis names are
  // offered as choices.
  std::vector<std::string> numeric;
  if (turn.table) numeric = numeric_names(xf, yf, *turn.table);
  std::string tail;
  if (numeric.size() == 1) {
    tail = fmt::format("`{0}` is numeric. {1}", numeric[0], kTileAdvice);
  } else if (numeric.size() == 2) {
    tail = fmt::format("`{0}` and `{1}` are numeric. {2}", xf, yf, kTileAdvice);
  } else {
    tail = fmt::format("Name `{0}` or `{1}`.", xf, yf);
  }
  findings::add_finding(out, fmt::format(kC4, *over, tail));
  return std::nullopt;
}

// The dendrogram's leaf column, or none after its finding.
std::optional<std::string> path_leaf(const LayerTurn& turn, const std::optional<std::string>& value,
                                     findings::Diagnostics& out) {
  const ir::ChannelDef* xb = grammar::binding_of(turn.plot, turn.layer, Channel::X, &turn.axes);
  const ir::ChannelDef* yb = grammar::binding_of(turn.plot, turn.layer, Channel::Y, &turn.axes);
  // Exactly one position may be bound, because the tree itself supplies the other as merge
  // distance. The two tests reject both and neither, which leaves one non-null pointer for the
  // return.
  if (xb && yb) {
    findings::add_finding(out, std::string(kC5));
    return std::nullopt;
  }
  if (!xb && !yb) {
    findings::add_finding(out, std::string(kC7));
    return std::nullopt;
  }
  // A tree layer has no color binding to supply the value, as a tile plot has, so it must be
  // named. `check_cluster` relies on this when it dereferences `value` later.
  if (!value || value->empty()) {
    findings::add_finding(out, std::string(kC6));
    return std::nullopt;
  }
  return (xb ? xb : yb)->field;
}

// Every leaf must hold exactly one finite value at every profile entry: the
// finding a cluster's counts make names the first (leaf, entry) that does
// not; none when each does.
std::optional<std::string> profile_count_fault(TableAnswers& answers, const data::DataFrame& table,
                                               const std::string& leaf, const std::vector<std::string>& levels,
                                               const std::string& value_column, const std::optional<std::string>& over) {
  // Without a profile, one unnamed entry stands in, so each leaf has a single cell and the
  // counting and the walk need no second form.
  std::vector<std::string> entries{std::string{}};
  if (over) entries = categories(answers, table, *over);
  const data::Texts* leaf_values = table.str_col(leaf);
  const std::vector<double>* values = table.float_col(value_column);
  const data::Texts* over_values = over ? table.str_col(*over) : nullptr;
  // A column of the wrong kind gives no fault here; the caller has already reported it under its
  // own message.
  if (!leaf_values || !values || (over && !over_values)) return std::nullopt;
  // The scan stops at the shortest column, so a row is read only where leaf, value and entry all
  // exist.
  std::size_t n = std::min<std::uint64_t>(table.nrows, std::min(leaf_values->size(), values->size()));
  if (over_values) n = std::min(n, over_values->size());
  // Each row keys its leaf, and its entry when there is a profile.
  work::charge(answers.meter, work::Kind::CheckKeys, static_cast<double>(n * (over_values ? 2 : 1)));

  // The maps hold views into `levels` and `entries`, so neither vector may change while they are
  // in use. `try_emplace` keeps the first index if a text occurs twice.
  std::unordered_map<std::string_view, std::size_t> level_at;
  for (std::size_t i = 0; i < levels.size(); ++i) level_at.try_emplace(levels[i], i);
  std::unordered_map<std::string_view, std::size_t> entry_at;
  for (std::size_t i = 0; i < entries.size(); ++i) entry_at.try_emplace(entries[i], i);
  // Sparse counts: the walk below stops at the first cell that is not
  // exactly 1, so it never visits more cells than there are counted rows.
  std::unordered_map<std::uint64_t, std::size_t> counts;
  const std::uint64_t width = entries.size();
  for (std::size_t r = 0; r < n; ++r) {
    // A NaN or infinite value is not counted, so a leaf whose only row at an entry holds NaN is
    // reported as having no value there.
    if (!std::isfinite((*values)[r])) continue;
    auto li = level_at.find((*leaf_values)[r]);
    if (li == level_at.end()) continue;
    std::size_t e = 0;
    if (over_values) {
      auto ei = entry_at.find((*over_values)[r]);
      if (ei == entry_at.end()) continue;
      e = ei->second;
    }
    // Leaf and entry are packed into one number. With 4 entries, leaf 2 at entry 1 is 2 * 4 + 1 =
    // 9; since an entry index stays below the width, no two pairs share a key. The walk below has
    // to build its key the same way.
    ++counts[li->second * width + e];
  }
  // Walks leaf by leaf in level order and returns at the first bad cell, so the message does not
  // depend on row order or on the hash map's order. The count 0 gives the missing message and 2 or
  // more the repeated one.
  for (std::size_t l = 0; l < levels.size(); ++l) {
    for (std::size_t e = 0; e < entries.size(); ++e) {
      auto it = counts.find(l * width + e);
      const std::size_t c = it == counts.end() ? 0 : it->second;
      if (c == 1) continue;
      if (c == 0) {
        std::string where = over ? fmt::format("no value at `{0}` = {1}", *over, entries[e]) : "no value";
        return fmt::format(kC24, leaf, levels[l], where);
      }
      std::string where = over ? fmt::format(" at `{0}` = {1}", *over, entries[e]) : "";
      return fmt::format(kC25, leaf, levels[l], where, c);
    }
  }
  return std::nullopt;
}

// Reports the cluster's count fault, worked out once for any number of
// layers asking it of one table and its columns.
void check_profile_counts(TableAnswers& answers, const data::DataFrame& table, const std::string& leaf,
                          const std::vector<std::string>& levels, const std::string& value_column,
                          const std::optional<std::string>& over, findings::Diagnostics& out) {
  // The key is the table's address and its columns in a fixed order, with the profile last.
  // `levels` is left out because it follows from the table and the leaf column, so callers must
  // pass that column's own categories.
  TableQuestion question{.table = &table, .columns = {leaf, value_column}};
  if (over) question.columns.push_back(*over);
  auto it = answers.profile_counts.find(question);
  if (it == answers.profile_counts.end())
    it = answers.profile_counts
             .emplace(std::move(question), profile_count_fault(answers, table, leaf, levels, value_column, over))
             .first;
  if (it->second) findings::add_finding(out, *it->second);
}

}  // namespace
}  // namespace hierarchy_checks

// Drops blank level names and keeps the order of the rest, outermost first. An input of blanks
// alone gives an empty list, which `check_partition` reports as no hierarchy at all.
std::vector<std::string> partition_levels(std::span<const std::string> levels) {
  std::vector<std::string> out;
  for (const std::string& level : levels) {
    if (!level.empty()) out.push_back(level);
  }
  return out;
}

// Joins a path for a message and skips its blank levels, so "Europe", "" and "Paris" read "Europe
// / Paris". The separator goes in only once something has been written, which avoids one at the
// start.
std::string hierarchy_text(std::span<const std::string> texts) {
  std::string out;
  for (const std::string& t : texts) {
    if (t.empty()) continue;
    if (!out.empty()) out += " / ";
    out += t;
  }
  return out;
}

// Looks for the first name that is not a text column and says whether it is numeric or absent. The
// index counts in the list passed in, so the caller must look the name up in that same list. An
// empty result promises that `str_col` finds every name.
std::optional<MissingColumn> first_missing_column(std::span<const std::string> names, const data::DataFrame& table) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (table.float_col(names[i])) return MissingColumn{i, ColumnFault::Numeric};
    if (!table.str_col(names[i])) return MissingColumn{i, ColumnFault::Missing};
  }
  return std::nullopt;
}

// Collects the text columns in the order of their names, or nothing at all if one of them is not
// text. The pointers belong to the table, which must outlive them.
std::optional<std::vector<const data::Texts*>> stage_columns(std::span<const std::string> names,
                                                                          const data::DataFrame& table) {
  std::vector<const data::Texts*> out;
  out.reserve(names.size());
  for (const std::string& name : names) {
    const data::Texts* column = table.str_col(name);
    if (!column) return std::nullopt;
    out.push_back(column);
  }
  return out;
}

// A row with both ends blank is not a loop, although the two texts are equal; `open_end_count`
// counts it instead. Thus no row falls in both counts.
std::size_t self_loop_count(const data::Texts& from, const data::Texts& to, std::size_t rows) {
  std::size_t n = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    std::string_view a = hierarchy_checks::text_at(from, r);
    if (!a.empty() && a == hierarchy_checks::text_at(to, r)) ++n;
  }
  return n;
}

// A row counts once whether one end is blank or both, so the result can be set against the number
// of rows in the message.
std::size_t open_end_count(const data::Texts& from, const data::Texts& to, std::size_t rows) {
  std::size_t n = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    if (hierarchy_checks::text_at(from, r).empty() || hierarchy_checks::text_at(to, r).empty()) ++n;
  }
  return n;
}

// Keeps the order of the arguments. If both are the same numeric column, it is listed twice, so
// the size tells how many positions are numeric and not how many different columns.
std::vector<std::string> numeric_names(std::string_view first, std::string_view second, const data::DataFrame& table) {
  std::vector<std::string> out;
  for (std::string_view name : {first, second}) {
    if (table.float_col(name)) out.emplace_back(name);
  }
  return out;
}

// Makes at most one finding per layer, since each fault ends the check. The hierarchy is settled
// before the weight: a branch with holes or double values would make a message about `x`
// premature.
void check_partition(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace hierarchy_checks;
  const ir::Layer& layer = turn.layer;
  if (!ir::has_transform(layer, Transform::Partition)) return;
  if (!mark_takes(layer.mark, Transform::Partition)) {
    findings::add_finding(out, fmt::format(kP1, grammar::mark_name(layer.mark)));
    return;
  }
  // Uses the filtered list from here on. The column lookup and the path check must see the same
  // levels, because the fault's index is looked up in this list.
  const std::vector<std::string> levels =
      layer.partition ? partition_levels(layer.partition->levels) : std::vector<std::string>{};
  if (levels.empty()) {
    findings::add_finding(out, std::string(kP2));
    return;
  }
  if (!turn.table) return;
  const data::DataFrame& table = *turn.table;
  if (auto missing = first_missing_column(levels, table)) {
    const std::string& name = levels[missing->index];
    // `fmt::runtime` is needed because the text is picked while running, which gives up the
    // compile-time check of its slots against the arguments.
    findings::add_finding(out, fmt::format(fmt::runtime(missing->fault == ColumnFault::Numeric ? kP3 : kP4), name));
    return;
  }
  // The row check comes only after every level is known to be a text column. A gap is reported
  // before a parent with a value of its own, so a table with both faults shows the gap first.
  const transform::PathFaults& faults = path_faults(turn.answers, table, levels);
  if (faults.gap) {
    findings::add_finding(out, fmt::format(kP5, hierarchy_text(*faults.gap)));
    return;
  }
  if (faults.mixed) {
    findings::add_finding(out, fmt::format(kP6, hierarchy_text(*faults.mixed)));
    return;
  }
  // A partition places its own levels, so the one field `y` may name is the computed `depth`. A
  // binding shared from the plot counts here as much as the layer's own.
  if (const ir::ChannelDef* y = grammar::binding_of(turn.plot, layer, Channel::Y, &turn.axes); y && y->field != "depth") {
    findings::add_finding(out, fmt::format(kP7, y->field));
    return;
  }
  if (const ir::ChannelDef* x = grammar::binding_of(turn.plot, layer, Channel::X, &turn.axes)) {
    // The numeric test comes first, so `has_negative` is asked only of a number column. A numeric
    // column without negatives passes, a text column gets the category message, and a name that is
    // neither gets no finding here.
    if (table.float_col(x->field) && has_negative(turn.answers, table, x->field)) {
      findings::add_finding(out, fmt::format(kP8, x->field));
    } else if (table.str_col(x->field)) {
      findings::add_finding(out, fmt::format(kP9, x->field));
    }
  }
}

// Faults in the atom itself or in the space end the check at once, since the channel rules have no
// meaning without valid stages. After that, channel faults add up, so one run can report `x`, a
// bad color and a bad label together.
void check_flow(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace hierarchy_checks;
  const ir::Layer& layer = turn.layer;
  if (!ir::has_transform(layer, Transform::Flow)) return;
  if (!mark_takes(layer.mark, Transform::Flow)) {
    findings::add_finding(out, fmt::format(kF1, grammar::mark_name(layer.mark)));
    return;
  }
  if (!layer.flow || layer.flow->stages.size() < 2) {
    findings::add_finding(out, std::string(kF2));
    return;
  }
  const std::vector<std::string>& stages = layer.flow->stages;
  for (std::size_t i = 0; i < stages.size(); ++i) {
    // Looks for the stage among those before it, so the first repeat is named. For class, sex,
    // class the third search covers the first two and finds `class`; the first stage searches an
    // empty range and cannot match.
    if (std::find(stages.begin(), stages.begin() + static_cast<std::ptrdiff_t>(i), stages[i]) !=
        stages.begin() + static_cast<std::ptrdiff_t>(i)) {
      findings::add_finding(out, fmt::format(kF3, stages[i]));
      return;
    }
  }
  const grammar::PlotSpace space = turn.axes.space;
  // Polar is tested before the general refusal because it gets another level: a bent flow is valid
  // grammar the engine does not draw, while the remaining spaces have no axes to give a flow.
  if (space == grammar::PlotSpace::Polar) {
    findings::add_finding(out, std::string(kF4), findings::DiagnosticLevel::Unsupported);
    return;
  }
  if (space != grammar::PlotSpace::Flat) {
    findings::add_finding(out, fmt::format(kF5, name(space)));
    return;
  }
  // Asked through `binding_of`, so an `x` set on the plot is caught as well. No return follows,
  // because the channels below can be judged regardless.
  if (grammar::binding_of(turn.plot, layer, Channel::X, &turn.axes)) findings::add_finding(out, std::string(kF6));

  for (const auto& [channel, def] : own_encodings(layer)) {
    switch (channel) {
      // Both positions are passed over here: `x` was reported above, and `y` is the weight, which
      // is judged against the table below.
      case Channel::X:
      case Channel::Y: break;
      case Channel::Color:
      case Channel::Pattern:
        // Only a ribbon is painted by a column, and that column must be a stage, since a stage is
        // what each band has a value for. With flow(class, sex), color(class) passes and
        // color(age) lists the two stages.
        if (layer.mark != Mark::Ribbon) {
          findings::add_finding(out, fmt::format(kF8, grammar::channel_name(channel), grammar::mark_name(layer.mark)));
        } else if (std::find(stages.begin(), stages.end(), def->field) == stages.end()) {
          std::vector<std::string> names = grammar::quoted(stages);
          std::string joined;
          for (std::size_t i = 0; i < names.size(); ++i) joined += (i ? ", " : "") + names[i];
          findings::add_finding(out, fmt::format(kF7, grammar::channel_name(channel), def->field, joined));
        }
        break;
      case Channel::Label:
        if (layer.mark != Mark::Text) {
          findings::add_finding(out, fmt::format(kF8, grammar::channel_name(channel), grammar::mark_name(layer.mark)));
        } else if (def->field != "name") {
          findings::add_finding(out, fmt::format(kF9, def->field));
        }
        break;
      // Channels not listed above are refused for each mark, so a channel added to the grammar is
      // refused under `flow` until it gets a case here.
      default:
        findings::add_finding(out, fmt::format(kF8, grammar::channel_name(channel), grammar::mark_name(layer.mark)));
        break;
    }
  }

  if (!turn.table) return;
  const data::DataFrame& table = *turn.table;
  if (auto missing = first_missing_column(stages, table)) {
    const std::string& stage = stages[missing->index];
    findings::add_finding(out, fmt::format(fmt::runtime(missing->fault == ColumnFault::Numeric ? kF10 : kF11), stage));
    return;
  }
  if (const ir::ChannelDef* y = grammar::binding_of(turn.plot, layer, Channel::Y, &turn.axes)) {
    // A text weight or a negative one ends the check before the rows are counted. A field that is
    // in neither kind of column passes through without a finding from this function.
    if (table.str_col(y->field)) {
      findings::add_finding(out, fmt::format(kF12, y->field));
      return;
    }
    if (table.float_col(y->field) && has_negative(turn.answers, table, y->field)) {
      findings::add_finding(out, fmt::format(kF13, y->field));
      return;
    }
  }
  const auto columns = stage_columns(stages, table);
  // The column check above has already proved each stage to be text, so this only guards the
  // dereferences below.
  if (!columns) return;
  const auto rows = static_cast<std::size_t>(table.nrows);
  const std::size_t missing_rows = counted_rows(turn.answers, "rows missing a stage", table, stages, [&] {
    // Charges the full scan in advance: 100 rows with 3 stages cost 300 cells, even though a row
    // is left at its first blank. The charge sits inside the function handed to `counted_rows`, so
    // it is made only when the count is worked out.
    work::charge(turn.answers.meter, work::Kind::CheckCells, static_cast<double>(rows * columns->size()));
    std::size_t n = 0;
    for (std::size_t r = 0; r < rows; ++r) {
      for (const data::Texts* column : *columns) {
        if (text_at(*column, r).empty()) {
          ++n;
          // Leaving at the first blank counts rows and not cells: a row that lacks two stages adds
          // 1, and the warning can say how many of all rows were left out.
          break;
        }
      }
    }
    return n;
  });
  if (missing_rows > 0)
    findings::add_finding(out, fmt::format(kF14, missing_rows, rows), findings::DiagnosticLevel::Warning);
}

// Rules about the network and its channels add up, but a wrong mark, unnamed ends or a space other
// than the network stops the check. On the rows, a loop blocks further counting while an open end
// only warns, because such a row can be left out and the rest still placed.
void check_layout(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace hierarchy_checks;
  const ir::Layer& layer = turn.layer;
  if (!ir::has_transform(layer, Transform::Layout)) {
    check_edge_without_layout(turn, out);
    return;
  }
  if (!mark_takes(layer.mark, Transform::Layout)) {
    findings::add_finding(out, fmt::format(kL1, grammar::mark_name(layer.mark)));
    return;
  }
  if (!layer.layout || layer.layout->from.empty() || layer.layout->to.empty()) {
    findings::add_finding(out, std::string(kL2));
    return;
  }
  if (turn.axes.space != grammar::PlotSpace::Network) {
    findings::add_finding(out, std::string(kL3));
    return;
  }
  // Each bound position gets its own finding, whether the layer or the plot binds it, because the
  // layout computes all the coordinates itself.
  for (Channel c : ir::kPositionChannels) {
    if (grammar::binding_of(turn.plot, layer, c, &turn.axes))
      findings::add_finding(out, fmt::format(kL4, grammar::channel_name(c)));
  }
  if (grammar::own_binding(layer, Channel::Play))
    findings::add_finding(out, std::string(kL5), findings::DiagnosticLevel::Unsupported);
  // Points and texts draw nodes, which have only the computed `name` and `degree`. An edge layer
  // draws the table's rows, so its encodings may name table columns and are not checked here.
  if (layer.mark == Mark::Point || layer.mark == Mark::Text) {
    for (const auto& [channel, def] : own_encodings(layer)) {
      // `play` was reported just above as not drawn, so a second message about its column would
      // only repeat the refusal.
      if (channel == Channel::Play || def->field == "name" || def->field == "degree") continue;
      if (channel == Channel::Label) {
        findings::add_finding(out, fmt::format(kL6, def->field, grammar::mark_name(layer.mark)));
      } else {
        findings::add_finding(out, fmt::format(kL7, grammar::channel_name(channel), def->field));
      }
    }
  }

  if (!turn.table) return;
  const data::DataFrame& table = *turn.table;
  const std::vector<std::string> ends{layer.layout->from, layer.layout->to};
  if (auto missing = first_missing_column(ends, table)) {
    const std::string& end = ends[missing->index];
    findings::add_finding(out, fmt::format(fmt::runtime(missing->fault == ColumnFault::Numeric ? kL8 : kL9), end));
    return;
  }
  // Neither pointer can be null: `first_missing_column` returned nothing, so both ends are text
  // columns.
  const data::Texts& from = *table.str_col(ends[0]);
  const data::Texts& to = *table.str_col(ends[1]);
  const auto rows = static_cast<std::size_t>(table.nrows);
  const std::string suffix = table_suffix(turn.plot, layer);
  // Both ends of every edge are read for its loops, again for its open
  // ends, then keyed for its nodes: each once for every layer and cell that
  // lays out the same table's ends.
  work::Meter* meter = turn.answers.meter;
  // The three counts ask about the same table and the same two columns, so the text is what tells
  // the questions apart. A new count needs a text of its own.
  const std::size_t loops = counted_rows(turn.answers, "edges that loop", table, ends, [&] {
    work::charge(meter, work::Kind::CheckCells, static_cast<double>(2 * rows));
    return self_loop_count(from, to, rows);
  });
  // Stops here, so a table with loops and blank ends shows the loops first. With loops gone, the
  // node count below leaves out only rows with a blank end.
  if (loops > 0) {
    findings::add_finding(out, fmt::format(kL10, loops, suffix));
    return;
  }
  const std::size_t open = counted_rows(turn.answers, "edges with an open end", table, ends, [&] {
    work::charge(meter, work::Kind::CheckCells, static_cast<double>(2 * rows));
    return open_end_count(from, to, rows);
  });
  if (open > 0) {
    findings::add_finding(out, fmt::format(kL11, open, rows, suffix), findings::DiagnosticLevel::Warning);
  }
  const std::size_t nodes = counted_rows(turn.answers, "nodes the edges join", table, ends, [&] {
    work::charge(meter, work::Kind::CheckKeys, static_cast<double>(2 * rows));
    return node_count(from, to, rows);
  });
  // A network of exactly the ceiling's size passes. Nodes are counted and not rows, so a long
  // table of edges among few nodes is accepted.
  if (nodes > limits::kLayoutNodeCeiling) {
    findings::add_finding(out, fmt::format(kLayoutCeiling, limits::kLayoutNodeCeiling, suffix, nodes));
  }
}

// Makes at most one finding, because each step depends on the ones before it. The two marks part
// ways first: a tile plot takes its leaves from the axis that is not the profile, and a tree from
// its single bound position. From `play` onward they share the same rules.
void check_cluster(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace hierarchy_checks;
  const ir::Layer& layer = turn.layer;
  if (!ir::has_transform(layer, Transform::Cluster)) return;
  if (!mark_takes(layer.mark, Transform::Cluster)) {
    findings::add_finding(out, fmt::format(kC1, grammar::mark_name(layer.mark)));
    return;
  }
  const std::optional<std::string> value = layer.cluster ? layer.cluster->value : std::nullopt;
  const std::optional<std::string> over = layer.cluster ? layer.cluster->over : std::nullopt;
  const bool zone = layer.mark == Mark::Zone;

  const std::optional<std::string> leaf = zone ? zone_leaf(turn, over, out) : path_leaf(turn, value, out);
  if (!leaf) return;
  // Only a tree is tested here, since its leaf comes from a position without regard to `over`. A
  // leaf profiled by itself would leave every other entry empty.
  if (!zone && over && *over == *leaf) {
    findings::add_finding(out, fmt::format(kC8, *over));
    return;
  }

  const ir::ChannelDef* color = grammar::own_binding(layer, Channel::Color);
  if (zone) {
    // A value named in `cluster` must match the color column, because the tiles show the values
    // that are compared. With cluster(price) and color(cost) the tree would follow numbers the
    // reader does not see.
    if (value && color && *value != color->field) {
      findings::add_finding(out, fmt::format(kC9, *value, color->field));
      return;
    }
    // Either source is enough, but one must exist. This is what permits `color->field` to be read
    // below when no value was named.
    if (!value && !color) {
      findings::add_finding(out, std::string(kC10));
      return;
    }
  } else {
    // The tree's strokes are computed from all the rows together, so no column is left for these
    // channels. The first one bound in this order is named, and the rest come up only after it is
    // removed.
    for (Channel c : {Channel::Color, Channel::Group, Channel::Pattern, Channel::Size, Channel::Opacity,
                      Channel::Shape, Channel::Label}) {
      if (grammar::own_binding(layer, c)) {
        findings::add_finding(out, fmt::format(kC11, grammar::channel_name(c)));
        return;
      }
    }
    if (grammar::own_binding(layer, Channel::Z)) {
      findings::add_finding(out, std::string(kC12));
      return;
    }
    if (turn.axes.space == grammar::PlotSpace::Polar) {
      findings::add_finding(out, std::string(kC13), findings::DiagnosticLevel::Unsupported);
      return;
    }
  }
  if (grammar::own_binding(layer, Channel::Play)) {
    findings::add_finding(out, std::string(kC14), findings::DiagnosticLevel::Unsupported);
    return;
  }
  if (turn.plot.facet) {
    findings::add_finding(out, std::string(kC15), findings::DiagnosticLevel::Unsupported);
    return;
  }
  if (const auto& order = turn.plot.order) {
    // An order on the profile axis is allowed, because the tree arranges only the leaves. With
    // leaves `sample` and over = gene, order(gene) passes and order(sample) is refused. On a tree
    // layer each order is refused.
    const bool profile_order = zone && over && *over == order->field;
    if (!profile_order) {
      findings::add_finding(out, fmt::format(kC16, order->field, *leaf));
      return;
    }
  }

  if (!turn.table) return;
  const data::DataFrame& table = *turn.table;
  // Earlier steps keep both dereferences valid: `path_leaf` demands a value for a tree, and a tile
  // plot without one was refused unless it had a color.
  const std::string value_column = (zone && !value) ? color->field : *value;
  if (!table.float_col(value_column)) {
    // Reached only when the column is not numeric, so a text column by that name means categories
    // and otherwise the table lacks it.
    findings::add_finding(out, fmt::format(fmt::runtime(table.str_col(value_column) ? kC17 : kC18), value_column));
    return;
  }
  if (over) {
    // An empty kind means the table has no such column, and it must be tested before the kind is
    // read. A continuous profile is refused because its entries are matched by equal text.
    const std::optional<grammar::Accepts> kind = grammar::actual_type(table, *over);
    if (!kind) {
      findings::add_finding(out, fmt::format(kC20, *over));
      return;
    }
    if (*kind == grammar::Accepts::Continuous) {
      findings::add_finding(out, fmt::format(kC19, *over));
      return;
    }
  }
  const std::optional<grammar::Accepts> leaf_kind = grammar::actual_type(table, *leaf);
  if (!leaf_kind) {
    findings::add_finding(out, fmt::format(kC22, *leaf));
    return;
  }
  if (*leaf_kind == grammar::Accepts::Continuous) {
    findings::add_finding(out, fmt::format(kC21, *leaf));
    return;
  }
  const std::vector<std::string>& levels = categories(turn.answers, table, *leaf);
  // One level leaves nothing to join. The test also covers a column without levels, which is
  // reported as holding 0.
  if (levels.size() < 2) {
    findings::add_finding(out, fmt::format(kC23, *leaf, levels.size()));
    return;
  }
  // The ceiling itself is allowed. Testing it before the profiles also bounds the number of leaves
  // the count has to walk.
  if (levels.size() > limits::kClusterLeafCeiling) {
    findings::add_finding(out, fmt::format(kClusterCeiling, *leaf, levels.size(), limits::kClusterLeafCeiling));
    return;
  }
  // Comes last because it reads every row and stays silent about a column it cannot read; the
  // kinds of the value, profile and leaf columns must be settled before this call.
  check_profile_counts(turn.answers, table, *leaf, levels, value_column, over, out);
}

}  // namespace kiv::legality
