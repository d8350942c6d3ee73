/*
 * Works out a plot's axes and the pixel layout of its panels, without drawing anything. Axes come
 * first: category lists become integer slots, and numeric columns are scanned for their finite
 * extent, then padded and ticked. The grid step measures tick labels to size the margins, then
 * splits what remains of the width and height into equal panels. No state is kept between calls.
 */
#include "render/svg/pending.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/text.h"

namespace kiv::render::svg::pending {

namespace {

ticks::TickSpec pending_category_ticks(const std::vector<std::string>& cats) {
  ticks::TickSpec t;
  for (std::size_t i = 0; i < cats.size(); ++i) {
    t.values.push_back(static_cast<double>(i));
    t.labels.push_back(cats[i]);
  }
  return t;
}

void pending_numeric_axis(std::span<const data::DataFrame* const> tables, std::string_view field, ticks::TickSpec& t,
                          Range& range, Range& domain) {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  if (!field.empty())
    for (const auto* table : tables)
      if (const auto* col = table ? table->float_col(field) : nullptr)
        for (double v : *col)
          if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
  // Still infinite and inverted when no finite value was found, so the axis falls back to 0 to 1.
  // A single value leaves lo equal to hi and passes.
  if (!(lo <= hi)) {
    lo = 0.0;
    hi = 1.0;
  }
  // Data from 0 to 10 gets 0.5 on each side, so -0.5 to 10.5; a lone value 5 gets 4 to 6, which
  // keeps the range from having zero width.
  const double pad = hi > lo ? 0.05 * (hi - lo) : 1.0;
  const Range padded{lo - pad, hi + pad};
  ticks::TickSpec all = ticks::nice_ticks_within(lo, hi, 5, padded);
  t = ticks::TickSpec{};
  t.step = all.step;
  // Values and labels are filtered together so that index i still pairs them.
  for (std::size_t i = 0; i < all.values.size() && i < all.labels.size(); ++i)
    if (all.values[i] >= padded.first && all.values[i] <= padded.second) {
      t.values.push_back(all.values[i]);
      t.labels.push_back(all.labels[i]);
    }
  range = padded;
  domain = {lo, hi};
}

double pending_widest(const ticks::TickSpec* t, double font) {
  double w = 0.0;
  if (t)
    for (const auto& l : t->labels) w = std::max(w, text::estimate_text_width(l, font));
  return w;
}

}  // namespace

PanelAxes table_axes([[maybe_unused]] const ir::PlotSpec& plot, std::span<const data::DataFrame* const> tables,
                     const AxisInputs& in) {
  PanelAxes a;
  a.x_categories = in.x_categories;
  a.y_categories = in.y_categories;
  if (in.x_categories) {
    a.x = pending_category_ticks(*in.x_categories);
    // Slot i is centred on i and one unit wide: three categories span -0.5 to 2.5.
    a.x_range = a.x_domain = {-0.5, static_cast<double>(in.x_categories->size()) - 0.5};
  } else {
    pending_numeric_axis(tables, in.x_field, a.x, a.x_range, a.x_domain);
  }
  if (in.y_categories) {
    a.y = pending_category_ticks(*in.y_categories);
    a.y_range = a.y_domain = {-0.5, static_cast<double>(in.y_categories->size()) - 0.5};
  } else {
    pending_numeric_axis(tables, in.y_field, a.y, a.y_range, a.y_domain);
  }
  return a;
}

PanelGrid grid_for(const GridInputs& in) {
  PanelGrid g;
  const double yw = pending_widest(in.y_ticks, in.tick_font);
  const double lm = 24.0 + yw;
  double tm = 16.0;
  if (in.has_title) tm += 0.72 * in.title_font + 12.0;
  // The y title takes height above the panels here, or width at their left through `yt`, never
  // both.
  const double et = in.y_title && !in.titles_beside ? 6.0 + 0.72 * in.label_font : 0.0;
  double h = 0.72 * in.tick_font;
  const bool x_labels = in.x_ticks && !in.x_ticks->labels.empty();
  if (in.angle && *in.angle != 0.0) {
    const double th = std::abs(*in.angle) * M_PI / 180.0;
    // Height of a tilted label's bounding box: at 30 degrees, font 10 and widest label 40 px, 7.2
    // * 0.866 + 40 * 0.5 is about 26.2 px.
    h = 0.72 * in.tick_font * std::cos(th) + pending_widest(in.x_ticks, in.tick_font) * std::sin(th);
  }
  const double xb = x_labels ? h + 8.0 : 0.0;
  const double xt = in.x_title ? 0.72 * in.label_font + 8.0 : 0.0;
  const double yt = in.y_title && in.titles_beside ? 0.72 * in.label_font + 8.0 : 0.0;
  double rp = 12.0;
  if (x_labels)
    rp = in.angle && *in.angle != 0.0 ? 20.0
                                      : text::estimate_text_width(in.x_ticks->labels.back(), in.tick_font) / 2 + 12.0;
  // Wrapping needs exactly one non-empty level list and a wrap of at least 1, so `m` below is
  // never zero as a divisor.
  const bool wrapped = in.wrap && *in.wrap >= 1 && (in.col_levels.empty() != in.row_levels.empty());
  double cs = 0.0, rs = 0.0, sh = 0.0, gap = 0.0;
  std::size_t n = 0;
  if (wrapped) {
    g.wrap_labels = in.col_levels.empty() ? in.row_levels : in.col_levels;
    n = g.wrap_labels.size();
    const std::size_t m = std::min<std::size_t>(n, *in.wrap);
    // Rounds up: 7 levels wrapped at 3 need 3 lines, the last holding one panel.
    const std::size_t other = (n + m - 1) / m;
    if (!in.col_levels.empty()) {
      g.cols = m;
      g.rows = other;
    } else {
      g.rows = m;
      g.cols = other;
    }
    sh = 20.0;
    gap = 8.0;
  } else {
    g.cols = std::max<std::size_t>(in.col_levels.size(), 1);
    g.rows = std::max<std::size_t>(in.row_levels.size(), 1);
    cs = in.col_levels.empty() ? 0.0 : 20.0;
    rs = in.row_levels.empty() ? 0.0 : 20.0;
    gap = in.col_levels.empty() && in.row_levels.empty() ? 0.0 : 8.0;
  }
  g.col_levels = in.col_levels;
  g.row_levels = in.row_levels;
  const double pb = in.play ? 20.0 : 0.0;
  g.right = in.width - (in.legend_width + rp);
  g.left = lm + yt;
  g.top = tm + et;
  g.bottom = in.height - (xt + xb + 10.0);
  if (in.play) g.play_band = PlotRect{g.left, g.top, g.right - rs, g.top + 20.0};
  const double area_top = g.top + pb + cs;
  const double aw = g.right - rs - g.left;
  const double ah = g.bottom - area_top;
  const double cols = static_cast<double>(g.cols);
  const double rows = static_cast<double>(g.rows);
  const double cw = (aw - (cols - 1) * gap) / cols;
  // Every wrapped row carries its own strip, so its height comes off each row's share.
  const double ch = (ah - (rows - 1) * gap) / rows - sh;
  for (std::uint64_t i = 0; i < g.rows; ++i)
    for (std::uint64_t j = 0; j < g.cols; ++j) {
      std::uint64_t index = i * g.cols + j;
      // Row levels run down the columns: 5 levels wrapped at 2 give 2 rows and 3 columns, where
      // row 0, column 1 holds level 2. Row 1, column 2 would be level 5 and is skipped. Panels are
      // still stored row by row, so a panel's position in the list can differ from its `index`.
      if (wrapped && in.col_levels.empty()) index = i + j * g.rows;
      if (wrapped && index >= n) continue;
      const double x = g.left + static_cast<double>(j) * (cw + gap);
      const double y = area_top + static_cast<double>(i) * (sh + ch + gap);
      Panel p;
      if (sh > 0) p.strip = PlotRect{x, y, x + cw, y + sh};
      p.plot = PlotRect{x, y + sh, x + cw, y + sh + ch};
      p.row = i;
      p.col = j;
      p.index = index;
      g.panels.push_back(p);
    }
  g.x_free = in.x_free;
  g.y_free = in.y_free;
  return g;
}

}  // namespace kiv::render::svg::pending

namespace kiv::render::svg::pending {

std::string strip_ink(const ir::ThemeSpec& resolved_theme, [[maybe_unused]] std::string_view fill) {
  return resolved_theme.strip_text.value_or("#3c3c46");
}

}  // namespace kiv::render::svg::pending
