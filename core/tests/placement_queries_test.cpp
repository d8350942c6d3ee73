// Orientation, violin slots, brush masks and the mark phrases the checker
// quotes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "grammar/brush.h"
#include "grammar/placement.h"
#include "grammar/slots.h"
#include "legality/matrix.h"
#include "legality_fixtures.h"
#include "values/mix.h"

namespace placement_queries_test {

using kiv::data::DataFrame;
using kiv::ir::Channel;
using kiv::ir::Mark;
using kiv::grammar::brush_keeps;
using kiv::grammar::plot_orient;
using kiv::grammar::slot_density;
using kiv::grammar::slot_reach;
using kiv::grammar::SlotDensity;
using kiv::grammar::SlotReach;
using kiv::data::Tables;
using kiv::legality::testing::plot_of;
using Mask = std::vector<bool>;
using Nums = std::vector<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// "g" text, "n" and "m" numbers.
Tables one_table() {
  Tables t;
  t["t"] = DataFrame{}.with_str("g", {"a", "b"}).with_float("n", {1, 2}).with_float("m", {3, 4});
  return t;
}

TEST(PlotOrient, FirstSlottedLayerWithATableDecides) {
  const Tables tables = one_table();
  struct Case {
    const char* plot;
    bool sideways;
  };
  const Case cases[] = {
      {R"({"data": "t", "layers": [{"mark": "bar", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       true},
      {R"({"data": "t", "layers": [{"mark": "bar", "encodings": {"x": {"field": "n"}, "y": {"field": "m"}}}]})",
       false},
      {R"({"data": "t", "layers": [{"mark": "bar", "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}}]})",
       false},
      // Only y bound to a column the table holds: sideways.
      {R"({"data": "t", "layers": [{"mark": "box", "encodings": {"y": {"field": "g"}}}]})", true},
      // A coloured count bar without x whose y column is computed: one pile.
      {R"({"data": "t", "layers": [{"mark": "bar", "transforms": ["count"],
           "encodings": {"color": {"field": "g"}, "y": {"field": "count"}}}]})",
       false},
      // A point needs a summary to be slotted; the interval after it decides.
      {R"({"data": "t", "layers": [
           {"mark": "point", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}},
           {"mark": "interval", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       true},
      {R"({"data": "t", "layers": [
           {"mark": "point", "transforms": ["mean"], "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}},
           {"mark": "interval", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       false},
      // A layer without a table is passed over.
      {R"({"layers": [
           {"mark": "bar", "data": "nowhere", "encodings": {"x": {"field": "n"}, "y": {"field": "m"}}},
           {"mark": "bar", "data": "t", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       true},
      {R"({"data": "t", "coord": "nest", "layers": [
           {"mark": "bar", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       false},
      // A dendrogram decides by its bindings alone.
      {R"({"layers": [{"mark": "path", "transforms": ["cluster"], "encodings": {"y": {"field": "g"}}}]})", true},
      {R"({"y": {"field": "g"}, "layers": [{"mark": "path", "transforms": ["cluster"]},
           {"mark": "bar", "data": "t", "encodings": {"color": {"field": "g"}, "y": {"field": "n"}}}]})",
       true},
      {R"({"layers": [{"mark": "path", "transforms": ["cluster"],
           "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       false},
      {R"({"layers": []})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(plot_orient(plot_of(c.plot), tables), c.sideways) << c.plot;
  const auto bar = plot_of(
      R"({"data": "t", "layers": [{"mark": "bar", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})");
  EXPECT_FALSE(plot_orient(bar, Tables{}));
}

TEST(OnePile, ColouredBarsWithoutXWhoseHeightIsComputed) {
  const DataFrame table = one_table().at("t");
  struct Case {
    const char* layer;
    bool with_table;
    bool pile;
  };
  const Case cases[] = {
      {R"({"mark": "bar", "transforms": ["count"], "encodings": {"color": {"field": "g"}, "y": {"field": "count"}}})",
       true, true},
      {R"({"mark": "bar", "transforms": ["count"], "encodings": {"color": {"field": "g"}, "y": {"field": "n"}}})",
       true, false},  // heights read per y value
      {R"({"mark": "bar", "transforms": ["count"], "encodings": {"color": {"field": "g"}, "y": {"field": "n"}}})",
       false, true},
      {R"({"mark": "bar", "transforms": ["mean"], "encodings": {"color": {"field": "g"}, "y": {"field": "n"}}})",
       true, true},  // no transform computes a height
      {R"({"mark": "bar", "transforms": ["proportion"], "encodings": {"pattern": {"field": "g"}, "y": {"field": "n"}}})",
       true, false},
      {R"({"mark": "bar", "transforms": ["proportion", "mean"],
           "encodings": {"pattern": {"field": "g"}, "y": {"field": "n"}}})",
       true, true},
      {R"({"mark": "bar", "encodings": {"color": {"field": "g"}, "y": {"field": "n"}}})", true, true},
      {R"({"mark": "bar", "transforms": ["count"], "encodings": {"color": {"field": "g"}}})", true, true},
      {R"({"mark": "bar", "transforms": ["count"],
           "encodings": {"color": {"field": "g"}, "x": {"field": "g"}, "y": {"field": "count"}}})",
       true, false},
      {R"({"mark": "bar", "transforms": ["count"], "encodings": {"y": {"field": "count"}}})", true, false},
      {R"({"mark": "point", "transforms": ["count"], "encodings": {"color": {"field": "g"}}})", true, false},
  };
  for (const Case& c : cases) {
    const auto plot = plot_of(std::string(R"({"layers": [)") + c.layer + "]}");
    EXPECT_EQ(kiv::grammar::bar_is_one_pile(plot, plot.layers[0], c.with_table ? &table : nullptr), c.pile)
        << c.layer << (c.with_table ? "" : " without a table");
  }
}

