#include "render/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kiv::render::layout {

namespace {

// The step of evenly spaced values (every gap within |d| × 1e-9 of the
// first), or none.
std::optional<double> thin_even_step(std::span<const double> values) {
  if (values.size() < 2) return std::nullopt;
  const double d = values[1] - values[0];
  for (std::size_t i = 1; i + 1 < values.size(); ++i)
    if (!(std::fabs((values[i + 1] - values[i]) - d) <= std::fabs(d) * 1e-9)) return std::nullopt;
  if (std::isnan(d)) return std::nullopt;
  return d;
}

// How round a value is: the largest power of ten it is a multiple of (+∞
// for 0, 0 when no power down to 1e-12 divides it).
double thin_roundness(double v) {
  if (v == 0.0) return std::numeric_limits<double>::infinity();
  if (!std::isfinite(v)) return 0.0;
  double c = std::pow(10.0, std::floor(std::log10(std::fabs(v))));
  // From 10^308 down to 10^-12 is at most 321 divisions.
  for (int i = 0; i < 400 && c >= 1e-12; ++i, c /= 10.0)
    if (std::fabs(v / c - std::round(v / c)) < 1e-6) return c;
  return 0.0;
}

}  // namespace

bool names_clear(std::span<const double> positions, std::span<const double> widths, std::size_t stride, double gap,
                 double angle) {
  const std::size_t k = std::max<std::size_t>(stride, 1);
  const std::size_t n = std::min(positions.size(), widths.size());
  const double theta = std::fabs(angle) * std::numbers::pi / 180.0;
  for (std::size_t t = 0; t + k < n; t += k) {
    const std::size_t u = t + k;
    const double d = std::fabs(positions[u] - positions[t]);
    if (angle == 0.0) {
      if (!(d >= (widths[t] + widths[u]) / 2.0)) return false;
    } else if (!(d * std::sin(theta) >= gap) && !(d * std::cos(theta) >= std::fmax(widths[t], widths[u]))) {
      return false;
    }
  }
  return true;
}

std::vector<std::size_t> number_strides(std::span<const double> values, bool round) {
  const std::size_t n = values.size() < 2 ? 1 : values.size();
  std::vector<std::size_t> out;
  const auto step = thin_even_step(values);
  if (step && *step > 0.0 && round) {
    const double d = *step;
    const double u = std::pow(10.0, std::floor(std::log10(d)));
    const double r = d / u;
    if (std::fabs(r - 1.0) <= 1e-9 || std::fabs(r - 2.0) <= 1e-9 || std::fabs(r - 5.0) <= 1e-9) {
      out.push_back(1);
      for (double m : {1.0, 2.0, 5.0})
        for (int j = 0; j <= 11; ++j) {
          const double target = u * m * std::pow(10.0, j);
          if (!(target > d)) continue;
          const double k = target / d;
          const double whole = std::round(k);
          if (std::fabs(k - whole) <= 1e-9 && whole < static_cast<double>(n))
            out.push_back(static_cast<std::size_t>(whole));  // 1 < whole < n: in range
        }
      std::sort(out.begin(), out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
      return out;
    }
  }
  out.reserve(n);
  for (std::size_t k = 1; k <= n; ++k) out.push_back(k);
  return out;
}

std::size_t numbers_from(std::span<const double> values, std::size_t stride, bool round) {
  const auto step = thin_even_step(values);
  if (!round || !step || !(*step > 0.0)) return 0;
  const double d = *step;
  const std::size_t k = std::max<std::size_t>(stride, 1);
  if (k < values.size()) {
    const double spacing = static_cast<double>(k) * d;
    for (std::size_t r = 0; r < k; ++r) {
      const double q = values[r] / spacing;
      if (std::fabs(q - std::round(q)) <= 1e-6) return r;
    }
    return 0;
  }
  std::size_t best = 0;
  double best_unit = thin_roundness(values[0]);
  for (std::size_t i = 1; i < values.size(); ++i) {
    const double unit = thin_roundness(values[i]);
    if (unit > best_unit) {
      best = i;
      best_unit = unit;
    }
  }
  return best;
}

bool numbers_clear(std::span<const double> positions, std::span<const double> widths, bool inside,
                   std::size_t stride, double low, double high, std::size_t first) {
  const std::size_t k = std::max<std::size_t>(stride, 1);
  const std::size_t n = std::min(positions.size(), widths.size());
  auto right_end = [&](std::size_t t) {
    const double p = positions[t];
    const double w = widths[t];
    if (inside && p - w / 2.0 < low) return p + w;
    if (inside && p + w / 2.0 > high) return p;
    return p + w / 2.0;
  };
  auto left_end = [&](std::size_t u) {
    const double p = positions[u];
    const double w = widths[u];
    if (inside && p - w / 2.0 < low) return p;
    if (inside && p + w / 2.0 > high) return p - w;
    return p - w / 2.0;
  };
  for (std::size_t t = first; t < n && k < n - t; t += k)
    if (!(left_end(t + k) >= right_end(t))) return false;
  return true;
}

std::size_t numbers_stride(std::span<const double> values, std::span<const double> positions,
                           std::span<const double> widths, double low, double high, bool inside, bool round) {
  for (std::size_t k : number_strides(values, round)) {
    const std::size_t first = numbers_from(values, k, round);
    if (numbers_clear(positions, widths, inside, k, low, high, first)) return k;
  }
  return std::max<std::size_t>(positions.size(), 1);
}

}  // namespace kiv::render::layout
