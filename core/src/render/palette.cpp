#include "render/palette.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "render/text.h"
#include "values/color.h"
#include "values/num.h"

namespace kiv::render::palette {

namespace {

constexpr const std::array<std::string_view, 20>& kKivColors = ir::kDefaultPalette;
constexpr std::array<std::string_view, 16> kOkabeColors = {
    "#e69f00", "#56b4e9", "#009e73", "#0072b2", "#d55e00", "#cc79a7", "#f0e442", "#333333",
    "#f2c55c", "#8acdef", "#4dc49e", "#4da7d9", "#e68a55", "#dda3c2", "#f5ee7d", "#777777"};
constexpr std::array<std::string_view, 8> kSoftColors = {"#66c2a5", "#fc8d62", "#8da0cb", "#e78ac3",
                                                         "#a6d854", "#ffd92f", "#e5c494", "#b3b3b3"};

constexpr std::array<std::string_view, 3> kBlueStops = {"#8faed5", "#4375a6", "#004383"};
constexpr std::array<std::string_view, 6> kViridisStops = {"#440154", "#414487", "#2a788e",
                                                           "#22a884", "#7ad151", "#fde725"};
constexpr std::array<std::string_view, 6> kMagmaStops = {"#000004", "#3b0f70", "#8c2981",
                                                         "#de4968", "#fe9f6d", "#fcfdbf"};
constexpr std::array<std::string_view, 6> kInfernoStops = {"#000004", "#420a68", "#932667",
                                                           "#dd513a", "#fca50a", "#fcffa4"};
constexpr std::array<std::string_view, 6> kPlasmaStops = {"#0d0887", "#6a00a8", "#b12a90",
                                                          "#e16462", "#fca636", "#f0f921"};
constexpr std::array<std::string_view, 6> kCividisStops = {"#00204d", "#31446b", "#666970",
                                                           "#958f78", "#cab969", "#ffea46"};
constexpr std::array<std::string_view, 3> kGrayStops = {"#a9a9a9", "#6e6e6e", "#333333"};
constexpr std::array<std::string_view, 5> kBlueRedStops = {"#004383", "#5b8ec4", "#a9a9a9", "#cd7268", "#8b1a1a"};
constexpr std::array<std::string_view, 5> kBrownTealStops = {"#6b3d10", "#b08050", "#a9a9a9", "#4c968f", "#00524c"};

// Ramp stops in the order of kRampNames.
constexpr std::array<std::span<const std::string_view>, 9> kRampTable = {
    kBlueStops, kViridisStops, kMagmaStops, kInfernoStops, kPlasmaStops,
    kCividisStops, kGrayStops, kBlueRedStops, kBrownTealStops};

// One computed channel as a byte: rounded half away from zero, limited to
// 0..255; a NaN channel is 0. The only conversion of a channel to an integer.
unsigned channel_byte(double v) {
  return static_cast<unsigned>(std::clamp<std::int64_t>(num::saturating_int64(std::round(v)), 0, 255));
}

// "#rrggbb", lowercase: written by hand, since ramps colour every segment
// of a long path.
std::string hex_color(double r, double g, double b) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string out(7, '#');
  const unsigned channels[] = {channel_byte(r), channel_byte(g), channel_byte(b)};
  for (std::size_t c = 0; c < 3; ++c) {
    out[1 + 2 * c] = kDigits[channels[c] >> 4];
    out[2 + 2 * c] = kDigits[channels[c] & 15];
  }
  return out;
}

std::vector<std::string> escaped(const std::vector<std::string>& colors) {
  std::vector<std::string> out;
  out.reserve(colors.size());
  for (const auto& c : colors) out.push_back(text::esc(c));
  return out;
}

const char* plural_s(std::size_t n) { return n == 1 ? "" : "s"; }

}  // namespace

std::span<const std::string_view> categorical_colors(std::string_view name) {
  if (name == "okabe") return kOkabeColors;
  if (name == "soft") return kSoftColors;
  return kKivColors;
}

