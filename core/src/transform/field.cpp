/*
 * Produces the rows of one group's field layer: it hands the chosen statistic to its function and
 * carries out the ones whose two axes are both categories. Those start from one pairing step that
 * gathers row numbers into a bucket per (x, y) pair. Counts, aggregates and intervals then walk
 * the buckets, build their measure columns first and add the x and y keys last. The pairs hold
 * views of the source frame's texts, so that frame must stay alive and unchanged until the keys
 * are written. Turning counts into shares is a separate step on a finished frame.
 */
#include "transform/field.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "data/text_index.h"
#include "transform/cells.h"
#include "transform/grouping.h"
#include "transform/density2d.h"
#include "transform/apply.h"
#include "transform/stack.h"
#include "transform/summary.h"

namespace kiv::transform {

namespace field {
namespace {

using data::DataFrame;
using T = ir::Transform;

// Fills the quartile columns on outlier rows, so that those columns stay as long as the measure
// column.
constexpr double kNaNCell = std::numeric_limits<double>::quiet_NaN();

// Two views into the frame's text columns, not copies: a pair is valid only as long as the columns
// it was read from.
struct TextPair {
  std::string_view x;
  std::string_view y;
  bool operator==(const TextPair&) const = default;
};

// The pairs of two Text columns in first-met order, with each pair's rows:
// pair g's rows are rows[offsets[g] .. offsets[g + 1]), in row order.
struct CategoryPairs {
  std::vector<TextPair> pairs;
  // One entry longer than `pairs` and starting at 0, so the last pair needs no special case. With
  // no pairs it holds just the 0.
  std::vector<std::size_t> offsets;
  std::vector<std::size_t> rows;

