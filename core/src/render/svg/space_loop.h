#pragma once
// The mark stage of a 3-D panel: every play frame draws every layer (no
// layer is drawn once for all frames), brush passes dim the unselected rows,
// and each layer goes to the 3-D writer of its mark; marks the cube cannot
// show are passed over without output.
#include <string>

#include "ir/plot.h"
#include "render/svg/mark_loop.h"
#include "render/svg/panel_context.h"
#include "render/svg/space_frame.h"

namespace kiv::render::svg {

// Writes one 3-D panel's marks; the context carries the panel's scene.
void space_panel_marks(std::string& svg, const ir::PlotSpec& plot, const PanelTables& tables,
                       const PanelContext& context, const FrameTiming& timing);

// Writes one 3-D panel whole: the cube's box as the labels' view and rect
// see it, the marks (the context carries the scene while they are written),
// then the axis labels, whose warnings go into `diagnostics`.
void write_cube_panel(std::string& svg, const ir::PlotSpec& plot, const PanelTables& tables, PanelContext& context,
                      const FrameTiming& timing, CubeLabels labels, std::vector<findings::Diagnostic>& diagnostics);

}  // namespace kiv::render::svg
