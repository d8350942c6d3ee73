#pragma once
// The mark stage of a globe panel: the rows each layer hides behind the
// sphere are tallied for the closing remarks, the labels' clip path is
// written, and the layers the globe can show (points, spikes, text, paths,
// rules, zones) go to their writers frame by frame and pass by pass, in
// layer order, after the sphere and its graticule.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "findings/diagnostic.h"
#include "ir/plot.h"
#include "render/svg/closing.h"
#include "render/svg/mark_loop.h"
#include "render/svg/panel_context.h"

namespace kiv::render::svg {

// The id of the clip path of a globe panel's labels: "{clip id}-labels".
std::string labels_clip_id(std::string_view clip_id);

// Adds this panel's rows to the per-layer tallies (entry i for layer i):
// rows counted, rows the viewer cannot see, and spike rows below zero. Only
// point, bar, text, path, rule and zone layers are counted; a layer that
// maps play is counted in every frame, any other in frame 0.
void tally_globe_rows(std::span<GlobeTally> tallies, const ir::PlotSpec& plot, const PanelTables& tables,
                      const PanelContext& context);

// Writes one globe panel's marks (the context carries the panel's globe) and
// fills the globe tallies.
void globe_panel_marks(std::string& svg, std::size_t panel_index, const ir::PlotSpec& plot, const PanelTables& tables,
                       const PanelContext& context, const FrameTiming& timing, MarkTallies& tallies,
                       std::span<GlobeTally> globe_tallies, std::vector<findings::Diagnostic>& diagnostics);

}  // namespace kiv::render::svg
