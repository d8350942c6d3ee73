#pragma once
// Legends: which boxes a plot gets and what each lists (colour as categories
// or a continuous ramp, shapes, fill patterns or line types, sizes,
// opacities, at most one of each and in that order), and how the boxes are
// written as a column of cards to the right of the plot area.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "data/frame.h"
#include "findings/diagnostic.h"
#include "ir/plot.h"
#include "render/context.h"
#include "render/palette.h"
#include "render/pattern.h"
#include "transform/scale.h"

namespace kiv::render::legend {

// The keys a row can carry. Colour texts are ready for an attribute
// (escaped where they came from the request).
struct Swatch {
  std::string color;
  bool operator==(const Swatch&) const = default;
};
struct Glyph {
  std::uint8_t shape = 0;  // 0..6, as the point shapes number them
  std::optional<std::string> color;
  bool operator==(const Glyph&) const = default;
};
struct Size {
  double radius = 0.0;
  bool operator==(const Size&) const = default;
};
struct Opacity {
  double value = 0.0;
  bool operator==(const Opacity&) const = default;
};
struct Pattern {
  std::string_view texture;  // one of grammar::kFillTextures
  std::string color;
  bool operator==(const Pattern&) const = default;
};
struct Dash {
  std::string_view dash;  // one of grammar::kDashPatterns
  std::string color;
  bool operator==(const Dash&) const = default;
};
using Key = std::variant<Swatch, Glyph, Size, Opacity, Pattern, Dash>;

struct LegendRow {
  std::string label;  // as the data has it; escaped when written
  Key key;
  bool operator==(const LegendRow&) const = default;
};

struct LegendBox {
  // The producing layer's style opacity for categorical colour, shape and
  // pattern boxes; absent elsewhere (keys are then painted at 0.82).
  std::optional<double> opacity;
  std::string title;
  std::vector<LegendRow> rows;  // top to bottom
  // Only on a continuous colour box: the ramp's stops, low to high.
  std::optional<std::vector<std::string>> ramp;
  bool operator==(const LegendBox&) const = default;
};

// --- Collection -------------------------------------------------------------

// False when the plot-wide map or any layer binds the channel with its
// legend switched off.
bool keyed(const ir::PlotSpec& plot, ir::Channel channel);

// The table and number values a size or opacity legend reads: the layer's
// request table when it holds the column as numbers, else the whole-plot
// table of its view.
std::optional<std::pair<const data::DataFrame*, const std::vector<double>*>> key_source(
    const ir::PlotSpec& plot, const data::Tables& tables, const ir::Layer& layer, const Whole* whole,
    std::string_view field);

// The scale a continuous legend samples: the whole-plot scale when some
// drawn table of the view holds the column as non-empty numbers, else one
// over the given values shaped by the binding.
scale::ChannelScale drawn_scale(const Whole* whole, std::span<const double> values, std::string_view field,
                                const ir::ChannelDef* binding);

// The categories a shape or pattern legend lists: the view's, else the
// table's own.
std::vector<std::string> drawn_categories(const Whole* whole, const data::DataFrame& table, std::string_view field);

// The label of a continuous row: a moment's text on a time column, else a
// short number ("12.3K", "1.5M", "0.123"); see the source for the bands.
std::string continuous_label(const data::DataFrame& table, std::string_view field, double value);

// Beside a colour legend (some layer binds colour, or is coloured by the
// measure it draws and sets no colour), layers with no colour of their own
// (no binding, no style colour, no measure, not text) are drawn in neutral
// ink.
void neutral_beside_a_color_guide(ir::PlotSpec& plot);

// Every legend box of the plot in drawing order. `tables` are the layers'
// whole-plot tables and `wholes` their views, one per layer in layer order
// (a shorter list gives later layers none).
std::vector<LegendBox> collect_legends(const RenderContext& context, const palette::ColorMap& colors,
                                       std::span<const data::DataFrame* const> tables, std::span<const Whole> wholes);

// --- Writing ----------------------------------------------------------------

// The room between the plot area and the legend column, px.
inline constexpr double kColumnGap = 24.0;

// The rectangle the legend column is placed against: its first card's top
// is `top` and the column's left edge is `right` + kColumnGap.
struct Anchor {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};

// The one width every card shares: the widest title (at `ft`) or row (key
// column, gap and label at `fs`) plus the insets; 0 without boxes.
double common_width(std::span<const LegendBox> boxes, double fs, double ft);

// Writes the boxes one below the other. A box taller than the room left
// above `bottom` is left out with a Warning; once less than 20 px remain the
// rest go silently. `textures` is the document's record of texture
// definitions already written, so that a texture is defined once.
void write_legends(std::string& svg, const Anchor& anchor, std::span<const LegendBox> boxes, bool transparent,
                   findings::Diagnostics& diagnostics, double fs, double ft, double bottom,
                   pattern::FillTexture& textures);

// The id of a ramp's gradient: "ramp" and 16 hex digits of a hash of the
// stops.
std::string gradient_id(std::span<const std::string> stops);

}  // namespace kiv::render::legend
