#pragma once
// The mark stage of a plane panel: the steps of its play frames, the brush
// passes that dim unselected rows, and the dispatch of every layer to the
// writer of its mark, with the tallies the closing remarks read.
#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/frame.h"
#include "findings/diagnostic.h"
#include "grammar/brush.h"
#include "grammar/play.h"
#include "ir/plot.h"
#include "render/context.h"
#include "render/marks/label.h"
#include "render/marks/shared.h"
#include "render/marks/swarm.h"
#include "render/pattern.h"
#include "render/plan/layer_table.h"
#include "render/svg/panel_context.h"
#include "render/svg/renderer.h"

namespace kiv::render::svg {

// One step of a panel's mark loop: the layers first <= i < end drawn from
// the tables of `frame`; an animated step is wrapped in its frame's group.
struct DrawStep {
  std::size_t frame = 0;
  std::uint8_t animated = 1;
  std::size_t first = 0;
  std::size_t end = 0;
  bool operator==(const DrawStep&) const = default;
};

// The panel as the mark writers read it: the panel's rectangle, ranges,
// slots and clip. `writer_panel` adds what a flat panel also carries (its
// nest box, polar frame and orientation); the globe and the cube carry their
// geometry apart and take the rectangle alone.
marks::Panel rect_writer_panel(const PanelContext& c);
marks::Panel writer_panel(const PanelContext& c);

// The colours the writers paint with: the colour map and the ramp.
marks::Paint writer_paint(const PanelContext& c);

// Whether a layer looks the same in every frame: it does not map play, is
// not an edge and is not a repelled text layer.
bool static_layer(const ir::Layer& layer);

// The steps of one panel. With a split (allowed, two or more frames, one
// pass, some layer not static) the leading and trailing static layers are
// drawn once, outside the frame groups; otherwise every frame draws every
// layer.
std::vector<DrawStep> draw_steps(std::span<const ir::Layer> layers, std::size_t frame_count, std::size_t passes,
                                 bool split);

// Whether drawing the layer in this panel can add a finding, or a tally a
// closing remark reads: a beeswarm's points placed in a flat panel, and
// labels repelled or packed into a nest's regions. Drawn for its findings
// alone, a panel draws only these.
bool reports_findings(const ir::Layer& layer, const PanelContext& context);
// The same for a panel described by its projection alone: `flat` when it is
// neither polar nor a globe nor a cube, `nest` when its plot packs regions.
bool reports_findings(const ir::Layer& layer, bool flat, bool scene, bool nest);

// Whether the plot's brushes or region select rows (and so draw two passes).
bool selects_rows(const ir::PlotSpec& plot);

// Whether the rows of a layer of this kind can be split by a brush.
bool brushable(const ir::Layer& layer);

// Crowding of repelled labels, keyed by layer, then panel, then frame.
struct CrowdingKey {
  std::size_t layer;
  std::size_t panel;
  std::size_t frame;

