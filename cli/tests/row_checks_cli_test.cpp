// End to end: the checks that read a layer's table — areas over one another,
// shape and pattern sets that start over, borders on crosses, jitter, point
// dodge, bounds, zone sides, cell summaries, rules, stack signs and limits
// that cut rows — as kiv-cli reports them, strict and lenient.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"

namespace row_checks_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;
using Lines = std::vector<std::string>;

using kiv_cli::testing::kRefused;

constexpr auto& cli = kiv_cli::testing::run_checked;

// Filled positionally by brace lists throughout the tests, so the order of the fields is part of
// how every case is written. A new field placed anywhere but at the end would shift the values of
// the existing cases.
struct Case {
  // Handed on as the first argument of `expect_checked`, ahead of the request. It describes the
  // situation in words and has no part in building the JSON.
  std::string what;
  // Pasted into the JSON unescaped, so it must be a comma-separated run of members with no
  // enclosing braces and no comma at either end. `"coord": "nest", "layers": [...]` is a valid
  // value.
  std::string plot;   // the plot's members after "data"
  // An empty list is an expectation too: it says the plot must draw no finding at all, as for
  // jitter at 1.25. The strings are whole messages, so a change in the wording of a check has to
  // be repeated here.
  Lines findings;     // every finding, in order
  // The default suits the refusals, which can stop after their findings. A case that expects only
  // warnings, or nothing, has to say `false` itself.
  bool blocks = true; // an Error or Unsupported among them
};

// Table t: numbers a, b (and v, with a negative), categories g, h and s (two
// values each, four rows).
const std::string kTable = R"({"floats": {"a": [1, 2, 3, 4], "b": [4, 5, 6, 7], "v": [5, -3, 2, 4]},
    "strings": {"g": ["p", "p", "q", "q"], "h": ["u", "v", "u", "v"], "s": ["m", "n", "m", "n"]}})";

// Joins the pieces into one JSON document by plain concatenation. The name `t` is written twice,
// once as the spec's data source and once as the key of the table, and the two must stay equal for
// the plot to find its columns. The brace after `plot` closes the spec; the last two close the
// data object and the whole request. Neither argument is checked or escaped here, so malformed
// text passes straight into the request.
std::string request(const std::string& plot, const std::string& table = kTable) {
  return R"({"spec": {"data": "t", )" + plot + R"(}, "data": {"t": )" + table + "}}";
}

// Builds the request from the case and passes it on with the expected findings and the blocking
// flag. The table is a separate argument rather than a part of `Case`, so a test that needs other
// rows, such as eight categories or a column of dates, calls this directly with its own JSON.
void expect_case(const Case& c, const std::string& table = kTable) {
  kiv_cli::testing::expect_checked(c.what, request(c.plot, table), c.findings, c.blocks);
}

// Gives every case the default table, since it passes none along. A case that depends on
// particular rows therefore can't go in such a list unless `kTable` already holds them.
void run_table(const std::vector<Case>& cases) {
  for (const Case& c : cases) expect_case(c);
}

// n rows: a and b count up, column s holds categories c1 ... cn.
std::string categories_table(int n) {
  // Gathers the JSON array body that serves both `a` and `b`, so the two columns are equal row by
  // row.
  std::string numbers;
  // Gathers the quoted category names. They are appended in counting order, so `c5` is the fifth
  // category in the column's order, which the expected findings about crosses rely on.
  std::string texts;
  // Counts from 1 so that the number in a name is also its position: row 5 holds 5, 5 and `c5`.
  // With n at 0 the loop doesn't run and the arrays come out empty.
  for (int i = 1; i <= n; ++i) {
    // The separator goes before every item but the first, which leaves no trailing comma for JSON
    // to reject. For n = 3 this yields `1, 2, 3`.
    numbers += (i > 1 ? ", " : "") + std::to_string(i);
    // Both alternatives carry the opening quote and the letter c, and differ only in the leading
    // comma; the closing quote follows the number. For n = 3 the result is `"c1", "c2", "c3"`.
    texts += (i > 1 ? ", \"c" : "\"c") + std::to_string(i) + "\"";
  }
  // Every column has n entries, so the table stays rectangular, and no category repeats: n is both
  // the row count and the category count.
  return R"({"floats": {"a": [)" + numbers + R"(], "b": [)" + numbers + R"(]}, "strings": {"s": [)" + texts + "]}}";
}

