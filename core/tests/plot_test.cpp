/*
 * Reads plot, axis and order specs from JSON text and checks the resulting values, the refusal
 * messages and the answers of the plot's column queries. Each spec can be written as a keyed map
 * or as a positional array, and the read tests hold both forms to the same result. Refusals go
 * through tables that pair a text with its expected outcome, which is the error message, or "ok"
 * when the text reads. The query tests first read a spec from text, then compare the names it
 * reports as sorted lists, or the axis definition it finds by field name.
 */
#include "ir/plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model_support.h"

namespace plot_test {

using kiv::ir::AxisSpec;
using kiv::ir::Channel;
using kiv::ir::ColumnSet;
using kiv::ir::CoordKind;
using kiv::ir::OrderSpec;
using kiv::ir::PaletteDef;
using kiv::ir::PlotSpec;
using kiv::ir::ThemeSpec;
using model_test::Case;
using model_test::read;

// Only `layers` has to be written. The equivalent texts show that null means absent for `data`,
// `title`, `order`, `facet` and `region`, that an unknown key is ignored even when repeated, and
// that keys are case sensitive, so "Title" sets nothing. An array may stop after its second
// element, `layers`, and the remaining fields keep their defaults.
TEST(PlotRead, OnlyLayersGivesEveryDefault) {
  PlotSpec p = read<PlotSpec>(R"({"layers": []})");
  EXPECT_FALSE(p.data);
  EXPECT_TRUE(p.layers.empty());
  EXPECT_EQ(p.coord.kind(), CoordKind::Flat);
  EXPECT_FALSE(p.title);
  EXPECT_EQ(p.x_axis, AxisSpec{});
  EXPECT_EQ(p.y_axis, AxisSpec{});
  EXPECT_EQ(p.z_axis, AxisSpec{});
  EXPECT_FALSE(p.x || p.y || p.z);
  EXPECT_TRUE(p.channels.empty());
  EXPECT_FALSE(p.order);
  EXPECT_EQ(p.palette, PaletteDef{});
  EXPECT_FALSE(p.facet);
  EXPECT_TRUE(p.brush.empty());
  EXPECT_FALSE(p.region);
  EXPECT_EQ(p.theme, ThemeSpec{});
  // Comparing against a default-built spec ties reading to the member defaults: a change to one
  // without the other shows up here.
  EXPECT_EQ(p, PlotSpec{});

  // Forms that read exactly like it.
  for (const char* same : {R"({"layers": [], "data": null})", R"({"layers": [], "title": null, "order": null})",
                           R"({"layers": [], "x_axis": {}, "y_axis": {"label": null}, "z_axis": [null]})",
                           R"({"layers": [], "Title": "t", "note": 1, "note": 2})", R"([null, []])",
                           R"({"layers": [], "channels": [], "brush": [], "facet": null, "region": null})"})
    EXPECT_EQ(read<PlotSpec>(same), p) << same;
}

// Null is refused for fields that have a default but no absent state, such as `coord`, `palette`,
// the axis labels' structs and `brush`. A repeated known key is refused even if its first value
// was null, so having seen a key must be tracked apart from its value. In array form `[null]`
// fails on length because `layers`, the second element, is required, while `[null, [], null]` gets
// past it and fails on the third, `coord`.
TEST(PlotRead, Refusals) {
  const Case cases[] = {
      {R"({})", "missing field `layers`"},
      {R"({"data": "t"})", "missing field `layers`"},
      {R"({"layers": null})", "invalid type: null, expected a sequence"},
      {R"({"layers": {}})", "invalid type: map, expected a sequence"},
      {R"({"layers": [], "coord": null})", "invalid type: null, expected string or map"},
      {R"({"layers": [], "palette": null})", "invalid type: null, expected string or map"},
      {R"({"layers": [], "x_axis": null})", "invalid type: null, expected struct AxisSpec"},
      {R"({"layers": [], "z_axis": "t"})", "invalid type: string \"t\", expected struct AxisSpec"},
      {R"({"layers": [], "channels": null})", "invalid type: null, expected a channel-encoding map or empty array"},
      {R"({"layers": [], "brush": null})", "invalid type: null, expected a sequence"},
      {R"({"layers": [], "theme": null})", "invalid type: null, expected struct ThemeSpec"},
      {R"({"layers": [], "title": 3})", "invalid type: integer `3`, expected a string"},
      {R"({"layers": [], "layers": []})", "duplicate field `layers`"},
      {R"({"layers": [], "title": null, "title": "t"})", "duplicate field `title`"},
      {R"({"layers": [{"mark": "dot"}]})",
       "unknown variant `dot`, expected one of `point`, `line`, `area`, `bar`, `step`, `interval`, `box`, "
       "`ribbon`, `text`, `path`, `rule`, `zone`, `surface`, `edge`"},
      {R"([])", "invalid length 0, expected struct PlotSpec with 17 elements"},
      {R"([null])", "invalid length 1, expected struct PlotSpec with 17 elements"},
      {R"([null, [], null])", "invalid type: null, expected string or map"},
      {R"("plot")", "invalid type: string \"plot\", expected struct PlotSpec"},
      {R"(null)", "invalid type: null, expected struct PlotSpec"},
  };
  model_test::expect_outcomes<PlotSpec>(cases);

  // Every element is read before the length is judged, so the first 17 must be valid.
  const std::string seventeen = R"([null, [], "flat", null, {}, {}, {}, null, null, null, {}, null, "auto", null, [],
      null, {})";
  // The shared text leaves its array open, so each check closes it: once at exactly 17 elements,
  // once after an eighteenth. Too long an array is worded differently from one that is too short.
  EXPECT_EQ(model_test::outcome<PlotSpec>(seventeen + "]"), "ok");
  EXPECT_EQ(model_test::outcome<PlotSpec>(seventeen + ", null]"), "invalid length 18, expected 17 elements in sequence");
}

