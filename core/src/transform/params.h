#pragma once
// The parameter records a layer's transform list runs with, as one bundle
// that the driver hands from kind to kind.
#include <optional>

#include "ir/layer.h"
#include "ir/params.h"
#include "work/meter.h"

namespace kiv::transform {

// An unset record leaves its kind at its defaults. `confidence` is the level
// record both the confidence and the smooth_band kinds run at.
struct Params {
  // The layer's records; its level record stands for confidence.
  static Params of(const ir::Layer& layer);

  std::optional<ir::BinSpec> bin;
  std::optional<ir::DensitySpec> density;
  std::optional<ir::RangeSpec> range;
  std::optional<ir::ConfidenceSpec> confidence;
  std::optional<ir::DeviationSpec> deviation;
  std::optional<ir::QuantileSpec> quantile;
  std::optional<ir::BoxSpec> box;
  std::optional<ir::BoundsSpec> bounds;
  std::optional<ir::StackSpec> stack;
  // The request's meter, charged with the windows' work of smoothing and
  // densities and the cells of the grids the kinds make; none counts nothing
  // (the checker's and the tests' runs).
  work::Meter* meter = nullptr;

  bool operator==(const Params&) const = default;
};

}  // namespace kiv::transform
