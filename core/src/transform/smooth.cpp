#include "transform/smooth.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "transform/apply.h"
#include "transform/grouping.h"
#include "transform/stack.h"
#include "transform/stats.h"
#include "transform/summary.h"
#include "values/limits.h"

namespace kiv::transform {

namespace local_fits {
namespace {

using data::DataFrame;

// sqrt(2 pi): the Gaussian kernel's normalising constant.
constexpr double kSqrtTwoPi = 2.5066282746310002;

// The finite (x, y) pairs, sorted by x with equal x in input order. The
// rows are read once more to see whether they are in x order already, and
// sorted (and the sort charged to `meter`) only when they are not.
struct FitPoints {
  std::vector<double> x;
  std::vector<double> y;
  std::size_t size() const { return x.size(); }
};

std::optional<FitPoints> fit_points(const DataFrame& frame, std::string_view x, std::string_view y,
                                    work::Meter* meter) {
  const auto* xs = frame.float_col(x);
  const auto* ys = frame.float_col(y);
  if (!xs || !ys) return std::nullopt;
  const std::size_t paired = std::min(xs->size(), ys->size());
  std::vector<std::size_t> order;
  order.reserve(paired);
  // Non-finite pairs have no place on the curve (and would break the sort).
  for (std::size_t i = 0; i < paired; ++i) {
    if (std::isfinite((*xs)[i]) && std::isfinite((*ys)[i])) order.push_back(i);
  }
  const auto by_x = [&](std::size_t a, std::size_t b) { return (*xs)[a] < (*xs)[b]; };
  work::charge(meter, work::Kind::RowsRead, static_cast<double>(order.size()));
  if (!std::is_sorted(order.begin(), order.end(), by_x)) {
    work::charge(meter, work::Kind::SortSteps, work::sort_steps(order.size()));
    std::stable_sort(order.begin(), order.end(), by_x);
  }
  FitPoints out;
  out.x.reserve(order.size());
  out.y.reserve(order.size());
  for (std::size_t i : order) {
    out.x.push_back((*xs)[i]);
    out.y.push_back((*ys)[i]);
  }
  return out;
}

std::size_t span_size(std::size_t n) {
  const auto k = static_cast<std::size_t>(std::ceil(0.75 * static_cast<double>(n)));
  return std::min(n, std::max<std::size_t>(2, k));
}

// Worked out whole and then kept only when above 0, with no branch, so a
// loop of them vectorises: past the reach (u >= 1) the cube is at most 0,
// and the weight 0.
double tricube(double d, double h) {
  const double u = d / h;
  const double t = 1 - u * u * u;
  const double cube = t * t * t;
  return cube > 0 ? cube : 0.0;
}

// The weighted sums of a local linear fit, added one point at a time; every
// fit adds them in the same order, so equal runs give bit-equal fits.
struct LineSums {
  double W = 0, Sx = 0, Sxx = 0, Sy = 0, Sxy = 0;

