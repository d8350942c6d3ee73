#pragma once
// How a plot lays out its category slots, as the checker and the renderer
// must agree on it: whether the plot is drawn sideways, whether a density
// layer is drawn as violins across the slots, and how far those reach.
#include <cstdint>
#include <optional>

#include "data/frame.h"
#include "grammar/plot_space.h"
#include "grammar/tables.h"
#include "ir/channel.h"
#include "ir/layer.h"
#include "ir/plot.h"

namespace kiv::grammar {

// Whether the plot is drawn sideways: categories along y, the measure along
// x. A dendrogram decides by its own bindings; otherwise the first bar,
// interval, box or summarising point layer with a table decides by the kinds
// of its x and y columns. Never sideways in a nest, without layers or tables,
// or when a bar layer is one pile.
bool plot_orient(const ir::PlotSpec& plot, const data::Tables& tables);

// How a density layer is drawn across category slots.
enum class SlotDensity : std::uint8_t {
  OnX,    // violins with their categories along x
  OnY,    // violins with their categories along y
  Across  // not drawn across slots
};

// Violins need a line, area, step or ribbon layer with `density`, a table, and
// one position on a Text column with the other on a Numeric one. `axes`:
// the plot's, worked out once, for a caller that asks per layer (as for
// layer_transposed).
SlotDensity slot_density(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame* table,
                         const PlotAxes* axes = nullptr);

// Whether a layer runs along y, its positions on y and its measure on x: on
// a sideways plot every bar, interval and box layer and every summarising
// point layer, and anywhere a density drawn as violins along y.
bool layer_transposed(const ir::PlotSpec& plot, const ir::Layer& layer, const data::DataFrame* table,
                      bool sideways, const PlotAxes* axes = nullptr);

// The axis along which a layer's bins are slots that it fills from edge to
// edge, half a bin either side of each centre: the position axis (y for a
// transposed layer) of a binned bar or step. None for any other layer.
std::optional<ir::Channel> bin_slot_axis(const ir::PlotSpec& plot, const ir::Layer& layer,
                                         const data::DataFrame* table, bool sideways);

// The violins' reach in slots along one axis (x or y): the largest among the
// ribbon layers and among all layers drawn as violins on that axis. A layer
// reaches by its density record's positive finite `reach`, else 0.4.
struct SlotReach {
  double ribbons = 0.0;
  double all = 0.0;
  bool operator==(const SlotReach&) const = default;
};
SlotReach slot_reach(const ir::PlotSpec& plot, const data::Tables& tables, ir::Channel axis);

// The violins' reach when nothing states one.
inline constexpr double kDefaultReach = 0.4;

}  // namespace kiv::grammar
