#pragma once
// The axes of one panel as later phases read them, the tick lists of a
// map's axes in degrees with the projections that place them, axis titles
// and the widest y tick label. Pure functions of values the renderer has
// already computed.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ir/channel.h"
#include "ir/plot.h"
#include "ir/space.h"
#include "render/plan/axis.h"
#include "render/ticks.h"

namespace kiv::render::plan {

// The x, y and z axes of one set of layer tables: the whole plot's, or one
// facet panel's when some axis scales freely.
struct PanelAxes {
  ticks::TickSpec x;
  ticks::TickSpec y;
  ticks::TickSpec z;
  std::optional<std::vector<std::string>> x_categories;  // none on a continuous axis
  std::optional<std::vector<std::string>> y_categories;
  Range x_range{0.0, 1.0};  // extents, in axis units
  Range y_range{0.0, 1.0};
  Range z_range{0.0, 1.0};
  // Where the lowest cell bottom lies inside the y range, 0 to 1.
  double baseline = 0.0;
  Range x_domain{0.0, 1.0};  // the ranges the ticks were chosen over
  Range y_domain{0.0, 1.0};

  bool operator==(const PanelAxes&) const = default;
};

// Ticks of a map axis: positions in projected units with degree labels, and
// the degree value of every kept tick.
struct AngleTicks {
  ticks::TickSpec ticks;
  std::vector<double> degrees;
  bool operator==(const AngleTicks&) const = default;
};

// Nice degree ticks within the degree range whose projected positions lie in
// the projected range (ends in either order).
AngleTicks angle_ticks(std::uint64_t count, const std::function<double(double)>& project, Range degrees,
                       Range projected);

// The projected x of a longitude on a map, at a latitude the caller fixes
// (Mercator x does not depend on it).
double map_x_at(ir::Preserve preserve, double latitude, double longitude);
// The projected y of a latitude on a map.
double map_y(ir::Preserve preserve, double latitude);

// The title of the x or y axis: the stated label as written, else from the
// field; a y axis of shares is "Share", and one without a field is named
// after what its layers compute. Possibly empty.
std::string axis_title(const std::optional<std::string>& label, const ir::PlotSpec& plot, ir::Channel channel,
                       bool is_y);

// The widest y tick label over every panel at the font size, in px.
double widest_tick_label(std::span<const PanelAxes> panels, double font_size);

}  // namespace kiv::render::plan
