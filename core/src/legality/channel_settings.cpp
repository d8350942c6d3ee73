/*
 * Judges the settings written on one channel binding and turns a misuse into a message that names
 * the channel, the column and a way out. check_channel_settings looks up the binding, works out
 * the column's kind and whether the axis carries a computed value, and hands these to the helpers
 * with the shared Diagnostics list. Scale with base, limits, tick count, speed and free are judged
 * independently, so a binding can collect a finding from several of them. Inside one of these
 * groups the first test that applies speaks alone, so the order of the tests decides which message
 * the user sees.
 */
#include "legality/channel_settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "grammar/phrasing.h"
#include "grammar/scopes.h"
#include "grammar/tables.h"
#include "transform/scale.h"
#include "values/num.h"

namespace kiv::legality {

namespace channel_settings {
namespace {

using ir::Channel;
using ir::ScaleType;

// ---- scale and base ----

constexpr std::string_view kNotMeasured =
    "kiv: `{}` on `{}({})`: `{}` distinguishes categories rather than measuring them, so there is no scale for it "
    "to run along. Drop `{}`.";
constexpr std::string_view kBaseWithoutLog =
    "kiv: `{}({}, base = …)` has no scale to be the base of. A base belongs to a logarithm — add `scale = \"log\"`, "
    "or remove the base.";

// ---- scale kinds ----

constexpr std::string_view kLinearDate =
    "kiv: `{}({}, scale = \"linear\")` — `{}` is a date column, and a date always reads as a calendar. If you truly "
    "want raw epoch numbers, store the column as numbers before plotting.";
constexpr std::string_view kBadBase =
    "kiv: `{}({}, base = {})` is not a base a logarithm can have — it must be greater than 1. Use 10 (the default), "
    "2 for doublings, or `exp(1)` for e-foldings.";
constexpr std::string_view kLogText =
    "kiv: `{}({}, scale = \"log\")` needs a number to take the logarithm of, but `{}` is text. A text column already "
    "gets a categorical axis — remove `scale = \"log\"`.";
constexpr std::string_view kLogDate =
    "kiv: `{}({}, scale = \"log\")` — `{}` is a date column, and a moment in time has no logarithm: the calendar's "
    "zero is an arbitrary origin. Log the measured axis instead, or remove the scale.";
// Filled in the order channel, column, count of bad rows, count of rows, column, smallest value.
// The two counts are both numbers, so swapping them would still compile and read as a plausible
// sentence.
constexpr std::string_view kLogUnplaceable =
    "kiv: `{}({}, scale = \"log\")` has no place for {} of {} rows — a logarithm is undefined at zero and below, and "
    "`{}` reaches {}. Filter those rows before plotting, or use a linear scale.";
constexpr std::string_view kTimeNotDate =
    "kiv: `{}({}, scale = \"time\")` — `{}` is not a date column, and a number alone does not say what moment it "
    "is. Store it as dates, or as date-times, before plotting; kiv reads the calendar from the column's type.";
constexpr std::string_view kCategoryComputed =
    "kiv: `{}({}, scale = \"category\")` — `{}` carries what the transform computed, not `{}`, and a computed number "
    "has no distinct values to give slots to. Remove the scale.";
constexpr std::string_view kCategoryDate =
    "kiv: `{}({}, scale = \"category\")` — `{}` is a date column, and one slot per distinct moment is one slot per "
    "row. Format it as the period you mean, the year or the month, and drop the scale: a text column gets a "
    "categorical axis from its type.";
constexpr std::string_view kCategoryNumber =
    "kiv: `{}({}, scale = \"category\")` — a scale says how a measured column is placed; whether an axis measures "
    "at all is the column's type. Removing the scale alone would leave the continuous axis you were trying to "
    "escape. Store `{}` as text or categories before plotting, and drop the scale. To cut the numbers into ranges "
    "instead, use `bin`.";

// ---- limits ----

constexpr std::string_view kLimitsNotMeasured =
    "kiv: `limits` on `{}({})`: `{}` distinguishes categories rather than measuring them, so there is no range "
    "along it for limits to cut. Drop `limits`.";
constexpr std::string_view kLimitsText =
    "kiv: `{}({}, limits = …)` — `{}` is text, and a category has no range to lie inside. To choose which categories "
    "appear, filter the table before plotting; to change the order they appear in, use `order({})`.";
constexpr std::string_view kLimitsBackwards =
    "kiv: the `limits` of `{}({})`, {} to {}, run backwards or have no width — the first number is the low end. "
    "Write {} to {}, or leave one end missing to let the data decide it.";
constexpr std::string_view kLimitsLog =
    "kiv: `{}({}, scale = \"log\", limits = …)` puts its {} end at {}, and a logarithm is undefined at zero and "
    "below. Use a positive end — on a log axis the bottom is a small number, never 0.";

// ---- ticks, speed and free ----

constexpr std::string_view kTicksNoAxis =
    "kiv: `tick_count` on `{}({})`: `{}` has no axis, so there are no ticks to count. Put `tick_count` on a "
    "position, `x`, `y` or `z`, or drop it.";
constexpr std::string_view kTicksText =
    "kiv: `{}({}, tick_count = {})` — `{}` is text, and a categorical axis has one tick per category, so the count "
    "is the data's rather than yours. To change which categories appear, filter the table before plotting; to "
    "change their order, use `order({})`.";
constexpr std::string_view kTicksTooFew =
    "kiv: `{}({}, tick_count = {})` — an axis needs at least two ticks to show a direction as well as a place. Ask "
    "for 2 or more, or leave `tick_count` off for the default of 5.";
constexpr std::string_view kPlaySpeed =
    "kiv: `play({}, speed = {})` — a speed is how many times faster than normal the frames run, so it has to be "
    "above zero. `speed = 2` is twice as fast, `speed = 0.5` half.";
constexpr std::string_view kSpeedNoPace =
    "kiv: `speed` on `{}({})`: `{}` is drawn all at once, so it has no pace to set. Only `play` spends time. Put "
    "`speed` on the frames, `play(<column>)`, or drop it.";
constexpr std::string_view kFreeNoAxis =
    "kiv: `{}({})` cannot be freed. `free` fits an axis to each panel's own rows, and only a position, `x`, `y` or "
    "`z`, has an axis. Write `free` on a position instead, or drop it.";
constexpr std::string_view kFreeWithLimits =
    "kiv: `{}({})` states `limits` and asks for `free`. `limits` fixes one domain for every panel, and `free` asks "
    "each panel to choose its own. Keep `limits` for one scale across every panel, or `free` for one scale per "
    "panel.";
constexpr std::string_view kFreeNest =
    "kiv: `free` on `{}({})` frees an axis, and a `nest()` packing has none — it has regions, whose shares are read "
    "inside each panel already. Drop `free`.";
constexpr std::string_view kFreeFrames =
    "kiv: `free` on `{}({})` fits one scale per *panel*, and this plot has frames rather than panels. A frame "
    "replaces the one before it, so an axis refitted per frame would move under the data and the motion would be "
    "the scale's rather than the data's. Facet the plot to free a scale across panels, or leave the sequence on one "
    "scale.";
constexpr std::string_view kFreeOnePanel =
    "kiv: `free` on `{}({})` fits one scale per panel, and this plot has one panel. Facet it — `plot | "
    "facet(<column>)` — or drop `free`.";

// The gate shared by the scale and limits checks: a channel passes if it shows an amount, either
// as a place on an axis or as color, size or opacity. It is wider than ir::is_position, which
// guards tick_count and free, so color can carry a log scale yet be refused ticks.
bool measurable(Channel c) {
  return c == Channel::X || c == Channel::Y || c == Channel::Z || c == Channel::Color || c == Channel::Size ||
         c == Channel::Opacity;
}

// The scale kind against the column; at most one finding.
void check_scale_kind(const LayerTurn& turn, const ir::ChannelDef& d, std::string_view ch, std::string_view column,
                      bool computed, std::optional<grammar::ColumnKind> kind, findings::Diagnostics& out) {
  // Dereferencing the scale relies on the caller: check_channel_settings first turns away a base
  // whose scale is not log, and a missing scale counts as not log. A binding that has only a base
  // therefore does not arrive here.
  switch (*d.scale) {
    case ScaleType::Linear:
      if (kind == grammar::ColumnKind::Date) findings::add_finding(out, fmt::format(kLinearDate, ch, column, column));
      return;
    case ScaleType::Log:
      // The negated form also rejects NaN, which would slip through a plain test for at most 1. A
      // base of 1 has logarithm zero and so cannot serve as a divisor; 0.5 and infinity are
      // refused as well, and a missing base skips the test.
      if (d.base && !(std::isfinite(*d.base) && *d.base > 1.0)) {
        findings::add_finding(out, fmt::format(kBadBase, ch, column, num::shortest(*d.base)));
      } else if (kind == grammar::ColumnKind::Text) {
        findings::add_finding(out, fmt::format(kLogText, ch, column, column));
      } else if (kind == grammar::ColumnKind::Date) {
        findings::add_finding(out, fmt::format(kLogDate, ch, column, column));
      } else if (!computed) {
        // Reads the column's rows, so it comes last, once text and dates are ruled out. It is
        // skipped for a computed axis, where the numbers drawn are the transform's results and a
        // zero in the source column says nothing about them.
        if (auto bad = scale::unplaceable(*turn.table, column)) {
          findings::add_finding(out, fmt::format(kLogUnplaceable, ch, column, bad->count, bad->length, column,
                                                 num::shortest(bad->smallest)));
        }
      }
      return;
    case ScaleType::Time:
      // The reverse of the linear case: whatever is not known to be a date is refused, an empty
      // kind included, because comparing an empty optional with a value by != gives true.
      if (kind != grammar::ColumnKind::Date) findings::add_finding(out, fmt::format(kTimeNotDate, ch, column, column));
      return;
    case ScaleType::Category:
      // Computed comes first because kind describes the column in the table, while the axis
      // carries the transform's numbers; a result computed from a text column would otherwise pass
      // as text. Text that is not computed has no branch and raises nothing.
      if (computed) {
        findings::add_finding(out, fmt::format(kCategoryComputed, ch, column, ch, column));
      } else if (kind == grammar::ColumnKind::Date) {
        findings::add_finding(out, fmt::format(kCategoryDate, ch, column, column));
      } else if (kind == grammar::ColumnKind::Number) {
        findings::add_finding(out, fmt::format(kCategoryNumber, ch, column, column));
      }
      return;
  }
}

// Gives at most one finding, by the first test that fits. The ends are compared only when both are
// given, and high must exceed low, so equal ends are refused along with reversed ones and NaN.
// Limits of 10 to 2 go through fmin and fmax and come back as the suggestion 2 to 10.
void check_limits(const ir::ChannelDef& d, Channel c, std::string_view ch, std::string_view column,
                  std::optional<grammar::ColumnKind> kind, findings::Diagnostics& out) {
  if (!d.limits) return;
  const std::optional<double> low = d.limits->first;
  const std::optional<double> high = d.limits->second;
  if (!low && !high) return;
  if (!measurable(c)) {
    findings::add_finding(out, fmt::format(kLimitsNotMeasured, ch, column, ch));
  } else if (kind == grammar::ColumnKind::Text) {
    findings::add_finding(out, fmt::format(kLimitsText, ch, column, column, column));
  } else if (low && high && !(*high > *low)) {
    // A NaN end gives way to the other in the suggestion.
    findings::add_finding(out,
                          fmt::format(kLimitsBackwards, ch, column, num::shortest(*low), num::shortest(*high),
                                      num::shortest(std::fmin(*low, *high)), num::shortest(std::fmax(*low, *high))));
  } else if (d.scale == ScaleType::Log && low && *low <= 0.0) {
    findings::add_finding(out, fmt::format(kLimitsLog, ch, column, "lower", num::shortest(*low)));
  } else if (d.scale == ScaleType::Log && high && *high <= 0.0) {
    // Reached only when the low end is missing. With both ends given, the width test has already
    // ensured that low is below high, so a high of -1 means a low under -1, which the lower branch
    // has reported.
    findings::add_finding(out, fmt::format(kLimitsLog, ch, column, "upper", num::shortest(*high)));
  }
}

// Goes from the most basic objection to the most particular and stops at the first: no axis,
// limits that contradict it, a packing without axes, then a plot that has frames or a single
// panel.
void check_free(const LayerTurn& turn, const ir::ChannelDef& d, Channel c, std::string_view ch, std::string_view column,
                findings::Diagnostics& out) {
  if (!d.free) return;
  const ir::PlotSpec& plot = turn.plot;
  if (!ir::is_position(c)) {
    findings::add_finding(out, fmt::format(kFreeNoAxis, ch, column));
    return;
  }
  if (d.limits) {
    findings::add_finding(out, fmt::format(kFreeWithLimits, ch, column));
    return;
  }
  if (plot.coord.kind() == ir::CoordKind::Nest) {
    findings::add_finding(out, fmt::format(kFreeNest, ch, column));
    return;
  }
  if (plot.facet && (plot.facet->col || plot.facet->row)) return;
  // Play can be bound for the whole plot or inside a layer, and one layer anywhere in the plot is
  // enough. It decides only which of two messages explains the lack of panels; both refuse free.
  const bool plays = plot.channels.contains(Channel::Play) ||
                     std::any_of(plot.layers.begin(), plot.layers.end(),
                                 [](const ir::Layer& l) { return l.encodings.contains(Channel::Play); });
  if (plays) {
    findings::add_finding(out, fmt::format(kFreeFrames, ch, column));
  } else {
    findings::add_finding(out, fmt::format(kFreeOnePanel, ch, column));
  }
}

}  // namespace
}  // namespace channel_settings

void check_channel_settings(const LayerTurn& turn, ir::Channel channel, std::string_view column, ir::Channel computed,
                            findings::Diagnostics& out) {
  using namespace channel_settings;
  const ir::ChannelDef* found = grammar::binding_of(turn.plot, turn.layer, channel, &turn.axes);
  // Without a binding or a table there is nothing to judge, and the two dereferences that follow
  // depend on this exit.
  if (!found || !turn.table) return;
  const ir::ChannelDef& d = *found;
  const std::string_view ch = grammar::channel_name(channel);
  const std::optional<grammar::ColumnKind> kind = grammar::column_kind(*turn.table, column);
  // Both halves are needed: the layer must draw its results on this channel, and it must have a
  // transform to produce them. With no transforms the axis shows the column itself, and the test
  // of its rows applies.
  const bool computed_here = channel == computed && !turn.layer.transforms.empty();

  if (d.scale || d.base) {
    if (!measurable(channel)) {
      // The template already puts backticks round its slot, so the two-word case carries only the
      // inner ones and comes out as two separately quoted names.
      const std::string_view what = d.scale && d.base ? "scale` and `base" : d.scale ? "scale" : "base";
      findings::add_finding(out, fmt::format(kNotMeasured, what, ch, column, ch, what));
    } else if (d.base && d.scale != ScaleType::Log) {
      findings::add_finding(out, fmt::format(kBaseWithoutLog, ch, column));
    } else {
      check_scale_kind(turn, d, ch, column, computed_here, kind, out);
    }
  }

  check_limits(d, channel, ch, column, kind, out);

  if (d.tick_count) {
    const std::uint64_t m = *d.tick_count;
    if (!ir::is_position(channel)) {
      findings::add_finding(out, fmt::format(kTicksNoAxis, ch, column, ch));
    } else if (kind == grammar::ColumnKind::Text) {
      // Text is tested before the size of the count, so tick_count = 1 on a text column gets the
      // advice about categories; raising it to 2 would not have helped.
      findings::add_finding(out, fmt::format(kTicksText, ch, column, m, column, column));
    } else if (m < 2) {
      findings::add_finding(out, fmt::format(kTicksTooFew, ch, column, m));
    }
  }

  if (d.speed) {
    const double s = *d.speed;
    if (channel != Channel::Play) {
      findings::add_finding(out, fmt::format(kSpeedNoPace, ch, column, ch));
    } else if (!(std::isfinite(s) && s > 0.0)) {
      // The negated test refuses zero, negative numbers, NaN and infinity. The message has no
      // channel slot because only play reaches this branch.
      findings::add_finding(out, fmt::format(kPlaySpeed, column, num::shortest(s)));
    }
  }

  check_free(turn, d, channel, ch, column, out);
}

}  // namespace kiv::legality
