/*
 * Settles what the position axes show from tables that are already computed. One pass walks each
 * layer's table against each stated axis, blanks the rows that fall outside to NaN and returns
 * counts, which a second call turns into warnings; the counts are matched to the stated axes by
 * index, so both calls need the same list in the same order. Separate helpers report values a log
 * axis cannot place, put the categories of a text axis in order, and find a field's time unit.
 * Apart from the tables being blanked and the diagnostics being appended to, nothing is kept
 * between calls.
 */
#include "render/plan/domains.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "transform/cells.h"
#include "values/num.h"

namespace kiv::render::plan {

namespace domains {
namespace {

// Layers for which this holds are passed over by the removal, so their values stay in the table
// even beyond the stated ends. That covers layers without transforms and, whatever their
// transforms, the five marks listed here.
bool keeps_raw_values(const ir::Layer& layer) {
  using M = ir::Mark;
  if (layer.transforms.empty()) return true;
  return layer.mark == M::Line || layer.mark == M::Area || layer.mark == M::Step || layer.mark == M::Ribbon ||
         layer.mark == M::Path;
}

// Counts one table against one stated axis; `edit` hands out the table to
// change and is called only when some row is out.
template <class Edit>
void unplace_in_table(const data::DataFrame& table, const StatedAxis& axis, LeftOut& count, Edit edit) {
  const bool x = axis.channel == ir::Channel::X;
  // The two cell extent columns are looked at along with the field, so a cell whose centre lies
  // inside the limits is still removed when one of its edges lies beyond them.
  const std::string_view names[3] = {axis.field, x ? transform::kCellColumnsX.start : transform::kCellColumnsY.start, x ? transform::kCellColumnsX.end : transform::kCellColumnsY.end};
  std::vector<std::string_view> kept;
  std::vector<const std::vector<double>*> columns;
  for (std::string_view n : names) {
    // The field may itself be one of the extent columns; it is then looked at once.
    if (std::find(kept.begin(), kept.end(), n) != kept.end()) continue;
    if (const auto* v = table.float_col(n)) {
      kept.push_back(n);
      columns.push_back(v);
    }
  }
  if (columns.empty()) return;
  const double span = std::fabs(axis.high.value_or(0.0) - axis.low.value_or(0.0));
  // The slack absorbs rounding at the ends. With limits 0 to 10 it is 10 x 1e-9 = 1e-8, so
  // 10.000000005 stays and 10.1 goes. An open end counts as 0 in the span, and a span below 1 is
  // taken as 1, so the slack never drops to zero.
  const double tolerance = std::max(span, 1.0) * 1e-9;
  // An open end lies at infinity, which no finite value passes.
  const double lo = axis.low ? *axis.low - tolerance : -std::numeric_limits<double>::infinity();
  const double hi = axis.high ? *axis.high + tolerance : std::numeric_limits<double>::infinity();
  std::vector<std::size_t> out_rows;
  for (std::uint64_t r = 0; r < table.nrows; ++r) {
    bool counts = false;
    bool out = false;
    for (const auto* c : columns) {
      if (r >= c->size()) continue;
      const double v = (*c)[r];
      // Values that are already NaN or infinite neither count nor put a row out, so a row with no
      // finite value at all is missing from both totals.
      if (!std::isfinite(v)) continue;
      counts = true;
      if (v > hi || v < lo) out = true;
    }
    // Counting is by row, not by value. With limits 0 to 10, a row with centre 9.5 and edges 9 and
    // 11 adds one to each count, and all three of its values become NaN.
    if (counts) ++count.counted;
    if (out) out_rows.push_back(static_cast<std::size_t>(r));
  }
  count.left_out += out_rows.size();
  if (out_rows.empty()) return;
  // The rows are collected before this call because it may hand out a different table from the one
  // read; the pointers in `columns` belong to the table read and are not used past this point.
  data::DataFrame& target = edit();
  for (std::string_view n : kept) {
    auto found = target.columns.find(n);
    auto* numbers = found == target.columns.end() ? nullptr : found->second.numeric();
    if (!numbers) continue;
    for (std::size_t r : out_rows)
      if (r < numbers->values.size()) numbers->values[r] = std::numeric_limits<double>::quiet_NaN();
  }
}

// Shared by both overloads, which differ only in how a table is read and how it is opened for
// writing.
template <class Table, class Read, class Edit>
std::vector<LeftOut> unplace_all(std::span<const ir::Layer> layers, std::span<Table> tables,
                                 std::span<const StatedAxis> stated, Read read, Edit edit) {
  std::vector<LeftOut> counts(stated.size());
  // Layers and tables are paired by index; a surplus on either side is ignored.
  const std::size_t n = std::min(layers.size(), tables.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (keeps_raw_values(layers[i])) continue;
    // The table is read again for each axis, so a change made for one axis is what the next one
    // sees.
    for (std::size_t s = 0; s < stated.size(); ++s)
      unplace_in_table(read(tables[i]), stated[s], counts[s], [&]() -> data::DataFrame& { return edit(tables[i]); });
  }
  return counts;
}

// An end that was not stated prints as an ellipsis, so the message shows the interval as open on
// that side.
std::string stated_end(const std::optional<double>& v) { return v ? num::shortest(*v) : std::string("…"); }

}  // namespace
}  // namespace domains

std::vector<LeftOut> unplace_outside_domains(std::span<const ir::Layer> layers, std::span<data::DataFrame> tables,
                                             std::span<const StatedAxis> stated) {
  return domains::unplace_all(
      layers, tables, stated, [](data::DataFrame& t) -> const data::DataFrame& { return t; },
      [](data::DataFrame& t) -> data::DataFrame& { return t; });
}

std::vector<LeftOut> unplace_outside_domains(std::span<const ir::Layer> layers, std::span<TableRef> tables,
                                             std::span<const StatedAxis> stated) {
  // `mut` is reached only for a table that has a row to blank; the others are only read.
  return domains::unplace_all(
      layers, tables, stated, [](TableRef& t) -> const data::DataFrame& { return t.get(); },
      [](TableRef& t) -> data::DataFrame& { return t.mut(); });
}

void warn_outside_domains(std::vector<findings::Diagnostic>& diagnostics, std::span<const StatedAxis> stated,
                          std::span<const LeftOut> counts) {
  for (std::size_t s = 0; s < stated.size() && s < counts.size(); ++s) {
    if (counts[s].left_out == 0) continue;
    const StatedAxis& a = stated[s];
    std::string m = "kiv: `";
    m += ir::name(a.channel);
    m += "(";
    m += a.field;
    m += ", limits = …)` leaves out ";
    m += std::to_string(counts[s].left_out);
    m += " of ";
    m += std::to_string(counts[s].counted);
    m += " computed values, which fall outside [";
    // The message prints the raw ends, while the test itself ran on `low` and `high`.
    m += domains::stated_end(a.raw_low);
    m += ", ";
    m += domains::stated_end(a.raw_high);
    m += "]. Stating a domain is what removes them — widen the limits if they should be drawn.";
    diagnostics.push_back(findings::Diagnostic{std::move(m), findings::DiagnosticLevel::Warning});
  }
}

void warn_unplaceable(std::vector<findings::Diagnostic>& diagnostics, std::span<const data::DataFrame* const> tables,
                      std::string_view field, bool log, std::string_view axis_word) {
  if (!log || field.empty()) return;
  std::uint64_t rows = 0;
  std::uint64_t unplaced = 0;
  for (const auto* t : tables) {
    const auto* v = t ? t->float_col(field) : nullptr;
    // Tables that lack the field as numbers add nothing to either total.
    if (!v) continue;
    rows += v->size();
    for (double x : *v)
      if (!std::isfinite(x)) ++unplaced;
  }
  if (unplaced == 0) return;
  std::string m = "kiv: ";
  m += std::to_string(unplaced);
  m += " of ";
  m += std::to_string(rows);
  m += " rows have no place on the log `";
  m += axis_word;
  m += "` axis — a logarithm is undefined at zero and below, so they are not drawn. Filter those rows, or drop "
       "`scale = \"log\"` from `";
  m += axis_word;
  m += "(";
  m += field;
  m += ")`.";
  diagnostics.push_back(findings::Diagnostic{std::move(m), findings::DiagnosticLevel::Warning});
}

std::optional<std::vector<std::string>> detect_categories(std::span<const data::DataFrame* const> tables,
                                                          const ir::PlotSpec& plot, std::string_view field,
                                                          bool reverse, const std::optional<CategoryRanks>& ranks,
                                                          work::Meter* meter) {
  // Each distinct table's text rows are filed into one index of the
  // categories, charged where the pass runs.
  std::vector<std::string> cats = data::categories_across(tables, field, meter);
  if (cats.empty()) return std::nullopt;
  if (plot.order) {
    const ir::OrderSpec& order = *plot.order;
    if (order.field != field) {
      std::optional<CategoryRanks> pairs = ranks;
      if (!pairs) {
        // Without ready-made ranks, the first table that holds both columns supplies the values
        // alone; later tables are not consulted, even for categories it lacks.
        for (const auto* t : tables) {
          const auto* names = t ? t->str_col(field) : nullptr;
          const auto* values = t ? t->float_col(order.field) : nullptr;
          if (!names || !values) continue;
          CategoryRanks first;
          // The keys view the table's own strings, not those in `first`, which move when that
          // vector grows.
          std::unordered_map<std::string_view, bool> seen;
          const std::size_t n = std::min(names->size(), values->size());
          work::charge(meter, work::Kind::RowsRead, static_cast<double>(n));
          for (std::size_t r = 0; r < n; ++r)
            if (seen.emplace((*names)[r], true).second) first.emplace_back((*names)[r], (*values)[r]);
          // The n rows were charged before the loop; this adds only what the keyed cost comes to
          // beyond them.
          work::charge(meter, work::Kind::RowsRead,
                       work::keyed_rows(static_cast<double>(n), static_cast<double>(first.size())) -
                           static_cast<double>(n));
          if (!first.empty()) pairs = std::move(first);
          break;
        }
      }
      if (pairs && !pairs->empty()) {
        std::unordered_map<std::string_view, double> value_of;
        // `emplace` keeps the first value when a category appears twice in the pairs.
        for (const auto& [cat, v] : *pairs) value_of.emplace(cat, v);
        std::vector<std::pair<double, std::size_t>> keyed;
        keyed.reserve(cats.size());
        for (std::size_t i = 0; i < cats.size(); ++i) {
          const auto found = value_of.find(cats[i]);
          // A category without a value sorts as 0: descending with a = 3, b = -1 and c missing
          // gives a, c, b.
          keyed.emplace_back(found == value_of.end() ? 0.0 : found->second, i);
        }
        const bool descending = order.descending;
        // Numbers in the asked direction, NaN after every number; ties (and
        // NaNs among themselves) keep their first-seen order by the index.
        std::sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
          const bool an = std::isnan(a.first);
          const bool bn = std::isnan(b.first);
          if (an != bn) return bn;
          if (!an && a.first != b.first) return descending ? a.first > b.first : a.first < b.first;
          return a.second < b.second;
        });
        std::vector<std::string> sorted;
        sorted.reserve(cats.size());
        for (const auto& k : keyed) sorted.push_back(std::move(cats[k.second]));
        cats = std::move(sorted);
      }
    } else {
      // When the axis is ordered by its own field, levels declared in any table keep the order
      // they came in, and descending only turns it round; without levels the names are sorted as
      // strings.
      const bool declared = std::any_of(tables.begin(), tables.end(),
                                        [&](const data::DataFrame* t) { return t && t->levels(field) != nullptr; });
      if (declared) {
        if (order.descending) std::reverse(cats.begin(), cats.end());
      } else if (order.descending) {
        std::sort(cats.begin(), cats.end(), std::greater<>());
      } else {
        std::sort(cats.begin(), cats.end());
      }
    }
  }
  // The flip comes last and turns the finished order, so ties and NaN categories turn with it: a,
  // b, c with c as NaN becomes c, b, a.
  if (reverse && cats.size() >= 2) std::reverse(cats.begin(), cats.end());
  return cats;
}

std::optional<time::TimeUnit> detect_time(const RenderContext& context, std::string_view field) {
  if (!context.spec) return std::nullopt;
  for (const ir::Layer& layer : context.spec->layers) {
    // Layers are tried in order and the first whose column carries a time unit decides.
    const data::DataFrame* t = context.resolve_data(layer);
    const data::Column* c = t ? t->column(field) : nullptr;
    const auto* numbers = c ? c->numeric() : nullptr;
    if (numbers && numbers->time) return numbers->time;
  }
  return std::nullopt;
}

}  // namespace kiv::render::plan
