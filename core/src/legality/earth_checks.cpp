/*
 * Judges zone layers in any coordinate space, and whole plots drawn on a globe or a map, appending
 * one diagnostic per problem to the caller's list. The region check sorts zones by coordinate kind
 * and sends grouped zones on a globe or map to a ring test. The globe and map checks each return
 * at once unless the plot holds their own view, so at most one of them has anything to say about a
 * plot. Both share helpers for marks that need an axis and for positions bound to text, and each
 * passes its own wording. The plot and tables are only read, and no check looks at what `out`
 * already holds.
 */
#include "legality/earth_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/phrasing.h"
#include "grammar/plot_space.h"
#include "grammar/scopes.h"
#include "grammar/tables.h"
#include "legality/matrix.h"
#include "legality/wording.h"
#include "values/num.h"

namespace kiv::legality {

namespace earth_checks {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

// ---- zone regions ----

constexpr std::string_view kGroupOnFlatZone =
    "kiv: `group({0})` gathers many rows into one region, and a `zone` here never takes its sides from a group of "
    "rows. They come from a category's slot, or from one of the transforms that give a zone its sides: {1}. Drop "
    "`group({0})`, or add `map()` or `globe()` if `{0}` names regions on a boundary.";
// `{0}` takes the count from `open_rings` and `{1}` the group column. This is a warning, unlike
// the other zone findings here, because the region can still be drawn, only with guessed ring
// breaks.
constexpr std::string_view kOpenRings =
    "kiv: {0} region(s) end with a ring that never returns to where it started, so where one ring stops and the next "
    "begins had to be guessed. A boundary repeats each ring's first point as its last. Close the rings in `{1}`, or "
    "expect an island to be joined to the mainland.";
constexpr std::string_view kMapZoneWithoutGroup =
    "kiv: a `zone` on a map is a region bounded by a coastline, and nothing here says which rows are one region — a "
    "boundary arrives as many rows per shape, unlike every other zone, whose sides are its own row's. Add "
    "`group(<column>)` naming the region each vertex belongs to.";

// ---- the globe ----

constexpr std::string_view kGlobeZWithoutBar =
    "kiv: `z(...)` on a globe is the radius, and only a `bar` reads it — a spike standing at its place, measuring "
    "outward from the surface. Add a `bar` layer to raise spikes, drop `z(...)` to keep the marks drawn on the "
    "sphere, or drop `globe()` for the cube, where every position mark reads `z`.";
// Raised for a bar with any transform, whether or not `z` is bound. The missing-measure message
// below is then withheld, so one bar layer never gets both.
constexpr std::string_view kGlobeBarTransform =
    "kiv: a `bar` with a transform on the globe is valid grammar, but this engine does not draw it: it is the binned "
    "field on a sphere, whose correct tiling is hexagonal, since rectangular bins do not cover equal area there. "
    "Compute the measure in the host and bind it: `bar + x(<lon>) + y(<lat>) + z(<column>)` raises a spike per row.";
constexpr std::string_view kGlobeBarWithoutZ =
    "kiv: a `bar` on the globe stands at its place and measures along the radius — the one axis the sphere has to "
    "spare — and nothing names its measure. Bind `z(<column>)` to raise a spike per row, or carry the quantity on "
    "`point + size(<column>)`.";
constexpr std::string_view kGlobeShapedZ =
    "kiv: `z(<column>, {0} = )` shapes an axis, and a `globe()` plot draws none — a spike measures straight from the "
    "surface to its value against the fitted top. Compute the shaping in the host and bind the result: a square root "
    "or a logarithm of the column is one line there.";
// `{0}` is the tilt as given and `{1}` the nearest one accepted, so `tilt = 120` suggests 90.
constexpr std::string_view kGlobeTilt =
    "kiv: `globe(tilt = {0})` is outside -90 to 90, which is where a latitude lives. At 90 the view faces straight "
    "down on the north pole and at -90 on the south; there is no place past either. Use `globe(tilt = {1})` for the "
    "nearest view, or `globe(turn = )` to swing around the earth instead — a longitude wraps and a latitude does "
    "not.";
// `{0}` is the refused mark and `{1}` the list of marks to use instead. `axis_marks` formats this
// text at run time, so the placeholders here and in `kMapAxisMark` must match its two arguments in
// that order.
constexpr std::string_view kGlobeAxisMark =
    "kiv: `{0}` measures along an axis, and a `globe()` plot has none to spare — longitude and latitude use both. "
    "Drop `globe()` to draw `{0}` flat, or use {1}. To carry a quantity on the globe, put it on a channel instead of "
    "an axis: `point + size(<column>)` sizes each place by it, and `color(<column>)` shades it.";
constexpr std::string_view kGlobeCategory =
    "kiv: `{0}({1})` is a category, and a `globe()` position is a place — `x` is longitude and `y` is latitude, both "
    "in degrees. A category has neither. Give the globe the coordinates and put `{1}` on a channel that decodes it: "
    "`color({1})`.";
constexpr std::string_view kGlobeShapedPosition =
    "kiv: `{0}(<column>, {1} = )` shapes an axis, and a `globe()` plot draws none — a position here is a place on "
    "the sphere, already in degrees. Drop `{1}`; the view chooses what is seen: `globe(turn =, tilt = )` faces a "
    "place, and looking closer is a zoom, which is a view.";
constexpr std::string_view kGlobeAxisLabel =
    "kiv: an axis label names an axis, and a `globe()` plot draws none — a sphere has no straight side to write one "
    "along, and the graticule is the reference instead. Drop it; `title()` still names the plot.";
constexpr std::string_view kGlobeZoneField =
    "kiv: `zone` on the globe takes its sides from a boundary — `zone + x(<lon>) + y(<lat>) + group(<region>)` fills "
    "each region on the sphere. A binned or aggregated field here is valid grammar, but this engine does not draw "
    "it: its correct tiling is hexagonal, because rectangular bins do not cover equal area on a sphere. Give the "
    "zone a boundary, or drop `globe()`.";
constexpr std::string_view kGlobeRuleEdge =
    "kiv: `style(reach = \"edge\")` stands a rule's ticks on an axis edge, and a `globe()` plot has no axes — a rule "
    "here is the whole meridian or parallel it holds. Drop `reach` to draw it whole, or drop `globe()` for the flat "
    "rug.";
constexpr std::string_view kGlobeOffSphere =
    "kiv: {0} row(s) have latitudes beyond ±90, which is not a place on the sphere, so they are left undrawn. "
    "Latitude runs -90 to 90; check the column, or swap `x` and `y` if longitude is bound to `y`.";
// Latitudes, and the tilts that face them, run this far from the equator.
constexpr double kGlobePole = 90.0;

// ---- the map ----

constexpr std::string_view kMapZ =
    "kiv: a plot is drawn in one coordinate space, and `map()` with `z(...)` asks for two — a map and a cube. Drop "
    "`z(...)` to keep the map, or drop `map()` to keep the 3-D plot. To carry a third number on a map, put it on a "
    "channel: `size(<column>)` or `color(<column>)`.";
constexpr std::string_view kMapAxisMark =
    "kiv: `{0}` measures along an axis, and a `map()` plot has none to spare — longitude and latitude use both. "
    "Drop `map()` to draw `{0}` flat, or use {1}. To carry a quantity on a map, put it on a channel instead of an "
    "axis: `point + size(<column>)` sizes each place by it, and `color(<column>)` shades it.";
constexpr std::string_view kMapRatio =
    "kiv: `theme(ratio = )` shapes a panel, and a `map()` panel is shaped by the projection — an equal-area map "
    "stretched to fit a box is no longer equal-area, though it still looks like a map. Drop it. To change how much "
    "of the page the plot takes, use `theme(width =, height =)`.";
// Shares the argument order of `kGlobeCategory`, channel name first and column second, because
// `categories` formats whichever of the two it is handed.
constexpr std::string_view kMapCategory =
    "kiv: `{0}({1})` is a category, and a `map()` position is a place — `x` is longitude and `y` is latitude, both "
    "in degrees. A category has neither. Give the map the coordinates and put `{1}` on a channel that decodes it: "
    "`color({1})`.";
constexpr std::string_view kMapBeyondLimit =
    "kiv: `map(preserve = \"angle\")` sends the poles infinitely far away, so it stops at {0}° — {1} row(s) beyond "
    "that were drawn at the edge rather than where they belong. Use `map(preserve = \"area\")`, which reaches both "
    "poles, or leave those rows out on purpose.";

// Marks that measure along an axis: on a globe a bar stands along the radius,
// and a map spares no axis for it either.
constexpr std::array kGlobeAxisMarks{Mark::Line, Mark::Area, Mark::Step, Mark::Interval,
                                     Mark::Box,  Mark::Ribbon, Mark::Surface};
// The globe's list plus `Bar`: a globe can stand a bar along its radius, while a flat map has no
// third direction for one.
constexpr std::array kMapAxisMarks{Mark::Line,     Mark::Area, Mark::Bar,    Mark::Step,
                                   Mark::Interval, Mark::Box,  Mark::Ribbon, Mark::Surface};

// Each layer drawing one of `measuring` without a layout, refused with
// `message`, which names the mark and lists the marks the plot does draw.
void axis_marks(const ir::PlotSpec& plot, std::span<const Mark> measuring, std::string_view message,
                const std::vector<std::string>& drawn, findings::Diagnostics& out) {
  // The list depends only on the plot's coordinate space, so it is built once and reused for each
  // refused layer.
  const std::string listed = grammar::or_list(drawn);
  for (const ir::Layer& layer : plot.layers) {
    if (std::find(measuring.begin(), measuring.end(), layer.mark) == measuring.end()) continue;
    // A layer with a layout transform is let through even when its mark is on the refused list.
    if (ir::has_transform(layer, Transform::Layout)) continue;
    // `fmt::runtime` is needed because the message arrives as a parameter, which also turns off
    // fmt's compile-time check. A placeholder with no matching argument would throw only when the
    // finding is raised.
    out.push_back(
        {fmt::format(fmt::runtime(message), grammar::mark_name(layer.mark), listed), findings::DiagnosticLevel::Error});
  }
}

// The first setting that shapes an axis, of those a definition states.
std::optional<std::string_view> shaping_key(const ir::ChannelDef& def) {
  // The order of these tests decides which setting gets named. With both `limits` and `scale`
  // stated, only `limits` is reported, so an axis yields at most one shaping finding at a time.
  if (def.limits) return "limits";
  if (def.scale) return "scale";
  if (def.tick_count) return "tick_count";
  if (def.free) return "free";
  return std::nullopt;
}

// x, then y, named by a text column in the first layer's table that holds it.
void categories(const ir::PlotSpec& plot, const data::Tables& tables, std::string_view message,
                findings::Diagnostics& out) {
  if (plot.layers.empty() || tables.empty()) return;
  for (Channel c : {Channel::X, Channel::Y}) {
    const ir::ChannelDef* def = plot.axis_def(c);
    if (!def) continue;
    for (const ir::Layer& layer : plot.layers) {
      const data::DataFrame* table = grammar::layer_table(plot, layer, tables);
      // A layer whose table is unknown, has no columns, or does not hold the field as text is
      // passed over, and the search goes on to the next layer.
      if (!table || table->columns.empty() || !table->str_col(def->field)) continue;
      out.push_back(
          {fmt::format(fmt::runtime(message), grammar::channel_name(c), def->field), findings::DiagnosticLevel::Error});
      // Leaves only the layer loop. Each axis is reported at most once however many layers share
      // the text column, and `y` is still examined after `x` was reported.
      break;
    }
  }
}

// The ring test of one zone layer drawn from boundary rows.
void ring_test(const ir::PlotSpec& plot, const ir::Layer& layer, const data::Tables& tables, TableAnswers& answers,
               std::string_view group, findings::Diagnostics& out) {
  const data::DataFrame* table = grammar::layer_table(plot, layer, tables);
  // Without a table, or without both positions, there are no vertices to compare, so the test
  // stays silent rather than reporting.
  if (!table || table->columns.empty()) return;
  const ir::ChannelDef* x = plot.axis_def(Channel::X);
  const ir::ChannelDef* y = plot.axis_def(Channel::Y);
  if (!x || !y) return;
  const std::size_t open = open_rings(answers, *table, x->field, y->field, group);
  if (open > 0) out.push_back({fmt::format(kOpenRings, open, group), findings::DiagnosticLevel::Warning});
}

}  // namespace
}  // namespace earth_checks

