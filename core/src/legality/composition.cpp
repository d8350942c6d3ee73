/*
 * Judges how one layer's mark and transforms fit together and writes a message when a combination
 * is refused or says one thing twice. The message templates and the functions that choose their
 * wording come first; the checks after them test the layer and fill those templates.
 * check_transform_composition runs its checks in a fixed order, while the layer pass runs
 * check_span_marks just before it. All of them append to the same Diagnostics list, and
 * chain_message reads what was added since the composition run began, so it has to follow the
 * checks on single marks.
 */
#include "legality/composition.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/groups.h"
#include "grammar/phrasing.h"
#include "grammar/placement.h"
#include "grammar/plot_space.h"
#include "grammar/rules.h"
#include "grammar/scopes.h"
#include "grammar/slots.h"
#include "legality/matrix.h"
#include "legality/wording.h"
#include "transform/apply.h"

namespace kiv::legality {

namespace composition {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

// ---- span marks without extents ----

constexpr std::string_view kSpanDensity =
    "kiv: `{} * density` estimates one curve, and {} {} needs two boundaries to span between. Bind a category and "
    "the estimate is drawn across its slot — `{} * density + x(<category>) + y(<number>)` is the violin, one "
    "distribution per group. For the curve itself, `area * density + x(<number>)` fills it to the baseline and "
    "`line * density + x(<number>)` traces it.";
constexpr std::string_view kSpanWithout =
    "kiv: `{}` draws a span from a low value to a high one, but nothing here produces those extents. Add a range "
    "transform — {}.";
// Both hints are spliced in before the full stop of kSpanWithout, so they carry no closing stop of
// their own. They go in as arguments, which means that braces written inside them would be printed
// and not filled.
constexpr std::string_view kIntervalHint =
    "`interval * range + x(group) + y(value)` draws the min–max range per group, or `interval * bounds(lo, hi)` a "
    "pre-computed one";
constexpr std::string_view kRibbonHint =
    "`ribbon * range + x(t) + y(value)` draws a band between the min and max at each x, or `ribbon * bounds(lo, hi)` "
    "a pre-computed one";

// ---- box ----

constexpr std::string_view kBoxTakesNone =
    "kiv: `box` already summarizes each group into a box — quartiles, median, whiskers — so it takes no transform, "
    "but `{}` was added. Drop it: `box + x(group) + y(value)` draws the box-and-whisker on its own.";
constexpr std::string_view kWhiskers =
    "kiv: `box(whiskers = \"{}\")` is not a whisker rule. Use \"tukey\" (the default — whiskers to 1.5·IQR, points "
    "beyond drawn as outliers) or \"range\" (whiskers to the true minimum and maximum, no outliers).";

// ---- marks that take no transform ----

constexpr std::string_view kTextTakesNone =
    "kiv: `text` draws one string per row, taken from `label`, and `{}` replaces those rows with one summary per key "
    "— which has no label to draw. Compute the summary where your data lives and give `text` the resulting table, so "
    "every row still carries the string it is drawn from.";
constexpr std::string_view kPathTakesNone =
    "kiv: `path` strokes the rows in the order the table gives them, and `{}` replaces those rows with one summary "
    "per key — after which the order is the keys' and the path is a `line`. Use `line * {}`, which sorts by `x` and "
    "is the mark a statistic is drawn on.";
constexpr std::string_view kRuleTakesNone =
    "kiv: `rule` is placed by one column and spans the other axis, so it has no measure for `{}` to compute and "
    "nowhere to put the answer. Compute the value where your data lives and give the rule a table of the results — "
    "one row per line — which is what a rule's position always is: a column.";
// The reasons sentence is spliced in with its own leading blank and full
// stop, and left out when no offending transform has a cell reason.
constexpr std::string_view kZoneTakesNone =
    "kiv: a `zone` fills each cell with one value, read as its color.{} A zone takes {}, and {} reduce the column "
    "`color` names in every cell: `zone * mean + x(<a>) + y(<b>) + color(<column>)`. To shade a band the data "
    "computed, `ribbon * range` is the mark that spans a statistic.";
constexpr std::string_view kSurfaceTakesNone =
    "kiv: a `surface` is a sheet over a floor whose cells tile without gaps.{} {} tile a floor, and {} reduce a "
    "column inside the cells `bin` cuts: `surface * bin * mean + x(<a>) + y(<b>) + z(<column>)`, while `surface * "
    "density + x(<a>) + y(<b>) + space()` estimates the field. Over categories, `bar` is the mark, where the column "
    "under each tile says which cell it belongs to.";

// ---- dodge ----

constexpr std::string_view kDodgeNotTaken =
    "kiv: `dodge` sets side by side the bars, boxes, whiskers or points that would land on one position — but `{}` is "
    "not one of those. {}.";
constexpr std::string_view kDodgeNoGroups =
    "kiv: `{} * dodge` has no groups to set side by side — nothing splits the mark. Add {} so there are groups to "
    "dodge.";

// Gives the sentence that ends kDodgeNotTaken, without its full stop, which the template adds. It
// is asked only about marks that mark_takes has already refused; a mark with no case of its own
// falls to the general sentence.
std::string_view dodge_reason(Mark m) {
  switch (m) {
    case Mark::Line:
      return "A line is a thin stroke with no width to subdivide, so lines that meet cross rather than cover each "
             "other. To pile the groups instead, `area * stack` draws each as a filled band";
    case Mark::Area: return "A filled area is offset by *accumulating* (`stack`), not by subdividing a width";
    case Mark::Ribbon:
      return "A filled band has no width to subdivide — overlapping bands are told apart by transparency "
             "(`style(opacity = )`)";
    case Mark::Text:
      return "A label's width is its word, not a slot to divide — to move labels off one another, `repel` is the tool";
    default: return "dodge subdivides a mark's width across groups, which this mark does not have";
  }
}

// ---- stack ----

constexpr std::string_view kDotPlotUncounted =
    "kiv: `point * stack` piles one dot per observation along the measure axis — the dot plot — so the measure has "
    "to be a count of rows, and nothing here counts them. Add the transform that does: `point * bin * stack` for a "
    "continuous axis (dots per interval), `point * count * stack` for a categorical one (dots per category).";
constexpr std::string_view kDotPlotShares =
    "kiv: `point * proportion * stack` has no dots to pile — a dot plot stacks one dot per observation, and "
    "`proportion` turns the count into a fraction, which is less than one whole dot. Keep whichever you meant: "
    "`point * count * stack` to pile the observations themselves, or `bar * count * proportion` to read the same "
    "shape as shares.";
constexpr std::string_view kStackNotTaken =
    "kiv: `stack` piles on top of one another the bars or areas that a `color` split draws at one position — but "
    "`{}` is not one of those. {}.";
constexpr std::string_view kStackNoGroups =
    "kiv: `{} * stack` has no groups to pile up — nothing splits the mark. Add `color(<field>)` (or "
    "`group(<field>)`) so there are groups to stack.";

// Works like dodge_reason, but for kStackNotTaken. Marks that share an answer share a case: line
// and step both point to area, and interval and box both point to dodge.
std::string_view stack_reason(Mark m) {
  switch (m) {
    case Mark::Line:
    case Mark::Step: return "An unfilled path has nothing to fill and pile — use `area`, which stacks as filled bands";
    case Mark::Interval:
    case Mark::Box:
      return "A box or whisker is set beside its neighbors by subdividing the slot — that is `dodge`, not `stack`";
    case Mark::Ribbon:
      return "A ribbon already spans a low to a high, so it measures no height from a baseline to pile — "
             "overlapping bands are told apart by transparency (`style(opacity = )`)";
    case Mark::Text:
      return "A label has no measured height to accumulate — to move labels off one another, `repel` is the tool";
    default: return "stack piles a mark's measured height across groups, which this mark does not have";
  }
}

// ---- stack baseline ----

constexpr std::array<std::string_view, 3> kBaselineWords = {"zero", "center", "wiggle"};
constexpr std::string_view kNotABaseline =
    "kiv: `{}` is not a baseline. `stack(baseline = )` takes {}. `\"zero\"` stands every pile on the axis, which is "
    "the plain stacked bar; `\"center\"` hangs each pile so its middle is at zero; `\"wiggle\"` chooses the foot that "
    "makes the bands as flat as it can, which is the streamgraph.";
constexpr std::string_view kBaselineOffFlat =
    "kiv: `stack(baseline = \"{}\")` moves every pile off the origin of the measure axis, and `{}()` has no origin "
    "to spare. A displaced pile is a statement about a plane: in `{}()` the measure is an angle or a radius or a "
    "height the space has already fixed, so moving the foot asks for a place that is not on the plot. Keep the space "
    "and drop the baseline (`stack` alone, or with its `share` set to true for composition), or keep the baseline "
    "and draw it flat.";

// ---- repel ----

constexpr std::string_view kRepelNotTaken =
    "kiv: `repel` moves overlapping *labels* apart, so it belongs to `text` — the one mark whose glyph is a word — "
    "and `{}` draws no words. {}.";

std::string_view repel_reason(Mark m) {
  switch (m) {
    case Mark::Point:
      return "A dot is as wide as its `size` and no wider, so what overlaps is its position — `jitter` spreads "
             "points sharing a category, and `style(opacity = )` shows density where both axes are continuous";
    case Mark::Line:
    case Mark::Area:
    case Mark::Step:
    case Mark::Ribbon:
      return "A path or a filled band is one shape rather than many small ones, so it has no crowd to thin — "
             "`stack` lays filled bands end to end, and transparency (`style(opacity = )`) tells overlapping ones "
             "apart";
    case Mark::Bar:
    case Mark::Interval:
    case Mark::Box:
      return "Those marks have a width, and the groups crowding one slot are set beside each other by subdividing "
             "it — that is `dodge`";
    default: return "repel moves labels off one another, and this mark draws no label";
  }
}

// ---- spans on single-value marks, one-pile bars ----

constexpr std::string_view kSpanOnSingle =
    "kiv: `{}` produces a low value and a high one per group, but `{}` draws a single value at each x, not a span. "
    "{}.";
constexpr std::string_view kAreaSpanAdvice =
    "To fill the space between a low and a high boundary, that is `ribbon`; an `area` fills to a baseline at 0 and "
    "draws one value per x";
constexpr std::string_view kSingleSpanAdvice =
    "The span marks draw a low/high pair — `interval` whiskers it, `ribbon` fills it. For a single summary value per "
    "group, a statistic like `mean` is what a point or bar draws";
constexpr std::string_view kPileSpread =
    "kiv: `{}` describes how values are spread along an axis, and this `bar` has no `x()` to spread them along. Add "
    "`x(<column>)` to draw the distribution, or use `count`/`sum` for one value per group.";
constexpr std::string_view kPileRange =
    "kiv: a range transform gives a low and a high at each position, and this `bar` has no `x()` to place them at. "
    "Add `x(<column>)`, or drop the range.";

// ---- two transforms doing one job ----

constexpr std::string_view kCountProportion =
    "kiv: `{} * count * proportion` draws the same plot as `{} * proportion` — a share is a share *of* a tally, so "
    "`proportion` already counts the rows and `count` adds nothing. Drop it, or keep `{} * count` on its own to read "
    "the tallies themselves rather than their shares.";
constexpr std::string_view kNamedTwice =
    "kiv: `{} * {} * {}` names `{}` twice. Each transform does its job once, so one of the two would be discarded. "
    "Keep one: `{} * {}`.";
constexpr std::string_view kPlacesEverything =
    "kiv: `{} * {} * {}` gives `{}` a second transform, and `{}` takes none — it places every mark in the picture "
    "and measures what it places, so there is nothing left for `{}` to compute or move, and one of the two would be "
    "discarded. Keep `{} * {}(...)` on its own. To show a value computed from the same rows, compute it where your "
    "data lives and give it a layer of its own.";
constexpr std::string_view kAsksTwice =
    "kiv: `{} * {} * {}` asks one question twice — `{}` fits a curve through the rows and already averages locally "
    "as it goes, so {} changes nothing it was not doing. Keep whichever you meant: `{} * {} + x(<a>) + y(<b>)` for "
    "the fitted curve, or `{} * {}` for the shape `{}` measures. For a summary per cell rather than a fitted curve, "
    "name the statistic: `{} * bin * mean + x(<a>) + y(<b>)`.";
constexpr std::string_view kSidesTwice =
    "kiv: `zone * {} * {}` says where the sides are twice — `bounds` names them from columns you have, `{}` cuts "
    "them from the data. Keep whichever you meant: `zone * bounds(...)` to shade a rectangle you chose, `zone * {}` "
    "to tile the panel with measured cells.";
constexpr std::string_view kRectangleTwice =
    "kiv: `{} * {} * {}` says what this rectangle is twice — `bounds` names its sides from columns you hold, one "
    "rectangle per row, and `{}` summarizes a column within the cells your *positions* make. Keep whichever you "
    "meant: `{} * bounds(...)` to shade a region you chose, or `{} * {} + x(<a>) + y(<b>) + {}(<column>)` to "
    "summarize one within every cell two categories cross. To shade a band the data computed, `ribbon * range` is "
    "the mark that spans a statistic.";
constexpr std::string_view kCellsTwice =
    "kiv: `{} * {} * {}` says where the cells are twice — `{}` and `{}` each carve the panel their own way, and the "
    "marks sit in one set of cells, so one of the two would be discarded. Keep whichever you meant: `{} * {}` or "
    "`{} * {}`. To measure something inside cells one of them cuts, name a statistic instead: `{} * {} * mean{}`.";
constexpr std::string_view kTwoSummaries =
    "kiv: `{} * {} * {}` measures each cell twice — `{}` and `{}` both reduce the column you named, and a cell holds "
    "one number, so there is no reading that keeps both. Keep whichever you meant: `{} * {}` or `{} * {}`. To show "
    "two summaries of one column, draw them as two layers: `{} * {} + {} * {}`.";
constexpr std::string_view kTwoInventions =
    "kiv: `{} * {} * {}` measures each cell twice — `{}` and `{}` each invent their own measurement from the rows, "
    "and neither was handed a column to give way to, so there is no reading that keeps both. Keep whichever you "
    "meant: `{} * {}` or `{} * {}`. To cut an axis into cells and measure something else inside them, the second "
    "transform has to be one you hand a column: `{} * bin * mean + x(<number>) + y(<column>)`. To read either as "
    "shares of the whole rather than as counts, `proportion` rescales whichever you keep: `{} * {} * proportion`.";
constexpr std::string_view kInventedAndReduced =
    "kiv: `{} * {} * {}` measures each cell twice — {}. Keep whichever you meant: `{} * {}` to measure what `{}` "
    "computes, or `{} * {}{}` to reduce the column you name. To cut a continuous axis into cells and reduce a column "
    "inside each, `bin` is the transform that cuts without keeping the measurement: `{} * bin * {} + x(<number>)`.";
constexpr std::string_view kDensityNotABucket =
    "a `density` cell is a point where the estimate was sampled, not a bucket holding rows — the estimate exists "
    "*between* your observations — so there is nothing inside one for `{}` to reduce";
constexpr std::string_view kOnlyAMeasurement =
    "`{}` supplies only a measurement: its cells are the slots the positions already own, so with `{}` measuring "
    "them too the cell is measured twice and `{}` has nothing left to contribute";
constexpr std::string_view kTwoAnswers =
    "kiv: `{} * {} * {}` measures each cell twice — `{}` and `{}` both reduce the column you named, and a cell holds "
    "one answer, so drawing both would mean drawing one of them and discarding the other. Keep whichever you meant: "
    "`{} * {}` or `{} * {}`. To show both, draw them as two layers: `{} * {} + {} * {}`.";
// The paired slots in the suggestions join mark and chain with no separator, so the chain text has
// to bring its own leading blank and asterisk, as the fallback in conflict_message does.
constexpr std::string_view kSharesTwice =
    "kiv: `{} * {} * {}`, with the `stack` asked for shares (its `share` set to true), rescales the measurement "
    "twice — `proportion` divides it into shares of the whole plot and the `stack` into shares of each pile, and "
    "dividing twice does not read as shares of anything. Keep whichever you meant: `{}{} * proportion * stack` for "
    "shares of the whole plot, piled, or `{}{} * stack` with its `share` set to true for shares within each pile.";
constexpr std::string_view kArrangedTwice =
    "kiv: `{} * {} * {}` arranges the same marks twice — `{}` and `{}` each decide where colliding groups go, and a "
    "mark sits in one place, so one of the two would be discarded. Keep whichever you meant: `{} * {}` or `{} * {}`. "
    "To show both readings, draw them as two plots side by side rather than as one layer.";

// The transforms that make their measurement from the rows instead of
// reducing a named column.
constexpr ir::TransformSet kInventing{grammar::transform_mask(
    {Transform::Bin, Transform::Smooth, Transform::Count, Transform::Density, Transform::Proportion,
     Transform::SmoothBand, Transform::Dodge, Transform::Stack, Transform::Jitter, Transform::Repel,
     Transform::Partition, Transform::Flow, Transform::Layout})};
// The transforms that leave a low and a high per cell rather than one value. The set serves
// opposite questions: check_span_marks wants one of them present, while the checks on single-value
// marks, one-pile bars and proportion object to them. Bounds is not in it, so a check that also
// means extents read from columns has to test bounds by name.
constexpr ir::TransformSet kSpanTransforms{
    grammar::transform_mask({Transform::Range, Transform::Confidence, Transform::SmoothBand, Transform::Deviation})};

// ---- proportion over the wrong statistic ----

constexpr std::string_view kShareOfDensity =
    "kiv: `{} * density * proportion` has nothing to normalize — a density already integrates to 1, and its cells "
    "are points where the estimate was sampled rather than parts of a whole, so the sum of its heights is not a "
    "quantity anything is a share of. For the estimated shape, `{} * density + x(<number>)`; for shares of the rows "
    "themselves, cut them into cells first: `bar * bin * proportion + x(<number>)` is the same curve's histogram, "
    "read as fractions.";
constexpr std::string_view kShareOfSmooth =
    "kiv: `{} * smooth * proportion` has no total to divide by — a fitted curve gives a value *at* each x rather "
    "than a part of a whole, so adding those values up answers nothing and a share of the sum means nothing. Keep "
    "the fit: `{} * smooth + x(<a>) + y(<b>)`. If the column you are fitting is already a share, compute it in your "
    "own table and plot it as an ordinary y.";
constexpr std::string_view kShareOfSpan =
    "kiv: `{} * {} * proportion` cannot take a share of a span — `{}` leaves two numbers per cell, a low and a high, "
    "and an extent has no total it is a part of. For a single value per cell read as a share, name the statistic "
    "that makes one: `bar * mean * proportion + x(<a>) + y(<column>)`.";

// ---- a function along x ----

constexpr std::string_view kFunctionCut =
    "kiv: `{}` reads a function along `x`, but `{}` both cuts the plot into {} and supplies `x` — so every {} holds "
    "a single `{}`, and {} {} needs at least two positions to read between. {}";
constexpr std::string_view kFramesTail =
    "Animate a different column — `play` is what the frames advance through, and `x({})` is what the {} draws "
    "along. Or use `point`, which places each row on its own and so needs no domain.";
constexpr std::string_view kPanelsTail =
    "Facet by a different column, or drop `{} facet({})` — with `x({})` the whole point of the panels is already on "
    "the axis.";

bool is_summary_kind(Transform t) { return grammar::holds(grammar::kSummaries, t); }

// The keywords of a list joined so that each stands in its own backticks
// inside a template's "`{}`".
std::string ticked_join(std::span<const std::string_view> words) {
  // The template supplies the outer backticks and this loop supplies those between the words, so
  // mean and sum come out as two separately quoted names. An empty list gives an empty string,
  // which is why the callers test for that before formatting.
  std::string out;
  for (std::string_view w : words) {
    if (!out.empty()) out += "`, `";
    out += w;
  }
  return out;
}

// " + color(<column>)" where the mark shows its measure in colour, " + z(<column>)"
// where it stands it up in the cube.
std::string_view measure_suffix(const ir::PlotSpec& plot, Mark m) {
  // Path and zone are answered first, whatever the space. For the four marks listed next, the z
  // suffix needs two more things: the rules let the mark render z, and the plot is drawn in the
  // cube. A flat bar gets the empty string, and its advice ends after the statistic.
  if (m == Mark::Path || m == Mark::Zone) return " + color(<column>)";
  const bool cube_mark = m == Mark::Bar || m == Mark::Interval || m == Mark::Box || m == Mark::Surface;
  if (cube_mark && grammar::rule_for(m, Channel::Z).renders && grammar::space_of(plot) == grammar::PlotSpace::Space) return " + z(<column>)";
  return "";
}

// The one message a job conflict gives, by the first case that applies.
std::string conflict_message(const ir::PlotSpec& plot, const ir::Layer& layer, const transform::JobConflict& clash) {
  // The cases run from specific to general, and their order decides the message. A pair is first
  // tested for sameness, then for transforms that clash whatever the job, then for bounds, and
  // only after that by job. Moving the job tests up would hide the earlier texts, since those
  // pairs carry a job too.
  const Mark m = layer.mark;
  const std::string_view mk = grammar::mark_name(m);
  const Transform a = clash.first;
  const Transform b = clash.second;
  const std::string_view an = grammar::transform_name(a);
  const std::string_view bn = grammar::transform_name(b);
  auto either_is = [&](Transform t) { return a == t || b == t; };
  // Gives the partner of t, and makes sense only once either_is(t) holds; for a t that is neither
  // of the two it would return a.
  auto other_than = [&](Transform t) { return a == t ? b : a; };
  const std::string_view job = transform::kJobWords[clash.job];

  // Has to come first, since the later cases speak of one transform and its partner, and mean
  // paired with mean has no partner. On a bar the text quotes bar * mean * mean and keeps bar *
  // mean.
  if (a == b) return fmt::format(kNamedTwice, mk, an, an, an, mk, an);

  // The loop is a priority list. If flow and layout are both in the pair, flow is met first and
  // becomes the transform to keep, with layout as the one that has nothing left to do. The quoted
  // chain still uses an and bn, so it stays in the order of the pair.
  for (Transform w : {Transform::Flow, Transform::Layout, Transform::Cluster}) {
    if (!either_is(w)) continue;
    const std::string_view wn = grammar::transform_name(w);
    const std::string_view on = grammar::transform_name(other_than(w));
    return fmt::format(kPlacesEverything, mk, an, bn, wn, wn, on, mk, wn);
  }

  for (Transform s : {Transform::Smooth, Transform::SmoothBand}) {
    if (!either_is(s)) continue;
    const Transform o = other_than(s);
    const std::string_view sn = grammar::transform_name(s);
    const std::string_view on = grammar::transform_name(o);
    // The phrase depends on the partner. One from kSummaries is described as reducing the rows a
    // second time and is named in the phrase; any other partner is described as cutting them into
    // cells.
    const std::string phrase =
        is_summary_kind(o) ? fmt::format("reducing them with `{}` as well", on) : std::string("cutting them into cells first");
    return fmt::format(kAsksTwice, mk, an, bn, sn, phrase, mk, sn, mk, on, on, mk);
  }

  // Only path and zone come here, because for them bounds names the sides of a cell and competes
  // with a transform that cuts cells. It is tested ahead of the general extent message, which
  // would suggest putting a statistic inside the cells instead.
  if (job == "extent" && either_is(Transform::Bounds) && (m == Mark::Path || m == Mark::Zone)) {
    const std::string_view on = grammar::transform_name(other_than(Transform::Bounds));
    return fmt::format(kSidesTwice, an, bn, on, on);
  }

  if (either_is(Transform::Bounds) && (is_summary_kind(a) || is_summary_kind(b))) {
    const std::string_view on = grammar::transform_name(other_than(Transform::Bounds));
    const std::string_view c = (m == Mark::Path || m == Mark::Zone) ? "color" : "y";
    return fmt::format(kRectangleTwice, mk, an, bn, on, mk, mk, on, c);
  }

  const std::string_view suffix = measure_suffix(plot, m);
  // By now smoothing, the transforms that place the whole picture, and bounds on a path or zone
  // have been dealt with, so the text can speak of two ways of cutting cells. Its closing
  // suggestion keeps the first of the pair: bin followed by density on a flat bar reads bar * bin
  // * mean.
  if (job == "extent") return fmt::format(kCellsTwice, mk, an, bn, an, bn, mk, an, mk, bn, mk, an, suffix);

  if (job == "measure") {
    // Sorts the pair by where each measurement comes from, the rows themselves or a named column.
    // Two summaries are tested first, then two inventors, then one of each. The pair left for the
    // last message has no inventor and at least one transform that is not a summary.
    const bool a_invents = grammar::holds(kInventing, a);
    const bool b_invents = grammar::holds(kInventing, b);
    if (is_summary_kind(a) && is_summary_kind(b)) {
      return fmt::format(kTwoSummaries, mk, an, bn, an, bn, mk, an, mk, bn, mk, an, mk, bn);
    }
    if (a_invents && b_invents) return fmt::format(kTwoInventions, mk, an, bn, an, bn, mk, an, mk, bn, mk, mk, an);
    if (a_invents != b_invents) {
      // Exactly one of the two invents here, so in names that one and rn the other, whatever order
      // they were written in. For mean with count on a bar, in is count and rn is mean, and the
      // advice offers bar * count or bar * mean.
      const std::string_view in = a_invents ? an : bn;
      const std::string_view rn = a_invents ? bn : an;
      // Density gets a reason of its own. It belongs to kInventing, so when it is in the pair it
      // is the in side, and rn is the transform that finds nothing to reduce inside its cells.
      const std::string reason = either_is(Transform::Density) ? fmt::format(kDensityNotABucket, rn)
                                                                 : fmt::format(kOnlyAMeasurement, in, rn, in);
      return fmt::format(kInventedAndReduced, mk, an, bn, reason, mk, in, in, mk, rn, suffix, mk, rn);
    }
    return fmt::format(kTwoAnswers, mk, an, bn, an, bn, mk, an, mk, bn, mk, an, mk, bn);
  }

  if (job == "scale") {
    // p is spliced straight after the mark. If it is empty for a bar, the first suggestion reads
    // bar * proportion * stack, which already counts the rows, while the second has count put in
    // and reads bar * count * stack, since a stack alone would have no measurement.
    const std::string p = chain_words(layer.transforms);
    return fmt::format(kSharesTwice, mk, an, bn, mk, p, mk, p.empty() ? std::string(" * count") : p);
  }

  // What is left is treated as a clash over arrangement without testing the job word, so a new job
  // in kJobWords would need a branch above this line or it would be described as two arrangements.
  return fmt::format(kArrangedTwice, mk, an, bn, an, bn, mk, an, mk, bn);
}

}  // namespace
}  // namespace composition

