/*
 * Runs small JSON plots through the legality check and pins the refusals given when bins, grid
 * cells, contour levels or the rows of a fit go past a fixed ceiling. In the cell test a layer's
 * text goes through `errors_of`, which wraps it in a one-layer plot over `three_rows` and keeps
 * the errors that speak of a ceiling. An empty expected list there means that no ceiling was
 * passed, not that the layer has no other finding. The fit test needs tens of thousands of rows,
 * so it builds its own tables and filters on different words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legality/check.h"
#include "legality_fixtures.h"

namespace legality_ceilings_test {

using kiv::data::DataFrame;
using kiv::data::Tables;
using kiv::findings::DiagnosticLevel;
using kiv::legality::testing::plot_of;

// The expected numbers in the cell test rest on these values. Both number columns span 0 to 2, so
// a bin width of 1e-9 gives 2 / 1e-9 = 2000000000 bins. The text column has three distinct values,
// which is the 3 in `3 × 400000`.
Tables three_rows() {
  Tables tables;
  tables.emplace("t", DataFrame{}
                          .with_float("a", {0, 1, 2})
                          .with_float("b", {0, 1, 2})
                          .with_str("c", {"p", "q", "r"}));
  return tables;
}

// The layer text is spliced into the plot unchanged, so it must be one complete JSON object.
// Messages keep the order in which the check reports them, which puts the x axis before the y axis
// in the expected lists.
std::vector<std::string> errors_of(const std::string& layer) {
  const std::string plot = R"({"data": "t", "layers": [)" + layer + "]}";
  std::vector<std::string> out;
  for (const auto& d : kiv::legality::check(plot_of(plot), three_rows())) {
    // Only the ceiling findings: other checks may speak about the same layer.
    const bool ceiling = d.message.find(", more than the ") != std::string::npos;
    // The bin, cell and contour-level refusals share this phrase, comma included. If their wording
    // changes, the filter must change with it, or the cases that expect nothing would pass without
    // testing anything.
    if (d.level == DiagnosticLevel::Error && ceiling) out.push_back(d.message);
  }
  return out;
}

// Each axis has 2000 bins, well under the 1000000 one axis can hold, so it is the product that
// refuses the layer. That finding comes once for the plane, not once per axis.
const std::string kGrid =
    "kiv: `zone * bin` here cuts the plane into 2000 × 2000 = 4000000 cells, more than the 1000000 one layer can "
    "hold. Ask for fewer: `bin(bins = )` sets how many cells each axis gets, and a wider `bin(width = )` makes "
    "fewer.";

// Two bin limits meet here: 1000000 per axis and 1000000 cells per layer. Both include the limit
// itself, so 1000 × 1000 fits. When an axis alone is over, the axis messages come without a cell
// message. Hexagons skip the product but not the axis limit: 2000 per axis passes, 1000001 does
// not.
TEST(CellCeilings, DenseGridsAndContourLevels) {
  // Huge counts must reach the message without passing through a double, which would turn
  // 9007199254740993 (2^53 + 1) into 9007199254740992. A width of 1e-320 makes 2 / width too large
  // for a double, and the message then says `countless`.
  const struct {
    const char* what;
    std::string layer;
    // Full messages in report order; an empty list means that no ceiling is passed.
    std::vector<std::string> want;
  } cases[] = {
      {"2000 bins per axis", R"({"mark": "zone", "transforms": ["bin"], "bin": {"bins": 2000},
          "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})",
       {kGrid}},
      {"1000 bins per axis fit", R"({"mark": "zone", "transforms": ["bin"], "bin": {"bins": 1000},
          "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})",
       {}},
      {"a tiny width", R"({"mark": "path", "transforms": ["bin"], "bin": {"width": 1e-9},
          "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})",
       {"kiv: `path * bin` here cuts the x axis into 2000000000 bins, more than the 1000000 one axis can hold. Ask "
        "for fewer: `bin(bins = )` sets how many bins the axis gets, and a wider `bin(width = )` makes fewer.",
        "kiv: `path * bin` here cuts the y axis into 2000000000 bins, more than the 1000000 one axis can hold. Ask "
        "for fewer: `bin(bins = )` sets how many bins the axis gets, and a wider `bin(width = )` makes fewer."}},
      {"hexagons past the bin ceiling", R"({"mark": "zone", "transforms": ["bin"],
          "bin": {"bins": 1000001, "tiling": "hex"}, "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})",
       {"kiv: `zone * bin` here cuts the x axis into 1000001 bins, more than the 1000000 one axis can hold. Ask "
        "for fewer: `bin(bins = )` sets how many bins the axis gets, and a wider `bin(width = )` makes fewer.",
        "kiv: `zone * bin` here cuts the y axis into 1000001 bins, more than the 1000000 one axis can hold. Ask "
        "for fewer: `bin(bins = )` sets how many bins the axis gets, and a wider `bin(width = )` makes fewer."}},
      {"a histogram past the bin ceiling", R"({"mark": "bar", "transforms": ["bin"], "bin": {"bins": 2000000},
          "encodings": {"x": {"field": "a"}}})",
       {"kiv: `bar * bin` here cuts the x axis into 2000000 bins, more than the 1000000 one axis can hold. Ask "
        "for fewer: `bin(bins = )` sets how many bins the axis gets, and a wider `bin(width = )` makes fewer."}},
      {"more bins than a count holds", R"({"mark": "bar", "transforms": ["bin", "mean"], "bin": {"width": 1e-320},
          "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})",
       {"kiv: `bar * bin` here cuts the x axis into countless bins, more than the 1000000 one axis can hold. Ask "
        "for fewer: `bin(bins = )` sets how many bins the axis gets, and a wider `bin(width = )` makes fewer."}},
      {"a count past 2^53 quoted as stated", R"({"mark": "bar", "transforms": ["bin"],
          "bin": {"bins": 18446744073709551615}, "encodings": {"x": {"field": "a"}}})",
       {"kiv: `bar * bin` here cuts the x axis into 18446744073709551615 bins, more than the 1000000 one axis can "
        "hold. Ask for fewer: `bin(bins = )` sets how many bins the axis gets, and a wider `bin(width = )` makes "
        "fewer."}},
      {"an odd count past 2^53 on both axes", R"({"mark": "zone", "transforms": ["bin"],
          "bin": {"bins": 9007199254740993}, "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})",
       {"kiv: `zone * bin` here cuts the x axis into 9007199254740993 bins, more than the 1000000 one axis can "
        "hold. Ask for fewer: `bin(bins = )` sets how many bins the axis gets, and a wider `bin(width = )` makes "
        "fewer.",
        "kiv: `zone * bin` here cuts the y axis into 9007199254740993 bins, more than the 1000000 one axis can "
        "hold. Ask for fewer: `bin(bins = )` sets how many bins the axis gets, and a wider `bin(width = )` makes "
        "fewer."}},
      {"a million bins fit", R"({"mark": "bar", "transforms": ["bin"], "bin": {"bins": 1000000},
          "encodings": {"x": {"field": "a"}}})",
       {}},
      {"hexagons are held sparsely", R"({"mark": "zone", "transforms": ["bin"], "bin": {"bins": 2000, "tiling": "hex"},
          "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})",
       {}},
      {"categories by bins", R"({"mark": "zone", "transforms": ["bin"], "bin": {"bins": 400000},
          "encodings": {"x": {"field": "c"}, "y": {"field": "b"}}})",
       {"kiv: `zone * bin` here cuts the plane into 3 × 400000 = 1200000 cells, more than the 1000000 one layer "
        "can hold. Ask for fewer: `bin(bins = )` sets how many cells each axis gets, and a wider `bin(width = )` "
        "makes fewer."}},
      {"a bar in the plane bins one axis", R"({"mark": "bar", "transforms": ["bin"], "bin": {"bins": 2000},
          "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})",
       {}},
      {"too many levels", R"({"mark": "path", "transforms": ["density"], "density": {"levels": 101},
          "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})",
       {"kiv: `density(levels = 101)` asks for 101 contour levels, more than the 100 one layer can trace. Ask for "
        "at most 100: a handful of levels reads best, and the default is 6."}},
      {"100 levels fit", R"({"mark": "path", "transforms": ["density"], "density": {"levels": 100},
          "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})",
       {}},
  };
  // Whole lists are compared, so an extra, missing or reordered message fails as well as a changed
  // word.
  for (const auto& c : cases) EXPECT_EQ(errors_of(c.layer), c.want) << c.what;
}

// The band's ceiling counts the rows of each group the fit reads, not the
// table's: two colours of 30,000 rows each pass, one more row in one refuses.
TEST(FitCeilings, SmoothBandCountsTheRowsOfEachGroup) {
  // Builds a table with `in_p` rows of group `p` followed by `in_q` rows of group `q`, and returns
  // the messages about the size of the fit.
  const auto findings = [](std::size_t in_p, std::size_t in_q) {
    std::vector<double> a;
    std::vector<std::string> g;
    for (std::size_t i = 0; i < in_p + in_q; ++i) {
      // The values repeat from 0 to 976, so a group of 50001 rows has just 977 distinct x values.
      // The refusal still quotes 50001, which shows that rows are counted, not distinct values.
      a.push_back(static_cast<double>(i % 977));
      g.emplace_back(i < in_p ? "p" : "q");
    }
    Tables tables;
    tables.emplace("t", DataFrame{}.with_float("a", a).with_float("b", a).with_str("g", g));
    const auto plot = plot_of(R"({"data": "t", "layers": [{"mark": "ribbon", "transforms": ["smooth_band"],
        "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "g"}}}]})");
    std::vector<std::string> out;
    // Unlike `errors_of`, this filter ignores the level, so the empty results below also rule out
    // a warning with these words.
    for (const auto& d : kiv::legality::check(plot, tables))
      if (d.message.find("fits at most") != std::string::npos) out.push_back(d.message);
    return out;
  };
  // Together the groups hold 60000 rows, more than 50000, yet neither group does on its own.
  EXPECT_TRUE(findings(30000, 30000).empty());
  // Exactly 50000 rows in one group still fit.
  EXPECT_TRUE(findings(50000, 5).empty());
  const auto past = findings(50001, 5);
  // Stops the test here if the list is empty, because the next check reads its first element.
  ASSERT_EQ(past.size(), 1u);
  EXPECT_TRUE(past[0].starts_with("kiv: `smooth_band` fits at most 50000 rows in one curve, and split by `g`, the "
                                  "largest group has 50001."))
      << past[0];
}

}  // namespace legality_ceilings_test
