#include "gif.h"

#include <cairo.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <fontconfig/fontconfig.h>
#include <gif_lib.h>
#include <libimagequant.h>
#include <librsvg/rsvg.h>
#include <omp.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <numbers>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "data/pages.h"
#include "values/limits.h"

namespace kiv_cli::gif {
namespace {


template <auto Free>
struct Release {
  template <class T>
  void operator()(T* p) const {
    if (p != nullptr) Free(p);
  }
};
template <class T, auto Free>
using Owned = std::unique_ptr<T, Release<Free>>;

using Handle = Owned<RsvgHandle, g_object_unref>;
using Surface = Owned<cairo_surface_t, cairo_surface_destroy>;
using Cairo = Owned<cairo_t, cairo_destroy>;
using LiqAttr = Owned<liq_attr, liq_attr_destroy>;
using LiqImage = Owned<liq_image, liq_image_destroy>;
using LiqResult = Owned<liq_result, liq_result_destroy>;

// Takes a GLib error's text and frees the error. The text ends up inside a
// one-line message, so its line breaks become spaces and trailing ones go.
std::string take_message(GError* error) {
  std::string message = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return message;
}

std::string system_reason(int error) { return std::strerror(error); }

// The system's fonts, loaded once for the whole call and made the font map
// that the SVG renderer's text layout uses on this thread until the call ends;
// afterwards the thread goes back to a default map made on demand.
class Fonts {
 public:
  Fonts() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (map_ != nullptr && config != nullptr && PANGO_IS_FC_FONT_MAP(map_)) {
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config);
    }
    if (config != nullptr) FcConfigDestroy(config);
    if (map_ != nullptr) pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map_));
  }
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  ~Fonts() {
    if (map_ == nullptr) return;
    pango_cairo_font_map_set_default(nullptr);
    // The map does not give up its hold on the configuration when it is
    // finalised; without this every call would keep its fonts' data for good.
    if (PANGO_IS_FC_FONT_MAP(map_)) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), nullptr);
    g_object_unref(map_);
  }

 private:
  PangoFontMap* map_ = nullptr;
};

// One parsed frame and its size in document pixels.
struct Tree {
  Handle handle;
  double width = 0;
  double height = 0;
};

// The document's size in its own pixels: its width and height, or, when they
// are percentages (or absent, which means 100%), that share of its viewBox.
std::optional<std::pair<double, double>> document_size(RsvgHandle* handle) {
  double width = 0;
  double height = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) return std::pair{width, height};
  gboolean has_width = FALSE;
  gboolean has_height = FALSE;
  gboolean has_viewbox = FALSE;
  RsvgLength w{};
  RsvgLength h{};
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
  if (!has_viewbox || !has_width || !has_height || w.unit != RSVG_UNIT_PERCENT || h.unit != RSVG_UNIT_PERCENT) {
    return std::nullopt;
  }
  return std::pair{viewbox.width * w.length, viewbox.height * h.length};
}

std::variant<Tree, std::string> parse(const std::string& text) {
  GError* error = nullptr;
  Handle handle(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error));
  if (!handle) return take_message(error);
  g_clear_error(&error);
  rsvg_handle_set_dpi(handle.get(), 96.0);
  auto size = document_size(handle.get());
  if (!size) return std::string("the document has no size: give it a width and a height, or a viewBox");
  return Tree{.handle = std::move(handle), .width = size->first, .height = size->second};
}

// A document length times the scale as whole pixels: rounded half away from
// zero, nothing for a negative or undefined size, the largest count beyond
// the range.
std::uint32_t to_pixels(double document_length, float scale) {
  const float scaled = static_cast<float>(document_length) * scale;
  const float rounded = std::round(scaled);
  if (!(rounded > 0.0f)) return 0;
  if (rounded >= 4294967296.0f) return UINT32_MAX;
  return static_cast<std::uint32_t>(rounded);
}

// The pixel buffer a frame is drawn into; kept from one frame to the next
// while the size stays the same, so its pages are touched once.
class Canvas {
 public:
  // False for a size that cannot be made: zero, beyond a GIF's sides, or
  // beyond what the rasteriser can hold.
  bool make(std::uint32_t width, std::uint32_t height) {
    if (surface_ && width == width_ && height == height_) return true;
    surface_.reset();
    using kiv::limits::kLargestGifSide;
    if (width == 0 || height == 0 || width > kLargestGifSide || height > kLargestGifSide) return false;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    surface_ = std::move(surface);
    width_ = width;
    height_ = height;
    return true;
  }

  // Opaque white, then the tree at the scale from the top-left corner. The
  // failure text of the renderer, if it gave up.
  std::optional<std::string> draw(const Tree& tree, float scale) {
    cairo_surface_t* s = surface_.get();
    cairo_surface_flush(s);
    std::memset(cairo_image_surface_get_data(s), 0xff, stride() * height_);
    cairo_surface_mark_dirty(s);
    Cairo cr(cairo_create(s));
    cairo_scale(cr.get(), scale, scale);
    const RsvgRectangle viewport{.x = 0, .y = 0, .width = tree.width, .height = tree.height};
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(tree.handle.get(), cr.get(), &viewport, &error);
    if (!drawn) return take_message(error);
    g_clear_error(&error);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::string(cairo_status_to_string(cairo_status(cr.get())));
    cairo_surface_flush(s);
    return std::nullopt;
  }

  // Rewrites the native-endian premultiplied ARGB words as RGBA bytes in
  // place. Every pixel is opaque, as the buffer starts opaque, so premultiplied
  // and straight colour agree.
  void to_rgba() {
    unsigned char* data = cairo_image_surface_get_data(surface_.get());
    for (std::uint32_t y = 0; y < height_; ++y) {
      unsigned char* p = data + y * stride();
      for (std::uint32_t x = 0; x < width_; ++x, p += 4) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        p[0] = static_cast<unsigned char>(v >> 16);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v);
        p[3] = static_cast<unsigned char>(v >> 24);
      }
    }
    cairo_surface_mark_dirty(surface_.get());
  }

  unsigned char* row(std::uint32_t y) { return cairo_image_surface_get_data(surface_.get()) + y * stride(); }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  std::size_t stride() const { return static_cast<std::size_t>(cairo_image_surface_get_stride(surface_.get())); }

  Surface surface_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

std::string quantiser_reason(liq_error error) {
  switch (error) {
    case LIQ_OUT_OF_MEMORY: return "the quantiser ran out of memory";
    case LIQ_VALUE_OUT_OF_RANGE: return "the image is too large for the quantiser";
    case LIQ_QUALITY_TOO_LOW: return "the quantiser could not reach the quality asked";
    default: return fmt::format("the quantiser failed (error {})", static_cast<int>(error));
  }
}

// One frame reduced to a palette of its own: a palette index per pixel, row
// after row, and the palette padded with black to a power of two.
class Quantiser {
 public:
  // Its buffers of a frame's size (16 bytes a pixel) are made afresh for
  // each frame; made by the C allocator alone, those past its mapping
  // threshold are new mappings whose every small page is first touched
  // again (measured: a frame of 2.1 million pixels, 186 ms where it takes
  // 118 on large pages).
  Quantiser() : attr_(liq_attr_create_with_allocator(&kiv::data::allocate_c_buffer, &kiv::data::free_c_buffer)) {
    if (attr_) liq_set_speed(attr_.get(), 10);
    // The quantiser spreads its loops over a team of OpenMP threads, one per
    // core. On a frame of a few hundred thousand pixels that gains little and
    // the waiting team spins on every core, starving the parsing and drawing
    // of the next frame: on a busy machine quantising 251 small frames took
    // 6.3 s with the team and 0.09 s without. The team's share of its sums also
    // depends on the core count; on one thread the palette does not.
    omp_set_num_threads(1);
  }

