#include "render/marks/label.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "render/geo.h"
#include "render/nest.h"
#include "render/polar.h"
#include "render/text.h"
#include "values/limits.h"
#include "values/mix.h"
#include "values/num.h"

namespace kiv::render::marks::label {

namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// ---------------------------------------------------------------------------
// A uniform grid over the panel in which every item (a label's box or a
// point's square) is filed in the one cell of its centre. What can overlap a
// region lies in the cells of the region widened by the grid's reach, the
// largest half extents of the items; the few items much larger than the
// rest are kept apart and offered to every query instead of widening every
// query. Cell indexes are clamped to the grid, monotonely, so items beyond
// the panel are filed in the border cells and still found. A query gives
// the ids it finds back in ascending order.
class Grid {
 public:
  // Cells are at least `cell_w` by `cell_h`, and at least the reach.
  Grid(const Area& area, std::span<const double> half_w, std::span<const double> half_h, double cell_w,
       double cell_h)
      : where_(half_w.size(), kApart), slot_(half_w.size(), 0), words_(half_w.size() / 64 + 1, 0) {
    rx_ = reach(half_w);
    ry_ = reach(half_h);
    apart_.reserve(8);
    for (std::size_t i = 0; i < half_w.size(); ++i)
      if (!(half_w[i] <= rx_) || !(half_h[i] <= ry_)) is_apart_.push_back(static_cast<std::uint32_t>(i));
    const std::size_t most = 4 * half_w.size() + 64;
    const double w = area.x1 - area.x0;
    const double h = area.y1 - area.y0;
    nx_ = cells_along(w, std::max({rx_, cell_w, 1.0}), most);
    ny_ = cells_along(h, std::max({ry_, cell_h, 1.0}), most);
    while (nx_ * ny_ > most) {
      if (nx_ >= ny_) nx_ = (nx_ + 1) / 2;
      else ny_ = (ny_ + 1) / 2;
    }
    x0_ = std::isfinite(area.x0) ? area.x0 : 0.0;
    y0_ = std::isfinite(area.y0) ? area.y0 : 0.0;
    cw_ = w > 0 && std::isfinite(w) ? w / static_cast<double>(nx_) : 1.0;
    ch_ = h > 0 && std::isfinite(h) ? h / static_cast<double>(ny_) : 1.0;
    cells_.resize(nx_ * ny_);
  }

  void clear() {
    for (auto& c : cells_) c.clear();
    apart_.clear();
    std::fill(where_.begin(), where_.end(), kApart);
  }

  // Files item `id` at its centre; the items of `is_apart_` go apart.
  void file_all(std::span<const double> xs, std::span<const double> ys) {
    clear();
    std::size_t next_apart = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      if (next_apart < is_apart_.size() && is_apart_[next_apart] == i) {
        apart_.push_back(static_cast<std::uint32_t>(i));
        ++next_apart;
        continue;
      }
      where_[i] = cell_of(xs[i], ys[i]);
      slot_[i] = static_cast<std::uint32_t>(cells_[where_[i]].size());
      cells_[where_[i]].push_back(static_cast<std::uint32_t>(i));
    }
  }

  // Item `id` now has its centre at (x, y).
  void move(std::uint32_t id, double x, double y) {
    const std::uint32_t was = where_[id];
    if (was == kApart) return;
    const std::uint32_t now = cell_of(x, y);
    if (now == was) return;
    // The cell's last id takes the place of the one leaving: a crowded
    // cell is never searched.
    auto& from = cells_[was];
    const std::uint32_t last = from.back();
    from[slot_[id]] = last;
    slot_[last] = slot_[id];
    from.pop_back();
    slot_[id] = static_cast<std::uint32_t>(cells_[now].size());
    cells_[now].push_back(id);
    where_[id] = now;
  }

  // Finds the ids above `after` (every id when it is negative) that may
  // overlap the region [lx, hx] × [ly, hy]. Each item is filed once, so no
  // id is found twice.
  void gather(double lx, double ly, double hx, double hy, std::int64_t after) {
    found_.clear();
    at_ = 0;
    for (const std::uint32_t id : apart_)
      if (static_cast<std::int64_t>(id) > after) found_.push_back(id);
    const CellSpan span = span_of(lx, ly, hx, hy);
    for (std::uint32_t cy = span.y0; cy <= span.y1; ++cy)
      for (std::uint32_t cx = span.x0; cx <= span.x1; ++cx)
        for (const std::uint32_t id : cells_[std::size_t{cy} * nx_ + cx])
          if (static_cast<std::int64_t>(id) > after) found_.push_back(id);
    scanned_ = span;
    // Few ids are sorted; many are read back in order through a bitmap.
    if (found_.size() * 16 < words_.size()) {
      sorts_.add(work::sort_steps(found_.size()));
      std::sort(found_.begin(), found_.end());
      by_bits_ = false;
      return;
    }
    by_bits_ = true;
    lo_ = words_.size();
    hi_ = 0;
    mark_bits(found_);
  }

