#pragma once
// The palette setting judged against the grammar's named palettes and against
// the data `color` is bound to, and the two advice tails other messages append:
// what to write for a text meant as a colour, and which channel tells
// categories apart when a figure must print in black and white.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "findings/diagnostic.h"
#include "grammar/tables.h"
#include "ir/plot.h"
#include "legality/table_answers.h"

namespace kiv::legality {

// The named palettes, in the order the messages list them.
inline constexpr std::array<std::string_view, 3> kCategoricalPalettes = {"kiv", "okabe", "soft"};
inline constexpr std::array<std::string_view, 7> kSequentialRamps = {"blue",   "viridis", "magma", "inferno",
                                                                     "plasma", "cividis", "gray"};
inline constexpr std::array<std::string_view, 2> kDivergingRamps = {"blue_red", "brown_teal"};

// The plot's palette against the vocabulary and the colour mapping (every
// finding an Error). Reads the scope-resolved plot and the request's tables;
// what it asks of their rows is answered through `answers`.
void check_palette_value(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                         findings::Diagnostics& out);

// A palette that names colours per level: repeats, bad colours, then the
// levels against the categories the layers draw.
void check_named_palette(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                         const ir::LevelColors& levels, findings::Diagnostics& out);

// The drawn level nearest the written one, both lower-cased: within two edits
// and closer than the candidate's own length in characters, the lowest score
// winning, the earliest on ties.
std::optional<std::string_view> palette_level_suggestion(std::string_view written,
                                                         std::span<const std::string> candidates);

// The advice after a text that is not a colour, starting with a blank: the
// CSS names of a numbered shade, the nearest CSS name, or the general advice.
std::string color_advice(std::string_view text);

// For categories that colour cannot carry in black and white: the shape or
// pattern channel of each coloured layer's mark, starting with a blank; empty
// when no coloured layer has one.
std::string colorless_split_advice(const ir::PlotSpec& plot);

}  // namespace kiv::legality
