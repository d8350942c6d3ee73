/*
 * Reports to the user what a plot's coordinate space or theme cannot honour. Messages are fmt
 * templates kept as constants at the top; the `check_` functions below fill them in and append the
 * result to the caller's diagnostics list. They return nothing and do not stop at a first problem
 * unless a later test would make no sense without it, so one plot can collect several messages.
 * The checks do not call one another and share only that list, and those tied to one space return
 * early when the plot uses another. Checks that need column values stay silent when no table is
 * available, so a plot can be checked before its data arrives.
 */
#include "legality/space_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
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
#include "grammar/tables.h"
#include "legality/figure_checks.h"
#include "legality/wording.h"
#include "transform/cells.h"
#include "values/color.h"
#include "values/num.h"

namespace kiv::legality {

namespace space_checks {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

// ---- the cube ----

constexpr std::string_view kCubeTilt =
    "kiv: `space(tilt = {0})` is outside -90 to 90, which is where an elevation lives. At 90 the camera looks "
    "straight down at the floor and at -90 straight up from underneath; past either the scene turns over. Use "
    "`space(tilt = {1})` for the nearest view, or `space(turn = )` to swing around the plot instead — a bearing "
    "wraps and an elevation does not.";
constexpr std::string_view kZLabelWithoutZ =
    "kiv: `z_label()` names the third axis, but nothing is bound to `z`, so there is no third axis to label — the "
    "label is ignored. Add `z(<column>)`, or use `x_label()`/`y_label()` for the axes this plot has.";
// `{0}` is the layer's mark, `{1}` the smoothing transform, and `{2}` the mark suggested with
// `mean`. The last is separate from the first because a `point` layer is pointed to `bar` instead
// of to itself.
constexpr std::string_view kSmoothOnFloor =
    "kiv: `{0} * {1}` fits a curve of one column against another, and a curve needs a domain to run along — the "
    "cube's floor is a *pair* of positions with no left to right, which is why `line` and `area` cannot stand here "
    "either. Smooth on the plane, where there is a domain: `line * smooth + x(<a>) + y(<b>)`. To summarize a column "
    "within each pair of categories instead, the six reductions (`sum`, `mean`, `median`, `max`, `min`, `quantile`) "
    "do read a floor: `{2} * mean + x(<a>) + y(<b>) + z(<column>) + space()`.";
constexpr std::string_view kCubeLogZ =
    "kiv: a log `z`-axis is valid grammar, but this engine does not draw it: `z` is linear in 3-D. Drop "
    "`scale = \"log\"` on `z`, or put the log channel on `x`/`y`.";
// The elevation the cube is seen from unless a view says otherwise.
constexpr double kCubeTiltDefault = 25.0;
// The limit is inclusive on both sides, so 90 and -90 pass. The message above spells out "-90 to
// 90" as plain text, so changing this number means editing that text too.
constexpr double kCubeSteepest = 90.0;

// ---- polar space ----

constexpr std::string_view kPolarZ =
    "kiv: a plot is drawn in one coordinate space, and `polar()` with `z(...)` asks for two — a circle and a cube. "
    "Drop `z(...)` to keep the polar plot, or drop `polar()` to keep the 3-D one.";
constexpr std::string_view kPolarHex =
    "kiv: `bin(tiling = \"{0}\")` partitions a *plane*, and `polar()` bends the plane into a circle — where a cell is "
    "a sector, and a hexagon's six equal sides are equal against a distance the space no longer has (a step of "
    "angle is longer at the rim than at the center). Drop the tiling for `rect`, whose cells are the sectors a bent "
    "rectangle already is, or drop `polar()` to cut a flat plane.";

// ---- order ----

constexpr std::string_view kOrderNoCategories =
    "kiv: `order({0})` sorts a **categorical position axis**, and this plot has none — so there is nothing for it "
    "to put in order. Bind a category to `x` or `y`, or, if what you meant was the order of a color split, declare "
    "the column's levels in the table: {1}.";
// In the three `order` messages `{0}` is the field given to `order(...)`. In this one and the next
// `{1}` is the first categorical position's column, which exists because the plot without one is
// handled earlier.
constexpr std::string_view kOrderByText =
    "kiv: `order({0})` sorts the categories of `{1}` by the values in `{0}`, and `{0}` holds text, which has no "
    "values to sort by. Order by a column of numbers, such as a rank or a total, or declare the order of `{1}`'s "
    "own categories and write `order({1})`.";
constexpr std::string_view kOrderNoColumn =
    "kiv: `order({0})` sorts the categories of `{1}` by the values in `{0}`, and this table has no `{0}` column. "
    "Name a column of numbers from the table, or write `order({1})` to sort the axis by its own categories.";

// ---- nest ----

constexpr std::string_view kNestZ =
    "kiv: a plot is drawn in one coordinate space, and `nest()` with `z(...)` asks for two — a packing and a cube. "
    "Drop `z(...)` to keep the packed plot, or drop `nest()` to keep the 3-D one.";
constexpr std::string_view kNestAxisLabel =
    "kiv: `{0}()` names an axis, and a `nest()` plot has none — its two directions carry no variable and can be "
    "reordered without changing what the plot says. Use `title()` for the plot's own name, and the color legend to "
    "say what the regions are.";
constexpr std::string_view kNestCollision =
    "kiv: `{0}` decides what happens when two marks land in the same place, and in a `nest()` plot none can — the "
    "packing gives every piece its own region, which is what makes the areas add up to the panel. Drop `{0}`; the "
    "shares are the same without it. For pieces laid end to end instead, `{0}` is at home flat and in `polar()`.";
constexpr std::string_view kNestRepel =
    "kiv: `repel` moves labels that overlap one another, and in a `nest()` plot none can — a name is drawn only "
    "where it fits inside its own region, and the regions do not overlap. The names that are missing are the ones "
    "too wide for the region they name, which repel cannot fix by moving them: a name outside its own rectangle no "
    "longer says which region it belongs to. The plot already reports how many were left out. A larger plot "
    "(`theme(width =, height =)`), a smaller `style(size = )` or fewer categories fits more of them in.";
constexpr std::string_view kNestNudge =
    "kiv: `style(nudge = )` moves a label off the point it would cover, and a `nest()` label covers no point — it "
    "sits at the center of its own region, which is the only place that says which region it names. Drop it. To "
    "fit more names in, make the plot larger (`theme(width =, height =)`) or the text smaller (`style(size = )`).";
constexpr std::string_view kNestPlaced =
    "kiv: `{0}` is placed by a position, and a packing has none to give it — its two directions are not axes, and "
    "two neighboring regions are not near each other in the data (Quellmor §13.3.4.1). Drop `nest()` to draw `{0}` "
    "flat, or use {1}.";
constexpr std::string_view kNestNoMeasure =
    "kiv: a `nest()` plot packs each row's measure into an area, and this one has no measure — nothing says how big "
    "a region should be. Give it a value to size the regions by (`y(revenue)`), or count the rows "
    "(`bar * count + color(region)`).";
constexpr std::string_view kNestLog =
    "kiv: `{0}(scale = \"log\")` with `nest()` — a packed region's size is its **share of the total**, which is "
    "arithmetic on the values themselves, so a log scale would change nothing about the picture. Drop the scale, or "
    "drop `nest()` to read the values against a log axis.";
// `{0}` and `{1}` are the mark and summary of the first summarising layer, and `{2}` is the mark
// of the first layer that packs plain rows. One such pair is enough to show the conflict, however
// many layers take part.
constexpr std::string_view kNestTwoPackings =
    "kiv: in a `nest()` plot every layer packs its own rows, and here `{0} * {1}` packs one region per group while "
    "`{2}` packs every row of its table, so the two lay out different regions over the same rectangle and the `{2}` "
    "pieces land in regions of the other packing. Summarize the table in the host language first and draw both "
    "layers from it without `{1}`, so both pack one row per region.";
// `{1}` is a verb phrase that completes the sentence, such as "turns an axis's tick labels", so a
// new caller must pass text that reads on after the setting's name.
constexpr std::string_view kNestThemeKey =
    "kiv: `theme({0} = )` {1}, and a `nest()` plot has no axes — its two directions carry no variable and can be "
    "reordered without changing what the plot says. Drop it; the packing is drawn the same without it.";
constexpr std::string_view kNestTicks =
    "kiv: `{0}({1}, tick_count = {2})` asks for ticks along an axis, and a `nest()` plot has no axes — its regions "
    "are read by their areas, not against a scale. Drop `tick_count`.";
// `{0}` is the channel, `{1}` its column, `{2}` the layer's mark and `{3}` the summary it carries.
// `{3}` appears twice because the summary also names what sizes each region.
constexpr std::string_view kNestLimits =
    "kiv: `{0}({1}, limits = …)` states the domain of an axis, and under `{2} * {3}` in a `nest()` there is none to "
    "bound — each region's size is its group's {3} as a share of the whole. Drop `limits`, or leave rows out of the "
    "table before `data()`.";
constexpr std::string_view kNestNegative =
    "kiv: `{0}` has negative values, and a `nest()` plot turns a measure into an **area**, which cannot be "
    "negative. Flat, a bar below the baseline reads as a loss; a region has no direction to run in. Filter or offset "
    "the column, or draw it flat where the sign is readable.";
// The transforms that lay a measure along an axis of their own.
constexpr ir::TransformSet kNestAxisMakers{grammar::transform_mask(
    {Transform::Bin, Transform::Count, Transform::Density, Transform::Bounds, Transform::Partition, Transform::Flow})};

// ---- network ----

constexpr std::string_view kNetworkNoLayout =
    "kiv: `network()` draws what a `layout` places, and nothing here carries one. Compose the syllable: "
    "`edge * layout(from, to) + network()`, with `point * layout(...)` for the nodes and `text * layout(...) + "
    "label(name)` for their names.";
constexpr std::string_view kNetworkAxisMark =
    "kiv: `{0}` does not stand in `network()` — it reads an axis, and this space has none. The layout's readers are "
    "`edge`, `point` and `text`.";
constexpr std::string_view kNetworkCubeNames =
    "kiv: names in the network's cube are valid grammar, but this engine does not draw them. Drop the `text` layer, "
    "or drop the viewing angle and label the flat form.";
constexpr std::string_view kNetworkAxisLabel =
    "kiv: `{0}()` names an axis, and a network has none — its positions are the layout's, and a name under them "
    "would be read as a promise that the direction measures something. Remove it; `title()` still names the plot.";
constexpr std::string_view kNetworkBrush =
    "kiv: `brush()` selects by a range of the data's own axes, and a network's positions are the layout's — a "
    "rectangle over them names nothing a reader can mean. Select by a column instead, upstream, and color what you "
    "selected.";

// ---- theme ----

constexpr std::string_view kThemePreset =
    "kiv: `theme(\"{0}\")` is not a theme. kiv has {1}. A theme is a named preset you can then adjust — "
    "`theme(\"minimal\", ratio = 1)`.";
constexpr std::string_view kThemeGrid =
    "kiv: `theme(grid = \"{0}\")` is not a gridline setting. kiv has {1} — named by the *axis* whose ticks they "
    "mark, so `\"x\"` keeps the lines that run up from the x axis and drops the rest.";
constexpr std::string_view kThemeAxisLabel =
    "kiv: `theme(axis_label = \"{0}\")` is not a place for an axis's name. kiv has {1} — `\"end\"` puts each name at "
    "its axis's far end, horizontal, and `\"beside\"` centers it along the axis, turning the y name through 90 "
    "degrees.";
constexpr std::string_view kThemeFrame =
    "kiv: `theme(frame = \"{0}\")` is not a way to bound a panel. kiv has {1} — `\"full\"` closes the axis lines "
    "into a rectangle, which is the look a journal usually asks for and what `theme(\"bw\")` sets.";
constexpr std::string_view kThemeStrip =
    "kiv: `theme(strip = \"{0}\")` is not a color. kiv takes CSS color names, hex, and the functional forms. The "
    "strip is the band above a panel naming the level it holds — `theme(\"bw\")` sets it white, which is what a "
    "printed figure usually wants.";
constexpr std::string_view kThemeStripText =
    "kiv: `theme(strip_text = \"{0}\")` is not a color. kiv takes CSS color names, hex, and the functional forms. It "
    "is the ink of the strip's label; leave it out and kiv picks the one that reads on the band, so "
    "`theme(strip = \"black\")` already gives white type.";
constexpr std::string_view kThemeBackground =
    "kiv: `theme(background = \"{0}\")` is not a color. kiv takes CSS color names, hex, and the functional forms — "
    "and `\"transparent\"`, which is what a figure destined for a journal's own page usually wants.";
constexpr std::string_view kThemeRatio =
    "kiv: `theme(ratio = {0})` is not a shape a panel can have — it is the panel's width divided by its height, so "
    "it must be a positive number. `ratio = 1` is a square.";
constexpr std::string_view kThemeTickAngle =
    "kiv: `theme(tick_angle = {0})` is not an angle a tick label can be read at — it turns the x labels between -90 "
    "and 90 degrees. Names that do not fit side by side are turned without it, so state an angle only to choose "
    "one, such as `tick_angle = 45`.";
constexpr std::string_view kThemeFontSize =
    "kiv: `theme(font_size = {0})` is not a type size — it is how many pixels a tick label is, not a multiplier, so "
    "it must be at least {1}. The default is {2}, and the axis names and the title are derived from it, so one "
    "number sets the whole plot's text.";
constexpr std::string_view kThemeSizeAdvice =
    "On its own it sizes the image; composed onto a page it sizes the cell, which is how a marginal plot says it is "
    "thin.";
// These word lists serve both the test and the message: `theme_word` searches them and prints them
// back as the choices. A word added here is therefore accepted and advertised at once, while the
// explanation in the message text has to be updated by hand.
constexpr std::array<std::string_view, 3> kThemePresets = {"kiv", "minimal", "bw"};
constexpr std::array<std::string_view, 4> kThemeGrids = {"both", "x", "y", "none"};
constexpr std::array<std::string_view, 2> kThemeLabelPlaces = {"end", "beside"};
constexpr std::array<std::string_view, 3> kThemeFrames = {"full", "axes", "none"};
// Inclusive: 4 passes and 3.5 does not. The number is formatted into the message as `{1}`, so the
// limit and its wording stay in step.
constexpr double kThemeSmallestFont = 4.0;
// Applied to the absolute value, so -90 and 90 both pass. Unlike the font limit, this one is
// written into the message as fixed text.
constexpr double kThemeSteepestLabel = 90.0;

// A layer whose transform list sizes the regions of a packing.
bool nest_has_measure(const ir::Layer& layer) {
  // Without transforms there is no computed size, and a field layer is ruled out before its
  // transforms are looked at. Both cases then depend on an x or y binding elsewhere for their
  // measure.
  if (grammar::is_field_layer(layer) || layer.transforms.empty()) return false;
  const ir::TransformSet set = grammar::transform_set(layer.transforms);
  if (grammar::holds_any(set, kNestAxisMakers)) return true;
  // `Cluster` is not among the axis makers above, so it counts as a measure for `path` alone; on
  // another mark it falls through to the last test.
  if (layer.mark == Mark::Path && grammar::holds(set, Transform::Cluster)) return true;
  // A proportion sizes regions by itself only when no summary stands beside it. `proportion` alone
  // gives true, and `proportion` together with `mean` gives false, because the summary needs a
  // column to read.
  return grammar::holds(set, Transform::Proportion) && !grammar::holds_any(set, grammar::kSummaries);
}

// A word setting against the words kiv has.
template <std::size_t N>
void theme_word(findings::Diagnostics& out, const std::optional<std::string>& value,
                const std::array<std::string_view, N>& words, std::string_view message) {
  // An unset value is valid and says nothing. The comparison is exact, so `"BW"` is not accepted
  // for `"bw"`.
  if (!value || std::find(words.begin(), words.end(), *value) != words.end()) return;
  std::vector<std::string> ticked;
  // Each word is put in backticks before joining, so the list reads as code inside the message.
  for (std::string_view w : words) ticked.push_back(fmt::format("`{}`", w));
  // The template arrives as a parameter, so `fmt::runtime` is needed and its placeholders are not
  // checked at compile time. `{0}` receives the rejected word and `{1}` the list of choices; a
  // template that asks for a third argument would throw when the message is built.
  findings::add_finding(out, fmt::format(fmt::runtime(message), *value, grammar::or_list(ticked)));
}

// Colour settings have no fixed word list, so validity is left to the colour parser and the
// template receives one argument, `{0}`. An unset colour passes. Because the template is a runtime
// one, a message that used `{1}` here would throw.
void theme_color(findings::Diagnostics& out, const std::optional<std::string>& value, std::string_view message) {
  if (value && !color::is_valid_color(*value)) findings::add_finding(out, fmt::format(fmt::runtime(message), *value));
}

}  // namespace
}  // namespace space_checks