// Everything here is expected to warn without blocking, so each case sets the flag to `false`. The
// area cases run on the default table; the shape and pattern cases bring tables sized to run past
// the end of a set.
TEST(RowChecks, AreasShapesAndCrosses) {
  // Both `g` and `h` hold two values, hence the 2 regions in each message. The first case splits
  // by colour; the second has no colour, so the group binding must be the one named. Swapping the
  // column between the cases shows that the message follows the binding and isn't fixed text.
  run_table({
      {"an opaque area split in two", R"("layers": [{"mark": "area",
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "g"}}}])",
       {"kiv: `area` split by `g` draws 2 regions on top of one another, and the last one drawn can hide the rest. "
        "Add `style(opacity = 0.5)` to see through them, or use `line` to compare shapes without filling."},
       false},
      {"the group binding counts when nothing colours", R"("layers": [{"mark": "area",
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "group": {"field": "h"}}}])",
       {"kiv: `area` split by `h` draws 2 regions on top of one another, and the last one drawn can hide the rest. "
        "Add `style(opacity = 0.5)` to see through them, or use `line` to compare shapes without filling."},
       false},
  });

  // Shared by the next two cases, so that only the number of categories differs between them. The
  // border size is there for the finding about crosses, which concerns border settings; the shape
  // sits on the layer itself, unlike in the plot-wide case further down.
  const std::string point_shapes = R"("layers": [{"mark": "point", "style": {"border_size": 1},
      "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "shape": {"field": "s"}}}])";
  // With 7 glyphs, 8 categories leave 8 - 7 = 1 to share, which also exercises the singular
  // wording. Crosses fall at positions 5, 12, 19 and so on, and only 5 lies within 8, so `c5`
  // stands alone. The overflow is expected before the cross.
  expect_case({"eight shapes with a border: one overflows, the fifth is a cross",
               point_shapes,
               {"kiv: `shape(s)` has 8 categories and `point` draws 7 glyphs, so the set starts over: 1 category "
                "shares a glyph with an earlier one. Use `color(s)`, whose default palette has twenty, or give each "
                "category its own panel with `facet(s)`.",
                "kiv: `shape(s)` draws `c5` as a `cross`, and a cross is two strokes with no fill, so `border_color` "
                "and `border_size` outline every other point and not those. The glyphs follow the column's order: "
                "the fifth category, and every seventh after it, is a cross, so a column of four categories or fewer "
                "draws none."},
               false},
              categories_table(8));
  // Here 19 - 7 = 12 categories share a glyph, now in the plural. Nineteen is the smallest count
  // that reaches a third cross, at 5, 12 and 19, so the message has to join three names with a
  // comma and an "and".
  expect_case({"nineteen shapes: three crosses, and twelve share",
               point_shapes,
               {"kiv: `shape(s)` has 19 categories and `point` draws 7 glyphs, so the set starts over: 12 categories "
                "share a glyph with an earlier one. Use `color(s)`, whose default palette has twenty, or give each "
                "category its own panel with `facet(s)`.",
                "kiv: `shape(s)` draws `c5`, `c12` and `c19` as a `cross`, and a cross is two strokes with no fill, "
                "so `border_color` and `border_size` outline every other point and not those. The glyphs follow the "
                "column's order: the fifth category, and every seventh after it, is a cross, so a column of four "
                "categories or fewer draws none."},
               false},
              categories_table(19));
  // Dashes have a shorter set than glyphs: 6 - 5 = 1 category starts over. The message must speak
  // of `pattern`, `line` and dashes where the point cases speak of shapes and glyphs. A single
  // finding is expected, since nothing here is drawn as a cross.
  expect_case({"six dashes on a line", R"("layers": [{"mark": "line",
                  "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "pattern": {"field": "s"}}}])",
               {"kiv: `pattern(s)` has 6 categories and `line` draws 5 dashes, so the set starts over: 1 category "
                "shares a dash with an earlier one. Use `color(s)`, whose default palette has twenty, or give each "
                "category its own panel with `facet(s)`."},
               false},
              categories_table(6));
  // A shape the plot binds for every layer is not the layer's own choice.
  expect_case({"a plot-wide shape", R"("channels": {"shape": {"field": "s"}}, "layers": [{"mark": "point",
                  "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])",
               {},
               false},
              categories_table(8));
}

