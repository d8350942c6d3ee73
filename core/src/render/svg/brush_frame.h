#pragma once
// The brush frame: one empty group per panel whose data- attributes tell an
// interactive host where the panel lies, which fields and ranges its axes
// show, its facet levels and the animation's timing, so that a brushed
// range can be mapped back to rows.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/levels.h"
#include "grammar/play.h"
#include "ir/plot.h"
#include "render/plan/plot_facts.h"
#include "render/svg/panel_context.h"

namespace kiv::render::svg {

// Whether the plot gets brush frames: drawn in a plane (flat, polar or map,
// not the cube) with a brush or a region.
bool writes_brush_frame(const ir::PlotSpec& plot, const plan::PlotFacts& facts);

// Each text escaped, in order.
std::vector<std::string> esc_all(std::span<const std::string> texts);

// What one panel's brush frame reads.
struct BrushPanel {
  PlotRect rect;
  plan::Range x_range;
  plan::Range y_range;
  const std::vector<std::string>* x_categories = nullptr;
  const std::vector<std::string>* y_categories = nullptr;
  std::optional<std::string> col_level;
  std::optional<std::string> row_level;
};

// The play facts of the drawing.
struct BrushPlay {
  const ir::ChannelDef* play = nullptr;
  std::span<const data::FrameLevel> levels;
  std::size_t frame_count = 1;
  double frame_hold = grammar::kHoldSeconds;
  std::span<const double> weights;
};

void write_brush_frame(std::string& svg, const ir::PlotSpec& plot, const plan::PlotFacts& facts,
                       const BrushPanel& panel, const BrushPlay& play);

}  // namespace kiv::render::svg