TEST(SynthAxis, WhereComputedValuesLie) {
  const DataFrame table = one_table().at("t");
  struct Case {
    const char* plot;
    Channel axis;
  };
  const Case cases[] = {
      {R"({"coord": {"space": {}}, "layers": [{"mark": "bar", "transforms": ["count"],
           "encodings": {"x": {"field": "n"}, "y": {"field": "m"}}}]})",
       Channel::Z},
      {R"({"layers": [{"mark": "point", "transforms": ["mean"],
           "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})",
       Channel::X},
      {R"({"layers": [{"mark": "point", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})", Channel::Y},
      {R"({"layers": [{"mark": "path", "transforms": ["cluster"], "encodings": {"y": {"field": "g"}}}]})",
       Channel::X},
      {R"({"layers": [{"mark": "zone", "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})", Channel::Y},
      {R"({"layers": [{"mark": "bar", "transforms": ["count"],
           "encodings": {"color": {"field": "g"}, "y": {"field": "count"}}}]})",
       Channel::Y},
  };
  for (const Case& c : cases) {
    const auto plot = plot_of(c.plot);
    EXPECT_EQ(kiv::grammar::synth_axis(plot, plot.layers[0], &table), c.axis) << c.plot;
  }
  const auto sideways = plot_of(cases[1].plot);
  EXPECT_EQ(kiv::grammar::synth_axis(sideways, sideways.layers[0], nullptr), Channel::Y);
}

TEST(SlotDensity, ViolinsOnTheTextAxis) {
  const DataFrame table = one_table().at("t");
  struct Case {
    const char* layer;
    SlotDensity want;
  };
  const Case cases[] = {
      {R"({"mark": "ribbon", "transforms": ["density"], "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}})",
       SlotDensity::OnX},
      {R"({"mark": "area", "transforms": ["density"], "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}})",
       SlotDensity::OnY},
      {R"({"mark": "line", "transforms": ["density"], "encodings": {"x": {"field": "n"}, "y": {"field": "m"}}})",
       SlotDensity::Across},
      {R"({"mark": "step", "transforms": ["density"], "encodings": {"x": {"field": "g"}}})", SlotDensity::Across},
      {R"({"mark": "point", "transforms": ["density"], "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}})",
       SlotDensity::Across},
      {R"({"mark": "area", "transforms": ["bin"], "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}})",
       SlotDensity::Across},
  };
  for (const Case& c : cases) {
    const auto plot = plot_of(std::string(R"({"layers": [)") + c.layer + "]}");
    EXPECT_EQ(slot_density(plot, plot.layers[0], &table), c.want) << c.layer;
  }
  const auto plot = plot_of(std::string(R"({"layers": [)") + cases[0].layer + "]}");
  EXPECT_EQ(slot_density(plot, plot.layers[0], nullptr), SlotDensity::Across);
}

