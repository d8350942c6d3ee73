/*
 * Settles which tick labels are drawn and the panel grid that holds them. Label room shapes the
 * panels and panel size decides which labels fit, so fit_labels works in passes: lay out with
 * every label, turn colliding x names and lay out again, choose a stride per axis from pixel
 * positions in the first panel, then lay out once more if anything was thinned. The small helpers
 * turn axis values into pixels and search for strides. Warnings are appended along the way, and
 * label_fit_input builds the input from the settled axes.
 */
#include "render/plan/label_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/plan/thinning.h"
#include "render/text.h"
#include "values/num.h"

namespace kiv::render::plan {

namespace label_fit {
namespace {

// The label gap: a tick label's height plus one pixel.
double label_gap(double tick_font_size) { return ir::kTextHeight * tick_font_size + 1.0; }

// Maps 5 in the range (0, 20) to 0.25. The result is not clamped, so a value outside the range
// falls outside 0..1. The floor on the width keeps a range of zero width from dividing by zero.
double fraction(double v, std::pair<double, double> range) {
  return (v - range.first) / std::max(range.second - range.first, 1e-12);
}

// Takes absolute differences because y positions fall as values rise. Fewer than two positions
// leave the infinity in place, which is returned as 0 so that no infinite gap reaches a message.
double smallest_gap(std::span<const double> positions) {
  double s = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < positions.size(); ++i) s = std::min(s, std::fabs(positions[i] - positions[i - 1]));
  return std::isfinite(s) ? s : 0.0;
}

// How the labels of one axis are tested: names (categories) or numbers, or
// not at all (no labels, labels per panel, polar, or numbers on a map).
enum class Labels : std::uint8_t { None, Names, Numbers };

// Zero stands for no count asked for; fit_labels reports only counts of 2 or more, so an unset
// count stays silent.
std::uint64_t tick_count(const ir::PlotSpec& plot, ir::Channel c) {
  const ir::ChannelDef* d = plot.axis_def(c);
  return d && d->tick_count ? *d->tick_count : 0;
}

}  // namespace
}  // namespace label_fit

std::vector<double> x_positions(std::span<const double> values, std::pair<double, double> range,
                                const layout::Rect& plot) {
  std::vector<double> out;
  out.reserve(values.size());
  for (double v : values) out.push_back(plot.x0 + label_fit::fraction(v, range) * (plot.x1 - plot.x0));
  return out;
}

// Pixel y grows downward, so the low end of the range sits at y1. With y0 = 20 and y1 = 220, a
// fraction of 0.25 lands at 170.
std::vector<double> y_positions(std::span<const double> values, std::pair<double, double> range,
                                const layout::Rect& plot) {
  std::vector<double> out;
  out.reserve(values.size());
  for (double v : values) out.push_back(plot.y1 - label_fit::fraction(v, range) * (plot.y1 - plot.y0));
  return out;
}

std::vector<double> label_widths(std::span<const std::string> labels, double font_size) {
  std::vector<double> out;
  out.reserve(labels.size());
  for (const auto& l : labels) out.push_back(text::estimate_text_width(l, font_size));
  return out;
}

// With no position or just one the loop doesn't run and the stride is 1, which fit_labels takes as
// nothing to thin.
std::size_t names_stride(std::span<const double> positions, std::span<const double> widths, double gap,
                         double angle) {
  const std::size_t n = positions.size();
  for (std::size_t k = 1; k < n; ++k)
    if (layout::names_clear(positions, widths, k, gap, angle)) return k;
  return std::max<std::size_t>(n, 1);
}

// Only the strides offered by number_strides are tried, not every integer. The fixed 90 gives the
// same test as for x labels turned a quarter: up a y axis, too, it is text height that separates
// neighbours.
std::size_t stacked_numbers_stride(std::span<const double> values, std::span<const double> positions,
                                   std::span<const double> widths, double gap, bool round) {
  for (std::size_t k : layout::number_strides(values, round))
    if (layout::names_clear(positions, widths, k, gap, 90.0)) return k;
  return std::max<std::size_t>(positions.size(), 1);
}

