/*
 * Judges one layer at a time: does what it computes suit the columns it binds and the rows it has?
 * The four checks are independent functions over one shared turn, which carries the plot, the
 * layer, the resolved axes, the table and the answers. Each leaves early when the layer falls
 * outside its rule, then picks phrases and fills the message templates declared at the top.
 * Findings are appended to the caller's list, and a check may add more than one. Group sizes and
 * walks are asked through the turn's answers rather than counted here.
 */
#include "legality/field_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/groups.h"
#include "grammar/phrasing.h"
#include "grammar/plot_space.h"
#include "grammar/rules.h"
#include "grammar/scopes.h"
#include "grammar/slots.h"
#include "grammar/tables.h"
#include "legality/matrix.h"
#include "legality/wording.h"
#include "values/limits.h"

namespace kiv::legality {

namespace field_checks {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

// ---- fields ----

constexpr std::string_view kNeedsBothAxes =
    "kiv: `{0} * {1}` {2}, so it needs both axes — this plot has no `{3}()`. Write `{0} * {1} + x(<column>) + "
    "y(<column>)`.";
// The last placeholder follows the full stop directly, so the tail put there has to bring its own
// leading space, as both tails below do.
constexpr std::string_view kOwnsColor =
    "kiv: `{0} * {1}` {2}, and color is where that measurement goes — so `color({3})` has nothing to read: the "
    "transform replaced those rows with its own. Drop the binding and the measurement colors the {4}, or say "
    "`color({5})` to name it out loud.{6}";
constexpr std::string_view kPathTail =
    " To draw one set of contours per category, `group({0})` splits the estimate and leaves color to the level.";
constexpr std::string_view kZoneTail = " To compare across a category, facet on it: `| {0}`.";

// ---- measure axes ----

constexpr std::string_view kBarOnDate =
    "kiv: `bar` measures its length along `{0}`, but that is a date column — a bar's length is an amount, and a "
    "moment in time is not an amount. Put the date on `{1}()` and measure a number, or use `point`/`line` for "
    "values that are dates.";
constexpr std::string_view kNoMeasure =
    "kiv: `{0}` has categorical columns on both axes — `x({1})` and `y({2})` — so there is nothing for it to {3}. "
    "{4}";
constexpr std::string_view kOneNumber = "One axis must be a number: that is {0}.";
constexpr std::string_view kCountOne =
    "One axis must be a number: that is {0}. To count the rows instead, `bar * count + x({1})` draws one bar for "
    "each `{1}`.";
// For two different columns. When both axes hold the same column the two count suggestions would
// read alike, so the template above is used instead.
constexpr std::string_view kCountEither =
    "One axis must be a number: that is {0}. To count the rows instead, count one column, `bar * count + x({1})` "
    "or `bar * count + x({2})`, and `color()` splits each bar by the other. To keep both, `bar * count + x({1}) + "
    "y({2}) + space()` stands one bar on each pair in the cube.";

// ---- rows a fit needs ----

constexpr std::string_view kTooFewRows = "kiv: `{0}` {1} {2} of them. {3} {4}";
// Fills the second placeholder of the too-few-rows message, between the transform's name and the
// number of rows, so it must end where a number can follow.
constexpr std::string_view kSmoothNeeds = "fits a curve through the rows and needs at least";
constexpr std::string_view kBandNeeds =
    "fits a curve through the rows and measures how far they fall from it, which needs at least";
constexpr std::string_view kSplitSmallest = "Split by {0}, the smallest group has {1}.";
constexpr std::string_view kDataHas = "This data has {0}.";
constexpr std::string_view kSplitFallback =
    "Drop the split so the fit reads the rows together, or draw the curve without its band with `line * smooth`, "
    "which needs only {0}.";
constexpr std::string_view kSplitPoints =
    "Drop the split so the fit reads the rows together, or plot what you have with `point` and no transform, which "
    "draws the rows as rows rather than as a curve through them.";
constexpr std::string_view kFallback = "`line * smooth` draws the curve without its band, and needs only {0}.";
constexpr std::string_view kPoints =
    "Plot what you have with `point` and no transform, which draws the rows as rows rather than as a curve through "
    "them.";
// At 1000 rows the band weighs about 750 rows around each of 1000 rows, some 750,000 weights;
// twice the rows makes that four times as many.
constexpr std::string_view kBandCeiling =
    "kiv: `smooth_band` fits at most {0} rows in one curve, and {1}{2}. Its band weighs three quarters of the "
    "rows around every row, so the work grows with the square of the rows. Draw the curve without its band with "
    "`line * smooth`, which fits any number of rows, or split the rows into smaller groups.";
constexpr std::string_view kSplitLargest = "split by {0}, the largest group has ";
constexpr std::string_view kWholeHas = "this one has ";
constexpr std::uint64_t kSmoothRows = 3;
constexpr std::uint64_t kSmoothBandRows = 5;

// ---- groups of one row ----

constexpr std::string_view kOneRowGroups =
    "kiv: {0} groups the rows by their value of `{1}`{2}, and here every group holds a single row, so {3}. Drawn as "
    "asked. To summarize, {4}.";
constexpr std::string_view kRepeatAdvice = "group by a column whose values repeat";

// With one of these in the layer, categorical columns on both axes are accepted by the measure
// check, because the transform supplies what gets drawn.
constexpr ir::TransformSet kAxisMakers{grammar::transform_mask(
    {Transform::Bin, Transform::Count, Transform::Density, Transform::Bounds, Transform::Partition, Transform::Flow})};
// Transforms that move marks apart. The field check skips them when it asks the matrix whether the
// mark takes the layer's transforms.
constexpr ir::TransformSet kCollisions{
    grammar::transform_mask({Transform::Dodge, Transform::Stack, Transform::Jitter, Transform::Repel})};
// The statistics that group rows by a position's value, in the order the
// first one found names the check's subject.
constexpr ir::TransformSet kGroupStatistics{grammar::transform_mask(
    {Transform::Count, Transform::Quantile, Transform::Sum, Transform::Mean, Transform::Median, Transform::Max,
     Transform::Min, Transform::Proportion, Transform::Range, Transform::Confidence, Transform::Deviation,
     Transform::Box})};
// Transforms that cut, fit or rebuild the rows rather than group them by value.
constexpr ir::TransformSet kNotGrouping{grammar::transform_mask(
    {Transform::Bin, Transform::Smooth, Transform::Density, Transform::SmoothBand, Transform::Bounds,
     Transform::Partition, Transform::Flow, Transform::Layout, Transform::Cluster})};

// Decides both which marks the measure check looks at and which layers are grouped by y in a
// sideways plot, so adding a mark here changes two checks.
bool slotted(Mark m) { return m == Mark::Bar || m == Mark::Interval || m == Mark::Box; }

// Joins the missing axes so that they fit inside the template's own "no" and backticks: with both
// missing the message reads no `x()` and no `y()`. An empty result tells the caller that nothing
// is missing.
std::string missing_axes_text(const LayerTurn& turn) {
  constexpr std::array<AxisWord, 2> pairs = {AxisWord{"x", Channel::X}, AxisWord{"y", Channel::Y}};
  std::vector<std::string_view> missing = missing_axes(turn.plot, turn.layer, pairs);
  std::string out;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) out += "()` and no `";
    out += missing[i];
  }
  return out;
}

