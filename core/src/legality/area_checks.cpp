/*
 * Checks one layer of a plot against the rows it will be drawn from, and adds a finding for each
 * combination that would mislead, cannot be drawn, or lacks something it needs. The entry point at
 * the end of the file stops when the turn has no table, then runs the checks in a fixed order;
 * each check reads the table without testing it again. A check first returns on layers that do not
 * concern it, then tests conditions from the most basic to the most specific, usually stopping at
 * the first failure. The checks share no state but the diagnostics they add to, and their wording
 * sits in the format strings at the top.
 */
#include "legality/area_checks.h"

#include <fmt/format.h>

#include <cmath>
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
#include "legality/matrix.h"
#include "legality/turn_readings.h"
#include "legality/wording.h"
#include "values/num.h"

namespace kiv::legality {

namespace area_checks {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

constexpr std::string_view kAreaSplit =
    "kiv: `area` split by `{}` draws {} regions on top of one another, and the last one drawn can hide the rest. Add "
    "`style(opacity = 0.5)` to see through them, or use `line` to compare shapes without filling.";
// Filled in this order: channel, column, number of categories, mark, size of the set, plural word,
// the overflow phrase, the verb that agrees with it, singular word, then the column twice more for
// the two suggestions. All slots are positional, so a reworded sentence must keep this order or
// the call must change with it.
constexpr std::string_view kCycleOverflow =
    "kiv: `{}({})` has {} categories and `{}` draws {} {}, so the set starts over: {} {} a {} with an earlier one. Use "
    "`color({})`, whose default palette has twenty, or give each category its own panel with `facet({})`.";
// The rule about the fifth category and every seventh after it (5, 12, 19 and so on) is fixed text
// here, while the categories named in the message come from cross_categories. A change to the
// glyph order has to reach both.
constexpr std::string_view kCrossBorders =
    "kiv: `shape({})` draws {} as a `cross`, and a cross is two strokes with no fill, so `border_color` and "
    "`border_size` outline every other point and not those. The glyphs follow the column's order: the fifth "
    "category, and every seventh after it, is a cross, so a column of four categories or fewer draws none.";

constexpr std::string_view kJitterMark =
    "kiv: `jitter` spreads overlapping points sideways so a strip plot's density shows — but `{}` is not a point "
    "mark. {}.";
constexpr std::string_view kJitterContinuous =
    "kiv: `point * jitter` spreads points sideways within a categorical band, but here both `x` and `y` are "
    "continuous — there is no band to spread within, and nudging a measured value would misplace it. For "
    "overplotting on two continuous axes, `style(opacity = )` reveals density without moving any point off its "
    "value.";
// The 0.4 of a slot per unit is written into the text, while the limit is filled in from
// kWidestJitter. The two belong together: 1.25 * 0.4 = 0.5, the distance from the middle of a slot
// to its edge. An amount of 2 would reach 0.8 of a slot, well into the neighbor.
constexpr std::string_view kJitterWide =
    "kiv: `jitter({})` spreads points past the edge of their own category, so some would land in the neighboring one "
    "and be read as its rows. A point moves up to 0.4 of a slot for each unit of the amount, so `jitter({})` reaches "
    "the slot's edge and is the widest spread that keeps every point in its own category. Use an amount of {} or "
    "less; to show where many points overlap, `style(opacity = )` or a smaller `style(size = )` does it without "
    "moving any point.";
constexpr std::string_view kJitterNothing =
    "kiv: `jitter(0)` moves no point, so this draws the same plot as `{}` without it. Drop `jitter`, or give it a "
    "spread: `jitter` alone spreads by the default, `jitter(0.5)` by half of it. Drawn as asked.";
// The widest amount that keeps every point inside its own slot.
constexpr double kWidestJitter = 1.25;

constexpr std::string_view kDodgeCube =
    "kiv: `point * dodge` in a cube is valid grammar, but this engine does not draw it: the swarm sets points apart "
    "across a category's slot on the page, and in a cube that slot is a strip of floor seen at an angle. Drop `z()` "
    "to draw the swarm flat.";
constexpr std::string_view kDodgePolar =
    "kiv: `point * dodge` in `polar()` is valid grammar, but this engine does not draw it: the swarm sets points "
    "apart by the least distance that clears them across a straight slot, and a `polar()` slot is a wedge that "
    "widens with the radius. Drawn flat, drop `polar()`; inside the wedges, `point * jitter` spreads the points by a "
    "seeded amount instead.";
constexpr std::string_view kDodgeTwoCategories =
    "kiv: `point * dodge` keeps one axis true and sets points apart along the other, and here both `x` and `y` are "
    "categories, so neither holds a measurement to keep. To show a crowded cell, `point * jitter` spreads its points "
    "inside it, and `zone * count` colors it by how many rows it holds.";
constexpr std::string_view kDodgeNoCategory =
    "kiv: `point * dodge` sets points apart inside a category's slot and moves them along the category axis only, but "
    "here neither `x` nor `y` is a category — there is no slot to swarm in, and moving a measured value would "
    "misplace it. For overplotting on two continuous axes, `style(opacity = )` reveals density without moving any "
    "point off its value.";

constexpr std::string_view kBoundsMark =
    "kiv: `bounds` supplies a pre-computed low/high pair, which five marks draw — `ribbon` fills it, `interval` "
    "whiskers it, `line`/`step` trace its two boundaries, `zone` shades the region between them — but `{}` is none of "
    "those. For a single value per group, a summary like `mean` is the transform you want.";
constexpr std::string_view kBoundsZoneNoRecord =
    "kiv: `zone` needs at least one pair of columns to bound it — `bounds(lower, upper)` for the measure axis, "
    "`bounds(start, end)` for the domain axis, or all four for a box. The axis you leave out spans the panel.";
constexpr std::string_view kBoundsTwoNames = "kiv: `bounds` needs two column names — `bounds(lower, upper)`.";
// The slot stands between one pair of backticks, and the caller joins several names with a
// separator that closes and reopens them, so each name ends up quoted by itself.
constexpr std::string_view kBoundsHalfPair =
    "kiv: `zone` was given `{}` but not the other half of any pair. A rectangle needs both ends of a side: "
    "`bounds(lower, upper)`, `bounds(start, end)`, or all four.";
constexpr std::string_view kBoundsNoPair =
    "kiv: `zone` needs at least one complete pair — `bounds(lower, upper)` bounds it on the measure axis, "
    "`bounds(start, end)` on the domain axis, and all four make a box. The axis you leave out spans the panel.";
// The first slot takes the article that suits the mark's name and the second the name itself, so
// the sentence reads correctly for whichever mark is put in.
constexpr std::string_view kBoundsDomain =
    "kiv: `bounds(start, end)` bounds a rectangle along the domain axis, and {} `{}` has no extent there — it spans "
    "the measure axis at each position. Keep `bounds(lower, upper)`, or use `zone` to shade a rectangle.";
constexpr std::string_view kBoundsColumn =
    "kiv: `bounds` reads a pre-computed numeric column, and `{}` is not one in the data. Check the name, or compute "
    "the bound first — kiv draws it, it does not fit the model.";

constexpr std::string_view kZoneNoSides =
    "kiv: `zone` shades a rectangle, but nothing here says where its sides are. Five things can: a categorical "
    "position, whose category owns a slot — `zone + x(method) + y(dataset) + color(score)` fills every cell where two "
    "categories cross; `bounds`, which names the sides from columns you hold — `zone * bounds(lo, hi)` on the measure "
    "axis, `zone * bounds(start = a, end = b)` on the domain axis, all four for a box, and the axis you leave out "
    "spans the panel; `bin`, which cuts them out of two continuous axes and counts the rows in each cell; `density`, "
    "which cuts the same cells and estimates a value at each; and a boundary, many rows around one region, named by "
    "`group` in `map()` or `globe()` — `zone + x(lon) + y(lat) + group(<region>) + map()`. A continuous position on "
    "its own is none of them — a number is a point, and a point has no width.";

// Numbered slots let one argument appear several times: 0 is the mark, 1 the summary, 2 the
// channel that carries the measure. The next two messages keep 0 and 1 but give the later numbers
// other meanings, so their argument lists are not interchangeable.
constexpr std::string_view kCellNoMeasure =
    "kiv: `{0} * {1}` reduces a column within each cell, but nothing says which column — `{0}` measures by `{2}`, and "
    "no `{2}()` is bound. Name it: `{0} * {1} + x(<a>) + y(<b>) + {2}(<column>)`. To count the rows in each cell "
    "instead of reducing a column, `count` needs no such binding: `{0} * count + x(<a>) + y(<b>)`.";
constexpr std::string_view kCellMeasureText =
    "kiv: `{0} * {1}` reduces `{2}({3})` within each cell, and `{3}` is not a numeric column — there is no {1} of a "
    "category. Name the column you want summarized, or count the rows in each cell instead: `{0} * count + x(<a>) + "
    "y(<b>)`.";
// Here 2 is the measured column, 3 the numeric positions already joined into one phrase, 4 the
// verb that agrees with their number, and 5 the measure channel. With both axes numeric, slots 3
// and 4 read like: x(lon) and y(lat) both carry.
constexpr std::string_view kCellNumericPosition =
    "kiv: `{0} * {1}` summarizes `{2}` inside the cell each pair of categories owns, and `{3}` {4} numbers — a number "
    "is a point, so it owns no cell to summarize into. Either put a category on both positions, or cut the numeric "
    "axis into cells first: `{0} * bin * {1} + x(<a>) + y(<b>) + {5}({2})` bins where your data lives and {1}s `{2}` "
    "inside each cell.";

// How many distinct values a channel draws on a mark, and what they are
// called; none when the mark draws no such set.
struct CycleWords {
  // The size of the set before it repeats. A column with exactly this many categories still gives
  // each its own value.
  std::size_t count;
  std::string_view plural;
  std::string_view singular;
};

// Shape has one set of glyphs whatever the mark, so it is settled first. For the other channel the
// mark decides: stroked marks take dashes and filled ones textures, with the stroked test first,
// so a mark that answered to both would be counted by its dashes. The words view string literals,
// so the result can be kept freely.
std::optional<CycleWords> cycle_words(Channel channel, Mark mark) {
  if (channel == Channel::Shape) return CycleWords{.count = kShapeCycle, .plural = "glyphs", .singular = "glyph"};
  if (grammar::is_stroked(mark))
    return CycleWords{.count = grammar::kDashPatterns.size(), .plural = "dashes", .singular = "dash"};
  if (grammar::is_filled(mark))
    return CycleWords{.count = grammar::kFillTextures.size(), .plural = "textures", .singular = "texture"};
  return std::nullopt;
}

// Returns the closing sentence of kJitterMark without its full stop, which the format string adds.
// Marks without a case of their own get the general reason, so a newly added mark still yields a
// complete message.
std::string_view jitter_advice(Mark m) {
  switch (m) {
    case Mark::Line:
    case Mark::Area:
    case Mark::Step:
    case Mark::Ribbon:
      return "A connected path or filled region is one shape, not a cloud of separate points to spread";
    case Mark::Bar:
    case Mark::Interval:
    case Mark::Box:
      return "Those marks have a width; to set their `color` groups apart, `dodge` sets them side by side";
    case Mark::Text:
      return "A label is spread by the width of its own word, so a slot-sized nudge is the wrong measure — `repel` "
             "moves labels by what actually overlaps, their ink";
    default: return "jitter spreads a scatter of individual points, which this mark does not draw";
  }
}

// Finds the column bound to the position, then classifies it in the turn's table, which must not
// be null. Callers ask for Numeric or Text by name rather than treating one as the opposite of the
// other.
NamedKind position_kind(const LayerTurn& turn, Channel position) {
  return named_kind(*turn.table, position_column(turn, position));
}

}  // namespace
}  // namespace area_checks