  std::optional<std::string> run(Canvas& canvas) {
    if (!attr_) return quantiser_reason(LIQ_OUT_OF_MEMORY);
    const std::uint32_t width = canvas.width();
    const std::uint32_t height = canvas.height();
    rows_.resize(height);
    for (std::uint32_t y = 0; y < height; ++y) rows_[y] = canvas.row(y);
    LiqImage image(liq_image_create_rgba_rows(attr_.get(), rows_.data(), static_cast<int>(width),
                                              static_cast<int>(height), 0));
    if (!image) return quantiser_reason(LIQ_VALUE_OUT_OF_RANGE);
    liq_result* raw = nullptr;
    liq_error error = liq_image_quantize(image.get(), attr_.get(), &raw);
    LiqResult result(raw);
    if (error != LIQ_OK) return quantiser_reason(error);
    indices_.resize(static_cast<std::size_t>(width) * height);
    error = liq_write_remapped_image(result.get(), image.get(), indices_.data(), indices_.size());
    if (error != LIQ_OK) return quantiser_reason(error);
    // The palette is final only once the image has been remapped.
    const liq_palette* palette = liq_get_palette(result.get());
    colors_.fill(GifColorType{0, 0, 0});
    for (unsigned i = 0; i < palette->count && i < colors_.size(); ++i) {
      colors_[i] = GifColorType{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
    }
    bits_ = 1;
    while ((1u << bits_) < palette->count) ++bits_;
    return std::nullopt;
  }

  ColorMapObject palette() {
    return ColorMapObject{.ColorCount = 1 << bits_, .BitsPerPixel = bits_, .SortFlag = false, .Colors = colors_.data()};
  }
  std::vector<GifPixelType>& indices() { return indices_; }

 private:
  LiqAttr attr_;
  std::vector<void*> rows_;
  std::vector<GifPixelType> indices_;
  std::array<GifColorType, 256> colors_{};
  int bits_ = 1;
};

int put_bytes(GifFileType* gif, const GifByteType* bytes, int length);

// The file being written and the encoder over it. The encoder's small writes
// are gathered and handed to the system at the end of every step, so that a
// failing disk is reported by the step that met it. Whatever happens, the
// file ends with the closing byte and is closed when this ends.
class File {
 public:
  explicit File(int fd) : fd_(fd) { pending_.reserve(kChunk); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { (void)finish(); }

  // The head: GIF89a, the logical screen, no global palette.
  std::optional<std::string> start(Size screen) {
    int error = E_GIF_ERR_NOT_ENOUGH_MEM;
    gif_ = EGifOpen(this, put_bytes, &error);
    if (gif_ == nullptr) return GifErrorString(error);
    EGifSetGifVersion(gif_, true);
    const bool ok = EGifPutScreenDesc(gif_, static_cast<int>(screen.width), static_cast<int>(screen.height), 8, 0,
                                      nullptr) == GIF_OK;
    return step_done(ok);
  }

  // The application extension that makes viewers repeat the frames forever.
  std::optional<std::string> loop_forever() {
    static constexpr GifByteType kName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static constexpr GifByteType kForever[] = {1, 0, 0};
    const bool ok = EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                    EGifPutExtensionBlock(gif_, sizeof kName, kName) == GIF_OK &&
                    EGifPutExtensionBlock(gif_, sizeof kForever, kForever) == GIF_OK &&
                    EGifPutExtensionTrailer(gif_) == GIF_OK;
    return step_done(ok);
  }

  // One image at the top-left corner with its own palette, shown for `delay`
  // hundredths of a second. On failure a file written in place is cut back
  // to the end of the previous image, so that what remains is whole (a pipe
  // or a device cannot be cut; a new file is removed anyway).
  std::optional<std::string> add(Quantiser& frame, Size size, std::uint16_t delay) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto extension_length = static_cast<int>(EGifGCBToExtension(&control, extension));
    ColorMapObject palette = frame.palette();
    std::vector<GifPixelType>& indices = frame.indices();
    const bool ok =
        EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, extension_length, extension) == GIF_OK &&
        EGifPutImageDesc(gif_, 0, 0, static_cast<int>(size.width), static_cast<int>(size.height), false,
                         &palette) == GIF_OK &&
        EGifPutLine(gif_, indices.data(), static_cast<int>(indices.size())) == GIF_OK;
    auto failure = step_done(ok);
    if (failure) cut_back();
    return failure;
  }

  // Writes the closing byte and closes the file; the system's reason when
  // any of that failed. Only the first call does anything.
  std::optional<std::string> finish() {
    if (closed_) return std::nullopt;
    closed_ = true;
    if (gif_ != nullptr) {
      int ignored = 0;
      EGifCloseFile(gif_, &ignored);  // a failed write of the closing byte is in error_
      gif_ = nullptr;
    }
    flush();
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    if (error_ != 0) return system_reason(error_);
    return std::nullopt;
  }

  bool put(const GifByteType* bytes, std::size_t length) {
    if (error_ != 0) return false;
    pending_.insert(pending_.end(), bytes, bytes + length);
    return pending_.size() < kChunk || flush();
  }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;

  bool flush() {
    std::size_t done = 0;
    while (error_ == 0 && done < pending_.size()) {
      const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        break;
      }
      done += static_cast<std::size_t>(n);
      written_ += static_cast<off_t>(n);
    }
    pending_.clear();
    return error_ == 0;
  }

  // Ends a step: hands the gathered bytes to the system. The reason for a
  // failure is the system's when a write failed, else the encoder's. Once
  // reported, a failed write no longer stops the closing byte from being tried.
  std::optional<std::string> step_done(bool ok) {
    if (ok && flush()) {
      committed_ = written_;
      return std::nullopt;
    }
    std::string reason = error_ != 0 ? system_reason(error_) : GifErrorString(gif_->Error);
    error_ = 0;
    return reason;
  }

  void cut_back() {
    pending_.clear();
    if (written_ == committed_) return;
    if (::ftruncate(fd_, committed_) == 0 && ::lseek(fd_, committed_, SEEK_SET) == committed_) {
      written_ = committed_;
    }
  }

  int fd_;
  GifFileType* gif_ = nullptr;
  std::vector<GifByteType> pending_;
  int error_ = 0;  // errno of the first failed write
  off_t written_ = 0;
  off_t committed_ = 0;
  bool closed_ = false;
};

int put_bytes(GifFileType* gif, const GifByteType* bytes, int length) {
  if (length <= 0) return 0;
  auto* file = static_cast<File*>(gif->UserData);
  return file->put(bytes, static_cast<std::size_t>(length)) ? length : 0;
}

// The folder part of `path` (with its closing slash; "" for none) and the
// rest.
std::pair<std::string, std::string> split_folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The file a symbolic link at `path` leads to, link after link, each
// relative one read from its own link's folder; `path` itself when it is no
// link. A chain that does not end (a loop) is left where it stopped, and
// opening it then fails with the system's reason.
std::string link_end(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : split_folder(path).first + target;
  }
  return path;
}

// A name nobody can guess, for a file made beside the final one.
std::string fresh_name() {
  std::random_device random;
  return fmt::format(".kiv-gif-{:08x}{:08x}.tmp", random(), random());
}

