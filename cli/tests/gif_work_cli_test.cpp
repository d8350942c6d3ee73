// End to end: the GIF road's whole work, counted by the request's meter as
// the frames are drawn and rasterised. A request past its allowance ends with
// exit 1, one line on standard error, nothing on standard output and no
// file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gif.h"
#include "run_cli.h"
#include "work/meter.h"

namespace gif_work_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::meter_count;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

// A plot of `frames` play levels, one point each, at the theme's size when
// one is given.
std::string played(int frames, const std::string& theme = "") {
  std::string xs;
  for (int i = 0; i < frames; ++i) xs += (i ? "," : "") + std::to_string(i);
  return R"({"spec": {"data": "t", )" + theme +
         R"("layers": [{"mark": "point", "encodings": {"x": {"field": "x"}, "y": {"field": "x"},
    "play": {"field": "x"}}}]}, "data": {"t": {"floats": {"x": [)" + xs + "]}}}}";
}

struct GifRun {
  CliRun run;
  bool file_written = false;
};

GifRun gif(const std::string& input, std::vector<std::string> extra, const std::vector<std::string>& env) {
  // One file per test: the tests may run side by side.
  const std::string path = kiv_cli::testing::temp_path(
      "gif-work-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".gif");
  std::filesystem::remove(path);
  std::vector<std::string> args{"--gif", path};
  args.insert(args.end(), extra.begin(), extra.end());
  GifRun r{run_cli(Options{std::move(args), input, env, env.empty() ? std::vector<std::string>{"KIV_STRICT"}
                                                                    : std::vector<std::string>{},
                           ""}),
           false};
  r.file_written = std::filesystem::exists(path);
  std::filesystem::remove(path);
  return r;
}

void expect_refused(const GifRun& r, const std::string& what) {
  EXPECT_EQ(r.run.exit_code, 1) << what << "\n" << r.run.err;
  EXPECT_EQ(r.run.out, "") << what;
  EXPECT_EQ(r.run.err_lines().size(), 1u) << what << "\n" << r.run.err;
  EXPECT_FALSE(r.file_written) << what;
}

// The frames rasterised, their bytes and their pixels are charged to the
// request's meter as each frame is drawn: past its allowance the writer
// stops, and the file it started is removed. 1,000 frames of 5,000 x 5,000
// px, each within the one-frame ceiling, stop after a few frames.
TEST(GifWork, PastTheAllowanceTheWriterStopsWithOneLineAndNoFile) {
  const GifRun r = gif(played(1000, R"("theme": {"width": 5000, "height": 5000}, )"), {}, {});
  expect_refused(r, "1000 frames of 5000 x 5000 px");
  EXPECT_EQ(r.run.err, kiv::work::exhausted_message({kiv::work::Kind::GifPixels}) + "\n");
}

// A GIF stopped by the meter after its first frames leaves the file the
// user had at the path byte for byte, and no file begun beside it (the
// writer's other failures, and a symbolic link at the path, in gif_test).
TEST(GifWork, PastTheAllowanceTheFileAtThePathIsKept) {
  namespace fs = std::filesystem;
  const fs::path folder = kiv_cli::testing::temp_path("gif-work-kept");
  fs::remove_all(folder);
  fs::create_directory(folder);
  const fs::path file = folder / "kept.gif";
  std::ofstream(file, std::ios::binary) << "kept\n";
  const CliRun r = run_cli(Options{
      {"--gif", file.string()}, played(1000, R"("theme": {"width": 5000, "height": 5000}, )"), {}, {"KIV_STRICT"}, ""});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err, kiv::work::exhausted_message({kiv::work::Kind::GifPixels, 0}) + "\n");
  EXPECT_EQ(kiv_cli::testing::read_file(file.string()), "kept\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"kept.gif"}));
  fs::remove_all(folder);
}

// A 100 x 100 plot: `frames` play levels of `per_frame` points each over
// table "p", and beside them a still layer of `still` points over table "s".
std::string crowded(int frames, int per_frame, int still) {
  std::string px, pf, sx;
  for (int f = 0; f < frames; ++f)
    for (int k = 0; k < per_frame; ++k) {
      px += (px.empty() ? "" : ",") + std::to_string(k);
      pf += (pf.empty() ? "" : ",") + std::to_string(f);
    }
  for (int k = 0; k < still; ++k) sx += (k ? "," : "") + std::to_string(k % 97);
  std::string layers = R"({"mark": "point", "data": "p", "encodings": {"x": {"field": "x"}, "y": {"field": "x"},
    "play": {"field": "f"}}})";
  std::string data = R"("p": {"floats": {"x": [)" + px + "], \"f\": [" + pf + "]}}";
  if (still > 0) {
    layers += R"(, {"mark": "point", "data": "s", "encodings": {"x": {"field": "x"}, "y": {"field": "x"}}})";
    data += R"(, "s": {"floats": {"x": [)" + sx + "]}}";
  }
  return R"({"spec": {"theme": {"width": 100, "height": 100}, "layers": [)" + layers + "]}, \"data\": {" + data +
         "}}";
}

