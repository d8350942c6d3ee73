#include "values/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace time_test {

using kiv::time::fmt_moment;

struct Case {
  double moment;
  const char* date;
  const char* with_time;
};

TEST(FmtMoment, DatesAndTimesOfDay) {
  const double nan = std::nan("");
  const Case cases[] = {
      {0, "1970-01-01", "1970-01-01 00:00"},
      {-1, "1969-12-31", "1969-12-31 23:59:59"},
      {951782400, "2000-02-29", "2000-02-29 00:00"},
      {43200, "1970-01-01", "1970-01-01 12:00"},
      {1700000000, "2023-11-14", "2023-11-14 22:13:20"},
      {1700000040, "2023-11-14", "2023-11-14 22:14"},
      {nan, "1970-01-01", "1970-01-01 00:00"},
      // Rounding to the second, halves away from zero.
      {0.4, "1970-01-01", "1970-01-01 00:00"},
      {0.5, "1970-01-01", "1970-01-01 00:00:01"},
      {1.5, "1970-01-01", "1970-01-01 00:00:02"},
      {2.5, "1970-01-01", "1970-01-01 00:00:03"},
      // Within half a second of midnight the date stays and the hour is 24.
      {86399.5, "1970-01-01", "1970-01-01 24:00"},
      {86399.4, "1970-01-01", "1970-01-01 23:59:59"},
      {-0.4, "1969-12-31", "1969-12-31 24:00"},
      // Five-digit and negative (astronomical) years.
      {253402300800, "10000-01-01", "10000-01-01 00:00"},
      {-62167219200, "0000-01-01", "0000-01-01 00:00"},
      {-62167219201, "-001-12-31", "-001-12-31 23:59:59"},
      {-451724169600, "-12345-06-07", "-12345-06-07 00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmt_moment(c.moment, false), c.date) << c.moment;
    EXPECT_EQ(fmt_moment(c.moment, true), c.with_time) << c.moment;
  }
}

TEST(FmtMoment, LeapDaysAcrossCenturiesAndNegativeYears) {
  // Each moment is a midnight; one second earlier is the day before.
  const struct {
    double moment;
    const char* day;
    const char* day_before;
  } cases[] = {
      {-62162121600, "0000-02-29", "0000-02-28"},   // year 0 is a leap year
      {-62162035200, "0000-03-01", "0000-02-29"},
      {-62193657600, "-001-03-01", "-001-02-28"},   // year -1 is not
      {-62288352000, "-004-02-29", "-004-02-28"},
      {-65317795200, "-100-03-01", "-100-02-28"},   // -100: a century, no leap day
      {-74784902400, "-400-02-29", "-400-02-28"},   // -400: a leap year
      {-2203891200, "1900-03-01", "1900-02-28"},
      {4107456000, "2100-02-28", "2100-02-27"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmt_moment(c.moment, false), c.day) << c.moment;
    EXPECT_EQ(fmt_moment(c.moment - 1, false), c.day_before) << c.moment;
  }
}

TEST(FmtMoment, FarMomentsReadAsTheirExactDateAndTime) {
  // Past 2^53 s the day and the seconds into it are those of the double's
  // exact value: neither the day nor the clock drifts with the rounding of
  // moment / 86400 and day × 86400 (which gave 09:06:08 for 10^20 s, and
  // negative clocks past 2^60).
  const Case cases[] = {
      {9007199254740992.0, "285428751-11-12", "285428751-11-12 07:36:32"},
      {-9007199254740992.0, "-285424812-02-20", "-285424812-02-20 16:23:28"},
      {1e18, "31688740476-10-23", "31688740476-10-23 01:46:40"},
      {-1e18, "-31688736537-03-10", "-31688736537-03-10 22:13:20"},
      {1.532751066448675e+18, "48570949710-09-23", "48570949710-09-23 23:57:52"},
      {1e20, "3168873852651-02-22", "3168873852651-02-22 09:46:40"},
      {6.621945329761088e+22, "2098410939613973-03-05", "2098410939613973-03-05 13:24:16"},
      {-6.336907033615797e+22, "-2008085899300281-01-17", "-2008085899300281-01-17 00:36:16"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmt_moment(c.moment, false), c.date) << c.moment;
    EXPECT_EQ(fmt_moment(c.moment, true), c.with_time) << c.moment;
  }
}

TEST(FmtMoment, MomentsPastTheCalendarReadAsSeconds) {
  // From 7.9e23 s on the day count leaves 64 bits: such a moment is written
  // as its seconds, the same with or without the time of day; an infinite
  // one writes nothing, as no infinity enters a document.
  const double inf = std::numeric_limits<double>::infinity();
  const double max = std::numeric_limits<double>::max();
  const double reach = kiv::time::kCalendarReach;
  const std::string ten_to_300 = "1" + std::string(300, '0');
  const std::string largest = "17976931348623157" + std::string(292, '0');
  struct Far {
    double moment;
    std::string date;
    std::string with_time;
  };
  const Far cases[] = {
      {std::nextafter(reach, 0.0), "25034103420382995-04-12", "25034103420382995-04-12 06:09:04"},
      {std::nextafter(-reach, 0.0), "-25034103420379056-09-20", "-25034103420379056-09-20 17:50:56"},
      {reach, "790000000000000000000000", "790000000000000000000000"},
      {-reach, "-790000000000000000000000", "-790000000000000000000000"},
      {1e300, ten_to_300, ten_to_300},
      {-1e300, "-" + ten_to_300, "-" + ten_to_300},
      {max, largest, largest},
      {-max, "-" + largest, "-" + largest},
      {inf, "", ""},
      {-inf, "", ""},
      {std::nan(""), "1970-01-01", "1970-01-01 00:00"},
  };
  for (const Far& c : cases) {
    EXPECT_EQ(fmt_moment(c.moment, false), c.date) << c.moment;
    EXPECT_EQ(fmt_moment(c.moment, true), c.with_time) << c.moment;
  }
}

}  // namespace time_test