  void add(double w, double x, double y) {
    W += w;
    Sx += w * x;
    Sxx += w * x * x;
    Sy += w * y;
    Sxy += w * x * y;
  }
  double det() const { return Sxx * W - Sx * Sx; }
  // The weight total a degenerate fit (all weight at one x) divides by.
  double wsum() const { return std::max(W, 1e-12); }
  // The fitted line at x0; the weighted mean when the points leave the slope
  // undetermined.
  double fit_at(double x0) const {
    const double d = det();
    if (std::fabs(d) < 1e-12) return Sy / wsum();
    const double b = (W * Sxy - Sx * Sy) / d;
    return b * x0 + (Sy - Sx * b) / W;
  }
};

// A local linear fit at x0 over the chosen points, summed in the order
// given; the hat weights (one per chosen point, same order) when asked.
double local_fit(const FitPoints& p, std::span<const std::size_t> chosen, double x0, double h,
                 std::vector<double>& weights, std::vector<double>* hat) {
  const double hh = std::max(h, 1e-12);
  weights.clear();
  LineSums sums;
  for (std::size_t j : chosen) {
    const double xj = p.x[j];
    const double w = tricube(std::fabs(xj - x0), hh);
    weights.push_back(w);
    sums.add(w, xj, p.y[j]);
  }
  const double det = sums.det();
  if (hat) hat->clear();
  if (std::fabs(det) < 1e-12) {
    if (hat) {
      for (double w : weights) hat->push_back(w / sums.wsum());
    }
    return sums.fit_at(x0);
  }
  if (hat) {
    for (std::size_t c = 0; c < chosen.size(); ++c) {
      const double xj = p.x[chosen[c]];
      hat->push_back(weights[c] * (sums.Sxx - sums.Sx * (x0 + xj) + sums.W * x0 * xj) / det);
    }
  }
  return sums.fit_at(x0);
}

// The k points nearest x0 in the order a stable sort of their distances
// would give (equal distances in x order), and the k-th distance. The
// points are sorted by x, so the distances grow outward from x0 on each
// side and the order is a merge of the two sides, taking equal distances
// together in index order.
double nearest_points(const std::vector<double>& xs, double x0, std::size_t k, std::vector<std::size_t>& out) {
  out.clear();
  const std::size_t n = xs.size();
  const auto split = static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), x0) - xs.begin());
  std::size_t left = split;  // points [0, left) remain on the left
  std::size_t right = split;  // points [right, n) remain on the right
  auto dist = [&](std::size_t j) { return std::fabs(xs[j] - x0); };
  auto take = [&](std::size_t from, std::size_t to) {
    for (std::size_t j = from; j < to && out.size() < k; ++j) out.push_back(j);
  };
  while (out.size() < k && (left > 0 || right < n)) {
    const double dl = left > 0 ? dist(left - 1) : std::numeric_limits<double>::infinity();
    const double dr = right < n ? dist(right) : std::numeric_limits<double>::infinity();
    const bool from_left = left > 0 && (right >= n || !(dr < dl));
    const bool from_right = right < n && (left == 0 || !(dl < dr));
    if (from_left) {
      std::size_t m = left - 1;
      while (m > 0 && dist(m - 1) == dl) --m;
      take(m, left);
      left = m;
    }
    if (from_right) {
      std::size_t e = right + 1;
      while (e < n && dist(e) == dr) ++e;
      take(right, e);
      right = e;
    }
    if (!from_left && !from_right) break;  // NaN distances
  }
  return out.empty() ? 0.0 : dist(out.back());
}

// What the residual pass gathers: the squared residuals, the trace of the
// hat matrix and the sum of its squared entries.
struct ResidualSums {
  double rss = 0;
  double trace = 0;
  double squares = 0;
};

// The run of k consecutive points each point's residual is fitted over: it
// starts where the previous point's did and moves right while a point
// remains beyond its right end that is nearer than the one at its left end.
// A point at the same x as the one before it, with the same run, has the
// same fit and hat weights, so only the others are fitted (`fits` of them).
struct ResidualRuns {
  std::vector<std::size_t> start;  // per point
  std::vector<char> fitted;        // per point: whether its own fit is made
  std::size_t fits = 0;
};

ResidualRuns residual_runs(const FitPoints& p, std::size_t k) {
  const std::size_t n = p.size();
  const double* xs = p.x.data();
  ResidualRuns out;
  out.start.resize(n);
  out.fitted.resize(n);
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double xi = xs[i];
    while (start + k < n && std::fabs(xi - xs[start]) > std::fabs(xs[start + k] - xi)) ++start;
    out.start[i] = start;
    out.fitted[i] = i == 0 || start != out.start[i - 1] ||
                    std::bit_cast<std::uint64_t>(xs[i - 1]) != std::bit_cast<std::uint64_t>(xi);
    out.fits += out.fitted[i] ? 1 : 0;
  }
  return out;
}

