// End to end: a figure with far more layers or cells than a request may hold
// is refused as written, with the ceiling's own message, before its layers
// are read one by one; what only looks like one is still drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"

namespace layers_ceiling_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::run_strict;
using Lines = std::vector<std::string>;

const std::string kLayer = R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})";
const std::string kData = R"("data": {"p": {"floats": {"a": [1, 2, 3], "b": [4, 1, 9]}}})";

std::string layers(std::size_t n) {
  std::string out = "[";
  out.reserve(n * (kLayer.size() + 1) + 2);
  for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + kLayer;
  return out + "]";
}

TEST(LayersCeiling, TwoHundredThousandLayersAreRefusedWithTheCeilingsMessage) {
  const std::string plot = R"({"data": "p", "layers": )" + layers(200000) + "}";
  const std::string message = "kiv: a plot holds 200000 layers; this engine draws at most 1000 in one plot.";
  for (const std::string& spec : {plot, R"({"arrange": "beside", "cells": [)" + plot + "]}"}) {
    CliRun r = run_strict({}, R"({"spec": )" + spec + ", " + kData + "}");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err_lines(), Lines{message});
  }
  // The GIF road reads the request the same way.
  CliRun gif = run_strict({"--gif", "/nonexistent/never.gif"}, R"({"spec": )" + plot + ", " + kData + "}");
  EXPECT_EQ(gif.exit_code, 1);
  EXPECT_EQ(gif.err_lines(), Lines{message});
}

TEST(LayersCeiling, OnlyWhatReadsAsAPlotOrAPageCounts) {
  // A page ignores a key it does not declare, however long: drawn.
  const std::string page = R"({"spec": {"arrange": "beside", "layers": )" + layers(1001) + R"(, "cells": [{"data": "p", "layers": )" +
                           layers(1) + "}]}, " + kData + "}";
  CliRun drawn = run_strict({}, page);
  EXPECT_EQ(drawn.exit_code, 0) << drawn.err;
  EXPECT_NE(drawn.out.find("<svg"), std::string::npos);
  // A page of 401 cells, each a plot, is refused as the page it is.
  std::string cells;
  for (int i = 0; i < 401; ++i) cells += std::string(i ? "," : "") + R"({"data": "p", "theme": {"width": 10}, "layers": [)" + kLayer + "]}";
  CliRun refused = run_strict({}, R"({"spec": {"arrange": "below", "cells": [)" + cells + "]}, " + kData + "}");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err_lines(),
            Lines{"kiv: the page holds more than 400 cells, counted over every nested page; this engine draws at most 400."});
}

}  // namespace layers_ceiling_cli_test
