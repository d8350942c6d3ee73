/*
 * Appends the reference lines of a panel as SVG text: a grid for a plane panel, or rings, spokes
 * and a rim for a polar one. For a plane, grid_directions first settles which sets of lines are
 * wanted, and write_plane_grid takes that answer along with the ticks. The polar writer takes the
 * flag that polar_bare works out and asks grid_allows itself. Positions are a tick's share of its
 * range times the panel's size, and nothing is kept between calls.
 */
#include "render/svg/guides.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "render/geo.h"
#include "render/marks/shared.h"
#include "render/plan/layer_table.h"
#include "render/plan/polar_angles.h"
#include "values/num.h"

namespace kiv::render::svg {

namespace guides {
namespace {

// Samples along a meridian from the map's lowest latitude to its highest.
constexpr int kMeridianSteps = 48;

// One meridian of an Equal Earth map in the panel, cut where it leaves the
// panel's sides.
void write_meridian(std::string& svg, const PlotRect& rect, double lon, const Meridians& m, const plan::Range& x_range,
                    const plan::Range& y_range) {
  const auto [lat_low, lat_high] = m.latitudes;
  std::string points;
  double prev_x = 0.0;
  double prev_y = 0.0;
  for (int k = 0; k <= kMeridianSteps; ++k) {
    // Both ends are sampled, which makes 49 points: from -60 to 60 degrees the steps are 2.5
    // degrees apart.
    const double lat = lat_low + k * (lat_high - lat_low) / kMeridianSteps;
    const geo::Plane p = geo::project(ir::Preserve::Area, lon, lat);
    // The projected point is measured against the ranges, so these must be in the projection's
    // units and not in degrees.
    const double X = rect.x0 + (p.x - x_range.first) / marks::safe_span(x_range.first, x_range.second) * rect.width();
    const double Y = rect.y1 - (p.y - y_range.first) / marks::safe_span(y_range.first, y_range.second) * rect.height();
    // A place no number holds ends the line rather than write a NaN.
    if (!std::isfinite(X) || !std::isfinite(Y)) break;
    const bool inside = X >= rect.x0 && X <= rect.x1;
    double px = X;
    double py = Y;
    if (!inside) {
      // No point before the first one: nothing to join to the side.
      if (k == 0) break;
      const double side = X < rect.x0 ? rect.x0 : rect.x1;
      // The cut lies where the last segment meets the side. With the side at 100, the previous
      // point at (90, 50) and this one at (110, 70), the share is 10 / 20 = 0.5 and the line ends
      // at (100, 60).
      const double share = X == prev_x ? 0.0 : (side - prev_x) / (X - prev_x);
      px = side;
      py = prev_y + (Y - prev_y) * share;
    }
    if (!points.empty()) points += ' ';
    points += num::fixed(px, 2);
    points += ',';
    points += num::fixed(py, 2);
    // The point on the side is the last one; the line is not taken up again further along.
    if (!inside) break;
    prev_x = X;
    prev_y = Y;
  }
  // When the loop stops before its first point, this still writes a polyline, but one with no
  // points, which shows nothing.
  svg += "    <polyline points=\"";
  svg += points;
  svg += "\" fill=\"none\"/>\n";
}

}  // namespace
}  // namespace guides

// Any other setting turns the axis off, so "x" refuses the lines at the y ticks.
bool grid_allows(const ir::ThemeSpec& theme, std::string_view axis) {
  return !theme.grid || *theme.grid == axis || *theme.grid == "both";
}

GridDirections grid_directions(const ir::PlotSpec& plot, const ir::ThemeSpec& theme, bool sideways, bool dendrogram,
                               bool x_categorical, bool y_categorical) {
  // The theme gives the starting values and the steps below only switch directions off, so lines
  // the theme refuses do not come back.
  GridDirections d{.vertical = grid_allows(theme, "x"), .horizontal = grid_allows(theme, "y")};
  // One unbinned bar layer is enough to drop the lines for the whole plot, whatever its other
  // layers are.
  const bool plain_bars = std::any_of(plot.layers.begin(), plot.layers.end(), [](const ir::Layer& l) {
    return l.mark == ir::Mark::Bar && !ir::has_transform(l, ir::Transform::Bin);
  });
  if (plain_bars) {
    if (sideways)
      d.horizontal = false;
    else
      d.vertical = false;
  }
  if (dendrogram) {
    if (x_categorical) d.vertical = false;
    if (y_categorical) d.horizontal = false;
  }
  return d;
}

void write_plane_grid(std::string& svg, const PlotRect& rect, const ticks::TickSpec& x, const plan::Range& x_range,
                      const ticks::TickSpec& y, const plan::Range& y_range, GridDirections directions,
                      const Meridians* meridians) {
  svg += "  <g stroke=\"#d2d2da\" stroke-width=\"1\">\n";
  // Meridians need one longitude for each x tick. If the counts differ, the straight lines at the
  // tick values are drawn instead.
  if (directions.vertical && meridians && meridians->longitudes.size() == x.values.size())
    for (double lon : meridians->longitudes) guides::write_meridian(svg, rect, lon, *meridians, x_range, y_range);
  else if (directions.vertical)
    for (double t : x.values) {
      const double X = rect.x0 + (t - x_range.first) / marks::safe_span(x_range.first, x_range.second) * rect.width();
      fmt::format_to(std::back_inserter(svg), "    <line x1=\"{0}\" y1=\"{1}\" x2=\"{0}\" y2=\"{2}\"/>\n", num::fixed(X, 2),
                     num::fixed(rect.y0, 2), num::fixed(rect.y1, 2));
    }
  if (directions.horizontal)
    for (double t : y.values) {
      // SVG's y grows downwards, so the share is taken off the bottom edge to put larger values
      // higher.
      const double Y = rect.y1 - (t - y_range.first) / marks::safe_span(y_range.first, y_range.second) * rect.height();
      fmt::format_to(std::back_inserter(svg), "    <line x1=\"{0}\" y1=\"{1}\" x2=\"{2}\" y2=\"{1}\"/>\n", num::fixed(rect.x0, 2),
                     num::fixed(Y, 2), num::fixed(rect.x1, 2));
    }
  svg += "  </g>\n";
}

bool polar_bare(const ir::PlotSpec& plot) {
  const ir::ChannelDef* x = plot.axis_def(ir::Channel::X);
  // An x definition with an empty field counts as unbound, and the layers then decide.
  if (x && !x->field.empty()) return false;
  return std::none_of(plot.layers.begin(), plot.layers.end(), [](const ir::Layer& l) {
    return ir::has_transform(l, ir::Transform::Partition) || ir::has_transform(l, ir::Transform::Flow);
  });
}

void write_polar_guides(std::string& svg, const polar::Polar& frame, bool bare, const ticks::TickSpec& x,
                        const plan::Range& x_range, const ticks::TickSpec& y, const plan::Range& y_range, double spoke_start,
                        const ir::ThemeSpec& theme) {
  if (!bare) {
    svg += "  <g stroke=\"#d2d2da\" stroke-width=\"1\" fill=\"none\">\n";
    if (grid_allows(theme, "y")) {
      const double span = y_range.second - y_range.first;
      for (double t : y.values) {
        // A range with almost no span cannot be divided by, so its ticks all fall on the ring at
        // half the radius. Otherwise the distance is in proportion: for 0 to 20 and a radius of
        // 200, the tick 5 gives 50.
        const double rho = std::abs(span) < 1e-12 ? std::max(0.5 * frame.radius, 0.0)
                                                  : std::max((t - y_range.first) / span * frame.radius, 0.0);
        // Rings that shrink to the centre or lie outside the rim are left out. The half unit of
        // slack keeps a tick at the very end of the range despite rounding.
        if (rho > 0.5 && rho <= frame.radius + 0.5)
          fmt::format_to(std::back_inserter(svg), "    <circle cx=\"{}\" cy=\"{}\" r=\"{}\"/>\n", num::fixed(frame.cx, 2),
                         num::fixed(frame.cy, 2), num::fixed(rho, 2));
      }
    }
    if (grid_allows(theme, "x")) {
      // Spokes may start away from the centre: a start of 0.2 with a radius of 200 begins them at
      // 40.
      const double ri = std::max(spoke_start * frame.radius, 0.0);
      const double ro = std::max(frame.radius, 0.0);
      for (const plan::PolarAngle& a : plan::polar_angles(x.values, x.labels, x_range.first, x_range.second)) {
        // Angle 0 points straight up and angles grow clockwise, since x takes the sine and y
        // subtracts the cosine. With no offset, a fraction of 0.25 points to the right.
        const double th = a.fraction * polar::kTau + frame.offset;
        const double s = std::sin(th);
        const double c = std::cos(th);
        fmt::format_to(std::back_inserter(svg), "    <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\"/>\n",
                       num::fixed(frame.cx + ri * s, 2), num::fixed(frame.cy - ri * c, 2), num::fixed(frame.cx + ro * s, 2), num::fixed(frame.cy - ro * c, 2));
      }
    }
    svg += "  </g>\n";
  }
  // The rim stands outside the test for a bare panel, so a panel without rings and spokes still
  // gets its outline.
  if (!(theme.frame && *theme.frame == "none"))
    fmt::format_to(std::back_inserter(svg),
                   "  <circle cx=\"{}\" cy=\"{}\" r=\"{}\" fill=\"none\" stroke=\"#5a5a64\" stroke-width=\"1.5\"/>\n",
                   num::fixed(frame.cx, 2), num::fixed(frame.cy, 2), num::fixed(frame.radius, 2));
}

}  // namespace kiv::render::svg
