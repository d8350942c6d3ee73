#include "transform/flow.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <string>
#include <utility>

#include "transform/cells.h"
#include "transform/partition.h"

namespace kiv::transform {

namespace flow {
namespace {

using data::DataFrame;

}  // namespace
}  // namespace flow

namespace flow {
namespace {

constexpr std::uint32_t kNotACategory = std::numeric_limits<std::uint32_t>::max();

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// One stage column read once: each row's category index (kNotACategory for
// an empty value, one outside the declared levels, or a row past the end).
struct StageRead {
  std::vector<std::string> categories;
  std::vector<std::uint32_t> at;
};

// A cut of at most this many rows (a facet panel's or a frame's few) finds
// its distinct values and paths by a scan of those met so far: a hash map's
// nodes and buckets cost more than the scan at this size, and a flow over
// many small cuts pays them in every cut.
constexpr std::size_t kScanRows = 32;

// The position of `v` among `distinct`, or kNotACategory.
std::uint32_t scan_for(const std::vector<std::string_view>& distinct, std::string_view v) {
  for (std::size_t i = 0; i < distinct.size(); ++i)
    if (distinct[i] == v) return static_cast<std::uint32_t>(i);
  return kNotACategory;
}

StageRead read_stage(const DataFrame& frame, const std::string& name, const data::Texts& values,
                     std::size_t rows) {
  // Distinct values in first-seen order, each row pointing at its value.
  const std::vector<std::string>* declared = frame.levels(name);
  const std::size_t have = std::min(rows, values.size());
  // Declared levels are each looked up once: a scan would read them all
  // for every distinct value.
  const bool scan = have <= kScanRows && !declared;
  std::unordered_map<std::string_view, std::uint32_t> seen;
  std::vector<std::string_view> distinct;
  std::vector<std::uint32_t> row_value(rows, kNotACategory);
  std::string_view last;
  std::uint32_t last_id = kNotACategory;
  for (std::size_t r = 0; r < have; ++r) {
    std::string_view v = values[r];
    if (last_id == kNotACategory || v != last) {
      if (scan) {
        last_id = scan_for(distinct, v);
        if (last_id == kNotACategory) {
          last_id = static_cast<std::uint32_t>(distinct.size());
          distinct.push_back(v);
        }
      } else {
        auto [it, fresh] = seen.try_emplace(v, static_cast<std::uint32_t>(distinct.size()));
        if (fresh) distinct.push_back(v);
        last_id = it->second;
      }
      last = v;
    }
    row_value[r] = last_id;
  }

  StageRead out;
  std::vector<std::uint32_t> category_of(distinct.size(), kNotACategory);
  if (declared) {
    for (const std::string& level : *declared) {
      auto it = seen.find(level);
      if (it == seen.end()) continue;
      if (category_of[it->second] == kNotACategory) {
        category_of[it->second] = static_cast<std::uint32_t>(out.categories.size());
      }
      out.categories.push_back(level);
    }
  } else {
    for (std::size_t i = 0; i < distinct.size(); ++i) {
      if (distinct[i].empty()) continue;
      category_of[i] = static_cast<std::uint32_t>(out.categories.size());
      out.categories.emplace_back(distinct[i]);
    }
  }
  out.at.assign(rows, kNotACategory);
  for (std::size_t r = 0; r < have; ++r) {
    const std::uint32_t id = row_value[r];
    if (!distinct[id].empty()) out.at[r] = category_of[id];
  }
  return out;
}

constexpr std::uint32_t kNoParting = std::numeric_limits<std::uint32_t>::max();

// The smallest of a list's values over a range of positions, each answer
// from two precomputed minima of power-of-two runs.
class RunMinima {
 public:
  explicit RunMinima(const std::vector<std::uint32_t>& values) {
    minima_.push_back(values);
    for (std::size_t width = 1; width * 2 <= values.size(); width *= 2) {
      const std::vector<std::uint32_t>& half = minima_.back();
      std::vector<std::uint32_t> next(values.size() - width * 2 + 1);
      for (std::size_t i = 0; i < next.size(); ++i) next[i] = std::min(half[i], half[i + width]);
      minima_.push_back(std::move(next));
    }
  }
  // The smallest value at positions lo … hi − 1, lo < hi.
  std::uint32_t over(std::size_t lo, std::size_t hi) const {
    const auto level = static_cast<std::size_t>(std::bit_width(hi - lo) - 1);
    return std::min(minima_[level][lo], minima_[level][hi - (std::size_t{1} << level)]);
  }

