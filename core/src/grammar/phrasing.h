#pragma once
// The phrasing operations every message is assembled from: the article before
// a word, lists joined with "and" or "or", lists of code words in backticks,
// advised values with the default marked, and the keywords of marks, channels
// and transforms as the front end's grammar writes them.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ir/channel.h"
#include "ir/mark.h"
#include "values/prose.h"

namespace kiv::grammar {

// "an" before a word starting with a lower-case a, e, i, o or u; "a" before
// anything else (upper-case vowels and the empty word included). Only the
// article comes back; the caller writes the word after it.
std::string_view article(std::string_view word);

// The list joiners, which reading uses too.
using prose::and_list;
using prose::code_list;
using prose::code_list_or;
using prose::or_list;
using prose::series;

// Each name in backticks, in list order.
std::vector<std::string> quoted(std::span<const std::string> names);
std::vector<std::string> quoted(std::span<const std::string_view> names);

// Advised values: each in double quotes, the first followed by
// " (the default)", joined with ", ".
std::string advise(std::span<const std::string_view> values);

// The dash patterns a stroke takes, the default first, in the order a pattern
// channel deals them to categories.
inline constexpr std::array<std::string_view, 5> kDashPatterns = {"solid", "dashed", "dotted", "dotdash", "longdash"};
// The textures a filled mark takes, the default first, in the order a pattern
// channel deals them to categories.
inline constexpr std::array<std::string_view, 6> kFillTextures = {"solid",   "hatch", "crosshatch",
                                                                  "stripes", "grid",  "dots"};
// The glyphs a point takes, the default first, in the order a shape channel
// deals them to categories.
inline constexpr std::array<std::string_view, 7> kGlyphNames = {"circle", "square", "triangle", "diamond",
                                                                "cross",  "star",   "wye"};

// Keywords as the grammar writes them.
std::string_view transform_name(ir::Transform t);
std::string_view mark_name(ir::Mark m);
std::string_view channel_name(ir::Channel c);

// The keywords of a transform list, in list order.
std::vector<std::string_view> transform_keywords(std::span<const ir::Transform> transforms);
// A layer's expression words: its mark, then each of its transforms.
std::vector<std::string_view> expression_words(ir::Mark mark, std::span<const ir::Transform> transforms);
// A layer quoted as the user wrote it: "point * bin * count".
std::string expression(ir::Mark mark, std::span<const ir::Transform> transforms);

}  // namespace kiv::grammar
