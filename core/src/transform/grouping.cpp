#include "transform/grouping.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "data/text_index.h"

namespace kiv::transform {

namespace grouping {
namespace {

// Places the rows by group: `group_of[r]` is row r's group in creation
// order, `order` lists creation ids in output order.
RowGroups bucketed(const std::vector<std::size_t>& group_of, const std::vector<std::size_t>& opener,
                   const std::vector<std::size_t>& order) {
  const std::size_t count = opener.size();
  std::vector<std::size_t> slot(count);  // creation id -> output position
  for (std::size_t pos = 0; pos < order.size(); ++pos) slot[order[pos]] = pos;
  RowGroups out;
  out.key_row.resize(count);
  out.offsets.assign(count + 1, 0);
  for (std::size_t id = 0; id < count; ++id) out.key_row[slot[id]] = opener[id];
  for (std::size_t g : group_of) ++out.offsets[slot[g] + 1];
  for (std::size_t pos = 0; pos < count; ++pos) out.offsets[pos + 1] += out.offsets[pos];
  std::vector<std::size_t> fill(out.offsets.begin(), out.offsets.end() - 1);
  out.rows.resize(group_of.size());
  for (std::size_t r = 0; r < group_of.size(); ++r) out.rows[fill[slot[group_of[r]]]++] = r;
  return out;
}

}  // namespace
}  // namespace grouping

RowGroups group_texts(const data::Texts& values, std::size_t rows, work::Meter* meter) {
  using namespace grouping;
  const std::size_t n = std::min(rows, values.size());
  work::charge(meter, work::Kind::RowsRead, static_cast<double>(n));
  data::TextIndex ids;
  std::vector<std::size_t> group_of(n);
  std::vector<std::size_t> opener;
  for (std::size_t r = 0; r < n; ++r) {
    const auto [id, fresh] = ids.insert(values[r]);
    if (fresh) opener.push_back(r);
    group_of[r] = id;
  }
  // Past the cache, each probe above cost more than the row charged for it.
  work::charge(meter, work::Kind::RowsRead,
               work::keyed_rows(static_cast<double>(n), static_cast<double>(ids.size())) - static_cast<double>(n));
  std::vector<std::size_t> order(opener.size());
  for (std::size_t id = 0; id < order.size(); ++id) order[id] = id;
  return bucketed(group_of, opener, order);
}

RowGroups group_numbers(std::span<const double> values, double tolerance, work::Meter* meter) {
  using namespace grouping;
  work::charge(meter, work::Kind::SortSteps, work::sort_steps(values.size()));
  // The values that take part in keys (not NaN; finite under a tolerance),
  // sorted by value then row. Values within the tolerance of each other
  // only ever meet inside a cluster: a run of sorted values whose
  // neighbours lie closer than the tolerance. A cluster of one distinct
  // value is one group (the usual case, and every case without a
  // tolerance); only a cluster of several is walked in row order, as the
  // rule is first come, first keyed.
  std::vector<std::pair<double, std::size_t>> keyed;
  std::vector<std::size_t> low, high, nan;
  for (std::size_t r = 0; r < values.size(); ++r) {
    const double v = values[r];
    if (std::isnan(v)) nan.push_back(r);
    else if (tolerance > 0 && std::isinf(v)) (v < 0 ? low : high).push_back(r);
    else keyed.emplace_back(v, r);
  }
  // Stable by value: rows were gathered in order, so equal values stay so.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  RowGroups out;
  out.offsets.push_back(0);
  out.rows.reserve(values.size());
  const auto single = [&out](std::size_t r) {
    out.key_row.push_back(r);
    out.rows.push_back(r);
    out.offsets.push_back(out.rows.size());
  };
  for (const std::size_t r : low) single(r);
  std::map<double, std::size_t> keys;  // a cluster's keys and their groups
  std::vector<std::vector<std::size_t>> members;
  for (std::size_t i = 0; i < keyed.size();) {
    std::size_t end = i + 1;
    bool one_value = true;
    while (end < keyed.size() && (keyed[end].first == keyed[end - 1].first ||
                                  std::fabs(keyed[end].first - keyed[end - 1].first) < tolerance)) {
      one_value = one_value && keyed[end].first == keyed[i].first;
      ++end;
    }
    if (one_value) {
      out.key_row.push_back(keyed[i].second);
      for (std::size_t k = i; k < end; ++k) out.rows.push_back(keyed[k].second);
      out.offsets.push_back(out.rows.size());
      i = end;
      continue;
    }
    // Several values within reach of each other: each row, in row order,
    // joins the earliest opened of the nearest keys on each side that lies
    // within the tolerance, else opens a group keyed by its value.
    std::vector<std::pair<double, std::size_t>> arrivals(keyed.begin() + static_cast<std::ptrdiff_t>(i),
                                                         keyed.begin() + static_cast<std::ptrdiff_t>(end));
    std::sort(arrivals.begin(), arrivals.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    keys.clear();
    members.clear();
    for (const auto& [v, r] : arrivals) {
      std::size_t id = members.size();
      const auto above = keys.lower_bound(v);
      const auto near = [&](std::map<double, std::size_t>::iterator it) {
        if (std::fabs(it->first - v) < tolerance) id = std::min(id, it->second);
      };
      if (above != keys.end()) near(above);
      if (above != keys.begin()) near(std::prev(above));
      if (id == members.size()) {
        keys.emplace_hint(above, v, id);
        members.emplace_back();
      }
      members[id].push_back(r);
    }
    for (const auto& [key, id] : keys) {
      out.key_row.push_back(members[id].front());
      out.rows.insert(out.rows.end(), members[id].begin(), members[id].end());
      out.offsets.push_back(out.rows.size());
    }
    i = end;
  }
  for (const std::size_t r : high) single(r);
  for (const std::size_t r : nan) single(r);
  return out;
}

bool is_nonempty_text(const data::DataFrame& frame, std::string_view name) {
  const auto* values = frame.str_col(name);
  return values && !values->empty();
}

std::vector<std::string> text_keys(const data::DataFrame& frame, std::span<const std::string> names) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    if (is_nonempty_text(frame, name)) out.push_back(name);
  }
  return out;
}

