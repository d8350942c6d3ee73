#include "legality/table_answers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "data/lattice.h"
#include "grammar/scopes.h"
#include "legality/earth_checks.h"
#include "legality/wording.h"

namespace kiv::legality {

namespace table_answers {
namespace {

using work::Kind;

TableQuestion question(const data::DataFrame& table, std::span<const std::string_view> columns) {
  return TableQuestion{.table = &table, .columns = std::vector<std::string>(columns.begin(), columns.end())};
}

// ---- the most rows sharing one key ----

// One key column of the count: numbers compare by their exact stored bits,
// texts as written.
using KeyColumn = std::variant<std::span<const double>, const data::Texts*>;

std::optional<KeyColumn> key_column(const data::DataFrame& table, std::string_view name) {
  if (auto numbers = table.float_col(name)) return KeyColumn{std::span<const double>(*numbers)};
  if (auto texts = table.str_col(name)) return KeyColumn{texts};
  return std::nullopt;
}

bool key_usable(const KeyColumn& column, std::size_t row) {
  if (const auto* numbers = std::get_if<std::span<const double>>(&column)) {
    return row < numbers->size() && std::isfinite((*numbers)[row]);
  }
  return row < std::get<const data::Texts*>(column)->size();
}

// Negative when row a sorts before row b in this column, 0 when they share a
// value.
int key_compare(const KeyColumn& column, std::size_t a, std::size_t b) {
  if (const auto* numbers = std::get_if<std::span<const double>>(&column)) {
    auto x = std::bit_cast<std::uint64_t>((*numbers)[a]);
    auto y = std::bit_cast<std::uint64_t>((*numbers)[b]);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const data::Texts& texts = *std::get<const data::Texts*>(column);
  return texts[a].compare(texts[b]);
}

// When the finite values ascend (each equal in bits to the one before, or
// greater), rows sharing a value stand together: the longest such run, read
// in one pass with nothing allocated. None when they do not ascend.
std::optional<std::size_t> longest_run_if_ascending(std::span<const double> values) {
  std::size_t longest = 0, run = 0;
  std::optional<double> last;
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    if (last && std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(*last)) {
      ++run;
    } else if (!last || v > *last) {
      run = 1;
    } else {
      return std::nullopt;
    }
    last = v;
    longest = std::max(longest, run);
  }
  return longest;
}

// Sorts 64-bit patterns with four passes of a 16-bit radix (a digit that
// every pattern shares is skipped), so a large column costs a fixed number of
// sweeps rather than a comparison sort.
void sort_bit_patterns(std::vector<std::uint64_t>& bits) {
  constexpr std::size_t kDigits = 4;
  constexpr std::size_t kBuckets = std::size_t{1} << 16;
  if (bits.size() < 2) return;
  if (bits.size() > std::numeric_limits<std::uint32_t>::max()) {
    std::sort(bits.begin(), bits.end());  // beyond what the 32-bit counts can index
    return;
  }
  std::vector<std::uint32_t> counts(kDigits * kBuckets, 0);
  for (std::uint64_t b : bits) {
    for (std::size_t d = 0; d < kDigits; ++d) ++counts[d * kBuckets + ((b >> (16 * d)) & 0xffff)];
  }
  // The two buffers take turns as source and target; the scratch one is
  // written before it is read, so it is left uninitialised.
  const std::size_t n = bits.size();
  auto scratch = std::make_unique_for_overwrite<std::uint64_t[]>(n);
  std::uint64_t* from = bits.data();
  std::uint64_t* to = scratch.get();
  for (std::size_t d = 0; d < kDigits; ++d) {
    std::uint32_t* count = counts.data() + d * kBuckets;
    if (count[(from[0] >> (16 * d)) & 0xffff] == n) continue;
    std::uint32_t start = 0;
    for (std::size_t k = 0; k < kBuckets; ++k) {
      const std::uint32_t c = count[k];
      count[k] = start;
      start += c;
    }
    for (std::size_t i = 0; i < n; ++i) to[count[(from[i] >> (16 * d)) & 0xffff]++] = from[i];
    std::swap(from, to);
  }
  if (from != bits.data()) std::copy(from, from + n, bits.data());
}

// The longest run of equal neighbours in a sorted list.
template <typename T, typename Same>
std::size_t longest_run(const std::vector<T>& sorted, Same same) {
  std::size_t largest = 0;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i + 1;
    while (j < sorted.size() && same(sorted[i], sorted[j])) ++j;
    largest = std::max(largest, j - i);
    i = j;
  }
  return largest;
}

std::size_t count_largest_shared_key(work::Meter* meter, const data::DataFrame& table,
                                     std::span<const std::string_view> names) {
  std::vector<KeyColumn> columns;
  columns.reserve(names.size());
  for (std::string_view name : names) {
    auto column = key_column(table, name);
    if (!column) return 0;
    columns.push_back(*column);
  }
  // The common case, one number column (the x of a plot without facets or
  // play): count runs of equal bit patterns, sorting only when the column is
  // not already in order, as a line's x usually is.
  if (const auto* numbers = columns.size() == 1 ? std::get_if<std::span<const double>>(&columns[0]) : nullptr) {
    const std::size_t n = std::min<std::size_t>(table.nrows, numbers->size());
    work::charge(meter, Kind::CheckCells, static_cast<double>(n));
    if (auto run = longest_run_if_ascending(numbers->first(n))) return *run;
    // Read once more into the patterns, then sorted: measured, the radix
    // passes of a row cost about four steps of a comparison sort (each pass
    // scatters it into one of 65,536 buckets, out of cache on a large column).
    work::charge(meter, Kind::CheckCells, static_cast<double>(n));
    work::charge(meter, Kind::CheckSortSteps, kRadixStepsPerRow * static_cast<double>(n));
    std::vector<std::uint64_t> bits;
    bits.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (std::isfinite((*numbers)[i])) bits.push_back(std::bit_cast<std::uint64_t>((*numbers)[i]));
    }
    sort_bit_patterns(bits);
    return longest_run(bits, std::equal_to<>());
  }
  const auto rows_read = static_cast<std::size_t>(table.nrows);
  work::charge(meter, Kind::CheckCells, static_cast<double>(rows_read * columns.size()));
  std::vector<std::size_t> rows;
  rows.reserve(rows_read);
  for (std::size_t i = 0; i < rows_read; ++i) {
    if (std::all_of(columns.begin(), columns.end(), [&](const KeyColumn& c) { return key_usable(c, i); })) {
      rows.push_back(i);
    }
  }
  auto compare = [&](std::size_t a, std::size_t b) {
    for (const KeyColumn& c : columns) {
      if (int r = key_compare(c, a, b); r != 0) return r;
    }
    return 0;
  };
  auto before = [&](std::size_t a, std::size_t b) { return compare(a, b) < 0; };
  // Every comparison may read each key column: the check for order and the
  // run count make one a row, the sort about log2 of the rows a row.
  const auto key_count = static_cast<double>(columns.size());
  work::charge(meter, Kind::CheckSortSteps, 2.0 * static_cast<double>(rows.size()) * key_count);
  if (!std::is_sorted(rows.begin(), rows.end(), before)) {
    work::charge(meter, Kind::CheckSortSteps, work::sort_steps(rows.size()) * key_count);
    std::sort(rows.begin(), rows.end(), before);
  }
  return longest_run(rows, [&](std::size_t a, std::size_t b) { return compare(a, b) == 0; });
}

// ---- groups ----

// One part of a group key: its length, then its bytes, so that no two lists of
// texts encode alike.
void key_append(std::string& key, std::string_view part) {
  const std::uint64_t size = part.size();
  char bytes[sizeof size];
  std::memcpy(bytes, &size, sizeof size);
  key.append(bytes, sizeof size);
  key.append(part);
}

std::string group_key(const std::vector<std::string>& parts) {
  std::string key;
  for (const std::string& part : parts) key_append(key, part);
  return key;
}

GroupSizes count_group_sizes(work::Meter* meter, const data::DataFrame& table,
                             std::span<const std::string_view> columns) {
  if (columns.empty() || table.nrows == 0) return {table.nrows, table.nrows};
  work::charge(meter, Kind::CheckKeys, static_cast<double>(table.nrows) * static_cast<double>(columns.size()));
  const RowKeyReader reader(columns, table, KeyRule::TextOnly);
  std::unordered_map<std::string, std::uint64_t> counts;
  std::vector<std::string> parts;
  for (std::uint64_t row = 0; row < table.nrows; ++row) {
    reader.read(static_cast<std::size_t>(row), parts);
    ++counts[group_key(parts)];
  }
  GroupSizes sizes{std::numeric_limits<std::uint64_t>::max(), 0};
  for (const auto& entry : counts) {
    sizes.smallest = std::min(sizes.smallest, entry.second);
    sizes.largest = std::max(sizes.largest, entry.second);
  }
  return sizes;
}

// A part of a row put into a set of its own costs about as much as this many
// keys hashed into a count; the node allocated for it is charged apart, as
// every block is.
constexpr double kSetKeys = 2.0;

// Charged row by row, as the walk stops at the first repeat: each row keys
// its value and every key column.
GroupWalk walk(work::Meter* meter, const std::vector<double>& values, const data::DataFrame& table,
               std::span<const std::string_view> keys) {
  work::Tally keyed{.meter = meter, .kind = Kind::CheckKeys};
  const double per_row = kSetKeys * static_cast<double>(1 + keys.size());
  GroupWalk walk;
  if (keys.empty()) {
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(values.size());
    for (double v : values) {
      if (!std::isfinite(v)) continue;
      keyed.add(per_row);
      ++walk.walked;
      if (!seen.insert(std::bit_cast<std::uint64_t>(v)).second) {
        walk.repeated = true;
        break;
      }
    }
    keyed.flush();
    return walk;
  }
  const RowKeyReader reader(keys, table, KeyRule::Exact);
  std::unordered_set<std::string> seen;
  seen.reserve(values.size());
  std::vector<std::string> parts;
  for (std::size_t row = 0; row < values.size(); ++row) {
    const double v = values[row];
    if (!std::isfinite(v)) continue;
    keyed.add(per_row);
    ++walk.walked;
    reader.read(row, parts);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    std::string key(reinterpret_cast<const char*>(&bits), sizeof bits);
    for (const std::string& part : parts) key_append(key, part);
    if (!seen.insert(std::move(key)).second) {
      walk.repeated = true;
      break;
    }
  }
  keyed.flush();
  return walk;
}

// ---- bins ----

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Whether a setting is stated, then its bits.
template <typename T>
void add_setting(std::vector<std::uint64_t>& out, const std::optional<T>& value) {
  out.push_back(value ? 1 : 0);
  if constexpr (std::is_same_v<T, double>) {
    out.push_back(value ? bits(*value) : 0);
  } else {
    out.push_back(value ? static_cast<std::uint64_t>(*value) : 0);
  }
}

// What the bin rule reads of its settings and scale (the tiling cuts the
// bins it plans, not the plan).
std::vector<std::uint64_t> bin_settings(const std::optional<ir::BinSpec>& spec, const transform::BinScale& scale) {
  std::vector<std::uint64_t> out{spec ? 1u : 0u};
  add_setting(out, spec ? spec->bins : std::nullopt);
  add_setting(out, spec ? spec->width : std::nullopt);
  out.push_back(scale.log ? 1 : 0);
  out.push_back(bits(scale.base));
  add_setting(out, scale.low);
  add_setting(out, scale.high);
  return out;
}

// ---- network nodes ----

std::optional<std::vector<std::string>> count_node_names(work::Meter* meter, const data::DataFrame& table,
                                                         std::string_view from_column, std::string_view to_column) {
  const data::Texts* from = table.str_col(from_column);
  const data::Texts* to = table.str_col(to_column);
  if (!from || !to) return std::nullopt;
  const std::size_t rows = std::min(from->size(), to->size());
  // Each row keys both of its ends.
  work::charge(meter, Kind::CheckKeys, 2.0 * static_cast<double>(rows));
  std::vector<std::string> names;
  std::unordered_set<std::string_view> seen;
  for (std::size_t i = 0; i < rows; ++i) {
    const std::string_view a = (*from)[i];
    const std::string_view b = (*to)[i];
    if (a.empty() || b.empty() || a == b) continue;
    for (const std::string_view end : {a, b}) {
      if (seen.insert(end).second) names.emplace_back(end);
    }
  }
  return names;
}

// ---- surfaces ----

// Each point's place is sorted or sought eight times over: the sorts of the
// x and of the y values, its searches on both, the sort of the points, and
// the three neighbours that close its face.
constexpr double kSurfaceSorts = 8.0;

std::optional<SurfaceGrid> count_surface(work::Meter* meter, const std::vector<double>& xs,
                                         const std::vector<double>& ys) {
  const std::size_t n = std::min(xs.size(), ys.size());
  work::charge(meter, Kind::CheckCells, 2.0 * static_cast<double>(n));
  work::charge(meter, Kind::CheckSortSteps, kSurfaceSorts * work::sort_steps(n));
  const std::optional<data::Lattice> lattice = data::Lattice::of(xs, ys);
  if (!lattice) return std::nullopt;
  return SurfaceGrid{.xs = lattice->xs.size(), .ys = lattice->ys.size(), .filled = lattice->cells.size(),
                     .faces = !lattice->faces().empty()};
}

// ---- play frames ----

// Text frames look each row up among those seen, then the declared levels
// among them; number frames read each row and sort the finite ones.
void charge_frames(work::Meter* meter, std::span<const data::DataFrame* const> tables, std::string_view column) {
  const bool text = std::any_of(tables.begin(), tables.end(),
                                [&](const data::DataFrame* t) { return t->str_col(column) != nullptr; });
  for (const data::DataFrame* t : tables) {
    const data::Column* c = t->column(column);
    if (!c) continue;
    if (text) {
      if (const data::Column::Text* texts = c->text()) {
        const std::size_t declared = texts->levels ? texts->levels->size() : 0;
        work::charge(meter, Kind::CheckKeys, static_cast<double>(texts->values.size() + declared));
      }
    } else if (const data::Column::Numeric* numbers = c->numeric()) {
      work::charge(meter, Kind::CheckCells, static_cast<double>(numbers->values.size()));
      work::charge(meter, Kind::CheckSortSteps, work::sort_steps(numbers->values.size()));
    }
  }
}

}  // namespace
}  // namespace table_answers