// What a statistic over groups of one row does, and what to write instead.
std::pair<std::string, std::string> one_row_reading(Transform t, std::string_view mark,
                                                    std::string_view letter, std::string_view column) {
  // The first string returned completes the sentence that begins with "so", the second the one
  // that begins with "To summarize", so neither starts with a capital or ends with a full stop.
  const std::string_view keyword = grammar::transform_name(t);
  // Count, proportion and the plain summaries can be rewritten over ranges with `bin`. Box and the
  // interval statistics get just the advice to group by a repeating column.
  switch (t) {
    case Transform::Count:
      return {"every count is 1",
              fmt::format("`{0} * bin + {1}({2})` counts the rows in ranges of `{2}` instead", mark, letter, column)};
    case Transform::Proportion:
      return {"every share is one row's", fmt::format("`{0} * bin * proportion + {1}({2})` reads ranges of `{2}` as "
                                                      "shares instead",
                                                      mark, letter, column)};
    case Transform::Box: return {"every box is a single value", std::string(kRepeatAdvice)};
    case Transform::Range:
    case Transform::Confidence:
    case Transform::Deviation:
      return {fmt::format("each `{0}` is one row's own value", keyword), std::string(kRepeatAdvice)};
    default: break;
  }
  // A bar with mean over `price` is told to cut `price` into ranges first, `bar * bin * mean`.
  return {fmt::format("each `{0}` is one row's own value", keyword),
          fmt::format("cut `{0}` into ranges first, `{1} * bin * {2}`, or group by a column whose values repeat",
                      column, mark, keyword)};
}

}  // namespace
}  // namespace field_checks

