#include "render/nest.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>

#include "values/num.h"

namespace kiv::render::nest {

namespace {

// The aspect penalty of laying a row of areas (sum s, largest and smallest
// area) along a side: the worse of its most elongated rectangles.
double worst_aspect(double side, double sum, double largest, double smallest) {
  if (sum <= 0.0) return std::numeric_limits<double>::infinity();
  const double side2 = side * side;
  return std::max(side2 * largest / (sum * sum), (sum * sum) / (side2 * smallest));
}

// A size as the packing reads it: negatives and NaN count as nothing.
double size_of(double v) { return v > 0.0 ? v : 0.0; }

}  // namespace

std::vector<Rect> Nest::pack(const Rect& rect, std::span<const double> values) {
  std::vector<Rect> out(values.size(), Rect{.x = rect.x, .y = rect.y, .w = 0.0, .h = 0.0});
  std::vector<std::size_t> items;
  double total = 0.0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (std::isfinite(values[i]) && values[i] > 0.0) {
      items.push_back(i);
      total += values[i];
    }
  }
  if (items.empty() || !(total > 0.0) || !(rect.w > 0.0) || !(rect.h > 0.0)) return out;

  const double per_unit = rect.w * rect.h / total;
  std::vector<double> area(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) area[k] = values[items[k]] * per_unit;

  Rect free = rect;
  std::size_t next = 0;
  while (next < items.size()) {
    // The shorter side; the width when the two are equal or one is NaN.
    const double side = free.h < free.w ? free.h : free.w;
    if (!(side > 0.0)) break;
    const double longer = free.h < free.w ? free.w : free.h;

    std::size_t end = next + 1;
    double sum = area[next];
    double largest = area[next];
    double smallest = area[next];
    while (end < items.size()) {
      const double a = area[end];
      const double grown = worst_aspect(side, sum + a, std::max(largest, a), std::min(smallest, a));
      if (!(grown <= worst_aspect(side, sum, largest, smallest))) break;
      sum += a;
      largest = std::max(largest, a);
      smallest = std::min(smallest, a);
      ++end;
    }

    const double thickness = std::min(sum / side, longer);
    if (free.h <= free.w) {
      // A column at the left edge, stacked from the top.
      double y = free.y;
      for (std::size_t k = next; k < end; ++k) {
        const double h = area[k] / thickness;
        out[items[k]] = {.x = free.x, .y = y, .w = thickness, .h = h};
        y += h;
      }
      free.x += thickness;
      free.w = std::max(free.w - thickness, 0.0);
    } else {
      // A row along the top edge, laid from the left.
      double x = free.x;
      for (std::size_t k = next; k < end; ++k) {
        const double w = area[k] / thickness;
        out[items[k]] = {.x = x, .y = free.y, .w = w, .h = thickness};
        x += w;
      }
      free.y += thickness;
      free.h = std::max(free.h - thickness, 0.0);
    }
    next = end;
  }
  return out;
}

Regions Nest::regions(const Rect& rect, std::span<const double> levels,
                      std::span<const double> values, work::Meter* meter) {
  const std::size_t n = std::min(levels.size(), values.size());
  Regions out;
  if (n == 0) return out;
  // The rows are read for their keys, for their levels' totals and once
  // more to be packed within their levels; then sorted by key.
  work::charge(meter, work::Kind::RowsRead, 3.0 * static_cast<double>(n));
  work::charge(meter, work::Kind::SortSteps, work::sort_steps(n));

  std::vector<std::int64_t> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = num::round_int64(levels[i] * 1'000'000.0);

  // Rows by key, ascending; row order within one key.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

  // Each level's run of `order` and its total.
  std::vector<std::size_t> level_start;
  std::vector<double> totals;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t row = order[k];
    if (k == 0 || keys[row] != keys[order[k - 1]]) {
      level_start.push_back(k);
      totals.push_back(0.0);
    }
    totals.back() += size_of(values[row]);
  }
  level_start.push_back(n);

  out.levels = pack(rect, totals);
  out.rows.assign(n, Rect{});
  std::vector<std::size_t> rows;
  std::vector<double> sizes;
  for (std::size_t l = 0; l < totals.size(); ++l) {
    rows.assign(order.begin() + static_cast<std::ptrdiff_t>(level_start[l]),
                order.begin() + static_cast<std::ptrdiff_t>(level_start[l + 1]));
    work::charge(meter, work::Kind::SortSteps, work::sort_steps(rows.size()));
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
      return size_of(values[a]) > size_of(values[b]);
    });
    sizes.clear();
    for (std::size_t row : rows) sizes.push_back(size_of(values[row]));
    const std::vector<Rect> placed = pack(out.levels[l], sizes);
    for (std::size_t k = 0; k < rows.size(); ++k) out.rows[rows[k]] = placed[k];
  }
  return out;
}

}  // namespace kiv::render::nest
