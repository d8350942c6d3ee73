#include "time.h"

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

TEST(FmtMoment, ExtremeValuesNeitherOverflowNorFail) {
  // Past the 64-bit day count the day, and then the seconds of the day,
  // saturate at their bounds: texts of the engine's own, kept as they are.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double moment;
    const char* day;
    const char* with_time;
  };
  const Case cases[] = {
      {inf, "25252734927765786-08-30",
       "25252734927765786-08-30 2562047788015215:30:07"},
      {-inf, "-25252734927761847-05-04",
       "-25252734927761847-05-04 -2562047788015215:-30:-8"},
      {1e300, "25252734927765786-08-30",
       "25252734927765786-08-30 2562047788015215:30:07"},
      {-1e300, "-25252734927761847-05-04",
       "-25252734927761847-05-04 -2562047788015215:-30:-8"},
      {7.9e23, "25034103420382998-05-21",
       "25034103420382998-05-21 00:00"},
      {-7.9e23, "-25034103420379059-08-13",
       "-25034103420379059-08-13 00:00"},
      {std::numeric_limits<double>::max(), "25252734927765786-08-30",
       "25252734927765786-08-30 2562047788015215:30:07"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fmt_moment(c.moment, false), c.day) << c.moment;
    EXPECT_EQ(fmt_moment(c.moment, true), c.with_time) << c.moment;
  }
}

}  // namespace time_test
