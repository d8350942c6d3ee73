#include "transform/smooth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "frames.h"
#include "transform/apply.h"
#include "transform/density2d.h"
#include "transform/params.h"
#include "transform/stats.h"
#include "transform/summary.h"
#include "values/mix.h"
#include "work/meter.h"

namespace smooth_test {

using kiv::data::DataFrame;
using kiv::ir::DensitySpec;
using kiv::testing::expect_nums;
using kiv::testing::kInf;
using kiv::testing::kNaN;
using kiv::testing::nums;
using kiv::testing::Nums;
using kiv::testing::Strs;
using kiv::testing::strs;
namespace tr = kiv::transform;

DataFrame xy(Nums x, Nums y) { return DataFrame{}.with_float("x", std::move(x)).with_float("y", std::move(y)); }

DensitySpec spec(std::optional<double> adjust, std::optional<double> bandwidth) {
  DensitySpec s;
  s.adjust = adjust;
  s.bandwidth = bandwidth;
  return s;
}

// Trapezoid area under a curve sampled at ascending positions.
double area(const Nums& t, const Nums& d) {
  double a = 0;
  for (std::size_t i = 1; i < t.size(); ++i) a += (t[i] - t[i - 1]) * (d[i] + d[i - 1]) / 2;
  return a;
}

// The residual pass as it stood before it read its runs in place and reused
// the fit of a repeated x: the reference the faster pass must equal bit for
// bit. The rest of the band (the evaluation grid) is unchanged and taken as
// it is; only the three sums of the residual pass feed it, through the
// degrees of freedom and sigma, so the whole band is compared.
struct BandSums {
  double rss = 0, trace = 0, q = 0;
};

double ref_tricube(double d, double h) {
  const double u = d / h;
  if (!(u < 1)) return 0;
  const double t = 1 - u * u * u;
  return t * t * t;
}

double ref_local_fit(const Nums& px, const Nums& py, const std::vector<std::size_t>& chosen, double x0, double h,
                     std::vector<double>& weights, std::vector<double>& hat) {
  const double hh = std::max(h, 1e-12);
  weights.clear();
  double W = 0, Sx = 0, Sxx = 0, Sy = 0, Sxy = 0;
  for (std::size_t j : chosen) {
    const double xj = px[j];
    const double yj = py[j];
    const double w = ref_tricube(std::fabs(xj - x0), hh);
    weights.push_back(w);
    W += w;
    Sx += w * xj;
    Sxx += w * xj * xj;
    Sy += w * yj;
    Sxy += w * xj * yj;
  }
  const double det = Sxx * W - Sx * Sx;
  hat.clear();
  if (std::fabs(det) < 1e-12) {
    const double wsum = std::max(W, 1e-12);
    for (double w : weights) hat.push_back(w / wsum);
    return Sy / wsum;
  }
  const double b = (W * Sxy - Sx * Sy) / det;
  for (std::size_t c = 0; c < chosen.size(); ++c) {
    const double xj = px[chosen[c]];
    hat.push_back(weights[c] * (Sxx - Sx * (x0 + xj) + W * x0 * xj) / det);
  }
  return b * x0 + (Sy - Sx * b) / W;
}

// Over points already sorted by x.
BandSums ref_band_sums(const Nums& px, const Nums& py) {
  const std::size_t n = px.size();
  const std::size_t k = std::min(n, std::max<std::size_t>(2, static_cast<std::size_t>(std::ceil(0.75 * static_cast<double>(n)))));
  std::vector<std::size_t> chosen;
  std::vector<double> weights, hat;
  BandSums s;
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double xi = px[i];
    while (start + k < n && std::fabs(xi - px[start]) > std::fabs(px[start + k] - xi)) ++start;
    const double h = std::max(std::fabs(xi - px[start]), std::fabs(px[start + k - 1] - xi));
    chosen.clear();
    for (std::size_t j = start; j < start + k; ++j) chosen.push_back(j);
    const double fit = ref_local_fit(px, py, chosen, xi, h, weights, hat);
    const double r = py[i] - fit;
    s.rss += r * r;
    if (i >= start && i < start + k) s.trace += hat[i - start];
    double squares = 0;
    for (double l : hat) squares += l * l;
    s.q += squares;
  }
  return s;
}

