#pragma once
// What the mark writers share: one row of a number column; and for the 2-D
// writers the panel a layer is drawn in, reading a position column, band
// thickness, dodge sub-groups, series, the stroke ramp and its colour runs, a
// capped segment, arrow heads and outlines of filled marks, the plane
// position mapping, span and finite checks, and the style, channels and
// series walk of line-like layers.
#include <fmt/compile.h>
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/frame.h"
#include "ir/layer.h"
#include "ir/theme.h"
#include "render/context.h"
#include "render/nest.h"
#include "render/palette.h"
#include "render/pattern.h"
#include "render/polar.h"
#include "transform/scale.h"
#include "values/num.h"
#include "work/meter.h"

namespace kiv::render::marks {

// What sorting rows by x keeps from one layer to the next in a drawing:
// the last order worked out, with the rows it was worked out from, so that
// layers over the same rows and x values (many lines over one table) sort
// them once; its buffer is reused, so a layer sorted anew does not take
// fresh pages either.
struct XOrders {
  std::vector<std::size_t> from_rows;  // the rows as they were handed in
  std::vector<double> from_x;          // their x, in the same order
  std::vector<std::size_t> sorted;     // the rows in x order
  // The sort's own buffer: each x's key and its place among the rows, as
  // one number.
  __extension__ typedef unsigned __int128 Key;
  std::vector<Key> keys;
};

// One plane panel as the mark loop hands it to a writer. Everything is
// borrowed from the drawing.
struct Panel {
  double left = 0.0;  // plot rectangle, px
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  double x_lo = 0.0;  // axis domains on the axes' own scales, low <= high
  double x_hi = 1.0;
  double y_lo = 0.0;
  double y_hi = 1.0;
  // The axes' categories in slot order; none for a numeric axis.
  const std::vector<std::string>* x_slots = nullptr;
  const std::vector<std::string>* y_slots = nullptr;
  const polar::Polar* polar = nullptr;  // a polar panel
  bool nest = false;                    // a nest panel: the plot rectangle is its frame
  bool sideways = false;                // measure along x, categories along y
  std::string_view clip_id;
  // The request's meter, charged with the sorts and groupings a writer runs
  // over the layer's rows; none counts nothing.
  work::Meter* meter = nullptr;
  // The drawing's last sort by x, for the writers of line-like layers; none
  // sorts with a buffer of the layer's own.
  XOrders* x_orders = nullptr;

  // The plane position mapping of a flat panel; a span that is not a number
  // counts as 1e-12.
  double px(double v) const;
  double py(double v) const;
  // A row's pixel point (p along x, v along y) in a flat panel; in a polar
  // panel p is the angle and v the radius, which never falls below the
  // centre. Not finite where a finite value overflows a degenerate domain:
  // every writer leaves such a point out. Every writer maps through here.
  std::pair<double, double> at(double p, double v) const;
};

// hi - lo, at least 1e-12; 1e-12 for a span that is not a number.
double safe_span(double lo, double hi);
// The fraction of v along [lo, hi]; 0.5 on a span narrower than 1e-12.
double span_fraction(double v, double lo, double hi);
// Whether every value is finite.
bool all_finite(std::initializer_list<double> values);

// Row i of a number column; NaN past its end, and without a column. Read
// once a row by the writers, so defined here, where each can inline it.
inline double value_at(std::span<const double> values, std::size_t i) {
  return i < values.size() ? values[i] : std::numeric_limits<double>::quiet_NaN();
}
inline double value_at(const std::vector<double>* values, std::size_t i) {
  return values ? value_at(*values, i) : std::numeric_limits<double>::quiet_NaN();
}

// Appends "x,y " for the pixel point of position `p` and value `v` in
// `panel`; false, with nothing written, when the point is not finite.
bool append_pixel_point(std::string& pts, const Panel& panel, double p, double v);

// The plot's colours as writers read them.
struct Paint {
  const palette::ColorMap* colors = nullptr;  // category -> colour; may be null
  std::span<const std::string> stops;         // the colour ramp
  // The ramp's stops read as channels, once for the plot (none: each is
  // read where it is used).
  std::span<const std::optional<palette::RgbTriple>> stop_channels{};
};

// The default palette and its first colour, for marks without a colour.
using ir::kDefaultPalette;
inline constexpr std::string_view kDefaultColor = ir::kFirstColor;

// The positions of a column: a Numeric column's numbers in place, or one
// slot index per row of a Text column read against slot categories.
class Positions {
 public:
  static Positions borrowed(const std::vector<double>& values);
  static Positions owned(std::vector<double> values);
  std::span<const double> values() const { return borrowed_ ? std::span<const double>(*borrowed_) : owned_; }
  std::size_t size() const { return values().size(); }