  // Needs g below pairs.size(). The span points into `rows`, so it must not outlive this object.
  std::span<const std::size_t> rows_of(std::size_t g) const {
    return std::span<const std::size_t>(rows).subspan(offsets[g], offsets[g + 1] - offsets[g]);
  }
};

// Pairs the rows `keep` accepts among the first n. Each column's texts are
// numbered on their own (one flat look-up a row); the pairs are then found
// within each x group by the y text's number, and numbered again by their
// first row. A table of a hundred thousand distinct pairs thus costs a few
// passes over arrays, not a hashed pair of texts and a list of its own per
// pair. Each column's keying is charged as grouping charges a key: four rows
// read a row.
template <typename Keep>
CategoryPairs pair_rows(const data::Texts& xs, const data::Texts& ys, std::size_t n, Keep keep, work::Meter* meter) {
  // Marks a row that belongs to no pair, and a y text not yet met. Real numbers stay below n, so
  // none can equal it.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Two columns at four rows read each: 1,000 rows charge 8,000. Rows that `keep` turns away are
  // charged too, since both columns are keyed in full.
  work::charge(meter, work::Kind::RowsRead, 8 * static_cast<double>(n));
  const RowGroups by_x = group_texts(xs, n);
  // Only each row's y number is needed, not the y groups' rows.
  data::TextIndex y_ids;
  std::vector<std::size_t> y_of(n, 0);
  // Every row gets a number, kept or not, so y_ids.size() bounds all entries and can size the two
  // tables below.
  for (std::size_t r = 0; r < n; ++r) y_of[r] = y_ids.insert(ys[r]).first;

  // Each kept row's pair, numbered as met x group by x group; for each y
  // text, the x group that last met it and the pair it made there.
  std::vector<std::size_t> pair_of(n, kNone);
  std::vector<std::size_t> first_row;
  // Stamping a y text with the x group that last met it spares clearing the table between groups,
  // which would cost x groups times y texts.
  std::vector<std::size_t> met_in(y_ids.size(), kNone), met_pair(y_ids.size(), 0);
  for (std::size_t gx = 0; gx < by_x.size(); ++gx) {
    for (std::size_t r : by_x.rows_of(gx)) {
      if (!keep(r)) continue;
      const std::size_t gy = y_of[r];
      // Rows (a,u), (b,u), (a,v), (a,u), with a's group first, make pair 0 = (a,u), pair 1 = (a,v)
      // and pair 2 = (b,u), whose first rows are 0, 2 and 1.
      if (met_in[gy] != gx) {
        met_in[gy] = gx;
        met_pair[gy] = first_row.size();
        first_row.push_back(r);
      }
      pair_of[r] = met_pair[gy];
    }
  }

  // Numbered again in the order their first rows come, and counted.
  CategoryPairs out;
  std::vector<std::size_t> number(first_row.size(), 0);
  out.pairs.reserve(first_row.size());
  out.offsets.assign(first_row.size() + 1, 0);
  for (std::size_t r = 0; r < n; ++r) {
    const std::size_t p = pair_of[r];
    if (p == kNone) continue;
    // Rows are read in ascending order, so a pair's first row sets its final number before any
    // later row of the pair looks it up. In the example above, (b,u) moves from 2 to 1 and (a,v)
    // from 1 to 2.
    if (first_row[p] == r) {
      number[p] = out.pairs.size();
      out.pairs.push_back(TextPair{xs[r], ys[r]});
    }
    pair_of[r] = number[p];
    // Counted one place up, so that the running sum below leaves each pair's start at its own
    // index.
    ++out.offsets[number[p] + 1];
  }
  // Counts of 2, 1 and 1 become offsets 0, 2, 3, 4.
  for (std::size_t g = 0; g < out.pairs.size(); ++g) out.offsets[g + 1] += out.offsets[g];
  out.rows.resize(out.offsets.back());
  // The write position of each pair, kept apart because `offsets` must still hold the starts
  // afterwards. Filling in ascending row order keeps each pair's rows in row order: 0, 3, then 1,
  // then 2 in the example.
  std::vector<std::size_t> next(out.offsets.begin(), out.offsets.end() - 1);
  for (std::size_t r = 0; r < n; ++r)
    if (pair_of[r] != kNone) out.rows[next[pair_of[r]]++] = r;
  return out;
}

// Writes x and y (one entry per output row) as key columns.
DataFrame with_pair_keys(DataFrame out, const DataFrame& source, std::string_view x, std::string_view y,
                         const std::vector<TextPair>& per_row) {
  // `per_row` must have exactly one entry per row of `out`; a pair that gave several rows is
  // repeated.
  std::vector<std::string_view> kx, ky;
  kx.reserve(per_row.size());
  ky.reserve(per_row.size());
  for (const TextPair& p : per_row) {
    kx.push_back(p.x);
    ky.push_back(p.y);
  }
  out = keyed(std::move(out), std::string(x), data::Texts(kx), source);
  return keyed(std::move(out), std::string(y), data::Texts(ky), source);
}

// The measure column and the rows of each (x, y) category pair whose measure
// is finite; none when a column is missing.
struct MeasuredPairs {
  // Borrowed from the frame, which must outlive this struct.
  const std::vector<double>* values = nullptr;
  CategoryPairs pairs;
};

std::optional<MeasuredPairs> measured_pairs(const DataFrame& frame, std::string_view x, std::string_view y,
                                            std::string_view measure, work::Meter* meter) {
  const auto* xs = frame.str_col(x);
  const auto* ys = frame.str_col(y);
  const auto* ms = frame.float_col(measure);
  if (!xs || !ys || !ms) return std::nullopt;
  // The shortest column sets how many rows are read, so no index runs past an end.
  const std::size_t n = std::min({xs->size(), ys->size(), ms->size()});
  // Filtering comes before pairing: a pair whose measures are all NaN or infinite gets no output
  // row, and each pair that exists has at least one value to reduce.
  return MeasuredPairs{ms, pair_rows(*xs, *ys, n, [&](std::size_t i) { return std::isfinite((*ms)[i]); }, meter)};
}

}  // namespace
}  // namespace field

data::DataFrame field_statistic(const data::DataFrame& group, const FieldStat& stat, std::string_view x,
                                std::string_view y, const std::optional<ir::DensitySpec>& density,
                                const Smoothing& smoothing, std::span<const ir::Transform> transforms,
                                const ir::Layer& layer, const BinCut& cut, work::Meter* meter) {
  using namespace field;
  // The last branch takes any alternative not named before it, which is PairIntervals; a new
  // alternative needs its own branch ahead of it.
  return std::visit(
      [&](const auto& c) -> DataFrame {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, FieldStat::Contours>) {
          return density2d_contour(group, x, y, density, smoothing, meter);
        } else if constexpr (std::is_same_v<C, FieldStat::Cells>) {
          // Cells are bins when the layer asks for them, even with a density in the list;
          // cell_measure ranks the two the same way.
          if (ir::has_transform(transforms, T::Bin)) return bin2d(group, x, y, layer.bin, cut, meter);
          return density2d_cells(group, x, y, density, smoothing, meter);
        } else if constexpr (std::is_same_v<C, FieldStat::PairCounts>) {
          return count2d(group, x, y, c.proportion, meter);
        } else if constexpr (std::is_same_v<C, FieldStat::PairAggregate>) {
          return agg2d(group, x, y, c.measure, c.agg, c.p, meter);
        } else if constexpr (std::is_same_v<C, FieldStat::BinAggregate>) {
          return bin2d_agg(group, x, y, c.p, c.measure, c.agg, layer.bin, cut, meter);
        } else {
          // The first interval kind in list order wins: Box before Confidence gives boxes.
          T kind = T::Range;
          for (T t : transforms) {
            if (t == T::Range || t == T::Confidence || t == T::Deviation || t == T::Box) {
              kind = t;
              break;
            }
          }
          return pairs2d(group, x, y, c.measure, kind, layer.confidence, layer.box, layer.range, layer.deviation,
                         meter);
        }
      },
      stat.choice);
}

