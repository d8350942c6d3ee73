// The fast fixed notation against the standard library's correctly rounded
// one, byte for byte, on many millions of ordinary, tied and extreme values.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "values/num.h"

namespace num_fixed_test {

// Sanitized builds run every check many times slower: fewer values there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr std::uint64_t kScale = 16;
#else
constexpr std::uint64_t kScale = 1;
#endif

struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }
};

// Compares every road to fixed notation with std::to_chars; keeps the first
// few differences for the report.
struct Checker {
  std::uint64_t checked = 0;
  std::vector<std::string> faults;

  void check(double v, int decimals) {
    ++checked;
    char want[kiv::num::detail::kFormatRoom];
    const std::string_view expected(
        want, std::to_chars(want, want + sizeof want, v, std::chars_format::fixed, decimals).ptr);
    char got[kiv::num::kFixedRoom];
    const std::string_view written(got, kiv::num::write_fixed(got, v, decimals));
    // fixed() takes the formatter's road; every 16th value is enough for it.
    const std::string appended = checked % 16 == 0 ? kiv::num::fixed(v, decimals) : std::string(expected);
    if (written != expected || appended != expected) fault(v, decimals, expected, written, appended);
  }

  void fault(double v, int decimals, std::string_view expected, std::string_view written, std::string_view appended) {
    if (faults.size() < 8)
      faults.push_back(fmt::format("{:a} with {} decimals: expected {}, write_fixed {}, fixed {}", v, decimals, expected,
                                   written, appended));
  }

  void expect_clean(std::uint64_t at_least) const {
    EXPECT_GE(checked, at_least);
    EXPECT_TRUE(faults.empty()) << fmt::format("{}", fmt::join(faults, "\n"));
  }
};

// The double `steps` units in the last place from a positive finite v.
double ulps_away(double v, int steps) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) + static_cast<std::uint64_t>(static_cast<std::int64_t>(steps)));
}

TEST(NumFixedFast, SpecialValuesAndSigns) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0,     -0.0,   0.004,   -0.004,  0.005,   -0.005,  0.0051, -0.0049,
                           0.5,     -0.5,   1.5,     2.5,     -2.5,    0.125,   0.375,  -0.125,
                           1.005,   2.675,  1e-300,  -1e-300, 5e-324,  -5e-324, 1e15,   4503599627370495.5,
                           4503599627370496.0,  9007199254740993.0, 1e20, -1e20,  1.7976931348623157e308,
                           -1.7976931348623157e308, 2.2250738585072014e-308};
  Checker c;
  for (const double v : values)
    for (int d = 0; d <= kiv::num::kRoomDecimals; ++d) c.check(v, d);
  c.expect_clean(1);
  EXPECT_EQ(kiv::num::fixed(-0.0, 2), "-0.00");
  EXPECT_EQ(kiv::num::fixed(-0.004, 2), "-0.00");
  EXPECT_EQ(kiv::num::fixed(0.125, 2), "0.12");
  EXPECT_EQ(kiv::num::fixed(0.375, 2), "0.38");
  for (const double v : {std::nan(""), kInf, -kInf}) {
    char buf[kiv::num::kFixedRoom];
    EXPECT_EQ(std::string_view(buf, kiv::num::write_fixed(buf, v, 2)), kiv::num::fixed(v, 2));
  }
  EXPECT_EQ(kiv::num::fixed(-kInf, 2), "-inf");
  // Out-of-range decimals are taken into the range write_fixed has room for.
  char buf[kiv::num::kFixedRoom];
  EXPECT_EQ(std::string_view(buf, kiv::num::write_fixed(buf, 1.25, -3)), "1");
  EXPECT_EQ(std::string_view(buf, kiv::num::write_fixed(buf, -1.7976931348623157e308, 99)),
            kiv::num::fixed(-1.7976931348623157e308, kiv::num::kRoomDecimals));
  // The formatter argument takes the same road.
  EXPECT_EQ(fmt::format("{},{}", kiv::num::Fixed{0.125, 2}, kiv::num::Fixed{-2.5, 0}), "0.12,-2");
}

