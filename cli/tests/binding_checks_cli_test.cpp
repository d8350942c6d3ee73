// End to end: the checks of a layer's channel bindings — channels the mark
// cannot take, columns that are missing or of the wrong kind, columns the
// layer never reads, what this engine draws, the settings of each binding,
// and the positions and labels a mark must have — as kiv-cli reports them,
// strict and lenient.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"

namespace binding_checks_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;
using Lines = std::vector<std::string>;

using kiv_cli::testing::kRefused;

constexpr auto& cli = kiv_cli::testing::run_checked;

// One plot and what both runs of it must report. A case that stops after `findings` expects a
// blocked request and no further line from lenient drawing, so a plot that should be accepted has
// to spell out both the empty findings and `false`.
struct Case {
  std::string what;
  std::string plot;    // the plot's members after "data"
  Lines findings;      // every finding, in order
  bool blocks = true;  // an Error or Unsupported among them
  // Filled where drawing itself has something to add to the findings, as when a log axis leaves
  // rows out; `blocks` must then be written too, since the members are set in order.
  Lines drawn = {};    // what drawing adds in lenient mode
};

// Table t: numbers a, b and n (n reaches below zero), categories g and h,
// and the dates d.
const std::string kTable = R"({"floats": {"a": [1, 2, 3, 4, 5, 6], "b": [4, 5, 6, 7, 8, 9],
    "n": [-2, 0, 1, 2, 3, 4], "d": [0, 86400, 172800, 259200, 345600, 432000]},
    "strings": {"g": ["p", "q", "r", "p", "q", "r"], "h": ["u", "u", "v", "v", "w", "w"]},
    "dates": {"d": "day"}})";

// Plain concatenation, with no JSON built or checked: `plot` lands straight after `"data": "t", `,
// so it must be one or more whole members with no comma at either end. The inner "data" names the
// table; the outer one holds the tables by name, here `t` alone.
std::string request(const std::string& plot) {
  return R"({"spec": {"data": "t", )" + plot + R"(}, "data": {"t": )" + kTable + "}}";
}

// Strict: the findings, then the refusal and exit 2 when something blocks;
// lenient: the same findings, and the plot is drawn.
void expect_case(const Case& c) {
  kiv_cli::testing::expect_checked(c.what, request(c.plot), c.findings, c.blocks, c.drawn);
}

// Makes the "layers" member with a single layer in it. `encodings` is the inside of the braces,
// while `extra` follows the closing brace and so must bring its own leading comma, as `,
// "transforms": ["count"]` does. Members of the plot itself, such as "coord" or "facet", go in
// front of the result with a trailing comma.
std::string layer(const std::string& mark, const std::string& encodings, const std::string& extra = "") {
  return R"("layers": [{"mark": ")" + mark + R"(", "encodings": {)" + encodings + "}" + extra + "}]";
}

// Two number columns that suit a plain x and y, so a case can append one more channel and have
// that channel alone at fault. A case that changes x or y writes both out instead, since appending
// would give the same key twice.
const std::string kXY = R"("x": {"field": "a"}, "y": {"field": "b"})";

TEST(BindingChecks, ChannelsAMarkCannotTake) {
  // Column `a` exists and holds numbers, so neither its name nor its kind can be the complaint:
  // the mark is what refuses the channel.
  expect_case({"a size on a line is its stroke width, set once",
               layer("line", kXY + R"(, "size": {"field": "a"})"),
               {"kiv: `size` cannot be bound to `line` — a line takes one size for the whole layer, not one per row. "
                "Drop the `a` mapping and set it with `style(size = )`, or use a mark that maps `size`: `point`."}});
  // Here the advice is to remove the mapping, with no `style` setting offered as for the line's
  // size, because a point has no label to set.
  expect_case({"a label on a point is no feature of it",
               layer("point", kXY + R"(, "label": {"field": "g"})"),
               {"kiv: `label` cannot be bound to `point` — a point has no label feature. Remove the `g` mapping from "
                "`label`, or use a mark that maps it: `text`."}});
  // Without its table the layer can still be told what its mark cannot take,
  // and nothing about its columns.
  expect_case({"a layer whose table is missing",
               R"("layers": [{"mark": "line", "data": "elsewhere", "encodings": {"x": {"field": "zz"},
                  "y": {"field": "b"}, "size": {"field": "a"}}}])",
               {"kiv: `size` cannot be bound to `line` — a line takes one size for the whole layer, not one per row. "
                "Drop the `a` mapping and set it with `style(size = )`, or use a mark that maps `size`: `point`."}});
}

