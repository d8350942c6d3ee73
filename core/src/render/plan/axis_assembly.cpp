/*
 * Works out the x, y and z axes of a plot, with their ranges, ticks, titles and tick-count
 * warnings. settle_plot_axes gathers every drawn table into one basis and passes it to
 * settle_axes, which runs table_axes once for the whole plot and, through panel_axes, once per
 * panel when an axis is free. table_axes builds the axes first and then lets later steps refit,
 * override or widen their extents, so the order of its steps decides the result. settle_axes then
 * swaps in map degrees and blanks some tick lists before it looks for warnings. Results are
 * returned by value, and only the diagnostics vector is appended to.
 */
#include "render/plan/axis_assembly.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "grammar/placement.h"
#include "grammar/slots.h"
#include "render/geo.h"
#include "render/plan/domains.h"
#include "transform/scale.h"
#include "transform/stack.h"

namespace kiv::render::plan {

namespace axis_assembly {
namespace {

// Seeds the search for the lowest cell bottom, where a result still infinite means no cell was
// found. Negated, it is the foot of values on a log axis.
constexpr double kInf = std::numeric_limits<double>::infinity();
// The most ticks one axis draws, as the warning states it.
constexpr int kMostTicksQuoted = 26;

// How a cell axis settles its ticks.
CellFit cell_mode(const ir::PlotSpec& plot, bool categorical, bool log, bool time, bool has_partition) {
  // The tests run in order of precedence: a log axis gets Keep even when the plot also has a
  // partition.
  if (categorical || log || time) return CellFit::Keep;
  if (has_partition) return CellFit::Fresh;
  // One flow layer is enough to decide the mode for the whole axis, whatever the other layers are.
  for (const ir::Layer& layer : plot.layers)
    if (ir::has_transform(layer, ir::Transform::Flow)) return CellFit::Fresh;
  return CellFit::KeepIfTwo;
}

// The lower of a and b, keeping a when the comparison has no answer.
double low_of(double a, double b) {
  // std::min returns its first argument unless the second compares lower, so the argument order
  // matters: a NaN b is ignored, while a NaN a stays NaN.
  const double m = std::min(a, b);
  return std::isnan(m) ? a : m;
}
// The upper counterpart: high_of(3, NaN) gives 3, and a NaN a is again kept.
double high_of(double a, double b) {
  const double m = std::max(a, b);
  return std::isnan(m) ? a : m;
}

std::string_view channel_word(ir::Channel c) {
  // Any channel other than X and Y reads as z.
  switch (c) {
    case ir::Channel::X:
      return "x";
    case ir::Channel::Y:
      return "y";
    default:
      return "z";
  }
}

// A map's latitudes over a projected y range, lower end first.
Range map_latitudes_over(ir::Preserve preserve, const Range& y_range) {
  // The range may run downwards, so its ends are ordered first: (3, -2) is inverted as -2, then 3.
  double a = std::min(y_range.first, y_range.second);
  double b = std::max(y_range.first, y_range.second);
  if (std::isnan(a)) a = y_range.first;
  if (std::isnan(b)) b = y_range.first;
  return {latitude_at(preserve, a), latitude_at(preserve, b)};
}

// A map's longitude ticks over `frame`'s longitudes, placed at the lower of
// `latitudes`, kept within the projected `x_range`.
AngleTicks map_longitude_ticks(const ir::PlotSpec& plot, const MapFrame& frame, const Range& latitudes,
                               const Range& x_range) {
  // Seven ticks are requested unless the plot states a usable count. The projection is bound to
  // the lower latitude because the ticks stand at the foot of the map, and the x of a meridian can
  // differ higher up.
  const ir::Preserve preserve = frame.preserve;
  return angle_ticks(
      axis_tick_count(plot, ir::Channel::X).value_or(7),
      [preserve, at = latitudes.first](double v) { return map_x_at(preserve, at, v); },
      {frame.lon_low, frame.lon_high}, x_range);
}

// A map's latitude ticks over `frame`'s latitudes, kept within the projected
// `y_range`.
AngleTicks map_latitude_ticks(const ir::PlotSpec& plot, const MapFrame& frame, const Range& y_range) {
  // A latitude's projected y needs no second coordinate, so map_y gets the degree alone. The
  // default count here is 5.
  const ir::Preserve preserve = frame.preserve;
  return angle_ticks(
      axis_tick_count(plot, ir::Channel::Y).value_or(5), [preserve](double v) { return map_y(preserve, v); },
      {frame.lat_low, frame.lat_high}, y_range);
}

}  // namespace
}  // namespace axis_assembly

AxisSettings axis_settings(const PlotFacts& facts, const DomainFacts& domain) {
  AxisSettings s;
  // Each assignment fills one base part of the settings and leaves the other untouched. From the
  // domain facts only the slot flags are taken; the category ranks reach the axes separately,
  // through BasisInputs.
  static_cast<PlotFacts&>(s) = facts;
  static_cast<SlotFlags&>(s) = domain;
  return s;
}

std::optional<std::uint64_t> axis_tick_count(const ir::PlotSpec& plot, ir::Channel channel) {
  const ir::ChannelDef* d = plot.axis_def(channel);
  // A count of 0 or 1 reads as unset, so callers use their own defaults and settle_axes raises no
  // widening warning for it.
  if (!d || !d->tick_count || *d->tick_count < 2) return std::nullopt;
  return d->tick_count;
}

StatedLimits axis_limits(const ir::PlotSpec& plot, ir::Channel channel) {
  const ir::ChannelDef* d = plot.axis_def(channel);
  if (!d || !d->limits) return {};
  const auto& [lo, hi] = *d->limits;
  // Written as a negated comparison so that a NaN on either side also rejects the pair: (5, 5) and
  // (NaN, 3) both give no limits. An infinite side can pass here and is then dropped alone, so (0,
  // infinity) keeps the low limit 0.
  if (lo && hi && !(*hi > *lo)) return {};
  StatedLimits out;
  if (lo && std::isfinite(*lo)) out.first = lo;
  if (hi && std::isfinite(*hi)) out.second = hi;
  return out;
}

StatedLimits limits_in_axis_units(const StatedLimits& limits, bool log, double base) {
  if (!log) return limits;
  auto carry = [base](const std::optional<double>& v) -> std::optional<double> {
    // The negated test drops NaN along with zero and negative values. Limits of (0, 1000)
    // therefore lose the low side and carry only the high one.
    if (!v || !(*v > 0.0)) return std::nullopt;
    const double p = scale::log_position(*v, base);
    // An infinite value passes the sign test above, so the position itself is checked as well.
    if (!std::isfinite(p)) return std::nullopt;
    return p;
  };
  return {carry(limits.first), carry(limits.second)};
}

PanelAxes table_axes(const AxisWorld& world, const AxisBasis& basis) {
  using namespace axis_assembly;
  const ir::PlotSpec& plot = *world.plot;
  const AxisSettings& s = world.settings;
  // Static empty objects stand in for an absent fit or absent tables, so the steps below need no
  // null checks for them. The context is tested where it is used, and world.plot must not be null.
  static const layout::Fit kNoFit;
  const layout::Fit& fit = world.fit ? *world.fit : kNoFit;
  static const data::Tables kNoTables;
  const data::Tables& tables = world.tables ? *world.tables : kNoTables;
  const ir::CoordKind coord = plot.coord.kind();

  // On a framed map the stated limits are ignored; passing empty ones makes the later steps treat
  // both ends as unstated.
  const StatedLimits x_limits = s.map_framed ? StatedLimits{} : axis_limits(plot, ir::Channel::X);
  const StatedLimits y_limits = s.map_framed ? StatedLimits{} : axis_limits(plot, ir::Channel::Y);
  // Two forms of the limits are kept. build_axis takes them as stated, together with the log flag,
  // while the cell fit and the polar step compare them with extents already in axis units.
  const StatedLimits x_axis_limits = limits_in_axis_units(x_limits, s.x_log, s.x_base);
  const StatedLimits y_axis_limits = limits_in_axis_units(y_limits, s.y_log, s.y_base);
  const auto x_count = axis_tick_count(plot, ir::Channel::X);
  const auto y_count = axis_tick_count(plot, ir::Channel::Y);
  work::Meter* meter = world.context ? world.context->meter : nullptr;

  // 1-2. x and y from the axis builder.
  const grammar::SlotReach x_reach = grammar::slot_reach(plot, tables, ir::Channel::X);
  AxisInputs xi;
  xi.frames = basis.tables;
  const auto x_slots = slot_tables(plot, basis.entries, s, ir::Channel::X);
  xi.slot_frames = x_slots;
  xi.extra_columns = basis.x_columns;
  xi.base = s.x_base;
  xi.reach = {x_reach.ribbons, x_reach.all};
  xi.field = s.x_field;
  xi.categories = basis.x_categories ? &*basis.x_categories : nullptr;
  xi.slotted = s.bins_slots_along(ir::Channel::X);
  // Zero is asked for on the axis that carries the bars' lengths, which is x only on a sideways
  // plot.
  xi.include_zero = s.has_bar && s.sideways;
  xi.no_padding = s.slot_axis;
  xi.tick_count = x_count;
  xi.log = s.x_log;
  xi.time_unit = s.x_time;
  xi.limits = x_limits;
  xi.shared_domain = fit.x_domain;
  xi.meter = meter;
  BuiltAxis x = build_axis(xi);

  const grammar::SlotReach y_reach = grammar::slot_reach(plot, tables, ir::Channel::Y);
  AxisInputs yi;
  yi.frames = basis.tables;
  const auto y_slots = slot_tables(plot, basis.entries, s, ir::Channel::Y);
  yi.slot_frames = y_slots;
  yi.extra_columns = basis.y_columns;
  yi.base = s.y_base;
  yi.reach = {y_reach.ribbons, y_reach.all};
  yi.field = s.y_field;
  yi.categories = basis.y_categories ? &*basis.y_categories : nullptr;
  yi.slotted = s.bins_slots_along(ir::Channel::Y);
  // Only the bar term depends on the direction: slotted areas and binned steps ask for zero on y
  // even when the plot is sideways.
  yi.include_zero = (s.has_bar && !s.sideways) || s.area_slotted || s.step_binned;
  yi.no_padding = s.polar_without_x;
  yi.tick_count = y_count;
  yi.log = s.y_log;
  yi.time_unit = s.y_time;
  yi.limits = y_limits;
  yi.shared_domain = fit.y_domain;
  yi.meter = meter;
  BuiltAxis y = build_axis(yi);

  // 3-5. Binned cells.
  const bool cube = s.space == grammar::PlotSpace::Space;
  // Gathered once for both fits and the baseline, so all three see the same cells. In a cube,
  // cell_tables admits further marks.
  const auto cells = cell_tables(plot, basis.entries, cube);
  {
    const CellFit mode =
        cell_mode(plot, basis.x_categories.has_value(), s.x_log, s.x_time.has_value(), s.has_partition);
    // The ticks are moved into the call, so x.ticks must be assigned from the result before
    // anything reads it again. The fitted extent replaces the one build_axis gave.
    auto fitted = fit_to_cells(cells, kCellColumnsX, x.extent.first, x.extent.second, std::move(x.ticks), x_axis_limits,
                               mode, x_count.value_or(5), meter);
    x.ticks = std::move(fitted.ticks);
    x.extent = {fitted.low, fitted.high};
  }
  {
    const CellFit mode =
        cell_mode(plot, basis.y_categories.has_value(), s.y_log, s.y_time.has_value(), s.has_partition);
    // The same fit for y, with its own mode: a log x does not stop a linear y from being refitted.
    auto fitted = fit_to_cells(cells, kCellColumnsY, y.extent.first, y.extent.second, std::move(y.ticks), y_axis_limits,
                               mode, y_count.value_or(5), meter);
    y.ticks = std::move(fitted.ticks);
    y.extent = {fitted.low, fitted.high};
  }

  // 6. A network is laid out in the unit square.
  if (coord == ir::CoordKind::Network) {
    // Replaces whatever extents the fits left, with a margin of 0.06 around the unit square. It
    // has to run before the baseline step, which divides by the y span.
    x.extent = {-0.06, 1.06};
    y.extent = {-0.06, 1.06};
  }

  // 7. Where the lowest cell bottom lies.
  double baseline = 0.0;
  // The result stays infinite when no cell table holds a finite bottom, and the baseline then
  // remains 0.
  const double m = lowest_cell_bottom(cells, kInf);
  if (std::isfinite(m)) {
    // The baseline is a fraction of the y extent counted from its first end: for an extent of (-2,
    // 8) and a lowest bottom of 0 it is (0 + 2) / 10 = 0.2. A span near zero would make the
    // division meaningless, so the middle is used.
    const double span = y.extent.second - y.extent.first;
    baseline = std::fabs(span) < 1e-12 ? 0.5 : (m - y.extent.first) / span;
    // Bottoms outside the extent are pinned to an end: for (2, 12) and a bottom of 0, -0.2 becomes
    // 0. NaN compares with neither bound and comes through the clamp, hence the test after it.
    baseline = std::clamp(baseline, 0.0, 1.0);
    if (std::isnan(baseline)) baseline = 0.0;
  }

  // 8. Polar bars along a continuous x reach half a slot past the ends; a
  // stated end stays where it was stated.
  if (coord == ir::CoordKind::Polar && !basis.x_categories && !basis.bar_tables.empty()) {
    // Saved because the widening may move both ends. With only a low limit stated, the low end is
    // put back and the high end keeps its extra half slot.
    const Range before = x.extent;
    x.extent = widen_to_slot_support(basis.bar_tables, s.x_field, x.extent.first, x.extent.second, meter);
    // A limit that was dropped on the way to axis units counts as unstated, so its end stays
    // widened. When the fit marks its x domain as stated, neither end is put back.
    if (!fit.x_domain_stated) {
      if (x_axis_limits.first) x.extent.first = before.first;
      if (x_axis_limits.second) x.extent.second = before.second;
    }
  }

  // 9. Binned slots (bars, a histogram's outline) reach to their edges on a
  // flat plot.
  if (s.space == grammar::PlotSpace::Flat) {
    // Takes the outer of each pair of ends and ignores a NaN support: an extent of (0, 10) and a
    // support of (-0.5, 9.5) give (-0.5, 10). A field without support leaves the extent as it was.
    const auto reach_slots = [&](BuiltAxis& axis, ir::Channel channel, const std::string& field) {
      if (const auto support = slot_support(bin_slot_tables(basis.entries, s, channel), field, meter))
        axis.extent = {low_of(axis.extent.first, support->first),
                       high_of(axis.extent.second, support->second)};
    };
    if (!basis.x_categories) reach_slots(x, ir::Channel::X, s.x_field);
    if (!basis.y_categories) reach_slots(y, ir::Channel::Y, s.y_field);
  }

  // 10. One pile of bars without an x field.
  if (s.x_field.empty() && world.context) {
    // Resolving a layer's data needs a context, so the step is skipped without one. The first
    // layer that matches settles x for the plot: one slot of width 1 centred on 0, without ticks,
    // whatever the earlier steps found.
    for (const ir::Layer& layer : plot.layers) {
      if (grammar::bar_is_one_pile(plot, layer, world.context->resolve_data(layer))) {
        x.ticks = ticks::TickSpec{};
        x.extent = {-0.5, 0.5};
        break;
      }
    }
  }

  // 11. z.
  ticks::TickSpec z_ticks;
  // This range, with an empty tick list, stands when neither branch below applies, so z is defined
  // on flat plots too. A 3D network changes the range but still gets no ticks.
  Range z_range{0.0, 1.0};
  if (s.network_3d) {
    z_range = {-0.06, 1.06};
  } else if (cube || (coord == ir::CoordKind::Globe && !s.z_field.empty())) {
    // No categories, slots, shared domain or log flag are set for z, so those inputs keep their
    // defaults. The time unit is detected here from the field, whereas x and y take theirs from
    // the settings.
    AxisInputs zi;
    zi.frames = basis.tables;
    zi.field = s.z_field;
    zi.tick_count = axis_tick_count(plot, ir::Channel::Z);
    zi.time_unit = world.context ? detect_time(*world.context, s.z_field) : std::nullopt;
    zi.limits = axis_limits(plot, ir::Channel::Z);
    zi.meter = meter;
    BuiltAxis z = build_axis(zi);
    z_ticks = std::move(z.ticks);
    z_range = z.extent;
  }

  // 12.
  PanelAxes out;
  out.x = std::move(x.ticks);
  out.y = std::move(y.ticks);
  out.z = std::move(z_ticks);
  out.x_categories = basis.x_categories;
  out.y_categories = basis.y_categories;
  out.x_range = x.extent;
  out.y_range = y.extent;
  out.z_range = z_range;
  out.baseline = baseline;
  // The domains are the ones build_axis returned; the steps that changed the extents did not touch
  // them.
  out.x_domain = x.domain;
  out.y_domain = y.domain;
  return out;
}

std::vector<PanelAxes> panel_axes(const AxisWorld& world, const BasisInputs& inputs, std::size_t panels,
                                  std::span<const std::vector<TableRef>> drawn, const PanelAxes& whole,
                                  const FreeAxes& free) {
  std::vector<PanelAxes> out;
  // The test for zero panels also protects the division below.
  if (!(free.x || free.y || free.z) || panels == 0) return out;
  out.reserve(panels);
  const std::size_t frames = drawn.size() / panels;
  for (std::size_t p = 0; p < panels; ++p) {
    std::vector<AxisEntry> entries;
    entries.reserve(frames);
    // With 3 panels and 2 frames, drawn has 6 entries and panel 1 takes entries 1 and 4. All
    // frames of a panel go into one basis, so its axes cover the whole play and do not change from
    // frame to frame.
    for (std::size_t f = 0; f < frames; ++f) entries.emplace_back(drawn[f * panels + p]);
    const AxisBasis basis = axis_basis(inputs, std::move(entries));
    PanelAxes own = table_axes(world, basis);
    // Starting from a copy of the whole plot's record means the axes that are not free need no
    // code of their own.
    PanelAxes rec = whole;
    if (free.x) {
      rec.x = std::move(own.x);
      rec.x_categories = std::move(own.x_categories);
      rec.x_range = own.x_range;
      rec.x_domain = own.x_domain;
    }
    if (free.y) {
      rec.y = std::move(own.y);
      rec.y_categories = std::move(own.y_categories);
      rec.y_range = own.y_range;
      rec.y_domain = own.y_domain;
      // The baseline is a fraction of the y extent, so it has to travel with the y range. A panel
      // that is free only in x keeps the whole plot's.
      rec.baseline = own.baseline;
    }
    if (free.z) {
      rec.z = std::move(own.z);
      rec.z_range = own.z_range;
    }
    out.push_back(std::move(rec));
  }
  return out;
}

double latitude_at(ir::Preserve preserve, double target) {
  // The Mercator projection grows without bound towards the poles, so its search ends at a limit
  // short of them.
  const double edge = preserve == ir::Preserve::Angle ? grammar::kMercatorLimit : 90.0;
  double low = -edge;
  double high = edge;
  // The search relies on map_y rising with latitude. Fifty halvings of 180 degrees leave about
  // 1.6e-13 degrees. A target beyond an edge converges on that edge, and a NaN target, for which
  // the comparison is never true, on the lower one.
  for (int i = 0; i < 50; ++i) {
    const double mid = (low + high) * 0.5;
    if (map_y(preserve, mid) < target)
      low = mid;
    else
      high = mid;
  }
  return (low + high) * 0.5;
}

findings::Diagnostic widened_ticks_warning(std::string_view channel, std::string_view field, std::uint64_t count,
                                           const ticks::Widening& widening) {
  // An empty field prints as <column>, so the quoted call still reads as a call. The count before
  // widening appears twice, as what the request rounds to and as what narrower limits are
  // suggested for.
  return {fmt::format("kiv: `{}({}, tick_count = {})` rounds to {}, which puts more than {} ticks on this axis, the "
                      "most one axis draws. The axis draws {} instead, the finest spacing that fits, so it is still "
                      "labeled from end to end. Ask for fewer ticks, or leave `tick_count` off; for {}, narrow the "
                      "axis with `limits`.",
                      channel, field.empty() ? std::string_view("<column>") : field, count, widening.from,
                      axis_assembly::kMostTicksQuoted, widening.to, widening.from),
          findings::DiagnosticLevel::Warning};
}

SettledAxes settle_axes(const AxisWorld& world, const AxisBasis& whole_basis, const MapFrames& maps,
                        const BasisInputs& panel_scope, std::size_t panels,
                        std::span<const std::vector<TableRef>> drawn, double tick_font_size,
                        std::vector<findings::Diagnostic>& diagnostics) {
  using namespace axis_assembly;
  const ir::PlotSpec& plot = *world.plot;
  const AxisSettings& s = world.settings;
  SettledAxes out;

  // 1. The whole plot.
  out.whole = table_axes(world, whole_basis);
  // Copied rather than moved: panel_axes later copies out.whole for the axes that are not free,
  // and the steps below replace only these drawn lists.
  out.x_ticks = out.whole.x;
  out.y_ticks = out.whole.y;
  out.z_ticks = out.whole.z;

  // 2. Map axes in degrees.
  const bool map_axes = plot.coord.kind() == ir::CoordKind::Map && maps.whole;
  // The latitudes come first because the longitude ticks stand at the lower of them. A map without
  // a whole frame skips this and keeps the ticks from table_axes.
  if (map_axes) {
    const MapFrame& map = *maps.whole;
    const Range lat = map_latitudes_over(map.preserve, out.whole.y_range);
    out.map_latitudes = lat;
    AngleTicks lon = map_longitude_ticks(plot, map, lat, out.whole.x_range);
    out.x_ticks = std::move(lon.ticks);
    out.tick_longitudes = std::move(lon.degrees);
    out.y_ticks = std::move(map_latitude_ticks(plot, map, out.whole.y_range).ticks);
  }

  // 3. Free panels.
  auto free_of = [&](ir::Channel c) {
    // A channel without a definition counts as not free.
    const ir::ChannelDef* d = plot.axis_def(c);
    return d && d->free;
  };
  const FreeAxes free{.x = free_of(ir::Channel::X), .y = free_of(ir::Channel::Y), .z = free_of(ir::Channel::Z)};
  out.panels = panel_axes(world, panel_scope, panels, drawn, out.whole, free);
  // A map's free axes are read in degrees like its shared ones, each over
  // its own panel's degrees (the whole plot's when the panel has none).
  if (map_axes && !out.panels.empty()) {
    out.panel_degrees.reserve(out.panels.size());
    for (std::size_t p = 0; p < out.panels.size(); ++p) {
      PanelAxes& rec = out.panels[p];
      // The list of panel frames may be shorter than the panels or hold an empty entry; both fall
      // back to the whole map's frame, which map_axes guarantees.
      const MapFrame& frame = p < maps.panels.size() && maps.panels[p] ? *maps.panels[p] : *maps.whole;
      // The longitudes start as the whole plot's, which step 2 has set whenever map_axes holds.
      // They are replaced below only if the panel draws its own x ticks.
      MapDegrees degrees{*out.tick_longitudes, map_latitudes_over(frame.preserve, rec.y_range)};
      // An Equal Earth meridian meets a panel's foot at that panel's lowest
      // latitude: where y scales freely, the shared longitudes stand there.
      degrees.own_x_ticks = free.x || (free.y && frame.preserve == ir::Preserve::Area);
      if (degrees.own_x_ticks) {
        // When only y is free, the longitudes still span the whole map; just the latitude they are
        // placed at comes from the panel.
        AngleTicks lon = map_longitude_ticks(plot, free.x ? frame : *maps.whole, degrees.latitudes, rec.x_range);
        rec.x = std::move(lon.ticks);
        degrees.longitudes = std::move(lon.degrees);
      }
      if (free.y) rec.y = std::move(map_latitude_ticks(plot, frame, rec.y_range).ticks);
      out.panel_degrees.push_back(std::move(degrees));
    }
  }

  // 4. Room for free panels' own tick labels.
  out.room_x = free.y ? widest_tick_label(out.panels, tick_font_size) + 8.0 : 0.0;
  // The directions cross: a free y needs width beside the panel, a free x needs height below it.
  // This step follows the map step because the labels measured for the width must already be in
  // degrees.
  out.room_y = free.x ? 8.0 + ir::kTextHeight * tick_font_size : 0.0;

  // 5. z title.
  const ir::ChannelDef* z_def = plot.axis_def(ir::Channel::Z);
  // A stated label wins over one derived from the field. The label synthesized from the layers is
  // a last resort for 3D space when z has no field.
  if (plot.z_axis.label) {
    out.z_title = *plot.z_axis.label;
  } else {
    out.z_title = z_def ? ticks::auto_label(z_def->field) : std::string();
  }
  if (out.z_title.empty() && (!z_def || z_def->field.empty()) && s.space == grammar::PlotSpace::Space)
    out.z_title = synth_y_label(plot.layers).value_or(std::string());

  // 6. Feet of values.
  out.y_foot = s.y_log ? -kInf : 0.0;
  // A logarithm falls to -infinity as its value nears 0, so that is where values start on a log
  // axis. On a sideways plot the measure is x, so a log x with a linear y gives a finite y_foot
  // and an infinite measure_foot.
  out.measure_foot = (s.sideways ? s.x_log : s.y_log) ? -kInf : 0.0;

  // 7. x and y titles; a sideways plot titles x by the measure axis's rules.
  out.x_title = axis_title(plot.x_axis.label, plot, ir::Channel::X, s.sideways);
  // The last argument is opposite for the two calls, so exactly one axis is titled as the measure.
  out.y_title = axis_title(plot.y_axis.label, plot, ir::Channel::Y, !s.sideways);

  // 8. A depth axis shows no ticks.
  if (s.y_is_depth) {
    // Must follow the map ticks and the titles, which it overrides; only a stated label survives.
    // The replaced list also loses its widening note, so step 10 finds none in it.
    out.y_ticks = ticks::TickSpec{};
    out.y_title = plot.y_axis.label.value_or(std::string());
  }

  // 9. A centred stack's measure has no meaningful ticks.
  if (std::any_of(plot.layers.begin(), plot.layers.end(),
                  [](const ir::Layer& layer) { return transform::stacks_off_zero(layer); })) {
    // One such layer blanks the axis for all layers that share it. The measure is x on a sideways
    // plot and y otherwise.
    if (s.sideways) {
      out.x_ticks = ticks::TickSpec{};
      out.x_title = plot.x_axis.label.value_or(std::string());
    } else {
      out.y_ticks = ticks::TickSpec{};
      out.y_title = plot.y_axis.label.value_or(std::string());
    }
  }

  // 10. One warning per axis whose requested spacing was widened.
  for (ir::Channel c : ir::kPositionChannels) {
    const auto count = axis_tick_count(plot, c);
    // Only a requested count can be reported; a default that had to be widened stays silent.
    if (!count) continue;
    const ir::ChannelDef* d = plot.axis_def(c);
    const ticks::TickSpec* drawn_list = c == ir::Channel::X   ? &out.x_ticks
                                        : c == ir::Channel::Y ? &out.y_ticks
                                                              : &out.z_ticks;
    const bool is_free = c == ir::Channel::X ? free.x : c == ir::Channel::Y ? free.y : free.z;
    const ticks::Widening* note = nullptr;
    if (is_free) {
      // On a free axis the panels' own lists are read instead of the whole plot's. The first panel
      // with a note speaks for all, which keeps it to one warning per axis.
      for (const PanelAxes& p : out.panels) {
        const ticks::TickSpec& t = c == ir::Channel::X ? p.x : c == ir::Channel::Y ? p.y : p.z;
        if (t.widening) {
          note = &*t.widening;
          break;
        }
      }
    } else if (drawn_list->widening) {
      note = &*drawn_list->widening;
    }
    if (note)
      diagnostics.push_back(
          widened_ticks_warning(channel_word(c), d ? d->field : std::string_view(), *count, *note));
  }
  return out;
}

SettledAxes settle_plot_axes(const AxisWorld& world, const DomainFacts& facts, const LayerData& data,
                             const MapFrames& map, double tick_font_size,
                             std::vector<findings::Diagnostic>& diagnostics) {
  // The scope borrows from world and facts and is used twice, for the whole basis here and for
  // each panel's in panel_axes, so panels order their categories by the same ranks as the whole
  // plot.
  BasisInputs basis_scope;
  basis_scope.plot = world.plot;
  basis_scope.axes = &world.settings;
  basis_scope.x_ranks = &facts.x_ranks;
  basis_scope.y_ranks = &facts.y_ranks;
  basis_scope.fit = world.fit;
  basis_scope.meter = world.context ? world.context->meter : nullptr;
  std::vector<AxisEntry> all_entries;
  all_entries.reserve(data.drawn.size());
  // Every frame of every panel goes in, so the shared axes cover all that is ever drawn.
  for (const auto& entry : data.drawn) all_entries.emplace_back(entry);
  const AxisBasis whole_basis = axis_basis(basis_scope, std::move(all_entries));
  return settle_axes(world, whole_basis, map, basis_scope, data.panel_count(), data.drawn, tick_font_size,
                     diagnostics);
}

}  // namespace kiv::render::plan