// Settles whether the layer builds a field, then checks its axes and its color binding separately.
// It needs no table, since everything is read from the layer and the plot.
void check_field(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace field_checks;
  const ir::Layer& layer = turn.layer;
  const grammar::FieldGeometry geometry = grammar::field_geometry(layer);
  if (geometry == grammar::FieldGeometry::NotAField) return;
  const ir::TransformSet set = grammar::transform_set(layer.transforms);
  // A summary reduces some other column, so a layer that holds one is left out of the field rules.
  if (grammar::holds_any(set, grammar::kSummaries)) return;
  // Stops at the first transform the matrix refuses for this mark, so that no advice is built on a
  // combination the mark does not take.
  for (Transform t : layer.transforms) {
    if (grammar::holds(kCollisions, t)) continue;
    if (mark_takes_transform(layer.mark, t) == TransformState::None) return;
  }
  const std::string_view mark = grammar::mark_name(layer.mark);
  const bool rings = geometry == grammar::FieldGeometry::ContourRings;
  // The order settles which transform names the field when several are present: `bin * count` is
  // reported as bin. Proportion is what remains when the other three are absent.
  const std::string_view word = grammar::holds(set, Transform::Bin)       ? "bin"
                                : grammar::holds(set, Transform::Density) ? "density"
                                : grammar::holds(set, Transform::Count)   ? "count"
                                                                 : "proportion";
  // Tallies fill cells where categories cross, while the other words describe cutting continuous
  // axes, so the description has to differ.
  const bool tally = word == "count" || word == "proportion";

  std::string_view description;
  if (rings) {
    description =
        layer.mark == Mark::Path ? "traces the density's contours" : "fills the density's contour bands";
  } else {
    description = tally ? "fills the cell where each pair of categories crosses" : "cuts both axes into cells";
  }
  const std::string missing = missing_axes_text(turn);
  // There is no return here: a layer that lacks an axis and also binds color to another column
  // gets both findings at once.
  if (!missing.empty()) findings::add_finding(out, fmt::format(kNeedsBothAxes, mark, word, description, missing));

  const ir::ChannelDef* color = grammar::own_binding(layer, Channel::Color);
  const std::optional<std::string_view> measure = grammar::field_measure(layer);
  // Binding color to the field's own measure is the accepted way to name it, so that case ends
  // here without a finding.
  if (!color || !measure || color->field == *measure) return;
  std::string_view phrase;
  // Contours are tested before the word, because their color is the density level whatever the
  // transform is called.
  if (rings) {
    phrase = "already measures each band by the density it was cut at";
  } else if (word == "proportion") {
    phrase = "already measures each cell by its share of the rows";
  } else if (word == "density") {
    phrase = "already measures each cell by the density it estimated there";
  } else {
    phrase = "already measures each cell by how many rows fell in it";
  }
  // A path can be split with `group`, which leaves color to the level. Any other mark is pointed
  // to a facet.
  const std::string tail = layer.mark == Mark::Path ? fmt::format(kPathTail, color->field)
                                                    : fmt::format(kZoneTail, color->field);
  findings::add_finding(
      out, fmt::format(kOwnsColor, mark, word, phrase, color->field, rings ? "bands" : "cells", *measure, tail));
}

