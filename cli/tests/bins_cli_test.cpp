// End to end: the bins a layer asks for, as the checker judges them and the
// drawing cuts them: one rule for both, in the axis's own positions, and an
// axis past the bin ceiling refused rather than cut coarser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"

namespace bins_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::expect_checked;
using kiv_cli::testing::run_checked;

std::size_t count_of(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

// Eight rows over six decades on both axes, binned half a decade wide: the
// checker counts cells as the drawing does, in log positions (13 × 13), not
// over the raw values (millions of bins a side).
TEST(BinsCli, LogAxesAreBinnedInLogPositionsWhenChecked) {
  const std::string request = R"({"spec": {"data": "t", "layers": [{"mark": "zone", "transforms": ["bin"],
      "bin": {"width": 0.5},
      "encodings": {"x": {"field": "x", "scale": "log"}, "y": {"field": "y", "scale": "log"}}}]},
      "data": {"t": {"floats": {"x": [1, 10, 100, 1000, 10000, 100000, 1000000, 3000000],
                                "y": [2, 20, 200, 2000, 20000, 200000, 2000000, 5000000]}}}})";
  const CliRun run = run_checked(request, true);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The two top rows share a cell: seven cells drawn.
  EXPECT_EQ(count_of(run.out, R"(shape-rendering="crispEdges"/>)"), 7u) << run.out;
}

// Bins past the ceiling are refused with the size and the limit; drawn
// anyway, the layer has no bars (never bars at the centres of a coarser
// cut, which would misquote every bin).
TEST(BinsCli, BinsPastTheCeilingAreRefused) {
  const std::string layer = R"({"spec": {"data": "t", "layers": [{"mark": "bar",
      "transforms": ["bin", "mean", "stack"], "bin": {"bins": BINS},
      "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "color": {"field": "g"}}}]},
      "data": {"t": {"floats": {"x": [0, 1, 2, 3], "y": [1, -2, 3, 4]}, "strings": {"g": ["a", "b", "a", "b"]}}}})";
  const auto with_bins = [&layer](const std::string& bins) {
    std::string out = layer;
    out.replace(out.find("BINS"), 4, bins);
    return out;
  };
  const std::string refusal =
      "kiv: `bar * bin` here cuts the x axis into 2000000 bins, more than the 1000000 one axis can hold. Ask for "
      "fewer: `bin(bins = )` sets how many bins the axis gets, and a wider `bin(width = )` makes fewer.";
  expect_checked("two million bins", with_bins("2000000"), {refusal}, true);
  // The largest count a request can state is quoted as stated, not as the
  // nearest double ("18446744073709552000").
  expect_checked("the largest count", with_bins("18446744073709551615"),
                 {"kiv: `bar * bin` here cuts the x axis into 18446744073709551615 bins, more than the 1000000 one "
                  "axis can hold. Ask for fewer: `bin(bins = )` sets how many bins the axis gets, and a wider "
                  "`bin(width = )` makes fewer."},
                 true);
  // Drawn anyway, the layer has no bars: nothing is cut that fine.
  const std::string bar = R"(fill="#4e79a7" fill-opacity="0.820")";
  EXPECT_EQ(count_of(run_checked(with_bins("2000000"), false).out, bar), 0u);
  EXPECT_EQ(count_of(run_checked(with_bins("4"), false).out, bar), 2u);
  // A million bins still draw.
  const CliRun at_ceiling = run_checked(with_bins("1000000"), true);
  EXPECT_EQ(at_ceiling.exit_code, 0) << at_ceiling.err;
  EXPECT_EQ(count_of(at_ceiling.out, bar), 2u);
}

}  // namespace bins_cli_test
