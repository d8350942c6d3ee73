#pragma once
// Nested packing: rectangles whose areas are proportional to given sizes
// (squarified, in the caller's order), and a two-level packing of rows
// grouped into levels.
#include <span>
#include <vector>

#include "work/meter.h"

namespace kiv::render::nest {

struct Rect {
  double x = 0.0;  // top-left corner, px
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;
  bool operator==(const Rect&) const = default;
};

struct Regions {
  std::vector<Rect> rows;    // one per row taking part, in row order
  std::vector<Rect> levels;  // one per distinct level key, ascending
};

struct Nest {
  // One rectangle per value, in the values' order. Only positive finite
  // values are placed; every other value (and every value when nothing can
  // be placed) gets a zero-size rectangle at the corner of `rect`.
  static std::vector<Rect> pack(const Rect& rect, std::span<const double> values);

  // The first min(|levels|, |values|) rows, keyed by their level × 1,000,000
  // rounded to a whole number: the levels packed by their totals of
  // max(value, 0), then each level's rows, largest first (equal sizes keep row
  // order), packed inside their level's rectangle. The rows' passes and the
  // two sorts are charged to `meter` (when there is one) before they run.
  static Regions regions(const Rect& rect, std::span<const double> levels,
                         std::span<const double> values, work::Meter* meter = nullptr);
};

}  // namespace kiv::render::nest
