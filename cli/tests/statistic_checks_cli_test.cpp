// End to end: the settings of a layer's statistics (tilings, surfaces,
// densities, ranges, deviations, quantiles), the kind of column each
// statistic finds on its axes, fields, the measure axis of bars, intervals
// and boxes, the rows a fit needs and groups of one row, as kiv-cli reports
// them, strict and lenient.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"

namespace statistic_checks_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;
using Lines = std::vector<std::string>;

using kiv_cli::testing::kRefused;

constexpr auto& cli = kiv_cli::testing::run_checked;

// The tests fill this by position, so the order of members matters. The findings are compared as a
// complete list: one extra, missing or reordered line fails the case.
struct Case {
  std::string what;
  std::string plot;    // the plot's members after "data"
  Lines findings;      // every finding, in order
  // A case that leaves this out expects a refusal with exit code 2 in strict mode. Cases with no
  // findings, or with findings that still let the plot be drawn, must pass false explicitly.
  bool blocks = true;  // an Error or Unsupported among them
};

// Table t: numbers a (distinct), b, r (one value repeated) and z (0 and -0);
// categories g (three of two rows), k (two of three rows) and h.
const std::string kTable = R"({"floats": {"a": [1, 2, 3, 4, 5, 6], "b": [4, 5, 6, 7, 8, 9],
    "r": [1, 2, 2, 3, 4, 5], "z": [0, -0.0, 1, 2, 3, 4]},
    "strings": {"g": ["p", "q", "r", "p", "q", "r"], "k": ["m", "n", "m", "n", "m", "n"],
                "h": ["u", "u", "v", "v", "w", "w"]}})";

// The plot text is spliced in straight after a comma and before a closing brace, so it must be one
// or more JSON members with no comma at either end. The table is a complete JSON object and is
// bound to the name t that the spec refers to.
std::string request(const std::string& plot, const std::string& table) {
  return R"({"spec": {"data": "t", )" + plot + R"(}, "data": {"t": )" + table + "}}";
}

// Leaves the list of extra drawing messages empty, so the lenient run must print exactly the same
// findings as the strict one and still produce a document.
void expect_case(const Case& c, const std::string& table = kTable) {
  kiv_cli::testing::expect_checked(c.what, request(c.plot, table), c.findings, c.blocks);
}

// The extra text lands after the closing brace of the encodings, so when given it has to begin
// with its own comma. With x bound to a and mark "line", the result is a one-element layers array
// holding the mark and that encoding.
std::string layer(const std::string& mark, const std::string& encodings, const std::string& extra = "") {
  return R"("layers": [{"mark": ")" + mark + R"(", "encodings": {)" + encodings + "}" + extra + "}]";
}

// Two numeric columns with six distinct values each. Grouping by a therefore leaves one row per
// group, which the single-row cases below rely on, while an ungrouped fit sees six rows.
const std::string kXY = R"("x": {"field": "a"}, "y": {"field": "b"})";