data::DataFrame count2d(const data::DataFrame& frame, std::string_view x, std::string_view y, bool proportion,
                        work::Meter* meter) {
  using namespace field;
  if (frame.columns.empty()) return DataFrame{};
  const auto* xs = frame.str_col(x);
  const auto* ys = frame.str_col(y);
  if (!xs || !ys) return DataFrame{};
  const std::size_t n = std::min(xs->size(), ys->size());
  // Accepts every row, so empty texts form categories of their own.
  const CategoryPairs pairs = pair_rows(*xs, *ys, n, [](std::size_t) { return true; }, meter);
  std::vector<double> measure;
  measure.reserve(pairs.pairs.size());
  double total = 0;
  for (std::size_t g = 0; g < pairs.pairs.size(); ++g) {
    const double rows = static_cast<double>(pairs.rows_of(g).size());
    measure.push_back(rows);
    total += rows;
  }
  if (proportion) {
    // Shares are of this frame's rows alone: counts 3 and 1 become 0.75 and 0.25.
    for (double& m : measure) m = m / std::max(total, 1e-12);
  }
  DataFrame out = DataFrame{}.with_float(proportion ? kCellProportion : kCellCount, std::move(measure));
  return with_pair_keys(std::move(out), frame, x, y, pairs.pairs);
}

data::DataFrame agg2d(const data::DataFrame& frame, std::string_view x, std::string_view y, std::string_view measure,
                      const AggFn& agg, double p, work::Meter* meter) {
  using namespace field;
  const std::optional<MeasuredPairs> measured = measured_pairs(frame, x, y, measure, meter);
  if (!measured) return DataFrame{};
  const std::vector<double>* ms = measured->values;
  const CategoryPairs& pairs = measured->pairs;
  // Only the kind is taken from `agg`; the quantile position comes from the `p` argument.
  const AggFn fn{agg.kind, p};
  std::vector<double> reduced;
  reduced.reserve(pairs.pairs.size());
  std::vector<double> scratch;
  work::Tally sorts{.meter = meter, .kind = work::Kind::SortSteps};
  for (std::size_t g = 0; g < pairs.pairs.size(); ++g) {
    scratch.clear();
    // Values are copied out because the reduction works in place, while the frame's column must
    // keep its order. The buffer is reused from pair to pair.
    for (std::size_t r : pairs.rows_of(g)) scratch.push_back((*ms)[r]);
    reduced.push_back(fn.reduce_in_place(scratch, &sorts));
  }
  sorts.flush();
  DataFrame out = DataFrame{}.with_float(std::string(measure), std::move(reduced));
  return with_pair_keys(std::move(out), frame, x, y, pairs.pairs);
}