// The whole band as it stood: the residual pass above, then the grid of
// 100 positions, each fitted over the k nearest points in the order a stable
// sort of their distances gives.
DataFrame ref_band(const Nums& x, const Nums& y, double level) {
  const std::size_t n = x.size();
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
  Nums px, py;
  for (std::size_t i : order) px.push_back(x[i]), py.push_back(y[i]);
  const BandSums s = ref_band_sums(px, py);
  const std::size_t k = std::min(n, std::max<std::size_t>(2, static_cast<std::size_t>(std::ceil(0.75 * static_cast<double>(n)))));
  const double nu = static_cast<double>(n) - 2 * s.trace + s.q;
  const double t = tr::t_quantile(1 - level, std::max(nu, 1.0));
  const double sigma = nu > 0 ? std::sqrt(s.rss / nu) : 0.0;
  Nums out_x, out_y, center;
  std::vector<double> weights, hat;
  for (std::size_t g = 0; g < 100; ++g) {
    const double x0 = px.front() + (px.back() - px.front()) * (static_cast<double>(g) / 99.0);
    std::vector<std::size_t> near(n);
    for (std::size_t i = 0; i < n; ++i) near[i] = i;
    std::stable_sort(near.begin(), near.end(),
                     [&](std::size_t a, std::size_t b) { return std::fabs(px[a] - x0) < std::fabs(px[b] - x0); });
    near.resize(k);
    const double f = ref_local_fit(px, py, near, x0, std::fabs(px[near.back()] - x0), weights, hat);
    double squares = 0;
    for (double l : hat) squares += l * l;
    const double half = std::sqrt(squares) * sigma * t;
    out_x.insert(out_x.end(), 2, x0);
    out_y.push_back(f - half);
    out_y.push_back(f + half);
    center.insert(center.end(), 2, f);
  }
  return DataFrame{}.with_float("x", std::move(out_x)).with_float("y", std::move(out_y)).with_float("center", std::move(center));
}

// The cases' random numbers: the shared reproducible scatter, stepped as a stream.
struct BandMix {
  std::uint64_t s;
  double next() {
    const double u = kiv::mix::unit(s);
    s += kiv::mix::kGolden;
    return u;
  }
};

