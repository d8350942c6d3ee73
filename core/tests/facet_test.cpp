/*
 * Pins how the facet, brush and region records are read from JSON, down to the wording of the
 * errors. Each record's test first runs a table that pairs a JSON text with either "ok" or the
 * exact message expected, then reads chosen texts again and compares the resulting values. The
 * records can be written as an object with named fields or as an array in field order, and both
 * forms are covered.
 */
#include "ir/facet.h"

#include <gtest/gtest.h>

#include "model_support.h"

namespace facet_test {

using kiv::ir::BrushDef;
using kiv::ir::FacetSpec;
using kiv::ir::RegionDef;
using model_test::Case;
using model_test::read;

TEST(FacetRead, Forms) {
  // An array may be shorter than three elements, but a fourth is refused even when it is null. A
  // key given twice is an error and does not let the later value win.
  const Case cases[] = {
      {R"({})", "ok"},
      {R"([])", "ok"},
      {R"(["g", "h", 3])", "ok"},
      {R"({"wrap": 2.5})", "invalid type: floating point `2.5`, expected usize"},
      {R"({"wrap": -1})", "invalid value: integer `-1`, expected usize"},
      {R"({"col": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"col": "a", "col": "b"})", "duplicate field `col`"},
      {R"(["g", null, null, null])", "invalid length 4, expected 3 elements in sequence"},
      {R"("g")", "invalid type: string \"g\", expected struct FacetSpec"},
  };
  model_test::expect_outcomes<FacetSpec>(cases);
  // The array order is col, row, wrap, and a null leaves its field unset. A wrap of 0 is kept as a
  // value, distinct from no wrap at all.
  EXPECT_EQ(read<FacetSpec>("{}"), FacetSpec{});
  EXPECT_EQ(read<FacetSpec>(R"(["g"])"), (FacetSpec{.col = "g", .row = std::nullopt, .wrap = std::nullopt}));
  EXPECT_EQ(read<FacetSpec>(R"([null, "g"])"), (FacetSpec{.col = std::nullopt, .row = "g", .wrap = std::nullopt}));
  EXPECT_EQ(read<FacetSpec>(R"({"col": null, "wrap": 0})"),
            (FacetSpec{.col = std::nullopt, .row = std::nullopt, .wrap = 0u}));
  // An optional record reads null as absent, which differs from {}, a record that is present with
  // nothing set.
  EXPECT_EQ(read<std::optional<FacetSpec>>("null"), std::nullopt);
}

TEST(BrushRead, Forms) {
  // A range that is too short and one that is too long give different messages. A null field is an
  // error here, while a null levels is accepted below and reads as the default.
  const Case cases[] = {
      {R"({})", "ok"},
      {R"([])", "ok"},
      {R"({"field": null})", "invalid type: null, expected a string"},
      {R"({"at": [1]})", "invalid length 1, expected an array of length 2"},
      {R"({"at": []})", "invalid length 0, expected an array of length 2"},
      {R"({"at": [1, null]})", "invalid type: null, expected f64"},
      {R"({"at": [1, 2, 3]})", "invalid length 3, expected 2 elements in sequence"},
      {R"({"at": 1})", "invalid type: integer `1`, expected an array of length 2"},
      {R"({"levels": ["a", 1]})", "invalid type: integer `1`, expected a string"},
      {R"({"levels": "a"})", "invalid type: string \"a\", expected a sequence"},
      {R"(["f", null, null, null])", "invalid length 4, expected 3 elements in sequence"},
  };
  model_test::expect_outcomes<BrushDef>(cases);
  EXPECT_EQ(read<BrushDef>("{}"), BrushDef{});
  EXPECT_EQ(read<BrushDef>(R"({"levels": null})"), BrushDef{});
  EXPECT_EQ(read<BrushDef>(R"(["gdp", [1, 5]])"), read<BrushDef>(R"({"field": "gdp", "at": [1, 5]})"));
  // Reversed ranges are read unchanged; the checker explains them.
  BrushDef reversed = read<BrushDef>(R"({"field": "gdp", "at": [5, 1.5]})");
  EXPECT_EQ(reversed.at, std::make_pair(5.0, 1.5));
  // Levels keep their order and their duplicates; the reader does not treat them as a set.
  BrushDef levels = read<BrushDef>(R"({"field": "c", "levels": ["a", "b", "a"]})");
  EXPECT_EQ(levels.levels, (std::vector<std::string>{"a", "b", "a"}));
}

TEST(BrushRead, ListOfBrushes) {
  using List = std::vector<BrushDef>;
  // An empty list is valid, but null is not a way to write one.
  EXPECT_TRUE(read<List>("[]").empty());
  EXPECT_EQ(read<List>("[{}]"), List{BrushDef{}});
  EXPECT_EQ(model_test::outcome<List>("null"), "invalid type: null, expected a sequence");
  EXPECT_EQ(model_test::outcome<List>("{}"), "invalid type: map, expected a sequence");
}

TEST(RegionRead, Forms) {
  // x and y are required, and with both missing x is the one reported. Path may be left out and is
  // then empty, yet an explicit null is refused.
  const Case cases[] = {
      {R"({"x": "a", "y": "b"})", "ok"},
      {R"({"x": "a"})", "missing field `y`"},
      {R"({})", "missing field `x`"},
      {R"({"x": "a", "y": null})", "invalid type: null, expected a string"},
      {R"({"x": "a", "y": "b", "path": null})", "invalid type: null, expected a sequence"},
      {R"({"x": "a", "y": "b", "path": [[0, 0, 1]]})", "invalid length 3, expected 2 elements in sequence"},
      {R"({"x": "a", "y": "b", "path": [[0]]})", "invalid length 1, expected an array of length 2"},
      {R"({"x": "a", "y": "b", "path": [0, 0]})", "invalid type: integer `0`, expected an array of length 2"},
      {R"([])", "invalid length 0, expected struct RegionDef with 3 elements"},
      {R"(["a"])", "invalid length 1, expected struct RegionDef with 3 elements"},
      {R"(["a", "b", [], null])", "invalid length 4, expected 3 elements in sequence"},
      {R"(["a", "b", null])", "invalid type: null, expected a sequence"},
  };
  model_test::expect_outcomes<RegionDef>(cases);
  EXPECT_EQ(read<RegionDef>(R"(["a", "b"])"), (RegionDef{.x = "a", .y = "b", .path = {}}));
  EXPECT_EQ(read<RegionDef>(R"({"y": "b", "x": "a", "path": [[0, 0], [1, 0], [0, 1]]})"),
            (RegionDef{.x = "a", .y = "b", .path = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}}}));
  EXPECT_EQ(read<std::optional<RegionDef>>("null"), std::nullopt);
}

}  // namespace facet_test
