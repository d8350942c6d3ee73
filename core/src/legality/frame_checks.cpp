/*
 * Judges a plot as a whole, or one layer in its turn, and appends a finished message to the
 * caller's list when the wording asks for something the drawing cannot carry. The plot and its
 * tables are only read; what the checks share is that list and, for joined rows, the stored
 * answers about a table. A layer is measured against the plot's shared axis definition and is at
 * fault only for what it states itself. A missing mark, a layer's own scale and an idle palette
 * are errors, while joined rows and a flat space view are warnings.
 */
#include "legality/frame_checks.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/phrasing.h"
#include "grammar/plot_space.h"
#include "grammar/scopes.h"
#include "legality/wording.h"

namespace kiv::legality {

namespace frame_checks {
namespace {

using ir::Channel;
using ir::Mark;

// ---- a plot with no mark ----

constexpr std::string_view kEmptyPanel = "so the plot would be an empty panel";
constexpr std::string_view kNoMarkNoPosition =
    "kiv: this plot has no mark, so it would be an empty panel. Add a mark and the positions it needs, such as "
    "`point` with an `x` and a `y` column.";
// The slots take the axis, the column, `kEmptyPanel`, the suggested mark, and then `kCountsRows`
// or `kShowsSpread` already filled in with the column.
constexpr std::string_view kNamesOne =
    "kiv: `{}` names `{}`, but no mark draws it, {}. Add a mark to carry it: `{}` {}.";
constexpr std::string_view kNamesBoth =
    "kiv: {}, but no mark draws them, {}. Add a mark to carry them: `point` draws a dot for each row.";
// Serves plots that name `z` without both floor axes: `z` alone reads "draws it" and asks for x
// and y, while `z` with `x` reads "draws them" and asks for y.
constexpr std::string_view kNamesWithoutFloor =
    "kiv: {}, but no mark draws {}, {}. Add a mark such as `point`, and the {} it needs.";
constexpr std::string_view kCountsRows = "counts the rows for each value of `{}`";
constexpr std::string_view kShowsSpread = "shows how the values of `{}` are spread";

// ---- a layer's own scale on a shared axis ----

constexpr std::string_view kOwnScale =
    "kiv: this layer's `{}({}, …)` gives it {}, and the layers of one plot share one {} axis — two scales on it "
    "would be two coordinate spaces in one panel, where every mark reads against an axis the expression never "
    "named. Set the scale once for the plot, before the marks: `{}`. A layer may name its own *column* for the "
    "shared axis — `{}({})` on its own is fine — but not its own scale. If the two series are genuinely in "
    "different units, facet on the measure instead.";
constexpr std::string_view kLimitsAdvice = "{}(<column>, limits = )";
constexpr std::string_view kTickAdvice = "{}(<column>, tick_count = 8)";
constexpr std::string_view kScaleAdvice = "{}(<column>, scale = \"log\")";

// Two optional numbers differ when one is stated alone, or when both are and
// are not equal (NaN never equals).
bool ends_differ(const std::optional<double>& a, const std::optional<double>& b) {
  // An end stated on one side only is a difference: own limits of (0, none) against shared limits
  // of (0, 100) differ at the upper end.
  if (a.has_value() != b.has_value()) return true;
  return a && !(*a == *b);
}

bool limits_differ(const ir::ChannelDef& own, const ir::ChannelDef& shared) {
  // A layer without limits takes the plot's. When the plot states none, an empty `Limits` stands
  // in, so an end the layer states differs from an absent one.
  if (!own.limits) return false;
  ir::Limits theirs = shared.limits.value_or(ir::Limits{});
  return ends_differ(own.limits->first, theirs.first) || ends_differ(own.limits->second, theirs.second);
}

bool scale_differs(const ir::ChannelDef& own, const ir::ChannelDef& shared) {
  // Base is compared apart from scale, because two log scales with bases 2 and 10 have equal names
  // but place marks differently.
  bool scale = own.scale && own.scale != shared.scale;
  bool base = own.base && ends_differ(own.base, shared.base);
  return scale || base;
}

bool ticks_differ(const ir::ChannelDef& own, const ir::ChannelDef& shared) {
  return own.tick_count && own.tick_count != shared.tick_count;
}

// ---- a palette with nothing to colour ----

constexpr std::string_view kPaletteWithoutColor =
    "kiv: `palette()` chooses the colors a `color` mapping hands out, and nothing here maps `color`, so it would "
    "have no effect. Bind a column with `color(<column>)` to use it — or, to paint every mark one color, that is a "
    "setting rather than a palette: `style(color = \"…\")`.";

// ---- rows joined in x order ----

constexpr std::string_view kJoinedRows =
    "kiv: up to {} rows of `{}` share one value of `x({})`, and nothing splits them, so they are joined in x order "
    "and {} zigzags inside that value.{} If you have several series, add {}; for one value per `x`, summarize them "
    "with `{} * mean`.";
constexpr std::string_view kNumberColor =
    " `color({})` holds numbers, so it colors along the stroke rather than splitting it.";

// ---- a 3-D view with nothing in three dimensions ----

constexpr std::string_view kFlatSpaceView =
    "kiv: `space(...)` sets a 3-D viewing angle, but nothing in this plot has a third dimension, so it is drawn "
    "flat. To draw it flat on purpose, drop `space()`. To stand it in the cube, add `z(<column>)` to a mark that "
    "takes one, such as `point` or `bar`, or use a transform that stands a count up on `z`: `bar * bin` over two "
    "numbers, `bar * count` over two categories.";

}  // namespace
}  // namespace frame_checks

void check_has_a_mark(const ir::PlotSpec& plot, const data::Tables& tables, findings::Diagnostics& out) {
  using namespace frame_checks;
  const std::vector<WrittenAxis> axes = plot_axes_written(plot);
  if (axes.empty()) {
    findings::add_finding(out, std::string(kNoMarkNoPosition), findings::DiagnosticLevel::Error);
    return;
  }
  const std::vector<std::string> namings = axis_naming_texts(axes);
  const std::array<std::string_view, 2> floor = {"x", "y"};
  const std::vector<std::string> missing = axes_not_written(floor, axes);
  // A lone `x` or `y` can be completed by a `bar` with a transform, so the message offers a whole
  // expression. A lone `z` still lacks both floor axes and falls through to the last message.
  if (axes.size() == 1 && axes[0].axis != "z") {
    const WrittenAxis& a = axes[0];
    // Stays false when the plot names no table, the table is not found or the column is not text,
    // and the advice is then `bar * bin`.
    bool text = false;
    if (plot.data) {
      auto it = tables.find(*plot.data);
      text = it != tables.end() && it->second.str_col(a.column) != nullptr;
    }
    std::string phrase = text ? fmt::format(kCountsRows, a.column) : fmt::format(kShowsSpread, a.column);
    findings::add_finding(
        out, fmt::format(kNamesOne, a.axis, a.column, kEmptyPanel, text ? "bar * count" : "bar * bin", phrase),
        findings::DiagnosticLevel::Error);
    return;
  }
  // Both floor axes are named here, with or without `z`, so a mark is all that is lacking.
  if (missing.empty()) {
    findings::add_finding(out, fmt::format(kNamesBoth, grammar::and_list(namings), kEmptyPanel),
                          findings::DiagnosticLevel::Error);
    return;
  }
  findings::add_finding(out,
                        fmt::format(kNamesWithoutFloor, grammar::and_list(namings), axes.size() == 1 ? "it" : "them",
                                    kEmptyPanel, grammar::and_list(missing)),
                        findings::DiagnosticLevel::Error);
}

void check_shared_axis(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace frame_checks;
  for (Channel c : ir::kPositionChannels) {
    const ir::ChannelDef* own = grammar::own_binding(turn.layer, c);
    if (!own) continue;
    const ir::ChannelDef* shared = turn.axes.def(c);
    if (!shared) continue;
    std::string_view axis = grammar::channel_name(c);
    std::string advice;
    std::string_view words;
    // The first difference found decides the message, so an axis gets at most one finding. A layer
    // with its own limits and its own log scale is told of the limits alone, and of the scale once
    // the limits agree.
    if (limits_differ(*own, *shared)) {
      words = "its own limits";
      advice = fmt::format(kLimitsAdvice, axis);
    } else if (ticks_differ(*own, *shared)) {
      words = "its own tick count";
      advice = fmt::format(kTickAdvice, axis);
    } else if (scale_differs(*own, *shared)) {
      words = "its own scale";
      advice = fmt::format(kScaleAdvice, axis);
    } else {
      continue;
    }
    findings::add_finding(out, fmt::format(kOwnScale, axis, own->field, words, axis, advice, axis, own->field),
                          findings::DiagnosticLevel::Error);
  }
}

void check_palette_without_color(const ir::PlotSpec& plot, findings::Diagnostics& out) {
  if (plot.palette.kind() == ir::PaletteKind::Auto) return;
  if (plot.channels.contains(ir::Channel::Color)) return;
  for (const ir::Layer& layer : plot.layers) {
    // One layer that colors is enough, because the palette belongs to the whole plot.
    if (layer.encodings.contains(ir::Channel::Color) || grammar::is_field_layer(layer)) return;
  }
  findings::add_finding(out, std::string(frame_checks::kPaletteWithoutColor), findings::DiagnosticLevel::Error);
}

void check_joined_rows(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                       findings::Diagnostics& out) {
  using namespace frame_checks;
  for (const ir::Layer& layer : plot.layers) {
    const data::DataFrame* table = grammar::layer_table(plot, layer, tables);
    if (!table) continue;
    if (layer.mark != Mark::Line && layer.mark != Mark::Area && layer.mark != Mark::Step) continue;
    // A transform computes what is drawn, so repeated x values in the raw table no longer tell
    // what the stroke joins.
    if (!layer.transforms.empty()) continue;
    if (layer.encodings.contains(Channel::Group) || layer.encodings.contains(Channel::Pattern)) continue;
    const ir::ChannelDef* color = grammar::own_binding(layer, Channel::Color);
    // A color column that is not numeric splits the rows into series. A numeric one leaves them in
    // one stroke, so the check goes on.
    if (color && !table->float_col(color->field)) continue;
    const ir::ChannelDef* x = grammar::own_binding(layer, Channel::X);
    if (!x) x = plot.axis_def(Channel::X);
    if (!x) continue;

    // Rows in different panels or play frames are not joined, so those columns belong to the key.
    // With a facet on region and years on x, two 2020 rows from different regions do not clash,
    // but two from one region give a count of 2.
    std::vector<std::string_view> keys;
    if (plot.facet && plot.facet->col) keys.push_back(*plot.facet->col);
    if (plot.facet && plot.facet->row) keys.push_back(*plot.facet->row);
    if (const ir::ChannelDef* play = grammar::own_binding(layer, Channel::Play)) keys.push_back(play->field);
    keys.push_back(x->field);
    std::size_t m = largest_shared_key(answers, *table, keys);
    if (m < 2) continue;

    std::string_view mark = grammar::mark_name(layer.mark);
    std::string number_color = (color && layer.mark == Mark::Line) ? fmt::format(kNumberColor, color->field) : "";
    // Color is offered as a way to split only while it is free; once a numeric column holds it,
    // `group` is the remaining advice.
    std::string_view split = color ? "`group(<field>)`" : "`color(<field>)` or `group(<field>)`";
    findings::add_finding(
        out,
        fmt::format(kJoinedRows, m, mark, x->field, layer.mark == Mark::Line ? "the stroke" : "the outline",
                    number_color, split, mark),
        findings::DiagnosticLevel::Warning);
  }
}

void check_flat_space_view(const ir::PlotSpec& plot, findings::Diagnostics& out) {
  if (plot.coord.kind() != ir::CoordKind::Space || grammar::space_of(plot) == grammar::PlotSpace::Space) return;
  // Edges and layouts belong in `network()`, and outside it `check_layout` reports them, so advice
  // about `z` would mislead here.
  for (const ir::Layer& layer : plot.layers) {
    if (layer.mark == ir::Mark::Edge || ir::has_transform(layer, ir::Transform::Layout)) {
      return;
    }
  }
  findings::add_finding(out, std::string(frame_checks::kFlatSpaceView), findings::DiagnosticLevel::Warning);
}

}  // namespace kiv::legality
