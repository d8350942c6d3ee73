/*
 * Stores and reshapes column tables whose columns may be shorter than the table's row count.
 * Inserting a column can raise that count. The copying row operations pass each column's values
 * through one rebuild step that carries kind, time unit and declared levels over, and take the new
 * count from the mask, indices or repeat counts rather than from column lengths. Stacking extends
 * the first frame's columns with values from the others. The category functions file the distinct
 * texts of several frames in first-seen order, then rearrange them by the declared levels.
 */
#include "data/frame.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "data/text_index.h"
#include "work/meter.h"

namespace kiv::data {

// Two columns sharing one list, or both without one, match on the pointer and skip the
// element-wise comparison. An absent list against an empty one reaches the last line and is
// unequal.
bool Column::Text::operator==(const Text& other) const {
  if (!(values == other.values)) return false;
  if (levels == other.levels) return true;
  return levels && other.levels && *levels == *other.levels;
}

std::size_t Column::size() const {
  return std::visit([](const auto& c) { return c.values.size(); }, data);
}

// The old count enters the maximum even when a longer column is replaced: five rows stay five
// after a three-value column takes the place of a five-value one. The length is read before the
// column is moved from.
void DataFrame::insert(std::string name, Column column) {
  nrows = std::max<std::uint64_t>(nrows, column.size());
  columns.insert_or_assign(std::move(name), std::move(column));
}

DataFrame DataFrame::with_float(std::string name, std::vector<double> values) && {
  insert(std::move(name), Column{Column::Numeric{std::move(values), std::nullopt}});
  return std::move(*this);
}

DataFrame DataFrame::with_time(std::string name, std::vector<double> values, time::TimeUnit unit) && {
  insert(std::move(name), Column{Column::Numeric{std::move(values), unit}});
  return std::move(*this);
}

DataFrame DataFrame::with_str(std::string name, Texts values) && {
  insert(std::move(name), Column{Column::Text{std::move(values), nullptr}});
  return std::move(*this);
}

DataFrame DataFrame::with_levels(std::string name, Texts values, std::vector<std::string> levels) && {
  return std::move(*this).with_shared_levels(std::move(name), std::move(values),
                                             std::make_shared<const std::vector<std::string>>(std::move(levels)));
}

DataFrame DataFrame::with_shared_levels(std::string name, Texts values, SharedLevels levels) && {
  insert(std::move(name), Column{Column::Text{std::move(values), std::move(levels)}});
  return std::move(*this);
}

// The row count stays as it was, even when the last column goes.
DataFrame DataFrame::without_col(std::string_view name) && {
  if (auto it = columns.find(name); it != columns.end()) columns.erase(it);
  return std::move(*this);
}

const Column* DataFrame::column(std::string_view name) const {
  auto it = columns.find(name);
  return it == columns.end() ? nullptr : &it->second;
}

// The pointer leads into the frame's own column, so it is good until that column is replaced or
// removed or the frame ends.
const std::vector<double>* DataFrame::float_col(std::string_view name) const {
  const Column* c = column(name);
  const Column::Numeric* n = c ? c->numeric() : nullptr;
  return n ? &n->values : nullptr;
}

const Texts* DataFrame::str_col(std::string_view name) const {
  const Column* c = column(name);
  const Column::Text* t = c ? c->text() : nullptr;
  return t ? &t->values : nullptr;
}

const std::vector<std::string>* DataFrame::levels(std::string_view name) const {
  const Column* c = column(name);
  const Column::Text* t = c ? c->text() : nullptr;
  return t ? t->levels.get() : nullptr;
}

const SharedLevels& DataFrame::shared_levels(std::string_view name) const {
  static const SharedLevels kNone;
  const Column* c = column(name);
  const Column::Text* t = c ? c->text() : nullptr;
  return t ? t->levels : kNone;
}

namespace frame {
namespace {

// A column of the same kind, time unit and declared levels, without values.
Column empty_like(const Column& c) {
  if (const auto* n = c.numeric()) return Column{Column::Numeric{{}, n->time}};
  return Column{Column::Text{{}, c.text()->levels}};
}

// kept counts the true entries of the whole mask, so for a column shorter than the mask it is an
// upper bound, and the smaller length caps the reservation.
template <typename T>
std::vector<T> masked(const std::vector<T>& values, const std::vector<bool>& mask, std::size_t kept) {
  std::vector<T> out;
  const std::size_t n = std::min(values.size(), mask.size());
  out.reserve(std::min(kept, n));
  for (std::size_t i = 0; i < n; ++i) {
    if (mask[i]) out.push_back(values[i]);
  }
  return out;
}

// Two passes: the first adds up the kept bytes, so that the reservation covers both the rows and
// their text before anything is appended.
Texts masked(const Texts& values, const std::vector<bool>& mask, std::size_t kept) {
  const std::size_t n = std::min(values.size(), mask.size());
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (mask[i]) bytes += values[i].size();
  }
  Texts out;
  out.reserve(std::min(kept, n), bytes);
  for (std::size_t i = 0; i < n; ++i) {
    if (mask[i]) out.push_back(values[i]);
  }
  return out;
}

// The row list must be ascending, since the cut-off is found by binary search: rows 1, 4, 7 on a
// five-value column stop before 7 and read the values at 1 and 4.
template <typename T>
std::vector<T> selected(const std::vector<T>& values, std::span<const std::size_t> rows) {
  // Rows are ascending: the ones a short column holds form a prefix.
  const auto end = std::lower_bound(rows.begin(), rows.end(), values.size());
  std::vector<T> out;
  out.reserve(static_cast<std::size_t>(end - rows.begin()));
  for (auto it = rows.begin(); it != end; ++it) out.push_back(values[*it]);
  return out;
}

Texts selected(const Texts& values, std::span<const std::size_t> rows) {
  const auto end = std::lower_bound(rows.begin(), rows.end(), values.size());
  std::size_t bytes = 0;
  for (auto it = rows.begin(); it != end; ++it) bytes += values[*it].size();
  Texts out;
  out.reserve(static_cast<std::size_t>(end - rows.begin()), bytes);
  for (auto it = rows.begin(); it != end; ++it) out.push_back(values[*it]);
  return out;
}

// What a row past the end of a short column reads.
template <typename T>
T past_end() {
  if constexpr (std::is_same_v<T, double>) {
    return std::numeric_limits<double>::quiet_NaN();
  } else {
    return T{};
  }
}

// Walks the counts, not the values, so a short column still yields total entries: the numbers 5, 6
// with counts 2, 0, 1 give 5, 5, NaN. A count of zero drops its row.
template <typename T>
std::vector<T> repeated(const std::vector<T>& values, std::span<const std::size_t> counts, std::size_t total) {
  const T blank = past_end<T>();
  std::vector<T> out;
  out.reserve(total);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const T& v = i < values.size() ? values[i] : blank;
    out.insert(out.end(), counts[i], v);
  }
  return out;
}

// Rows past the end of a short column repeat the empty text.
Texts repeated(const Texts& values, std::span<const std::size_t> counts, std::size_t total) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < counts.size() && i < values.size(); ++i) bytes += counts[i] * values[i].size();
  Texts out;
  out.reserve(total, bytes);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const std::string_view v = i < values.size() ? values[i] : std::string_view();
    for (std::size_t k = 0; k < counts[i]; ++k) out.push_back(v);
  }
  return out;
}