TEST(PlotRead, Values) {
  // An empty string is a present value, not an absent one: an empty optional would not compare
  // equal to "".
  EXPECT_EQ(read<PlotSpec>(R"({"layers": [], "data": ""})").data, "");
  EXPECT_EQ(read<PlotSpec>(R"({"layers": [], "x_axis": {"label": ""}})").x_axis.label, "");
  EXPECT_EQ(read<PlotSpec>(R"([null, [], "flat", "Title"])").title, "Title");
  EXPECT_EQ(read<PlotSpec>(R"({"layers": [], "coord": {"polar": {}}})").coord.kind(), CoordKind::Polar);

  // Every position of the array form reaches its own field.
  PlotSpec full = read<PlotSpec>(R"(["t", [{"mark": "point"}], "nest", "T", ["X"], ["Y"], ["Z"], ["a"], ["b"],
      ["c"], {"color": ["d"]}, ["e", true], {"named": "set2"}, ["f"], [["g"]], ["h", "i"], ["bw"]])");
  // The keys run in the reverse of the array order, so the match also shows that key order does
  // not matter. Names differ from field to field, so swapping two positions of the same type, such
  // as `x` and `y`, would break the equality.
  PlotSpec keyed = read<PlotSpec>(R"({"theme": {"preset": "bw"}, "region": {"x": "h", "y": "i"},
      "brush": [{"field": "g"}], "facet": {"col": "f"}, "palette": {"named": "set2"},
      "order": {"field": "e", "descending": true}, "channels": {"color": {"field": "d"}}, "z": {"field": "c"},
      "y": {"field": "b"}, "x": {"field": "a"}, "z_axis": {"label": "Z"}, "y_axis": {"label": "Y"},
      "x_axis": {"label": "X"}, "title": "T", "coord": "nest", "layers": [{"mark": "point"}], "data": "t"})");
  EXPECT_EQ(full, keyed);
  // Equality alone would also hold if both forms lost the same field, so these look at actual
  // values near the start and at the end of the array.
  EXPECT_EQ(full.layers.size(), 1u);
  EXPECT_EQ(full.theme.preset, "bw");
}