  // Moves the region of the last query, whose ids above `after` are still
  // to be read, to [lx, hx] × [ly, hy]: the ids above `after` of the cells
  // the last query did not look at join those still to be read. An item of
  // the cells it did look at is among those already, unless it moved there
  // since, and only an item the query found moves while it is read; so the
  // ids still to be read cover every id above `after` a fresh query would
  // find, without reading a crowded cell again.
  void widen(double lx, double ly, double hx, double hy, std::int64_t after) {
    const CellSpan span = span_of(lx, ly, hx, hy);
    const CellSpan was = scanned_;
    fresh_.clear();
    for (std::uint32_t cy = span.y0; cy <= span.y1; ++cy) {
      for (std::uint32_t cx = span.x0; cx <= span.x1; ++cx) {
        if (was.x0 <= cx && cx <= was.x1 && was.y0 <= cy && cy <= was.y1) continue;
        for (const std::uint32_t id : cells_[std::size_t{cy} * nx_ + cx])
          if (static_cast<std::int64_t>(id) > after) fresh_.push_back(id);
      }
    }
    scanned_ = span;
    if (fresh_.empty()) return;
    if (by_bits_) {
      mark_bits(fresh_);
      return;
    }
    found_.erase(found_.begin(), found_.begin() + static_cast<std::ptrdiff_t>(at_));
    at_ = 0;
    found_.insert(found_.end(), fresh_.begin(), fresh_.end());
    sorts_.add(work::sort_steps(found_.size()));
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
  }

  // The next id found, ascending; none when all are read.
  std::optional<std::uint32_t> next() {
    if (!by_bits_) {
      if (at_ < found_.size()) return found_[at_++];
      return std::nullopt;
    }
    for (; lo_ <= hi_ && lo_ < words_.size(); ++lo_) {
      std::uint64_t& w = words_[lo_];
      if (!w) continue;
      const int bit = std::countr_zero(w);
      w &= w - 1;
      return static_cast<std::uint32_t>(lo_ * 64 + static_cast<std::size_t>(bit));
    }
    return std::nullopt;
  }

  // Charges the sorts of the ids queries find to `meter` from now on, in
  // chunks; `flush_sorts` charges what is left.
  void charge_sorts_to(work::Meter* meter) { sorts_ = work::Tally{.meter = meter, .kind = work::Kind::SortSteps}; }
  void flush_sorts() { sorts_.flush(); }

  // Forgets the ids not read yet.
  void drop() {
    if (!by_bits_) {
      at_ = found_.size();
      return;
    }
    for (; lo_ <= hi_ && lo_ < words_.size(); ++lo_) words_[lo_] = 0;
  }

 private:
  static constexpr std::uint32_t kApart = std::numeric_limits<std::uint32_t>::max();

  // The largest finite half extent no more than four times the median one;
  // larger ones are kept apart.
  static double reach(std::span<const double> halves) {
    std::vector<double> finite;
    finite.reserve(halves.size());
    for (const double v : halves)
      if (std::isfinite(v)) finite.push_back(std::max(v, 0.0));
    if (finite.empty()) return 0.0;
    std::nth_element(finite.begin(), finite.begin() + static_cast<std::ptrdiff_t>(finite.size() / 2), finite.end());
    const double cap = 4 * std::max(finite[finite.size() / 2], 0.5);
    double r = 0.0;
    for (const double v : finite)
      if (v <= cap) r = std::max(r, v);
    return r;
  }

  static std::size_t cells_along(double extent, double cell, std::size_t most) {
    const double q = extent / cell;
    if (!(q >= 1.0)) return 1;
    if (q >= static_cast<double>(most)) return most;
    return static_cast<std::size_t>(std::ceil(q));
  }

  // Monotone in v; NaN and everything below the grid give 0, everything
  // past it the last cell.
  static std::uint32_t index(double v, double origin, double cell, std::size_t n) {
    const double t = std::floor((v - origin) / cell);
    if (!(t > 0.0)) return 0;
    if (t >= static_cast<double>(n - 1)) return static_cast<std::uint32_t>(n - 1);
    return static_cast<std::uint32_t>(t);
  }

  // The cells a query of [lx, hx] × [ly, hy] looks at: the region widened
  // by the reach, since items are filed by their centres.
  struct CellSpan {
    std::uint32_t x0 = 1, x1 = 0, y0 = 1, y1 = 0;  // none
  };
  CellSpan span_of(double lx, double ly, double hx, double hy) const {
    return {.x0 = index(lx - rx_, x0_, cw_, nx_), .x1 = index(hx + rx_, x0_, cw_, nx_),
            .y0 = index(ly - ry_, y0_, ch_, ny_), .y1 = index(hy + ry_, y0_, ch_, ny_)};
  }

  void mark_bits(const std::vector<std::uint32_t>& ids) {
    for (const std::uint32_t id : ids) {
      const std::size_t w = id / 64;
      words_[w] |= std::uint64_t{1} << (id % 64);
      lo_ = std::min(lo_, w);
      hi_ = std::max(hi_, w);
    }
  }

  std::uint32_t cell_of(double x, double y) const {
    return static_cast<std::uint32_t>(std::size_t{index(y, y0_, ch_, ny_)} * nx_ + index(x, x0_, cw_, nx_));
  }

  std::size_t nx_ = 1, ny_ = 1;
  double x0_ = 0.0, y0_ = 0.0, cw_ = 1.0, ch_ = 1.0;
  double rx_ = 0.0, ry_ = 0.0;
  std::vector<std::vector<std::uint32_t>> cells_;
  std::vector<std::uint32_t> is_apart_;  // ascending
  std::vector<std::uint32_t> apart_;
  std::vector<std::uint32_t> where_;
  std::vector<std::uint32_t> slot_;  // where each filed id stands in its cell
  std::vector<std::uint32_t> found_;
  work::Tally sorts_{};  // no meter until charge_sorts_to
  std::vector<std::uint32_t> fresh_;
  CellSpan scanned_;
  std::size_t at_ = 0;
  bool by_bits_ = false;
  std::vector<std::uint64_t> words_;
  std::size_t lo_ = 0, hi_ = 0;
};

