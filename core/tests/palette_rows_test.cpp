// The palette check and colour advice called directly (cases where the colour
// column is absent, or the colour is a computed measure), and the search for
// a pile whose members disagree in sign.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "grammar/scopes.h"
#include "legality/palette_checks.h"
#include "legality/rule_checks.h"
#include "legality_fixtures.h"

namespace palette_rows_test {

using kiv::data::DataFrame;
using kiv::data::Tables;
using kiv::findings::Diagnostics;
using kiv::grammar::resolve_scopes;
using kiv::legality::check_palette_value;
using kiv::legality::color_advice;
using kiv::legality::colorless_split_advice;
using kiv::legality::DomainMatch;
using kiv::legality::opposite_sign_pair;
using kiv::legality::testing::plot_of;
using Pair = std::optional<std::pair<std::size_t, std::size_t>>;

std::vector<std::string> palette_findings(const std::string& plot, const Tables& tables) {
  Diagnostics out;
  kiv::legality::TableAnswers answers;
  check_palette_value(resolve_scopes(plot_of(plot)), tables, answers, out);
  std::vector<std::string> messages;
  for (const auto& d : out) {
    EXPECT_EQ(d.level, kiv::findings::DiagnosticLevel::Error);
    messages.push_back(d.message);
  }
  return messages;
}

Tables numbers_and_words() {
  Tables tables;
  tables.emplace("t", DataFrame{}
                          .with_float("a", {1, 2, 3})
                          .with_float("b", {4, 5, 6})
                          .with_str("g", {"p", "q", "r"}));
  return tables;
}

TEST(PaletteValue, ColourColumnNotFound) {
  const Tables tables = numbers_and_words();
  const std::string layer = R"("layers": [{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"},
      "color": {"field": "gone"}}}])";
  // A known name cannot be judged against a column that is not there.
  EXPECT_TRUE(palette_findings(R"({"data": "t", "palette": {"named": "okabe"}, )" + layer + "}", tables).empty());
  EXPECT_TRUE(palette_findings(R"({"data": "t", "palette": {"named": "viridis"}, )" + layer + "}", tables).empty());
  // An unknown one still is, and so are level names: nothing maps a text
  // column, so the levels are compared with nothing.
  EXPECT_EQ(palette_findings(R"({"data": "t", "palette": {"named": "virids"}, )" + layer + "}", tables).size(), 1u);
  EXPECT_TRUE(
      palette_findings(R"({"data": "t", "palette": {"levels": {"p": "red"}}, )" + layer + "}", tables).empty());
  // A plot-wide colour binding counts for the colour kind.
  EXPECT_EQ(palette_findings(R"({"data": "t", "palette": {"named": "kiv"}, "channels": {"color": {"field": "a"}},
      "layers": [{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}]})",
                             tables)
                .size(),
            1u);
}

TEST(PaletteValue, LevelsOnAComputedMeasure) {
  const Tables tables = numbers_and_words();
  EXPECT_EQ(palette_findings(R"({"data": "t", "palette": {"levels": {"p": "red"}}, "layers": [{"mark": "zone",
      "transforms": ["bin", "count"], "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}]})",
                             tables),
            std::vector<std::string>{
                "kiv: `palette()` names levels, but `color` is bound to `count`, a column of numbers, and numbers "
                "have no levels to name. For a ramp, give its stops without names, such as \"white\" and \"navy\", "
                "or name a ramp, such as `palette(\"viridis\")`."});
}

TEST(PaletteValue, LevelSuggestionTiesAndCharacters) {
  Tables tables;
  // Both "abx" and "aby" are one edit from "abz": the first drawn wins. "é"
  // counts as one character, so "é" (one edit from "e") is too short to offer.
  tables.emplace("t", DataFrame{}.with_float("a", {1, 2, 3, 4}).with_str("g", {"abx", "aby", "é", "zz"}));
  const auto found = palette_findings(R"({"data": "t", "palette": {"levels": {"abz": "red", "e": "blue",
      "zz": "green"}}, "layers": [{"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "a"},
      "color": {"field": "g"}}}]})",
                                      tables);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found[0].find(" Did you mean \"abx\"?"), std::string::npos) << found[0];
  EXPECT_EQ(found[1].find("Did you mean"), std::string::npos) << found[1];
}