 private:
  const std::vector<double>* borrowed_ = nullptr;
  std::vector<double> owned_;
};

// Numbers of a Numeric column; slot indexes of a Text column when slots are
// given (0 for a value not among them); none otherwise.
std::optional<Positions> positions(const data::DataFrame& table, std::string_view field,
                                   const std::vector<std::string>* slots);

// The x positions (read against the panel's x slots) and y numbers of a
// plane layer, n the rows both have.
struct PlaneColumns {
  Positions x;
  const std::vector<double>* y = nullptr;
  std::size_t n = 0;
};
// None when x has no positions or y is no number column.
std::optional<PlaneColumns> plane_columns(const data::DataFrame& table, std::string_view x_field,
                                          std::string_view y_field, const Panel& panel);

// A banded layer's axes in a panel: the band axis across the bands (y when
// the panel lies sideways), the measure axis along them, and the panel's
// extent along the band axis, px.
struct BandAxes {
  double band_lo = 0.0;
  double band_hi = 1.0;
  double m_lo = 0.0;
  double m_hi = 1.0;
  double extent = 0.0;

  static BandAxes of(const Panel& panel);
  // A thickness of `px` in the units the panel draws bands in: px in a flat
  // panel, band-axis units in a polar one.
  double drawn(double px, bool polar) const { return polar ? px * safe_span(band_lo, band_hi) / extent : px; }
};

// Band thickness in px from the smallest gap between the first n positions:
// extent × gap / span × (1 with `full_gap`, else 0.8); extent × 0.2 when
// there is no gap. The positions' copy and sort are charged to `meter`.
double bar_thickness_svg(std::span<const double> positions, std::size_t n, bool full_gap, double extent, double lo,
                         double hi, work::Meter* meter = nullptr);

// The dodge sub-groups of a layer.
struct Dodge {
  std::vector<std::size_t> ranks;
  std::size_t groups = 0;  // at least 2

  // None without dodge or with fewer than two sub-groups; the band field is
  // not a sub-group field. The ranking's passes and sorts are charged to
  // `meter`.
  static std::optional<Dodge> resolve(const ir::Layer& layer, const data::DataFrame& table,
                                      std::string_view band_field, work::Meter* meter = nullptr);
  std::size_t rank_at(std::size_t row) const { return row < ranks.size() ? ranks[row] : 0; }
};

// One series of a line-like layer.
struct Series {
  std::vector<std::size_t> rows;
  std::string label;
};

// What each series a split makes weighs on the meter, in rows a transform
// makes: its key, its row list and label made and filed, and, once drawn,
// its colour looked up and its own element begun (measured at 150 ns a
// series of one row, and 0.8 µs a series of two rows drawn as a path, most
// of it the path's bytes and rows, charged as such).
inline constexpr double kRowsPerSeries = 3;

// Rows 0..n-1 split by the given Text columns (absent names skipped, repeats
// dropped), series in first-row order; none when no name is given or one
// names no Text column. The first name's column labels the series. The
// keying of each row is charged to `meter`, and each series as it is made
// (kRowsPerSeries).
std::optional<std::vector<Series>> split_series(const data::DataFrame& table, std::size_t n,
                                                std::optional<std::string_view> first,
                                                std::optional<std::string_view> second,
                                                std::optional<std::string_view> third, work::Meter* meter = nullptr);

// A position of a value on a channel scale: its log position on a log scale.
double scale_position(const scale::ChannelScale& scale, double v);
// (position - min) / max(max - min, 1e-12).
double scale_fraction(const scale::ChannelScale& scale, double v);
// 0.15 + 0.8 t with t clamped; 0.15 for NaN.
double mapped_opacity(double t);

// A continuous stroke colour that follows a number column.
struct StrokeRamp {
  scale::ChannelScale scale;
  std::span<const std::string> stops;
  const std::vector<double>* values = nullptr;
  // The stops read as channels, once for the plot (`Paint::stop_channels`).
  std::span<const std::optional<palette::RgbTriple>> channels{};

