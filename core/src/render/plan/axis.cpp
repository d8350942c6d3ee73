#include "render/plan/axis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "transform/scale.h"

namespace kiv::render::plan {

namespace axis {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// More distinct slot positions than this and the axis gets nice ticks.
constexpr std::size_t kMaxSlotTicks = 20;
// Counts the uncounted linear axis tries when the default 5 puts too few
// ticks inside the window.
constexpr std::uint64_t kLastTryCount = 21;

// A + b without wrapping: a request may ask for any tick count.
std::uint64_t count_plus(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The tables listed, each once, in the order they are first listed; no
// null. Layers that draw one table list it once each, and what an axis reads
// of a table (its range, its distinct positions, its smallest gap) is the
// same read once as read again.
std::vector<const data::DataFrame*> distinct_tables(std::span<const data::DataFrame* const> tables) {
  std::vector<const data::DataFrame*> out;
  std::unordered_set<const data::DataFrame*> seen;
  for (const data::DataFrame* t : tables)
    if (t && seen.insert(t).second) out.push_back(t);
  return out;
}

// The rows of the field's number column in a table; 0 without one.
double column_rows(const data::DataFrame& table, std::string_view field) {
  const auto* col = table.float_col(field);
  return col ? static_cast<double>(col->size()) : 0.0;
}

// The finite values of the field, table after table, sorted ascending; the
// rows read and the sort are charged to `meter`.
std::vector<double> sorted_positions(std::span<const data::DataFrame* const> tables, std::string_view field,
                                     work::Meter* meter) {
  std::vector<double> out;
  for (const data::DataFrame* t : distinct_tables(tables)) {
    work::charge(meter, work::Kind::RowsRead, column_rows(*t, field));
    if (const auto* col = t->float_col(field))
      for (double v : *col)
        if (std::isfinite(v)) out.push_back(v);
  }
  work::charge(meter, work::Kind::SortSteps, work::sort_steps(out.size()));
  std::sort(out.begin(), out.end());
  return out;
}

// Smallest neighbour gap above 1e-12 of sorted values; infinity when none.
double smallest_gap(std::span<const double> sorted) {
  double g = kInf;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const double d = sorted[i] - sorted[i - 1];
    if (d > 1e-12) g = std::min(g, d);
  }
  return g;
}

// A stated limit as an exponent on a log axis: none at or below 0 or when it
// does not come out finite.
std::optional<double> stated_end(const std::optional<double>& v, bool log, double base) {
  if (!v || !std::isfinite(*v)) return std::nullopt;
  if (!log) return v;
  if (!(*v > 0.0)) return std::nullopt;
  const double p = scale::log_position(*v, base);
  if (!std::isfinite(p)) return std::nullopt;
  return p;
}

// The padded range of a calendar or logarithmic axis.
Range padded_plain(const AxisInputs& in, double lo, double hi) {
  if (in.slotted) return widen_to_slot_support(in.slot_frames, in.field, lo, hi, in.meter);
  if (hi - lo > 0.0) {
    const double p = in.no_padding ? 0.0 : 0.05 * (hi - lo);
    return {lo - p, hi + p};
  }
  return {lo - 1.0, hi + 1.0};
}

std::size_t count_inside(const ticks::TickSpec& t, const Range& r) {
  return ticks_inside(t, r.first, r.second).second;
}

// Ticks of a linear axis that is not slotted.
ticks::TickSpec linear_ticks(const AxisInputs& in, const Range& t, const Range& w, const Range& p) {
  if (in.tick_count) {
    const std::uint64_t c = *in.tick_count;
    for (std::uint64_t k = 0; k < 8; ++k) {
      ticks::TickSpec got = ticks::nice_ticks_within(t.first, t.second, count_plus(c, k), w);
      if (count_inside(got, p) >= 2) return got;
    }
    return ticks::nice_ticks_within(t.first, t.second, count_plus(c, 8), w);
  }
  ticks::TickSpec got = ticks::nice_ticks_within(t.first, t.second, 5, w);
  if (count_inside(got, w) > 2) return got;
  for (std::uint64_t count = 6; count <= kLastTryCount; ++count) {
    ticks::TickSpec more = ticks::nice_ticks_within(t.first, t.second, count, w);
    if (count_inside(more, w) > 2) return more;
  }
  return got;
}

// The distinct finite positions of the field over the slot tables (within
// 1e-10 of each other counting as one), stopping once there are too many;
// each table's rows are charged to `meter` before they are read.
std::vector<double> distinct_positions(std::span<const data::DataFrame* const> tables, std::string_view field,
                                       work::Meter* meter) {
  std::vector<double> out;
  for (const data::DataFrame* t : distinct_tables(tables)) {
    work::charge(meter, work::Kind::RowsRead, column_rows(*t, field));
    const auto* col = t->float_col(field);
    if (!col) continue;
    for (double v : *col) {
      if (!std::isfinite(v)) continue;
      const bool seen = std::any_of(out.begin(), out.end(), [v](double u) { return std::fabs(u - v) <= 1e-10; });
      if (seen) continue;
      out.push_back(v);
      if (out.size() > kMaxSlotTicks) return out;
    }
  }
  return out;
}

// Ticks at the slot positions, a regular lattice extended over the data.
BuiltAxis slot_lattice(std::vector<double> pos, double lo, double hi) {
  std::sort(pos.begin(), pos.end());
  double g = pos.size() == 1 ? std::max(std::fabs(hi - lo), 1.0) : smallest_gap(pos);
  if (!std::isfinite(g)) g = 1.0;
  const double lo0 = std::min(pos.front(), lo);
  const double hi0 = std::max(pos.back(), hi);
  if (pos.size() >= 2) {
    const double tol = std::max(std::fabs(g), 1.0) * 1e-9;
    bool regular = true;
    for (std::size_t i = 1; i < pos.size(); ++i)
      if (std::fabs((pos[i] - pos[i - 1]) - g) > tol) regular = false;
    if (regular) {
      std::vector<double> before;
      for (double v = pos.front() - g; v >= lo0 - tol && before.size() + pos.size() < kMaxSlotTicks; v -= g)
        before.push_back(v);
      std::reverse(before.begin(), before.end());
      pos.insert(pos.begin(), before.begin(), before.end());
      for (double v = pos.back() + g; v <= hi0 + tol && pos.size() < kMaxSlotTicks; v += g) pos.push_back(v);
    }
  }
  BuiltAxis out;
  out.ticks = ticks::ticks_at(pos);
  out.extent = {lo0 - g / 2.0, hi0 + g / 2.0};
  return out;
}

// The extent of ticks that were not trimmed: their ends, else (0, 1).
Range tick_ends(const ticks::TickSpec& t) {
  if (t.values.empty()) return {0.0, 1.0};
  return {t.values.front(), t.values.back()};
}

}  // namespace
}  // namespace axis

