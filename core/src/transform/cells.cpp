/*
 * Sorts the rows of a table into two-dimensional cells and writes one output row per occupied
 * cell, holding either a row count or an aggregate of a measure. Each axis is cut into bins, with
 * the shared cut taking precedence, or into categories when it is Text; rows are then placed, and
 * the occupied cells are written in a fixed order. Two numeric axes can use hexagons instead:
 * HexMesh derives a lattice from the two sets of bins, key_of places the points on it and
 * HexMesh::frame turns the keys back into centres. Rows with a non-finite coordinate or measure
 * are skipped, and grid sizes are checked before counters are allocated.
 */
#include "transform/cells.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "transform/stack.h"
#include "values/limits.h"
#include "values/num.h"

namespace kiv::transform {

namespace cells {
namespace {

using data::DataFrame;

constexpr double kSqrt3 = 1.7320508075688772;

// The parts are made unsigned first so that negative keys wrap instead of overflowing. The two are
// mixed differently, so that swapping kx and ky does not by itself give the same hash.
struct HexKeyHash {
  std::size_t operator()(const HexKey& k) const noexcept {
    const auto a = static_cast<std::uint64_t>(k.kx);
    const auto b = static_cast<std::uint64_t>(k.ky);
    return static_cast<std::size_t>(a * 0x9E3779B97F4A7C15ULL ^ (b + 0x632BE59BD9B4E019ULL + (a << 6)));
  }
};

// Row by row: ky decides first, then kx. HexTally's dense array is laid out in the same order, so
// changing one without the other would make the output order depend on which store was used.
bool hex_key_less(const HexKey& a, const HexKey& b) { return a.ky != b.ky ? a.ky < b.ky : a.kx < b.kx; }

// A shared cut wins even when a spec is given, which keeps separate tables on the same cells. No
// BinScale is passed, so bins computed here are in plain data units.
std::optional<AxisBins> axis_bins_of(const std::vector<double>& values, const std::optional<ir::BinSpec>& spec,
                                     const std::optional<AxisBins>& shared) {
  if (shared) return shared;
  return bins_for(values, spec);
}

// The columns of one numeric cell axis: the midpoint under the axis name
// and the two edges under their cell names.
struct EdgeColumns {
  std::vector<double> mid;
  std::vector<double> low;
  std::vector<double> high;
  // Both edges come from bin_edge, so the high edge of one cell and the low edge of the next are
  // the same computed number and leave no gap. With origin 10 and width 5, bin 2 gives low 20,
  // high 25 and midpoint 22.5.
  void add(const AxisBins& bins, std::size_t i) {
    const double a = bin_edge(bins, i);
    const double b = bin_edge(bins, i + 1);
    mid.push_back(midpoint(a, b));
    low.push_back(a);
    high.push_back(b);
  }
  // Moves the three vectors out, hence the rvalue qualifier: call it once, after the last add.
  DataFrame write(DataFrame frame, std::string_view name, const char* low_name, const char* high_name) && {
    return std::move(frame)
        .with_float(std::string(name), std::move(mid))
        .with_float(low_name, std::move(low))
        .with_float(high_name, std::move(high));
  }
};

// The finite pairs' extremes along both axes; none without a finite pair.
struct PairBox {
  double xmin, xmax, ymin, ymax;
};

// A row counts for both axes or for neither, so an x whose y is NaN does not widen the box. This
// matches the rows that bin2d_hex goes on to place.
std::optional<PairBox> finite_pair_box(std::span<const double> xs, std::span<const double> ys) {
  const std::size_t n = std::min(xs.size(), ys.size());
  constexpr double inf = std::numeric_limits<double>::infinity();
  PairBox box{.xmin = inf, .xmax = -inf, .ymin = inf, .ymax = -inf};
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = xs[i];
    const double y = ys[i];
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    any = true;
    box.xmin = std::min(box.xmin, x);
    box.xmax = std::max(box.xmax, x);
    box.ymin = std::min(box.ymin, y);
    box.ymax = std::max(box.ymax, y);
  }
  if (!any) return std::nullopt;
  return box;
}

// Counters for the hexagons of one call. The keys of points inside a known
// box are counted in a dense array laid out in key order; anything else
// (a box too large to hold densely) goes to a map. Either way the cells come
// out sorted by key.
class HexTally {
 public:
  // Chooses the store for the whole call. If x lies between 0.2 and 3.7 units from the origin, u0
  // is 0 and u1 is 3, so kx runs from 0 to 8 and the width is 2 * 3 + 3 = 9.
  HexTally(const HexMesh& mesh, const std::optional<PairBox>& box, work::Meter* meter) {
    if (!box) return;
    const double u0 = std::floor((box->xmin - mesh.origin_x) / mesh.unit_x);
    const double u1 = std::floor((box->xmax - mesh.origin_x) / mesh.unit_x);
    const double v0 = std::floor((box->ymin - mesh.origin_y) / mesh.unit_y);
    const double v1 = std::floor((box->ymax - mesh.origin_y) / mesh.unit_y);
    // Keys lie between 2 floor(min) and 2 floor(max) + 2 on each axis.
    const double width = 2 * (u1 - u0) + 3;
    const double height = 2 * (v1 - v0) + 3;
    // Negated so that a NaN or infinite area also falls back to the map. Passing this test is what
    // bounds the casts and the allocation below.
    if (!(width * height <= 4.0 * static_cast<double>(limits::kMaxGridCells))) return;
    kx0_ = num::saturating_int64(2 * u0);
    ky0_ = num::saturating_int64(2 * v0);
    width_ = static_cast<std::size_t>(width);
    height_ = static_cast<std::size_t>(height);
    work::charge(meter, work::Kind::GridCells, static_cast<double>(width_ * height_));
    dense_.assign(width_ * height_, 0);
  }

