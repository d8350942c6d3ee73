#include "transform/flow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "transform/cells.h"
#include "transform/partition.h"

namespace kiv::transform {

namespace {

using data::DataFrame;

constexpr std::uint32_t kNotACategory = std::numeric_limits<std::uint32_t>::max();

struct FlowKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// One stage column read once: each row's category index (kNotACategory for
// an empty value, one outside the declared levels, or a row past the end).
struct StageRead {
  std::vector<std::string> categories;
  std::vector<std::uint32_t> at;
};

StageRead read_stage(const DataFrame& frame, const std::string& name, const data::Texts& values,
                     std::size_t rows) {
  // Distinct values in first-seen order, each row pointing at its value.
  std::unordered_map<std::string_view, std::uint32_t> seen;
  std::vector<std::string_view> distinct;
  std::vector<std::uint32_t> row_value(rows, kNotACategory);
  const std::size_t have = std::min(rows, values.size());
  std::string_view last;
  std::uint32_t last_id = kNotACategory;
  for (std::size_t r = 0; r < have; ++r) {
    std::string_view v = values[r];
    if (last_id == kNotACategory || v != last) {
      auto [it, fresh] = seen.try_emplace(v, static_cast<std::uint32_t>(distinct.size()));
      if (fresh) distinct.push_back(v);
      last_id = it->second;
      last = v;
    }
    row_value[r] = last_id;
  }

  StageRead out;
  std::vector<std::uint32_t> category_of(distinct.size(), kNotACategory);
  if (const std::vector<std::string>* declared = frame.levels(name)) {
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

// The stage order in which paths are compared at stage u: u, then the
// stages at distance 1, 2, …, the earlier one first.
std::vector<std::size_t> comparison_order(std::size_t u, std::size_t stages) {
  std::vector<std::size_t> out{u};
  for (std::size_t dist = 1; dist < stages; ++dist) {
    if (u >= dist) out.push_back(u - dist);
    if (u + dist < stages) out.push_back(u + dist);
  }
  return out;
}

std::vector<std::size_t> sorted_paths(const std::vector<FlowPath>& paths, const std::vector<std::size_t>& compare) {
  std::vector<std::size_t> order(paths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    for (std::size_t s : compare) {
      if (paths[a].indices[s] != paths[b].indices[s]) return paths[a].indices[s] < paths[b].indices[s];
    }
    return false;
  });
  return order;
}

data::Column stage_names_column(std::vector<std::string> values, std::span<const std::string> stages) {
  return data::Column{data::Column::Text{std::move(values), std::vector<std::string>(stages.begin(), stages.end())}};
}

bool writes_midpoint(std::string_view y) { return !y.empty() && y != kFlowStage; }

}  // namespace

std::optional<FlowLayout> flow_layout(const DataFrame& frame, std::span<const std::string> stages,
                                      std::optional<std::string_view> weight) {
  if (stages.size() < 2 || frame.nrows == 0) return std::nullopt;
  std::vector<const data::Texts*> columns;
  columns.reserve(stages.size());
  for (const std::string& s : stages) {
    const data::Texts* column = frame.str_col(s);
    if (!column) return std::nullopt;
    columns.push_back(column);
  }
  const auto rows = static_cast<std::size_t>(frame.nrows);
  std::vector<StageRead> reads;
  reads.reserve(stages.size());
  for (std::size_t u = 0; u < stages.size(); ++u) reads.push_back(read_stage(frame, stages[u], *columns[u], rows));
  const std::vector<double> weights = row_weights(frame, weight, rows);

  // Paths by their category indices, packed into bytes as a map key.
  std::unordered_map<std::string, std::size_t, FlowKeyHash, std::equal_to<>> index;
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
      auto it = index.find(std::string_view(key));
      if (it == index.end()) {
        FlowPath p;
        p.names.reserve(stages.size());
        p.indices.reserve(stages.size());
        for (std::size_t u = 0; u < stages.size(); ++u) {
          p.indices.push_back(reads[u].at[r]);
          p.names.push_back(reads[u].categories[reads[u].at[r]]);
        }
        it = index.emplace(key, paths.size()).first;
        paths.push_back(std::move(p));
      }
      last_key = key;
      last_path = it->second;
      have_last = true;
    }
    paths[last_path].weight += weights[r];
  }

