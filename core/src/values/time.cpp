#include "values/time.h"

#include <fmt/format.h>

#include "values/num.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kiv::time {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

}  // namespace

bool within_calendar(double moment) { return !(std::fabs(moment) >= kCalendarReach); }

DayAndSeconds split_moment(double moment) {
  constexpr double kDay = static_cast<double>(kSecondsPerDay);
  // Below 2^53 the quotient, the product and the difference are exact.
  constexpr double kExact = 9007199254740992.0;
  if (!(std::fabs(moment) >= kExact)) {
    const std::int64_t d = num::saturating_int64(std::floor(moment / kDay));
    return {d, moment + static_cast<double>(d) * -kDay};
  }
  // Past it the moment is a whole number of seconds, but moment / 86400 and
  // d × 86400 round: the day may come out one late and the seconds negative
  // or past a day. Work in whole blocks of 2^32 days instead, where every
  // step is exact: fmod is, the multiple of the block that remains is a
  // double, and so is its quotient.
  constexpr double kBlockDays = 4294967296.0;
  constexpr double kBlock = kDay * kBlockDays;
  const double in_block = std::fmod(moment, kBlock);
  const double blocks = (moment - in_block) / kBlock;
  double seconds = std::fmod(in_block, kDay);
  if (seconds < 0) seconds += kDay;
  const std::int64_t days_in_block = num::saturating_int64((in_block - seconds) / kDay);
  // Within the reach the block count stays below 2^31; the clamp keeps the
  // sum inside 64 bits for moments past it.
  constexpr double kMostBlocks = 2147483647.0;
  const std::int64_t d = num::saturating_int64(std::clamp(blocks, -kMostBlocks, kMostBlocks)) *
                             static_cast<std::int64_t>(kBlockDays) +
                         days_in_block;
  return {d, seconds};
}

std::string fmt_moment(double moment, bool time_of_day) {
  if (!within_calendar(moment)) return std::isfinite(moment) ? num::shortest(moment) : std::string();
  const DayAndSeconds split = split_moment(moment);
  const CivilDate date = civil_from_days(split.day);
  // The year is padded to four characters, its sign included: -001, 0005.
  std::string out = fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
  if (!time_of_day) return out;
  const std::int64_t t = num::round_int64(split.seconds);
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
  return {.year = year, .month = month, .day = day};
}

std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Past the calendar's reach (about 2.5 × 10^16 years), with every day
  // count still inside 64 bits.
  constexpr std::int64_t kYears = 25'200'000'000'000'000;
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