// Warns when an unstacked area is split into two or more regions that share the same ground. It is
// a warning because the plot can still be drawn and may be what the user wants.
void check_area_split(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace area_checks;
  const ir::Layer& layer = turn.layer;
  // Opacity in the style already lets the regions show through one another, and stacking sets them
  // on top of each other instead of overlapping, so either one settles the matter.
  if (layer.mark != Mark::Area || layer.style.opacity || ir::has_transform(layer, Transform::Stack)) return;
  if (grammar::slot_density(turn.plot, layer, turn.table, &turn.axes) != grammar::SlotDensity::Across) return;
  // The color binding is tried first and group only when there is none. A layer with both is
  // therefore counted, and named in the message, by its color column alone.
  const ir::ChannelDef* split = grammar::binding_of(turn.plot, layer, Channel::Color, &turn.axes);
  if (!split) split = grammar::binding_of(turn.plot, layer, Channel::Group, &turn.axes);
  if (!split) return;
  const std::size_t n = categories(turn.answers, *turn.table, split->field).size();
  // A single category draws one region with nothing behind it to hide, so the warning starts at
  // two.
  if (n >= 2) findings::add_finding(out, fmt::format(kAreaSplit, split->field, n), findings::DiagnosticLevel::Warning);
}

// Warns when a column has more categories than the mark has distinct glyphs, dashes or textures.
// Shape and pattern are judged separately, so one layer can receive two warnings.
void check_shape_cycles(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace area_checks;
  const Mark mark = turn.layer.mark;
  for (Channel channel : {Channel::Shape, Channel::Pattern}) {
    const ir::ChannelDef* def = written_binding(turn, channel);
    if (!def) continue;
    const std::optional<CycleWords> words = cycle_words(channel, mark);
    // No set means this mark draws nothing distinct for the channel, so there is nothing that
    // could run out.
    if (!words) continue;
    const std::size_t n = categories(turn.answers, *turn.table, def->field).size();
    if (n <= words->count) continue;
    // Categories past the end of the set. Subtraction on these unsigned counts cannot wrap,
    // because the line above has let through only n greater than the set. With a set of 10 and 12
    // categories, over is 2 and the message says that 2 categories share a value with an earlier
    // one.
    const std::size_t over = n - words->count;
    // The noun here and the verb chosen below both depend on over being 1, giving either "1
    // category shares" or, say, "3 categories share".
    const std::string overflow = over == 1 ? std::string("1 category") : fmt::format("{} categories", over);
    findings::add_finding(out,
                          fmt::format(kCycleOverflow, grammar::channel_name(channel), def->field, n,
                                      grammar::mark_name(mark), words->count, words->plural, overflow,
                                      over == 1 ? "shares" : "share", words->singular, def->field, def->field),
                          findings::DiagnosticLevel::Warning);
  }
}

