/*
 * Checks the statistics a layer asks for, in two separate passes over one layer at a time.
 * `check_statistic_parameters` looks at the arguments written in the plot, such as a tiling, a
 * bandwidth or a probability, and calls one small check for each. `check_distribution_axis` looks
 * at the columns behind the positions and reports a statistic whose axis is of a kind it cannot
 * read. Both receive the layer, its plot, its axes and possibly its table in a `LayerTurn`, and
 * append messages to the caller's diagnostics list. A missing table silences the tests that depend
 * on column types or values, while the others still run.
 */
#include "legality/stat_checks.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/lattice.h"
#include "grammar/groups.h"
#include "grammar/phrasing.h"
#include "grammar/plot_space.h"
#include "grammar/rules.h"
#include "grammar/scopes.h"
#include "grammar/slots.h"
#include "legality/matrix.h"
#include "legality/wording.h"
#include "values/num.h"

namespace kiv::legality {

namespace stat_checks {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

// ---- tilings ----

constexpr std::string_view kNotATiling =
    "kiv: `{0}` is not a tiling. `bin(tiling = )` takes {1}. `\"rect\"` cuts equal-interval cells on each axis; "
    "`\"hex\"` staggers alternate rows, which stops the eye reading the mesh's own alignment as structure in the "
    "data.";
// `{0}` is the article that fits the mark's name, passed separately so the sentence reads
// correctly for any mark. `{2}` repeats the tiling the user wrote, so the suggested code keeps
// their choice.
constexpr std::string_view kTilingOneAxis =
    "kiv: `bin(tiling = )` says how to divide a *plane*, and {0} `{1}` bins one axis — its cells are intervals, and "
    "an interval has no shape. Drop the tiling for a histogram, or use `zone * bin(tiling = \"{2}\")` to cut both "
    "axes into cells and color each by its count.";
constexpr std::string_view kTilingMixedMesh =
    "kiv: `bin(tiling = \"{0}\")` partitions a *plane*, and `{1}` here is categorical — its slots are an order, not "
    "a distance, so there is nothing for a hexagon to be regular against. This plot is the mixed mesh: one axis cut "
    "into cells, one row of them per category, and its cells are rectangles by construction. Drop the tiling, or "
    "bind both axes to numbers for `bin(tiling = \"{0}\")` to have a plane to cut.";
// Used for the list of choices in the message. The test in `check_tiling` compares against the
// same two words written out, so a new tiling has to be added in both places.
constexpr std::array<std::string_view, 2> kTilings = {"rect", "hex"};

// ---- surfaces ----

constexpr std::string_view kSurfaceNeedsCube =
    "kiv: a `surface` is a sheet through three positions, so it needs the cube. Bind the height — `surface + x(a) + "
    "y(b) + z(h)` — or let a transform invent it: `surface * density + x(a) + y(b) + space()`. For the same field "
    "drawn in the plane, `zone` paints it as cells and `path` traces its contours.";
// The columns `{2}` and `{4}` are repeated in the advice so that the suggested code can be used as
// it stands. `{5}` is the height column, or a placeholder when no `z` is bound.
constexpr std::string_view kSurfaceNoFace =
    "kiv: `surface` found no complete cell to draw a face on — {0} rows over {1} distinct `{2}` and {3} distinct "
    "`{4}` values, which is a scatter rather than a grid. A surface needs one row per (x, y) crossing: every `{2}` "
    "value paired with every `{4}` value. For a cloud of scattered points use `point` with `z({5})`; to estimate a "
    "field *from* them use `surface * density + x({2}) + y({4}) + space()`.";
constexpr std::string_view kSurfaceGaps =
    "kiv: `surface` has {0} of {1} crossings filled, so the sheet is drawn with {2} open — a face needs all four of "
    "its corners. That is a true picture of a grid with gaps; if you expected a whole sheet, check that `{3}` and "
    "`{4}` repeat exactly across rows rather than to a rounded value.";

// ---- densities ----

constexpr std::string_view kLevelsOnCurve =
    "kiv: `density(levels = )` cuts a field into levels, and {0} `{1}` estimates *one curve* — a curve has no "
    "levels to cut. Drop it for a density curve, or read the density over both axes: `path * density(levels = )` "
    "traces the contours, `zone * density(levels = )` fills the bands between them.";
constexpr std::string_view kLevelsOnSurface =
    "kiv: `density(levels = )` cuts a field into level sets, which are regions in the plane — a `surface` draws the "
    "field itself, with the estimate as its height, so it has no axis left to put a band on. Drop `levels` for the "
    "sheet, or `zone * density(levels = )` to fill the bands and `path * density(levels = )` to trace their "
    "boundaries. For a sheet in steps, cut the floor rather than the height: `surface * bin * mean + x(<a>) + "
    "y(<b>) + z(<column>)` lays a flat plateau on every cell.";
constexpr std::string_view kBandwidthOnField =
    "kiv: `density(bandwidth = )` is a width in one column's own units, and `{0} * density` spreads over *two* "
    "columns measuring different quantities — one number cannot be a width in both. Use `density(adjust = )`, "
    "which scales the automatic bandwidth on each axis by the same dimensionless factor.";
constexpr std::string_view kReachWithoutSlots =
    "kiv: `density(reach = )` is measured in **slots** — how far each violin reaches from the line its category "
    "sits on — and `{0} * density` here has no slots. Bind a category to give it them: `area * density(reach = {1}) "
    "+ x(<number>) + y(<category>)` is the ridgeline. Otherwise drop `reach`.";
constexpr std::string_view kReachNotPositive =
    "kiv: `density(reach = {0})` needs a positive number of slots. `reach = 0.4` (the default) keeps each shape "
    "inside its own slot; past `0.5` they overlap, which is the ridgeline plot.";
constexpr std::string_view kCompareWithoutSlots =
    "kiv: `density(compare = )` says what a violin's width means from one slot to the next, and `{0} * density` "
    "here has no slots — it estimates {1}. Bind a category to give it slots to compare: `ribbon * density(compare "
    "= \"{2}\") + x(<category>) + y(<number>)`. Otherwise drop `compare`.";
constexpr std::string_view kCompareUnknown =
    "kiv: `density(compare = \"{0}\")` is not a reading this engine has. `compare = \"shape\"` draws every violin "
    "to the same area, so the shapes are what you compare; `compare = \"count\"` scales each one by how many rows "
    "its group has, so a thin violin is a small group.";

// ---- ranges, deviations and quantiles ----

constexpr std::string_view kRangeNotProbability =
    "kiv: `range({0} = {1})` is not a probability — the two ends of the band are quantiles, so each is between 0 "
    "and 1. `range(0.25, 0.75)` is the middle half, `range(0.1, 0.9)` the middle 80 percent, and bare `range` the "
    "whole group. For bounds you computed yourself, in the data's own units, use `bounds(<lower>, <upper>)`.";
// `{2}` is one of the two tails below. Each starts with a space because it follows directly after
// the full stop.
constexpr std::string_view kRangeNoBand =
    "kiv: `range({0}, {1})` has no band to draw — the low end must be below the high one.{2}";
constexpr std::string_view kRangeEqualEnds =
    " Two ends at the same quantile is one number rather than a span: write `median` for the middle, or "
    "`quantile(<p>)` for another point.";
constexpr std::string_view kRangeSwap = " Swap them: `range(<low>, <high>)` reads low end first.";
constexpr std::string_view kDeviationNotWidth =
    "kiv: `deviation({0})` is not a width — the multiplier counts standard deviations out from the mean, so it is a "
    "positive number. `deviation` is one, `deviation(2)` is two. For the mean alone, with no band, that is `point * "
    "mean`.";
constexpr std::string_view kQuantileWithoutP =
    "kiv: `quantile` needs the probability it reduces to, e.g. `quantile(0.9)` for the 90th percentile. There is no "
    "default, because the only sensible one is the middle and that already has a plain name: `median`.";
constexpr std::string_view kQuantileNotProbability =
    "kiv: `quantile({0})` is not a probability — a quantile is between 0 and 1. `quantile(0.9)` is the 90th "
    "percentile, `quantile(0.5)` the middle.";
constexpr std::string_view kQuantilePlainName =
    "kiv: `quantile({0})` is the {1} — write `{1}` for the plain name. Drawn as asked.";

// ---- distribution axes ----

constexpr std::string_view kZoneBinOnCategories =
    "kiv: `zone * bin` cuts an axis into cells, and there is no axis here it can cut — `{0}` {1} categorical. A "
    "category is one slot, with no width to cut. To tally rows into the cells two categorical axes already make, "
    "`count` is the transform that does it: `zone * count + x(<a>) + y(<b>)` draws a cell per pair, colored by how "
    "many rows fell there. (With *one* categorical axis `zone * bin` draws the mixed mesh — the continuous axis cut "
    "into cells, one row of them per category.)";
constexpr std::string_view kBinOnCategories =
    "kiv: `bin` cuts a continuous axis into intervals, and `{0}` {1} categorical — a category is one slot, with no "
    "width to cut. To tally rows per category, `count` is the transform that does it: `bar * count`.";
constexpr std::string_view kSmoothOnCategories =
    "kiv: `smooth` fits a curve of `y` against `x`, and `{0}` {1} categorical — a fit needs a number line to run "
    "along. For a typical value per category, `bar * mean` (or `point * mean`) says it directly.";
constexpr std::string_view kSmoothBandOnCategories =
    "kiv: `smooth_band` fits a curve of `y` against `x`, and `{0}` {1} categorical — a fit needs a number line to "
    "run along. For a typical value per category and how precisely it is known, `interval * confidence` says it "
    "directly.";
constexpr std::string_view kTallyOnNumbers =
    "kiv: `{0} * {1}` tallies rows into the cells that two *categorical* axes already make, and `{2}` {3} "
    "continuous — a number is a point, and a point owns no cell. To cut a continuous axis into cells first, `bin` "
    "is the transform that does it: `{0} * bin` counts the rows in each{4}.";
// `{1}` can hold one or two channel names, but `{3}` is a single column, the first one found,
// because the suggested colour split takes one.
constexpr std::string_view kPlanarDensityOnCategories =
    "kiv: `{0} * density` estimates a density over the *plane*, and `{1}` {2} categorical — a category is one slot, "
    "with no interval for the estimate to spread along. Both axes must be continuous. To compare one continuous "
    "distribution across categories, `line * density + color({3})` draws a curve per group.";
constexpr std::string_view kDensityOnCategories =
    "kiv: `density` estimates a continuous distribution, and `{0}` {1} categorical — there is no number line for "
    "the curve to spread along. For the share of rows in each category, that is `bar * proportion`.";

// A finite probability: within [0, 1].
bool probability(double p) { return std::isfinite(p) && p >= 0.0 && p <= 1.0; }

// A layer that can carry a computed measure over the plane in this plot.
bool planar(const LayerTurn& turn) { return grammar::is_measure_eligible(turn.layer.mark, turn.axes.space); }

// A planar layer that bins or estimates a density over both axes.
bool field_density(const LayerTurn& turn) {
  // `bin` counts as well as `density`, since both turn the plane into a computed field. `Smooth`
  // or a plain summary does not, even on a planar mark.
  return planar(turn) && (ir::has_transform(turn.layer, Transform::Bin) || ir::has_transform(turn.layer, Transform::Density));
}

// Whether the binding of a position names a Text column of the table.
bool categorical(const LayerTurn& turn, Channel position) {
  // The layer's axes are passed along with the plot and layer, so the binding found is the one
  // that applies to this layer. An unbound position or a missing table gives false, which means
  // "not known to be categorical".
  const ir::ChannelDef* def = grammar::binding_of(turn.plot, turn.layer, position, &turn.axes);
  return def && turn.table && turn.table->str_col(def->field);
}

void check_surface(const LayerTurn& turn, findings::Diagnostics& out) {
  const ir::Layer& layer = turn.layer;
  if (layer.mark != Mark::Surface) return;
  // The space comes first because the remaining tests speak of a grid on the cube's floor. A flat
  // surface gets this one message and nothing about its rows.
  if (turn.axes.space != grammar::PlotSpace::Space) {
    findings::add_finding(out, std::string(kSurfaceNeedsCube));
    return;
  }
  // With a bin or a density the sheet is the estimate's grid, not the rows'.
  if (!turn.table || ir::has_transform(layer, Transform::Bin) || ir::has_transform(layer, Transform::Density)) return;
  const ir::ChannelDef* x = grammar::binding_of(turn.plot, layer, Channel::X, &turn.axes);
  const ir::ChannelDef* y = grammar::binding_of(turn.plot, layer, Channel::Y, &turn.axes);
  // A missing position, like the non-numeric column tested next, leaves no grid to judge, so the
  // check ends without a message of its own.
  if (!x || !y) return;
  const std::vector<double>* xs = turn.table->float_col(x->field);
  const std::vector<double>* ys = turn.table->float_col(y->field);
  if (!xs || !ys) return;
  std::optional<data::Lattice> lattice = data::Lattice::of(*xs, *ys);
  // If no lattice can be built from the two columns there are no counts to report, so the check
  // gives up quietly.
  if (!lattice) return;
  const std::uint64_t nx = lattice->xs.size();
  const std::uint64_t ny = lattice->ys.size();
  // The full grid has one crossing for each pair of distinct values. With 4 x values and 3 y
  // values the total is 12; if 10 cells are present, the later warning reads "10 of 12" with 2
  // open.
  const std::uint64_t total = nx * ny;
  const std::uint64_t filled = lattice->cells.size();
  // Having no face at all is tested before having gaps, because such a grid is also incomplete and
  // would otherwise get the milder message about a sheet with holes.
  if (lattice->faces().empty()) {
    const ir::ChannelDef* z = grammar::binding_of(turn.plot, layer, Channel::Z, &turn.axes);
    // `z` can be unbound here, so the advice shows `<height>` for the user to fill in instead of
    // dereferencing null.
    std::string_view height = z ? std::string_view(z->field) : std::string_view("<height>");
    findings::add_finding(out, fmt::format(kSurfaceNoFace, filled, nx, x->field, ny, y->field, height));
  } else if (filled < total) {
    // A warning and not a refusal, because the sheet is still drawn around the open cells. A
    // complete grid, where filled equals total, says nothing.
    findings::add_finding(out, fmt::format(kSurfaceGaps, filled, total, total - filled, x->field, y->field),
                          findings::DiagnosticLevel::Warning);
  }
}

// Tests each written density argument against what the layer estimates. Nothing happens for a bare
// `density`, since there are no arguments to judge.
void check_density(const LayerTurn& turn, findings::Diagnostics& out) {
  const ir::Layer& layer = turn.layer;
  if (!layer.density) return;
  const ir::DensitySpec& d = *layer.density;
  const std::string_view mark = grammar::mark_name(layer.mark);
  const bool field = field_density(turn);
  // Levels cut a field, so they are refused wherever the layer estimates a curve. The next test is
  // independent of this one, since a surface has its own reason for having no levels even when it
  // does estimate a field.
  if (d.levels && !field) findings::add_finding(out, fmt::format(kLevelsOnCurve, grammar::article(mark), mark));
  if (d.levels && layer.mark == Mark::Surface) findings::add_finding(out, std::string(kLevelsOnSurface));
  // The reverse of the levels rule: a bandwidth is at home on a curve over one column and is
  // refused on a field, where the same number would apply to two different units.
  if (d.bandwidth && field) findings::add_finding(out, fmt::format(kBandwidthOnField, mark));
  const bool across = grammar::slot_density(turn.plot, layer, turn.table, &turn.axes) != grammar::SlotDensity::Across;
  if (d.reach) {
    if (!across) {
      findings::add_finding(out, fmt::format(kReachWithoutSlots, mark, num::shortest(*d.reach)));
    } else if (!(std::isfinite(*d.reach) && *d.reach > 0.0)) {
      // Zero, a negative number, NaN and the infinities all end here. There is no upper limit: a
      // reach of 2 passes, and the shapes overlap.
      findings::add_finding(out, fmt::format(kReachNotPositive, num::shortest(*d.reach)));
    }
  }
  if (d.compare) {
    if (!across) {
      // The message says what the layer does estimate, a field or a single curve, so the reader
      // sees why there are no slots to compare.
      std::string_view estimates = field ? "a field over both axes" : "one curve along one axis";
      findings::add_finding(out, fmt::format(kCompareWithoutSlots, mark, estimates, *d.compare));
    } else if (*d.compare != "shape" && *d.compare != "count") {
      // The two accepted words are matched exactly, including case. Unlike the tilings they are
      // written into the message itself, so a new reading needs a change in the condition and in
      // the text.
      findings::add_finding(out, fmt::format(kCompareUnknown, *d.compare));
    }
  }
}

void check_range(const LayerTurn& turn, findings::Diagnostics& out) {
  if (!turn.layer.range) return;
  // An end that was left out takes the extreme on its side, so a bare `range` spans 0 to 1 and a
  // low end of 0.6 alone gives 0.6 to 1.
  const double low = turn.layer.range->low.value_or(0.0);
  const double high = turn.layer.range->high.value_or(1.0);
  if (!probability(low)) findings::add_finding(out, fmt::format(kRangeNotProbability, "low", num::shortest(low)));
  if (!probability(high)) findings::add_finding(out, fmt::format(kRangeNotProbability, "high", num::shortest(high)));
  // The order is judged only when both ends are valid probabilities. `range(1.5, 0.2)` therefore
  // gets one message about the low end, and not a second one advising a swap that would not help.
  if (probability(low) && probability(high) && low >= high) {
    // Equal ends and reversed ends need different advice. `range(0.5, 0.5)` is told to use a
    // single statistic, and `range(0.9, 0.1)` is told to swap.
    std::string_view tail = low == high ? kRangeEqualEnds : kRangeSwap;
    findings::add_finding(out, fmt::format(kRangeNoBand, num::shortest(low), num::shortest(high), tail));
  }
}

void check_deviation(const LayerTurn& turn, findings::Diagnostics& out) {
  // A bare `deviation` has no multiplier to test; it stands for one standard deviation, as the
  // message explains.
  if (!turn.layer.deviation || !turn.layer.deviation->multiplier) return;
  const double m = *turn.layer.deviation->multiplier;
  // Zero is refused along with negative and non-finite values, because a band of no width is just
  // the mean.
  if (!(std::isfinite(m) && m > 0.0)) findings::add_finding(out, fmt::format(kDeviationNotWidth, num::shortest(m)));
}

void check_quantile(const LayerTurn& turn, findings::Diagnostics& out) {
  if (!ir::has_transform(turn.layer, Transform::Quantile)) return;
  // The probability can be absent in two ways, with no settings at all or with settings that lack
  // `p`. Both must be caught here, before the value is dereferenced.
  if (!turn.layer.quantile || !turn.layer.quantile->p) {
    findings::add_finding(out, std::string(kQuantileWithoutP));
    return;
  }
  const double p = *turn.layer.quantile->p;
  if (!probability(p)) {
    findings::add_finding(out, fmt::format(kQuantileNotProbability, num::shortest(p)));
    return;
  }
  // Exact comparison is right here because 0, 0.5 and 1 are represented exactly in a double. A
  // value such as 0.25 has no plain name and yields the empty string, which the next line treats
  // as nothing to say.
  std::string_view plain = p == 0.0 ? "min" : p == 0.5 ? "median" : p == 1.0 ? "max" : "";
  if (!plain.empty()) {
    // A warning because the result is the same under either name; the plot is drawn as written.
    findings::add_finding(out, fmt::format(kQuantilePlainName, num::shortest(p), plain),
                          findings::DiagnosticLevel::Warning);
  }
}

// ---- distribution axes ----

constexpr ir::TransformSet kCountCompanions{grammar::transform_mask(
    {Transform::Count, Transform::Proportion, Transform::Dodge, Transform::Stack, Transform::Jitter,
     Transform::Repel})};
// The same set as above without `Count`. For a layer with both `count` and `proportion`, the count
// test accepts the set and the proportion test does not, so continuous axes are reported once and
// not twice.
constexpr ir::TransformSet kShareCompanions{grammar::transform_mask(
    {Transform::Proportion, Transform::Dodge, Transform::Stack, Transform::Jitter, Transform::Repel})};

// The position a statistic over one axis reads. Bars, intervals and boxes
// read it off their bindings (categories on y make them sideways); every
// other mark reads x.
Channel one_axis(Mark mark, std::optional<grammar::Accepts> kx, std::optional<grammar::Accepts> ky) {
  // Marks outside these three have no sideways form here, so the answer is x whatever their
  // bindings are.
  if (mark != Mark::Bar && mark != Mark::Interval && mark != Mark::Box) return Channel::X;
  // A number on x against categories on y is a sideways layer, whose base axis is y. For `bar +
  // x(<number>) + y(<category>)` the result is therefore Y.
  if (kx == grammar::Accepts::Continuous && ky == grammar::Accepts::Discrete) return Channel::Y;
  if (kx == grammar::Accepts::Discrete) return Channel::X;
  // With only y bound, y is the single axis there is to read. When both kinds are equal or
  // unknown, control reaches the default of x.
  if (!kx && ky) return Channel::Y;
  return Channel::X;
}

// Chooses and fills the message for one transform. `found` must not be empty, because the planar
// density message reads its first entry.
std::string axis_message(const LayerTurn& turn, Transform t, bool planar,
                         const std::vector<WrittenBinding>& found) {
  std::vector<std::string_view> bindings;
  bindings.reserve(found.size());
  for (const WrittenBinding& b : found) bindings.push_back(b.binding);
  // The separator closes one backtick and opens the next, since the templates supply only the
  // outer pair: x and y joined this way print as two separately quoted names. The verb then
  // follows the number of names.
  const std::string list = fmt::format("{}", fmt::join(bindings, "` and `"));
  const std::string_view verb = found.size() == 1 ? "is" : "are both";
  const std::string_view mark = grammar::mark_name(turn.layer.mark);
  switch (t) {
    case Transform::Bin:
      if (turn.layer.mark == Mark::Zone) return fmt::format(kZoneBinOnCategories, list, verb);
      return fmt::format(kBinOnCategories, list, verb);
    case Transform::Smooth: return fmt::format(kSmoothOnCategories, list, verb);
    case Transform::SmoothBand: return fmt::format(kSmoothBandOnCategories, list, verb);
    case Transform::Count:
    case Transform::Proportion: {
      // The tail completes "counts the rows in each" and carries its own leading space or comma. A
      // `zone` gets ", which is the heatmap" and the other marks get " cell".
      std::string_view tail = turn.layer.mark == Mark::Zone ? ", which is the heatmap" : " cell";
      return fmt::format(kTallyOnNumbers, mark, grammar::transform_name(t), list, verb, tail);
    }
    default: break;
  }
  // `Density` has no case above and arrives here through the default. The plane and the single
  // curve need different advice, because the first offers a curve per group and the second a share
  // per category.
  if (planar) return fmt::format(kPlanarDensityOnCategories, mark, list, verb, found.front().column);
  return fmt::format(kDensityOnCategories, list, verb);
}

}  // namespace
}  // namespace stat_checks

