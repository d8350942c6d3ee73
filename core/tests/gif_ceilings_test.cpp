// The GIF road's ceiling on one frame's pixels, which bounds the memory of
// one raster.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ir/figure.h"
#include "reading.h"
#include "wire/ceilings.h"

namespace gif_ceilings_test {

using kiv::testing::parsed;

kiv::ir::Figure sized(double width, double height) {
  return kiv::ir::read::value<kiv::ir::Figure>(parsed(R"({"theme": {"width": )" + std::to_string(width) +
                                                      R"(, "height": )" + std::to_string(height) + R"(}, "layers": []})"));
}

// The scale has no ceiling of its own: the pixels it makes bound it.
TEST(GifCeilings, ScaleBoundByItsPixelsAlone) {
  EXPECT_EQ(kiv::wire::gif_past_ceiling(sized(100, 100), 20), std::nullopt);
  EXPECT_EQ(kiv::wire::gif_past_ceiling(sized(100, 100), 50), std::nullopt);
  EXPECT_EQ(kiv::wire::gif_past_ceiling(sized(100, 100), 51),
            "kiv: a GIF frame of 5100 x 5100 px at `--scale 51` is past the largest frame, 25000000 pixels; use a "
            "smaller scale.");
  // A scale whose frame no number can hold is refused, not drawn.
  EXPECT_TRUE(kiv::wire::gif_past_ceiling(sized(100, 100), 1e200).has_value());
}

}  // namespace gif_ceilings_test
