// End to end: transform lists judged against their marks and against
// themselves, as kiv-cli reports them under strict and lenient mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"

namespace composition_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;
using Lines = std::vector<std::string>;

using kiv_cli::testing::kRefused;

// One plot over a small table: numbers a and b, categories g and h.
std::string request(const std::string& plot_members) {
  // The members are pasted verbatim into an open object, right after the comma that follows
  // "data", so the argument must hold at least one member and carry neither outer braces nor a
  // trailing comma. It may hold several members, such as a facet before the layers. The four
  // columns line up by row: row 1 is a=1, b=4, g=p, h=u and row 4 is a=4, b=7, g=p, h=v. Category
  // p therefore owns two rows while q and r own one each, which several cases below depend on.
  return R"({"spec": {"data": "t", )" + plot_members +
         R"(}, "data": {"t": {"floats": {"a": [1, 2, 3, 4], "b": [4, 5, 6, 7]},
         "strings": {"g": ["p", "q", "r", "p"], "h": ["u", "u", "v", "v"]}}}})";
}

// A reference to the function, so calls read short. Default arguments do not travel with a
// function reference, so each call has to spell out both the request and the mode flag. The
// deduction also needs run_checked to name one function: an overload would stop this line from
// compiling.
constexpr auto& cli = kiv_cli::testing::run_checked;

// An aggregate filled by position in the tables, so the order of the fields is part of how every
// table is written: moving or inserting a field shifts the values of every row. The flag comes
// last because most rows leave it off and take its default.
struct Case {
  // Printed with a failed check to tell which row of the table broke. It takes no part in the
  // request or the comparison.
  std::string name;
  // Handed to request() as it stands, so it follows that function's rule for a fragment: members
  // separated by commas, without the braces around them.
  std::string plot;      // the plot's members after "data"
  // Compared whole, so a finding too many, one too few, a swapped pair or a changed character
  // fails the case. The refusal line of strict mode is not to be listed here, since run_table adds
  // it from the flag below.
  Lines findings;        // every line of standard error, in order
  // Stated by hand, not worked out from the findings, because a finding may be a mere warning. A
  // row with no findings has to pass false explicitly: left at the default, it would expect a
  // refusal and exit code 2 from a plot that draws.
  bool blocks = true;    // an Error among them: strict mode draws nothing
};

// Strict: the findings, then the refusal, exit 2 (or the drawing, exit 0, when
// nothing blocks). Lenient: the findings alone and the drawing.
void run_table(const std::vector<Case>& cases) {
  // The checks in the loop are EXPECT and not ASSERT, so a failing case is reported and the
  // remaining cases still run. One run of the test then shows every row that a change of wording
  // has touched.
  for (const Case& c : cases) {
    // Built once and given to both runs, so that the mode is the only thing that differs between
    // them.
    const std::string input = request(c.plot);
    // True asks for strict mode.
    CliRun strict = cli(input, true);
    // A copy, because the case is const and the lenient run further down still needs the list
    // without the refusal.
    Lines expected = c.findings;
    // The refusal must come after every finding, hence the push at the end. For the interval
    // without extents the strict list is two lines, the span finding and then the refusal, while
    // the lenient list stays at one.
    if (c.blocks) expected.push_back(kRefused);
    // Exit code 2 stands for a plot refused on its findings. A warning alone must leave the code
    // at 0 even in strict mode.
    EXPECT_EQ(strict.exit_code, c.blocks ? 2 : 0) << c.name;
    // Whole vectors are compared, which also proves that nothing else was written on standard
    // error.
    EXPECT_EQ(strict.err_lines(), expected) << c.name;
    // Checked in both directions: a blocked plot must leave standard output empty, with no
    // half-written drawing, and a plot that is not blocked must write something. What it writes is
    // looked at in the lenient run.
    EXPECT_EQ(strict.out.empty(), c.blocks) << c.name;

    // Run for every case, including those that strict mode draws, so that the lenient findings are
    // compared even where nothing blocks.
    CliRun lenient = cli(input, false);
    // The flag is deliberately not consulted here: the same Error that gives 2 under strict mode
    // gives 0 under lenient mode.
    EXPECT_EQ(lenient.exit_code, 0) << c.name;
    // The findings must match the strict ones word for word. A message softened or dropped in one
    // mode would fail here or above.
    EXPECT_EQ(lenient.err_lines(), c.findings) << c.name;
    // Looking at the end and not the start shows that the document was written through to its
    // closing tag and final newline. Output that broke off halfway would begin correctly and still
    // fail this check.
    EXPECT_TRUE(lenient.out.ends_with("</svg>\n")) << c.name;
  }
}

