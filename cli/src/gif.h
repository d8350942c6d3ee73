#pragma once
// The animated GIF writer: rasterises the SVG documents of an animation's
// frames with the system's fonts onto opaque white and writes them as one
// endlessly looping GIF89a file, each frame with a palette of its own.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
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

// Where the writer charges its work: before each frame is rasterised,
// `frame(meter, pixels, bytes)` with the frame's pixels (its width times its
// height) and the bytes of its document. A charge that returns false stops
// the writer there, as a failure. Without `frame` nothing is charged.
//
// `remove_on_stop` (when given) is told the path of the new file being
// written beside the final one as soon as it exists (never a path written in
// place, such as a pipe), and nullptr once it is complete or removed: the
// process's last resort on its processor time removes that file if it ends
// the process meanwhile (last_resort.h). It must be the executable's own
// function, handed over here: the module has no copy of its state.
struct Charge {
  void* meter = nullptr;
  bool (*frame)(void* meter, std::uint64_t pixels, std::uint64_t bytes) = nullptr;
  void (*remove_on_stop)(const char* path) = nullptr;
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
