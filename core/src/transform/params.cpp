/*
 * Gathers one layer's transform records into a Params; the meter stays null, so a caller wanting
 * work counted sets it afterwards.
 */
#include "transform/params.h"

namespace kiv::transform {

Params Params::of(const ir::Layer& layer) {
  return Params{.bin = layer.bin, .density = layer.density, .range = layer.range, .confidence = layer.level_record(),
                .deviation = layer.deviation, .quantile = layer.quantile, .box = layer.box, .bounds = layer.bounds,
                .stack = layer.stack, .meter = nullptr};
}

}  // namespace kiv::transform