// Where the GIF goes. A regular file at the path (or nothing there yet) is
// not touched until the GIF is whole: the GIF is written into a new file in
// the same folder (the folder of the file a symbolic link leads to, so that
// the link stays and its file's content is what is replaced), which takes
// the final file's place once complete and closed, and is removed on any
// failure. Anything else (a pipe, a terminal, a device, /dev/stdout on one of
// these) cannot be replaced, and is written directly.
class Target {
 public:
  explicit Target(std::string path) : path_(std::move(path)) {}
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  // A new file that never took the final one's place is removed: whatever
  // stopped the writer, what was at the path stays as it was.
  ~Target() {
    if (!fresh_.empty()) ::unlink(fresh_.c_str());
  }

  // The new file being written, "" when the path is written in place.
  const std::string& fresh() const { return fresh_; }

  // Opens what the frames are written into: the descriptor or the errno.
  std::variant<int, int> open() {
    if (path_.find('\0') != std::string::npos) return std::variant<int, int>(std::in_place_index<1>, EINVAL);
    struct stat st{};
    const bool exists = ::stat(path_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return direct();
    const std::string final_path = exists ? existing_file(st) : link_end(path_);
    if (final_path.empty()) return direct();
    // A file the user may not write is refused as it was when it was
    // written in place, though the folder would let it be replaced.
    if (exists && ::access(final_path.c_str(), W_OK) != 0) return std::variant<int, int>(std::in_place_index<1>, errno);
    const std::string folder = split_folder(final_path).first;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string fresh = folder + fresh_name();
      // Readable and writable by everyone less the file-creation mask, like
      // any new file; an existing file's own permissions are kept.
      const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) return std::variant<int, int>(std::in_place_index<1>, errno);
      if (exists) (void)::fchmod(fd, st.st_mode & 07777);
      fresh_ = std::move(fresh);
      final_ = final_path;
      return std::variant<int, int>(std::in_place_index<0>, fd);
    }
    return std::variant<int, int>(std::in_place_index<1>, EEXIST);
  }

  // Once the file is complete and closed: puts it in the final file's
  // place. The errno when that failed (the new file is then removed).
  int commit() {
    if (fresh_.empty()) return 0;
    if (::rename(fresh_.c_str(), final_.c_str()) != 0) return errno;
    fresh_.clear();
    return 0;
  }

 private:
  // The path itself, written in place: created if missing, emptied if it
  // is a regular file.
  std::variant<int, int> direct() {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::variant<int, int>(std::in_place_index<1>, errno);
    return std::variant<int, int>(std::in_place_index<0>, fd);
  }

  // The name by which the regular file `st` at the path is replaced: the
  // end of its chain of links, when that is the same file. Empty when it is
  // not (a link of the system's that names no file, such as a descriptor's
  // entry in /proc): such a file cannot be replaced by name, so it is
  // written in place.
  std::string existing_file(const struct stat& st) const {
    std::string end = link_end(path_);
    struct stat at_end{};
    if (::lstat(end.c_str(), &at_end) != 0 || at_end.st_dev != st.st_dev || at_end.st_ino != st.st_ino) return {};
    return end;
  }

  std::string path_;
  std::string final_;
  std::string fresh_;  // the new file while it is not yet in place
};

// The scan of a document for what its shapes paint.

// The value of the attribute `name` in the start tag `tag`; none when the
// tag has no such attribute (a name that only ends in `name`, such as
// "fill-opacity" for "opacity", is another attribute).
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
  std::size_t at = 0;
  while ((at = tag.find(name, at)) != std::string_view::npos) {
    const std::size_t end = at + name.size();
    const bool whole = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1])) && end + 1 < tag.size() &&
                       tag[end] == '=' && tag[end + 1] == '"';
    if (whole) {
      const std::size_t close = tag.find('"', end + 2);
      if (close == std::string_view::npos) return std::nullopt;
      return tag.substr(end + 2, close - end - 2);
    }
    at = end;
  }
  return std::nullopt;
}