// Looks for an interval or ribbon with nothing to supply its low and high ends, and gives at most
// one finding. The layer pass calls it ahead of check_transform_composition, so its finding lies
// before the point from which chain_message counts.
void check_span_marks(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace composition;
  const ir::Layer& layer = turn.layer;
  const grammar::PlotSpace space = turn.axes.space;
  const bool flat_or_polar = space == grammar::PlotSpace::Flat || space == grammar::PlotSpace::Polar;
  // Interval is tested in flat, polar and cube space, ribbon in flat and polar only. In other
  // spaces the check says nothing.
  const bool applies = (layer.mark == Mark::Interval && (flat_or_polar || space == grammar::PlotSpace::Space)) ||
                       (layer.mark == Mark::Ribbon && flat_or_polar);
  if (!applies) return;
  const ir::TransformSet set = grammar::transform_set(layer.transforms);
  // One source of extents is enough: a span transform, bounds, or flow. The tests are on the set,
  // so order and repetition in the chain do not matter.
  if (grammar::holds_any(set, kSpanTransforms) || grammar::holds(set, Transform::Bounds) || grammar::holds(set, Transform::Flow)) return;
  // Only a layer whose slot density is Across goes on to a message. The table is passed as it
  // stands and may be null at this point, because the layer pass runs this check for layers
  // without a table too.
  if (grammar::slot_density(turn.plot, layer, turn.table, &turn.axes) != grammar::SlotDensity::Across) return;
  const std::string_view mk = grammar::mark_name(layer.mark);
  // density gets its own text because it does produce something, a single curve, and binding a
  // category gives that curve a slot to span. The general hints speak only of range and bounds and
  // would leave that way out unmentioned.
  if (grammar::holds(set, Transform::Density)) {
    findings::add_finding(out, fmt::format(kSpanDensity, mk, grammar::article(mk), mk, mk));
  } else {
    findings::add_finding(out,
                          fmt::format(kSpanWithout, mk, layer.mark == Mark::Interval ? kIntervalHint : kRibbonHint));
  }
}

