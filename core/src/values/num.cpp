#include "values/num.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace kiv::num {

namespace {

// Plain notation of any double needs at most 309 integer digits plus the
// shortest fraction (at most ~330 places for subnormals): 800 bytes is ample.
constexpr int kBuf = 800;
static_assert(kBuf == detail::kFormatRoom);

// Up to this many decimals the fast fixed notation below applies: 10^d is
// an exact double and the scaled integer fits 64 bits.
constexpr int kFastDecimals = 17;
static_assert(kFastDecimals <= kRoomDecimals);

constexpr double kFastScale[kFastDecimals + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                                  1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
constexpr std::uint64_t kFastUnit[kFastDecimals + 1] = {1ull,
                                                        10ull,
                                                        100ull,
                                                        1000ull,
                                                        10000ull,
                                                        100000ull,
                                                        1000000ull,
                                                        10000000ull,
                                                        100000000ull,
                                                        1000000000ull,
                                                        10000000000ull,
                                                        100000000000ull,
                                                        1000000000000ull,
                                                        10000000000000ull,
                                                        100000000000000ull,
                                                        1000000000000000ull,
                                                        10000000000000000ull,
                                                        100000000000000000ull};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// v in decimal without leading zeros ("0" for 0).
char* put_uint(char* out, std::uint64_t v) {
  char tmp[20];
  char* const end = tmp + sizeof tmp;
  char* b = end;
  while (v >= 100) {
    const std::uint64_t q = v / 100;
    b -= 2;
    std::memcpy(b, kDigitPairs + 2 * (v - q * 100), 2);
    v = q;
  }
  if (v >= 10) {
    b -= 2;
    std::memcpy(b, kDigitPairs + 2 * v, 2);
  } else {
    *--b = static_cast<char>('0' + v);
  }
  const auto n = static_cast<std::size_t>(end - b);
  std::memcpy(out, b, n);
  return out + n;
}

// v (below 10^width) in exactly `width` digits, zeros in front.
char* put_padded(char* out, std::uint64_t v, int width) {
  char* const end = out + width;
  char* b = end;
  while (b - out >= 2) {
    const std::uint64_t q = v / 100;
    b -= 2;
    std::memcpy(b, kDigitPairs + 2 * (v - q * 100), 2);
    v = q;
  }
  if (b > out) *--b = static_cast<char>('0' + v % 10);
  return end;
}

// fixed(v, decimals) for the common case: a finite v whose scaled magnitude
// |v| × 10^decimals is below 2^52, with 0 <= decimals <= kFastDecimals. The
// result is the exact value rounded half to even, as std::to_chars gives it.
//
// p = fl(|v| × 10^d) is split into its whole part w and fraction f (both
// exact below 2^52). The exact product is p + e with |e| <= ulp(p) / 2, and
// f is a multiple of ulp(p) <= 1/2, so f > 1/2 or f < 1/2 already decides
// the side; only at f == 1/2 does e (found exactly by a fused multiply-add)
// decide, and e == 0 is a true tie that goes to the even neighbour. p < 1/2
// never reads e, so tiny values, whose e could underflow, are safe.
char* fast_fixed(char* out, double v, int decimals) {
  const double a = std::fabs(v);
  const double s = kFastScale[decimals];
  const double p = a * s;
  const double w = std::floor(p);
  const double f = p - w;
  auto n = static_cast<std::uint64_t>(w);
  if (f > 0.5) {
    ++n;
  } else if (f == 0.5) {
    const double e = std::fma(a, s, -p);
    if (e > 0 || (e == 0 && (n & 1) != 0)) ++n;
  }
  if (std::signbit(v)) *out++ = '-';
  const std::uint64_t unit = kFastUnit[decimals];
  out = put_uint(out, n / unit);
  if (decimals > 0) {
    *out++ = '.';
    out = put_padded(out, n % unit, decimals);
  }
  return out;
}

bool fast_applies(double v, int decimals) {
  // False for NaN and the infinities too.
  return decimals >= 0 && decimals <= kFastDecimals && std::fabs(v) * kFastScale[decimals] < 0x1p52;
}

char* special(char* out, double v) {
  if (std::isnan(v)) return std::copy_n("NaN", 3, out);
  return v < 0 ? std::copy_n("-inf", 4, out) : std::copy_n("inf", 3, out);
}

// The shortest digits laid out in plain notation. (Fixed notation straight
// from std::to_chars is shortest in characters, not in digits: from 2^53 up
// it writes the double's exact value, 99999999999999991611392 for 1e23.)
char* plain_shortest(char* out, double v) {
  const Digits d = shortest_digits(v);
  if (d.negative) *out++ = '-';
  if (d.point <= 0) {
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, -d.point, '0');
    return std::copy_n(d.digits, d.length, out);
  }
  if (d.point >= d.length) {
    out = std::copy_n(d.digits, d.length, out);
    return std::fill_n(out, d.point - d.length, '0');
  }
  out = std::copy_n(d.digits, d.point, out);
  *out++ = '.';
  return std::copy_n(d.digits + d.point, d.length - d.point, out);
}

}  // namespace