// Warns when a point layer asks for borders but some of its categories are drawn as crosses, which
// have no fill to outline.
void check_border_on_crosses(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace area_checks;
  const ir::Layer& layer = turn.layer;
  const ir::StyleSpec& style = layer.style;
  if (layer.mark != Mark::Point || (!style.border_size && !style.border_color)) return;
  // A written size of zero draws no border on any glyph, so there is no uneven outline to warn of,
  // even with a border color set. A color without a size goes on to the check.
  if (style.border_size && *style.border_size == 0.0) return;
  const ir::ChannelDef* shape = written_binding(turn, Channel::Shape);
  if (!shape) return;
  // Which categories become crosses depends on their place in the category list, so the whole list
  // is passed on and the names that come back are quoted in the message.
  const std::vector<std::string> crosses = cross_categories(categories(turn.answers, *turn.table, shape->field));
  if (crosses.empty()) return;
  findings::add_finding(out, fmt::format(kCrossBorders, shape->field, grammar::series(crosses)),
                        findings::DiagnosticLevel::Warning);
}

// Judges jitter in three stages: whether the mark has separate points, whether some axis offers a
// band to spread in, and whether the amount stays inside that band. The first two stages return on
// failure, since an amount means nothing without points and a band.
void check_jitter(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace area_checks;
  const ir::Layer& layer = turn.layer;
  if (!ir::has_transform(layer, Transform::Jitter)) return;
  if (!mark_takes(layer.mark, Transform::Jitter)) {
    findings::add_finding(out, fmt::format(kJitterMark, grammar::mark_name(layer.mark), jitter_advice(layer.mark)),
                          findings::DiagnosticLevel::Error);
    return;
  }
  // Both axes must be numeric to fail. With x(method) as text and y(score) as numbers, the first
  // test is false and the layer passes.
  if (position_kind(turn, Channel::X) == NamedKind::Numeric &&
      position_kind(turn, Channel::Y) == NamedKind::Numeric) {
    findings::add_finding(out, std::string(kJitterContinuous), findings::DiagnosticLevel::Error);
    return;
  }
  // Jitter written without an amount uses the default spread, so there is no number to compare.
  if (!layer.jitter || !layer.jitter->amount) return;
  const double amount = *layer.jitter->amount;
  // The limit itself is allowed: 1.25 passes and 1.3 is an error, because its points could be read
  // as rows of another category.
  if (amount > kWidestJitter) {
    // The limit is printed from the constant, so the number the user is told is the one the
    // comparison used.
    const std::string widest = num::shortest(kWidestJitter);
    findings::add_finding(out, fmt::format(kJitterWide, num::shortest(amount), widest, widest),
                          findings::DiagnosticLevel::Error);
  } else if (amount == 0.0) {
    // Zero misplaces nothing and is drawn as asked, hence a warning where the wide amount is an
    // error.
    findings::add_finding(out, fmt::format(kJitterNothing, grammar::mark_name(layer.mark)),
                          findings::DiagnosticLevel::Warning);
  }
}

