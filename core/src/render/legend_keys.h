#pragma once
// The two drawings a legend borrows from the mark writers: a point glyph and
// a texture fill. They stand here as thin calls so that the legend writes
// exactly what the marks write.
//
// Interim: until the marks' shape, dash and texture units are in, a glyph key
// is a plain circle and a texture key a plain fill.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "num.h"

namespace kiv::render::legend {

// The document's record of texture definitions already written.
struct Textures {
  std::unordered_set<std::string> written;
};

// The fill value for a texture key in `color`.
inline std::string texture_fill([[maybe_unused]] std::string& svg, [[maybe_unused]] Textures& textures,
                                [[maybe_unused]] std::string_view texture, std::string_view color) {
  return std::string(color);
}

// One point glyph of shape 0..6 at (cx, cy), radius `size`, no outline.
inline void draw_glyph(std::string& svg, [[maybe_unused]] unsigned shape, std::string_view color, double cx,
                       double cy, double size, double opacity) {
  svg += "    <circle cx=\"";
  num::append_fixed(svg, cx, 2);
  svg += "\" cy=\"";
  num::append_fixed(svg, cy, 2);
  svg += "\" r=\"";
  num::append_fixed(svg, size, 2);
  svg += "\" fill=\"";
  svg += color;
  svg += "\" fill-opacity=\"";
  num::append_fixed(svg, opacity, 3);
  svg += "\"/>\n";
}

// The dash attribute of a line sample, with its leading blank; empty for
// "solid" and unknown names.
inline std::string dash_attribute(std::string_view dash) {
  if (dash == "dashed") return " stroke-dasharray=\"6,4\"";
  if (dash == "dotted") return " stroke-dasharray=\"1,4\"";
  if (dash == "dotdash") return " stroke-dasharray=\"1,3,6,3\"";
  if (dash == "longdash") return " stroke-dasharray=\"12,5\"";
  return {};
}

}  // namespace kiv::render::legend