TEST(BindingChecks, ColumnsAndKinds) {
  // The field's value keeps its inner quotes once the JSON is read: it is `"red"`, not `red`.
  // Those quotes tell a colour meant as a setting from a misspelt column, and the message drops
  // them when it says which column is missing.
  expect_case({"a quoted colour name is a setting",
               layer("point", kXY + R"(, "color": {"field": "\"red\""})"),
               {"kiv: `color(\"red\")` names a column, and there is no column called `red`. To paint every point red, "
                "that is a setting rather than a mapping: use `style(color = \"red\")`."}});
  // The same missing column without inner quotes: the answer is now about spelling, and no setting
  // is suggested.
  expect_case({"a bare name the table lacks",
               layer("point", kXY + R"(, "color": {"field": "nope"})"),
               {"kiv: `color(nope)` refers to a column that is not in the data. Check the spelling of `nope`."}});
  // The alternatives depend on the mark as well as the column. For numbers on a point they include
  // `color` and `size`, which the bar's list in the next case leaves out.
  expect_case({"a shape over numbers offers the channels that show them",
               layer("point", kXY + R"(, "shape": {"field": "a"})"),
               {"kiv: `shape(a)` maps a continuous (numeric) column, but `shape` on `point` needs a categorical (text) "
                "column. Use `x`, `y`, `z`, `color`, `size`, `opacity` or `play` to show a numeric column."}});
  // `color` takes numbers on a point but not on a bar, so it must not be offered back as its own
  // remedy, and `size` is missing from the list too.
  expect_case({"a colour over numbers on a bar offers the channels that carry numbers there",
               layer("bar", R"("x": {"field": "g"}, "y": {"field": "b"}, "color": {"field": "a"})"),
               {"kiv: `color(a)` maps a continuous (numeric) column, but `color` on `bar` needs a categorical (text) "
                "column. Use `x`, `y`, `z`, `opacity` or `play` to show a numeric column."}});
  // The reverse mismatch, text where numbers are needed: the list now holds `shape`, and drops
  // `z`, `size` and `opacity`, which the list for numbers on a point contains.
  expect_case({"a size over categories on a point offers the channels that split them",
               layer("point", kXY + R"(, "size": {"field": "g"})"),
               {"kiv: `size(g)` maps a categorical (text) column, but `size` on `point` needs a continuous (numeric) "
                "column. Use `x`, `y`, `color`, `shape` or `play` to distinguish categories."}});
  // Only x has the wrong kind, y and z being numbers, so one finding is expected. The `<a>` and
  // `<b>` in the advice are literal placeholders, not the table's columns of those names: the
  // layer binds `g` and `b` to x and y.
  expect_case({"a surface over categories",
               R"("coord": {"space": {}}, )" +
                   layer("surface", R"("x": {"field": "g"}, "y": {"field": "b"}, "z": {"field": "a"})"),
               {"kiv: `x(g)` maps a categorical (text) column, but `x` on `surface` needs a continuous (numeric) "
                "column. A face spans the gap between two samples, and between two categories there is nothing to "
                "span. Over two categories, stand a column in each cell instead: `bar * count + x(<a>) + y(<b>) + "
                "space()` — a column stands in its own cell and claims nothing in between."}});
  // The encodings map has no order; the findings follow the channel order.
  expect_case({"two wrong kinds, in channel order",
               layer("point", kXY + R"(, "shape": {"field": "a"}, "size": {"field": "g"})"),
               {"kiv: `size(g)` maps a categorical (text) column, but `size` on `point` needs a continuous (numeric) "
                "column. Use `x`, `y`, `color`, `shape` or `play` to distinguish categories.",
                "kiv: `shape(a)` maps a continuous (numeric) column, but `shape` on `point` needs a categorical (text) "
                "column. Use `x`, `y`, `z`, `color`, `size`, `opacity` or `play` to show a numeric column."}});
  // The category axis of a violin takes text whatever the rule says.
  expect_case({"a violin's categories on y", layer("line", R"("x": {"field": "a"}, "y": {"field": "g"})",
                                                   R"(, "transforms": ["density"])"),
               {},
               false});
}

