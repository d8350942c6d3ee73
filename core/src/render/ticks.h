#pragma once
// Where the ticks of an axis go and what they read: linear ticks for a
// requested count, ticks at stated values, logarithmic ticks and calendar
// ticks, with their labels. Pure functions; every bound on work is a fixed
// number (128 widenings, 28 linear values, 41 calendar instants, 57 year
// candidates), whatever the arguments.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "values/time.h"

namespace kiv::render::ticks {

// A note that a counted builder used a wider spacing than the requested
// count implies: two complete phrases, such as "a tick every 2" and "a tick
// every 5", which the renderer quotes.
struct Widening {
  std::string from;
  std::string to;

  bool operator==(const Widening&) const = default;
};

// The ticks of one axis. `values` are positions in the axis's coordinate
// (data values; exponents on a logarithmic axis; moments in seconds since
// 1970-01-01 on a calendar axis); `labels` has one text per value.
struct TickSpec {
  std::vector<double> values;
  std::vector<std::string> labels;
  std::optional<Widening> widening;
  // The chosen step (linear), the smallest gap (stated), 1 (logarithmic) or
  // the distance between the first two values, else 86400 (calendar).
  double step = 1.0;

  bool operator==(const TickSpec&) const = default;
};

// One candidate spacing of logarithmic ticks: every k-th whole exponent, or
// 1, 2 and 5 times every power of 10 (base 10 only).
struct LogStride {
  struct Powers {
    std::int64_t k = 1;
    bool operator==(const Powers&) const = default;
  };
  struct OneTwoFive {
    bool operator==(const OneTwoFive&) const = default;
  };
  std::variant<Powers, OneTwoFive> value;

  bool operator==(const LogStride&) const = default;
};

enum class CalendarUnit : std::uint8_t { Years, Months, Days, Hours, Minutes, Seconds };

// One candidate spacing of calendar ticks: `count` units (at least 1).
struct TimeInterval {
  CalendarUnit unit = CalendarUnit::Days;
  std::int64_t count = 1;

  bool operator==(const TimeInterval&) const = default;
};

// Length in seconds used to compare intervals with spans: a year is 31556952
// (the Gregorian mean), a month a twelfth of it.
double unit_seconds(CalendarUnit unit);
double interval_seconds(const TimeInterval& interval);

// The phrases of the widening note: "a tick at each power of 10", "a tick
// every 3 powers of 2", "ticks at 1, 2 and 5 times each power of 10"; "a tick
// every day", "a tick every week", "a tick every 2 weeks", "a tick every 6
// hours".
std::string phrase(const LogStride& stride, double base);
std::string phrase(const TimeInterval& interval);

// --- Builders -------------------------------------------------------------

// Linear ticks covering lo..hi, about `count` of them, the step widened until
// fewer than 27 fall inside `within` (when given). Equal ends give the three
// whole numbers around them. The values are not trimmed to `within`.
TickSpec nice_ticks_within(double lo, double hi, std::uint64_t count, std::optional<std::pair<double, double>> within);

// Ticks exactly at `values`, in the order given (the caller sorts); the
// step is the smallest gap above 1e-12, else 1. Labels are written for the
// step, all with one decimal more when one of them would miss its value by
// more than a twentieth of the step.
TickSpec ticks_at(std::span<const double> values);

// Logarithmic ticks over the exponent range lo..hi of base `base`.
TickSpec log_ticks(double lo, double hi, double base);

// Logarithmic ticks over lo..hi whose number inside low..high is near
// `count`.
TickSpec log_ticks_counted(double lo, double hi, double base, std::uint64_t count, double low, double high);

// Calendar ticks over the moments lo..hi; `with_time` allows intervals
// shorter than a day.
TickSpec time_ticks(bool with_time, double lo, double hi);

// Calendar ticks whose number inside low..high is near `count`.
TickSpec time_ticks_counted(bool with_time, std::uint64_t count, double lo, double hi, double low, double high);

// One calendar tick: the date and the second into that day that the tick
// rule stepped to, and the moment where the tick stands, in seconds since
// 1970-01-01. Far from 1970 the moment is the nearest double to that instant
// (or, under a day, to the sum of the steps), a little before or after it;
// the tick still reads the date and time it was placed at.
struct CalendarTick {
  double moment = 0.0;
  time::CivilDate date{.year = 1970, .month = 1, .day = 1};
  std::int64_t second_of_day = 0;

  bool operator==(const CalendarTick&) const = default;
};

// The calendar-aligned ticks of one interval (UTC, proleptic Gregorian;
// weeks start on Mondays), from the first at or before lo up to the first at
// or after hi, at most 41 of them.
std::vector<CalendarTick> calendar_ticks(const TimeInterval& interval, double lo, double hi);

// The moments of calendar_ticks.
std::vector<double> time_tick_values(const TimeInterval& interval, double lo, double hi);

// Which candidate tick count to use: among counts above 1 (and below 27 with
// `under_limit`), the nearest to `requested`; ties go to the larger count,
// then to the earlier candidate. None when no candidate is left.
std::optional<std::size_t> pick_counted(std::span<const std::uint64_t> counts, std::uint64_t requested,
                                        bool under_limit);

// --- Labels ---------------------------------------------------------------

// A linear tick's label, its precision set by the step: thousands ("2K")
// and millions ("3M") for steps of 1000 and more, whole numbers for steps of
// 1 and more, else as many decimals as the step needs (at most 6).
std::string format_tick(double value, double step);

// The shortest of x written with 0, 1, 2 or 3 decimals that reads back as
// x; none when no such text exists (always for NaN and the infinities).
std::optional<std::string> short_decimal(double x);

// base^exponent with a superscript exponent: "10¹²", "10⁻⁴", "e²", and for
// a fractional exponent a short mantissa: "2×10¹²".
std::string power_label(double base, double exponent);

// A logarithmic tick's label; value is base^exponent: "1K", "2M", "3B",
// short decimals ("0.001", "1024"), else power_label.
std::string format_log_tick(double value, double base, double exponent);

// A calendar tick's label, from the date and time of day it stands for:
// "2021", "Jan 2021", "Mar 5", "06:30" (the date at midnight), "00:00:15";
// a tick whose moment is past the calendar reads as time::fmt_moment writes
// that moment.
std::string calendar_tick_label(const CalendarTick& tick, CalendarUnit unit);

// The label of a tick at `moment`, read from the date and time of that
// moment's exact value.
std::string time_tick_label(double moment, CalendarUnit unit);

// The default axis title of a column: split at "_", each piece's first
// character upper-cased (full Unicode mapping), pieces joined by blanks:
// "net_income" → "Net Income".
std::string auto_label(std::string_view name);

}  // namespace kiv::render::ticks
