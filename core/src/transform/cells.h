#pragma once
// Two-dimensional cells: rectangular and hexagonal bins with their row
// counts, bins over one numeric and one categorical axis, and the aggregate
// of a measure over two cell axes (numeric bins or categories). All pure;
// none fails: a frame without columns, a missing column or one of the wrong
// kind gives an empty frame (no columns, no rows).
//
// Cell columns: a rectangle's x extent is "cell_start" and "cell_end", its y
// extent "cell_lower" and "cell_upper"; a hexagon's centre is "cell_x" and
// "cell_y", half its width "cell_dx" and the reach of its top corner
// "cell_dy". Counts and aggregates are Numeric; the x and y columns keep the
// caller's names (a category column keeps the source's declared levels).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "data/frame.h"
#include "ir/params.h"
#include "transform/bins.h"
#include "transform/stats.h"
#include "work/meter.h"

namespace kiv::transform {

// The measures a cell carries: rows, share of all rows, or estimated density.
inline constexpr char kCellCount[] = "count";
inline constexpr char kCellProportion[] = "proportion";
inline constexpr char kCellDensity[] = "density";

// The cell columns of one axis: a rectangle's extent between a start and an
// end column, a hexagon's around a centre with a half-width.
struct CellColumns {
  const char* start;
  const char* end;
  const char* centre;
  const char* half;
};
inline constexpr CellColumns kCellColumnsX{.start = "cell_start", .end = "cell_end", .centre = "cell_x",
                                           .half = "cell_dx"};
inline constexpr CellColumns kCellColumnsY{.start = "cell_lower", .end = "cell_upper", .centre = "cell_y",
                                           .half = "cell_dy"};

// Whether an nx by ny grid stays within kMaxGridCells (0 cells fit).
bool grid_fits(std::size_t nx, std::size_t ny);

// The midpoint of two edges, halving each first where their sum could
// overflow.
double midpoint(double a, double b);

// The lower edge of bin i, computed from i directly.
double bin_edge(const AxisBins& bins, std::size_t i);

// One axis of an aggregation grid: numeric bins over a column's values, or
// the categories of a Text column.
struct CellAxis {
  struct Bins {
    double origin = 0;
    double width = 1;
    std::size_t count = 1;
    std::span<const double> values;
  };
  struct Categories {
    const data::Texts* values = nullptr;
    std::vector<std::string> categories;  // categories_across over the one frame
  };
  std::variant<Bins, Categories> axis;

  std::size_t cells() const;

  // Categories for a Text column, bins (the shared ones unchanged, else by
  // the axis rule) for a Numeric one; none for a frame without columns, a
  // missing column or a numeric axis without bins.
  static std::optional<CellAxis> of(const data::DataFrame& frame, std::string_view name,
                                    const std::optional<ir::BinSpec>& spec, const std::optional<AxisBins>& shared);
};

// A hexagonal cell's key: twice its centre's scaled coordinates (kx, ky),
// even on the integer lattice and odd on the half-integer one.
struct HexKey {
  std::int64_t kx = 0;
  std::int64_t ky = 0;
  bool operator==(const HexKey&) const = default;
};

// The geometry of a hexagonal grid: one scaled unit along each axis in data
// units and the data point at scaled (0, 0).
struct HexMesh {
  double unit_x = 1;
  double unit_y = 1;
  double origin_x = 0;
  double origin_y = 0;

  // Columns follow the x bin count, rows are spaced so that the hexagons
  // are regular in scaled units.
  static HexMesh of(const AxisBins& x, const AxisBins& y);
  // The cell of a point: the nearer of the nearest integer and half-integer
  // lattice centres, a tie going to the integer one.
  HexKey key_of(double x, double y) const;
  // Keys sorted by ky, then kx: rows from the bottom up, each left to right.
  static std::vector<HexKey> ordered(std::vector<HexKey> keys);
  // One row per key in the given order: the centre under the x and y names
  // and in "cell_x" and "cell_y", with "cell_dx" and "cell_dy".
  static data::DataFrame frame(const HexMesh& mesh, std::string_view x, std::string_view y,
                               std::span<const HexKey> keys);
};

// The grids below are charged to the meter (when given) as grid cells, every
// cell of the grid whether rows fall in it or not, before the grid is made.

// Whether a bin spec cuts hexagons: its tiling is exactly "hex".
bool is_hex_tiling(const std::optional<ir::BinSpec>& spec);

// Count cells of two positions: rectangles (y bins outer, x bins inner, only
// cells with rows) or, with tiling "hex", hexagons; one Text position goes
// to bin2d_mixed. Bins of an axis come from the cut when it has them.
data::DataFrame bin2d(const data::DataFrame& frame, std::string_view x, std::string_view y,
                      const std::optional<ir::BinSpec>& spec, const BinCut& cut, work::Meter* meter = nullptr);

// Counts over categories (first met among counted rows) by bins of the
// numeric column, categories outer.
data::DataFrame bin2d_mixed(const data::DataFrame& frame, std::string_view categorical, std::string_view numeric,
                            const std::optional<ir::BinSpec>& spec, bool numeric_is_x,
                            const std::optional<AxisBins>& shared, work::Meter* meter = nullptr);

// Hexagonal count cells over the finite pairs, in key order. The hexagons
// of the pairs' box are counted in a dense grid when it is small enough,
// and that grid is what is charged.
data::DataFrame bin2d_hex(std::string_view x, std::string_view y, std::span<const double> xs,
                          std::span<const double> ys, const AxisBins& xbins, const AxisBins& ybins,
                          work::Meter* meter = nullptr);

// The aggregate of a Numeric measure per cell of two cell axes, y cells
// outer; with tiling "hex" and two numeric axes, per hexagon.
data::DataFrame bin2d_agg(const data::DataFrame& frame, std::string_view x, std::string_view y, double p,
                          std::string_view measure, const AggFn& agg, const std::optional<ir::BinSpec>& spec,
                          const BinCut& cut, work::Meter* meter = nullptr);

// The aggregate of the measure per hexagon over rows whose measure, x and y
// are all finite, in key order. The sorts into hexagons and within them are
// charged to `meter`.
data::DataFrame bin2d_hex_agg(std::string_view x, std::string_view y, std::string_view measure, double p,
                              std::span<const double> xs, std::span<const double> ys, std::span<const double> ms,
                              const AxisBins& xbins, const AxisBins& ybins, const AggFn& agg,
                              work::Meter* meter = nullptr);

}  // namespace kiv::transform
