// Plots beyond the work ceilings are refused with one message and exit 1,
// in strict and lenient mode alike, before anything is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"

namespace ceiling_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

// A table of `n` rows whose column c has n distinct texts and year n numbers.
std::string request(int n, const std::string& layer_and_facet) {
  std::string names;
  std::string years;
  for (int i = 0; i < n; ++i) {
    if (i) {
      names += ", ";
      years += ", ";
    }
    names += std::string("\"p").append(std::to_string(i)).append("\"");
    years += std::to_string(1000 + i);
  }
  std::string out = R"({"spec": {"data": "t", )";
  out += layer_and_facet;
  out += R"(}, "data": {"t": {"strings": {"c": [)";
  out += names;
  out += R"(]}, "floats": {"year": [)";
  out += years;
  out += "]}}}}";
  return out;
}

TEST(CliCeilings, TooManyPanelsOrFramesExitOne) {
  const std::string facets = request(401, R"("facet": {"col": "c"}, "layers": [{"mark": "point",
      "encodings": {"x": {"field": "year"}, "y": {"field": "year"}}}])");
  for (const char* strict : {"KIV_STRICT=1", "KIV_STRICT=0"}) {
    CliRun r = run_cli(Options{{}, facets, {strict}, {}, ""});
    EXPECT_EQ(r.exit_code, 1) << strict;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err_lines(), (std::vector<std::string>{
                                 "kiv: this plot's facets make 401 panels, more than the 400 a plot may have. Facet "
                                 "by a column with fewer levels, or filter the rows."}));
  }
  const std::string frames = request(1001, R"("layers": [{"mark": "point",
      "encodings": {"x": {"field": "year"}, "y": {"field": "year"}, "play": {"field": "year"}}}])");
  CliRun played = run_cli(Options{{}, frames, {}, {"KIV_STRICT"}, ""});
  EXPECT_EQ(played.exit_code, 1);
  ASSERT_EQ(played.err_lines().size(), 1u);
  EXPECT_TRUE(played.err_lines()[0].starts_with("kiv: `play(year)` makes 1001 frames, more than the 1000"));
  // Within the ceilings: drawn, on a plot wide enough for 400 panels side by side.
  CliRun fine = run_cli(Options{{}, request(400, R"("facet": {"col": "c"}, "theme": {"width": 8000},
      "layers": [{"mark": "point",
      "encodings": {"x": {"field": "year"}, "y": {"field": "year"}}}])"), {}, {"KIV_STRICT"}, ""});
  EXPECT_EQ(fine.exit_code, 0) << fine.err;
}

}  // namespace ceiling_cli_test
