#pragma once
// Dash patterns of strokes, the textures and dashes of a layer's `pattern`
// categories, and tiled fill textures defined once per document.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"

namespace kiv::render::pattern {

// " stroke-dasharray=\"…\"" for a dash name (exact, case-sensitive), the
// empty text for "solid", any other name and none.
std::string_view pattern_dasharray(std::optional<std::string_view> dash);

// The categories of one layer's `pattern` channel against one table.
struct PatternMap {
  std::string field;
  data::Texts values;  // the column's texts in row order
  std::unordered_map<std::string, std::size_t> levels;

  // None when the layer does not bind pattern, or binds a column the table
  // lacks or holds as numbers.
  static std::optional<PatternMap> resolve(const ir::Layer& layer, const data::DataFrame& table, const Whole& whole);

  // Level modulo 6 / modulo 5; "solid" for a category without a level.
  std::string_view fill_texture(std::string_view category) const;
  std::string_view dash(std::string_view category) const;
  // The value at row i, the empty text past the end.
  std::string_view value_at(std::size_t i) const;
};

// The texture ids already defined in one output. One per document: every
// writer (and the legend) that writes into the document shares it, so each
// texture is defined once, at its first use.
struct FillTexture {
  std::unordered_set<std::string> written;

  // The fill attribute value for a texture name and a colour: for hatch,
  // crosshatch, stripes, grid and dots "url(#tex…)", appending the texture's
  // definition line to `out` on its first use; otherwise the colour itself.
  std::string fill(std::string& out, std::optional<std::string_view> texture, std::string_view color);
};

}  // namespace kiv::render::pattern
