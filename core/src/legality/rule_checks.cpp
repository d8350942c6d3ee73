/*
 * Checks a layer against its table in three steps: where a rule stands, whether stacked groups
 * disagree in sign, and which rows the stated limits remove. `check_rules_stacks_limits` is the
 * entry that tests for a table; the steps dereference it without a test of their own. The sign
 * step reruns the layer's transforms without the pile and hands the resulting columns to
 * `opposite_sign_pair`, whose two rows supply the numbers in the message. The steps share only the
 * turn, with its work meter, and the list of findings they append to.
 */
#include "legality/rule_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "grammar/axis_limits.h"
#include "grammar/phrasing.h"
#include "grammar/scopes.h"
#include "legality/matrix.h"
#include "legality/turn_readings.h"
#include "legality/wording.h"
#include "transform/apply.h"
#include "transform/params.h"
#include "values/num.h"
#include "values/time.h"

namespace kiv::legality {

namespace rule_checks {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

// ---- rules ----

constexpr std::string_view kRuleManyPositions =
    "kiv: {}, and this layer names {} — {} — so only one of them could be drawn. {}";
// This lead and the next fill the first slot of `kRuleManyPositions`, so they start the sentence
// without a full stop.
constexpr std::string_view kRulePlacedLead = "`rule` is placed by one column";
constexpr std::string_view kRuleLinesLead = "`rule` draws one line per row, placed by one column";
constexpr std::string_view kRuleBothAxes =
    "For lines on both axes, write two layers, one per axis: `rule + x({}) + rule + y({})`.";
constexpr std::string_view kRuleOnePosition = "Write one position on each `rule` layer: {}.";
// The numbered slots let each column name recur: {0} is the x column, {1} the y column.
constexpr std::string_view kRuleBothColumns =
    "kiv: `rule` marks a value on one axis and spans the other, but this table has a column for both — `x({0})` and "
    "`y({1})` — so there is nothing to say which axis is meant. Say it on the layer: `rule + x({0})` places every "
    "line by `{0}`, `rule + y({1})` by `{1}`. Giving the rule its own table holding just the one column works too.";
// The slot directly after "has none" takes either nothing or a clause that brings its own leading
// blank and dash.
constexpr std::string_view kRuleNoPosition =
    "kiv: `rule` needs a position and has none{}. A rule is placed by one column and spans the other axis, so its "
    "table must hold the column the plot is placed by: `x(<column>)` stands it up, `y(<column>)` lays it down.";

// ---- stack signs ----

constexpr std::string_view kStackSigns =
    "kiv: `{} * stack` piles the groups at one position on top of one another, and at {} they disagree in sign — "
    "`{}` is {} and `{}` is {}. A pile has one direction: the band going the other way is drawn *inside* the ones "
    "below it, so the plot would show a block of {} where the number is negative and read its sign backwards. Either "
    "keep the sign and drop the pile — {} — or keep the pile and drop the sign, stacking magnitudes you took the "
    "absolute value of in the host. (A pile whose members agree stays legal both ways: all-negative grows downward "
    "from zero exactly as all-positive grows up.)";
// Domain values closer than this stand at one position.
constexpr double kSameDomain = 1e-9;

// ---- limits ----

constexpr std::string_view kLimitsSomeRows =
    "kiv: `{}({}, limits = …)` excludes {} of {} rows, which fall outside {}. Stating a domain is what removes them — "
    "widen the limits if they should be drawn.";
constexpr std::string_view kLimitsNoRows =
    "kiv: `{}({}, limits = …)` leaves no rows at all — {} does not meet {}, so the panel would be empty with axes "
    "drawn over nothing. Widen the limits, or remove them.";

// A null definition counts as absent, so the result of an axes lookup can be passed in directly.
bool column_present(const data::DataFrame& table, const ir::ChannelDef* def) {
  return def && named_kind(table, def->field) != NamedKind::Missing;
}

// The text is set between two dashes inside `kStackSigns`, so each case starts in lower case and
// ends without a full stop.
std::string_view stack_advice(Mark m) {
  switch (m) {
    case Mark::Area:
      return "drop `stack`: overlaid areas each run from their own baseline, translucent so the ones behind show "
             "through";
    case Mark::Bar:
      return "`bar * dodge` sets the groups side by side instead, and a dodged bar keeps its own baseline, so a "
             "negative one hangs below the axis where a reader can see that it is negative";
    default: return "drop `stack`: without it each group is drawn from its own baseline";
  }
}

// A number of a column, as the messages write it: a moment in its unit, any
// other number in its shortest form.
std::string limit_number(double v, std::optional<time::TimeUnit> unit) {
  // The flag is true only for a column counted in seconds; the other units pass false.
  if (unit) return time::fmt_moment(v, *unit == time::TimeUnit::Second);
  return num::shortest(v);
}

// Empty in three cases: the table has no such column, the column is not numeric, or its numbers
// carry no time unit. `limit_number` then writes plain numbers.
std::optional<time::TimeUnit> date_unit(const data::DataFrame& table, std::string_view name) {
  const data::Column* column = table.column(name);
  if (!column) return std::nullopt;
  const data::Column::Numeric* numbers = column->numeric();
  return numbers ? numbers->time : std::nullopt;
}

}  // namespace
}  // namespace rule_checks