TEST(BindingChecks, TheComputedAxis) {
  // Each of p, q and r fills two of the six rows, so every bar would be 2 high, while `b` holds 4
  // and 7 in the rows of p. An axis titled `b` would therefore mislabel the counts, though `b` is
  // a real column of the right kind.
  expect_case({"a counted bar's y names a number it never reads",
               layer("bar", R"("x": {"field": "g"}, "y": {"field": "b"})", R"(, "transforms": ["count"])"),
               {"kiv: `bar * count` counts the rows in each slot, and draws that number on `y`, so `y(b)` names a "
                "column it never reads: the axis would be titled `b` over numbers that are not `b`. To summarize `b` "
                "in each slot instead of counting rows, name a statistic that reads it, such as `bar * mean`. To "
                "title the axis, write `y_label()`."}});
  // With text on y there is nothing to average, so the advice turns from a statistic such as
  // `mean` to ways of splitting the rows. The plot has no "coord" member, so it is flat; the same
  // x and y under `space` draw no such finding below.
  expect_case({"a counted bar over two categories may stand in the cube",
               layer("bar", R"("x": {"field": "g"}, "y": {"field": "h"})", R"(, "transforms": ["count"])"),
               {"kiv: `bar * count` counts the rows in each slot, and draws that number on `y`, so `y(h)` names a "
                "column it never reads: the axis would be titled `h` over numbers that are not `h`. To split the rows "
                "by `h`, `color(h)` colors each group, `/ facet(h)` draws one panel per category, and `+ space()` "
                "stands one bar on each pair of categories in the cube. To title the axis, write `y_label()`."}});
  // The bins are cut along x and the height of each pile is its number of rows, so the 4 to 9 held
  // in `b` never reach the y axis. As `b` is numeric, a mean inside each bin is the remedy
  // offered.
  expect_case({"a dot plot piles what it counts",
               layer("point", kXY, R"(, "transforms": ["bin", "stack"])"),
               {"kiv: `point * bin * stack` piles one dot for each row it counts, and draws that number on `y`, so "
                "`y(b)` names a column it never reads: the axis would be titled `b` over numbers that are not `b`. To "
                "summarize `b` inside each bin instead of counting rows, `point * bin * mean` averages it. To title "
                "the axis, write `y_label()`."}});
  // The band's edges come from the layer's "bounds" member, not from its encodings: in the first
  // row it runs from 1 (`a`) to 4 (`b`). Nothing is left for y to supply, and the three categories
  // of `g` would silently be merged.
  expect_case({"a band between bounds over categories",
               layer("ribbon", R"("x": {"field": "a"}, "y": {"field": "g"})",
                     R"(, "transforms": ["bounds"], "bounds": {"lower": "a", "upper": "b"})"),
               {"kiv: `ribbon * bounds` draws its band between the two columns `bounds` names, on `y`, so `y(g)` is "
                "never read, and `g` holds categories: every group would be drawn as one band. For a band for each "
                "value of `g`, split them with `group(g)` or `color(g)`, or give each its own panel with `/ "
                "facet(g)`. For one ridge per category, `area * density + x(<measure>) + y(g)` estimates each."}});
  // Table `t` has no column `count`, which on a channel that is read would be reported as missing.
  // The transform makes y itself, and a title of `count` over counts misleads no one, so neither
  // finding may appear.
  expect_case({"a counted y the table lacks is never read and never reported",
               layer("bar", R"("x": {"field": "g"}, "y": {"field": "count"})", R"(, "transforms": ["count"])"),
               {},
               false});
  // Under `space` both x and y may hold categories and the count becomes the height, so `y(h)` is
  // not reported as unread. `count` is no column of the table either, yet the finding must
  // recognise it as the bar's own measurement instead of asking for its spelling to be checked.
  expect_case({"a cube's count coloured by itself",
               R"("coord": {"space": {}}, )" +
                   layer("bar", R"("x": {"field": "g"}, "y": {"field": "h"}, "color": {"field": "count"})",
                         R"(, "transforms": ["count"])"),
               {"kiv: `color(count)` names the count this bar measures, but `color` on `bar` needs a categorical "
                "(text) column. That measurement is already the height here, so drop `color(count)` and read it off "
                "the count axis."}});
  // Unlike the bar coloured by its own count, a density field carries its measure in its colour.
  // The name `density` is not in the table and still must not be looked up as a column.
  expect_case({"a field's colour is its own measure, whatever it names",
               layer("zone", R"("x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "density"})",
                     R"(, "transforms": ["density"])"),
               {},
               false});
}