// The elevation is tested first, from the coordinate setting alone, and the layer rules
// afterwards, once the plot is known to be drawn in three dimensions.
void check_cube(const ir::PlotSpec& plot, findings::Diagnostics& out) {
  using namespace space_checks;
  if (const auto* view = std::get_if<ir::SpaceView>(&plot.coord.value)) {
    // The finite test is needed besides the range test because every comparison with NaN is false,
    // so NaN would otherwise pass as an angle within range.
    if (!std::isfinite(view->tilt) || std::abs(view->tilt) > kCubeSteepest) {
      // The suggested angle must itself be valid. A tilt of 120 suggests 90 and -100 suggests -90,
      // while NaN or an infinity has no meaningful nearest value and suggests the default of 25.
      const double nearest = std::isfinite(view->tilt) ? std::clamp(view->tilt, -kCubeSteepest, kCubeSteepest) : kCubeTiltDefault;
      findings::add_finding(out, fmt::format(kCubeTilt, num::shortest(view->tilt), num::shortest(nearest)));
    }
  }
  // The space comes from `space_of` and not from the coordinate variant tested above, so the
  // flat-plot branch below rests on how the whole plot resolves.
  const bool cube = grammar::space_of(plot) == grammar::PlotSpace::Space;
  if (!cube) {
    // A warning, because the label is simply dropped and the rest of the plot is unaffected. The
    // return that follows keeps the floor and log rules away from flat plots.
    if (plot.z_axis.label) out.push_back({std::string(kZLabelWithoutZ), findings::DiagnosticLevel::Warning});
    return;
  }
  for (const ir::Layer& layer : plot.layers) {
    const std::string_view mark = grammar::mark_name(layer.mark);
    switch (layer.mark) {
      case Mark::Bar:
      case Mark::Interval:
      case Mark::Box:
      case Mark::Surface:
        // These marks count as standing on the floor only when the rule table says they render a
        // `z` channel. Where it does not, the layer is left alone; otherwise control falls through
        // on purpose to the smoothing test shared with `path` and `zone`.
        if (!grammar::rule_for(layer.mark, Channel::Z).renders) break;
        [[fallthrough]];
      case Mark::Path:
      case Mark::Zone: {
        // Both `smooth` and `smooth_band` fit a curve, so either one triggers the message. The
        // first in the layer's list is the one named, which gives at most one finding per layer.
        auto smooth = std::find_if(layer.transforms.begin(), layer.transforms.end(),
                                   [](Transform t) { return t == Transform::Smooth || t == Transform::SmoothBand; });
        if (smooth != layer.transforms.end()) {
          findings::add_finding(out, fmt::format(kSmoothOnFloor, mark, grammar::transform_name(*smooth), mark));
        }
        break;
      }
      case Mark::Point:
        if (ir::has_transform(layer, Transform::Smooth))
          findings::add_finding(out, fmt::format(kSmoothOnFloor, "point", "smooth", "bar"));
        break;
      default:
        break;
    }
  }
  // The scale is read from the plot's own definition of `z`. The finding is marked Unsupported and
  // not an ordinary error, because the request is valid grammar that the engine does not draw.
  const ir::ChannelDef* z = plot.axis_def(Channel::Z);
  if (z && z->scale == ir::ScaleType::Log)
    out.push_back({std::string(kCubeLogZ), findings::DiagnosticLevel::Unsupported});
}