std::size_t largest_shared_key(TableAnswers& answers, const data::DataFrame& table,
                               std::span<const std::string_view> columns) {
  using namespace table_answers;
  TableQuestion q = question(table, columns);
  if (auto it = answers.shared_keys.find(q); it != answers.shared_keys.end()) return it->second;
  const std::size_t answer = count_largest_shared_key(answers.meter, table, columns);
  answers.shared_keys.emplace(std::move(q), answer);
  return answer;
}

GroupSizes group_sizes(TableAnswers& answers, const data::DataFrame& table, std::span<const std::string_view> columns) {
  using namespace table_answers;
  TableQuestion q = question(table, columns);
  if (auto it = answers.group_sizes.find(q); it != answers.group_sizes.end()) return it->second;
  const GroupSizes answer = count_group_sizes(answers.meter, table, columns);
  answers.group_sizes.emplace(std::move(q), answer);
  return answer;
}

GroupWalk walk_groups(TableAnswers& answers, const data::DataFrame& table, std::string_view values,
                      std::span<const std::string_view> keys) {
  using namespace table_answers;
  TableQuestion q = question(table, keys);
  q.columns.insert(q.columns.begin(), std::string(values));
  if (auto it = answers.walks.find(q); it != answers.walks.end()) return it->second;
  const GroupWalk answer = walk(answers.meter, *table.float_col(values), table, keys);
  answers.walks.emplace(std::move(q), answer);
  return answer;
}