// One finding is one line of standard error, so the adjacent literals join without a newline
// between them, and each piece has to carry its own space at the seam. The dashes and the
// multiplication wording are compared byte for byte, so an en dash replaced by a hyphen is a
// mismatch.
const std::string kIntervalSpan =
    "kiv: `interval` draws a span from a low value to a high one, but nothing here produces those extents. Add a "
    "range transform — `interval * range + x(group) + y(value)` draws the min–max range per group, or `interval * "
    "bounds(lo, hi)` a pre-computed one.";

// Cases come in pairs where the mark stays and one thing changes. An interval with `mean` has a
// single value per group and is refused, with `range` it has two and passes. A ribbon with
// `density` is refused over a number alone, since that is one curve, and passes once a category on
// x and a number on y give each group a slot. The box case lists `bin`, `dodge` and `mean`, yet
// the finding names two of them: `dodge` is accepted on a box. The whisker word is matched with
// its case.
TEST(CompositionCli, SpanMarksAndBoxes) {
  // In the range case, group p spans 4 to 7 from its two rows, while q and r have one row each and
  // so a low equal to the high, 5 to 5 and 6 to 6. Such flat spans must not raise a finding.
  run_table({
      {"interval without extents", R"("layers": [{"mark": "interval", "transforms": ["mean"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {kIntervalSpan}},
      {"interval with a range", R"("layers": [{"mark": "interval", "transforms": ["range"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {}, false},
      {"ribbon density drawn as one curve", R"("layers": [{"mark": "ribbon", "transforms": ["density"],
         "encodings": {"x": {"field": "a"}}}])",
       {"kiv: `ribbon * density` estimates one curve, and a ribbon needs two boundaries to span between. Bind a "
        "category and the estimate is drawn across its slot — `ribbon * density + x(<category>) + y(<number>)` is "
        "the violin, one distribution per group. For the curve itself, `area * density + x(<number>)` fills it to "
        "the baseline and `line * density + x(<number>)` traces it."}},
      {"ribbon density across category slots", R"("layers": [{"mark": "ribbon", "transforms": ["density"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {}, false},
      {"box with bin and mean", R"("layers": [{"mark": "box", "transforms": ["bin", "dodge", "mean"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}, "color": {"field": "h"}}}])",
       {"kiv: `box` already summarizes each group into a box — quartiles, median, whiskers — so it takes no "
        "transform, but `bin`, `mean` was added. Drop it: `box + x(group) + y(value)` draws the box-and-whisker on "
        "its own."}},
      {"box whiskers in capitals", R"("layers": [{"mark": "box", "box": {"whiskers": "Tukey"},
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {"kiv: `box(whiskers = \"Tukey\")` is not a whisker rule. Use \"tukey\" (the default — whiskers to 1.5·IQR, "
        "points beyond drawn as outliers) or \"range\" (whiskers to the true minimum and maximum, no outliers)."}},
  });
}

