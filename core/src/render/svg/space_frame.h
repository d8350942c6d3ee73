#pragma once
// The frame of a 3-D cube panel: the wire box of the unit cube with its three
// axis edges, drawn before the marks, and the tick labels and axis titles
// set along those edges after them, kept apart from one another, with the
// two warnings about labels that found no room.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "findings/diagnostic.h"
#include "ir/plot.h"
#include "render/layout.h"
#include "render/plan/frame_edge.h"
#include "render/project.h"
#include "render/ticks.h"

namespace kiv::render::svg {

// One text set along the cube.
struct FrameLabel {
  std::string caption;
  std::string ink;                        // fill colour
  std::pair<double, double> anchor;       // text middle and baseline, px
  std::pair<double, double> home;         // the anchor before any shift
  std::pair<double, double> push;         // unit screen direction of shifts
  double half_width = 0.0;
  double box_height = 0.0;                // for collisions
  double font_px = 0.0;
  bool is_tick = true;
  plan::FrameAxis axis = plan::FrameAxis::x;

  bool operator==(const FrameLabel&) const = default;
};

// The light wire box of the unit cube (12 edges) and the three darker edges
// that carry the axes.
void write_space_box(std::string& svg, const project::Scene& scene);

// The tick labels of one axis along its edge, last tick first, each standing
// off the edge away from the cube's centre (screen point `centre`). Ticks
// outside the range or without a label are left out.
std::vector<FrameLabel> frame_tick_labels(double tick_font_size, const project::Scene& scene,
                                          const ticks::TickSpec& ticks, const plan::FrameEdge& edge, double low, double high,
                                          std::pair<double, double> centre);

// One axis of the cube as its labels read it.
struct CubeAxis {
  const ticks::TickSpec* ticks = nullptr;
  std::pair<double, double> range{0.0, 1.0};
  std::string title;
  bool categories = false;  // a category axis: its lost labels are named
};

// What the cube's labels are set from.
struct CubeLabels {
  const ir::PlotSpec* plot = nullptr;  // the axes' stated tick counts
  const project::Scene* scene = nullptr;
  layout::Rect rect;                   // the panel, which titles must fit in
  std::array<CubeAxis, 3> axes;        // x, y, z
  double turn = 30.0;                  // the view as the plot states it
  double tilt = 25.0;
  std::string halo{ir::kPanelBackground};       // the page background as written
  double tick_font_size = ir::kFontSizes.tick;
  double label_font_size = ir::kFontSizes.label;
};

// Places every axis's tick labels and title, writes those that found room
// and appends the warnings about the others.
void write_space_labels(std::string& svg, const CubeLabels& in, std::vector<findings::Diagnostic>& diagnostics);

}  // namespace kiv::render::svg
