#pragma once
// Point glyphs and the text form of point lists shared by every writer of
// polylines and polygons.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "grammar/phrasing.h"
#include "values/num.h"

namespace kiv::render::shape {

// Glyph indexes, in the order of grammar::kGlyphNames: circle, square,
// triangle, diamond, cross, star, wye.
inline constexpr auto kShapeCount = static_cast<std::uint8_t>(grammar::kGlyphNames.size());

// The index of a shape written by name (exact match); circle for any other
// text and for none.
std::uint8_t shape_index(const std::optional<std::string>& name);

// A glyph's outline: colour text (written as it is) and width in px.
struct Outline {
  std::string_view color;
  double width = 1.0;
};

// The text of the radius and the opacity last written by a caller that
// writes glyph after glyph: a layer's glyphs mostly share both, and their
// text is then made once.
struct SharedText {
  struct Kept {
    std::uint64_t bits = 0;
    std::size_t size = 0;  // 0: nothing kept yet
    char text[num::kFixedRoom];
  };
  Kept radius, opacity;
};

// Appends one glyph element, indented by four spaces, with its newline. A
// cross is a stroke and never takes the outline. Indexes past 6 draw a
// circle. `shared`, when given, keeps the text of the radius and opacity of
// circles from one call to the next.
void write_shape(std::string& out, std::uint8_t shape, std::string_view fill, const std::optional<Outline>& outline,
                 double cx, double cy, double r, double opacity, SharedText* shared = nullptr);

// "x,y x,y ..." with two decimals per coordinate.
std::string points(std::span<const std::pair<double, double>> pts);
// The same appended to out.
void append_points(std::string& out, std::span<const std::pair<double, double>> pts);

}  // namespace kiv::render::shape