// The finding names just the transforms that do not fit: `repel` is left out for text and `count`
// for zone, since those marks accept them. Misfits share one finding, so `mean` and `sum` on a
// path are listed together, and `smooth` and `range` on a zone each add a reason to the same line.
TEST(CompositionCli, MarksThatTakeNoTransform) {
  // The two zone cases differ in whether a misfit has a reason of its own. With `smooth` and
  // `range` the reasons are joined by a semicolon and closed by a full stop. With `layout` there
  // is none, so the list of accepted transforms must follow the first sentence directly, without a
  // stray full stop for the empty list of reasons.
  run_table({
      {"text with a summary", R"("layers": [{"mark": "text", "transforms": ["mean", "repel"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "label": {"field": "g"}}}])",
       {"kiv: `text` draws one string per row, taken from `label`, and `mean` replaces those rows with one summary "
        "per key — which has no label to draw. Compute the summary where your data lives and give `text` the "
        "resulting table, so every row still carries the string it is drawn from."}},
      {"path with two summaries", R"("layers": [{"mark": "path", "transforms": ["mean", "sum"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])",
       {"kiv: `path` strokes the rows in the order the table gives them, and `mean`, `sum` replaces those rows with "
        "one summary per key — after which the order is the keys' and the path is a `line`. Use `line * mean`, "
        "which sorts by `x` and is the mark a statistic is drawn on."}},
      {"rule with a count", R"("layers": [{"mark": "rule", "transforms": ["count"],
         "encodings": {"x": {"field": "a"}}}])",
       {"kiv: `rule` is placed by one column and spans the other axis, so it has no measure for `count` to compute "
        "and nowhere to put the answer. Compute the value where your data lives and give the rule a table of the "
        "results — one row per line — which is what a rule's position always is: a column."}},
      {"zone with a smooth", R"("layers": [{"mark": "zone", "transforms": ["count", "smooth", "range"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "h"}}}])",
       {"kiv: a `zone` fills each cell with one value, read as its color. `smooth` fits a curve along a domain, "
        "which a cell has none of; `range` gives a low and a high, where a cell holds one value. A zone takes "
        "`bin`, `count`, `density`, `proportion`, `bounds`, `partition`, `flow` and `cluster`, and `sum`, `mean`, "
        "`median`, `max`, `min` and `quantile` reduce the column `color` names in every cell: `zone * mean + x(<a>) "
        "+ y(<b>) + color(<column>)`. To shade a band the data computed, `ribbon * range` is the mark that spans a "
        "statistic."}},
      {"zone with a layout only: one full stop", R"("layers": [{"mark": "zone", "transforms": ["count", "layout"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "h"}}}])",
       {"kiv: a `zone` fills each cell with one value, read as its color. A zone takes `bin`, `count`, `density`, "
        "`proportion`, `bounds`, `partition`, `flow` and `cluster`, and `sum`, `mean`, `median`, `max`, `min` and "
        "`quantile` reduce the column `color` names in every cell: `zone * mean + x(<a>) + y(<b>) + "
        "color(<column>)`. To shade a band the data computed, `ribbon * range` is the mark that spans a "
        "statistic.",
        // The network layout family speaks after composition: a zone places no graph.
        "kiv: `layout` places a graph — a position per node, computed from an edge table — and `zone` has no "
        "reading for that. Three marks do: `edge * layout(<from>, <to>)` draws the connections, `point * "
        "layout(...)` the nodes, and `text * layout(...) + label(name)` names them, all inside `network()`."}},
  });
}

// Here `bin` fits the surface and `bounds` is what raises the first finding, although that text
// does not mention it. The name appears in the second finding, so both lines are needed for a
// reader to learn which transform to remove.
TEST(CompositionCli, SurfaceWithBoundsHasNoCellReason) {
  // Strict mode must print three lines for this case: the surface finding, the `bounds` finding
  // and the refusal. Lenient mode prints the first two.
  run_table({
      {"surface with bounds", R"("layers": [{"mark": "surface", "transforms": ["bin", "bounds"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "z": {"field": "a"}}}])",
       {"kiv: a `surface` is a sheet over a floor whose cells tile without gaps. `bin` and `density` tile a floor, "
        "and `sum`, `mean`, `median`, `max`, `min` and `quantile` reduce a column inside the cells `bin` cuts: "
        "`surface * bin * mean + x(<a>) + y(<b>) + z(<column>)`, while `surface * density + x(<a>) + y(<b>) + "
        "space()` estimates the field. Over categories, `bar` is the mark, where the column under each tile says "
        "which cell it belongs to.",
        // The bounds check, later in the layer's turn, speaks for `bounds` on its own.
        "kiv: `bounds` supplies a pre-computed low/high pair, which five marks draw — `ribbon` fills it, `interval` "
        "whiskers it, `line`/`step` trace its two boundaries, `zone` shades the region between them — but `surface` "
        "is none of those. For a single value per group, a summary like `mean` is the transform you want."}},
  });
}