// A swarm needs exactly one category axis to move points along and one measured axis to keep true.
// The plot space is looked at first, because some spaces are ruled out whatever the axes hold.
void check_point_dodge(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace area_checks;
  const ir::Layer& layer = turn.layer;
  if (layer.mark != Mark::Point || !ir::has_transform(layer, Transform::Dodge)) return;
  // Cube and polar are reported as Unsupported, not Error, since the request is valid grammar that
  // this engine does not draw. Returning from these cases keeps a second finding about the axes
  // from being added for the same layer.
  switch (turn.axes.space) {
    case grammar::PlotSpace::Space:
      findings::add_finding(out, std::string(kDodgeCube), findings::DiagnosticLevel::Unsupported);
      return;
    case grammar::PlotSpace::Polar:
      findings::add_finding(out, std::string(kDodgePolar), findings::DiagnosticLevel::Unsupported);
      return;
    // Leaves without a finding, so the axis rules below are not applied in this space.
    case grammar::PlotSpace::Nest: return;
    default: break;
  }
  const bool x_text = position_kind(turn, Channel::X) == NamedKind::Text;
  const bool y_text = position_kind(turn, Channel::Y) == NamedKind::Text;
  // Two text axes leave no measurement to hold still; no text axis leaves no slot to move in. One
  // of each, such as a text x and a numeric y, matches neither branch and passes.
  if (x_text && y_text) {
    findings::add_finding(out, std::string(kDodgeTwoCategories), findings::DiagnosticLevel::Error);
  } else if (!x_text && !y_text) {
    findings::add_finding(out, std::string(kDodgeNoCategory), findings::DiagnosticLevel::Error);
  }
}