const transform::PathFaults& path_faults(TableAnswers& answers, const data::DataFrame& table,
                                         std::span<const std::string> levels) {
  TableQuestion q{.table = &table, .columns = std::vector<std::string>(levels.begin(), levels.end())};
  if (auto it = answers.path_faults.find(q); it != answers.path_faults.end()) return it->second;
  // Each row's text is read at every level, and its path keyed at every
  // level but the last.
  const double levels_read = static_cast<double>(2 * levels.size()) - 1.0;
  if (!levels.empty()) work::charge(answers.meter, work::Kind::CheckKeys, static_cast<double>(table.nrows) * levels_read);
  return answers.path_faults.emplace(std::move(q), transform::path_faults(table, levels)).first->second;
}

const std::vector<std::string>& categories(TableAnswers& answers, const data::DataFrame& table,
                                           std::string_view column) {
  using namespace table_answers;
  const std::string_view columns[] = {column};
  TableQuestion q = question(table, columns);
  if (auto it = answers.categories.find(q); it != answers.categories.end()) return it->second;
  // Every row's text is looked up among those seen, then the declared
  // levels among them.
  if (const data::Column* c = table.column(column); c && c->text()) {
    const data::Column::Text& text = *c->text();
    const std::size_t declared = text.levels ? text.levels->size() : 0;
    work::charge(answers.meter, Kind::CheckKeys, static_cast<double>(text.values.size() + declared));
  }
  return answers.categories.emplace(std::move(q), data::categories_across(table, column)).first->second;
}