// The local fit at every point over its run, with the same sums in the same
// order as `local_fit` over that run, so the result is the same to the last
// bit. The pass is O(n k), so it is kept to tight loops over the runs, read
// in place: a fit's weights and then its hat weights are loops of their own,
// with no branch, that vectorise; its sums must be added in order, so each
// is a chain of additions to wait on, and the loop that adds them adds the
// squared hat weights of the fit before it alongside, one more chain in the
// same wait. A point that shares the fit of the one before it reuses it.
__attribute__((target_clones("avx2", "default"))) ResidualSums residual_sums(const FitPoints& p, std::size_t k,
                                                                             const ResidualRuns& runs) {
  const std::size_t n = p.size();
  const double* xs = p.x.data();
  const double* ys = p.y.data();
  // Per point: the fit it takes, the squared hat weights of that fit and its
  // own hat weight (0 outside its run), added up in point order at the end.
  std::vector<double> fit(n), squares(n), own_hat(n);
  std::vector<double> w(k), hat(k);
  // The fitted point whose hat weights are in `hat`, their squares not yet
  // added.
  std::optional<std::size_t> pending;
  const auto settle = [&](double sq) {
    for (std::size_t j = *pending; j < n && (j == *pending || !runs.fitted[j]); ++j) squares[j] = sq;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (!runs.fitted[i]) continue;
    const double xi = xs[i];
    const std::size_t start = runs.start[i];
    const double* rx = xs + start;
    const double* ry = ys + start;
    const double h = std::max(std::fabs(xi - rx[0]), std::fabs(rx[k - 1] - xi));
    const double hh = std::max(h, 1e-12);
    for (std::size_t c = 0; c < k; ++c) w[c] = tricube(std::fabs(rx[c] - xi), hh);
    LineSums sums;
    double sq = 0;
    if (pending) {
      for (std::size_t c = 0; c < k; ++c) {
        sums.add(w[c], rx[c], ry[c]);
        sq += hat[c] * hat[c];
      }
      settle(sq);
    } else {
      for (std::size_t c = 0; c < k; ++c) sums.add(w[c], rx[c], ry[c]);
    }
    const double det = sums.det();
    if (std::fabs(det) < 1e-12) {
      const double wsum = sums.wsum();
      for (std::size_t c = 0; c < k; ++c) hat[c] = w[c] / wsum;
    } else {
      const double Sxx = sums.Sxx;
      const double Sx = sums.Sx;
      const double wx = sums.W * xi;
      for (std::size_t c = 0; c < k; ++c) hat[c] = w[c] * (Sxx - Sx * (xi + rx[c]) + wx * rx[c]) / det;
    }
    const double value = sums.fit_at(xi);
    for (std::size_t j = i; j < n && (j == i || !runs.fitted[j]); ++j) {
      fit[j] = value;
      own_hat[j] = j >= start && j < start + k ? hat[j - start] : 0.0;
    }
    pending = i;
  }
  if (pending) {
    double sq = 0;
    for (std::size_t c = 0; c < k; ++c) sq += hat[c] * hat[c];
    settle(sq);
  }
  ResidualSums out;
  for (std::size_t i = 0; i < n; ++i) {
    const double r = ys[i] - fit[i];
    out.rss += r * r;
    out.trace += own_hat[i];
    out.squares += squares[i];
  }
  return out;
}

std::vector<double> even_positions(double lo, double hi, std::size_t count) {
  std::vector<double> out(count);
  const double last = static_cast<double>(count - 1);
  for (std::size_t g = 0; g < count; ++g) out[g] = lo + (hi - lo) * (static_cast<double>(g) / last);
  return out;
}

// How many positions a smoothed curve and its band are fitted at.
constexpr std::size_t kPositions = 100;

// The window's steps at each of the 100 positions: its k nearest rows are
// found, then weighed.
double position_steps(std::size_t k) { return static_cast<double>(kPositions * 2 * k); }

