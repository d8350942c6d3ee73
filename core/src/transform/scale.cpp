/*
 * Turns data values into positions on a linear or logarithmic axis and finds the domain they span.
 * The domain code and log_column both go through log_position, so their results agree when given
 * the same base. On a log scale a value at or below zero becomes NaN, which the domain skips and
 * the rewritten column keeps; unplaceable counts such values with a test of its own on the raw
 * numbers.
 */
#include "transform/scale.h"

#include <cmath>
#include <limits>

namespace kiv::scale {

double log_base_of(const ir::ChannelDef& def) {
  if (def.base && *def.base > 1.0 && std::isfinite(*def.base)) return *def.base;
  return 10.0;
}

std::pair<std::optional<double>, std::optional<double>> usable_limits(const std::optional<ir::Limits>& limits) {
  if (!limits) return {};
  std::optional<double> lo = limits->first;
  std::optional<double> hi = limits->second;
  if (lo && !std::isfinite(*lo)) lo.reset();
  if (hi && !std::isfinite(*hi)) hi.reset();
  // Written as a negation so that equal ends are dropped too: 5 and 5 give no bounds, while a lone
  // 5 stays.
  if (lo && hi && !(*hi > *lo)) return {};
  return {lo, hi};
}

double log_position(double v, double base) {
  if (!(v > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  // The quotient below can miss whole powers by a rounding step, so 1000 in base 10 might not land
  // on 3.
  if (base == 10.0) return std::log10(v);
  if (base == 2.0) return std::log2(v);
  return std::log(v) / std::log(base);
}

ChannelScale ChannelScale::of_parts(std::span<const double> values, bool log,
                                    const std::pair<std::optional<double>, std::optional<double>>& bounds,
                                    double base) {
  auto position = [&](double v) { return log ? log_position(v, base) : v; };
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  bool any = false;
  for (double v : values) {
    const double p = position(v);
    if (!std::isfinite(p)) continue;
    any = true;
    if (p < lo) lo = p;
    if (p > hi) hi = p;
  }
  // On a log scale these are positions, so base 10 spans the values 1 to 10.
  if (!any) {
    lo = 0.0;
    hi = 1.0;
  }
  return ChannelScale{.log = log, .base = base, .min = lo, .max = hi}.within(bounds);
}

// Bounds are in data units: on a base 10 scale from 0 to 5, a lower bound of 100 gives 2 to 5.
ChannelScale ChannelScale::within(const std::pair<std::optional<double>, std::optional<double>>& bounds) const {
  auto position = [&](double v) { return log ? log_position(v, base) : v; };
  ChannelScale out = *this;
  if (bounds.first) {
    const double p = position(*bounds.first);
    if (std::isfinite(p)) out.min = p;
  }
  if (bounds.second) {
    const double p = position(*bounds.second);
    if (std::isfinite(p)) out.max = p;
  }
  return out;
}

data::DataFrame log_column(const data::DataFrame& table, std::string_view field, double base) {
  data::DataFrame out;
  for (const auto& [name, column] : table.columns) {
    const auto* numbers = column.numeric();
    if (numbers && name == field) {
      std::vector<double> logged;
      logged.reserve(numbers->values.size());
      // Unplaceable values stay as NaN, keeping the rows aligned with the other columns.
      for (double v : numbers->values) logged.push_back(log_position(v, base));
      out.insert(name, data::Column{data::Column::Numeric{std::move(logged), std::nullopt}});
    } else {
      out.insert(name, column);
    }
  }
  return out;
}

std::optional<Unplaceable> unplaceable(const data::DataFrame& table, std::string_view field) {
  const auto* values = table.float_col(field);
  if (!values) return std::nullopt;
  Unplaceable found{.count = 0, .length = values->size(), .smallest = std::numeric_limits<double>::infinity()};
  for (double v : *values) {
    if (std::isfinite(v) && v > 0.0) continue;
    ++found.count;
    // For 5, 0, -2 and NaN the count is 3 of 4 and the smallest -2.
    if (!std::isnan(v) && v < found.smallest) found.smallest = v;
  }
  if (found.count == 0) return std::nullopt;
  return found;
}

}  // namespace kiv::scale
