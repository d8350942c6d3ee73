#include "gif.h"
#include "gif_loader.h"
#include "values/limits.h"
#include "work/meter.h"

#include <fmt/format.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace gif_test {

namespace fs = std::filesystem;
using kiv_cli::gif::Failure;
using kiv_cli::gif::Size;

// A fresh directory for the files of one test, removed with everything in it.
class GifTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kiv-gif-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// A document of the given size: a coloured block in the top-left quarter on
// the white background, and a line of text.
std::string frame(double width, double height, const char* color = "#ff0000") {
  return fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}">)"
      R"(<rect x="0" y="0" width="{2}" height="{3}" fill="{4}"/>)"
      R"(<text x="{2}" y="{3}" font-family="sans-serif" font-size="40" fill="#202020">Frame 2024</text>)"
      "</svg>",
      width, height, width / 2, height / 2, color);
}

Size written(const std::variant<Size, Failure>& result) {
  if (const auto* failure = std::get_if<Failure>(&result)) {
    ADD_FAILURE() << failure->message;
    return {};
  }
  return std::get<Size>(result);
}

std::string failure(const std::variant<Size, Failure>& result) {
  if (const auto* f = std::get_if<Failure>(&result)) return f->message;
  ADD_FAILURE() << "written, though a failure was expected";
  return {};
}

struct CloseGif {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using Gif = std::unique_ptr<GifFileType, CloseGif>;

// The whole file read back, or none when the decoder refuses it.
Gif slurp(const std::string& path) {
  int error = 0;
  Gif gif(DGifOpenFileName(path.c_str(), &error));
  if (!gif) return nullptr;
  if (DGifSlurp(gif.get()) != GIF_OK) return nullptr;
  return gif;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder, sorted.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::uint16_t delay_of(GifFileType* gif, int image) {
  GraphicsControlBlock control{};
  EXPECT_EQ(DGifSavedExtensionToGCB(gif, image, &control), GIF_OK);
  return static_cast<std::uint16_t>(control.DelayTime);
}

GifColorType color_at(const SavedImage& image, int x, int y) {
  const GifPixelType index = image.RasterBits[y * image.ImageDesc.Width + x];
  EXPECT_LT(index, image.ImageDesc.ColorMap->ColorCount);
  return image.ImageDesc.ColorMap->Colors[index];
}

void expect_color(GifColorType c, int r, int g, int b) {
  EXPECT_NEAR(c.Red, r, 8);
  EXPECT_NEAR(c.Green, g, 8);
  EXPECT_NEAR(c.Blue, b, 8);
}

TEST_F(GifTest, TwoFramesLoopForeverWithOwnPalettesAndDelays) {
  struct Case {
    float scale;
    Size size;
  };
  for (const Case& c : {Case{1.0f, {800, 600}}, Case{1.5f, {1200, 900}}}) {
    SCOPED_TRACE(c.scale);
    const std::string out = path("two.gif");
    const std::vector<std::string> frames{frame(800, 600, "#ff0000"), frame(800, 600, "#0000ff")};
    const std::vector<std::uint16_t> delays{20, 80};
    EXPECT_EQ(written(kiv_cli::gif::write(frames, out, delays, c.scale)), c.size);

    const std::string bytes = file_bytes(out);
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    EXPECT_EQ(bytes.back(), ';');
    Gif gif = slurp(out);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->SWidth, static_cast<int>(c.size.width));
    EXPECT_EQ(gif->SHeight, static_cast<int>(c.size.height));
    EXPECT_EQ(gif->SColorMap, nullptr);
    ASSERT_EQ(gif->ImageCount, 2);
    EXPECT_EQ(delay_of(gif.get(), 0), 20);
    EXPECT_EQ(delay_of(gif.get(), 1), 80);

    // The looping extension comes before the first image: NETSCAPE2.0 with a
    // repeat count of 0, which means forever.
    const SavedImage& first = gif->SavedImages[0];
    bool loops = false;
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
      const ExtensionBlock& b = first.ExtensionBlocks[i];
      const ExtensionBlock& next = first.ExtensionBlocks[i + 1];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
        loops = next.ByteCount == 3 && next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0;
      }
    }
    EXPECT_TRUE(loops);

    for (int i = 0; i < 2; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      EXPECT_EQ(image.ImageDesc.Left, 0);
      EXPECT_EQ(image.ImageDesc.Top, 0);
      EXPECT_EQ(image.ImageDesc.Width, static_cast<int>(c.size.width));
      EXPECT_EQ(image.ImageDesc.Height, static_cast<int>(c.size.height));
      ASSERT_NE(image.ImageDesc.ColorMap, nullptr);
      // Opaque white where nothing is drawn; the block's colour in the top left.
      expect_color(color_at(image, static_cast<int>(c.size.width) - 2, static_cast<int>(c.size.height) - 2), 255,
                   255, 255);
    }
    expect_color(color_at(gif->SavedImages[0], 5, 5), 255, 0, 0);
    expect_color(color_at(gif->SavedImages[1], 5, 5), 0, 0, 255);
  }
}

TEST_F(GifTest, LaterFrameOfAnotherSizeKeepsItsOwnSizeAtTheTopLeft) {
  const std::string out = path("sizes.gif");
  const std::vector<std::string> frames{frame(200, 100), frame(100, 50)};
  const std::vector<std::uint16_t> delays{10, 10};
  EXPECT_EQ(written(kiv_cli::gif::write(frames, out, delays, 1.0f)), (Size{200, 100}));
  Gif gif = slurp(out);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->SWidth, 200);
  ASSERT_EQ(gif->ImageCount, 2);
  EXPECT_EQ(gif->SavedImages[1].ImageDesc.Width, 100);
  EXPECT_EQ(gif->SavedImages[1].ImageDesc.Height, 50);
  EXPECT_EQ(gif->SavedImages[1].ImageDesc.Left, 0);
  EXPECT_EQ(gif->SavedImages[1].ImageDesc.Top, 0);
}

// Frames large enough that the quantiser's buffers lie on large pages
// (36 MB of them for 2.24 million pixels), made and given back for each
// frame, are quantised whole, the last rows as the first.
TEST_F(GifTest, LargeFramesAreQuantisedWhole) {
  const std::string out = path("large.gif");
  const std::vector<std::string> frames{frame(1600, 1400), frame(1600, 1400, "#0000ff")};
  const std::vector<std::uint16_t> delays{10, 10};
  EXPECT_EQ(written(kiv_cli::gif::write(frames, out, delays, 1.0f)), (Size{1600, 1400}));
  Gif gif = slurp(out);
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->ImageCount, 2);
  // The frame's rectangle fills its top-left quarter; white lies beyond.
  expect_color(color_at(gif->SavedImages[0], 5, 5), 255, 0, 0);
  expect_color(color_at(gif->SavedImages[0], 799, 699), 255, 0, 0);
  expect_color(color_at(gif->SavedImages[1], 799, 699), 0, 0, 255);
  expect_color(color_at(gif->SavedImages[1], 1599, 1399), 255, 255, 255);
}

TEST_F(GifTest, PixelSizeRoundsHalfAwayFromZero) {
  struct Case {
    double width, height;
    float scale;
    Size size;
  };
  for (const Case& c : {Case{100.5, 50, 1.0f, {101, 50}}, Case{100.4, 49.5, 1.0f, {100, 50}},
                        Case{800, 600, 0.001f, {1, 1}}, Case{3, 2, 2.5f, {8, 5}}}) {
    SCOPED_TRACE(fmt::format("{}x{} at {}", c.width, c.height, c.scale));
    const std::string out = path("round.gif");
    const std::vector<std::string> frames{frame(c.width, c.height)};
    const std::vector<std::uint16_t> delays{5};
    EXPECT_EQ(written(kiv_cli::gif::write(frames, out, delays, c.scale)), c.size);
    Gif gif = slurp(out);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->SWidth, static_cast<int>(c.size.width));
    EXPECT_EQ(gif->SHeight, static_cast<int>(c.size.height));
  }
}