// Works from the outside in: the mark must take bounds, the names must be present, they must form
// a pair the mark can use, and only then are the columns looked up. Each of the first three stages
// returns on failure, so the user sees the most basic problem alone.
void check_bounds(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace area_checks;
  const ir::Layer& layer = turn.layer;
  if (!ir::has_transform(layer, Transform::Bounds)) return;
  const std::string_view mark = grammar::mark_name(layer.mark);
  if (!mark_takes(layer.mark, Transform::Bounds)) {
    findings::add_finding(out, fmt::format(kBoundsMark, mark), findings::DiagnosticLevel::Error);
    return;
  }
  if (!layer.bounds) {
    // Zone gets its own message because it accepts either pair or both, while the other marks take
    // only lower and upper.
    findings::add_finding(out, std::string(layer.mark == Mark::Zone ? kBoundsZoneNoRecord : kBoundsTwoNames),
                          findings::DiagnosticLevel::Error);
    return;
  }
  const ir::BoundsSpec& b = *layer.bounds;
  if (layer.mark == Mark::Zone) {
    // One complete pair is enough for a zone. Giving lower and end names two columns but completes
    // neither pair, so it fails here and the message lists what was given.
    if (!((b.lower && b.upper) || (b.start && b.end))) {
      const std::vector<std::string_view> given = bounds_given(b);
      if (given.empty()) {
        findings::add_finding(out, std::string(kBoundsNoPair), findings::DiagnosticLevel::Error);
      } else {
        findings::add_finding(out, fmt::format(kBoundsHalfPair, fmt::join(given, "`, `")),
                              findings::DiagnosticLevel::Error);
      }
      return;
    }
  } else if (b.start || b.end) {
    findings::add_finding(out, fmt::format(kBoundsDomain, grammar::article(mark), mark),
                          findings::DiagnosticLevel::Error);
    return;
  } else if (!b.lower || !b.upper) {
    findings::add_finding(out, std::string(kBoundsTwoNames), findings::DiagnosticLevel::Error);
    return;
  }
  // The list holds pointers, so the optional strings are not copied. There is no return inside the
  // loop: every name that is not a numeric column gets its own finding, up to four for a zone.
  for (const std::optional<std::string>* end : {&b.lower, &b.upper, &b.start, &b.end}) {
    // A zone may carry only one pair, so absent ends are normal here and must be skipped before
    // the double dereference below, which reads through the pointer and then the optional.
    if (!*end) continue;
    if (named_kind(*turn.table, **end) != NamedKind::Numeric) {
      findings::add_finding(out, fmt::format(kBoundsColumn, **end), findings::DiagnosticLevel::Error);
    }
  }
}

