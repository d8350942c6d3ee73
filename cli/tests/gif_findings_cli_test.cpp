// End to end: a GIF's findings are those of the same request drawn as one
// SVG document, line for line and in the same order, strict and lenient,
// although the GIF road gathers them without writing that document; and a
// strict refusal writes no GIF.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_cli.h"

namespace gif_findings_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

// A request of one plot over table t, its layers played by column p (two
// frames in every case), with `plot` added to the spec's keys.
std::string played(const std::string& plot, const std::string& layers, const std::string& table) {
  return R"({"spec": {"data": "t", )" + plot + R"("layers": )" + layers + R"(}, "data": {"t": )" + table + "}}";
}

struct Case {
  std::string name;
  std::string input;
  // What the SVG road does with the request, strict: 0 drawn, 2 refused.
  int strict_exit;
  // A text one of the findings holds, so that the case shows a finding
  // only the writing of its marks or its furniture finds.
  std::string finding;
};

std::vector<Case> cases() {
  const std::string play = R"("play": {"field": "p"})";
  return {
      {"crowded swarm",
       played("", R"([{"mark": "point", "transforms": ["dodge"], "style": {"size": 200},
           "encodings": {"x": {"field": "g"}, "y": {"field": "v"}, "color": {"field": "g"}, )" + play + "}}]",
              R"({"floats": {"v": [5, 5, 5, 5, 5, 5], "p": [0, 0, 0, 1, 1, 1]},
                  "strings": {"g": ["a", "a", "a", "b", "b", "b"]}})"),
       0, "has no room to set"},
      {"crowded repelled labels in facets",
       played(R"("facet": {"col": "f"}, )", R"([{"mark": "text", "transforms": ["repel"], "style": {"size": 1000},
           "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "label": {"field": "name"}, )" + play + "}}]",
              R"({"floats": {"x": [1, 2, 1, 2, 1, 2, 1, 2], "y": [1, 2, 1, 2, 1, 2, 1, 2],
                             "p": [0, 0, 0, 0, 1, 1, 1, 1]},
                  "strings": {"name": ["a", "b", "c", "d", "e", "f", "g", "h"],
                              "f": ["p", "p", "q", "q", "p", "p", "q", "q"]}})"),
       0, "after `repel` moved them"},
      {"legend left out",
       played(R"("theme": {"width": 150}, )", R"([{"mark": "point",
           "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "k"}, )" + play + "}}]",
              R"({"floats": {"a": [0, 5, 10, 0], "b": [0, 5, 10, 5], "p": [0, 0, 1, 1]},
                  "strings": {"k": ["first level", "second level", "first level", "third level"]}})"),
       0, "legend needs"},
      {"rows facing away on a globe",
       played(R"("coord": {"globe": {}}, )", R"([{"mark": "point",
           "encodings": {"x": {"field": "lon"}, "y": {"field": "lat"}, )" + play + "}}]",
              R"({"floats": {"lon": [0, 150, 30, 180], "lat": [0, 0, 10, -10], "p": [0, 0, 1, 1]}})"),
       0, "face away"},
      {"panels without room",
       played(R"("theme": {"width": 60}, "coord": {"polar": {}}, "facet": {"col": "f"}, )",
              R"([{"mark": "bar", "transforms": ["stack"],
           "encodings": {"x": {"field": "c"}, "y": {"field": "v"}, "color": {"field": "g"}, )" + play + "}}]",
              R"({"floats": {"v": [1, 2, 3, 4, 5, 6], "p": [0, 0, 0, 1, 1, 1]},
                  "strings": {"c": ["x", "y", "z", "x", "y", "z"], "g": ["u", "v", "u", "v", "u", "v"],
                              "f": ["m", "n", "o", "m", "n", "o"]}})"),
       2, "with no room to draw in"},
  };
}

struct Road {
  CliRun run;
  bool gif_written = false;
};

Road run_road(const Case& c, bool gif, bool strict, std::size_t index) {
  const std::string path = kiv_cli::testing::temp_path("gif-findings-" + std::to_string(index) +
                                                       (strict ? "-strict" : "-lenient") + ".gif");
  std::filesystem::remove(path);
  std::vector<std::string> args;
  if (gif) args = {"--gif", path};
  Road r{run_cli(Options{std::move(args), c.input, {strict ? "KIV_STRICT=1" : "KIV_STRICT=0"}, {}, ""}), false};
  r.gif_written = std::filesystem::exists(path);
  std::filesystem::remove(path);
  return r;
}

// The GIF road's lines with its closing report ("wrote N frames") left off.
std::vector<std::string> findings_of(const CliRun& run) {
  std::vector<std::string> lines = run.err_lines();
  if (run.exit_code == 0 && !lines.empty() && lines.back().rfind("kiv: wrote ", 0) == 0) lines.pop_back();
  return lines;
}

TEST(GifFindings, SameLinesAsTheDocumentAndNoFileWhenRefused) {
  const std::vector<Case> all = cases();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Case& c = all[i];
    for (const bool strict : {true, false}) {
      const std::string what = c.name + (strict ? " (strict)" : " (lenient)");
      const Road svg = run_road(c, false, strict, i);
      const Road gif = run_road(c, true, strict, i);
      ASSERT_EQ(svg.run.exit_code, strict ? c.strict_exit : 0) << what << "\n" << svg.run.err;
      EXPECT_NE(svg.run.err.find(c.finding), std::string::npos) << what << "\n" << svg.run.err;
      EXPECT_EQ(gif.run.exit_code, svg.run.exit_code) << what << "\n" << gif.run.err;
      EXPECT_EQ(findings_of(gif.run), svg.run.err_lines()) << what;
      EXPECT_EQ(gif.gif_written, gif.run.exit_code == 0) << what;
      if (gif.run.exit_code != 0) {
        EXPECT_EQ(gif.run.out, "") << what;
      }
    }
  }
}

}  // namespace gif_findings_cli_test
