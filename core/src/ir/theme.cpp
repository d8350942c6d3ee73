/*
 * Reads theme and palette records from JSON values and fills in what a named preset implies. The
 * readers keep just what the input states, so an unset setting stays told apart from a set one.
 * Resolving a theme relies on that difference: it works on a copy and fills only gaps.
 */
#include "ir/theme.h"

namespace kiv::ir {

namespace theme {
namespace {

// A setting the user wrote wins over the preset, even when it is an empty string, because only an
// absent value is replaced.
void fill(std::optional<std::string>& setting, const char* value) {
  if (!setting) setting = value;
}

}  // namespace
}  // namespace theme

ThemeSpec ThemeSpec::resolved() const {
  using namespace theme;
  ThemeSpec out = *this;
  if (!preset) return out;
  if (*preset == "minimal") {
    fill(out.grid, "none");
  } else if (*preset == "bw") {
    fill(out.background, "white");
    fill(out.strip, "white");
    fill(out.frame, "full");
  }
  return out;
}

}  // namespace kiv::ir

namespace kiv::ir::read {

ir::ThemeSpec Reader<ir::ThemeSpec>::read(const Value& v) {
  using T = ir::ThemeSpec;
  return record<T>(v, "ThemeSpec",                          //
                   optional("preset", &T::preset),          //
                   optional("grid", &T::grid),              //
                   optional("ratio", &T::ratio),            //
                   optional("axis_label", &T::axis_label),  //
                   optional("tick_angle", &T::tick_angle),  //
                   optional("font_size", &T::font_size),    //
                   optional("background", &T::background),  //
                   optional("strip", &T::strip),            //
                   optional("strip_text", &T::strip_text),  //
                   optional("frame", &T::frame),            //
                   optional("width", &T::width),            //
                   optional("height", &T::height));
}

ir::LevelColors Reader<ir::LevelColors>::read(const Value& v) {
  if (v.kind() != json::Kind::Object) wrong_kind(v, "an object from level to color");
  ir::LevelColors out;
  out.pairs.reserve(v.members().size());
  // Appending without a lookup keeps repeated levels and their written order; a map here would
  // lose both.
  for (const auto& [level, color] : v.members()) out.pairs.emplace_back(level, value<std::string>(color));
  return out;
}

ir::PaletteDef Reader<ir::PaletteDef>::read(const Value& v) {
  using P = ir::PaletteDef;
  using ir::kPaletteNames;
  // The entries follow the order of PaletteKind, as do the variant's alternatives: "custom" is
  // name 2 and builds P::Custom, whose index 2 is what kind() casts back. Reordering one list
  // means reordering all.
  static constexpr std::array<Variant<P>, 4> variants = {
      unit_variant<P>(kPaletteNames[0], [] { return P{P::Auto{}}; }),
      payload_variant<P>(kPaletteNames[1], [](const Value& p) { return P{P::Named{value<std::string>(p)}}; }),
      payload_variant<P>(kPaletteNames[2],
                         [](const Value& p) { return P{P::Custom{value<std::vector<std::string>>(p)}}; }),
      payload_variant<P>(kPaletteNames[3], [](const Value& p) { return P{value<ir::LevelColors>(p)}; }),
  };
  return tagged(v, variants);
}

}  // namespace kiv::ir::read