// Works from the coordinate kind alone and needs no table. The `z` conflict is reported once per
// plot, the tiling conflict once for each layer that asks for hexagons.
void check_polar(const ir::PlotSpec& plot, findings::Diagnostics& out) {
  using namespace space_checks;
  if (plot.coord.kind() != ir::CoordKind::Polar) return;
  if (plot.axis_def(Channel::Z)) findings::add_finding(out, std::string(kPolarZ));
  for (const ir::Layer& layer : plot.layers) {
    // The tiling is dereferenced without a test of its own, so this relies on `is_hex_tiling`
    // being true only for a layer whose bin has a tiling.
    if (transform::is_hex_tiling(layer.bin)) findings::add_finding(out, fmt::format(kPolarHex, *layer.bin->tiling));
  }
}

// The tests run from general to specific: data to look in, an axis to sort, then a column to sort
// by. Each later message names things that the earlier tests have established, so their order
// matters.
void check_order(const ir::PlotSpec& plot, const data::Tables& tables, findings::Diagnostics& out) {
  using namespace space_checks;
  // Whether an axis is categorical depends on the column's type, so without a table nothing can be
  // decided and the check stays silent instead of guessing.
  if (!plot.order || tables.empty() || !plot.data) return;
  auto found = tables.find(*plot.data);
  // A data name that matches no table is not reported here; the check just has nothing to examine.
  if (found == tables.end()) return;
  const data::DataFrame& table = found->second;
  const std::string& f = plot.order->field;
  const std::vector<std::string_view> axes = categorical_positions(plot, table);
  if (axes.empty()) {
    findings::add_finding(out, fmt::format(kOrderNoCategories, f, kDeclaredLevels));
    // Returning here is what makes `axes.front()` valid below.
    return;
  }
  // Naming the axis's own column asks for its categories in their own order, which needs no
  // numbers. This must come before the type tests, since such a column is text and would otherwise
  // be refused.
  if (std::find(axes.begin(), axes.end(), f) != axes.end()) return;
  if (table.float_col(f)) return;
  // The column is known not to be numeric by now. Text gets the advice to order by numbers, and
  // what remains is reported as a column the table does not have.
  if (table.str_col(f)) {
    findings::add_finding(out, fmt::format(kOrderByText, f, axes.front()));
  } else {
    findings::add_finding(out, fmt::format(kOrderNoColumn, f, axes.front()));
  }
}