TEST(Bandwidth, RuleOfThumbAndRecord) {
  const Nums four = {4, 2, 1, 3};
  // sd sqrt(1.25) is below the spread (4 - 2) / 1.34.
  const double one_d = 0.9 * std::sqrt(1.25) * std::pow(4.0, -0.2);
  const double two_d = 0.9 * std::sqrt(1.25) * std::pow(4.0, -1.0 / 6);
  const struct {
    const char* what;
    Nums values;
    int dimension;
    std::optional<DensitySpec> record;
    double want;
  } cases[] = {
      {"1, 2, 3, 4", four, 1, std::nullopt, one_d},
      {"two dimensions", four, 2, std::nullopt, two_d},
      {"no value", {}, 1, std::nullopt, 1.0},
      {"one value: sd 0, spread inf", {5}, 1, std::nullopt, 1e-12},
      {"bandwidth replaces, adjust ignored", four, 1, spec(2.0, 0.5), 0.5},
      {"adjust multiplies", four, 1, spec(2.0, std::nullopt), one_d * 2},
      {"bandwidth clamped", four, 1, spec(std::nullopt, -1.0), 1e-12},
      {"bandwidth unread in two dimensions", four, 2, spec(std::nullopt, 0.5), two_d},
      {"adjust in two dimensions", four, 2, spec(0.5, 0.5), two_d * 0.5},
      // Quartiles at indices 2 and 6 of eight: the spread (6 - 2) / 1.34 wins over the sd.
      {"spread below sd", {0, 1, 2, 3, 4, 5, 6, 100}, 1, std::nullopt, 0.9 * (4 / 1.34) * std::pow(8.0, -0.2)},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(tr::bandwidth(c.values, c.dimension, c.record), c.want) << c.what;
  EXPECT_NEAR(tr::bandwidth(four, 1, std::nullopt), 0.76258, 1e-5);
}

TEST(Bandwidth, OwnWidthTakesFiniteValuesAndNeedsTwoDifferent) {
  EXPECT_EQ(tr::own_bandwidth(Nums{1, kNaN, 2, kInf, 3, 4}, 1), tr::bandwidth(Nums{1, 2, 3, 4}, 1, std::nullopt));
  EXPECT_EQ(tr::own_bandwidth(Nums{3, 3, kNaN}, 1), std::nullopt);
  EXPECT_EQ(tr::own_bandwidth(Nums{3}, 2), std::nullopt);
  EXPECT_EQ(tr::own_bandwidth(Nums{}, 1), std::nullopt);
}

TEST(Smooth, ValuesAtChosenPositions) {
  // Ties in x (1, 3 and 5 twice) keep their input order in the neighbourhoods.
  const DataFrame ten = xy({3, 1, 4, 1, 5, 9, 2, 6, 5, 3}, {2, 7, 1, 8, 2, 8, 1, 8, 2, 8});
  const struct {
    const char* what;
    DataFrame frame;
    std::size_t at;
    double x, y;
  } cases[] = {
      {"zigzag, first", xy({0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}), 0, 0, 0.23954454463713357},
      {"zigzag, middle", xy({0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}), 50, 4 * (50.0 / 99), 0.5693505488523912},
      {"zigzag, last", xy({0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}), 99, 4, 0.2395445446371336},
      {"ten, first", ten, 0, 1, 6.58658849623314},
      {"ten, 37th", ten, 37, 1 + 8 * (37.0 / 99), 3.150172288212064},
      {"ten, last", ten, 99, 9, 8.5135671018096},
  };
  for (const auto& c : cases) {
    const DataFrame out = tr::smooth(c.frame, "x", "y");
    ASSERT_EQ(out.nrows, 100u) << c.what;
    EXPECT_EQ(nums(out, "x")[c.at], c.x) << c.what;
    EXPECT_EQ(nums(out, "y")[c.at], c.y) << c.what;
  }
}

// The fit's points are sorted by x only when they are out of order, and
// that sort is charged: ten rows out of order (one not finite, left out)
// sort nine; the same rows in order are read once more and not sorted. A
// curve and a band charge the same.
TEST(Smooth, SortOfTheRowsByXIsChargedWhenItRuns) {
  using kiv::work::Kind;
  const DataFrame shuffled = xy({3, 1, 4, 1, 5, 9, 2, 6, 5, kNaN}, {2, 7, 1, 8, 2, 8, 1, 8, 2, 8});
  const DataFrame in_order = xy({1, 1, 2, 3, 4, 5, 5, 6, 9, kNaN}, {2, 7, 1, 8, 2, 8, 1, 8, 2, 8});
  for (const bool band : {false, true}) {
    for (const bool sorted : {false, true}) {
      kiv::work::Meter meter;
      const DataFrame& f = sorted ? in_order : shuffled;
      (void)(band ? tr::smooth_band(f, "x", "y", 0.95, &meter) : tr::smooth(f, "x", "y", &meter));
      EXPECT_DOUBLE_EQ(meter.count(Kind::SortSteps), sorted ? 0.0 : kiv::work::sort_steps(9))
          << "band " << band << " sorted " << sorted;
      EXPECT_EQ(meter.count(Kind::RowsRead), 9) << "band " << band << " sorted " << sorted;
    }
  }
  // Skipping the sort changes nothing drawn.
  const DataFrame a = tr::smooth(shuffled, "x", "y");
  const DataFrame b = tr::smooth(xy({1, 1, 2, 3, 4, 5, 5, 6, 9}, {7, 8, 1, 2, 1, 2, 2, 8, 8}), "x", "y");
  EXPECT_EQ(nums(a, "y"), nums(b, "y"));
}

TEST(Smooth, EdgeCases) {
  // Two pairs: unchanged; three: every point takes part.
  const DataFrame two = xy({0, 1}, {0, 1});
  EXPECT_EQ(tr::smooth(two, "x", "y"), two);
  EXPECT_EQ(tr::smooth(xy({0, 1, 2}, {0, 1, 2}), "x", "y").nrows, 100u);
  // Missing or Text columns: unchanged.
  const DataFrame text = DataFrame{}.with_str("x", {"a", "b", "c"}).with_float("y", {1, 2, 3});
  EXPECT_EQ(tr::smooth(text, "x", "y"), text);
  EXPECT_EQ(tr::smooth(two, "x", "nope"), two);

  // All x equal: 100 rows at that x, each the mean of the first k = 3 y in input order.
  const DataFrame same = tr::smooth(xy({5, 5, 5, 5}, {1, 2, 3, 40}), "x", "y");
  expect_nums(nums(same, "x"), Nums(100, 5.0));
  expect_nums(nums(same, "y"), Nums(100, 2.0));

  // A straight line comes back as itself.
  const DataFrame line = tr::smooth(xy({0, 1, 2, 3, 4, 5, 6, 7}, {1, 3, 5, 7, 9, 11, 13, 15}), "x", "y");
  const Nums xs = nums(line, "x");
  Nums want;
  for (double v : xs) want.push_back(2 * v + 1);
  expect_nums(nums(line, "y"), want, "line", 1e-9);

  // Non-finite pairs take no part: the result is that of the finite ones.
  const DataFrame clean = xy({0, 1, 2, 3, 4}, {0, 1, 0, 1, 0});
  const DataFrame dirty = xy({0, 1, kNaN, 2, 3, kInf, 4}, {0, 1, 5, 0, 1, 3, 0});
  EXPECT_EQ(tr::smooth(dirty, "x", "y"), tr::smooth(clean, "x", "y"));
}

TEST(SmoothBand, ValuesAtChosenPositions) {
  const DataFrame ten = xy({3, 1, 4, 1, 5, 9, 2, 6, 5, 3}, {2, 7, 1, 8, 2, 8, 1, 8, 2, 8});
  const DataFrame out = tr::smooth_band(ten, "x", "y", 0.95);
  ASSERT_EQ(out.nrows, 200u);
  // Residual degrees of freedom 6.0465...; the half width is sqrt(sum of
  // squared hat weights) * sigma * t.
  const double t = tr::t_quantile(0.05, 6.046516311962996);
  const struct {
    std::size_t position;
    double fit, spread;
  } cases[] = {{0, 6.58658849623314, 2.100734154530554},
               {37, 3.150172288212064, 1.2868642266812758},
               {99, 8.5135671018096, 3.0159572552623457}};
  const Nums ys = nums(out, "y");
  const Nums center = nums(out, "center");
  for (const auto& c : cases) {
    const std::size_t r = 2 * c.position;
    EXPECT_DOUBLE_EQ(center[r], c.fit);
    EXPECT_DOUBLE_EQ(center[r + 1], c.fit);
    EXPECT_DOUBLE_EQ(ys[r], c.fit - c.spread * t);
    EXPECT_DOUBLE_EQ(ys[r + 1], c.fit + c.spread * t);
    EXPECT_EQ(nums(out, "x")[r], nums(out, "x")[r + 1]);
  }
}

TEST(SmoothBand, EdgeCases) {
  const DataFrame four = xy({0, 1, 2, 3}, {0, 1, 0, 1});
  EXPECT_EQ(tr::smooth_band(four, "x", "y", 0.95), four);
  EXPECT_EQ(tr::smooth_band(xy({0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}), "x", "y", 0.95).nrows, 200u);
  // A straight line: no residual, a band of zero width.
  const DataFrame line = tr::smooth_band(xy({0, 1, 2, 3, 4, 5, 6}, {1, 3, 5, 7, 9, 11, 13}), "x", "y", 0.9);
  expect_nums(nums(line, "y"), nums(line, "center"), "line band", 1e-9);
}

TEST(SmoothBand, ResidualPassGivesTheOldResultBitForBit) {
  // Shapes of x: spread, on a few repeated values, all equal, runs of
  // equal x among spread ones, clustered far apart, huge magnitudes; y
  // spread, on a line, and on a few values.
  for (std::uint64_t c = 0; c < 240; ++c) {
    BandMix mix{0xba5e0000ull + c};
    const std::size_t n = 5 + static_cast<std::size_t>(mix.next() * (c % 4 == 0 ? 400 : 60));
    Nums x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double u = mix.next();
      switch (c % 6) {
        case 0: x[i] = u * 100; break;
        case 1: x[i] = std::floor(u * 4); break;
        case 2: x[i] = 7.5; break;
        case 3: x[i] = i % 5 < 3 ? 2.0 + static_cast<double>(i % 3) : u * 10; break;
        case 4: x[i] = u < 0.5 ? u * 1e-3 : 1e6 + u; break;
        default: x[i] = (u - 0.5) * 1e12; break;
      }
      const double v = mix.next();
      y[i] = c % 5 == 1 ? 3 * x[i] - 2 : c % 5 == 2 ? std::floor(v * 3) : std::sin(x[i]) + v;
    }
    const double level = c % 3 == 0 ? 0.95 : 0.5 + 0.49 * mix.next();
    const DataFrame out = tr::smooth_band(xy(x, y), "x", "y", level);
    const DataFrame want = ref_band(x, y, level);
    for (const char* col : {"x", "y", "center"}) {
      const Nums got = nums(out, col);
      const Nums ref = nums(want, col);
      ASSERT_EQ(got.size(), ref.size()) << "case " << c << " " << col;
      for (std::size_t r = 0; r < got.size(); ++r) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got[r]), std::bit_cast<std::uint64_t>(ref[r]))
            << "case " << c << " " << col << " row " << r << ": " << got[r] << " against " << ref[r];
      }
    }
  }
}

