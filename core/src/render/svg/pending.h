#pragma once
// PENDING: stand-ins for the renderer phases that are being built beside
// this one (axis assembly, the panel grid with tick-label fitting, legends,
// and the tallies the point and text writers feed). Each keeps the shape the
// drawing needs and does the least that keeps a drawing whole; each is
// replaced by the real piece when it lands, and this file goes with the last.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "data/frame.h"
#include "ir/plot.h"
#include "legality/diagnostic.h"
#include "render/svg/panel_context.h"
#include "render/ticks.h"

namespace kiv::render::svg::pending {

// --- Axis assembly ---------------------------------------------------------

struct PanelAxes {
  ticks::TickSpec x;
  ticks::TickSpec y;
  ticks::TickSpec z;
  std::optional<std::vector<std::string>> x_categories;
  std::optional<std::vector<std::string>> y_categories;
  Range x_range{0.0, 1.0};
  Range y_range{0.0, 1.0};
  Range z_range{0.0, 1.0};
  double baseline = 0.0;
  Range x_domain{0.0, 1.0};
  Range y_domain{0.0, 1.0};
};

struct AxisInputs {
  std::string_view x_field;
  std::string_view y_field;
  std::string_view z_field;
  std::optional<std::vector<std::string>> x_categories;
  std::optional<std::vector<std::string>> y_categories;
};

// The whole plot's axes: categories one slot each, numbers over their data
// with 5% padding and about five ticks.
PanelAxes table_axes(const ir::PlotSpec& plot, std::span<const data::DataFrame* const> tables,
                     const AxisInputs& inputs);

// --- Panel grid ---------------------------------------------------------------

struct Panel {
  std::optional<PlotRect> strip;
  PlotRect plot;
  std::uint64_t row = 0;
  std::uint64_t col = 0;
  std::uint64_t index = 0;
};

struct PanelGrid {
  std::optional<PlotRect> play_band;
  std::vector<Panel> panels;
  std::vector<std::string> col_levels;
  std::vector<std::string> row_levels;
  std::vector<std::string> wrap_labels;
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  std::uint64_t rows = 1;
  std::uint64_t cols = 1;
  std::pair<double, double> offset{0.0, 0.0};
  double shift = 0.0;
  bool x_free = false;
  bool y_free = false;
};

struct GridInputs {
  double tick_font = 11.0;
  double label_font = 13.0;
  double title_font = 16.0;
  double width = 800.0;
  double height = 600.0;
  const ticks::TickSpec* x_ticks = nullptr;
  const ticks::TickSpec* y_ticks = nullptr;
  bool x_title = false;
  bool y_title = false;
  bool has_title = false;
  bool titles_beside = true;
  bool play = false;
  std::optional<double> angle;
  double legend_width = 0.0;
  std::vector<std::string> col_levels;
  std::vector<std::string> row_levels;
  std::optional<std::uint64_t> wrap;
  bool x_free = false;
  bool y_free = false;
};

PanelGrid grid_for(const GridInputs& in);

// --- Legends ------------------------------------------------------------------

struct LegendBox {
  std::string title;
};

// --- Tallies of the text writer ------------------------------------------------

struct Crowding {
  std::uint64_t overlapping = 0;
  std::uint64_t labels = 0;
  // The remark's text comes with the text writer.
  static std::optional<legality::Diagnostic> remark(
      [[maybe_unused]] const std::vector<std::pair<std::optional<std::string>, Crowding>>& list,
      [[maybe_unused]] std::size_t panels, [[maybe_unused]] std::size_t frames) {
    return std::nullopt;
  }
};

}  // namespace kiv::render::svg::pending

namespace kiv::render::svg::pending {

// The ink of strip texts: the theme's strip_text when set, else the default
// label ink.
std::string strip_ink(const ir::ThemeSpec& resolved_theme, std::string_view fill);

}  // namespace kiv::render::svg::pending
