#include "grammar/brush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "transform/scale.h"

namespace kiv::grammar {

namespace brush {
namespace {

using Point = std::pair<double, double>;

// The base of the log axis the plot draws this column on, if any: the first
// of x, y and z whose definition reads the column on a log scale.
std::optional<double> log_base(const ir::PlotSpec& plot, std::string_view column) {
  for (ir::Channel ch : ir::kPositionChannels) {
    const ir::ChannelDef* def = plot.axis_def(ch);
    if (!def || def->field != column || def->scale != ir::ScaleType::Log) continue;
    return scale::log_base_of(*def);
  }
  return std::nullopt;
}

double in_units(double v, std::optional<double> base) { return base ? std::log(v) / std::log(*base) : v; }

// The region a plot selects by, when it has a usable one: three points or
// more over two named columns.
const ir::RegionDef* usable_region(const ir::PlotSpec& plot) {
  return plot.region && plot.region->path.size() >= 3 && !plot.region->x.empty() && !plot.region->y.empty()
             ? &*plot.region
             : nullptr;
}

}  // namespace
}  // namespace brush

// Even-odd rule over the closed path: a point is inside when an odd number
// of edges cross the horizontal ray from it towards +x. An edge crosses the
// ray at height y only when y lies from its lower end up to (not including)
// its upper end, so the edges are filed by bands of y once and each point
// weighs only the edges of its own band; the parity is the same whatever
// the order the edges are weighed in. An edge with a NaN height never
// counts (its crossing is NaN) and is not filed, nor is a level one.
//
// Within a band, an edge that runs through the whole band crosses the ray
// of every point of it, and its crossing, however it rounds, lies within
// its ends' x widened by a few parts in 10^16 (`kRoundSlack`). A point
// left of that stretch is crossed, one right of it is not: such edges are
// kept sorted by the stretch's left end, with the parity of every tail, so
// a point counts them by one search and weighs in full only those whose
// stretch holds its x. An edge that ends in the band is weighed at every
// point of it, by its heights alone when the point is left of its stretch
// and not at all when right of it; one with coordinates too large for that
// bound is weighed in full.
//
// A band where many edges end (a jagged outline puts hundreds of ends in
// every band) files those edges again in bands of its own, finer, the same
// way: the edges that end in a band are then weighed by the finer index and
// the others as above, each edge once, so the parity is unchanged.
struct RegionIndex {
  explicit RegionIndex(const std::vector<brush::Point>& path) {
    const std::size_t n = path.size();
    for (std::size_t k = 0; k < n; ++k) {
      const brush::Point& a = path[k == 0 ? n - 1 : k - 1];
      const brush::Point& b = path[k];
      if (std::isnan(a.second) || std::isnan(b.second) || a.second == b.second) continue;
      edges_.push_back({a, b});
    }
    const double inf = std::numeric_limits<double>::infinity();
    build(-inf, inf, 32, std::size_t{1} << 20, true);
  }

  // The edges (none level, none with a NaN height) filed in bands over
  // their heights held within [floor, ceiling]; heights beyond go to the
  // outer bands.
  RegionIndex(std::vector<std::pair<brush::Point, brush::Point>> edges, double floor, double ceiling)
      : edges_(std::move(edges)) {
    build(floor, ceiling, kFinerPerEdge, 64, false);
  }

