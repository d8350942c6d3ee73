#include "legality/brush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

namespace kiv::legality {

namespace {

using Point = std::pair<double, double>;

// The base of the log axis the plot draws this column on, if any: the first
// of x, y and z whose definition reads the column on a log scale.
std::optional<double> log_base(const ir::PlotSpec& plot, std::string_view column) {
  for (ir::Channel ch : {ir::Channel::X, ir::Channel::Y, ir::Channel::Z}) {
    const ir::ChannelDef* def = plot.axis_def(ch);
    if (!def || def->field != column || def->scale != ir::ScaleType::Log) continue;
    const double base = def->base.value_or(10.0);
    return base > 1.0 && std::isfinite(base) ? base : 10.0;
  }
  return std::nullopt;
}

double in_units(double v, std::optional<double> base) { return base ? std::log(v) / std::log(*base) : v; }

// Even-odd rule over the closed path: a point is inside when an odd number
// of edges cross the horizontal ray from it towards +x. An edge crosses the
// ray at height y only when y lies from its lower end up to (not including)
// its upper end, so the edges are filed by bands of y once and each point
// weighs only the edges of its own band; the parity is the same whatever
// the order the edges are weighed in. An edge with a NaN height never
// counts (its crossing is NaN) and is not filed, nor is a level one.
class EdgeBands {
 public:
  explicit EdgeBands(const std::vector<Point>& path) {
    const std::size_t n = path.size();
    for (std::size_t k = 0; k < n; ++k) {
      const Point& a = path[k == 0 ? n - 1 : k - 1];
      const Point& b = path[k];
      if (std::isnan(a.second) || std::isnan(b.second) || a.second == b.second) continue;
      edges_.push_back({a, b});
    }
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const auto& [a, b] : edges_) {
      for (const double v : {a.second, b.second}) {
        if (!std::isfinite(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    origin_ = lo;
    // About one band an edge, fewer when tall edges would be filed in so
    // many bands that the index outgrows some entries an edge.
    std::size_t bands = std::max<std::size_t>(edges_.size(), 1);
    const double span = hi - lo;
    if (!(span > 0) || !std::isfinite(span)) bands = 1;
    const std::size_t most = 16 * edges_.size() + (std::size_t{1} << 20);
    for (;;) {
      set_bands(bands, span);
      std::size_t filed = 0;
      for (const auto& [a, b] : edges_) filed += band_of(std::max(a.second, b.second)) - band_of(std::min(a.second, b.second)) + 1;
      if (filed <= most || bands == 1) break;
      bands = std::max<std::size_t>(bands / 2, 1);
    }
    first_.assign(bands_ + 1, 0);
    for (const auto& [a, b] : edges_) {
      for (std::size_t g = band_of(std::min(a.second, b.second)); g <= band_of(std::max(a.second, b.second)); ++g) ++first_[g + 1];
    }
    for (std::size_t g = 0; g < bands_; ++g) first_[g + 1] += first_[g];
    filed_.resize(first_[bands_]);
    std::vector<std::size_t> at(first_.begin(), first_.end() - 1);
    for (std::size_t e = 0; e < edges_.size(); ++e) {
      const auto& [a, b] = edges_[e];
      for (std::size_t g = band_of(std::min(a.second, b.second)); g <= band_of(std::max(a.second, b.second)); ++g) {
        filed_[at[g]++] = static_cast<std::uint32_t>(e);
      }
    }
  }

  bool inside(double x, double y) const {
    bool in = false;
    const std::size_t g = band_of(y);
    for (std::size_t i = first_[g]; i < first_[g + 1]; ++i) {
      const auto& [a, b] = edges_[filed_[i]];
      if ((a.second > y) == (b.second > y)) continue;
      const double cross = a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second);
      if (cross > x) in = !in;
    }
    return in;
  }

 private:
  void set_bands(std::size_t bands, double span) {
    bands_ = bands;
    scale_ = bands > 1 ? static_cast<double>(bands) / span : 0.0;
  }

  // Monotone in v: an edge filed from the band of its lower end to the band
  // of its upper end is in the band of every height between them.
  std::size_t band_of(double v) const {
    if (bands_ == 1) return 0;
    const double t = std::floor((v - origin_) * scale_);
    if (!(t > 0)) return 0;
    if (t >= static_cast<double>(bands_ - 1)) return bands_ - 1;
    return static_cast<std::size_t>(t);
  }

  std::vector<std::pair<Point, Point>> edges_;
  std::vector<std::size_t> first_;
  std::vector<std::uint32_t> filed_;
  std::size_t bands_ = 1;
  double origin_ = 0.0;
  double scale_ = 0.0;
};

}  // namespace

std::optional<std::vector<bool>> brush_keeps(const ir::PlotSpec& plot, const data::DataFrame& table) {
  const bool any_brush = std::any_of(plot.brush.begin(), plot.brush.end(),
                                     [](const ir::BrushDef& b) { return b.at || b.levels; });
  const ir::RegionDef* region = plot.region && plot.region->path.size() >= 3 && !plot.region->x.empty() &&
                                        !plot.region->y.empty()
                                    ? &*plot.region
                                    : nullptr;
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
      for (std::size_t i = 0; i < n; ++i) {
        if (std::find(levels.begin(), levels.end(), (*texts)[i]) == levels.end()) mask[i] = false;
      }
    }
  }

  const std::vector<double>* xs = region ? table.float_col(region->x) : nullptr;
  const std::vector<double>* ys = region ? table.float_col(region->y) : nullptr;
  if (xs && ys) {
    const std::optional<double> xbase = log_base(plot, region->x);
    const std::optional<double> ybase = log_base(plot, region->y);
    std::vector<Point> path;
    path.reserve(region->path.size());
    for (const auto& [px, py] : region->path) path.emplace_back(in_units(px, xbase), in_units(py, ybase));
    const EdgeBands bands(path);
    for (std::size_t i = 0; i < rows; ++i) {
      const bool placed = i < xs->size() && i < ys->size() && std::isfinite((*xs)[i]) && std::isfinite((*ys)[i]);
      if (!placed || !bands.inside((*xs)[i], (*ys)[i])) mask[i] = false;
    }
    return mask;
  }
  if (!applied) return std::nullopt;
  return mask;
}

}  // namespace kiv::legality