// The two tests are independent, so a box with a stray transform and an unknown whisker rule gets
// two findings. The offending transforms share one message, however many there are.
void check_box(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace composition;
  const ir::Layer& layer = turn.layer;
  if (layer.mark != Mark::Box) return;
  const std::vector<std::string_view> offenders = box_offenders(layer.transforms);
  if (!offenders.empty()) findings::add_finding(out, fmt::format(kBoxTakesNone, ticked_join(offenders)));
  // Both optionals are checked before the word is read, so a box without settings, or without a
  // whisker rule, passes. The comparison is exact: Tukey with a capital is refused.
  if (layer.box && layer.box->whiskers && *layer.box->whiskers != "tukey" && *layer.box->whiskers != "range") {
    findings::add_finding(out, fmt::format(kWhiskers, *layer.box->whiskers));
  }
}

// Text, path and rule are finished inside the switch, since their messages only explain the
// refusal. Zone and surface go on past it, because their messages also say which transforms the
// mark does take.
void check_marks_that_take_no_transform(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace composition;
  const ir::Layer& layer = turn.layer;
  const Mark m = layer.mark;
  if (m != Mark::Text && m != Mark::Path && m != Mark::Rule && m != Mark::Zone && m != Mark::Surface) return;
  const std::vector<Transform> refused = refused_transforms(layer);
  // This exit also matters to keywords.front() in the path case, which would be undefined on an
  // empty list.
  if (refused.empty()) return;
  const std::vector<std::string_view> keywords = grammar::transform_keywords(refused);
  const std::string names = ticked_join(keywords);
  switch (m) {
    case Mark::Text:
      findings::add_finding(out, fmt::format(kTextTakesNone, names));
      return;
    case Mark::Path:
      findings::add_finding(out, fmt::format(kPathTakesNone, names, keywords.front()));
      return;
    case Mark::Rule:
      findings::add_finding(out, fmt::format(kRuleTakesNone, names));
      return;
    default: break;
  }
  // Bounds, partition, flow and layout have no cell reason of their own to give.
  std::vector<Transform> reasoned;
  for (Transform t : refused) {
    if (t != Transform::Bounds && t != Transform::Partition && t != Transform::Flow && t != Transform::Layout) {
      reasoned.push_back(t);
    }
  }
  const std::string reasons = grammar::cell_refusal_reasons(reasoned);
  const std::string sentence = reasons.empty() ? std::string() : fmt::format(" {}.", reasons);
  const MarkTakes takes = cell_mark_takes(m);
  findings::add_finding(out, m == Mark::Zone ? fmt::format(kZoneTakesNone, sentence, takes.others, takes.summaries)
                                             : fmt::format(kSurfaceTakesNone, sentence, takes.others, takes.summaries));
}