bool has_negative(TableAnswers& answers, const data::DataFrame& table, std::string_view column) {
  using namespace table_answers;
  const std::string_view columns[] = {column};
  TableQuestion q = question(table, columns);
  if (auto it = answers.negatives.find(q); it != answers.negatives.end()) return it->second;
  if (const std::vector<double>* values = table.float_col(column))
    work::charge(answers.meter, Kind::CheckCells, static_cast<double>(values->size()));
  return answers.negatives.emplace(std::move(q), grammar::has_negative(table, column)).first->second;
}

std::optional<transform::BinPlan> bin_plan(TableAnswers& answers, const data::DataFrame& table,
                                           std::string_view column, const std::optional<ir::BinSpec>& spec,
                                           const transform::BinScale& scale) {
  using namespace table_answers;
  const std::vector<double>* values = table.float_col(column);
  if (!values) return std::nullopt;
  const std::string_view columns[] = {column};
  BinQuestion q{.column = question(table, columns), .settings = bin_settings(spec, scale)};
  if (auto it = answers.bin_plans.find(q); it != answers.bin_plans.end()) return it->second;
  // Every value is placed on the axis to find the least and the greatest.
  work::charge(answers.meter, Kind::CheckCells, static_cast<double>(values->size()));
  return answers.bin_plans.emplace(std::move(q), transform::plan_bins(*values, spec, scale)).first->second;
}