// Counts runs of equal adjacent group values whose last ring is still open. A ring closes when a
// later row of the run repeats its first point exactly, and the row after that starts another
// ring. Rows A (0,0), (1,0), (1,1), then B (5,5), (6,5), (5,5) give 1: A is still open when B
// begins, and B returns to its start. Rows must already be in drawing order, and a group name that
// comes back later counts as a new run.
std::size_t open_ring_runs(std::span<const double> x, std::span<const double> y, const data::Texts& group) {
  // Reads only as many rows as all three inputs have, so uneven lengths cannot index past an end,
  // and empty input returns 0.
  const std::size_t n = std::min({x.size(), y.size(), group.size()});
  std::size_t open_runs = 0;
  bool ring_open = false;
  double start_x = 0.0, start_y = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // This has to come before the start-point test below, so that the first row of a new group
    // becomes that group's start instead of being compared with the previous group's.
    if (i > 0 && group[i] != group[i - 1]) {
      // A new run: the last one ends here, with or without its ring closed.
      if (ring_open) ++open_runs;
      ring_open = false;
    }
    // An unclosed ring keeps its start until the run ends, so any rings after it are absorbed and
    // the run adds one to the count, not one per ring. A run of a single row counts as open, as
    // does one whose start holds a NaN, since NaN equals nothing.
    if (!ring_open) {
      start_x = x[i];
      start_y = y[i];
      ring_open = true;
    } else if (x[i] == start_x && y[i] == start_y) {
      ring_open = false;
    }
  }
  // The last run has no following group change to count it, so it is settled here.
  if (ring_open) ++open_runs;
  return open_runs;
}

