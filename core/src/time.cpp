#include "time.h"

#include <fmt/format.h>

#include "num.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kiv::time {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

}  // namespace

std::string fmt_moment(double moment, bool time_of_day) {
  const std::int64_t d = num::saturating_int64(std::floor(moment / static_cast<double>(kSecondsPerDay)));
  const CivilDate date = civil_from_days(d);
  // The year is padded to four characters, its sign included: -001, 0005.
  std::string out = fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
  if (!time_of_day) return out;
  const double since_midnight = moment + static_cast<double>(d) * -static_cast<double>(kSecondsPerDay);
  const std::int64_t t = num::saturating_int64(std::round(since_midnight));
  const std::int64_t hours = t / 3600;
  const std::int64_t minutes = (t - hours * 3600) / 60;
  const std::int64_t seconds = t - (t / 60) * 60;
  fmt::format_to(std::back_inserter(out), " {:02}:{:02}", hours, minutes);
  if (seconds != 0) fmt::format_to(std::back_inserter(out), ":{:02}", seconds);
  return out;
}

// The civil date of a day count from 1970-01-01, counted in 400-year eras
// from 0000-03-01 so that the leap day ends each era's years.
CivilDate civil_from_days(std::int64_t d) {
  // Day counts this far out belong to moments beyond any 64-bit day count
  // anyway; the clamp keeps the sums below from overflowing.
  constexpr std::int64_t kReach = std::numeric_limits<std::int64_t>::max() - 1'000'000;
  d = std::clamp(d, -kReach, kReach);
  const std::int64_t z = d + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  constexpr std::int64_t kYears = 1'000'000'000'000'000;  // 10^15: days stay far inside 64 bits
  year = std::clamp<std::int64_t>(year, -kYears, kYears);
  month = std::clamp<std::int64_t>(month, 1, 12);
  day = std::clamp<std::int64_t>(day, 1, 31);
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = month > 2 ? month - 3 : month + 9;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace kiv::time
