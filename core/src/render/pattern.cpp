/*
 * Turns pattern categories into SVG: a dash attribute for strokes and a small repeating tile for
 * fills. PatternMap gives each category a level, its index in the whole's category list, and the
 * level picks a texture or dash name by remainder. FillTexture::fill turns a texture name and a
 * colour into a reference to a tile, whose definition it writes into the output on first use. Its
 * set of written ids is the only state kept between calls, so it has to stay with one output.
 */
#include "render/pattern.h"

#include <fmt/format.h>

#include <cstdint>
#include <iterator>

#include "grammar/phrasing.h"
#include "render/text.h"

namespace kiv::render::pattern {

namespace {

// The 8 × 8 tile of a texture in the given colour; empty for a name that
// is no texture.
void texture_tile(std::string& out, std::string_view texture, std::string_view color) {
  auto it = std::back_inserter(out);
  if (texture == "hatch") {
    fmt::format_to(it, "<path d=\"M0,8 L8,0\" stroke=\"{}\" stroke-width=\"0.9\" fill=\"none\"/>", color);
  } else if (texture == "crosshatch") {
    fmt::format_to(it, "<path d=\"M0,8 L8,0 M0,0 L8,8\" stroke=\"{}\" stroke-width=\"0.9\" fill=\"none\"/>", color);
  } else if (texture == "stripes") {
    fmt::format_to(it, "<path d=\"M4,0 L4,8\" stroke=\"{}\" stroke-width=\"0.9\" fill=\"none\"/>", color);
  } else if (texture == "grid") {
    fmt::format_to(it, "<path d=\"M4,0 L4,8 M0,4 L8,4\" stroke=\"{}\" stroke-width=\"0.9\" fill=\"none\"/>", color);
  } else if (texture == "dots") {
    fmt::format_to(it, "<circle cx=\"4.0\" cy=\"4.0\" r=\"1.3\" fill=\"{}\"/>", color);
  }
}

// Must list the same names as texture_tile: a name found only here would define an empty pattern,
// one found only there would be filled with the plain colour.
bool is_texture(std::string_view name) {
  return name == "hatch" || name == "crosshatch" || name == "stripes" || name == "grid" || name == "dots";
}

}  // namespace

std::string_view pattern_dasharray(std::optional<std::string_view> dash) {
  if (!dash) return std::string_view("");  // never a null view: it is copied as written
  if (*dash == "dashed") return " stroke-dasharray=\"6,4\"";
  if (*dash == "dotted") return " stroke-dasharray=\"1,4\"";
  if (*dash == "dotdash") return " stroke-dasharray=\"1,3,6,3\"";
  if (*dash == "longdash") return " stroke-dasharray=\"12,5\"";
  return std::string_view("");  // never a null view: it is copied as written
}

std::optional<PatternMap> PatternMap::resolve(const ir::Layer& layer, const data::DataFrame& table,
                                              const Whole& whole) {
  const auto enc = layer.encodings.find(ir::Channel::Pattern);
  if (enc == layer.encodings.end()) return std::nullopt;
  const auto* col = table.str_col(enc->second.field);
  if (!col) return std::nullopt;
  PatternMap map;
  map.field = enc->second.field;
  // Levels follow this list, not the order of the table's rows.
  const auto& cats = whole.categories(map.field);
  // A name listed twice keeps its last position.
  for (std::size_t i = 0; i < cats.size(); ++i) map.levels[cats[i]] = i;
  map.values = *col;
  return map;
}

std::string_view PatternMap::fill_texture(std::string_view category) const {
  const auto it = levels.find(std::string(category));
  const auto& textures = grammar::kFillTextures;
  // With six textures, level 7 gives 7 % 6 = 1, so the eighth category looks like the second.
  return it == levels.end() ? textures[0] : textures[it->second % textures.size()];
}

std::string_view PatternMap::dash(std::string_view category) const {
  const auto it = levels.find(std::string(category));
  const auto& dashes = grammar::kDashPatterns;
  return it == levels.end() ? dashes[0] : dashes[it->second % dashes.size()];
}

std::string_view PatternMap::value_at(std::size_t i) const {
  return i < values.size() ? std::string_view(values[i]) : std::string_view();
}

std::string FillTexture::fill(std::string& out, std::optional<std::string_view> texture, std::string_view color) {
  if (!texture || !is_texture(*texture)) return std::string(color);
  // The id depends only on texture and colour, so an equal pair finds its earlier definition
  // again.
  std::uint64_t h = text::fnv1a(text::kFnvBasis, *texture);
  h = text::fnv1a(h, "|");
  h = text::fnv1a(h, color);
  std::string id = fmt::format("tex{:016x}", h);
  std::string ref = fmt::format("url(#{})", id);
  // The definition goes into `out` at once, so call this before starting the tag that uses the
  // reference in the same string.
  if (written.insert(id).second) {
    fmt::format_to(std::back_inserter(out),
                   "    <defs><pattern id=\"{}\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\">", id);
    texture_tile(out, *texture, color);
    out += "</pattern></defs>\n";
  }
  return ref;
}

}  // namespace kiv::render::pattern