// The repulsion's state: the boxes, the labels' grid and the points' grid.
struct Repulsion {
  std::vector<LabelBox>& b;
  double f;
  std::span<const double> radii;
  std::span<const Dot> obstacles;
  std::size_t n;
  double margin;  // how far a label may move before its neighbours are looked up again
  Grid labels;
  Grid points;
  std::vector<double> xs, ys;
  std::vector<Dot> spots;  // the anchors with their radii, then the obstacles
  std::uint64_t work = 0;  // pairs and points weighed so far
  // The meter's share: each label's lookup and the pairs it weighed, charged
  // once the label is done.
  work::Tally tally;
  std::uint64_t looked_up = 0;

  void charge_since(std::uint64_t before) {
    ++looked_up;
    tally.add(static_cast<double>(work - before + 1));
  }

  double point_x(std::size_t p) const { return p < n ? b[p].anchor_x : obstacles[p - n][0]; }
  double point_y(std::size_t p) const { return p < n ? b[p].anchor_y : obstacles[p - n][1]; }
  double point_r(std::size_t p) const { return p < n ? (p < radii.size() ? radii[p] : 0.0) : obstacles[p - n][2]; }

  void gather_near(Grid& grid, const LabelBox& x, std::int64_t after) const {
    grid.gather(x.x - x.half_width - margin, x.y - x.half_height - margin, x.x + x.half_width + margin,
                x.y + x.half_height + margin, after);
  }

  void widen_near(Grid& grid, const LabelBox& x, std::int64_t after) const {
    grid.widen(x.x - x.half_width - margin, x.y - x.half_height - margin, x.x + x.half_width + margin,
               x.y + x.half_height + margin, after);
  }

  void file_points() {
    const std::size_t count = n + obstacles.size();
    xs.resize(count);
    ys.resize(count);
    spots.resize(count);
    for (std::size_t p = 0; p < count; ++p) {
      spots[p] = {point_x(p), point_y(p), point_r(p)};
      xs[p] = spots[p][0];
      ys[p] = spots[p][1];
    }
    points.file_all(xs, ys);
  }

  void file_labels() {
    xs.resize(n);
    ys.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      xs[k] = b[k].x;
      ys[k] = b[k].y;
    }
    labels.file_all(xs, ys);
  }

  // Every overlapping pair j < k, in order, pushes its two labels apart.
  // Returns whether any pair overlapped; `marked` says which labels did.
  bool pairwise(std::vector<char>& marked) {
    std::fill(marked.begin(), marked.end(), 0);
    file_labels();
    bool moved = false;
    for (std::size_t j = 0; j < n; ++j) {
      const std::uint64_t before = work;
      LabelBox& bj = b[j];
      double qx = bj.x, qy = bj.y;
      gather_near(labels, bj, static_cast<std::int64_t>(j));
      while (const auto found = labels.next()) {
        const std::size_t k = *found;
        ++work;
        LabelBox& bk = b[k];
        const double dx = bk.x - bj.x;
        const double dy = bk.y - bj.y;
        const double ox = bj.half_width + bk.half_width - std::fabs(dx);
        const double oy = bj.half_height + bk.half_height - std::fabs(dy);
        if (!(ox > 0 && oy > 0)) continue;
        marked[j] = marked[k] = 1;
        moved = true;
        const double d = std::sqrt(dx * dx + dy * dy);
        double ux, uy;
        if (d <= 1e-9) {
          const std::uint64_t seed = (j * mix::kGolden) ^ std::rotl(std::uint64_t{k}, 23) ^
                                     std::rotl(bits(bj.anchor_x), 17) ^ std::rotl(bits(bk.anchor_x), 43);
          const double theta = polar::kTau * mix::unit(seed);
          ux = std::cos(theta);
          uy = std::sin(theta);
        } else {
          ux = dx / d;
          uy = dy / d;
        }
        const double step = std::min(ox, oy) / 4;
        bj.x -= step * ux;
        bj.y -= step * uy;
        bk.x += step * ux;
        bk.y += step * uy;
        labels.move(static_cast<std::uint32_t>(k), bk.x, bk.y);
        if (std::fabs(bj.x - qx) > margin || std::fabs(bj.y - qy) > margin) {
          // The label left the stretch its neighbours were looked up in.
          qx = bj.x;
          qy = bj.y;
          widen_near(labels, bj, static_cast<std::int64_t>(k));
        }
      }
      charge_since(before);
    }
    return moved;
  }

  // Every label moves off the points it covers: the anchors of all labels,
  // then the obstacles; only the anchors once it is far from its own point.
  void off_points() {
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint64_t before = work;
      LabelBox& bk = b[k];
      const double nx = std::clamp(bk.anchor_x, bk.x - bk.half_width, bk.x + bk.half_width);
      const double ny = std::clamp(bk.anchor_y, bk.y - bk.half_height, bk.y + bk.half_height);
      const double gap = std::hypot(bk.anchor_x - nx, bk.anchor_y - ny);
      const std::size_t limit = gap > f ? n : n + obstacles.size();
      double qx = bk.x, qy = bk.y;
      gather_near(points, bk, -1);
      while (const auto found = points.next()) {
        const std::size_t p = *found;
        if (p >= limit) {
          points.drop();
          break;
        }
        ++work;
        const auto [px, py, r] = spots[p];
        const double ox = bk.x - px;
        const double oy = bk.y - py;
        const double over_x = r + bk.half_width - std::fabs(ox);
        const double over_y = r + bk.half_height - std::fabs(oy);
        if (!(over_x > 0 && over_y > 0)) continue;
        const double d = std::sqrt(ox * ox + oy * oy);
        double ux, uy;
        if (d <= 1e-9) {
          const std::uint64_t seed = (k * mix::kGolden) ^ std::rotl(std::uint64_t{p}, 23) ^
                                     std::rotl(bits(bk.anchor_x), 17) ^ std::rotl(bits(px), 43);
          const double theta = polar::kTau * mix::unit(seed);
          ux = std::cos(theta);
          uy = std::sin(theta);
        } else {
          ux = ox / d;
          uy = oy / d;
        }
        const double step = std::min(over_x, over_y) / 2;
        bk.x += step * ux;
        bk.y += step * uy;
        if (std::fabs(bk.x - qx) > margin || std::fabs(bk.y - qy) > margin) {
          qx = bk.x;
          qy = bk.y;
          widen_near(points, bk, static_cast<std::int64_t>(p));
        }
      }
      charge_since(before);
    }
  }
};

