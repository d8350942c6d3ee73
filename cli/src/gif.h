#pragma once
// The animated GIF writer: rasterises the SVG documents of an animation's
// frames with the system's fonts onto opaque white and writes them as one
// endlessly looping GIF89a file, each frame with a palette of its own.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kiv_cli::gif {

// The pixel size of the first frame, which is also the file's logical screen.
struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Why nothing (or not everything) was written; the caller prefixes "kiv: ".
struct Failure {
  std::string message;
};

// What the rasteriser is about to do for one frame.
struct FrameCost {
  std::uint64_t pixels = 0;  // the frame's width times its height
  std::uint64_t bytes = 0;   // of its document
  // The sum over its text elements of the square of each one's length in
  // bytes: the rasteriser lays a text out in time that grows with the square
  // of its length. Its stroked texts' (`Paint::stroked_texts`) count
  // kStrokedTextSquares times more. Weighed by `text_scale_weight`.
  double text_squares = 0;
  // The sum over its text elements of each one's length in bytes, and
  // kTextElementBytes more for each: the rasteriser draws a text glyph by
  // glyph as outlines, and sets up each text as much as a few glyphs cost.
  // Its stroked texts' count kStrokedTextBytes times more. Weighed by
  // `text_scale_weight`.
  double text_bytes = 0;
  // What the rasteriser fills beyond the frame itself (see `Paint`): the
  // pixels of its filled shapes, and the groups it composes through a
  // surface of the whole frame.
  double painted_pixels = 0;
  std::uint64_t opacity_groups = 0;
  // The rows its stroked lines cross, weighed as the rasteriser's work on
  // them (`Paint::stroke_work`), and its glyphs' rows (`Paint::glyph_rows`)
  // as kGlyphRowEdges rows each.
  double stroke_rows = 0;
  // The rows its painted shapes cover, weighed (see `Paint`).
  double painted_rows = 0;
  // Its pixels under see-through paint (`Paint::blended`).
  double blended_pixels = 0;
};

// What each text element costs the rasteriser beyond its length, in bytes.
inline constexpr double kTextElementBytes = 6;

// Text elements, each by its length: the bytes between its start tag and its
// end tag.
struct TextCost {
  double squares = 0;  // the sum of the squares of their lengths
  double bytes = 0;    // the sum of their lengths, and kTextElementBytes for each
  void add(double length) {
    squares += length * length;
    bytes += length + kTextElementBytes;
  }
};

