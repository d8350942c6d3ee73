#include "transform/params.h"

namespace kiv::transform {

Params Params::of(const ir::Layer& layer) {
  return Params{layer.bin,      layer.density, layer.range,  layer.level_record(), layer.deviation,
                layer.quantile, layer.box,     layer.bounds, layer.stack,          nullptr};
}

}  // namespace kiv::transform