std::optional<Range> channel_range_eff(std::span<const data::DataFrame* const> tables, std::string_view column,
                                       work::Meter* meter) {
  double lo = axis::kInf;
  double hi = -axis::kInf;
  for (const data::DataFrame* t : axis::distinct_tables(tables)) {
    work::charge(meter, work::Kind::RowsRead, axis::column_rows(*t, column));
    if (const auto* col = t->float_col(column))
      for (double v : *col) {
        if (std::isnan(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  }
  if (!std::isfinite(lo)) return std::nullopt;
  return Range{lo, hi};
}

std::optional<Range> slot_support(std::span<const data::DataFrame* const> tables, std::string_view field,
                                  work::Meter* meter) {
  const std::vector<double> pos = axis::sorted_positions(tables, field, meter);
  if (pos.size() < 2) return std::nullopt;
  const double g = axis::smallest_gap(pos);
  if (!std::isfinite(g)) return std::nullopt;
  return Range{pos.front() - g / 2.0, pos.back() + g / 2.0};
}

Range widen_to_slot_support(std::span<const data::DataFrame* const> tables, std::string_view field, double low,
                            double high, work::Meter* meter) {
  const std::vector<double> pos = axis::sorted_positions(tables, field, meter);
  if (pos.size() < 2) return {low, high};
  const double g = axis::smallest_gap(pos);
  if (!std::isfinite(g)) return {low, high};
  return {low - g / 2.0, high + g / 2.0};
}

std::pair<ticks::TickSpec, std::size_t> ticks_inside(const ticks::TickSpec& t, double low, double high) {
  const double tol = (high - low) * 1e-9;
  ticks::TickSpec out;
  out.widening = t.widening;
  out.step = t.step;
  for (std::size_t i = 0; i < t.values.size(); ++i) {
    const double v = t.values[i];
    if (!(low - tol <= v && v <= high + tol)) continue;
    out.values.push_back(v);
    out.labels.push_back(i < t.labels.size() ? t.labels[i] : std::string());
  }
  const std::size_t kept = out.values.size();
  return {std::move(out), kept};
}

ClippedTicks clip_ticks(ticks::TickSpec t, double low, double high) {
  auto [inside, kept] = ticks_inside(t, low, high);
  if (kept >= 2) return {.ticks = std::move(inside), .low = low, .high = high};
  const Range ends = axis::tick_ends(t);
  return {.ticks = std::move(t), .low = ends.first, .high = ends.second};
}

BuiltAxis build_axis(const AxisInputs& in) {
  using namespace axis;
  // 1. A categorical axis reads nothing else.
  if (in.categories) {
    const double n = static_cast<double>(in.categories->size());
    BuiltAxis out;
    out.ticks.values.reserve(in.categories->size());
    for (std::size_t i = 0; i < in.categories->size(); ++i) out.ticks.values.push_back(static_cast<double>(i));
    out.ticks.labels = *in.categories;
    out.ticks.step = 1.0;
    // fmin/fmax pass a NaN reach over.
    out.extent = {std::fmin(-in.reach.first, -0.5), std::fmax(n - 0.5, n - 1.0 + in.reach.second)};
    out.domain = out.extent;
    return out;
  }

  // 2. The data range.
  double d_lo = kInf;
  double d_hi = -kInf;
  if (const auto r = channel_range_eff(in.frames, in.field, in.meter)) {
    d_lo = r->first;
    d_hi = r->second;
  }
  for (const ColumnRef& extra : in.extra_columns) {
    const data::DataFrame* one[] = {extra.table};
    const auto r = channel_range_eff(one, extra.column, in.meter);
    if (!r) continue;
    if (std::isfinite(d_lo)) {
      d_lo = std::min(d_lo, r->first);
      d_hi = std::max(d_hi, r->second);
    } else {
      d_lo = r->first;
      d_hi = r->second;
    }
  }
  if (!std::isfinite(d_lo)) {
    d_lo = 0.0;
    d_hi = 1.0;
  }

  // 3-4. Stated limits win over the data.
  const std::optional<double> s_lo = stated_end(in.limits.first, in.log, in.base);
  const std::optional<double> s_hi = stated_end(in.limits.second, in.log, in.base);
  double lo = s_lo.value_or(d_lo);
  double hi = s_hi.value_or(d_hi);

  // 5. The axis kind.
  ticks::TickSpec t;
  Range padded{0.0, 1.0};
  Range domain{lo, hi};
  BuiltAxis out;
  bool trim = true;
  if (in.time_unit || in.log) {
    padded = padded_plain(in, lo, hi);
    domain = in.shared_domain.value_or(Range{lo, hi});
    const double w_lo = s_lo.value_or(padded.first);
    const double w_hi = s_hi.value_or(padded.second);
    if (in.time_unit) {
      const bool with_time = *in.time_unit == time::TimeUnit::Second;
      t = in.tick_count ? ticks::time_ticks_counted(with_time, *in.tick_count, domain.first, domain.second, w_lo, w_hi)
                        : ticks::time_ticks(with_time, domain.first, domain.second);
    } else {
      t = in.tick_count ? ticks::log_ticks_counted(domain.first, domain.second, in.base, *in.tick_count, w_lo, w_hi)
                        : ticks::log_ticks(domain.first, domain.second, in.base);
    }
  } else {
    if (in.include_zero) {
      if (!s_lo) lo = std::min(lo, 0.0);
      if (!s_hi) hi = std::max(hi, 0.0);
    }
    if (!in.slotted) {
      if (hi - lo > 0.0) {
        const double p = in.no_padding ? 0.0 : 0.05 * (hi - lo);
        padded = {lo - p, hi + p};
        if (in.include_zero && lo == 0.0) padded.first = 0.0;
        if (in.include_zero && hi == 0.0) padded.second = 0.0;
      } else {
        padded = {lo - 1.0, hi + 1.0};
      }
    } else {
      const double p = hi - lo > 0.0 ? 0.05 * (hi - lo) : 1.0;
      padded = {lo - p, hi + p};
    }
    const Range window{s_lo.value_or(padded.first), s_hi.value_or(padded.second)};
    domain = in.shared_domain.value_or(Range{lo, hi});
    if (!in.slotted) {
      t = linear_ticks(in, domain, window, padded);
    } else {
      std::vector<double> pos = distinct_positions(in.slot_frames, in.field, in.meter);
      if (!pos.empty() && pos.size() <= kMaxSlotTicks) {
        out = slot_lattice(std::move(pos), lo, hi);
        trim = false;
      } else {
        t = ticks::nice_ticks_within(domain.first, domain.second, in.tick_count.value_or(5), window);
      }
    }
  }

  // 6. Trimmed to the padded range while two ticks remain.
  if (trim) {
    auto [inside, kept] = ticks_inside(t, padded.first, padded.second);
    if (kept >= 2) {
      out.ticks = std::move(inside);
      out.extent = padded;
    } else {
      out.extent = tick_ends(t);
      out.ticks = std::move(t);
    }
  }

  // 7. Stated limits are the axis's ends.
  if (s_lo || s_hi) {
    out.extent = {s_lo.value_or(out.extent.first), s_hi.value_or(out.extent.second)};
    out.ticks = ticks_inside(out.ticks, out.extent.first, out.extent.second).first;
  }

  // An axis reaching to an infinity (infinite data with no usable ticks)
  // would place nothing: it spans its finite ticks, else 0 to 1.
  if (!std::isfinite(out.extent.first) || !std::isfinite(out.extent.second)) {
    std::vector<double> finite;
    for (double v : out.ticks.values)
      if (std::isfinite(v)) finite.push_back(v);
    out.extent = finite.size() >= 2 ? Range{finite.front(), finite.back()} : Range{0.0, 1.0};
    out.ticks = ticks_inside(out.ticks, out.extent.first, out.extent.second).first;
  }
  // A degenerate range leaves the builders without a step; the labels and
  // thinning of an empty axis still read one.
  if (!std::isfinite(out.ticks.step) || out.ticks.step <= 0.0) out.ticks.step = 1.0;
  out.domain = domain;
  return out;
}

ClippedTicks fit_to_cells(std::span<const data::DataFrame* const> frames, const CellColumns& columns,
                          double fallback_low, double fallback_high, ticks::TickSpec axis_ticks,
                          const StatedLimits& limits, CellFit mode, std::uint64_t count, work::Meter* meter) {
  using namespace axis;
  // 1. The cells' range: centres with half-widths, else starts and ends.
  double c_lo = kInf, c_hi = -kInf, d_max = -kInf, s_lo = kInf, e_hi = -kInf;
  for (const data::DataFrame* t : frames) {
    if (!t) continue;
    auto each_finite = [&](std::string_view name, auto&& fn) {
      const auto* col = t->float_col(name);
      if (!col) return;
      work::charge(meter, work::Kind::RowsRead, static_cast<double>(col->size()));
      for (double v : *col)
        if (std::isfinite(v)) fn(v);
    };
    each_finite(columns.centre, [&](double v) {
      c_lo = std::min(c_lo, v);
      c_hi = std::max(c_hi, v);
    });
    each_finite(columns.half, [&](double v) { d_max = std::max(d_max, v); });
    each_finite(columns.start, [&](double v) { s_lo = std::min(s_lo, v); });
    each_finite(columns.end, [&](double v) { e_hi = std::max(e_hi, v); });
  }
  Range r;
  if (std::isfinite(c_lo) && std::isfinite(d_max)) {
    r = {c_lo - d_max, c_hi + d_max};
  } else if (std::isfinite(s_lo) && std::isfinite(e_hi)) {
    r = {s_lo, e_hi};
  } else {
    return {.ticks = std::move(axis_ticks), .low = fallback_low, .high = fallback_high};
  }

  // 2. Stated limits.
  const auto& [l_lo, l_hi] = limits;
  if (l_lo || l_hi) {
    if (l_lo) r.first = *l_lo;
    if (l_hi) r.second = *l_hi;
    if (!(r.second > r.first)) return {.ticks = std::move(axis_ticks), .low = fallback_low, .high = fallback_high};
    if (mode == CellFit::Keep || mode == CellFit::KeepIfTwo)
      return {.ticks = ticks_inside(axis_ticks, r.first, r.second).first, .low = r.first, .high = r.second};
    const auto fresh = ticks::nice_ticks_within(r.first, r.second, count, r);
    return {.ticks = ticks_inside(fresh, r.first, r.second).first, .low = r.first, .high = r.second};
  }

  // 3. Without limits.
  if (!(r.second > r.first)) return {.ticks = std::move(axis_ticks), .low = fallback_low, .high = fallback_high};
  if (mode == CellFit::Keep) return clip_ticks(std::move(axis_ticks), r.first, r.second);
  if (mode == CellFit::KeepIfTwo && count_inside(axis_ticks, r) >= 2)
    return clip_ticks(std::move(axis_ticks), r.first, r.second);
  return clip_ticks(ticks::nice_ticks_within(r.first, r.second, count, r), r.first, r.second);
}

std::optional<std::string> synth_y_label(std::span<const ir::Layer> layers) {
  for (const ir::Layer& layer : layers)
    if (ir::has_transform(layer, ir::Transform::Proportion) && !ir::has_transform(layer, ir::Transform::Partition))
      return "Proportion";
  for (const ir::Layer& layer : layers) {
    for (ir::Transform kind : layer.transforms) {
      switch (kind) {
        case ir::Transform::Bin:
        case ir::Transform::Count:
          return "Count";
        case ir::Transform::Density:
          return "Density";
        case ir::Transform::Partition:
          return layer.partition && layer.partition->cross ? "Share of column" : "Depth";
        case ir::Transform::Cluster:
          return "Distance";
        default:
          break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace kiv::render::plan
