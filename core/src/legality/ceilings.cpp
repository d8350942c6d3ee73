#include "legality/ceilings.h"

#include <algorithm>
#include <optional>
#include <string>

#include "ir/mark.h"
#include "legality/scopes.h"
#include "legality/space.h"
#include "transform/bins.h"
#include "transform/cells.h"
#include "transform/density2d.h"

namespace kiv::legality {

namespace {

// The cells along one axis of a dense grid: categories of a Text column or
// bins of a Numeric one; none when the axis has no cells to count.
std::optional<std::size_t> axis_cells(const data::DataFrame& table, const ir::ChannelDef* def,
                                      const std::optional<ir::BinSpec>& spec) {
  if (!def) return std::nullopt;
  if (table.str_col(def->field)) return data::categories_across(table, def->field).size();
  const auto* values = table.float_col(def->field);
  if (!values) return std::nullopt;
  const auto bins = transform::bins_for(*values, spec);
  if (!bins) return std::nullopt;
  return bins->count;
}

bool is_hex_tiling(const std::optional<ir::BinSpec>& spec) {
  return spec && spec->tiling && *spec->tiling == "hex";
}

}  // namespace

void check_cell_ceilings(const LayerTurn& turn, Diagnostics& out) {
  const ir::Layer& layer = turn.layer;
  if (!turn.table || !reads_two_dimensions(layer.mark, layer.transforms, space_of(turn.plot))) return;
  const auto holds = [&](ir::Transform t) {
    return std::find(layer.transforms.begin(), layer.transforms.end(), t) != layer.transforms.end();
  };
  const std::string mark(ir::name(layer.mark));

  if (holds(ir::Transform::Bin)) {
    const ir::ChannelDef* xdef = binding_of(turn.plot, layer, ir::Channel::X);
    const ir::ChannelDef* ydef = binding_of(turn.plot, layer, ir::Channel::Y);
    const bool x_text = xdef && turn.table->str_col(xdef->field);
    const bool y_text = ydef && turn.table->str_col(ydef->field);
    // Hexagons over two numeric axes are held sparsely; two categorical
    // axes are not binned at all.
    const bool sparse = is_hex_tiling(layer.bin) && !x_text && !y_text;
    const auto nx = axis_cells(*turn.table, xdef, layer.bin);
    const auto ny = axis_cells(*turn.table, ydef, layer.bin);
    if (!sparse && !(x_text && y_text) && nx && ny && !transform::grid_fits(*nx, *ny)) {
      // Both counts are at most the table's rows or the bin ceiling, so the product fits.
      out.push_back({"kiv: `" + mark + " * bin` here cuts the plane into " + std::to_string(*nx) + " × " +
                         std::to_string(*ny) + " = " + std::to_string(*nx * *ny) + " cells, more than the " +
                         std::to_string(transform::kMaxGridCells) +
                         " one layer can hold. Ask for fewer: `bin(bins = )` sets how many cells each axis gets, "
                         "and a wider `bin(width = )` makes fewer.",
                     DiagnosticLevel::Error});
    }
  }

  if (holds(ir::Transform::Density) && field_geometry(layer) == FieldGeometry::ContourRings && layer.density &&
      layer.density->levels && *layer.density->levels > transform::kMaxContourLevels) {
    const std::string asked = std::to_string(*layer.density->levels);
    const std::string most = std::to_string(transform::kMaxContourLevels);
    out.push_back({"kiv: `density(levels = " + asked + ")` asks for " + asked + " contour levels, more than the " +
                       most + " one layer can trace. Ask for at most " + most +
                       ": a handful of levels reads best, and the default is 6.",
                   DiagnosticLevel::Error});
  }
}

}  // namespace kiv::legality