  std::erase_if(paths, [](const FlowPath& p) { return !(p.weight > 0.0); });
  if (paths.empty()) return std::nullopt;

  for (FlowPath& p : paths) p.offsets.assign(stages.size(), 0.0);
  for (std::size_t u = 0; u < stages.size(); ++u) {
    double running = 0.0;
    for (std::size_t i : sorted_paths(paths, comparison_order(u, stages.size()))) {
      paths[i].offsets[u] = running;
      running += paths[i].weight;
    }
  }

  FlowLayout out;
  out.stages.assign(stages.begin(), stages.end());
  out.categories.reserve(reads.size());
  for (StageRead& read : reads) out.categories.push_back(std::move(read.categories));
  out.paths = std::move(paths);
  return out;
}

DataFrame flow_nodes(const DataFrame& frame, std::span<const std::string> stages,
                     std::optional<std::string_view> weight, std::string_view y) {
  const std::optional<FlowLayout> layout = flow_layout(frame, stages, weight);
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
  out.insert("name", data::Column{data::Column::Text{std::move(names), std::nullopt}});
  out.insert(kCellLower, data::Column{data::Column::Numeric{std::move(lower_col), std::nullopt}});
  out.insert(kCellUpper, data::Column{data::Column::Numeric{std::move(upper_col), std::nullopt}});
  if (writes_midpoint(y)) out.insert(std::string(y), data::Column{data::Column::Numeric{std::move(mid), std::nullopt}});
  return out;
}

DataFrame flow_bands(const DataFrame& frame, std::span<const std::string> stages,
                     std::optional<std::string_view> weight, std::string_view y) {
  const std::optional<FlowLayout> layout = flow_layout(frame, stages, weight);
  if (!layout) return DataFrame{};
  const std::size_t n_stages = layout->stages.size();
  std::vector<std::size_t> first_to_last(n_stages);
  std::iota(first_to_last.begin(), first_to_last.end(), std::size_t{0});
  const std::vector<std::size_t> band_order = sorted_paths(layout->paths, first_to_last);

  const std::size_t n_rows = band_order.size() * n_stages;
  std::vector<std::string> path_col;
  std::vector<std::string> stage_col;
  std::vector<double> lower;
  std::vector<double> upper;
  std::vector<double> mid;
  std::vector<std::vector<std::string>> per_stage(n_stages);
  path_col.reserve(n_rows);
  stage_col.reserve(n_rows);
  lower.reserve(n_rows);
  upper.reserve(n_rows);
  mid.reserve(n_rows);
  for (auto& column : per_stage) column.reserve(n_rows);
  for (std::size_t k = 0; k < band_order.size(); ++k) {
    const FlowPath& p = layout->paths[band_order[k]];
    std::string label = "p";
    label += std::to_string(k);
    for (std::size_t u = 0; u < n_stages; ++u) {
      path_col.push_back(label);
      stage_col.push_back(layout->stages[u]);
      lower.push_back(p.offsets[u]);
      upper.push_back(p.offsets[u] + p.weight);
      mid.push_back(p.offsets[u] + p.weight * 0.5);
      for (std::size_t s = 0; s < n_stages; ++s) per_stage[s].push_back(p.names[s]);
    }
  }
  DataFrame out;
  out.insert(kFlowPath, data::Column{data::Column::Text{std::move(path_col), std::nullopt}});
  out.insert(kFlowStage, stage_names_column(std::move(stage_col), stages));
  out.insert(kCellLower, data::Column{data::Column::Numeric{std::move(lower), std::nullopt}});
  out.insert(kCellUpper, data::Column{data::Column::Numeric{std::move(upper), std::nullopt}});
  if (writes_midpoint(y)) out.insert(std::string(y), data::Column{data::Column::Numeric{std::move(mid), std::nullopt}});
  for (std::size_t s = 0; s < n_stages; ++s) {
    std::optional<std::vector<std::string>> declared;
    if (const std::vector<std::string>* lv = frame.levels(stages[s])) declared = *lv;
    out.insert(stages[s], data::Column{data::Column::Text{std::move(per_stage[s]), std::move(declared)}});
  }
  return out;
}

}  // namespace kiv::transform