  // Whether a key goes to the array or to the map depends on the key alone, so no hexagon has its
  // count split between the two. The signs are tested before the unsigned comparison, where a
  // negative offset would read as a huge one.
  void add(const HexKey& k) {
    if (!dense_.empty()) {
      const std::int64_t dx = k.kx - kx0_;
      const std::int64_t dy = k.ky - ky0_;
      if (dx >= 0 && dy >= 0 && static_cast<std::uint64_t>(dx) < width_ && static_cast<std::uint64_t>(dy) < height_) {
        ++dense_[static_cast<std::size_t>(dy) * width_ + static_cast<std::size_t>(dx)];
        return;
      }
    }
    ++sparse_[k];
  }

  // The cells with their counts, in key order.
  std::vector<std::pair<HexKey, std::uint32_t>> cells() const {
    std::vector<std::pair<HexKey, std::uint32_t>> out;
    // Without a dense array width_ and height_ are 0 and this loop does nothing. With one, ky is
    // the outer index and kx the inner, so the cells already come out in key order.
    for (std::size_t j = 0; j < height_; ++j) {
      for (std::size_t i = 0; i < width_; ++i) {
        const std::uint32_t c = dense_[j * width_ + i];
        if (c) out.emplace_back(HexKey{kx0_ + static_cast<std::int64_t>(i), ky0_ + static_cast<std::int64_t>(j)}, c);
      }
    }
    // The map has no order of its own, so a sort is needed as soon as it holds a cell.
    if (!sparse_.empty()) {
      out.insert(out.end(), sparse_.begin(), sparse_.end());
      std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return hex_key_less(a.first, b.first); });
    }
    return out;
  }

 private:
  // The key held by the first dense counter. Subtracting it turns a key into array indices, and
  // cells() adds it back.
  std::int64_t kx0_ = 0;
  std::int64_t ky0_ = 0;
  std::size_t width_ = 0;
  std::size_t height_ = 0;
  // Row-major, width_ counters per ky. Being empty is the sign that every key goes to sparse_.
  std::vector<std::uint32_t> dense_;
  std::unordered_map<HexKey, std::uint32_t, HexKeyHash> sparse_;
};