// Sum over the values of exp(-u^2 / 2) / sqrt(2 pi), u = (t - v) / bw, at
// each position t, the terms added in value order. A term more than 40
// widths out is exactly 0 in floating point, so each value visits only the
// positions within that reach; the sums are bit for bit the full ones. The
// positions each value visits are charged to `meter` before it visits them.
std::vector<double> kernel_sums(std::span<const double> values, double bw, const std::vector<double>& positions,
                                work::Meter* meter) {
  const std::size_t count = positions.size();
  std::vector<double> acc(count, 0.0);
  const double lo = positions.front();
  const double step = (positions.back() - lo) / static_cast<double>(count - 1);
  const bool windowed = std::isfinite(step) && step > 0 && std::isfinite(bw);
  const double reach = 40 * bw;
  const double last = static_cast<double>(count - 1);
  work::Tally tally{meter, work::Kind::KernelSteps};
  for (double v : values) {
    std::size_t i0 = 0;
    std::size_t i1 = count - 1;
    if (windowed) {
      const double a = std::floor((v - reach - lo) / step) - 1;
      const double b = std::ceil((v + reach - lo) / step) + 1;
      if (!(b >= 0) || !(a <= last)) {
        if (std::isfinite(a) && std::isfinite(b)) continue;  // wholly outside: every term is 0
      } else {
        i0 = a > 0 ? static_cast<std::size_t>(a) : 0;
        i1 = b < last ? static_cast<std::size_t>(b) : count - 1;
      }
    }
    tally.add(static_cast<double>(i1 - i0 + 1));
    for (std::size_t i = i0; i <= i1; ++i) {
      const double u = (positions[i] - v) / bw;
      acc[i] += std::exp(-(u * u) / 2) / kSqrtTwoPi;
    }
  }
  tally.flush();
  return acc;
}

constexpr std::size_t kCategoryPositions = 128;
constexpr std::size_t kDensityPositions = 256;

DataFrame category_density(const DataFrame& frame, std::string_view x, std::string_view y,
                           const std::optional<ir::DensitySpec>& spec, work::Meter* meter) {
  const auto* cats = frame.str_col(x);
  const auto* ys = frame.float_col(y);
  if (!ys) return DataFrame{};
  const std::size_t paired = std::min(cats->size(), ys->size());
  // Categories in order of first appearance among the rows with a finite y.
  std::vector<std::string_view> order;
  std::vector<std::vector<double>> per_category;
  std::unordered_map<std::string_view, std::size_t> index_of;
  for (std::size_t r = 0; r < paired; ++r) {
    const double v = (*ys)[r];
    if (!std::isfinite(v)) continue;
    auto [it, fresh] = index_of.emplace((*cats)[r], order.size());
    if (fresh) {
      order.push_back((*cats)[r]);
      per_category.emplace_back();
    }
    per_category[it->second].push_back(v);
  }
  const bool by_count = !(spec && spec->compare) || *spec->compare == "count";
  std::vector<double> positions_out, widths_out;
  std::vector<std::string> keys;
  for (std::size_t g = 0; g < order.size(); ++g) {
    const std::vector<double>& values = per_category[g];
    if (values.size() < 2) continue;
    const double bw = bandwidth(values, 1, spec, meter);
    const auto [vmin, vmax] = extremes(values);
    const std::vector<double> positions = even_positions(vmin - 3 * bw, vmax + 3 * bw, kCategoryPositions);
    const std::vector<double> sums = kernel_sums(values, bw, positions, meter);
    const double n = static_cast<double>(values.size());
    for (std::size_t i = 0; i < kCategoryPositions; ++i) {
      double d = sums[i] / (n * bw);
      if (by_count) d = d * n;
      positions_out.push_back(positions[i]);
      widths_out.push_back(d);
    }
    keys.insert(keys.end(), kCategoryPositions, std::string(order[g]));
  }
  DataFrame out = DataFrame{}.with_float(std::string(y), std::move(positions_out)).with_float("width", std::move(widths_out));
  return keyed(std::move(out), std::string(x), std::move(keys), frame);
}