TEST(BindingChecks, WhatThisEngineDraws) {
  // The label is bound because a text without one gets a finding of its own, which would hide what
  // is tested here. The wording matters too: the grammar allows this channel and the engine does
  // not draw it, which is a different answer from `cannot be bound`.
  expect_case({"an opacity on text draws nothing",
               layer("text", kXY + R"(, "label": {"field": "g"}, "opacity": {"field": "a"})"),
               {"kiv: `opacity` is valid grammar for `text`, but this engine does not draw it — `opacity(a)` would "
                "have no visual effect. Remove it, or use a channel that renders."}});
  // No "coord" member is given: a bound `z` is enough to make the plot a cube. The replacement at
  // the end names the real column for z, `z(a)`, but leaves placeholders for x and y.
  expect_case({"a line in the cube is refused",
               layer("line", kXY + R"(, "z": {"field": "a"})"),
               {"kiv: `line` reads a *domain* left to right — it sorts by `x` and draws one value for each — and a "
                "cube has no left to right: `x` is one of three equal positions, and at some viewing angles it runs "
                "into the page and becomes depth. A `line` in space would be sorted by an axis the reader cannot see, "
                "so this is refused rather than drawn. For a route through three dimensions use `path`, which is "
                "`line` with that sort removed: `path + x(<a>) + y(<b>) + z(a)`."}});
  // The same binding as on the line, on a mark that sorts nothing, gets the general answer for a
  // channel that is not drawn, with no talk of a cube.
  expect_case({"a z on text",
               layer("text", kXY + R"(, "label": {"field": "g"}, "z": {"field": "a"})"),
               {"kiv: `z` is valid grammar for `text`, but this engine does not draw it — `z(a)` would have no visual "
                "effect. Remove it, or use a channel that renders."}});
  // Neither x nor y is bound, and the single finding shows that a rule is not asked for them: the
  // missing positions are what make it a plane, so no `needs x()` may follow.
  expect_case({"a rule on z alone is a plane",
               layer("rule", R"("z": {"field": "a"})"),
               {"kiv: `rule + z(a)` in a cube is a **plane**: it marks `a` on `z` and spans `x` and `y`. Marks in "
                "space are sorted by their footprint, and a plane's footprint runs across the whole floor, so it "
                "could only be drawn wholly in front of or wholly behind the data when its job is to cut through it. "
                "A plane in a cube is valid grammar, but this engine does not draw it: that would mean working out, "
                "piece by piece, what hides what. Draw the plot flat, where a rule is a line."}});
}