// What the rasteriser paints of a frame's document.
struct Paint {
  // The area in pixels at the scale of each shown filled shape (a
  // rectangle, circle, ellipse, polygon or path), its bounds clipped to the
  // frame: the rasteriser fills each one pixel by pixel however many lie
  // over each other. And the area of each stroked line, polyline, polygon,
  // path, circle or ellipse: the length of its segments (each clipped to the
  // frame's box; a circle's or ellipse's four, from its top to its right,
  // bottom and left) times its stroke's width. Texts, and rectangles'
  // strokes, are not counted.
  double pixels = 0;
  // The pixel rows the outline of each segment of a stroked line, polyline,
  // polygon, path, circle or ellipse crosses (the segment's rows and its
  // stroke's width, clipped to the frame), and one more for each segment:
  // the rasteriser turns a stroke into the outline of its segments and
  // joins, and walks every edge of that outline down each row it crosses.
  // And as much for the edges of each filled polygon or path of many edges,
  // which it walks down the rows to fill it.
  double stroke_rows = 0;
  // The same rows weighed as the rasteriser's work on them, stroke by
  // stroke: a row in which an edge of the stroke starts or stops is stepped
  // in slices, each of its edges costing about five times one that passes
  // straight through; and each row's edges cost more the more of the
  // stroke's edges there stray sideways across it (a segment many pixels
  // wide), about 1/60 more for each one that strays across the frame. So a
  // line of random values in x order costs about five times its rows, and a
  // path of random points, crossing itself everywhere, grows with the square
  // of its points. And the rows the edges of each filled polygon or path of
  // many edges cross (an area, a ribbon), also counted in `stroke_rows`,
  // weighed as the filler's work on them: an edge passing straight through
  // a row about a tenth of a stroke's, an edge in a row where an edge starts
  // or stops about thirty times that; straying edges cost it nothing more.
  // And the renderer's sweep of each such outline as trapezoids before it
  // fills it: every edge crossing each height at which an edge starts or
  // stops (more when they are many), and every edge starting at such a
  // height times every edge stopping there; twice under a clip that is not
  // a box, which cuts the outline once more.
  double stroke_work = 0;
  // Where the segments of a stroke meet one another under a clip that is
  // not a box (a polar panel's circle): the rasteriser then cuts the
  // stroke's whole outline against the clip, and that cut costs more the
  // more its edges cross, growing with the square of a tangled stroke's
  // segments. Each stroke is laid on a grid of cells as wide as the stroke
  // (no finer than a 256th of the frame's diagonal); a run of the stroke's
  // consecutive segments through a cell is one pass, and every two of the
  // stroke's segments in a cell from different passes are a meeting. A
  // smooth line, which passes each cell once, meets nothing; consecutive
  // segments only join.
  double meetings = 0;
  // The pixel rows of the glyphs of each shown text element: its length in
  // bytes (a glyph each, as near as matters) times its font size at the
  // scale (the font size of the text or of the group it lies in), no more
  // than the frame's height. The rasteriser draws each glyph from its
  // outline, walking the outline's edges down every row it spans, however
  // many times the same glyph was drawn before; and once any of a text
  // shows, the glyphs that run past the frame cost it as much as those
  // within it (measured: texts of 300 bytes of words in font size 40, from
  // the frame's middle rightwards, 5.5 ms each, and from 10 px before its
  // right edge, 5.2 ms).
  // A stroked text's rows count kStrokedGlyphRows times more.
  double glyph_rows = 0;
  // The shown text elements whose glyphs are stroked (a stroke of their own
  // or of their group's, of some width, as a halo drawn under the letters):
  // the rasteriser then strokes each glyph's outline with its joins besides
  // laying the text out and filling it, which costs it one to four times as
  // much as the rest (measured: labels of 30 digits in font size 11 with a
  // 3 px halo, 26 µs a byte at scale 1 where the unstroked cost 12, and 3,000
  // digits 160 µs where they cost 57). Charged kStrokedTextBytes and
  // kStrokedTextSquares times over, beside what every text is charged.
  TextCost stroked_texts;
  // The shown elements drawn with an opacity of their own: the rasteriser
  // draws each into a surface of the whole frame and composes that.
  std::uint64_t opacity_groups = 0;
  // The pixel rows at the scale that each painted shape's bounds cover,
  // clipped to the frame: the rasteriser paints a shape row by row, and a
  // row of a thin tall shape costs far more than its few pixels (a frame's
  // rows lie far apart in memory, more so the larger the frame). A box (a
  // filled or bordered rectangle, a stroked level or upright line) is
  // painted as spans of whole rows, and its rows are weighed 1; any other
  // filled shape's coverage is worked out from its edges a fraction of a row
  // at a time, and its rows are weighed kEdgeRowWeight.
  double rows = 0;
  // The pixels at the scale under see-through paint: the area of each
  // filled shape drawn with an opacity or fill opacity below 1, and of each
  // stroke drawn with an opacity or stroke opacity below 1 (its own or an
  // enclosing group's), as counted in `pixels`, summed and capped at the
  // frame's pixels. The quantiser's time grows with the colours a frame
  // holds, and see-through paint blends new ones wherever it lies over
  // anything but the background's plain colour (measured: a frame of
  // 1,140 see-through upright rules over one another, about half its 0.3 s
  // in the quantiser).
  double blended = 0;
};

// What a row of a filled shape other than a box costs beside a box's row.
inline constexpr double kEdgeRowWeight = 16;
// What the rasteriser paints of `document`, `width` by `height` document
// pixels drawn at `scale` pixels a document pixel. Hidden groups
// (display="none") and definitions (clip paths, patterns) paint nothing.
Paint paint_of(std::string_view document, double width, double height, float scale);

// What a meeting of two segments of a stroke under a shaped clip
// (`Paint::meetings`) costs the rasteriser, as rows of a stroke's outline.
inline constexpr double kMeetingRows = 7.15;

// What a glyph's pixel row costs the rasteriser, as rows of a stroke's
// outline (`Paint::stroke_work`): a glyph's outline crosses each of its rows
// a few times (measured: 200 to 400 ns a row, over font sizes of 8 to 560
// pixels).
inline constexpr double kGlyphRowEdges = 2;

