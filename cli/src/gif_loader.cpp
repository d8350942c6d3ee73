#include "gif_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>

#include "last_resort.h"

namespace kiv_cli::gif_loader {
namespace {

// The folder of the running executable, with its closing slash; empty when
// the system cannot say.
std::string executable_folder() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  path.resize(slash + 1);
  return path;
}

// The entry point of the module, or why it could not be reached.
std::variant<gif::Entry, std::string> load() {
  const std::string folder = executable_folder();
  if (folder.empty()) return std::string("cannot load the GIF writer: the program's own folder is unknown");
  const std::string module = folder + kModuleName;
  // Kept loaded until the process ends: the writer may be called again.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    // The loader's reason names the file.
    return std::string("cannot load the GIF writer: ") + (why != nullptr ? why : module + ": unknown error");
  }
  void* entry = ::dlsym(handle, gif::kEntryName);
  if (entry == nullptr) {
    return "cannot load the GIF writer: " + module + " has no entry point " + gif::kEntryName;
  }
  return reinterpret_cast<gif::Entry>(entry);
}

// The meter as the writer charges it, and the frames as it takes them. No
// exception crosses into the module: one thrown by a charge past the
// allowance or by writing a frame is kept here and stops the writer, and is
// thrown again once the writer has cleaned up.
struct Charge {
  kiv::work::Meter* meter = nullptr;
  std::optional<kiv::work::Exhausted> exhausted;
  std::exception_ptr thrown;
};

struct Frames {
  const FrameWriter* frame = nullptr;
  std::exception_ptr thrown;
};

bool next_frame(void* self, std::size_t i, std::string& document) {
  auto& frames = *static_cast<Frames*>(self);
  try {
    document = (*frames.frame)(i);
    return true;
  } catch (...) {
    frames.thrown = std::current_exception();
    return false;
  }
}

bool charge_frame(void* self, const gif::FrameCost& cost) {
  auto& charge = *static_cast<Charge*>(self);
  try {
    charge.meter->charge(kiv::work::Kind::GifFrames, 1);
    charge.meter->charge(kiv::work::Kind::GifBytes, static_cast<double>(cost.bytes));
    charge.meter->charge(kiv::work::Kind::GifTextSquares, cost.text_squares);
    charge.meter->charge(kiv::work::Kind::GifTextBytes, cost.text_bytes);
    charge.meter->charge(kiv::work::Kind::GifPixels, static_cast<double>(cost.pixels));
    charge.meter->charge(kiv::work::Kind::GifPaintedPixels, cost.painted_pixels);
    charge.meter->charge(kiv::work::Kind::GifComposedPixels,
                         static_cast<double>(cost.opacity_groups) * static_cast<double>(cost.pixels));
    charge.meter->charge(kiv::work::Kind::GifStrokeRows, cost.stroke_rows);
    charge.meter->charge(kiv::work::Kind::GifPaintedRows, cost.painted_rows);
    return true;
  } catch (const kiv::work::Exhausted& exhausted) {
    charge.exhausted = exhausted;
    return false;
  } catch (...) {
    // The allocation hook's hard stop, met while the refusal was made.
    charge.thrown = std::current_exception();
    return false;
  }
}

// What the rasteriser is about to hold, set apart on the meter and weighed
// with the bytes live; past the memory allowance the writer stops there.
bool hold_frame(void* self, double bytes) {
  auto& charge = *static_cast<Charge*>(self);
  try {
    charge.meter->hold_apart(bytes);
    return true;
  } catch (const kiv::work::Exhausted& exhausted) {
    if (!charge.exhausted) charge.exhausted = exhausted;
    return false;
  } catch (...) {
    if (!charge.thrown) charge.thrown = std::current_exception();
    return false;
  }
}

}  // namespace

std::variant<gif::Size, gif::Failure> write(std::size_t count, const FrameWriter& frame, const std::string& path,
                                            std::span<const std::uint16_t> delays, float scale,
                                            kiv::work::Meter* meter) {
  auto entry = load();
  if (auto* why = std::get_if<std::string>(&entry)) return gif::Failure{std::move(*why)};
  Charge charge{.meter = meter, .exhausted = std::nullopt, .thrown = nullptr};
  gif::Charge hook = meter ? gif::Charge{.meter = &charge, .frame = charge_frame, .hold = hold_frame} : gif::Charge{};
  hook.remove_on_stop = last_resort::remove_on_stop;
  Frames frames{.frame = &frame, .thrown = nullptr};
  auto written = std::get<gif::Entry>(entry)(gif::Source{.source = &frames, .count = count, .next = next_frame}, path,
                                             delays, scale, hook);
  if (frames.thrown) std::rethrow_exception(frames.thrown);
  if (charge.thrown) std::rethrow_exception(charge.thrown);
  if (charge.exhausted) throw *charge.exhausted;
  return written;
}

std::variant<gif::Size, gif::Failure> write(std::span<const std::string> frames, const std::string& path,
                                            std::span<const std::uint16_t> delays, float scale,
                                            kiv::work::Meter* meter) {
  return write(frames.size(), [frames](std::size_t i) { return frames[i]; }, path, delays, scale, meter);
}

}  // namespace kiv_cli::gif_loader
