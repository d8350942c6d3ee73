#pragma once
// Colour texts as written in a figure.
#include <string_view>

namespace kiv::color {

// True for a colour that paints nothing: "none" or "transparent", in any
// case, with surrounding blanks ignored.
bool paints_nothing(std::string_view text);

}  // namespace kiv::color
