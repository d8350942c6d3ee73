#pragma once
// Colour texts as users write them (styles, palettes, themes): which 24-bit
// colour a text names, whether it is a colour at all, whether it paints
// nothing, the CSS name nearest to a misspelling, and the contrast of two
// colours. Pure functions over a constant table of the 148 CSS names.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kiv::color {

// A colour as 0xRRGGBB (red in bits 16-23; the top byte is zero).
using Rgb = std::uint32_t;

// The named colours of CSS Color 4, lower-case, sorted by name in byte
// order ("gray" and "grey" spellings both present; no "transparent").
std::span<const std::pair<std::string_view, Rgb>> named_colors();

// The colour of an exact lower-case CSS name; case-sensitive.
std::optional<Rgb> css_rgb(std::string_view name);

// The text with its ASCII letters lowered; every other byte kept.
std::string ascii_lower(std::string_view s);

// The colour a text names: "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (alpha
// ignored), or a CSS name in any case; blanks around it are ignored.
// Functional forms and "transparent", "none", "currentcolor" give none.
std::optional<Rgb> parse_rgb(std::string_view text);

// Whether a text may stand where a colour is expected: a hex form of 3, 4,
// 6 or 8 digits, "none", "transparent", "currentcolor", an rgb(a)/hsl(a)
// call (not examined inside), or a CSS name; any case, blanks ignored.
bool is_valid_color(std::string_view text);

// True for a colour that paints nothing: "none" or "transparent", in any
// case, with surrounding blanks ignored.
bool paints_nothing(std::string_view text);

// The WCAG 2.0 contrast ratio of two colours, 1 to 21, either order.
double contrast(Rgb a, Rgb b);

// Levenshtein distance counted in characters (code points), not bytes.
std::size_t edit_distance(std::string_view a, std::string_view b);

// The CSS name within two edits of the text (trimmed, lower-cased) and
// closer than its own length: the nearest, the first in name order on ties.
std::optional<std::string_view> nearest_color(std::string_view text);

// The CSS name behind a numbered shade of other systems ("gray50" gives
// "gray", "Grey40" gives "grey"); none without trailing digits.
std::optional<std::string_view> numbered_shade(std::string_view text);

}  // namespace kiv::color
