/*
 * Turns doubles into output text and into 64-bit whole numbers. The string-returning functions
 * hand an empty string to the appending ones. Those write NaN and the infinities by name and leave
 * finite values to std::to_chars in a stack buffer.
 */
#include "num.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kiv::num {

namespace {

// Plain notation of any double needs at most 309 integer digits plus the
// shortest fraction (at most ~330 places for subnormals): 800 bytes is ample.
constexpr int kBuf = 800;

bool append_special(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

}  // namespace

std::int64_t saturating_int64(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kTwoTo63 = 9223372036854775808.0;
  // 2^63 is exact as a double, while the largest int64, 2^63 - 1, is not; hence >= here, and <
  // below, where -2^63 itself still fits.
  if (v >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (v < -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// Halves round away from zero, 2.5 to 3 and -2.5 to -3, unlike fixed(2.5, 0).
std::int64_t round_int64(double v) { return saturating_int64(std::round(v)); }

void append_shortest(std::string& out, double v) {
  if (append_special(out, v)) return;
  char buf[kBuf];
  auto res = std::to_chars(buf, buf + kBuf, v, std::chars_format::fixed);
  out.append(buf, res.ptr);
}

void append_fixed(std::string& out, double v, int decimals) {
  if (append_special(out, v)) return;
  char buf[kBuf];
  auto res = std::to_chars(buf, buf + kBuf, v, std::chars_format::fixed, decimals);
  out.append(buf, res.ptr);
}

std::string shortest(double v) {
  std::string s;
  append_shortest(s, v);
  return s;
}

std::string fixed(double v, int decimals) {
  std::string s;
  append_fixed(s, v, decimals);
  return s;
}

std::string shortest_with_point(double v) {
  std::string s = shortest(v);
  // The finite test keeps NaN and inf from gaining a suffix.
  if (std::isfinite(v) && s.find('.') == std::string::npos) s += ".0";
  return s;
}

}  // namespace kiv::num