TEST(GifWork, FrameDocumentsHoldTheirOwnFrameOnly) {
  // 100 frames of 200 points: had every frame's document held all 20,000
  // points (the others hidden), the documents would come to about 150 MB.
  // Each holds its own 200, so the GIF is written.
  const GifRun r = gif(crowded(100, 200, 0), {}, {});
  EXPECT_EQ(r.run.exit_code, 0) << r.run.err;
  EXPECT_TRUE(r.file_written);
}

// A 2 x 2 facet grid of 300 x 300 px played over 3 frames, each panel and
// frame with one point; `extra` adds to the plot (a brush).
std::string faceted(const std::string& extra) {
  std::string x, f, g, p;
  for (int i = 0; i < 12; ++i) {
    x += (i ? "," : "") + std::to_string(i * 10);
    f += std::string(i ? "," : "") + "\"f" + std::to_string(i % 2) + "\"";
    g += std::string(i ? "," : "") + "\"g" + std::to_string(i / 2 % 2) + "\"";
    p += (i ? "," : "") + std::to_string(i / 4);
  }
  return R"({"spec": {"data": "t", "theme": {"width": 300, "height": 300}, "facet": {"col": "f", "row": "g"}, )" +
         extra + R"("layers": [{"mark": "point", "encodings": {"x": {"field": "x"}, "y": {"field": "x"},
    "play": {"field": "p"}}}]}, "data": {"t": {"floats": {"x": [)" + x + "], \"p\": [" + p +
         "]}, \"strings\": {\"f\": [" + f + "], \"g\": [" + g + "]}}}}";
}

// Each group drawn with opacity (a brush's dimmed pass, one in each panel of
// each frame) is composed by the rasteriser through a surface of the whole
// frame: each counts the frame's pixels. Without a brush nothing is counted.
TEST(GifWork, EachDimmedGroupCountsTheFramesPixels) {
  const GifRun brushed = gif(faceted(R"("brush": [{"field": "x", "at": [20, 60]}], )"), {"--scale", "2"},
                             {"KIV_METER_REPORT=1"});
  ASSERT_EQ(brushed.run.exit_code, 0) << brushed.run.err;
  const double frame_pixels = 600 * 600;
  EXPECT_EQ(meter_count(brushed.run, "GifComposedPixels"), 3 * 4 * frame_pixels) << brushed.run.err;
  const GifRun plain = gif(faceted(""), {"--scale", "2"}, {"KIV_METER_REPORT=1"});
  ASSERT_EQ(plain.run.exit_code, 0) << plain.run.err;
  EXPECT_EQ(meter_count(plain.run, "GifComposedPixels"), 0.0) << plain.run.err;
  // The points the frames paint, each counted at the scale.
  EXPECT_GT(meter_count(plain.run, "GifPaintedPixels"), 0.0) << plain.run.err;
}

// The findings of a GIF's frames are gathered without a document of every
// frame: 100 frames of 2,000 points would make one of about 16 MB, held as
// it grows to twice that. The bytes live include what the rasteriser holds
// of one frame read back, about 5 MB (2,000 elements and 160 KB).
TEST(GifWork, FindingsAreGatheredWithoutADocumentOfEveryFrame) {
  const GifRun r = gif(crowded(100, 2000, 0), {}, {"KIV_METER_REPORT=1"});
  ASSERT_EQ(r.run.exit_code, 0) << r.run.err;
  const double live = meter_count(r.run, "LiveBytes");
  EXPECT_GT(live, 0.0) << r.run.err;
  EXPECT_LT(live, 12e6 + 2000 * kiv_cli::gif::kHeldBytesPerElement + 2e5 * kiv_cli::gif::kHeldBytesPerByte)
      << r.run.err;
}

}  // namespace gif_work_cli_test
