#pragma once
// The angle axis of a polar panel labelled at fractions of a turn.
#include <span>
#include <string>
#include <vector>

namespace kiv::render::plan {

struct PolarAngle {
  double fraction = 0.0;  // of a full turn from the frame's start
  std::string label;
  bool operator==(const PolarAngle&) const = default;
};

// The ticks of the angle axis (values, and labels by the same index) over its
// range lo..hi as fractions (v − lo) / (hi − lo), or 0.5 each when the range
// is narrower than 1e-12. Fractions that are not numbers are dropped, and so
// is one that falls on an earlier kept fraction a whole number of turns away
// (within 1e-9): the first wins. A tick without a label gets an empty one.
std::vector<PolarAngle> polar_angles(std::span<const double> values,
                                     std::span<const std::string> labels, double lo, double hi);

}  // namespace kiv::render::plan