TEST(Density, NumericX) {
  // One value: width 1e-12, positions from v - 3e-12 to v + 3e-12.
  const DataFrame one = tr::density(xy({2}, {}), "x", "y", std::nullopt);
  ASSERT_EQ(one.nrows, 256u);
  EXPECT_EQ(nums(one, "x").front(), 2 - 3e-12);
  EXPECT_EQ(nums(one, "x").back(), 2 + 3e-12);

  // Unit area (up to the tails beyond 3 widths and the trapezoids).
  const DataFrame spread = tr::density(xy({1, 2, 2.5, 3, 7, 8}, {}), "x", "y", std::nullopt);
  EXPECT_NEAR(area(nums(spread, "x"), nums(spread, "y")), 1.0, 0.01);

  // NaN and +inf are left out; -inf as the least value, an empty or an all-NaN column give an empty frame.
  EXPECT_EQ(tr::density(xy({1, kNaN, 2, kInf, 3}, {}), "x", "y", std::nullopt),
            tr::density(xy({1, 2, 3}, {}), "x", "y", std::nullopt));
  EXPECT_EQ(tr::density(xy({1, -kInf, 2}, {}), "x", "y", std::nullopt), DataFrame{});
  EXPECT_EQ(tr::density(xy({}, {}), "x", "y", std::nullopt), DataFrame{});
  EXPECT_EQ(tr::density(xy({kNaN, kNaN}, {}), "x", "y", std::nullopt), DataFrame{});
  // A missing x: unchanged.
  const DataFrame no_x = DataFrame{}.with_float("y", {1, 2});
  EXPECT_EQ(tr::density(no_x, "x", "y", std::nullopt), no_x);
}

