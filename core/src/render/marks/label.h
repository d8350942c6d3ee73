#pragma once
// The text mark: one label per row at its point, in a plane panel
// (cartesian or polar), on a globe or inside the regions of a nest panel;
// with label repulsion, leader lines back to moved labels, halos, the report
// on nest labels left out and the tally of labels still crowded after
// repulsion.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/frame.h"
#include "findings/diagnostic.h"
#include "ir/layer.h"
#include "ir/style.h"
#include "ir/theme.h"
#include "render/context.h"
#include "render/globe.h"
#include "render/marks/point.h"
#include "render/marks/shared.h"
#include "values/limits.h"
#include "work/meter.h"

namespace kiv::render::marks::label {

// One label's rectangle while labels are pushed apart, px.
struct LabelBox {
  double half_width = 0.0;   // (text width + 0.3 f) / 2
  double half_height = 0.0;  // 0.56 f
  double x = 0.0;            // the centre now
  double y = 0.0;
  double anchor_x = 0.0;  // the labelled point
  double anchor_y = 0.0;
  double home_x = 0.0;  // where the label is pulled back to while settling
  double home_y = 0.0;

  struct Line {
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    bool operator==(const Line&) const = default;
  };
  // From the anchor to the box's nearest point, when that is farther than
  // `threshold`; none otherwise.
  std::optional<Line> leader(double threshold) const;

  bool operator==(const LabelBox&) const = default;
};

// Labels still overlapping another after repulsion, and labels placed, in
// one layer, panel and play frame.
struct Crowding {
  std::uint64_t overlapping = 0;
  std::uint64_t labels = 0;

  // One Warning for a layer from its panels' most crowded frames (panel
  // name, tally) in panel order; panels without an overlap are left out.
  // None when no panel is crowded.
  static std::optional<findings::Diagnostic> remark(
      std::span<const std::pair<std::optional<std::string>, Crowding>> entries, std::size_t panels, std::size_t frames);
};

// A labelled point: the row it labels and where it lies, px.
struct PlacedPoint {
  std::size_t row = 0;
  double x = 0.0;
  double y = 0.0;
};

// A dot labels keep clear of: centre and radius, px.
using Dot = std::array<double, 3>;

// The panel's plot rectangle, px.
struct Area {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
};

struct Repelled {
  std::vector<LabelBox> boxes;  // in point order
  std::uint64_t overlapping = 0;
  std::uint64_t labels = 0;
  std::size_t steps = 0;  // steps of the repulsion taken
  // Pairs weighed and labels looked up in the grid, the last check of the
  // overlaps included: what the placement charged to the meter.
  std::uint64_t weighed = 0;
};

// Pushes the labels of the points apart and off the dots. `labels` holds the
// text of every row (a point reads the one of its row); `radii` one radius
// per point. Overlapping pairs are found through a grid of the panel, so the
// work grows with the labels and their crowding, not with every pair. The
// work is charged to `meter` (`Kind::LabelPairs`) label by label as it is
// done; past the meter's allowance it stops there.
Repelled place_repelled(std::span<const PlacedPoint> points, const data::Texts& labels, double font_size,
                        std::optional<std::string_view> nudge, const Area& area, std::span<const double> radii,
                        std::span<const Dot> obstacles, std::uint64_t most_work = limits::kMostRepelWork,
                        work::Meter* meter = nullptr);

// One label to write: where and what.
struct Placed {
  double x = 0.0;
  double y = 0.0;
  std::string_view text;
};

// The halos behind the labels, when the style sets a border: one group of
// stroked texts in the border colour (else `background`), width
// `border_size` (else 3; nothing when it is not above 0).
void write_halos(std::string& out, const ir::StyleSpec& style, std::string_view background, std::string_view clip_id,
                 double font_size, std::string_view anchor, std::span<const Placed> labels);

// The warning text on nest labels left out; none when every label is drawn.
std::optional<std::string> label_report(std::size_t drawn, std::size_t rows, std::size_t not_fitting,
                                        std::size_t too_small);

// What the drawing hands the text writer beside the panel.
struct TextLook {
  std::string_view background = ir::kPanelBackground;  // the panel's background colour, escaped
  double font_size = ir::kFontSizes.label;     // the axis-title size, for labels without a size
  double point_radius = 4.5;                 // for labels with no dot at their point
};

// Writes one text layer in one panel (a globe panel when `globe` is given,
// a nest panel when the panel says so) and returns the repulsion's counts;
// (0, 0) without `repel`, in a nest panel and when there is nothing to read.
// A nest panel's report of labels left out goes into `diagnostics`; the
// repulsion's work is charged to `meter`.
Crowding write_text(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Panel& panel,
                    std::string_view x_field, std::string_view y_field, const globe::Globe* globe, const Paint& paint,
                    const TextLook& look, std::span<const Dot> obstacles,
                    std::vector<findings::Diagnostic>& diagnostics, work::Meter* meter = nullptr);

// The dots a text layer's labels keep clear of: every drawn point of the
// panel's point layers when the layer repels outside a nest panel, else none.
std::vector<Dot> repel_obstacles(const ir::Layer& text_layer, std::span<const point::PanelLayer> layers,
                                 const Panel& panel, std::string_view x_field, std::string_view y_field,
                                 double point_radius, const globe::Globe* globe);

// The refusal for a repelled text layer whose table holds more rows than
// the ceiling; none otherwise.
std::optional<std::string> repel_past_ceiling(const ir::Layer& layer, const data::DataFrame& table);

}  // namespace kiv::render::marks::label