TEST(BindingChecks, ScaleAndBase) {
  // Each part of the settings runs in full: the base and the ticks both speak.
  expect_case({"a base of 1 and one tick",
               layer("point", R"("x": {"field": "a", "scale": "log", "base": 1, "tick_count": 1},
                                 "y": {"field": "b"})"),
               {"kiv: `x(a, base = 1)` is not a base a logarithm can have — it must be greater than 1. Use 10 (the "
                "default), 2 for doublings, or `exp(1)` for e-foldings.",
                "kiv: `x(a, tick_count = 1)` — an axis needs at least two ticks to show a direction as well as a "
                "place. Ask for 2 or more, or leave `tick_count` off for the default of 5."}});
  // Both settings are valid in themselves, a log scale and a base above 1, and text is the right
  // kind for a shape. The channel is the only fault, and the two settings share one finding
  // instead of getting one each.
  expect_case({"a scale and a base on a shape",
               layer("point", kXY + R"(, "shape": {"field": "g", "scale": "log", "base": 2})"),
               {"kiv: `scale` and `base` on `shape(g)`: `shape` distinguishes categories rather than measuring them, "
                "so there is no scale for it to run along. Drop `scale` and `base`."}});
  // Column `n` is -2, 0, 1, 2, 3, 4, so two rows are at zero or below and the lowest value quoted
  // is -2. Lenient drawing keeps the other four rows and says so in a message of its own, which is
  // why `drawn` is filled here.
  expect_case({"a log scale over values at zero and below",
               layer("point", R"("x": {"field": "n", "scale": "log"}, "y": {"field": "b"})"),
               {"kiv: `x(n, scale = \"log\")` has no place for 2 of 6 rows — a logarithm is undefined at zero and "
                "below, and `n` reaches -2. Filter those rows before plotting, or use a linear scale."},
               true,
               {"kiv: 2 of 6 rows have no place on the log `x` axis — a logarithm is undefined at zero and below, so "
                "they are not drawn. Filter those rows, or drop `scale = \"log\"` from `x(n)`."}});
  // Strict mode objects to the column's type and counts no rows. Lenient mode draws the log axis
  // all the same, and there the stored numbers matter: the first date is 0 and has no logarithm,
  // while the other five start at 86400, hence 1 of 6.
  expect_case({"a log scale over dates",
               layer("point", R"("x": {"field": "d", "scale": "log"}, "y": {"field": "b"})"),
               {"kiv: `x(d, scale = \"log\")` — `d` is a date column, and a moment in time has no logarithm: the "
                "calendar's zero is an arbitrary origin. Log the measured axis instead, or remove the scale."},
               true,
               {"kiv: 1 of 6 rows have no place on the log `x` axis — a logarithm is undefined at zero and below, so "
                "they are not drawn. Filter those rows, or drop `scale = \"log\"` from `x(d)`."}});
  // Refused for the same column type, but with nothing in `drawn`: a linear axis has a place for
  // 0, so lenient drawing loses no row.
  expect_case({"a linear scale over dates",
               layer("point", R"("x": {"field": "d", "scale": "linear"}, "y": {"field": "b"})"),
               {"kiv: `x(d, scale = \"linear\")` — `d` is a date column, and a date always reads as a calendar. If "
                "you truly want raw epoch numbers, store the column as numbers before plotting."}});
  // The values 1 to 6 could be read as seconds or days, and no unit is guessed: the calendar comes
  // from the column's declared type, as "dates" gives it for `d`.
  expect_case({"a time scale over plain numbers",
               layer("point", R"("x": {"field": "a", "scale": "time"}, "y": {"field": "b"})"),
               {"kiv: `x(a, scale = \"time\")` — `a` is not a date column, and a number alone does not say what "
                "moment it is. Store it as dates, or as date-times, before plotting; kiv reads the calendar from the "
                "column's type."}});
  // The finding has to say more than that the scale is wrong, because dropping it would leave a
  // continuous axis. Only a change in the stored type gives slots.
  expect_case({"a category scale over plain numbers",
               layer("point", R"("x": {"field": "a", "scale": "category"}, "y": {"field": "b"})"),
               {"kiv: `x(a, scale = \"category\")` — a scale says how a measured column is placed; whether an axis "
                "measures at all is the column's type. Removing the scale alone would leave the continuous axis you "
                "were trying to escape. Store `a` as text or categories before plotting, and drop the scale. To cut "
                "the numbers into ranges instead, use `bin`."}});
  // The six dates are all different, so slots per distinct value would mean six slots for six
  // rows. The same setting on plain numbers gets other advice: here the dates should first be
  // formatted as a coarser period.
  expect_case({"a category scale over dates",
               layer("point", R"("x": {"field": "d", "scale": "category"}, "y": {"field": "b"})"),
               {"kiv: `x(d, scale = \"category\")` — `d` is a date column, and one slot per distinct moment is one "
                "slot per row. Format it as the period you mean, the year or the month, and drop the scale: a text "
                "column gets a categorical axis from its type."}});
  // By the time y is placed it holds the means of `b` for each category, 5.5 for p, 6.5 for q and
  // 7.5 for r. The advice for a plain number column, to store it as text, would be wrong for `b`,
  // so the finding speaks of the computed value instead.
  expect_case({"a category scale on a computed mean",
               layer("point", R"("x": {"field": "g"}, "y": {"field": "b", "scale": "category"})",
                     R"(, "transforms": ["mean"])"),
               {"kiv: `y(b, scale = \"category\")` — `y` carries what the transform computed, not `b`, and a computed "
                "number has no distinct values to give slots to. Remove the scale."}});
  // The setting repeats what the text column already gives, and a redundant scale is not a fault.
  expect_case({"a category scale over text is accepted",
               layer("point", R"("x": {"field": "g", "scale": "category"}, "y": {"field": "b"})"),
               {},
               false});
}

