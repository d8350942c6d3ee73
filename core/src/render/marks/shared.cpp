/*
 * Turns table rows into the pixel points, series and stroke attributes that mark writers put into
 * SVG. A writer reads its columns as positions, splits the rows into series, drops the rows it
 * can't place, orders the rest by x and maps each pair of values to pixels through the panel, flat
 * or polar. Input that can't be used mostly comes back as an empty optional or a false result, so
 * the writer decides what to leave out. Several results point into the table, layer or paint they
 * were made from and must not outlive them. Steps that pass over many rows charge the work meter;
 * the x order of a row list can be kept by the caller between calls.
 */
#include "render/marks/shared.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <unordered_map>

#include "data/text_index.h"
#include "grammar/scopes.h"
#include "render/text.h"
#include "transform/grouping.h"
#include "values/num.h"

namespace kiv::render::marks {

// A reversed domain counts as empty here: safe_span(5, 2) is 1e-12, not -3. NaN has its own test
// because std::max would hand a NaN first argument back.
double safe_span(double lo, double hi) {
  const double s = hi - lo;
  return std::isnan(s) ? 1e-12 : std::max(s, 1e-12);
}

// Unlike safe_span this keeps the sign of a reversed domain: v = 4.5 between 5 and 3 gives -0.5 /
// -2 = 0.25. An empty domain puts every value in the middle.
double span_fraction(double v, double lo, double hi) {
  const double s = hi - lo;
  return std::fabs(s) < 1e-12 ? 0.5 : (v - lo) / s;
}

bool all_finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Not clamped: a value outside the domain lands outside the panel. With left 50, right 250 and a
// domain of 0 to 10, the value 4 lands at 50 + 200 * 0.4 = 130.
double Panel::px(double v) const { return left + (right - left) * (v - x_lo) / safe_span(x_lo, x_hi); }
// Measured up from the bottom, because y grows downwards in SVG.
double Panel::py(double v) const { return bottom - (bottom - top) * (v - y_lo) / safe_span(y_lo, y_hi); }

// In a polar panel p becomes the angle and v the radius. Sine on x and minus cosine on y start the
// turn at the top and run it clockwise: with no offset, a p a quarter of the way through its
// domain lies directly right of the centre.
std::pair<double, double> Panel::at(double p, double v) const {
  if (!polar) return {px(p), py(v)};
  const polar::Polar& pl = *polar;
  const double xs = x_hi - x_lo;
  const double ys = y_hi - y_lo;
  // The x domain spans one full turn. An empty one would divide by zero, so its points go half a
  // turn round, as the radius below goes to half its length.
  const double a =
      pl.offset + (std::fabs(xs) < 1e-12 ? std::numbers::pi : polar::kTau * (p - x_lo) / xs);
  double r = std::fabs(ys) < 1e-12 ? pl.radius / 2 : pl.radius * (v - y_lo) / ys;
  // Below the centre counts as the centre; a radius that is not a number
  // stays one, and the caller leaves the element out.
  if (r < 0) r = 0;
  return {pl.cx + r * std::sin(a), pl.cy - r * std::cos(a)};
}

// Keeps only the address of the values, so the column must outlive the result; this spares a copy
// of each numeric column.
Positions Positions::borrowed(const std::vector<double>& values) {
  Positions p;
  p.borrowed_ = &values;
  return p;
}

Positions Positions::owned(std::vector<double> values) {
  Positions p;
  p.owned_ = std::move(values);
  return p;
}

// Numbers are used as they are, without a copy. Names become their place in `slots`, and without
// slots a text column has no positions. A name that is not among the slots gets 0, the same place
// as the first slot.
std::optional<Positions> positions(const data::DataFrame& table, std::string_view field,
                                   const std::vector<std::string>* slots) {
  const data::Column* col = table.column(field);
  if (!col) return std::nullopt;
  if (const auto* num = col->numeric()) return Positions::borrowed(num->values);
  if (!slots) return std::nullopt;
  const auto& texts = col->text()->values;
  std::vector<double> out(texts.size(), 0.0);
  if (texts.size() < slots->size()) {
    // A few rows among many names (one panel's and frame's cut of a table
    // on an axis of thousands of names): the rows' own names are indexed
    // and the axis's names only looked up, once each, until every row's name
    // is placed, rather than every name of the axis indexed for each cut.
    data::TextIndex index;
    // Rows b, a, b on an axis a, b, c, d: name_of is 0, 1, 0, place_of ends as 1, 0 and the
    // positions are 1, 0, 1. The walk over the axis stops after b, when both names are placed.
    std::vector<std::size_t> name_of(texts.size());
    for (std::size_t r = 0; r < texts.size(); ++r) name_of[r] = index.insert(texts[r]).first;
    // -1 marks a name not yet found on the axis; 0 can't, since it is a real place.
    std::vector<double> place_of(index.size(), -1.0);
    std::size_t placed = 0;
    for (std::size_t i = 0; i < slots->size() && placed < place_of.size(); ++i) {
      const std::size_t k = index.find((*slots)[i]);
      if (k == data::TextIndex::npos || place_of[k] >= 0) continue;  // first equal wins
      place_of[k] = static_cast<double>(i);
      ++placed;
    }
    // A name the axis never held is still -1 here and is raised to 0, which matches the default of
    // the other branch.
    for (std::size_t r = 0; r < texts.size(); ++r) out[r] = std::max(place_of[name_of[r]], 0.0);
    return Positions::owned(std::move(out));
  }
  data::TextIndex index;
  // Grows only when a name is new, so it stays in step with the index's numbering while holding
  // places on the axis: slots a, a, b give 0, 2.
  std::vector<double> place_of;
  for (std::size_t i = 0; i < slots->size(); ++i)  // first equal wins
    if (index.insert((*slots)[i]).second) place_of.push_back(static_cast<double>(i));
  for (std::size_t r = 0; r < texts.size(); ++r) {
    const std::size_t k = index.find(texts[r]);
    if (k != data::TextIndex::npos) out[r] = place_of[k];
  }
  return Positions::owned(std::move(out));
}

// Names the two axes by their part in a mark with bands, so that its arithmetic is written once:
// sideways, the bands lie along y and the m range is x. `extent` is the panel's pixel length along
// the band axis.
BandAxes BandAxes::of(const Panel& panel) {
  const bool sideways = panel.sideways;
  BandAxes a;
  a.band_lo = sideways ? panel.y_lo : panel.x_lo;
  a.band_hi = sideways ? panel.y_hi : panel.x_hi;
  a.m_lo = sideways ? panel.x_lo : panel.y_lo;
  a.m_hi = sideways ? panel.x_hi : panel.y_hi;
  a.extent = sideways ? panel.bottom - panel.top : panel.right - panel.left;
  return a;
}

// The thickness is the smallest gap between two different positions, in pixels, cut to 80% unless
// full_gap is set. Positions 0, 1, 3 in a domain of -0.5 to 3.5 over 400 px: the gap is 1, so 400
// * 1 / 4 * 0.8 = 80.
double bar_thickness_svg(std::span<const double> positions, std::size_t n, bool full_gap, double extent, double lo,
                         double hi, work::Meter* meter) {
  n = std::min(n, positions.size());
  if (n <= 1) return extent * 0.2;
  // The positions are copied, sorted and walked once for their gaps.
  work::charge(meter, work::Kind::RowsRead, 2 * static_cast<double>(n));
  work::charge(meter, work::Kind::SortSteps, work::sort_steps(n));
  std::vector<double> sorted(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(n));
  // NaN sorts last and its differences are skipped below.
  std::sort(sorted.begin(), sorted.end(), [](double a, double b) {
    // std::sort needs a consistent order, which a bare < does not give once NaN is among the
    // values.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
  });
  double gap = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < n; ++i) {
    const double d = sorted[i] - sorted[i - 1];
    // Equal positions, as rows sharing a band have, must not count as a gap, or the thickness
    // would fall to zero. A NaN difference fails both tests.
    if (d > 1e-12 && d < gap) gap = d;
  }
  // No two usable positions differ, so the case is treated like a single position.
  if (!std::isfinite(gap)) return extent * 0.2;
  return extent * gap / std::max(hi - lo, 1e-12) * (full_gap ? 1.0 : 0.8);
}

