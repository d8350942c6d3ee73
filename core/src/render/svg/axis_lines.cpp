/*
 * Writes the SVG text around the marks: axis lines, ticks and labels of plane and polar panels,
 * facet strips, the band naming the current frame, and the titles. Every function appends to the
 * caller's string, so the order of calls is the drawing order. Plane ticks and their labels share
 * the mappings across and up and therefore line up. write_titles takes its inset from
 * title_offset, so that titles follow a polar disk rather than its wider panel. Labels and titles
 * are escaped as they are written, while fill colours must reach the small helpers already
 * escaped.
 */
#include "render/svg/axis_lines.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include <fmt/format.h>

#include "render/marks/shared.h"
#include "render/plan/polar_angles.h"
#include "render/plan/thinning.h"
#include "render/svg/panel_head.h"
#include "render/svg/renderer.h"
#include "render/text.h"
#include "values/num.h"

namespace kiv::render::svg {

namespace axis_lines {
namespace {

// Linear and not clamped: a value outside the range lands outside the panel. With x0 = 50, a width
// of 200 and a range of 0 to 10, the value 5 lands at 150.
double across(const PlotRect& p, const plan::Range& r, double v) { return p.x0 + (v - r.first) / marks::safe_span(r.first, r.second) * p.width(); }
// Measured back from the bottom edge, since screen y grows downwards.
double up(const PlotRect& p, const plan::Range& r, double v) { return p.y1 - (v - r.first) / marks::safe_span(r.first, r.second) * p.height(); }

// Opens a group that the caller has to close. An empty anchor leaves the attribute out, for groups
// whose texts set their own.
void font_group(std::string& svg, double f, std::string_view fill, std::string_view anchor) {
  fmt::format_to(std::back_inserter(svg), "  <g font-family=\"system-ui,sans-serif\" font-size=\"{}\" fill=\"{}\"",
                 num::shortest(f), fill);
  if (!anchor.empty()) fmt::format_to(std::back_inserter(svg), " text-anchor=\"{}\"", anchor);
  svg += ">\n";
}

std::string strip_fill(const ir::ThemeSpec& theme) { return text::esc(theme.strip.value_or("#e4e4ec")); }

void strip_group(std::string& svg, const ir::ThemeSpec& theme, double f) {
  const std::string fill = theme.strip.value_or("#e4e4ec");
  // strip_ink has to parse the colour, so it gets the raw fill; escaping is applied to its result.
  font_group(svg, f, text::esc(plan::strip_ink(theme, fill)), "middle");
}

void strip_rect(std::string& svg, double x, double y, double w, double h, std::string_view fill) {
  fmt::format_to(std::back_inserter(svg), "    <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\"/>\n", num::fixed(x, 2),
                 num::fixed(y, 2), num::fixed(w, 2), num::fixed(h, 2), fill);
}

// y is the text's baseline, not its middle; callers that centre a label add ir::kBaselineDrop
// times the font size.
void plain_text(std::string& svg, double x, double y, std::string_view label) {
  fmt::format_to(std::back_inserter(svg), "    <text x=\"{}\" y=\"{}\">{}</text>\n", num::fixed(x, 2), num::fixed(y, 2), text::esc(label));
}

}  // namespace
}  // namespace axis_lines

void write_plane_axes(std::string& svg, const layout::Panel& panel, const layout::PanelGrid& grid,
                      const ticks::TickSpec& x, const plan::Range& x_range, const ticks::TickSpec& y, const plan::Range& y_range,
                      const AxisText& s, const ir::ThemeSpec& theme) {
  using namespace axis_lines;
  const PlotRect p = plot_rect(panel.plot);
  const double f = s.tick_font;
  const double h = ir::kTextHeight * f;
  // "none" draws no frame and "full" a rectangle; an unset or different value gets the bottom and
  // left lines alone.
  if (!(theme.frame && *theme.frame == "none")) {
    svg += "  <g stroke=\"#5a5a64\" stroke-width=\"1.5\" fill=\"none\">\n";
    if (theme.frame && *theme.frame == "full")
      fmt::format_to(std::back_inserter(svg), "    <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\"/>\n", num::fixed(p.x0, 2),
                     num::fixed(p.y0, 2), num::fixed(p.width(), 2), num::fixed(p.height(), 2));
    else {
      fmt::format_to(std::back_inserter(svg), "    <line x1=\"{0}\" y1=\"{1}\" x2=\"{2}\" y2=\"{1}\"/>\n", num::fixed(p.x0, 2),
                     num::fixed(p.y1, 2), num::fixed(p.x1, 2));
      fmt::format_to(std::back_inserter(svg), "    <line x1=\"{0}\" y1=\"{1}\" x2=\"{0}\" y2=\"{2}\"/>\n", num::fixed(p.x0, 2),
                     num::fixed(p.y0, 2), num::fixed(p.y1, 2));
    }
    svg += "  </g>\n";
  }

  bool x_labels = false;
  // Free x scales differ from panel to panel, so each panel needs its own labels.
  if (grid.x_free)
    x_labels = s.show_x_axis;
  else if (!grid.wrap_labels.empty())
    x_labels = s.show_x_axis && std::none_of(grid.panels.begin(), grid.panels.end(), [&](const layout::Panel& q) {
                 // In a wrapped grid the last row may be short, so a panel is labelled when none
                 // lies directly below it. With 5 panels in 3 columns, the third panel of the
                 // first row is labelled too.
                 return q.col == panel.col && q.row == panel.row + 1;
               });
  else
    x_labels = s.show_x_axis && panel.row + 1 == grid.rows;
  // A shared y scale is labelled in the first column; free ones in every panel.
  const bool y_labels = (panel.col == 0 || grid.y_free) && s.show_y_axis;

  svg += "  <g stroke=\"#5a5a64\" stroke-width=\"1\" fill=\"none\">\n";
  if (x_labels)
    for (double v : x.values)
      fmt::format_to(std::back_inserter(svg), "    <line x1=\"{0}\" y1=\"{1}\" x2=\"{0}\" y2=\"{2}\"/>\n",
                     num::fixed(across(p, x_range, v), 2), num::fixed(p.y1, 2), num::fixed(p.y1 + 5.0, 2));
  if (y_labels)
    for (double v : y.values)
      fmt::format_to(std::back_inserter(svg), "    <line x1=\"{0}\" y1=\"{1}\" x2=\"{2}\" y2=\"{1}\"/>\n",
                     num::fixed(p.x0 - 5.0, 2), num::fixed(up(p, y_range, v), 2), num::fixed(p.x0, 2));
  svg += "  </g>\n";

  font_group(svg, f, ir::kInk, "middle");
  if (x_labels) {
    // Values and labels may differ in length; the shorter list bounds the loop. The tick marks
    // above go through the values alone.
    const std::size_t n = std::min(x.values.size(), x.labels.size());
    for (std::size_t i = 0; i < n; ++i) {
      const double X = across(p, x_range, x.values[i]);
      const std::string& label = x.labels[i];
      if (s.x_rotated) {
        // The text ends at its anchor point and turns about that same point, so its end stays
        // under the tick at any angle. SVG turns clockwise for positive angles; the minus sign
        // makes a positive x_angle read upwards.
        fmt::format_to(std::back_inserter(svg),
                       "    <text x=\"{0}\" y=\"{1}\" dy=\"{2}\" text-anchor=\"end\" transform=\"rotate({3} {0} {1})\">"
                       "{4}</text>\n",
                       num::fixed(X, 2), num::fixed(p.y1 + 9.0, 2), num::fixed(ir::kBaselineDrop * f, 2),
                       num::fixed(-s.x_angle, 2), text::esc(label));
      } else {
        std::string_view anchor;
        // With panels side by side, a centred label near an edge would run into the neighbour, so
        // it is anchored at its tick and grows inwards. With x0 = 100, a tick at 110 and a label
        // 40 wide, the left end would be at 90, so "start" is used.
        if (grid.cols >= 2) {
          const double w = text::estimate_text_width(label, f);
          if (X - w / 2.0 < p.x0)
            anchor = " text-anchor=\"start\"";
          else if (X + w / 2.0 > p.x1)
            anchor = " text-anchor=\"end\"";
        }
        fmt::format_to(std::back_inserter(svg), "    <text x=\"{}\" y=\"{}\"{}>{}</text>\n", num::fixed(X, 2),
                       num::fixed(p.y1 + 9.0 + h, 2), anchor, text::esc(label));
      }
    }
  }
  svg += "  </g>\n";

  font_group(svg, f, ir::kInk, "end");
  if (y_labels) {
    const std::size_t n = std::min(y.values.size(), y.labels.size());
    for (std::size_t i = 0; i < n; ++i)
      plain_text(svg, p.x0 - 9.0, up(p, y_range, y.values[i]) + ir::kBaselineDrop * f, y.labels[i]);
  }
  svg += "  </g>\n";
}

void write_polar_labels(std::string& svg, const polar::Polar& frame, const ticks::TickSpec& x, const plan::Range& x_range,
                        const ticks::TickSpec& y, const plan::Range& y_range, double f) {
  const double h = ir::kTextHeight * f;
  axis_lines::font_group(svg, f, ir::kInk, "");
  for (const plan::PolarAngle& a : plan::polar_angles(x.values, x.labels, x_range.first, x_range.second)) {
    if (a.label.empty()) continue;
    const double th = a.fraction * polar::kTau + frame.offset;
    const double s = std::sin(th);
    const double c = std::cos(th);
    const double R = frame.radius + 9.0;
    // Labels within about 11.5 degrees of straight up or down are centred; the others grow away
    // from the disk.
    const std::string_view anchor = s > 0.2 ? "start" : s < -0.2 ? "end" : "middle";
    // The term in c moves the text outwards by up to half its height, and 0.35 h brings the
    // baseline below the middle. At the top this adds up to -0.15 h, at the bottom to 0.85 h.
    fmt::format_to(std::back_inserter(svg), "    <text x=\"{}\" y=\"{}\" text-anchor=\"{}\">{}</text>\n",
                   num::fixed(frame.cx + s * R, 2), num::fixed(frame.cy - c * R - 0.5 * c * h + 0.35 * h, 2), anchor, text::esc(a.label));
  }
  svg += "  </g>\n";
  axis_lines::font_group(svg, f, "#5a5a64", "start");
  // The radial labels run along the direction where the angle fraction is 0, 4 px to the right of
  // it.
  const double s0 = std::sin(frame.offset);
  const double c0 = std::cos(frame.offset);
  const double span = y_range.second - y_range.first;
  for (std::size_t i = 0; i < y.values.size(); ++i) {
    double rho = 0.0;
    // A range without extent cannot place values, so the labels go to half the radius instead of
    // dividing by almost zero.
    if (std::abs(span) < 1e-12)
      rho = std::max(0.0, 0.5 * frame.radius);
    else {
      rho = (y.values[i] - y_range.first) / span * frame.radius;
      rho = std::isnan(rho) ? 0.0 : std::max(0.0, rho);
    }
    // Drops labels at the centre, where NaN and negative radii were sent, and those beyond the
    // rim; half a pixel of slack keeps a label exactly on the rim despite rounding.
    if (!(rho > 0.5 && rho <= frame.radius + 0.5) || i >= y.labels.size() || y.labels[i].empty()) continue;
    axis_lines::plain_text(svg, frame.cx + s0 * rho + 4.0, frame.cy - c0 * rho + 0.35 * h, y.labels[i]);
  }
  svg += "  </g>\n";
}

void write_strips(std::string& svg, const layout::PanelGrid& grid, const ir::ThemeSpec& theme, double f) {
  using namespace axis_lines;
  const std::string fill = strip_fill(theme);
  if (!grid.wrap_labels.empty()) {
    strip_group(svg, theme, f);
    for (const layout::Panel& p : grid.panels) {
      // `index` picks the label, so a panel without a strip is skipped without shifting the labels
      // of the others.
      if (!p.strip || p.index >= grid.wrap_labels.size()) continue;
      const PlotRect r = plot_rect(*p.strip);
      // Leaves 4 px of the reserved strip free between the label's box and the panel.
      const double h = r.height() - 4.0;
      strip_rect(svg, r.x0, r.y0, r.width(), h, fill);
      plain_text(svg, r.x0 + r.width() / 2.0, r.y0 + h / 2.0 + ir::kBaselineDrop * f, grid.wrap_labels[p.index]);
    }
    svg += "  </g>\n";
    // Wrapped panels carry their whole label here, so column and row strips are not drawn as well.
    return;
  }
  if (!grid.col_levels.empty()) {
    strip_group(svg, theme, f);
    // A play band takes the top of the grid, and the column strips then start at its lower edge.
    const double top = grid.play_band ? grid.play_band->y1 : grid.top;
    // Takes the first panels as the top row, which relies on panels being stored row by row.
    for (std::size_t i = 0; i < grid.col_levels.size() && i < grid.panels.size(); ++i) {
      const PlotRect r = plot_rect(grid.panels[i].plot);
      strip_rect(svg, r.x0, top, r.width(), 16.0, fill);
      plain_text(svg, r.x0 + r.width() / 2.0, top + 8.0 + ir::kBaselineDrop * f, grid.col_levels[i]);
    }
    svg += "  </g>\n";
  }
  if (!grid.row_levels.empty()) {
    strip_group(svg, theme, f);
    for (std::size_t j = 0; j < grid.row_levels.size(); ++j) {
      // The rightmost panel of row j: with 3 columns, row 1 ends at index 5. Its plot gives the
      // strip its height.
      const std::size_t last = (j + 1) * grid.cols - 1;
      if (last >= grid.panels.size()) break;
      const PlotRect r = plot_rect(grid.panels[last].plot);
      strip_rect(svg, grid.right - 16.0, r.y0, 16.0, r.height(), fill);
      // After a quarter turn clockwise, the text's downward direction points left, so the baseline
      // drop is subtracted from x instead of being added to y.
      const std::string x = num::fixed(grid.right - 16.0 + 8.0 - ir::kBaselineDrop * f, 2);
      const std::string y = num::fixed(r.y0 + r.height() / 2.0, 2);
      fmt::format_to(std::back_inserter(svg), "    <text x=\"{0}\" y=\"{1}\" transform=\"rotate(90 {0} {1})\">{2}</text>\n",
                     x, y, text::esc(grid.row_levels[j]));
    }
    svg += "  </g>\n";
  }
}

void write_play_band(std::string& svg, const layout::PanelGrid& grid, std::span<const data::FrameLevel> levels,
                     const FrameTiming& timing, const ir::ThemeSpec& theme, double f) {
  using namespace axis_lines;
  // With fewer than two levels nothing changes over time, so there is no frame to name.
  if (!grid.play_band || levels.size() < 2) return;
  const PlotRect b = plot_rect(*grid.play_band);
  strip_group(svg, theme, f);
  strip_rect(svg, b.x0, b.y0, b.width(), 16.0, strip_fill(theme));
  for (std::size_t k = 0; k < levels.size(); ++k) {
    // A still picture writes just the shown level, but k stays its index in the full list, as
    // close_frame expects.
    if (timing.shown_only && k != timing.shown_first) continue;
    // All labels sit at the same spot, so just one may start visible.
    svg += k == timing.shown_first ? "  <g display=\"inline\">\n" : "  <g display=\"none\">\n";
    plain_text(svg, b.x0 + b.width() / 2.0, b.y0 + 8.0 + ir::kBaselineDrop * f, levels[k].label);
    // The loop writes no closing tag for the group opened above; close_frame gets the string and
    // has to end it along with the level's timing.
    SvgRenderer::close_frame(timing.display_only, svg, k, levels.size(), timing.holds, timing.starts,
                             timing.seconds_per_unit);
  }
  svg += "  </g>\n";
}

std::pair<double, double> title_offset(const layout::PanelGrid& grid, bool polar, bool without_x, double f) {
  // Polar inset: the disk is narrower than its panel.
  double ix = 0.0;
  double iy = 0.0;
  if (polar && !grid.panels.empty()) {
    // The first panel stands for the whole grid, as a single offset is returned for it.
    const PlotRect p = plot_rect(grid.panels.front().plot);
    const double hw = p.width() / 2.0;
    const double hh = p.height() / 2.0;
    const PolarLabelRoom room = polar_label_room(f, without_x);
    // The frame is built for its radius alone; the other results are discarded.
    const double rho = polar_frame(p, 0.0, f, without_x, 0).radius;
    // Space left beside the disk and its labels, never negative. A panel 400 by 300 with radius
    // 120, pad 10 and side 20 gives ix = 200 - 120 - 10 - 20 = 50 and iy = 150 - 120 - 10 = 20.
    ix = std::max(0.0, hw - rho - room.pad - room.side);
    iy = std::max(0.0, hh - rho - room.pad);
  }
  return {grid.offset.first + ix, grid.offset.second + iy};
}

std::optional<double> write_titles(std::string& svg, const ir::PlotSpec& plot, const layout::PanelGrid& grid,
                                   const TitleInputs& titles, const AxisText& s, const ir::ThemeSpec& theme) {
  const double f = s.tick_font;
  const double L = s.label_font;
  const double T = s.title_font;
  const double h = ir::kTextHeight * f;

  const auto [dx, dy] = title_offset(grid, titles.polar, titles.without_x, f);

  double extent = h;
  if (s.x_rotated) {
    double widest = 0.0;
    if (titles.whole_x)
      for (const auto& l : titles.whole_x->labels) widest = std::max(widest, text::estimate_text_width(l, f));
    // Height of a turned label's bounding box: at 45 degrees, with h = 10 and a widest label of
    // 60, it is about 49.5. The x title is pushed down by this much.
    const double a = std::abs(s.x_angle) * std::numbers::pi / 180.0;
    extent = h * std::cos(a) + widest * std::sin(a);
  }
  const bool end = theme.axis_label && *theme.axis_label == "end";
  const double centre = (grid.left + grid.right) / 2.0;

  if (plot.title) {
    // With "end", the y title lies flat above the plot, so the plot title moves up by one line of
    // it plus 6 px.
    const double pad = end && !titles.y_title.empty() ? 6.0 + ir::kTextHeight * L : 0.0;
    // Only without column strips or wrapped labels may the title move down towards the disk;
    // otherwise it would run into them.
    const bool lifts = !plot.facet || (!plot.facet->wrap && !plot.facet->col);
    const double lift = lifts ? dy : 0.0;
    const double y = grid.top + lift - pad - 0.3 * ir::kTextHeight * T - 8.0;
    const double w = text::estimate_text_width(*plot.title, T);
    const double lo = w / 2.0 + 4.0;
    // Keeps the title 4 px inside both edges. The inner max matters when the title is wider than
    // the picture, because std::clamp needs its upper bound not below the lower one: width 200 and
    // w = 300 give 154 for both, so the title overflows on the right.
    const double x = std::clamp(centre, lo, std::max(s.width - w / 2.0 - 4.0, lo));
    fmt::format_to(std::back_inserter(svg),
                   "  <text x=\"{}\" y=\"{}\" font-family=\"system-ui,sans-serif\" font-size=\"{}\" font-weight=\"600\" "
                   "fill=\"#0f0f19\" text-anchor=\"middle\">{}</text>\n",
                   num::fixed(x, 2), num::fixed(y, 2), num::shortest(T), text::esc(*plot.title));
  }

  // Stays empty when there is no y title or it lies flat at the top; otherwise it reports the x
  // used for the turned title.
  std::optional<double> y_title_x;
  if (!titles.y_title.empty()) {
    if (end) {
      fmt::format_to(std::back_inserter(svg),
                     "  <text x=\"{}\" y=\"{}\" font-family=\"system-ui,sans-serif\" font-size=\"{}\" fill=\"#28283a\" "
                     "text-anchor=\"start\">{}</text>\n",
                     num::fixed(grid.left + dx, 2), num::fixed(grid.top - 6.0, 2), num::shortest(L), text::esc(titles.y_title));
    } else {
      // A position already fitted by the caller takes precedence over the one computed from the
      // font size.
      const double x = s.fit_y_title_x ? *s.fit_y_title_x : grid.shift + 2.0 + ir::kTextHeight * L + dx;
      const double y = (grid.top + grid.bottom) / 2.0;
      fmt::format_to(std::back_inserter(svg),
                     "  <text transform=\"rotate(-90 {0} {1})\" x=\"{0}\" y=\"{1}\" font-family=\"system-ui,sans-serif\" "
                     "font-size=\"{2}\" fill=\"#28283a\" text-anchor=\"middle\">{3}</text>\n",
                     num::fixed(x, 2), num::fixed(y, 2), num::shortest(L), text::esc(titles.y_title));
      y_title_x = x;
    }
  }

  if (!titles.x_title.empty()) {
    const bool has_labels = titles.whole_x && !titles.whole_x->labels.empty();
    // dy is subtracted because a polar disk ends above the panel's bottom. Label height counts
    // only when there are labels to clear.
    const double y = grid.bottom - dy + (has_labels ? extent + 5.0 : 0.0) + 8.0 + ir::kTextHeight * L;
    const double x = end ? grid.right - dx : centre;
    fmt::format_to(std::back_inserter(svg),
                   "  <text x=\"{}\" y=\"{}\" font-family=\"system-ui,sans-serif\" font-size=\"{}\" fill=\"#28283a\" "
                   "text-anchor=\"{}\">{}</text>\n",
                   num::fixed(x, 2), num::fixed(y, 2), num::shortest(L), end ? "end" : "middle", text::esc(titles.x_title));
  }
  return y_title_x;
}

}  // namespace kiv::render::svg