// Narrows down in steps: a known word, a mark that can tile a plane, then axes that give it a
// plane. Each failure returns, so a layer gets at most one tiling message.
void check_tiling(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace stat_checks;
  const ir::Layer& layer = turn.layer;
  if (!layer.bin || !layer.bin->tiling) return;
  const std::string& t = *layer.bin->tiling;
  if (t != "rect" && t != "hex") {
    std::vector<std::string> words = quoted_value_words(kTilings);
    findings::add_finding(out, fmt::format(kNotATiling, t, fmt::join(words, " or ")));
    return;
  }
  const std::string_view mark = grammar::mark_name(layer.mark);
  // Whatever the tiling, even `rect`, only a `zone` cuts both axes into cells, so the word has no
  // meaning on another mark.
  if (layer.mark != Mark::Zone) {
    findings::add_finding(out, fmt::format(kTilingOneAxis, grammar::article(mark), mark, t));
    return;
  }
  // Rectangles fit a mesh with one categorical axis, so only `hex` goes on. Without a table the
  // kinds of the columns are unknown and the test is skipped.
  if (!turn.table || t == "rect") return;
  const bool x = categorical(turn, Channel::X);
  const bool y = categorical(turn, Channel::Y);
  // True when exactly one axis is categorical, and that axis is the one named. Two categorical
  // axes leave nothing to cut at all, which is a matter for the axis check and not for the tiling.
  if (x != y) findings::add_finding(out, fmt::format(kTilingMixedMesh, t, x ? "x" : "y"));
}

