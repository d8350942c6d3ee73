/*
 * Groups table rows by the combination of values they hold in several key columns, so that a
 * question about one combination costs a few look-ups and a slice of a shared row list. sort_rows
 * gives each row a bucket number, refined column by column, then lays the row indices out bucket
 * by bucket. rows_holding replays the same numbering for the asked values, so both sides must
 * number values and pairs alike. Callers of the cache try cached_buckets first, since sort_into
 * adds an entry without searching.
 */
#include "data/cuts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kiv::data {

namespace cuts {
namespace {

// The bucket of a row that no cut keeps (a NaN key), and a value or a pair
// no row holds.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Up to this many entries per row (and a few over a small table), a key's
// pairs are a table rather than a hash map.
constexpr std::size_t kPairsPerRow = 4;
constexpr std::size_t kPairsAtLeast = 4096;

// 0 and -0 are one key, as they compare equal.
double key_of(double v) { return v == 0 ? 0.0 : v; }

// Numbers the column's value in each row, new values as they are met.
void number_values(RowBuckets::Key& key, const Column& column, std::size_t n, std::vector<std::uint32_t>& ids) {
  if (const Column::Text* t = column.text()) {
    key.text = true;
    for (std::size_t r = 0; r < n; ++r) ids[r] = static_cast<std::uint32_t>(key.texts.insert(t->values[r]).first);
    key.distinct = static_cast<std::uint32_t>(key.texts.size());
    return;
  }
  const std::vector<double>& values = column.numeric()->values;
  for (std::size_t r = 0; r < n; ++r) {
    const double v = values[r];
    if (std::isnan(v)) {
      ids[r] = kNone;
      continue;
    }
    const auto next = static_cast<std::uint32_t>(key.numbers.size());
    ids[r] = key.numbers.try_emplace(key_of(v), next).first->second;
  }
  key.distinct = static_cast<std::uint32_t>(key.numbers.size());
}

// The asking side of number_values: it looks up without inserting, so a value no row holds, or one
// of the other kind than the column, gives kNone rather than a new id.
std::uint32_t value_id(const RowBuckets::Key& key, const CutValue& value) {
  if (const auto* text = std::get_if<std::string_view>(&value)) {
    if (!key.text) return kNone;
    const std::size_t id = key.texts.find(*text);
    return id == TextIndex::npos ? kNone : static_cast<std::uint32_t>(id);
  }
  const double v = std::get<double>(value);
  if (key.text || std::isnan(v)) return kNone;
  const auto it = key.numbers.find(key_of(v));
  return it == key.numbers.end() ? kNone : it->second;
}

// Whether a value kept from an earlier question is the one asked now (a NaN
// is never the same: it keeps no row anyway).
bool same_value(const std::variant<std::string, double>& kept, const CutValue& asked) {
  if (const auto* text = std::get_if<std::string_view>(&asked)) {
    const auto* was = std::get_if<std::string>(&kept);
    return was && *was == *text;
  }
  const auto* was = std::get_if<double>(&kept);
  return was && *was == std::get<double>(asked);
}

// The bucket takes the high 32 bits and the id the low 32, so different pairs cannot share a map
// key: bucket 1 with id 2 gives 4294967298.
std::uint64_t pair_of(std::uint32_t bucket, std::uint32_t id) { return (std::uint64_t{bucket} << 32) | id; }

std::uint32_t joined_id(const RowBuckets::Key& key, std::uint32_t bucket, std::uint32_t id) {
  // sort_rows fills either pairs or joined. When the table would have no entries both are empty,
  // and the map look-up then answers kNone.
  if (!key.pairs.empty()) return key.pairs[std::size_t{bucket} * key.distinct + id];
  const auto it = key.joined.find(pair_of(bucket, id));
  return it == key.joined.end() ? kNone : it->second;
}

}  // namespace
}  // namespace cuts

