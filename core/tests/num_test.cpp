/*
 * Checks the text forms of doubles and their conversion to 64-bit integers. The shortest form is
 * held to two rules at once: plain notation without an exponent, and reading back through strtod
 * to the same value. Tables cover chosen edge cases, and a long generated run compares the digits
 * with shortest_digits. The fixed form is tested for rounding from the exact binary value, and the
 * integer conversions for saturating where a plain cast would be undefined.
 */
#include "values/num.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

namespace num_test {

// A null text means the exact digits are not compared for that value; the read-back check still
// runs.
struct Case {
  double value;
  const char* shortest;
};

TEST(NumShortest, PlainDecimalThatReadsBack) {
  const Case cases[] = {
      {800, "800"},           {612.5, "612.5"},       {0.5, "0.5"},
      {2.50, "2.5"},          {0.1, "0.1"},           {1.5e-7, "0.00000015"},
      {-3.25, "-3.25"},       {-0.0, "-0"},           {0.0, "0"},
      {1e21, "1000000000000000000000"},               {0.30000000000000004, "0.30000000000000004"},
      {123456789012345680, "123456789012345680"},     {5e-324, nullptr},
  };
  for (const auto& c : cases) {
    std::string s = kiv::num::shortest(c.value);
    if (c.shortest) {
      EXPECT_EQ(s, c.shortest) << c.value;
    }
    EXPECT_EQ(s.find('e'), std::string::npos) << s;
    // Negative zero equals zero here, so its sign is checked by the text comparison and not by
    // this line.
    EXPECT_EQ(std::strtod(s.c_str(), nullptr), c.value) << s;
  }
}

// From 2^53 up a double's exact value has more digits than it needs: the
// shortest digits are padded with zeros instead.
TEST(NumShortest, ShortestDigitsNotExactValue) {
  // Holds 299 zeros: 1.5e300 is written as 15 followed by 299 zeros, 301 digits in all.
  const std::string zeros300(299, '0');
  const Case cases[] = {
      {1e21, "1000000000000000000000"},
      {1e22, "10000000000000000000000"},
      {1e23, "100000000000000000000000"},
      {-1e23, "-100000000000000000000000"},
      {1152921504606846976.0, "1152921504606847000"},  // 2^60
      {0.1 + 0.2, "0.30000000000000004"},
      {1.7976931348623157e308, nullptr},
  };
  for (const auto& c : cases) {
    const std::string s = kiv::num::shortest(c.value);
    if (c.shortest) {
      EXPECT_EQ(s, c.shortest) << c.value;
    }
    EXPECT_EQ(std::strtod(s.c_str(), nullptr), c.value) << s;
  }
  EXPECT_EQ(kiv::num::shortest(1.5e300), "15" + zeros300);
  EXPECT_EQ(kiv::num::shortest(5e-324), "0." + std::string(323, '0') + "5");
  // 17 significant digits and 292 zeros make the 309 digits of the largest double.
  EXPECT_EQ(kiv::num::shortest(std::numeric_limits<double>::max()),
            "17976931348623157" + std::string(292, '0'));
  // The formatter argument writes the same text.
  EXPECT_EQ(fmt::format("{}", kiv::num::Shortest{1e23}), "100000000000000000000000");
  EXPECT_EQ(kiv::num::shortest_with_point(1e23), "100000000000000000000000.0");
}

// Over doubles of every size: plain notation, reads back, and its digits
// (without sign, point and the zeros that only place the point) are the
// shortest ones.
TEST(NumShortest, PlainShortestDigitsEverywhere) {
  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    double v = 0;
    // The shift clears the top bit, which is the sign. Odd rounds negate the value further down,
    // so both signs are covered.
    const std::uint64_t bits = state >> 1;  // positive, any exponent
    std::memcpy(&v, &bits, sizeof v);
    // Random exponent bits also produce infinities and NaN, which have no digits to compare; zero
    // would be stripped to an empty string.
    if (!std::isfinite(v) || v == 0) continue;
    if (i % 2) v = -v;
    const std::string got = kiv::num::shortest(v);
    ASSERT_EQ(got.find_first_not_of("-0123456789."), std::string::npos) << got;
    ASSERT_EQ(std::strtod(got.c_str(), nullptr), v) << got;
    std::string digits;
    for (char c : got)
      if (c >= '0' && c <= '9') digits += c;
    // Removes the zeros that merely place the point, at both ends: 0.0015 and 1500 both come down
    // to 15. Zeros between other digits stay.
    digits.erase(0, digits.find_first_not_of('0'));
    digits.erase(digits.find_last_not_of('0') + 1);
    const kiv::num::Digits want = kiv::num::shortest_digits(v);
    ASSERT_EQ(digits, std::string(want.digits, static_cast<std::size_t>(want.length))) << got;
  }
}

