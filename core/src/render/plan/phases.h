#pragma once
// The renderer's data phases, as functions the drawing calls in order:
// per-layer data (panels, play levels, shared statistics, drawn tables
// frame-major, whole tables, whole-plot views), then stated domains,
// warnings, slot flags and category ranks. The drawing owns the results;
// everything here borrows from the scope-resolved plot and the tables.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/levels.h"
#include "findings/diagnostic.h"
#include "grammar/play.h"
#include "ir/plot.h"
#include "render/context.h"
#include "render/layout.h"
#include "render/plan/domains.h"
#include "render/plan/layer_table.h"
#include "render/plan/pipeline.h"
#include "render/plan/plot_facts.h"
#include "render/plan/shared_stats.h"
#include "render/plan/stated.h"

namespace kiv::render::plan {

// The refusal for the first ceiling a plot's tables pass: on the GIF road
// (`gif`) its facet panels, then its play levels; on either road a layer's
// repelled labels. None when it is within them. Gathering the levels is
// charged to `meter` (when there is one); `frames`, the play levels' count
// when the caller has gathered them already, is taken instead.
std::optional<std::string> work_ceiling(const ir::PlotSpec& resolved, const data::Tables& tables, bool gif,
                                        work::Meter* meter = nullptr,
                                        std::optional<std::size_t> frames = std::nullopt);

// What the per-layer data phase builds. Keep it where it was built: the
// slices borrow from its panel keys and play levels.
struct LayerData {
  std::vector<const data::DataFrame*> layer_tables;  // the layers' tables, each once
  std::optional<std::string> facet_col;
  std::optional<std::string> facet_row;
  std::vector<std::string> col_levels;
  std::vector<std::string> row_levels;
  std::optional<std::uint64_t> wrap;
  std::vector<PanelKey> panels;
  std::vector<Slices> panel_slices;
  std::optional<ir::ChannelDef> play;
  std::vector<data::FrameLevel> levels;
  std::size_t frame_count = 1;
  double frame_hold = grammar::kHoldSeconds;
  std::vector<double> frame_weights;
  std::vector<double> frame_starts;  // data::hold_starts of the weights
  LayerShared shared;
  // Frame-major: entry f x panels + p holds one table per layer.
  std::vector<std::vector<TableRef>> drawn;
  // Per layer: whether its table is the same in every frame (it does not bind
  // play). Such a table is worked out once, in frame 0, and every later
  // frame's entry borrows frame 0's table of the same panel.
  std::vector<bool> still;

  std::size_t panel_count() const { return panels.size(); }
  // Whether entry e's table of layer i is borrowed from frame 0.
  bool borrows(std::size_t e, std::size_t i) const {
    return !panels.empty() && e >= panels.size() && i < still.size() && still[i];
  }
  // Points entry e's table of a still layer at frame 0's table again, after
  // frame 0's was changed in place or replaced.
  void reborrow(std::size_t e, std::size_t i) {
    drawn[e][i] = TableRef::borrow(drawn[e % panels.size()][i].get());
  }
  const std::vector<TableRef>& entry(std::size_t frame, std::size_t panel) const {
    return drawn[frame * panels.size() + panel];
  }
  // Every table of every entry, entry by entry, layers in order.
  std::vector<const data::DataFrame*> all_drawn() const;
};

// The per-layer data phase. `inputs` holds the plot facts' axes and the
// page's shared-limit flags.
void build_layer_data(LayerData& out, const DataInputs& inputs);

// One table per layer with no panel and no play restriction, through the
// same pipeline, values outside stated domains removed without a message.
// A map's are not projected: they serve the channels that read degrees.
std::vector<TableRef> whole_tables(const DataInputs& inputs, const LayerData& data,
                                   std::span<const StatedAxis> stated);

// One whole-plot view per layer: frames from every drawn entry, the table
// from `tables` (one per layer), the shared category lists.
std::vector<Whole> wholes(const LayerData& data, std::span<const TableRef> tables, const SharedCategories* shared,
                          work::Meter* meter = nullptr);

// What the domains phase settles.
struct DomainFacts : SlotFlags {
  std::vector<StatedAxis> stated;
  std::vector<LeftOut> left_out;
  bool ribbon_slotted = false;
  std::optional<CategoryRanks> x_ranks;
  std::optional<CategoryRanks> y_ranks;
};

// The domains phase without map projection (the map helper runs first on a
// map plot and then passes `stated_allowed` false when it found a frame):
// stated axes, values outside them, the log and limit warnings, slot and bin
// flags and category ranks. Diagnostics are appended in the drawing's order.
DomainFacts settle_domains(LayerData& data, const DataInputs& inputs, const layout::Fit& fit, bool stated_allowed,
                           std::vector<findings::Diagnostic>& diagnostics);

}  // namespace kiv::render::plan