// The cell of row r along one aggregation axis, if it has one.
class AxisCellFinder {
 public:
  // Builds the lookup from text to category index once, so that each row costs one hash lookup.
  // The finder keeps a reference to the axis, which must outlive it.
  explicit AxisCellFinder(const CellAxis& axis) : axis_(axis) {
    if (const auto* c = std::get_if<CellAxis::Categories>(&axis.axis)) {
      for (std::size_t i = 0; i < c->categories.size(); ++i) index_.emplace(c->categories[i], i);
    }
  }
  std::optional<std::size_t> operator()(std::size_t r) const {
    if (const auto* b = std::get_if<CellAxis::Bins>(&axis_.axis)) {
      // The finite test has to come before bin_index, which would put NaN in bin 0 and infinities
      // in an end bin. A row past the end of the column has no cell rather than being an error.
      if (r >= b->values.size() || !std::isfinite(b->values[r])) return std::nullopt;
      return bin_index(AxisBins{.origin = b->origin, .width = b->width, .count = b->count}, b->values[r]);
    }
    const auto& c = std::get<CellAxis::Categories>(axis_.axis);
    if (r >= c.values->size()) return std::nullopt;
    auto it = index_.find((*c.values)[r]);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }

 private:
  const CellAxis& axis_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

// The output columns of one aggregation axis, filled cell by cell.
struct AxisWriter {
  const CellAxis& axis;
  EdgeColumns edges;
  std::vector<std::string> texts;
  // Fills either edges or texts, depending on the kind of axis, and write() picks the same one.
  // Calls must follow the order of the other output columns, since the rows are matched by
  // position.
  void add(std::size_t cell) {
    if (const auto* b = std::get_if<CellAxis::Bins>(&axis.axis)) {
      edges.add(AxisBins{.origin = b->origin, .width = b->width, .count = b->count}, cell);
    } else {
      texts.push_back(std::get<CellAxis::Categories>(axis.axis).categories[cell]);
    }
  }
  DataFrame write(DataFrame frame, std::string_view name, const char* low_name, const char* high_name,
                  const DataFrame& source) && {
    if (std::holds_alternative<CellAxis::Bins>(axis.axis)) {
      return std::move(edges).write(std::move(frame), name, low_name, high_name);
    }
    return keyed(std::move(frame), std::string(name), std::move(texts), source);
  }
};

}  // namespace
}  // namespace cells

// Divides instead of multiplying, so that a huge nx * ny cannot wrap round and pass. With a limit
// of 100, 30 by 3 fits because 100 / 30 is 3, and 30 by 4 does not. The zero case returns early,
// which also keeps the division defined.
bool grid_fits(std::size_t nx, std::size_t ny) {
  if (nx == 0 || ny == 0) return true;
  return nx <= limits::kMaxGridCells && ny <= limits::kMaxGridCells / nx;
}

// Near the largest double a + b would overflow to infinity, so large operands are halved first.
// The plain form is kept for the rest because halving very small numbers first can lose their last
// bit.
double midpoint(double a, double b) {
  constexpr double kHalfMax = std::numeric_limits<double>::max() / 2;
  if (std::fabs(a) <= kHalfMax && std::fabs(b) <= kHalfMax) return (a + b) / 2;
  return a / 2 + b / 2;
}

// Multiplies from the origin rather than adding width repeatedly, so rounding errors do not build
// up along the axis.
double bin_edge(const AxisBins& bins, std::size_t i) { return bins.origin + static_cast<double>(i) * bins.width; }

std::size_t CellAxis::cells() const {
  if (const auto* b = std::get_if<Bins>(&axis)) return b->count;
  return std::get<Categories>(axis).categories.size();
}

// None when the table has no columns, the named column is missing or its numbers cannot be binned.
// A Text axis keeps a pointer to the column's values, so the frame must outlive the axis. Every
// category becomes a cell index here, whether or not a row ends up being counted in it.
std::optional<CellAxis> CellAxis::of(const data::DataFrame& frame, std::string_view name,
                                     const std::optional<ir::BinSpec>& spec, const std::optional<AxisBins>& shared) {
  using namespace cells;
  if (frame.columns.empty()) return std::nullopt;
  const data::Column* col = frame.column(name);
  if (!col) return std::nullopt;
  if (const auto* t = col->text()) return CellAxis{Categories{&t->values, data::categories_across(frame, name)}};
  const auto& values = col->numeric()->values;
  const auto bins = axis_bins_of(values, spec, shared);
  if (!bins) return std::nullopt;
  return CellAxis{Bins{.origin = bins->origin, .width = bins->width, .count = bins->count, .values = values}};
}

