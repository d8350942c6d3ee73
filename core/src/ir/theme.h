#pragma once
// The look of a plot or page (theme) and a plot's choice of colours
// (palette).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ir/read.h"

namespace kiv::ir {

// The size a plot or page is drawn at when its theme states none, in px.
inline constexpr double kDefaultWidth = 800.0;
inline constexpr double kDefaultHeight = 600.0;

// What the drawing uses where the theme states nothing.
// A line of text stands this much of its font size high.
inline constexpr double kTextHeight = 0.72;
// Its baseline sits half that below its middle, as a fraction of the font size.
inline constexpr double kBaselineDrop = kTextHeight / 2.0;
// Tick labels, axis titles and the plot title, in px.
struct FontSizes {
  double tick = 11.0;
  double label = 13.0;
  double title = 16.0;
};
inline constexpr FontSizes kFontSizes{};
// The panel's background, the ink of axes, legends and outlines, and the
// colour of marks without one (the first of the default palette).
inline constexpr std::string_view kPanelBackground = "#f5f5f8";
inline constexpr std::string_view kInk = "#3c3c46";
inline constexpr std::uint32_t kInkRgb = 0x3c3c46;
inline constexpr std::string_view kFirstColor = "#4e79a7";
// The default palette's 20 colours, dealt to categories in order.
inline constexpr std::array<std::string_view, 20> kDefaultPalette = {
    kFirstColor, "#f28e2b", "#e15759", "#76b7b2", "#59a14f", "#edc948", "#b07aa1", "#ff9da7", "#9c755f", "#bab0ac",
    "#a0cbe8",   "#ffbe7d", "#ff9d9a", "#86bcb6", "#8cd17d", "#b6992d", "#f1ce63", "#d7b5a6", "#499894", "#d4a6c8"};

// Every setting is optional; the records hold no computed defaults. Stages
// read a theme through `resolved`, and fill what stays unset themselves.
struct ThemeSpec {
  std::optional<std::string> preset;      // a named look filling unset settings
  std::optional<std::string> grid;        // which gridlines; "none" draws none
  std::optional<double> ratio;            // panel width / height
  std::optional<std::string> axis_label;  // where axis names stand
  std::optional<double> tick_angle;       // x tick label turn, degrees
  std::optional<double> font_size;        // tick label px size
  std::optional<std::string> background;
  std::optional<std::string> strip;       // facet strip colour
  std::optional<std::string> strip_text;  // facet strip label colour
  std::optional<std::string> frame;       // "full" closes the axes into a box
  std::optional<double> width;            // px: a lone plot, a page cell, or a page
  std::optional<double> height;

  // A copy with the preset's defaults filled into the settings left unset:
  // "minimal" turns gridlines off, "bw" gives white background and strips and
  // a full frame. Any other preset (or none) changes nothing.
  ThemeSpec resolved() const;

  bool operator==(const ThemeSpec&) const = default;
};

// A colour for each named category level, in the order written; a level
// written twice stays twice.
struct LevelColors {
  std::vector<std::pair<std::string, std::string>> pairs;  // (level, colour)

  bool operator==(const LevelColors&) const = default;
};

// A plot's colour choice: automatic, a named palette or ramp, the user's own
// colours, or a colour per level.
enum class PaletteKind : std::uint8_t { Auto, Named, Custom, Levels };
inline constexpr std::array<std::string_view, 4> kPaletteNames = {"auto", "named", "custom", "levels"};

struct PaletteDef {
  struct Auto {
    bool operator==(const Auto&) const = default;
  };
  struct Named {
    std::string name;
    bool operator==(const Named&) const = default;
  };
  struct Custom {
    std::vector<std::string> colors;
    bool operator==(const Custom&) const = default;
  };
  // Alternatives stand in the order of PaletteKind.
  std::variant<Auto, Named, Custom, LevelColors> value;

  PaletteKind kind() const { return static_cast<PaletteKind>(value.index()); }
  bool operator==(const PaletteDef&) const = default;
};

}  // namespace kiv::ir

namespace kiv::ir::read {
template <>
struct Reader<ir::ThemeSpec> {
  static ir::ThemeSpec read(const Value& v);
};
template <>
struct Reader<ir::LevelColors> {
  static ir::LevelColors read(const Value& v);  // "an object from level to color"
};
template <>
struct Reader<ir::PaletteDef> {
  static ir::PaletteDef read(const Value& v);
};
}  // namespace kiv::ir::read