// Works out which axis carries the amount, reports a bar whose amount is a date, then reports a
// layer with text on both axes and nothing to measure.
void check_measure_axis(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace field_checks;
  const ir::Layer& layer = turn.layer;
  if (!turn.table || !slotted(layer.mark)) return;
  // In the cube a mark that renders z can stand on two categories, since its measure has a third
  // axis to go to.
  if (turn.axes.space == grammar::PlotSpace::Space && grammar::rule_for(layer.mark, Channel::Z).renders) return;
  const data::DataFrame& table = *turn.table;
  const ir::ChannelDef* x = grammar::binding_of(turn.plot, layer, Channel::X, &turn.axes);
  const ir::ChannelDef* y = grammar::binding_of(turn.plot, layer, Channel::Y, &turn.axes);
  // Kinds as plain flags: none, numbers or text.
  const bool x_any = x && table.column(x->field);
  // A column that exists but is not text is treated as numeric here, which includes dates. A
  // binding whose column is not in the table counts as none.
  const bool y_any = y && table.column(y->field);
  const bool x_text = x && table.str_col(x->field);
  const bool y_text = y && table.str_col(y->field);

  // The measure is y unless y is text beside a present x, or y stands alone. So x(city) + y(price)
  // measures y, and x(price) + y(city) measures x. With y alone the measure is the absent x, and
  // the date test is skipped.
  const ir::ChannelDef* measure = y;
  std::string_view category = "x";
  if ((x_any && y_text) || (!x_any && y_any)) {
    measure = x;
    category = "y";
  }
  // The category word names the other axis, which is where the message sends the date. Returning
  // here keeps the layer to one finding.
  if (layer.mark == Mark::Bar && measure && grammar::column_kind(table, measure->field) == grammar::ColumnKind::Date) {
    findings::add_finding(out, fmt::format(kBarOnDate, measure->field, category));
    return;
  }

  // From here on both bindings exist and hold text, so they can be dereferenced without another
  // test.
  if (!x_text || !y_text) return;
  const ir::TransformSet set = grammar::transform_set(layer.transforms);
  if (grammar::holds_any(set, kAxisMakers)) return;
  // Proportion computes a share out of the rows and so gives the bar its length. Joined with a
  // summary it does not count, because the summary still needs a column of numbers to reduce.
  if (grammar::holds(set, Transform::Proportion) && !grammar::holds_any(set, grammar::kSummaries)) return;

  std::string_view verb = "measure";
  std::string_view phrase = "the length of the bar";
  if (layer.mark == Mark::Interval) {
    verb = "span";
    phrase = "the column the low and high extents come from";
  } else if (layer.mark == Mark::Box) {
    verb = "summarize";
    phrase = "the column the five-number summary reduces";
  }
  std::string advice;
  // Counting rows is suggested for bars alone, since a count gives neither an interval its extents
  // nor a box its five numbers.
  if (layer.mark != Mark::Bar) {
    advice = fmt::format(kOneNumber, phrase);
  } else if (x->field == y->field) {
    advice = fmt::format(kCountOne, phrase, x->field);
  } else {
    advice = fmt::format(kCountEither, phrase, x->field, y->field);
  }
  findings::add_finding(out, fmt::format(kNoMeasure, grammar::mark_name(layer.mark), x->field, y->field, verb, advice));
}

// Compares the smallest group with the minimum a fit needs and, for a band, the largest group with
// the ceiling on its work.
void check_smooth_rows(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace field_checks;
  if (!turn.table) return;
  const ir::Layer& layer = turn.layer;
  // The first fit in the layer's order sets the minimum and names the finding.
  auto fit = std::find_if(layer.transforms.begin(), layer.transforms.end(),
                          [](Transform t) { return t == Transform::Smooth || t == Transform::SmoothBand; });
  if (fit == layer.transforms.end()) return;
  const data::DataFrame& table = *turn.table;
  // A text column on either axis leaves no curve to fit, so counting rows would say nothing
  // useful.
  for (Channel c : {Channel::X, Channel::Y}) {
    const ir::ChannelDef* def = grammar::binding_of(turn.plot, layer, c, &turn.axes);
    if (def && table.str_col(def->field)) return;
  }
  const bool band = *fit == Transform::SmoothBand;
  const std::uint64_t needed = band ? kSmoothBandRows : kSmoothRows;
  const std::vector<std::string_view> splits = grammar::split_fields_of(layer);
  // The facet's columns join the layer's own splits, because a curve is fitted within each panel
  // as well as within each group.
  const std::vector<std::string_view> keys = smooth_group_columns(turn.plot.facet, splits, table);
  const GroupSizes sizes = group_sizes(turn.answers, table, keys);
  // The minimum is still tested afterwards, so a split with one huge group and one of two rows
  // yields two findings.
  if (band && sizes.largest > limits::kSmoothBandRowCeiling) {
    const std::string where =
        keys.empty() ? std::string(kWholeHas) : fmt::format(kSplitLargest, grammar::or_list(grammar::quoted(keys)));
    findings::add_finding(out, fmt::format(kBandCeiling, limits::kSmoothBandRowCeiling, where, sizes.largest));
  }
  const std::uint64_t smallest = sizes.smallest;
  if (smallest >= needed) return;

  // A band over 4 rows lacks one of its 5, yet a plain smooth would run on 3, so that is
  // suggested. Over 2 rows neither fits, and the advice falls back to points.
  const bool fallback = band && smallest >= kSmoothRows;
  std::string situation;
  std::string advice;
  if (!keys.empty()) {
    situation = fmt::format(kSplitSmallest, grammar::or_list(grammar::quoted(keys)), smallest);
    advice = fallback ? fmt::format(kSplitFallback, kSmoothRows) : std::string(kSplitPoints);
  } else {
    situation = fmt::format(kDataHas, smallest);
    advice = fallback ? fmt::format(kFallback, kSmoothRows) : std::string(kPoints);
  }
  findings::add_finding(out, fmt::format(kTooFewRows, grammar::transform_name(*fit), band ? kBandNeeds : kSmoothNeeds,
                                         needed, situation, advice));
}