// The x bin count sets the size of the hexagons on both axes; y contributes its extent, not its
// count. With 10 x bins of width 1 and 5 y bins of width 4, unit_x is 1 and unit_y is 20 * 1.732 /
// 10 = 3.46. The factor makes the hexagons regular when both extents are drawn at the same length.
// The floor of 1e-12 keeps key_of from dividing by zero.
HexMesh HexMesh::of(const AxisBins& x, const AxisBins& y) {
  using namespace cells;
  const double columns = static_cast<double>(std::max<std::size_t>(x.count, 1));
  HexMesh mesh;
  mesh.unit_x = std::max(x.width * static_cast<double>(x.count), 1e-12) / columns;
  mesh.unit_y = std::max(y.width * static_cast<double>(y.count), 1e-12) * kSqrt3 / columns;
  mesh.origin_x = x.origin;
  mesh.origin_y = y.origin;
  return mesh;
}

// Hexagon centres form two interleaved rectangular lattices, one at whole units and one shifted by
// half a unit on both axes. The nearest centre of each is found and the closer one wins, a tie
// going to the whole-unit lattice. The y term weighs 3 because unit_y carries a factor of the
// square root of 3, which is squared here. For u = 0.6 and v = 0.4 the candidates are (1, 0) at
// 0.64 and (0.5, 0.5) at 0.04, so the second wins.
HexKey HexMesh::key_of(double x, double y) const {
  const double u = (x - origin_x) / unit_x;
  const double v = (y - origin_y) / unit_y;
  const double au = std::round(u);
  const double av = std::round(v);
  const double bu = std::floor(u) + 0.5;
  const double bv = std::floor(v) + 0.5;
  const double da = (u - au) * (u - au) + 3 * ((v - av) * (v - av));
  const double db = (u - bu) * (u - bu) + 3 * ((v - bv) * (v - bv));
  // Keys hold doubled coordinates, so that half units become whole numbers: (0.5, 0.5) is stored
  // as (1, 1). Keys of the whole-unit lattice are even on both axes and those of the shifted one
  // odd.
  if (db < da) return HexKey{num::saturating_int64(2 * bu), num::saturating_int64(2 * bv)};
  return HexKey{num::saturating_int64(2 * au), num::saturating_int64(2 * av)};
}

std::vector<HexKey> HexMesh::ordered(std::vector<HexKey> keys) {
  using namespace cells;
  std::sort(keys.begin(), keys.end(), hex_key_less);
  return keys;
}

// Writes one row per key in the order given, so callers can append a column that is aligned with
// their keys.
data::DataFrame HexMesh::frame(const HexMesh& mesh, std::string_view x, std::string_view y,
                               std::span<const HexKey> keys) {
  using namespace cells;
  std::vector<double> cx, cy;
  cx.reserve(keys.size());
  cy.reserve(keys.size());
  for (const HexKey& k : keys) {
    // Halving undoes the doubling done by key_of.
    cx.push_back(mesh.origin_x + mesh.unit_x * static_cast<double>(k.kx) / 2);
    cy.push_back(mesh.origin_y + mesh.unit_y * static_cast<double>(k.ky) / 2);
  }
  const std::size_t n = keys.size();
  // The centres are written twice, under the axis names and under the cell column names, so a copy
  // is taken before the originals are moved away. The half height is unit_y / 3 because rows of
  // hexagons lie unit_y / 2 apart, which is one and a half times the distance from a centre to its
  // top corner.
  std::vector<double> cell_x(cx), cell_y(cy);
  return DataFrame{}
      .with_float(std::string(x), std::move(cx))
      .with_float(std::string(y), std::move(cy))
      .with_float(kCellColumnsX.centre, std::move(cell_x))
      .with_float(kCellColumnsY.centre, std::move(cell_y))
      .with_float(kCellColumnsX.half, std::vector<double>(n, mesh.unit_x / 2))
      .with_float(kCellColumnsY.half, std::vector<double>(n, mesh.unit_y / 3));
}

bool is_hex_tiling(const std::optional<ir::BinSpec>& spec) { return spec && spec->tiling && *spec->tiling == "hex"; }