// The first three cases vary the tiling and the kind of column on x, and the last three vary what
// a surface is given for its height and its grid.
TEST(StatisticChecks, TilingsAndSurfaces) {
  // Both axes are numeric here, so hexagons would be allowed, and the capital letter is the only
  // thing left to refuse.
  expect_case({"a tiling word compares exactly",
               layer("zone", kXY, R"(, "transforms": ["bin"], "bin": {"tiling": "Hex"})"),
               {"kiv: `Hex` is not a tiling. `bin(tiling = )` takes `\"rect\"` or `\"hex\"`. `\"rect\"` cuts "
                "equal-interval cells on each axis; `\"hex\"` staggers alternate rows, which stops the eye reading "
                "the mesh's own alignment as structure in the data."}});
  // The tiling is spelled correctly this time, so the refusal comes from g being categorical: a
  // hexagon needs a distance along both axes.
  expect_case({"hexagons over one categorical axis",
               layer("zone", R"("x": {"field": "g"}, "y": {"field": "b"})",
                     R"(, "transforms": ["bin"], "bin": {"tiling": "hex"})"),
               {"kiv: `bin(tiling = \"hex\")` partitions a *plane*, and `x` here is categorical — its slots are an "
                "order, not a distance, so there is nothing for a hexagon to be regular against. This plot is the "
                "mixed mesh: one axis cut into cells, one row of them per category, and its cells are rectangles by "
                "construction. Drop the tiling, or bind both axes to numbers for `bin(tiling = \"hex\")` to have a "
                "plane to cut."}});
  // The same axes as the hexagon case, but accepted, because a mesh with one categorical axis is
  // already made of rectangles and the setting asks for nothing different.
  expect_case({"rectangles over one categorical axis",
               layer("zone", R"("x": {"field": "g"}, "y": {"field": "b"})",
                     R"(, "transforms": ["bin"], "bin": {"tiling": "rect"})"),
               {},
               false});
  // No z is bound, no transform supplies a height and no space coordinate is set, so the sheet has
  // nowhere to rise.
  expect_case({"a surface outside the cube",
               layer("surface", kXY),
               {"kiv: a `surface` is a sheet through three positions, so it needs the cube. Bind the height — "
                "`surface + x(a) + y(b) + z(h)` — or let a transform invent it: `surface * density + x(a) + y(b) + "
                "space()`. For the same field drawn in the plane, `zone` paints it as cells and `path` traces its "
                "contours."}});
  // Three distinct u values and three distinct v values make nine crossings, and the eight rows
  // fill all but u = 3, v = 3. Of the four possible faces, the one touching that corner cannot be
  // drawn.
  const std::string grid = R"({"floats": {"u": [1, 2, 3, 1, 2, 3, 1, 2], "v": [1, 1, 1, 2, 2, 2, 3, 3],
      "w": [1, 2, 3, 4, 5, 6, 7, 8]}})";
  // Uses its own table, since the shared one has no such grid. The gap is reported but does not
  // block, so strict mode draws the sheet and exits with 0.
  expect_case({"a grid with one crossing open",
               layer("surface", R"("x": {"field": "u"}, "y": {"field": "v"}, "z": {"field": "w"})"),
               {"kiv: `surface` has 8 of 9 crossings filled, so the sheet is drawn with 1 open — a face needs all four "
                "of its corners. That is a true picture of a grid with gaps; if you expected a whole sheet, check that "
                "`u` and `v` repeat exactly across rows rather than to a rounded value."},
               false},
              grid);
}

