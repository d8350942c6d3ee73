#pragma once
// The end of a drawing: the remarks made from what the mark loops tallied,
// the error for a plot left no room to draw in, and the prefix that keeps
// the document's ids apart from every other document's.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "findings/diagnostic.h"
#include "ir/plot.h"
#include "render/plan/layer_table.h"
#include "render/svg/mark_loop.h"
#include "render/svg/panel_context.h"

namespace kiv::render::svg {

// What the globe loop counts per layer: rows facing away, rows in all, and
// spikes that would point into the earth.
struct GlobeTally {
  std::uint64_t hidden = 0;
  std::uint64_t rows = 0;
  std::uint64_t below_zero = 0;
};

// "{col} / {row}" with both facet levels, the one it has, or none.
std::optional<std::string> panel_label(const plan::PanelKey& key);

// The frame of a layer's crowding in a panel with the most overlapping
// labels (the latest on ties), with the panel's label; none when no frame
// holds a tally for them.
std::optional<std::pair<std::optional<std::string>, marks::label::Crowding>> most_crowded_frame(
    std::size_t layer, std::size_t panel, const plan::PanelKey& key, std::size_t frame_count, const CrowdingMap& crowding);

// The closing remarks of the point and text layers, in layer order.
void tally_remarks(std::vector<findings::Diagnostic>& diagnostics, const MarkTallies& tallies, std::size_t layer_count,
                   std::span<const plan::PanelKey> panels, std::size_t frame_count);

// On a globe: per layer, rows hidden behind the sphere, then spikes below
// zero.
void globe_remarks(std::vector<findings::Diagnostic>& diagnostics, const ir::PlotSpec& plot,
                   std::span<const GlobeTally> tallies);

// The Error for the first panel narrower or lower than 1 px; none when every
// panel has room.
std::optional<findings::Diagnostic> room_error(std::span<const PlotRect> panels, double width, double height);

// The document's id prefix, "g" and 16 hexadecimal digits of a hash of its
// lines and a hyphen; the accessible name, brush frames and which frame is
// shown do not count. None when the document holds no id.
std::optional<std::string> document_prefix(std::string_view svg);

// Puts the document's prefix after every id opening and every "url(#".
void prefix_ids(std::string& svg);

}  // namespace kiv::render::svg
