#pragma once
// The space a plot is drawn in, derived from its coordinate setting, its z
// binding and, under `space(...)`, whether some layer computes a height.
#include <array>
#include <cstdint>
#include <string_view>

#include "ir/plot.h"

namespace kiv::grammar {

// In the order of the rules matrix's spaces list (not that of ir::CoordKind).
enum class PlotSpace : std::uint8_t { Flat, Space, Polar, Nest, Globe, Map, Network };
inline constexpr std::array<std::string_view, 7> kPlotSpaceNames = {"flat",  "space", "polar",  "nest",
                                                                    "globe", "map",   "network"};
constexpr std::string_view name(PlotSpace s) { return kPlotSpaceNames[static_cast<std::size_t>(s)]; }

// The plot is the scope-resolved one. A flat plot with something on z stands
// in the cube; a `space(...)` plot with nothing in three dimensions is flat.
PlotSpace space_of(const ir::PlotSpec& plot);

// Whether a layer's transforms stand a computed height up on z.
bool raises_height(const ir::Layer& layer);

// The definitions behind a plot's x, y and z (ir::PlotSpec::axis_def) and its
// space, worked out in one walk over its layers. Each of those questions
// walks the layers again, so code that asks them per layer, panel or frame
// works this out once per plot and passes it on. It points into the plot,
// which must outlive it with its layers unchanged.
struct PlotAxes {
  const ir::ChannelDef* x = nullptr;
  const ir::ChannelDef* y = nullptr;
  const ir::ChannelDef* z = nullptr;
  PlotSpace space = PlotSpace::Flat;

  // The definition behind x, y or z; none for every other channel.
  const ir::ChannelDef* def(ir::Channel channel) const;
};
PlotAxes plot_axes(const ir::PlotSpec& plot);

// The plot's axis definition of a channel: read from `axes` when given, else
// asked of the plot.
const ir::ChannelDef* axis_def(const ir::PlotSpec& plot, const PlotAxes* axes, ir::Channel channel);
// The plot's space: read from `axes` when given, else worked out.
PlotSpace space_of(const ir::PlotSpec& plot, const PlotAxes* axes);

// The latitude at which a conformal (`preserve = "angle"`) map stops:
// atan(sinh(π)) in degrees, where Mercator makes the world square (the pole
// sits at y = π). Latitudes beyond it are clamped onto it.
inline constexpr double kMercatorLimit = 85.05112877980659;

}  // namespace kiv::grammar
