#pragma once
// Loads the GIF writer module (kiv-gif.so, in the folder the running
// executable was started from) on first use, so that the libraries it needs
// are mapped only when a GIF is asked for.
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "gif.h"

namespace kiv_cli::gif_loader {

// The module's file name, looked for beside the executable.
inline constexpr const char* kModuleName = "kiv-gif.so";

// As gif::write. When the module cannot be found or loaded, nothing is
// written and the failure says which file was looked for and why.
std::variant<gif::Size, gif::Failure> write(std::span<const std::string> frames, const std::string& path,
                                            std::span<const std::uint16_t> delays, float scale);

}  // namespace kiv_cli::gif_loader