// Chooses by column kind: two Text axes give an empty table, one Text axis goes to bin2d_mixed,
// and two numeric ones are counted here or as hexagons.
data::DataFrame bin2d(const data::DataFrame& frame, std::string_view x, std::string_view y,
                      const std::optional<ir::BinSpec>& spec, const BinCut& cut, work::Meter* meter) {
  using namespace cells;
  if (frame.columns.empty()) return DataFrame{};
  const bool x_text = frame.str_col(x) != nullptr;
  const bool y_text = frame.str_col(y) != nullptr;
  if (x_text && y_text) return DataFrame{};
  if (y_text) return bin2d_mixed(frame, y, x, spec, true, cut.x, meter);
  if (x_text) return bin2d_mixed(frame, x, y, spec, false, cut.y, meter);
  const auto* xs = frame.float_col(x);
  const auto* ys = frame.float_col(y);
  if (!xs || !ys) return DataFrame{};
  // Without a shared cut the bins span the whole column, including values from rows that the loop
  // below skips because the other coordinate is not finite.
  const auto xb = axis_bins_of(*xs, spec, cut.x);
  const auto yb = axis_bins_of(*ys, spec, cut.y);
  if (!xb || !yb) return DataFrame{};
  if (is_hex_tiling(spec)) return bin2d_hex(x, y, *xs, *ys, *xb, *yb, meter);

  const std::size_t nx = xb->count;
  const std::size_t ny = yb->count;
  // Checked before the product is used for the charge and the allocation.
  if (!grid_fits(nx, ny)) return DataFrame{};
  work::charge(meter, work::Kind::GridCells, static_cast<double>(nx * ny));
  std::vector<std::uint32_t> counters(nx * ny, 0);
  const std::size_t n = std::min(xs->size(), ys->size());
  const double* px = xs->data();
  const double* py = ys->data();
  for (std::size_t i = 0; i < n; ++i) {
    const double vx = px[i];
    const double vy = py[i];
    if (!std::isfinite(vx) || !std::isfinite(vy)) continue;
    ++counters[bin_index(*yb, vy) * nx + bin_index(*xb, vx)];
  }
  EdgeColumns ex, ey;
  std::vector<double> counts;
  // Rows come out with x running fastest within each y bin, and cells without a count get no row.
  for (std::size_t iy = 0; iy < ny; ++iy) {
    for (std::size_t ix = 0; ix < nx; ++ix) {
      const std::uint32_t c = counters[iy * nx + ix];
      if (c == 0) continue;
      ex.add(*xb, ix);
      ey.add(*yb, iy);
      counts.push_back(c);
    }
  }
  DataFrame out = std::move(ex).write(DataFrame{}, x, kCellColumnsX.start, kCellColumnsX.end);
  out = std::move(ey).write(std::move(out), y, kCellColumnsY.start, kCellColumnsY.end);
  return std::move(out).with_float(kCellCount, std::move(counts));
}

data::DataFrame bin2d_mixed(const data::DataFrame& frame, std::string_view categorical, std::string_view numeric,
                            const std::optional<ir::BinSpec>& spec, bool numeric_is_x,
                            const std::optional<AxisBins>& shared, work::Meter* meter) {
  using namespace cells;
  if (frame.columns.empty()) return DataFrame{};
  const auto* cats = frame.str_col(categorical);
  const auto* nums = frame.float_col(numeric);
  if (!cats || !nums) return DataFrame{};
  const auto bins = axis_bins_of(*nums, spec, shared);
  if (!bins) return DataFrame{};
  const std::size_t n = std::min(cats->size(), nums->size());

  // Categories in the order they are first met among the counted rows.
  std::vector<std::string_view> order;
  std::unordered_map<std::string_view, std::size_t> index_of;
  // Rows with a non-finite number keep the placeholder 0. It is not read, because the counting
  // loop skips the same rows.
  std::vector<std::size_t> category_of(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite((*nums)[i])) continue;
    auto [it, fresh] = index_of.emplace((*cats)[i], order.size());
    if (fresh) order.push_back((*cats)[i]);
    category_of[i] = it->second;
  }
  // This check has to wait for the first pass, which is what determines the number of categories.
  if (!grid_fits(order.size(), bins->count)) return DataFrame{};
  work::charge(meter, work::Kind::GridCells, static_cast<double>(order.size() * bins->count));
  std::vector<std::uint32_t> counters(order.size() * bins->count, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = (*nums)[i];
    if (std::isfinite(v)) ++counters[category_of[i] * bins->count + bin_index(*bins, v)];
  }
  EdgeColumns edges;
  std::vector<double> counts;
  std::vector<std::string> keys;
  for (std::size_t c = 0; c < order.size(); ++c) {
    for (std::size_t b = 0; b < bins->count; ++b) {
      const std::uint32_t k = counters[c * bins->count + b];
      if (k == 0) continue;
      edges.add(*bins, b);
      counts.push_back(k);
      keys.emplace_back(order[c]);
    }
  }
  // The flag has no effect on the counting; it chooses which axis's names the edge columns carry.
  DataFrame out = std::move(edges).write(DataFrame{}, numeric, numeric_is_x ? kCellColumnsX.start : kCellColumnsY.start,
                                         numeric_is_x ? kCellColumnsX.end : kCellColumnsY.end);
  out = std::move(out).with_float(kCellCount, std::move(counts));
  return keyed(std::move(out), std::string(categorical), std::move(keys), frame);
}

