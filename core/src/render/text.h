#pragma once
// Text for SVG: escaping and the one text-width estimate used by all layout.
#include <cstdint>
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

// FNV-1a (64 bits), the hash behind the document's generated ids: the
// starting value, one byte mixed in, and bytes mixed in one after another.
inline constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ULL;
inline std::uint64_t fnv1a(std::uint64_t h, unsigned char byte) { return (h ^ byte) * 0x100000001b3ULL; }
inline std::uint64_t fnv1a(std::uint64_t h, std::string_view bytes) {
  for (const char c : bytes) h = fnv1a(h, static_cast<unsigned char>(c));
  return h;
}

}  // namespace kiv::render::text