void hold(LabelBox& x, const Area& a) {
  const double xl = a.x0 + x.half_width, xh = a.x1 - x.half_width;
  x.x = xl <= xh ? std::clamp(x.x, xl, xh) : (a.x0 + a.x1) / 2;
  const double yl = a.y0 + x.half_height, yh = a.y1 - x.half_height;
  x.y = yl <= yh ? std::clamp(x.y, yl, yh) : (a.y0 + a.y1) / 2;
}

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A position as a key; -0 and 0 are one position.
struct Spot {
  std::uint64_t x = 0, y = 0;
  bool operator==(const Spot&) const = default;
};
struct SpotHash {
  std::size_t operator()(const Spot& s) const { return std::hash<std::uint64_t>{}(s.x * 31 + s.y); }
};
Spot spot(double x, double y) { return {bits(x + 0.0), bits(y + 0.0)}; }

void group_open(std::string& out, std::string_view clip_id, double f, std::string_view anchor) {
  fmt::format_to(std::back_inserter(out),
                 FMT_COMPILE("  <g clip-path=\"url(#{})\" font-family=\"system-ui,sans-serif\" font-size=\"{}\" "
                             "text-anchor=\"{}\">\n"),
                 clip_id, num::Shortest{f}, anchor);
}

// A label to write and the row whose fill it takes.
struct LabelAt {
  double x = 0.0;
  double y = 0.0;
  std::size_t row = 0;
};

}  // namespace

// ---------------------------------------------------------------------------

std::optional<LabelBox::Line> LabelBox::leader(double threshold) const {
  const double nx = std::clamp(anchor_x, x - half_width, x + half_width);
  const double ny = std::clamp(anchor_y, y - half_height, y + half_height);
  if (!(std::hypot(anchor_x - nx, anchor_y - ny) > threshold)) return std::nullopt;
  return Line{.x1 = anchor_x, .y1 = anchor_y, .x2 = nx, .y2 = ny};
}

