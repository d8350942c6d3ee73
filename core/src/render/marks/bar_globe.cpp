/*
 * Turns longitude, latitude and value into straight lines on an orthographic view of the sphere.
 * write_bars_globe turns each place into view coordinates, gets the height from spike_length and
 * the part that shows from spike_reach, and gathers the results as Spikes. Nothing is written
 * until the spikes are sorted by depth, since SVG paints in document order and later lines cover
 * earlier ones. The row number travels with each spike so that its colour can still be looked up
 * after the sort.
 */
#include "render/marks/bar_globe.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <vector>

#include "render/geo.h"
#include "render/palette.h"
#include "render/text.h"

namespace kiv::render::marks::bar {

namespace bar_globe {
namespace {

// Both ends are in screen pixels. The key is the cosine of the angular distance from the view
// centre: 1 at the centre, 0 on the outline, below 0 behind the sphere.
struct Spike {
  double key = 0.0;
  std::size_t row = 0;
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
};

}  // namespace
}  // namespace bar_globe

// The cap holds only from above: with z_max 10, a value of 5 gives 0.2 and 20 gives 0.4. Callers
// must pass a z_max above 0 and a value not below 0.
double spike_length(double value, double z_max) { return 0.4 * std::min(value / z_max, 1.0); }

std::optional<SpikeReach> spike_reach(double cos_c, double length) {
  if (!std::isfinite(cos_c) || !(length >= 0.0)) return std::nullopt;
  const double tip = 1.0 + length;
  if (cos_c >= 0.0) return SpikeReach{.base = 1.0, .tip = tip};
  // Behind the sphere the spike shows from where it rises past the outline,
  // at the distance 1 / q from the centre; a rounding that takes |cos c|
  // past 1 leaves no outline to rise past.
  const double q = std::sqrt(1.0 - cos_c * cos_c);
  // With cos_c = -0.6, q is 0.8 and the outline is passed at 1.25: a length of 0.4 shows from 1.25
  // to 1.4, while 0.2 ends at 1.2 and stays hidden. Both tests are negated so that a NaN q also
  // ends here.
  if (!(q > 1e-9) || !(1.0 / q <= tip)) return std::nullopt;
  return SpikeReach{.base = 1.0 / q, .tip = tip};
}

void write_bars_globe(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                      const globe::Globe& globe, std::string_view x_field, std::string_view y_field,
                      std::string_view z_field, double z_high, std::string_view clip_id, const Paint& paint,
                      work::Meter* meter) {
  using namespace bar_globe;
  // 1-2. Places, values and the top of the range.
  if (table.columns.empty()) return;
  const auto* lon = table.float_col(x_field);
  const auto* lat = table.float_col(y_field);
  const auto* val = table.float_col(z_field);
  if (!lon || !lat || !val) return;
  // The negated form turns away a NaN top as well, which would otherwise reach the division in
  // spike_length.
  if (!(z_high > 0.0)) return;
  const std::size_t n = std::min({lon->size(), lat->size(), val->size()});

  // 3. Colour source.
  const ir::ChannelDef* color = ir::own_binding(layer, ir::Channel::Color);
  const auto* color_text = color ? table.str_col(color->field) : nullptr;
  // Text wins over numbers: the ramp is used only when the field is no text column.
  const auto* color_num = color && !color_text ? table.float_col(color->field) : nullptr;
  const scale::ChannelScale color_scale =
      color_num ? whole.channel_scale(layer, ir::Channel::Color) : scale::ChannelScale{};
  const std::string fixed = layer.style.color ? text::esc(*layer.style.color) : std::string(kDefaultColor);
  const double width = layer.style.size ? *layer.style.size : 2.5;
  const double opacity = layer.style.opacity ? *layer.style.opacity : 0.9;

  // 4. Spikes.
  std::vector<Spike> spikes;
  spikes.reserve(n);
  for (std::size_t r = 0; r < n; ++r) {
    const double l = (*lon)[r];
    const double v = (*val)[r];
    const double p = (*lat)[r];
    if (!std::isfinite(l) || !std::isfinite(v) || v < 0.0 || !std::isfinite(p)) continue;
    const double lam = l * geo::kDegree;
    const double phi = p * geo::kDegree;
    const double sl = std::sin(lam), cl = std::cos(lam);
    const double sd = sl * globe.cos_turn - cl * globe.sin_turn;  // sin(λ − λ0)
    const double cd = cl * globe.cos_turn + sl * globe.sin_turn;  // cos(λ − λ0)
    const double sp = std::sin(phi), cp = std::cos(phi);
    const double x = cp * sd;
    const double y = globe.cos_tilt * sp - globe.sin_tilt * cp * cd;
    // The place on the unit sphere in view axes: x to the right, y up, k towards the viewer.
    // Without tilt, a place on the equator at the central longitude gives x = 0, y = 0, k = 1, so
    // its spike points straight at the viewer and both ends fall on the centre.
    const double k = globe.sin_tilt * sp + globe.cos_tilt * cp * cd;
    const auto reach = spike_reach(k, spike_length(v, z_high));
    if (!reach) continue;
    // Base and tip scale the same direction from the centre, so the spike stays radial; y is
    // subtracted because screen y grows downwards.
    Spike s{.key = k, .row = r, .x0 = globe.cx + reach->base * globe.r * x, .y0 = globe.cy - reach->base * globe.r * y,
            .x1 = globe.cx + reach->tip * globe.r * x, .y1 = globe.cy - reach->tip * globe.r * y};
    if (!std::isfinite(s.x0) || !std::isfinite(s.y0) || !std::isfinite(s.x1) || !std::isfinite(s.y1)) continue;
    spikes.push_back(s);
  }

  // 5. Far first.
  work::charge(meter, work::Kind::SortSteps, work::sort_steps(spikes.size()));
  // Equal depths keep their row order, so the output is the same on every run.
  std::stable_sort(spikes.begin(), spikes.end(), [](const Spike& a, const Spike& b) { return a.key < b.key; });

  // 6-8. The group and its lines.
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), clip_id);
  std::string ramp_color;
  // Declared outside the loop because cat is a view and must not outlive its text; ramp_color
  // stands outside for the same reason.
  const std::string past_the_end;
  for (const Spike& s : spikes) {
    std::string_view colour = fixed;
    if (color_text) {
      colour = kDefaultColor;
      if (paint.colors) {
        const std::string_view cat = s.row < color_text->size() ? (*color_text)[s.row] : past_the_end;
        const auto it = paint.colors->find(cat);
        if (it != paint.colors->end()) colour = it->second;
      }
    } else if (color_num) {
      const double w = s.row < color_num->size() ? (*color_num)[s.row] : std::numeric_limits<double>::quiet_NaN();
      ramp_color = palette::ramp_at(paint.stops, scale_fraction(color_scale, w));
      colour = ramp_color;
    }
    fmt::format_to(std::back_inserter(out),
                   FMT_COMPILE("    <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"{}\" stroke-width=\"{}\" "
                               "stroke-opacity=\"{}\" stroke-linecap=\"round\"/>\n"),
                   num::Fixed{s.x0, 2}, num::Fixed{s.y0, 2}, num::Fixed{s.x1, 2}, num::Fixed{s.y1, 2}, colour,
                   num::Shortest{width}, num::Fixed{opacity, 3});
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::bar
