#pragma once
// Number texts of label marks.
#include <string>

namespace kiv::render::svg {

// A compact number: whole numbers below 10^15 in magnitude as integers,
// others with at most three decimals and no trailing zeros ("2.5", "0.0004"
// gives "0", 10^20 gives all its digits). NaN and the infinities give the
// empty text.
std::string fmt_label_num(double x);

}  // namespace kiv::render::svg