Repelled place_repelled(std::span<const PlacedPoint> points, const data::Texts& labels, double font_size,
                        std::optional<std::string_view> nudge, const Area& area, std::span<const double> radii,
                        std::span<const Dot> obstacles, std::uint64_t most_work, work::Meter* meter) {
  const double f = font_size;
  const std::size_t n = points.size();
  Repelled out;
  out.labels = n;
  out.boxes.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const PlacedPoint& p = points[i];
    const std::string_view text = p.row < labels.size() ? std::string_view(labels[p.row]) : std::string_view();
    const double w = render::text::estimate_text_width(text, f);
    const double radius = i < radii.size() ? radii[i] : 0.0;
    double ox = 0.0, oy = -(radius + 0.56 * f);
    if (nudge) {
      if (*nudge == "down") ox = 0.0, oy = f;
      else if (*nudge == "left") ox = -(w / 2 + 0.6 * f), oy = 0.0;
      else if (*nudge == "right") ox = w / 2 + 0.6 * f, oy = 0.0;
      else if (*nudge == "up") ox = 0.0, oy = -f;
    }
    LabelBox b;
    b.half_width = (w + 0.3 * f) / 2;
    b.half_height = 0.56 * f;
    b.anchor_x = p.x;
    b.anchor_y = p.y;
    b.x = p.x + ox;
    b.y = p.y + oy;
    b.home_x = nudge ? b.x : p.x;
    b.home_y = nudge ? b.y : p.y;
    out.boxes.push_back(b);
  }
  std::vector<LabelBox>& b = out.boxes;

  const std::size_t m = obstacles.size();
  std::size_t rounds = 0;
  // Past the ceiling (only a transform that multiplies rows gets here) the
  // labels stay where they start.
  if (n >= 2 && n <= limits::kMostRepelledLabels) {
    const double per = 4e7 / (static_cast<double>(n) * static_cast<double>(m + n));
    rounds = static_cast<std::size_t>(std::clamp(std::floor(per), 24.0, 240.0));
  }
  const std::size_t settling = std::max<std::size_t>(rounds * 3 / 5, 1);

  std::vector<double> half_w(n), half_h(n);
  for (std::size_t k = 0; k < n; ++k) {
    half_w[k] = b[k].half_width;
    half_h[k] = b[k].half_height;
  }
  // Cells of about half a label: a query covers several, and reads few ids
  // of labels clear of it.
  double cell_w = 1.0;
  if (n > 0) {
    std::vector<double> widths(half_w);
    std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(n / 2), widths.end());
    if (std::isfinite(widths[n / 2])) cell_w = widths[n / 2];
  }
  const double cell_h = n > 0 && std::isfinite(half_h[0]) ? half_h[0] : 1.0;
  if (rounds > 0) {
    std::vector<double> reach(n + m);
    for (std::size_t p = 0; p < n + m; ++p) reach[p] = p < n ? (p < radii.size() ? radii[p] : 0.0) : obstacles[p - n][2];
    const double half = b.front().half_height;
    Repulsion rep{.b = b, .f = f, .radii = radii, .obstacles = obstacles, .n = n,
                  .margin = std::isfinite(half) && half > 0.5 ? half : 1.0,
                  .labels = Grid(area, half_w, half_h, cell_w, cell_h),
                  .points = Grid(area, reach, reach, cell_w, cell_h), .xs = {}, .ys = {}, .spots = {}, .work = 0,
                  .tally = work::Tally{meter, work::Kind::LabelPairs}, .looked_up = 0};
    rep.labels.charge_sorts_to(meter);
    rep.points.charge_sorts_to(meter);
    rep.file_points();
    std::vector<char> marked(n, 0);
    for (std::size_t i = 0; i < rounds; ++i) {
      if (i < settling) {
        const double t = 1.0 - static_cast<double>(i) / static_cast<double>(settling);
        const double pull = 0.08 * t;
        const double kick = 0.25 * f * t;
        for (std::size_t k = 0; k < n; ++k) {
          LabelBox& x = b[k];
          x.x += (x.home_x - x.x) * pull;
          x.y += (x.home_y - x.y) * pull;
          if (!marked[k]) continue;
          const std::uint64_t seed = (k * mix::kGolden) ^ std::rotl(std::uint64_t{i}, 31) ^
                                     std::rotl(bits(x.anchor_x), 17) ^ std::rotl(bits(x.anchor_y), 43);
          const double theta = polar::kTau * mix::unit(seed);
          x.x += kick * std::cos(theta);
          x.y += kick * std::sin(theta);
        }
      }
      const bool moved = rep.pairwise(marked);
      if (i < settling) rep.off_points();
      for (LabelBox& x : b) hold(x, area);
      out.steps = i + 1;
      if (i >= settling && !moved) break;
      // A crowd that cannot part weighs nearly every pair in every step;
      // past the bound the labels stay where this step left them.
      if (rep.work > most_work) break;
    }
    rep.tally.flush();
    rep.labels.flush_sorts();
    rep.points.flush_sorts();
    out.weighed = rep.work + rep.looked_up;
  }

  for (LabelBox& x : b) hold(x, area);
  if (n >= 2) {
    Grid grid(area, half_w, half_h, cell_w, cell_h);
    std::vector<double> xs(n), ys(n);
    for (std::size_t k = 0; k < n; ++k) {
      xs[k] = b[k].x;
      ys[k] = b[k].y;
    }
    grid.file_all(xs, ys);
    grid.charge_sorts_to(meter);
    work::Tally tally{meter, work::Kind::LabelPairs};
    for (std::size_t j = 0; j < n; ++j) {
      grid.gather(b[j].x - b[j].half_width, b[j].y - b[j].half_height, b[j].x + b[j].half_width,
                  b[j].y + b[j].half_height, -1);
      std::uint64_t weighed = 1;
      while (const auto found = grid.next()) {
        const std::size_t k = *found;
        ++weighed;
        if (k == j) continue;
        if (b[j].half_width + b[k].half_width - 0.3 * f > std::fabs(b[k].x - b[j].x) &&
            b[j].half_height + b[k].half_height - 0.4 * f > std::fabs(b[k].y - b[j].y)) {
          ++out.overlapping;
          grid.drop();
          break;
        }
      }
      tally.add(static_cast<double>(weighed));
      out.weighed += weighed;
    }
    tally.flush();
    grid.flush_sorts();
  }
  return out;
}

void write_halos(std::string& out, const ir::StyleSpec& style, std::string_view background, std::string_view clip_id,
                 double font_size, std::string_view anchor, std::span<const Placed> labels) {
  if (!style.border_size && !style.border_color) return;
  const double width = style.border_size.value_or(3.0);
  if (!(width > 0) || !std::isfinite(width)) return;
  const std::string color = style.border_color ? render::text::esc(*style.border_color) : std::string(background);
  auto it = std::back_inserter(out);
  fmt::format_to(it,
                 FMT_COMPILE("  <g clip-path=\"url(#{})\" font-family=\"system-ui,sans-serif\" font-size=\"{}\" "
                             "text-anchor=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"{}\" "
                             "stroke-linejoin=\"round\">\n"),
                 clip_id, num::Shortest{font_size}, anchor, color, num::Shortest{width});
  for (const Placed& l : labels) {
    if (!all_finite({l.x, l.y})) continue;
    fmt::format_to(it, FMT_COMPILE("    <text x=\"{}\" y=\"{}\">"), num::Fixed{l.x, 2}, num::Fixed{l.y, 2});
    render::text::append_esc(out, l.text);
    out += "</text>\n";
  }
  out += "  </g>\n";
}