std::size_t latitudes_beyond(TableAnswers& answers, const data::DataFrame& table, std::string_view column,
                             double limit) {
  using namespace table_answers;
  const std::vector<double>* values = table.float_col(column);
  if (!values) return 0;
  const std::string_view columns[] = {column};
  std::pair<TableQuestion, std::uint64_t> q{question(table, columns), bits(limit)};
  if (auto it = answers.latitudes.find(q); it != answers.latitudes.end()) return it->second;
  work::charge(answers.meter, Kind::CheckCells, static_cast<double>(values->size()));
  const auto n = static_cast<std::size_t>(std::count_if(values->begin(), values->end(), [&](double v) {
    return std::isfinite(v) && std::fabs(v) > limit;
  }));
  answers.latitudes.emplace(std::move(q), n);
  return n;
}

std::size_t open_rings(TableAnswers& answers, const data::DataFrame& table, std::string_view x, std::string_view y,
                       std::string_view group) {
  using namespace table_answers;
  const std::vector<double>* xs = table.float_col(x);
  const std::vector<double>* ys = table.float_col(y);
  const data::Texts* groups = table.str_col(group);
  if (!xs || !ys || !groups) return 0;
  const std::string_view columns[] = {x, y, group};
  TableQuestion q = question(table, columns);
  if (auto it = answers.open_rings.find(q); it != answers.open_rings.end()) return it->second;
  const std::size_t rows = std::min({xs->size(), ys->size(), groups->size()});
  work::charge(answers.meter, Kind::CheckCells, 3.0 * static_cast<double>(rows));
  const std::size_t n = open_ring_runs(*xs, *ys, *groups);
  answers.open_rings.emplace(std::move(q), n);
  return n;
}