// Each refused setting is meaningful for some other mark or set of axes, and the expected message
// names that alternative. The contour case is the accepted counterpart to levels on a surface.
TEST(StatisticChecks, DensitySettings) {
  // The space coordinate gives the surface its cube, so the finding about a missing height stays
  // away and levels is the only complaint. The density estimate already takes the height, leaving
  // no axis for bands.
  expect_case({"levels on a surface",
               R"("coord": {"space": {}}, )" +
                   layer("surface", kXY, R"(, "transforms": ["density"], "density": {"levels": 5})"),
               {"kiv: `density(levels = )` cuts a field into level sets, which are regions in the plane — a `surface` "
                "draws the field itself, with the estimate as its height, so it has no axis left to put a band on. "
                "Drop `levels` for the sheet, or `zone * density(levels = )` to fill the bands and `path * "
                "density(levels = )` to trace their boundaries. For a sheet in steps, cut the floor rather than the "
                "height: `surface * bin * mean + x(<a>) + y(<b>) + z(<column>)` lays a flat plateau on every cell."}});
  // The same five levels over the same columns pass here, because path draws in the plane, where
  // level sets have boundaries to trace.
  expect_case({"contour levels in the plane", layer("path", kXY, R"(, "transforms": ["density"], "density": {"levels": 5})"),
               {},
               false});
  // The value 1 is a valid width for a single column; it is refused because the estimate spreads
  // over a and b, which need not share a unit.
  expect_case({"a bandwidth over two columns",
               layer("zone", kXY, R"(, "transforms": ["density"], "density": {"bandwidth": 1})"),
               {"kiv: `density(bandwidth = )` is a width in one column's own units, and `zone * density` spreads over "
                "*two* columns measuring different quantities — one number cannot be a width in both. Use "
                "`density(adjust = )`, which scales the automatic bandwidth on each axis by the same dimensionless "
                "factor."}});
  // Only a numeric x is bound, so there is no category for a violin to sit on and 0.5 of a slot
  // has no meaning.
  expect_case({"a reach without slots",
               layer("line", R"("x": {"field": "a"})", R"(, "transforms": ["density"], "density": {"reach": 0.5})"),
               {"kiv: `density(reach = )` is measured in **slots** — how far each violin reaches from the line its "
                "category sits on — and `line * density` here has no slots. Bind a category to give it them: `area * "
                "density(reach = 0.5) + x(<number>) + y(<category>)` is the ridgeline. Otherwise drop `reach`."}});
  // The word itself is a valid one. The refusal rests on both axes being numeric, which leaves no
  // slots whose widths could be compared.
  expect_case({"a comparison on a field",
               layer("zone", kXY, R"(, "transforms": ["density"], "density": {"compare": "shape"})"),
               {"kiv: `density(compare = )` says what a violin's width means from one slot to the next, and `zone * "
                "density` here has no slots — it estimates a field over both axes. Bind a category to give it slots "
                "to compare: `ribbon * density(compare = \"shape\") + x(<category>) + y(<number>)`. Otherwise drop "
                "`compare`."}});
  // Here g does supply slots, so the check for missing slots is satisfied and the capital letter
  // in the word is what gets reported.
  expect_case({"a comparison word compares exactly",
               layer("ribbon", R"("x": {"field": "g"}, "y": {"field": "b"})",
                     R"(, "transforms": ["density"], "density": {"compare": "Shape"})"),
               {"kiv: `density(compare = \"Shape\")` is not a reading this engine has. `compare = \"shape\"` draws "
                "every violin to the same area, so the shapes are what you compare; `compare = \"count\"` scales each "
                "one by how many rows its group has, so a thin violin is a small group."}});
}

