/*
 * Takes a map plot's drawn tables from degrees to places in the plane and records the degrees they
 * span. project_drawn_tables goes through the entries frame by frame, adds each table's degrees to
 * its panel's spans and hands the table to project_tables for its projected columns. The panel
 * spans are then joined into the whole plot's frame. read_projected_places points the axis
 * settings at the projected columns, so the degree field names have to be taken from the settings
 * before it runs.
 */
#include "render/plan/map_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include "render/geo.h"

namespace kiv::render::plan {

namespace map_frame {
namespace {

// The ends start inverted, so the first finite value sets both and joining an empty span changes
// nothing. Values 10, NaN and -5 give low -5 and high 10.
struct DegreeSpan {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void take(const data::DataFrame& table, std::string_view field) {
    const auto* values = field.empty() ? nullptr : table.float_col(field);
    if (!values) return;
    for (double v : *values) {
      // An infinite value would otherwise become an end of the span.
      if (!std::isfinite(v)) continue;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  void join(const DegreeSpan& other) {
    low = std::min(low, other.low);
    high = std::max(high, other.high);
  }
  // A single value counts as found, since low then equals high.
  bool found() const { return low <= high; }
};

}  // namespace
}  // namespace map_frame

ir::Preserve map_preserve(const ir::PlotSpec& plot) {
  const auto* view = std::get_if<ir::MapView>(&plot.coord.value);
  return view ? view->preserve : ir::Preserve::Area;
}

void project_tables(std::span<TableRef> tables, ir::Preserve preserve, std::string_view x_field,
                    std::string_view y_field, work::Meter* meter) {
  for (TableRef& table : tables) {
    const data::DataFrame& t = table.get();
    // A table holding neither column has nothing to project: keep it as it
    // is (borrowed tables stay borrowed). An owned table takes its projected
    // columns in place.
    const bool projects = (!x_field.empty() && t.column(x_field)) || (!y_field.empty() && t.column(y_field));
    if (!projects) continue;
    const auto rows = static_cast<double>(t.nrows);
    // A borrowed table is copied whole by mut(), an owned one only gains its places. For 100 rows,
    // a borrowed table of 5 columns charges 700 cells and an owned one 200.
    const double copied = table.owned() ? 0.0 : static_cast<double>(t.columns.size());
    work::charge(meter, work::Kind::CellsKept, rows * (copied + 2));
    work::charge(meter, work::Kind::RowsRead, rows * kRowsPerPlace);
    geo::project_frame(table.mut(), preserve, x_field, y_field);
  }
}

void read_projected_places(AxisSettings& axes) {
  if (!axes.x_field.empty()) axes.x_field = geo::kMapX;
  if (!axes.y_field.empty()) axes.y_field = geo::kMapY;
}

MapFrames project_drawn_tables(LayerData& data, ir::Preserve preserve, std::string_view x_field,
                               std::string_view y_field, work::Meter* meter) {
  using namespace map_frame;
  const auto frame_of = [preserve](const DegreeSpan& lon, const DegreeSpan& lat) -> std::optional<MapFrame> {
    if (!lon.found() || !lat.found()) return std::nullopt;
    return MapFrame{
        .preserve = preserve, .lon_low = lon.low, .lon_high = lon.high, .lat_low = lat.low, .lat_high = lat.high};
  };
  // At least one, so that the remainder by panels below is defined.
  const std::size_t panels = std::max<std::size_t>(data.panel_count(), 1);
  std::vector<DegreeSpan> panel_lon(panels);
  std::vector<DegreeSpan> panel_lat(panels);
  for (std::size_t e = 0; e < data.drawn.size(); ++e) {
    std::vector<TableRef>& entry = data.drawn[e];
    for (std::size_t i = 0; i < entry.size(); ++i) {
      // A still layer's table in a later frame is frame 0's, which is
      // already spanned and projected.
      if (data.borrows(e, i)) {
        // Projecting may have replaced frame 0's borrowed table with an owned copy, so the later
        // entry has to be pointed at it again.
        data.reborrow(e, i);
        continue;
      }
      // Entries run panel by panel within each frame: with 3 panels, entry 7 is panel 1 of frame
      // 2.
      panel_lon[e % panels].take(entry[i].get(), x_field);
      panel_lat[e % panels].take(entry[i].get(), y_field);
      project_tables(std::span<TableRef>(&entry[i], 1), preserve, x_field, y_field, meter);
    }
  }
  MapFrames out;
  DegreeSpan lon;
  DegreeSpan lat;
  out.panels.reserve(panels);
  for (std::size_t p = 0; p < panels; ++p) {
    // A panel with longitudes but no latitudes has no frame of its own, yet its longitudes still
    // widen the whole plot's.
    lon.join(panel_lon[p]);
    lat.join(panel_lat[p]);
    out.panels.push_back(frame_of(panel_lon[p], panel_lat[p]));
  }
  out.whole = frame_of(lon, lat);
  return out;
}

}  // namespace kiv::render::plan