// A collision transform can fail in two ways, and the cases keep them apart. Either the mark is
// wrong, as with `dodge` on a line that does have a color split, or the mark is right but nothing
// splits it into groups, as with `dodge` or `stack` on a bar without color. A dot plot adds a
// third condition: its measure must be whole counts, so `stack` is refused both without a count
// and after `proportion`.
TEST(CompositionCli, CollisionTransforms) {
  // The two point cases both leave y unset, but just the first is told so: in the second, `count`
  // and `proportion` supply the measure. The second also mixes severities. Its remark on `count`
  // beside `proportion` does not block when it stands alone, as CountWithProportionOnlyWarns
  // shows, so the refusal comes from the finding before it, and both lines are still printed.
  run_table({
      {"line dodge", R"("layers": [{"mark": "line", "transforms": ["dodge"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "g"}}}])",
       {"kiv: `dodge` sets side by side the bars, boxes, whiskers or points that would land on one position — but "
        "`line` is not one of those. A line is a thin stroke with no width to subdivide, so lines that meet cross "
        "rather than cover each other. To pile the groups instead, `area * stack` draws each as a filled band."}},
      {"bar dodge without groups", R"("layers": [{"mark": "bar", "transforms": ["dodge"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {"kiv: `bar * dodge` has no groups to set side by side — nothing splits the mark. Add `color(<field>)` or "
        "`pattern(<field>)` so there are groups to dodge."}},
      {"point stack without a count", R"("layers": [{"mark": "point", "transforms": ["stack"],
         "encodings": {"x": {"field": "a"}}}])",
       {"kiv: `point * stack` piles one dot per observation along the measure axis — the dot plot — so the measure "
        "has to be a count of rows, and nothing here counts them. Add the transform that does: `point * bin * "
        "stack` for a continuous axis (dots per interval), `point * count * stack` for a categorical one (dots per "
        "category).",
        // Nothing computes y either, so the layer also lacks it.
        "kiv: `point` needs `y()` but none is set. Add `y(<column>)` — a point cannot be drawn without it."}},
      {"point stack of shares", R"("layers": [{"mark": "point", "transforms": ["count", "proportion", "stack"],
         "encodings": {"x": {"field": "g"}}}])",
       {"kiv: `point * proportion * stack` has no dots to pile — a dot plot stacks one dot per observation, and "
        "`proportion` turns the count into a fraction, which is less than one whole dot. Keep whichever you meant: "
        "`point * count * stack` to pile the observations themselves, or `bar * count * proportion` to read the "
        "same shape as shares.",
        "kiv: `point * count * proportion` draws the same plot as `point * proportion` — a share is a share *of* a "
        "tally, so `proportion` already counts the rows and `count` adds nothing. Drop it, or keep `point * count` "
        "on its own to read the tallies themselves rather than their shares."}},
      {"step stack", R"("layers": [{"mark": "step", "transforms": ["stack"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "g"}}}])",
       {"kiv: `stack` piles on top of one another the bars or areas that a `color` split draws at one position — "
        "but `step` is not one of those. An unfilled path has nothing to fill and pile — use `area`, which stacks "
        "as filled bands."}},
      {"bar stack without groups", R"("layers": [{"mark": "bar", "transforms": ["stack"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {"kiv: `bar * stack` has no groups to pile up — nothing splits the mark. Add `color(<field>)` (or "
        "`group(<field>)`) so there are groups to stack."}},
      {"bar repel", R"("layers": [{"mark": "bar", "transforms": ["repel"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {"kiv: `repel` moves overlapping *labels* apart, so it belongs to `text` — the one mark whose glyph is a word "
        "— and `bar` draws no words. Those marks have a width, and the groups crowding one slot are set beside each "
        "other by subdividing it — that is `dodge`."}},
  });
}

