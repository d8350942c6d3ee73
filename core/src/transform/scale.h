#pragma once
// Numeric channel scales: linear or logarithmic with a domain, the log
// position of a value, a table whose axis column holds log positions, and
// the values a log scale has no place for.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "data/frame.h"
#include "ir/channel.h"

namespace kiv::scale {

// The log base an axis or encoding asks for: its base when set, above 1 and
// finite; else 10.
double log_base_of(const ir::ChannelDef& def);

// Stated limits usable as bounds: each end when given and finite; both only
// when high > low.
std::pair<std::optional<double>, std::optional<double>> usable_limits(const std::optional<ir::Limits>& limits);

// A value's position on a log scale of base `base`: NaN for v <= 0 or NaN;
// log10 and log2 exactly for those bases, else ln(v) / ln(base).
double log_position(double v, double base);

// The numeric scale of one channel over a whole plot. `min` and `max` are in
// log positions when `log` is set; nothing orders them.
struct ChannelScale {
  bool log = false;
  double base = 0.0;  // meaningful only when `log`
  double min = 0.0;
  double max = 1.0;

  // The domain over the finite positions of the values (0 to 1 when there is
  // none); a stated end whose position is finite replaces the data's end.
  static ChannelScale of_parts(std::span<const double> values, bool log,
                               const std::pair<std::optional<double>, std::optional<double>>& bounds, double base);
  // This scale with each stated end whose position is finite in place of its
  // own end (what of_parts does to the data's domain).
  ChannelScale within(const std::pair<std::optional<double>, std::optional<double>>& bounds) const;

  bool operator==(const ChannelScale&) const = default;
};

// A copy of the table in which the number column `field` holds log positions
// (without a time unit). Every other column is copied as it is, with its
// declared levels and time unit: later category lists and legends read them.
data::DataFrame log_column(const data::DataFrame& table, std::string_view field, double base);

// The values of a number column a log scale cannot place (zero, negatives,
// NaN, infinities): how many, out of how many, and the smallest of them
// (NaN ignored; +infinity when all of them are NaN).
struct Unplaceable {
  std::uint64_t count = 0;
  std::uint64_t length = 0;
  double smallest = 0.0;
  bool operator==(const Unplaceable&) const = default;
};
// None for a missing or text column, or when every value is placeable.
std::optional<Unplaceable> unplaceable(const data::DataFrame& table, std::string_view field);

}  // namespace kiv::scale
