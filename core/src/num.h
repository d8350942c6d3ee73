#pragma once
// Number text: the forms in which the whole system writes numbers into SVG
// documents and messages. Every number that reaches output goes through here.
#include <cstdint>
#include <string>

namespace kiv::num {

// The shortest decimal text that reads back to the same double, in plain
// notation (never an exponent): 800, 612.5, 0.00000015, -0. Whole numbers have
// no decimal point. NaN is "NaN", the infinities "inf" and "-inf".
std::string shortest(double v);

// Fixed notation with `decimals` digits after the point, correctly rounded
// (ties to even on exact binary ties): fixed(1.005, 2) == "1.00" because
// 1.005 is really 1.00499...; fixed(2.5, 0) == "2".
std::string fixed(double v, int decimals);

// Appends shortest(v) / fixed(v, decimals) to out, without a temporary.
void append_shortest(std::string& out, double v);
void append_fixed(std::string& out, double v, int decimals);

// Shortest form of a double as a value description would show it: like
// shortest() but a finite whole number keeps a trailing ".0" (2.0, -0.0).
std::string shortest_with_point(double v);

// The one checked conversion of a double to a whole number: truncates toward
// zero, NaN gives 0 and values beyond the 64-bit range saturate at the nearest
// bound (a plain cast would be undefined there).
std::int64_t saturating_int(double v);

}  // namespace kiv::num