// Applies `rebuild` (a generic function of one values vector) to a column,
// keeping its kind, time unit and declared levels.
template <typename F>
Column rebuilt(const Column& col, F rebuild) {
  Column c = empty_like(col);
  if (const auto* n = col.numeric()) {
    c.numeric()->values = rebuild(n->values);
  } else {
    c.text()->values = rebuild(col.text()->values);
  }
  return c;
}

// The caller supplies the row count because a short column can come out with fewer values than the
// table has rows. The same rebuild runs on number and text columns, the overloads of masked,
// selected and repeated being chosen by the type of the values.
template <typename F>
DataFrame rebuilt(const DataFrame& frame, std::uint64_t nrows, F rebuild) {
  DataFrame out;
  out.columns.reserve(frame.columns.size());
  for (const auto& [name, col] : frame.columns) out.columns.emplace(name, rebuilt(col, rebuild));
  out.nrows = nrows;
  return out;
}

}  // namespace
}  // namespace frame

DataFrame DataFrame::keep_rows(const std::vector<bool>& mask) const& {
  using namespace frame;
  if (mask.size() != nrows) return *this;
  const auto kept = static_cast<std::size_t>(std::count(mask.begin(), mask.end(), true));
  return rebuilt(*this, kept, [&](const auto& values) { return masked(values, mask, kept); });
}

