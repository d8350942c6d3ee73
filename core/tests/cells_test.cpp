#include "transform/cells.h"

#include <gtest/gtest.h>

#include <cmath>

#include "frames.h"
#include "values/limits.h"

namespace cells_test {

using kiv::data::DataFrame;
using kiv::ir::BinSpec;
using kiv::testing::expect_frame;
using kiv::testing::expect_nums;
using kiv::testing::kInf;
using kiv::testing::kNaN;
using kiv::testing::nums;
using kiv::testing::Nums;
using kiv::testing::Strs;
using kiv::testing::strs;
namespace tr = kiv::transform;
using tr::AxisBins;
using tr::BinCut;

DataFrame xy(Nums x, Nums y) { return DataFrame{}.with_float("x", std::move(x)).with_float("y", std::move(y)); }

BinSpec bins(std::uint64_t b) { return BinSpec{.bins = b, .width = std::nullopt, .tiling = std::nullopt}; }
BinSpec hex(std::optional<std::uint64_t> b = std::nullopt) {
  return BinSpec{.bins = b, .width = std::nullopt, .tiling = "hex"};
}

TEST(Bin2d, RectangularCells) {
  // Two bins per axis: x width 1.5, y width 0.5; y bins outer.
  const DataFrame out = tr::bin2d(xy({0, 1, 2, 3, kNaN, 1}, {0, 0, 1, 1, 0, kNaN}), "x", "y", bins(2), BinCut{});
  const DataFrame want = xy({0.75, 2.25}, {0.25, 0.75})
                             .with_float("cell_start", {0, 1.5})
                             .with_float("cell_end", {1.5, 3})
                             .with_float("cell_lower", {0, 0.5})
                             .with_float("cell_upper", {0.5, 1})
                             .with_float("count", {2, 2});
  expect_frame(out, want);
}

TEST(Bin2d, AxisRule) {
  // NaN rows are not counted but count in n for the log2 rule: n = 9 gives
  // max(2, ceil(log2 9) + 1) = 5 bins of x.
  const DataFrame nan_rows = tr::bin2d(xy({0, 10, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}, {0, 0, 0, 0, 0, 0, 0, 0, 0}),
                                       "x", "y", std::nullopt, BinCut{});
  expect_nums(nums(nan_rows, "cell_end"), {2, 10});
  expect_nums(nums(nan_rows, "count"), {1, 1});

  // All x equal: span 1e-12, every row in x bin 0.
  const DataFrame same = tr::bin2d(xy({4, 4, 4}, {0, 1, 2}), "x", "y", bins(3), BinCut{});
  expect_nums(nums(same, "cell_start"), {4, 4, 4});
  expect_nums(nums(same, "cell_end"), Nums(3, 4 + 1e-12 / 3));

  // Shared bins narrower than the data: below the origin to bin 0, beyond the top to the last bin.
  const BinCut cut{AxisBins{.origin = 0, .width = 1, .count = 2}, AxisBins{.origin = 0, .width = 10, .count = 1}};
  const DataFrame shared = tr::bin2d(xy({-5, 0.5, 1.5, 99}, {1, 1, 1, 1}), "x", "y", bins(7), cut);
  expect_nums(nums(shared, "cell_start"), {0, 1});
  expect_nums(nums(shared, "count"), {2, 2});

  // bins 0 is 1 bin; a width of 0 or less is ignored.
  EXPECT_EQ(tr::bin2d(xy({0, 1, 2}, {0, 1, 2}), "x", "y", bins(0), BinCut{}).nrows, 1u);
  EXPECT_EQ(tr::bin2d(xy({0, 1, 2}, {0, 1, 2}), "x", "y",
                      BinSpec{.bins = std::nullopt, .width = -1.0, .tiling = std::nullopt}, BinCut{}),
            tr::bin2d(xy({0, 1, 2}, {0, 1, 2}), "x", "y", std::nullopt, BinCut{}));
}

TEST(Bin2d, EmptyFrames) {
  const DataFrame empty;
  const struct {
    const char* what;
    DataFrame frame;
  } cases[] = {
      {"no columns", DataFrame{}},
      {"both Text", DataFrame{}.with_str("x", {"a"}).with_str("y", {"b"})},
      {"x missing", DataFrame{}.with_float("y", {1})},
      {"all NaN", xy({kNaN, kNaN}, {1, 2})},
      {"infinite extreme", xy({1, kInf}, {1, 2})},
  };
  for (const auto& c : cases) EXPECT_EQ(tr::bin2d(c.frame, "x", "y", std::nullopt, BinCut{}), empty) << c.what;
}

TEST(Bin2d, DenseGridCeiling) {
  EXPECT_TRUE(tr::grid_fits(1000, 1000));
  EXPECT_FALSE(tr::grid_fits(1001, 1000));
  EXPECT_FALSE(tr::grid_fits(kiv::limits::kMaxBins, kiv::limits::kMaxBins));
  EXPECT_TRUE(tr::grid_fits(kiv::limits::kMaxBins, 1));
  // 2000 x 2000 rectangles, or a tiny width on both axes, would exhaust memory: no cells.
  const DataFrame f = xy({0, 1, 2}, {0, 1, 2});
  EXPECT_EQ(tr::bin2d(f, "x", "y", bins(2000), BinCut{}), DataFrame{});
  EXPECT_EQ(tr::bin2d(f, "x", "y", BinSpec{.bins = std::nullopt, .width = 1e-300, .tiling = std::nullopt}, BinCut{}),
            DataFrame{});
  // Hexagons are held sparsely: no ceiling.
  EXPECT_EQ(tr::bin2d(f, "x", "y", hex(2000), BinCut{}).nrows, 3u);
  // Categories by bins.
  Strs many;
  Nums values;
  for (int i = 0; i < 2000; ++i) {
    many.push_back(std::to_string(i));
    values.push_back(i);
  }
  const DataFrame wide = DataFrame{}.with_str("c", many).with_float("v", values);
  EXPECT_EQ(tr::bin2d_mixed(wide, "c", "v", bins(1000), true, std::nullopt), DataFrame{});
  EXPECT_EQ(tr::bin2d_mixed(wide, "c", "v", bins(400), true, std::nullopt).nrows, 2000u);
}

TEST(Bin2dHex, MeshAndTie) {
  // 10 x bins and 3 y bins: unit_y is the y span times sqrt 3 over 10.
  const tr::HexMesh mesh = tr::HexMesh::of(AxisBins{.origin = 0, .width = 2, .count = 10},
                                           AxisBins{.origin = 5, .width = 1, .count = 3});
  EXPECT_EQ(mesh.unit_x, 2.0);
  EXPECT_EQ(mesh.unit_y, 3 * 1.7320508075688772 / 10);
  EXPECT_EQ(mesh.origin_y, 5.0);

  // A point exactly halfway between an even-key and an odd-key centre goes to the even one.
  const tr::HexMesh tie = tr::HexMesh::of(AxisBins{.origin = 0, .width = 2, .count = 10},
                                          AxisBins{.origin = 0, .width = 1, .count = 3});
  const double qx = tie.unit_x / 4;
  const double qy = tie.unit_y / 4;
  EXPECT_EQ(tie.key_of(qx, qy), (tr::HexKey{0, 0}));
  EXPECT_EQ(tie.key_of(std::nextafter(qx, 1.0), qy), (tr::HexKey{1, 1}));
  EXPECT_EQ(tie.key_of(-qx, qy), (tr::HexKey{0, 0}));
  EXPECT_EQ(tie.key_of(-qx, -qy), (tr::HexKey{0, 0}));
  // Halves of the nearest integer go away from zero.
  EXPECT_EQ(mesh.key_of(mesh.unit_x * 2.5, 5.0), (tr::HexKey{6, 0}));
  // Keys saturate; NaN gives 0.
  EXPECT_EQ(mesh.key_of(1e300, kNaN).kx, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(mesh.key_of(1e300, kNaN).ky, 0);
}

TEST(Bin2dHex, CellsBottomRowFirst) {
  const AxisBins xb{.origin = 0, .width = 1, .count = 4};
  const AxisBins yb{.origin = 0, .width = 1, .count = 4};
  const tr::HexMesh mesh = tr::HexMesh::of(xb, yb);
  auto at = [&](double kx, double ky) { return std::pair{mesh.unit_x * kx / 2, mesh.unit_y * ky / 2}; };
  Nums xs, ys;
  for (auto [kx, ky] : {std::pair{2.0, 2.0}, {0.0, 0.0}, {1.0, 1.0}, {2.0, 0.0}, {2.0, 2.0}}) {
    auto [x, y] = at(kx, ky);
    xs.push_back(x);
    ys.push_back(y);
  }
  xs.push_back(kNaN);
  ys.push_back(0);
  const DataFrame out = tr::bin2d_hex("x", "y", xs, ys, xb, yb);
  expect_nums(nums(out, "count"), {1, 1, 1, 2});
  expect_nums(nums(out, "cell_x"), {0, mesh.unit_x, mesh.unit_x / 2, mesh.unit_x});
  expect_nums(nums(out, "y"), {0, 0, mesh.unit_y / 2, mesh.unit_y});
  expect_nums(nums(out, "cell_dx"), Nums(4, mesh.unit_x / 2));
  expect_nums(nums(out, "cell_dy"), Nums(4, mesh.unit_y / 3));
  EXPECT_EQ(tr::HexMesh::ordered({{3, 1}, {0, 2}, {-1, 1}}), (std::vector<tr::HexKey>{{-1, 1}, {3, 1}, {0, 2}}));

  // Through bin2d with tiling hex, and the same with points outside shared bins (held sparsely).
  const DataFrame f = xy(xs, ys);
  EXPECT_EQ(tr::bin2d(f, "x", "y", hex(), BinCut{xb, yb}), out);
  const DataFrame far = tr::bin2d(xy({0, 1e9, -1e9}, {0, 1e9, 0}), "x", "y", hex(), BinCut{xb, yb});
  expect_nums(nums(far, "count"), {1, 1, 1});
  EXPECT_LT(nums(far, "x")[0], nums(far, "x")[1]);
}

TEST(Bin2dMixed, CategoriesByBins) {
  const DataFrame f = DataFrame{}
                          .with_float("x", {0, 10, 0, kNaN, 10, 1})
                          .with_levels("y", {"b", "", "a", "z", "b", "a"}, {"a", "b"});
  const DataFrame out = tr::bin2d(f, "x", "y", bins(2), BinCut{});
  // Categories in first-met order among rows with a finite x; the empty text is one.
  EXPECT_EQ(strs(out, "y"), (Strs{"b", "b", "", "a"}));
  EXPECT_EQ(*out.levels("y"), (Strs{"a", "b"}));
  expect_nums(nums(out, "x"), {2.5, 7.5, 7.5, 2.5});
  expect_nums(nums(out, "cell_start"), {0, 5, 5, 0});
  expect_nums(nums(out, "cell_end"), {5, 10, 10, 5});
  expect_nums(nums(out, "count"), {1, 1, 1, 2});
  EXPECT_EQ(out.column("cell_lower"), nullptr);

  // Categorical x: the numeric axis is y.
  const DataFrame flipped = DataFrame{}.with_str("x", {"p", "q"}).with_float("y", {1, 3});
  const DataFrame side = tr::bin2d(flipped, "x", "y", bins(2), BinCut{});
  expect_nums(nums(side, "cell_lower"), {1, 2});
  EXPECT_EQ(side.column("cell_start"), nullptr);

  // No counted row: the columns without rows.
  const DataFrame none = tr::bin2d_mixed(DataFrame{}.with_str("c", {"a"}).with_float("v", {kNaN}), "c", "v",
                                         std::nullopt, true, AxisBins{.origin = 0, .width = 1, .count = 1});
  EXPECT_EQ(none.nrows, 0u);
  EXPECT_NE(none.float_col("count"), nullptr);
  EXPECT_NE(none.str_col("c"), nullptr);
  EXPECT_EQ(tr::bin2d_mixed(flipped, "y", "x", std::nullopt, true, std::nullopt), DataFrame{});
}

TEST(Bin2dAgg, CategoriesAndBins) {
  using Kind = tr::AggFn::Kind;
  const DataFrame f = DataFrame{}
                          .with_levels("x", {"b", "a", "b", "a", "b"}, {"a", "b"})
                          .with_float("y", {0, 0, 10, 1, 9})
                          .with_float("m", {1, 2, 3, 4, kNaN});
  const DataFrame out = tr::bin2d_agg(f, "x", "y", 0.5, "m", tr::AggFn{Kind::Sum}, bins(2), BinCut{});
  // y bins outer, categories inner in their declared order; the NaN measure is not placed.
  EXPECT_EQ(strs(out, "x"), (Strs{"a", "b", "b"}));
  EXPECT_EQ(*out.levels("x"), (Strs{"a", "b"}));
  expect_nums(nums(out, "m"), {6, 1, 3});
  expect_nums(nums(out, "y"), {2.5, 2.5, 7.5});
  expect_nums(nums(out, "cell_lower"), {0, 0, 5});
  expect_nums(nums(out, "cell_upper"), {5, 5, 10});
  EXPECT_EQ(out.column("cell_start"), nullptr);

  // Two numeric axes with the quantile at p.
  const DataFrame g = xy({0, 0, 0, 4}, {0, 0, 0, 4}).with_float("m", {1, 2, 3, 7});
  const DataFrame q = tr::bin2d_agg(g, "x", "y", 0.25, "m", tr::AggFn{Kind::Quantile}, bins(2), BinCut{});
  expect_nums(nums(q, "m"), {1.5, 7});
  expect_nums(nums(q, "cell_start"), {0, 2});

  // Hexagons: per key, in key order, no count column.
  const DataFrame h = tr::bin2d_agg(g, "x", "y", 0.5, "m", tr::AggFn{Kind::Mean}, hex(2), BinCut{});
  expect_nums(nums(h, "m"), {2, 7});
  EXPECT_EQ(h.column("count"), nullptr);
  EXPECT_NE(h.float_col("cell_dy"), nullptr);

  EXPECT_EQ(tr::bin2d_agg(f, "x", "y", 0.5, "x", tr::AggFn{}, std::nullopt, BinCut{}), DataFrame{});
  EXPECT_EQ(tr::bin2d_agg(f, "x", "nope", 0.5, "m", tr::AggFn{}, std::nullopt, BinCut{}), DataFrame{});
  EXPECT_EQ(tr::bin2d_agg(DataFrame{}, "x", "y", 0.5, "m", tr::AggFn{}, std::nullopt, BinCut{}), DataFrame{});
}

TEST(CellAxis, Of) {
  const DataFrame f = DataFrame{}.with_levels("c", {"q", "p", "q"}, {"z", "p"}).with_float("v", {1, 2, 3});
  const auto c = tr::CellAxis::of(f, "c", std::nullopt, std::nullopt);
  ASSERT_TRUE(c);
  EXPECT_EQ(std::get<tr::CellAxis::Categories>(c->axis).categories, (Strs{"p", "q"}));
  const auto v = tr::CellAxis::of(f, "v", bins(4), AxisBins{.origin = 7, .width = 2, .count = 3});
  ASSERT_TRUE(v);
  EXPECT_EQ(v->cells(), 3u);
  EXPECT_EQ(std::get<tr::CellAxis::Bins>(v->axis).origin, 7.0);
  EXPECT_FALSE(tr::CellAxis::of(f, "nope", std::nullopt, std::nullopt));
  EXPECT_FALSE(tr::CellAxis::of(DataFrame{}, "v", std::nullopt, std::nullopt));
  EXPECT_FALSE(tr::CellAxis::of(xy({kNaN}, {}), "x", std::nullopt, std::nullopt));
}

TEST(Midpoint, HalvesFirstNearTheTop) {
  const double big = std::numeric_limits<double>::max();
  EXPECT_EQ(tr::midpoint(1, 2), 1.5);
  EXPECT_EQ(tr::midpoint(big, big), big);
  EXPECT_EQ(tr::midpoint(-big, big), 0.0);
}

}  // namespace cells_test