TEST(BindingChecks, LimitsTicksSpeedAndFree) {
  // Equal ends are treated like reversed ones, since an axis from 5 to 5 has no length to place
  // values along. That 5 is among the values of `a` makes no difference.
  expect_case({"limits with no width",
               layer("point", R"("x": {"field": "a", "limits": [5, 5]}, "y": {"field": "b"})"),
               {"kiv: the `limits` of `x(a)`, 5 to 5, run backwards or have no width — the first number is the low "
                "end. Write 5 to 5, or leave one end missing to let the data decide it."}});
  // The range has a width and runs the right way, and `a` holds nothing below 1, so the limit
  // alone is at fault. No row is lost to the logarithm, and `drawn` stays empty.
  expect_case({"a log axis cannot start at zero",
               layer("point", R"("x": {"field": "a", "scale": "log", "limits": [0, 10]}, "y": {"field": "b"})"),
               {"kiv: `x(a, scale = \"log\", limits = …)` puts its lower end at 0, and a logarithm is undefined at "
                "zero and below. Use a positive end — on a log axis the bottom is a small number, never 0."}});
  // 0 to 1 would be a good range on a measured axis; the column's type is what rules it out.
  expect_case({"limits on a text axis",
               layer("point", R"("x": {"field": "g", "limits": [0, 1]}, "y": {"field": "b"})"),
               {"kiv: `x(g, limits = …)` — `g` is text, and a category has no range to lie inside. To choose which "
                "categories appear, filter the table before plotting; to change the order they appear in, use "
                "`order(g)`."}});
  // A null end leaves that end to the data, so two of them amount to no limits at all and must not
  // be taken for a range without width.
  expect_case({"limits with both ends missing say nothing",
               layer("point", R"("x": {"field": "a", "limits": [null, null]}, "y": {"field": "b"})"),
               {},
               false});
  // 3 is an acceptable count and `a` may colour a point, so what remains is that a colour has no
  // axis to put ticks on.
  expect_case({"ticks on a colour",
               layer("point", kXY + R"(, "color": {"field": "a", "tick_count": 3})"),
               {"kiv: `tick_count` on `color(a)`: `color` has no axis, so there are no ticks to count. Put "
                "`tick_count` on a position, `x`, `y` or `z`, or drop it."}});
  // Column `g` has three categories and so three ticks, whatever is asked for; 4 would be a fine
  // count on a measured axis.
  expect_case({"ticks on a text axis",
               layer("point", R"("x": {"field": "g", "tick_count": 4}, "y": {"field": "b"})"),
               {"kiv: `x(g, tick_count = 4)` — `g` is text, and a categorical axis has one tick per category, so the "
                "count is the data's rather than yours. To change which categories appear, filter the table before "
                "plotting; to change their order, use `order(g)`."}});
  // The speed multiplies the normal rate of the frames, so a negative one is refused and not read
  // as playing backwards.
  expect_case({"a negative play speed",
               layer("point", kXY + R"(, "play": {"field": "a", "speed": -1})"),
               {"kiv: `play(a, speed = -1)` — a speed is how many times faster than normal the frames run, so it has "
                "to be above zero. `speed = 2` is twice as fast, `speed = 0.5` half."}});
  // The bound is zero, not one: a fraction slows the frames down and is accepted without a word.
  expect_case({"half speed is a speed", layer("point", kXY + R"(, "play": {"field": "a", "speed": 0.5})"), {},
               false});
  // Text is a valid kind for a point's colour, so the only complaint is that a colour has no axis
  // to fit to a panel.
  expect_case({"free on a colour",
               layer("point", kXY + R"(, "color": {"field": "g", "free": true})"),
               {"kiv: `color(g)` cannot be freed. `free` fits an axis to each panel's own rows, and only a position, "
                "`x`, `y` or `z`, has an axis. Write `free` on a position instead, or drop it."}});
  // Here `play` is bound for the whole plot, through its "channels" member, and not in the layer.
  // The check of the layer's x therefore has to look at the plot around it to know that it has
  // frames and no panels.
  expect_case({"free on a plot of frames",
               R"("channels": {"play": {"field": "a"}}, )" +
                   layer("point", R"("x": {"field": "a", "free": true}, "y": {"field": "b"})"),
               {"kiv: `free` on `x(a)` fits one scale per *panel*, and this plot has frames rather than panels. A "
                "frame replaces the one before it, so an axis refitted per frame would move under the data and the "
                "motion would be the scale's rather than the data's. Facet the plot to free a scale across panels, or "
                "leave the sequence on one scale."}});
  // The counterpart that must pass: `g` splits the rows into three panels, with `a` at 1 and 4 in
  // the first, 2 and 5 in the second, 3 and 6 in the third, so each has an x range of its own to
  // fit.
  expect_case({"free across facet panels",
               R"("facet": {"col": "g"}, )" + layer("point", R"("x": {"field": "a", "free": true}, "y": {"field": "b"})"),
               {},
               false});
}