// The checks are independent and run in a fixed order, which sets the order of the messages. A
// layer with a bad range and a bad quantile gets both.
void check_statistic_parameters(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace stat_checks;
  check_tiling(turn, out);
  check_surface(turn, out);
  check_density(turn, out);
  check_range(turn, out);
  check_deviation(turn, out);
  check_quantile(turn, out);
}

void check_distribution_axis(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace stat_checks;
  // Everything below depends on column types, so without a table there is nothing to decide.
  if (!turn.table) return;
  const ir::Layer& layer = turn.layer;
  const data::DataFrame& table = *turn.table;
  const ir::ChannelDef* x = grammar::binding_of(turn.plot, layer, Channel::X, &turn.axes);
  const ir::ChannelDef* y = grammar::binding_of(turn.plot, layer, Channel::Y, &turn.axes);
  // The kind stays empty when the position is unbound or its type cannot be told, and `one_axis`
  // treats that as different from both categorical and continuous.
  const KindedBinding kx{x, x ? grammar::actual_type(table, x->field) : std::nullopt};
  const KindedBinding ky{y, y ? grammar::actual_type(table, y->field) : std::nullopt};
  // The qualification is required: inside its own initializer the name `planar` already means the
  // local variable, so a plain call would not compile. The same holds for `one_axis` on the next
  // line.
  const bool planar = stat_checks::planar(turn);
  const Channel one_axis = stat_checks::one_axis(layer.mark, kx.kind, ky.kind);
  const ir::TransformSet set = grammar::transform_set(layer.transforms);
  const bool across = grammar::slot_density(turn.plot, layer, turn.table, &turn.axes) != grammar::SlotDensity::Across;

  constexpr std::array<Channel, 2> both = {Channel::X, Channel::Y};
  // Both arrays are declared outside the loop because the span below only points at one of them
  // and must not outlive it.
  const std::array<Channel, 1> one = {one_axis};
  for (Transform t : layer.transforms) {
    // A transform the mark does not take has no reading of an axis to judge, so it is passed over
    // and only combinations that can be drawn are tested.
    if (mark_takes_transform(layer.mark, t) == TransformState::None) continue;
    // Starts empty, and an empty span means this transform has nothing to test. Cases that leave
    // it alone use that to opt out.
    std::span<const Channel> channels;
    // This is the kind that causes a finding, not the kind the transform needs. `bin`, `smooth`
    // and `density` look for categorical axes, whereas the two tallies switch it to continuous.
    grammar::Accepts wanted = grammar::Accepts::Discrete;
    switch (t) {
      case Transform::Smooth:
      case Transform::SmoothBand: channels = both; break;
      case Transform::Bin:
        // Off the plane, one axis is cut and must not be categorical. On the plane it takes two
        // categorical axes to be a problem, because with just one the other is still cut and the
        // result is the mixed mesh.
        if (!planar) {
          channels = one;
        } else if (kx.kind == grammar::Accepts::Discrete && ky.kind == grammar::Accepts::Discrete) {
          channels = both;
        }
        break;
      case Transform::Count:
        // A tally needs categorical axes only when it forms the cells itself. With `bin` the cells
        // are cut from numbers, and a transform outside the companion set gives the layer another
        // meaning, so neither is tested.
        if (!grammar::holds(set, Transform::Bin) && grammar::within(set, kCountCompanions) && planar) channels = both;
        wanted = grammar::Accepts::Continuous;
        break;
      case Transform::Proportion:
        if (!grammar::holds(set, Transform::Bin) && grammar::within(set, kShareCompanions) && planar) channels = both;
        wanted = grammar::Accepts::Continuous;
        break;
      case Transform::Density:
        // A planar density spreads along both axes, so a single categorical one is enough to be
        // reported, which is stricter than the rule for `bin`.
        if (planar) {
          channels = both;
        } else if (!across) {
          channels = one;
        }
        break;
      // This `continue` belongs to the loop and not to the switch, so transforms without an axis
      // rule go straight to the next one.
      default: continue;
    }
    if (channels.empty()) continue;
    std::vector<WrittenBinding> found = distribution_axes(channels, ky, kx, wanted);
    // One message per transform covers every offending axis, so two categorical axes under
    // `smooth` give a single finding that names both.
    if (!found.empty()) findings::add_finding(out, axis_message(turn, t, planar, found));
  }
}

}  // namespace kiv::legality
