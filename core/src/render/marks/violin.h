#pragma once
// Densities drawn in their category slots: a line, area, step or ribbon
// layer with a density over a category becomes one violin per category (and
// split group), as wide at each value as the density there. The mark picks
// the form: ribbon the full mirrored violin, area the half violin closed
// along the slot's centre line, line the half outline and step the same as
// a staircase.
#include <string>
#include <string_view>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/marks/shared.h"
#include "render/pattern.h"

namespace kiv::render::marks::violin {

// The path text drawing a points text ("x,y x,y …") as a staircase: across
// to each new x at the old y, then to the new y. Pieces that are not two
// finite numbers joined by a comma are skipped; no point gives "".
std::string stair(std::string_view points);

// Writes the layer's clip group and one element per violin; nothing at all
// when the category has no positions, the measure or "width" is no number
// column, fewer than two rows remain or no density is above 0. With
// `on_y` the categories lie along y and the measure along x.
void write_violin(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                  const Panel& panel, std::string_view x_field, std::string_view y_field, bool on_y,
                  const Paint& paint, pattern::FillTexture& textures);

}  // namespace kiv::render::marks::violin