// The word and the space are judged separately: `Center` fails as a word on a flat plot, whereas
// `wiggle` is a valid word that fails because of polar. The accepted `center` case between them
// guards against a check that refuses every displaced baseline.
TEST(CompositionCli, StackBaselines) {
  // The inside of a layer without its braces, so each case can append a "stack" member and close
  // the object itself. It is a std::string because two literals cannot be joined with a plus. The
  // color on h matters: without it the finding about a stack with no groups would appear as well.
  const std::string bar = R"("mark": "bar", "transforms": ["stack"],
      "encodings": {"x": {"field": "g"}, "y": {"field": "b"}, "color": {"field": "h"}})";
  // The table gives the baselines something to move. Pile p holds u with b=4 and v with b=7, so it
  // is 11 high: from 0 to 11 on the zero baseline, and from -5.5 to 5.5 when centered.
  run_table({
      {"a baseline word in capitals", R"("layers": [{)" + bar + R"(, "stack": {"baseline": "Center"}}])",
       {"kiv: `Center` is not a baseline. `stack(baseline = )` takes `\"zero\"`, `\"center\"`, `\"wiggle\"`. "
        "`\"zero\"` stands every pile on the axis, which is the plain stacked bar; `\"center\"` hangs each pile so "
        "its middle is at zero; `\"wiggle\"` chooses the foot that makes the bands as flat as it can, which is the "
        "streamgraph."}},
      {"center on a flat plot", R"("layers": [{)" + bar + R"(, "stack": {"baseline": "center"}}])", {}, false},
      {"wiggle in polar", R"("coord": {"polar": {}}, "layers": [{)" + bar + R"(, "stack": {"baseline": "wiggle"}}])",
       {"kiv: `stack(baseline = \"wiggle\")` moves every pile off the origin of the measure axis, and `polar()` has "
        "no origin to spare. A displaced pile is a statement about a plane: in `polar()` the measure is an angle or "
        "a radius or a height the space has already fixed, so moving the foot asks for a place that is not on the "
        "plot. Keep the space and drop the baseline (`stack` alone, or with its `share` set to true for "
        "composition), or keep the baseline and draw it flat."}},
  });
}

// Kept outside the tests because cases in two of them expect it. The text names `bar`, so it
// cannot serve for another mark, and a change to its wording has to hold for all of those cases at
// once.
const std::string kRangeOnBar =
    "kiv: `range` produces a low value and a high one per group, but `bar` draws a single value at each x, not a "
    "span. The span marks draw a low/high pair — `interval` whiskers it, `ribbon` fills it. For a single summary "
    "value per group, a statistic like `mean` is what a point or bar draws.";

// Unlike the misfits on a zone, each span transform on a bar gets a finding of its own, with the
// same sentence and the name swapped. An area gets a different ending that points to `ribbon`, so
// the advice depends on the mark as well as on the transform.
TEST(CompositionCli, SpansAndPiles) {
  // The last case shows that findings follow the order of the checks, not of the transform list:
  // `density` is listed first, yet the finding on `range` leads. With neither x nor y bound,
  // `density` and `range` then each report that they have no axis to work along, which makes three
  // lines from two transforms.
  run_table({
      {"bar range deviation", R"("layers": [{"mark": "bar", "transforms": ["range", "deviation"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {kRangeOnBar,
        "kiv: `deviation` produces a low value and a high one per group, but `bar` draws a single value at each x, "
        "not a span. The span marks draw a low/high pair — `interval` whiskers it, `ribbon` fills it. For a single "
        "summary value per group, a statistic like `mean` is what a point or bar draws."}},
      {"area confidence", R"("layers": [{"mark": "area", "transforms": ["confidence"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])",
       {"kiv: `confidence` produces a low value and a high one per group, but `area` draws a single value at each "
        "x, not a span. To fill the space between a low and a high boundary, that is `ribbon`; an `area` fills to "
        "a baseline at 0 and draws one value per x."}},
      {"a one-pile bar with a density and a range", R"("layers": [{"mark": "bar", "transforms": ["density", "range"],
         "encodings": {"color": {"field": "g"}}}])",
       {kRangeOnBar,
        "kiv: `density` describes how values are spread along an axis, and this `bar` has no `x()` to spread them "
        "along. Add `x(<column>)` to draw the distribution, or use `count`/`sum` for one value per group.",
        "kiv: a range transform gives a low and a high at each position, and this `bar` has no `x()` to place them "
        "at. Add `x(<column>)`, or drop the range."}},
  });
}

