#include "render/text.h"

#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <utility>

namespace kiv::render::text {

void append_esc(std::string& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        // XML has no place for the C0 controls other than tab and line ends,
        // nor for U+FFFE and U+FFFF, not even as references: written, they
        // would leave the whole document unreadable, so they are dropped.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        if (c == '\xEF' && s.substr(i + 1, 1) == "\xBF" && (s.substr(i + 2, 1) == "\xBE" || s.substr(i + 2, 1) == "\xBF")) {
          i += 2;
          break;
        }
        out += c;
    }
  }
}

std::string esc(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_esc(out, s);
  return out;
}

namespace {

// Characters that take a full em: CJK, Hangul, full-width forms and the
// common emoji blocks. Inclusive ranges, ascending.
constexpr std::array<std::pair<UChar32, UChar32>, 15> kWide = {{
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
}};

bool is_wide(UChar32 c) {
  for (const auto& [lo, hi] : kWide)
    if (c >= lo && c <= hi) return true;
  return false;
}

}  // namespace

double estimate_text_width(std::string_view s, double font_size) {
  double ems = 0.0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(bytes, i, n, c);
    ems += is_wide(c) ? 1.0 : 0.58;
  }
  return font_size * ems;
}

}  // namespace kiv::render::text