TEST(Density, EachPositionSumsEveryValueInOrder) {
  // Two clusters far apart: each value reaches only some positions, yet every
  // density is the full sum over all values.
  const Nums values = {0, 0.1, 0.25, 1000, 1000.5, 0.05, 999.9};
  const DataFrame out = tr::density(xy(values, {}), "x", "y", std::nullopt);
  const double bw = tr::bandwidth(values, 1, std::nullopt);
  const Nums t = nums(out, "x");
  const Nums d = nums(out, "y");
  for (std::size_t i = 0; i < t.size(); ++i) {
    double sum = 0;
    for (double v : values) {
      const double u = (t[i] - v) / bw;
      sum += std::exp(-(u * u) / 2) / 2.5066282746310002;
    }
    ASSERT_EQ(d[i], sum / (static_cast<double>(values.size()) * bw)) << i;
  }
}

TEST(Density, PerCategory) {
  const DataFrame f = DataFrame{}
                          .with_levels("x", {"b", "a", "a", "lone", "b", "a", "b", "a", "b", "a", "b", "a", "c"},
                                       {"c", "a", "b", "lone"})
                          .with_float("y", {kNaN, 1, 2, 5, 1, 3, 2, 4, 3, 1, 4, 2, kNaN});
  // a has 6 values, b 4 (its NaN skipped), lone 1 (no rows), c none.
  for (const auto& [compare, area_a, area_b] : {std::tuple{std::optional<std::string>{}, 6.0, 4.0},
                                                {std::optional<std::string>{"count"}, 6.0, 4.0},
                                                {std::optional<std::string>{"shape"}, 1.0, 1.0}}) {
    DensitySpec s;
    s.compare = compare;
    const DataFrame out = tr::density(f, "x", "y", s);
    ASSERT_EQ(out.nrows, 256u);
    const Strs keys = strs(out, "x");
    // Categories in order of first appearance among rows with a finite y.
    EXPECT_EQ(keys.front(), "a");
    EXPECT_EQ(keys.back(), "b");
    EXPECT_EQ(*out.levels("x"), (Strs{"c", "a", "b", "lone"}));
    const Nums pos = nums(out, "y");
    const Nums width = nums(out, "width");
    const Nums pa(pos.begin(), pos.begin() + 128), wa(width.begin(), width.begin() + 128);
    const Nums pb(pos.begin() + 128, pos.end()), wb(width.begin() + 128, width.end());
    EXPECT_NEAR(area(pa, wa), area_a, 0.02 * area_a);
    EXPECT_NEAR(area(pb, wb), area_b, 0.02 * area_b);
    EXPECT_EQ(pa.front(), 1 - 3 * tr::bandwidth(Nums{1, 2, 3, 4, 1, 2}, 1, s));
  }
  // Without a Numeric y: an empty frame.
  const DataFrame text_only = DataFrame{}.with_str("x", {"a", "a"}).with_str("y", {"1", "2"});
  EXPECT_EQ(tr::density(text_only, "x", "y", std::nullopt), DataFrame{});
  EXPECT_EQ(tr::density(DataFrame{}.with_str("x", {"a"}), "x", "y", std::nullopt), DataFrame{});
}