// The three counts can all differ: a tick_count of 20 may have led to 21 chosen ticks, of which 11
// are kept. An empty field name is shown as a placeholder.
findings::Diagnostic tick_count_not_honoured(char axis, std::string_view field, std::uint64_t tick_count,
                                             std::size_t chosen, std::size_t kept) {
  const bool x = axis == 'x';
  std::string m = "kiv: `";
  m += axis;
  m += '(';
  m += field.empty() ? std::string_view("<column>") : field;
  m += ", tick_count = ";
  m += std::to_string(tick_count);
  m += ")` asks for about ";
  m += std::to_string(tick_count);
  m += " ticks, and the ";
  m += std::to_string(chosen);
  m += " ticks it chose do not fit ";
  m += x ? "side by side" : "one above another";
  m += " at this size, so ";
  m += std::to_string(kept);
  m += " of them are drawn. A smaller `tick_count`, or ";
  m += x ? "a wider plot (`theme(width = )`)" : "a taller plot (`theme(height = )`)";
  m += ", draws them all.";
  return {std::move(m), findings::DiagnosticLevel::Warning};
}

LabelFit fit_labels(LabelFitInput in, findings::Diagnostics& diagnostics) {
  using namespace label_fit;
  const CellSettings& r = *in.renderer;
  const ir::PlotSpec& plot = *in.plot;
  const ir::ThemeSpec theme = plot.theme.resolved();
  const ir::CoordKind coord = plot.coord.kind();
  const bool polar = coord == ir::CoordKind::Polar;
  const bool map = coord == ir::CoordKind::Map;
  // Either the coordinate kind or the plot space is enough to leave an axis unlabelled. The lists
  // and titles below then stay empty, both label kinds stay None and both strides stay 1.
  const bool unlabelled = coord == ir::CoordKind::Nest || coord == ir::CoordKind::Network ||
                          coord == ir::CoordKind::Globe || in.axes->space == grammar::PlotSpace::Space ||
                          in.axes->space == grammar::PlotSpace::Nest || in.axes->space == grammar::PlotSpace::Globe ||
                          in.axes->space == grammar::PlotSpace::Network;
  const ir::ChannelDef* x_def = plot.axis_def(ir::Channel::X);
  const ir::ChannelDef* y_def = plot.axis_def(ir::Channel::Y);
  const bool x_free = x_def && x_def->free;
  const bool y_free = y_def && y_def->free;

  // The lists and titles the grid leaves room for.
  static const ticks::TickSpec kNoTicks{};
  // A missing tick list reads as an empty one. The empty list is static because references and
  // pointers to it are used throughout the function.
  const ticks::TickSpec& x_all = in.x_ticks ? *in.x_ticks : kNoTicks;
  const ticks::TickSpec& y_all = in.y_ticks ? *in.y_ticks : kNoTicks;
  const ticks::TickSpec* x_list = &kNoTicks;
  const ticks::TickSpec* y_list = &kNoTicks;
  bool x_title = false;
  bool y_title = false;
  // A polar plot reserves room for its titles but keeps both lists empty, so the grid leaves no
  // tick-label room beside or below the panels.
  if (polar) {
    x_title = !in.x_title.empty();
    y_title = !in.y_title.empty();
  } else if (!unlabelled) {
    if (r.fit.show_x_axis) {
      x_list = &x_all;
      x_title = !in.x_title.empty();
    }
    if (r.fit.show_y_axis) {
      y_list = &y_all;
      y_title = !in.y_title.empty();
    }
  }

  LabelFit out;
  out.x_labelled = !x_list->labels.empty();
  // The facet levels are moved out of the input here, so in.col_levels and in.row_levels must not
  // be read after this call.
  out.setup = grid_setup(r, plot, x_title, y_title, in.fixed_ratio, std::move(in.col_levels),
                         std::move(in.row_levels), in.room_x, in.room_y);
  const GridFor& setup = out.setup;
  const double gap = label_gap(r.tick_font_size);

  // 1. First grid.
  layout::PanelGrid first = grid_for(setup, *x_list, *y_list, theme.tick_angle, in.legend_width, r.fit);

  // 2. Turning the x labels.
  const bool x_has = !x_list->labels.empty();
  const bool y_has = !y_list->labels.empty();
  // The kind selects the stride test, the thinning function and the warning. None leaves the
  // stride at 1. Category names are tested on a map too; only numbers are exempt there.
  Labels x_kind = Labels::None;
  if (x_has && !x_free && !polar) {
    if (in.x_categories) x_kind = Labels::Names;
    else if (!map) x_kind = Labels::Numbers;
  }
  Labels y_kind = Labels::None;
  if (y_has && !y_free && !polar) {
    if (in.y_categories) y_kind = Labels::Names;
    else if (!map) y_kind = Labels::Numbers;
  }
  const std::vector<double> x_widths = label_widths(x_list->labels, r.tick_font_size);
  const std::vector<double> y_widths = label_widths(y_list->labels, r.tick_font_size);
  // True only when this phase turns the labels itself. The first grid already used the theme's
  // angle, so it is out of date only in that case.
  bool turned_here = false;
  // A theme angle wins even when it is 0: x_rotated is then set, and colliding names are thinned
  // rather than turned to 90.
  if (theme.tick_angle) {
    out.x_rotated = true;
    out.x_angle = *theme.tick_angle;
  } else if (x_kind == Labels::Names && !first.panels.empty()) {
    const auto at = x_positions(x_list->values, in.x_range, first.panels[0].plot);
    // Tested with no gap, so names turn only when they actually collide. The stride test further
    // down asks for the full gap.
    if (!layout::names_clear(at, x_widths, 1, 0.0, 0.0)) {
      out.x_rotated = true;
      out.x_angle = 90.0;
      turned_here = true;
    }
  }
  // Stays empty when nothing was turned; otherwise the later grids must all get this angle, or
  // their room would not match the drawn labels.
  const std::optional<double> angle = out.x_rotated ? std::optional<double>(out.x_angle) : std::nullopt;

  // 3. Second grid.
  layout::PanelGrid second =
      turned_here ? grid_for(setup, *x_list, *y_list, angle, in.legend_width, r.fit) : std::move(first);

  // 4, 5. Strides, tested in the second grid's first panel.
  const bool x_round = !in.axes->x_log && !in.axes->x_time;
  // Log and time axes pass false. The same flag goes to the stride search and to thin_numbers, so
  // both work from the same idea of the ticks.
  const bool y_round = !in.axes->y_log && !in.axes->y_time;
  std::vector<double> x_at;
  std::vector<double> y_at;
  // Without panels there is nothing to measure against: the strides stay 1 and the position lists
  // stay empty.
  if (!second.panels.empty()) {
    const layout::Rect& p = second.panels[0].plot;
    x_at = x_positions(x_list->values, in.x_range, p);
    y_at = y_positions(y_list->values, in.y_range, p);
    // Numbers at a theme angle take the names test because numbers_stride is given no angle.
    if (x_kind == Labels::Names || (x_kind == Labels::Numbers && theme.tick_angle))
      out.x_stride = names_stride(x_at, x_widths, gap, out.x_rotated ? out.x_angle : 0.0);
    else if (x_kind == Labels::Numbers)
      out.x_stride = layout::numbers_stride(x_list->values, x_at, x_widths, p.x0, p.x1, second.cols >= 2, x_round);
    if (y_kind == Labels::Names) out.y_stride = names_stride(y_at, y_widths, gap, 90.0);
    else if (y_kind == Labels::Numbers)
      out.y_stride = stacked_numbers_stride(y_list->values, y_at, y_widths, gap, y_round);
  }

  // 8. Thinned lists (made first: their sizes enter the messages).
  out.x_ticks = x_all;
  // The full lists are returned even for a hidden axis, so these outputs can hold labels for which
  // the grid left no room.
  out.y_ticks = y_all;
  if (out.x_stride >= 2)
    out.x_ticks = x_kind == Labels::Names ? thin_names(*x_list, out.x_stride)
                                             : thin_numbers(*x_list, out.x_stride, x_round);
  // A stride of 2 or more implies that the kind is Names or Numbers, so the second branch can only
  // mean Numbers.
  if (out.y_stride >= 2)
    out.y_ticks = y_kind == Labels::Names ? thin_names(*y_list, out.y_stride)
                                             : thin_numbers(*y_list, out.y_stride, y_round);

  // 6. Thinned names, reported with the height at which every name fits.
  if ((x_kind == Labels::Names && out.x_stride >= 2) || (y_kind == Labels::Names && out.y_stride >= 2)) {
    // Laid out with every label and no turning, to measure how much of the height the panels get
    // in that state.
    const layout::PanelGrid flat = grid_for(setup, *x_list, *y_list, std::nullopt, in.legend_width, r.fit);
    const double h = flat.panels.empty() ? 0.0 : flat.panels[0].plot.y1 - flat.panels[0].plot.y0;
    const double rows = static_cast<double>(second.rows);
    // The height that goes to everything but the panels: 400 px with two rows of 150 px panels
    // leaves 100.
    const double e = flat.panels.empty() ? 0.0 : r.height - rows * h;
    // Gives each axis unit one label gap in every panel row, adds the height outside the panels
    // and rounds up to the next 10 px. Two rows, a range 10 wide, a gap of 13 and 87 px outside
    // make 347, reported as 350. The x names are costed the same way, so the figure is a height
    // for both axes.
    auto needed = [&](std::pair<double, double> range) {
      return std::ceil((rows * (range.second - range.first) * gap + e) / 10.0) * 10.0;
    };
    if (x_kind == Labels::Names && out.x_stride >= 2)
      diagnostics.push_back(thinned_names('x', in.axes->x_field, x_list->values.size(), out.x_stride, smallest_gap(x_at),
                                          gap, out.x_angle, needed(in.x_range), out.x_rotated));
    // The y labels are never turned in this phase, hence the fixed angle 0 and false.
    if (y_kind == Labels::Names && out.y_stride >= 2)
      diagnostics.push_back(thinned_names('y', in.axes->y_field, y_list->values.size(), out.y_stride, smallest_gap(y_at),
                                          gap, 0.0, needed(in.y_range), false));
  }

  // 7. Tick counts that could not be honoured.
  const std::uint64_t x_count = tick_count(plot, ir::Channel::X);
  const std::uint64_t y_count = tick_count(plot, ir::Channel::Y);
  // Thinned names were reported above, so this covers numeric axes only, and only where the plot
  // asked for a count. Ticks thinned without such a request give no warning.
  if (x_kind == Labels::Numbers && out.x_stride >= 2 && x_count >= 2)
    diagnostics.push_back(tick_count_not_honoured('x', x_def ? std::string_view(x_def->field) : std::string_view{},
                                                  x_count, x_list->values.size(), out.x_ticks.values.size()));
  if (y_kind == Labels::Numbers && out.y_stride >= 2 && y_count >= 2)
    diagnostics.push_back(tick_count_not_honoured('y', y_def ? std::string_view(y_def->field) : std::string_view{},
                                                  y_count, y_list->values.size(), out.y_ticks.values.size()));

  // 9. Final grid.
  if (out.x_stride >= 2 || out.y_stride >= 2) {
    // An axis without labels in the grid must pass its empty list here. Its output list may still
    // be full, and passing that would reserve room for labels that are not drawn.
    const ticks::TickSpec& xs = x_has ? out.x_ticks : *x_list;
    const ticks::TickSpec& ys = y_has ? out.y_ticks : *y_list;
    out.grid = grid_for(setup, xs, ys, angle, in.legend_width, r.fit);
  } else {
    // Nothing was thinned, so the second grid already matches the final labels and is taken over
    // as it is.
    out.grid = std::move(second);
  }

  // 10. Dot piles.
  if (!out.grid.panels.empty())
    if (auto w = pile_overlap_warning(plot.layers, in.y_range, out.grid.panels[0].plot, r.point_radius, in.axes->y_field,
                                      in.wholes))
      diagnostics.push_back(std::move(*w));
  return out;
}