// Each case holds two transforms that compete for one role: the cell's measurement, the share or
// the arrangement. The marks are chosen so that they accept the transforms, which leaves the
// conflict as the thing to report. The last case is the exception: a bar already refuses `range`,
// so the clash with `mean` must stay silent and not add a second complaint about the same
// transform.
TEST(CompositionCli, TwoTransformsDoingOneJob) {
  // Agreement between the numbers is no excuse: group p has b values 4 and 7, whose mean and
  // median are both 5.5, and the pair is refused all the same. For the doubled shares, p holds one
  // u row and one v row out of four rows in total. Each is 1/4 of the whole plot but 1/2 of its
  // pile, so the two transforms ask for different figures. That case also lists `count` with
  // `proportion`, and the redundancy remark is not expected beside the conflict.
  run_table({
      {"one transform twice", R"("layers": [{"mark": "bar", "transforms": ["count", "count"],
         "encodings": {"x": {"field": "g"}}}])",
       {"kiv: `bar * count * count` names `count` twice. Each transform does its job once, so one of the two would "
        "be discarded. Keep one: `bar * count`."}},
      {"layout beside a summary", R"("layers": [{"mark": "point", "transforms": ["mean", "layout"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])",
       {"kiv: `point * mean * layout` gives `layout` a second transform, and `layout` takes none — it places every "
        "mark in the picture and measures what it places, so there is nothing left for `mean` to compute or move, "
        "and one of the two would be discarded. Keep `point * layout(...)` on its own. To show a value computed "
        "from the same rows, compute it where your data lives and give it a layer of its own.",
        // The network layout family speaks after composition: the layer names no endpoints.
        "kiv: `layout` takes the two endpoint columns, in order — `layout(from, to)`. One row of the table is one "
        "edge, and those columns name the two nodes it connects."}},
      {"smooth and a summary", R"("layers": [{"mark": "line", "transforms": ["smooth", "mean"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])",
       {"kiv: `line * smooth * mean` asks one question twice — `smooth` fits a curve through the rows and already "
        "averages locally as it goes, so reducing them with `mean` as well changes nothing it was not doing. Keep "
        "whichever you meant: `line * smooth + x(<a>) + y(<b>)` for the fitted curve, or `line * mean` for the "
        "shape `mean` measures. For a summary per cell rather than a fitted curve, name the statistic: `line * bin "
        "* mean + x(<a>) + y(<b>)`."}},
      {"bounds and a summary on a zone", R"("layers": [{"mark": "zone", "transforms": ["bounds", "mean"],
         "bounds": {"lower": "a", "upper": "b"}, "encodings": {"x": {"field": "g"}, "y": {"field": "h"}}}])",
       {"kiv: `zone * bounds * mean` says what this rectangle is twice — `bounds` names its sides from columns you "
        "hold, one rectangle per row, and `mean` summarizes a column within the cells your *positions* make. Keep "
        "whichever you meant: `zone * bounds(...)` to shade a region you chose, or `zone * mean + x(<a>) + y(<b>) + "
        "color(<column>)` to summarize one within every cell two categories cross. To shade a band the data "
        "computed, `ribbon * range` is the mark that spans a statistic."}},
      {"two summaries", R"("layers": [{"mark": "point", "transforms": ["mean", "median"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {"kiv: `point * mean * median` measures each cell twice — `mean` and `median` both reduce the column you "
        "named, and a cell holds one number, so there is no reading that keeps both. Keep whichever you meant: "
        "`point * mean` or `point * median`. To show two summaries of one column, draw them as two layers: `point * "
        "mean + point * median`."}},
      {"two inventions", R"("layers": [{"mark": "point", "transforms": ["bin", "count"],
         "encodings": {"x": {"field": "a"}}}])",
       {"kiv: `point * bin * count` measures each cell twice — `bin` and `count` each invent their own measurement "
        "from the rows, and neither was handed a column to give way to, so there is no reading that keeps both. "
        "Keep whichever you meant: `point * bin` or `point * count`. To cut an axis into cells and measure "
        "something else inside them, the second transform has to be one you hand a column: `point * bin * mean + "
        "x(<number>) + y(<column>)`. To read either as shares of the whole rather than as counts, `proportion` "
        "rescales whichever you keep: `point * bin * proportion`."}},
      {"a count beside a summary", R"("layers": [{"mark": "bar", "transforms": ["count", "mean"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {"kiv: `bar * count * mean` measures each cell twice — `count` supplies only a measurement: its cells are the "
        "slots the positions already own, so with `mean` measuring them too the cell is measured twice and `count` "
        "has nothing left to contribute. Keep whichever you meant: `bar * count` to measure what `count` computes, "
        "or `bar * mean` to reduce the column you name. To cut a continuous axis into cells and reduce a column "
        "inside each, `bin` is the transform that cuts without keeping the measurement: `bar * bin * mean + "
        "x(<number>)`."}},
      {"a density beside a summary", R"("layers": [{"mark": "line", "transforms": ["density", "max"],
         "encodings": {"x": {"field": "a"}}}])",
       {"kiv: `line * density * max` measures each cell twice — a `density` cell is a point where the estimate was "
        "sampled, not a bucket holding rows — the estimate exists *between* your observations — so there is nothing "
        "inside one for `max` to reduce. Keep whichever you meant: `line * density` to measure what `density` "
        "computes, or `line * max` to reduce the column you name. To cut a continuous axis into cells and reduce a "
        "column inside each, `bin` is the transform that cuts without keeping the measurement: `line * bin * max + "
        "x(<number>)`."}},
      {"two reductions of one column", R"("layers": [{"mark": "line", "transforms": ["range", "confidence"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])",
       {"kiv: `line * range * confidence` measures each cell twice — `range` and `confidence` both reduce the "
        "column you named, and a cell holds one answer, so drawing both would mean drawing one of them and "
        "discarding the other. Keep whichever you meant: `line * range` or `line * confidence`. To show both, draw "
        "them as two layers: `line * range + line * confidence`."}},
      {"shares twice", R"("layers": [{"mark": "bar", "transforms": ["count", "proportion", "stack"],
         "stack": {"share": true}, "encodings": {"x": {"field": "g"}, "color": {"field": "h"}}}])",
       {"kiv: `bar * proportion * stack`, with the `stack` asked for shares (its `share` set to true), rescales the "
        "measurement twice — `proportion` divides it into shares of the whole plot and the `stack` into shares of "
        "each pile, and dividing twice does not read as shares of anything. Keep whichever you meant: `bar * count "
        "* proportion * stack` for shares of the whole plot, piled, or `bar * count * stack` with its `share` set to "
        "true for shares within each pile."}},
      {"two arrangements", R"("layers": [{"mark": "point", "transforms": ["dodge", "jitter"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}, "color": {"field": "h"}}}])",
       {"kiv: `point * dodge * jitter` arranges the same marks twice — `dodge` and `jitter` each decide where "
        "colliding groups go, and a mark sits in one place, so one of the two would be discarded. Keep whichever "
        "you meant: `point * dodge` or `point * jitter`. To show both readings, draw them as two plots side by side "
        "rather than as one layer."}},
      {"a conflict the mark already refused", R"("layers": [{"mark": "bar", "transforms": ["mean", "range"],
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {kRangeOnBar}},
  });
}

