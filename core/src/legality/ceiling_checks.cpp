#include "legality/ceiling_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "grammar/plot_space.h"
#include "grammar/scopes.h"
#include "grammar/slots.h"
#include "ir/mark.h"
#include "transform/bins.h"
#include "transform/cells.h"
#include "transform/density2d.h"
#include "values/limits.h"
#include "values/num.h"

namespace kiv::legality {

namespace ceiling_checks {
namespace {

// The cells along one axis of a grid: categories of a Text column, or the
// bins the axis asks for on a Numeric one (over the whole table, in the
// axis's own positions and stated ends, as the bins every panel shares);
// none when the axis has no cells to count.
std::optional<double> axis_cells(const LayerTurn& turn, ir::Channel axis) {
  const ir::ChannelDef* def = grammar::binding_of(turn.plot, turn.layer, axis, &turn.axes);
  if (!def) return std::nullopt;
  if (turn.table->str_col(def->field)) return static_cast<double>(categories(turn.answers, *turn.table, def->field).size());
  const auto* values = turn.table->float_col(def->field);
  if (!values) return std::nullopt;
  const auto plan =
      transform::plan_bins(*values, turn.layer.bin, transform::bin_scale_of(turn.axes.def(axis), true));
  if (!plan) return std::nullopt;
  return plan->count;
}

// A count as the messages write it: the whole number the request stated
// (`bins = `), which a double would round past 2^53; else the bins a width
// makes, or words when they have overflowed.
std::string count_text(const std::optional<ir::BinSpec>& spec, double count) {
  if (spec && spec->bins) return std::to_string(std::max<std::uint64_t>(*spec->bins, 1));
  return std::isfinite(count) ? num::shortest(count) : "countless";
}

// Bins past the ceiling on one axis: the transforms cut nothing that fine.
bool axis_past_ceiling(const ir::Layer& layer, ir::Channel axis, double count, findings::Diagnostics& out) {
  if (count <= static_cast<double>(limits::kMaxBins)) return false;
  out.push_back({"kiv: `" + std::string(ir::name(layer.mark)) + " * bin` here cuts the " + std::string(ir::name(axis)) +
                     " axis into " + count_text(layer.bin, count) + " bins, more than the " +
                     std::to_string(limits::kMaxBins) +
                     " one axis can hold. Ask for fewer: `bin(bins = )` sets how many bins the axis gets, and a "
                     "wider `bin(width = )` makes fewer.",
                 findings::DiagnosticLevel::Error});
  return true;
}

}  // namespace
}  // namespace ceiling_checks

void check_cell_ceilings(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace ceiling_checks;
  const ir::Layer& layer = turn.layer;
  if (!turn.table) return;
  const std::string mark(ir::name(layer.mark));
  const bool two_dimensions = grammar::reads_two_dimensions(layer.mark, layer.transforms, turn.axes.space);

  if (ir::has_transform(layer, ir::Transform::Bin) && !two_dimensions) {
    // One axis is binned: the one the layer's positions run along.
    const bool sideways = grammar::plot_orient(turn.plot, turn.tables);
    const ir::Channel axis =
        grammar::layer_transposed(turn.plot, layer, turn.table, sideways, &turn.axes) ? ir::Channel::Y : ir::Channel::X;
    const ir::ChannelDef* def = grammar::binding_of(turn.plot, layer, axis, &turn.axes);
    if (def && turn.table->float_col(def->field))
      if (const auto count = axis_cells(turn, axis)) axis_past_ceiling(layer, axis, *count, out);
  }

  if (ir::has_transform(layer, ir::Transform::Bin) && two_dimensions) {
    const ir::ChannelDef* xdef = grammar::binding_of(turn.plot, layer, ir::Channel::X, &turn.axes);
    const ir::ChannelDef* ydef = grammar::binding_of(turn.plot, layer, ir::Channel::Y, &turn.axes);
    const bool x_text = xdef && turn.table->str_col(xdef->field);
    const bool y_text = ydef && turn.table->str_col(ydef->field);
    const auto nx = axis_cells(turn, ir::Channel::X);
    const auto ny = axis_cells(turn, ir::Channel::Y);
    // An axis past the bin ceiling is refused on its own, hexagons too.
    bool past = false;
    if (nx && !x_text) past = axis_past_ceiling(layer, ir::Channel::X, *nx, out);
    if (ny && !y_text) past = axis_past_ceiling(layer, ir::Channel::Y, *ny, out) || past;
    // Hexagons over two numeric axes are held sparsely; two categorical
    // axes are not binned at all.
    const bool sparse = transform::is_hex_tiling(layer.bin) && !x_text && !y_text;
    if (!past && !sparse && !(x_text && y_text) && nx && ny &&
        !transform::grid_fits(static_cast<std::size_t>(*nx), static_cast<std::size_t>(*ny))) {
      // Both counts are at most the table's rows or the bin ceiling, so the product fits.
      const auto cx = static_cast<std::size_t>(*nx);
      const auto cy = static_cast<std::size_t>(*ny);
      out.push_back({"kiv: `" + mark + " * bin` here cuts the plane into " + std::to_string(cx) + " × " +
                         std::to_string(cy) + " = " + std::to_string(cx * cy) + " cells, more than the " +
                         std::to_string(limits::kMaxGridCells) +
                         " one layer can hold. Ask for fewer: `bin(bins = )` sets how many cells each axis gets, "
                         "and a wider `bin(width = )` makes fewer.",
                     findings::DiagnosticLevel::Error});
    }
  }

  if (ir::has_transform(layer, ir::Transform::Density) && two_dimensions &&
      grammar::field_geometry(layer) == grammar::FieldGeometry::ContourRings && layer.density &&
      layer.density->levels && *layer.density->levels > limits::kMaxContourLevels) {
    const std::string asked = std::to_string(*layer.density->levels);
    const std::string most = std::to_string(limits::kMaxContourLevels);
    out.push_back({"kiv: `density(levels = " + asked + ")` asks for " + asked + " contour levels, more than the " +
                       most + " one layer can trace. Ask for at most " + most +
                       ": a handful of levels reads best, and the default is 6.",
                   findings::DiagnosticLevel::Error});
  }
}

}  // namespace kiv::legality
