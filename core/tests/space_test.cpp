/*
 * Checks how JSON text becomes a CoordSpace: which texts are refused and with what exact message,
 * and which view and default values the accepted ones give. The refusal table goes through
 * expect_outcomes; the other test reads each text and compares the result with a CoordSpace built
 * by hand, so a wrong default in a field the text leaves out fails too.
 */
#include "ir/space.h"

#include <gtest/gtest.h>

#include "model_support.h"

namespace space_test {

using kiv::ir::CoordKind;
using kiv::ir::CoordSpace;
using kiv::ir::GlobeView;
using kiv::ir::MapView;
using kiv::ir::NetworkView;
using kiv::ir::PolarView;
using kiv::ir::Preserve;
using kiv::ir::SpaceView;
using model_test::Case;
using model_test::read;

TEST(CoordSpaceRead, Refusals) {
  // The second string is "ok" or the full error text, so rewording a message breaks its row. A
  // kind without settings, such as flat, is accepted as a bare name or with null under it, while
  // polar and network are refused as bare names.
  const Case cases[] = {
      {R"("flat")", "ok"},
      {R"({"flat": null})", "ok"},
      {R"("nest")", "ok"},
      {R"({"flat": {}})", "invalid type: map, expected unit"},
      {R"("polar")", "invalid type: unit variant, expected newtype variant"},
      {R"("network")", "invalid type: unit variant, expected newtype variant"},
      {R"({"polar": null})", "invalid type: null, expected struct PolarView"},
      {R"({"polar": "x"})", "invalid type: string \"x\", expected struct PolarView"},
      {R"({"polar": {"start": null}})", "invalid type: null, expected f64"},
      {R"({"space": [1, 2, 3]})", "invalid length 3, expected 2 elements in sequence"},
      {R"({"polar": [1, 2]})", "invalid length 2, expected 1 element in sequence"},
      {R"({"map": {"preserve": "Angle"}})", "unknown variant `Angle`, expected `area` or `angle`"},
      {R"({"map": {"preserve": null}})", "invalid type: null, expected string or map"},
      {R"({"network": {"turn": "x"}})", "invalid type: string \"x\", expected f64"},
      {R"({"polar": {}, "flat": null})", "invalid value: map, expected map with a single key"},
      {R"({"globe": {"turn": 1, "turn": 2}})", "duplicate field `turn`"},
      {R"("Polar")", "unknown variant `Polar`, expected one of `flat`, `space`, `polar`, `globe`, `map`, `nest`, `network`"},
      {R"({"cube": {}})", "unknown variant `cube`, expected one of `flat`, `space`, `polar`, `globe`, `map`, `nest`, `network`"},
      {R"(3)", "invalid type: integer `3`, expected string or map"},
  };
  model_test::expect_outcomes<CoordSpace>(cases);
}

TEST(CoordSpaceRead, ViewsAndTheirDefaults) {
  EXPECT_EQ(read<CoordSpace>(R"("flat")").kind(), CoordKind::Flat);
  EXPECT_EQ(read<CoordSpace>(R"({"nest": null})").kind(), CoordKind::Nest);
  EXPECT_EQ(CoordSpace{}.kind(), CoordKind::Flat);

  for (const char* text : {R"({"polar": {}})", R"({"polar": []})"})
    EXPECT_EQ(read<CoordSpace>(text), CoordSpace{PolarView{0.0}}) << text;
  EXPECT_EQ(read<CoordSpace>(R"({"polar": [90]})"), CoordSpace{PolarView{90.0}});

  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // inside the braces.
  EXPECT_EQ(read<CoordSpace>(R"({"space": {}})"), (CoordSpace{SpaceView{.turn = 30.0, .tilt = 25.0}}));
  EXPECT_EQ(read<CoordSpace>(R"({"space": {"tilt": 60}})"), (CoordSpace{SpaceView{.turn = 30.0, .tilt = 60.0}}));
  // A list fills the fields in order and may stop early: 10 goes to turn, and tilt keeps its
  // default of 25.
  EXPECT_EQ(read<CoordSpace>(R"({"space": [10]})"), (CoordSpace{SpaceView{.turn = 10.0, .tilt = 25.0}}));
  // Out-of-range angles are the checker's business, not the reader's.
  EXPECT_EQ(read<CoordSpace>(R"({"space": {"tilt": 120}})"), (CoordSpace{SpaceView{.turn = 30.0, .tilt = 120.0}}));

  EXPECT_EQ(read<CoordSpace>(R"({"globe": {}})"), (CoordSpace{GlobeView{.turn = 0.0, .tilt = 0.0}}));
  EXPECT_EQ(read<CoordSpace>(R"({"globe": [-20, 45.5]})"), (CoordSpace{GlobeView{.turn = -20.0, .tilt = 45.5}}));

  EXPECT_EQ(read<CoordSpace>(R"({"map": {}})"), CoordSpace{MapView{Preserve::Area}});
  EXPECT_EQ(read<CoordSpace>(R"({"map": {"preserve": "angle"}})"), CoordSpace{MapView{Preserve::Angle}});
  // The list's one element is preserve, written here as a map from the variant name to null.
  EXPECT_EQ(read<CoordSpace>(R"({"map": [{"angle": null}]})"), CoordSpace{MapView{Preserve::Angle}});

  // A null turn reads the same as a missing one, whereas a null start in polar is refused.
  for (const char* text : {R"({"network": {}})", R"({"network": {"turn": null}})", R"({"network": []})"})
    EXPECT_EQ(read<CoordSpace>(text), CoordSpace{NetworkView{}}) << text;
  EXPECT_EQ(read<CoordSpace>(R"({"network": {"tilt": 10}})"),
            (CoordSpace{NetworkView{.turn = std::nullopt, .tilt = 10.0}}));
  // The null holds the place of turn, so that 10 lands in tilt.
  EXPECT_EQ(read<CoordSpace>(R"({"network": [null, 10]})"),
            (CoordSpace{NetworkView{.turn = std::nullopt, .tilt = 10.0}}));
}

}  // namespace space_test
