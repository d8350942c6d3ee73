#pragma once
// What the mark loops hand every mark writer about the panel being drawn:
// where it lies, what its axes span, how colours are chosen, which clip path
// its groups reference and which projection it is drawn in. The loops fill
// it once per panel and never change it while the writers run.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grammar/brush.h"
#include "ir/plot.h"
#include "render/globe.h"
#include "render/layout.h"
#include "render/palette.h"
#include "render/plan/axis.h"
#include "render/plan/plot_facts.h"
#include "render/polar.h"
#include "render/project.h"
#include "work/meter.h"

namespace kiv::render::svg {

struct SvgRenderer;

// A plot rectangle, px: left, top, right, bottom; the panel grid's own.
using PlotRect = layout::Rect;

inline PlotRect plot_rect(const layout::Rect& r) { return {.x0 = r.x0, .y0 = r.y0, .x1 = r.x1, .y1 = r.y1}; }

// A nest plot's panel as x, y, width and height.
struct NestRect {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;
};

struct PanelContext {
  const ir::PlotSpec* plot = nullptr;  // scope-resolved
  PlotRect rect;
  // The spans the panel's axes draw over (low, high), in axis units.
  plan::Range x_range{0.0, 1.0};
  plan::Range y_range{0.0, 1.0};
  plan::Range z_range{0.0, 1.0};
  const plan::AxisSettings* axes = nullptr;  // the axis facts
  // Present when the axis is categorical, in drawing order.
  const std::vector<std::string>* x_categories = nullptr;
  const std::vector<std::string>* y_categories = nullptr;
  const palette::ColorMap* colors = nullptr;
  const std::vector<std::string>* ramp = nullptr;
  const std::vector<std::optional<palette::RgbTriple>>* ramp_channels = nullptr;  // each stop of `ramp`, read
  std::string clip_id;
  double point_radius = 4.5;
  // At most one projection is set: the polar frame of a polar plot, or the
  // globe or 3-D view in those loops.
  std::optional<polar::Polar> polar;
  std::optional<NestRect> nest;
  const globe::Globe* globe = nullptr;
  const project::Scene* scene = nullptr;
  const SvgRenderer* renderer = nullptr;
  // The document's bytes as the meter has seen them; the loops bring it up
  // to date after each layer they write.
  work::DocumentMeter* written = nullptr;
  // The plot's brushes and region, made once for the whole drawing.
  const grammar::Selection* selection = nullptr;
};

}  // namespace kiv::render::svg