// Decides in stages. Two or more positions on the layer are an Error, exactly one is enough, and
// with none the plot and the table are asked for an axis. At most one finding results.
void check_rule(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace rule_checks;
  const ir::Layer& layer = turn.layer;
  if (layer.mark != Mark::Rule) return;
  // Positions are counted on the written layer when the turn carries one, so the message speaks of
  // what that layer names itself; the axis lookup further down takes the turn's own layer.
  const ir::Layer& written = turn.written ? *turn.written : layer;
  const std::vector<std::string> positions = rule_positions(written);
  if (positions.size() >= 2) {
    const ir::ChannelDef* own_x = grammar::own_binding(written, Channel::X);
    const ir::ChannelDef* own_y = grammar::own_binding(written, Channel::Y);
    // The two-layer advice fits only when x and y are the two positions. Any other pair, or all
    // three, gets the advice to choose one.
    const std::string advice = (own_x && own_y && positions.size() == 2)
                                   ? fmt::format(kRuleBothAxes, own_x->field, own_y->field)
                                   : fmt::format(kRuleOnePosition, grammar::code_list_or(rule_suggestions(positions)));
    findings::add_finding(
        out,
        fmt::format(kRuleManyPositions, grammar::own_binding(written, Channel::Z) ? kRulePlacedLead : kRuleLinesLead,
                    positions.size() == 2 ? "two" : "three", grammar::code_list(positions), advice),
        findings::DiagnosticLevel::Error);
    return;
  }
  if (!positions.empty()) return;
  // Reached only without a position of the rule's own, and from here on the turn must have a
  // table.
  const data::DataFrame& table = *turn.table;
  if (grammar::rule_axis(turn.plot, table, layer)) return;
  if (column_present(table, turn.axes.def(Channel::Z))) return;
  const ir::ChannelDef* dx = turn.axes.def(Channel::X);
  const ir::ChannelDef* dy = turn.axes.def(Channel::Y);
  // Both columns exist and nothing above settled the axis, so either reading would be a guess.
  // Past this point the message is about a missing position.
  if (column_present(table, dx) && column_present(table, dy)) {
    findings::add_finding(out, fmt::format(kRuleBothColumns, dx->field, dy->field), findings::DiagnosticLevel::Error);
    return;
  }
  std::string tail;
  // The clause names the columns the plot asked for. When it binds neither x nor y the clause
  // stays empty and the sentence ends at "has none".
  if (dx && dy) {
    tail = fmt::format(" — this table has neither `{}` nor `{}`", dx->field, dy->field);
  } else if (dx || dy) {
    tail = fmt::format(" — this table has no `{}`", (dx ? dx : dy)->field);
  }
  findings::add_finding(out, fmt::format(kRuleNoPosition, tail), findings::DiagnosticLevel::Error);
}

