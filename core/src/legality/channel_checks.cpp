/*
 * Judges each channel binding of one layer and adds a finding where the mark cannot take it, the
 * layer never reads it, the table cannot supply it, or the engine does not draw it. check_channels
 * lists the bindings with binding_list, gathers what they share into one LayerReading, and hands
 * each to check_binding. That function runs its numbered steps in order, and a step that settles
 * the binding returns, so later steps rely on earlier ones: the table is known to exist before a
 * column's kind is read. The format strings at the top are filled by position, so a string and its
 * argument list must change together.
 */
#include "legality/channel_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/axis_limits.h"
#include "grammar/groups.h"
#include "grammar/phrasing.h"
#include "grammar/placement.h"
#include "grammar/plot_space.h"
#include "grammar/rules.h"
#include "grammar/scopes.h"
#include "grammar/slots.h"
#include "legality/channel_settings.h"
#include "legality/wording.h"
#include "transform/apply.h"
#include "values/color.h"

namespace kiv::legality {

namespace channel_checks {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

// ---- channels the mark cannot take ----

constexpr std::string_view kTakesOne =
    "kiv: `{}` cannot be bound to `{}` — {} {} takes one {} for the whole layer, not one per row. Drop the `{}` "
    "mapping and set it with `style({} = )`, or use a mark that maps `{}`: {}.";
constexpr std::string_view kNoFeature =
    "kiv: `{}` cannot be bound to `{}` — {} {} has no {} feature. Remove the `{}` mapping from `{}`, or use a mark "
    "that maps it: {}.";

// ---- the computed axis ----

constexpr std::string_view kBoundsOnCategories =
    "kiv: `{} * bounds` draws its band between the two columns `bounds` names, on `{}`, so `{}({})` is never read, "
    "and `{}` holds categories: every group would be drawn as one band. For a band for each value of `{}`, split "
    "them with `group({})` or `color({})`, or give each its own panel with `/ facet({})`. For one ridge per "
    "category, `area * density + x(<measure>) + y({})` estimates each.";
// The next to last slot takes a whole piece of advice, one of the strings that follow, so one
// frame serves the cases never_read tells apart.
constexpr std::string_view kNeverRead =
    "kiv: `{}` {}, and draws that number on `{}`, so `{}({})` names a column it never reads: the axis would be "
    "titled `{}` over numbers that are not `{}`. {} To title the axis, write `{}_label()`.";
// `{0}` is repeated so that a single argument, the column, fills all three places. fmt does not
// allow numbered slots and plain `{}` in the same string.
constexpr std::string_view kSplitCube =
    "To split the rows by `{0}`, `color({0})` colors each group, `/ facet({0})` draws one panel per category, and "
    "`+ space()` stands one bar on each pair of categories in the cube.";
constexpr std::string_view kSplit =
    "To split the rows by `{0}`, `color({0})` colors each group, and `/ facet({0})` draws one panel per category.";
constexpr std::string_view kBinMean =
    "To summarize `{}` inside each bin instead of counting rows, `{} * bin * mean` averages it.";
constexpr std::string_view kContour =
    "For how `{}` and `{}` spread together, the contour draws both: `path * density + x({}) + y({})`.";
// The axis offered is the opposite one: a column on `y` is told to move to `x`, as in `area *
// density + x(<column>)`.
constexpr std::string_view kDensityOther = "To estimate how `{}` is spread, write it on `{}` instead: `{} * density + {}({})`.";
constexpr std::string_view kShareSum =
    "For each slot's share of the total `{}`, `{} * sum * proportion` adds it up first.";
// Serves a count, and also a field builder that has no branch of its own in never_read.
constexpr std::string_view kCountMean =
    "To summarize `{}` in each slot instead of counting rows, name a statistic that reads it, such as `{} * mean`.";

// ---- colour that names the measure ----

constexpr std::string_view kColorIsHeight =
    "kiv: `{}({})` names the {} this {} measures, but `{}` on `{}` needs a categorical (text) column. That "
    "measurement is already the height here, so drop `{}({})` and read it off the {} axis.";

// ---- columns that are not there ----

constexpr std::string_view kPaintSetting =
    "kiv: `{}({})` names a column, and there is no column called `{}`. To paint every {} {}, that is a setting "
    "rather than a mapping: use `style(color = {})`.";
// Shows the name in both forms: with its quotes where the message repeats what was written, and
// without them where it shows what to write instead.
constexpr std::string_view kQuotedName =
    "kiv: `{}({})` is quoted, so it names a column called `{}` — and there is no such column. Column names are "
    "written bare: `{}({})`. If you meant a fixed value rather than a column, that is `style()`.";
constexpr std::string_view kNotInData =
    "kiv: `{}({})` refers to a column that is not in the data. Check the spelling of `{}`.";

// ---- kinds ----

constexpr std::string_view kWrongKind = "kiv: `{}({})` maps a {} column, but `{}` on `{}` needs a {} column.{}";
// The tails open with a space because kWrongKind puts its last slot straight after the full stop.
// An empty tail then leaves no stray blank.
constexpr std::string_view kCarryTail = " Use {} to {}.";
constexpr std::string_view kSurfaceTail =
    " A face spans the gap between two samples, and between two categories there is nothing to span. Over two "
    "categories, stand a column in each cell instead: `bar * count + x(<a>) + y(<b>) + space()` — a column stands "
    "in its own cell and claims nothing in between.";
// Chosen only for a text column on `y`; the same marks get no tail for `x`.
constexpr std::string_view kMeasureTail =
    " On these marks `x` is the domain and `y` the measure, and a category is not a quantity to measure: a mean of "
    "category names is not a number, and a region has no categorical baseline to close on. Put the category on `x` "
    "instead — `line * mean + x(<category>) + y(<number>)` is the profile plot, and `area * mean` fills it. Unlike "
    "`bar`/`box`/`interval`, these marks do not read their orientation off the bindings, because their two axes do "
    "not have the same role.";

// ---- what this engine draws ----

constexpr std::string_view kDrawsOnly =
    "kiv: `{}({})` on `{}` is valid grammar, but this engine does not draw it: `{}` is a {} column, and `{}` on `{}` "
    "draws {} only.";
// For a channel the rule accepts but lists no drawn kind for. `z` does not come here, since
// z_draws_nothing words it mark by mark.
constexpr std::string_view kNoEffect =
    "kiv: `{}` is valid grammar for `{}`, but this engine does not draw it — `{}({})` would have no visual effect. "
    "Remove it, or use a channel that renders.";
constexpr std::string_view kDomainInCube =
    "kiv: `{}` reads a *domain* left to right — it sorts by `x` and draws one value for each — and a cube has no "
    "left to right: `x` is one of three equal positions, and at some viewing angles it runs into the page and "
    "becomes depth. {} `{}` in space would be sorted by an axis the reader cannot see, so this is refused rather "
    "than drawn. {}: `path + x(<a>) + y(<b>) + z({})`.";
// The routes carry no closing punctuation, because kDomainInCube goes on with a colon and the
// `path` formula.
constexpr std::string_view kLineRoute =
    "For a route through three dimensions use `path`, which is `{}` with that sort removed";
constexpr std::string_view kStepRoute =
    "For a route through three dimensions use `path`, which joins the rows in the order they come instead of "
    "sorting them";
constexpr std::string_view kFillRoute =
    "A fill has no plane to stand on in a cube, so draw the {}'s edge with `path`, which joins the rows in the "
    "order they come";
constexpr std::string_view kZOnText =
    "kiv: `z` is valid grammar for `{}`, but this engine does not draw it — `z({})` would have no visual effect. "
    "Remove it, or use a channel that renders.";
constexpr std::string_view kZoneSlab =
    "kiv: `zone` shades the region its `bounds` name and spans the axes they do not — and `bounds` names two pairs, "
    "so in a cube a zone always spans one axis whole and is a **slab**. Like a 3-D `rule`, its footprint runs "
    "across the whole floor. A slab is valid grammar, but this engine does not draw it: placing it among the data "
    "would mean working out, piece by piece, what hides what. Draw it flat, or stand a solid on the floor with "
    "`bar + x(<a>) + y(<b>) + z({})`.";

// A layer holding a transform outside this list gets no never-read finding. `bin * mean` is the
// example: transforms_compute_axis answers true for it because of the bin, yet the mean does read
// the bound column.
constexpr ir::TransformSet kNeverReadTransforms{grammar::transform_mask(
    {Transform::Bin, Transform::Count, Transform::Density, Transform::Proportion, Transform::Dodge, Transform::Stack,
     Transform::Jitter, Transform::Repel, Transform::Partition, Transform::Flow, Transform::Layout,
     Transform::Cluster})};
// On a layer with one of these, a label bound to `name` passes before the table is asked, so the
// table need not have such a column.
constexpr ir::TransformSet kLabelMakers{
    grammar::transform_mask({Transform::Partition, Transform::Flow, Transform::Layout})};

// What one layer's turn reads for every binding.
struct LayerReading {
  // A reference, so the reading must not outlive the turn. check_channels keeps it as a local.
  const LayerTurn& turn;
  Channel computed;
  // Any value but Across turns off step 3 and exempts `x` and `y` from the tests of the column's
  // kind.
  grammar::SlotDensity slots;
  // Answers only whether a transform is present. Where the written order matters, as for the first
  // field builder, layer.transforms is read instead.
  ir::TransformSet set;
};

std::string_view kind_word(grammar::Accepts kind) {
  switch (kind) {
    case grammar::Accepts::Continuous: return "continuous (numeric)";
    case grammar::Accepts::Discrete: return "categorical (text)";
    case grammar::Accepts::Either: break;
  }
  // Either ends up here. With no default in the switch, a compiler can warn when a new enumerator
  // has no case.
  return "continuous or categorical";
}

// Step 1: positions that rule and zone layers take from elsewhere. True when
// the binding is not judged here.
bool placed_elsewhere(const LayerReading& l, Channel c) {
  // A `z` on a rule or zone is not excused, so it goes on to the later steps and can reach
  // z_draws_nothing.
  if (c != Channel::X && c != Channel::Y) return false;
  const ir::Layer& layer = l.turn.layer;
  if (layer.mark == Mark::Zone) {
    // Neither position of such a zone is judged, so kBoundsOnCategories cannot arise for a zone.
    if (grammar::holds(l.set, Transform::Bounds)) return true;
    // A transform or a group of the layer's own brings the zone's positions back under the checks.
    return layer.transforms.empty() && !grammar::own_binding(layer, Channel::Group);
  }
  if (layer.mark == Mark::Rule) {
    // The axis is worked out from the table, so without one neither position is judged.
    if (!l.turn.table) return true;
    // Only the rule's own axis goes on: for a rule on `x`, `x` is judged and `y` stops here. If
    // there is no axis, it equals neither channel and both stop.
    return grammar::rule_axis(l.turn.plot, *l.turn.table, layer) != c;
  }
  return false;
}

// Step 2. True when the binding is done with.
bool cannot_take(const LayerReading& l, Channel c, std::string_view column, findings::Diagnostics& out) {
  const Mark mark = l.turn.layer.mark;
  const grammar::Rule rule = grammar::rule_for(mark, c);
  if (rule.obligation != grammar::Obligation::Cannot) return false;
  // An edge layer's positions come from its network layout.
  if (ir::is_position(c) && mark == Mark::Edge) return true;
  const std::string_view m = grammar::mark_name(mark);
  const std::string_view ch = grammar::channel_name(c);
  const std::string marks = grammar::code_list_or(grammar::marks_that_take(c, true));
  // Separates a property the mark has once for the whole layer, which `style()` can set, from one
  // it does not have at all.
  if (rule.settable) {
    findings::add_finding(out, fmt::format(kTakesOne, ch, m, grammar::article(m), m, ch, column, ch, ch, marks));
  } else {
    findings::add_finding(out, fmt::format(kNoFeature, ch, m, grammar::article(m), m, ch, column, ch, marks));
  }
  return true;
}

// Step 4: a binding on the computed axis that names a column the layer never
// reads.
void never_read(const LayerReading& l, Channel c, std::string_view column, findings::Diagnostics& out) {
  const ir::Layer& layer = l.turn.layer;
  const data::DataFrame& table = *l.turn.table;
  if (!grammar::within(l.set, kNeverReadTransforms)) return;
  // An unset share counts as false, and so does a layer without stack settings.
  const bool stack_shares = layer.stack && layer.stack->share.value_or(false);
  const bool extent = layer.mark == Mark::Path || layer.mark == Mark::Zone;
  // The message describes one number drawn on the axis, so nothing is said when the transforms'
  // jobs conflict.
  if (transform::job_conflict(layer.transforms, extent, stack_shares)) return;
  // The first field builder in written order picks the wording: `bar * bin * proportion` is
  // described as a bin, not as a share.
  auto builder = std::find_if(layer.transforms.begin(), layer.transforms.end(),
                              [](Transform t) { return grammar::holds(grammar::kFieldBuilders, t); });
  // The end iterator must be ruled out before it is dereferenced below. A name the table lacks
  // also ends here, so a misspelled column on the computed axis gets no finding from this step.
  if (builder == layer.transforms.end() || !table.column(column)) return;
  const Transform first = *builder;

  const std::string_view mark = grammar::mark_name(layer.mark);
  const std::string chain = grammar::expression(layer.mark, layer.transforms);
  std::string_view verb;
  // Tested ahead of the builder, because a stacked point layer piles dots whichever builder comes
  // first.
  if (layer.mark == Mark::Point && grammar::holds(l.set, Transform::Stack)) {
    verb = "piles one dot for each row it counts";
  } else if (first == Transform::Bin) {
    verb = "cuts its other axis into bins and counts the rows in each";
  } else if (first == Transform::Density) {
    verb = "estimates how the rows are spread";
  } else if (first == Transform::Proportion) {
    verb = "counts the rows in each slot as a share of all of them";
  } else {
    verb = "counts the rows in each slot";
  }

  // Stays empty when the binding is on `z`. other_def is then null, which rules out both the cube
  // and the contour advice.
  std::optional<Channel> other_axis;
  if (c == Channel::X) other_axis = Channel::Y;
  if (c == Channel::Y) other_axis = Channel::X;
  const ir::ChannelDef* other_def = nullptr;
  if (other_axis) {
    other_def = grammar::own_binding(layer, *other_axis);
    // The layer's own binding wins; the plot's is only the fallback.
    if (!other_def) other_def = l.turn.axes.def(*other_axis);
  }
  const bool text = table.str_col(column) != nullptr;
  std::string advice;
  // Needs text on both axes, as in `bar * count` with a category on `x` and on `y`. It has to
  // precede the plain text branch, which would match as well.
  if (layer.mark == Mark::Bar && (first == Transform::Count || first == Transform::Proportion) && other_def &&
      table.str_col(other_def->field) && text) {
    advice = fmt::format(kSplitCube, column);
  } else if (text) {
    // Text leaves the chain here whatever the builder, because the branches below suggest
    // averaging, adding up or estimating, which need numbers.
    advice = fmt::format(kSplit, column);
  } else if (first == Transform::Bin) {
    advice = fmt::format(kBinMean, column, mark);
  } else if (first == Transform::Density && other_def) {
    advice = fmt::format(kContour, other_def->field, column, other_def->field, column);
  } else if (first == Transform::Density) {
    const std::string_view axis = c == Channel::X ? "y" : "x";
    advice = fmt::format(kDensityOther, column, axis, mark, axis, column);
  } else if (first == Transform::Proportion) {
    advice = fmt::format(kShareSum, column, mark);
  } else {
    advice = fmt::format(kCountMean, column, mark);
  }
  const std::string_view ch = grammar::channel_name(c);
  findings::add_finding(out, fmt::format(kNeverRead, chain, verb, ch, ch, column, column, column, advice, ch));
}

// Step 6: the column a binding names is missing from the table.
void missing_column(const LayerReading& l, Channel c, std::string_view column, findings::Diagnostics& out) {
  const std::string_view ch = grammar::channel_name(c);
  // The size test comes first: front() and back() are undefined on an empty view, and a lone quote
  // mark would pass as both ends. `"red"` has five characters, so substr(1, 3) gives `red`.
  if (column.size() >= 2 && column.front() == '"' && column.back() == '"') {
    const std::string_view quoted = column.substr(1, column.size() - 2);
    // Only a valid colour on the color channel is read as a setting put in the wrong place. Any
    // other quoted text is treated as a column name that should have been bare.
    if (c == Channel::Color && color::is_valid_color(quoted)) {
      findings::add_finding(
          out, fmt::format(kPaintSetting, ch, column, quoted, grammar::mark_name(l.turn.layer.mark), quoted, column));
    } else {
      findings::add_finding(out, fmt::format(kQuotedName, ch, column, quoted, ch, quoted));
    }
    return;
  }
  findings::add_finding(out, fmt::format(kNotInData, ch, column, column));
}

// `kind` is what the bound column holds, not what the channel wants, so the tail can point to a
// place where that column would fit.
std::string kind_tail(Mark mark, Channel c, grammar::Accepts kind) {
  switch (c) {
    case Channel::Color:
    case Channel::Size:
    case Channel::Shape:
    case Channel::Pattern:
    case Channel::Opacity: {
      // Every other channel of the mark, in channel order, that could carry a
      // column of this kind: the message names them all.
      std::vector<std::string_view> carriers = grammar::channels_that_carry(mark, kind, c, ir::kAllChannels);
      // With no channel to suggest, the message ends without a tail.
      if (carriers.empty()) return {};
      return fmt::format(kCarryTail, grammar::code_list_or(carriers),
                         kind == grammar::Accepts::Continuous ? "show a numeric column" : "distinguish categories");
    }
    case Channel::X:
    case Channel::Y:
      if (mark == Mark::Surface && kind == grammar::Accepts::Discrete) return std::string(kSurfaceTail);
      if (c == Channel::Y && kind == grammar::Accepts::Discrete &&
          (mark == Mark::Line || mark == Mark::Area || mark == Mark::Step || mark == Mark::Ribbon)) {
        return std::string(kMeasureTail);
      }
      return {};
    default: return {};
  }
}

// Step 9 for a z the mark draws nothing for.
void z_draws_nothing(const LayerReading& l, std::string_view column, findings::Diagnostics& out) {
  const ir::Layer& layer = l.turn.layer;
  const std::string_view mark = grammar::mark_name(layer.mark);
  // check_binding has already returned if there is no table, which is why the rule case can
  // dereference it without a test. A mark with no case here adds no finding.
  switch (layer.mark) {
    case Mark::Line:
    case Mark::Step:
    case Mark::Area:
    case Mark::Ribbon: {
      std::string route;
      if (layer.mark == Mark::Line) {
        route = fmt::format(kLineRoute, mark);
      } else if (layer.mark == Mark::Step) {
        route = std::string(kStepRoute);
      } else {
        route = fmt::format(kFillRoute, mark);
      }
      // No level is passed, unlike in the other cases, so add_finding's default applies instead of
      // Unsupported. `area` is the one of these four marks that takes "An".
      findings::add_finding(
          out, fmt::format(kDomainInCube, mark, layer.mark == Mark::Area ? "An" : "A", mark, route, column));
      return;
    }
    case Mark::Text:
      findings::add_finding(out, fmt::format(kZOnText, mark, column), findings::DiagnosticLevel::Unsupported);
      return;
    case Mark::Zone:
      findings::add_finding(out, fmt::format(kZoneSlab, column), findings::DiagnosticLevel::Unsupported);
      return;
    case Mark::Rule: {
      // One position of the layer's own names the plane. With none, the rule's axis and the plot's
      // definition for it are used, and failing those the `z` binding itself. With two or more,
      // nothing is added.
      const auto own = layer_positions(layer);
      if (own.size() == 1) {
        findings::add_finding(out, grammar::rule_plane(own.front().first, own.front().second),
                              findings::DiagnosticLevel::Unsupported);
      } else if (own.empty()) {
        std::optional<Channel> axis = grammar::rule_axis(l.turn.plot, *l.turn.table, layer);
        const ir::ChannelDef* def = axis ? l.turn.axes.def(*axis) : nullptr;
        if (def) {
          findings::add_finding(out, grammar::rule_plane(grammar::channel_name(*axis), def->field),
                                findings::DiagnosticLevel::Unsupported);
        } else {
          findings::add_finding(out, grammar::rule_plane("z", column), findings::DiagnosticLevel::Unsupported);
        }
      }
      return;
    }
    default: return;
  }
}

// The order of the steps decides which message is given: a channel the mark cannot take is
// reported as that, not as a missing column or a wrong kind. Findings from the settings in step 8
// do not end the walk, so step 9 can add another.
void check_binding(const LayerReading& l, const ChannelBinding& b, findings::Diagnostics& out) {
  const LayerTurn& turn = l.turn;
  const ir::Layer& layer = turn.layer;
  const Channel c = b.channel;
  const std::string_view column = b.column;
  const std::string_view ch = grammar::channel_name(c);
  const std::string_view mark = grammar::mark_name(layer.mark);

  if (placed_elsewhere(l, c)) return;
  if (cannot_take(l, c, column, out)) return;

  // Step 3: the axis the layer's transforms compute.
  if (c == l.computed && !grammar::is_field_layer(layer) && !layer.transforms.empty() && transforms_compute_axis(layer) &&
      l.slots == grammar::SlotDensity::Across) {
    // From here the binding is finished whatever is found: the steps on existence, kind and
    // settings are not run for a computed axis.
    if (!turn.table) return;
    if (grammar::holds(l.set, Transform::Bounds) && turn.table->str_col(column)) {
      findings::add_finding(
          out, fmt::format(kBoundsOnCategories, mark, ch, ch, column, column, column, column, column, column, column));
      return;
    }
    never_read(l, c, column, out);
    return;
  }

  // Step 5: colour and label bindings.
  if (c == Channel::Color) {
    // Ends the walk for the colour of a field layer, so not even the column's existence is
    // checked.
    if (grammar::is_field_layer(layer)) return;
    const std::optional<std::string_view> measure = grammar::measurement_column(turn.plot, layer);
    // Comes before the kind test, which could also reject the column but would not say that the
    // height already shows it.
    if (measure && *measure == column && grammar::rule_for(layer.mark, c).renders == grammar::Accepts::Discrete) {
      findings::add_finding(out, fmt::format(kColorIsHeight, ch, column, column, mark, ch, mark, ch, column, column));
      return;
    }
  }
  if (c == Channel::Label && grammar::holds_any(l.set, kLabelMakers) && column == "name") return;

  // Step 6: the column must exist.
  if (grammar::holds(l.set, Transform::Layout) && (layer.mark == Mark::Point || layer.mark == Mark::Text) &&
      (column == "name" || column == "degree")) {
    // These two names pass without a look in the table on a laid-out point or text layer. Other
    // names go on to the lookup.
    return;
  }
  // Existence, kind, settings and drawing all depend on the column, so without a table none of
  // them is judged.
  if (!turn.table) return;
  const std::optional<grammar::Accepts> found = grammar::actual_type(*turn.table, column);
  if (!found) {
    missing_column(l, c, column, out);
    return;
  }
  const grammar::Accepts kind = *found;

  // Step 7: the kind of the column. The category axis of a violin takes text
  // whatever the rule says.
  const grammar::Rule rule = grammar::rule_for(layer.mark, c);
  // Frees `x` and `y` from the kind test and from step 9, but their settings are still checked.
  const bool exempt = (c == Channel::X || c == Channel::Y) && l.slots != grammar::SlotDensity::Across;
  if (rule.accepts != grammar::Accepts::Either && rule.accepts != kind && !exempt) {
    findings::add_finding(out, fmt::format(kWrongKind, ch, column, kind_word(kind), ch, mark, kind_word(rule.accepts),
                                           kind_tail(layer.mark, c, kind)));
    return;
  }

  // Step 8: the settings of the binding.
  check_channel_settings(turn, c, column, l.computed, out);

  // Step 9: what this engine draws.
  if (exempt || rule.renders == grammar::Accepts::Either || rule.renders == kind) return;
  // An empty renders equals neither Either nor the column's kind, so it gets past the return above
  // and is told apart here. A value means the engine draws only the other kind; no value means it
  // draws nothing for this channel.
  if (rule.renders) {
    findings::add_finding(
        out, fmt::format(kDrawsOnly, ch, column, mark, column, kind_word(kind), ch, mark, kind_word(*rule.renders)),
        findings::DiagnosticLevel::Unsupported);
  } else if (c != Channel::Z) {
    findings::add_finding(out, fmt::format(kNoEffect, ch, mark, ch, column), findings::DiagnosticLevel::Unsupported);
  } else {
    z_draws_nothing(l, column, out);
  }
}

}  // namespace
}  // namespace channel_checks

