/*
 * Places a map's degree ticks in projected units, and works out axis titles and the widest y
 * label. angle_ticks chooses round values in degrees and sends each through the projection its
 * caller passes in; map_x_at and map_y compute such positions. No state is kept between calls.
 */
#include "render/plan/panel_axes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/geo.h"
#include "render/text.h"

namespace kiv::render::plan {

namespace angle_text {
namespace {

std::string angle_degree_text(const std::string& s) { return s + "°"; }

}  // namespace
}  // namespace angle_text

AngleTicks angle_ticks(std::uint64_t count, const std::function<double(double)>& project, Range degrees,
                       Range projected) {
  using namespace angle_text;
  const ticks::TickSpec deg = ticks::nice_ticks_within(degrees.first, degrees.second, count, degrees);
  const double lo = std::fmin(projected.first, projected.second);
  const double hi = std::fmax(projected.first, projected.second);
  // Rounding in the projection can put a tick at the very end just outside, so the ends give way
  // by a billionth of the span: 2e-7 for a span of 200. The floor keeps this above zero when both
  // ends meet.
  const double tol = std::max(std::fabs(hi - lo), 1e-12) * 1e-9;
  AngleTicks out;
  for (std::size_t i = 0; i < deg.values.size(); ++i) {
    const double v = deg.values[i];
    // Written as a negated test so that NaN is dropped too, as in the test of the projected
    // position below.
    if (!(degrees.first <= v && v <= degrees.second)) continue;
    const double at = project(v);
    if (!(lo - tol <= at && at <= hi + tol)) continue;
    // Positions, labels and degrees are appended together, so one index reads the same tick in all
    // three.
    out.ticks.values.push_back(at);
    out.ticks.labels.push_back(angle_degree_text(i < deg.labels.size() ? deg.labels[i] : std::string()));
    out.degrees.push_back(v);
  }
  if (deg.widening)
    out.ticks.widening = ticks::Widening{angle_degree_text(deg.widening->from), angle_degree_text(deg.widening->to)};
  // Even degrees can lie unevenly in the plane, so the step is the smallest gap between
  // neighbours: positions 0, 10 and 21 give 10. Gaps of 1e-12 or less are passed over, and without
  // a usable gap the step is 1.
  double step = std::numeric_limits<double>::infinity();
  const auto& vals = out.ticks.values;
  for (std::size_t i = 1; i < vals.size(); ++i) {
    const double d = std::fabs(vals[i] - vals[i - 1]);
    if (d > 1e-12) step = std::min(step, d);
  }
  out.ticks.step = std::isfinite(step) ? step : 1.0;
  return out;
}

double map_x_at(ir::Preserve preserve, double latitude, double longitude) {
  // The projection takes longitude first, the reverse of this function's order.
  return geo::project_x(preserve, longitude, latitude);
}

double map_y(ir::Preserve preserve, double latitude) { return geo::project_y(preserve, latitude); }

std::string axis_title(const std::optional<std::string>& label, const ir::PlotSpec& plot, ir::Channel channel,
                       bool is_y) {
  // A stated label wins even when it is empty.
  if (label) return *label;
  const ir::ChannelDef* def = plot.axis_def(channel);
  if (!is_y) return def ? ticks::auto_label(def->field) : std::string();
  // One stacked layer with shares is enough, and it goes before the y field's own name.
  for (const ir::Layer& layer : plot.layers) {
    const bool stacks = ir::has_transform(layer, ir::Transform::Stack);
    if (stacks && layer.stack && layer.stack->share.value_or(false)) return "Share";
  }
  if (def && !def->field.empty()) return ticks::auto_label(def->field);
  return synth_y_label(plot.layers).value_or(std::string());
}

double widest_tick_label(std::span<const PanelAxes> panels, double font_size) {
  // Stays 0 when there are no panels or no labels; widths are estimates from the text.
  double widest = 0.0;
  for (const PanelAxes& p : panels)
    for (const std::string& label : p.y.labels) widest = std::fmax(widest, text::estimate_text_width(label, font_size));
  return widest;
}

}  // namespace kiv::render::plan
