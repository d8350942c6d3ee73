#pragma once
// The start of every panel: its clip identifier, its background (a plane
// rectangle, a polar disk, or a globe's sphere with graticule and rim) and
// the clip path the mark groups reference.
#include <optional>
#include <string>
#include <string_view>

#include "ir/plot.h"
#include "render/globe.h"
#include "render/polar.h"
#include "render/svg/panel_context.h"

namespace kiv::render::svg {

// The fill of every panel: the theme's background as written, else a light
// grey.
std::string panel_fill(const ir::ThemeSpec& resolved_theme);

// "clip-{x0}-{y0}-{x1}-{y1}" with each edge in tenths of a pixel, rounded
// half away from zero.
std::string clip_id(const PlotRect& rect);

// The plane background rectangle and its clip path, edges as plain numbers.
void write_plane_panel(std::string& svg, const PlotRect& rect, std::string_view clip, std::string_view fill);

// The room a polar frame keeps for its angle labels, px: `pad` on every side
// of the disk and `side` more to its left and right; none without x.
struct PolarLabelRoom {
  double pad = 0.0;
  double side = 0.0;
};
PolarLabelRoom polar_label_room(double tick_font_size, bool without_x);

// The polar frame of a panel: its centre, the radius left once the angle
// labels have room, and the start angle (a categorical angle axis of n slots
// centres its first slot on the start).
polar::Polar polar_frame(const PlotRect& rect, double start_degrees, double tick_font_size, bool without_x,
                         std::size_t x_category_count);

// The polar disk and its circular clip path.
void write_polar_disk(std::string& svg, const polar::Polar& frame, std::string_view clip, std::string_view fill);

// Room a globe leaves around its sphere for spikes standing on it.
double spike_allowance(const ir::PlotSpec& plot, std::string_view z_field);

// The globe view of a panel.
globe::Globe globe_view(const ir::PlotSpec& plot, const PlotRect& rect, double allowance);

// The sphere, its clip, the graticule (as the theme's grid asks) and the rim.
void write_globe_panel(std::string& svg, const globe::Globe& view, double allowance, std::string_view clip,
                       std::string_view fill, const ir::ThemeSpec& resolved_theme);

}  // namespace kiv::render::svg