  static std::optional<StrokeRamp> resolve(const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                                           std::span<const std::string> stops,
                                           std::span<const std::optional<palette::RgbTriple>> channels = {});
  static std::optional<StrokeRamp> of(const data::DataFrame& table, const Whole& whole, std::string_view field,
                                      std::span<const std::string> stops, const ir::ChannelDef* def,
                                      std::span<const std::optional<palette::RgbTriple>> channels = {});
  // The colour of the stretch between rows i and j.
  std::string segment(std::size_t i, std::size_t j) const;
};

// Appends one "<line …/>" element, indented by four spaces, with its newline.
void segment_svg_capped(std::string& out, double x1, double y1, double x2, double y2, std::string_view color,
                        double width, double opacity, std::string_view dash, double dash_offset, std::string_view cap);

// Runs of equal colour along the points, each a line (one segment) or a
// polyline; returns the dash offset after the last run. `color_of(k)` gives
// the colour text of segment k.
template <typename ColorOf>
double write_ramped_runs(std::string& out, std::span<const std::pair<double, double>> pts, ColorOf&& color_of,
                         std::string_view dash, double width, double opacity, double offset, std::string_view cap,
                         std::string_view join) {
  const std::size_t n = pts.size();
  if (n < 2) return offset;
  auto seg_len = [&](std::size_t k) {
    return std::hypot(pts[k + 1].first - pts[k].first, pts[k + 1].second - pts[k].second);
  };
  std::size_t i = 0;
  std::string next;
  std::string color = color_of(std::size_t{0});
  while (i + 1 < n) {
    std::size_t k = i;
    double length = seg_len(i);
    bool have_next = false;
    while (k + 2 < n) {
      next = color_of(k + 1);
      if (next != color) {
        have_next = true;
        break;
      }
      ++k;
      length += seg_len(k);
    }
    if (k == i) {
      segment_svg_capped(out, pts[i].first, pts[i].second, pts[i + 1].first, pts[i + 1].second, color, width, opacity,
                         dash, offset, cap);
    } else {
      auto it = std::back_inserter(out);
      out += "    <polyline points=\"";
      for (std::size_t p = i; p <= k + 1; ++p) {
        if (p != i) out += ' ';
        fmt::format_to(it, FMT_COMPILE("{},{}"), num::Fixed{pts[p].first, 2}, num::Fixed{pts[p].second, 2});
      }
      fmt::format_to(it, FMT_COMPILE("\" fill=\"none\" stroke=\"{}\" stroke-width=\"{}\" stroke-opacity=\"{}\"{}"),
                     color, num::Shortest{width}, num::Fixed{opacity, 3}, dash);
      if (!dash.empty()) fmt::format_to(it, FMT_COMPILE(" stroke-dashoffset=\"{}\""), num::Fixed{offset, 2});
      fmt::format_to(it, FMT_COMPILE(" stroke-linejoin=\"{}\" stroke-linecap=\"{}\"/>\n"), join, cap);
    }
    offset += length;
    i = k + 1;
    if (have_next) color.swap(next);
  }
  return offset;
}

// The points text of an arrow head at the tip of the segment; none for a
// segment shorter than 1e-9 or not finite.
std::optional<std::string> head_points(double x0, double y0, double x1, double y1, double width);

// The outline attribute of a filled mark, without a leading space.
std::string border_edge(const ir::Layer& layer);

// Whether the layer's transform list holds t: one rule for every stage.
using ir::has_transform;
// Whether the layer's transforms leave two rows per place (an interval's low
// and high ends), so line-like writers draw a series' even and odd rows apart.
bool interval_rows(const ir::Layer& layer);
// The colour of series k of a layer: the fixed colour when set; the default
// colour when the colour channel does not split the series; else the plot's
// colour of the series' label, else palette entry k.
std::string_view series_color(const std::optional<std::string>& fixed, bool color_splits, const Paint& paint,
                              std::string_view label, std::size_t k);

// The style's fixed colour, escaped; none when unset.
std::optional<std::string> style_fixed_color(const ir::Layer& layer);
// The style's pattern name (a texture or a dash); none when unset.
std::optional<std::string_view> style_pattern(const ir::Layer& layer);

// What a line-like layer's style sets for its strokes.
struct StrokeStyle {
  double width = 0.0;                // the writer's own default where unset
  double opacity = 1.0;              // 1 where unset
  std::optional<std::string> fixed;  // the fixed colour, escaped
  std::string_view dash;             // the style pattern's dash attribute text

