/*
 * Works out where a panel's drawing area lies and writes the SVG that opens it: a filled
 * background and a clip path for the marks. Flat panels use the plot rectangle as it is, while
 * polar and globe panels first derive a centre and radius from it and then write circles from that
 * frame. The spike allowance has to be the same value when the globe is sized and when it is
 * written, since one shrinks the sphere and the other widens its clip. The writers append to the
 * string they are given.
 */
#include "render/svg/panel_head.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include <fmt/format.h>

#include "render/geo.h"
#include "render/svg/guides.h"
#include "render/text.h"
#include "values/num.h"

namespace kiv::render::svg {

std::string panel_fill(const ir::ThemeSpec& resolved_theme) {
  return text::esc(resolved_theme.background.value_or(std::string(ir::kPanelBackground)));
}

// The id comes from the corners in tenths of a pixel, so x0 = 12.34 gives 123. Rectangles that
// agree to that precision get the same id.
std::string clip_id(const PlotRect& rect) {
  return fmt::format("clip-{}-{}-{}-{}", num::round_int64(rect.x0 * 10.0), num::round_int64(rect.y0 * 10.0),
                     num::round_int64(rect.x1 * 10.0), num::round_int64(rect.y1 * 10.0));
}

void write_plane_panel(std::string& svg, const PlotRect& rect, std::string_view clip, std::string_view fill) {
  const std::string x = num::shortest(rect.x0);
  const std::string y = num::shortest(rect.y0);
  const std::string w = num::shortest(rect.width());
  const std::string h = num::shortest(rect.height());
  fmt::format_to(std::back_inserter(svg), "  <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\"/>\n", x, y,
                 w, h, fill);
  fmt::format_to(std::back_inserter(svg),
                 "  <clipPath id=\"{}\"><rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\"/></clipPath>\n", clip, x, y,
                 w, h);
}

PolarLabelRoom polar_label_room(double tick_font_size, bool without_x) {
  if (without_x) return {};
  return {.pad = ir::kTextHeight * tick_font_size + 13.0, .side = 24.0};
}

polar::Polar polar_frame(const PlotRect& rect, double start_degrees, double tick_font_size, bool without_x,
                         std::size_t x_category_count) {
  const PolarLabelRoom room = polar_label_room(tick_font_size, without_x);
  polar::Polar p;
  p.cx = rect.x0 + rect.width() / 2.0;
  p.cy = rect.y0 + rect.height() / 2.0;
  // The side room is taken from the width only. With a pad of 25, a 400 by 300 rectangle gives
  // min(200 - 25 - 24, 150 - 25) = 125.
  const double rho = std::min(rect.width() / 2.0 - room.pad - room.side, rect.height() / 2.0 - room.pad);
  // Keeps the radius at 1 or more when the labels need more room than the rectangle has.
  p.radius = rho > 1.0 ? rho : 1.0;
  p.offset = start_degrees * geo::kDegree;
  // Turns back by half a category's slot: with 4 categories each slot is 90 degrees, so the offset
  // drops by 45.
  if (x_category_count > 0 && !without_x) p.offset -= std::numbers::pi / static_cast<double>(x_category_count);
  p.full_turn = without_x;
  p.categorical = x_category_count > 0;
  return p;
}

void write_polar_disk(std::string& svg, const polar::Polar& frame, std::string_view clip, std::string_view fill) {
  fmt::format_to(std::back_inserter(svg), "  <circle cx=\"{}\" cy=\"{}\" r=\"{}\" fill=\"{}\"/>\n", num::fixed(frame.cx, 2),
                 num::fixed(frame.cy, 2), num::fixed(frame.radius, 2), fill);
  // The clip reaches 8 px past the disk, so marks centred on the rim are not cut in half.
  fmt::format_to(std::back_inserter(svg), "  <clipPath id=\"{}\"><circle cx=\"{}\" cy=\"{}\" r=\"{}\"/></clipPath>\n",
                 clip, num::fixed(frame.cx, 2), num::fixed(frame.cy, 2), num::fixed(frame.radius + 8.0, 2));
}

double spike_allowance(const ir::PlotSpec& plot, std::string_view z_field) {
  if (z_field.empty()) return 0.0;
  const bool bars = std::any_of(plot.layers.begin(), plot.layers.end(),
                                [](const ir::Layer& l) { return l.mark == ir::Mark::Bar; });
  return bars ? 0.4 : 0.0;
}

globe::Globe globe_view(const ir::PlotSpec& plot, const PlotRect& rect, double allowance) {
  ir::GlobeView v;
  if (const auto* g = std::get_if<ir::GlobeView>(&plot.coord.value)) v = *g;
  double turn = std::fmod(v.turn, 360.0);
  // fmod keeps the sign of its input, so a turn of -30 becomes 330 here.
  if (turn < 0) turn += 360.0;
  globe::Globe g;
  g.sin_turn = std::sin(turn * geo::kDegree);
  g.cos_turn = std::cos(turn * geo::kDegree);
  g.sin_tilt = std::sin(v.tilt * geo::kDegree);
  g.cos_tilt = std::cos(v.tilt * geo::kDegree);
  g.cx = rect.x0 + rect.width() / 2.0;
  g.cy = rect.y0 + rect.height() / 2.0;
  double s = 0.5 * std::min(rect.width(), rect.height()) * 0.92;
  // Exact comparison works because spike_allowance returns this same literal. In a 500 px square
  // the radius falls from 230 to about 164, so a spike 1.4 radii long still ends at 230.
  if (allowance == 0.4) s /= 1.4;
  g.r = s > 1.0 ? s : 1.0;
  return g;
}

void write_globe_panel(std::string& svg, const globe::Globe& view, double allowance, std::string_view clip,
                       std::string_view fill, const ir::ThemeSpec& theme) {
  fmt::format_to(std::back_inserter(svg), "  <circle cx=\"{}\" cy=\"{}\" r=\"{}\" fill=\"{}\"/>\n", num::fixed(view.cx, 2),
                 num::fixed(view.cy, 2), num::fixed(view.r, 2), fill);
  fmt::format_to(std::back_inserter(svg), "  <clipPath id=\"{}\"><circle cx=\"{}\" cy=\"{}\" r=\"{}\"/></clipPath>\n",
                 clip, num::fixed(view.cx, 2), num::fixed(view.cy, 2), num::fixed((1.0 + allowance) * view.r + 8.0, 2));
  svg += "  <g stroke=\"#d2d2da\" stroke-width=\"1\" fill=\"none\">\n";
  std::vector<globe::Run> runs;
  if (grid_allows(theme, "x")) runs = view.meridians();
  if (grid_allows(theme, "y")) {
    auto p = view.parallels();
    runs.insert(runs.end(), std::make_move_iterator(p.begin()), std::make_move_iterator(p.end()));
  }
  for (const auto& run : runs) {
    svg += "    <polyline points=\"";
    for (std::size_t i = 0; i < run.size(); ++i) {
      if (i) svg += ' ';
      num::append_fixed(svg, run[i].x, 2);
      svg += ',';
      num::append_fixed(svg, run[i].y, 2);
    }
    svg += "\"/>\n";
  }
  svg += "  </g>\n";
  // An unset frame still gets the outline; only "none" drops it.
  if (!(theme.frame && *theme.frame == "none"))
    fmt::format_to(std::back_inserter(svg),
                   "  <circle cx=\"{}\" cy=\"{}\" r=\"{}\" fill=\"none\" stroke=\"#5a5a64\" stroke-width=\"1.5\"/>\n",
                   num::fixed(view.cx, 2), num::fixed(view.cy, 2), num::fixed(view.r, 2));
}

}  // namespace kiv::render::svg