TEST(RequiredChannels, PositionsAndLabels) {
  // Both positions are bound, so the label is the one thing missing. The finding asks for a column
  // in general terms, as there is no binding to name.
  expect_case({"a text without its label",
               layer("text", kXY),
               {"kiv: `text` needs `label()` but none is set. Add `label(<column>)` — a text cannot be drawn without "
                "it."}});
  // The transform supplies y, two rows for each of p, q and r, so the missing binding is not a
  // missing position.
  expect_case({"a count makes the bar's y", layer("bar", R"("x": {"field": "g"})", R"(, "transforms": ["count"])"),
               {},
               false});
  // A missing x is not an error when the colour splits the bar: the rows share one place, and the
  // categories of `g` divide it into parts.
  expect_case({"a coloured bar with no x is one pile",
               layer("bar", R"("y": {"field": "b"}, "color": {"field": "g"})"), {}, false});
  // The layer has no transform, so nothing computes the y that its encodings leave out, unlike the
  // counted bar above.
  expect_case({"a line with only a collision still needs y",
               layer("line", R"("x": {"field": "a"})"),
               {"kiv: `line` needs `y()` but none is set. Add `y(<column>)` — a line cannot be drawn without it."}});
  // A transform the mark does not take is the composition checks' to report.
  expect_case({"a refused transform spares the y report",
               layer("point", R"("x": {"field": "a"})", R"(, "transforms": ["range"])"),
               {"kiv: `range` produces a low value and a high one per group, but `point` draws a single value at "
                "each x, not a span. The span marks draw a low/high pair — `interval` whiskers it, `ribbon` fills it. "
                "For a single summary value per group, a statistic like `mean` is what a point or bar draws."}});
  // Two checks speak about the same gap, and both findings are expected, in this order: first the
  // one that explains why the density needs both axes, then the general one for the mark. The
  // transform suits the mark here, so the second is not spared as it is for `range` on a point.
  expect_case({"a field still needs the axis it computes",
               layer("path", R"("x": {"field": "a"})", R"(, "transforms": ["density"])"),
               {"kiv: `path * density` traces the density's contours, so it needs both axes — this plot has no "
                "`y()`. Write `path * density + x(<column>) + y(<column>)`.",
                "kiv: `path` needs `y()` but none is set. Add `y(<column>)` — a path cannot be drawn without it."}});
  // `range` works out a low and a high value from `b`, which covers y only; it cannot stand in for
  // x, so that position is still asked for.
  expect_case({"an interval needs x",
               layer("interval", R"("y": {"field": "b"})", R"(, "transforms": ["range"])"),
               {"kiv: `interval` needs `x()` but none is set. Add `x(<column>)` — an interval cannot be drawn without "
                "it."}});
}

}  // namespace binding_checks_cli_test