bool interval_rows(const ir::Layer& layer) {
  using T = ir::Transform;
  for (const T t : {T::Range, T::Confidence, T::SmoothBand, T::Deviation, T::Bounds})
    if (has_transform(layer, t)) return true;
  return false;
}

// The first source that applies wins: the fixed colour, the default when colour does not split the
// layer, the paint's colour for the label, then the palette by the series' place, starting over at
// its end. The view may point into `fixed` or `paint`, so both must outlive it.
std::string_view series_color(const std::optional<std::string>& fixed, bool color_splits, const Paint& paint,
                              std::string_view label, std::size_t k) {
  if (fixed) return *fixed;
  if (!color_splits) return kDefaultColor;
  if (paint.colors) {
    const auto it = paint.colors->find(std::string(label));
    if (it != paint.colors->end()) return it->second;
  }
  return kDefaultPalette[k % kDefaultPalette.size()];
}

// Escaped here, so writers put the result into an attribute as it stands and must not escape it
// again.
std::optional<std::string> style_fixed_color(const ir::Layer& layer) {
  return layer.style.color ? std::optional(text::esc(*layer.style.color)) : std::nullopt;
}

// The view points into the layer's own style string.
std::optional<std::string_view> style_pattern(const ir::Layer& layer) {
  return layer.style.pattern ? std::optional<std::string_view>(*layer.style.pattern) : std::nullopt;
}