  auto operator<=>(const CrowdingKey&) const = default;
};
using CrowdingMap = std::map<CrowdingKey, marks::label::Crowding>;

// What the mark loops tally for the closing remarks.
struct MarkTallies {
  marks::point::SwarmTally swarm;
  // The fill textures this document has defined: each is defined once, where
  // it is first used.
  pattern::FillTexture textures;
  CrowdingMap crowding;
  // Not a tally: the last sort by x of a line-like layer's rows, kept for
  // the next layer over the same rows.
  marks::XOrders x_orders;
};

// The play frames as the loop sees them.
struct FrameTiming {
  std::size_t count = 1;
  std::span<const double> holds;
  std::span<const double> starts;  // data::hold_starts(holds)
  double seconds_per_unit = grammar::kHoldSeconds;
  std::size_t shown_first = 0;
  bool display_only = false;  // drawn for one GIF frame: no animation
  // Drawn to be rasterised as one GIF frame: the hidden frames' groups are
  // left out, since they paint nothing, so the frame's document grows with
  // its own marks and not with every frame's.
  bool shown_only = false;
  // Drawn for its findings alone: only the layers that report findings
  // (`reports_findings`) are drawn, and their marks are dropped from the
  // document once written (their bytes charged, their tallies kept).
  bool marks_dropped = false;
};

// One panel's drawn tables, frame by frame (entry f holds one table per
// layer), and every layer's whole-plot view.
struct PanelTables {
  std::vector<const std::vector<plan::TableRef>*> frames;
  std::span<const Whole> wholes;
};

// Walks one panel's drawing in order: each draw step of `draw_steps` (`split`
// lets the still layers stand outside the frame groups), the step's frame
// group with its timing, each brush pass (the dimmed one first), and each
// layer of the step that keeps rows in that pass, handing
// `draw(step, frame_tables, layer_index, rows)` the rows to draw. The
// context's `written` meter is charged with each layer's rows as they are
// handed over (placing and writing a row costs about the same whatever its
// bytes: a path's vertex is short, a point's element long) and its bytes as
// soon as they are written (and, for findings alone, the bytes are then
// dropped); its selection (the drawing's own, else one made here for the
// panel) divides the rows. Drawn for its findings alone, the layers that
// report none are passed over uncharged, and so are steps without any.
template <typename Draw>
void each_drawn_layer(std::string& svg, const PanelContext& context, const ir::PlotSpec& plot,
                      const PanelTables& tables, const FrameTiming& timing, bool split, Draw&& draw) {
  work::DocumentMeter* written = context.written;
  std::optional<grammar::Selection> own_selection;
  if (!context.selection) own_selection = grammar::selection_of(plot);
  const grammar::Selection& selection = context.selection ? *context.selection : *own_selection;
  work::Meter* meter = written ? written->meter : nullptr;
  // Each layer drawn places its rows among the names of the panel's
  // categorical axes, reading them again in every panel and frame.
  const double slots = static_cast<double>((context.x_categories ? context.x_categories->size() : 0) +
                                           (context.y_categories ? context.y_categories->size() : 0));
  const std::array<std::uint8_t, 2> both{1, 0};
  const std::array<std::uint8_t, 1> one{0};
  const std::span<const std::uint8_t> passes =
      selects_rows(plot) ? std::span<const std::uint8_t>(both) : std::span<const std::uint8_t>(one);
  std::vector<bool> drawn(plot.layers.size(), true);
  if (timing.marks_dropped)
    for (std::size_t i = 0; i < drawn.size(); ++i) drawn[i] = reports_findings(plot.layers[i], context);
  for (const DrawStep& step : draw_steps(plot.layers, timing.count, passes.size(), split)) {
    if (step.frame >= tables.frames.size()) continue;
    const std::vector<plan::TableRef>& frame_tables = *tables.frames[step.frame];
    const bool grouped = step.animated && timing.count > 1;
    if (grouped && timing.shown_only && step.frame != timing.shown_first) continue;
    const std::size_t n = std::min({plot.layers.size(), frame_tables.size(), tables.wholes.size()});
    const std::size_t end = std::min(step.end, n);
    if (timing.marks_dropped && std::none_of(drawn.begin() + static_cast<std::ptrdiff_t>(std::min(step.first, end)),
                                             drawn.begin() + static_cast<std::ptrdiff_t>(end),
                                             [](bool d) { return d; }))
      continue;
    if (grouped) svg += step.frame == timing.shown_first ? "  <g display=\"inline\">\n" : "  <g display=\"none\">\n";
    // What the selection keeps of each layer, worked out once for both passes.
    std::vector<std::optional<std::vector<bool>>> keeps(n);
    for (std::size_t i = step.first; i < end; ++i)
      if (drawn[i]) keeps[i] = SvgRenderer::divided_rows(selection, plot.layers[i], frame_tables[i].get(), meter);
    for (const std::uint8_t pass : passes) {
      if (pass == 1) svg += "  <g opacity=\"0.150\">\n";
      for (std::size_t i = step.first; i < end; ++i) {
        if (!drawn[i]) continue;
        const auto rows = SvgRenderer::pass_rows(frame_tables[i].get(), keeps[i], pass);
        if (!rows || rows->get().nrows == 0) continue;
        work::charge(meter, work::Kind::RowsDrawn, static_cast<double>(rows->get().nrows));
        const std::size_t before = svg.size();
        if (slots > 0) work::charge(meter, work::Kind::SlotsRead, slots);
        draw(step, frame_tables, i, rows->get());
        if (written) written->sync(svg);
        if (timing.marks_dropped) {
          svg.resize(before);
          // Counted from the kept document on, so the next marks are charged.
          if (written) written->sync(svg);
        }
      }
      if (pass == 1) svg += "  </g>\n";
    }
    if (grouped)
      SvgRenderer::close_frame(timing.display_only, svg, step.frame, timing.count, timing.holds, timing.starts,
                               timing.seconds_per_unit);
  }
}

// Writes one plane panel's marks.
void plane_panel_marks(std::string& svg, std::size_t panel_index, const ir::PlotSpec& plot, const PanelTables& tables,
                       const PanelContext& context, const FrameTiming& timing, MarkTallies& tallies,
                       std::vector<findings::Diagnostic>& diagnostics);

// Hands one layer's rows to the writer of its mark in a plane panel.
// `frame_tables` are the tables of the step's frame in this panel (for the
// obstacles of repelled labels and the node radii of edges).
void write_plane_layer(std::string& svg, const ir::PlotSpec& plot, std::size_t layer_index, const data::DataFrame& rows,
                       const std::vector<plan::TableRef>& frame_tables, std::span<const Whole> wholes,
                       const PanelContext& context, MarkTallies& tallies, const CrowdingKey& key,
                       std::vector<findings::Diagnostic>& diagnostics);

}  // namespace kiv::render::svg