  static StrokeStyle of(const ir::Layer& layer, double default_width);
};

// The series of rows 0..n-1 of a line-like layer: every row as one series
// without a label when none of `color` (given only where colour splits the
// series), `group` and `patterns` is; else split_series by their fields,
// charged to `meter`.
std::optional<std::vector<Series>> layer_series(const data::DataFrame& table, std::size_t n,
                                                const ir::ChannelDef* color, const ir::ChannelDef* group,
                                                const std::optional<pattern::PatternMap>& patterns,
                                                work::Meter* meter = nullptr);

// The channels that split and colour a line or step layer's strokes.
struct StrokeChannels {
  std::optional<pattern::PatternMap> patterns;
  std::optional<StrokeRamp> ramp;               // a colour that follows a number column
  const ir::ChannelDef* split_color = nullptr;  // the colour binding where it splits the series
  const ir::ChannelDef* group = nullptr;

  static StrokeChannels resolve(const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                                const Paint& paint);
};

// Calls each(rows, colour, dash) for every series of rows 0..n-1 (see
// layer_series) in turn, with the series' colour and its pattern's dash
// (else the style's); false, having called nothing, when the fields cannot
// split the rows. The split is charged to `meter`.
template <typename Each>
bool each_stroke_series(const data::DataFrame& table, std::size_t n, const StrokeChannels& channels,
                        const StrokeStyle& style, const Paint& paint, work::Meter* meter, Each&& each) {
  const auto series = layer_series(table, n, channels.split_color, channels.group, channels.patterns, meter);
  if (!series) return false;
  const auto& patterns = channels.patterns;
  for (std::size_t k = 0; k < series->size(); ++k) {
    const Series& s = (*series)[k];
    std::string_view dash = style.dash;
    if (patterns) dash = pattern::pattern_dasharray(patterns->dash(patterns->value_at(s.rows.front())));
    each(s.rows, series_color(style.fixed, channels.split_color != nullptr, paint, s.label, k), dash);
  }
  return true;
}

// Calls one(first, stride) once over every row (0, 1), or, where the
// layer's transforms leave two rows per place (interval_rows), over the even
// (0, 2) and then the odd rows (1, 2) apart.
template <typename One>
void each_row_parity(bool interval, One&& one) {
  if (!interval) {
    one(0, 1);
  } else {
    one(0, 2);
    one(1, 2);
  }
}

// Sorts `rows` stably by their x (xs[row], every one finite): rows of equal
// x keep their order. The (x, row) pairs are sorted together, not the rows
// through their x. When `orders` holds the same rows with the same x
// (bit for bit), its order is taken instead, and only the check is charged
// (its rows read); else the sort is charged (`work::sort_steps`) and kept in
// `orders`. Either way the rows the writer will read out of the table's
// order are charged as rows read through an index of the table's size
// (`work::keyed_rows`, less the rows themselves).
void sort_rows_by_x(std::vector<std::size_t>& rows, std::span<const double> xs, XOrders* orders,
                    work::Meter* meter);

// Replaces `kept` with rows[first], rows[first + stride], … whose x and y
// are finite, stably sorted by x. The pass over the rows is charged to
// `meter`, and the sort (`sort_rows_by_x`, through `orders`) when they are
// not already in x order.
void finite_rows_by_x(std::vector<std::size_t>& kept, const std::vector<std::size_t>& rows, std::size_t first,
                      std::size_t stride, std::span<const double> xs, const std::vector<double>& ys,
                      work::Meter* meter = nullptr, XOrders* orders = nullptr);

}  // namespace kiv::render::marks