// The pair is ordered by sign, not by row number: first the positive row, then the negative one.
// `match` decides which of the two pointers is read, and a null one gives no pair.
std::optional<std::pair<std::size_t, std::size_t>> opposite_sign_pair(std::span<const double> values,
                                                                      DomainMatch match,
                                                                      const data::Texts* texts,
                                                                      const std::vector<double>* numbers) {
  const std::size_t n = values.size();
  switch (match) {
    case DomainMatch::Never: return std::nullopt;
    // All rows share one position, so the first row of each sign is enough. Values 0, -2, 3, -1
    // give the pair (2, 1); zero and NaN count as neither sign.
    case DomainMatch::All: {
      std::optional<std::size_t> negative;
      std::optional<std::size_t> positive;
      for (std::size_t r = 0; r < n; ++r) {
        if (!negative && values[r] < 0.0) negative = r;
        if (!positive && values[r] > 0.0) positive = r;
      }
      if (!negative || !positive) return std::nullopt;
      return std::pair{*positive, *negative};
    }
    case DomainMatch::Text: {
      if (!texts) return std::nullopt;
      // Rows beyond the shorter of the two columns are left out, which keeps both indexings in
      // range.
      const std::size_t rows = std::min(n, texts->size());
      std::unordered_map<std::string_view, std::size_t> first_negative;
      for (std::size_t r = 0; r < rows; ++r) {
        // `try_emplace` keeps the row already stored for a text, so a later negative row cannot
        // displace the first one.
        if (values[r] < 0.0) first_negative.try_emplace((*texts)[r], r);
      }
      for (std::size_t r = 0; r < rows; ++r) {
        // Written as a negation so that NaN is skipped along with zero and the negatives.
        if (!(values[r] > 0.0)) continue;
        auto it = first_negative.find((*texts)[r]);
        if (it != first_negative.end()) return std::pair{r, it->second};
      }
      return std::nullopt;
    }
    case DomainMatch::Number: break;
  }
  if (!numbers) return std::nullopt;
  const std::size_t rows = std::min(n, numbers->size());
  // The negative rows by domain value: the rows within reach of a domain value
  // form one run of this order, found by two binary searches.
  std::vector<std::pair<double, std::size_t>> negatives;
  for (std::size_t r = 0; r < rows; ++r) {
    // NaN must stay out, because it would break the ordering that `std::sort` and the binary
    // searches rely on.
    if (values[r] < 0.0 && std::isfinite((*numbers)[r])) negatives.emplace_back((*numbers)[r], r);
  }
  if (negatives.empty()) return std::nullopt;
  std::sort(negatives.begin(), negatives.end());
  for (std::size_t r = 0; r < rows; ++r) {
    const double d = (*numbers)[r];
    if (!(values[r] > 0.0) || !std::isfinite(d)) continue;
    // The distance must be strictly below the tolerance.
    auto near = [d](double other) { return std::fabs(d - other) < rule_checks::kSameDomain; };
    // Skips the values that lie below `d` and out of reach. With d = 2 and sorted values 1, 2,
    // 2.0000000005, 3 the run begins at index 1 and ends before index 3.
    auto begin = std::partition_point(negatives.begin(), negatives.end(),
                                      [&](const auto& e) { return e.first < d && !near(e.first); });
    auto end = std::partition_point(begin, negatives.end(), [&](const auto& e) { return e.first <= d || near(e.first); });
    // Values below d that are not near stay before `begin`; values at or below
    // d are all near once past it, so the run holds exactly the near ones.
    std::optional<std::size_t> partner;
    // The run is ordered by domain value, not by row, so its first entry need not be the earliest
    // row. With (1.9999999995, row 7) and (2, row 3) near d = 2, row 3 is the partner.
    for (auto it = begin; it != end; ++it) {
      if (near(it->first) && (!partner || it->second < *partner)) partner = it->second;
    }
    // Positive rows are tried in row order, so the first that finds a partner is the answer.
    if (partner) return std::pair{r, *partner};
  }
  return std::nullopt;
}