data::DataFrame bin2d_hex(std::string_view x, std::string_view y, std::span<const double> xs,
                          std::span<const double> ys, const AxisBins& xbins, const AxisBins& ybins,
                          work::Meter* meter) {
  using namespace cells;
  const HexMesh mesh = HexMesh::of(xbins, ybins);
  // The box covers exactly the pairs that are placed below, so a dense tally has room for their
  // keys.
  HexTally tally(mesh, finite_pair_box(xs, ys), meter);
  const std::size_t n = std::min(xs.size(), ys.size());
  for (std::size_t i = 0; i < n; ++i) {
    const double vx = xs[i];
    const double vy = ys[i];
    if (!std::isfinite(vx) || !std::isfinite(vy)) continue;
    tally.add(mesh.key_of(vx, vy));
  }
  const auto cells = tally.cells();
  std::vector<HexKey> keys;
  std::vector<double> counts;
  keys.reserve(cells.size());
  counts.reserve(cells.size());
  for (const auto& [key, count] : cells) {
    keys.push_back(key);
    counts.push_back(count);
  }
  return HexMesh::frame(mesh, x, y, keys).with_float(kCellCount, std::move(counts));
}

// The kind of statistic comes from agg, but its parameter is p, whatever agg itself carries.
// Hexagons need bins on both axes, so with a Text axis a hex tiling falls through to the
// rectangular grid.
data::DataFrame bin2d_agg(const data::DataFrame& frame, std::string_view x, std::string_view y, double p,
                          std::string_view measure, const AggFn& agg, const std::optional<ir::BinSpec>& spec,
                          const BinCut& cut, work::Meter* meter) {
  using namespace cells;
  if (frame.columns.empty()) return DataFrame{};
  const auto* ms = frame.float_col(measure);
  if (!ms) return DataFrame{};
  const auto xa = CellAxis::of(frame, x, spec, cut.x);
  const auto ya = CellAxis::of(frame, y, spec, cut.y);
  if (!xa || !ya) return DataFrame{};
  const auto* xbins = std::get_if<CellAxis::Bins>(&xa->axis);
  const auto* ybins = std::get_if<CellAxis::Bins>(&ya->axis);
  if (is_hex_tiling(spec) && xbins && ybins) {
    return bin2d_hex_agg(x, y, measure, p, xbins->values, ybins->values, *ms,
                         AxisBins{.origin = xbins->origin, .width = xbins->width, .count = xbins->count},
                         AxisBins{.origin = ybins->origin, .width = ybins->width, .count = ybins->count}, agg,
                         meter);
  }
  const std::size_t nx = xa->cells();
  const std::size_t ny = ya->cells();
  // The zero test is needed on its own because grid_fits accepts an empty grid.
  if (nx == 0 || ny == 0 || !grid_fits(nx, ny)) return DataFrame{};
  work::charge(meter, work::Kind::GridCells, static_cast<double>(nx * ny));

  // Each placed row's cell, then the values gathered cell by cell (rows in
  // order within a cell) by a counting sort.
  constexpr std::size_t kUnplaced = std::numeric_limits<std::size_t>::max();
  const AxisCellFinder find_x(*xa);
  const AxisCellFinder find_y(*ya);
  std::vector<std::size_t> cell_of(ms->size(), kUnplaced);
  // One entry more than there are cells. Counts are first stored one place to the right, so the
  // running sum turns them into start positions: cells holding 2, 0 and 3 values give 0, 2, 2, 5,
  // and cell c owns the values from offsets[c] up to offsets[c + 1].
  std::vector<std::size_t> offsets(nx * ny + 1, 0);
  for (std::size_t r = 0; r < ms->size(); ++r) {
    if (!std::isfinite((*ms)[r])) continue;
    const auto ix = find_x(r);
    const auto iy = find_y(r);
    if (!ix || !iy) continue;
    cell_of[r] = *iy * nx + *ix;
    ++offsets[cell_of[r] + 1];
  }
  for (std::size_t c = 0; c < nx * ny; ++c) offsets[c + 1] += offsets[c];
  std::vector<double> values(offsets.back());
  // Write positions, one per cell, starting where the cell starts. They are a copy because offsets
  // must stay unchanged for the reduction below.
  std::vector<std::size_t> fill(offsets.begin(), offsets.end() - 1);
  for (std::size_t r = 0; r < ms->size(); ++r) {
    if (cell_of[r] != kUnplaced) values[fill[cell_of[r]]++] = (*ms)[r];
  }

  const AggFn fn{agg.kind, p};
  AxisWriter wx{.axis = *xa, .edges = {}, .texts = {}};
  AxisWriter wy{.axis = *ya, .edges = {}, .texts = {}};
  std::vector<double> reduced;
  work::Tally sorts{.meter = meter, .kind = work::Kind::SortSteps};
  for (std::size_t iy = 0; iy < ny; ++iy) {
    for (std::size_t ix = 0; ix < nx; ++ix) {
      const std::size_t c = iy * nx + ix;
      // Equal neighbouring offsets mean that the cell received no value, so the reduction is not
      // called on an empty span.
      if (offsets[c] == offsets[c + 1]) continue;
      // Each cell reduces its own slice of values and the slices do not overlap, so reordering
      // within one leaves the others intact.
      reduced.push_back(
          fn.reduce_in_place(std::span(values).subspan(offsets[c], offsets[c + 1] - offsets[c]), &sorts));
      wx.add(ix);
      wy.add(iy);
    }
  }
  sorts.flush();
  DataFrame out = DataFrame{}.with_float(std::string(measure), std::move(reduced));
  out = std::move(wx).write(std::move(out), x, kCellColumnsX.start, kCellColumnsX.end, frame);
  return std::move(wy).write(std::move(out), y, kCellColumnsY.start, kCellColumnsY.end, frame);
}

