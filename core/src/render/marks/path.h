#pragma once
// The path mark: rows joined in table order (never sorted) into one line per
// series, with optional arrow heads. It draws free polylines, contour rings
// and dendrogram branches, in flat and polar panels, on the globe (great
// circles split where they pass behind the sphere) and in the 3-D cube
// (segments of every series interleaved by depth).
#include <string>
#include <string_view>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/marks/point.h"
#include "render/marks/shared.h"

namespace kiv::render::marks::path {

// Writes the layer's clip group and its lines. `space` gives the globe or
// the 3-D scene with its z axis; neither for flat and polar panels (the
// panel's polar frame decides between those two). Nothing at all is written
// when x or y has no positions or fewer than two rows remain; only the empty
// group when a grouping column is missing. A row whose position (or, in the
// cube, z) is not a finite number is left out and the line joins its
// neighbours over it; a point that no screen holds is never written.
void write_path(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, std::string_view x_field, std::string_view y_field, const point::Space& space,
                const Paint& paint);

}  // namespace kiv::render::marks::path
