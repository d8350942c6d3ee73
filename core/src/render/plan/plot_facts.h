#pragma once
// The values a drawing derives once from its scope-resolved plot, before it
// reads any table: the axis names (bound or computed by a layer's
// transforms), the space and view angles, orientation, log scales and time
// units.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "grammar/plot_space.h"
#include "ir/plot.h"
#include "render/context.h"
#include "values/time.h"

namespace kiv::render::plan {

struct PlotFacts {
  std::string x_field;
  std::string y_field;
  std::string z_field;
  // What keeps rows from their own positions: "polar", "globe", "map" or the
  // placement reading of the layers; none when rows stand where they are.
  std::optional<std::string> placement_word;
  grammar::PlotSpace space = grammar::PlotSpace::Flat;
  double view_turn = 30.0;
  double view_tilt = 25.0;
  bool network_3d = false;
  bool sideways = false;
  bool x_log = false;
  bool y_log = false;
  double x_base = 10.0;
  double y_base = 10.0;
  std::optional<time::TimeUnit> x_time;
  std::optional<time::TimeUnit> y_time;
  bool has_partition = false;
  bool y_is_depth = false;
  bool has_dendrogram = false;
  bool polar_without_x = false;

  // The cube, or a network laid out in three dimensions.
  bool three_d() const { return space == grammar::PlotSpace::Space || network_3d; }
};

// The slot and bin flags of the domains phase that the axes read.
struct SlotFlags {
  // Per layer in layer order, the axis along which its bins are slots it
  // fills edge to edge (`grammar::bin_slot_axis`); none for other layers.
  std::vector<std::optional<ir::Channel>> bin_slots;
  bool has_bar = false;
  bool area_slotted = false;
  bool step_binned = false;
  bool slot_axis = false;

  // Whether some layer's bins are slots along `axis`: that axis reaches
  // half a bin past the first and the last centre.
  bool bins_slots_along(ir::Channel axis) const {
    return std::find(bin_slots.begin(), bin_slots.end(), axis) != bin_slots.end();
  }
};

// The plot facts with the slot and bin flags: the one record of axis facts
// the later phases are handed.
struct AxisSettings : PlotFacts, SlotFlags {
  // A map with a frame: its tables are projected, and limits stated in
  // degrees have already cut their rows; they do not bound its axes.
  bool map_framed = false;
};

// The plot facts of a scope-resolved plot read through `context`.
PlotFacts plot_facts(const ir::PlotSpec& plot, const RenderContext& context);

// The computed height of a cube plot without a z binding: "proportion",
// "count" or "density" from the first layer that draws such a field; empty
// when none does.
std::string cube_height_name(const ir::PlotSpec& plot);

}  // namespace kiv::render::plan