// Covers the two ways of moving points off one another. The dodge cases all use the same mark and
// transform and vary the positions or the coordinate system, because the kinds of column on `x`
// and `y` decide which explanation is due.
TEST(RowChecks, JitterAndDodge) {
  // The amount of -0.0 compares equal to zero and must be reported as `jitter(0)`, without the
  // sign; it warns, while jitter on a line blocks. For dodge, `g` and `h` are categories and `a`
  // and `b` numbers: one of each is the flat arrangement the swarm needs, so the cube case keeps
  // `g` against `b` and adds only `z`. Two categories and two numbers then fail for opposite
  // reasons. The nest case has two numbers again, yet its findings must come from the nest, first
  // about `dodge` and then about `point`.
  run_table({
      {"jitter on a line", R"("layers": [{"mark": "line", "transforms": ["jitter"], "jitter": {"amount": 9},
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])",
       {"kiv: `jitter` spreads overlapping points sideways so a strip plot's density shows — but `line` is not a "
        "point mark. A connected path or filled region is one shape, not a cloud of separate points to spread."}},
      {"jitter of nothing", R"("layers": [{"mark": "point", "transforms": ["jitter"], "jitter": {"amount": -0.0},
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {"kiv: `jitter(0)` moves no point, so this draws the same plot as `point` without it. Drop `jitter`, or give "
        "it a spread: `jitter` alone spreads by the default, `jitter(0.5)` by half of it. Drawn as asked."},
       false},
      {"jitter at the slot's edge", R"("layers": [{"mark": "point", "transforms": ["jitter"], "jitter": {"amount": 1.25},
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {},
       false},
      {"dodge in a cube", R"("layers": [{"mark": "point", "transforms": ["dodge"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}, "z": {"field": "a"}, "color": {"field": "h"}}}])",
       {"kiv: `point * dodge` in a cube is valid grammar, but this engine does not draw it: the swarm sets points "
        "apart across a category's slot on the page, and in a cube that slot is a strip of floor seen at an angle. "
        "Drop `z()` to draw the swarm flat."}},
      {"dodge over two categories", R"("layers": [{"mark": "point", "transforms": ["dodge"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "h"}, "color": {"field": "s"}}}])",
       {"kiv: `point * dodge` keeps one axis true and sets points apart along the other, and here both `x` and `y` "
        "are categories, so neither holds a measurement to keep. To show a crowded cell, `point * jitter` spreads "
        "its points inside it, and `zone * count` colors it by how many rows it holds."}},
      {"dodge over two numbers", R"("layers": [{"mark": "point", "transforms": ["dodge"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "s"}}}])",
       {"kiv: `point * dodge` sets points apart inside a category's slot and moves them along the category axis "
        "only, but here neither `x` nor `y` is a category — there is no slot to swarm in, and moving a measured "
        "value would misplace it. For overplotting on two continuous axes, `style(opacity = )` reveals density "
        "without moving any point off its value."}},
      {"dodge in a nest", R"("coord": "nest", "layers": [{"mark": "point", "transforms": ["dodge"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "s"}}}])",
       // The swarm says nothing there; the nest's own check refuses dodge.
       {"kiv: `dodge` decides what happens when two marks land in the same place, and in a `nest()` plot none can — "
        "the packing gives every piece its own region, which is what makes the areas add up to the panel. Drop "
        "`dodge`; the shares are the same without it. For pieces laid end to end instead, `dodge` is at home flat "
        "and in `polar()`.",
        "kiv: `point` is placed by a position, and a packing has none to give it — its two directions are not axes, "
        "and two neighboring regions are not near each other in the data (Quellmor §13.3.4.1). Drop `nest()` to "
        "draw `point` flat, or use `bar` or `text`."}},
  });
}

