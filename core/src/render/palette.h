#pragma once
// A plot's palette setting turned into colours: a colour per category of the
// colour channel (categorical palettes, then the colour wheel), the stops of
// a continuous ramp, the colour at a fraction along a ramp, and darker
// shades for lit faces. Every colour computed here is "#rrggbb" with
// lower-case hex digits.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/frame.h"
#include "findings/diagnostic.h"
#include "ir/plot.h"
#include "work/meter.h"

namespace kiv::render::palette {

// The ramps, by keyword, in table order.
inline constexpr std::array<std::string_view, 9> kRampNames = {"blue",    "viridis", "magma",    "inferno",   "plasma",
                                                               "cividis", "gray",    "blue_red", "brown_teal"};

// The colours of a categorical palette: "okabe" and "soft" by exact name,
// "kiv" for every other name.
std::span<const std::string_view> categorical_colors(std::string_view name);

// The stops of a ramp named exactly, low values first; none for any other
// name.
std::optional<std::span<const std::string_view>> ramp_stops(std::string_view name);

// Category text → colour text. Only ever looked up, also by string_view.
using ColorMap = std::unordered_map<std::string, std::string, data::NameHash, std::equal_to<>>;

// What giving one category its colour weighs on the meter, in rows a
// transform makes (a copy of the category in a list and a set, its colour
// written as text and filed in a map); a legend's row of a category weighs
// the same. Measured at about 1 µs a category over 200,000 of them, whose
// sets and maps have long outgrown the cache.
inline constexpr double kRowsPerColour = 15;

// The colour of every category of the colour channel over the layers'
// drawn tables (one per layer, in layer order; a null table contributes
// nothing). A custom palette whose length differs from the number of
// categories appends one Warning to `diagnostics`. Colours written by the
// user are escaped for an SVG attribute. The meter, when given, is charged
// the rows read to gather the categories, the categories joined and
// `kRowsPerColour` rows made for each category given a colour.
ColorMap build_color_map(const ir::PlotSpec& plot, std::span<const data::DataFrame* const> tables,
                         findings::Diagnostics& diagnostics, work::Meter* meter = nullptr);

// The stops of the setting's ramp: a ramp named exactly, the user's own
// colours (escaped), else the "blue" ramp.
std::vector<std::string> resolve_ramp(const ir::PaletteDef& palette);

// Red, green and blue, each 0 to 255.
using RgbTriple = std::array<double, 3>;

// A colour text as its channels: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa"
// (alpha ignored) or a CSS name in any case, blanks around it ignored.
std::optional<RgbTriple> parse_color(std::string_view text);

// The colour at fraction t (clamped to 0..1; NaN reads as 0) along the
// stops: "#4e79a7" without stops or when a stop cannot be read; a single
// stop as written.
std::string ramp_at(std::span<const std::string> stops, double t);
// The same, with the stops' channels read once beforehand (`parsed[i]` is
// parse_color(stops[i])), for a caller asking many fractions of one ramp;
// a stop past the end of `parsed` is read where it is used.
std::string ramp_at(std::span<const std::string> stops, std::span<const std::optional<RgbTriple>> parsed, double t);
// Each stop's channels, for the overload above.
std::vector<std::optional<RgbTriple>> parse_stops(std::span<const std::string> stops);

// The colour darkened by t (0 keeps it, 1 gives black); a text that is no
// colour (a texture reference) comes back unchanged.
std::string shade(std::string_view color, double t);

// The wheel colour of index i among k: hue 360·i/k, saturation 0.65,
// lightness 0.45.
std::string wheel_color(std::size_t i, std::size_t k);

}  // namespace kiv::render::palette
