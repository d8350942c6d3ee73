#include "render/marks/swarm.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

struct Placed {
  double offset;
  std::size_t seq;  // place in placement order
};

bool by_offset_order(const Placed& a, const Placed& b) {
  return a.offset < b.offset || (a.offset == b.offset && a.seq < b.seq);
}

// The placed points of the window by offset (equal offsets in placement
// order), in blocks of at most kBlock entries. A point arriving or leaving
// moves the entries of its block, and the list of blocks only when a block
// splits or empties, never every entry after it (a swarm of equal values
// places each point at one end of the order: a single sorted run moved
// every entry each time); a walk by offset reads entries that lie together.
struct ByOffset {
  static constexpr std::size_t kBlock = 512;
  // An entry's place: block b, entry k; {blocks, 0} is the end.
  struct Place {
    std::size_t b = 0;
    std::size_t k = 0;
  };
  std::vector<std::vector<Placed>> blocks;  // none empty

  Place end() const { return {.b = blocks.size(), .k = 0}; }
  // The first block whose last entry is not before `key` (the end if none).
  std::size_t block_of(const Placed& key) const {
    const auto at = std::partition_point(blocks.begin(), blocks.end(),
                                         [&](const std::vector<Placed>& b) { return by_offset_order(b.back(), key); });
    return static_cast<std::size_t>(at - blocks.begin());
  }
  // The first entry not before `key`.
  Place lower_bound(const Placed& key) const {
    const std::size_t b = block_of(key);
    if (b == blocks.size()) return end();
    const auto k = std::lower_bound(blocks[b].begin(), blocks[b].end(), key, by_offset_order);
    return {.b = b, .k = static_cast<std::size_t>(k - blocks[b].begin())};
  }
  void insert(const Placed& entry) {
    if (blocks.empty()) {
      blocks.push_back({entry});
      return;
    }
    const std::size_t b = std::min(block_of(entry), blocks.size() - 1);
    std::vector<Placed>& block = blocks[b];
    block.insert(std::upper_bound(block.begin(), block.end(), entry, by_offset_order), entry);
    if (block.size() <= kBlock) return;
    const auto half = block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2);
    std::vector<Placed> upper(half, block.end());
    block.erase(half, block.end());
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(upper));
  }
  // Takes out an entry that is there.
  void erase(const Placed& entry) {
    const Place p = lower_bound(entry);
    std::vector<Placed>& block = blocks[p.b];
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(p.k));
    if (block.empty()) blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(p.b));
  }
};

// A place across the slot the next point may take: its offset, its
// distance from the centre line, its place in the order candidates are
// made in (the centre line first, then two for each point of the window in
// placement order), the place in the window by offset to look for blockers
// from, and whether no placed point blocks it.
struct Candidate {
  double c;
  double mag;
  std::size_t seq = 0;
  ByOffset::Place from;
  bool free = false;
};

// The placed points a new point `i` is weighed against: those from the
// front on whose distance along the value axis is within reach.
struct Window {
  std::span<const double> u, w;
  const std::vector<double>& offset;
  const std::vector<std::size_t>& placed;
  const ByOffset& by_offset;
  std::size_t i;
  double reach;