// Asks first whether the mark can be dodged at all, and only then whether something splits it. A
// refused mark gets the one finding, because advice to add a splitting channel would be of no use
// to it.
void check_dodge(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace composition;
  const ir::Layer& layer = turn.layer;
  if (!ir::has_transform(layer, Transform::Dodge)) return;
  const std::string_view mk = grammar::mark_name(layer.mark);
  if (!mark_takes(layer.mark, Transform::Dodge)) {
    findings::add_finding(out, fmt::format(kDodgeNotTaken, mk, dodge_reason(layer.mark)));
    return;
  }
  if (!grammar::split_fields_of(layer).empty()) return;
  const std::vector<Channel> splitting = grammar::splitting_channels(layer.mark);
  findings::add_finding(out, fmt::format(kDodgeNoGroups, mk, grammar::or_list(dodge_channels(splitting))));
}

// Follows the pattern of check_dodge, with point as the exception: it piles observations rather
// than groups, so it is asked for a count of rows and leaves before the test for a split.
void check_stack(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace composition;
  const ir::Layer& layer = turn.layer;
  if (!ir::has_transform(layer, Transform::Stack)) return;
  const std::string_view mk = grammar::mark_name(layer.mark);
  if (!mark_takes(layer.mark, Transform::Stack)) {
    findings::add_finding(out, fmt::format(kStackNotTaken, mk, stack_reason(layer.mark)));
    return;
  }
  if (layer.mark == Mark::Point) {
    // Either bin or count satisfies this test, since both tally rows, by interval or by category.
    // With a tally present, proportion is what gets refused, because it would turn 3 dots out of
    // 12 into 0.25 of one dot.
    if (!ir::has_transform(layer, Transform::Bin) && !ir::has_transform(layer, Transform::Count)) {
      findings::add_finding(out, std::string(kDotPlotUncounted));
    } else if (ir::has_transform(layer, Transform::Proportion)) {
      findings::add_finding(out, std::string(kDotPlotShares));
    }
    return;
  }
  if (grammar::split_fields_of(layer).empty()) findings::add_finding(out, fmt::format(kStackNoGroups, mk));
}