DataFrame numeric_density(const DataFrame& frame, std::string_view x, std::string_view y,
                          const std::optional<ir::DensitySpec>& spec, work::Meter* meter) {
  const auto& xs = *frame.float_col(x);
  if (!std::isfinite(extremes(xs).first)) return DataFrame{};
  // Values that are not finite have no place under the curve.
  std::vector<double> values;
  values.reserve(xs.size());
  for (double v : xs) {
    if (std::isfinite(v)) values.push_back(v);
  }
  if (values.empty()) return DataFrame{};
  const double bw = bandwidth(values, 1, spec, meter);
  const auto [vmin, vmax] = extremes(values);
  std::vector<double> positions = even_positions(vmin - 3 * bw, vmax + 3 * bw, kDensityPositions);
  std::vector<double> sums = kernel_sums(values, bw, positions, meter);
  const double n = static_cast<double>(values.size());
  for (double& d : sums) d = d / (n * bw);
  return DataFrame{}.with_float(std::string(x), std::move(positions)).with_float(std::string(y), std::move(sums));
}

}  // namespace
}  // namespace local_fits

data::DataFrame smooth(const data::DataFrame& frame, std::string_view x, std::string_view y, work::Meter* meter) {
  using namespace local_fits;
  const auto points = fit_points(frame, x, y, meter);
  if (!points || points->size() < 3) return frame;
  const FitPoints& p = *points;
  const std::size_t k = span_size(p.size());
  std::vector<double> xs = even_positions(p.x.front(), p.x.back(), kPositions);
  std::vector<double> fits(kPositions);
  std::vector<std::size_t> chosen;
  chosen.reserve(k);
  std::vector<double> weights;
  weights.reserve(k);
  work::charge(meter, work::Kind::NearestSteps, position_steps(k));
  for (std::size_t g = 0; g < kPositions; ++g) {
    const double h = nearest_points(p.x, xs[g], k, chosen);
    fits[g] = local_fit(p, chosen, xs[g], h, weights, nullptr);
  }
  return DataFrame{}.with_float(std::string(x), std::move(xs)).with_float(std::string(y), std::move(fits));
}

data::DataFrame smooth_band(const data::DataFrame& frame, std::string_view x, std::string_view y, double level,
                            work::Meter* meter) {
  using namespace local_fits;
  const auto points = fit_points(frame, x, y, meter);
  if (!points || points->size() < 5) return frame;
  // Past the ceiling (the checker refuses it; only lenient mode gets here)
  // no band is fitted.
  if (points->size() > limits::kSmoothBandRowCeiling) return DataFrame{};
  const FitPoints& p = *points;
  const std::size_t n = p.size();
  const std::size_t k = span_size(n);
  std::vector<std::size_t> chosen;
  chosen.reserve(k);
  std::vector<double> weights, hat;
  weights.reserve(k);
  hat.reserve(k);

  // Residuals of a fit at every point over a window that slides right,
  // whose fits weigh the k rows of their runs in place; then the positions.
  const ResidualRuns runs = residual_runs(p, k);
  work::charge(meter, work::Kind::WindowSteps, static_cast<double>(runs.fits * k));
  work::charge(meter, work::Kind::NearestSteps, position_steps(k));
  const ResidualSums sums = residual_sums(p, k, runs);
  const double rss = sums.rss, trace = sums.trace, q = sums.squares;
  const double nu = static_cast<double>(n) - 2 * trace + q;
  const double t = t_quantile(1 - level, std::max(nu, 1.0));
  const double sigma = nu > 0 ? std::sqrt(rss / nu) : 0.0;

  const std::vector<double> grid = even_positions(p.x.front(), p.x.back(), kPositions);
  std::vector<double> out_x, out_y, center;
  out_x.reserve(2 * kPositions);
  out_y.reserve(2 * kPositions);
  center.reserve(2 * kPositions);
  for (double x0 : grid) {
    const double h = nearest_points(p.x, x0, k, chosen);
    const double f = local_fit(p, chosen, x0, h, weights, &hat);
    double squares = 0;
    for (double l : hat) squares += l * l;
    const double half = std::sqrt(squares) * sigma * t;
    out_x.insert(out_x.end(), 2, x0);
    out_y.push_back(f - half);
    out_y.push_back(f + half);
    center.insert(center.end(), 2, f);
  }
  return DataFrame{}
      .with_float(std::string(x), std::move(out_x))
      .with_float(std::string(y), std::move(out_y))
      .with_float(kCenter, std::move(center));
}