TEST(StatisticChecks, RangesDeviationsAndQuantiles) {
  // Each category holds two rows of b: p has 4 and 7, q has 5 and 8, r has 6 and 9. No group is a
  // single row, so the cases below see only findings about their own settings.
  const std::string xy = R"("x": {"field": "g"}, "y": {"field": "b"})";
  // The low end is also above the high end, yet one finding is expected: the value outside 0 to 1
  // is reported and the reversed order is not mentioned.
  expect_case({"a low end outside [0, 1] and no band test",
               layer("interval", xy, R"(, "transforms": ["range"], "range": {"low": 1.5, "high": 0.2})"),
               {"kiv: `range(low = 1.5)` is not a probability — the two ends of the band are quantiles, so each is "
                "between 0 and 1. `range(0.25, 0.75)` is the middle half, `range(0.1, 0.9)` the middle 80 percent, "
                "and bare `range` the whole group. For bounds you computed yourself, in the data's own units, use "
                "`bounds(<lower>, <upper>)`."}});
  // An empty record counts as a bare range, which spans the whole group, so for p the interval
  // runs from 4 to 7.
  expect_case({"a range with neither end given", layer("interval", xy, R"(, "transforms": ["range"], "range": {})"),
               {},
               false});
  // Zero is the boundary value: the multiplier has to be strictly positive, since a band of no
  // width is only the mean.
  expect_case({"a deviation of zero",
               layer("interval", xy, R"(, "transforms": ["deviation"], "deviation": {"multiplier": 0})"),
               {"kiv: `deviation(0)` is not a width — the multiplier counts standard deviations out from the mean, so "
                "it is a positive number. `deviation` is one, `deviation(2)` is two. For the mean alone, with no "
                "band, that is `point * mean`."}});
  // The transform is listed but there is no quantile record at all, which tests the absent setting
  // rather than a bad value.
  expect_case({"a quantile without its probability",
               layer("point", xy, R"(, "transforms": ["quantile"])"),
               {"kiv: `quantile` needs the probability it reduces to, e.g. `quantile(0.9)` for the 90th percentile. "
                "There is no default, because the only sensible one is the middle and that already has a plain name: "
                "`median`."}});
  // 1.5 lies past the upper end; the two cases after this show that 0 and 1 themselves are
  // accepted with advice.
  expect_case({"a quantile beyond 1",
               layer("point", xy, R"(, "transforms": ["quantile"], "quantile": {"p": 1.5})"),
               {"kiv: `quantile(1.5)` is not a probability — a quantile is between 0 and 1. `quantile(0.9)` is the "
                "90th percentile, `quantile(0.5)` the middle."}});
  // The lower end is inclusive. For group p this draws 4, the same as min, so the finding only
  // suggests the plainer name and strict mode still exits with 0.
  expect_case({"a quantile at 0 is the min",
               layer("point", xy, R"(, "transforms": ["quantile"], "quantile": {"p": 0})"),
               {"kiv: `quantile(0)` is the min — write `min` for the plain name. Drawn as asked."},
               false});
  // The upper end is inclusive too, and for group p gives 7, the same as max.
  expect_case({"a quantile at 1 is the max",
               layer("point", xy, R"(, "transforms": ["quantile"], "quantile": {"p": 1})"),
               {"kiv: `quantile(1)` is the max — write `max` for the plain name. Drawn as asked."},
               false});
  // Strictly between the two ends there is no plainer name to suggest, so the output must be free
  // of findings.
  expect_case({"any other quantile",
               layer("point", xy, R"(, "transforms": ["quantile"], "quantile": {"p": 0.25})"), {}, false});
  // A p of 7 would be refused if it were read, but the list holds only mean. Settings for a
  // transform that is not in use must not produce a finding.
  expect_case({"a quantile record with no quantile in the list",
               layer("point", xy, R"(, "transforms": ["mean"], "quantile": {"p": 7})"), {}, false});
}