TEST(SlotReach, LargestReachAmongRibbonsAndAmongAll) {
  const Tables tables = one_table();
  const auto plot = plot_of(R"({"data": "t", "layers": [
      {"mark": "area", "transforms": ["density"], "density": {"reach": 0.9},
       "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}},
      {"mark": "ribbon", "transforms": ["density"], "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}},
      {"mark": "ribbon", "transforms": ["density"], "density": {"reach": 2},
       "encodings": {"x": {"field": "n"}, "y": {"field": "g"}}}]})");
  EXPECT_EQ(slot_reach(plot, tables, Channel::X), (SlotReach{.ribbons = 0.4, .all = 0.9}));
  EXPECT_EQ(slot_reach(plot, tables, Channel::Y), (SlotReach{.ribbons = 2, .all = 2}));
  EXPECT_EQ(slot_reach(plot, Tables{}, Channel::X), (SlotReach{.ribbons = 0, .all = 0}));
  // A reach that is not a positive number counts as the default.
  for (const char* reach : {"0", "-1"}) {
    const auto zero = plot_of(std::string(R"({"data": "t", "layers": [{"mark": "ribbon", "transforms": ["density"],
        "density": {"reach": )") + reach + R"(}, "encodings": {"x": {"field": "g"}, "y": {"field": "n"}}}]})");
    EXPECT_EQ(slot_reach(zero, tables, Channel::X), (SlotReach{.ribbons = 0.4, .all = 0.4})) << reach;
  }
}

TEST(BrushKeeps, RangesLevelsAndWhatIsIgnored) {
  const DataFrame table = DataFrame{}
                              .with_float("v", {2, 3.5, 5, kNaN, 6, 1})
                              .with_str("s", {"a", "b", "a", "c", "a", "b"});
  EXPECT_FALSE(brush_keeps(plot_of(R"({"layers": []})"), table));
  // Brushes without a selection, on a missing column or a column of the
  // other kind apply nothing.
  EXPECT_FALSE(brush_keeps(plot_of(R"({"layers": [], "brush": [{"field": "v"},
      {"field": "gone", "at": [0, 1]}, {"field": "s", "at": [0, 1]}, {"field": "v", "levels": ["a"]}]})"),
                           table));
  EXPECT_EQ(brush_keeps(plot_of(R"({"layers": [], "brush": [{"field": "v", "at": [2, 5]}]})"), table),
            (Mask{true, true, true, false, false, false}));
  EXPECT_EQ(brush_keeps(plot_of(R"({"layers": [], "brush": [{"field": "s", "levels": []}]})"), table),
            (Mask{false, false, false, false, false, false}));
  // Brushes meet: a range and levels together.
  EXPECT_EQ(brush_keeps(plot_of(R"({"layers": [], "brush": [{"field": "v", "at": [2, 5]},
      {"field": "s", "levels": ["a", "c"]}]})"),
                        table),
            (Mask{true, false, true, false, false, false}));
  // Rows past a short column's end are not touched.
  const DataFrame ragged = DataFrame{}.with_str("s", {"a", "b", "a"}).with_float("v", {9});
  EXPECT_EQ(brush_keeps(plot_of(R"({"layers": [], "brush": [{"field": "v", "at": [0, 1]}]})"), ragged),
            (Mask{false, true, true}));
}

TEST(BrushKeeps, RegionByTheEvenOddRule) {
  const DataFrame table =
      DataFrame{}.with_float("a", {0, 10, kNaN, 0.5, -0.9}).with_float("b", {0, 10, 0, kNaN, 0.9});
  const char* square = R"({"layers": [], "region": {"x": "a", "y": "b",
      "path": [[-1, -1], [1, -1], [1, 1], [-1, 1]]}})";
  EXPECT_EQ(brush_keeps(plot_of(square), table), (Mask{true, false, false, false, true}));
  // The region's mask is returned even when no brush applied, and meets the
  // brushes' when one did.
  const char* with_brush = R"({"layers": [], "brush": [{"field": "a", "at": [-0.5, 20]}],
      "region": {"x": "a", "y": "b", "path": [[-1, -1], [1, -1], [1, 1], [-1, 1]]}})";
  EXPECT_EQ(brush_keeps(plot_of(with_brush), table), (Mask{true, false, false, false, false}));
  // Fewer than three points, or a text column, is no region.
  EXPECT_FALSE(brush_keeps(plot_of(R"({"layers": [], "region": {"x": "a", "y": "b", "path": [[0, 0], [1, 1]]}})"),
                           table));
  const DataFrame texts = DataFrame{}.with_str("a", {"p"}).with_float("b", {0});
  EXPECT_FALSE(brush_keeps(plot_of(square), texts));
  // A self-crossing path (a bow tie): its two lobes are inside, the crossing
  // region between them is not.
  const DataFrame bow = DataFrame{}.with_float("a", {-0.5, 0.5, 0, 0}).with_float("b", {0, 0, 0.9, -0.9});
  EXPECT_EQ(brush_keeps(plot_of(R"({"layers": [], "region": {"x": "a", "y": "b",
      "path": [[-1, -1], [1, 1], [1, -1], [-1, 1]]}})"),
                        bow),
            (Mask{true, true, false, false}));
}

