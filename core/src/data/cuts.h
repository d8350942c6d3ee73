#pragma once
// A table's rows sorted, in one pass, into the cuts that hold a few of its
// columns to one value each (a facet panel's levels, a play frame's key):
// cutting a table into panels × frames reads its rows once, not once a cut,
// and each cut then takes its rows' indices directly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "data/frame.h"
#include "data/text_index.h"

namespace kiv::data {

// The value a cut keeps in one key column: a text, matched byte-wise, or a
// number, matched exactly (NaN keeps nothing; 0 and -0 are one value).
using CutValue = std::variant<std::string_view, double>;

struct RowBuckets {
  // One key column: its distinct values numbered (texts or numbers, by the
  // column's kind), and past the first column, each pair of the bucket the
  // columns before it gave a row and this column's value numbered again: in
  // a table of every pair when there are few enough, else in a hash map.
  struct Key {
    bool text = false;
    TextIndex texts;
    std::unordered_map<double, std::uint32_t> numbers;
    std::uint32_t distinct = 0;  // values numbered
    std::uint32_t before = 0;    // buckets of the columns before this one
    std::vector<std::uint32_t> pairs;  // before × distinct entries, or none
    std::unordered_map<std::uint64_t, std::uint32_t> joined;
  };
  std::vector<Key> keys;
  // Bucket b's rows are rows[starts[b] .. starts[b + 1]), ascending.
  std::vector<std::size_t> starts;
  std::vector<std::size_t> rows;
};

// The rows of the key columns' common length sorted into one bucket per
// combination of their values that some row holds. The texts are borrowed:
// the columns must outlive the buckets.
RowBuckets sort_rows(std::span<const Column* const> columns);

// The rows, ascending, whose key column k holds values[k] for every k (none
// when a value is of the other kind than its column, or no row holds the
// combination); one value per key column.
std::span<const std::size_t> rows_holding(const RowBuckets& buckets, std::span<const CutValue> values);

// The buckets of every (table, key columns) a drawing cuts, each sorted the
// first time it is asked for. Tables are told apart by address: the cache
// must not outlive them.
struct CutCache {
  struct Entry {
    const DataFrame* table = nullptr;
    std::vector<std::string> columns;
    RowBuckets buckets;
    // The values last asked for (copied: the texts asked with may not
    // outlive the cache) and their rows: the layers of one panel and frame
    // ask for the same cut one after another.
    std::vector<std::variant<std::string, double>> last_values;
    std::span<const std::size_t> last_rows;
  };
  std::vector<std::unique_ptr<Entry>> entries;
};

// The cache's entry for `table` by the named columns, when their rows were
// sorted before.
CutCache::Entry* cached_buckets(CutCache& cache, const DataFrame& table, std::span<const std::string_view> columns);
// Sorts the rows of `table` by the named columns (each a column of the
// table) and keeps the buckets in the cache.
CutCache::Entry& sort_into(CutCache& cache, const DataFrame& table, std::span<const std::string_view> columns);
// rows_holding over the entry's buckets, the last answer kept.
std::span<const std::size_t> rows_holding(CutCache::Entry& entry, std::span<const CutValue> values);

}  // namespace kiv::data
