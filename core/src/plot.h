#pragma once
// The plot driver: the one road from the executable into checking and
// drawing. It checks a figure, decides from the findings and the strictness
// whether anything may be drawn, and draws a plot, a page or the frames of an
// animation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "data/frame.h"
#include "ir/figure.h"
#include "legality/diagnostic.h"

namespace kiv::plot {

enum class Strictness : std::uint8_t {
  Strict,   // nothing is drawn when any finding is an Error or Unsupported
  Lenient,  // drawn anyway; every finding is still returned
};

// KIV_STRICT set to exactly "0" is lenient; anything else, or unset, strict.
Strictness strictness_from_env();

struct Drawing {
  std::string svg;
  legality::Diagnostics diagnostics;  // the checker's, then the drawing's
};

struct Frames {
  std::vector<std::string> frames;  // one document per play level
  std::vector<double> holds;        // seconds each frame is shown
  legality::Diagnostics diagnostics;  // the checker's, then the first frame's
};

// A refusal: every finding gathered so far; nothing was drawn.
struct Refusal {
  legality::Diagnostics diagnostics;
};

// A request past one of the ceilings: an input failure, nothing drawn
// whatever the strictness; the one message says which. Sizes and counts the
// figure states are tested before checking (ceilings.h); play levels and
// facet panels, which the tables decide, right after it.
struct PastCeiling {
  std::string message;
};

using DrawingResult = std::variant<Drawing, Refusal, PastCeiling>;
using FramesResult = std::variant<Frames, Refusal, PastCeiling>;

// `request_bytes`, the size of the request the figure and tables were read
// from, sets the budget over the whole request (budget.h); past it the
// request is refused as `PastCeiling` before anything is drawn.
DrawingResult render_figure(const ir::Figure& figure, const data::Tables& tables, std::size_t request_bytes = 0);
DrawingResult render_figure_with(const ir::Figure& figure, const data::Tables& tables, Strictness strictness,
                                 std::size_t request_bytes = 0);
// The frames of a GIF rasterised at `scale`: past the GIF's ceilings on its
// pixels (tested once the frames are counted, before any is drawn) and on its
// frame documents (tested as the frames are drawn, from the first on), the
// request is refused as `PastCeiling`.
FramesResult render_frames(const ir::Figure& figure, const data::Tables& tables, double scale = 1.0,
                           std::size_t request_bytes = 0);
FramesResult render_frames_with(const ir::Figure& figure, const data::Tables& tables, Strictness strictness,
                                double scale = 1.0, std::size_t request_bytes = 0);

// The document with the request's salt put before its ids.
std::string salted(std::string_view svg, std::string_view salt);

inline constexpr std::string_view kPageGifMessage =
    "kiv: a GIF of a composed page is valid grammar, but this engine does not draw it: a composed page has no "
    "single sequence to write. Two plots on one page keep two clocks, and nothing says which one the file runs on. "
    "Save the played plot on its own.";
inline constexpr std::string_view kStillGifMessage =
    "kiv: a GIF of a still plot is valid grammar, but this engine does not draw it: this plot does not play, so it "
    "has no frames to write. Bind a column with an order to `play` — `play(year)` — or save the still picture it "
    "already is.";

}  // namespace kiv::plot
