#pragma once
// The driver: the one road from the executable into checking and drawing.
// It checks a figure, decides from the findings and the strictness whether
// anything may be drawn, and draws a plot, a page or the frames of an
// animation.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "data/frame.h"
#include "findings/diagnostic.h"
#include "ir/figure.h"
#include "work/meter.h"

namespace kiv::driver {

enum class Strictness : std::uint8_t {
  Strict,   // nothing is drawn when any finding is an Error or Unsupported
  Lenient,  // drawn anyway; every finding is still returned
};

// KIV_STRICT set to exactly "0" is lenient; anything else, or unset, strict.
Strictness strictness_from_env();

struct Drawing {
  std::string svg;
  findings::Diagnostics diagnostics;  // the checker's, then the drawing's
};

struct Frames {
  std::size_t count = 0;      // one frame per play level
  std::vector<double> holds;  // seconds each frame is shown
  // Writes the document of frame i (below `count`) from the plot, settled
  // once for every frame and held here; work past the meter's allowance
  // throws work::Exhausted. The frames are written one at a time as the GIF
  // takes them, so that one frame's document is held at once. Borrows the
  // figure, the tables and the meter `render_frames` was given.
  std::function<std::string(std::size_t frame)> document;
  findings::Diagnostics diagnostics;  // the checker's, then the first frame's
};

// A refusal: every finding gathered so far; nothing was drawn.
struct Refusal {
  findings::Diagnostics diagnostics;
};

// A request past one of the ceilings: an input failure, nothing drawn
// whatever the strictness; the one message says which. Counts the figure
// states are tested before checking (wire/ceilings.h); its sizes right after
// it, so that the checker names a size it refuses first, and those the tables
// decide (repelled labels; on the GIF road also play levels and facet panels)
// after them.
struct PastCeiling {
  std::string message;
  // The checker's findings, printed before the message: only for a size
  // past its ceiling, which the checker has looked at.
  findings::Diagnostics diagnostics = {};
};

using DrawingResult = std::variant<Drawing, Refusal, PastCeiling>;
using FramesResult = std::variant<Frames, Refusal, PastCeiling>;

// What a request's allowances grow with: the cells and text bytes of the
// columns its plots name in the tables their layers draw (each once), so that
// whitespace, unused tables and unused columns buy nothing.
struct Reads {
  double cells = 0;
  double text_bytes = 0;
};
Reads reads_of(const ir::Figure& figure, const data::Tables& tables);

// The allowance of work for what a request reads and the rows its GIF plays
// (`played`): a floor, and a share of each, up to a ceiling.
double allowance_for(const Reads& r, double played);
// The bytes it may hold live, alike.
double memory_allowance_for(const Reads& r);

// The allowance of a request's work: a floor, and a share of each cell and
// text byte it reads, up to a ceiling. For a GIF (`gif`), also a share of each row of the
// tables its played layers draw (each table once), as each is drawn in one
// frame of the animation: an animation that draws each row once is work in
// proportion to its data, where a still layer drawn again in every frame is
// not.
double allowance_of(const ir::Figure& figure, const data::Tables& tables, bool gif = false);
// The bytes a request may hold live, alike.
double memory_allowance_of(const ir::Figure& figure, const data::Tables& tables);
// A meter with the request's allowances (a GIF's with `gif`), both times
// `factor`: the user's factor on the bound (KIV_WORK).
work::Meter meter_for(const ir::Figure& figure, const data::Tables& tables, double factor = 1.0, bool gif = false);

// `meter` counts the work of the whole request and stops it past its
// allowance (work/meter.h): the request is then refused as `PastCeiling`.
// Without one, the drawing counts against a meter of its own with the
// request's allowance.
DrawingResult render_figure(const ir::Figure& figure, const data::Tables& tables, work::Meter* meter = nullptr);
DrawingResult render_figure_with(const ir::Figure& figure, const data::Tables& tables, Strictness strictness,
                                 work::Meter* meter = nullptr);
// The frames of a GIF rasterised at `scale`: a still plot or a page is
// refused in the grammar's words first, then a plot past a ceiling its tables
// decide (render::plan::work_ceiling) or past a frame's pixels
// (wire/ceilings.h), then any request whose work passes the meter's allowance.
FramesResult render_frames(const ir::Figure& figure, const data::Tables& tables, double scale = 1.0,
                           work::Meter* meter = nullptr);
FramesResult render_frames_with(const ir::Figure& figure, const data::Tables& tables, Strictness strictness,
                                double scale = 1.0, work::Meter* meter = nullptr);

// The document with the request's salt put before its ids; the salted
// document's bytes are charged to `meter`.
std::string salted(std::string_view svg, std::string_view salt, work::Meter* meter = nullptr);

inline constexpr std::string_view kPageGifMessage =
    "kiv: a GIF of a composed page is valid grammar, but this engine does not draw it: a composed page has no "
    "single sequence to write. Two plots on one page keep two clocks, and nothing says which one the file runs on. "
    "Save the played plot on its own.";
inline constexpr std::string_view kStillGifMessage =
    "kiv: a GIF of a still plot is valid grammar, but this engine does not draw it: this plot does not play, so it "
    "has no frames to write. Bind a column with an order to `play` — `play(year)` — or save the still picture it "
    "already is.";

}  // namespace kiv::driver