// Reads the stack's settings rather than looking for the stack transform. An unknown word ends the
// check, so the test on the space deals only with center and wiggle.
void check_baseline(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace composition;
  const ir::Layer& layer = turn.layer;
  if (!layer.stack || !layer.stack->baseline) return;
  const std::string& word = *layer.stack->baseline;
  if (std::find(kBaselineWords.begin(), kBaselineWords.end(), word) == kBaselineWords.end()) {
    // The list is built from kBaselineWords in its own order, with a comma before each word but
    // the first, so the words offered stay the same as the words the search accepts.
    const std::vector<std::string> quoted_words = quoted_value_words(kBaselineWords);
    std::string words;
    for (const std::string& w : quoted_words) {
      if (!words.empty()) words += ", ";
      words += w;
    }
    findings::add_finding(out, fmt::format(kNotABaseline, word, words));
    return;
  }
  // zero is the plain pile and is accepted whatever the space, so it leaves before the space is
  // looked at. center and wiggle move the foot of the pile, which only the flat plane allows.
  if (word == "zero") return;
  const grammar::PlotSpace space = turn.axes.space;
  if (space == grammar::PlotSpace::Flat) return;
  findings::add_finding(out, fmt::format(kBaselineOffFlat, word, name(space), name(space)));
}

