// The zone writer on small hand-made tables and panels: cells (tiles, bands,
// stated bounds, hexagons, polar sectors), regions in the plane and on the
// globe, filled contour bands, and the renderer's choice of field statistic.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "frames.h"
#include "legality_fixtures.h"
#include "marks_fixture.h"
#include "render/globe.h"
#include "render/marks/zone.h"
#include "render/palette.h"
#include "render/plan/pipeline.h"
#include "render/plan/shared_stats.h"
#include "render/polar.h"

namespace marks_zone_test {

using marks_fixture::whole_of;
using marks_fixture::count_of;

namespace marks = kiv::render::marks;
namespace zone = kiv::render::marks::zone;
namespace plan = kiv::render::plan;
using kiv::data::DataFrame;
using kiv::ir::Channel;
using kiv::ir::Layer;
using kiv::ir::Transform;
using kiv::render::globe::Globe;
using kiv::testing::kNaN;

const double kInfinity = std::numeric_limits<double>::infinity();

// A 100 × 100 panel at the origin over 0..2 on both axes.
marks::Panel square_panel() {
  marks::Panel p;
  p.right = 100;
  p.bottom = 100;
  p.x_hi = 2;
  p.y_hi = 2;
  p.clip_id = "z1";
  return p;
}

std::string draw(const Layer& layer, const DataFrame& t, const marks::Panel& panel, const marks::Paint& paint = {},
                 const kiv::render::Whole* whole = nullptr, const Globe* globe = nullptr) {
  const auto own = whole_of(t);
  kiv::render::pattern::FillTexture textures;
  std::string out;
  zone::write_zone(out, layer, t, whole ? *whole : own, panel, "x", "y", paint, textures, globe);
  return out;
}

const std::string kOpen = "  <g clip-path=\"url(#z1)\">\n";
const std::string kClose = "  </g>\n";

// Two categorical axes of two slots each.
struct Slotted {
  std::vector<std::string> xs{"a", "b"};
  std::vector<std::string> ys{"p", "q"};
  marks::Panel panel() const {
    marks::Panel p = square_panel();
    p.x_lo = -0.5;
    p.x_hi = 1.5;
    p.y_lo = -0.5;
    p.y_hi = 1.5;
    p.x_slots = &xs;
    p.y_slots = &ys;
    return p;
  }
};

TEST(ZoneCells, TilesBandsAndStatedBounds) {
  Slotted s;
  Layer plain;
  const DataFrame t = DataFrame{}.with_str("x", {"a", "b"}).with_str("y", {"p", "q"});
  // Both axes categorical: crisp tiles at full opacity.
  EXPECT_EQ(draw(plain, t, s.panel()),
            kOpen +
                "    <rect x=\"0.00\" y=\"50.00\" width=\"50.00\" height=\"50.00\" fill=\"#4e79a7\" "
                "fill-opacity=\"1.000\" stroke=\"none\" shape-rendering=\"crispEdges\"/>\n"
                "    <rect x=\"50.00\" y=\"0.00\" width=\"50.00\" height=\"50.00\" fill=\"#4e79a7\" "
                "fill-opacity=\"1.000\" stroke=\"none\" shape-rendering=\"crispEdges\"/>\n" +
                kClose);

  // Only x categorical: one band per slot over the panel's height, faint.
  marks::Panel banded = s.panel();
  banded.y_slots = nullptr;
  const DataFrame b = DataFrame{}.with_str("x", {"b"}).with_float("y", {7});
  EXPECT_EQ(draw(plain, b, banded), kOpen +
                                        "    <rect x=\"50.00\" y=\"0.00\" width=\"50.00\" height=\"100.00\" "
                                        "fill=\"#4e79a7\" fill-opacity=\"0.200\" stroke=\"none\"/>\n" +
                                        kClose);

  // Stated lower/upper on a plot whose y is the categorical axis run along
  // x, across each row's y slot; a bounded zone is never a tile.
  Layer bounded;
  bounded.bounds = kiv::ir::BoundsSpec{};
  bounded.bounds->lower = "lo";
  bounded.bounds->upper = "hi";
  bounded.style.opacity = 0.5;
  marks::Panel sideways = s.panel();
  sideways.x_slots = nullptr;
  sideways.x_lo = 0;
  sideways.x_hi = 2;
  const DataFrame r = DataFrame{}.with_float("x", {0}).with_str("y", {"q", "p"}).with_float("lo", {0.5, kNaN}).with_float(
      "hi", {1.5, 1});
  EXPECT_EQ(draw(bounded, r, sideways), kOpen +
                                            "    <rect x=\"25.00\" y=\"0.00\" width=\"50.00\" height=\"50.00\" "
                                            "fill=\"#4e79a7\" fill-opacity=\"0.500\" stroke=\"none\"/>\n" +
                                            kClose);

  // Numeric axes without bounds or transforms: nothing at all.
  EXPECT_EQ(draw(plain, DataFrame{}.with_float("x", {1}).with_float("y", {1}), square_panel()), "");
  // No columns: nothing; columns without rows: the group alone.
  EXPECT_EQ(draw(plain, DataFrame{}, s.panel()), "");
  EXPECT_EQ(draw(plain, DataFrame{}.with_str("x", {}).with_str("y", {}), s.panel()), kOpen + kClose);
}

TEST(ZoneCells, RowsThatCannotBePlacedAreSkipped) {
  Layer binned;
  binned.transforms = {Transform::Bin};
  const DataFrame t = DataFrame{}
                          .with_float("cell_start", {0, kNaN, 1, 0})
                          .with_float("cell_end", {1, 1, kInfinity, 1})
                          .with_float("cell_lower", {0, 0, 0, 1})
                          .with_float("cell_upper", {1, 1, 1, 2})
                          .with_float("x", {0.5, 0.5, 0.5, 0.5})
                          .with_float("y", {0.5, 0.5, 0.5, 1.5});
  const std::string out = draw(binned, t, square_panel());
  EXPECT_EQ(count_of(out, "<rect "), 2u);
  EXPECT_EQ(out.find("NaN"), std::string::npos);
  EXPECT_EQ(out.find("inf"), std::string::npos);
  EXPECT_NE(out.find("<rect x=\"0.00\" y=\"0.00\" width=\"50.00\" height=\"50.00\""), std::string::npos);

  // An axis range that is not a number places nothing, but the group stays.
  marks::Panel broken = square_panel();
  broken.x_lo = kNaN;
  EXPECT_EQ(draw(binned, t, broken), kOpen + kClose);
}

TEST(ZoneCells, HexagonsHaveAPointedTopAndNoneInPolarPanels) {
  Layer binned;
  binned.transforms = {Transform::Bin};
  const DataFrame t = DataFrame{}
                          .with_float("cell_x", {1, 0.5})
                          .with_float("cell_y", {1, 0.5})
                          .with_float("cell_dx", {0.5, 0.25})
                          .with_float("cell_dy", {0.5, 0.25})
                          .with_float("count", {1, 3})
                          .with_float("x", {1, 0.5})
                          .with_float("y", {1, 0.5});
  const std::vector<std::string> stops = {"#000000", "#ffffff"};
  const std::string out = draw(binned, t, square_panel(), {nullptr, stops});
  EXPECT_EQ(out, kOpen +
                     "    <polygon points=\"50.00,25.00 75.00,37.50 75.00,62.50 50.00,75.00 25.00,62.50 25.00,37.50\" "
                     "fill=\"#000000\" fill-opacity=\"1.000\" stroke=\"none\"/>\n"
                     "    <polygon points=\"25.00,62.50 37.50,68.75 37.50,81.25 25.00,87.50 12.50,81.25 12.50,68.75\" "
                     "fill=\"#ffffff\" fill-opacity=\"1.000\" stroke=\"none\"/>\n" +
                     kClose);
  marks::Panel polar = square_panel();
  const kiv::render::polar::Polar frame{.cx = 50, .cy = 50, .radius = 40, .offset = 0, .full_turn = false,
                                        .categorical = false};
  polar.polar = &frame;
  EXPECT_EQ(draw(binned, t, polar), kOpen + kClose);
}

TEST(ZoneCells, PolarCellsAreSectors) {
  Slotted s;
  marks::Panel p = s.panel();
  const kiv::render::polar::Polar frame{.cx = 50, .cy = 50, .radius = 40, .offset = 0, .full_turn = false,
                                        .categorical = true};
  p.polar = &frame;
  Layer plain;
  const std::string out = draw(plain, DataFrame{}.with_str("x", {"a"}).with_str("y", {"q"}), p);
  // The first slot's quarter turn at radii 0.5 to 1 of the frame.
  const std::string d = frame.sector(0, 0.5, 0.5, 1);
  EXPECT_EQ(out, kOpen + "    <path d=\"" + d + "\" fill=\"#4e79a7\" fill-opacity=\"1.000\" stroke=\"none\"/>\n" +
                     kClose);
}

TEST(ZoneCells, CategoryColoursFollowTheWholePlot) {
  Slotted s;
  Layer layer;
  layer.encodings[Channel::Color].field = "k";
  // The whole plot knows 23 categories; this panel holds only the last, the
  // empty text past the colour column's end, and one mapped category.
  std::vector<std::string> all;
  for (int i = 0; i < 23; ++i) all.push_back("c" + std::to_string(i));
  const DataFrame whole_table = DataFrame{}.with_str("k", all);
  const DataFrame panel = DataFrame{}
                              .with_str("x", {"a", "b", "a"})
                              .with_str("y", {"p", "q", "q"})
                              .with_str("k", {"c22", "c3"});
  kiv::render::Whole whole;
  whole.table = &whole_table;
  whole.frames = {&panel};
  const kiv::render::palette::ColorMap colors = {{"c3", "#010203"}};
  const std::string out = draw(layer, panel, s.panel(), {&colors, {}}, &whole);
  const auto rects = [&] {
    std::vector<std::string> fills;
    for (std::size_t at = out.find("fill=\""); at != std::string::npos; at = out.find("fill=\"", at + 1))
      fills.push_back(out.substr(at + 6, 7));
    return fills;
  }();
  EXPECT_EQ(rects, (std::vector<std::string>{"#e15759", "#010203", "#4e79a7"}));

  // A style colour wins over the column.
  layer.style.color = "#0a0b0c";
  EXPECT_EQ(count_of(draw(layer, panel, s.panel(), {&colors, {}}, &whole), "fill=\"#0a0b0c\""), 3u);
}

TEST(ZoneRegions, RingsHolesAndGroupRuns) {
  Layer layer;
  layer.encodings[Channel::Group].field = "g";
  // An outer square back to its first point, then a hole; a two-point ring;
  // another group; the first group again, never closed, with a NaN row.
  const DataFrame t = DataFrame{}
                          .with_float("x", {0, 2, 2, 0, 0, 0.5, 1.5, 1.5, 0.5, 1, 1.2, 1, 0, 2, kNaN, 2})
                          .with_float("y", {0, 0, 2, 2, 0, 0.5, 0.5, 1.5, 0.5, 1, 1, 0, 0, 0, 1, 2})
                          .with_str("g", {"r", "r", "r", "r", "r", "r", "r", "r", "r", "s", "s", "t", "r", "r", "r",
                                          "r"});
  EXPECT_EQ(draw(layer, t, square_panel()),
            kOpen +
                "    <path d=\"M0.00,100.00 L100.00,100.00 L100.00,0.00 L0.00,0.00 L0.00,100.00 Z "
                "M25.00,75.00 L75.00,75.00 L75.00,25.00 L25.00,75.00 Z\" fill-rule=\"evenodd\" fill=\"#4e79a7\" "
                "fill-opacity=\"1.000\" stroke=\"none\"/>\n"
                "    <path d=\"M0.00,100.00 L100.00,100.00 L100.00,0.00 Z\" fill-rule=\"evenodd\" fill=\"#4e79a7\" "
                "fill-opacity=\"1.000\" stroke=\"none\"/>\n" +
                kClose);

  // A numeric group column, a text x column or fewer than 3 rows: nothing.
  EXPECT_EQ(draw(layer, DataFrame{}.with_float("x", {0, 1, 1}).with_float("y", {0, 0, 1}).with_float("g", {1, 1, 1}),
                 square_panel()),
            "");
  EXPECT_EQ(draw(layer, DataFrame{}.with_str("x", {"a", "b", "c"}).with_float("y", {0, 0, 1}).with_str(
                                      "g", {"r", "r", "r"}),
                 square_panel()),
            "");
  EXPECT_EQ(draw(layer, DataFrame{}.with_float("x", {0, 1}).with_float("y", {0, 0}).with_str("g", {"r", "r"}),
                 square_panel()),
            "");
}

TEST(ZoneRegions, GroupColourHasNoPaletteFallback) {
  Layer layer;
  layer.encodings[Channel::Group].field = "g";
  layer.encodings[Channel::Color].field = "k";
  const DataFrame t = DataFrame{}
                          .with_float("x", {0, 1, 1, 0, 1, 1})
                          .with_float("y", {0, 0, 1, 0, 0, 1})
                          .with_str("g", {"r", "r", "r", "s", "s", "s"})
                          .with_str("k", {"mapped", "x", "x", "other", "x", "x"});
  const kiv::render::palette::ColorMap colors = {{"mapped", "#112233"}};
  const std::string out = draw(layer, t, square_panel(), {&colors, {}});
  EXPECT_EQ(count_of(out, "fill=\"#112233\""), 1u);
  EXPECT_EQ(count_of(out, "fill=\"#4e79a7\""), 1u);

  // A numeric colour column takes the ramp at the group's first row.
  layer.encodings[Channel::Color].field = "v";
  const DataFrame n = DataFrame{}
                          .with_float("x", {0, 1, 1, 0, 1, 1})
                          .with_float("y", {0, 0, 1, 0, 0, 1})
                          .with_str("g", {"r", "r", "r", "s", "s", "s"})
                          .with_float("v", {0, 5, 5, 10, 0, 0});
  const std::vector<std::string> stops = {"#000000", "#ffffff"};
  const std::string ramped = draw(layer, n, square_panel(), {nullptr, stops});
  EXPECT_EQ(count_of(ramped, "fill=\"#000000\""), 1u);
  EXPECT_EQ(count_of(ramped, "fill=\"#ffffff\""), 1u);
}

TEST(ZoneRegions, GlobeRingsAreClippedAtTheHorizon) {
  Layer layer;
  layer.encodings[Channel::Group].field = "g";
  Globe globe = Globe::of_view(0, 0, 50, 50, 150, 150, false);
  globe.r = 50;
  const DataFrame t = DataFrame{}
                          // a small ring facing the viewer; a ring on the far side; a small far ring
                          // across the ±180 meridian (its complement holds the view centre, it does not)
                          .with_float("x", {0, 1, 1, 0, 150, 170, 170, 150, -170, 170, 170, -170})
                          .with_float("y", {0, 0, 1, 0, -10, -10, 10, 10, -60, -60, 60, 60})
                          .with_str("g", {"a", "a", "a", "a", "b", "b", "b", "b", "c", "c", "c", "c"});
  const std::string out = draw(layer, t, square_panel(), {}, nullptr, &globe);
  std::string facing;
  for (const auto& chain : globe.clip_ring(std::vector<kiv::render::globe::LonLat>{{0, 0}, {1, 0}, {1, 1}, {0, 0}}).rings)
    for (std::size_t k = 0; k < chain.size(); ++k) zone::append_path_point(facing, k ? 'L' : 'M', chain[k].x, chain[k].y);
  facing += "Z";
  // The hidden rings write no element, and no disk outline.
  EXPECT_EQ(out, kOpen + "    <path d=\"" + facing +
                     "\" fill-rule=\"evenodd\" fill=\"#4e79a7\" fill-opacity=\"1.000\" stroke=\"none\"/>\n" +
                     kClose);
  EXPECT_EQ(facing.rfind("M406", 0), std::string::npos);  // placed on this globe, not the panel's
}

TEST(ZoneBands, RingsOfOneLevelShareAPath) {
  Layer layer;
  layer.transforms = {Transform::Density};
  const std::vector<std::string> stops = {"#000000", "#ffffff"};
  auto ring_rows = [](std::vector<double> levels) {
    std::vector<double> xs, ys, ring, level;
    for (std::size_t r = 0; r < levels.size(); ++r) {
      const double o = 0.1 * static_cast<double>(r);
      for (const auto& [x, y] : std::vector<std::pair<double, double>>{{o, o}, {1 + o, o}, {1 + o, 1 + o}}) {
        xs.push_back(x);
        ys.push_back(y);
        ring.push_back(static_cast<double>(r + 1));
        level.push_back(levels[r]);
      }
    }
    return DataFrame{}.with_float("x", xs).with_float("y", ys).with_float("contour_ring", ring).with_float("level",
                                                                                                           level);
  };
  // Levels a, a, b: two paths, the first with two subpaths.
  const std::string grouped = draw(layer, ring_rows({1, 1, 2}), square_panel(), {nullptr, stops});
  EXPECT_EQ(count_of(grouped, "<path "), 2u);
  EXPECT_EQ(count_of(grouped, " Z M"), 1u);
  EXPECT_NE(grouped.find("fill=\"#000000\""), std::string::npos);
  EXPECT_NE(grouped.find("fill=\"#ffffff\""), std::string::npos);
  EXPECT_EQ(grouped.rfind(kOpen + "    <path d=\"M0.00,100.00 L50.00,100.00 L50.00,50.00 Z M5.00,95.00 ", 0), 0u);
  // Levels a, b, a: three paths.
  EXPECT_EQ(count_of(draw(layer, ring_rows({1, 2, 1}), square_panel(), {nullptr, stops}), "<path "), 3u);

  // Without a level column each ring is its own path at the ramp's middle.
  DataFrame no_level = ring_rows({1, 1});
  no_level = std::move(no_level).without_col("level");
  const std::string middle = draw(layer, no_level, square_panel(), {nullptr, stops});
  EXPECT_EQ(count_of(middle, "<path "), 2u);
  EXPECT_EQ(count_of(middle, "fill=\"#808080\""), 2u);

  // A NaN ring number makes one-point rings, dropped; a NaN point leaves
  // its ring short of three points.
  const DataFrame broken = DataFrame{}
                               .with_float("x", {0, 1, 1, 0, 1, 1})
                               .with_float("y", {0, 0, 1, 0, kNaN, 1})
                               .with_float("contour_ring", {kNaN, kNaN, kNaN, 2, 2, 2});
  EXPECT_EQ(draw(layer, broken, square_panel()), kOpen + kClose);
  // Fewer than three rows, or a text x column: nothing.
  EXPECT_EQ(draw(layer, DataFrame{}.with_float("x", {0, 1}).with_float("y", {0, 1}).with_float("contour_ring", {1, 1}),
                 square_panel()),
            "");
  // A frame that is not finite drops every ring.
  marks::Panel broken_panel = square_panel();
  broken_panel.y_lo = -kInfinity;
  EXPECT_EQ(draw(layer, ring_rows({1}), broken_panel), kOpen + kClose);
}

// The renderer's choice of field statistic, one case per rule.
TEST(ZoneFieldStatistic, ChoiceFollowsTheTransformsAndTheValueBinding) {
  using S = kiv::transform::FieldStat;
  const auto plot = kiv::legality::testing::plot_of(R"({"x": {"field": "a"}, "y": {"field": "b"}, "layers": [
      {"mark": "zone", "transforms": ["density"], "density": {"levels": 4}},
      {"mark": "zone", "transforms": ["bin", "mean"], "encodings": {"color": {"field": "v"}}},
      {"mark": "zone", "transforms": ["bin", "mean"]},
      {"mark": "zone", "transforms": ["density"]},
      {"mark": "zone", "transforms": ["box"], "encodings": {"color": {"field": "v"}}},
      {"mark": "zone", "transforms": ["confidence", "proportion"]},
      {"mark": "zone", "transforms": ["count", "quantile"], "quantile": {"p": 0.9}, "encodings": {"color": {"field": "v"}}},
      {"mark": "zone", "transforms": ["count", "proportion"]},
      {"mark": "path", "transforms": ["bin"]}]})");
  const S want[] = {
      S{S::Contours{}},
      S{S::BinAggregate{.measure = "v", .agg = kiv::transform::AggFn{kiv::transform::AggFn::Kind::Mean}, .p = 0.5}},
      S{S::Cells{}},
      S{S::Cells{}},
      S{S::PairIntervals{"v"}},
      S{S::PairCounts{true}},
      S{S::PairAggregate{.measure = "v", .agg = kiv::transform::AggFn{kiv::transform::AggFn::Kind::Quantile, 0.9},
                         .p = 0.9}},
      S{S::PairCounts{true}},
      S{S::Contours{}},
  };
  ASSERT_EQ(plot.layers.size(), std::size(want));
  for (std::size_t i = 0; i < plot.layers.size(); ++i)
    EXPECT_TRUE(plan::field_stat_of(plot, plot.layers[i]) == want[i]) << "layer " << i;
  EXPECT_EQ(plan::field_stat_measure(want[1]), "v");
  EXPECT_EQ(plan::field_stat_measure(want[4]), std::nullopt);
}

