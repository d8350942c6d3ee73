#include "render/plan/polar_angles.h"

#include <cmath>
#include <iterator>
#include <map>

namespace kiv::render::plan {

namespace polar_angles_at {
namespace {

// Whether fraction f falls on `kept` a whole number of turns away, within
// 1e-9 either side.
bool repeats(double f, double kept) {
  const double diff = f - kept;
  const double within_turn = diff - std::floor(diff);
  return within_turn < 1e-9 || within_turn > 1.0 - 1e-9;
}

}  // namespace
}  // namespace polar_angles_at

std::vector<PolarAngle> polar_angles(std::span<const double> values,
                                     std::span<const std::string> labels, double lo, double hi) {
  using namespace polar_angles_at;
  std::vector<PolarAngle> out;
  const double width = hi - lo;
  const bool flat = std::fabs(width) < 1e-12;
  // The kept fractions by their place within one turn: a fraction that falls
  // on a kept one is within 1e-9 of it around the turn, so it can only be
  // the nearest kept place on either side (the first and last places being
  // neighbours across the turn's end). Two on each side are asked, against
  // rounding in the places; each is asked as the whole list once was.
  std::multimap<double, double> kept;
  const auto near = [&](double f) {
    const double place = f - std::floor(f);
    auto above = kept.lower_bound(place);
    auto below = above;
    for (int k = 0; k < 2 && !kept.empty(); ++k) {
      if (above == kept.end()) above = kept.begin();
      if (repeats(f, above->second)) return true;
      ++above;
      if (below == kept.begin()) below = kept.end();
      --below;
      if (repeats(f, below->second)) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double f = flat ? 0.5 : (values[i] - lo) / width;
    if (!std::isfinite(f)) continue;
    if (near(f)) continue;
    kept.emplace(f - std::floor(f), f);
    out.push_back({f, i < labels.size() ? labels[i] : std::string()});
  }
  return out;
}

}  // namespace kiv::render::plan
