#pragma once
// What a drawing settles before it writes a byte: the plot facts, every
// layer's tables, domains and categories, the axes, colours and legends, and
// the panel grid with its fitted tick labels. None of it depends on which
// play frame is shown, so a GIF settles its plot once and writes every
// frame's document from the same facts (SvgRenderer::write).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/frame.h"
#include "findings/diagnostic.h"
#include "ir/plot.h"
#include "render/context.h"
#include "render/legend.h"
#include "render/plan/axis_assembly.h"
#include "render/plan/cell.h"
#include "render/plan/colors.h"
#include "render/plan/label_fit.h"
#include "render/plan/phases.h"
#include "render/plan/plot_facts.h"
#include "work/meter.h"

namespace kiv::render::plan {

// The four kinds of panel a plot is drawn in.
enum class PanelKind : std::uint8_t { Plane, Polar, Globe, Cube };

// Built in place by `settle` and kept where it was built: its parts borrow
// from one another (the context from the plot, the views from the tables).
// The request's tables must outlive it.
struct Settled {
  Settled() = default;
  Settled(const Settled&) = delete;
  Settled& operator=(const Settled&) = delete;

  ir::PlotSpec plot;  // the scope-resolved copy of the plot
  // Counts the work of a drawing made without the request's meter.
  work::Meter unmetered;
  TableCuts cuts;
  RenderContext context;
  ir::ThemeSpec theme;  // resolved
  // The finding of a drawing whose sizes hold no number: nothing past it is
  // settled, and its document is the root element alone.
  std::optional<findings::Diagnostic> unsized;
  PlotFacts plot_facts;
  PanelKind kind = PanelKind::Plane;
  DataInputs data_inputs;
  LayerData data;
  MapFrames map_frames;  // on a map plot
  DomainFacts facts;
  AxisSettings axis_settings;
  SettledAxes axes;
  ColorPhase colours;
  LabelFit fitted;
  // The findings raised while settling, in order; every document written
  // from these facts starts its own list with them.
  findings::Diagnostics diagnostics;

  // What a layout settled again for another fit starts from: the findings
  // of the data, and the colour phase as it was built (before its legends
  // met the room test) with its own findings.
  std::size_t data_findings = 0;
  bool colours_built = false;
  std::vector<legend::LegendBox> built_boxes;
  double built_legend_width = 0.0;
  findings::Diagnostics colour_findings;
};

// Settles `spec` (never changed; the drawing works on its scope-resolved
// copy) over the request's tables with the settings of `renderer`, charging
// the work to its meter: settle_data, then settle_layout. Work past the
// meter's allowance throws work::Exhausted.
void settle(Settled& out, const CellSettings& renderer, const ir::PlotSpec& spec, const data::Tables& tables);

// The part of the settling that the fit's spans, shown axes and shared
// categories do not change: the plot facts, every layer's tables, the
// stated domains and categories. Reads of the fit only whether the page
// stated its domains. The rows of the request's tables already sorted into
// cuts in `out.cuts.buckets` (by an earlier settling over the same tables)
// are kept and not sorted again.
void settle_data(Settled& out, const CellSettings& renderer, const ir::PlotSpec& spec, const data::Tables& tables);

// The rest, from the settled data: the axes, colours and legends, and the
// panel grid with its fitted tick labels. May be called again on the same
// data with settings that differ from the first only in the fit's spans,
// shown axes, shared categories and title place: it then settles what
// `settle` would with those settings, the colour phase's tables built once.
void settle_layout(Settled& out, const CellSettings& renderer);

}  // namespace kiv::render::plan
