#include "transform/field.h"

#include <gtest/gtest.h>

#include <cmath>

#include "frames.h"
#include "transform/cells.h"
#include "transform/density2d.h"

namespace field_test {

using kiv::data::DataFrame;
using kiv::ir::Transform;
using kiv::testing::expect_nums;
using kiv::testing::kNaN;
using kiv::testing::nums;
using kiv::testing::Nums;
using kiv::testing::Strs;
using kiv::testing::strs;
namespace tr = kiv::transform;
using T = Transform;
using Kind = tr::AggFn::Kind;

DataFrame pairs(Strs x, Strs y, Nums m) {
  return DataFrame{}.with_levels("x", std::move(x), {"b", "a"}).with_str("y", std::move(y)).with_float("m", std::move(m));
}

TEST(Count2d, CountsAndShares) {
  const DataFrame f = pairs({"a", "b", "a", "", "a"}, {"u", "u", "u", "v", "w"}, {});
  const DataFrame counts = tr::count2d(f, "x", "y", false);
  // Pairs in first-met order; the empty text is a category of its own.
  EXPECT_EQ(strs(counts, "x"), (Strs{"a", "b", "", "a"}));
  EXPECT_EQ(strs(counts, "y"), (Strs{"u", "u", "v", "w"}));
  EXPECT_EQ(*counts.levels("x"), (Strs{"b", "a"}));
  expect_nums(nums(counts, "count"), {2, 1, 1, 1});
  const DataFrame shares = tr::count2d(f, "x", "y", true);
  expect_nums(nums(shares, "proportion"), {0.4, 0.2, 0.2, 0.2});
  EXPECT_EQ(shares.column("count"), nullptr);

  // No rows: the proportion column exists and is empty.
  const DataFrame none = tr::count2d(pairs({}, {}, {}), "x", "y", true);
  EXPECT_EQ(none.nrows, 0u);
  EXPECT_NE(none.float_col("proportion"), nullptr);
  EXPECT_EQ(tr::count2d(DataFrame{}.with_float("x", {1}).with_str("y", {"a"}), "x", "y", false), DataFrame{});
}

TEST(Agg2d, ReducesFiniteValuesPerPair) {
  const DataFrame f = pairs({"a", "a", "b", "a", "c"}, {"u", "u", "u", "u", "u"}, {1, 5, 2, kNaN, kNaN});
  const DataFrame out = tr::agg2d(f, "x", "y", "m", tr::AggFn{Kind::Quantile}, 0.25);
  // c has no finite value: no pair.
  EXPECT_EQ(strs(out, "x"), (Strs{"a", "b"}));
  expect_nums(nums(out, "m"), {2, 2});
  EXPECT_EQ(tr::agg2d(f, "x", "y", "y", tr::AggFn{}, 0.5), DataFrame{});
}

TEST(Pairs2d, IntervalKinds) {
  // Pair (a, u): 1, 2, 3, 4, 100 (100 an outlier); pair (b, u): 7 alone.
  const DataFrame f = pairs({"a", "a", "b", "a", "a", "a"}, {"u", "u", "u", "u", "u", "u"}, {1, 2, 7, 3, 4, 100});
  auto run = [&](T kind) {
    return tr::pairs2d(f, "x", "y", "m", kind, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  };

  const DataFrame box = run(T::Box);
  expect_nums(nums(box, "m"), {1, 4, 100, 7, 7});
  expect_nums(nums(box, "lower"), {2, 2, kNaN, 7, 7});
  expect_nums(nums(box, "middle"), {3, 3, kNaN, 7, 7});
  expect_nums(nums(box, "upper"), {4, 4, kNaN, 7, 7});
  EXPECT_EQ(box.column("center"), nullptr);
  EXPECT_EQ(strs(box, "x"), (Strs{"a", "a", "a", "b", "b"}));
  const DataFrame range_whiskers =
      tr::pairs2d(f, "x", "y", "m", T::Box, std::nullopt, kiv::ir::BoxSpec{"range"}, std::nullopt, std::nullopt);
  expect_nums(nums(range_whiskers, "m"), {1, 100, 7, 7});

  const DataFrame dev = run(T::Deviation);
  const double mean = 22;
  const double sd = std::sqrt((21.0 * 21 + 20 * 20 + 19 * 19 + 18 * 18 + 78 * 78) / 4);
  expect_nums(nums(dev, "m"), {mean - sd, mean + sd, 7, 7}, "deviation", 1e-12);
  expect_nums(nums(dev, "center"), {mean, mean, 7, 7});

  // Confidence over one value: both ends and the centre are that value.
  const DataFrame conf = tr::pairs2d(f, "x", "y", "m", T::Confidence, kiv::ir::ConfidenceSpec{0.9}, std::nullopt,
                                     std::nullopt, std::nullopt);
  const double half = tr::t_quantile(0.1, 4) * sd / std::sqrt(5.0);
  expect_nums(nums(conf, "m"), {mean - half, mean + half, 7, 7}, "confidence", 1e-12);
  expect_nums(nums(conf, "center"), {mean, mean, 7, 7});

  const DataFrame range = tr::pairs2d(f, "x", "y", "m", T::Range, std::nullopt, std::nullopt,
                                      kiv::ir::RangeSpec{0.25, 0.75}, std::nullopt);
  expect_nums(nums(range, "m"), {2, 4, 7, 7});
  EXPECT_EQ(range.column("center"), nullptr);
  EXPECT_EQ(range.column("lower"), nullptr);
}

TEST(CellMeasure, FromTheList) {
  using M = std::optional<std::string_view>;
  const struct {
    std::vector<T> list;
    M want;
  } cases[] = {
      {{T::Bin, T::Mean}, std::nullopt},         {{T::Bin, T::Proportion}, "proportion"},
      {{T::Count, T::Proportion}, "proportion"}, {{T::Proportion, T::Range}, std::nullopt},
      {{T::Count}, "count"},                     {{T::Bin}, "count"},
      {{T::Density}, "density"},                 {{T::Bin, T::Layout}, std::nullopt},
      {{T::Mean}, std::nullopt},                 {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tr::cell_measure(c.list), c.want) << c.list.size();
  EXPECT_EQ(tr::cell_bounds(), (std::array<std::string_view, 4>{"cell_lower", "cell_upper", "cell_start", "cell_end"}));
}

TEST(ShareCells, CountsBecomeShares) {
  const std::vector<T> with = {T::Count, T::Proportion};
  const std::vector<T> without = {T::Count};
  const DataFrame counts = DataFrame{}.with_float("count", {1, 3, kNaN}).with_str("x", {"a", "b", "c"});
  kiv::testing::expect_frame(tr::share_cells(counts, without, std::nullopt), counts);
  const DataFrame shared = tr::share_cells(counts, with, std::nullopt);
  expect_nums(nums(shared, "proportion"), {0.25, 0.75, kNaN});
  EXPECT_EQ(shared.column("count"), nullptr);
  // All zero: unchanged, still with count.
  const DataFrame zeros = DataFrame{}.with_float("count", {0, 0});
  EXPECT_EQ(tr::share_cells(zeros, with, std::nullopt), zeros);
  // Already shares: unchanged.
  const DataFrame made = tr::count2d(pairs({"a", "b"}, {"u", "u"}, {}), "x", "y", true);
  EXPECT_EQ(tr::share_cells(made, with, std::nullopt), made);
  // Without counts: the measure's shares, else unchanged.
  const DataFrame measured = DataFrame{}.with_float("m", {1, 3});
  expect_nums(nums(tr::share_cells(measured, with, std::string("m")), "m"), {0.25, 0.75});
  EXPECT_EQ(tr::share_cells(measured, with, std::nullopt), measured);
}

TEST(FieldStatistic, RunsTheChoice) {
  const DataFrame f = pairs({"a", "b", "a", "b", "a"}, {"u", "u", "v", "v", "u"}, {1, 2, 3, 4, 5})
                          .with_float("px", {0, 1, 0, 1, 0.5})
                          .with_float("py", {0, 0, 1, 1, 0.5});
  kiv::ir::Layer layer;
  layer.deviation = kiv::ir::DeviationSpec{2.0};
  const tr::BinCut cut;
  auto run = [&](tr::FieldStat stat, std::vector<T> list, std::string_view x = "x", std::string_view y = "y") {
    return tr::field_statistic(f, stat, x, y, std::nullopt, {}, list, layer, cut);
  };
  using FS = tr::FieldStat;
  EXPECT_EQ(run(FS{FS::PairCounts{true}}, {T::Proportion}), tr::count2d(f, "x", "y", true));
  EXPECT_EQ(run(FS{FS::PairAggregate{.measure = "m", .agg = tr::AggFn{Kind::Max}, .p = 0.5}}, {T::Max}),
            tr::agg2d(f, "x", "y", "m", tr::AggFn{Kind::Max}, 0.5));
  // The first interval kind of the list, with the layer's record.
  EXPECT_EQ(run(FS{FS::PairIntervals{"m"}}, {T::Deviation, T::Range}),
            tr::pairs2d(f, "x", "y", "m", T::Deviation, std::nullopt, std::nullopt, std::nullopt, layer.deviation));
  EXPECT_EQ(run(FS{FS::PairIntervals{"m"}}, {T::Mean}),
            tr::pairs2d(f, "x", "y", "m", T::Range, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(run(FS{FS::Cells{}}, {T::Bin}, "px", "py"), tr::bin2d(f, "px", "py", std::nullopt, cut));
  EXPECT_EQ(run(FS{FS::Cells{}}, {T::Density}, "px", "py").nrows, 3969u);
  EXPECT_EQ(run(FS{FS::Contours{}}, {T::Density}, "px", "py"),
            tr::density2d_contour(f, "px", "py", std::nullopt, {}));
  EXPECT_EQ(run(FS{FS::BinAggregate{.measure = "m", .agg = tr::AggFn{Kind::Sum}, .p = 0.5}}, {T::Bin, T::Sum},
                "px", "py"),
            tr::bin2d_agg(f, "px", "py", 0.5, "m", tr::AggFn{Kind::Sum}, std::nullopt, cut));
}

// Every grid a field statistic fills is charged, cell by cell, empty cells
// included: rectangles of two bin axes, categories by bins, the density
// estimate's 64 x 64 points, and one march over its 63 x 63 cells for each
// contour level.
TEST(FieldStatistic, ChargesTheCellsOfEveryGridItFills) {
  const DataFrame f = pairs({"a", "b", "a", "b", "a"}, {"u", "u", "v", "v", "u"}, {1, 2, 3, 4, 5})
                          .with_float("px", {0, 1, 0, 1, 0.5})
                          .with_float("py", {0, 0, 1, 1, 0.5});
  const kiv::ir::Layer layer;
  const tr::BinCut cut{tr::AxisBins{.origin = 0, .width = 0.25, .count = 4},
                       tr::AxisBins{.origin = 0, .width = 0.5, .count = 3}};
  kiv::ir::DensitySpec three;
  three.levels = 3;
  using FS = tr::FieldStat;
  const struct {
    const char* what;
    FS stat;
    std::vector<T> list;
    std::string_view x, y;
    std::optional<kiv::ir::DensitySpec> density;
    double cells;
  } cases[] = {
      {"rectangles", FS{FS::Cells{}}, {T::Bin}, "px", "py", std::nullopt, 4 * 3},
      {"two categories by bins", FS{FS::Cells{}}, {T::Bin}, "x", "py", std::nullopt, 2 * 3},
      {"sums in rectangles", FS{FS::BinAggregate{.measure = "m", .agg = tr::AggFn{Kind::Sum}, .p = 0.5}},
       {T::Bin, T::Sum}, "px", "py", std::nullopt, 4 * 3},
      {"density cells", FS{FS::Cells{}}, {T::Density}, "px", "py", std::nullopt, 64 * 64},
      {"three contour levels", FS{FS::Contours{}}, {T::Density}, "px", "py", three, 64 * 64 + 8 * 3 * 63 * 63},
      {"pairs of categories", FS{FS::PairCounts{false}}, {T::Count}, "x", "y", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    kiv::work::Meter meter;
    const DataFrame out =
        tr::field_statistic(f, c.stat, c.x, c.y, c.density, {}, c.list, layer, cut, &meter);
    EXPECT_GT(out.nrows, 0u) << c.what;
    EXPECT_EQ(meter.count(kiv::work::Kind::GridCells), c.cells) << c.what;
    // Without a meter the same cells are made.
    EXPECT_EQ(tr::field_statistic(f, c.stat, c.x, c.y, c.density, {}, c.list, layer, cut), out) << c.what;
  }
}

}  // namespace field_test