data::DataFrame density(const data::DataFrame& frame, std::string_view x, std::string_view y,
                        const std::optional<ir::DensitySpec>& spec, work::Meter* meter) {
  const data::Column* col = frame.column(x);
  if (!col) return frame;
  if (col->text()) return local_fits::category_density(frame, x, y, spec, meter);
  return local_fits::numeric_density(frame, x, y, spec, meter);
}

double bandwidth(std::span<const double> values, int dimension, const std::optional<ir::DensitySpec>& spec,
                 work::Meter* meter) {
  if (values.empty()) return 1.0;
  const double n = static_cast<double>(values.size());
  // Two sums, a copy, and the quartiles' two selections: about six passes.
  work::charge(meter, work::Kind::RowsRead, 6 * n);
  double sum = 0;
  for (double v : values) sum += v;
  const double mean = sum / n;
  double ss = 0;
  for (double v : values) ss += (v - mean) * (v - mean);
  const double sd = std::sqrt(ss / n);
  // The quartiles are plain order statistics, no interpolation.
  std::vector<double> sorted(values.begin(), values.end());
  const std::size_t i1 = values.size() / 4;
  const std::size_t i3 = 3 * values.size() / 4;
  auto less = [](double a, double b) { return a < b || (std::isnan(b) && !std::isnan(a)); };
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(i3), sorted.end(), less);
  const double q3 = sorted[i3];
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(i1),
                   sorted.begin() + static_cast<std::ptrdiff_t>(i3), less);
  const double q1 = sorted[i1];
  const double spread = q1 < q3 ? (q3 - q1) / 1.34 : std::numeric_limits<double>::infinity();
  double least = std::min(sd, spread);
  if (std::isnan(least)) least = sd;
  double bw = 0.9 * least * std::pow(n, -1.0 / (dimension + 4));
  bw = std::max(bw, 1e-12);
  if (spec) {
    if (dimension == 1 && spec->bandwidth) return std::max(*spec->bandwidth, 1e-12);
    if (spec->adjust) bw = std::max(bw * *spec->adjust, 1e-12);
  }
  return bw;
}

std::optional<double> own_bandwidth(std::span<const double> values, int dimension, work::Meter* meter) {
  // The copy of the finite values and the look for one that differs.
  work::charge(meter, work::Kind::RowsRead, 2 * static_cast<double>(values.size()));
  std::vector<double> finite;
  finite.reserve(values.size());
  for (double v : values) {
    if (std::isfinite(v)) finite.push_back(v);
  }
  if (finite.size() < 2) return std::nullopt;
  if (std::all_of(finite.begin(), finite.end(), [&](double v) { return v == finite.front(); })) return std::nullopt;
  return bandwidth(finite, dimension, std::nullopt, meter);
}

std::vector<double> density_own_bandwidths(const data::DataFrame& frame, std::span<const std::string> keys,
                                           std::string_view x, std::string_view y, work::Meter* meter) {
  using namespace local_fits;
  std::vector<double> out;
  by_groups(frame, keys, [&](const DataFrame& group) {
    if (const auto* cats = group.str_col(x)) {
      const auto* ys = group.float_col(y);
      if (!ys) return DataFrame{};
      const std::size_t paired = std::min(cats->size(), ys->size());
      const RowGroups groups = group_texts(*cats, paired, meter);
      std::vector<double> values;
      for (std::size_t g = 0; g < groups.size(); ++g) {
        values.clear();
        for (std::size_t r : groups.rows_of(g)) values.push_back((*ys)[r]);
        if (auto bw = own_bandwidth(values, 1, meter)) out.push_back(*bw);
      }
    } else if (const auto* xs = group.float_col(x)) {
      if (auto bw = own_bandwidth(*xs, 1, meter)) out.push_back(*bw);
    }
    return DataFrame{};
  }, meter);
  return out;
}

}  // namespace kiv::transform