// What stroking a text's glyphs costs beyond filling them, over what the
// text's glyph rows, bytes and squares are charged (`Paint::stroked_texts`):
// fitted on labels of 30 to 3,000 digits and words in font sizes 4 to 40
// with a 3 px halo, at scales 0.54 to 4, the halo reads 0.4 to 1.6 ns a
// unit, the least on the longest labels of words.
inline constexpr double kStrokedGlyphRows = 3;
inline constexpr double kStrokedTextBytes = 2;
inline constexpr double kStrokedTextSquares = 6;
// What the rasteriser holds of a frame's document read back, measured with
// glibc's count of the bytes allocated around the reading: about this much
// for each element, and this much more for each byte of the document (an
// element's attributes, and its computed style, are kept for drawing).
inline constexpr double kHeldBytesPerElement = 1500;
inline constexpr double kHeldBytesPerByte = 10;
// The bytes the rasteriser holds while it reads back and draws `document`,
// as above: counted before it is given the document, so that the memory
// allowance sees them (its allocations are not kiv's own, and are not
// counted where they are made).
double held_bytes(std::string_view document);

// The text elements of `document`, each by its length.
TextCost text_cost(std::string_view document);
// The sum over the text elements of `document` of the square of each one's
// length.
double text_squares(std::string_view document);

// What a frame's texts cost drawn at `scale` over what they cost at scale 1,
// the factor on both their squares and their bytes: the rasteriser lays a
// text out at the same cost at any scale, about twice what drawing its
// glyphs' outlines costs at scale 1, and those outlines grow with the scale.
double text_scale_weight(float scale);

// Where the writer charges its work: before each frame's document is read
// back, `hold(meter, held_bytes(document))`, and `hold(meter, 0)` once the
// writer has let go of the last; before each frame is rasterised,
// `frame(meter, cost)`. A charge that returns false stops the writer there,
// as a failure. Without `frame` (or `hold`) nothing is charged.
//
// `remove_on_stop` (when given) is told the path of the new file being
// written beside the final one as soon as it exists (never a path written in
// place, such as a pipe), and nullptr once it is complete or removed: the
// process's last resort on its processor time removes that file if it ends
// the process meanwhile (last_resort.h). It must be the executable's own
// function, handed over here: the module has no copy of its state.
struct Charge {
  void* meter = nullptr;
  bool (*frame)(void* meter, const FrameCost& cost) = nullptr;
  void (*remove_on_stop)(const char* path) = nullptr;
  bool (*hold)(void* meter, double bytes) = nullptr;
};

// Where the frames come from, one at a time, in showing order:
// `next(source, i, document)` puts the document of frame i in `document`
// (whatever it held before). A source that returns false stops the writer
// there, as a failure (its caller knows why).
struct Source {
  void* source = nullptr;
  std::size_t count = 0;
  bool (*next)(void* source, std::size_t i, std::string& document) = nullptr;
};

// Writes the frames of `frames` (an SVG document each, taken one at a time
// and dropped once rasterised, so that one is held at once) to the file at
// `path`, frame i shown for `delays[i]` hundredths of a second, every frame
// drawn at `scale` pixels per document pixel. A frame's pixel size is its
// document size times the scale, rounded half away from zero; a frame wider or
// taller than the rasteriser draws (32767; a GIF could hold 65535) is refused
// like any size that cannot be drawn.
//
// Nothing at `path` changes until the GIF is whole. When the path holds a
// regular file, or nothing yet, the GIF is written into a new file of an
// unguessable name, created beside it once the first frame has been drawn
// (beside the file a symbolic link leads to, so the link stays a link), and
// renamed over it once complete and closed; on any failure (a charge that
// stops the writer, a frame that cannot be read or written, a full disk)
// only that new file is removed. A path that cannot be replaced (a pipe, a
// terminal, a device) is written directly and never removed: a failure
// there leaves the frames already written and the closing byte.
std::variant<Size, Failure> write(Source frames, const std::string& path, std::span<const std::uint16_t> delays,
                                  float scale, Charge charge = {});
// The same from documents already written, one a frame.
std::variant<Size, Failure> write(std::span<const std::string> frames, const std::string& path,
                                  std::span<const std::uint16_t> delays, float scale, Charge charge = {});

// The writer is also built as a module of its own (kiv-gif.so), loaded only
// when a GIF is asked for; `write` is reached there through this entry point,
// looked up by name.
inline constexpr const char* kEntryName = "kiv_gif_write";
using Entry = std::variant<Size, Failure> (*)(Source frames, const std::string& path,
                                              std::span<const std::uint16_t> delays, float scale, Charge charge);

}  // namespace kiv_cli::gif
