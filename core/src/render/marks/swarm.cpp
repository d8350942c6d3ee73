#include "render/marks/swarm.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "values/num.h"

namespace kiv::render::marks::point {

namespace swarm {
namespace {

bool is_numeric(const data::DataFrame& table, std::string_view field) {
  const data::Column* c = table.column(field);
  return !c || c->numeric();
}

struct Candidate {
  double c;
  double mag;
};

}  // namespace
}  // namespace swarm

void SwarmTally::absorb(const SwarmTally& other) {
  points += other.points;
  crowded += other.crowded;
  for (const auto& s : other.slots)
    if (std::find(slots.begin(), slots.end(), s) == slots.end()) slots.push_back(s);
}

std::optional<findings::Diagnostic> SwarmTally::remark() const {
  if (crowded == 0) return std::nullopt;
  std::string place;
  if (slots.size() == 1) {
    place = fmt::format(" in `{}`", slots[0]);
  } else if (slots.size() == 2) {
    place = fmt::format(" in `{}` and `{}`", slots[0], slots[1]);
  } else if (slots.size() > 2) {
    place = fmt::format(" in `{}`, `{}` and {} more", slots[0], slots[1], slots.size() - 2);
  }
  return findings::Diagnostic{
      fmt::format("kiv: `point * dodge` has no room to set {} of {} points clear of the others{}: the swarm there is "
                  "wider than its slot, and a point moved any further would sit in the next category's. They are "
                  "drawn against the edge of their own slot, over their neighbors, so every point is still on the "
                  "plot. A larger plot (`theme(width =, height =)`) or a smaller `style(size = )` gives each point "
                  "room. With this many rows, `ribbon * density` draws each category's distribution as a violin "
                  "instead.",
                  crowded, points, place),
      findings::DiagnosticLevel::Warning};
}

std::optional<Swarm> Swarm::resolve(const ir::Layer& layer, const data::DataFrame& table, std::string_view x_field,
                                    std::string_view y_field) {
  if (!has_transform(layer, ir::Transform::Dodge)) return std::nullopt;
  const bool x_num = swarm::is_numeric(table, x_field);
  const bool y_num = swarm::is_numeric(table, y_field);
  if (x_num == y_num) return std::nullopt;
  Swarm s;
  s.band_x = !x_num;
  s.dodge = Dodge::resolve(layer, table, s.band_x ? x_field : y_field);
  return s;
}

std::vector<double> swarm_offsets(std::span<const double> u, std::span<const double> w, double half_lane) {
  const std::size_t n = std::min(u.size(), w.size());
  std::vector<double> offset(n, 0.0);
  double widest = 0.0;
  for (std::size_t i = 0; i < n; ++i) widest = std::max(widest, w[i]);
  const double reach = 2 * widest + 0.5;

  std::vector<std::size_t> placed;  // in placement order; [front, end) may still be in reach
  std::size_t front = 0;
  std::size_t placed_pos = 0, placed_neg = 0;
  std::size_t edge_pos = 0, edge_neg = 0;
  std::vector<swarm::Candidate> cands;
  std::vector<std::size_t> window;
  for (std::size_t i = 0; i < n; ++i) {
    while (front < placed.size() && !(std::fabs(u[i] - u[placed[front]]) < reach)) ++front;
    window.clear();
    for (std::size_t k = front; k < placed.size(); ++k)
      if (std::fabs(u[i] - u[placed[k]]) < reach) window.push_back(placed[k]);

    cands.clear();
    cands.push_back({.c = 0.0, .mag = 0.0});
    for (const std::size_t j : window) {
      const double du = u[i] - u[j];
      const double d = w[i] + w[j] + 0.5;
      if (d > std::fabs(du)) {
        const double s = std::sqrt(d * d - du * du);
        cands.push_back({.c = offset[j] + s, .mag = std::fabs(offset[j] + s)});
        cands.push_back({.c = offset[j] - s, .mag = std::fabs(offset[j] - s)});
      }
    }
    std::stable_sort(cands.begin(), cands.end(),
                     [](const swarm::Candidate& a, const swarm::Candidate& b) { return a.mag < b.mag; });
    // Candidates of (nearly) equal magnitude try the emptier side first.
    const bool prefer_pos = placed_pos <= placed_neg;
    for (std::size_t a = 0; a < cands.size();) {
      std::size_t b = a + 1;
      while (b < cands.size() && cands[b].mag - cands[b - 1].mag <= 1e-9) ++b;
      if (b - a > 1) {
        std::stable_partition(cands.begin() + static_cast<std::ptrdiff_t>(a),
                              cands.begin() + static_cast<std::ptrdiff_t>(b),
                              [&](const swarm::Candidate& c) { return (c.c >= 0) == prefer_pos; });
      }
      a = b;
    }
    double chosen = 0.0;
    for (const auto& cand : cands) {
      bool free = true;
      for (const std::size_t j : window) {
        const double du = u[i] - u[j];
        const double d = w[i] + w[j] + 0.5;
        const double dc = cand.c - offset[j];
        if (dc * dc + du * du < d * d - 1e-6) {
          free = false;
          break;
        }
      }
      if (free) {
        chosen = cand.c;
        break;
      }
    }
    const double limit = std::max(half_lane - w[i], 0.0);
    if (std::fabs(chosen) <= limit + 1e-9) {
      offset[i] = chosen;
      placed.push_back(i);
      if (chosen > 1e-9) ++placed_pos;
      if (chosen < -1e-9) ++placed_neg;
    } else {
      const bool pos = edge_pos != edge_neg ? edge_pos < edge_neg : chosen >= 0;
      offset[i] = pos ? limit : -limit;
      ++(pos ? edge_pos : edge_neg);
    }
  }
  return offset;
}

SwarmTally Swarm::place(DotGeometry& g, double pad, const Panel& panel, std::span<const double> x_positions,
                        std::span<const double> y_positions, std::size_t n,
                        const std::vector<std::string>* slot_names) const {
  SwarmTally tally;
  n = std::min({n, x_positions.size(), y_positions.size(), g.x.size(), g.y.size()});
  if (!g.r.empty()) n = std::min(n, g.r.size());
  const std::span<const double> band = band_x ? x_positions : y_positions;
  const std::span<const double> value = band_x ? y_positions : x_positions;
  const double extent = band_x ? panel.right - panel.left : panel.bottom - panel.top;
  const double lo = band_x ? panel.x_lo : panel.y_lo;
  const double hi = band_x ? panel.x_hi : panel.y_hi;

  const double from_gaps = bar_thickness_svg(band, n, false, extent, lo, hi);
  const double unit[] = {0.0, 1.0};
  const double from_unit = bar_thickness_svg(unit, 2, false, extent, lo, hi);
  double slot = std::isnan(from_gaps) ? from_unit : std::isnan(from_unit) ? from_gaps : std::min(from_gaps, from_unit);
  const double groups = dodge ? static_cast<double>(dodge->groups) : 1.0;
  const double lane = slot / groups;
  const double half = lane * 0.5;

  std::map<std::pair<std::int64_t, std::size_t>, std::vector<std::size_t>> buckets;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(g.x[i]) || !std::isfinite(g.y[i]) || !std::isfinite(value[i]) || !std::isfinite(band[i]))
      continue;
    buckets[{num::round_int64(band[i]), dodge ? dodge->rank_at(i) : 0}].push_back(i);
  }

  std::vector<double>& along = band_x ? g.y : g.x;   // the value axis on screen
  std::vector<double>& across = band_x ? g.x : g.y;  // the band axis on screen
  std::vector<double> u, w;
  for (auto& [key, rows] : buckets) {
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) { return value[a] < value[b]; });
    u.clear();
    w.clear();
    double widest = 0.0;
    for (const std::size_t r : rows) {
      u.push_back(along[r]);
      w.push_back(g.radius_at(r) + pad);
      widest = std::max(widest, w.back());
    }
    const double reach = 2 * widest + 0.5;
    const std::vector<double> off = swarm_offsets(u, w, half);

    // Rows are in value order, so along-axis neighbours within reach are a
    // contiguous run on either side.
    std::size_t crowded = 0;
    for (std::size_t a = 0; a < rows.size(); ++a) {
      bool hit = false;
      const auto overlaps = [&](std::size_t b) {
        const double du = u[a] - u[b];
        const double m = std::max(w[a] + w[b] - 0.01, 0.0);
        const double dc = off[a] - off[b];
        return m * m > du * du + dc * dc;
      };
      for (std::size_t b = a + 1; b < rows.size() && !hit && std::fabs(u[a] - u[b]) < reach; ++b) hit = overlaps(b);
      for (std::size_t b = a; b-- > 0 && !hit && std::fabs(u[a] - u[b]) < reach;) hit = overlaps(b);
      if (hit) ++crowded;
    }

    const double lane_offset = dodge ? (static_cast<double>(key.second) - (groups - 1) / 2) * slot / groups : 0.0;
    for (std::size_t k = 0; k < rows.size(); ++k) across[rows[k]] += lane_offset + off[k];

    tally.points += rows.size();
    if (crowded > 0) {
      tally.crowded += crowded;
      if (slot_names && key.first >= 0 && static_cast<std::uint64_t>(key.first) < slot_names->size()) {
        const std::string& name = (*slot_names)[static_cast<std::size_t>(key.first)];
        if (std::find(tally.slots.begin(), tally.slots.end(), name) == tally.slots.end()) tally.slots.push_back(name);
      }
    }
  }
  return tally;
}

}  // namespace kiv::render::marks::point
