// The GIF road's ceilings on its work: the pixels of all its frames, and the
// bytes of the frame documents drawn for them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ceilings.h"
#include "ir/figure.h"
#include "reading.h"

namespace gif_ceilings_test {

using kiv::testing::parsed;

kiv::ir::Figure sized(double width, double height) {
  return kiv::ir::read::value<kiv::ir::Figure>(parsed(R"({"theme": {"width": )" + std::to_string(width) +
                                                      R"(, "height": )" + std::to_string(height) + R"(}, "layers": []})"));
}

TEST(GifCeilings, PixelsOverAllFrames) {
  struct Case {
    double width, height, scale;
    std::size_t frames;
    std::optional<std::string> message;
  };
  const std::string most = "past the most for one GIF, 60000000 pixels; play fewer frames or use a smaller scale.";
  const Case cases[] = {
      // An ordinary long animation passes.
      {720, 540, 1, 150, std::nullopt},
      // Exactly at the ceiling passes; one frame more does not.
      {400, 300, 1, 500, std::nullopt},
      {400, 300, 1, 501, "kiv: a GIF of 501 frames of 400 x 300 px at `--scale 1` comes to 60120000 pixels, " + most},
      // The default size, 1000 frames: eight times the ceiling.
      {800, 600, 1, 1000, "kiv: a GIF of 1000 frames of 800 x 600 px at `--scale 1` comes to 480000000 pixels, " + most},
      // The scale counts twice; a smaller one brings the same frames back in.
      {800, 600, 2, 70, "kiv: a GIF of 70 frames of 1600 x 1200 px at `--scale 2` comes to 134400000 pixels, " + most},
      {800, 600, 0.5, 500, std::nullopt},
      // Fractional sizes are counted as they are, not as they round.
      {100.5, 100.5, 1, 5940, std::nullopt},
      {100.5, 100.5, 1, 5941, "kiv: a GIF of 5941 frames of 101 x 101 px at `--scale 1` comes to 60005585 pixels, " +
                                  most},
  };
  for (const Case& c : cases) {
    const auto got = kiv::plot::gif_past_ceiling(sized(c.width, c.height), c.scale, c.frames);
    EXPECT_EQ(got, c.message) << c.width << "x" << c.height << " at " << c.scale << ", " << c.frames << " frames";
  }
  // A scale or a frame past their own ceilings is named first.
  EXPECT_EQ(kiv::plot::gif_past_ceiling(sized(800, 600), 20, 2),
            kiv::plot::gif_past_ceiling(sized(800, 600), 20));
  EXPECT_EQ(kiv::plot::gif_past_ceiling(sized(800, 600), 8, 2), kiv::plot::gif_past_ceiling(sized(800, 600), 8));
}

TEST(GifCeilings, FrameDocumentsProjectedFromTheMeanSoFar) {
  struct Case {
    std::size_t frames, drawn, bytes;
    bool past;
  };
  const Case cases[] = {
      // The first frame decides for all: 1000 x 16000 is the ceiling itself.
      {1000, 1, 16000, false},
      {1000, 1, 16001, true},
      // Later frames count as large as the mean of those drawn so far.
      {1000, 500, 500 * 16001, true},
      {1000, 500, 500 * 16000, false},
      {1000, 999, 999 * 16000 + 1, true},
      // Once every frame is drawn only what was drawn counts.
      {2, 2, 16000000, false},
      {2, 2, 16000001, true},
      // Counts whose product passes any integer still compare soundly.
      {1000, 1, std::size_t{1} << 62, true},
  };
  for (const Case& c : cases) {
    const auto got = kiv::plot::gif_documents_past_ceiling(c.frames, c.drawn, c.bytes);
    EXPECT_EQ(got.has_value(), c.past) << c.frames << " frames, " << c.drawn << " drawn, " << c.bytes << " bytes";
  }
  EXPECT_EQ(kiv::plot::gif_documents_past_ceiling(1000, 1, 90000),
            "kiv: a GIF of 1000 frames needs about 90000000 bytes of frame documents (each frame is drawn whole, with "
            "every still layer), past the most for one GIF, 16000000 bytes; play fewer frames or draw fewer marks.");
}

}  // namespace gif_ceilings_test
