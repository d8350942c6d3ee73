/*
 * Pins how long each frame of a played plot is held and where the play binding comes from.
 * play_binding searches the layers and gives null when none binds play; hold_seconds takes that
 * result, null included, and divides the base of 0.8 seconds by the speed. Plot-wide bindings are
 * found only after resolve_scopes has copied them into the layers, so that call has to come first.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "grammar/play.h"
#include "grammar/scopes.h"
#include "legality_fixtures.h"

namespace grammar_play_test {

using kiv::grammar::hold_seconds;
using kiv::grammar::kHoldSeconds;
using kiv::grammar::play_binding;
using kiv::legality::testing::plot_of;

// Speed 2 gives 0.8 / 2 = 0.4 and speed 0.5 gives 1.6. Every other kind of value falls back to
// 0.8: zero would hold a frame forever, infinity would hold it for no time, and a negative or NaN
// speed gives no usable duration.
TEST(HoldSeconds, DividesByAFiniteSpeedAboveZeroOnly) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::optional<double> speed;
    double seconds;
  } cases[] = {
      {std::nullopt, 0.8}, {1.0, 0.8},  {2.0, 0.4},  {0.5, 1.6},  {4.0, 0.2},
      {0.0, 0.8},          {-0.0, 0.8}, {-2.0, 0.8}, {inf, 0.8},  {-inf, 0.8},
      {std::numeric_limits<double>::quiet_NaN(), 0.8},
  };
  for (const auto& c : cases) {
    kiv::ir::ChannelDef play;
    play.field = "t";
    play.speed = c.speed;
    // The speed is optional, so it is read for the failure text only when set.
    EXPECT_DOUBLE_EQ(hold_seconds(&play), c.seconds) << (c.speed ? std::to_string(*c.speed) : "no speed");
  }
  // No binding at all means the same hold as a binding without a speed.
  EXPECT_DOUBLE_EQ(hold_seconds(nullptr), 0.8);
  EXPECT_DOUBLE_EQ(kHoldSeconds, 0.8);
}

TEST(PlayBinding, TheFirstLayerThatBindsPlayItself) {
  const struct {
    const char* plot;
    const char* field;  // nullptr: no binding
  } cases[] = {
      {R"({"layers": []})", nullptr},
      {R"({"layers": [{"mark": "point"}]})", nullptr},
      {R"({"layers": [{"mark": "point"}, {"mark": "line", "encodings": {"play": {"field": "b"}}}]})", "b"},
      {R"({"layers": [{"mark": "point", "encodings": {"play": {"field": "a"}}},
                      {"mark": "line", "encodings": {"play": {"field": "b"}}}]})", "a"},
      // A plot-wide play is not a layer's until the scopes are resolved.
      {R"({"channels": {"play": {"field": "p"}}, "layers": [{"mark": "point"}]})", nullptr},
  };
  for (const auto& c : cases) {
    const kiv::ir::PlotSpec plot = plot_of(c.plot);
    // The plot is kept in a local because the pointer refers to a binding inside it.
    const kiv::ir::ChannelDef* play = play_binding(plot);
    if (!c.field) {
      EXPECT_EQ(play, nullptr) << c.plot;
      // A case without a binding ends here, since the checks below read through the pointer.
      continue;
    }
    ASSERT_NE(play, nullptr) << c.plot;
    EXPECT_EQ(play->field, c.field) << c.plot;
  }
}

// Runs the whole path: the plot-wide binding is copied into the layer with its speed, found there,
// and turned into 0.8 / 2 = 0.4 seconds.
TEST(PlayBinding, APlotWidePlayReachesTheResolvedLayers) {
  const kiv::ir::PlotSpec resolved = kiv::grammar::resolve_scopes(
      plot_of(R"({"channels": {"play": {"field": "p", "speed": 2}}, "layers": [{"mark": "point"}]})"));
  const kiv::ir::ChannelDef* play = play_binding(resolved);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->field, "p");
  EXPECT_DOUBLE_EQ(hold_seconds(play), 0.4);
}

}  // namespace grammar_play_test
