#pragma once
// The renderer's colour phase: everything whose colour depends on the data
// as a whole rather than on one panel (the category colour map, the ramp,
// the category lists that shapes and patterns share across panels, every
// layer's whole-plot view), then the legend boxes and the width their
// column takes at the right edge, given up with a Warning when the plot is
// too narrow to hold them beside its panels.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "findings/diagnostic.h"
#include "render/context.h"
#include "render/legend.h"
#include "render/palette.h"
#include "render/plan/grid.h"
#include "render/plan/layer_table.h"
#include "render/plan/phases.h"
#include "render/plan/stated.h"
#include "render/ticks.h"

namespace kiv::render::plan {

// What the colour phase builds for the later phases. Built in place: the
// views borrow from `tables`, `shared` and the drawn tables of the data
// phase, which must stay where they are.
struct ColorPhase {
  // Each layer's table over the whole plot, in layer order.
  std::vector<TableRef> tables;
  palette::ColorMap color_map;
  std::vector<std::string> ramp;
  // Each stop of the ramp read as its channels, once for every writer.
  std::vector<std::optional<palette::RgbTriple>> ramp_channels;
  SharedCategories shared;
  std::vector<Whole> wholes;
  std::vector<legend::LegendBox> boxes;
  // The legend column's width W plus the gap before it; 0 without boxes.
  double legend_width = 0.0;

  // The colour tables as the palette and the legends read them.
  std::vector<const data::DataFrame*> table_list() const;
};

// The colour phase up to the legend width. The legend width is measured
// with the renderer's tick font size for labels and label font size for
// titles, the sizes the legends are written with. The palette's warnings
// are appended to `diagnostics`.
void build_colors(ColorPhase& out, const DataInputs& inputs, const LayerData& data, std::span<const StatedAxis> stated,
                  double tick_font_size, double label_font_size, findings::Diagnostics& diagnostics);

// The room test: `trial_area_width` is the plot-area width (right minus
// left) of a panel grid laid out with the phase's legend width and an empty
// fit. When it is narrower than the legend column, the boxes are given up
// with one Warning and the legend width becomes 0. Does nothing without
// boxes.
void legend_room(ColorPhase& phase, double trial_area_width, double cell_width, findings::Diagnostics& diagnostics);

// The same test on a trial grid laid out like the drawing's first grid (the
// same setup, tick lists and angle) with the phase's legend width and an
// empty fit; the trial grid is dropped.
void legend_room(ColorPhase& phase, const GridFor& setup, const ticks::TickSpec& x, const ticks::TickSpec& y,
                 std::optional<double> angle, double cell_width, findings::Diagnostics& diagnostics);

// The Warning text of a legend column `width` px wide that a plot of
// `cell_width` px cannot hold.
std::string legend_room_warning(std::span<const legend::LegendBox> boxes, double width, double cell_width);

}  // namespace kiv::render::plan