 private:
  std::vector<std::vector<std::uint32_t>> minima_;
};

// Sorts `order` stably by key(p) < kinds, counting (a pass over the order
// and one over the keys' range).
template <class Key>
void count_sort(std::vector<std::uint32_t>& order, std::vector<std::uint32_t>& scratch, std::size_t kinds, Key key) {
  std::vector<std::size_t> counts(kinds + 1, 0);
  for (std::uint32_t p : order) ++counts[key(p) + 1];
  for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
  scratch.resize(order.size());
  for (std::uint32_t p : order) scratch[counts[key(p)]++] = p;
  order.swap(scratch);
}

// The paths' category sequences read from one stage outward, away from it
// in one direction (toward the last stage, or toward the first): each
// path's rank among the distinct sequences in lexicographic order, and how
// many leading categories each two sequences of neighbouring ranks share.
// Two paths then part after as many shared categories as the smallest
// sharing between their ranks: found in constant time, however many stages
// they share.
struct Outward {
  std::vector<std::uint32_t> rank;    // per path
  std::vector<std::uint32_t> shared;  // per rank but the last: with the next rank
};

// Where the sequences of two ranks first differ (kNoParting when they are
// the same rank).
std::uint32_t parting(const RunMinima& minima, std::uint32_t ra, std::uint32_t rb) {
  if (ra == rb) return kNoParting;
  return minima.over(std::min(ra, rb), std::max(ra, rb));
}

// The sequences from stage t outward: stage t's category (`at`, per path,
// below `kinds`) followed by the sequence from the stage beyond (`beyond`,
// none past the first or last stage).
Outward outward_at(const std::vector<std::uint32_t>& at, std::size_t kinds, const Outward* beyond,
                   const RunMinima* beyond_minima) {
  std::vector<std::uint32_t> order(at.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::vector<std::uint32_t> scratch;
  if (beyond) count_sort(order, scratch, beyond->shared.size() + 1, [&](std::uint32_t p) { return beyond->rank[p]; });
  count_sort(order, scratch, kinds, [&](std::uint32_t p) { return at[p]; });
  const auto beyond_rank = [&](std::uint32_t p) { return beyond ? beyond->rank[p] : 0u; };
  Outward out;
  out.rank.assign(at.size(), 0);
  std::uint32_t rank = 0;
  for (std::size_t i = 1; i < order.size(); ++i) {
    const std::uint32_t a = order[i - 1];
    const std::uint32_t b = order[i];
    if (at[a] != at[b]) {
      out.shared.push_back(0);
      ++rank;
    } else if (beyond_rank(a) != beyond_rank(b)) {
      out.shared.push_back(1 + parting(*beyond_minima, beyond_rank(a), beyond_rank(b)));
      ++rank;
    }
    out.rank[b] = rank;
  }
  return out;
}

// A path at one stage: its category there and at the stages either side
// (0 where there is none), its ranks toward the first and the last stage
// (0 where that side is empty), and the path.
struct StageKey {
  std::uint32_t category = 0;
  std::uint32_t before = 0;
  std::uint32_t after = 0;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint32_t path = 0;
};

// Each path's offset at every stage. At stage u the paths are in the order
// of their categories at u, u − 1, u + 1, u − 2, u + 2, …: the sequence
// toward the first stage and the one toward the last, taken in turn. Two
// paths that agree at u are told apart by whichever side parts them at the
// smaller distance (the side toward the first stage on a tie), and that
// side's rank orders them. Paths are distinct, so no two tie.
void stack_offsets(std::vector<FlowPath>& paths, const std::vector<std::vector<std::string>>& categories) {
  const std::size_t stages = categories.size();
  const std::size_t n = paths.size();
  // Each stage's categories, path by path.
  std::vector<std::vector<std::uint32_t>> at(stages, std::vector<std::uint32_t>(n));
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t t = 0; t < stages; ++t) at[t][p] = static_cast<std::uint32_t>(paths[p].indices[t]);
    paths[p].offsets.assign(stages, 0.0);
  }
  // The sequences toward the last stage, from each stage but the first.
  std::vector<Outward> toward_last(stages);
  for (std::size_t t = stages; t-- > 1;) {
    if (t + 1 < stages) {
      const RunMinima minima(toward_last[t + 1].shared);
      toward_last[t] = outward_at(at[t], categories[t].size(), &toward_last[t + 1], &minima);
    } else {
      toward_last[t] = outward_at(at[t], categories[t].size(), nullptr, nullptr);
    }
  }
  std::optional<Outward> toward_first;  // from stage u − 1
  std::optional<RunMinima> first_minima;
  std::vector<StageKey> keys(n);
  for (std::size_t u = 0; u < stages; ++u) {
    const Outward* last_side = u + 1 < stages ? &toward_last[u + 1] : nullptr;
    // Built when two paths first agree at u and either side of it.
    std::optional<RunMinima> last_minima;
    for (std::size_t p = 0; p < n; ++p) {
      keys[p] = StageKey{.category = at[u][p], .before = u > 0 ? at[u - 1][p] : 0u,
                         .after = last_side ? at[u + 1][p] : 0u, .first = toward_first ? toward_first->rank[p] : 0u,
                         .last = last_side ? last_side->rank[p] : 0u, .path = static_cast<std::uint32_t>(p)};
    }
    std::sort(keys.begin(), keys.end(), [&](const StageKey& a, const StageKey& b) {
      if (a.category != b.category) return a.category < b.category;
      if (a.before != b.before) return a.before < b.before;
      if (a.after != b.after) return a.after < b.after;
      if (a.first == b.first) return a.last < b.last;
      if (a.last == b.last) return a.first < b.first;
      // Both sides part the two further out: the nearer parting decides.
      if (!last_minima) last_minima.emplace(last_side->shared);
      if (parting(*first_minima, a.first, b.first) <= parting(*last_minima, a.last, b.last)) return a.first < b.first;
      return a.last < b.last;
    });
    double running = 0.0;
    for (const StageKey& k : keys) {
      paths[k.path].offsets[u] = running;
      running += paths[k.path].weight;
    }
    // The side toward the first stage, one stage on.
    Outward next = outward_at(at[u], categories[u].size(), toward_first ? &*toward_first : nullptr,
                              first_minima ? &*first_minima : nullptr);
    toward_first = std::move(next);
    first_minima.emplace(toward_first->shared);
    // The side toward the last stage from u + 1 is not asked again.
    if (last_side) toward_last[u + 1] = Outward{};
  }
}

// The paths in the lexicographic order of their category indices, first
// stage first (ties in path order): a counting sort per stage, last stage
// first.
std::vector<std::uint32_t> band_order_of(const FlowLayout& layout) {
  std::vector<std::uint32_t> order(layout.paths.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::vector<std::uint32_t> scratch;
  for (std::size_t t = layout.stages.size(); t-- > 0;) {
    count_sort(order, scratch, layout.categories[t].size(),
               [&](std::uint32_t p) { return layout.paths[p].indices[t]; });
  }
  return order;
}

data::Column stage_names_column(data::Texts values, std::span<const std::string> stages) {
  auto levels = std::make_shared<const std::vector<std::string>>(stages.begin(), stages.end());
  return data::Column{data::Column::Text{std::move(values), std::move(levels)}};
}

bool writes_midpoint(std::string_view y) { return !y.empty() && y != kFlowStage; }

}  // namespace
}  // namespace flow

double stacking_steps(std::size_t paths, std::size_t stages) {
  return 8.0 * static_cast<double>(stages) * work::sort_steps(paths);
}

std::optional<FlowLayout> flow_layout(const data::DataFrame& frame, std::span<const std::string> stages,
                                      std::optional<std::string_view> weight, work::Meter* meter) {
  using namespace flow;
  using namespace flow;
  if (stages.size() < 2 || frame.nrows == 0) return std::nullopt;
  std::vector<const data::Texts*> columns;
  columns.reserve(stages.size());
  for (const std::string& s : stages) {
    const data::Texts* column = frame.str_col(s);
    if (!column) return std::nullopt;
    columns.push_back(column);
  }
  const auto rows = static_cast<std::size_t>(frame.nrows);
  work::charge(meter, work::Kind::RowsRead, kRowsPerKey * static_cast<double>(rows * (stages.size() + 1)));
  double declared = 0;
  for (const std::string& s : stages)
    if (const std::vector<std::string>* levels = frame.levels(s)) declared += static_cast<double>(levels->size());
  work::charge(meter, work::Kind::RowsRead, declared);
  std::vector<StageRead> reads;
  reads.reserve(stages.size());
  for (std::size_t u = 0; u < stages.size(); ++u) reads.push_back(read_stage(frame, stages[u], *columns[u], rows));
  const std::vector<double> weights = row_weights(frame, weight, rows);

  // Paths by their category indices, packed into bytes as a map key.
  const bool scan = rows <= kScanRows;
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index;
  std::vector<FlowPath> paths;
  std::string key(stages.size() * sizeof(std::uint32_t), '\0');
  std::string last_key;
  std::size_t last_path = 0;
  bool have_last = false;
  for (std::size_t r = 0; r < rows; ++r) {
    bool skip = false;
    for (std::size_t u = 0; u < stages.size(); ++u) {
      const std::uint32_t c = reads[u].at[r];
      if (c == kNotACategory) {
        skip = true;
        break;
      }
      std::memcpy(key.data() + u * sizeof(std::uint32_t), &c, sizeof c);
    }
    if (skip) continue;
    if (!have_last || key != last_key) {
      std::size_t found = paths.size();
      if (scan) {
        const auto same = [&](const FlowPath& p) {
          for (std::size_t u = 0; u < stages.size(); ++u)
            if (p.indices[u] != reads[u].at[r]) return false;
          return true;
        };
        found = static_cast<std::size_t>(std::find_if(paths.begin(), paths.end(), same) - paths.begin());
      } else if (auto it = index.find(std::string_view(key)); it != index.end()) {
        found = it->second;
      }
      if (found == paths.size()) {
        FlowPath p;
        p.names.reserve(stages.size());
        p.indices.reserve(stages.size());
        for (std::size_t u = 0; u < stages.size(); ++u) {
          p.indices.push_back(reads[u].at[r]);
          p.names.push_back(reads[u].categories[reads[u].at[r]]);
        }
        if (!scan) index.emplace(key, paths.size());
        paths.push_back(std::move(p));
      }
      last_key = key;
      last_path = found;
      have_last = true;
    }
    paths[last_path].weight += weights[r];
  }

  std::erase_if(paths, [](const FlowPath& p) { return !(p.weight > 0.0); });
  if (paths.empty()) return std::nullopt;

  FlowLayout out;
  out.stages.assign(stages.begin(), stages.end());
  out.categories.reserve(reads.size());
  for (StageRead& read : reads) out.categories.push_back(std::move(read.categories));
  out.paths = std::move(paths);
  work::charge(meter, work::Kind::RowsRead,
               kRowsPerPathStage * static_cast<double>(out.paths.size() * stages.size()));
  work::charge(meter, work::Kind::SortSteps, stacking_steps(out.paths.size(), stages.size()));
  stack_offsets(out.paths, out.categories);
  return out;
}

data::DataFrame flow_nodes(const data::DataFrame& frame, std::span<const std::string> stages,
                           std::optional<std::string_view> weight, std::string_view y, work::Meter* meter) {
  using namespace flow;
  using namespace flow;
  const std::optional<FlowLayout> layout = flow_layout(frame, stages, weight, meter);
  if (!layout) return DataFrame{};
  std::vector<std::string> stage_col;
  std::vector<std::string> names;
  std::vector<double> lower_col;
  std::vector<double> upper_col;
  for (std::size_t u = 0; u < layout->stages.size(); ++u) {
    const std::size_t n = layout->categories[u].size();
    std::vector<double> lower(n, std::numeric_limits<double>::infinity());
    std::vector<double> upper(n, -std::numeric_limits<double>::infinity());
    for (const FlowPath& p : layout->paths) {
      const std::size_t c = p.indices[u];
      lower[c] = std::min(lower[c], p.offsets[u]);
      upper[c] = std::max(upper[c], p.offsets[u] + p.weight);
    }
    for (std::size_t c = 0; c < n; ++c) {
      if (!(lower[c] < upper[c])) continue;
      stage_col.push_back(layout->stages[u]);
      names.push_back(layout->categories[u][c]);
      lower_col.push_back(lower[c]);
      upper_col.push_back(upper[c]);
    }
  }
  std::vector<double> mid(lower_col.size());
  for (std::size_t i = 0; i < mid.size(); ++i) mid[i] = (lower_col[i] + upper_col[i]) * 0.5;
  DataFrame out;
  out.insert(kFlowStage, stage_names_column(std::move(stage_col), stages));
  out.insert("name", data::Column{data::Column::Text{std::move(names), nullptr}});
  out.insert(kCellColumnsY.start, data::Column{data::Column::Numeric{std::move(lower_col), std::nullopt}});
  out.insert(kCellColumnsY.end, data::Column{data::Column::Numeric{std::move(upper_col), std::nullopt}});
  if (writes_midpoint(y)) out.insert(std::string(y), data::Column{data::Column::Numeric{std::move(mid), std::nullopt}});
  return out;
}

data::DataFrame flow_bands(const data::DataFrame& frame, std::span<const std::string> stages,
                           std::optional<std::string_view> weight, std::string_view y) {
  return flow_bands(frame, stages, weight, y, stages);
}

data::DataFrame flow_bands(const data::DataFrame& frame, std::span<const std::string> stages,
                           std::optional<std::string_view> weight, std::string_view y,
                           std::span<const std::string> carried, work::Meter* meter) {
  using namespace flow;
  using namespace flow;
  const std::optional<FlowLayout> layout = flow_layout(frame, stages, weight, meter);
  if (!layout) return DataFrame{};
  const std::size_t n_stages = layout->stages.size();
  const std::vector<std::uint32_t> band_order = band_order_of(*layout);

  // The stage columns written: a band repeats every stage's category on
  // each of its rows, so all of them would cost bands × stages² texts. One
  // that takes the place of a computed column is written all the same.
  const auto computed = [&](std::string_view name) {
    return name == kFlowPath || name == kFlowStage || name == kCellColumnsY.start || name == kCellColumnsY.end ||
           (writes_midpoint(y) && name == y);
  };
  std::vector<std::size_t> written;
  for (std::size_t s = 0; s < n_stages; ++s) {
    if (computed(stages[s]) || std::find(carried.begin(), carried.end(), stages[s]) != carried.end())
      written.push_back(s);
  }

  const std::size_t n_rows = band_order.size() * n_stages;
  std::size_t stage_bytes = 0;
  for (const std::string& stage : layout->stages) stage_bytes += stage.size();
  data::Texts path_col;
  data::Texts stage_col;
  std::vector<double> lower;
  std::vector<double> upper;
  std::vector<double> mid;
  std::vector<data::Texts> per_stage(written.size());
  path_col.reserve(n_rows, n_rows * (1 + std::to_string(band_order.size()).size()));
  stage_col.reserve(n_rows, band_order.size() * stage_bytes);
  lower.reserve(n_rows);
  upper.reserve(n_rows);
  mid.reserve(n_rows);
  for (std::size_t w = 0; w < written.size(); ++w) {
    std::size_t bytes = 0;
    for (const FlowPath& p : layout->paths) bytes += p.names[written[w]].size();
    per_stage[w].reserve(n_rows, bytes * n_stages);
  }
  std::string label;
  for (std::size_t k = 0; k < band_order.size(); ++k) {
    const FlowPath& p = layout->paths[band_order[k]];
    label = "p";
    label += std::to_string(k);
    for (std::size_t u = 0; u < n_stages; ++u) {
      path_col.push_back(label);
      stage_col.push_back(layout->stages[u]);
      lower.push_back(p.offsets[u]);
      upper.push_back(p.offsets[u] + p.weight);
      mid.push_back(p.offsets[u] + p.weight * 0.5);
      for (std::size_t w = 0; w < written.size(); ++w) per_stage[w].push_back(p.names[written[w]]);
    }
  }
  DataFrame out;
  out.insert(kFlowPath, data::Column{data::Column::Text{std::move(path_col), nullptr}});
  out.insert(kFlowStage, stage_names_column(std::move(stage_col), stages));
  out.insert(kCellColumnsY.start, data::Column{data::Column::Numeric{std::move(lower), std::nullopt}});
  out.insert(kCellColumnsY.end, data::Column{data::Column::Numeric{std::move(upper), std::nullopt}});
  if (writes_midpoint(y)) out.insert(std::string(y), data::Column{data::Column::Numeric{std::move(mid), std::nullopt}});
  for (std::size_t w = 0; w < written.size(); ++w) {
    const std::string& name = stages[written[w]];
    out.insert(name, data::Column{data::Column::Text{std::move(per_stage[w]), frame.shared_levels(name)}});
  }
  return out;
}

}  // namespace kiv::transform
