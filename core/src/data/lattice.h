#pragma once
// A regular grid found in paired x and y values: what the surface mark draws
// as faces.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace kiv::data {

struct Lattice {
  // Grid point (i, j) and the row that stands there.
  struct Cell {
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t row = 0;
    bool operator==(const Cell&) const = default;
  };

  std::vector<double> xs;  // sorted distinct finite x values, at least one
  std::vector<double> ys;  // the same for y
  // The occupied grid points only, ordered by j, then i (the order of the
  // dense index i + |xs| * j). Scattered data has far more grid points than
  // rows, so the grid is never held densely.
  std::vector<Cell> cells;

  // The grid found in the first min(|xs|, |ys|) pairs; absent when either axis
  // has no finite value. When several rows sit on one point the last wins.
  static std::optional<Lattice> of(std::span<const double> xs, std::span<const double> ys);

  // The row at grid point (i, j), if any.
  std::optional<std::size_t> at(std::size_t i, std::size_t j) const;

  // Every grid square whose four corners hold rows, as the row indices of
  // (i, j), (i+1, j), (i+1, j+1), (i, j+1); squares ordered by j, then i.
  std::vector<std::array<std::size_t, 4>> faces() const;

  bool operator==(const Lattice&) const = default;
};

}  // namespace kiv::data