data::DataFrame bin2d_hex_agg(std::string_view x, std::string_view y, std::string_view measure, double p,
                              std::span<const double> xs, std::span<const double> ys, std::span<const double> ms,
                              const AxisBins& xbins, const AxisBins& ybins, const AggFn& agg,
                              work::Meter* meter) {
  using namespace cells;
  const HexMesh mesh = HexMesh::of(xbins, ybins);
  // Extra entries in a longer column have no partner and are ignored.
  const std::size_t n = std::min({xs.size(), ys.size(), ms.size()});
  std::vector<std::pair<HexKey, double>> placed;
  placed.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(ms[i]) || !std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
    placed.emplace_back(mesh.key_of(xs[i], ys[i]), ms[i]);
  }
  // Stable: each hexagon's values stay in row order.
  work::charge(meter, work::Kind::SortSteps, work::sort_steps(placed.size()));
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return hex_key_less(a.first, b.first); });
  const AggFn fn{agg.kind, p};
  std::vector<HexKey> keys;
  std::vector<double> reduced;
  std::vector<double> scratch;
  work::Tally sorts{.meter = meter, .kind = work::Kind::SortSteps};
  // At the top of each pass i is the first row of a hexagon's run, and j moves to one past its
  // end. The run contains at least row i, so the loop advances each time. Sorting by key is what
  // makes every hexagon a single run.
  for (std::size_t i = 0; i < placed.size();) {
    std::size_t j = i;
    scratch.clear();
    while (j < placed.size() && placed[j].first == placed[i].first) scratch.push_back(placed[j++].second);
    keys.push_back(placed[i].first);
    // Works on the scratch copy, so the placed pairs that the loop still compares are not
    // disturbed.
    reduced.push_back(fn.reduce_in_place(scratch, &sorts));
    i = j;
  }
  sorts.flush();
  return HexMesh::frame(mesh, x, y, keys).with_float(std::string(measure), std::move(reduced));
}

}  // namespace kiv::transform