std::optional<std::span<const std::string_view>> ramp_stops(std::string_view name) {
  for (std::size_t i = 0; i < kRampNames.size(); ++i)
    if (kRampNames[i] == name) return kRampTable[i];
  return std::nullopt;
}

ColorMap build_color_map(const ir::PlotSpec& plot, std::span<const data::DataFrame* const> tables,
                         findings::Diagnostics& diagnostics, work::Meter* meter) {
  // The palette's list; per-level palettes look colours up by level instead.
  std::vector<std::string> colors;
  if (const auto* custom = std::get_if<ir::PaletteDef::Custom>(&plot.palette.value)) {
    colors = escaped(custom->colors);
  } else {
    std::string_view name = "kiv";
    if (const auto* named = std::get_if<ir::PaletteDef::Named>(&plot.palette.value)) name = named->name;
    for (std::string_view c : categorical_colors(name)) colors.emplace_back(c);
  }

  // Categories of every layer's own colour binding, first seen first. A
  // column of many distinct texts is met once per text: the set answers
  // "seen before?" without a walk over the list.
  // A table that several layers colour by the same column is read once.
  std::vector<std::string> categories;
  std::unordered_set<std::string, data::NameHash, std::equal_to<>> listed;
  std::set<std::pair<const data::DataFrame*, std::string_view>> read;
  const std::size_t layers = std::min(plot.layers.size(), tables.size());
  for (std::size_t i = 0; i < layers; ++i) {
    const auto it = plot.layers[i].encodings.find(ir::Channel::Color);
    if (it == plot.layers[i].encodings.end() || !tables[i]) continue;
    if (!read.emplace(tables[i], it->second.field).second) continue;
    std::vector<std::string> found = data::categories_across(*tables[i], it->second.field, meter);
    work::charge(meter, work::Kind::RowsRead, static_cast<double>(found.size()));
    for (std::string& c : found)
      if (listed.insert(c).second) categories.push_back(std::move(c));
  }
  const std::size_t k = categories.size();
  // Each category is copied into the list and its set, given a colour
  // written as text and filed with it in the map (kRowsPerColour).
  work::charge(meter, work::Kind::Rows, palette::kRowsPerColour * static_cast<double>(k));

  if (plot.palette.kind() == ir::PaletteKind::Custom) {
    const std::size_t n = colors.size();
    if (k > n) {
      diagnostics.push_back(
          {fmt::format("kiv: custom palette has {} color{} but color() has {} unique value{} \u2014 {} additional "
                       "color{} generated automatically via HSL wheel. Provide {} colors to palette() to suppress "
                       "this warning.",
                       n, plural_s(n), k, plural_s(k), k - n, k - n == 1 ? " was" : "s were", k),
           findings::DiagnosticLevel::Warning});
    } else if (k > 0 && k < n) {
      diagnostics.push_back(
          {fmt::format("kiv: custom palette has {} colors but color() only has {} unique value{} \u2014 {} color{} "
                       "unused.",
                       n, k, plural_s(k), n - k, n - k == 1 ? " is" : "s are"),
           findings::DiagnosticLevel::Warning});
    }
  }

  ColorMap out;
  out.reserve(k);
  const auto* levels = std::get_if<ir::LevelColors>(&plot.palette.value);
  // Each level's colour as its first pair names it.
  std::unordered_map<std::string_view, std::string_view> level_color;
  if (levels) {
    level_color.reserve(levels->pairs.size());
    for (const auto& [level, color] : levels->pairs) level_color.try_emplace(level, color);
  }
  for (std::size_t i = 0; i < k; ++i) {
    std::string color;
    if (levels) {
      const auto pair = level_color.find(categories[i]);
      color = pair != level_color.end() ? text::esc(pair->second) : wheel_color(i, k);
    } else {
      color = i < colors.size() ? colors[i] : wheel_color(i, k);
    }
    out.emplace(categories[i], std::move(color));
  }
  return out;
}