StrokeStyle StrokeStyle::of(const ir::Layer& layer, double default_width) {
  return StrokeStyle{.width = layer.style.size ? *layer.style.size : default_width,
                     .opacity = layer.style.opacity ? *layer.style.opacity : 1.0, .fixed = style_fixed_color(layer),
                     .dash = pattern::pattern_dasharray(style_pattern(layer))};
}

StrokeChannels StrokeChannels::resolve(const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                                       const Paint& paint) {
  StrokeChannels out;
  out.patterns = pattern::PatternMap::resolve(layer, table, whole);
  out.ramp = StrokeRamp::resolve(layer, table, whole, paint.stops, paint.stop_channels);
  const ir::ChannelDef* color = ir::own_binding(layer, ir::Channel::Color);
  // A colour column of numbers gives a ramp, which colours along the line; it must not also split
  // the rows into series. Only without a ramp does colour split.
  out.split_color = out.ramp ? nullptr : color;
  out.group = ir::own_binding(layer, ir::Channel::Group);
  return out;
}

namespace shared {
namespace {

// A finite x as an unsigned number in the same order, 0 and -0 alike.
std::uint64_t order_key(double x) {
  // The bits of a double order like integers for positive numbers but backwards for negative ones.
  // Flipping all bits of a negative and setting the top bit of the rest puts them in one ascending
  // order: -1 becomes 0x400F..., 1 becomes 0xBFF0.... Adding no test for NaN, it relies on callers
  // passing finite x.
  const auto bits = std::bit_cast<std::uint64_t>(x == 0 ? 0.0 : x);
  return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

}  // namespace
}  // namespace shared

// Sorts `rows` in place. With `orders` given, the rows, their x and the result are remembered, and
// a later call with the same input copies the result instead of sorting. Every row must be a valid
// index into `xs`.
void sort_rows_by_x(std::vector<std::size_t>& rows, std::span<const double> xs, XOrders* orders,
                    work::Meter* meter) {
  XOrders own;
  XOrders& o = orders ? *orders : own;
  const std::size_t n = rows.size();
  // The writer then reads each row's x and y in the sorted order, one jump
  // through the table's columns a row: past the cache each jump misses it,
  // and costs as much as a probe of an index of as many entries.
  work::charge(meter, work::Kind::RowsRead,
               work::keyed_rows(static_cast<double>(n), static_cast<double>(xs.size())) - static_cast<double>(n));
  if (o.from_rows == rows) {
    // The same rows again: the order holds if every x is the one it was
    // sorted by (a table cut anew may sit where another stood).
    work::charge(meter, work::Kind::RowsRead, static_cast<double>(n));
    bool same = true;
    // Bits are compared, not values, so 0 against -0 counts as a change; that costs a sort but
    // can't give a wrong order.
    for (std::size_t k = 0; k < n && same; ++k)
      same = std::bit_cast<std::uint64_t>(xs[rows[k]]) == std::bit_cast<std::uint64_t>(o.from_x[k]);
    if (same) {
      std::copy(o.sorted.begin(), o.sorted.end(), rows.begin());
      return;
    }
  }
  work::charge(meter, work::Kind::SortSteps, work::sort_steps(n));
  // Each x sorted with its place among the rows, as one 128-bit number
  // (x's key above, the place below): equal x keep the rows' order, as a
  // stable sort would, and each step is one comparison of numbers held
  // together rather than two reads of x through the rows.
  using Key = XOrders::Key;
  std::vector<Key>& keys = o.keys;
  keys.resize(n);
  // The place in the low half makes every key different, so the unstable std::sort still has just
  // one possible outcome.
  for (std::size_t k = 0; k < n; ++k) keys[k] = (Key{shared::order_key(xs[rows[k]])} << 64) | k;
  std::sort(keys.begin(), keys.end());
  // The input order must be saved before `rows` is overwritten: both from_x and the final lookup
  // depend on it.
  o.from_rows.assign(rows.begin(), rows.end());
  o.from_x.resize(n);
  for (std::size_t k = 0; k < n; ++k) o.from_x[k] = xs[rows[k]];
  // The mask keeps the low 64 bits, the place. Rows 7, 3 with x 2.0 and 1.0 sort to places 1, 0
  // and come out as 3, 7.
  for (std::size_t k = 0; k < n; ++k) rows[k] = o.from_rows[static_cast<std::size_t>(keys[k] & ~std::uint64_t{0})];
  o.sorted.assign(rows.begin(), rows.end());
}

// Reads every stride-th entry of `rows` from `first` on, so first 1 and stride 2 take the second
// row of each pair. The stride must be at least 1, and `kept` must be a different list from
// `rows`, since it is cleared first.
void finite_rows_by_x(std::vector<std::size_t>& kept, const std::vector<std::size_t>& rows, std::size_t first,
                      std::size_t stride, std::span<const double> xs, const std::vector<double>& ys,
                      work::Meter* meter, XOrders* orders) {
  kept.clear();
  // Rounded up: 7 rows from 1 in steps of 2 give (7 - 1 + 1) / 2 = 3, the entries 1, 3 and 5. The
  // test on `first` keeps the unsigned subtraction from wrapping.
  const std::size_t visited = first < rows.size() ? (rows.size() - first + stride - 1) / stride : 0;
  // Room for every row visited at once: grown by doubling over millions of
  // rows, the list would take fresh memory several times over.
  kept.reserve(visited);
  // One pass keeps the finite rows, one more sees whether they are already
  // in x order (a line's rows usually are): only rows out of order are
  // sorted, and charged the sort.
  work::charge(meter, work::Kind::RowsRead, 2 * static_cast<double>(visited));
  for (std::size_t k = first; k < rows.size(); k += stride) {
    const std::size_t r = rows[k];
    // Dropping non-finite x here is also what makes the comparison below and the sort keys valid.
    if (std::isfinite(xs[r]) && std::isfinite(ys[r])) kept.push_back(r);
  }
  const auto by_x = [&](std::size_t a, std::size_t b) { return xs[a] < xs[b]; };
  if (std::is_sorted(kept.begin(), kept.end(), by_x)) return;
  sort_rows_by_x(kept, xs, orders, meter);
}

// x may hold numbers or names with slots, but y must be a number column. `n` is the shorter
// length, so an index below it is valid in both columns.
std::optional<PlaneColumns> plane_columns(const data::DataFrame& table, std::string_view x_field,
                                          std::string_view y_field, const Panel& panel) {
  auto xs = positions(table, x_field, panel.x_slots);
  if (!xs) return std::nullopt;
  const auto* ys = table.float_col(y_field);
  if (!ys) return std::nullopt;
  const std::size_t n = std::min(xs->size(), ys->size());
  return PlaneColumns{.x = std::move(*xs), .y = ys, .n = n};
}

std::optional<std::vector<Series>> layer_series(const data::DataFrame& table, std::size_t n,
                                                const ir::ChannelDef* color, const ir::ChannelDef* group,
                                                const std::optional<pattern::PatternMap>& patterns,
                                                work::Meter* meter) {
  // Nothing splits the layer: one unlabelled series takes all n rows. With n at 0 this still
  // returns one empty series, whereas a split returns an empty list.
  if (!color && !group && !patterns) {
    std::vector<Series> one(1);
    one[0].rows.resize(n);
    for (std::size_t i = 0; i < n; ++i) one[0].rows[i] = i;
    return one;
  }
  return split_series(table, n, color ? std::optional<std::string_view>(color->field) : std::nullopt,
                      group ? std::optional<std::string_view>(group->field) : std::nullopt,
                      patterns ? std::optional<std::string_view>(patterns->field) : std::nullopt, meter);
}

std::optional<Dodge> Dodge::resolve(const ir::Layer& layer, const data::DataFrame& table, std::string_view band_field,
                                    work::Meter* meter) {
  if (!has_transform(layer, ir::Transform::Dodge)) return std::nullopt;
  std::vector<std::string> keys;
  // The band's own field already sets the position along the axis, so it must not shift rows
  // within the band as well.
  for (const std::string_view f : grammar::split_fields_of(layer))
    if (f != band_field) keys.emplace_back(f);
  if (keys.empty()) return std::nullopt;
  for (const auto& k : keys)
    if (!table.str_col(k)) return std::nullopt;
  auto ranks = transform::split_rank(table, keys, meter);
  if (!ranks || ranks->empty()) return std::nullopt;
  // Ranks count from 0, so the largest plus one is the number of groups. A single group has
  // nothing to stand beside and is not dodged.
  const std::size_t groups = *std::max_element(ranks->begin(), ranks->end()) + 1;
  if (groups < 2) return std::nullopt;
  return Dodge{std::move(*ranks), groups};
}

// Rows with equal text in every key field form one series. Series come in order of first
// appearance and keep their rows ascending: keys a, b, a give a with rows 0, 2 and b with row 1.
std::optional<std::vector<Series>> split_series(const data::DataFrame& table, std::size_t n,
                                                std::optional<std::string_view> first,
                                                std::optional<std::string_view> second,
                                                std::optional<std::string_view> third, work::Meter* meter) {
  std::vector<std::string_view> fields;
  // Colour and group often name the same field; it is read and charged once.
  for (const auto& f : {first, second, third})
    if (f && std::find(fields.begin(), fields.end(), *f) == fields.end()) fields.push_back(*f);
  if (fields.empty()) return std::nullopt;
  std::vector<const data::Texts*> cols;
  for (const auto f : fields) {
    const auto* c = table.str_col(f);
    if (!c) return std::nullopt;
    cols.push_back(c);
  }
  // Only the first field labels a series; without one the label is empty.
  const data::Texts* label = first ? table.str_col(*first) : nullptr;

  // Each row's key reads every key column, then is looked up.
  work::charge(meter, work::Kind::RowsRead, static_cast<double>(n) * static_cast<double>(cols.size() + 1));
  std::vector<Series> out;
  std::unordered_map<std::string, std::size_t> seen;
  std::string key;
  for (std::size_t j = 0; j < n; ++j) {
    bool inside = true;
    key.clear();
    for (std::size_t c = 0; c < cols.size(); ++c) {
      // A row beyond the end of any key column belongs to no series.
      if (j >= cols[c]->size()) {
        inside = false;
        break;
      }
      // The separator keeps "ab", "c" apart from "a", "bc".
      if (c) key += '\x01';
      key += (*cols[c])[j];
    }
    if (!inside) continue;
    // out.size() is the place the new series takes if the key is fresh; a known key keeps its
    // earlier place.
    const auto [it, fresh] = seen.try_emplace(key, out.size());
    if (fresh) {
      work::charge(meter, work::Kind::Rows, kRowsPerSeries);
      out.push_back(Series{{}, std::string(label && j < label->size() ? (*label)[j] : std::string_view())});
    }
    out[it->second].rows.push_back(j);
  }
  return out;
}

double scale_position(const scale::ChannelScale& s, double v) { return s.log ? scale::log_position(v, s.base) : v; }

// min and max are compared with the value after the log, so they must be positions, not raw
// values. The result is not clamped.
double scale_fraction(const scale::ChannelScale& s, double v) {
  return (scale_position(s, v) - s.min) / std::max(s.max - s.min, 1e-12);
}

// Runs from 0.15 to 0.95, so the lowest value remains visible; t = 0.5 gives 0.55. NaN is caught
// first because std::clamp would pass it through.
double mapped_opacity(double t) {
  if (std::isnan(t)) return 0.15;
  return 0.15 + (0.95 - 0.15) * std::clamp(t, 0.0, 1.0);
}

// The scale comes from `whole`, not from `table`, so a cut of the data does not shift its colours.
// Stops, values and channels are borrowed and must outlive the ramp.
std::optional<StrokeRamp> StrokeRamp::of(const data::DataFrame& table, const Whole& whole, std::string_view field,
                                         std::span<const std::string> stops, const ir::ChannelDef* def,
                                         std::span<const std::optional<palette::RgbTriple>> channels) {
  const auto* values = table.float_col(field);
  if (!values) return std::nullopt;
  return StrokeRamp{.scale = whole.scale(field, def), .stops = stops, .values = values, .channels = channels};
}

std::optional<StrokeRamp> StrokeRamp::resolve(const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                                              std::span<const std::string> stops,
                                              std::span<const std::optional<palette::RgbTriple>> channels) {
  const ir::ChannelDef* def = ir::own_binding(layer, ir::Channel::Color);
  if (!def) return std::nullopt;
  return of(table, whole, def->field, stops, def, channels);
}

// One segment has one colour, taken midway between its end rows: fractions 0.2 and 0.6 read the
// ramp at 0.4. The mean is of scaled fractions, so on a log scale it is the middle in log terms.
std::string StrokeRamp::segment(std::size_t i, std::size_t j) const {
  const auto at = [&](std::size_t r) {
    const double v = value_at(*values, r);
    return scale_fraction(scale, v);
  };
  return palette::ramp_at(stops, channels, (at(i) + at(j)) / 2);
}

// `dash` is written straight after a closing quote, so it must be empty or a whole attribute with
// its own leading space.
void segment_svg_capped(std::string& out, double x1, double y1, double x2, double y2, std::string_view color,
                        double width, double opacity, std::string_view dash, double dash_offset, std::string_view cap) {
  auto it = std::back_inserter(out);
  fmt::format_to(it,
                 "    <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"{}\" stroke-width=\"{}\" "
                 "stroke-opacity=\"{}\"{}",
                 num::Fixed{x1, 2}, num::Fixed{y1, 2}, num::Fixed{x2, 2}, num::Fixed{y2, 2}, color,
                 num::Shortest{width}, num::Fixed{opacity, 3}, dash);
  // The offset lets a dash pattern run on over lines written one by one; without a dash it would
  // have no effect.
  if (!dash.empty()) fmt::format_to(it, " stroke-dashoffset=\"{}\"", num::Fixed{dash_offset, 2});
  fmt::format_to(it, " stroke-linecap=\"{}\"/>\n", cap);
}

// Gives the tip and two wing ends. The wings are the reversed direction turned by the same angle
// to either side. For a line along x ending at (10, 0) with width 1, the size is 7 and the wings
// end at (3.53, -2.68) and (3.53, 2.68).
std::optional<std::string> head_points(double x0, double y0, double x1, double y1, double width) {
  const double length = std::hypot(x1 - x0, y1 - y0);
  // A line this short has no usable direction, and dividing by its length would blow up.
  if (!std::isfinite(length) || length < 1e-9) return std::nullopt;
  const double ux = (x1 - x0) / length;
  const double uy = (y1 - y0) / length;
  const double size = std::max(4 * width, 7.0);
  constexpr double c = 0.9238795325112867;
  constexpr double s = 0.3826834323650898;
  const double w1x = x1 - size * (c * ux - s * uy);
  const double w1y = y1 - size * (s * ux + c * uy);
  const double w2x = x1 - size * (c * ux + s * uy);
  const double w2y = y1 - size * (c * uy - s * ux);
  return fmt::format("{},{} {},{} {},{}", num::Fixed{x1, 2}, num::Fixed{y1, 2}, num::Fixed{w1x, 2}, num::Fixed{w1y, 2},
                     num::Fixed{w2x, 2}, num::Fixed{w2y, 2});
}

// A colour without a size gets a width of 1, a size without a colour is drawn in the panel
// background, and a size of 0 or neither setting gives no stroke.
std::string border_edge(const ir::Layer& layer) {
  const auto& color = layer.style.border_color;
  const auto& size = layer.style.border_size;
  if (color) {
    if (size && *size == 0) return "stroke=\"none\"";
    return fmt::format("stroke=\"{}\" stroke-width=\"{}\"", text::esc(*color), num::Fixed{size ? *size : 1.0, 2});
  }
  if (!size || *size == 0) return "stroke=\"none\"";
  return fmt::format("stroke=\"{}\" stroke-width=\"{}\"", ir::kPanelBackground, num::Fixed{*size, 2});
}

// Each point ends with a space, so calls can follow one another directly. A point that is not
// finite adds nothing and returns false, while earlier points stay in `pts`; the caller must then
// drop the shape or accept the gap.
bool append_pixel_point(std::string& pts, const Panel& panel, double p, double v) {
  const auto [x, y] = panel.at(p, v);
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  fmt::format_to(std::back_inserter(pts), FMT_COMPILE("{},{} "), num::Fixed{x, 2}, num::Fixed{y, 2});
  return true;
}

}  // namespace kiv::render::marks