TEST_F(GifTest, SizeThatCannotBeDrawnIsRefusedBeforeAnyFile) {
  struct Case {
    double width, height;
    float scale;
    const char* message;
  };
  for (const Case& c : {Case{800, 600, 0.0001f, "0x0 is not a size that can be drawn"},
                        Case{800, 600, std::nanf(""), "0x0 is not a size that can be drawn"},
                        Case{70000, 10, 1.0f, "70000x10 is not a size that can be drawn"},
                        Case{10, 65536, 1.0f, "10x65536 is not a size that can be drawn"}}) {
    SCOPED_TRACE(c.message);
    const std::string out = path("size.gif");
    const std::vector<std::string> frames{frame(c.width, c.height), frame(c.width, c.height)};
    const std::vector<std::uint16_t> delays{5, 5};
    EXPECT_EQ(failure(kiv_cli::gif::write(frames, out, delays, c.scale)), c.message);
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(GifTest, UnreadableFirstFrameLeavesNoFile) {
  const std::string prefix = "frame 0 could not be read back: ";
  for (const char* text : {"", "<svg", "<html/>", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect/></svg>)"}) {
    SCOPED_TRACE(text);
    const std::string out = path("first.gif");
    const std::vector<std::string> frames{text, frame(100, 100)};
    const std::vector<std::uint16_t> delays{5, 5};
    const std::string message = failure(kiv_cli::gif::write(frames, out, delays, 1.0f));
    // The parser's reason follows, on the same line.
    EXPECT_TRUE(message.starts_with(prefix)) << message;
    EXPECT_GT(message.size(), prefix.size());
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(GifTest, UnreadableThirdFrameLeavesNoFile) {
  const std::string out = path("third.gif");
  const std::vector<std::string> frames{frame(100, 100), frame(100, 100), "not svg at all", frame(100, 100)};
  const std::vector<std::uint16_t> delays{5, 5, 5, 5};
  const std::string message = failure(kiv_cli::gif::write(frames, out, delays, 1.0f));
  EXPECT_TRUE(message.starts_with("frame 2 could not be read back: ")) << message;
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(GifTest, ViewBoxAloneGivesTheSize) {
  const std::string out = path("viewbox.gif");
  const std::vector<std::string> frames{R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 80"/>)"};
  const std::vector<std::uint16_t> delays{5};
  EXPECT_EQ(written(kiv_cli::gif::write(frames, out, delays, 1.0f)), (Size{120, 80}));
}

TEST_F(GifTest, MissingDirectoryIsRefusedWithTheSystemReasonAndNoFile) {
  const std::string out = path("missing/out.gif");
  const std::vector<std::string> frames{frame(100, 100), frame(100, 100)};
  const std::vector<std::uint16_t> delays{5, 5};
  EXPECT_EQ(failure(kiv_cli::gif::write(frames, out, delays, 1.0f)),
            fmt::format("cannot write {}: No such file or directory", out));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(GifTest, ExistingFileIsEmptiedAndReplaced) {
  const std::string out = path("old.gif");
  std::ofstream(out, std::ios::binary) << std::string(1 << 20, 'x');
  const std::vector<std::string> frames{frame(100, 100)};
  const std::vector<std::uint16_t> delays{5};
  written(kiv_cli::gif::write(frames, out, delays, 1.0f));
  EXPECT_LT(fs::file_size(out), 1u << 20);
  Gif gif = slurp(out);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->ImageCount, 1);
}

// The request's meter is charged before each frame is rasterised: one frame,
// its document's bytes and its pixels at the scale, whatever size it has.
TEST_F(GifTest, MeterCountsEveryFrameItsBytesAndItsPixels) {
  using kiv::work::Kind;
  const std::string out = path("metered.gif");
  const std::vector<std::string> frames{frame(40, 30), frame(40, 30, "#0000ff"), frame(20, 10)};
  const std::vector<std::uint16_t> delays{5, 5, 5};
  kiv::work::Meter meter;
  EXPECT_EQ(written(kiv_cli::gif_loader::write(frames, out, delays, 2.0f, &meter)), (Size{80, 60}));
  const double pixels = 80 * 60 + 80 * 60 + 40 * 20;
  const double bytes = static_cast<double>(frames[0].size() + frames[1].size() + frames[2].size());
  // Each frame's one text, "Frame 2024": 10 bytes, drawn at twice the size.
  const double text_squares = 3 * 10 * 10 * kiv_cli::gif::text_scale_weight(2.0f);
  const double text_bytes = 3 * (10 + kiv_cli::gif::kTextElementBytes) * kiv_cli::gif::text_scale_weight(2.0f);
  // Each frame's one rectangle, a quarter of the frame, at twice the size.
  const double painted = (20 * 15 + 20 * 15 + 10 * 5) * 4;
  // And its text's glyphs, in font size 40 at twice the size: all ten,
  // though most run past the frame's edge, as many rows as the frame is
  // high, 80 at most (60, 60 and 20).
  const double glyph_rows = (10 * 60 + 10 * 60 + 10 * 20) * kiv_cli::gif::kGlyphRowEdges;
  // Its rows, a box's, at twice the size.
  const double rows = (15 + 15 + 5) * 2;
  EXPECT_EQ(meter.count(Kind::GifFrames), 3.0);
  EXPECT_EQ(meter.count(Kind::GifPixels), pixels);
  EXPECT_EQ(meter.count(Kind::GifBytes), bytes);
  EXPECT_DOUBLE_EQ(meter.count(Kind::GifTextSquares), text_squares);
  EXPECT_DOUBLE_EQ(meter.count(Kind::GifTextBytes), text_bytes);
  EXPECT_EQ(meter.count(Kind::GifPaintedPixels), painted);
  EXPECT_EQ(meter.count(Kind::GifComposedPixels), 0.0);
  EXPECT_DOUBLE_EQ(meter.count(Kind::GifStrokeRows), glyph_rows);
  EXPECT_EQ(meter.count(Kind::GifPaintedRows), rows);
  EXPECT_DOUBLE_EQ(meter.spent, 3 * kiv::work::units_per(Kind::GifFrames) +
                                    pixels * kiv::work::units_per(Kind::GifPixels) +
                                    bytes * kiv::work::units_per(Kind::GifBytes) +
                                    text_squares * kiv::work::units_per(Kind::GifTextSquares) +
                                    text_bytes * kiv::work::units_per(Kind::GifTextBytes) +
                                    painted * kiv::work::units_per(Kind::GifPaintedPixels) +
                                    glyph_rows * kiv::work::units_per(Kind::GifStrokeRows) +
                                    rows * kiv::work::units_per(Kind::GifPaintedRows));
  Gif gif = slurp(out);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->ImageCount, 3);
}

// A meter whose allowance runs out stops the writer before the frame that
// passes it is rasterised, and no file is left: not when the first frame
// passes it, and not when a later one does, after the file was started.
TEST_F(GifTest, MeterPastItsAllowanceStopsTheWriterAndLeavesNoFile) {
  using kiv::work::Kind;
  const std::vector<std::string> frames(4, frame(100, 100));
  const std::vector<std::uint16_t> delays(4, 5);
  const double per_frame = kiv::work::units_per(Kind::GifFrames) +
                           static_cast<double>(frames[0].size()) * kiv::work::units_per(Kind::GifBytes) +
                           100 * 100 * kiv::work::units_per(Kind::GifPixels) +
                           100 * kiv::work::units_per(Kind::GifTextSquares) +
                           (10 + kiv_cli::gif::kTextElementBytes) * kiv::work::units_per(Kind::GifTextBytes) +
                           50 * 50 * kiv::work::units_per(Kind::GifPaintedPixels) +
                           10 * 40 * kiv_cli::gif::kGlyphRowEdges * kiv::work::units_per(Kind::GifStrokeRows) +
                           50 * kiv::work::units_per(Kind::GifPaintedRows);
  for (const int stopped_at : {0, 2}) {
    SCOPED_TRACE(stopped_at);
    const std::string out = path("stopped.gif");
    kiv::work::Meter meter;
    meter.allowance = per_frame * (stopped_at + 0.5);
    EXPECT_THROW(kiv_cli::gif_loader::write(frames, out, delays, 1.0f, &meter), kiv::work::Exhausted);
    EXPECT_EQ(meter.count(Kind::GifFrames), stopped_at + 1);
    EXPECT_FALSE(fs::exists(out));
  }
  // With room for every frame the same frames are written.
  kiv::work::Meter enough;
  enough.allowance = per_frame * 4;
  EXPECT_EQ(written(kiv_cli::gif_loader::write(frames, path("whole.gif"), delays, 1.0f, &enough)), (Size{100, 100}));
}

// The frames are asked for one at a time, each once the one before it has
// been rasterised (and charged), so only one frame's document is held at
// once; a frame that cannot be written stops the writer with what it threw,
// and the file at the path is kept.
TEST_F(GifTest, FramesAreWrittenOneAtATimeAsTheyAreRasterised) {
  using kiv::work::Kind;
  const std::string out = path("streamed.gif");
  std::ofstream(out, std::ios::binary) << "kept";
  const std::vector<std::uint16_t> delays(4, 5);
  kiv::work::Meter meter;
  std::vector<double> rasterised_before;
  const auto frames = [&](std::size_t i) {
    rasterised_before.push_back(meter.count(Kind::GifFrames));
    if (i == 2) throw kiv::work::Exhausted(Kind::DocumentBytes, 0);
    return frame(100, 100);
  };
  EXPECT_THROW(kiv_cli::gif_loader::write(4, frames, out, delays, 1.0f, &meter), kiv::work::Exhausted);
  EXPECT_EQ(rasterised_before, (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(file_bytes(out), "kept");
  EXPECT_EQ(entries(dir_), (std::vector<std::string>{"streamed.gif"}));

  rasterised_before.clear();
  const auto whole = [&](std::size_t) {
    rasterised_before.push_back(meter.count(Kind::GifFrames));
    return frame(100, 100);
  };
  kiv::work::Meter fresh;
  meter = fresh;
  EXPECT_EQ(written(kiv_cli::gif_loader::write(4, whole, out, delays, 1.0f, &meter)), (Size{100, 100}));
  EXPECT_EQ(rasterised_before, (std::vector<double>{0, 1, 2, 3}));
  Gif gif = slurp(out);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->ImageCount, 4);
}

// What the writer tells the last resort, in order ("" for nullptr).
std::vector<std::string> told;
void tell(const char* file) { told.push_back(file ? file : ""); }
bool stop_second(void*, const kiv_cli::gif::FrameCost&) { return told.empty(); }

// The new file the GIF is written into is named to the last resort while it
// exists, and forgotten once it is in place or removed: a process ended
// meanwhile leaves no file and nothing at the path changed.
TEST_F(GifTest, TheNewFileIsNamedToTheLastResortWhileItExists) {
  const std::vector<std::string> frames(2, frame(100, 100));
  const std::vector<std::uint16_t> delays(2, 5);
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped);
    told.clear();
    const std::string out = path(stopped ? "stopped.gif" : "whole.gif");
    kiv_cli::gif::Charge charge{.remove_on_stop = tell};
    // Stopped before the second frame, once the new file exists.
    if (stopped) charge.frame = stop_second;
    const auto result = kiv_cli::gif::write(frames, out, delays, 1.0f, charge);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0], out);
    EXPECT_EQ(fs::path(told[0]).parent_path(), fs::path(out).parent_path());
    EXPECT_FALSE(fs::exists(told[0]));
    EXPECT_EQ(told[1], "");
    EXPECT_EQ(fs::exists(out), !stopped);
    EXPECT_EQ(std::holds_alternative<Size>(result), !stopped);
  }
}

// The rasteriser lays a text out in time that grows with the square of its
// length, so each text element is charged the square of the bytes between
// its tags; other elements, and names that only begin with "text", are not.
TEST(GifText, EachTextIsChargedTheSquareOfItsLength) {
  struct Case {
    const char* document;
    double squares;
  };
  const Case cases[] = {
      {R"(<svg><rect/></svg>)", 0},
      {R"(<svg><text x="1">abc</text></svg>)", 9},
      {R"(<svg><text>abc</text><text y="2">hello world</text></svg>)", 9 + 121},
      {R"(<svg><textPath>abcdef</textPath><text/><text x="0"/></svg>)", 0},
      {R"(<svg><text>&amp;b</text></svg>)", 36},
      {R"(<svg><text>unclosed)", 64},
  };
  for (const Case& c : cases) EXPECT_EQ(kiv_cli::gif::text_squares(c.document), c.squares) << c.document;
  // A title of 36,000 bytes is past a request's floor in one frame.
  const std::string long_title = "<svg><text>" + std::string(36000, 'w') + "</text></svg>";
  EXPECT_EQ(kiv_cli::gif::text_squares(long_title), 36000.0 * 36000.0);
  EXPECT_GT(kiv_cli::gif::text_squares(long_title) * kiv::work::units_per(kiv::work::Kind::GifTextSquares),
            kiv::limits::kFloorUnits);
  // Each text is also drawn glyph by glyph: its bytes, and a few more for
  // the element, are charged whatever its length.
  EXPECT_EQ(kiv_cli::gif::text_cost(R"(<svg><text>abc</text><text y="2">hello world</text><text/></svg>)").bytes,
            3 + 11 + 2 * kiv_cli::gif::kTextElementBytes);
}

// What the rasteriser holds of a frame read back grows with its elements
// (each start tag, not an end tag, a comment or a declaration) and its bytes.
TEST(GifHeld, EachElementAndByteIsHeld) {
  struct Case {
    const char* document;
    double elements;
  };
  const Case cases[] = {
      {"", 0},
      {"<svg/>", 1},
      {"<?xml version=\"1.0\"?><!-- a comment --><svg><rect/><g><circle r=\"1\"/></g></svg>", 4},
      {"<svg><text>a &lt; b</text></svg>", 2},
      {"<svg>unclosed <", 1},
  };
  using kiv_cli::gif::kHeldBytesPerByte;
  using kiv_cli::gif::kHeldBytesPerElement;
  for (const Case& c : cases) {
    const double bytes = static_cast<double>(std::string_view(c.document).size());
    EXPECT_EQ(kiv_cli::gif::held_bytes(c.document), c.elements * kHeldBytesPerElement + bytes * kHeldBytesPerByte)
        << c.document;
  }
}

// The rasteriser fills each shown shape pixel by pixel, however many lie
// over each other: each filled rectangle, circle, ellipse, polygon and path
// counts the area of its bounds within the frame (a circle no more than its
// own area); lines, unfilled shapes, texts, definitions and hidden groups
// count nothing. Each shown element drawn with an opacity of its own is
// composed through a surface of the whole frame, and counted. The area of
// each filled shape drawn see-through (an opacity or fill opacity below 1,
// its own or its group's), and of each stroke so drawn (an opacity or
// stroke opacity below 1), is counted as blended, at most the frame's
// pixels.
TEST(GifPaint, EachShownShapeCountsItsAreaWithinTheFrame) {
  struct Case {
    const char* what;
    const char* body;  // inside a 100 x 50 document
    double pixels;     // at scale 1
    std::uint64_t opacity_groups = 0;
    double blended = 0;  // at scale 1
  };
  const double pi = 3.141592653589793;
  const Case cases[] = {
      {"nothing", "", 0},
      {"a bar", R"(<rect x="10" y="5" width="20" height="30" fill="#4e79a7" fill-opacity="0.820"/>)", 600, 0, 600},
      {"an opaque bar blends nothing", R"(<rect x="10" y="5" width="20" height="30" fill-opacity="1"/>)", 600},
      {"see-through bars blend no more than the frame's pixels",
       R"(<rect width="100" height="50" fill-opacity=".5"/><rect width="100" height="50" fill-opacity=".5"/>)",
       2 * 5000, 0, 5000},
      {"a see-through group's shapes blend, its unfilled ones and those after it do not",
       R"(<g fill-opacity="0.3"><rect width="2" height="2"/><rect width="9" height="9" fill="none"/></g>)"
       R"(<rect width="3" height="3"/>)", 4 + 9, 0, 4},
      {"a see-through stroke blends what it paints",
       R"(<line x2="0" y2="40" stroke="red" stroke-width="2" stroke-opacity=".9"/>)", 80, 0, 80},
      {"an opaque stroke, or one whose fill alone is see-through, blends nothing",
       R"(<line x2="0" y2="40" stroke="red" stroke-width="2" stroke-opacity="1"/>)"
       R"(<line x2="0" y2="40" stroke="red" stroke-width="2" fill-opacity=".5"/>)", 160},
      {"a see-through group's strokes blend",
       R"(<g opacity=".5" stroke="red"><line x2="0" y2="40"/></g><line x2="0" y2="40" stroke="red"/>)", 80, 1, 40},
      {"a bar past the frame's edge", R"(<rect x="90" y="-10" width="20" height="30"/>)", 10 * 20},
      {"a bar of no height", R"(<rect x="10" y="5" width="20" height="0"/>)", 0},
      {"a huge point", R"(<circle cx="81.24" cy="33.05" r="100000.00" fill="#4e79a7"/>)", 100 * 50},
      {"a small point", R"(<circle cx="50" cy="25" r="2" fill="red"/>)", pi * 4},
      {"an ellipse", R"(<ellipse cx="50" cy="25" rx="2" ry="3"/>)", pi * 6},
      {"an area", R"(<polygon points="0,50 10,20 30,40 30,50" fill="red"/>)", 30 * 30},
      {"a path of absolute and relative steps",
       R"(<path d="M 10,10 L 20,10 l 0,10 h -15 v 5 Z" fill="red"/>)", 15 * 15},
      {"a wedge's arc widens its bounds by its radius", R"(<path d="M 50 25 L 60 25 A 10 10 0 0 1 50 35 Z"/>)",
       30 * 30},
      {"a curve's control points", R"(<path d="M 0 0 C 0 40 10 40 10 0 Z"/>)", 10 * 40},
      {"an unfilled shape", R"(<rect width="100" height="50" fill="none" stroke="red"/>)", 0},
      {"a group's fill holds inside it", R"(<g fill="none"><path d="M 0 0 L 10 10 L 0 10"/></g>)", 0},
      {"a shape's own fill wins over its group's",
       R"(<g fill="none"><rect width="10" height="10" fill="red"/></g><rect width="1" height="1"/>)", 101},
      {"lines and texts", R"(<line x1="0" y1="0" x2="100" y2="50"/><polyline points="0,0 100,50"/>)"
                          R"(<text x="0" y="10">a <tspan>b</tspan></text>)", 0},
      {"a hidden frame", R"(<g display="none"><g><rect width="10" height="10"/></g><rect width="5" height="5"/></g>)"
                         R"(<rect width="1" height="1"/>)", 1},
      {"a clip path and a texture",
       R"(<clipPath id="c"><rect width="100" height="50"/></clipPath>)"
       R"(<pattern id="p" width="4" height="4"><rect width="4" height="4"/></pattern>)", 0},
      {"a dimmed brush pass", R"s(<g opacity="0.150"><g clip-path="url(#c)"><rect width="2" height="2"/></g></g>)s", 4,
       1, 4},
      {"every dimmed pass, but not opaque or hidden ones",
       R"(<g opacity="0.150"></g><g opacity="1"></g><g display="none"><g opacity="0.5"></g></g>)"
       R"(<circle cx="1" cy="1" r="0" opacity=".5"/><rect width="1" height="1" fill-opacity="0.2"/>)",
       1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string document = std::string(R"(<svg width="100" height="50" viewBox="0 0 100 50">)") + c.body + "</svg>";
    const kiv_cli::gif::Paint paint = kiv_cli::gif::paint_of(document, 100, 50, 1.0f);
    EXPECT_NEAR(paint.pixels, c.pixels, 1e-9);
    EXPECT_EQ(paint.opacity_groups, c.opacity_groups);
    EXPECT_NEAR(paint.blended, c.blended, 1e-9);
    // At three times the size, nine times the pixels.
    const kiv_cli::gif::Paint scaled = kiv_cli::gif::paint_of(document, 100, 50, 3.0f);
    EXPECT_NEAR(scaled.pixels, 9 * c.pixels, 1e-6);
    EXPECT_NEAR(scaled.blended, 9 * c.blended, 1e-6);
  }
}

// Each shown text counts its length in bytes (every glyph, those that run
// past the frame too) times its font size at the scale (its own, or its
// group's, or 16 when none is named), no taller than the frame: the
// rasteriser draws every glyph from its outline, row by row.
// Texts that are hidden or only defined count nothing.
TEST(GifPaint, EachShownTextCountsItsGlyphsRows) {
  struct Case {
    const char* what;
    const char* body;  // inside a 100 x 50 document
    double rows;       // at scale 1
    double rows_at_3;  // at scale 3
  };
  const Case cases[] = {
      {"no text", R"(<rect width="10" height="10"/>)", 0, 0},
      {"a text of the size nothing names", R"(<text x="0" y="10">abc</text>)", 3 * 16, 3 * 48},
      {"a group's font size holds inside it", R"(<g font-size="11"><text x="0" y="10">abcd</text></g>)", 4 * 11,
       4 * 33},
      {"a text's own size wins over its group's, and the group's ends with it",
       R"(<g font-size="11"><text font-size="2">ab</text></g><text>a</text>)", 2 * 2 + 16, 2 * 6 + 48},
      {"a huge font is drawn no taller than the frame, though its glyphs run far past it",
       R"(<g font-size="200"><text>L1234</text><text>L5</text></g>)", 7 * 50, 7 * 150},
      {"glyphs that run past the frame's edge count as those within it",
       R"(<text x="90" font-size="20">abcdefghijklmnopqrstuvwxyz0123</text>)", 30 * 20, 30 * 60},
      {"a hidden frame, a clip path and an empty text",
       R"(<g display="none"><text>abc</text></g><clipPath id="c"><text>abc</text></clipPath><text/><text></text>)", 0,
       0},
      {"a size that is no number", R"(<text font-size="nan">abc</text>)", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string document = std::string(R"(<svg width="100" height="50" viewBox="0 0 100 50">)") + c.body + "</svg>";
    EXPECT_NEAR(kiv_cli::gif::paint_of(document, 100, 50, 1.0f).glyph_rows, c.rows, 1e-9);
    EXPECT_NEAR(kiv_cli::gif::paint_of(document, 100, 50, 3.0f).glyph_rows, c.rows_at_3, 1e-9);
  }
}

// A text whose glyphs are stroked (a halo, from its own stroke or its
// group's) costs the rasteriser its outlines stroked besides: its glyph rows
// count kStrokedGlyphRows times more, and its length is kept among the
// stroked texts, which the frame charges again. A stroke that is none, of
// no width, or on a hidden text adds nothing.
TEST(GifPaint, StrokedTextsCountTheirOutlinesStrokedBesides) {
  using kiv_cli::gif::kStrokedGlyphRows;
  struct Case {
    const char* what;
    const char* body;  // inside a 100 x 50 document, font size 10
    double plain;      // glyph rows of the texts not stroked, at scale 1
    double stroked;    // and of those stroked
    double squares;    // of the stroked texts' lengths
  };
  const Case cases[] = {
      {"a plain text", R"(<text>abc</text>)", 30, 0, 0},
      {"a group's halo holds for its texts",
       R"(<g stroke="#fff" stroke-width="3" paint-order="stroke"><text>abc</text><text>de</text></g>)", 0, 50,
       9 + 4},
      {"a text's own stroke, drawn without a fill", R"(<text fill="none" stroke="red">abcd</text><text>x</text>)",
       10, 40, 16},
      {"a text that turns its group's stroke off, or thins it to nothing",
       R"(<g stroke="#fff"><text stroke="none">abc</text><text stroke-width="0">ab</text></g>)", 50, 0, 0},
      {"a hidden stroked text", R"(<g stroke="#fff" display="none"><text>abc</text></g>)", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string document =
        std::string(R"(<svg width="100" height="50" viewBox="0 0 100 50"><g font-size="10">)") + c.body + "</g></svg>";
    const auto paint = kiv_cli::gif::paint_of(document, 100, 50, 1.0f);
    EXPECT_NEAR(paint.glyph_rows, c.plain + c.stroked * (1 + kStrokedGlyphRows), 1e-9);
    EXPECT_EQ(paint.stroked_texts.squares, c.squares);
  }
}

// And the frame charges a stroked text's length again, kStrokedTextBytes and
// kStrokedTextSquares times over, weighed by the scale as every text is.
TEST_F(GifTest, MeterChargesStrokedTextsAgain) {
  using kiv::work::Kind;
  using namespace kiv_cli::gif;
  const std::string halo = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" viewBox="0 0 100 50">)"
                           R"(<g stroke="#fff" stroke-width="3" paint-order="stroke" font-size="10">)"
                           R"(<text x="5" y="20">haloed</text></g><text x="5" y="40">plain</text></svg>)";
  kiv::work::Meter meter;
  EXPECT_EQ(written(kiv_cli::gif_loader::write(std::vector<std::string>{halo}, path("halo.gif"),
                                               std::vector<std::uint16_t>{5}, 2.0f, &meter)),
            (Size{200, 100}));
  const double weight = text_scale_weight(2.0f);
  EXPECT_DOUBLE_EQ(meter.count(Kind::GifTextSquares), (36 * (1 + kStrokedTextSquares) + 25) * weight);
  EXPECT_DOUBLE_EQ(meter.count(Kind::GifTextBytes),
                   ((6 + kTextElementBytes) * (1 + kStrokedTextBytes) + 5 + kTextElementBytes) * weight);
}

// A stroked line, polyline, polygon or path paints its length times its
// stroke's width (its own, or its group's), and the rasteriser walks the
// outline of each of its segments down every pixel row it crosses (the
// segment's rows, and half the width past either end): both are counted,
// clipped to the frame's box, and one more for each segment. Strokes that are none, hidden or only defined count nothing.
TEST(GifPaint, EachStrokedSegmentCountsItsAreaAndTheRowsItCrosses) {
  // `rows` rows each crossed by `n` segments of one stroke.
  const auto crossed = [](double rows, double n) { return rows * n; };
  struct Case {
    const char* what;
    const char* body;  // inside a 100 x 50 document
    double pixels;     // at scale 1
    double rows;       // document rows crossed by the outlines, weighed
    double segments;
  };
  const double zig = std::hypot(10.0, 50.0);
  const Case cases[] = {
      {"a line", R"(<line x1="0" y1="0" x2="30" y2="40" stroke="red" stroke-width="2"/>)", 50 * 2, crossed(41, 1), 1},
      {"a group's stroke and width hold inside it",
       R"(<g stroke="#d2d2da" stroke-width="0.5"><polyline points="0,0 10,50 20,0" fill="none"/></g>)",
       2 * zig * 0.5, crossed(50, 2), 2},
      {"a path's pieces, each from its move", R"(<path d="M 0 0 L 0 10 M 50 0 l 0 20" stroke="red" fill="none"/>)",
       30, crossed(10.5, 2) + crossed(10, 1), 2},
      {"a closed polygon, stroked and not filled", R"(<polygon points="0,0 10,0 10,10" fill="none" stroke="red"/>)",
       20 + std::hypot(10.0, 10.0), crossed(0.5, 3) + crossed(10, 2), 3},
      {"a stroked and filled area", R"(<polygon points="0,0 10,0 10,10 0,10" stroke="red" stroke-width="2"/>)",
       100 + 40 * 2, crossed(1, 3) + crossed(8, 2) + crossed(2, 3), 4},
      {"a segment past the frame's edge", R"(<line x1="50" y1="-100" x2="60" y2="100" stroke="red"/>)",
       std::hypot(10.0, 50.0), crossed(50, 1), 1},
      {"a width past the frame's diagonal", R"(<line x1="0" y1="25" x2="100" y2="26" stroke="red" stroke-width="1e6"/>)",
       std::hypot(100.0, 1.0) * std::hypot(100.0, 50.0), crossed(50, 1), 1},
      {"a level or upright line (a grid line) is painted, its edges not walked",
       R"(<g stroke="#d2d2da"><line x1="0" y1="10" x2="100" y2="10"/><line x1="50" y1="0" x2="50" y2="50"/></g>)",
       150, 0, 2},
      {"a shape's own none wins over its group's stroke",
       R"(<g stroke="red"><polyline points="0,0 0,10" stroke="none"/></g><line x1="0" y1="0" x2="1" y2="1" stroke="red"/>)",
       std::hypot(1.0, 1.0), crossed(1.5, 1), 1},
      {"a rectangle's border, stroked along rows and columns",
       R"(<rect x="10" y="10" width="20" height="20" fill="none" stroke="red" stroke-width="2"/>)", 0, 0, 0},
      {"unstroked lines", R"(<line x1="0" y1="0" x2="100" y2="50"/><polyline points="0,0 100,50"/>)", 0, 0, 0},
      {"a hidden frame and a clip path",
       R"(<g display="none"><line x1="0" y1="0" x2="0" y2="50" stroke="red"/></g>)"
       R"(<clipPath id="c"><path d="M 0 0 L 0 50" stroke="red"/></clipPath>)",
       0, 0, 0},
      {"a segment with an end that is no number", R"(<line x1="0" y1="nan" x2="0" y2="10" stroke="red"/>)", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string document = std::string(R"(<svg width="100" height="50" viewBox="0 0 100 50">)") + c.body + "</svg>";
    const kiv_cli::gif::Paint paint = kiv_cli::gif::paint_of(document, 100, 50, 1.0f);
    EXPECT_NEAR(paint.pixels, c.pixels, 1e-9);
    EXPECT_NEAR(paint.stroke_rows, c.rows + c.segments, 1e-9);
    // At three times the size, nine times the area and three times the rows.
    const kiv_cli::gif::Paint big = kiv_cli::gif::paint_of(document, 100, 50, 3.0f);
    EXPECT_NEAR(big.pixels, 9 * c.pixels, 1e-6);
    EXPECT_NEAR(big.stroke_rows, 3 * c.rows + c.segments, 1e-9);
    // The weighing only ever adds to the rows.
    EXPECT_GE(paint.stroke_work, paint.stroke_rows);
  }
}

// A bordered circle or ellipse is walked as the chords the rasteriser
// flattens it to, each within a tenth of a pixel of the curve: the larger
// it is drawn, the more of them, so its rows are not simply three times as
// many at three times the scale. The chords run from its top down to its
// bottom and back, so their rows add up to twice its height, and each
// reaches half the stroke's width past either end.
TEST(GifPaint, BorderedCirclesAreWalkedAsTheChordsTheyAreFlattenedTo) {
  struct Case {
    const char* what;
    const char* body;  // inside a 100 x 50 document
    double ry, reach;
    double chords, chords_at_3;
  };
  const Case cases[] = {
      {"a bordered point", R"(<circle cx="50" cy="25" r="3" fill="none" stroke="red" stroke-width="2"/>)", 3, 2, 16, 24},
      {"a bordered ellipse", R"(<ellipse cx="50" cy="25" rx="4" ry="3" fill="none" stroke="red"/>)", 3, 1, 16, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string document = std::string(R"(<svg width="100" height="50" viewBox="0 0 100 50">)") + c.body + "</svg>";
    const kiv_cli::gif::Paint paint = kiv_cli::gif::paint_of(document, 100, 50, 1.0f);
    EXPECT_NEAR(paint.stroke_rows, 4 * c.ry + c.chords * c.reach + c.chords, 1e-9);
    const kiv_cli::gif::Paint big = kiv_cli::gif::paint_of(document, 100, 50, 3.0f);
    EXPECT_NEAR(big.stroke_rows, 3 * (4 * c.ry + c.chords_at_3 * c.reach) + c.chords_at_3, 1e-9);
  }
  // A bordered point paints its outline's length times its stroke's width:
  // the length of its sixteen chords.
  const std::string point = R"(<svg width="100" height="50" viewBox="0 0 100 50">)"
                            R"(<circle cx="50" cy="25" r="3" fill="none" stroke="red" stroke-width="2"/></svg>)";
  EXPECT_NEAR(kiv_cli::gif::paint_of(point, 100, 50, 1.0f).pixels, 16 * 2 * 3 * std::sin(std::numbers::pi / 16) * 2,
              1e-9);
  // A polar rule, a circle nearly as tall as its frame, flattened to 120
  // chords: their ends slice most rows it crosses, so its work is nearly
  // twice its plain rows (four segments would slice four rows).
  const std::string rule = R"(<svg width="800" height="600" viewBox="0 0 800 600">)"
                           R"(<circle cx="400" cy="300" r="287" fill="none" stroke="red" stroke-width="1.5"/></svg>)";
  const kiv_cli::gif::Paint ring = kiv_cli::gif::paint_of(rule, 800, 600, 1.0f);
  EXPECT_NEAR(ring.stroke_rows, 4 * 287 + 120 * 1.5 + 120, 1e-6);
  EXPECT_GT(ring.stroke_work, 1.9 * ring.stroke_rows);
}

// A filled polygon or path of many edges counts the rows its edges cross
// (its outline swept as a stroke of no width), and one more an edge: the
// rasteriser walks each edge down its rows to fill it, as it walks a
// stroke's outline. Rectangles, circles and outlines of few edges count
// only their area; unfilled and hidden shapes nothing.
TEST(GifPaint, FilledOutlinesOfManyEdgesCountTheRowsTheirEdgesCross) {
  // 400 steep steps from the top of a 100 x 400 frame to its bottom and
  // back, `a` before each point.
  const auto zigzag = [](const char* a) {
    std::string points;
    for (int i = 0; i <= 400; ++i) points += fmt::format("{}{},{} ", a, i * 0.25, (i % 2) * 400);
    return points;
  };
  const std::string steps = zigzag("");
  struct Case {
    const char* what;
    std::string body;  // inside a 100 x 400 document
    double rows;       // document rows crossed by the edges
    double edges;
  };
  const Case cases[] = {
      {"a filled polygon: each step crosses every row, its closing edge none", R"(<polygon points=")" + steps + R"("/>)",
       400 * 400, 401},
      {"a filled path, not closed", R"(<path d="M)" + zigzag("L").substr(1) + R"(" fill="red"/>)", 400 * 400, 400},
      {"its group's fill", R"(<g fill="#3c3c46"><polygon points=")" + steps + R"("/></g>)", 400 * 400, 401},
      {"unfilled", R"(<polygon fill="none" points=")" + steps + R"("/>)", 0, 0},
      {"hidden", R"(<g display="none"><polygon points=")" + steps + R"("/></g>)", 0, 0},
      {"a polygon of few edges", R"(<polygon points="0,0 100,400 0,400 50,200"/>)", 0, 0},
      {"rectangles and circles", R"(<rect width="100" height="400"/><circle cx="50" cy="200" r="50"/>)", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string document = R"(<svg width="100" height="400" viewBox="0 0 100 400">)" + c.body + "</svg>";
    const kiv_cli::gif::Paint paint = kiv_cli::gif::paint_of(document, 100, 400, 1.0f);
    EXPECT_NEAR(paint.stroke_rows, c.rows + c.edges, 1e-6);
    // At three times the size, three times the rows.
    EXPECT_NEAR(kiv_cli::gif::paint_of(document, 100, 400, 3.0f).stroke_rows, 3 * c.rows + c.edges, 1e-6);
  }
  // Filled and stroked, both outlines are walked: the stroke's edges reach
  // half its width past each end (its closing edge, level at the top, half
  // a row), the fill's do not.
  const std::string both = R"(<svg width="100" height="400" viewBox="0 0 100 400"><polygon stroke="red" points=")" +
                           steps + R"("/></svg>)";
  const kiv_cli::gif::Paint paint = kiv_cli::gif::paint_of(both, 100, 400, 1.0f);
  EXPECT_NEAR(paint.stroke_rows, 2 * (400 * 400 + 401) + 0.5, 1e-6);
}

// Each painted shape counts the pixel rows its bounds cover within the
// frame at the scale: a box (a filled or bordered rectangle, a stroked level
// or upright line, its stroke's width included) weighed 1, any other filled
// shape (a point, an area, a rounded rectangle) weighed kEdgeRowWeight.
// Other strokes, unpainted shapes, texts and hidden or defined shapes count
// no rows.
TEST(GifPaint, EachPaintedShapeCountsTheRowsItCovers) {
  const double edge = kiv_cli::gif::kEdgeRowWeight;
  struct Case {
    const char* what;
    const char* body;  // inside a 100 x 50 document
    double rows;       // at scale 1, weighed
  };
  const Case cases[] = {
      {"nothing", "", 0},
      {"a bar", R"(<rect x="10" y="5" width="20" height="30" fill="#4e79a7"/>)", 30},
      {"a bar past the frame's edge", R"(<rect x="90" y="-10" width="20" height="30"/>)", 20},
      {"a bar beside the frame", R"(<rect x="100" y="0" width="20" height="30"/>)", 0},
      {"a rounded key", R"(<rect x="10" y="5" width="12" height="12" rx="2"/>)", 12 * edge},
      {"a point", R"(<circle cx="50" cy="25" r="2" fill="red"/>)", 4 * edge},
      {"a huge point", R"(<circle cx="50" cy="25" r="100000"/>)", 50 * edge},
      {"an area", R"(<polygon points="0,50 10,20 30,40 30,50" fill="red"/>)", 30 * edge},
      {"a path", R"(<path d="M 10,10 L 20,10 l 0,10 h -15 v 5 Z" fill="red"/>)", 15 * edge},
      {"an upright rule, its width past both ends",
       R"(<line x1="50" y1="10" x2="50" y2="40" stroke="red" stroke-width="2"/>)", 32},
      {"a level rule, its width", R"(<g stroke="red" stroke-width="3"><line x1="0" y1="10" x2="90" y2="10"/></g>)", 3},
      {"a bordered bar, not filled",
       R"(<rect x="10" y="10" width="20" height="20" fill="none" stroke="red" stroke-width="2"/>)", 22},
      {"a bordered and filled bar", R"(<rect x="10" y="10" width="20" height="20" stroke="red"/>)", 20 + 21},
      {"a slanted line and a polyline, whose edges are walked",
       R"(<line x1="0" y1="0" x2="30" y2="40" stroke="red"/><polyline points="0,0 10,50" fill="none" stroke="red"/>)",
       0},
      {"an unpainted line and an unfilled area",
       R"(<line x1="50" y1="0" x2="50" y2="50"/><polygon points="0,0 10,0 10,10" fill="none"/>)", 0},
      {"a text", R"(<text x="0" y="10">abc</text>)", 0},
      {"a hidden frame and a clip path",
       R"(<g display="none"><rect width="10" height="10"/></g><clipPath id="c"><rect width="100" height="50"/></clipPath>)",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string document = std::string(R"(<svg width="100" height="50" viewBox="0 0 100 50">)") + c.body + "</svg>";
    EXPECT_NEAR(kiv_cli::gif::paint_of(document, 100, 50, 1.0f).rows, c.rows, 1e-9);
    // At three times the size, three times the rows.
    EXPECT_NEAR(kiv_cli::gif::paint_of(document, 100, 50, 3.0f).rows, 3 * c.rows, 1e-6);
  }
}

// `n` whole numbers from 0 to 396, a fixed pseudo-random series (the
// standard's minimal generator, the same everywhere).
std::vector<double> scattered(std::size_t n) {
  std::minstd_rand draw(1);
  std::vector<double> out(n);
  for (double& v : out) v = static_cast<double>(draw() % 397);
  return out;
}

// A shape of 401 points in a 400 x 400 frame, the i-th at `point(i)`:
// `start` is its start tag up to its points.
std::string shape_of_points(std::string_view start, const std::function<std::pair<double, double>(int)>& point) {
  std::string body = std::string(start) + R"( points=")";
  for (int i = 0; i <= 400; ++i) fmt::format_to(std::back_inserter(body), "{},{} ", point(i).first, point(i).second);
  return body + R"("/>)";
}

// The weighed work on the rows of `body` in a 400 x 400 frame over its
// plain rows.
double work_per_row(const std::string& body) {
  const kiv_cli::gif::Paint paint =
      kiv_cli::gif::paint_of(R"(<svg width="400" height="400" viewBox="0 0 400 400">)" + body + "</svg>", 400, 400, 1.0f);
  return paint.stroke_work / paint.stroke_rows;
}

// A fixed scatter over a 400 x 400 frame: the i-th of two series (`salt` 0
// or 1) of 401 pseudo-random rows or columns.
double scatter_at(int i, int salt) {
  static const std::vector<double> scatter = scattered(2 * 401);
  return scatter[static_cast<std::size_t>(salt * 401 + i)];
}

// A shape whose work over its plain rows must lie in a range.
struct WorkRange {
  const char* what;
  std::string body;
  double least, most;  // of stroke_work / stroke_rows
};

// The rasteriser's work on a stroke's rows, as weighed: a row in which an
// edge starts or stops costs about five times one its edges pass straight
// through, and edges that stray sideways across the rows cost more the more
// of them share a row. Each case is one stroke of 400 segments; its work
// over its plain rows must lie in a range, each case above the one before.
TEST(GifPaint, StrokeWorkWeighsSlicedRowsAndStrayingEdges) {
  // One polyline of 401 points in a 400 x 400 frame.
  const auto polyline = [](const std::function<std::pair<double, double>(int)>& point) {
    return shape_of_points(R"(<polyline fill="none" stroke="red" stroke-width="1")", point);
  };
  const auto at = scatter_at;
  const WorkRange cases[] = {
      {"steep steps from top to bottom: only the first and last rows are sliced, each a little more for its "
       "200 ends",
       polyline([](int i) { return std::pair{i * 0.01, (i % 2) * 400.0}; }), 1.0, 1.1},
      {"steep steps that end in every row: every row sliced",
       polyline([&](int i) { return std::pair{i * 0.01, at(i, 0)}; }), 3.5, 4.3},
      {"the same ends, each step 4 pixels sideways: a little straying",
       polyline([&](int i) { return std::pair{(i % 2) * 4.0, at(i, 0)}; }), 4.5, 5.5},
      {"random points crossing the frame every step: far sideways, each row's edges crossing one another",
       polyline([&](int i) { return std::pair{at(i, 1), at(i, 0)}; }), 6.0, 8.0},
  };
  for (const WorkRange& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GE(work_per_row(c.body), c.least);
    EXPECT_LE(work_per_row(c.body), c.most);
  }
}

// A line of random values packed many to a pixel ends a hundred edges or
// more in every row, each at a height of its own, and the rasteriser steps
// such a row in as many more slices: the rows of 40,000 values weigh several
// times those of 400 across the same frame, while as many ends that share
// two heights (every step from the top row to the bottom) add far fewer.
TEST(GifPaint, RowsWhereManyEdgesEndAreSteppedInMoreSlices) {
  const auto line = [](int n, bool at_heights_of_their_own) {
    std::minstd_rand draw(3);
    std::string body = R"(<polyline fill="none" stroke="red" stroke-width="1" points=")";
    for (int i = 0; i <= n; ++i) {
      const double y = at_heights_of_their_own ? static_cast<double>(draw() % 399000) / 1000 : (i % 2) * 400.0;
      fmt::format_to(std::back_inserter(body), "{},{} ", i * 400.0 / n, y);
    }
    return body + R"("/>)";
  };
  const double sparse = work_per_row(line(400, true));
  const double dense = work_per_row(line(40000, true));
  EXPECT_GT(dense, 2.5 * sparse);
  EXPECT_LT(work_per_row(line(40000, false)), dense / 3);
}

// What makes straying edges dear is their crowding within one stroke: 400
// random segments as one path weigh their rows several times as much as
// the same segments as 400 lines, each a stroke of its own, whose rows are
// weighed only for their ends.
TEST(GifPaint, StrayingEdgesAreWeighedWithinOneStroke) {
  std::string path = R"(<path stroke="red" fill="none" d="M 0 0)";
  std::string lines;
  double x = 0, y = 0;
  const std::vector<double> scatter = scattered(2 * 401);
  for (int i = 1; i <= 400; ++i) {
    const double to_x = scatter[static_cast<std::size_t>(i)], to_y = scatter[static_cast<std::size_t>(401 + i)];
    path += fmt::format(" L {} {}", to_x, to_y);
    lines += fmt::format(R"(<line x1="{}" y1="{}" x2="{}" y2="{}" stroke="red"/>)", x, y, to_x, to_y);
    x = to_x;
    y = to_y;
  }
  path += R"("/>)";
  const auto paint = [](const std::string& body) {
    return kiv_cli::gif::paint_of(R"(<svg width="400" height="400" viewBox="0 0 400 400">)" + body + "</svg>", 400,
                                  400, 1.0f);
  };
  const kiv_cli::gif::Paint one = paint(path), many = paint(lines);
  // The same rows crossed (but for the few level or upright lines, which
  // cross none), one more for each segment either way.
  EXPECT_NEAR(one.stroke_rows, many.stroke_rows, 0.01 * many.stroke_rows);
  EXPECT_GT(one.stroke_work / one.stroke_rows, 2 * many.stroke_work / many.stroke_rows);
  EXPECT_LT(many.stroke_work, 2 * many.stroke_rows);
}

// Under a clip that is not a box (a polar panel's circle) the rasteriser
// cuts a stroke's whole outline against the clip, at a cost that grows with
// where the stroke's segments meet one another. A stroke that crosses
// itself meets itself there, and a tangle of n random segments about n * n
// times; a smooth stroke, which passes each place once, and any stroke
// under a box clip or none, meet nothing.
TEST(GifPaint, SegmentsMeetOnlyUnderAShapedClip) {
  const auto tangle = [](int n) {
    const std::vector<double> scatter = scattered(2 * 401);
    std::string d = "M 0 0";
    for (int i = 1; i <= n; ++i)
      d += fmt::format(" L {} {}", scatter[static_cast<std::size_t>(i)], scatter[static_cast<std::size_t>(401 + i)]);
    return R"(<path fill="none" stroke="red" d=")" + d + R"("/>)";
  };
  const std::string smooth = shape_of_points(R"(<polyline fill="none" stroke="red")",
                                             [](int i) { return std::pair{i * 1.0, 200 + 100 * std::sin(i / 20.0)}; });
  const std::string cross = R"(<polyline fill="none" stroke="red" points="100,100 300,300 100,300 300,100"/>)";
  const std::string clips =
      R"(<defs><clipPath id="round"><circle cx="200" cy="200" r="190"/></clipPath>)"
      R"(<clipPath id="box"><rect x="0" y="0" width="400" height="400"/></clipPath></defs>)";
  const auto meetings = [&](const std::string& clip, const std::string& body) {
    const std::string open = clip.empty() ? "<g>" : R"x(<g clip-path="url(#)x" + clip + R"x()">)x";
    return kiv_cli::gif::paint_of(R"(<svg width="400" height="400" viewBox="0 0 400 400">)" + clips + open + body +
                                      "</g></svg>",
                                  400, 400, 1.0f)
        .meetings;
  };
  // The cross meets itself where its first and last segments cross, in a
  // cell or two; its joins are not meetings.
  EXPECT_GE(meetings("round", cross), 1);
  EXPECT_LE(meetings("round", cross), 4);
  EXPECT_EQ(meetings("round", smooth), 0);
  for (const char* clip : {"box", ""}) {
    SCOPED_TRACE(clip);
    EXPECT_EQ(meetings(clip, cross), 0);
    EXPECT_EQ(meetings(clip, tangle(400)), 0);
  }
  const double half = meetings("round", tangle(200)), whole = meetings("round", tangle(400));
  EXPECT_GT(half, 200);
  EXPECT_GT(whole, 3 * half);
  EXPECT_LT(whole, 5 * half);
  // A shaped clip named on the stroke itself counts as one on its group.
  EXPECT_EQ(meetings("", R"x(<polyline clip-path="url(#round)")x" + cross.substr(9)), meetings("round", cross));
}

// The filler's work on a filled outline's rows, as weighed: an edge
// passing straight through a row costs it about a tenth of a stroke's, an
// edge in a row where an edge starts or stops about thirty times that, and
// edges straying sideways nothing more. Each case is one filled polygon of
// 401 edges in a 400 x 400 frame; its work over its plain rows must lie in
// a range.
TEST(GifPaint, FillWorkWeighsSlicedRowsButNotStrayingEdges) {
  const auto polygon = [](const std::function<std::pair<double, double>(int)>& point) {
    return shape_of_points(R"(<polygon fill="red")", point);
  };
  const auto at = scatter_at;
  const WorkRange cases[] = {
      {"steep steps from top to bottom: only the first and last rows are sliced",
       polygon([](int i) { return std::pair{i * 0.5, (i % 2) * 400.0}; }), 0.1, 0.15},
      {"steep steps that end in most rows (401 ends over 397 rows): most rows sliced",
       polygon([&](int i) { return std::pair{i * 0.5, at(i, 0)}; }), 1.7, 2.1},
      {"the same ends at random points, crossing the frame every step",
       polygon([&](int i) { return std::pair{at(i, 1), at(i, 0)}; }), 1.7, 2.1},
  };
  std::vector<double> ratios;
  for (const WorkRange& c : cases) {
    SCOPED_TRACE(c.what);
    ratios.push_back(work_per_row(c.body));
    EXPECT_GE(ratios.back(), c.least);
    EXPECT_LE(ratios.back(), c.most);
  }
  // Straying sideways adds nothing: the same ends, the same weight.
  EXPECT_NEAR(ratios[2], ratios[1], 1e-9);
}

// Before filling an outline the renderer sweeps it as trapezoids: at each
// height where its edges end it walks every edge crossing that height, and
// tries every edge starting there against every one stopping there. So an
// area of random values weighs its rows more the more values share them,
// an outline folded on itself at a few heights more the more edges end
// together, and either weighs that sweep twice under a clip that is not a
// box, which cuts the outline once more.
TEST(GifPaint, FilledOutlinesAreSweptAtEveryHeightTheirEdgesEnd) {
  // An area of n random values across a 400 x 400 frame, closed along its
  // bottom.
  const auto area = [](int n) {
    std::minstd_rand draw(5);
    std::string body = R"(<polygon fill="red" points="0,400 )";
    for (int i = 0; i <= n; ++i)
      fmt::format_to(std::back_inserter(body), "{},{} ", i * 400.0 / n, static_cast<double>(draw() % 399000) / 1000);
    return body + R"(400,400"/>)";
  };
  EXPECT_GT(work_per_row(area(40000)), 3 * work_per_row(area(400)));
  // An outline of n edges rising from 0 to 10 to 20 and falling back to 0,
  // again and again across the frame: at the height of 10 a third of its
  // edges stop and a third start; nowhere else does an edge start where one
  // stops.
  const auto folded = [](int n) {
    std::string body = R"(<polygon fill="red" points=")";
    for (int i = 0; i < n; ++i) fmt::format_to(std::back_inserter(body), "{},{} ", i * 400.0 / n, 10 * (i % 3));
    return body + R"("/>)";
  };
  EXPECT_GT(work_per_row(folded(30000)), 5 * work_per_row(folded(3000)));
  const auto work = [](const std::string& open, const std::string& body) {
    return kiv_cli::gif::paint_of(R"(<svg width="400" height="400" viewBox="0 0 400 400">)"
                                  R"(<defs><clipPath id="round"><circle cx="200" cy="200" r="190"/></clipPath></defs>)" +
                                      open + body + "</g></svg>",
                                  400, 400, 1.0f)
        .stroke_work;
  };
  for (const std::string& body : {area(40000), folded(30000)}) {
    const double open = work("<g>", body);
    const double round = work(R"x(<g clip-path="url(#round)">)x", body);
    EXPECT_GT(round, 1.5 * open);
    EXPECT_LT(round, 2 * open);
  }
}

// What the writer charges for a frame's painting is what its shapes and
// dimmed groups cover: a known bar's pixels at the scale, and the frame's
// pixels once for each dimmed group.
TEST_F(GifTest, MeterCountsThePaintedPixelsAndTheComposedFrames) {
  using kiv::work::Kind;
  const std::string head = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30" viewBox="0 0 40 30">)";
  const std::vector<std::string> frames{
      head + R"(<rect x="5" y="10" width="10" height="20" fill="#4e79a7"/></svg>)",
      head + R"(<g opacity="0.150"><rect x="0" y="0" width="1" height="1"/></g>)"
             R"(<g opacity="0.150"><rect x="1" y="1" width="1" height="1"/></g></svg>)"};
  const std::vector<std::uint16_t> delays{5, 5};
  kiv::work::Meter meter;
  EXPECT_EQ(written(kiv_cli::gif_loader::write(frames, path("painted.gif"), delays, 2.0f, &meter)), (Size{80, 60}));
  EXPECT_EQ(meter.count(Kind::GifPaintedPixels), (10 * 20 + 1 + 1) * 4);
  EXPECT_EQ(meter.count(Kind::GifComposedPixels), 2 * 80 * 60);
}

// A frame's texts cost the rasteriser more the larger they are drawn: the
// writer weighs their squares and their bytes by the scale, the same at
// scale 1 as unweighed, a third less at next to nothing, and twice as much
// at scale 4.
TEST_F(GifTest, MeterWeighsTheTextsByTheScale) {
  using kiv::work::Kind;
  struct Case {
    float scale;
    double weight;
  };
  const Case cases[] = {{1.0f, 1.0}, {0.25f, 0.75}, {4.0f, 2.0}, {16.0f, 6.0}};
  const std::vector<std::string> frames{frame(40, 30)};
  const std::vector<std::uint16_t> delays{5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    EXPECT_DOUBLE_EQ(kiv_cli::gif::text_scale_weight(c.scale), c.weight);
    kiv::work::Meter meter;
    written(kiv_cli::gif_loader::write(frames, path("texts.gif"), delays, c.scale, &meter));
    // The frame's one text, "Frame 2024": 10 bytes.
    EXPECT_DOUBLE_EQ(meter.count(Kind::GifTextSquares), 10 * 10 * c.weight);
    EXPECT_DOUBLE_EQ(meter.count(Kind::GifTextBytes), (10 + kiv_cli::gif::kTextElementBytes) * c.weight);
  }
}

TEST_F(GifTest, NoFramesIsNotReportedAsWritten) {
  const std::string out = path("empty.gif");
  EXPECT_EQ(failure(kiv_cli::gif::write(std::span<const std::string>{}, out, {}, 1.0f)), "there are no frames to write");
  EXPECT_FALSE(fs::exists(out));
}

// Points the font configuration at a broken file for the scope's life; loading
// it makes the font library complain on standard error, which shows whether
// fonts were loaded at all.
class BrokenFontConfig {
 public:
  explicit BrokenFontConfig(const std::string& file) {
    std::ofstream(file) << "<fontconfig><broken";
    if (const char* old = std::getenv("FONTCONFIG_FILE")) old_ = old;
    setenv("FONTCONFIG_FILE", file.c_str(), 1);
  }
  ~BrokenFontConfig() {
    if (old_) {
      setenv("FONTCONFIG_FILE", old_->c_str(), 1);
    } else {
      unsetenv("FONTCONFIG_FILE");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST_F(GifTest, FramesAndHoldsDifferingInNumberFailBeforeAnyFontIsLoaded) {
  const BrokenFontConfig fonts(path("fonts.conf"));
  const std::string out = path("count.gif");
  const std::vector<std::string> frames{frame(100, 100), frame(100, 100), frame(100, 100)};
  const std::vector<std::uint16_t> two{5, 5};
  testing::internal::CaptureStderr();
  const auto refused = kiv_cli::gif::write(frames, out, two, 1.0f);
  const std::string quiet = testing::internal::GetCapturedStderr();
  EXPECT_EQ(failure(refused), "3 frames were drawn but 2 holds were given");
  EXPECT_EQ(quiet, "");
  EXPECT_FALSE(fs::exists(out));

  // The same frames with a hold each do load the (broken) configuration.
  const std::vector<std::uint16_t> three{5, 5, 5};
  testing::internal::CaptureStderr();
  written(kiv_cli::gif::write(frames, out, three, 1.0f));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Fontconfig"), std::string::npos);
}

// Runs `write` with files limited to `limit` bytes; a write beyond fails with
// "File too large" instead of raising a signal.
std::variant<Size, Failure> write_limited(rlim_t limit, const std::vector<std::string>& frames,
                                          const std::string& out, const std::vector<std::uint16_t>& delays) {
  rlimit old{};
  if (getrlimit(RLIMIT_FSIZE, &old) != 0) return Failure{"getrlimit failed"};
  rlimit limited = old;
  limited.rlim_cur = limit;
  const auto old_signal = signal(SIGXFSZ, SIG_IGN);
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) return Failure{"setrlimit failed"};
  auto result = kiv_cli::gif::write(frames, out, delays, 1.0f);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_signal);
  return result;
}

TEST_F(GifTest, FullDiskIsReportedNotAnnouncedAsWritten) {
  const std::vector<std::string> frames{frame(100, 100, "#ff0000"), frame(100, 100, "#00ff00")};
  const std::vector<std::uint16_t> delays{5, 5};
  EXPECT_EQ(failure(kiv_cli::gif::write(frames, "/dev/full", delays, 1.0f)),
            "cannot start /dev/full: No space left on device");

  const std::string whole = path("whole.gif");
  written(kiv_cli::gif::write(frames, whole, delays, 1.0f));
  const auto size = static_cast<rlim_t>(fs::file_size(whole));

  // Room for everything but the closing byte: only closing the file fails,
  // and that is reported too; the disk fills up inside the second image. The
  // file begun is removed either way, and nothing is left in the folder but
  // the whole GIF written first.
  for (const rlim_t limit : {size - 1, size - 20}) {
    SCOPED_TRACE(limit);
    const std::string cut = path("cut.gif");
    const std::string message = failure(write_limited(limit, frames, cut, delays));
    EXPECT_TRUE(message == fmt::format("cannot write {}: File too large", cut) ||
                message == "frame 1 could not be written: File too large")
        << message;
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"whole.gif"}));
  }
}

// Every way the writer can fail once it has begun a file: the meter stops
// the third frame, the third frame cannot be read back, the disk fills up
// inside the second image.
struct Stop {
  const char* what;
  std::function<bool(const std::string& out)> fails;
};

std::vector<Stop> stops() {
  using kiv::work::Kind;
  static const std::vector<std::string> four(4, frame(100, 100));
  static const std::vector<std::uint16_t> delays(4, 5);
  return {
      {"the meter stops a later frame",
       [](const std::string& out) {
         const double per_frame = kiv::work::units_per(Kind::GifFrames) +
                                  static_cast<double>(four[0].size()) * kiv::work::units_per(Kind::GifBytes) +
                                  100 * 100 * kiv::work::units_per(Kind::GifPixels) +
                           100 * kiv::work::units_per(Kind::GifTextSquares) +
                           (10 + kiv_cli::gif::kTextElementBytes) * kiv::work::units_per(Kind::GifTextBytes) +
                           50 * 50 * kiv::work::units_per(Kind::GifPaintedPixels);
         kiv::work::Meter meter;
         meter.allowance = 2.5 * per_frame;
         try {
           (void)kiv_cli::gif_loader::write(four, out, delays, 1.0f, &meter);
         } catch (const kiv::work::Exhausted&) {
           return meter.count(Kind::GifFrames) == 3;
         }
         return false;
       }},
      {"a later frame cannot be read back",
       [](const std::string& out) {
         const std::vector<std::string> frames{frame(100, 100), frame(100, 100), "<svg", frame(100, 100)};
         return std::holds_alternative<Failure>(kiv_cli::gif::write(frames, out, delays, 1.0f));
       }},
      {"the disk fills up in the second image",
       [](const std::string& out) {
         return std::holds_alternative<Failure>(write_limited(2000, {frame(100, 100, "#ff0000"), frame(100, 100, "#00ff00")},
                                                               out, {5, 5}));
       }},
  };
}

// What the user had at the path is kept byte for byte, and the new file the
// writer began is gone.
TEST_F(GifTest, FailureLeavesTheFileAtThePathAsItWas) {
  for (const Stop& stop : stops()) {
    SCOPED_TRACE(stop.what);
    const std::string out = path("kept.gif");
    std::ofstream(out, std::ios::binary) << "kept";
    ASSERT_TRUE(stop.fails(out));
    EXPECT_EQ(file_bytes(out), "kept");
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"kept.gif"}));
    fs::remove(out);
  }
}

// A symbolic link at the path stays a link, and the file it leads to (in
// another folder, through a relative link) keeps its content on failure and
// takes the GIF on success; no new file is left in either folder.
TEST_F(GifTest, SymbolicLinkStaysALinkAndOnlyItsFileIsReplaced) {
  fs::create_directory(dir_ / "files");
  fs::create_directory(dir_ / "links");
  const std::string file = path("files/real.gif");
  const std::string link = path("links/out.gif");
  fs::create_symlink("../files/real.gif", link);
  for (const Stop& stop : stops()) {
    SCOPED_TRACE(stop.what);
    std::ofstream(file, std::ios::binary) << "kept";
    ASSERT_TRUE(stop.fails(link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../files/real.gif");
    EXPECT_EQ(file_bytes(file), "kept");
    EXPECT_EQ(entries(dir_ / "files"), (std::vector<std::string>{"real.gif"}));
    EXPECT_EQ(entries(dir_ / "links"), (std::vector<std::string>{"out.gif"}));
  }
  const std::vector<std::string> frames{frame(100, 100)};
  EXPECT_EQ(written(kiv_cli::gif::write(frames, link, std::vector<std::uint16_t>{5}, 1.0f)), (Size{100, 100}));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(file_bytes(file).substr(0, 6), "GIF89a");
  EXPECT_EQ(entries(dir_ / "files"), (std::vector<std::string>{"real.gif"}));
  // A link that leads to no file yet: the file is made where it leads.
  fs::remove(file);
  EXPECT_EQ(written(kiv_cli::gif::write(frames, link, std::vector<std::uint16_t>{5}, 1.0f)), (Size{100, 100}));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(file_bytes(file).substr(0, 6), "GIF89a");
}

// A new file is readable and writable by everyone less the file-creation
// mask, as any new file; a replaced file keeps its own permissions.
TEST_F(GifTest, NewFileTakesTheMaskAndAReplacedOneKeepsItsPermissions) {
  const mode_t mask = ::umask(027);
  const std::vector<std::string> frames{frame(100, 100)};
  const std::vector<std::uint16_t> delays{5};
  const std::string fresh = path("fresh.gif");
  written(kiv_cli::gif::write(frames, fresh, delays, 1.0f));
  const std::string old = path("old.gif");
  std::ofstream(old) << "old";
  fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  written(kiv_cli::gif::write(frames, old, delays, 1.0f));
  ::umask(mask);
  EXPECT_EQ(fs::status(fresh).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::status(old).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_EQ(file_bytes(old).substr(0, 6), "GIF89a");
}

// A named pipe cannot be replaced: the GIF goes straight into it, and a
// failure leaves the pipe where it was, with the frames before it and the
// closing byte.
TEST_F(GifTest, NamedPipeIsWrittenDirectlyAndNeverRemoved) {
  using kiv::work::Kind;
  const std::string pipe = path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::vector<std::string> frames(3, frame(100, 100));
  const std::vector<std::uint16_t> delays(3, 5);
  for (const double room : {10.0, 1.5}) {
    SCOPED_TRACE(room);
    std::string read;
    std::thread reader([&] { read = file_bytes(pipe); });
    kiv::work::Meter meter;
    // Room for `room` frames, each charged what the writer charges a frame.
    meter.allowance = room * (kiv::work::units_per(Kind::GifFrames) +
                              static_cast<double>(frames[0].size()) * kiv::work::units_per(Kind::GifBytes) +
                              100 * 100 * kiv::work::units_per(Kind::GifPixels) +
                              100 * kiv::work::units_per(Kind::GifTextSquares) +
                              (10 + kiv_cli::gif::kTextElementBytes) * kiv::work::units_per(Kind::GifTextBytes) +
                              50 * 50 * kiv::work::units_per(Kind::GifPaintedPixels));
    bool stopped = false;
    try {
      written(kiv_cli::gif_loader::write(frames, pipe, delays, 1.0f, &meter));
    } catch (const kiv::work::Exhausted&) {
      stopped = true;
    }
    reader.join();
    EXPECT_EQ(stopped, room < 3);
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"pipe"}));
    EXPECT_EQ(read.substr(0, 6), "GIF89a");
    EXPECT_EQ(read.back(), ';');
  }
}

}  // namespace gif_test
