/*
 * Turns a map's drawn tables from degrees into plane positions and notes the span of degrees they
 * covered. Each table's longitudes and latitudes are read before its projection replaces it, as
 * the degrees are gone afterwards.
 */
#include "render/svg/map_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "render/geo.h"

namespace kiv::render::svg {

namespace {

struct DegreeSpan {
  // The ends start crossed over, so the first finite value sets both of them. If none comes, low
  // stays above high, which is how found() tells an empty span.
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void take(const data::DataFrame& table, std::string_view field) {
    const auto* values = field.empty() ? nullptr : table.float_col(field);
    if (!values) return;
    for (double v : *values) {
      if (!std::isfinite(v)) continue;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  bool found() const { return low <= high; }
};

}  // namespace

ir::Preserve map_preserve(const ir::PlotSpec& plot) {
  const auto* view = std::get_if<ir::MapView>(&plot.coord.value);
  return view ? view->preserve : ir::Preserve::Area;
}

std::optional<MapFrame> project_drawn_tables(LayerData& data, ir::Preserve preserve, std::string_view x_field,
                                             std::string_view y_field) {
  DegreeSpan lon;
  DegreeSpan lat;
  for (auto& entry : data.drawn)
    for (TableRef& table : entry) {
      const data::DataFrame& t = table.get();
      lon.take(t, x_field);
      lat.take(t, y_field);
      // A table holding neither column has nothing to project: keep it as it
      // is (borrowed tables stay borrowed).
      const bool projects = (!x_field.empty() && t.float_col(x_field)) || (!y_field.empty() && t.float_col(y_field));
      // The reference t still means the old table while the projection is built; do not use it
      // after this assignment.
      if (projects) table = TableRef::own(geo::project_frame(t, preserve, x_field, y_field));
    }
  if (!lon.found() || !lat.found()) return std::nullopt;
  return MapFrame{preserve, lon.low, lon.high, lat.low, lat.high};
}

}  // namespace kiv::render::svg