// Runs from who may use bounds, through which bounds are complete and readable, to what a zone can
// summarize. Apart from the plain zone over two categories, every case is expected to block.
TEST(RowChecks, BoundsAndZones) {
  // The bar case also lacks a bounds record, but only the mark is to be reported. The half-pair
  // case writes `start` before `lower` while the message lists `lower` first, so the order isn't
  // that of the request. The interval expects one finding for each bad column, with the same
  // wording for an absent column and a text column. The zone summaries check positions and colour
  // separately: mean has one numeric position, max has two and so needs the plural wording, and
  // median has categories on both, leaving the text column `s` as the sole complaint.
  run_table({
      {"a bar takes no bounds", R"("layers": [{"mark": "bar", "transforms": ["bounds"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {"kiv: `bounds` supplies a pre-computed low/high pair, which five marks draw — `ribbon` fills it, `interval` "
        "whiskers it, `line`/`step` trace its two boundaries, `zone` shades the region between them — but `bar` is "
        "none of those. For a single value per group, a summary like `mean` is the transform you want."}},
      {"a line without a bounds record", R"("layers": [{"mark": "line", "transforms": ["bounds"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])",
       {"kiv: `bounds` needs two column names — `bounds(lower, upper)`."}},
      {"a zone given halves of two pairs", R"("layers": [{"mark": "zone", "transforms": ["bounds"],
         "bounds": {"start": "a", "lower": "b"}, "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])",
       {"kiv: `zone` was given `lower`, `start` but not the other half of any pair. A rectangle needs both ends of a "
        "side: `bounds(lower, upper)`, `bounds(start, end)`, or all four."}},
      {"an interval whose bound columns are not numbers", R"("layers": [{"mark": "interval", "transforms": ["bounds"],
         "bounds": {"lower": "missing", "upper": "h"}, "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {"kiv: `bounds` reads a pre-computed numeric column, and `missing` is not one in the data. Check the name, or "
        "compute the bound first — kiv draws it, it does not fit the model.",
        "kiv: `bounds` reads a pre-computed numeric column, and `h` is not one in the data. Check the name, or "
        "compute the bound first — kiv draws it, it does not fit the model."}},
      {"a zone over categories has its sides", R"("layers": [{"mark": "zone",
         "encodings": {"x": {"field": "g"}, "y": {"field": "h"}, "color": {"field": "a"}}}])",
       {},
       false},
      {"a zone mean over a numeric x", R"("layers": [{"mark": "zone", "transforms": ["mean"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "h"}, "color": {"field": "b"}}}])",
       {"kiv: `zone * mean` summarizes `b` inside the cell each pair of categories owns, and `x(a)` carries numbers "
        "— a number is a point, so it owns no cell to summarize into. Either put a category on both positions, or "
        "cut the numeric axis into cells first: `zone * bin * mean + x(<a>) + y(<b>) + color(b)` bins where your "
        "data lives and means `b` inside each cell."}},
      {"a zone max over two numbers", R"("layers": [{"mark": "zone", "transforms": ["max"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "v"}}}])",
       {"kiv: `zone * max` summarizes `v` inside the cell each pair of categories owns, and `x(a)` and `y(b)` both "
        "carry numbers — a number is a point, so it owns no cell to summarize into. Either put a category on both "
        "positions, or cut the numeric axis into cells first: `zone * bin * max + x(<a>) + y(<b>) + color(v)` bins "
        "where your data lives and maxs `v` inside each cell."}},
      {"a zone median of a text column", R"("layers": [{"mark": "zone", "transforms": ["median"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "h"}, "color": {"field": "s"}}}])",
       {"kiv: `zone * median` reduces `color(s)` within each cell, and `s` is not a numeric column — there is no "
        "median of a category. Name the column you want summarized, or count the rows in each cell instead: `zone "
        "* count + x(<a>) + y(<b>)`."}},
  });
}