DataFrame DataFrame::keep_rows(const std::vector<bool>& mask) && {
  if (mask.size() != nrows) return std::move(*this);
  // Should a column hold more values than the mask has entries, the bound check drops the extra
  // ones, as the copying overload does by stopping at the shorter length.
  const auto keep = [&](std::size_t row) { return row < mask.size() && mask[row]; };
  for (auto& [name, column] : columns) {
    if (Column::Numeric* n = column.numeric()) {
      std::vector<double>& values = n->values;
      // The write position never passes r, so a slot is overwritten only after it was read: 3, 4,
      // 5 under the mask false, true, true becomes 4, 5, 5 and is cut to 4, 5.
      std::size_t to = 0;
      for (std::size_t r = 0; r < values.size(); ++r)
        if (keep(r)) values[to++] = values[r];
      values.resize(to);
    } else {
      column.text()->values.keep_rows_where(keep);
    }
  }
  nrows = static_cast<std::uint64_t>(std::count(mask.begin(), mask.end(), true));
  return std::move(*this);
}

Column Column::select_rows(std::span<const std::size_t> rows) const {
  using namespace frame;
  return rebuilt(*this, [&](const auto& values) { return selected(values, rows); });
}

DataFrame DataFrame::select_rows(std::span<const std::size_t> rows) const {
  using namespace frame;
  return rebuilt(*this, rows.size(), [&](const auto& values) { return selected(values, rows); });
}

DataFrame DataFrame::repeat_rows(std::span<const std::size_t> counts) const {
  using namespace frame;
  if (counts.size() != nrows) return *this;
  std::size_t total = 0;
  for (std::size_t c : counts) total += c;
  return rebuilt(*this, total, [&](const auto& values) { return repeated(values, counts, total); });
}

DataFrame DataFrame::filter_str_eq(std::string_view name, std::string_view value) const {
  const auto* values = str_col(name);
  if (!values) return *this;
  std::vector<bool> mask(values->size());
  for (std::size_t i = 0; i < values->size(); ++i) mask[i] = (*values)[i] == value;
  return keep_rows(mask);
}

DataFrame DataFrame::filter_float_eq(std::string_view name, double value) const {
  const auto* values = float_col(name);
  if (!values) return *this;
  std::vector<bool> mask(values->size());
  for (std::size_t i = 0; i < values->size(); ++i) mask[i] = (*values)[i] == value;
  return keep_rows(mask);
}

// The first frame is moved out and becomes the result, so the loops over the others start at index
// 1. Columns found only in later frames are not added, and the row count is worked out afresh from
// the stacked lengths.
DataFrame DataFrame::vconcat(std::vector<DataFrame> frames) {
  if (frames.empty()) return DataFrame{};
  DataFrame out = std::move(frames.front());
  std::uint64_t longest = 0;
  for (auto& [name, col] : out.columns) {
    auto append_all = [&](auto& values, auto pick) {
      std::size_t total = values.size();
      for (std::size_t f = 1; f < frames.size(); ++f) {
        if (const auto* more = pick(frames[f], name)) total += more->size();
      }
      values.reserve(total);
      for (std::size_t f = 1; f < frames.size(); ++f) {
        if (auto* more = pick(frames[f], name)) {
          values.insert(values.end(), std::make_move_iterator(more->begin()), std::make_move_iterator(more->end()));
        }
      }
    };
    if (auto* n = col.numeric()) {
      append_all(n->values, [](DataFrame& f, const std::string& key) -> std::vector<double>* {
        auto it = f.columns.find(key);
        auto* c = it == f.columns.end() ? nullptr : it->second.numeric();
        return c ? &c->values : nullptr;
      });
    } else {
      // Texts take a path of their own because they are reserved by rows and bytes and appended a
      // whole column at a time.
      Texts& values = col.text()->values;
      auto pick = [&](const DataFrame& f) -> const Texts* {
        auto it = f.columns.find(name);
        const auto* c = it == f.columns.end() ? nullptr : it->second.text();
        return c ? &c->values : nullptr;
      };
      std::size_t rows = values.size(), bytes = values.byte_size();
      for (std::size_t f = 1; f < frames.size(); ++f) {
        if (const Texts* more = pick(frames[f])) {
          rows += more->size();
          bytes += more->byte_size();
        }
      }
      values.reserve(rows, bytes);
      for (std::size_t f = 1; f < frames.size(); ++f) {
        if (const Texts* more = pick(frames[f])) values.append(*more);
      }
    }
    longest = std::max<std::uint64_t>(longest, col.size());
  }
  out.nrows = longest;
  return out;
}