TEST(Density, OwnBandwidthsPerGroup) {
  const DataFrame f = DataFrame{}
                          .with_str("g", {"p", "p", "p", "q", "q", "r"})
                          .with_float("x", {1, 2, 4, 5, 5, 9})
                          .with_str("c", {"u", "u", "v", "v", "v", "u"})
                          .with_float("y", {1, 3, 2, 7, 9, 4});
  const std::vector<std::string> keys = {"g"};
  // Numeric x: only group p has two different values.
  EXPECT_EQ(tr::density_own_bandwidths(f, keys, "x", "y"), (Nums{*tr::own_bandwidth(Nums{1, 2, 4}, 1)}));
  // Text x: per category of each group: p/u {1, 3}, p/v {2}, q/v {7, 9}, r/u {4}.
  EXPECT_EQ(tr::density_own_bandwidths(f, keys, "c", "y"),
            (Nums{*tr::own_bandwidth(Nums{1, 3}, 1), *tr::own_bandwidth(Nums{7, 9}, 1)}));
  EXPECT_TRUE(tr::density_own_bandwidths(f, keys, "c", "g").empty());
  EXPECT_TRUE(tr::density_own_bandwidths(f, keys, "missing", "y").empty());
}

TEST(Density, DispatchedByApplyOne) {
  using kiv::ir::Transform;
  const DataFrame f = xy({3, 1, 4, 1, 5, 9, 2, 6}, {2, 7, 1, 8, 2, 8, 1, 8});
  auto run = [&](Transform t, const std::optional<kiv::ir::ConfidenceSpec>& confidence = std::nullopt) {
    tr::Params params;
    params.confidence = confidence;
    return tr::apply_one(f, t, "x", "y", params, std::nullopt);
  };
  EXPECT_EQ(run(Transform::Smooth), tr::smooth(f, "x", "y"));
  EXPECT_EQ(run(Transform::Density), tr::density(f, "x", "y", std::nullopt));
  EXPECT_EQ(run(Transform::SmoothBand), tr::smooth_band(f, "x", "y", 0.95));
  EXPECT_EQ(run(Transform::SmoothBand, kiv::ir::ConfidenceSpec{0.5}), tr::smooth_band(f, "x", "y", 0.5));
}

