#pragma once
// Play: which binding names a plot's frames, and how long a frame is held.
// The checker's loop warning, the drawing's animation and the GIF's frame
// delays all read these.
#include "ir/channel.h"
#include "ir/plot.h"

namespace kiv::grammar {

// Seconds one relative frame hold lasts at speed 1.
inline constexpr double kHoldSeconds = 0.8;

// The play binding of the first layer that binds play itself, in layer order;
// none when no layer does. Give it the scope-resolved plot: a plot-wide play
// counts only once written into the layers.
const ir::ChannelDef* play_binding(const ir::PlotSpec& plot);

// Seconds one relative frame hold lasts under `play`: kHoldSeconds divided by
// its speed when that is finite and above zero; kHoldSeconds without a play
// binding, without a speed, or with any other speed.
double hold_seconds(const ir::ChannelDef* play);

}  // namespace kiv::grammar