std::optional<std::string> label_report(std::size_t drawn, std::size_t rows, std::size_t not_fitting,
                                        std::size_t too_small) {
  std::vector<std::string> parts;
  if (not_fitting == 1) parts.emplace_back("one does not fit inside the region it names");
  if (not_fitting > 1) parts.push_back(fmt::format("{} do not fit inside the regions they name", not_fitting));
  if (too_small == 1) parts.emplace_back("one share is too small to have a region at all");
  if (too_small > 1) parts.push_back(fmt::format("{} shares are too small to have a region at all", too_small));
  if (parts.empty()) return std::nullopt;
  std::string joined = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) joined += ", and " + parts[i];
  const std::string_view closing =
      too_small == 0 ? " The packing drew every share, so the names are what is missing." : "";
  return fmt::format(
      "kiv: {} of {} labels are drawn — {}.{} Fewer categories, a larger plot (`theme(width =, height =)`) or a "
      "smaller `style(size = )` fits more of them in.",
      drawn, rows, joined, closing);
}

std::optional<findings::Diagnostic> Crowding::remark(
    std::span<const std::pair<std::optional<std::string>, Crowding>> entries, std::size_t panels, std::size_t frames) {
  std::vector<const std::pair<std::optional<std::string>, Crowding>*> crowded;
  for (const auto& e : entries)
    if (e.second.overlapping > 0) crowded.push_back(&e);
  if (crowded.empty()) return std::nullopt;
  const std::string_view moment = frames >= 2 ? ", at the most crowded moment" : "";
  constexpr std::string_view advice =
      "Every label was drawn, so none is missing; they are crowded. A larger plot (`theme(width =, height =)`), a "
      "smaller `style(size = )`, or fewer rows in the layer separates them.";
  if (crowded.size() == 1 && !crowded.front()->first) {
    const Crowding& c = crowded.front()->second;
    return findings::Diagnostic{
        fmt::format("kiv: {} of {} labels still overlap another one after `repel` moved them{} — there is no "
                    "arrangement of this many words that fits this panel. {}",
                    c.overlapping, c.labels, moment, advice),
        findings::DiagnosticLevel::Warning};
  }
  std::string list;
  for (std::size_t i = 0; i < crowded.size(); ++i) {
    if (i > 0) list += i + 1 == crowded.size() ? " and " : ", ";
    const auto& [name, c] = *crowded[i];
    fmt::format_to(std::back_inserter(list), "`{}` ({} of {})", name ? *name : std::string("?"), c.overlapping,
                   c.labels);
  }
  return findings::Diagnostic{
      fmt::format("kiv: labels still overlap another one after `repel` moved them{}, in {} of {} panels: {}. There "
                  "is no arrangement of that many words that fits those panels. {}",
                  moment, crowded.size(), panels, list, advice),
      findings::DiagnosticLevel::Warning};
}

namespace {

// The texts of a layer's label column, numbers written compactly into
// `formatted`; none without a label binding or a readable column.
const data::Texts* text_labels(const ir::Layer& layer, const data::DataFrame& table, data::Texts& formatted) {
  const ir::ChannelDef* label_def = ir::own_binding(layer, ir::Channel::Label);
  if (!label_def) return nullptr;
  const data::Column* label_col = table.column(label_def->field);
  if (!label_col) return nullptr;
  if (const auto* t = label_col->text()) return &t->values;
  if (const auto* numbers = label_col->numeric()) {
    for (const double v : numbers->values) formatted.push_back(num::compact(v));
    return &formatted;
  }
  return nullptr;
}

// The fill of each row's label: the style's colour, else its category's,
// else the label ink.
class TextInk {
 public:
  TextInk(const ir::Layer& layer, const data::DataFrame& table, const Paint& paint) {
    if (layer.style.color) style_fill_ = render::text::esc(*layer.style.color);
    const ir::ChannelDef* color_def = ir::own_binding(layer, ir::Channel::Color);
    color_col_ = color_def && !style_fill_ && paint.colors ? table.str_col(color_def->field) : nullptr;
    colors_ = paint.colors;
  }

  std::string_view fill_of(std::size_t row) const {
    if (style_fill_) return *style_fill_;
    if (!color_col_) return kInk;
    const std::string_view cat = row < color_col_->size() ? std::string_view((*color_col_)[row]) : std::string_view();
    const auto hit = colors_->find(cat);
    return hit == colors_->end() ? std::string_view(kInk) : std::string_view(hit->second);
  }

