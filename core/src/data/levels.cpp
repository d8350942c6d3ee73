/*
 * Works out the steps of an animation from one column over several frames: the keys, their labels
 * and how long each is held. Numeric keys leave frames_across ascending and distinct, so the
 * differences frame_holds takes between neighbours are positive gaps. hold_starts turns such
 * weights into running start positions.
 */
#include "data/levels.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "work/meter.h"

namespace kiv::data {

std::vector<FrameLevel> frames_across(std::span<const DataFrame* const> frames, std::string_view name,
                                      work::Meter* meter) {
  std::vector<FrameLevel> out;
  // One text column is enough to make every key a category, so a result never mixes numbers and
  // texts.
  const bool any_text = std::any_of(frames.begin(), frames.end(), [&](const DataFrame* f) {
    return f->str_col(name) != nullptr;
  });
  if (any_text) {
    for (std::string& c : categories_across(frames, name, meter)) {
      out.push_back(FrameLevel{c, FrameKey{c}});
    }
    return out;
  }
  std::optional<time::TimeUnit> unit;
  std::vector<double> keys;
  // A table that several layers share adds no level the second time: its
  // keys are gathered (and sorted) once.
  for (const DataFrame* f : distinct_frames(frames)) {
    const Column* c = f->column(name);
    const Column::Numeric* n = c ? c->numeric() : nullptr;
    if (!n) continue;
    // Once set, the unit labels every key, whatever unit a later frame carries.
    if (!unit) unit = n->time;
    work::charge(meter, work::Kind::RowsRead, static_cast<double>(n->values.size()));
    for (double v : n->values) {
      if (std::isfinite(v)) keys.push_back(v);
    }
  }
  work::charge(meter, work::Kind::SortSteps, work::sort_steps(keys.size()));
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  out.reserve(keys.size());
  for (double k : keys) {
    std::string label = unit ? time::fmt_moment(k, *unit == time::TimeUnit::Second) : fmt_level(k);
    out.push_back(FrameLevel{std::move(label), FrameKey{k}});
  }
  return out;
}

std::string fmt_level(double v) {
  if (!std::isfinite(v)) return {};
  // The bound keeps the cast to long long in range; the cast would drop the sign of negative zero,
  // hence the separate case.
  if (std::trunc(v) == v && std::fabs(v) < 1e15) {
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    return fmt::format("{}", static_cast<long long>(v));
  }
  // 2.5 is printed as 2.500000 and cut to 2.5. The point stops the loop, so zeros of the whole
  // part survive.
  std::string s = fmt::format("{:.6f}", v);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::vector<double> hold_starts(std::span<const double> holds) {
  std::vector<double> out;
  out.reserve(holds.size() + 1);
  double sum = 0.0;
  out.push_back(sum);
  for (const double hold : holds) out.push_back(sum += hold);
  return out;
}

std::vector<double> frame_holds(std::span<const FrameLevel> levels) {
  std::vector<double> out(levels.size(), 1.0);
  const bool all_numbers = std::all_of(levels.begin(), levels.end(), [](const FrameLevel& l) {
    return std::holds_alternative<double>(l.key);
  });
  if (levels.size() < 2 || !all_numbers) return out;
  std::vector<double> gaps(levels.size() - 1);
  for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
    gaps[i] = std::get<double>(levels[i + 1].key) - std::get<double>(levels[i].key);
  }
  std::vector<double> sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  // The lower middle gap when their number is even. Keys 0, 1, 3, 13 have gaps 1, 2, 10 and median
  // 2; the ratios 0.5, 1, 5 become holds 0.5, 1 and 4 (capped), and the last level keeps 1.
  const double m = sorted[(sorted.size() - 1) / 2];
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    // The division first and the scaling second; a NaN ratio stays NaN.
    const double r = std::clamp(std::round((gaps[i] / m) * 4.0), 1.0, 16.0);
    out[i] = r * 0.25;
  }
  return out;
}

}  // namespace kiv::data