// These cases pair a transform with the wrong kind of column, categorical where a number line is
// needed or the reverse. The expected text names the offending columns, so changing a binding here
// means changing the message as well.
TEST(StatisticChecks, DistributionAxes) {
  // With g on x and h on y there is no numeric axis to cut. One categorical axis would be fine, as
  // the rectangle case above shows.
  expect_case({"a zone bins two categorical axes",
               layer("zone", R"("x": {"field": "g"}, "y": {"field": "h"})", R"(, "transforms": ["bin"])"),
               {"kiv: `zone * bin` cuts an axis into cells, and there is no axis here it can cut — `x(g)` and `y(h)` "
                "are both categorical. A category is one slot, with no width to cut. To tally rows into the cells two "
                "categorical axes already make, `count` is the transform that does it: `zone * count + x(<a>) + "
                "y(<b>)` draws a cell per pair, colored by how many rows fell there. (With *one* categorical axis "
                "`zone * bin` draws the mixed mesh — the continuous axis cut into cells, one row of them per "
                "category.)"}});
  // The y column is numeric and would suit a fit; the categorical x alone is enough to refuse it.
  expect_case({"a smooth over a category",
               layer("line", R"("x": {"field": "g"}, "y": {"field": "b"})", R"(, "transforms": ["smooth"])"),
               {"kiv: `smooth` fits a curve of `y` against `x`, and `x(g)` is categorical — a fit needs a number line "
                "to run along. For a typical value per category, `bar * mean` (or `point * mean`) says it directly."}});
  // One numeric axis is not enough for a planar estimate, unlike bin, which accepts this same pair
  // of columns.
  expect_case({"a planar density over a category",
               layer("zone", R"("x": {"field": "g"}, "y": {"field": "b"})", R"(, "transforms": ["density"])"),
               {"kiv: `zone * density` estimates a density over the *plane*, and `x(g)` is categorical — a category "
                "is one slot, with no interval for the estimate to spread along. Both axes must be continuous. To "
                "compare one continuous distribution across categories, `line * density + color(g)` draws a curve per "
                "group."}});
  // No y is bound, so this reaches the wording for a single curve instead of the planar one above.
  expect_case({"a one-curve density over a category",
               layer("line", R"("x": {"field": "g"})", R"(, "transforms": ["density"])"),
               {"kiv: `density` estimates a continuous distribution, and `x(g)` is categorical — there is no number "
                "line for the curve to spread along. For the share of rows in each category, that is `bar * "
                "proportion`."}});
  // The opposite mistake: proportion needs cells that categories already make, and both of these
  // columns are numbers.
  expect_case({"shares of cells over numbers",
               layer("zone", kXY, R"(, "transforms": ["proportion"])"),
               {"kiv: `zone * proportion` tallies rows into the cells that two *categorical* axes already make, and "
                "`x(a)` and `y(b)` are both continuous — a number is a point, and a point owns no cell. To cut a "
                "continuous axis into cells first, `bin` is the transform that does it: `zone * bin` counts the rows "
                "in each, which is the heatmap."}});
  // The same mark and columns as the refused proportion are accepted once the transform cuts the
  // axes itself.
  expect_case({"a heatmap bins its numbers", layer("zone", kXY, R"(, "transforms": ["bin"])"), {}, false});
}

// Covers what a layer needs bound before it can measure anything: both positions for a field, a
// number for bars and boxes, and a color that still exists after the transform.
TEST(FieldChecks, FieldsAndMeasureAxes) {
  // The x column is suitable, so the missing y is the single fault, and the message says so by
  // name.
  expect_case({"a field with one position",
               layer("zone", R"("x": {"field": "a"})", R"(, "transforms": ["density"])"),
               {"kiv: `zone * density` cuts both axes into cells, so it needs both axes — this plot has no `y()`. "
                "Write `zone * density + x(<column>) + y(<column>)`."}});
  // The density transform replaces the input rows with its own, so g no longer exists when color
  // is read. Splitting by g without coloring by it is the route the message offers.
  expect_case({"contours coloured by another column",
               layer("path", kXY + R"(, "color": {"field": "g"})", R"(, "transforms": ["density"])"),
               {"kiv: `path * density` already measures each band by the density it was cut at, and color is where "
                "that measurement goes — so `color(g)` has nothing to read: the transform replaced those rows with "
                "its own. Drop the binding and the measurement colors the bands, or say `color(level)` to name it out "
                "loud. To draw one set of contours per category, `group(g)` splits the estimate and leaves color to "
                "the level."}});
  // The table has no column named count; the name refers to the tally the transform produces. Each
  // pair of g and h occurs once in the table, yet no finding about single rows is expected here.
  expect_case({"a count field coloured by its own measure",
               layer("zone", R"("x": {"field": "g"}, "y": {"field": "h"}, "color": {"field": "count"})",
                     R"(, "transforms": ["count"])"),
               {},
               false});
  // Binding g twice makes sure the check looks at the kind of each axis and does not depend on the
  // two columns being different.
  expect_case({"a bar over one categorical column on both axes",
               layer("bar", R"("x": {"field": "g"}, "y": {"field": "g"})"),
               {"kiv: `bar` has categorical columns on both axes — `x(g)` and `y(g)` — so there is nothing for it to "
                "measure. One axis must be a number: that is the length of the bar. To count the rows instead, `bar * "
                "count + x(g)` draws one bar for each `g`."}});
  // The reason is the same as for the bar, but the wording differs: a box summarizes a number
  // where a bar measures one.
  expect_case({"a box over two categorical columns",
               layer("box", R"("x": {"field": "g"}, "y": {"field": "h"})"),
               {"kiv: `box` has categorical columns on both axes — `x(g)` and `y(h)` — so there is nothing for it to "
                "summarize. One axis must be a number: that is the column the five-number summary reduces."}});
  // The second category sits on color rather than y, and count supplies the bar length. The six
  // pairs p-u, q-u, r-v, p-v, q-w and r-w hold one row each, and still no finding is expected.
  expect_case({"a counted bar over two categorical columns",
               layer("bar", R"("x": {"field": "g"}, "color": {"field": "h"})", R"(, "transforms": ["count"])"), {},
               false});
}