TEST(ColorAdvice, ShadesNearestAndDefault) {
  EXPECT_EQ(color_advice("red50"),
            " `red50` is an R color name. kiv uses CSS colors, which have no numbered shades — use \"darkred\" or "
            "\"red\", or a hex value like \"#cccccc\" for an exact shade.");
  EXPECT_EQ(color_advice("Tomatoe"), " Did you mean \"tomato\"? Use a CSS color name, or a hex value like \"#4e79a7\".");
  EXPECT_EQ(color_advice(std::string(100000, 'x')),
            " Use a CSS color name like \"steelblue\", or a hex value like \"#4e79a7\".");
}

TEST(ColorlessSplitAdvice, OneChannelOrEachPair) {
  EXPECT_EQ(colorless_split_advice(plot_of(R"({"layers": [{"mark": "text"}, {"mark": "surface"}],
      "channels": {"color": {"field": "g"}}})")),
            "");
  EXPECT_EQ(colorless_split_advice(plot_of(R"({"layers": [{"mark": "line", "encodings": {"color": {"field": "g"}}},
      {"mark": "bar", "encodings": {"color": {"field": "g"}}}, {"mark": "point"}]})")),
            " For categories in a figure that has to print in black and white, reach for `pattern(<column>)` instead "
            "— it tells them apart without spending color.");
  EXPECT_EQ(colorless_split_advice(plot_of(R"({"layers": [{"mark": "bar", "encodings": {"color": {"field": "g"}}},
      {"mark": "point", "encodings": {"color": {"field": "g"}}}, {"mark": "bar", "encodings": {"color": {"field": "g"}}}]})")),
            " For categories in a figure that has to print in black and white, reach for `pattern(<column>)` on the "
            "`bar` layer and `shape(<column>)` on the `point` layer instead — each tells them apart without spending "
            "color.");
}

TEST(OppositeSignPair, EachWayOfMatchingDomains) {
  const std::vector<double> values = {2, -1, 3, -4, 5};
  const kiv::data::Texts texts = {"a", "b", "b", "c", "a"};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    DomainMatch match;
    std::vector<double> numbers;
    Pair want;
  };
  const Case cases[] = {
      {"every row at one position", DomainMatch::All, {}, Pair{{0, 1}}},
      {"never", DomainMatch::Never, {}, std::nullopt},
      // The partner may stand before the positive row.
      {"texts", DomainMatch::Text, {}, Pair{{2, 1}}},
      {"numbers within reach, the earliest partner",
       DomainMatch::Number,
       {7, 1 + 5e-10, 9, 1, 1},
       Pair{{4, 1}}},
      {"numbers just out of reach", DomainMatch::Number, {1, 1 + 2e-9, 9, 9 - 2e-9, 3}, std::nullopt},
      {"NaN and infinite domains never meet", DomainMatch::Number,
       {nan, nan, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0},
       std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opposite_sign_pair(values, c.match, &texts, c.numbers.empty() ? nullptr : &c.numbers), c.want)
        << c.what;
  }
  // No negative at all, or only NaN values: no pair.
  const std::vector<double> positive = {1, 2, nan};
  EXPECT_EQ(opposite_sign_pair(positive, DomainMatch::All, nullptr, nullptr), std::nullopt);
}

TEST(OppositeSignPair, LongColumnsStayFast) {
  // Every row positive but the last: one pass and a sort, not a search per row.
  const std::size_t n = 200000;
  std::vector<double> values(n, 1.0);
  std::vector<double> domain(n);
  for (std::size_t i = 0; i < n; ++i) domain[i] = static_cast<double>(i);
  values[n - 1] = -1.0;
  domain[n - 1] = 0.5;  // near nothing
  EXPECT_EQ(opposite_sign_pair(values, DomainMatch::Number, nullptr, &domain), std::nullopt);
  domain[n - 1] = 150000.0;
  EXPECT_EQ(opposite_sign_pair(values, DomainMatch::Number, nullptr, &domain), (Pair{{150000, n - 1}}));
}

}  // namespace palette_rows_test