// Works on the numbers each group would bring to the pile, not on the table's raw rows, since the
// transforms before the pile may change or combine them. Leaves without a finding whenever the
// layer isn't stacked, has no groups, or its columns can't be compared.
void check_stack_signs(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace rule_checks;
  const ir::Layer& layer = turn.layer;
  if (!ir::has_transform(layer, Transform::Stack) || mark_takes_transform(layer.mark, Transform::Stack) == TransformState::None) {
    return;
  }
  const data::DataFrame& table = *turn.table;
  std::vector<std::string_view> fields = grammar::split_fields_of(layer);
  keep_label_columns(fields, table);
  // Without a split column there are no groups to set against one another.
  if (fields.empty()) return;

  const std::string_view x = position_column(turn, Channel::X);
  const std::string_view y = position_column(turn, Channel::Y);
  const NamedKind kx = named_kind(table, x);
  const NamedKind ky = named_kind(table, y);
  // The pile runs along x when only y names a column, or when x is numeric and y is text. In every
  // other case, two numeric columns included, the values are taken from y.
  const bool sideways =
      (kx == NamedKind::Missing && ky != NamedKind::Missing) || (kx == NamedKind::Numeric && ky == NamedKind::Text);
  // `d` is the column that gives the position and `v` the one that gives the height. `d` can be
  // empty, which is handled below.
  const std::string d(sideways ? y : x);
  const std::string v(sideways ? x : y);

  transform::Params params = transform::Params::of(layer);
  // The stack settings go together with the stack transform, because piled values would no longer
  // be each group's own number.
  params.stack.reset();
  params.meter = turn.answers.meter;
  const std::vector<std::string> splits(fields.begin(), fields.end());
  const std::vector<Transform> unstacked = unstacked_transforms(layer);
  const data::DataFrame drawn = transform::apply(table, unstacked, d, v, params, std::nullopt, splits);

  const std::vector<double>* values = drawn.float_col(v);
  if (!values) return;
  // Each split column must still be text after the transforms, since the message names both groups
  // by their labels.
  for (const std::string& f : splits) {
    if (!drawn.str_col(f)) return;
  }

  DomainMatch match = DomainMatch::Never;
  // Without a position column all rows lie in one pile. A named column that is neither text nor
  // numeric after the transforms leaves `Never`, and so no finding.
  if (d.empty()) {
    match = DomainMatch::All;
  } else if (drawn.str_col(d)) {
    match = DomainMatch::Text;
  } else if (drawn.float_col(d)) {
    match = DomainMatch::Number;
  }
  const auto pair = opposite_sign_pair(*values, match, drawn.str_col(d), drawn.float_col(d));
  if (!pair) return;
  // `i` is the positive row and `j` the negative one, which is the order in which the message
  // names them.
  const auto [i, j] = *pair;

  // This wording remains when there is no position column to quote a value from.
  std::string place = "this position";
  if (match == DomainMatch::Text) {
    place = fmt::format("{} = {}", d, (*drawn.str_col(d))[i]);
  } else if (match == DomainMatch::Number) {
    place = fmt::format("{} = {}", d, num::shortest((*drawn.float_col(d))[i]));
  }
  const std::vector<std::string_view> label_names(splits.begin(), splits.end());
  const auto columns = label_column_values(label_names, drawn);
  // The range is half open, so `i` to `i + 1` covers one row and `front()` is its label.
  const std::string label_i = pile_labels(columns, i, i + 1).front();
  const std::string label_j = pile_labels(columns, j, j + 1).front();
  // The negative value is written twice, once with its sign and once as a magnitude: for 5 and -2
  // the message speaks of a block of 2.
  findings::add_finding(
      out,
      fmt::format(kStackSigns, grammar::mark_name(layer.mark), place, label_i, num::shortest((*values)[i]), label_j,
                  num::shortest((*values)[j]), num::shortest(std::fabs((*values)[j])), stack_advice(layer.mark)),
      findings::DiagnosticLevel::Error);
}

