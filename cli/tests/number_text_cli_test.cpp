// End to end: numbers as the messages and the axes write them: the shortest
// form of a setting quoted back, labels of ticks stated between multiples of
// their step, and counted log axes over very wide spans of powers.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "run_cli.h"

namespace number_text_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::expect_checked;
using kiv_cli::testing::run_checked;

// The texts of the tick labels (text elements without attributes beyond
// their place), in document order.
std::vector<std::string> tick_labels(const std::string& svg) {
  std::vector<std::string> out;
  const std::regex label(R"(<text x="[-0-9.]+" y="[-0-9.]+">([^<]*)</text>)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

TEST(NumberTextCli, SettingsAreQuotedInTheirShortestForm) {
  const std::string request = R"({"spec": {"data": "t", "layers": [{"mark": "bar", "style": {"size": 1e23},
      "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}}]},
      "data": {"t": {"floats": {"x": [0, 1], "y": [1, 2]}}}})";
  expect_checked("size 1e23", request,
                 {"kiv: `style(size = 100000000000000000000000)` — a bar has no size to set. Remove it, or use a mark "
                  "that has one: `point`, `line`, `step`, `interval`, `box`, `text`, `path` or `rule`."},
                 true);
}

// Three bins over 0..3 put their ticks at the bin centres, step 1: each
// shows its own value, not the value rounded to the step.
TEST(NumberTextCli, TicksAtBinCentresShowTheirValues) {
  const CliRun run = run_checked(R"({"spec": {"data": "t", "layers": [{"mark": "bar", "transforms": ["bin"],
      "bin": {"bins": 3}, "encodings": {"x": {"field": "x"}}}]},
      "data": {"t": {"floats": {"x": [0, 1, 2, 3]}}}})",
                                 true);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> labels = tick_labels(run.out);
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 3),
            (std::vector<std::string>{"0.5", "1.5", "2.5"}));
}

// Three bins over 0..1 centre at 1/6, 1/2 and 5/6, a third apart: the step's
// one decimal would write 1/6 as "0.2", a tenth of the step off, so each
// label gets exactly one decimal more, not as many as the value has.
TEST(NumberTextCli, TicksAtBinCentresGetOneDecimalMore) {
  const CliRun run = run_checked(R"({"spec": {"data": "t", "layers": [{"mark": "bar", "transforms": ["bin"],
      "bin": {"bins": 3}, "encodings": {"x": {"field": "x"}}}]},
      "data": {"t": {"floats": {"x": [0, 0.5, 1]}}}})",
                                 true);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> labels = tick_labels(run.out);
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 3),
            (std::vector<std::string>{"0.17", "0.50", "0.83"}));
}

// y from 1 to 1e30 on base 1.001 spans 69,113 whole powers: three ticks asked,
// three drawn.
TEST(NumberTextCli, CountedLogTicksOverManyPowers) {
  const CliRun run = run_checked(R"({"spec": {"data": "t", "layers": [{"mark": "point",
      "encodings": {"x": {"field": "x"}, "y": {"field": "y", "scale": "log", "base": 1.001, "tick_count": 3}}}]},
      "data": {"t": {"floats": {"x": [0, 1], "y": [1, 1e30]}}}})",
                                 true);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> labels = tick_labels(run.out);
  ASSERT_EQ(labels.size(), 9u);  // six on x, three on y
  const std::vector<std::string> y(labels.end() - 3, labels.end());
  EXPECT_EQ(y, (std::vector<std::string>{"1", "1.001³⁶²⁸³", "1.001⁷²⁵⁶⁶"}));
}

// y from 1e100 to 1e300 on base 1.001 lies far from exponent 0: five ticks
// asked, five drawn, every 119,026th power.
TEST(NumberTextCli, CountedLogTicksFarFromExponentZero) {
  const CliRun run = run_checked(R"({"spec": {"data": "t", "layers": [{"mark": "point",
      "encodings": {"x": {"field": "x"}, "y": {"field": "y", "scale": "log", "base": 1.001, "tick_count": 5}}}]},
      "data": {"t": {"floats": {"x": [0, 1], "y": [1e100, 1e300]}}}})",
                                 true);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> labels = tick_labels(run.out);
  ASSERT_EQ(labels.size(), 11u);  // six on x, five on y
  const std::vector<std::string> y(labels.end() - 5, labels.end());
  EXPECT_EQ(y, (std::vector<std::string>{"1.001²³⁸⁰⁵²", "1.001³⁵⁷⁰⁷⁸", "1.001⁴⁷⁶¹⁰⁴", "1.001⁵⁹⁵¹³⁰",
                                         "1.001⁷¹⁴¹⁵⁶"}));
}

}  // namespace number_text_cli_test
