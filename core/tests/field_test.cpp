/*
 * Tests the statistics that turn rows into cells on a two-dimensional field: counts, aggregates
 * and intervals per pair of categories, then binned and density cells. Small frames are checked
 * against numbers worked out by hand, and random ones against a plain reference that groups rows
 * by pair. The last tests go through field_statistic, which picks one of these functions from a
 * choice and a transform list, and compare it with direct calls. They also check the work that is
 * charged to a meter.
 */
#include "transform/field.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// x declares its levels as b, a, an order that differs from the order in which the rows meet them,
// so a test can tell the two apart. Tests that do not read the measure pass an empty m.
DataFrame pairs(Strs x, Strs y, Nums m) {
  return DataFrame{}.with_levels("x", std::move(x), {"b", "a"}).with_str("y", std::move(y)).with_float("m", std::move(m));
}

TEST(Count2d, CountsAndShares) {
  // The rows form the pairs (a, u), (b, u), (a, u), (empty, v), (a, w). The first pair occurs
  // twice, so the counts are 2, 1, 1, 1, and over five rows the shares are 0.4, 0.2, 0.2, 0.2.
  const DataFrame f = pairs({"a", "b", "a", "", "a"}, {"u", "u", "u", "v", "w"}, {});
  const DataFrame counts = tr::count2d(f, "x", "y", false);
  // Pairs in first-met order; the empty text is a category of its own.
  EXPECT_EQ(strs(counts, "x"), (Strs{"a", "b", "", "a"}));
  EXPECT_EQ(strs(counts, "y"), (Strs{"u", "u", "v", "w"}));
  // The declared levels pass through as they were, though the pairs come out in another order and
  // include a text that is not among them.
  EXPECT_EQ(*counts.levels("x"), (Strs{"b", "a"}));
  expect_nums(nums(counts, "count"), {2, 1, 1, 1});
  const DataFrame shares = tr::count2d(f, "x", "y", true);
  expect_nums(nums(shares, "proportion"), {0.4, 0.2, 0.2, 0.2});
  EXPECT_EQ(shares.column("count"), nullptr);

  // No rows: the proportion column exists and is empty.
  const DataFrame none = tr::count2d(pairs({}, {}, {}), "x", "y", true);
  EXPECT_EQ(none.nrows, 0u);
  EXPECT_NE(none.float_col("proportion"), nullptr);
  // A numeric x cannot serve as a category, and the answer is a frame with no columns at all,
  // unlike the case without rows above, which keeps its column.
  EXPECT_EQ(tr::count2d(DataFrame{}.with_float("x", {1}).with_str("y", {"a"}), "x", "y", false), DataFrame{});
}

TEST(Agg2d, ReducesFiniteValuesPerPair) {
  const DataFrame f = pairs({"a", "a", "b", "a", "c"}, {"u", "u", "u", "u", "u"}, {1, 5, 2, kNaN, kNaN});
  // Pair (a, u) keeps 1 and 5 once the NaN is dropped, and the 0.25 quantile lies a quarter of the
  // way between them: 1 + 0.25 * 4 = 2. Pair (b, u) has the single value 2, which is its own
  // quantile.
  const DataFrame out = tr::agg2d(f, "x", "y", "m", tr::AggFn{Kind::Quantile}, 0.25);
  // c has no finite value: no pair.
  EXPECT_EQ(strs(out, "x"), (Strs{"a", "b"}));
  expect_nums(nums(out, "m"), {2, 2});
  // The measure named here is the text column y, so there is nothing to reduce and the result is
  // an empty frame.
  EXPECT_EQ(tr::agg2d(f, "x", "y", "y", tr::AggFn{}, 0.5), DataFrame{});
}

// The pairs as the first way found them: each row's (x, y) texts hashed
// together, pairs numbered as first met, rows listed per pair in row order.
struct SlowPairs {
  // The two lists run in parallel: rows[g] holds the row numbers of pairs[g], so they must grow
  // together.
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::vector<std::size_t>> rows;
};