  bool holds(std::size_t j) const { return std::fabs(u[i] - u[j]) < reach; }
  // Whether point j keeps point i off offset c.
  bool blocks(std::size_t j, double c) const {
    const double du = u[i] - u[j];
    const double d = w[i] + w[j] + 0.5;
    const double dc = c - offset[j];
    return dc * dc + du * du < d * d - 1e-6;
  }
  // The first placed point whose offset is not below c (placement order
  // comes after the offset, and no place precedes 0).
  ByOffset::Place position_of(double c) const { return by_offset.lower_bound({.offset = c, .seq = 0}); }
  // Whether no point of the window blocks offset c. A point can block only
  // when its offset is nearer c than the reach (no pair of points reaches
  // further), so the search walks out from `from` (a place by offset near
  // c) on each side until the offsets pass the reach; `tests` counts the
  // points weighed.
  bool is_free(double c, ByOffset::Place from, std::size_t& tests) const {
    // Block by block, each read where it lies.
    for (std::size_t b = from.b + 1, k = from.k; b-- > 0; k = b ? by_offset.blocks[b - 1].size() : 0) {
      const Placed* block = b < by_offset.blocks.size() ? by_offset.blocks[b].data() : nullptr;
      for (; k-- > 0;) {
        if (!(c - block[k].offset < reach)) return forward_free(c, from, tests);
        const std::size_t j = placed[block[k].seq];
        ++tests;
        if (holds(j) && blocks(j, c)) return false;
      }
    }
    return forward_free(c, from, tests);
  }
  bool forward_free(double c, ByOffset::Place from, std::size_t& tests) const {
    for (std::size_t b = from.b, k = from.k; b < by_offset.blocks.size(); ++b, k = 0) {
      const std::vector<Placed>& block = by_offset.blocks[b];
      for (; k < block.size(); ++k) {
        if (!(c - block[k].offset > -reach)) return true;
        const std::size_t j = placed[block[k].seq];
        ++tests;
        if (holds(j) && blocks(j, c)) return false;
      }
    }
    return true;
  }
};

// The candidates in the order they are tried: nearest the centre line
// first (equal distances in the order they were made), and within a run of
// distances each within 1e-9 of the one before, those on the preferred side
// first. The first free one in that order is taken; none free keeps the
// centre line.
double choose_by_sorting(std::vector<Candidate>& cands, bool prefer_pos) {
  std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) { return a.mag < b.mag; });
  for (std::size_t a = 0; a < cands.size();) {
    std::size_t b = a + 1;
    while (b < cands.size() && cands[b].mag - cands[b - 1].mag <= 1e-9) ++b;
    if (b - a > 1) {
      std::stable_partition(cands.begin() + static_cast<std::ptrdiff_t>(a),
                            cands.begin() + static_cast<std::ptrdiff_t>(b),
                            [&](const Candidate& c) { return (c.c >= 0) == prefer_pos; });
    }
    a = b;
  }
  for (const Candidate& cand : cands)
    if (cand.free) return cand.c;
  return 0.0;
}

// The same choice without sorting every candidate: the first free one in
// the order above lies in the run of the nearest free candidate, so only the
// candidates within 1e-6 of its distance are sorted. Should that run reach
// past them (distances chained 1e-9 apart over a whole micro-pixel), every
// candidate is sorted after all.
double choose(std::vector<Candidate>& cands, bool prefer_pos) {
  constexpr double kBand = 1e-6;
  const auto before = [](const Candidate& a, const Candidate& b) {
    return a.mag < b.mag || (a.mag == b.mag && a.seq < b.seq);
  };
  const Candidate* nearest = nullptr;
  for (const Candidate& cand : cands)
    if (cand.free && (!nearest || before(cand, *nearest))) nearest = &cand;
  if (!nearest) return 0.0;
  const double m = nearest->mag;
  std::vector<Candidate> band;
  double below = -1, above = std::numeric_limits<double>::infinity();
  for (const Candidate& cand : cands) {
    if (cand.mag < m - kBand) {
      below = std::max(below, cand.mag);
    } else if (cand.mag > m + kBand) {
      above = std::min(above, cand.mag);
    } else {
      band.push_back(cand);
    }
  }
  std::sort(band.begin(), band.end(), before);
  std::size_t at = 0;
  while (band[at].seq != nearest->seq) ++at;
  std::size_t lo = at, hi = at + 1;
  while (lo > 0 && band[lo].mag - band[lo - 1].mag <= 1e-9) --lo;
  while (hi < band.size() && band[hi].mag - band[hi - 1].mag <= 1e-9) ++hi;
  if ((lo == 0 && below >= 0 && band[0].mag - below <= 1e-9) ||
      (hi == band.size() && above - band[hi - 1].mag <= 1e-9))
    return choose_by_sorting(cands, prefer_pos);
  if (hi - lo == 1) return nearest->c;
  const Candidate* pick = nullptr;
  for (std::size_t k = lo; k < hi && !pick; ++k)
    if (band[k].free && (band[k].c >= 0) == prefer_pos) pick = &band[k];
  for (std::size_t k = lo; k < hi && !pick; ++k)
    if (band[k].free) pick = &band[k];
  return pick->c;
}

}  // namespace
}  // namespace swarm