// The minimum applies to the smallest group after the split, not to the table: six rows are enough
// for either fit until color divides them.
TEST(FieldChecks, RowsAFitNeeds) {
  // Coloring by g makes three groups of two, one short of the three rows a smooth needs.
  expect_case({"a smooth split into groups of two",
               layer("line", kXY + R"(, "color": {"field": "g"})", R"(, "transforms": ["smooth"])"),
               {"kiv: `smooth` fits a curve through the rows and needs at least 3 of them. Split by `g`, the smallest "
                "group has 2. Drop the split so the fit reads the rows together, or plot what you have with `point` "
                "and no transform, which draws the rows as rows rather than as a curve through them."}});
  // Groups of three would satisfy a plain smooth but fall short of the five rows a band needs, so
  // this case separates the two minimums.
  expect_case({"a band split into groups of three",
               layer("ribbon", kXY + R"(, "color": {"field": "k"})", R"(, "transforms": ["smooth_band"])"),
               {"kiv: `smooth_band` fits a curve through the rows and measures how far they fall from it, which needs "
                "at least 5 of them. Split by `k`, the smallest group has 3. Drop the split so the fit reads the rows "
                "together, or draw the curve without its band with `line * smooth`, which needs only 3."}});
  // Without a split the six rows form one group, which clears the minimum of three.
  expect_case({"a smooth over six rows", layer("line", kXY, R"(, "transforms": ["smooth"])"), {}, false});
}

// A table of `rows` rows: numbers a and b, and g naming each row's group,
// "p" for the first `in_p` rows and "q" for the rest.
std::string band_table(std::size_t rows, std::size_t in_p) {
  std::string a, g;
  // Columns a and b receive the same text, cycling through 0 to 976, so values repeat in tables
  // longer than 977 rows. When in_p equals rows, g holds nothing but "p".
  for (std::size_t i = 0; i < rows; ++i) {
    a += (i ? "," : "") + std::to_string(i % 977);
    g += i ? "," : "";
    g += i < in_p ? "\"p\"" : "\"q\"";
  }
  return R"({"floats": {"a": [)" + a + R"(], "b": [)" + a + R"(]}, "strings": {"g": [)" + g + "]}}";
}

// The ceiling counts rows per curve, so the tests go one row past 50000 in a single curve and then
// in one group of a split. These tables run to hundreds of kilobytes, more than a pipe usually
// holds, so run_cli has to feed them in pieces.
TEST(FieldChecks, SmoothBandRowCeilingPerGroup) {
  // Starts with a full stop because it is appended directly after the row count that ends each
  // message's first sentence.
  const std::string advice =
      ". Its band weighs three quarters of the rows around every row, so the work grows with the square of the rows. "
      "Draw the curve without its band with `line * smooth`, which fits any number of rows, or split the rows into "
      "smaller groups.";
  // No color is bound, so the group column plays no part and the whole table is one curve.
  expect_case({"one curve over 50,001 rows", layer("ribbon", kXY, R"(, "transforms": ["smooth_band"])"),
               {"kiv: `smooth_band` fits at most 50000 rows in one curve, and this one has 50001" + advice}},
              band_table(50001, 50001));
  // The remaining five rows go to q, exactly the minimum for a band, so the small group adds no
  // finding of its own. The message must give 50001, the size of the largest group, and not the
  // total of 50006.
  expect_case({"a group of 50,001 rows beside a small one",
               layer("ribbon", kXY + R"(, "color": {"field": "g"})", R"(, "transforms": ["smooth_band"])"),
               {"kiv: `smooth_band` fits at most 50000 rows in one curve, and split by `g`, the largest group has 50001" +
                advice}},
              band_table(50006, 50001));
}