// Tests that need only the plot come first and those that read column values last, so a plot
// without tables still gets all the earlier findings. `answers` is handed to the negative-value
// lookup at the end.
void check_nest(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                findings::Diagnostics& out) {
  using namespace space_checks;
  if (plot.coord.kind() != ir::CoordKind::Nest) return;
  // No cube, no axes to name.
  if (plot.axis_def(Channel::Z)) findings::add_finding(out, std::string(kNestZ));
  if (plot.x_axis.label) findings::add_finding(out, fmt::format(kNestAxisLabel, "x_label"));
  if (plot.y_axis.label) findings::add_finding(out, fmt::format(kNestAxisLabel, "y_label"));

  // What each layer asks of a packing.
  const std::string packed = grammar::or_list(marks_a_nest_packs(ir::kAllMarks));
  for (const ir::Layer& layer : plot.layers) {
    // At most one collision transform is reported per layer, in the order stack, dodge, jitter. A
    // layer with both `stack` and `jitter` gets a message about `stack`, since the explanation is
    // the same for the other.
    for (Transform t : {Transform::Stack, Transform::Dodge, Transform::Jitter}) {
      if (ir::has_transform(layer, t)) {
        findings::add_finding(out, fmt::format(kNestCollision, grammar::transform_name(t)));
        break;
      }
    }
    if (ir::has_transform(layer, Transform::Repel)) findings::add_finding(out, std::string(kNestRepel));
    if (layer.mark == Mark::Text && layer.style.nudge) findings::add_finding(out, std::string(kNestNudge));
    // `bar`, `text` and `edge` have a form in a packing, and a layer with a layout is accepted
    // whatever its mark. Any other mark needs a position; the alternatives offered come from the
    // grammar through `packed`, so they need no list here.
    if (layer.mark != Mark::Bar && layer.mark != Mark::Text && layer.mark != Mark::Edge &&
        !ir::has_transform(layer, Transform::Layout)) {
      findings::add_finding(out, fmt::format(kNestPlaced, grammar::mark_name(layer.mark), packed));
    }
  }

  // Something to size the regions by.
  if (!plot.axis_def(Channel::X) && !plot.axis_def(Channel::Y) && !plot.layers.empty()) {
    // This runs only when neither x nor y is defined for the plot and it has layers. One sizing
    // layer is enough for the whole plot: a computed measure, an `edge`, or a layout.
    const bool sized = std::any_of(plot.layers.begin(), plot.layers.end(), [](const ir::Layer& l) {
      return nest_has_measure(l) || l.mark == Mark::Edge || ir::has_transform(l, Transform::Layout);
    });
    if (!sized) findings::add_finding(out, std::string(kNestNoMeasure));
  }

  // A share has no log.
  for (Channel c : {Channel::X, Channel::Y}) {
    const ir::ChannelDef* def = plot.axis_def(c);
    if (def && def->scale == ir::ScaleType::Log)
      findings::add_finding(out, fmt::format(kNestLog, grammar::channel_name(c)));
  }

  // One packing for every layer.
  const std::vector<const ir::Layer*> summarising = nest_summarising_layers(plot);
  // The two lists are kept apart because either kind alone gives one consistent packing. With `bar
  // * sum` and plain `text`, the first packs one region per group and the second one per row, so
  // their regions differ.
  const std::vector<const ir::Layer*> rows = nest_row_layers(plot);
  if (!summarising.empty() && !rows.empty()) {
    // `first_summary` returns an optional, so the format call below falls back to an empty name
    // instead of dereferencing nothing.
    const std::optional<Transform> t = grammar::first_summary(summarising.front()->transforms);
    findings::add_finding(
        out, fmt::format(kNestTwoPackings, grammar::mark_name(summarising.front()->mark),
                         t ? grammar::transform_name(*t) : std::string_view{}, grammar::mark_name(rows.front()->mark)));
  }

  // Theme settings that draw axes.
  const ir::ThemeSpec& theme = plot.theme;
  // Only the presence of a setting matters here, not its value: `grid = "none"` is reported as
  // well, because the key speaks about an axis the packing does not have. Whether the value is
  // valid is tested in `check_theme`.
  if (theme.grid)
    findings::add_finding(out, fmt::format(kNestThemeKey, "grid", "draws lines across the panel at an axis's ticks"));
  if (theme.tick_angle)
    findings::add_finding(out, fmt::format(kNestThemeKey, "tick_angle", "turns an axis's tick labels"));
  if (theme.axis_label) findings::add_finding(out, fmt::format(kNestThemeKey, "axis_label", "places an axis's name"));
  if (theme.frame)
    findings::add_finding(out, fmt::format(kNestThemeKey, "frame", "draws the lines that bound the panel"));

  // Ticks along an axis.
  for (Channel c : {Channel::X, Channel::Y}) {
    // One channel can have several definitions, and each that sets a tick count is reported with
    // its own column name.
    for (const ir::ChannelDef* def : nest_axis_definitions(plot, c)) {
      if (def->tick_count)
        findings::add_finding(out, fmt::format(kNestTicks, grammar::channel_name(c), def->field, *def->tick_count));
    }
  }

  // Limits under a summary.
  for (const ir::Layer& layer : plot.layers) {
    const std::optional<Transform> t = grammar::first_summary(layer.transforms);
    // Limits are examined only on layers that summarise, because the message explains itself by
    // the group's summary. A layer without one is passed over.
    if (!t) continue;
    for (Channel c : {Channel::X, Channel::Y}) {
      const ir::ChannelDef* def = grammar::own_binding(layer, c);
      // The layer's own binding wins and the plot's definition fills in when there is none. Limits
      // on a plot-wide axis can therefore be found again for each summarising layer, with that
      // layer's mark and summary in the text.
      if (!def) def = plot.axis_def(c);
      if (def && def->limits) {
        findings::add_finding(out, fmt::format(kNestLimits, grammar::channel_name(c), def->field,
                                               grammar::mark_name(layer.mark), grammar::transform_name(*t)));
      }
    }
  }

  // No negative areas.
  if (tables.empty()) return;
  for (const ir::Layer& layer : plot.layers) {
    const data::DataFrame* table = grammar::layer_table(plot, layer, tables);
    // Layers can draw from different tables, so the column is looked up in the table of the layer
    // at hand. A layer whose table cannot be found is skipped.
    if (!table) continue;
    for (Channel c : {Channel::X, Channel::Y}) {
      const ir::ChannelDef* def = plot.axis_def(c);
      if (def && has_negative(answers, *table, def->field)) {
        findings::add_finding(out, fmt::format(kNestNegative, def->field));
        // One finding per layer is enough: with negative values on both x and y, the x column is
        // named and y is not looked at.
        break;
      }
    }
  }
}