std::vector<std::string> resolve_ramp(const ir::PaletteDef& palette) {
  if (const auto* custom = std::get_if<ir::PaletteDef::Custom>(&palette.value)) return escaped(custom->colors);
  std::span<const std::string_view> stops = kBlueStops;
  if (const auto* named = std::get_if<ir::PaletteDef::Named>(&palette.value))
    if (auto found = ramp_stops(named->name)) stops = *found;
  return {stops.begin(), stops.end()};
}

namespace {

// The ramp's colour at t, each stop's channels read by `channels(i)`.
template <typename Channels>
std::string ramp_colour(std::span<const std::string> stops, double t, Channels&& channels) {
  if (stops.empty()) return std::string(ir::kFirstColor);
  if (stops.size() == 1) return stops.front();
  const std::size_t segments = stops.size() - 1;
  const double p = static_cast<double>(segments) * std::clamp(t, 0.0, 1.0);
  // A NaN fraction reads as segment 0 (and then paints its channels 0).
  const auto j = static_cast<std::size_t>(
      std::clamp<std::int64_t>(num::saturating_int64(std::floor(p)), 0, static_cast<std::int64_t>(segments - 1)));
  const double f = p - static_cast<double>(j);
  const std::optional<RgbTriple> a = channels(j);
  const std::optional<RgbTriple> b = channels(j + 1);
  if (!a || !b) return std::string(ir::kFirstColor);
  return hex_color((*a)[0] + ((*b)[0] - (*a)[0]) * f, (*a)[1] + ((*b)[1] - (*a)[1]) * f,
                   (*a)[2] + ((*b)[2] - (*a)[2]) * f);
}

}  // namespace

std::string ramp_at(std::span<const std::string> stops, double t) {
  return ramp_colour(stops, t, [&](std::size_t i) { return parse_color(stops[i]); });
}

std::string ramp_at(std::span<const std::string> stops, std::span<const std::optional<RgbTriple>> parsed, double t) {
  return ramp_colour(stops, t, [&](std::size_t i) { return i < parsed.size() ? parsed[i] : parse_color(stops[i]); });
}

std::vector<std::optional<RgbTriple>> parse_stops(std::span<const std::string> stops) {
  std::vector<std::optional<RgbTriple>> out;
  out.reserve(stops.size());
  for (const std::string& stop : stops) out.push_back(parse_color(stop));
  return out;
}

std::string shade(std::string_view color, double t) {
  const double k = 1.0 - std::clamp(t, 0.0, 1.0);
  const auto rgb = parse_color(color);
  if (!rgb) return std::string(color);
  return hex_color((*rgb)[0] * k, (*rgb)[1] * k, (*rgb)[2] * k);
}

std::string wheel_color(std::size_t i, std::size_t k) {
  // Saturation 0.65 and lightness 0.45 as chroma and offset, in the float
  // values that (1 − |2l − 1|)·s and l − c/2 give.
  constexpr double kChroma = 0.5850000000000001;
  constexpr double kOffset = 0.15749999999999997;
  const double h = k == 0 ? 0.0 : 360.0 * static_cast<double>(i) / static_cast<double>(k);
  const double x = kChroma * (1.0 - std::fabs(std::fmod(h / 60.0, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  if (h < 60) {
    r = kChroma, g = x;
  } else if (h < 120) {
    r = x, g = kChroma;
  } else if (h < 180) {
    g = kChroma, b = x;
  } else if (h < 240) {
    g = x, b = kChroma;
  } else if (h < 300) {
    r = x, b = kChroma;
  } else {
    r = kChroma, b = x;
  }
  return hex_color((r + kOffset) * 255.0, (g + kOffset) * 255.0, (b + kOffset) * 255.0);
}

std::optional<RgbTriple> parse_color(std::string_view text) {
  // The four-digit form with alpha is read too, as the checker accepts it:
  // a ramp stop written so must not silently turn into the fallback.
  const auto rgb = color::parse_rgb(text);
  if (!rgb) return std::nullopt;
  return RgbTriple{static_cast<double>((*rgb >> 16) & 0xFF), static_cast<double>((*rgb >> 8) & 0xFF),
                   static_cast<double>(*rgb & 0xFF)};
}

}  // namespace kiv::render::palette
