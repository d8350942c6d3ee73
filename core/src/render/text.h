#pragma once
// Text for SVG: escaping and the one text-width estimate used by all layout.
#include <string>
#include <string_view>

namespace kiv::render::text {

// Replaces the five XML-special characters (" & ' < >) by their entities;
// everything else, UTF-8 included, is copied unchanged.
std::string esc(std::string_view s);
// Appends esc(s) to out.
void append_esc(std::string& out, std::string_view s);

// Estimated width in px: font size × Σ over the text's characters of 1.0 for a
// wide (East Asian, emoji) character and 0.58 for any other.
double estimate_text_width(std::string_view s, double font_size);

}  // namespace kiv::render::text
