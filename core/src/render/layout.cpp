/*
 * Decides which axis labels can be drawn without touching each other, and splits a chart's area
 * into facet panels. For numeric axes, numbers_stride tries the candidate strides from
 * number_strides in ascending order, asks numbers_from where labelling starts and lets
 * numbers_clear test the result. names_clear makes a similar test for labels that may be turned.
 * PanelGrid::compute works from the outside in: margins, then grid shape, outer edges, cell sizes
 * and finally one rectangle per panel. The functions keep no state between calls.
 */
#include "render/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "render/text.h"

namespace kiv::render::layout {

namespace {

// The step of evenly spaced values (every gap within |d| × 1e-9 of the
// first), or none.
std::optional<double> even_step(std::span<const double> values) {
  if (values.size() < 2) return std::nullopt;
  const double d = values[1] - values[0];
  // The negated comparison makes a NaN gap count as uneven.
  for (std::size_t i = 1; i + 1 < values.size(); ++i)
    if (!(std::fabs((values[i + 1] - values[i]) - d) <= std::fabs(d) * 1e-9)) return std::nullopt;
  // With just two values the loop above never runs, so a NaN step has to be caught here. Zero and
  // negative steps are returned, and callers test the sign themselves.
  if (std::isnan(d)) return std::nullopt;
  return d;
}

// How round a value is: the largest power of ten it is a multiple of (+∞
// for 0, 0 when no power down to 1e-12 divides it).
double roundness(double v) {
  if (v == 0.0) return std::numeric_limits<double>::infinity();
  if (!std::isfinite(v)) return 0.0;
  // Starts at the value's own magnitude and goes down: 250 fails at 100 (2.5) and passes at 10
  // (25), so its roundness is 10.
  double c = std::pow(10.0, std::floor(std::log10(std::fabs(v))));
  // From 10^308 down to 10^-12 is at most 321 divisions.
  for (int i = 0; i < 400 && c >= 1e-12; ++i, c /= 10.0)
    if (std::fabs(v / c - std::round(v / c)) < 1e-6) return c;
  return 0.0;
}

}  // namespace

// Compares each shown label with the next one shown, `stride` places on. Fewer than two shown
// labels are always clear, and a NaN distance counts as a clash.
bool names_clear(std::span<const double> positions, std::span<const double> widths, std::size_t stride, double gap,
                 double angle) {
  const std::size_t k = std::max<std::size_t>(stride, 1);
  const std::size_t n = std::min(positions.size(), widths.size());
  const double theta = std::fabs(angle) * std::numbers::pi / 180.0;
  for (std::size_t t = 0; t + k < n; t += k) {
    const std::size_t u = t + k;
    const double d = std::fabs(positions[u] - positions[t]);
    if (angle == 0.0) {
      // Level labels are taken as centred on their positions, so half of each width must fit in
      // between.
      if (!(d >= (widths[t] + widths[u]) / 2.0)) return false;
    } else if (!(d * std::sin(theta) >= gap) && !(d * std::cos(theta) >= std::fmax(widths[t], widths[u]))) {
      // Turned labels pass in one of two ways: their parallel baselines lie at least `gap` apart,
      // or the distance along the text direction is at least the wider label.
      return false;
    }
  }
  return true;
}

std::vector<std::size_t> number_strides(std::span<const double> values, bool round) {
  const std::size_t n = values.size() < 2 ? 1 : values.size();
  std::vector<std::size_t> out;
  const auto step = even_step(values);
  if (step && *step > 0.0 && round) {
    const double d = *step;
    const double u = std::pow(10.0, std::floor(std::log10(d)));
    const double r = d / u;
    // Only steps of 1, 2 or 5 times a power of ten get round strides; a step of 3 falls through to
    // the plain list of 1 to n.
    if (std::fabs(r - 1.0) <= 1e-9 || std::fabs(r - 2.0) <= 1e-9 || std::fabs(r - 5.0) <= 1e-9) {
      out.push_back(1);
      for (double m : {1.0, 2.0, 5.0})
        for (int j = 0; j <= 11; ++j) {
          // Looks for strides whose labelled spacing is again 1, 2 or 5 times a power of ten. For
          // a step of 2, spacing 5 needs stride 2.5 and is dropped, while 10, 20 and 50 give
          // strides 5, 10 and 25.
          const double target = u * m * std::pow(10.0, j);
          if (!(target > d)) continue;
          const double k = target / d;
          const double whole = std::round(k);
          if (std::fabs(k - whole) <= 1e-9 && whole < static_cast<double>(n))
            out.push_back(static_cast<std::size_t>(whole));  // 1 < whole < n: in range
        }
      // The targets are generated per multiplier, so they are out of order, and a target a
      // rounding error above the step yields stride 1 again. Callers rely on ascending order.
      std::sort(out.begin(), out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
      return out;
    }
  }
  out.reserve(n);
  for (std::size_t k = 1; k <= n; ++k) out.push_back(k);
  return out;
}

std::size_t numbers_from(std::span<const double> values, std::size_t stride, bool round) {
  const auto step = even_step(values);
  if (!round || !step || !(*step > 0.0)) return 0;
  const double d = *step;
  const std::size_t k = std::max<std::size_t>(stride, 1);
  if (k < values.size()) {
    const double spacing = static_cast<double>(k) * d;
    // Finds the offset that puts labels on multiples of the labelled spacing: for 3, 4, 5, … with
    // stride 5 it is index 2, the value 5.
    for (std::size_t r = 0; r < k; ++r) {
      const double q = values[r] / spacing;
      if (std::fabs(q - std::round(q)) <= 1e-6) return r;
    }
    return 0;
  }
  // The stride leaves room for a single label, so the roundest value gets it: among 3 to 12 that
  // is 10. Zero beats everything, and ties keep the earliest.
  std::size_t best = 0;
  double best_unit = roundness(values[0]);
  for (std::size_t i = 1; i < values.size(); ++i) {
    const double unit = roundness(values[i]);
    if (unit > best_unit) {
      best = i;
      best_unit = unit;
    }
  }
  return best;
}

bool numbers_clear(std::span<const double> positions, std::span<const double> widths, bool inside,
                   std::size_t stride, double low, double high, std::size_t first) {
  const std::size_t k = std::max<std::size_t>(stride, 1);
  const std::size_t n = std::min(positions.size(), widths.size());
  // With `inside`, a label that would spill past `low` starts at its position and one that would
  // spill past `high` ends there. Both lambdas must apply the same shifts, or the test would not
  // describe one consistent placement.
  auto right_end = [&](std::size_t t) {
    const double p = positions[t];
    const double w = widths[t];
    if (inside && p - w / 2.0 < low) return p + w;
    if (inside && p + w / 2.0 > high) return p;
    return p + w / 2.0;
  };
  auto left_end = [&](std::size_t u) {
    const double p = positions[u];
    const double w = widths[u];
    if (inside && p - w / 2.0 < low) return p;
    if (inside && p + w / 2.0 > high) return p - w;
    return p - w / 2.0;
  };
  // Testing t < n first keeps n - t from wrapping around. Positions are expected to ascend; labels
  // that merely touch are accepted.
  for (std::size_t t = first; t < n && k < n - t; t += k)
    if (!(left_end(t + k) >= right_end(t))) return false;
  return true;
}

std::size_t numbers_stride(std::span<const double> values, std::span<const double> positions,
                           std::span<const double> widths, double low, double high, bool inside, bool round) {
  for (std::size_t k : number_strides(values, round)) {
    const std::size_t first = numbers_from(values, k, round);
    if (numbers_clear(positions, widths, inside, k, low, high, first)) return k;
  }
  // Round strides all stay below the number of values, so every one may fail. This stride reaches
  // past the last position and leaves one label.
  return std::max<std::size_t>(positions.size(), 1);
}

}  // namespace kiv::render::layout

namespace kiv::render::layout {

namespace {

constexpr double kStrip = 20.0;
constexpr double kGap = 8.0;
constexpr double kPlayBand = 20.0;

double widest(std::span<const std::string> labels, double size) {
  double w = 0.0;
  for (const auto& l : labels) {
    const double e = text::estimate_text_width(l, size);
    if (e > w) w = e;  // NaN never wins
  }
  return w;
}

// A turn only counts when it is a real, non-zero angle.
bool turned(const std::optional<double>& angle) { return angle && *angle != 0.0 && std::isfinite(*angle); }

}  // namespace

PanelGrid PanelGrid::compute(GridSettings s, Fit fit) {
  PanelGrid g;
  const bool x_labelled = !s.x_labels.empty();
  // Margins.
  const double lm = 24.0 + widest(s.y_labels, s.tick_font_size);
  const double tm = s.plot_title ? 16.0 + ir::kTextHeight * s.title_font_size + 12.0 : 16.0;
  const double et = s.y_title && !s.titles_beside ? 6.0 + ir::kTextHeight * s.label_font_size : 0.0;
  double h = ir::kTextHeight * s.tick_font_size;
  if (turned(s.angle)) {
    const double theta = std::fabs(*s.angle) * std::numbers::pi / 180.0;
    // Height of the turned text's bounding box; at 90 degrees it is practically the widest label's
    // width.
    h = ir::kTextHeight * s.tick_font_size * std::cos(theta) +
        widest(s.x_labels, s.tick_font_size) * std::sin(theta);
  }
  const double xb = x_labelled ? h + 8.0 : 0.0;
  const double xt = s.x_title ? ir::kTextHeight * s.label_font_size + 8.0 : 0.0;
  const double yt = s.y_title && s.titles_beside ? ir::kTextHeight * s.label_font_size + 8.0 : 0.0;
  double rp = 12.0;
  if (x_labelled)
    rp = turned(s.angle) ? 20.0 : text::estimate_text_width(s.x_labels.back(), s.tick_font_size) / 2.0 + 12.0;

  // Facet layout.
  const bool has_cols = !s.col_levels.empty();
  const bool has_rows = !s.row_levels.empty();
  // Wrapping needs levels in exactly one direction; with both or neither the ordinary grid is
  // used.
  const bool wrapped = s.wrap && *s.wrap >= 1 && has_cols != has_rows;
  double cs = 0.0, rs = 0.0, sh = 0.0, gap = 0.0;
  std::uint64_t n = 0;
  if (wrapped) {
    g.wrap_labels = has_cols ? s.col_levels : s.row_levels;
    n = g.wrap_labels.size();
    const std::uint64_t m = std::min<std::uint64_t>(n, *s.wrap);
    // Rounds up so that every level gets a cell: 7 levels wrapped at 3 give 3 by 3, with two cells
    // left empty. m is at least 1 here, because the levels are not empty.
    const std::uint64_t other = (n + m - 1) / m;
    g.cols = has_cols ? m : other;
    g.rows = has_cols ? other : m;
    sh = kStrip;
    gap = kGap;
  } else {
    g.cols = std::max<std::uint64_t>(s.col_levels.size(), 1);
    g.rows = std::max<std::uint64_t>(s.row_levels.size(), 1);
    cs = has_cols ? kStrip : 0.0;
    rs = has_rows ? kStrip : 0.0;
    gap = has_cols || has_rows ? kGap : 0.0;
  }
  const double pb = s.play ? kPlayBand : 0.0;

  // Edges.
  g.right = fit.x_span ? fit.x_span->second + rs : s.width - (s.legend_width + rp);
  // A given span fixes the panel area itself, so the strips and play band are added outside it and
  // taken off again below.
  g.left = fit.x_span ? fit.x_span->first : lm + yt;
  if (fit.y_span) {
    g.top = fit.y_span->first - pb - cs;
    g.bottom = fit.y_span->second;
  } else {
    g.top = tm + et;
    g.bottom = s.height - (xt + xb + 10.0);
  }
  const double area_top = g.top + pb + cs;
  const double area_w = g.right - rs - g.left;
  const double area_h = g.bottom - area_top;
  if (s.play) g.play_band = Rect{.x0 = g.left, .y0 = g.top, .x1 = g.right - rs, .y1 = g.top + kPlayBand};

  // Cells.
  const double cols = static_cast<double>(g.cols);
  const double rows = static_cast<double>(g.rows);
  const double cw = (area_w - (cols - 1.0) * gap) / cols;
  const double ch = (area_h - (rows - 1.0) * gap) / rows - sh;
  const double iw = cw - s.room_x;
  const double ih = ch - s.room_y;
  double pw = iw;
  double ph = ih;
  if (s.ratio && *s.ratio > 0.0 && iw > 0.0 && ih > 0.0) {
    const double r = *s.ratio;
    // The ratio is width over height, and the larger dimension shrinks to meet it: a 400 by 200
    // cell at ratio 1 gives a 200 by 200 plot, offset by 100 horizontally.
    if (iw / ih > r) pw = r * ih;
    else ph = iw / r;
  }
  g.offset = {(iw - pw) / 2.0, (ih - ph) / 2.0};
  const double col_step = s.room_x + iw + gap;
  const double row_step = s.room_y + sh + ih + gap;
  g.panels.reserve(g.rows * g.cols);
  for (std::uint64_t i = 0; i < g.rows; ++i) {
    for (std::uint64_t j = 0; j < g.cols; ++j) {
      std::uint64_t index = i * g.cols + j;
      if (wrapped) {
        // Wrapped row levels run down each column before moving to the next, while column levels
        // run along the rows.
        if (!has_cols) index = i + j * g.rows;
        if (index >= n) continue;
      }
      const double y = area_top + static_cast<double>(i) * row_step;
      // room_x is kept free to the left of each plot, whereas room_y stays below it, which is why
      // y has no such term.
      const double x = g.left + s.room_x + static_cast<double>(j) * col_step;
      Panel p;
      if (sh > 0.0) p.strip = Rect{.x0 = x, .y0 = y, .x1 = x + iw, .y1 = y + sh};
      const double px = x + g.offset.first;
      const double py = y + sh + g.offset.second;
      p.plot = Rect{.x0 = px, .y0 = py, .x1 = px + pw, .y1 = py + ph};
      p.row = i;
      p.col = j;
      p.index = index;
      g.panels.push_back(p);
    }
  }
  // How far a fitted x span moved the left edge from its default; zero without one.
  g.shift = g.left - (lm + yt);
  // The levels are moved out last, since the grid shape above is read from them.
  g.col_levels = std::move(s.col_levels);
  g.row_levels = std::move(s.row_levels);
  g.x_free = s.x_free;
  g.y_free = s.y_free;
  return g;
}

}  // namespace kiv::render::layout