// Gives one finding for each channel that cut rows. The level is the same for all of them, because
// it depends on whether any row survives the limits together.
void check_limit_cuts(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace rule_checks;
  const data::DataFrame& table = *turn.table;
  // Without stated limits nothing is cut, and no row is read.
  const std::size_t limited = grammar::limited_channel_count(turn.plot, turn.layer, table, &turn.axes);
  // With two limited channels and 100 rows, the charge below is 100 * (1 + 2) = 300 cells.
  if (limited == 0) return;
  // Every row is flagged, then weighed against each limited channel.
  work::charge(turn.answers.meter, work::Kind::CheckCells, static_cast<double>(table.nrows * (1 + limited)));
  const grammar::LimitCut cut = grammar::limit_cut(turn.plot, turn.layer, table, &turn.axes);
  if (cut.cuts.empty()) return;
  // True as soon as one row passes every limit; an empty `keep` gives false.
  const bool kept = std::find(cut.keep.begin(), cut.keep.end(), true) != cut.keep.end();
  for (const grammar::ChannelCut& c : cut.cuts) {
    const ir::ChannelDef* def = grammar::binding_of(turn.plot, turn.layer, c.channel, &turn.axes);
    std::optional<double> low;
    std::optional<double> high;
    if (def && def->limits) {
      const auto& [low_stated, high_stated] = *def->limits;
      // When both ends are stated but the high one is not above the low one, as in 10 to 5 or 4 to
      // 4, neither is shown and the range reads "[…, …]".
      if (!(low_stated && high_stated && !(*high_stated > *low_stated))) {
        // An infinite or NaN bound is shown as open, so limits from 0 to infinity read "[0, …]".
        if (low_stated && std::isfinite(*low_stated)) low = low_stated;
        if (high_stated && std::isfinite(*high_stated)) high = high_stated;
      }
    }
    // The bounds and the column's extent are written in the column's own time unit, so dates
    // appear as moments and not as bare numbers.
    const std::optional<time::TimeUnit> unit = date_unit(table, c.column);
    const std::string range = fmt::format("[{}, {}]", low ? limit_number(*low, unit) : "…",
                                          high ? limit_number(*high, unit) : "…");
    const std::string_view channel = grammar::channel_name(c.channel);
    if (kept) {
      findings::add_finding(out, fmt::format(kLimitsSomeRows, channel, c.column, c.count, cut.rows, range),
                            findings::DiagnosticLevel::Warning);
      continue;
    }
    // For a column without numbers the name alone is the subject: "`c` does not meet" the range.
    std::string subject = fmt::format("`{}`", c.column);
    if (const std::vector<double>* numbers = table.float_col(c.column)) {
      work::charge(turn.answers.meter, work::Kind::CheckCells, static_cast<double>(numbers->size()));
      // Starting from opposite infinities leaves `least` above `greatest` when the column holds no
      // finite number, and the test below then keeps the plain name.
      double least = std::numeric_limits<double>::infinity();
      double greatest = -std::numeric_limits<double>::infinity();
      for (double v : *numbers) {
        if (!std::isfinite(v)) continue;
        least = std::min(least, v);
        greatest = std::max(greatest, v);
      }
      if (least <= greatest) {
        // The trailing "which" joins onto "does not meet" in `kLimitsNoRows`, so the sentence
        // reads "`c` runs 1 to 9, which does not meet" the range.
        subject = fmt::format("`{}` runs {} to {}, which", c.column, limit_number(least, unit),
                              limit_number(greatest, unit));
      }
    }
    findings::add_finding(out, fmt::format(kLimitsNoRows, channel, c.column, subject, range),
                          findings::DiagnosticLevel::Error);
  }
}

void check_rules_stacks_limits(const LayerTurn& turn, findings::Diagnostics& out) {
  // This test guards all three calls, so code that calls one of them directly must make sure of
  // the table first.
  if (!turn.table) return;
  check_rule(turn, out);
  check_stack_signs(turn, out);
  check_limit_cuts(turn, out);
}

}  // namespace kiv::legality