// The pipeline runs the statistic per group of the split keys; counted
// pairs are shares within their group, binned counts shares of the panel.
TEST(ZoneFieldStatistic, PipelineRunsPerGroupAndShares) {
  kiv::data::Tables tables{{"t", DataFrame{}
                                     .with_str("a", {"u", "u", "w", "u"})
                                     .with_str("b", {"p", "p", "p", "q"})
                                     .with_str("s", {"m", "m", "m", "n"})},
                           {"n", DataFrame{}
                                     .with_float("a", {0, 1, 2, 3})
                                     .with_float("b", {0, 1, 2, 3})
                                     .with_str("s", {"m", "m", "m", "n"})}};
  const auto plot = kiv::legality::testing::plot_of(R"({"data": "t", "x": {"field": "a"}, "y": {"field": "b"},
      "layers": [{"mark": "zone", "transforms": ["count", "proportion"], "encodings": {"pattern": {"field": "s"}}},
                 {"mark": "zone", "data": "n", "transforms": ["bin", "proportion"], "bin": {"bins": 1},
                  "encodings": {"pattern": {"field": "s"}}}]})");
  kiv::render::RenderContext ctx{&plot, &tables};
  plan::DataInputs inputs{.context = &ctx,
                         .plot = &plot,
                         .axes = {.x_field = "a",
                                  .y_field = "b",
                                  .x_log = false,
                                  .y_log = false,
                                  .x_base = 10,
                                  .y_base = 10,
                                  .sideways = false}};
  plan::LayerShared shared;
  shared.bin_cuts = plan::layer_bin_cuts(inputs);
  shared.smoothings.resize(2);
  shared.node_places.resize(2);
  const auto out = plan::layer_frames(inputs, shared, {}, nullptr);
  ASSERT_EQ(out.size(), 2u);
  const DataFrame& pairs = out[0].get();
  EXPECT_EQ(kiv::testing::strs(pairs, "a"), (kiv::testing::Strs{"u", "w", "u"}));
  EXPECT_EQ(kiv::testing::strs(pairs, "b"), (kiv::testing::Strs{"p", "p", "q"}));
  EXPECT_EQ(kiv::testing::strs(pairs, "s"), (kiv::testing::Strs{"m", "m", "n"}));
  kiv::testing::expect_nums(kiv::testing::nums(pairs, "proportion"), {2.0 / 3, 1.0 / 3, 1}, "pair shares", 1e-12);
  const DataFrame& cells = out[1].get();
  EXPECT_EQ(kiv::testing::strs(cells, "s"), (kiv::testing::Strs{"m", "n"}));
  EXPECT_EQ(cells.float_col("count"), nullptr);
  kiv::testing::expect_nums(kiv::testing::nums(cells, "proportion"), {0.75, 0.25}, "cell shares", 1e-12);
  kiv::testing::expect_nums(kiv::testing::nums(cells, "cell_start"), {0, 0}, "one shared bin");
}

}  // namespace marks_zone_test