// Numbers by their bits: equal to the bit, NaN equal to NaN.
std::vector<std::uint64_t> bits(const Nums& values) {
  std::vector<std::uint64_t> out;
  for (double v : values) out.push_back(std::bit_cast<std::uint64_t>(v));
  return out;
}

// The reference grouping that the fast functions are held to. The map serves just to look up a
// pair's number; the output order comes from the vectors, which grow as new pairs are met, and not
// from the map's sorting.
SlowPairs slow_pairs(const Strs& x, const Strs& y, const Nums& m) {
  SlowPairs out;
  std::map<std::pair<std::string, std::string>, std::size_t> index_of;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // An empty m means no filter, as counting needs. Otherwise rows with NaN or infinity are
    // skipped before numbering, so a pair without a finite value gets no entry.
    if (!m.empty() && !std::isfinite(m[i])) continue;
    // The size before insertion is the next free number. emplace leaves an existing entry alone,
    // so a known pair keeps the number it was first given.
    const auto [it, fresh] = index_of.emplace(std::pair{x[i], y[i]}, out.pairs.size());
    if (fresh) {
      out.pairs.push_back(it->first);
      out.rows.emplace_back();
    }
    out.rows[it->second].push_back(i);
  }
  return out;
}

// Random columns of few or many categories (the empty text among them), a
// measure with holes: counts, aggregates and intervals come out pair for pair
// as the hashed pairs give them.
TEST(PairRows, AgreeWithHashedPairsOnRandomTables) {
  // A fixed seed, so a round that fails can be repeated with the same standard library.
  std::mt19937 random(53);
  for (int round = 0; round < 60; ++round) {
    // The range starts at 0 so that tables without rows can come up too.
    const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 400)(random);
    // x may have up to 300 categories in every third round and y up to 200 in even rounds,
    // otherwise 6 and 5 at most. The mix gives tables of few crowded pairs and tables where most
    // pairs hold one row or none.
    const int xs = std::uniform_int_distribution<int>(1, round % 3 == 0 ? 300 : 6)(random);
    const int ys = std::uniform_int_distribution<int>(1, round % 2 == 0 ? 200 : 5)(random);
    Strs x, y;
    Nums m;
    for (std::size_t i = 0; i < n; ++i) {
      const int a = std::uniform_int_distribution<int>(0, xs - 1)(random);
      const int b = std::uniform_int_distribution<int>(0, ys - 1)(random);
      x.push_back(a == 0 ? "" : "x" + std::to_string(a));
      y.push_back(b == 0 ? "" : "y" + std::to_string(b));
      // About one row in ten is NaN and one in ten infinite. Both kinds must be left out of the
      // means while still being counted as rows.
      const int hole = std::uniform_int_distribution<int>(0, 9)(random);
      m.push_back(hole == 0 ? kNaN : hole == 1 ? std::numeric_limits<double>::infinity() : std::uniform_real_distribution<double>(-5, 5)(random));
    }
    const DataFrame f = DataFrame{}.with_str("x", x).with_str("y", y).with_float("m", m);
    SCOPED_TRACE(testing::Message() << "round " << round << ", rows " << n);

    const SlowPairs all = slow_pairs(x, y, {});
    // Keying each of the two text columns is charged at four rows read a row.
    kiv::work::Meter meter;
    const DataFrame counts = tr::count2d(f, "x", "y", false, &meter);
    EXPECT_EQ(meter.count(kiv::work::Kind::RowsRead), 8 * static_cast<double>(n));
    Strs want_x, want_y;
    Nums want_count;
    for (std::size_t g = 0; g < all.pairs.size(); ++g) {
      want_x.push_back(all.pairs[g].first);
      want_y.push_back(all.pairs[g].second);
      want_count.push_back(static_cast<double>(all.rows[g].size()));
    }
    EXPECT_EQ(strs(counts, "x"), want_x);
    EXPECT_EQ(strs(counts, "y"), want_y);
    EXPECT_EQ(nums(counts, "count"), want_count);

    // Means and deviations depend on the order the rows are summed in: equal
    // to the bit, rows in the same order.
    const SlowPairs finite = slow_pairs(x, y, m);
    Strs agg_x;
    Nums want_mean, want_lower;
    for (std::size_t g = 0; g < finite.pairs.size(); ++g) {
      Nums values;
      for (std::size_t r : finite.rows[g]) values.push_back(m[r]);
      agg_x.push_back(finite.pairs[g].first);
      want_mean.push_back(tr::AggFn{Kind::Mean}.reduce_in_place(values));
      // 1.0 is the multiple of the deviation that pairs2d is expected to use when it is given no
      // record, as in the call below.
      want_lower.push_back(tr::deviation_interval(1.0, values).lower);
    }
    const DataFrame means = tr::agg2d(f, "x", "y", "m", tr::AggFn{Kind::Mean}, 0.5);
    EXPECT_EQ(strs(means, "x"), agg_x);
    EXPECT_EQ(bits(nums(means, "m")), bits(want_mean));
    const DataFrame spread =
        tr::pairs2d(f, "x", "y", "m", T::Deviation, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    Nums lower;
    const Nums& got = nums(spread, "m");
    // A deviation interval takes two rows per pair, the lower end and then the upper, so the even
    // positions are the lower ends.
    for (std::size_t i = 0; i < got.size(); i += 2) lower.push_back(got[i]);
    EXPECT_EQ(bits(lower), bits(want_lower));
  }
}