const std::optional<std::vector<std::string>>& node_names(TableAnswers& answers, const data::DataFrame& table,
                                                          std::string_view from, std::string_view to) {
  using namespace table_answers;
  const std::string_view columns[] = {from, to};
  TableQuestion q = question(table, columns);
  if (auto it = answers.node_names.find(q); it != answers.node_names.end()) return it->second;
  return answers.node_names.emplace(std::move(q), count_node_names(answers.meter, table, from, to)).first->second;
}

std::optional<SurfaceGrid> surface_grid(TableAnswers& answers, const data::DataFrame& table, std::string_view x,
                                        std::string_view y) {
  using namespace table_answers;
  const std::vector<double>* xs = table.float_col(x);
  const std::vector<double>* ys = table.float_col(y);
  if (!xs || !ys) return std::nullopt;
  const std::string_view columns[] = {x, y};
  TableQuestion q = question(table, columns);
  if (auto it = answers.surfaces.find(q); it != answers.surfaces.end()) return it->second;
  return answers.surfaces.emplace(std::move(q), count_surface(answers.meter, *xs, *ys)).first->second;
}

const std::optional<std::vector<std::string>>& cluster_order(TableAnswers& answers, const data::DataFrame& table,
                                                             std::string_view label, std::string_view value,
                                                             std::optional<std::string_view> over) {
  using namespace table_answers;
  // The profile column, when there is one, is the third: a fit without one
  // asks two columns.
  std::vector<std::string_view> columns{label, value};
  if (over) columns.push_back(*over);
  TableQuestion q = question(table, columns);
  if (auto it = answers.cluster_orders.find(q); it != answers.cluster_orders.end()) return it->second;
  std::optional<std::vector<std::string>> order;
  if (std::optional<transform::ClusterFitted> fit = transform::cluster_fit(table, label, value, over, answers.meter))
    order = transform::cluster_order(*fit);
  return answers.cluster_orders.emplace(std::move(q), std::move(order)).first->second;
}

const std::vector<data::FrameLevel>& frames(TableAnswers& answers, std::span<const data::DataFrame* const> tables,
                                            std::string_view column) {
  using namespace table_answers;
  // A table several layers share is read once.
  std::pair<std::vector<const data::DataFrame*>, std::string> q{data::distinct_frames(tables), std::string(column)};
  if (auto it = answers.frames.find(q); it != answers.frames.end()) return it->second;
  charge_frames(answers.meter, q.first, column);
  std::vector<data::FrameLevel> levels = data::frames_across(q.first, column);
  return answers.frames.emplace(std::move(q), std::move(levels)).first->second;
}

}  // namespace kiv::legality