// The map form may leave `label` out, but the array form must hold its one element, even if that
// is null.
TEST(AxisRead, Forms) {
  const Case cases[] = {
      {R"({})", "ok"},
      {R"(["x"])", "ok"},
      {R"([null])", "ok"},
      {R"([])", "invalid length 0, expected struct AxisSpec with 1 element"},
      {R"(["a", "b"])", "invalid length 2, expected 1 element in sequence"},
      {R"({"label": 1})", "invalid type: integer `1`, expected a string"},
  };
  model_test::expect_outcomes<AxisSpec>(cases);
  EXPECT_EQ(read<AxisSpec>(R"(["x"])").label, "x");
  EXPECT_EQ(read<AxisSpec>(R"([null])"), AxisSpec{});
}

// `field` is required and `descending` defaults to false when left out, in either form. Leaving it
// out is not the same as null, which is refused, and neither 1 nor "true" is taken as a boolean.
TEST(OrderRead, Forms) {
  const Case cases[] = {
      {R"({"descending": true})", "missing field `field`"},
      {R"({"field": null})", "invalid type: null, expected a string"},
      {R"({"field": "n", "descending": null})", "invalid type: null, expected a boolean"},
      {R"({"field": "n", "descending": "true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"field": "n", "descending": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"([])", "invalid length 0, expected struct OrderSpec with 2 elements"},
      {R"(["n", true, 1])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["n", null])", "invalid type: null, expected a boolean"},
      {R"(["n", "x"])", "invalid type: string \"x\", expected a boolean"},
  };
  model_test::expect_outcomes<OrderSpec>(cases);
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(read<OrderSpec>(R"({"field": "n"})"), (OrderSpec{"n", false}));
  EXPECT_EQ(read<OrderSpec>(R"(["n"])"), (OrderSpec{"n", false}));
  EXPECT_EQ(read<OrderSpec>(R"(["n", true])"), (OrderSpec{"n", true}));
}

// ---- queries ----

std::vector<std::string> sorted(const ColumnSet& set) {
  // Copying into a sorted vector keeps the comparisons independent of the set's iteration order.
  std::vector<std::string> out(set.begin(), set.end());
  std::sort(out.begin(), out.end());
  return out;
}

using Names = std::vector<std::string>;

std::string axis_field(const PlotSpec& p, Channel c) {
  const kiv::ir::ChannelDef* def = p.axis_def(c);
  return def ? def->field : "<none>";
}

// The plot's own axis wins; otherwise the first layer that encodes the channel supplies it.
TEST(PlotQueries, AxisDef) {
  PlotSpec own = read<PlotSpec>(R"({"x": {"field": "own"}, "layers": [{"mark": "point", "encodings": {"x": ["l"]}}]})");
  EXPECT_EQ(axis_field(own, Channel::X), "own");
  EXPECT_EQ(own.axis_def(Channel::X), &*own.x);  // borrowed from the plot, not a copy

  PlotSpec layered = read<PlotSpec>(R"({"layers": [
      {"mark": "point", "encodings": {"y": ["y1"]}},
      {"mark": "point", "encodings": {"x": ["second"], "z": ["z2"]}},
      {"mark": "line", "encodings": {"x": ["third"], "y": ["y3"]}}]})");
  // Each channel searches the layers separately: `x` skips the first layer, which lacks it, and
  // stops at "second" before reaching "third", while `y` is found in the first layer.
  EXPECT_EQ(axis_field(layered, Channel::X), "second");
  EXPECT_EQ(axis_field(layered, Channel::Y), "y1");
  EXPECT_EQ(axis_field(layered, Channel::Z), "z2");

  // Plot-wide `channels` are not searched, even for an axis channel.
  PlotSpec plot_wide = read<PlotSpec>(R"({"channels": {"x": ["wide"]}, "layers": [{"mark": "point"}]})");
  EXPECT_EQ(axis_field(plot_wide, Channel::X), "<none>");

  PlotSpec colored = read<PlotSpec>(R"({"layers": [{"mark": "point", "encodings": {"color": ["c"], "play": ["p"]}},
      {"mark": "line", "encodings": {"color": ["c"]}}], "channels": {"color": ["c"]}})");
  // Channels other than the axes give null although `color` and `play` are encoded, and the axes
  // give null because nothing here sets them.
  for (Channel c : kiv::ir::kAllChannels) EXPECT_EQ(colored.axis_def(c), nullptr) << name(c);
}

