#include "render/plan/polar_angles.h"

#include <cmath>

namespace kiv::render::plan {

std::vector<PolarAngle> polar_angles(std::span<const double> values,
                                     std::span<const std::string> labels, double lo, double hi) {
  std::vector<PolarAngle> out;
  const double width = hi - lo;
  const bool flat = std::fabs(width) < 1e-12;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double f = flat ? 0.5 : (values[i] - lo) / width;
    if (!std::isfinite(f)) continue;
    bool repeats = false;
    for (const PolarAngle& kept : out) {
      const double diff = f - kept.fraction;
      const double within_turn = diff - std::floor(diff);
      if (within_turn < 1e-9 || within_turn > 1.0 - 1e-9) {
        repeats = true;
        break;
      }
    }
    if (repeats) continue;
    out.push_back({f, i < labels.size() ? labels[i] : std::string()});
  }
  return out;
}

}  // namespace kiv::render::plan