// The rules after the first one speak of positions that a layout supplies, so the check ends early
// when no layer has one.
void check_network(const ir::PlotSpec& plot, findings::Diagnostics& out) {
  using namespace space_checks;
  const auto* view = std::get_if<ir::NetworkView>(&plot.coord.value);
  // The variant lookup gives null for every other coordinate setting, which serves as the test for
  // the space and also yields the view whose angles are read later.
  if (!view) return;
  if (std::none_of(plot.layers.begin(), plot.layers.end(),
                   [](const ir::Layer& l) { return ir::has_transform(l, Transform::Layout); })) {
    findings::add_finding(out, std::string(kNetworkNoLayout));
    // Without this return, a plot that merely lacks a layout would also collect complaints about
    // marks and labels, hiding the one change that matters.
    return;
  }
  for (const ir::Layer& layer : plot.layers) {
    // A layer that carries a layout is accepted whatever its mark; the others must be one of the
    // three marks that can read positions placed elsewhere in the plot.
    if (layer.mark != Mark::Point && layer.mark != Mark::Text && layer.mark != Mark::Edge &&
        !ir::has_transform(layer, Transform::Layout)) {
      findings::add_finding(out, fmt::format(kNetworkAxisMark, grammar::mark_name(layer.mark)));
    }
  }
  // A viewing angle, by turn or by tilt, is what makes the network a cube. One `text` layer is
  // enough to trigger the finding, and it is reported once however many there are.
  if ((view->turn || view->tilt) &&
      std::any_of(plot.layers.begin(), plot.layers.end(), [](const ir::Layer& l) { return l.mark == Mark::Text; })) {
    out.push_back({std::string(kNetworkCubeNames), findings::DiagnosticLevel::Unsupported});
  }
  if (plot.x_axis.label) findings::add_finding(out, fmt::format(kNetworkAxisLabel, "x_label"));
  if (plot.y_axis.label) findings::add_finding(out, fmt::format(kNetworkAxisLabel, "y_label"));
  if (plot.z_axis.label) findings::add_finding(out, fmt::format(kNetworkAxisLabel, "z_label"));
  // Brushes belong to the plot and not to a layer, so several of them give one message.
  if (!plot.brush.empty()) findings::add_finding(out, std::string(kNetworkBrush));
}

