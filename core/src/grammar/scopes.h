#pragma once
// Scopes and the small readings of a layer that the checker, the legends and
// the renderer must agree on: which binding a layer reads for a channel, the
// kind of a named column, which columns split a layer into groups, whether a
// layer draws a two-dimensional field and which measure it carries, and what
// keeps a plot's rows from their own data positions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "grammar/plot_space.h"
#include "grammar/rules.h"
#include "ir/layer.h"
#include "ir/plot.h"

namespace kiv::grammar {

// A copy of the plot in which every plot-wide binding is written into each
// layer that does not bind that channel itself and whose mark is not ruled
// cannot for it, and every box layer whose list lacks `box` gets it appended.
// The plot's own x, y and z stay where they are (see binding_of).
ir::PlotSpec resolve_scopes(const ir::PlotSpec& plot);

// The layer's own encodings entry for a channel, or none.
using ir::own_binding;

// The definition a layer reads for a channel: its own; for x, y and z else
// the plot's (ir::PlotSpec::axis_def), except that on a globe only `bar`
// layers read z that way. Other channels are the layer's own or none.
// `axes`: the plot's, worked out once, for a caller that asks per layer.
const ir::ChannelDef* binding_of(const ir::PlotSpec& plot, const ir::Layer& layer, ir::Channel channel,
                                 const PlotAxes* axes = nullptr);

// The kind of a named column: continuous (numbers, moments included), discrete
// (text), none when the table has no such column.
std::optional<Accepts> actual_type(const data::DataFrame& table, std::string_view name);

// Whether a number column holds a finite value below zero (negative zero and
// negative infinity do not count).
bool has_negative(const data::DataFrame& table, std::string_view name);

// The distinct columns bound to color, group, pattern and shape, in that order.
std::vector<std::string_view> split_fields_of(const ir::Layer& layer);

// A path or zone layer whose transforms build a field.
bool is_field_layer(const ir::Layer& layer);

enum class FieldGeometry : std::uint8_t { Cells, ContourRings, NotAField };
FieldGeometry field_geometry(const ir::Layer& layer);

// The measure a field layer carries: "level" for contour rings, else
// "proportion", "count" or "density"; none for other layers.
std::optional<std::string_view> field_measure(const ir::Layer& layer);

// The columns a `cluster` layer clusters by: the value is the `cluster`
// block's `value`, else the column of the layer's own `color` binding (empty
// when neither names one); the profiles run over the block's `over`, else
// over nothing. The drawing and the page check both read them here, so that
// the order an axis is drawn in is the order the check compares.
struct ClusterColumns {
  std::string_view value;
  std::optional<std::string_view> over;
};
ClusterColumns cluster_columns(const ir::Layer& layer);

// Whether some cluster layer of the plot orders `column` on `channel` (x, y or
// z): it reads the column there and does not profile it over itself.
bool cluster_orders(const ir::PlotSpec& plot, ir::Channel channel, std::string_view column);

// The marks that stand a height up on z in the cube.
bool is_cube_height_mark(ir::Mark mark);

// Whether a layer of this mark can carry a computed measure in this space:
// path and zone anywhere; bar, interval, box and surface in the cube.
bool is_measure_eligible(ir::Mark mark, PlotSpace space);

// The measure a layer's colour or height names: field_measure for path and
// zone; in the cube the measure word of a bar, interval, box or surface.
std::optional<std::string_view> measurement_column(const ir::PlotSpec& plot, const ir::Layer& layer);

// Whether the colour a layer shows is the measure it computes rather than a
// mapped column.
bool color_is_the_measurement(const ir::PlotSpec& plot, const ir::Layer& layer);

// Whether a layer of this mark reads a field over both positions.
bool reads_two_dimensions(ir::Mark mark, std::span<const ir::Transform> transforms, PlotSpace space);

// The word for what keeps the plot's rows from their own positions: "network",
// "jitter", "repel", "dodge", "stack", "bounds", "summary" or "mark"; none when
// some layer draws its rows in place (or there are no layers).
std::optional<std::string_view> why_not_placed(const ir::PlotSpec& plot);

}  // namespace kiv::grammar