TEST(Pairs2d, IntervalKinds) {
  // Pair (a, u): 1, 2, 3, 4, 100 (100 an outlier); pair (b, u): 7 alone.
  const DataFrame f = pairs({"a", "a", "b", "a", "a", "a"}, {"u", "u", "u", "u", "u", "u"}, {1, 2, 7, 3, 4, 100});
  auto run = [&](T kind) {
    return tr::pairs2d(f, "x", "y", "m", kind, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  };

  const DataFrame box = run(T::Box);
  // The quartiles of 1, 2, 3, 4, 100 are 2, 3, 4. The whiskers reach 1.5 times the spread of 2
  // beyond them, to -1 and 7, so they end at the values 1 and 4, and 100 gets a row of its own
  // whose box columns are NaN. The lone 7 gives a box of no height.
  expect_nums(nums(box, "m"), {1, 4, 100, 7, 7});
  expect_nums(nums(box, "lower"), {2, 2, kNaN, 7, 7});
  expect_nums(nums(box, "middle"), {3, 3, kNaN, 7, 7});
  expect_nums(nums(box, "upper"), {4, 4, kNaN, 7, 7});
  EXPECT_EQ(box.column("center"), nullptr);
  EXPECT_EQ(strs(box, "x"), (Strs{"a", "a", "a", "b", "b"}));
  const DataFrame range_whiskers =
      tr::pairs2d(f, "x", "y", "m", T::Box, std::nullopt, kiv::ir::BoxSpec{"range"}, std::nullopt, std::nullopt);
  // With "range" the whiskers run to the extremes, so 100 becomes the upper end and no outlier row
  // remains.
  expect_nums(nums(range_whiskers, "m"), {1, 100, 7, 7});

  const DataFrame dev = run(T::Deviation);
  // The five values sum to 110, hence the mean 22. Their distances from it are 21, 20, 19, 18 and
  // 78, and the sum of squares is divided by 4, one less than the count. For the single 7 that
  // divisor would be zero, so both ends are expected to be the value itself.
  const double mean = 22;
  const double sd = std::sqrt((21.0 * 21 + 20 * 20 + 19 * 19 + 18 * 18 + 78 * 78) / 4);
  expect_nums(nums(dev, "m"), {mean - sd, mean + sd, 7, 7}, "deviation", 1e-12);
  expect_nums(nums(dev, "center"), {mean, mean, 7, 7});

  // Confidence over one value: both ends and the centre are that value.
  const DataFrame conf = tr::pairs2d(f, "x", "y", "m", T::Confidence, kiv::ir::ConfidenceSpec{0.9}, std::nullopt,
                                     std::nullopt, std::nullopt);
  // 0.1 is what a level of 0.9 leaves outside the interval, and 4 is one less than the five
  // values. The quantile scales the standard error, sd over the root of 5.
  const double half = tr::t_quantile(0.1, 4) * sd / std::sqrt(5.0);
  expect_nums(nums(conf, "m"), {mean - half, mean + half, 7, 7}, "confidence", 1e-12);
  expect_nums(nums(conf, "center"), {mean, mean, 7, 7});

  const DataFrame range = tr::pairs2d(f, "x", "y", "m", T::Range, std::nullopt, std::nullopt,
                                      kiv::ir::RangeSpec{0.25, 0.75}, std::nullopt);
  // In five sorted values the quantiles 0.25 and 0.75 fall exactly on the second and fourth, 2 and
  // 4, so no interpolation is involved.
  expect_nums(nums(range, "m"), {2, 4, 7, 7});
  EXPECT_EQ(range.column("center"), nullptr);
  EXPECT_EQ(range.column("lower"), nullptr);
}

// Proportion beside Bin or Count names the proportion column, but beside an interval such as Range
// it names none. Count or Bin alone gives count, Density gives density, and aggregates, Layout
// with Bin and the empty list give nothing.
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
  // The total is 1 + 3 = 4, so the shares are 0.25 and 0.75. The NaN is left out of the total and
  // stays NaN instead of spoiling the other cells.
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
  // The shares, 1/4 and 3/4, stay under the measure's own name m; no proportion column is made.
  expect_nums(nums(tr::share_cells(measured, with, std::string("m")), "m"), {0.25, 0.75});
  EXPECT_EQ(tr::share_cells(measured, with, std::nullopt), measured);
}