RowBuckets sort_rows(std::span<const Column* const> columns) {
  using namespace cuts;
  RowBuckets out;
  if (columns.empty()) return out;
  std::size_t n = columns.front()->size();
  for (const Column* c : columns) n = std::min(n, c->size());
  std::vector<std::uint32_t> bucket(n);
  std::vector<std::uint32_t> ids(n);
  std::uint32_t buckets = 0;
  out.keys.resize(columns.size());
  for (std::size_t k = 0; k < columns.size(); ++k) {
    RowBuckets::Key& key = out.keys[k];
    number_values(key, *columns[k], n, k == 0 ? bucket : ids);
    if (k == 0) {
      buckets = key.distinct;
      continue;
    }
    key.before = buckets;
    std::uint32_t made = 0;
    const std::size_t table = std::size_t{key.before} * key.distinct;
    // The table has one slot per possible pair. With 10000 rows the limit is 40000 slots, so 200
    // buckets by 200 values still fit, while 200 by 201 go to the hash map.
    if (table <= std::max(kPairsPerRow * n, kPairsAtLeast)) {
      key.pairs.assign(table, kNone);
      for (std::size_t r = 0; r < n; ++r) {
        if (bucket[r] == kNone || ids[r] == kNone) {
          bucket[r] = kNone;
          continue;
        }
        // With x, y, x in the first column and 1, 1, 2 in the second, the rows are the pairs
        // (0,0), (1,0), (0,1); they hit slots 0, 2, 1 and become buckets 0, 1, 2.
        std::uint32_t& joined = key.pairs[std::size_t{bucket[r]} * key.distinct + ids[r]];
        if (joined == kNone) joined = made++;
        bucket[r] = joined;
      }
    } else {
      for (std::size_t r = 0; r < n; ++r) {
        if (bucket[r] == kNone || ids[r] == kNone) {
          bucket[r] = kNone;
          continue;
        }
        const auto [it, fresh] = key.joined.try_emplace(pair_of(bucket[r], ids[r]), made);
        if (fresh) ++made;
        bucket[r] = it->second;
      }
    }
    buckets = made;
  }
  // A counting sort by bucket keeps each bucket's rows ascending.
  out.starts.assign(std::size_t{buckets} + 1, 0);
  // Counts go one slot to the right of their bucket, so the running sum leaves starts[b] at bucket
  // b's first row: buckets 0, 1, 0 count as 0, 2, 1 and sum to 0, 2, 3.
  for (std::uint32_t b : bucket)
    if (b != kNone) ++out.starts[std::size_t{b} + 1];
  for (std::size_t b = 0; b < buckets; ++b) out.starts[b + 1] += out.starts[b];
  out.rows.resize(out.starts.back());
  // A moving copy of the starts, because starts itself must stay intact for rows_holding.
  std::vector<std::size_t> next(out.starts.begin(), out.starts.end() - 1);
  for (std::size_t r = 0; r < n; ++r)
    if (bucket[r] != kNone) out.rows[next[bucket[r]]++] = r;
  return out;
}

std::span<const std::size_t> rows_holding(const RowBuckets& buckets, std::span<const CutValue> values) {
  using namespace cuts;
  if (buckets.keys.empty() || values.size() != buckets.keys.size()) return {};
  std::uint32_t bucket = kNone;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const RowBuckets::Key& key = buckets.keys[k];
    const std::uint32_t id = value_id(key, values[k]);
    if (id == kNone) return {};
    bucket = k == 0 ? id : joined_id(key, bucket, id);
    if (bucket == kNone) return {};
  }
  const std::size_t from = buckets.starts[bucket];
  return std::span<const std::size_t>(buckets.rows).subspan(from, buckets.starts[std::size_t{bucket} + 1] - from);
}

CutCache::Entry* cached_buckets(CutCache& cache, const DataFrame& table, std::span<const std::string_view> columns) {
  for (const auto& entry : cache.entries)
    if (entry->table == &table &&
        std::equal(entry->columns.begin(), entry->columns.end(), columns.begin(), columns.end()))
      return entry.get();
  return nullptr;
}

std::span<const std::size_t> rows_holding(CutCache::Entry& entry, std::span<const CutValue> values) {
  using namespace cuts;
  // When the values match, last_rows still holds: that span points into this entry's own bucket
  // rows, which nothing here changes after sorting.
  if (std::equal(entry.last_values.begin(), entry.last_values.end(), values.begin(), values.end(), same_value))
    return entry.last_rows;
  entry.last_values.clear();
  for (const CutValue& v : values) {
    if (const auto* text = std::get_if<std::string_view>(&v)) entry.last_values.emplace_back(std::string(*text));
    else entry.last_values.emplace_back(std::get<double>(v));
  }
  entry.last_rows = rows_holding(entry.buckets, values);
  return entry.last_rows;
}

CutCache::Entry& sort_into(CutCache& cache, const DataFrame& table, std::span<const std::string_view> columns) {
  std::vector<const Column*> keys;
  keys.reserve(columns.size());
  for (std::string_view name : columns)
    if (const Column* c = table.column(name)) keys.push_back(c);
  auto entry = std::make_unique<CutCache::Entry>(CutCache::Entry{.table = &table,
                                                                 .columns = {columns.begin(), columns.end()},
                                                                 .buckets = sort_rows(keys),
                                                                 .last_values = {},
                                                                 .last_rows = {}});
  // Entries are held by pointer, so growing the vector moves the pointers and leaves references
  // and spans handed out earlier valid.
  cache.entries.push_back(std::move(entry));
  return *cache.entries.back();
}

}  // namespace kiv::data
