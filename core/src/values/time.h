#pragma once
// Time units: a numeric column that holds moments (seconds since
// 1970-01-01T00:00:00) shown as dates or with the time of day.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::time {

enum class TimeUnit : std::uint8_t { Day, Second };
inline constexpr std::array<std::string_view, 2> kTimeUnitNames = {"day", "second"};
constexpr std::string_view name(TimeUnit u) { return kTimeUnitNames[static_cast<std::size_t>(u)]; }

// Moments of this magnitude or more, and the infinities, lie past the 64-bit
// day count: the calendar does not write them.
inline constexpr double kCalendarReach = 7.9e23;

// Whether the calendar writes a moment as a date: NaN counts, as 0.
bool within_calendar(double moment);

// The text form of a moment: the proleptic Gregorian date with astronomical
// year numbering ("1970-01-01", "-001-12-31", "10000-01-01"), and with
// `time_of_day` also " HH:MM" plus ":SS" when the seconds are not zero. Every
// day is 86400 s; the moment is rounded to the second, halves away from zero,
// and a moment within half a second of the next midnight keeps its date and
// shows hour 24. NaN reads as 0. A finite moment past the calendar's reach is
// written as its count of seconds in shortest form, with or without
// `time_of_day`; an infinite one as the empty text. Never fails.
std::string fmt_moment(double moment, bool time_of_day);

// A moment within the calendar as the day that holds it, counted from
// 1970-01-01, and the seconds since that day's midnight, from 0 up to (not
// including) 86400; unrounded. NaN gives day 0 and NaN seconds; past the
// calendar's reach the parts mean nothing, but the work stays defined.
struct DayAndSeconds {
  std::int64_t day;
  double seconds;
};
DayAndSeconds split_moment(double moment);

// A proleptic Gregorian date; month and day count from 1.
struct CivilDate {
  std::int64_t year;
  std::int64_t month;
  std::int64_t day;

  bool operator==(const CivilDate&) const = default;
};

// The date of a day count from 1970-01-01 (day 0), and back. Day counts and
// years past the calendar's reach are clamped first so that no sum
// overflows; within it both are exact.
CivilDate civil_from_days(std::int64_t days);
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day);

}  // namespace kiv::time