void check_repel(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace composition;
  const ir::Layer& layer = turn.layer;
  if (!ir::has_transform(layer, Transform::Repel) || mark_takes(layer.mark, Transform::Repel)) return;
  findings::add_finding(out, fmt::format(kRepelNotTaken, grammar::mark_name(layer.mark), repel_reason(layer.mark)));
}

// Gives a finding for each span transform in the chain, naming that transform. The same one
// written twice produces the same text twice, and check drops repeated messages at the end of its
// run.
void check_spans_on_single_values(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace composition;
  const ir::Layer& layer = turn.layer;
  if (layer.mark != Mark::Point && layer.mark != Mark::Area && layer.mark != Mark::Bar) return;
  const std::string_view advice = layer.mark == Mark::Area ? kAreaSpanAdvice : kSingleSpanAdvice;
  for (Transform t : layer.transforms) {
    if (grammar::holds(kSpanTransforms, t)) {
      findings::add_finding(
          out, fmt::format(kSpanOnSingle, grammar::transform_name(t), grammar::mark_name(layer.mark), advice));
    }
  }
}

// Applies to bars that bar_is_one_pile recognizes, which have no x to spread along. The spreading
// transforms are reported one by one, while the sources of a range, bounds included, share a
// single message that names none of them.
void check_one_pile_bars(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace composition;
  const ir::Layer& layer = turn.layer;
  if (!grammar::bar_is_one_pile(turn.plot, layer, turn.table, &turn.axes)) return;
  for (Transform t : layer.transforms) {
    if (t == Transform::Bin || t == Transform::Smooth || t == Transform::Density || t == Transform::SmoothBand) {
      findings::add_finding(out, fmt::format(kPileSpread, grammar::transform_name(t)));
    }
  }
  const ir::TransformSet set = grammar::transform_set(layer.transforms);
  if (grammar::holds_any(set, kSpanTransforms) || grammar::holds(set, Transform::Bounds))
    findings::add_finding(out, std::string(kPileRange));
}