// Each check runs one choice through field_statistic and compares it with the direct call it
// should come down to, so the expected side spells out which function and arguments are meant.
TEST(FieldStatistic, RunsTheChoice) {
  // px and py place the five rows at the corners of the unit square and at its centre, giving the
  // binned and density cases numeric axes.
  const DataFrame f = pairs({"a", "b", "a", "b", "a"}, {"u", "u", "v", "v", "u"}, {1, 2, 3, 4, 5})
                          .with_float("px", {0, 1, 0, 1, 0.5})
                          .with_float("py", {0, 0, 1, 1, 0.5});
  kiv::ir::Layer layer;
  // The deviation record alone is set, with a value other than the 1.0 used by default, so the
  // interval check below can tell whether the layer's record was passed on.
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
  // The list names no interval kind, so Range is used, without any record.
  EXPECT_EQ(run(FS{FS::PairIntervals{"m"}}, {T::Mean}),
            tr::pairs2d(f, "x", "y", "m", T::Range, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(run(FS{FS::Cells{}}, {T::Bin}, "px", "py"), tr::bin2d(f, "px", "py", std::nullopt, cut));
  // 3969 is 63 * 63: the cells lying between the 64 by 64 points of the estimate.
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
  // Four bins along x and three along y. The counts differ so that a mix-up of the axes shows in
  // the case of categories by bins.
  const tr::BinCut cut{tr::AxisBins{.origin = 0, .width = 0.25, .count = 4},
                       tr::AxisBins{.origin = 0, .width = 0.5, .count = 3}};
  kiv::ir::DensitySpec three;
  three.levels = 3;
  using FS = tr::FieldStat;
  // The expected charges are written as products. Four by three bins make 12 cells, and two
  // categories by three bins make 6. The contour case adds 8 units per cell and level to the
  // estimate: 4096 + 8 * 3 * 3969 = 99352. Pairs of categories fill no grid and are charged 0.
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
    // A new meter for each case, since its counts add up over calls.
    kiv::work::Meter meter;
    const DataFrame out =
        tr::field_statistic(f, c.stat, c.x, c.y, c.density, {}, c.list, layer, cut, &meter);
    // Rules out a charge that matches while nothing was made, which matters most for the case
    // charged 0.
    EXPECT_GT(out.nrows, 0u) << c.what;
    EXPECT_EQ(meter.count(kiv::work::Kind::GridCells), c.cells) << c.what;
    // Without a meter the same cells are made.
    EXPECT_EQ(tr::field_statistic(f, c.stat, c.x, c.y, c.density, {}, c.list, layer, cut), out) << c.what;
  }
}

}  // namespace field_test