// The window's steps, fit by fit: at each of smooth's 100 positions its
// k = min(n, max(2, ceil(0.75 n))) nearest rows found and then weighed;
// smooth_band's as many, and the k rows of the run of every point of the
// residual pass whose x or run differs from the point's before it; a
// density's value at every position its kernel reaches. The meter counts
// exactly that and changes nothing.
TEST(WindowSteps, EveryFitChargesTheRowsItWeighs) {
  const DataFrame ten = xy({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 3, 2, 5, 4, 6, 8, 7, 9, 8});
  const DataFrame repeats = xy({0, 0, 0, 1, 2, 3}, {1, 2, 3, 2, 1, 2});
  const DataFrame categories = DataFrame{}
                                   .with_str("x", {"a", "a", "b", "a", "b", "a", "lone", "a", "b", "a", "b"})
                                   .with_float("y", {1, 2, 3, 3, 1, 4, 5, 2, 2, 1, 4});
  auto driven = [](const DataFrame& f, kiv::ir::Transform t, kiv::work::Meter* meter) {
    tr::Params params;
    params.meter = meter;
    return tr::apply_one(f, t, "x", "y", params, std::nullopt);
  };
  struct Case {
    const char* what;
    std::function<DataFrame(kiv::work::Meter*)> run;
    double steps;
  };
  const std::vector<Case> cases = {
      {"smooth over 10 rows: k = 8", [&](auto* m) { return tr::smooth(ten, "x", "y", m); }, 100 * 2 * 8},
      {"smooth over 2 rows: no fit", [&](auto* m) { return tr::smooth(xy({0, 1}, {0, 1}), "x", "y", m); }, 0},
      {"smooth_band over 10 rows: a fit at each", [&](auto* m) { return tr::smooth_band(ten, "x", "y", 0.9, m); },
       10 * 8 + 100 * 2 * 8},
      // k = 5; the three points at x = 0 share one fit, then the window
      // moves or x changes at each of the other three.
      {"smooth_band over repeated x", [&](auto* m) { return tr::smooth_band(repeats, "x", "y", 0.9, m); },
       4 * 5 + 100 * 2 * 5},
      {"smooth_band over 4 rows: no fit",
       [&](auto* m) { return tr::smooth_band(xy({0, 1, 2, 3}, {0, 1, 0, 1}), "x", "y", 0.9, m); }, 0},
      {"density of x: two values reaching every position",
       [&](auto* m) { return tr::density(xy({0, 1000}, {}), "x", "y", std::nullopt, m); }, 2 * 256},
      // Positions 3.945 apart from -3 to 1003: a kernel of width 1 reaches
      // 40 px and a step each side, 13 positions around each value.
      {"density of x: a narrow kernel",
       [&](auto* m) { return tr::density(xy({0, 1000}, {}), "x", "y", spec({}, 1), m); }, 2 * 13},
      // a holds 6 values, b 4, lone 1 (no curve).
      {"density per category", [&](auto* m) { return tr::density(categories, "x", "y", std::nullopt, m); },
       (6 + 4) * 128},
      {"smooth through the driver", [&](auto* m) { return driven(ten, kiv::ir::Transform::Smooth, m); },
       100 * 2 * 8},
      {"smooth_band through the driver", [&](auto* m) { return driven(ten, kiv::ir::Transform::SmoothBand, m); },
       10 * 8 + 100 * 2 * 8},
      {"density through the driver", [&](auto* m) { return driven(categories, kiv::ir::Transform::Density, m); },
       (6 + 4) * 128},
  };
  for (const Case& c : cases) {
    kiv::work::Meter meter;
    const DataFrame metered = c.run(&meter);
    using kiv::work::Kind;
    EXPECT_EQ(meter.count(Kind::WindowSteps) + meter.count(Kind::NearestSteps) + meter.count(Kind::KernelSteps),
              c.steps)
        << c.what;
    EXPECT_EQ(metered, c.run(nullptr)) << c.what;
  }
}