TEST(NumShortest, NonFinite) {
  EXPECT_EQ(kiv::num::shortest(std::nan("")), "NaN");
  EXPECT_EQ(kiv::num::shortest(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(kiv::num::shortest(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(kiv::num::fixed(std::nan(""), 2), "NaN");
}

TEST(NumShortest, HugeMagnitudeHasAllDigits) {
  std::string s = kiv::num::shortest(std::numeric_limits<double>::max());
  EXPECT_EQ(s.size(), 309u);
  EXPECT_EQ(std::strtod(s.c_str(), nullptr), std::numeric_limits<double>::max());
}

// Rounding works on the value the double really holds. 2.5, 3.5 and 0.125 are exact in binary and
// so are true ties, which go to the even digit: 2, 4 and 0.12.
TEST(NumFixed, CorrectlyRounded) {
  EXPECT_EQ(kiv::num::fixed(1.005, 2), "1.00");  // 1.00499999...
  EXPECT_EQ(kiv::num::fixed(2.5, 0), "2");
  EXPECT_EQ(kiv::num::fixed(3.5, 0), "4");
  EXPECT_EQ(kiv::num::fixed(0.125, 2), "0.12");
  EXPECT_EQ(kiv::num::fixed(-0.0, 2), "-0.00");
  EXPECT_EQ(kiv::num::fixed(12, 3), "12.000");
  EXPECT_EQ(kiv::num::fixed(-1.23456, 3), "-1.235");
  EXPECT_EQ(kiv::num::fixed(1e20, 2), "100000000000000000000.00");
}

TEST(NumShortestWithPoint, WholeNumbersKeepPoint) {
  EXPECT_EQ(kiv::num::shortest_with_point(2.0), "2.0");
  EXPECT_EQ(kiv::num::shortest_with_point(-0.0), "-0.0");
  EXPECT_EQ(kiv::num::shortest_with_point(2.5), "2.5");
}

// Halves round away from zero here, unlike in the fixed notation: 2.5 gives 3 and -2.5 gives -3.
// NaN gives 0.
TEST(NumToInteger, NaNAndOutOfRangeAreSafe) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct IntCase {
    double value;
    std::int64_t truncated;
    std::int64_t rounded;
  };
  // 0.49999999999999994 guards against rounding by adding one half, since that sum becomes 1.0 in
  // double arithmetic. The last row is 2^63 - 1024, the largest double below 2^63, and must pass
  // through unchanged, while 2^63 itself saturates.
  const IntCase cases[] = {
      {0.0, 0, 0},           {1.9, 1, 2},          {-1.9, -1, -2},         {2.5, 2, 3},
      {-2.5, -2, -3},        {0.49999999999999994, 0, 0},                  {1e300, kMax, kMax},
      {-1e300, kMin, kMin},  {kInf, kMax, kMax},   {-kInf, kMin, kMin},    {std::nan(""), 0, 0},
      {9223372036854775808.0, kMax, kMax},         {-9223372036854775808.0, kMin, kMin},
      {9223372036854774784.0, 9223372036854774784, 9223372036854774784},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kiv::num::saturating_int64(c.value), c.truncated) << c.value;
    EXPECT_EQ(kiv::num::round_int64(c.value), c.rounded) << c.value;
  }
}

}  // namespace num_test