 private:
  static constexpr std::string_view kInk = "#28283a";
  std::optional<std::string> style_fill_;
  const data::Texts* color_col_ = nullptr;
  const palette::ColorMap* colors_ = nullptr;
};

// How far the style's nudge moves a label from its point, and the anchor it
// then takes.
struct TextNudge {
  double dx = 0.0;
  double dy = 0.0;
  std::string_view anchor = "middle";
};

TextNudge text_nudge(const ir::StyleSpec& style, double f) {
  TextNudge n;
  if (style.nudge) {
    if (*style.nudge == "right") n.dx = 0.6 * f, n.anchor = "start";
    else if (*style.nudge == "left") n.dx = -0.6 * f, n.anchor = "end";
    else if (*style.nudge == "down") n.dy = f;
    else if (*style.nudge == "up") n.dy = -f;
  }
  return n;
}

// What writing a layer's labels reads beside their places.
struct TextWriting {
  const ir::StyleSpec& style;
  const data::Texts& labels;
  const TextInk& ink;
  std::string_view background;
  std::string_view clip_id;
  double f;
  double opacity;
};

// The halos and the group of labels at `at`.
void write_label_group(std::string& out, const TextWriting& w, std::span<const LabelAt> at,
                       std::string_view group_anchor) {
  std::vector<Placed> placed;
  placed.reserve(at.size());
  for (const LabelAt& l : at) placed.push_back({.x = l.x, .y = l.y, .text = w.labels[l.row]});
  write_halos(out, w.style, w.background, w.clip_id, w.f, group_anchor, placed);
  group_open(out, w.clip_id, w.f, group_anchor);
  for (const LabelAt& l : at) {
    if (!all_finite({l.x, l.y})) continue;
    fmt::format_to(std::back_inserter(out), FMT_COMPILE("    <text x=\"{}\" y=\"{}\" fill=\"{}\" fill-opacity=\"{}\">"),
                   num::Fixed{l.x, 2}, num::Fixed{l.y, 2}, w.ink.fill_of(l.row), num::Fixed{w.opacity, 3});
    render::text::append_esc(out, w.labels[l.row]);
    out += "</text>\n";
  }
  out += "  </g>\n";
}

// A nest panel's labels, each centred in its row's packed region when it
// fits there, and the counts of those left out.
struct NestLabels {
  std::vector<LabelAt> at;
  std::size_t rows = 0;
  std::size_t not_fitting = 0;
  std::size_t too_small = 0;
};

std::optional<NestLabels> nest_labels(const data::DataFrame& table, const Panel& panel, std::string_view x_field,
                                      std::string_view y_field, const data::Texts& labels, double f) {
  const std::vector<double>* sizes = table.float_col(y_field);
  if (!sizes) return std::nullopt;
  std::optional<Positions> keys;
  if (x_field.empty()) {
    keys = Positions::owned(std::vector<double>(sizes->size(), 0.0));
  } else {
    keys = positions(table, x_field, panel.x_slots);
    if (!keys) return std::nullopt;
  }
  NestLabels out;
  const std::size_t n = std::min({keys->size(), sizes->size(), labels.size()});
  out.rows = n;
  const nest::Rect frame{.x = panel.left, .y = panel.top, .w = panel.right - panel.left, .h = panel.bottom - panel.top};
  const nest::Regions regions =
      nest::Nest::regions(frame, keys->values().first(n), std::span<const double>(*sizes).first(n), panel.meter);
  for (std::size_t r = 0; r < n && r < regions.rows.size(); ++r) {
    const nest::Rect& g = regions.rows[r];
    const double w = render::text::estimate_text_width(labels[r], f);
    if (g.w >= w + 2 && g.h >= ir::kTextHeight * f + 2) {
      out.at.push_back({.x = g.x + g.w / 2, .y = g.y + g.h / 2 + ir::kBaselineDrop * f, .row = r});
    } else if (g.w < 0.5 || g.h < 0.5) {
      ++out.too_small;
    } else {
      ++out.not_fitting;
    }
  }
  return out;
}

// The screen points of the rows a plane or globe panel labels: finite
// positions that land on the screen (on the globe's near side), and with
// `repel` a text that is not blank.
std::optional<std::vector<PlacedPoint>> text_points(const data::DataFrame& table, const Panel& panel,
                                                    std::string_view x_field, std::string_view y_field,
                                                    const globe::Globe* globe, const data::Texts& labels,
                                                    bool repel) {
  const auto xs = positions(table, x_field, globe ? nullptr : panel.x_slots);
  const auto ys = positions(table, y_field, globe ? nullptr : panel.y_slots);
  if (!xs || !ys) return std::nullopt;
  const auto xp = xs->values();
  const auto yp = ys->values();
  const std::size_t n = std::min({xp.size(), yp.size(), labels.size()});
  std::vector<PlacedPoint> points;
  points.reserve(n);
  for (std::size_t r = 0; r < n; ++r) {
    const double x = xp[r], y = yp[r];
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    if (repel && trim(labels[r]).empty()) continue;
    double px, py;
    // The same arithmetic as the dots', so that a label finds the dot it
    // names at exactly its position.
    if (globe) {
      const globe::Globe& gl = *globe;
      const double sl = std::sin(x * geo::kDegree), cl = std::cos(x * geo::kDegree);
      const double sd = sl * gl.cos_turn - cl * gl.sin_turn;
      const double cd = cl * gl.cos_turn + sl * gl.sin_turn;
      const double sp = std::sin(y * geo::kDegree), cp = std::cos(y * geo::kDegree);
      const double cos_c = gl.sin_tilt * sp + gl.cos_tilt * cp * cd;
      if (!(cos_c >= 0)) continue;
      px = gl.cx + gl.r * cp * sd;
      py = gl.cy - gl.r * (gl.cos_tilt * sp - gl.sin_tilt * cp * cd);
    } else {
      std::tie(px, py) = panel.at(x, y);
    }
    if (!all_finite({px, py})) continue;
    points.push_back({.row = r, .x = px, .y = py});
  }
  return points;
}

// What repulsion keeps each label clear of: each point's own dot sets its
// radius; the other dots are obstacles, one per position.
struct TextClearance {
  std::vector<double> radii;  // one per point
  std::vector<Dot> clear_of;
};

TextClearance text_clearance(std::span<const PlacedPoint> points, std::span<const Dot> obstacles,
                             double point_radius) {
  std::unordered_map<Spot, std::size_t, SpotHash> dot_at;
  std::vector<Dot> spots;
  for (const Dot& d : obstacles) {
    const auto [found, fresh] = dot_at.try_emplace(spot(d[0], d[1]), spots.size());
    if (fresh) spots.push_back(d);
    else spots[found->second][2] = std::max(spots[found->second][2], d[2]);
  }
  TextClearance out;
  out.radii.reserve(points.size());
  std::unordered_set<std::size_t> labelled;
  for (const PlacedPoint& p : points) {
    const auto found = dot_at.find(spot(p.x, p.y));
    if (found == dot_at.end()) {
      out.radii.push_back(point_radius + 1);
    } else {
      out.radii.push_back(spots[found->second][2] + 1);
      labelled.insert(found->second);
    }
  }
  out.clear_of.reserve(spots.size());
  for (std::size_t s = 0; s < spots.size(); ++s)
    if (!labelled.count(s)) out.clear_of.push_back({spots[s][0], spots[s][1], spots[s][2] + 1});
  return out;
}

// The leader lines from moved labels back to their points, in a group of
// their own when there is any.
void write_leaders(std::string& out, const TextWriting& w, std::span<const LabelBox> boxes,
                   std::span<const PlacedPoint> points) {
  std::string leaders;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const auto line = boxes[i].leader(w.f);
    if (!line || !all_finite({line->x1, line->y1, line->x2, line->y2})) continue;
    fmt::format_to(std::back_inserter(leaders),
                   FMT_COMPILE("    <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"{}\" stroke-width=\"0.7\" "
                               "stroke-opacity=\"{}\"/>\n"),
                   num::Fixed{line->x1, 2}, num::Fixed{line->y1, 2}, num::Fixed{line->x2, 2}, num::Fixed{line->y2, 2},
                   w.ink.fill_of(points[i].row), num::Fixed{w.opacity * 0.55, 3});
  }
  if (leaders.empty()) return;
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), w.clip_id);
  out += leaders;
  out += "  </g>\n";
}

}  // namespace