// A kernel's width reads its values about six times (two sums, a copy, the
// quartiles' two selections), and finding a group's own width two more (the
// copy of its finite values, the look for one that differs): rows read, on
// top of the kernel's own steps, whatever the result.
TEST(WindowSteps, KernelWidthsChargeTheRowsTheyRead) {
  const DataFrame categories = DataFrame{}
                                   .with_str("x", {"a", "a", "b", "a", "b", "a", "lone", "a", "b", "a", "b"})
                                   .with_float("y", {1, 2, 3, 3, 1, 4, 5, 2, 2, 1, 4});
  const DataFrame split = DataFrame{}
                              .with_str("g", {"p", "p", "p", "q", "q"})
                              .with_float("x", {1, 2, 4, 5, 5})
                              .with_float("y", {3, 1, 2, 6, 6});
  const std::vector<std::string> by_g = {"g"};
  struct Case {
    const char* what;
    std::function<void(kiv::work::Meter*)> run;
    double rows;
  };
  const std::vector<Case> cases = {
      {"width of 4 values", [](auto* m) { tr::bandwidth(Nums{1, 2, 3, 9}, 1, std::nullopt, m); }, 6 * 4},
      {"a stated width still reads them", [](auto* m) { tr::bandwidth(Nums{1, 2, 3, 9}, 1, spec({}, 1), m); }, 6 * 4},
      {"own width over 3 finite of 4", [](auto* m) { tr::own_bandwidth(Nums{1, 2, std::numeric_limits<double>::quiet_NaN(), 4}, 1, m); }, 2 * 4 + 6 * 3},
      {"own width of equal values", [](auto* m) { tr::own_bandwidth(Nums{2, 2, 2}, 1, m); }, 2 * 3},
      {"density of x over 2 values", [](auto* m) { tr::density(xy({0, 1000}, {}), "x", "y", std::nullopt, m); },
       6 * 2},
      // a holds 6 values, b 4; lone has no curve and no width.
      {"density per category", [&](auto* m) { tr::density(categories, "x", "y", std::nullopt, m); }, 6 * (6 + 4)},
      // The 11 rows are grouped by their text x first.
      {"own widths per category",
       [&](auto* m) { tr::density_own_bandwidths(categories, {}, "x", "y", m); },
       11 + 2 * (6 + 4 + 1) + 6 * (6 + 4)},
      {"own widths of pairs, along x and y",
       [](auto* m) { tr::density2d_own_bandwidths(xy({0, 1, 3}, {5, 4, 9}), {}, "x", "y", m); }, 2 * (8 * 3)},
      // Split by g: p's width over 3 values, q's two equal ones; the split
      // reads its 5 rows, and each group is charged its table and the cells
      // it copies (5 rows of 3 columns in all).
      {"own widths split by a key", [&](auto* m) { tr::density_own_bandwidths(split, by_g, "x", "y", m); },
       (2 * 3 + 6 * 3) + 2 * 2 + 5 + 2 * tr::kRowsPerGroup + 5 * 3},
      {"own widths of pairs split by a key",
       [&](auto* m) { tr::density2d_own_bandwidths(split, by_g, "x", "y", m); },
       2 * (2 * 3 + 6 * 3) + 2 * (2 * 2) + 5 + 2 * tr::kRowsPerGroup + 5 * 3},
  };
  for (const Case& c : cases) {
    kiv::work::Meter meter;
    c.run(&meter);
    EXPECT_EQ(meter.count(kiv::work::Kind::RowsRead), c.rows) << c.what;
  }
}

// A fit whose window work would pass the allowance is stopped: the meter
// throws before the curve is made.
TEST(WindowSteps, PastTheAllowanceTheFitStops) {
  Nums x(400), y(400);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i), y[i] = std::sin(static_cast<double>(i));
  kiv::work::Meter meter;
  meter.allowance = 1000 * kiv::work::units_per(kiv::work::Kind::NearestSteps);
  EXPECT_THROW(tr::smooth(xy(x, y), "x", "y", &meter), kiv::work::Exhausted);
  kiv::work::Meter band;
  band.allowance = 1000 * kiv::work::units_per(kiv::work::Kind::WindowSteps);
  EXPECT_THROW(tr::smooth_band(xy(x, y), "x", "y", 0.95, &band), kiv::work::Exhausted);
}

}  // namespace smooth_test
