#pragma once
// Loads the GIF writer module (kiv-gif.so, in the folder the running
// executable was started from) on first use, so that the libraries it needs
// are mapped only when a GIF is asked for.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>

#include "gif.h"
#include "work/meter.h"

namespace kiv_cli::gif_loader {

// The module's file name, looked for beside the executable.
inline constexpr const char* kModuleName = "kiv-gif.so";

// As gif::write, charging `meter` (when there is one) with each frame, its
// document's bytes and its pixels before the frame is rasterised. When the
// module cannot be found or loaded, nothing is written and the failure says
// which file was looked for and why. Past the meter's allowance the writer
// stops, leaving what was at `path` as it was, and work::Exhausted is thrown.
std::variant<gif::Size, gif::Failure> write(std::span<const std::string> frames, const std::string& path,
                                            std::span<const std::uint16_t> delays, float scale,
                                            kiv::work::Meter* meter = nullptr);

// Writes the document of frame i; what it throws (work::Exhausted past the
// allowance) stops the writer, which leaves what was at the path as it
// was, and is thrown again from `write`.
using FrameWriter = std::function<std::string(std::size_t frame)>;
// As above with `count` frames written one at a time by `frame`, each
// dropped once it is rasterised.
std::variant<gif::Size, gif::Failure> write(std::size_t count, const FrameWriter& frame, const std::string& path,
                                            std::span<const std::uint16_t> delays, float scale,
                                            kiv::work::Meter* meter = nullptr);

}  // namespace kiv_cli::gif_loader