Crowding write_text(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Panel& panel,
                    std::string_view x_field, std::string_view y_field, const globe::Globe* globe, const Paint& paint,
                    const TextLook& look, std::span<const Dot> obstacles,
                    std::vector<findings::Diagnostic>& diagnostics, work::Meter* meter) {
  // 1. Reading the layer: the label texts, the font, the fills and the nudge.
  data::Texts formatted;
  const data::Texts* labels = text_labels(layer, table, formatted);
  if (!labels) return {};
  const ir::StyleSpec& style = layer.style;
  const double f = style.size.value_or(look.font_size);
  const double opacity = style.opacity.value_or(1.0);
  if (!std::isfinite(f) || !std::isfinite(opacity)) return {};
  const TextInk ink(layer, table, paint);
  const TextWriting writing{.style = style, .labels = *labels, .ink = ink, .background = look.background,
                            .clip_id = panel.clip_id, .f = f, .opacity = opacity};

  // 2. A nest panel: each label inside its row's packed region, when it fits.
  if (panel.nest) {
    const auto nested = nest_labels(table, panel, x_field, y_field, *labels, f);
    if (!nested) return {};
    write_label_group(out, writing, nested->at, "middle");
    if (auto report = label_report(nested->at.size(), nested->rows, nested->not_fitting, nested->too_small))
      diagnostics.push_back({std::move(*report), findings::DiagnosticLevel::Warning});
    return {};
  }

  // 3. Plane and globe panels: the rows' points.
  const bool repel = has_transform(layer, ir::Transform::Repel);
  const auto points = text_points(table, panel, x_field, y_field, globe, *labels, repel);
  if (!points) return {};
  std::vector<LabelAt> at;

  // 4. Without repulsion each label stands at its point, nudged.
  if (!repel) {
    const TextNudge nudge = text_nudge(style, f);
    at.reserve(points->size());
    for (const PlacedPoint& p : *points)
      at.push_back({.x = p.x + nudge.dx, .y = p.y + ir::kBaselineDrop * f + nudge.dy, .row = p.row});
    write_label_group(out, writing, at, nudge.anchor);
    return {};
  }

  // 5. Repulsion: the labels pushed apart and off the dots, with leaders
  // back to the points they left.
  const TextClearance clearance = text_clearance(*points, obstacles, look.point_radius);
  const Area area{.x0 = panel.left, .y0 = panel.top, .x1 = panel.right, .y1 = panel.bottom};
  const Repelled placed = place_repelled(*points, *labels, f, style.nudge, area, clearance.radii, clearance.clear_of,
                                         limits::kMostRepelWork, meter);
  write_leaders(out, writing, placed.boxes, *points);
  at.reserve(placed.boxes.size());
  for (std::size_t i = 0; i < placed.boxes.size(); ++i)
    at.push_back({.x = placed.boxes[i].x, .y = placed.boxes[i].y + ir::kBaselineDrop * f, .row = (*points)[i].row});
  write_label_group(out, writing, at, "middle");
  return {.overlapping = placed.overlapping, .labels = placed.labels};
}

std::vector<Dot> repel_obstacles(const ir::Layer& text_layer, std::span<const point::PanelLayer> layers,
                                 const Panel& panel, std::string_view x_field, std::string_view y_field,
                                 double point_radius, const globe::Globe* globe) {
  if (panel.nest || !has_transform(text_layer, ir::Transform::Repel)) return {};
  return point::panel_dots(layers, panel, x_field, y_field, point_radius, globe);
}

std::optional<std::string> repel_past_ceiling(const ir::Layer& layer, const data::DataFrame& table) {
  if (layer.mark != ir::Mark::Text || !has_transform(layer, ir::Transform::Repel)) return std::nullopt;
  if (table.nrows <= limits::kMostRepelledLabels) return std::nullopt;
  return fmt::format(
      "kiv: `text * repel` would push {} labels apart in one layer, more than the {} this engine repels. Label "
      "fewer rows (filter them, or label only the ones that matter), or drop `repel`.",
      table.nrows, limits::kMostRepelledLabels);
}

}  // namespace kiv::render::marks::label