// A rule takes exactly one position, so the cases come from both sides of that: too many, then
// none that can be used. All of them block.
TEST(RowChecks, Rules) {
  // The two and three position cases check the count word and both joined lists, the columns with
  // "and" and the suggested layers with "or", in the order x, y, z. In the third case the position
  // is bound on the plot, not on the layer, and the message must still name `nowhere` as the
  // column the table lacks. The last has no binding anywhere, so that clause has to drop out while
  // the rest of the message stays.
  run_table({
      {"a rule on x and z", R"("layers": [{"mark": "rule",
         "encodings": {"x": {"field": "a"}, "z": {"field": "b"}}}])",
       {"kiv: `rule` is placed by one column, and this layer names two — `x(a)` and `z(b)` — so only one of them "
        "could be drawn. Write one position on each `rule` layer: `rule + x(a)` or `rule + z(b)`."}},
      {"a rule on three positions", R"("layers": [{"mark": "rule",
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "v"}}}])",
       {"kiv: `rule` is placed by one column, and this layer names three — `x(a)`, `y(b)` and `z(v)` — so only one "
        "of them could be drawn. Write one position on each `rule` layer: `rule + x(a)`, `rule + y(b)` or `rule + "
        "z(v)`."}},
      {"a rule on a missing column", R"("x": {"field": "nowhere"}, "layers": [{"mark": "rule"}])",
       {"kiv: `rule` needs a position and has none — this table has no `nowhere`. A rule is placed by one column "
        "and spans the other axis, so its table must hold the column the plot is placed by: `x(<column>)` stands it "
        "up, `y(<column>)` lays it down."}},
      {"a rule with nothing to go by", R"("layers": [{"mark": "rule"}])",
       {"kiv: `rule` needs a position and has none. A rule is placed by one column and spans the other axis, so its "
        "table must hold the column the plot is placed by: `x(<column>)` stands it up, `y(<column>)` lays it "
        "down."}},
  });
}

// What matters is whether signs mix within one pile, not within the column. The list holds the
// mixed piles, and the case after it has both signs in `v` but keeps them in separate piles.
TEST(RowChecks, StackSigns) {
  // In the default table the pile at p holds 5 for `m` and -3 for `n`, while the one at q holds 2
  // and 4 and agrees, so just p is reported. The block of 3 in the message is the size of -3. The
  // second case swaps `x` and `y` and expects the same text to the letter, since the piles still
  // stand on `g` and the values still come from `v`.
  run_table({
      {"a stacked negative bar", R"("layers": [{"mark": "bar", "transforms": ["stack"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "v"}, "color": {"field": "s"}}}])",
       {"kiv: `bar * stack` piles the groups at one position on top of one another, and at g = p they disagree in "
        "sign — `m` is 5 and `n` is -3. A pile has one direction: the band going the other way is drawn *inside* "
        "the ones below it, so the plot would show a block of 3 where the number is negative and read its sign "
        "backwards. Either keep the sign and drop the pile — `bar * dodge` sets the groups side by side instead, "
        "and a dodged bar keeps its own baseline, so a negative one hangs below the axis where a reader can see "
        "that it is negative — or keep the pile and drop the sign, stacking magnitudes you took the absolute value "
        "of in the host. (A pile whose members agree stays legal both ways: all-negative grows downward from zero "
        "exactly as all-positive grows up.)"}},
      {"sideways, the piles stand on y", R"("layers": [{"mark": "bar", "transforms": ["stack"],
         "encodings": {"x": {"field": "v"}, "y": {"field": "g"}, "color": {"field": "s"}}}])",
       {"kiv: `bar * stack` piles the groups at one position on top of one another, and at g = p they disagree in "
        "sign — `m` is 5 and `n` is -3. A pile has one direction: the band going the other way is drawn *inside* "
        "the ones below it, so the plot would show a block of 3 where the number is negative and read its sign "
        "backwards. Either keep the sign and drop the pile — `bar * dodge` sets the groups side by side instead, "
        "and a dodged bar keeps its own baseline, so a negative one hangs below the axis where a reader can see "
        "that it is negative — or keep the pile and drop the sign, stacking magnitudes you took the absolute value "
        "of in the host. (A pile whose members agree stays legal both ways: all-negative grows downward from zero "
        "exactly as all-positive grows up.)"}},
  });
  // One pile all positive, the other all negative: each grows its own way.
  expect_case({"signs that differ at different positions", R"("layers": [{"mark": "bar", "transforms": ["stack"],
                  "encodings": {"x": {"field": "g"}, "y": {"field": "v"}, "color": {"field": "s"}}}])",
               {},
               false},
              R"({"floats": {"v": [5, 3, -2, -4]}, "strings": {"g": ["p", "p", "q", "q"], "s": ["m", "n", "m", "n"]}})");
}