TEST(PlotQueries, MappedFields) {
  PlotSpec p = read<PlotSpec>(R"({
      "x": ["px"], "z": ["pz"],
      "channels": {"size": ["wide"], "color": ["shared"]},
      "layers": [{"mark": "point", "encodings": {"x": ["shared"], "label": [""]}},
                 {"mark": "line", "encodings": {"color": ["shared"], "group": ["g"]}}],
      "facet": {"col": "fc", "wrap": 2},
      "order": {"field": "ord"}, "brush": [{"field": "b"}], "region": {"x": "rx", "y": "ry"}})");
  // Plot axes, plot-wide channels, layer encodings and facet columns count; `order`, `brush` and
  // `region` do not. "shared" is mapped three times but listed once, and the empty label field is
  // kept as a name.
  EXPECT_EQ(sorted(p.mapped_fields()), (Names{"", "fc", "g", "px", "pz", "shared", "wide"}));

  PlotSpec rows = read<PlotSpec>(R"({"layers": [], "facet": {"row": "fr", "col": "fc"}})");
  EXPECT_EQ(sorted(rows.mapped_fields()), (Names{"fc", "fr"}));
  // A facet with only a wrap count names no column.
  EXPECT_TRUE(read<PlotSpec>(R"({"layers": [], "facet": {"wrap": 3}})").mapped_fields().empty());
}

// Beyond the mapped fields this takes in the columns of order, brush, region, bounds, partition,
// flow, layout and cluster. Table names, titles, axis labels, brush positions and the stack
// baseline are not columns and stay out. Layers reading different tables share one set, so a name
// does not tell which table it belongs to, and "p1", used by both partition and flow, appears
// once.
TEST(PlotQueries, ColumnsRead) {
  PlotSpec p = read<PlotSpec>(R"({
      "data": "table", "title": "t", "x_axis": {"label": "lab"},
      "y": ["py"],
      "order": {"field": "ord"},
      "brush": [{"field": "b1", "at": [0, 1]}, {}],
      "region": {"x": "rx", "y": "ry"},
      "layers": [
        {"mark": "bar", "encodings": {"x": ["lx"]}, "data": "other",
         "bounds": {"lower": "lo"}, "stack": {"baseline": "zero"}},
        {"mark": "bar", "partition": {"levels": ["p1", "p2"]}, "flow": {"stages": ["s1", "p1"]}},
        {"mark": "edge", "layout": {"from": "src"}, "cluster": {"value": "cv"}},
        {"mark": "point", "bounds": {"upper": "up", "start": "st", "end": "en"}, "cluster": {"over": "co"}}]})");
  // The layout's unwritten "to" and the field-less brush both add the empty name.
  EXPECT_EQ(sorted(p.columns_read()), (Names{"", "b1", "co", "cv", "en", "lo", "lx", "ord", "p1", "p2", "py", "rx",
                                             "ry", "s1", "src", "st", "up"}));
  // The mapped fields are a part of what is read.
  ColumnSet read_all = p.columns_read();
  // For this plot the mapped part is just "lx", from a layer, and "py", from the plot's own `y`.
  for (const std::string& name : p.mapped_fields()) EXPECT_TRUE(read_all.count(name)) << name;

  PlotSpec bare = read<PlotSpec>(R"({"data": "t", "layers": [{"mark": "point", "data": "u", "style": {}}]})");
  EXPECT_TRUE(bare.columns_read().empty());
}

}  // namespace plot_test