// The containment test as it stood before the edges were filed by bands of
// y: every edge weighed for every row. The reference the banded one must
// equal on every row.
bool every_edge_inside(const std::vector<std::pair<double, double>>& path, double x, double y) {
  bool in = false;
  const std::size_t n = path.size();
  for (std::size_t k = 0; k < n; ++k) {
    const auto& a = path[k == 0 ? n - 1 : k - 1];
    const auto& b = path[k];
    if ((a.second > y) == (b.second > y)) continue;
    const double cross = a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second);
    if (cross > x) in = !in;
  }
  return in;
}

struct RegionMix {
  std::uint64_t s;
  double next() {
    const double u = kiv::mix::unit(s);
    s += kiv::mix::kGolden;
    return u;
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() * static_cast<double>(n)); }
};

TEST(BrushKeeps, BandedRegionGivesTheEveryEdgeResult) {
  const double inf = std::numeric_limits<double>::infinity();
  for (std::uint64_t c = 0; c < 300; ++c) {
    RegionMix mix{0x1a550000ull + c};
    // Polygons: on a coarse lattice (collinear runs, repeated vertices, level
    // edges), star shapes, combs of tall edges, slivers far out, and some with
    // NaN or infinite vertices.
    const std::size_t v = 3 + mix.below(c % 7 == 0 ? 2000 : 40);
    std::vector<std::pair<double, double>> path;
    for (std::size_t i = 0; i < v; ++i) {
      const double t = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(v);
      switch (c % 5) {
        case 0: path.push_back({std::floor(mix.next() * 6), std::floor(mix.next() * 6)}); break;
        case 1: {
          const double r = 1 + 4 * mix.next();
          path.push_back({3 + r * std::cos(t), 3 + r * std::sin(t)});
          break;
        }
        case 2: path.push_back({static_cast<double>(i / 2), i % 4 == 1 || i % 4 == 2 ? 6.0 : 0.0}); break;
        case 3: path.push_back({mix.next() * 1e-9 + 1e6, mix.next() * 6}); break;
        default: path.push_back({mix.next() * 6, mix.next() * 6}); break;
      }
    }
    if (c % 11 == 3) path[mix.below(v)].second = kNaN;
    if (c % 11 == 5) path[mix.below(v)].first = kNaN;
    if (c % 13 == 4) path[mix.below(v)].second = -inf;
    if (c % 13 == 6) path[mix.below(v)] = {inf, inf};
    if (c % 17 == 2) path[mix.below(v)].second = 1e308, path[mix.below(v)].second = -1e308;
    if (c % 9 == 1) path.push_back(path.back());  // a repeated vertex
    if (c % 10 == 7) {
      for (auto& p : path) p.second = 1e6 + p.second * 1e-7;  // thin, far from 0
    }

    // Rows: spread over and around the polygon, on its vertices, on the
    // midpoints of its edges, at its vertices' heights, and a few not placed.
    Nums xs, ys;
    for (std::size_t r = 0; r < 600; ++r) {
      const auto& a = path[mix.below(path.size())];
      const auto& b = path[mix.below(path.size())];
      switch (r % 6) {
        case 0: xs.push_back(a.first), ys.push_back(a.second); break;
        case 1: xs.push_back((a.first + b.first) / 2), ys.push_back((a.second + b.second) / 2); break;
        case 2: xs.push_back(mix.next() * 8 - 1), ys.push_back(a.second); break;
        case 3: xs.push_back(std::floor(mix.next() * 8) - 1), ys.push_back(std::floor(mix.next() * 8) - 1); break;
        case 4: xs.push_back(r % 60 == 4 ? kNaN : mix.next() * 8 - 1), ys.push_back(r % 48 == 4 ? inf : mix.next() * 8 - 1); break;
        default: xs.push_back(a.first + mix.next() * 1e-9), ys.push_back(b.second); break;
      }
    }
    kiv::ir::PlotSpec plot = plot_of(R"({"layers": []})");
    plot.region = kiv::ir::RegionDef{.x = "a", .y = "b", .path = path};
    const DataFrame table = DataFrame{}.with_float("a", xs).with_float("b", ys);
    const auto mask = brush_keeps(plot, table);
    ASSERT_TRUE(mask) << "case " << c;
    std::size_t inside = 0;
    for (std::size_t r = 0; r < xs.size(); ++r) {
      const bool want = std::isfinite(xs[r]) && std::isfinite(ys[r]) && every_edge_inside(path, xs[r], ys[r]);
      ASSERT_EQ((*mask)[r], want) << "case " << c << " row " << r << " at (" << xs[r] << ", " << ys[r] << ")";
      inside += want;
    }
    // Cases that keep no row, or every row, would compare little.
    if (c % 5 != 3 && c % 11 != 3 && c % 13 != 6 && c % 10 != 7) {
      EXPECT_GT(inside, 0u) << "case " << c;
    }
  }
}