std::optional<std::vector<std::size_t>> split_rank(const data::DataFrame& frame, std::span<const std::string> keys,
                                                   work::Meter* meter) {
  const std::vector<std::string> kept = text_keys(frame, keys);
  if (kept.empty()) return std::nullopt;
  std::size_t n = std::numeric_limits<std::size_t>::max();
  for (const std::string& k : kept) n = std::min(n, frame.str_col(k)->size());

  // Ranks refined key by key: a row's code is (rank so far, position of its
  // category), ranked densely, which keeps the lexicographic order.
  std::vector<std::size_t> rank(n, 0);
  std::vector<std::size_t> codes(n);
  for (const std::string& k : kept) {
    // Each key reads its column twice (its categories, then each row's
    // code), sorts the codes and looks each row's up among them; its
    // categories are put in order by walking every level it declares.
    const std::vector<std::string>* declared = frame.levels(k);
    work::charge(meter, work::Kind::RowsRead,
                 4 * static_cast<double>(n) + (declared ? static_cast<double>(declared->size()) : 0.0));
    work::charge(meter, work::Kind::SortSteps, 2 * work::sort_steps(n));
    std::unordered_map<std::string_view, std::size_t> position;
    const std::vector<std::string> categories = data::categories_across(frame, k);
    for (std::size_t p = 0; p < categories.size(); ++p) position[categories[p]] = p;
    const auto& values = *frame.str_col(k);
    const std::size_t width = categories.size();
    for (std::size_t r = 0; r < n; ++r) codes[r] = rank[r] * width + position.at(values[r]);
    std::vector<std::size_t> distinct(codes);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (std::size_t r = 0; r < n; ++r) {
      rank[r] = static_cast<std::size_t>(std::lower_bound(distinct.begin(), distinct.end(), codes[r]) - distinct.begin());
    }
  }
  return rank;
}

}  // namespace kiv::transform