// Every setting is optional, and an unset one says nothing. The settings are tested independently,
// so a theme with a bad preset and a bad ratio gets both messages.
void check_theme(const ir::PlotSpec& plot, findings::Diagnostics& out) {
  using namespace space_checks;
  const ir::ThemeSpec& theme = plot.theme;
  theme_word(out, theme.preset, kThemePresets, kThemePreset);
  theme_word(out, theme.grid, kThemeGrids, kThemeGrid);
  theme_word(out, theme.axis_label, kThemeLabelPlaces, kThemeAxisLabel);
  theme_word(out, theme.frame, kThemeFrames, kThemeFrame);
  theme_color(out, theme.strip, kThemeStrip);
  theme_color(out, theme.strip_text, kThemeStripText);
  theme_color(out, theme.background, kThemeBackground);
  // Written as "not (finite and positive)" so that zero, negatives, infinities and NaN are all
  // refused by one condition. A ratio of 0.5 passes, a panel half as wide as it is high.
  if (theme.ratio && !(std::isfinite(*theme.ratio) && *theme.ratio > 0.0)) {
    findings::add_finding(out, fmt::format(kThemeRatio, num::shortest(*theme.ratio)));
  }
  if (theme.tick_angle && !(std::isfinite(*theme.tick_angle) && std::abs(*theme.tick_angle) <= kThemeSteepestLabel)) {
    findings::add_finding(out, fmt::format(kThemeTickAngle, num::shortest(*theme.tick_angle)));
  }
  // The message also prints the default tick size from `kFontSizes`, so the text follows that
  // constant if it changes.
  if (theme.font_size && !(std::isfinite(*theme.font_size) && *theme.font_size >= kThemeSmallestFont)) {
    findings::add_finding(out, fmt::format(kThemeFontSize, num::shortest(*theme.font_size),
                                           num::shortest(kThemeSmallestFont), num::shortest(ir::kFontSizes.tick)));
  }
  // Width and height go through a shared size check. The words "the plot" and the closing advice
  // are passed in so that its message suits this caller.
  check_theme_size(out, theme, "the plot", kThemeSizeAdvice);
}

}  // namespace kiv::legality