// Looks for two transforms that compete for one job, and gives at most one finding. It must run
// after the checks on single marks, since it uses their findings, counted from since, to decide
// whether the clash still needs saying.
void chain_message(const LayerTurn& turn, std::size_t since, findings::Diagnostics& out) {
  using namespace composition;
  const ir::Layer& layer = turn.layer;
  const bool bounds_extent = layer.mark == Mark::Path || layer.mark == Mark::Zone;
  // A share that was not written counts as false, so job_conflict is told of shares only when the
  // stack asks for them.
  const bool stack_shares = layer.stack && layer.stack->share.value_or(false);
  const auto clash = transform::job_conflict(layer.transforms, bounds_extent, stack_shares);
  if (!clash) {
    // count beside proportion is a repetition and not a clash: the plot is the same without it. It
    // is therefore reported as a Warning, while the clash below takes the default level.
    if (ir::has_transform(layer, Transform::Count) && ir::has_transform(layer, Transform::Proportion)) {
      const std::string_view mk = grammar::mark_name(layer.mark);
      findings::add_finding(out, fmt::format(kCountProportion, mk, mk, mk), findings::DiagnosticLevel::Warning);
    }
    return;
  }
  // An earlier finding already explains a layer whose mark refuses one of the pair.
  if (findings::blocking_since(out, since) &&
      (!mark_takes(layer.mark, clash->first) || !mark_takes(layer.mark, clash->second))) {
    // Both conditions matter. An earlier finding on a mark that takes both transforms does not
    // silence the clash, and neither does a refused transform when no blocking finding has been
    // made.
    return;
  }
  findings::add_finding(out, conflict_message(turn.plot, layer, *clash));
}