Digits shortest_digits(double finite) {
  // std::to_chars in scientific form gives the shortest digits that read
  // back: d.ddde±x.
  char buf[32];
  const char* const end = std::to_chars(buf, buf + sizeof buf, finite, std::chars_format::scientific).ptr;
  Digits out;
  const char* p = buf;
  if (*p == '-') {
    out.negative = true;
    ++p;
  }
  for (; p != end && *p != 'e'; ++p)
    if (*p != '.') out.digits[out.length++] = *p;
  int exponent = 0;
  if (p != end) {
    ++p;
    if (p != end && *p == '+') ++p;
    std::from_chars(p, end, exponent);
  }
  out.point = exponent + 1;
  return out;
}

namespace detail {

char* write_chars(char* first, double v, const int* decimals) {
  if (decimals && fast_applies(v, *decimals)) return fast_fixed(first, v, *decimals);
  if (!std::isfinite(v)) return special(first, v);
  // Below 2^53 a double's exact value is never longer than its shortest
  // digits, and std::to_chars' fixed notation is the plain shortest form.
  if (!decimals) {
    return std::fabs(v) < 0x1p53 ? std::to_chars(first, first + kFormatRoom, v, std::chars_format::fixed).ptr
                                 : plain_shortest(first, v);
  }
  return std::to_chars(first, first + kFormatRoom, v, std::chars_format::fixed, *decimals).ptr;
}

}  // namespace detail

char* write_fixed(char* first, double v, int decimals) {
  decimals = std::clamp(decimals, 0, kRoomDecimals);
  if (fast_applies(v, decimals)) return fast_fixed(first, v, decimals);
  if (!std::isfinite(v)) return special(first, v);
  return std::to_chars(first, first + kFixedRoom, v, std::chars_format::fixed, decimals).ptr;
}

std::int64_t saturating_int64(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (v >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (v < -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

std::int64_t round_int64(double v) { return saturating_int64(std::round(v)); }

void append_shortest(std::string& out, double v) {
  char buf[kBuf];
  out.append(buf, detail::write_chars(buf, v, nullptr));
}

void append_fixed(std::string& out, double v, int decimals) {
  char buf[kBuf];
  out.append(buf, detail::write_chars(buf, v, &decimals));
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

std::string compact(double x) {
  if (!std::isfinite(x)) return {};
  std::string s;
  if (x == std::trunc(x) && std::fabs(x) < 1e15) {
    s = fixed(x, 0);
  } else {
    s = fixed(x, 3);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A value that reads as zero (a negative zero, or a tiny negative rounded
  // away) carries no minus sign.
  if (s == "-0") s = "0";
  return s;
}

std::string shortest_with_point(double v) {
  std::string s = shortest(v);
  if (std::isfinite(v) && s.find('.') == std::string::npos) s += ".0";
  return s;
}

}  // namespace kiv::num
