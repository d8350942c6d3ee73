#include "legality/brush.h"

#include <algorithm>
#include <cmath>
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

// Even-odd rule over the closed path: count the edges that cross the
// horizontal ray from the point towards +x.
bool inside(const std::vector<Point>& path, double x, double y) {
  bool in = false;
  const std::size_t n = path.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Point& a = path[k == 0 ? n - 1 : k - 1];
    const Point& b = path[k];
    if ((a.second > y) == (b.second > y)) continue;
    const double cross = a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second);
    if (cross > x) in = !in;
  }
  return in;
}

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
    for (std::size_t i = 0; i < rows; ++i) {
      const bool placed = i < xs->size() && i < ys->size() && std::isfinite((*xs)[i]) && std::isfinite((*ys)[i]);
      if (!placed || !inside(path, (*xs)[i], (*ys)[i])) mask[i] = false;
    }
    return mask;
  }
  if (!applied) return std::nullopt;
  return mask;
}

}  // namespace kiv::legality