// Each column in the result is a string_view that owns no text, so the definitions it was taken
// from must outlive the list.
std::vector<ChannelBinding> binding_list(const ir::PlotSpec& plot, const ir::Layer& layer,
                                         const grammar::PlotAxes* axes) {
  using namespace channel_checks;
  std::vector<ChannelBinding> out;
  for (Channel c : ir::kPositionChannels) {
    if (const ir::ChannelDef* def = grammar::binding_of(plot, layer, c, axes)) out.push_back(ChannelBinding{c, def->field});
  }
  // The encodings map has no order of its own; channel order keeps the
  // findings the same from run to run.
  for (Channel c : ir::kAllChannels) {
    // Positions were added by the loop above; without this skip, a layer's own `x` would be listed
    // and judged twice.
    if (ir::is_position(c)) continue;
    if (const ir::ChannelDef* def = grammar::own_binding(layer, c)) out.push_back(ChannelBinding{c, def->field});
  }
  return out;
}

bool transforms_compute_axis(const ir::Layer& layer) {
  using namespace channel_checks;
  constexpr ir::TransformSet makers{grammar::transform_mask(
      {Transform::Bin, Transform::Count, Transform::Density, Transform::Bounds, Transform::Partition,
       Transform::Flow})};
  const ir::TransformSet set = grammar::transform_set(layer.transforms);
  if (grammar::holds_any(set, makers)) return true;
  // Clustering computes the axis only for a path; on another mark it does not count as a maker.
  if (layer.mark == Mark::Path && grammar::holds(set, Transform::Cluster)) return true;
  // `proportion` alone turns counted rows into shares, so the column is not read. After a summary
  // such as a sum it shares out a total taken from the column, so the answer is false and the
  // binding is judged like any other.
  return grammar::holds(set, Transform::Proportion) && !grammar::holds_any(set, grammar::kSummaries);
}

void check_channels(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace channel_checks;
  const std::vector<ChannelBinding> bindings = binding_list(turn.plot, turn.layer, &turn.axes);
  if (bindings.empty()) return;
  // None of these values depends on the single binding, so they are worked out once for the layer.
  // The initializers must stay in the order of the struct's members.
  const LayerReading l{.turn = turn, .computed = grammar::synth_axis(turn.plot, turn.layer, turn.table, &turn.axes),
                    .slots = grammar::slot_density(turn.plot, turn.layer, turn.table, &turn.axes),
                    .set = grammar::transform_set(turn.layer.transforms)};
  for (const ChannelBinding& b : bindings) check_binding(l, b, out);
}

}  // namespace kiv::legality
