/*
 * Reads colour texts into 24-bit RGB values, tells which texts count as colours, measures
 * contrast, and finds a known name close to a misspelt one. Text entry points first trim white
 * space and lower ASCII letters, then go either to the hex reader or to one sorted table of names
 * that the lookups share. Validity is wider than parsing: keywords and function forms such as
 * "rgb(...)" are accepted as colours but give no RGB value. Names handed back are views into the
 * static table, so they outlive the text that was asked about.
 */
#include "values/color.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace kiv::color {

namespace {

// Must stay in ascending byte order and in lower case, because `css_rgb` and `numbered_shade`
// search it by halving. The size must equal the number of entries: spare slots would be empty
// names at the end and break the order. A longer name also means raising the limit in
// `nearest_color`.
constexpr std::array<std::pair<std::string_view, Rgb>, 148> kNamedColors = {{
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F}, {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520}, {"gray", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xADFF2F}, {"grey", 0x808080},
    {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF}, {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3}, {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navy", 0x000080}, {"oldlace", 0xFDF5E6},
    {"olive", 0x808000}, {"olivedrab", 0x6B8E23}, {"orange", 0xFFA500}, {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F},
    {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD}, {"powderblue", 0xB0E0E6}, {"purple", 0x800080},
    {"rebeccapurple", 0x663399}, {"red", 0xFF0000}, {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD}, {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4}, {"tan", 0xD2B48C}, {"teal", 0x008080}, {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
}};

// Removes Unicode white space at both ends (text that is not UTF-8 there is
// kept).
std::string_view trim_color_text(std::string_view s) {
  // ICU's UTF-8 macros work on unsigned bytes with int32_t positions, hence the casts. The result
  // is a view into `s`, so it is valid only as long as that text.
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  int32_t start = 0;
  while (start < length) {
    // U8_NEXT moves its index past the character whatever it is, so a copy is advanced and `start`
    // follows only once the character proves to be white space.
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // A negative value marks malformed UTF-8, which ends the trimming just as a visible character
    // does.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  // Text made only of white space has `start` at the end already, so this loop is skipped and the
  // result is empty. For a two-byte no-break space followed by "Red ", start is 2 and end becomes
  // 5, leaving "Red".
  while (end > start) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(bytes, 0, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True for no digits at all; the length tests of the callers turn that case away.
bool all_hex(std::string_view digits) {
  return std::all_of(digits.begin(), digits.end(), [](char c) { return hex_value(c) >= 0; });
}

// The colour of the digits after "#": 3 or 4 digits doubled, 6 or 8 read
// as they stand; the fourth or the last two digits (alpha) are ignored.
std::optional<Rgb> hex_rgb(std::string_view digits) {
  // Checked before any digit is used, since the -1 of a bad digit would fill the result with set
  // bits.
  if (!all_hex(digits)) return std::nullopt;
  Rgb out = 0;
  if (digits.size() == 3 || digits.size() == 4) {
    // Multiplying by 17 repeats a hex digit, as 0xA * 17 = 0xAA, so "f80" becomes 0xFF8800.
    for (std::size_t i = 0; i < 3; ++i) out = (out << 8) | static_cast<Rgb>(hex_value(digits[i]) * 17);
    return out;
  }
  if (digits.size() == 6 || digits.size() == 8) {
    for (std::size_t i = 0; i < 6; ++i) out = (out << 4) | static_cast<Rgb>(hex_value(digits[i]));
    return out;
  }
  return std::nullopt;
}

std::vector<UChar32> code_points(std::string_view s) {
  std::vector<UChar32> out;
  // A character takes at least one byte, so the byte length is enough room.
  out.reserve(s.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    out.push_back(c);  // a malformed byte counts as one character of its own
  }
  return out;
}

// Undoes the sRGB curve for the channel at bit `shift` (16 red, 8 green, 0 blue). Channel values
// up to 10 take the straight branch, as 10 / 255 = 0.0392; 128 gives about 0.216 and 255 gives 1.
double linear_channel(Rgb colour, int shift) {
  const double s = static_cast<double>((colour >> shift) & 0xFF) / 255.0;
  return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(Rgb c) {
  return 0.2126 * linear_channel(c, 16) + 0.7152 * linear_channel(c, 8) + 0.0722 * linear_channel(c, 0);
}

}  // namespace

// Changes A to Z alone, whatever the locale; the bytes of longer UTF-8 characters stay as they
// are, and so does the length.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::span<const std::pair<std::string_view, Rgb>> named_colors() { return kNamedColors; }

// Expects a name already trimmed and lowered: "Red" is not found.
std::optional<Rgb> css_rgb(std::string_view name) {
  const auto it = std::lower_bound(kNamedColors.begin(), kNamedColors.end(), name,
                                   [](const auto& entry, std::string_view key) { return entry.first < key; });
  // The search stops at the first name not below the key, which need not be equal: "blu" lands on
  // "blue" and must be refused.
  if (it == kNamedColors.end() || it->first != name) return std::nullopt;
  return it->second;
}

std::optional<Rgb> parse_rgb(std::string_view text) {
  const std::string_view t = trim_color_text(text);
  if (t.empty()) return std::nullopt;
  if (t.front() == '#') return hex_rgb(t.substr(1));
  // The lowered text is a temporary, which is fine here because `css_rgb` returns a number and
  // keeps no view of it.
  return css_rgb(ascii_lower(t));
}

bool is_valid_color(std::string_view text) {
  const std::string_view t = trim_color_text(text);
  if (t.empty()) return false;
  if (t.front() == '#') {
    const std::size_t n = t.size();
    // Lengths include the "#", so they stand for 3, 4, 6 or 8 digits and must be kept in line with
    // `hex_rgb`.
    return (n == 4 || n == 5 || n == 7 || n == 9) && all_hex(t.substr(1));
  }
  const std::string lower = ascii_lower(t);
  if (lower == "none" || lower == "transparent" || lower == "currentcolor") return true;
  const std::string_view l = lower;
  // These forms are recognised by their opening and their closing bracket alone; the arguments are
  // not read.
  for (std::string_view call : {"rgb(", "rgba(", "hsl(", "hsla("})
    if (l.starts_with(call) && l.ends_with(')')) return true;
  return css_rgb(lower).has_value();
}

// "currentcolor" is a valid colour but does paint, so it is not listed here.
bool paints_nothing(std::string_view text) {
  const std::string lower = ascii_lower(trim_color_text(text));
  return lower == "none" || lower == "transparent";
}

// The order of the two colours does not matter. The result runs from 1 for equal luminance to 21
// for black on white, (1 + 0.05) / (0 + 0.05); the added 0.05 also keeps black from dividing by
// zero.
double contrast(Rgb a, Rgb b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Counts the insertions, deletions and replacements of whole characters, not bytes, that turn one
// text into the other: "gray" to "grey" is 1. Only two rows of the table are kept, as each row
// depends on the one before.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  const std::vector<UChar32> x = code_points(a);
  const std::vector<UChar32> y = code_points(b);
  std::vector<std::size_t> previous(y.size() + 1);
  std::vector<std::size_t> current(y.size() + 1);
  // Building the first j characters of `y` from nothing takes j insertions.
  for (std::size_t j = 0; j <= y.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= y.size(); ++j) {
      const std::size_t substitute = previous[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
    }
    // The finished row becomes `previous`, which is why the answer is read from there; it also
    // holds the right answer when `x` is empty and the loop never runs.
    std::swap(previous, current);
  }
  return previous[y.size()];
}

std::optional<std::string_view> nearest_color(std::string_view text) {
  const std::string wanted = ascii_lower(trim_color_text(text));
  // Two edits reach no name from a text three characters longer than the
  // longest one ("lightgoldenrodyellow"): a long text is not compared 148
  // times letter by letter.
  constexpr std::size_t kLongestName = 20;
  if (code_points(wanted).size() > kLongestName + 2) return std::nullopt;
  std::optional<std::string_view> best;
  std::size_t best_distance = 0;
  for (const auto& [name, rgb] : kNamedColors) {
    const std::size_t d = edit_distance(name, wanted);
    // At most two edits are accepted. An empty text finds nothing, because the shortest names have
    // three letters.
    if (d >= 3 || d >= name.size()) continue;
    // The strict comparison keeps the earlier name on a tie: "gry" is one edit from both "gray"
    // and "grey" and gives "gray".
    if (!best || d < best_distance) {
      best = name;
      best_distance = d;
    }
  }
  return best;
}

// Recognises a known name followed by digits and returns the bare name: "Gray50" gives "gray". The
// size of the number does not matter.
std::optional<std::string_view> numbered_shade(std::string_view text) {
  const std::string lower = ascii_lower(trim_color_text(text));
  std::string_view stem = lower;
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.remove_suffix(1);
  // Refuses a text without trailing digits, and one that is nothing but digits or is empty.
  if (stem.size() == lower.size() || stem.empty()) return std::nullopt;
  const auto it = std::lower_bound(kNamedColors.begin(), kNamedColors.end(), stem,
                                   [](const auto& entry, std::string_view key) { return entry.first < key; });
  if (it == kNamedColors.end() || it->first != stem) return std::nullopt;
  // Returns the table's own name rather than `stem`, which views the local string and would
  // dangle.
  return it->first;
}

}  // namespace kiv::color