void SwarmTally::name_slot(const std::string& slot) {
  // A tally written out whole (its slots listed, none named yet) has its
  // names keyed on first use.
  if (named.size() != slots.size()) named = std::unordered_set<std::string>(slots.begin(), slots.end());
  if (named.insert(slot).second) slots.push_back(slot);
}

void SwarmTally::absorb(const SwarmTally& other) {
  points += other.points;
  crowded += other.crowded;
  for (const auto& s : other.slots) name_slot(s);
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

double bucket_steps(std::size_t rows, std::size_t buckets) {
  return static_cast<double>(rows) * std::log2(static_cast<double>(std::max<std::size_t>(buckets, 2)));
}

std::vector<double> swarm_offsets(std::span<const double> u, std::span<const double> w, double half_lane,
                                  work::Meter* meter) {
  using namespace swarm;
  const std::size_t n = std::min(u.size(), w.size());
  std::vector<double> offset(n, 0.0);
  double widest = 0.0;
  for (std::size_t i = 0; i < n; ++i) widest = std::max(widest, w[i]);
  const double reach = 2 * widest + 0.5;

  std::vector<std::size_t> placed;  // in placement order; [front, end) may still be in reach
  std::size_t front = 0;
  std::size_t placed_pos = 0, placed_neg = 0;
  std::size_t edge_pos = 0, edge_neg = 0;
  // The placed points of [front, end) by offset (equal offsets in placement
  // order), as (offset, place in `placed`).
  ByOffset by_offset;
  std::vector<Candidate> cands;
  work::Tally tally{meter, work::Kind::SwarmTests};
  for (std::size_t i = 0; i < n; ++i) {
    while (front < placed.size() && !(std::fabs(u[i] - u[placed[front]]) < reach)) {
      by_offset.erase({.offset = offset[placed[front]], .seq = front});
      ++front;
    }
    const Window window{.u = u, .w = w, .offset = offset, .placed = placed, .by_offset = by_offset,
                        .i = i, .reach = reach};
    // Every candidate: the centre line, then two for each placed point in
    // reach that the new point's circle would touch.
    cands.clear();
    cands.push_back({.c = 0.0, .mag = 0.0, .seq = 0, .from = window.position_of(0.0)});
    for (std::size_t b = 0; b < by_offset.blocks.size(); ++b) {
      const std::vector<Placed>& block = by_offset.blocks[b];
      for (std::size_t k = 0; k < block.size(); ++k) {
        const std::size_t j = placed[block[k].seq];
        if (!window.holds(j)) continue;
        const double du = u[i] - u[j];
        const double d = w[i] + w[j] + 0.5;
        if (d > std::fabs(du)) {
          const double s = std::sqrt(d * d - du * du);
          const std::size_t seq = 1 + 2 * (block[k].seq - front);
          const ByOffset::Place from{.b = b, .k = k};
          cands.push_back({.c = offset[j] + s, .mag = std::fabs(offset[j] + s), .seq = seq, .from = from});
          cands.push_back({.c = offset[j] - s, .mag = std::fabs(offset[j] - s), .seq = seq + 1, .from = from});
        }
      }
    }
    std::size_t tests = 0;
    for (Candidate& cand : cands) cand.free = window.is_free(cand.c, cand.from, tests);
    // Every point of the window was read for its candidates; those too far
    // across to touch the new point made none but cost their read all the
    // same (a wide point's reach holds many small ones).
    const std::size_t window_points = placed.size() - front;
    const std::size_t touching = (cands.size() - 1) / 2;
    tally.add(static_cast<double>(cands.size() + tests + (window_points - touching)));
    const double chosen = choose(cands, placed_pos <= placed_neg);
    const double limit = std::max(half_lane - w[i], 0.0);
    if (std::fabs(chosen) <= limit + 1e-9) {
      offset[i] = chosen;
      by_offset.insert({.offset = chosen, .seq = placed.size()});
      placed.push_back(i);
      if (chosen > 1e-9) ++placed_pos;
      if (chosen < -1e-9) ++placed_neg;
    } else {
      const bool pos = edge_pos != edge_neg ? edge_pos < edge_neg : chosen >= 0;
      offset[i] = pos ? limit : -limit;
      ++(pos ? edge_pos : edge_neg);
    }
  }
  tally.flush();
  return offset;
}

SwarmTally Swarm::place(DotGeometry& g, double pad, const Panel& panel, std::span<const double> x_positions,
                        std::span<const double> y_positions, std::size_t n, const std::vector<std::string>* slot_names,
                        work::Meter* meter) const {
  SwarmTally tally;
  n = std::min({n, x_positions.size(), y_positions.size(), g.x.size(), g.y.size()});
  if (!g.r.empty()) n = std::min(n, g.r.size());
  const std::span<const double> band = band_x ? x_positions : y_positions;
  const std::span<const double> value = band_x ? y_positions : x_positions;
  const double extent = band_x ? panel.right - panel.left : panel.bottom - panel.top;
  const double lo = band_x ? panel.x_lo : panel.y_lo;
  const double hi = band_x ? panel.x_hi : panel.y_hi;

  const double from_gaps = bar_thickness_svg(band, n, false, extent, lo, hi, meter);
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
  // The rows are read once and each filed by a search of the buckets.
  work::charge(meter, work::Kind::RowsRead, static_cast<double>(n));
  work::charge(meter, work::Kind::SortSteps, bucket_steps(n, buckets.size()));

  std::vector<double>& along = band_x ? g.y : g.x;   // the value axis on screen
  std::vector<double>& across = band_x ? g.x : g.y;  // the band axis on screen
  std::vector<double> u, w;
  // The points each point is weighed against to count the crowded ones.
  work::Tally tests{meter, work::Kind::SwarmTests};
  for (auto& [key, rows] : buckets) {
    // The slot's rows are sorted by value, then read for their places.
    work::charge(meter, work::Kind::SortSteps, work::sort_steps(rows.size()));
    work::charge(meter, work::Kind::RowsRead, static_cast<double>(rows.size()));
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
    const std::vector<double> off = swarm_offsets(u, w, half, meter);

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
      std::size_t b = a + 1;
      for (; b < rows.size() && !hit && std::fabs(u[a] - u[b]) < reach; ++b) hit = overlaps(b);
      tests.add(static_cast<double>(b - a));
      for (b = a; b-- > 0 && !hit && std::fabs(u[a] - u[b]) < reach;) {
        hit = overlaps(b);
        tests.add(1);
      }
      if (hit) ++crowded;
    }

    const double lane_offset = dodge ? (static_cast<double>(key.second) - (groups - 1) / 2) * slot / groups : 0.0;
    for (std::size_t k = 0; k < rows.size(); ++k) across[rows[k]] += lane_offset + off[k];

    tally.points += rows.size();
    if (crowded > 0) {
      tally.crowded += crowded;
      if (slot_names && key.first >= 0 && static_cast<std::uint64_t>(key.first) < slot_names->size())
        tally.name_slot((*slot_names)[static_cast<std::size_t>(key.first)]);
    }
  }
  tests.flush();
  return tally;
}

}  // namespace kiv::render::marks::point
