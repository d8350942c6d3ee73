/*
 * Turns paired coordinates into a sparse grid. Each axis becomes its sorted distinct finite
 * values, and each finite pair becomes a cell holding two axis positions and a row number. The
 * cells are sorted and thinned to one per point, and both the point lookup and the face search,
 * which is built on it, rely on that order for binary search.
 */
#include "data/lattice.h"

#include <algorithm>
#include <cmath>

namespace kiv::data {

namespace lattice {
namespace {

std::vector<double> distinct_finite(std::span<const double> values) {
  std::vector<double> out;
  out.reserve(values.size());
  for (double v : values) {
    if (std::isfinite(v)) out.push_back(v);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Finds the exact position only because v is one of the values the axis was built from.
std::size_t index_in(const std::vector<double>& axis, double v) {
  return static_cast<std::size_t>(std::lower_bound(axis.begin(), axis.end(), v) - axis.begin());
}

bool before(const Lattice::Cell& a, const Lattice::Cell& b) { return a.j != b.j ? a.j < b.j : a.i < b.i; }

}  // namespace
}  // namespace lattice

std::optional<Lattice> Lattice::of(std::span<const double> xs, std::span<const double> ys) {
  using namespace lattice;
  const std::size_t n = std::min(xs.size(), ys.size());
  xs = xs.first(n);
  ys = ys.first(n);
  Lattice out{.xs = distinct_finite(xs), .ys = distinct_finite(ys), .cells = {}};
  // Each axis is filtered on its own, so a grid can have axes but no cells: xs {1, NaN} with ys
  // {NaN, 2} passes here, yet neither pair is finite.
  if (out.xs.empty() || out.ys.empty()) return std::nullopt;
  for (std::size_t r = 0; r < n; ++r) {
    if (std::isfinite(xs[r]) && std::isfinite(ys[r])) {
      out.cells.push_back(Cell{.i = index_in(out.xs, xs[r]), .j = index_in(out.ys, ys[r]), .row = r});
    }
  }
  // Stable, so that of several rows on one point the last stands last; keep it.
  std::stable_sort(out.cells.begin(), out.cells.end(), before);
  std::vector<Cell> kept;
  kept.reserve(out.cells.size());
  for (std::size_t k = 0; k < out.cells.size(); ++k) {
    // In sorted order, a cell not before its successor shares its point, so rows 0 and 3 on one
    // point leave row 3.
    const bool last_here = k + 1 == out.cells.size() || before(out.cells[k], out.cells[k + 1]);
    if (last_here) kept.push_back(out.cells[k]);
  }
  out.cells = std::move(kept);
  return out;
}

std::optional<std::size_t> Lattice::at(std::size_t i, std::size_t j) const {
  using namespace lattice;
  const Cell probe{.i = i, .j = j, .row = 0};
  auto it = std::lower_bound(cells.begin(), cells.end(), probe, before);
  if (it == cells.end() || it->i != i || it->j != j) return std::nullopt;
  return it->row;
}

std::vector<std::array<std::size_t, 4>> Lattice::faces() const {
  std::vector<std::array<std::size_t, 4>> out;
  for (const Cell& c : cells) {
    if (c.i + 1 >= xs.size() || c.j + 1 >= ys.size()) continue;
    auto right = at(c.i + 1, c.j);
    auto up_right = at(c.i + 1, c.j + 1);
    auto up = at(c.i, c.j + 1);
    if (right && up_right && up) out.push_back({c.row, *right, *up_right, *up});
  }
  return out;
}

}  // namespace kiv::data