// Splits zones by coordinate kind. Off the earth a group is refused; on a globe or map it leads to
// the ring test; on a map its absence is an error. A zone without a group on a globe passes
// silently here because `check_globe` reports it.
void check_regions(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                   findings::Diagnostics& out) {
  using namespace earth_checks;
  const ir::CoordKind coord = plot.coord.kind();
  const bool earth = coord == ir::CoordKind::Globe || coord == ir::CoordKind::Map;
  for (const ir::Layer& layer : plot.layers) {
    if (layer.mark != Mark::Zone) continue;
    const ir::ChannelDef* group = grammar::own_binding(layer, Channel::Group);
    if (group && !earth) {
      out.push_back({fmt::format(kGroupOnFlatZone, group->field, grammar::code_list(zone_requirements(kChainOrder))),
                     findings::DiagnosticLevel::Error});
    } else if (group) {
      ring_test(plot, layer, tables, answers, group->field, out);
    } else if (coord == ir::CoordKind::Map) {
      out.push_back({std::string(kMapZoneWithoutGroup), findings::DiagnosticLevel::Error});
    }
  }
}

void check_globe(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                 findings::Diagnostics& out) {
  using namespace earth_checks;
  // `get_if` yields null for any other coordinate kind, which makes this check harmless to call on
  // every plot.
  const auto* view = std::get_if<ir::GlobeView>(&plot.coord.value);
  if (!view) return;
  const ir::ChannelDef* z = plot.axis_def(Channel::Z);

  // The radius belongs to spikes.
  const bool bars = std::any_of(plot.layers.begin(), plot.layers.end(), [](const ir::Layer& l) { return l.mark == Mark::Bar; });
  // Judged over the whole plot: one bar layer anywhere is enough to justify `z`, even if that bar
  // is itself reported below.
  if (!bars && z) out.push_back({std::string(kGlobeZWithoutBar), findings::DiagnosticLevel::Error});
  for (const ir::Layer& layer : plot.layers) {
    if (layer.mark != Mark::Bar) continue;
    if (!layer.transforms.empty()) {
      // `Unsupported` marks valid grammar that this engine does not draw, while `Error` marks a
      // plot that makes no sense as written.
      out.push_back({std::string(kGlobeBarTransform), findings::DiagnosticLevel::Unsupported});
    } else if (!z) {
      out.push_back({std::string(kGlobeBarWithoutZ), findings::DiagnosticLevel::Error});
    }
  }
  // A spike's radius has no axis to shape.
  if (z) {
    if (auto key = shaping_key(*z)) out.push_back({fmt::format(kGlobeShapedZ, *key), findings::DiagnosticLevel::Error});
  }
  // The view's latitude.
  if (!std::isfinite(view->tilt) || std::abs(view->tilt) > kGlobePole) {
    // The finite test is needed separately because a NaN compares false with the limit and would
    // slip through. Tilts of exactly 90 or -90 are accepted. Beyond them the suggestion is
    // clamped, so -100 gives -90, and a NaN or infinite tilt suggests 0.
    const double nearest = std::isfinite(view->tilt) ? std::clamp(view->tilt, -kGlobePole, kGlobePole) : 0.0;
    out.push_back(
        {fmt::format(kGlobeTilt, num::shortest(view->tilt), num::shortest(nearest)), findings::DiagnosticLevel::Error});
  }
  // Marks that measure along an axis.
  axis_marks(plot, kGlobeAxisMarks, kGlobeAxisMark, marks_a_globe_draws(ir::kAllMarks), out);
  // Positions are places in degrees.
  categories(plot, tables, kGlobeCategory, out);
  for (Channel c : {Channel::X, Channel::Y}) {
    const ir::ChannelDef* def = plot.axis_def(c);
    if (!def) continue;
    if (auto key = shaping_key(*def)) {
      out.push_back(
          {fmt::format(kGlobeShapedPosition, grammar::channel_name(c), *key), findings::DiagnosticLevel::Error});
    }
  }
  // No axis to label.
  if (plot.x_axis.label || plot.y_axis.label || plot.z_axis.label) {
    // One finding covers all three axes, however many of them carry a label.
    out.push_back({std::string(kGlobeAxisLabel), findings::DiagnosticLevel::Error});
  }
  // Zones from boundaries, rules without an edge.
  for (const ir::Layer& layer : plot.layers) {
    // A zone passes only if it has a group, no transforms and no bounds, meaning its shape comes
    // purely from boundary rows. Lacking any one of these, it is reported once.
    if (layer.mark == Mark::Zone &&
        !(layer.encodings.contains(Channel::Group) && layer.transforms.empty() && !layer.bounds)) {
      out.push_back({std::string(kGlobeZoneField), findings::DiagnosticLevel::Unsupported});
    }
    if (layer.mark == Mark::Rule && layer.style.reach == "edge") {
      out.push_back({std::string(kGlobeRuleEdge), findings::DiagnosticLevel::Error});
    }
  }
  // Latitudes off the sphere.
  if (const ir::ChannelDef* y = plot.axis_def(Channel::Y)) {
    if (std::size_t n = rows_off_the_sphere(plot, tables, answers, y->field); n > 0) {
      out.push_back({fmt::format(kGlobeOffSphere, n), findings::DiagnosticLevel::Warning});
    }
  }
}