 private:
  void build(double floor, double ceiling, std::size_t per_edge, std::size_t spare, bool nest) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const auto& [a, b] : edges_) {
      for (const double v : {a.second, b.second}) {
        if (!std::isfinite(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    lo = std::max(lo, floor);
    hi = std::min(hi, ceiling);
    origin_ = lo;
    // About one band an edge, fewer when tall edges would be filed in so
    // many bands that the index outgrows some entries an edge.
    std::size_t bands = std::max<std::size_t>(edges_.size(), 1);
    const double span = hi - lo;
    if (!(span > 0) || !std::isfinite(span)) bands = 1;
    const std::size_t most = per_edge * edges_.size() + spare;
    for (;;) {
      set_bands(bands, span);
      std::size_t filed = 0;
      for (const auto& [a, b] : edges_) filed += last_band(a, b) - first_band(a, b) + 1;
      if (filed <= most || bands == 1) break;
      bands = std::max<std::size_t>(bands / 2, 1);
    }

    // Each edge is an end in the bands where it begins or ends (every band,
    // when its stretch is not bounded) and runs through those between.
    std::vector<std::size_t> ends_at(bands_ + 1, 0), runs_at(bands_ + 1, 0);
    for (const auto& [a, b] : edges_) {
      const std::size_t g0 = first_band(a, b), g1 = last_band(a, b);
      if (!bounded(a, b) || g1 - g0 < 2) {
        for (std::size_t g = g0; g <= g1; ++g) ++ends_at[g + 1];
      } else {
        ++ends_at[g0 + 1];
        ++ends_at[g1 + 1];
        for (std::size_t g = g0 + 1; g < g1; ++g) ++runs_at[g + 1];
      }
    }
    for (std::size_t g = 0; g < bands_; ++g) {
      ends_at[g + 1] += ends_at[g];
      runs_at[g + 1] += runs_at[g];
    }
    const double pad = 1e-15 * (std::fabs(origin_) + std::fabs(span));
    ends_.resize(ends_at[bands_]);
    runs_.resize(runs_at[bands_]);
    std::vector<std::size_t> end_fill(ends_at.begin(), ends_at.end() - 1), run_fill(runs_at.begin(), runs_at.end() - 1);
    for (std::size_t e = 0; e < edges_.size(); ++e) {
      const auto& [a, b] = edges_[e];
      const std::size_t g0 = first_band(a, b), g1 = last_band(a, b);
      const auto id = static_cast<std::uint32_t>(e);
      const double slack = kRoundSlack * std::max(std::fabs(a.first), std::fabs(b.first)) + 1e-300;
      const double left = std::min(a.first, b.first) - slack, right = std::max(a.first, b.first) + slack;
      if (!bounded(a, b) || g1 - g0 < 2) {
        const double inf = std::numeric_limits<double>::infinity();
        const double low = std::min(a.second, b.second), high = std::max(a.second, b.second);
        const End end = bounded(a, b) ? End{.left = left, .right = right, .low = low, .high = high, .edge = id}
                                      : End{.left = -inf, .right = inf, .low = low, .high = high, .edge = id};
        for (std::size_t g = g0; g <= g1; ++g) ends_[end_fill[g]++] = end;
        continue;
      }
      const End end{.left = left, .right = right, .low = std::min(a.second, b.second),
                    .high = std::max(a.second, b.second), .edge = id};
      ends_[end_fill[g0]++] = end;
      ends_[end_fill[g1]++] = end;
      // Within one band the edge's crossings lie near where it meets the
      // band's bottom and top: those two, computed as a point's would be
      // and widened by the same slack, bound the stretch the band holds.
      // The band's heights are taken half a band wider on each side, far
      // more than the rounding of `band_of` can move a height across.
      // `pad` covers the rounding of those heights themselves, far from 0.
      const double low = std::min(a.second, b.second), high = std::max(a.second, b.second);
      for (std::size_t g = g0 + 1; g < g1; ++g) {
        const double y0 = std::clamp(origin_ + (static_cast<double>(g) - 0.5) / scale_ - pad, low, high);
        const double y1 = std::clamp(origin_ + (static_cast<double>(g) + 1.5) / scale_ + pad, low, high);
        const double x0 = crossing(a, b, y0), x1 = crossing(a, b, y1);
        const bool near = std::isfinite(x0) && std::isfinite(x1);
        runs_[run_fill[g]++] =
            near ? Run{.left = std::max(left, std::min(x0, x1) - slack),
                       .right = std::min(right, std::max(x0, x1) + slack), .edge = id, .odd_tail = false}
                 : Run{.left = left, .right = right, .edge = id, .odd_tail = false};
      }
    }
    ends_first_ = std::move(ends_at);
    runs_first_ = std::move(runs_at);
    widest_.assign(bands_, 0.0);
    for (std::size_t g = 0; g < bands_; ++g) {
      const auto from = runs_.begin() + static_cast<std::ptrdiff_t>(runs_first_[g]);
      const auto to = runs_.begin() + static_cast<std::ptrdiff_t>(runs_first_[g + 1]);
      std::sort(from, to, [](const Run& p, const Run& q) { return p.left < q.left; });
      bool odd = false;
      for (auto it = to; it != from;) {
        --it;
        odd = !odd;
        it->odd_tail = odd;
        widest_[g] = std::max(widest_[g], it->right - it->left);
      }
    }
    // The furthest right any stretch of each block of runs reaches; a block
    // may hold the runs of two bands, which only makes it less often passed.
    block_right_.assign(runs_.size() / kBlock + 1, -std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      double& r = block_right_[i / kBlock];
      if (!(runs_[i].right <= r)) r = runs_[i].right;
    }
    if (!nest || bands_ == 1) return;
    finer_.resize(bands_);
    for (std::size_t g = 0; g < bands_; ++g) {
      if (ends_first_[g + 1] - ends_first_[g] < kFinerAt) continue;
      std::vector<std::pair<brush::Point, brush::Point>> edges;
      edges.reserve(ends_first_[g + 1] - ends_first_[g]);
      for (std::size_t i = ends_first_[g]; i < ends_first_[g + 1]; ++i) edges.push_back(edges_[ends_[i].edge]);
      // The band's heights, half a band wider on each side.
      const double below = origin_ + (static_cast<double>(g) - 0.5) / scale_;
      const double above = origin_ + (static_cast<double>(g) + 1.5) / scale_;
      const double inf = std::numeric_limits<double>::infinity();
      finer_[g] = std::make_unique<RegionIndex>(std::move(edges), g == 0 ? -inf : below,
                                                g + 1 == bands_ ? inf : above);
    }
  }

 public:
  // Points of one band weigh the same edges: asked band by band, they
  // find them in the cache.
  std::size_t bands() const { return bands_; }
  std::size_t band(double y) const { return band_of(y); }

  bool inside(double x, double y) const {
    const std::size_t g = band_of(y);
    bool in = false;
    if (!finer_.empty() && finer_[g]) {
      in = finer_[g]->inside(x, y);
    } else {
      ends_inside(g, x, y, in);
    }
    return runs_inside(g, x, y, in);
  }

 private:
  void ends_inside(std::size_t g, double x, double y, bool& in) const {
    for (std::size_t i = ends_first_[g]; i < ends_first_[g + 1]; ++i) {
      const End& end = ends_[i];
      if (end.right < x) continue;  // clear of the ray, wherever it crosses y
      if (x < end.left) {
        in ^= end.low <= y && y < end.high;  // crossed, where it spans y
      } else {
        in ^= crosses(edges_[end.edge], x, y);
      }
    }
  }

  bool runs_inside(std::size_t g, double x, double y, bool in) const {
    const auto from = runs_.begin() + static_cast<std::ptrdiff_t>(runs_first_[g]);
    const auto to = runs_.begin() + static_cast<std::ptrdiff_t>(runs_first_[g + 1]);
    if (from == to) return in;
    // Runs whose stretch starts right of x cross the ray; of the others only
    // those whose stretch reaches x are weighed, and a stretch is at most
    // the band's widest long.
    const auto right = std::upper_bound(from, to, x, [](double v, const Run& r) { return v < r.left; });
    if (right != to && right->odd_tail) in = !in;
    // Runs are read back in blocks, and a block none of whose stretches
    // reaches x is passed over whole.
    const std::size_t first = runs_first_[g];
    const auto at = static_cast<std::size_t>(right - runs_.begin());
    const double reach = x - widest_[g];
    for (std::size_t end = at; end > first;) {
      const std::size_t block = (end - 1) / kBlock;
      const std::size_t start = std::max(first, block * kBlock);
      if (!(runs_[end - 1].left >= reach)) break;
      if (block_right_[block] >= x) {
        for (std::size_t i = end; i > start;) {
          --i;
          if (runs_[i].right >= x) in ^= crosses(edges_[runs_[i].edge], x, y);
        }
      }
      end = start;
    }
    return in;
  }

  // A relative bound, with room to spare, on how far a crossing computed
  // below can fall outside its edge's x, for coordinates of at most
  // kBoundedCoordinate in size: a few roundings of the largest of them.
  static constexpr double kRoundSlack = 1e-14;
  static constexpr double kBoundedCoordinate = 1e300;
  static constexpr std::size_t kBlock = 32;
  // Ends in one band from which they are filed again in finer bands.
  static constexpr std::size_t kFinerAt = 48;
  // Entries an edge, about, in the finer bands.
  static constexpr std::size_t kFinerPerEdge = 8;

  struct Run {
    double left = 0.0;   // no crossing of the edge lies left of this ...
    double right = 0.0;  // ... or right of this
    std::uint32_t edge = 0;
    bool odd_tail = false;  // an odd number of runs from this one to the band's last
  };

  // An edge weighed at each point of a band; an edge whose stretch is not
  // bounded reaches from -inf to +inf, and a NaN end leaves it weighed in full.
  struct End {
    double left = 0.0;
    double right = 0.0;
    double low = 0.0;   // the lower end's height
    double high = 0.0;  // the upper end's height
    std::uint32_t edge = 0;
  };

  static double crossing(const brush::Point& a, const brush::Point& b, double y) {
    return a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second);
  }

  static bool crosses(const std::pair<brush::Point, brush::Point>& edge, double x, double y) {
    const auto& [a, b] = edge;
    if ((a.second > y) == (b.second > y)) return false;
    return crossing(a, b, y) > x;
  }

  static bool bounded(const brush::Point& a, const brush::Point& b) {
    return std::fabs(a.first) <= kBoundedCoordinate && std::fabs(b.first) <= kBoundedCoordinate &&
           std::fabs(a.second) <= kBoundedCoordinate && std::fabs(b.second) <= kBoundedCoordinate;
  }

  std::size_t first_band(const brush::Point& a, const brush::Point& b) const {
    return band_of(std::min(a.second, b.second));
  }
  std::size_t last_band(const brush::Point& a, const brush::Point& b) const {
    return band_of(std::max(a.second, b.second));
  }

  void set_bands(std::size_t bands, double span) {
    bands_ = bands;
    scale_ = bands > 1 ? static_cast<double>(bands) / span : 0.0;
  }

  // Monotone in v: an edge filed from the band of its lower end to the band
  // of its upper end is in the band of every height between them, and the
  // heights of a band strictly between those two lie strictly between the
  // edge's ends.
  std::size_t band_of(double v) const {
    if (bands_ == 1) return 0;
    const double t = std::floor((v - origin_) * scale_);
    if (!(t > 0)) return 0;
    if (t >= static_cast<double>(bands_ - 1)) return bands_ - 1;
    return static_cast<std::size_t>(t);
  }

  std::vector<std::pair<brush::Point, brush::Point>> edges_;
  std::vector<std::size_t> ends_first_, runs_first_;
  std::vector<End> ends_;
  std::vector<Run> runs_;
  std::vector<double> widest_;
  std::vector<double> block_right_;
  std::vector<std::unique_ptr<RegionIndex>> finer_;  // by band; none where few edges end
  std::size_t bands_ = 1;
  double origin_ = 0.0;
  double scale_ = 0.0;
};

Selection selection_of(const ir::PlotSpec& plot) {
  using namespace brush;
  Selection out;
  out.plot = &plot;
  const ir::RegionDef* region = usable_region(plot);
  if (!region) return out;
  const std::optional<double> xbase = log_base(plot, region->x);
  const std::optional<double> ybase = log_base(plot, region->y);
  std::vector<Point> path;
  path.reserve(region->path.size());
  for (const auto& [px, py] : region->path) path.emplace_back(in_units(px, xbase), in_units(py, ybase));
  out.region = std::make_shared<const RegionIndex>(path);
  return out;
}

std::optional<std::vector<bool>> brush_keeps(const ir::PlotSpec& plot, const data::DataFrame& table) {
  return brush_keeps(selection_of(plot), table);
}

std::optional<std::vector<bool>> brush_keeps(const Selection& selection, const data::DataFrame& table,
                                             work::Meter* meter) {
  using namespace brush;
  const ir::PlotSpec& plot = *selection.plot;
  const bool any_brush = std::any_of(plot.brush.begin(), plot.brush.end(),
                                     [](const ir::BrushDef& b) { return b.at || b.levels; });
  const RegionIndex* index = selection.region.get();
  const ir::RegionDef* region = index ? usable_region(plot) : nullptr;
  if (!any_brush && !region) return std::nullopt;

  const std::size_t rows = table.nrows;
  std::vector<bool> mask(rows, true);
  bool applied = false;
  for (const ir::BrushDef& brush : plot.brush) {
    if (brush.at) {
      const std::vector<double>* values = table.float_col(brush.field);
      if (!values) continue;
      applied = true;
      const std::optional<double> base = log_base(plot, brush.field);
      const double low = in_units(brush.at->first, base);
      const double high = in_units(brush.at->second, base);
      const std::size_t n = std::min(rows, values->size());
      work::charge(meter, work::Kind::RowsCut, static_cast<double>(n));
      for (std::size_t i = 0; i < n; ++i) {
        const double v = (*values)[i];
        if (!(std::isfinite(v) && low <= v && v <= high)) mask[i] = false;
      }
    } else if (brush.levels) {
      const data::Texts* texts = table.str_col(brush.field);
      if (!texts) continue;
      applied = true;
      const std::vector<std::string>& levels = *brush.levels;
      const std::size_t n = std::min(rows, texts->size());
      work::charge(meter, work::Kind::RowsCut, static_cast<double>(n));
      for (std::size_t i = 0; i < n; ++i) {
        if (std::find(levels.begin(), levels.end(), (*texts)[i]) == levels.end()) mask[i] = false;
      }
    }
  }

  const std::vector<double>* xs = region ? table.float_col(region->x) : nullptr;
  const std::vector<double>* ys = region ? table.float_col(region->y) : nullptr;
  if (xs && ys) {
    work::charge(meter, work::Kind::RowsCut, static_cast<double>(rows));
    const RegionIndex& bands = *index;
    // The rows are weighed band by band; each row's answer is its own.
    constexpr std::size_t kUnplaced = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> first(bands.bands() + 1, 0);
    std::vector<std::size_t> band(rows, kUnplaced);
    for (std::size_t i = 0; i < rows; ++i) {
      const bool placed = i < xs->size() && i < ys->size() && std::isfinite((*xs)[i]) && std::isfinite((*ys)[i]);
      if (!placed) {
        mask[i] = false;
        continue;
      }
      band[i] = bands.band((*ys)[i]);
      ++first[band[i] + 1];
    }
    for (std::size_t g = 0; g < bands.bands(); ++g) first[g + 1] += first[g];
    std::vector<std::size_t> order(first.back());
    for (std::size_t i = 0; i < rows; ++i)
      if (band[i] != kUnplaced) order[first[band[i]]++] = i;
    for (const std::size_t i : order)
      if (!bands.inside((*xs)[i], (*ys)[i])) mask[i] = false;
    return mask;
  }
  if (!applied) return std::nullopt;
  return mask;
}

}  // namespace kiv::grammar
