#pragma once
// Levels of the play channel (animation frames): which rows each frame
// shows, its label, and how long each frame is held relative to the others.
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "data/frame.h"

namespace kiv::data {

// The key that selects one frame's rows: a number (rows chosen with
// filter_float_eq) or a category (rows chosen with filter_str_eq).
using FrameKey = std::variant<double, std::string>;

struct FrameLevel {
  std::string label;
  FrameKey key;
  bool operator==(const FrameLevel&) const = default;
};

// The play levels of a column over several frames. A Text column anywhere
// gives one level per category (categories_across order). Otherwise the
// distinct finite numbers, ascending, labelled by fmt_level, or as moments
// in the first time unit found. No frame holding the column gives none.
// With a meter, the rows read (and the numbers' sort) are charged before the
// pass over each frame.
std::vector<FrameLevel> frames_across(std::span<const DataFrame* const> frames, std::string_view name,
                                      work::Meter* meter = nullptr);

// The label of a numeric level: whole numbers below 1e15 in magnitude as
// integers ("-0" for negative zero), others with at most six decimals and no
// trailing zeros; the empty text for NaN and the infinities.
std::string fmt_level(double v);

// One relative hold weight per level: a multiple of 0.25 between 0.25 and 4
// proportional to the gap to the next key, the median gap being held 1; the
// last level, and every level when any key is a text or there are fewer than
// two levels, gets 1.
std::vector<double> frame_holds(std::span<const FrameLevel> levels);

// Where each frame starts in the cycle, in hold weights: entry k is the sum
// of the holds before frame k, added in frame order; one entry more than
// the holds, the last their total. Worked out once, so that timing each of
// n frames does not add up the holds again.
std::vector<double> hold_starts(std::span<const double> holds);

}  // namespace kiv::data
