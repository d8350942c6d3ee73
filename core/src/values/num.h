#pragma once
// Number text: the forms in which the whole system writes numbers into SVG
// documents and messages. Every number that reaches output goes through here.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include <fmt/core.h>

namespace kiv::num {

// The one way a computed double becomes an integer (a cast of NaN or of a
// value beyond the target's range is undefined behaviour): truncates toward
// zero, NaN gives 0 and values beyond the range saturate at the nearest bound.
std::int64_t saturating_int64(double v);

// v rounded to the nearest whole number, halves away from zero, then as
// saturating_int64 does: round_int64(2.5) == 3, round_int64(-2.5) == -3.
std::int64_t round_int64(double v);

// The shortest decimal text that reads back to the same double, in plain
// notation (never an exponent): 800, 612.5, 0.00000015, -0, and 1e23 as a 1
// and 23 zeros (the shortest digits padded with zeros, not the double's exact
// value). Whole numbers have no decimal point. NaN is "NaN", the infinities
// "inf" and "-inf".
std::string shortest(double v);

// The shortest decimal digits that read back to a finite double, and where
// the point goes: the value is 0.digits × 10^point, with the sign apart.
// Zero is the one digit "0" with point 1.
struct Digits {
  bool negative = false;
  char digits[17] = {};
  int length = 0;
  int point = 0;
};
Digits shortest_digits(double finite);

// Fixed notation with `decimals` digits after the point, correctly rounded
// (ties to even on exact binary ties): fixed(1.005, 2) == "1.00" because
// 1.005 is really 1.00499...; fixed(2.5, 0) == "2".
std::string fixed(double v, int decimals);

// Appends shortest(v) / fixed(v, decimals) to out, without a temporary.
void append_shortest(std::string& out, double v);
void append_fixed(std::string& out, double v, int decimals);

// The most bytes write_fixed writes for decimals in [0, kRoomDecimals]: a
// sign, 309 integer digits, the point and the decimals.
inline constexpr int kRoomDecimals = 17;
inline constexpr std::size_t kFixedRoom = 1 + 309 + 1 + kRoomDecimals;

// Writes fixed(v, decimals) at `first`, which has room for kFixedRoom bytes,
// and returns the end. For writers that build an element in a buffer of
// their own; decimals are taken into [0, kRoomDecimals].
char* write_fixed(char* first, double v, int decimals);

// A compact number, as label marks show one: whole numbers below 10^15 in
// magnitude as integers, others with at most three decimals and no trailing
// zeros ("2.5", "0.0004" gives "0", 10^20 gives all its digits); a value
// that reads as zero carries no minus sign. NaN and the infinities give the
// empty text.
std::string compact(double x);

// Shortest form of a double as a value description would show it: like
// shortest() but a finite whole number keeps a trailing ".0" (2.0, -0.0).
std::string shortest_with_point(double v);

// Arguments for fmt::format_to that write a number in one of the forms above
// straight into the output, without a temporary text: Fixed{v, 2} as
// fixed(v, 2), Shortest{v} as shortest(v). Writers of large documents use
// them so that one element is one format call.
struct Fixed {
  double v;
  int decimals;
};
struct Shortest {
  double v;
};

namespace detail {
// Plain notation of any double fits (see num.cpp).
inline constexpr int kFormatRoom = 800;
// Writes shortest(v), or fixed(v, *decimals), at `first` (kFormatRoom bytes).
char* write_chars(char* first, double v, const int* decimals);
template <typename Out>
Out write_chars(Out out, double v, const int* decimals) {
  char buf[kFormatRoom];
  char* end = write_chars(buf, v, decimals);
  return fmt::detail::copy_str<char>(buf, end, out);
}
}  // namespace detail

}  // namespace kiv::num

template <>
struct fmt::formatter<kiv::num::Fixed> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  template <typename Context>
  auto format(const kiv::num::Fixed& f, Context& ctx) const {
    return kiv::num::detail::write_chars(ctx.out(), f.v, &f.decimals);
  }
};

template <>
struct fmt::formatter<kiv::num::Shortest> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  template <typename Context>
  auto format(const kiv::num::Shortest& f, Context& ctx) const {
    return kiv::num::detail::write_chars(ctx.out(), f.v, nullptr);
  }
};