// The map counterpart of `check_globe`. It has no bar or tilt rules: bars are refused along with
// the other axis marks, and any `z` is an error whatever the layers are.
void check_map(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
               findings::Diagnostics& out) {
  using namespace earth_checks;
  const auto* view = std::get_if<ir::MapView>(&plot.coord.value);
  if (!view) return;
  if (plot.axis_def(Channel::Z)) out.push_back({std::string(kMapZ), findings::DiagnosticLevel::Error});
  axis_marks(plot, kMapAxisMarks, kMapAxisMark, marks_a_map_draws(ir::kAllMarks), out);
  if (plot.theme.ratio) out.push_back({std::string(kMapRatio), findings::DiagnosticLevel::Error});
  categories(plot, tables, kMapCategory, out);
  // Only the angle-preserving projection is cut off short of the poles, so rows are counted
  // against the limit for that choice alone. The count is a warning, since those rows are still
  // drawn, at the edge.
  if (view->preserve == ir::Preserve::Angle) {
    if (const ir::ChannelDef* y = plot.axis_def(Channel::Y)) {
      if (std::size_t n = rows_beyond_latitude(plot, tables, answers, y->field, grammar::kMercatorLimit); n > 0) {
        out.push_back({fmt::format(kMapBeyondLimit, num::fixed(grammar::kMercatorLimit, 2), n),
                       findings::DiagnosticLevel::Warning});
      }
    }
  }
}

}  // namespace kiv::legality