// The one case in these tables that has a finding and still draws in strict mode. It holds down
// the difference between a warning and an Error: the line is printed, no refusal follows it, and
// the exit code stays 0.
TEST(CompositionCli, CountWithProportionOnlyWarns) {
  // The tallies by g are 2, 1 and 1 out of 4 rows, so the shares are 0.5, 0.25 and 0.25 whether or
  // not `count` is named. The spare transform changes nothing in the picture, which is why it need
  // not block.
  run_table({
      {"bar count proportion", R"("layers": [{"mark": "bar", "transforms": ["count", "proportion"],
         "encodings": {"x": {"field": "g"}}}])",
       {"kiv: `bar * count * proportion` draws the same plot as `bar * proportion` — a share is a share *of* a "
        "tally, so `proportion` already counts the rows and `count` adds nothing. Drop it, or keep `bar * count` on "
        "its own to read the tallies themselves rather than their shares."},
       false},
  });
}

// `proportion` needs values that add up to a whole, and the three cases fail that for different
// reasons: sampled heights of a density, fitted values of a smooth, and two numbers per cell for a
// span. Each reason has its own text, so the cases cannot be folded into one.
TEST(CompositionCli, SharesOfTheWrongStatistic) {
  // The span case uses a line because a line accepts `deviation`. On a bar the mark would refuse
  // it first, as in SpansAndPiles, and the finding about shares would not be the one under test.
  run_table({
      {"share of a density", R"("layers": [{"mark": "line", "transforms": ["density", "proportion"],
         "encodings": {"x": {"field": "a"}}}])",
       {"kiv: `line * density * proportion` has nothing to normalize — a density already integrates to 1, and its "
        "cells are points where the estimate was sampled rather than parts of a whole, so the sum of its heights is "
        "not a quantity anything is a share of. For the estimated shape, `line * density + x(<number>)`; for shares "
        "of the rows themselves, cut them into cells first: `bar * bin * proportion + x(<number>)` is the same "
        "curve's histogram, read as fractions."}},
      {"share of a smooth", R"("layers": [{"mark": "area", "transforms": ["smooth", "proportion"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])",
       {"kiv: `area * smooth * proportion` has no total to divide by — a fitted curve gives a value *at* each x "
        "rather than a part of a whole, so adding those values up answers nothing and a share of the sum means "
        "nothing. Keep the fit: `area * smooth + x(<a>) + y(<b>)`. If the column you are fitting is already a "
        "share, compute it in your own table and plot it as an ordinary y."}},
      {"share of a span", R"("layers": [{"mark": "line", "transforms": ["deviation", "proportion"],
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}}])",
       {"kiv: `line * deviation * proportion` cannot take a share of a span — `deviation` leaves two numbers per "
        "cell, a low and a high, and an extent has no total it is a part of. For a single value per cell read as a "
        "share, name the statistic that makes one: `bar * mean * proportion + x(<a>) + y(<column>)`."}},
  });
}

