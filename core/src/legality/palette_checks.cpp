#include "legality/palette_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "grammar/phrasing.h"
#include "grammar/rules.h"
#include "grammar/scopes.h"
#include "legality/wording.h"
#include "transform/field.h"
#include "values/color.h"

namespace kiv::legality {

namespace palette_checks {
namespace {

using ir::Channel;
using ir::Mark;

// ---- messages ----

constexpr std::string_view kCategoricalOnNumbers =
    "kiv: `palette(\"{}\")` hands out one color per category, but `color` is bound to a numeric column. Use a ramp — "
    "{} run one way, {} diverge from a center — or give `palette()` your own stops, the colors themselves, such as "
    "\"white\" and \"navy\".";
constexpr std::string_view kRampOnText =
    "kiv: `palette(\"{}\")` is a {} ramp for numbers, but `color` is bound to a text column. Use a categorical palette "
    "— {} — or list one color per category.{}";
constexpr std::string_view kUnknownPalette =
    "kiv: `palette(\"{}\")` is not a known palette. Named palettes are {} for categories; {} for numbers; {} for "
    "numbers that diverge from a center.{}";
constexpr std::string_view kGreySpelling =
    " kiv spells it `gray`, the American form it uses everywhere else in the vocabulary.";
constexpr std::string_view kColorNotPalette =
    " `\"{0}\"` is a color, not a palette. To paint every mark one color use `style(color = \"{0}\")`; to give each "
    "category its own color, give `palette()` several colors, \"{0}\" among them.";
constexpr std::string_view kNoCustomColors =
    "kiv: `palette()` was given no colors. Give it at least one, such as \"steelblue\" and \"tomato\".";
constexpr std::string_view kCustomNotColor = "kiv: `palette()` entry \"{}\" is not a color.{}";
constexpr std::string_view kNoLevelColors =
    "kiv: `palette()` was given no colors. Give it at least one level and its color, such as Asia as \"tomato\" and "
    "Europe as \"steelblue\".";
constexpr std::string_view kLevelTwice =
    "kiv: `palette()` names \"{}\" {}, as {}. A level has one color, so keep one of them.";
constexpr std::string_view kLevelNotColor = "kiv: `palette()` gives \"{}\" the color \"{}\", which is not a color.{}";
constexpr std::string_view kLevelsOnNumbers =
    "kiv: `palette()` names levels, but `color` is bound to `{}`, a column of numbers, and numbers have no levels to "
    "name. For a ramp, give its stops without names, such as \"white\" and \"navy\", or name a ramp, such as "
    "`palette(\"viridis\")`.";
constexpr std::string_view kLevelMissing =
    "kiv: `palette()` names \"{0}\", and {1} has no level called that, so its color would go to nothing.{2} The "
    "levels of {1} are {3}.";
constexpr std::string_view kLevelsLeftOut =
    "kiv: `palette()` names colors for levels of {} and leaves out {}. Once colors are named, every level drawn "
    "needs one, or {} nobody chose. {}, or pass the colors without names to hand them out in the column's order.";

constexpr std::string_view kShadeAdvice =
    " `{}` is an R color name. kiv uses CSS colors, which have no numbered shades — use {}, or a hex value like "
    "\"#cccccc\" for an exact shade.";
constexpr std::string_view kNearestAdvice = " Did you mean \"{}\"? Use a CSS color name, or a hex value like \"#4e79a7\".";
constexpr std::string_view kColorAdvice = " Use a CSS color name like \"steelblue\", or a hex value like \"#4e79a7\".";

constexpr std::string_view kOneSplitChannel =
    " For categories in a figure that has to print in black and white, reach for `{}(<column>)` instead — it tells "
    "them apart without spending color.";
constexpr std::string_view kTwoSplitChannels =
    " For categories in a figure that has to print in black and white, reach for {} instead — each tells them apart "
    "without spending color.";

// ---- vocabulary ----

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_ramp(std::string_view name) {
  return among(kSequentialRamps, name) || among(kDivergingRamps, name);
}

bool is_known(std::string_view name) { return among(kCategoricalPalettes, name) || is_ramp(name); }

template <std::size_t N>
std::string plain(const std::array<std::string_view, N>& names) {
  return fmt::format("{}", fmt::join(names, ", "));
}

template <std::size_t N>
std::string ticked_or(const std::array<std::string_view, N>& names) {
  return grammar::or_list(grammar::quoted(std::span<const std::string_view>(names)));
}

bool grey_spelling(std::string_view name) {
  return name.size() == 4 && color::ascii_lower(name) == "grey";
}

bool css_name(std::string_view name) { return color::css_rgb(name).has_value(); }

// ---- what colours the layers ----

enum class ColorKind : std::uint8_t { None, Numeric, Text };

// The kind of the first layer's colour column that its table holds.
ColorKind color_kind(const ir::PlotSpec& plot, const data::Tables& tables) {
  for (const ir::Layer& layer : plot.layers) {
    const ir::ChannelDef* color = grammar::binding_of(plot, layer, Channel::Color);
    if (!color) continue;
    const data::DataFrame* table = grammar::layer_table(plot, layer, tables);
    if (!table) continue;
    if (table->float_col(color->field)) return ColorKind::Numeric;
    if (table->str_col(color->field)) return ColorKind::Text;
  }
  return ColorKind::None;
}

// One layer that takes its colour from data: a column of categories, or
// numbers (a numeric column, or the measure the layer computes). The
// categories are the answers' own, and the declared levels the table's, so
// that layers sharing a column share them and they are merged once.
struct MappedColumn {
  std::string column;
  const std::vector<std::string>* categories = nullptr;
  const std::vector<std::string>* declared = nullptr;
};
struct ColoredByNumbers {
  std::string column;
};
using ColoredBy = std::variant<MappedColumn, ColoredByNumbers>;

std::string measure_word(const ir::PlotSpec& plot, const ir::Layer& layer) {
  std::optional<std::string_view> word = grammar::measurement_column(plot, layer);
  return word ? std::string(*word) : std::string();
}

// What colours each layer; a column's categories, and a network's node names
// (for a layer coloured by "name"), are asked of `answers`.
std::vector<ColoredBy> colored_by(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers) {
  std::vector<ColoredBy> out;
  for (const ir::Layer& layer : plot.layers) {
    const ir::ChannelDef* b = grammar::own_binding(layer, Channel::Color);
    if (grammar::color_is_the_measurement(plot, layer)) {
      out.emplace_back(ColoredByNumbers{b ? b->field : measure_word(plot, layer)});
      continue;
    }
    if (b) {
      const data::DataFrame* table = grammar::layer_table(plot, layer, tables);
      if (!table) continue;
      if (table->float_col(b->field)) {
        out.emplace_back(ColoredByNumbers{b->field});
      } else if (table->str_col(b->field)) {
        out.emplace_back(MappedColumn{.column = b->field, .categories = &categories(answers, *table, b->field),
                                      .declared = table->levels(b->field)});
      } else if (layer.layout && b->field == "name" && ir::has_transform(layer, ir::Transform::Layout)) {
        if (const auto& names = node_names(answers, *table, layer.layout->from, layer.layout->to)) {
          out.emplace_back(MappedColumn{.column = b->field, .categories = &*names, .declared = nullptr});
        }
      }
      continue;
    }
    const grammar::FieldGeometry geometry = grammar::field_geometry(layer);
    if (geometry == grammar::FieldGeometry::ContourRings ||
        (geometry == grammar::FieldGeometry::Cells && transform::cell_measure(layer.transforms).has_value())) {
      out.emplace_back(ColoredByNumbers{measure_word(plot, layer)});
    }
  }
  return out;
}

// ---- level suggestions ----

// Characters (code points) of a UTF-8 text: every byte that does not continue
// a sequence starts one.
std::size_t chars(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void check_palette_name(const ir::PlotSpec& plot, const data::Tables& tables, const std::string& name,
                        findings::Diagnostics& out) {
  const ColorKind kind = color_kind(plot, tables);
  if (kind == ColorKind::Numeric && among(kCategoricalPalettes, name)) {
    findings::add_finding(
        out, fmt::format(kCategoricalOnNumbers, name, ticked_or(kSequentialRamps), ticked_or(kDivergingRamps)));
    return;
  }
  if (kind == ColorKind::Text && is_ramp(name)) {
    const bool diverging = among(kDivergingRamps, name);
    findings::add_finding(
        out, fmt::format(kRampOnText, name, diverging ? "diverging" : "sequential", ticked_or(kCategoricalPalettes),
                         name == "gray" ? colorless_split_advice(plot) : std::string()));
    return;
  }
  if (is_known(name)) return;
  std::string advice;
  if (grey_spelling(name)) {
    advice = kGreySpelling;
  } else if (color::is_valid_color(name)) {
    advice = fmt::format(kColorNotPalette, name);
  }
  findings::add_finding(out, fmt::format(kUnknownPalette, name, plain(kCategoricalPalettes), plain(kSequentialRamps),
                                         plain(kDivergingRamps), advice));
}

void check_custom_palette(const std::vector<std::string>& colors, findings::Diagnostics& out) {
  if (colors.empty()) {
    findings::add_finding(out, std::string(kNoCustomColors));
    return;
  }
  for (const std::string& entry : colors) {
    if (!color::is_valid_color(entry))
      findings::add_finding(out, fmt::format(kCustomNotColor, entry, color_advice(entry)));
  }
}

void push_distinct(std::vector<std::string>& list, std::unordered_set<std::string>& seen, const std::string& value) {
  if (seen.insert(value).second) list.push_back(value);
}

}  // namespace
}  // namespace palette_checks

// The drawn level nearest the written one: within two edits and closer than
// its own length, the lowest score winning, the earliest on ties.
std::optional<std::string_view> palette_level_suggestion(std::string_view written,
                                                         std::span<const std::string> candidates) {
  const std::string lowered = color::ascii_lower(written);
  const std::size_t written_chars = palette_checks::chars(lowered);
  std::optional<std::string_view> best;
  std::size_t best_score = 0;
  for (const std::string& candidate : candidates) {
    const std::size_t chars = palette_checks::chars(candidate);
    // The distance is at least the difference in length: most candidates
    // are passed over without comparing them letter by letter.
    const std::size_t gap = chars > written_chars ? chars - written_chars : written_chars - chars;
    if (gap > 2) continue;
    const std::size_t score = color::edit_distance(lowered, color::ascii_lower(candidate));
    if (score > 2 || score >= chars) continue;
    if (!best || score < best_score) {
      best = candidate;
      best_score = score;
    }
  }
  return best;
}

std::string color_advice(std::string_view text) {
  using namespace palette_checks;
  if (std::optional<std::string_view> stem = color::numbered_shade(text)) {
    return fmt::format(kShadeAdvice, text, grammar::or_list(shade_candidates(*stem, css_name)));
  }
  if (std::optional<std::string_view> nearest = color::nearest_color(text)) {
    return fmt::format(kNearestAdvice, *nearest);
  }
  return std::string(kColorAdvice);
}

std::string colorless_split_advice(const ir::PlotSpec& plot) {
  using namespace palette_checks;
  std::vector<ChannelOnMark> pairs;
  auto carries = [](Mark mark, Channel channel) {
    const grammar::Rule rule = grammar::rule_for(mark, channel);
    return rule.obligation != grammar::Obligation::Cannot && rule.renders == grammar::Accepts::Discrete;
  };
  for (const ir::Layer& layer : plot.layers) {
    if (!grammar::own_binding(layer, Channel::Color) && !plot.channels.contains(Channel::Color)) continue;
    std::string_view word;
    if (carries(layer.mark, Channel::Shape)) {
      word = "shape";
    } else if (carries(layer.mark, Channel::Pattern)) {
      word = "pattern";
    } else {
      continue;
    }
    const ChannelOnMark pair{word, grammar::mark_name(layer.mark)};
    if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
  }
  if (pairs.empty()) return {};
  const bool one_word = std::all_of(pairs.begin(), pairs.end(), [&](const ChannelOnMark& p) {
    return p.first == pairs.front().first;
  });
  if (one_word) return fmt::format(kOneSplitChannel, pairs.front().first);
  return fmt::format(kTwoSplitChannels, fmt::join(split_suggestions(pairs), " and "));
}

void check_palette_value(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                         findings::Diagnostics& out) {
  const ir::PaletteDef& palette = plot.palette;
  if (const auto* named = std::get_if<ir::PaletteDef::Named>(&palette.value)) {
    palette_checks::check_palette_name(plot, tables, named->name, out);
  } else if (const auto* custom = std::get_if<ir::PaletteDef::Custom>(&palette.value)) {
    palette_checks::check_custom_palette(custom->colors, out);
  } else if (const auto* levels = std::get_if<ir::LevelColors>(&palette.value)) {
    check_named_palette(plot, tables, answers, *levels, out);
  }
}

void check_named_palette(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                         const ir::LevelColors& levels, findings::Diagnostics& out) {
  using namespace palette_checks;
  const auto& pairs = levels.pairs;
  if (pairs.empty()) {
    findings::add_finding(out, std::string(kNoLevelColors));
    return;
  }
  const std::size_t start = out.size();

  // Distinct named levels, in the order of their first pair, each with the
  // colours its pairs give (gathered in one pass: a long list of repeats must
  // not be walked once per level).
  std::vector<std::string> named;
  std::unordered_map<std::string_view, std::vector<std::string>> colours_of;
  for (const auto& [level, colour] : pairs) {
    std::vector<std::string>& colours = colours_of[level];
    if (colours.empty()) named.push_back(level);
    colours.push_back(fmt::format("\"{}\"", colour));
  }
  for (const std::string& level : named) {
    const std::vector<std::string>& colours = colours_of[level];
    const std::size_t n = colours.size();
    if (n < 2) continue;
    findings::add_finding(out,
                          fmt::format(kLevelTwice, level, n == 2 ? std::string("twice") : fmt::format("{} times", n),
                                      grammar::or_list(colours)));
  }
  for (const auto& [level, colour] : pairs) {
    if (!color::is_valid_color(colour)) {
      findings::add_finding(out, fmt::format(kLevelNotColor, level, colour, color_advice(colour)));
    }
  }
  if (out.size() != start) return;

  const std::vector<ColoredBy> colored = colored_by(plot, tables, answers);
  for (const ColoredBy& entry : colored) {
    if (const auto* numbers = std::get_if<ColoredByNumbers>(&entry)) {
      findings::add_finding(out, fmt::format(kLevelsOnNumbers, numbers->column));
      return;
    }
  }
  if (colored.empty()) return;

  std::vector<std::string> columns;
  std::vector<std::string> known;
  std::vector<std::string> drawn;
  std::unordered_set<std::string> seen_columns;
  std::unordered_set<std::string> seen_known;
  std::unordered_set<std::string> seen_drawn;
  // Layers that share a column's categories add nothing the second time.
  std::set<std::pair<const std::vector<std::string>*, const std::vector<std::string>*>> merged;
  for (const ColoredBy& entry : colored) {
    const auto& mapped = std::get<MappedColumn>(entry);
    push_distinct(columns, seen_columns, mapped.column);
    if (!merged.emplace(mapped.categories, mapped.declared).second) continue;
    for (const std::string& c : *mapped.categories) {
      push_distinct(known, seen_known, c);
      push_distinct(drawn, seen_drawn, c);
    }
    if (mapped.declared) {
      for (const std::string& d : *mapped.declared) push_distinct(known, seen_known, d);
    }
  }
  const std::string column_words = grammar::or_list(grammar::quoted(std::span<const std::string>(columns)));

  // Drawn levels that no pair names: the candidates for a misspelt level and
  // the levels left without a colour.
  std::vector<std::string> unnamed;
  for (const std::string& level : drawn) {
    if (!colours_of.contains(level)) unnamed.push_back(level);
  }

  const std::size_t before_missing = out.size();
  for (const std::string& level : named) {
    if (seen_known.contains(level)) continue;
    std::string suggestion;
    if (std::optional<std::string_view> best = palette_level_suggestion(level, unnamed)) {
      suggestion = fmt::format(" Did you mean \"{}\"?", *best);
    }
    findings::add_finding(out, fmt::format(kLevelMissing, level, column_words, suggestion, quoted_levels(known)));
  }
  if (out.size() != before_missing || unnamed.empty()) return;

  const std::vector<std::string> left_out = levels_without_color(drawn, pairs);
  const bool one = left_out.size() == 1;
  findings::add_finding(out, fmt::format(kLevelsLeftOut, column_words, grammar::and_list(left_out),
                                         one ? "it would be drawn in a color" : "they would be drawn in colors",
                                         one ? "Give it a color too" : "Give each of them a color too"));
}

}  // namespace kiv::legality