// Reports a zone for which nothing says where the rectangle's sides lie. Any single source of
// sides ends the check: a group that names a boundary, one of the listed transforms, or a text
// column on x or y.
void check_zone_sides(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace area_checks;
  const ir::Layer& layer = turn.layer;
  if (layer.mark != Mark::Zone || written_binding(turn, Channel::Group)) return;
  // Built at compile time and tested as one mask, so holding any member is enough. Bounds is in
  // the set even when its pairs are incomplete; check_bounds reports that case, and the user does
  // not get a second error for the same zone.
  static constexpr ir::TransformSet kSideGivers{
      grammar::transform_mask({Transform::Count, Transform::Proportion, Transform::Quantile, Transform::Sum, Transform::Mean,
                      Transform::Median, Transform::Max, Transform::Min, Transform::Bounds, Transform::Partition,
                      Transform::Flow, Transform::Bin, Transform::Density})};
  if (grammar::holds_any(grammar::transform_set(layer.transforms), kSideGivers)) return;
  if (position_kind(turn, Channel::X) == NamedKind::Text) return;
  if (position_kind(turn, Channel::Y) == NamedKind::Text) return;
  findings::add_finding(out, std::string(kZoneNoSides), findings::DiagnosticLevel::Error);
}

// Checks a summary such as mean taken inside cells: first that a measure column is bound, then
// that it is numeric, then that the positions form cells. Each failure returns, because the later
// messages quote the column the earlier steps established.
void check_cell_summary(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace area_checks;
  const ir::Layer& layer = turn.layer;
  const ir::TransformSet set = grammar::transform_set(layer.transforms);
  if (!grammar::is_measure_eligible(layer.mark, turn.axes.space)) return;
  const std::optional<Transform> summary = grammar::first_summary(layer.transforms);
  if (!summary || !mark_takes(layer.mark, *summary)) return;
  // Layers that carry bounds or build a field are left out, as the rules below concern only a
  // summary of a column within cells.
  if (grammar::holds(set, Transform::Bounds) || grammar::builds_field(set)) return;

  const std::string_view mark = grammar::mark_name(layer.mark);
  const std::string_view s = grammar::transform_name(*summary);
  // The channel that holds the summarized value depends on the mark: color for path and zone, z
  // for the rest. The messages use the same channel in the example they suggest.
  const Channel m = (layer.mark == Mark::Path || layer.mark == Mark::Zone) ? Channel::Color : Channel::Z;
  const std::string_view m_word = grammar::channel_name(m);
  const ir::ChannelDef* b = grammar::binding_of(turn.plot, layer, m, &turn.axes);
  if (!b) {
    findings::add_finding(out, fmt::format(kCellNoMeasure, mark, s, m_word), findings::DiagnosticLevel::Error);
    return;
  }
  // A table without rows offers no values to judge a column by, so the text error is raised only
  // when there is at least one row.
  if (named_kind(*turn.table, b->field) != NamedKind::Numeric && turn.table->nrows > 0) {
    findings::add_finding(out, fmt::format(kCellMeasureText, mark, s, m_word, b->field),
                          findings::DiagnosticLevel::Error);
    return;
  }
  // Binning cuts numeric axes into cells, so numeric positions are fine from here on. This stands
  // after the measure tests on purpose of order: a binned summary still needs a bound, numeric
  // column.
  if (grammar::holds(set, Transform::Bin)) return;
  std::vector<std::string> numeric;
  for (Channel position : {Channel::X, Channel::Y}) {
    const std::string_view column = position_column(turn, position);
    // Gathers each numeric position in the form x(lon), so one finding can name both axes instead
    // of reporting them separately.
    if (named_kind(*turn.table, column) == NamedKind::Numeric) {
      numeric.push_back(fmt::format("{}({})", grammar::channel_name(position), column));
    }
  }
  if (numeric.empty()) return;
  findings::add_finding(out,
                        fmt::format(kCellNumericPosition, mark, s, b->field, fmt::join(numeric, "` and `"),
                                    numeric.size() == 1 ? "carries" : "both carry", m_word),
                        findings::DiagnosticLevel::Error);
}

// Runs all the checks for one layer. They do not depend on one another's results, so their order
// decides only the order in which findings are added.
void check_marks_on_rows(const LayerTurn& turn, findings::Diagnostics& out) {
  // The one place the table pointer is tested. The checks below dereference it directly, so a
  // caller that invokes one of them by itself must make sure the table is there.
  if (!turn.table) return;
  check_area_split(turn, out);
  check_shape_cycles(turn, out);
  check_border_on_crosses(turn, out);
  check_jitter(turn, out);
  check_point_dodge(turn, out);
  check_bounds(turn, out);
  check_zone_sides(turn, out);
  check_cell_summary(turn, out);
}

}  // namespace kiv::legality