// Finds the column whose values form the groups, adds the columns that split them further, and
// warns when the walk meets no group of two rows or more.
void check_one_row_groups(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace field_checks;
  if (!turn.table) return;
  const ir::Layer& layer = turn.layer;
  const data::DataFrame& table = *turn.table;
  const ir::TransformSet set = grammar::transform_set(layer.transforms);
  auto first = std::find_if(layer.transforms.begin(), layer.transforms.end(),
                            [](Transform t) { return grammar::holds(kGroupStatistics, t); });
  if (first == layer.transforms.end() || grammar::holds_any(set, kNotGrouping)) return;
  // When the mark can take a measured column and the transforms produce one, this rule does not
  // apply.
  if (grammar::is_measure_eligible(layer.mark, turn.axes.space) && grammar::is_measured(set)) return;

  // A sideways plot groups its bars, intervals and boxes, and the points that
  // summarize, by their value of y: the renderer turns those layers round.
  const bool turned = slotted(layer.mark) || (layer.mark == Mark::Point && grammar::holds_any(set, grammar::kSummaries));
  const bool sideways = turned && grammar::plot_orient(turn.plot, turn.tables);
  const Channel group = sideways ? Channel::Y : Channel::X;
  const ir::ChannelDef* def = grammar::binding_of(turn.plot, layer, group, &turn.axes);
  // Category and date columns are left alone: the warning is about numbers, whose values often
  // differ from row to row.
  if (!def || grammar::column_kind(table, def->field) != grammar::ColumnKind::Number) return;

  // Split columns group within each value only when they hold categories;
  // the facets and the frames group whatever they hold.
  std::vector<std::string_view> within = grammar::split_fields_of(layer);
  keep_label_columns(within, table);
  // A play column on the layer itself takes precedence over one bound for the whole plot.
  std::optional<std::string_view> play;
  if (const ir::ChannelDef* own = grammar::own_binding(layer, Channel::Play)) {
    play = own->field;
  } else if (auto it = turn.plot.channels.find(Channel::Play); it != turn.plot.channels.end()) {
    play = it->second.field;
  }
  const std::vector<std::string_view> others = one_row_group_columns(turn.plot.facet, play, table);
  std::vector<std::string_view> keys = within;
  // The walk needs the facet and play columns too, but the message's "within each" names just the
  // layer's own splits, which is why two lists are kept.
  keys.insert(keys.end(), others.begin(), others.end());

  const GroupWalk walk = walk_groups(turn.answers, table, def->field, keys);
  // Values 10, 20, 30 walk three groups and warn; 10, 10, 20 repeat and do not. With fewer than
  // two groups there is nothing to call a pattern, so a table of one row stays silent.
  if (walk.repeated || walk.walked < 2) return;

  const Transform t = *first;
  const std::string_view mark = grammar::mark_name(layer.mark);
  // A box is named by its transform alone; the other statistics are written with the mark they are
  // drawn by.
  const std::string subject =
      t == Transform::Box ? std::string("`box`") : fmt::format("`{} * {}`", mark, grammar::transform_name(t));
  std::string within_text;
  if (!within.empty()) {
    within_text = " within each ";
    for (std::size_t i = 0; i < within.size(); ++i) {
      if (i > 0) within_text += " and ";
      within_text += fmt::format("`{}`", within[i]);
    }
  }
  const auto [reason, advice] = one_row_reading(t, mark, grammar::channel_name(group), def->field);
  findings::add_finding(out, fmt::format(kOneRowGroups, subject, def->field, within_text, reason, advice),
                        findings::DiagnosticLevel::Warning);
}

}  // namespace kiv::legality
