/*
 * Pins how a plot's shared settings reach its layers and what the later stages read from the
 * result. resolve_scopes returns a copy in which plot-wide channels are filled into the layers;
 * binding_of and the axis lookups find positions without that copy. Other tests cover column
 * kinds, a layer's table, field geometry and measures, and the space a plot is drawn in. plot_axes
 * works the axes and the space out once, and has to give the same answers as the lookups that walk
 * the layers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "grammar/plot_space.h"
#include "grammar/scopes.h"
#include "legality_fixtures.h"

namespace grammar_scopes_test {

using kiv::ir::Channel;
using kiv::ir::Transform;
using kiv::grammar::FieldGeometry;
using kiv::grammar::PlotSpace;
using kiv::legality::testing::plot_of;

// A plot-wide channel is copied into a layer only if the layer has none of its own and its mark
// can take that channel from data. The four layers cover an own color, a plain point, a mark
// without position and a mark whose size is only settable.
TEST(ResolveScopes, LayerBindingWinsAndPlotWideReachesOthers) {
  auto written = plot_of(R"({"layers": [
      {"mark": "point", "encodings": {"color": {"field": "own"}}},
      {"mark": "point"},
      {"mark": "edge"},
      {"mark": "line"}],
    "channels": {"color": {"field": "shared", "legend": false}, "x": {"field": "px"},
                 "size": {"field": "s"}, "play": {"field": "t"}}})");
  auto resolved = kiv::grammar::resolve_scopes(written);
  const auto& layers = resolved.layers;
  EXPECT_EQ(layers[0].encodings.at(Channel::Color).field, "own");
  EXPECT_EQ(layers[1].encodings.at(Channel::Color), written.channels.at(Channel::Color));  // the whole definition
  // The edge mark has no position: a plot-wide x never reaches it.
  EXPECT_FALSE(layers[2].encodings.contains(Channel::X));
  EXPECT_TRUE(layers[1].encodings.contains(Channel::X));
  // size reaches point but not line (a line's size is only a setting).
  EXPECT_TRUE(layers[1].encodings.contains(Channel::Size));
  EXPECT_FALSE(layers[3].encodings.contains(Channel::Size));
  // Play is copied to every layer, the edge included, since all marks can take it.
  for (const auto& layer : layers) EXPECT_TRUE(layer.encodings.contains(Channel::Play));
  // The input is untouched, and the plot-wide map stays on the copy.
  EXPECT_FALSE(written.layers[1].encodings.contains(Channel::Color));
  EXPECT_EQ(resolved.channels, written.channels);
}

// A box mark gets the box transform appended after those it lists. One that already lists it keeps
// its order and gets no second copy, and other marks are left as they are.
TEST(ResolveScopes, BoxLayersGetTheirTransform) {
  auto resolved = kiv::grammar::resolve_scopes(plot_of(R"({"layers": [
      {"mark": "box", "transforms": ["jitter"]},
      {"mark": "box", "transforms": ["box", "jitter"]},
      {"mark": "point", "transforms": ["jitter"]}]})"));
  EXPECT_EQ(resolved.layers[0].transforms, (std::vector<Transform>{Transform::Jitter, Transform::Box}));
  EXPECT_EQ(resolved.layers[1].transforms, (std::vector<Transform>{Transform::Box, Transform::Jitter}));
  EXPECT_EQ(resolved.layers[2].transforms, (std::vector<Transform>{Transform::Jitter}));
}

// On a globe the plot-wide z is seen by the bar but not by the point, which gets null.
TEST(BindingOf, PositionsFallBackToThePlotButZOnAGlobeOnlyForBars) {
  auto globe = plot_of(R"({"coord": {"globe": {}}, "z": {"field": "h"}, "layers": [
      {"mark": "bar"}, {"mark": "point", "encodings": {"color": {"field": "c"}}}]})");
  const auto* bar_z = kiv::grammar::binding_of(globe, globe.layers[0], Channel::Z);
  ASSERT_NE(bar_z, nullptr);
  EXPECT_EQ(bar_z->field, "h");
  EXPECT_EQ(kiv::grammar::binding_of(globe, globe.layers[1], Channel::Z), nullptr);
  // Only positions fall back. The bar has no color of its own and does not borrow the one bound by
  // the layer next to it.
  EXPECT_EQ(kiv::grammar::binding_of(globe, globe.layers[0], Channel::Color), nullptr);
  EXPECT_EQ(kiv::grammar::binding_of(globe, globe.layers[1], Channel::Color)->field, "c");

  // With no plot-wide x, the first layer takes the x that the second one binds, because the layers
  // share their axes.
  auto flat = plot_of(R"({"layers": [{"mark": "point"}, {"mark": "point", "encodings": {"x": {"field": "b"}}}]})");
  EXPECT_EQ(kiv::grammar::binding_of(flat, flat.layers[0], Channel::X)->field, "b");  // first layer that binds it
}

TEST(ColumnReadings, KindsNegativesAndSplits) {
  // The edge values of a search for negatives: -0.0 is not below zero and NaN compares false, so
  // zeros has none. A tiny -1e-300 counts, so there is no tolerance, while negative infinity does
  // not.
  auto table = kiv::data::DataFrame{}
                   .with_float("zeros", {0.0, -0.0, std::numeric_limits<double>::quiet_NaN()})
                   .with_float("tiny", {1.0, -1e-300})
                   .with_float("minf", {-std::numeric_limits<double>::infinity()})
                   .with_str("t", {"a"});
  EXPECT_EQ(kiv::grammar::actual_type(table, "zeros"), kiv::grammar::Accepts::Continuous);
  EXPECT_EQ(kiv::grammar::actual_type(table, "t"), kiv::grammar::Accepts::Discrete);
  // A missing column gives no type at all, which callers can tell apart from a text column.
  EXPECT_EQ(kiv::grammar::actual_type(table, "nope"), std::nullopt);
  EXPECT_FALSE(kiv::grammar::has_negative(table, "zeros"));
  EXPECT_TRUE(kiv::grammar::has_negative(table, "tiny"));
  EXPECT_FALSE(kiv::grammar::has_negative(table, "minf"));
  EXPECT_FALSE(kiv::grammar::has_negative(table, "t"));

  // Color and group both name g, which is reported once. The x field is a position and does not
  // split the rows.
  auto p = plot_of(R"({"layers": [{"mark": "point", "encodings": {
      "color": {"field": "g"}, "group": {"field": "g"}, "shape": {"field": "s"}, "x": {"field": "x"}}}]})");
  EXPECT_EQ(kiv::grammar::split_fields_of(p.layers[0]), (std::vector<std::string_view>{"g", "s"}));
}

TEST(ColumnReadings, ColumnKindsAndLayerTables) {
  using kiv::grammar::ColumnKind;
  // A time column is also made from doubles, yet it has to be told apart from a plain number, so
  // it is given its own kind.
  auto table = kiv::data::DataFrame{}
                   .with_time("when", {0.0}, kiv::time::TimeUnit::Day)
                   .with_float("n", {1.0})
                   .with_str("t", {"a"});
  EXPECT_EQ(kiv::grammar::column_kind(table, "when"), ColumnKind::Date);
  EXPECT_EQ(kiv::grammar::column_kind(table, "n"), ColumnKind::Number);
  EXPECT_EQ(kiv::grammar::column_kind(table, "t"), ColumnKind::Text);
  // Column names are matched by case: "N" is not "n".
  EXPECT_EQ(kiv::grammar::column_kind(table, "N"), std::nullopt);

  kiv::data::Tables tables;
  tables.emplace("main", kiv::data::DataFrame{});
  tables.emplace("own", table);
  // A layer's own table name comes first, and a layer without one uses the plot's. A name that is
  // not in the map gives null and does not fall back to "main".
  auto p = plot_of(R"({"data": "main", "layers": [{"mark": "point"}, {"mark": "point", "data": "own"},
                                                   {"mark": "point", "data": "gone"}]})");
  // Compares addresses: the result points into the map and is no copy, so the map must outlive it.
  EXPECT_EQ(kiv::grammar::layer_table(p, p.layers[0], tables), &tables.at("main"));
  EXPECT_EQ(kiv::grammar::layer_table(p, p.layers[1], tables), &tables.at("own"));
  EXPECT_EQ(kiv::grammar::layer_table(p, p.layers[2], tables), nullptr);
  // Neither the plot nor the layer names a table here. The answer is null, even though the map has
  // tables to choose from.
  auto unnamed = plot_of(R"({"layers": [{"mark": "point"}]})");
  EXPECT_EQ(kiv::grammar::layer_table(unnamed, unnamed.layers[0], tables), nullptr);
}

// The geometry tells whether a field is drawn as filled cells or as contour rings, and the measure
// is the name of the value it shows.
TEST(FieldReadings, GeometryAndMeasure) {
  struct Case {
    const char* layer;
    FieldGeometry geometry;
    std::optional<std::string_view> measure;
  };
  // Setting levels turns the zone's density from cells into rings, and rings measure "level"
  // rather than "density". A path gives rings without any such setting. A bar is no field even
  // with bin, and a zone stops being one when bin meets mean or count meets cluster.
  const Case cases[] = {
      {R"({"mark": "zone", "transforms": ["density"]})", FieldGeometry::Cells, "density"},
      {R"({"mark": "zone", "transforms": ["density"], "density": {"levels": 5}})", FieldGeometry::ContourRings,
       "level"},
      {R"({"mark": "zone", "transforms": ["bin", "mean"]})", FieldGeometry::NotAField, std::nullopt},
      {R"({"mark": "zone", "transforms": ["count", "mean"]})", FieldGeometry::Cells, "count"},
      {R"({"mark": "zone", "transforms": ["count", "cluster"]})", FieldGeometry::NotAField, std::nullopt},
      {R"({"mark": "zone", "transforms": ["proportion"]})", FieldGeometry::Cells, "proportion"},
      {R"({"mark": "path", "transforms": ["bin"]})", FieldGeometry::ContourRings, "level"},
      {R"({"mark": "bar", "transforms": ["bin"]})", FieldGeometry::NotAField, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case holds only the layer object; the list and the plot around it are added here.
    auto p = plot_of(std::string(R"({"layers": [)") + c.layer + "]}");
    EXPECT_EQ(kiv::grammar::field_geometry(p.layers[0]), c.geometry) << c.layer;
    EXPECT_EQ(kiv::grammar::field_measure(p.layers[0]), c.measure) << c.layer;
  }
}

TEST(FieldReadings, ColourIsTheMeasurementInTheCube) {
  // Puts one layer into a cube whose z is already bound to h for the whole plot.
  auto cube = [](const char* layer) {
    return plot_of(std::string(R"({"coord": {"space": {}}, "z": {"field": "h"}, "layers": [)") + layer + "]}");
  };
  // The mean bar has no color binding, yet its color counts as the measurement. The same bar with
  // count does not, until its color names count itself.
  auto mean = cube(R"({"mark": "bar", "transforms": ["mean"]})");
  EXPECT_TRUE(kiv::grammar::color_is_the_measurement(mean, mean.layers[0]));
  auto count = cube(R"({"mark": "bar", "transforms": ["count"]})");
  EXPECT_FALSE(kiv::grammar::color_is_the_measurement(count, count.layers[0]));
  auto named = cube(R"({"mark": "bar", "transforms": ["count"], "encodings": {"color": {"field": "count"}}})");
  EXPECT_TRUE(kiv::grammar::color_is_the_measurement(named, named.layers[0]));
  // The column is found by the name of the computed value, which no table has to hold.
  EXPECT_EQ(kiv::grammar::measurement_column(named, named.layers[0]), "count");
  // The same mean bar without a cube: the rule for bars depends on the space.
  auto flat = plot_of(R"({"layers": [{"mark": "bar", "transforms": ["mean"]}]})");
  EXPECT_FALSE(kiv::grammar::color_is_the_measurement(flat, flat.layers[0]));
  // A field shows its measure through color even in a flat plot, as its two axes are already used
  // for position.
  auto field = plot_of(R"({"layers": [{"mark": "zone", "transforms": ["density"]}]})");
  EXPECT_TRUE(kiv::grammar::color_is_the_measurement(field, field.layers[0]));
  std::vector<Transform> bins = {Transform::Bin};
  // One bin transform, three readings: a bar bins two axes only in a cube, where height is left
  // for the result, while a path does so in a polar plot as well.
  EXPECT_TRUE(kiv::grammar::reads_two_dimensions(kiv::ir::Mark::Bar, bins, PlotSpace::Space));
  EXPECT_FALSE(kiv::grammar::reads_two_dimensions(kiv::ir::Mark::Bar, bins, PlotSpace::Flat));
  EXPECT_TRUE(kiv::grammar::reads_two_dimensions(kiv::ir::Mark::Path, bins, PlotSpace::Polar));
}

TEST(ClusterColumns, ValueFromTheBlockElseTheColourOverOnlyFromTheBlock) {
  // The plot is resolved first because cluster_columns is given only the layer and could not see a
  // color bound for the whole plot.
  const auto plot = kiv::grammar::resolve_scopes(plot_of(R"({"layers": [
      {"mark": "zone", "transforms": ["cluster"], "cluster": {"over": "h"}, "encodings": {"color": {"field": "v"}}},
      {"mark": "zone", "transforms": ["cluster"], "cluster": {"value": "w"}, "encodings": {"color": {"field": "v"}}},
      {"mark": "zone", "transforms": ["cluster"]}],
    "channels": {"color": {"field": "c"}}})"));
  struct Case {
    std::string_view value;
    std::optional<std::string_view> over;
  };
  // The plot-wide colour reaches the layers without one of their own; a
  // colour never names the profile column.
  const Case cases[] = {{"v", "h"}, {"w", std::nullopt}, {"c", std::nullopt}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto got = kiv::grammar::cluster_columns(plot.layers[i]);
    EXPECT_EQ(got.value, cases[i].value) << i;
    EXPECT_EQ(got.over, cases[i].over) << i;
  }
  // A layer with no cluster block and no color gives an empty value name and no over, instead of
  // failing.
  kiv::ir::Layer bare;
  EXPECT_EQ(kiv::grammar::cluster_columns(bare).value, "");
  EXPECT_EQ(kiv::grammar::cluster_columns(bare).over, std::nullopt);
}

// The answer is a word for what stands in the way, or nothing when the plot can be placed.
TEST(WhyNotPlaced, Words) {
  struct Case {
    const char* plot;
    std::optional<std::string_view> word;
  };
  // A bare line is refused for its mark. A point with both stack and jitter is refused for the
  // jitter alone. A plot without layers has no obstacle, but a network is named even then, so the
  // coordinates count apart from the layers.
  const Case cases[] = {
      {R"({"layers": [{"mark": "point"}, {"mark": "line", "transforms": ["stack"]}]})", std::nullopt},
      {R"({"layers": [{"mark": "bar", "transforms": ["count"]}]})", "summary"},
      {R"({"layers": [{"mark": "line"}]})", "mark"},
      {R"({"layers": [{"mark": "point", "bounds": {"lower": "lo"}}]})", "bounds"},
      {R"({"layers": [{"mark": "point", "transforms": ["stack", "jitter"]}]})", "jitter"},
      {R"({"layers": [{"mark": "edge"}]})", "mark"},
      {R"({"layers": [{"mark": "zone"}]})", std::nullopt},
      {R"({"layers": []})", std::nullopt},
      {R"({"coord": {"network": {}}, "layers": []})", "network"},
  };
  for (const Case& c : cases) EXPECT_EQ(kiv::grammar::why_not_placed(plot_of(c.plot)), c.word) << c.plot;
}

// Asking for a cube is not enough to get one: there must also be a height, either a bound z or a
// value that a transform computes.
TEST(SpaceOf, CoordinatesBindingsAndHeights) {
  struct Case {
    const char* plot;
    PlotSpace space;
  };
  // A binned bar makes its own height and gives Space, while a binned path draws rings and stays
  // Flat. Adding mean to proportion leaves no field, so that cube is Flat too. A bound z gives
  // Space even without coordinates being named, but it does not override polar.
  const Case cases[] = {
      {R"({"coord": {"space": {}}, "layers": [{"mark": "point", "encodings": {"x": {"field": "a"}}}]})",
       PlotSpace::Flat},
      {R"({"coord": {"space": {}}, "layers": [{"mark": "bar", "transforms": ["bin"]}]})", PlotSpace::Space},
      {R"({"coord": {"space": {}}, "layers": [{"mark": "path", "transforms": ["bin"]}]})", PlotSpace::Flat},
      {R"({"coord": {"space": {}}, "layers": [{"mark": "bar", "transforms": ["proportion"]}]})", PlotSpace::Space},
      {R"({"coord": {"space": {}}, "layers": [{"mark": "bar", "transforms": ["proportion", "mean"]}]})",
       PlotSpace::Flat},
      {R"({"coord": {"space": {}}, "layers": [{"mark": "bar", "transforms": ["mean"]}]})", PlotSpace::Flat},
      {R"({"coord": {"space": {}}, "layers": [{"mark": "path", "transforms": ["cluster", "proportion"]}]})",
       PlotSpace::Space},
      {R"({"coord": {"space": {}}, "z": {"field": "h"}, "layers": []})", PlotSpace::Space},
      {R"({"layers": [{"mark": "point", "encodings": {"z": {"field": "h"}}}]})", PlotSpace::Space},
      {R"({"layers": [{"mark": "bar", "transforms": ["bin"]}]})", PlotSpace::Flat},
      {R"({"coord": {"polar": {}}, "z": {"field": "h"}, "layers": []})", PlotSpace::Polar},
      {R"({"coord": "nest", "layers": []})", PlotSpace::Nest},
      {R"({"coord": {"globe": {}}, "layers": []})", PlotSpace::Globe},
      {R"({"coord": {"map": {}}, "layers": []})", PlotSpace::Map},
      {R"({"coord": {"network": {}}, "layers": []})", PlotSpace::Network},
  };
  for (const Case& c : cases) {
    const kiv::ir::PlotSpec plot = plot_of(c.plot);
    EXPECT_EQ(kiv::grammar::space_of(plot), c.space) << c.plot;
    // Worked out once for the per-layer questions: the same space.
    EXPECT_EQ(kiv::grammar::plot_axes(plot).space, c.space) << c.plot;
  }
}

// The axes worked out once a plot are the ones each question finds by
// walking the layers: the plot's own, else the first layer's binding, in
// every layer position; asked through the record or the plot alike.
TEST(PlotAxes, TheFirstBindingOfEachAxisFoundOnce) {
  // Each axis is decided in a different way: y by the plot itself despite the first layer's b, x
  // by the second layer ahead of the third, and z only by the last. That z also makes the plot a
  // cube without any coordinates.
  const kiv::ir::PlotSpec plot = plot_of(R"({"y": {"field": "own"}, "layers": [
      {"mark": "point", "encodings": {"y": {"field": "b"}}},
      {"mark": "point", "encodings": {"x": {"field": "x1"}}},
      {"mark": "point", "encodings": {"x": {"field": "x2"}, "color": {"field": "c"}}},
      {"mark": "point", "encodings": {"z": {"field": "z3"}}}]})");
  // The record holds pointers to bindings inside the plot, so the plot must outlive it.
  const kiv::grammar::PlotAxes axes = kiv::grammar::plot_axes(plot);
  ASSERT_TRUE(axes.x && axes.y && axes.z);
  EXPECT_EQ(axes.x->field, "x1");
  EXPECT_EQ(axes.y->field, "own");
  EXPECT_EQ(axes.z->field, "z3");
  EXPECT_EQ(axes.space, PlotSpace::Space);
  // Goes through all channels and not just the three axes, so the record must agree with the
  // plot's own lookup for a channel such as color too.
  for (Channel c : kiv::ir::kAllChannels) {
    EXPECT_EQ(axes.def(c), plot.axis_def(c)) << kiv::ir::name(c);
    EXPECT_EQ(kiv::grammar::axis_def(plot, &axes, c), plot.axis_def(c)) << kiv::ir::name(c);
    // Passing the record is only a shortcut: for each layer and channel the binding found must be
    // the same object as without it.
    for (const kiv::ir::Layer& layer : plot.layers)
      EXPECT_EQ(kiv::grammar::binding_of(plot, layer, c, &axes), kiv::grammar::binding_of(plot, layer, c));
  }
  // The plot here is a temporary that is gone after this line. The checks below therefore only ask
  // whether the pointers are null and read the space, which is stored by value.
  const kiv::grammar::PlotAxes none = kiv::grammar::plot_axes(plot_of(R"({"layers": [{"mark": "point"}]})"));
  EXPECT_FALSE(none.x || none.y || none.z);
  EXPECT_EQ(none.space, PlotSpace::Flat);
}

}  // namespace grammar_scopes_test