// Any bit pattern: every exponent, subnormals, and the switch to the
// general road at large magnitudes.
TEST(NumFixedFast, RandomBitPatterns) {
  Rng rng{1};
  Checker c;
  const std::uint64_t n = 300'000 / kScale;
  for (std::uint64_t i = 0; i < n; ++i) {
    const double v = std::bit_cast<double>(rng.next());
    if (!std::isfinite(v)) continue;
    c.check(v, static_cast<int>(rng.below(kiv::num::kRoomDecimals + 1)));
  }
  c.expect_clean(n / 2);
}

// Values of the sizes documents hold, from 2^-40 to 2^60 with either sign.
TEST(NumFixedFast, OrdinaryMagnitudes) {
  Rng rng{2};
  Checker c;
  const std::uint64_t n = 4'000'000 / kScale;
  for (std::uint64_t i = 0; i < n; ++i) {
    const double mant = 1.0 + static_cast<double>(rng.next() >> 11) * 0x1p-53;
    double v = std::ldexp(mant, static_cast<int>(rng.below(101)) - 40);
    if (rng.next() & 1) v = -v;
    c.check(v, static_cast<int>(rng.below(kiv::num::kRoomDecimals + 1)));
  }
  c.expect_clean(n);
}

// The doubles nearest decimal halfway texts such as 1.005 and 2.675 (the
// double lies a hair above or below the tie), with their neighbours.
TEST(NumFixedFast, NearDecimalTies) {
  Rng rng{3};
  Checker c;
  const std::uint64_t n = 1'200'000 / kScale;
  for (std::uint64_t i = 0; i < n; ++i) {
    const int d = static_cast<int>(rng.below(8));
    constexpr std::uint64_t kWholeLimits[] = {1, 10, 1'000, 1'000'000, 1'000'000'000};
    std::string text = fmt::format("{}.", rng.below(kWholeLimits[rng.below(5)]));
    for (int k = 0; k < d; ++k) text += static_cast<char>('0' + rng.below(10));
    text += '5';
    double v = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    const double sign = rng.next() & 1 ? -1.0 : 1.0;
    for (int step = -2; step <= 2; ++step) c.check(sign * ulps_away(v, step), d);
  }
  c.expect_clean(n * 5);
}

// Exact binary ties, odd / 2^(d+1), which round to the even neighbour, from
// tiny to the largest the fast road takes, with their neighbours.
TEST(NumFixedFast, ExactBinaryTies) {
  Rng rng{4};
  Checker c;
  const std::uint64_t n = 1'500'000 / kScale;
  for (std::uint64_t i = 0; i < n; ++i) {
    const int d = static_cast<int>(rng.below(16));
    const int bits = 1 + static_cast<int>(rng.below(52));
    const std::uint64_t odd = (rng.next() >> (64 - bits)) | 1;
    const double v = std::ldexp(static_cast<double>(odd), -(d + 1));
    const double sign = rng.next() & 1 ? -1.0 : 1.0;
    for (int step = -1; step <= 1; ++step) c.check(sign * ulps_away(v, step), d);
  }
  c.expect_clean(n * 3);
}

// Around the magnitude where the fast road hands over: |v| × 10^d near 2^52.
TEST(NumFixedFast, HandOverMagnitude) {
  Checker c;
  for (int d = 0; d <= kiv::num::kRoomDecimals; ++d) {
    const double edge = 0x1p52 / std::pow(10.0, d);
    for (int step = -2000; step <= 2000; ++step) {
      const double v = ulps_away(edge, step);
      c.check(v, d);
      c.check(-v, d);
      c.check(std::nextafter(v + 0.5, 0.0), d);
    }
  }
  c.expect_clean(1);
}

}  // namespace num_fixed_test
