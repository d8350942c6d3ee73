#pragma once
// The axis phase of a drawing: every position axis of the whole plot and,
// when some axis scales freely, of every facet panel; the map axes in
// degrees; the room kept beside free panels for their own tick labels; the
// axis titles; the feet of values; and the warnings about tick counts that
// had to be widened. Pure functions; nothing here draws.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "findings/diagnostic.h"
#include "grammar/plot_space.h"
#include "ir/plot.h"
#include "render/context.h"
#include "render/layout.h"
#include "render/plan/axis.h"
#include "render/plan/axis_frames.h"
#include "render/plan/panel_axes.h"
#include "render/plan/phases.h"
#include "render/plan/plot_facts.h"
#include "values/time.h"

namespace kiv::render::plan {

// The settings from the plot facts and the domains phase's flags.
AxisSettings axis_settings(const PlotFacts& facts, const DomainFacts& domain);

// What the axes read of one drawing besides an axis basis; all borrowed.
struct AxisWorld {
  const ir::PlotSpec* plot = nullptr;  // scope-resolved
  const data::Tables* tables = nullptr;
  const RenderContext* context = nullptr;
  const layout::Fit* fit = nullptr;
  AxisSettings settings;
};

// A map plot's frame: its projection and the longitudes and latitudes its
// tables span, in degrees.
struct MapFrame {
  ir::Preserve preserve = ir::Preserve::Area;
  double lon_low = 0.0;
  double lon_high = 0.0;
  double lat_low = 0.0;
  double lat_high = 0.0;
  bool operator==(const MapFrame&) const = default;
};

// A map plot's frames: the whole plot's, and each panel's over its own
// tables in every play frame (none for a panel without a finite longitude or
// latitude).
struct MapFrames {
  std::optional<MapFrame> whole;
  std::vector<std::optional<MapFrame>> panels;
};

// A channel's tick count: its definition's when set and at least 2.
std::optional<std::uint64_t> axis_tick_count(const ir::PlotSpec& plot, ir::Channel channel);
// A channel's stated limits as written: none on both sides when both are
// given and high is not above low; each side when given and finite.
StatedLimits axis_limits(const ir::PlotSpec& plot, ir::Channel channel);
// Stated limits carried onto a log axis: a side at or below 0 or not finite
// afterwards is dropped.
StatedLimits limits_in_axis_units(const StatedLimits& limits, bool log, double base);

// The x, y and z axes of one set of layer tables.
PanelAxes table_axes(const AxisWorld& world, const AxisBasis& basis);

// One record per panel when x, y or z scales freely (empty otherwise): the
// panel's own axes on the free axes, the whole plot's on the others. `drawn`
// is frame-major: entry f x panels + p holds panel p's tables in frame f.
struct FreeAxes {
  bool x = false;
  bool y = false;
  bool z = false;
};
std::vector<PanelAxes> panel_axes(const AxisWorld& world, const BasisInputs& inputs, std::size_t panels,
                                  std::span<const std::vector<TableRef>> drawn, const PanelAxes& whole,
                                  const FreeAxes& free);

// The latitude whose projected y is `target`, by bisection over the
// projection's latitudes.
double latitude_at(ir::Preserve preserve, double target);

// The degrees behind a map panel's axes.
struct MapDegrees {
  std::vector<double> longitudes;
  Range latitudes{0.0, 0.0};
  // The panel draws the x ticks of its own record: its x scales freely, or
  // it is an Equal Earth panel whose y does (its meridians meet its foot at
  // its own lowest latitude).
  bool own_x_ticks = false;
};

// What the axis phase settles for the later phases.
struct SettledAxes {
  PanelAxes whole;
  std::vector<PanelAxes> panels;  // empty unless some axis is free
  // The ticks drawn for the whole plot: the whole record's, replaced by the
  // map axes, a depth axis or a centred stack.
  ticks::TickSpec x_ticks;
  ticks::TickSpec y_ticks;
  ticks::TickSpec z_ticks;
  std::optional<std::vector<double>> tick_longitudes;  // a map with a frame
  std::optional<Range> map_latitudes;
  // A map with a frame whose axes scale freely: per panel, the longitudes of
  // the x ticks it draws and the latitudes its y range spans. The ticks in
  // `panels` of its free axes (and of x where the panel draws its own) are in
  // degrees like the whole plot's drawn ones.
  std::vector<MapDegrees> panel_degrees;
  double room_x = 0.0;  // beside each free panel for its y tick labels, px
  double room_y = 0.0;  // below each free panel for its x tick labels
  std::string x_title;
  std::string y_title;
  std::string z_title;
  double y_foot = 0.0;        // -infinity on a log y axis
  double measure_foot = 0.0;  // -infinity on a log measure axis
};

// The whole axis phase; tick-count warnings are appended to `diagnostics`.
// `map` holds a map plot's frames (none on other plots).
SettledAxes settle_axes(const AxisWorld& world, const AxisBasis& whole_basis, const MapFrames& map,
                        const BasisInputs& panel_scope, std::size_t panels,
                        std::span<const std::vector<TableRef>> drawn, double tick_font_size,
                        std::vector<findings::Diagnostic>& diagnostics);

// The axis phase of a drawing: the whole plot's basis over every drawn
// table, each panel's over its own, then settle_axes.
SettledAxes settle_plot_axes(const AxisWorld& world, const DomainFacts& facts, const LayerData& data,
                             const MapFrames& map, double tick_font_size,
                             std::vector<findings::Diagnostic>& diagnostics);

// The warning about a tick count whose spacing had to be widened.
findings::Diagnostic widened_ticks_warning(std::string_view channel, std::string_view field, std::uint64_t count,
                                           const ticks::Widening& widening);

}  // namespace kiv::render::plan