// Separates limits that remove some rows, which warn, from limits that remove all of them, which
// block. The column `d` is stored among the floats as seconds and also listed under `dates`, and
// the expected messages show its values and limits as calendar days.
TEST(RowChecks, LimitsThatCutRows) {
  // Moments: 2024-01-01, 2024-01-02, 2024-01-03 (seconds since 1970).
  const std::string dates = R"({"floats": {"d": [1704067200, 1704153600, 1704240000], "b": [1, 2, 3]},
      "dates": {"d": "day"}})";
  // The limit 1704100000 lies 32800 seconds, a little over nine hours, into 2024-01-01. The first
  // row is the midnight that begins that day, so it is cut, though the message prints the same
  // date for the limit; the other two rows stay, giving 1 of 3. The open end is printed as an
  // ellipsis.
  expect_case({"a date limit with an open end", R"("layers": [{"mark": "point",
                  "encodings": {"x": {"field": "d", "limits": [1704100000, null]}, "y": {"field": "b"}}}])",
               {"kiv: `x(d, limits = …)` excludes 1 of 3 rows, which fall outside [2024-01-01, …]. Stating a domain "
                "is what removes them — widen the limits if they should be drawn."},
               false},
              dates);
  // Both channels miss the data, from opposite sides: the dates end in 2024, before limits that
  // start in 2027, and `b` starts at 1, above an upper limit of 0.5. Each channel must be reported
  // in its own finding, `x` before `y`, even though either alone would empty the panel. The open
  // end is now the lower one, so the ellipsis comes first in its range.
  expect_case({"limits that leave nothing, on two channels", R"("layers": [{"mark": "point",
                  "encodings": {"x": {"field": "d", "limits": [1800000000, 1900000000]},
                                "y": {"field": "b", "limits": [null, 0.5]}}}])",
               {"kiv: `x(d, limits = …)` leaves no rows at all — `d` runs 2024-01-01 to 2024-01-03, which does not "
                "meet [2027-01-15, 2030-03-17], so the panel would be empty with axes drawn over nothing. Widen the "
                "limits, or remove them.",
                "kiv: `y(b, limits = …)` leaves no rows at all — `b` runs 1 to 3, which does not meet […, 0.5], so "
                "the panel would be empty with axes drawn over nothing. Widen the limits, or remove them."}},
              dates);
  // Reversed ends cut nothing; the binding's own settings check refuses them.
  expect_case({"reversed ends cut nothing", R"("layers": [{"mark": "point",
                  "encodings": {"x": {"field": "a", "limits": [3, 1]}, "y": {"field": "b"}}}])",
               {"kiv: the `limits` of `x(a)`, 3 to 1, run backwards or have no width — the first number is the low "
                "end. Write 1 to 3, or leave one end missing to let the data decide it."},
               true});
}

}  // namespace row_checks_cli_test
