#pragma once
// The drawing settings of one cell, filled member by member by its user:
// its size and place on a page, its font sizes and fit, and the meter it
// counts on. What works the drawing out reads
// them; the renderer (render/svg/renderer.h) draws with them.
#include <cstddef>
#include <optional>

#include "ir/plot.h"
#include "render/layout.h"
#include "work/meter.h"

namespace kiv::render::plan {

// Where a nested document stands in the one around it, in px.
struct Position {
  double x = 0.0;
  double y = 0.0;
};

struct CellSettings {
  layout::Fit fit;
  double width = ir::kDefaultWidth;
  double height = ir::kDefaultHeight;
  // Where the cell stands on its page; unset for a plot drawn alone.
  std::optional<Position> position;
  double point_radius = 4.5;
  double tick_font_size = ir::kFontSizes.tick;
  double label_font_size = ir::kFontSizes.label;
  double title_font_size = ir::kFontSizes.title;
  // The request's meter; a drawing without one counts its work without a
  // limit.
  work::Meter* meter = nullptr;
};

}  // namespace kiv::render::plan