// Reads the number at the front of `text` (after separators), moving past
// it; none when there is none.
std::optional<double> next_number(std::string_view& text) {
  std::size_t at = 0;
  while (at < text.size() && (std::isspace(static_cast<unsigned char>(text[at])) || text[at] == ',')) ++at;
  if (at < text.size() && text[at] == '+') ++at;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

double number_of(std::string_view tag, std::string_view name) {
  std::string_view value = attribute(tag, name).value_or("");
  return next_number(value).value_or(0.0);
}

// The bounds of a shape's points, in document pixels.
struct Bounds {
  double left = std::numeric_limits<double>::infinity();
  double top = std::numeric_limits<double>::infinity();
  double right = -std::numeric_limits<double>::infinity();
  double bottom = -std::numeric_limits<double>::infinity();

  void add(double x, double y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  // The area of the bounds within the frame (nothing for a NaN).
  double area_within(double width, double height) const {
    const double w = std::min(right, width) - std::max(left, 0.0);
    const double h = std::min(bottom, height) - std::max(top, 0.0);
    return w > 0 && h > 0 ? w * h : 0.0;
  }
  // The rows of the bounds within the frame, when any of its columns are
  // (nothing for a NaN).
  double rows_within(double width, double height) const {
    const double w = std::min(right, width) - std::max(left, 0.0);
    const double h = std::min(bottom, height) - std::max(top, 0.0);
    return w > 0 && h > 0 ? h : 0.0;
  }
};

// The bounds of a list of points, "x,y x,y ...".
Bounds points_bounds(std::string_view points) {
  Bounds b;
  while (true) {
    const auto x = next_number(points);
    const auto y = x ? next_number(points) : std::nullopt;
    if (!y) return b;
    b.add(*x, *y);
  }
}

// How a point of a path is reached.
enum class Step { Move, Line, Bulge };

// Walks a path's end and control points in order, `to(step, x, y)`: a move
// starts a new piece, and each other point is reached by a straight step
// from the one before (a curve by way of its control points, which bound
// it). An arc's ends come with the corners its radii reach as bulges, which
// hold its bulge but are not on its way. Reading stops at anything it does
// not understand.
template <class To>
void walk_path(std::string_view d, To&& to) {
  char command = 0;
  double x = 0, y = 0, start_x = 0, start_y = 0;
  while (true) {
    while (!d.empty() && (std::isspace(static_cast<unsigned char>(d.front())) || d.front() == ',')) d.remove_prefix(1);
    if (d.empty()) return;
    if (std::isalpha(static_cast<unsigned char>(d.front()))) {
      command = d.front();
      d.remove_prefix(1);
      if (command == 'Z' || command == 'z') {
        x = start_x;
        y = start_y;
        to(Step::Line, x, y);
      }
      continue;
    }
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    const std::size_t count = upper == 'H' || upper == 'V'                ? 1
                              : upper == 'M' || upper == 'L' || upper == 'T' ? 2
                              : upper == 'S' || upper == 'Q'                ? 4
                              : upper == 'C'                                ? 6
                              : upper == 'A'                                ? 7
                                                                            : 0;
    if (count == 0) return;
    std::array<double, 7> a{};
    for (std::size_t i = 0; i < count; ++i) {
      const auto v = next_number(d);
      if (!v) return;
      a[i] = *v;
    }
    const bool relative = command != upper;
    const double ox = relative ? x : 0.0;
    const double oy = relative ? y : 0.0;
    const Step step = upper == 'M' ? Step::Move : Step::Line;
    if (upper == 'H') {
      x = ox + a[0];
    } else if (upper == 'V') {
      y = oy + a[0];
    } else if (upper == 'A') {
      to(Step::Bulge, x - a[0], y - a[1]);
      to(Step::Bulge, x + a[0], y + a[1]);
      x = ox + a[5];
      y = oy + a[6];
      to(Step::Bulge, x - a[0], y - a[1]);
      to(Step::Bulge, x + a[0], y + a[1]);
    } else {
      for (std::size_t i = 0; i + 2 < count; i += 2) to(step, ox + a[i], oy + a[i + 1]);
      x = ox + a[count - 2];
      y = oy + a[count - 1];
    }
    to(step, x, y);
    if (upper == 'M') {
      start_x = x;
      start_y = y;
      // Pairs after a move are lines to.
      command = relative ? 'l' : 'L';
    }
  }
}

// The bounds of a path's end and control points, and its arcs' bulges.
Bounds path_bounds(std::string_view d) {
  Bounds b;
  walk_path(d, [&b](Step, double x, double y) { b.add(x, y); });
  return b;
}

// What the rasteriser's walk of an outline's edges down the rows costs, in
// rows an edge of a stroke passes straight through.
struct Sweep {
  double passing = 1;  // an edge in a row it passes straight through
  double sliced = 1;   // an edge in a row an edge starts or stops in
  // Edges straying across a wide frame (weighed by `Stroke::sideways`), as
  // many as this in one row, double what each edge of that row costs.
  double stray_pairs = std::numeric_limits<double>::infinity();
  // A row where as many more edges than this start or stop, each at a
  // height of its own, is stepped in one more slice through every edge of
  // the row; and as many more than `repeats_a_slice` at the height of the
  // edge before them.
  double ends_a_slice = std::numeric_limits<double>::infinity();
  double repeats_a_slice = std::numeric_limits<double>::infinity();
  // Each height (a 256th of a pixel, the rasteriser's own grain) at which
  // edges start or stop, weighed this much for every edge crossing it (more
  // once they are too many for the cache: see `walked`); and this much for
  // every edge starting there times every edge stopping there, each start
  // being tried against each stop for an edge it goes on.
  double height_walk = 0;
  double meeting_ends = 0;
};

// A stroke's outline: a row that an edge starts or stops in costs five
// times a row all its edges pass straight through (the rasteriser steps
// the row in slices then, and sorts its edges at each one); edges straying
// sideways cross the others, and it sorts its edges again wherever they do.
// A row where many edges end is stepped in more slices still: a line of
// random values packed tighter than a few a pixel ends some hundred edges in
// each row, and its cost grows with the square of its rows (measured: 20,000
// random values across a 560 px frame, 4.5 s a frame; 40,000, 12 s). Edges
// ending at the height of the one before cost less than at heights of their
// own, but not nothing: the same line of values rounded to a hundredth ends
// them a few hundred at a time at a hundred heights, and costs about half
// as much; a line of as many steps from top to bottom, all ending at two
// heights, about a fifth.
constexpr Sweep kStrokeSweep{.passing = 1, .sliced = 5, .stray_pairs = 60, .ends_a_slice = 32, .repeats_a_slice = 128};

// A filled shape's outline: an edge passing straight through a row costs
// the filler about a tenth of what it costs the stroker (it adds the edge's
// cover to the row once), and an edge in a sliced row about thirty times
// that (it steps the row in many slices, adding the edge's cover in each).
// Edges crossing sideways cost it nothing more (measured: a filled steep
// zigzag of 10,000 steps, crossing nothing, and a filled ribbon of random
// ends in every row). Before filling, the renderer asks the shape's extents,
// which sweeps its outline once more, as trapezoids: at each height where
// an edge starts or stops it walks every edge crossing that height, so an
// area of random values grows with the square of its points (measured:
// 20,000 values across an 800 px frame, 1 s; 80,000, 14 s); and at each
// such height every edge starting there is tried against every edge
// stopping there, so an outline folded back and forth on itself, ending
// thousands of edges at each of a few hundred heights, costs as much again
// (a polar density ribbon of 720,000 points within a few pixels: 15 s).
constexpr Sweep kFillSweep{.passing = 0.11, .sliced = 3, .height_walk = 0.07, .meeting_ends = 0.05};

// Under a clip that is not a box (a polar panel's circle) the renderer cuts
// the filled outline against the clip before filling it, sweeping it as
// trapezoids once more (measured: an area of 20,000 random values, its fill
// three times as dear under a circle; of a polar area of 80,000, six times).
constexpr Sweep clipped(Sweep sweep) {
  sweep.height_walk *= 2;
  sweep.meeting_ends *= 2;
  return sweep;
}

// Where the segments of strokes under a shaped clip meet one another (see
// `Paint::meetings`), one stroke at a time. The cells of a frame are held
// once for all its strokes: each remembers the stroke that last touched it,
// and is begun again when another does.
class Passes {
 public:
  // A frame `width` by `height` document pixels drawn at `scale`; a side
  // that is no finite size is taken as none. The cells are never finer than
  // a 256th of the frame's diagonal, so a frame holds at most 258 x 258.
  Passes(double width, double height, double scale)
      : width_(finite_or_none(width)),
        height_(finite_or_none(height)),
        finest_(std::max(1.0 / scale, std::hypot(width_, height_) / 256)) {}

  // Begins a stroke `reach` document pixels wide.
  void begin(double reach) {
    cell_ = std::max(finest_, reach);
    columns_ = static_cast<std::size_t>(std::ceil(width_ / cell_)) + 1;
    const auto rows = static_cast<std::size_t>(std::ceil(height_ / cell_)) + 1;
    if (cells_.size() < columns_ * rows) cells_.resize(columns_ * rows);
    ++stroke_;
    segment_ = 0;
    touched_.clear();
  }

  // The stroke's next segment, its ends clamped to the frame; one of no
  // length is no segment. Sampled every half cell along its way.
  void add(double x0, double y0, double x1, double y1) {
    x0 = std::clamp(x0, 0.0, width_);
    x1 = std::clamp(x1, 0.0, width_);
    y0 = std::clamp(y0, 0.0, height_);
    y1 = std::clamp(y1, 0.0, height_);
    const double length = std::hypot(x1 - x0, y1 - y0);
    if (!(length > 0)) return;
    ++segment_;
    const double steps = std::ceil(2 * length / cell_);
    for (double i = 0; i <= steps; ++i) {
      const double x = x0 + (x1 - x0) * (i / steps);
      const double y = y0 + (y1 - y0) * (i / steps);
      visit(static_cast<std::size_t>(y / cell_) * columns_ + static_cast<std::size_t>(x / cell_));
    }
  }

  // The meetings of the stroke begun last.
  double finish() {
    double meetings = 0;
    for (const std::size_t at : touched_) {
      Cell& c = cells_[at];
      c.close_pass();
      meetings += (c.segments * c.segments - c.squares) / 2;
    }
    touched_.clear();
    return meetings;
  }

 private:
  struct Cell {
    std::uint64_t stroke = 0;  // the stroke that last touched the cell
    std::uint64_t last = 0;    // the segment that last touched it
    double run = 0;            // the segments of its pass so far
    double segments = 0;       // of its passes closed
    double squares = 0;        // the squares of its closed passes' segments
    void close_pass() {
      segments += run;
      squares += run * run;
      run = 0;
    }
  };

  static double finite_or_none(double side) { return side > 0 && std::isfinite(side) ? side : 0.0; }

  void visit(std::size_t at) {
    Cell& c = cells_[at];
    if (c.stroke != stroke_) {
      c = Cell{.stroke = stroke_};
      touched_.push_back(at);
    }
    if (c.last == segment_) return;
    if (c.last + 1 != segment_) c.close_pass();
    c.run += 1;
    c.last = segment_;
  }

  double width_, height_, finest_;
  double cell_ = 1;
  std::size_t columns_ = 1;
  std::vector<Cell> cells_{};
  std::vector<std::size_t> touched_{};
  std::uint64_t stroke_ = 0;
  std::uint64_t segment_ = 0;
};

// The straight segments of one stroked shape within a frame `width` by
// `height`: each segment's ends clamped to the frame's box.
struct Stroke {
  double width = 0;
  double height = 0;
  double reach = 0;   // the stroke's width, in document pixels
  double scale = 1;   // pixels a document pixel
  double length = 0;  // of the segments' middle lines, in document pixels
  double segments = 0;
  Sweep sweep = kStrokeSweep;
  // Where its segments meet, when it is drawn under a shaped clip.
  Passes* passes = nullptr;
  // Where each segment's outline starts and stops crossing rows, downwards,
  // in document pixels: at its top the segment joins the row's edges, at
  // its bottom it leaves them, each with its sideways reach (see
  // `sideways`). The outline reaches half the stroke's width past the
  // segment's ends, and its join or cap as far.
  struct Crossing {
    double at = 0;
    double edges = 0;     // +1 at the top, -1 at the bottom
    double sideways = 0;  // its `sideways` stray: added at the top, taken at the bottom
    bool operator<(const Crossing& other) const { return at < other.at; }
  };
  std::vector<Crossing> crossings{};

  void add(double x0, double y0, double x1, double y1) {
    const double dx = std::clamp(x1, 0.0, width) - std::clamp(x0, 0.0, width);
    const double dy = std::clamp(y1, 0.0, height) - std::clamp(y0, 0.0, height);
    // A NaN compares false, and adds nothing.
    if (!(std::abs(dx) < std::numeric_limits<double>::infinity() &&
          std::abs(dy) < std::numeric_limits<double>::infinity()))
      return;
    length += std::hypot(dx, dy);
    segments += 1;
    if (passes) passes->add(x0, y0, x1, y1);
    const double top = std::clamp(std::min(y0, y1) - reach / 2, 0.0, height);
    const double bottom = std::clamp(std::max(y0, y1) + reach / 2, 0.0, height);
    if (bottom > top) {
      const double across = sideways(std::abs(dx) * scale);
      crossings.push_back({.at = top, .edges = 1, .sideways = across});
      crossings.push_back({.at = bottom, .edges = -1, .sideways = -across});
    }
  }

  // How far a segment `pixels` wide moves through the other edges of its
  // rows, from 0 (upright) to 1 (across a wide frame): the rasteriser's
  // cost of a row grows with the edges in it times how far they stray
  // sideways, slowly past a few pixels (measured: a path of random points
  // costs five times a line of as many random values in x order).
  static double sideways(double pixels) { return std::min(1.0, std::log2(1 + pixels) / 7); }
};

// What walking a list of `edges` costs, in edges walked: each one while
// they fit the cache, and more past 16,384, as more and more of its steps
// miss it, up to twelve times as much once nearly every one does (measured:
// an area of 20,000 random values walks about 6,700 edges at each height,
// 7 ns an edge; of 80,000, about 27,000, 13.5 ns; of 320,000, about
// 107,000, 50 to 85 ns).
double walked(double edges) {
  constexpr double kCached = 16384;
  return edges <= kCached ? edges : edges * std::min(std::pow(edges / kCached, 0.9), 12.0);
}

// The rows the segments of `stroke` cross at its scale, plain and weighed
// (see `Paint`). One sort of the segments' ends, and a sweep down them.
struct StrokeRows {
  double plain = 0;
  double weighed = 0;
};
StrokeRows weighed_rows(Stroke& stroke) {
  std::sort(stroke.crossings.begin(), stroke.crossings.end());
  StrokeRows rows{.plain = stroke.segments, .weighed = stroke.segments};
  double active = 0;
  double stray = 0;
  double from = 0;
  double sliced = -1;  // the last row counted as sliced
  double slices = 0;   // the slices its ends have added since it was last counted
  double height = -1;  // the height, in 256ths of a pixel, of the last ends met
  double starts = 0;   // the edges starting at that height, and those stopping
  double stops = 0;
  // Only a sweep that weighs heights (a fill's) tells them apart.
  const bool by_height = stroke.sweep.height_walk > 0 || stroke.sweep.meeting_ends > 0;
  const auto close_height = [&] { rows.weighed += stroke.sweep.meeting_ends * starts * stops; };
  for (const Stroke::Crossing& c : stroke.crossings) {
    if (by_height) {
      const double grain = std::floor(c.at * stroke.scale * 256);
      if (grain != height) {
        close_height();
        rows.weighed += stroke.sweep.height_walk * walked(active);
        height = grain;
        starts = stops = 0;
      }
      (c.edges > 0 ? starts : stops) += 1;
    }
    const double crossed = (c.at - from) * stroke.scale * active;
    rows.plain += crossed;
    rows.weighed += crossed * stroke.sweep.passing * (1 + stray / stroke.sweep.stray_pairs);
    active += c.edges;
    // Ends meet in any order: a sum that should be nought is not left a
    // rounding below it.
    stray = std::max(0.0, stray + c.sideways);
    const double last_at = from;
    from = c.at;
    const double row = std::floor(c.at * stroke.scale);
    slices += 1 / (c.at != last_at ? stroke.sweep.ends_a_slice : stroke.sweep.repeats_a_slice);
    if (row != sliced || slices >= 1) {
      rows.weighed += (stroke.sweep.sliced - stroke.sweep.passing) * std::max(active, 1.0);
      sliced = row;
      slices = 0;
    }
  }
  close_height();
  return rows;
}

void add_rows(StrokeRows& to, const StrokeRows& rows) {
  to.plain += rows.plain;
  to.weighed += rows.weighed;
}

// The outline of a filled polygon or path with fewer edges than this is
// not swept: its rows cost the rasteriser little beside its area, which is
// charged (a point's marker, a wedge).
constexpr double kFewFillEdges = 16;

// The segments of a list of points, "x,y x,y ...", closed back to the first
// when `closed`.
void points_stroke(std::string_view points, bool closed, Stroke& stroke) {
  std::optional<std::pair<double, double>> first, last;
  while (true) {
    const auto x = next_number(points);
    const auto y = x ? next_number(points) : std::nullopt;
    if (!y) break;
    if (last) stroke.add(last->first, last->second, *x, *y);
    if (!first) first = std::pair{*x, *y};
    last = std::pair{*x, *y};
  }
  if (closed && first && last) stroke.add(last->first, last->second, first->first, first->second);
}

// The segments of a path: each piece from its move on.
void path_stroke(std::string_view d, Stroke& stroke) {
  std::optional<std::pair<double, double>> last;
  walk_path(d, [&](Step step, double x, double y) {
    if (step == Step::Bulge) return;
    if (step == Step::Line && last) stroke.add(last->first, last->second, x, y);
    last = std::pair{x, y};
  });
}

// The chords the rasteriser flattens a curve of `radius` pixels to, each
// within a tenth of a pixel of it: a multiple of four, so that the top,
// right, bottom and left are among their ends, and at most kMostChords
// (past that the model's own walk would cost more than the element's bytes
// are charged; a circle as large as the frame, drawn at `--scale 2`, makes
// about 170).
double chords(double radius) {
  constexpr double kTolerance = 0.1;
  constexpr double kMostChords = 256;
  if (!(radius > kTolerance)) return 4;
  const double angle = 2 * std::acos(1 - kTolerance / std::min(radius, 1e9));
  return std::clamp(4 * std::ceil(std::numbers::pi / 2 / angle), 4.0, kMostChords);
}

// Adds the segments of the stroked shape of start tag `tag` (named `name`)
// to `stroke`. A circle's or ellipse's outline is taken as the chords the
// rasteriser flattens it to, whose ends slice the rows they fall in: a
// large bordered circle (a polar rule) costs it several times a line
// crossing as many rows (measured: 6,000 circles of radius 287 px, 0.4 ms
// each). A rectangle's outline is not counted: the rasteriser strokes a
// rectangle along its rows and columns, without walking edges. Each shape
// is measured in a stroke of its own.
void stroke_of(std::string_view name, std::string_view tag, Stroke& stroke) {
  if (name == "circle" || name == "ellipse") {
    const double cx = number_of(tag, "cx");
    const double cy = number_of(tag, "cy");
    const double rx = std::abs(name == "circle" ? number_of(tag, "r") : number_of(tag, "rx"));
    const double ry = std::abs(name == "circle" ? rx : number_of(tag, "ry"));
    const double n = chords(std::max(rx, ry) * stroke.scale);
    // From the top, clockwise on the page: each chord's end turned from the
    // last by one step, without a sine and cosine for each.
    const double step = 2 * std::numbers::pi / n;
    const double step_sin = std::sin(step), step_cos = std::cos(step);
    double sin = 0, cos = 1;
    double x = cx, y = cy - ry;
    for (double k = 1; k <= n; ++k) {
      const double turned_sin = sin * step_cos + cos * step_sin;
      cos = cos * step_cos - sin * step_sin;
      sin = turned_sin;
      const double next_x = cx + rx * sin, next_y = cy - ry * cos;
      stroke.add(x, y, next_x, next_y);
      x = next_x;
      y = next_y;
    }
  } else if (name == "line") {
    const double x1 = number_of(tag, "x1"), y1 = number_of(tag, "y1");
    const double x2 = number_of(tag, "x2"), y2 = number_of(tag, "y2");
    stroke.add(x1, y1, x2, y2);
    // A level or upright line (a grid line, a tick) is stroked along rows
    // and columns, as a rectangle is: its length is painted, no edge walked.
    if (x1 == x2 || y1 == y2) stroke.crossings.clear();
  } else if (name == "polyline" || name == "polygon") {
    points_stroke(attribute(tag, "points").value_or(""), name == "polygon", stroke);
  } else if (name == "path") {
    path_stroke(attribute(tag, "d").value_or(""), stroke);
  }
}

// The rows the edges of the filled polygon or path of start tag `tag`
// (named `name`) cross, swept as a stroke of no width: the rasteriser fills
// a shape by walking its outline's edges down the rows, as it does a
// stroke's outline, though at its own cost (`kFillSweep`, its sweeps as
// trapezoids twice under a clip that is not a box: `shaped_clip`). Other
// shapes, and outlines of few edges, none.
StrokeRows fill_rows(std::string_view name, std::string_view tag, double width, double height, float scale,
                     bool shaped_clip) {
  if (name != "polygon" && name != "path") return {};
  Stroke outline{.width = width, .height = height, .reach = 0, .scale = static_cast<double>(scale),
                 .sweep = shaped_clip ? clipped(kFillSweep) : kFillSweep};
  stroke_of(name, tag, outline);
  if (outline.segments < kFewFillEdges) return {};
  return weighed_rows(outline);
}

// What a filled shape paints, in document pixels: its area, and its rows
// weighed as `Paint::rows` weighs them.
struct Fill {
  double area = 0;
  double rows = 0;
};

// What the shape of start tag `tag` (named `name`) fills within a frame
// `width` by `height`. A rectangle with rounded corners is drawn as a
// curved outline, not as a box.
Fill shape_fill(std::string_view name, std::string_view tag, double width, double height) {
  const auto edged = [&](const Bounds& b, double area) {
    return Fill{.area = area, .rows = b.rows_within(width, height) * kEdgeRowWeight};
  };
  if (name == "rect") {
    const double x = number_of(tag, "x");
    const double y = number_of(tag, "y");
    Bounds b;
    b.add(x, y);
    b.add(x + number_of(tag, "width"), y + number_of(tag, "height"));
    const double area = b.area_within(width, height);
    if (number_of(tag, "rx") > 0 || number_of(tag, "ry") > 0) return edged(b, area);
    return Fill{.area = area, .rows = b.rows_within(width, height)};
  }
  if (name == "circle" || name == "ellipse") {
    const double cx = number_of(tag, "cx");
    const double cy = number_of(tag, "cy");
    const double rx = name == "circle" ? number_of(tag, "r") : number_of(tag, "rx");
    const double ry = name == "circle" ? rx : number_of(tag, "ry");
    Bounds b;
    b.add(cx - rx, cy - ry);
    b.add(cx + rx, cy + ry);
    return edged(b, std::min(b.area_within(width, height), std::numbers::pi * std::abs(rx * ry)));
  }
  if (name == "polygon") {
    const Bounds b = points_bounds(attribute(tag, "points").value_or(""));
    return edged(b, b.area_within(width, height));
  }
  if (name == "path") {
    const Bounds b = path_bounds(attribute(tag, "d").value_or(""));
    return edged(b, b.area_within(width, height));
  }
  return Fill{};
}

// The rows, within a frame `width` by `height`, of the stroke `reach` wide
// of the shape of start tag `tag` (named `name`) when it is painted as
// boxes: a rectangle's border, or a level or upright line. Nothing for any
// other stroke, whose outline is walked edge by edge (see `Paint`).
double box_stroke_rows(std::string_view name, std::string_view tag, double reach, double width, double height) {
  Bounds b;
  if (name == "rect") {
    const double x = number_of(tag, "x");
    const double y = number_of(tag, "y");
    b.add(x, y);
    b.add(x + number_of(tag, "width"), y + number_of(tag, "height"));
  } else if (name == "line") {
    const double x1 = number_of(tag, "x1"), y1 = number_of(tag, "y1");
    const double x2 = number_of(tag, "x2"), y2 = number_of(tag, "y2");
    if (x1 != x2 && y1 != y2) return 0.0;
    b.add(x1, y1);
    b.add(x2, y2);
  } else {
    return 0.0;
  }
  b.add(b.left - reach / 2, b.top - reach / 2);
  b.add(b.right + reach / 2, b.bottom + reach / 2);
  return b.rows_within(width, height);
}

// The font size `tag` names, or `inherited` when it names none.
double font_size(std::string_view tag, double inherited) {
  const auto size = attribute(tag, "font-size");
  if (!size) return inherited;
  std::string_view value = *size;
  return std::abs(next_number(value).value_or(inherited));
}

// Where the content of the text element that starts at `from` in `document`
// ends: at its end tag, or the document's end.
std::size_t text_end(std::string_view document, std::size_t from) {
  return std::min(document.find("</text>", from), document.size());
}

// The glyph rows of a text `length` bytes long, drawn at `font_size`
// document pixels in a frame `height` document pixels high (see `Paint`).
double glyph_rows(double length, double font_size, double height, float scale) {
  const double s = static_cast<double>(scale);
  // A size past the frame's height is drawn no taller than the frame, and a
  // NaN compares false and adds nothing.
  const double rows = std::min(font_size * s, height * s);
  if (!(rows > 0)) return 0.0;
  return length * rows;
}

// The ids of the document's clip paths whose shape is not a box: the
// rasteriser cuts whatever is drawn under such a clip against its outline
// (a box it simply crops to).
std::vector<std::string_view> shaped_clips(std::string_view document) {
  std::vector<std::string_view> shaped;
  constexpr std::string_view kOpen = "<clipPath";
  for (std::size_t at = document.find(kOpen); at != std::string_view::npos; at = document.find(kOpen, at + 1)) {
    const std::size_t tag_end = document.find('>', at);
    if (tag_end == std::string_view::npos) break;
    const auto id = attribute(document.substr(at, tag_end + 1 - at), "id");
    const std::size_t shape = document.find('<', tag_end);
    if (id && shape != std::string_view::npos && document.substr(shape + 1, 4) != "rect") shaped.push_back(*id);
  }
  return shaped;
}

// Whether the start tag `tag` clips what it holds to one of the `shaped`
// clip paths.
bool clips_shaped(std::string_view tag, const std::vector<std::string_view>& shaped) {
  const auto clip = attribute(tag, "clip-path");
  if (!clip || !clip->starts_with("url(#") || !clip->ends_with(')')) return false;
  const std::string_view id = clip->substr(5, clip->size() - 6);
  return std::find(shaped.begin(), shaped.end(), id) != shaped.end();
}

// Elements whose content is never painted where it stands.
bool defines(std::string_view name) {
  return name == "clipPath" || name == "defs" || name == "pattern" || name == "mask" || name == "symbol" ||
         name == "marker" || name == "linearGradient" || name == "radialGradient" || name == "text";
}

// How a shape is painted: a group's fill, stroke and font size hold for the
// shapes inside it that name none of their own.
struct Pen {
  bool fills = true;
  bool strokes = false;
  double stroke_width = 1;
  // Fills, and strokes, drawn with an opacity below 1.
  bool see_through = false;
  bool strokes_see_through = false;
  // Drawn under a clip that is not a box.
  bool shaped_clip = false;
  // The rasteriser's size when nothing names one.
  double font_size = 16;
};

// Whether the start tag `tag` names a number below 1 for `name`.
bool below_one(std::string_view tag, std::string_view name) {
  const auto given = attribute(tag, name);
  if (!given) return false;
  std::string_view value = *given;
  return next_number(value).value_or(0.0) < 1.0;
}

// How the element of start tag `tag` is painted, inside a group painted with
// `pen`, in a document whose clip paths that are not boxes are `shaped`;
// `faded` when the tag names an opacity below 1.
Pen pen_of(std::string_view tag, Pen pen, const std::vector<std::string_view>& shaped, bool faded) {
  if (faded) pen.see_through = pen.strokes_see_through = true;
  if (below_one(tag, "fill-opacity")) pen.see_through = true;
  if (below_one(tag, "stroke-opacity")) pen.strokes_see_through = true;
  if (const auto fill = attribute(tag, "fill")) pen.fills = *fill != "none";
  if (const auto stroke = attribute(tag, "stroke")) pen.strokes = *stroke != "none";
  if (const auto stroke_width = attribute(tag, "stroke-width")) {
    std::string_view value = *stroke_width;
    pen.stroke_width = std::abs(next_number(value).value_or(1.0));
  }
  pen.font_size = font_size(tag, pen.font_size);
  if (!shaped.empty() && clips_shaped(tag, shaped)) pen.shaped_clip = true;
  return pen;
}

}  // namespace

TextCost text_cost(std::string_view document) {
  TextCost cost;
  std::size_t at = 0;
  while ((at = document.find("<text", at)) != std::string_view::npos) {
    at += 5;
    // "<text" begins a text element only when its name ends there.
    if (at >= document.size() || (document[at] != '>' && document[at] != ' ')) continue;
    const std::size_t open_end = document.find('>', at);
    if (open_end == std::string_view::npos) break;
    if (document[open_end - 1] == '/') {
      at = open_end;
      continue;
    }
    const std::size_t close = text_end(document, open_end + 1);
    cost.add(static_cast<double>(close - open_end - 1));
    at = close;
  }
  return cost;
}

double text_squares(std::string_view document) { return text_cost(document).squares; }

double held_bytes(std::string_view document) {
  // Each start tag is an element; an end tag, a comment or a declaration
  // is not.
  double elements = 0;
  for (std::size_t at = document.find('<'); at != std::string_view::npos; at = document.find('<', at + 1))
    if (at + 1 < document.size() && document[at + 1] != '/' && document[at + 1] != '!' && document[at + 1] != '?')
      ++elements;
  return elements * kHeldBytesPerElement + static_cast<double>(document.size()) * kHeldBytesPerByte;
}

double text_scale_weight(float scale) { return (2.0 + static_cast<double>(scale)) / 3.0; }

Paint paint_of(std::string_view document, double width, double height, float scale) {
  Paint paint;
  double area = 0;
  StrokeRows stroke_rows;
  double painted_rows = 0;
  double see_through = 0;
  // How each open group's shapes are painted.
  std::vector<Pen> pens{Pen{}};
  const std::vector<std::string_view> shaped = shaped_clips(document);
  std::optional<Passes> passes;
  std::size_t at = 0;
  while ((at = document.find('<', at)) != std::string_view::npos) {
    const std::size_t tag_end = document.find('>', at);
    if (tag_end == std::string_view::npos) break;
    const std::string_view tag = document.substr(at, tag_end + 1 - at);
    at = tag_end + 1;
    if (tag.size() < 3 || tag[1] == '!' || tag[1] == '?') continue;
    if (tag[1] == '/') {
      if (tag.substr(2, 1) == "g" && pens.size() > 1) pens.pop_back();
      continue;
    }
    std::size_t name_end = 1;
    while (name_end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[name_end]))) ++name_end;
    const std::string_view name = tag.substr(1, name_end - 1);
    const bool closed = tag[tag.size() - 2] == '/';
    const bool hidden = attribute(tag, "display") == "none";
    if (name == "text" && !hidden && !closed) {
      const Pen pen = pen_of(tag, pens.back(), shaped, below_one(tag, "opacity"));
      const auto length = static_cast<double>(text_end(document, at) - at);
      const double rows = glyph_rows(length, pen.font_size, height, scale);
      paint.glyph_rows += rows;
      if (pen.strokes && pen.stroke_width > 0) {
        paint.glyph_rows += rows * kStrokedGlyphRows;
        paint.stroked_texts.add(length);
      }
    }
    if ((hidden || defines(name)) && !closed) {
      // Past the element's end, over any of the same name inside it.
      std::size_t depth = 1;
      std::size_t from = at;
      const std::string open = "<" + std::string(name);
      const std::string close = "</" + std::string(name) + ">";
      while (depth > 0) {
        const std::size_t next_close = document.find(close, from);
        if (next_close == std::string_view::npos) return paint;
        std::size_t next_open = document.find(open, from);
        while (next_open < next_close) {
          const char after = document[next_open + open.size()];
          const std::size_t open_end = document.find('>', next_open);
          if ((after == ' ' || after == '>') && open_end != std::string_view::npos && document[open_end - 1] != '/')
            ++depth;
          next_open = document.find(open, next_open + open.size());
        }
        --depth;
        from = next_close + close.size();
      }
      at = from;
      continue;
    }
    if (hidden) continue;
    const bool faded = below_one(tag, "opacity");
    if (faded) ++paint.opacity_groups;
    const Pen pen = pen_of(tag, pens.back(), shaped, faded);
    if (name == "g") {
      if (!closed) pens.push_back(pen);
      continue;
    }
    if (pen.fills) {
      const Fill fill_of = shape_fill(name, tag, width, height);
      area += fill_of.area;
      if (pen.see_through) see_through += fill_of.area;
      painted_rows += fill_of.rows;
      add_rows(stroke_rows, fill_rows(name, tag, width, height, scale, pen.shaped_clip));
    }
    if (pen.strokes) {
      painted_rows += box_stroke_rows(name, tag, std::min(pen.stroke_width, std::hypot(width, height)), width, height);
      // A width past the frame's diagonal paints no more than the frame.
      Stroke stroke{.width = width, .height = height,
                    .reach = std::min(pen.stroke_width, std::hypot(width, height)),
                    .scale = static_cast<double>(scale)};
      if (pen.shaped_clip) {
        if (!passes) passes.emplace(width, height, stroke.scale);
        passes->begin(stroke.reach);
        stroke.passes = &*passes;
      }
      stroke_of(name, tag, stroke);
      if (stroke.passes) paint.meetings += passes->finish();
      if (stroke.reach > 0) {
        area += stroke.length * stroke.reach;
        if (pen.strokes_see_through) see_through += stroke.length * stroke.reach;
      }
      add_rows(stroke_rows, weighed_rows(stroke));
    }
  }
  const double s = static_cast<double>(scale);
  paint.pixels = area * s * s;
  paint.stroke_rows = stroke_rows.plain;
  paint.stroke_work = stroke_rows.weighed;
  paint.rows = painted_rows * s;
  paint.blended = std::min(see_through, width * height) * s * s;
  return paint;
}

