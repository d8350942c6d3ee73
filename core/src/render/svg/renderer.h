#pragma once
// The renderer's entry: the drawing settings of one cell and the call that
// turns one plot and the request's tables into one SVG document.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/frame.h"
#include "data/levels.h"
#include "findings/diagnostic.h"
#include "grammar/brush.h"
#include "ir/plot.h"
#include "render/drawn.h"
#include "render/layout.h"
#include "render/plan/cell.h"
#include "render/plan/layer_table.h"
#include "render/plan/settled.h"
#include "render/svg/head.h"
#include "work/meter.h"

namespace kiv::render::svg {

// One play frame of an animation drawn on its own, as a GIF's frame: the
// document shows it from the start and no timing moves it on.
struct ShownFrame {
  std::size_t index = 0;
  // Leave the other frames out of the document (it is only rasterised, so
  // nothing that paints is lost); else they are there, hidden.
  bool alone = false;
  // Only the findings are wanted: what reports none (backgrounds, guides,
  // axes, titles, and the marks of layers that report none) is not written,
  // and the marks of those that do are dropped once written and tallied.
  // The findings are those of the whole document, in the same order; the
  // result holds no document, and no facts of its axes.
  bool findings_only = false;
};

// The renderer of one cell: its drawing settings (render/plan/cell.h) and
// the call that draws with them.
struct SvgRenderer : plan::CellSettings {
  // Draws `spec` (never changed; the drawing works on its scope-resolved
  // copy) from the request's decoded tables: settles it (render/plan/settled.h), then
  // writes its document, of every frame in turn or of `frame` alone. Problems
  // become diagnostics in the result; work past the meter's allowance throws
  // work::Exhausted.
  Drawn draw(const ir::PlotSpec& spec, const data::Tables& tables,
             std::optional<ShownFrame> frame = std::nullopt) const;
  // What `draw` reports of the drawing's axes, plot area and rotated y
  // title, worked out without writing the document: the settling's work
  // alone. The result holds no document and no findings.
  Drawn measure(const ir::PlotSpec& spec, const data::Tables& tables) const;
  // The same from facts settled with these same settings.
  Drawn measure(const plan::Settled& settled) const;
  // Writes the document (of `frame`, when given) from facts settled with
  // these same settings: what `draw` does once it has settled, so that the
  // frames of a GIF share one settling. The findings are the settling's,
  // then the writing's.
  Drawn write(const plan::Settled& settled, std::optional<ShownFrame> frame = std::nullopt) const;
  // The findings `write` would end with, worked out without writing a
  // mark; none when writing the marks could add findings of its own
  // (labels, swarms, a globe, a cube): then only `write` knows them.
  std::optional<findings::Diagnostics> findings_without_marks(const plan::Settled& settled) const;
  // When the layout of `settled` leaves a panel no room to draw in: the
  // same findings, the room's Error last, so that a caller that refuses on
  // an Error writes no mark. None when every panel has room, or when the
  // marks could add findings.
  std::optional<findings::Diagnostics> refusal_without_room(const plan::Settled& settled) const;

  // The rows of a layer's table drawn in a brush pass: pass 0 the rows the
  // selection keeps (the whole table when the layer cannot be divided or
  // nothing is selected), pass 1 the others (none when nothing is divided).
  static std::optional<plan::TableRef> pass_rows(const ir::PlotSpec& plot, const ir::Layer& layer,
                                           const data::DataFrame& table, std::uint8_t pass);
  // The same from the rows the selection keeps (none: nothing is divided),
  // worked out once for both passes by `divided_rows`.
  static std::optional<plan::TableRef> pass_rows(const data::DataFrame& table, const std::optional<std::vector<bool>>& keeps,
                                           std::uint8_t pass);
  // The rows of a layer's table that the selection keeps; none when the
  // layer cannot be divided or nothing is selected. The rows the selection
  // weighs are charged to the meter, when given.
  static std::optional<std::vector<bool>> divided_rows(const grammar::Selection& selection, const ir::Layer& layer,
                                                       const data::DataFrame& table, work::Meter* meter = nullptr);

  // Ends the group of one play frame: with two or more frames, the timing
  // that shows the frame for its share of the endless cycle (none when the
  // drawing is made for one frame only), then the group's end. `starts`:
  // data::hold_starts(holds).
  static void close_frame(bool display_only, std::string& svg, std::size_t frame, std::size_t frames,
                          std::span<const double> holds, std::span<const double> starts, double seconds_per_unit);
};

// Settings for a cell of the given size, with the font sizes of the resolved
// theme: f, round(1.2 f) and round((1.2 f) × 1.2), else 11, 13 and 16.
SvgRenderer cell_settings(const ir::ThemeSpec& resolved_theme, double width, double height);

// The plot's play levels in order: the levels of the field of the first
// layer (of the scope-resolved plot) that binds play, across every layer's
// table. Empty when no layer binds play. Gathering them is charged to
// `meter` (when there is one).
std::vector<data::FrameLevel> play_levels(const ir::PlotSpec& plot, const data::Tables& tables,
                                          work::Meter* meter = nullptr);
std::vector<data::FrameLevel> play_levels_of(const ir::PlotSpec& resolved,
                                             const std::vector<const data::DataFrame*>& tables,
                                             work::Meter* meter = nullptr);

}  // namespace kiv::render::svg