// A frame or panel made from the x column leaves one x position inside it, so a mark that joins
// positions has nothing to join. The three cases cover the three ways to cut, and the advice
// changes with them: `play` speaks of frames, a column facet is written with a bar sign and a row
// facet with a slash. The article also follows the mark, "an area" but "a line".
TEST(CompositionCli, FunctionsAlongAnXThatCutsThePlot) {
  // Playing over a gives four frames of one row each. Faceting by g gives panel p two rows, but
  // both sit at x=p, so it is the number of distinct positions that counts and not the number of
  // rows. In the last case the layer binds no x of its own and takes the plot's, so the check has
  // to look at the inherited encoding too.
  run_table({
      {"line plays its x", R"("layers": [{"mark": "line",
         "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "play": {"field": "a"}}}])",
       {"kiv: `line` reads a function along `x`, but `a` both cuts the plot into frames and supplies `x` — so every "
        "frame holds a single `a`, and a line needs at least two positions to read between. Animate a different "
        "column — `play` is what the frames advance through, and `x(a)` is what the line draws along. Or use "
        "`point`, which places each row on its own and so needs no domain."}},
      {"area facets its x by column", R"("facet": {"col": "g"}, "layers": [{"mark": "area",
         "encodings": {"x": {"field": "g"}, "y": {"field": "b"}}}])",
       {"kiv: `area` reads a function along `x`, but `g` both cuts the plot into panels and supplies `x` — so every "
        "panel holds a single `g`, and an area needs at least two positions to read between. Facet by a different "
        "column, or drop `| facet(g)` — with `x(g)` the whole point of the panels is already on the axis."}},
      {"step facets the plot's x by row", R"("x": {"field": "g"}, "facet": {"row": "g"}, "layers": [{"mark": "step",
         "encodings": {"y": {"field": "b"}}}])",
       {"kiv: `step` reads a function along `x`, but `g` both cuts the plot into panels and supplies `x` — so every "
        "panel holds a single `g`, and a step needs at least two positions to read between. Facet by a different "
        "column, or drop `/ facet(g)` — with `x(g)` the whole point of the panels is already on the axis."}},
  });
}

}  // namespace composition_cli_test