std::variant<Size, Failure> write(Source frames, const std::string& path, std::span<const std::uint16_t> delays,
                                  float scale, Charge charge) {
  if (delays.size() != frames.count) {
    return Failure{fmt::format("{} frames were drawn but {} holds were given", frames.count, delays.size())};
  }
  const Fonts fonts;
  Canvas canvas;
  Quantiser quantiser;
  // Declared before the file, so that the file is closed before a new file
  // left incomplete is removed.
  Target target(path);
  // The new file, named to the last resort while it is unfinished (declared
  // before the file, so that it is cleared only once the file is closed).
  struct Unfinished {
    void (*remove_on_stop)(const char*) = nullptr;
    ~Unfinished() {
      if (remove_on_stop) remove_on_stop(nullptr);
    }
  } unfinished;
  std::optional<File> file;
  Size first;
  std::string document;
  // What the rasteriser held is let go of however the writer ends.
  struct Held {
    const Charge& charge;
    ~Held() {
      if (charge.hold) charge.hold(charge.meter, 0);
    }
  } held{charge};
  const double text_weight = text_scale_weight(scale);
  for (std::size_t i = 0; i < frames.count; ++i) {
    if (!frames.next(frames.source, i, document)) return Failure{fmt::format("frame {} was not written", i)};
    if (charge.hold && !charge.hold(charge.meter, held_bytes(document)))
      return Failure{fmt::format("frame {} was not read back: the memory allowed is spent", i)};
    auto parsed = parse(document);
    const TextCost texts = text_cost(document);
    FrameCost cost{.pixels = 0,
                   .bytes = document.size(),
                   .text_squares = texts.squares * text_weight,
                   .text_bytes = texts.bytes * text_weight};
    if (const auto* tree = std::get_if<Tree>(&parsed)) {
      const Paint paint = paint_of(document, tree->width, tree->height, scale);
      cost.painted_pixels = paint.pixels;
      cost.opacity_groups = paint.opacity_groups;
      cost.stroke_rows = paint.stroke_work + paint.glyph_rows * kGlyphRowEdges + paint.meetings * kMeetingRows;
      cost.painted_rows = paint.rows;
      cost.blended_pixels = paint.blended;
      cost.text_squares += paint.stroked_texts.squares * kStrokedTextSquares * text_weight;
      cost.text_bytes += paint.stroked_texts.bytes * kStrokedTextBytes * text_weight;
    }
    // The parsed tree is all that is drawn: the text goes before it is.
    document = std::string();
    if (auto* reason = std::get_if<std::string>(&parsed)) {
      return Failure{fmt::format("frame {} could not be read back: {}", i, *reason)};
    }
    const Tree& tree = std::get<Tree>(parsed);
    const Size size{to_pixels(tree.width, scale), to_pixels(tree.height, scale)};
    if (!canvas.make(size.width, size.height)) {
      return Failure{fmt::format("{}x{} is not a size that can be drawn", size.width, size.height)};
    }
    if (charge.frame != nullptr &&
        !charge.frame(charge.meter, FrameCost{.pixels = static_cast<std::uint64_t>(size.width) * size.height,
                                              .bytes = cost.bytes,
                                              .text_squares = cost.text_squares,
                                              .text_bytes = cost.text_bytes,
                                              .painted_pixels = cost.painted_pixels,
                                              .opacity_groups = cost.opacity_groups,
                                              .stroke_rows = cost.stroke_rows,
                                              .painted_rows = cost.painted_rows,
                                              .blended_pixels = cost.blended_pixels})) {
      return Failure{fmt::format("frame {} was not drawn: the work allowed is spent", i)};
    }
    if (auto reason = canvas.draw(tree, scale)) {
      return Failure{fmt::format("frame {} could not be read back: {}", i, *reason)};
    }
    if (!file) {
      auto created = target.open();
      if (created.index() == 1) {
        return Failure{fmt::format("cannot write {}: {}", path, system_reason(std::get<1>(created)))};
      }
      // Only a new file is ever removed: a pipe or device written in place
      // is left to the user whatever ends the process.
      if (charge.remove_on_stop && !target.fresh().empty()) {
        unfinished.remove_on_stop = charge.remove_on_stop;
        charge.remove_on_stop(target.fresh().c_str());
      }
      file.emplace(std::get<0>(created));
      if (auto reason = file->start(size)) return Failure{fmt::format("cannot start {}: {}", path, *reason)};
      if (auto reason = file->loop_forever()) return Failure{fmt::format("cannot set the loop: {}", *reason)};
      first = size;
    }
    canvas.to_rgba();
    std::optional<std::string> reason = quantiser.run(canvas);
    if (!reason) reason = file->add(quantiser, size, delays[i]);
    if (reason) return Failure{fmt::format("frame {} could not be written: {}", i, *reason)};
  }
  // Without a frame there is no file, and saying one was written would be false.
  if (!file) return Failure{"there are no frames to write"};
  // A file cut short by a full disk or a failed close must not be announced
  // as written.
  if (auto reason = file->finish()) return Failure{fmt::format("cannot write {}: {}", path, *reason)};
  if (const int error = target.commit()) return Failure{fmt::format("cannot write {}: {}", path, system_reason(error))};
  return first;
}

std::variant<Size, Failure> write(std::span<const std::string> frames, const std::string& path,
                                  std::span<const std::uint16_t> delays, float scale, Charge charge) {
  const auto next = [](void* source, std::size_t i, std::string& document) {
    document = (*static_cast<std::span<const std::string>*>(source))[i];
    return true;
  };
  return write(Source{.source = &frames, .count = frames.size(), .next = next}, path, delays, scale, charge);
}

}  // namespace kiv_cli::gif

// The module's entry point: `write` under a name the loader can look up.
// Both sides are built together by the same compiler, so C++ types may cross.
extern "C" __attribute__((visibility("default"))) std::variant<kiv_cli::gif::Size, kiv_cli::gif::Failure> kiv_gif_write(
    kiv_cli::gif::Source frames, const std::string& path, std::span<const std::uint16_t> delays, float scale,
    kiv_cli::gif::Charge charge) {
  return kiv_cli::gif::write(frames, path, delays, scale, charge);
}