// Frames are told apart by address, so two equal tables stored separately both stay. Fewer than
// two frames cannot repeat, so they skip the set.
std::vector<const DataFrame*> distinct_frames(std::span<const DataFrame* const> frames) {
  std::vector<const DataFrame*> out;
  out.reserve(frames.size());
  if (frames.size() < 2) {
    out.assign(frames.begin(), frames.end());
    return out;
  }
  std::unordered_set<const DataFrame*> seen;
  for (const DataFrame* f : frames)
    if (seen.insert(f).second) out.push_back(f);
  return out;
}

std::vector<std::string> categories_across(std::span<const DataFrame* const> frames, std::string_view name,
                                           work::Meter* meter) {
  TextIndex seen;
  const std::vector<std::string>* declared = nullptr;
  double rows = 0;
  for (const DataFrame* f : distinct_frames(frames)) {
    const Column* c = f->column(name);
    const Column::Text* t = c ? c->text() : nullptr;
    if (!t) continue;
    // The first list found wins, even an empty one, because the test is for a list's presence and
    // not its length; later lists are ignored.
    if (!declared && t->levels) declared = t->levels.get();
    // Each table is charged before its pass, so a large one is refused
    // before it is read.
    const auto read = static_cast<double>(t->values.size());
    work::charge(meter, work::Kind::RowsRead, read);
    // Summed across frames because the charge after the loop subtracts these rows, already charged
    // here, and so adds just the surcharge.
    rows += read;
    add_distinct(seen, t->values);
  }
  // Past the cache, each probe above cost more than the row charged for it.
  work::charge(meter, work::Kind::RowsRead, work::keyed_rows(rows, static_cast<double>(seen.size())) - rows);
  // Every declared level is looked up, however few of them the rows hold.
  if (declared) work::charge(meter, work::Kind::RowsRead, static_cast<double>(declared->size()));
  return order_categories(seen.texts(), declared);
}

// Declared levels that were seen come first, then the rest in seen order: seen b, a, c with
// declared a, d, b gives a, b, c, and d is left out.
std::vector<std::string> order_categories(std::span<const std::string_view> seen,
                                          const std::vector<std::string>* declared) {
  std::vector<std::string> out;
  if (!declared) {
    // Without a declared order the seen order stands; the views are copied into strings, so the
    // result does not depend on the columns' storage.
    out.assign(seen.begin(), seen.end());
    return out;
  }
  out.reserve(seen.size());
  // A column may declare many more levels than a cut of it holds: each
  // declared level costs one look-up in the flat index of the few seen.
  TextIndex known;
  for (std::string_view v : seen) known.insert(v);
  // One flag per seen text, by its number in known, marks what the declared pass has already
  // output, so that the last loop adds just the others.
  std::vector<char> placed(known.size(), 0);
  for (const std::string& level : *declared) {
    const std::size_t k = known.find(level);
    if (k == TextIndex::npos) continue;
    out.push_back(level);
    placed[k] = 1;
  }
  for (std::size_t k = 0; k < known.size(); ++k) {
    if (!placed[k]) out.emplace_back(known.texts()[k]);
  }
  return out;
}

std::vector<std::string> categories_across(const DataFrame& frame, std::string_view name, work::Meter* meter) {
  const DataFrame* one[] = {&frame};
  return categories_across(one, name, meter);
}

}  // namespace kiv::data