data::DataFrame pairs2d(const data::DataFrame& frame, std::string_view x, std::string_view y, std::string_view measure,
                        ir::Transform kind, const std::optional<ir::ConfidenceSpec>& confidence,
                        const std::optional<ir::BoxSpec>& box, const std::optional<ir::RangeSpec>& range,
                        const std::optional<ir::DeviationSpec>& deviation, work::Meter* meter) {
  using namespace field;
  const std::optional<MeasuredPairs> measured = measured_pairs(frame, x, y, measure, meter);
  if (!measured) return DataFrame{};
  const std::vector<double>* ms = measured->values;
  const CategoryPairs& pairs = measured->pairs;

  // One entry per output row, parallel to `values_out`. The other columns stay empty unless `kind`
  // fills them, and then they must grow by the same number of rows for each pair.
  std::vector<TextPair> row_pairs;
  std::vector<double> values_out, center, lower, middle, upper;
  std::vector<double> values;
  work::Tally sorts{.meter = meter, .kind = work::Kind::SortSteps};
  for (std::size_t g = 0; g < pairs.pairs.size(); ++g) {
    values.clear();
    for (std::size_t r : pairs.rows_of(g)) values.push_back((*ms)[r]);
    const std::size_t before = values_out.size();
    switch (kind) {
      case T::Confidence:
      case T::Deviation: {
        // Without a setting, the confidence level is 0.95 and the deviation multiplier 1.
        const Interval i = kind == T::Confidence
                               ? confidence_interval(confidence && confidence->level ? *confidence->level : 0.95, values)
                               : deviation_interval(deviation && deviation->multiplier ? *deviation->multiplier : 1.0,
                                                    values);
        values_out.push_back(i.lower);
        values_out.push_back(i.upper);
        // The centre is repeated on the lower and the upper row.
        center.insert(center.end(), 2, i.center);
        break;
      }
      case T::Box: {
        // Only the text "range" turns the Tukey whiskers off; a missing box or any other text
        // keeps them.
        const bool tukey = !(box && box->whiskers && *box->whiskers == "range");
        const BoxStats s = box_stat(values, tukey, &sorts);
        values_out.push_back(s.lower_whisker);
        values_out.push_back(s.upper_whisker);
        values_out.insert(values_out.end(), s.outliers.begin(), s.outliers.end());
        // The two whisker rows carry the quartiles and the outlier rows NaN. With 3 outliers a
        // pair gives 5 rows, whose lower column reads q1, q1, NaN, NaN, NaN.
        const std::pair<std::vector<double>*, double> quartiles[] = {{&lower, s.q1}, {&middle, s.median}, {&upper, s.q3}};
        for (auto [column, value] : quartiles) {
          column->insert(column->end(), 2, value);
          column->insert(column->end(), s.outliers.size(), kNaNCell);
        }
        break;
      }
      // Takes Range and any kind without a case above.
      default: {
        const auto [a, b] = range_pair(values, range, &sorts);
        values_out.push_back(a);
        values_out.push_back(b);
        break;
      }
    }
    // Repeats the pair once per row it just added: 2 for an interval, 2 plus the outliers for a
    // box.
    row_pairs.insert(row_pairs.end(), values_out.size() - before, pairs.pairs[g]);
  }
  sorts.flush();
  DataFrame out = DataFrame{}.with_float(std::string(measure), std::move(values_out));
  // Emptiness shows which kind ran. Without any pair, the frame has only the measure and the two
  // keys.
  if (!center.empty()) out = std::move(out).with_float(kCenter, std::move(center));
  if (!lower.empty()) {
    out = std::move(out)
              .with_float(kLower, std::move(lower))
              .with_float(kMiddle, std::move(middle))
              .with_float(kUpper, std::move(upper));
  }
  return with_pair_keys(std::move(out), frame, x, y, row_pairs);
}

std::optional<std::string_view> cell_measure(std::span<const ir::Transform> transforms) {
  using namespace field;
  auto any = [&](std::initializer_list<T> kinds) {
    return std::any_of(kinds.begin(), kinds.end(), [&](T k) { return ir::has_transform(transforms, k); });
  };
  const bool summary = std::any_of(transforms.begin(), transforms.end(), is_per_x_summary);
  // The order of these checks decides mixed lists: proportion comes before count, so Bin with
  // Proportion gives the proportion, and Bin or Count comes before Density.
  if (any({T::Partition, T::Flow, T::Layout, T::Cluster})) return std::nullopt;
  if (ir::has_transform(transforms, T::Bin) && summary) return std::nullopt;
  if (ir::has_transform(transforms, T::Proportion)) {
    if (summary) return std::nullopt;
    return kCellProportion;
  }
  if (any({T::Bin, T::Count})) return kCellCount;
  if (ir::has_transform(transforms, T::Density)) return kCellDensity;
  return std::nullopt;
}

// The y extent comes first, then the x extent; callers that read by position depend on this order.
std::array<std::string_view, 4> cell_bounds() { return {kCellColumnsY.start, kCellColumnsY.end, kCellColumnsX.start, kCellColumnsX.end}; }

data::DataFrame share_cells(data::DataFrame frame, std::span<const ir::Transform> transforms,
                            const std::optional<std::string>& measure) {
  using namespace field;
  if (!ir::has_transform(transforms, T::Proportion)) return frame;
  // Shares already made, as by count2d with its flag, are not divided a second time.
  if (frame.float_col(kCellProportion)) return frame;
  if (const auto* counts = frame.float_col(kCellCount)) {
    double total = 0;
    for (double v : *counts) {
      // Non-finite counts stay out of the total but keep their rows: 3, NaN, 1 become 0.75, NaN,
      // 0.25.
      if (std::isfinite(v)) total += v;
    }
    // With nothing to divide by, the frame keeps its count column as it is.
    if (!(total > 0)) return frame;
    // Copied before the frame is moved from, since `counts` points into it.
    std::vector<double> shares(*counts);
    for (double& v : shares) v = v / total;
    return std::move(frame).without_col(kCellCount).with_float(kCellProportion, std::move(shares));
  }
  // Reached only when the frame has no count column.
  if (measure) return normalize_shares(std::move(frame), *measure);
  return frame;
}

}  // namespace kiv::transform