// The cases have one thing in common: cells whose values do not add up to a whole that proportion
// could divide. The first match ends the check, so density together with range is explained by
// density alone.
void check_proportion(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace composition;
  const ir::Layer& layer = turn.layer;
  if (!ir::has_transform(layer, Transform::Proportion)) return;
  const std::string_view mk = grammar::mark_name(layer.mark);
  if (ir::has_transform(layer, Transform::Density)) {
    findings::add_finding(out, fmt::format(kShareOfDensity, mk, mk));
    return;
  }
  if (ir::has_transform(layer, Transform::Smooth)) {
    findings::add_finding(out, fmt::format(kShareOfSmooth, mk, mk));
    return;
  }
  for (Transform t : layer.transforms) {
    // box and bounds are outside kSpanTransforms but leave no single value per cell either, so
    // they are tested by name. SmoothBand is in the set, so it is reported here and not by the
    // smooth case.
    if (grammar::holds(kSpanTransforms, t) || t == Transform::Box || t == Transform::Bounds) {
      findings::add_finding(out, fmt::format(kShareOfSpan, mk, grammar::transform_name(t), grammar::transform_name(t)));
      return;
    }
  }
}

// These four marks join positions along x. If the column on x also cuts the plot into frames or
// panels, each of them holds one x: with a month column on both x and play, the frame for month 3
// has only x = 3, and nothing to join it to.
void check_function_along_x(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace composition;
  const ir::Layer& layer = turn.layer;
  const Mark m = layer.mark;
  if (m != Mark::Line && m != Mark::Area && m != Mark::Step && m != Mark::Ribbon) return;
  // The layer's own x wins, and the plot's axis definition stands in when the layer has none. With
  // neither there is no column to compare.
  const ir::ChannelDef* x = grammar::own_binding(layer, Channel::X);
  if (!x) x = turn.axes.def(Channel::X);
  if (!x) return;
  const std::string& column = x->field;
  const std::string_view mk = grammar::mark_name(m);
  const ir::ChannelDef* play = grammar::own_binding(layer, Channel::Play);
  const auto& facet = turn.plot.facet;
  std::string_view cut;
  std::string tail;
  // Play is tested before the facet, and the facet's columns before its rows. Only the first match
  // is reported, even when one column does several of these.
  if (play && play->field == column) {
    cut = "frames";
    tail = fmt::format(kFramesTail, column, mk);
  } else if (facet && facet->col == column) {
    cut = "panels";
    tail = fmt::format(kPanelsTail, "|", column, column);
  } else if (facet && facet->row == column) {
    cut = "panels";
    tail = fmt::format(kPanelsTail, "/", column, column);
  } else {
    return;
  }
  // Drops the final s, so frames becomes frame and panels becomes panel. A new word for cut would
  // have to form its plural the same way.
  const std::string_view one = cut.substr(0, cut.size() - 1);
  findings::add_finding(out, fmt::format(kFunctionCut, mk, column, cut, one, column, grammar::article(mk), mk, tail));
}

// The size of the list is taken before the first check, so chain_message can tell this layer's
// composition findings from older ones. A finding of check_span_marks is already in the list and
// is not counted. The two checks after chain_message add findings it does not see, so moving them
// above it could silence a clash.
void check_transform_composition(const LayerTurn& turn, findings::Diagnostics& out) {
  const std::size_t since = out.size();
  check_box(turn, out);
  check_marks_that_take_no_transform(turn, out);
  check_dodge(turn, out);
  check_stack(turn, out);
  check_baseline(turn, out);
  check_repel(turn, out);
  check_spans_on_single_values(turn, out);
  check_one_pile_bars(turn, out);
  chain_message(turn, since, out);
  check_proportion(turn, out);
  check_function_along_x(turn, out);
}

}  // namespace kiv::legality