// A summary over groups of one row is legal but pointless, so these findings advise without
// blocking. They appear only when no group has a second row.
TEST(FieldChecks, GroupsOfOneRow) {
  // The six distinct values of a give six groups, and each mean is simply that row's b.
  expect_case({"a mean over distinct values",
               layer("point", kXY, R"(, "transforms": ["mean"])"),
               {"kiv: `point * mean` groups the rows by their value of `a`, and here every group holds a single row, "
                "so each `mean` is one row's own value. Drawn as asked. To summarize, cut `a` into ranges first, "
                "`point * bin * mean`, or group by a column whose values repeat."},
               false});
  // Both the position and the color take part in the grouping, so the message names a and g. With
  // a distinct already, the split by g changes nothing and each count is 1.
  expect_case({"a count within colours",
               layer("bar", R"("x": {"field": "a"}, "color": {"field": "g"})", R"(, "transforms": ["count"])"),
               {"kiv: `bar * count` groups the rows by their value of `a` within each `g`, and here every group "
                "holds a single row, so every count is 1. Drawn as asked. To summarize, `bar * bin + x(a)` counts the "
                "rows in ranges of `a` instead."},
               false});
  // No transform is listed, because a box groups and summarizes by itself. The advice therefore
  // leaves out the suggestion to cut a into ranges.
  expect_case({"a box per distinct value",
               layer("box", kXY),
               {"kiv: `box` groups the rows by their value of `a`, and here every group holds a single row, so every "
                "box is a single value. Drawn as asked. To summarize, group by a column whose values repeat."},
               false});
  // The two zeros compare equal as floating-point numbers, but they are expected to form separate
  // groups. If they were merged, that group would hold two rows and the finding would disappear.
  expect_case({"0 and -0 are two groups",
               layer("point", R"("x": {"field": "z"}, "y": {"field": "b"})", R"(, "transforms": ["median"])"),
               {"kiv: `point * median` groups the rows by their value of `z`, and here every group holds a single row, "
                "so each `median` is one row's own value. Drawn as asked. To summarize, cut `z` into ranges first, "
                "`point * bin * median`, or group by a column whose values repeat."},
               false});
  // The value 2 occurs twice in r, with b at 5 and 6, so one group has a real mean of 5.5. That
  // single group is enough to silence the finding for the whole layer.
  expect_case({"one repeated value is enough",
               layer("point", R"("x": {"field": "r"}, "y": {"field": "b"})", R"(, "transforms": ["mean"])"), {},
               false});
  // Sideways, a summarising point groups its rows by the categories on y.
  expect_case({"a sideways mean groups by its categories",
               layer("point", R"("x": {"field": "b"}, "y": {"field": "g"})", R"(, "transforms": ["mean"])"), {},
               false});
  // The values of a are distinct, so the single-row finding would apply here too. Only the shape
  // error is expected, and because the lists are compared exactly, a second line would fail the
  // case.
  expect_case({"an earlier Error silences it",
               layer("point", kXY + R"(, "shape": {"field": "a"})", R"(, "transforms": ["mean"])"),
               {"kiv: `shape(a)` maps a continuous (numeric) column, but `shape` on `point` needs a categorical (text) "
                "column. Use `x`, `y`, `z`, `color`, `size`, `opacity` or `play` to show a numeric column."}});
}

}  // namespace statistic_checks_cli_test
