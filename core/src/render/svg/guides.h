#pragma once
// The light guides written before a panel's marks: grid lines across a
// plane panel at the tick positions, and the rings, spokes and rim of a
// polar panel.
#include <span>
#include <string>
#include <string_view>

#include "ir/plot.h"
#include "render/polar.h"
#include "render/svg/panel_context.h"
#include "render/ticks.h"

namespace kiv::render::svg {

// Whether the theme's grid setting draws the lines at one axis's ticks ("x"
// or "y"): that axis or "both", and both when the setting is unset.
bool grid_allows(const ir::ThemeSpec& theme, std::string_view axis);

// Which of the two sets of plane grid lines a plot draws.
struct GridDirections {
  bool vertical = true;    // at the x ticks
  bool horizontal = true;  // at the y ticks
};

// From the theme's grid setting; a bar layer without binning keeps only the
// lines across its measure axis; a dendrogram draws none along a category
// axis.
GridDirections grid_directions(const ir::PlotSpec& plot, const ir::ThemeSpec& resolved_theme, bool sideways,
                               bool dendrogram, bool x_categorical, bool y_categorical);

// An Equal Earth map's tick longitudes and the latitudes the map spans, in
// degrees: its vertical grid lines curve along these meridians.
struct Meridians {
  std::span<const double> longitudes;
  plan::Range latitudes{0.0, 0.0};
};

// The plane grid group (written even when both directions are off). With
// meridians, one per x tick, the vertical lines follow them instead.
void write_plane_grid(std::string& svg, const PlotRect& rect, const ticks::TickSpec& x, const plan::Range& x_range,
                      const ticks::TickSpec& y, const plan::Range& y_range, GridDirections directions,
                      const Meridians* meridians = nullptr);

// Whether a polar panel draws no rings and no spokes: nothing bound on x and
// no partition or flow layer.
bool polar_bare(const ir::PlotSpec& plot);

// The ring group with its rings and spokes (unless bare), then the rim
// (unless the theme's frame is "none").
void write_polar_guides(std::string& svg, const polar::Polar& frame, bool bare, const ticks::TickSpec& x,
                        const plan::Range& x_range, const ticks::TickSpec& y, const plan::Range& y_range, double spoke_start,
                        const ir::ThemeSpec& resolved_theme);

}  // namespace kiv::render::svg
