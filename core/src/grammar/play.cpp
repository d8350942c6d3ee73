/*
 * Finds the first layer's play binding and turns its speed into a hold time, so a speed of 2 holds
 * a frame for 0.4 seconds.
 */
#include "grammar/play.h"

#include <cmath>

namespace kiv::grammar {

const ir::ChannelDef* play_binding(const ir::PlotSpec& plot) {
  for (const ir::Layer& layer : plot.layers)
    if (const ir::ChannelDef* play = ir::own_binding(layer, ir::Channel::Play)) return play;
  return nullptr;
}

double hold_seconds(const ir::ChannelDef* play) {
  if (play && play->speed && std::isfinite(*play->speed) && *play->speed > 0.0) return kHoldSeconds / *play->speed;
  return kHoldSeconds;
}

}  // namespace kiv::grammar