// The result points into the renderer, plot, axes and settled axes, and its spans into the
// caller's layer tables, so all of these must outlive the fit_labels call.
LabelFitInput label_fit_input(const CellSettings& renderer, const ir::PlotSpec& plot, const AxisSettings& axes,
                              const SettledAxes& settled, const LayerData& data, std::span<const Whole> wholes,
                              double legend_width, std::optional<double> fixed_ratio) {
  const PanelAxes& whole = settled.whole;
  LabelFitInput in;
  in.renderer = &renderer;
  in.plot = &plot;
  in.axes = &axes;
  in.x_ticks = &settled.x_ticks;
  in.y_ticks = &settled.y_ticks;
  in.x_range = whole.x_range;
  in.y_range = whole.y_range;
  // A null pointer marks an axis without categories, which fit_labels then treats as numeric.
  in.x_categories = whole.x_categories ? &*whole.x_categories : nullptr;
  in.y_categories = whole.y_categories ? &*whole.y_categories : nullptr;
  in.x_title = settled.x_title;
  in.y_title = settled.y_title;
  in.legend_width = legend_width;
  in.room_x = settled.room_x;
  in.room_y = settled.room_y;
  in.fixed_ratio = fixed_ratio;
  // The facet levels are copied because fit_labels moves them out of its input, while the layer
  // data must keep its own.
  in.col_levels = data.col_levels;
  in.row_levels = data.row_levels;
  in.wholes = wholes;
  return in;
}

}  // namespace kiv::render::plan