// One selection, its region's outline filed once, weighs the tables of
// every panel and frame as a selection made for each would; each brush
// that applies and the region weigh every row, and those rows are charged.
TEST(BrushKeeps, OneSelectionServesEveryTableAndChargesTheRowsItWeighs) {
  const kiv::ir::PlotSpec plot = plot_of(R"({"layers": [], "brush": [{"field": "s", "levels": ["a"]},
      {"field": "gone", "at": [0, 1]}], "region": {"x": "a", "y": "b",
      "path": [[-1, -1], [1, -1], [1, 1], [-1, 1]]}})");
  const kiv::grammar::Selection selection = kiv::grammar::selection_of(plot);
  ASSERT_TRUE(selection.region);
  const DataFrame tables[] = {
      DataFrame{}.with_float("a", {0, 10, 0.5}).with_float("b", {0, 0, -0.5}).with_str("s", {"a", "a", "b"}),
      DataFrame{}.with_float("a", {-0.9, kNaN}).with_float("b", {0.9, 0}).with_str("s", {"a", "a"}),
      DataFrame{}.with_float("a", {0}).with_float("b", {0}),  // no text column: the levels do not apply
  };
  kiv::work::Meter meter;
  double weighed = 0;
  for (const DataFrame& t : tables) {
    EXPECT_EQ(brush_keeps(selection, t, &meter), brush_keeps(plot, t));
    weighed += static_cast<double>(t.nrows) * (t.str_col("s") ? 2 : 1);
  }
  EXPECT_EQ(brush_keeps(selection, tables[0]), (Mask{true, false, false}));
  EXPECT_EQ(meter.count(kiv::work::Kind::RowsCut), weighed);
  // Without a usable region there is nothing to file.
  EXPECT_FALSE(kiv::grammar::selection_of(plot_of(R"({"layers": [], "brush": [{"field": "s", "levels": ["a"]}]})"))
                   .region);
}

TEST(BrushKeeps, RangesOnALogAxisAreTakenToItsLogarithm) {
  // The renderer hands the column in the axis's units (here log10 of 1, 100
  // and 10000); a brush written in data units as [50, 500] keeps 100 only.
  const DataFrame table = DataFrame{}.with_float("v", {0, 2, 4});
  const char* plot = R"({"layers": [], "x": {"field": "v", "scale": "log"},
      "brush": [{"field": "v", "at": [50, 500]}]})";
  EXPECT_EQ(brush_keeps(plot_of(plot), table), (Mask{false, true, false}));
  const char* base2 = R"({"layers": [], "y": {"field": "v", "scale": "log", "base": 2},
      "brush": [{"field": "v", "at": [2, 8]}]})";
  EXPECT_EQ(brush_keeps(plot_of(base2), table), (Mask{false, true, false}));
}

TEST(MarkPhrases, TransformsAMarkTakes) {
  const auto line = kiv::legality::cell_mark_takes(Mark::Line);
  EXPECT_EQ(line.others,
            "`bin`, `smooth`, `count`, `density`, `proportion`, `range`, `confidence`, `deviation`, `smooth_band` "
            "and `bounds`");
  EXPECT_EQ(line.summaries, "`sum`, `mean`, `median`, `max`, `min` and `quantile`");
  const auto rule = kiv::legality::cell_mark_takes(Mark::Rule);
  EXPECT_EQ(rule.others, "");
  EXPECT_EQ(rule.summaries, "");
  // Collision kinds are left out even where the mark takes them.
  const auto point = kiv::legality::cell_mark_takes(Mark::Point);
  EXPECT_EQ(point.others, "`bin`, `smooth`, `count`, `density`, `proportion` and `layout`");
  EXPECT_EQ(kiv::legality::cell_mark_takes(Mark::Path).others, "`density` and `cluster`");
}

}  // namespace placement_queries_test
