#include "render/marks/path.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "render/globe.h"
#include "render/pattern.h"
#include "transform/cluster.h"
#include "transform/density2d.h"

namespace kiv::render::marks::path {

namespace {

using Point = std::pair<double, double>;

// One line to draw: its rows (table indices, in order), its stroke colour and
// its dash attribute.
struct PathSeries {
  std::vector<std::size_t> rows;
  std::string_view color;
  std::string_view dash;
};

bool finite(const Point& p) { return std::isfinite(p.first) && std::isfinite(p.second); }

// The number column of a name, else none.
const std::vector<double>* numbers(const data::DataFrame& table, std::string_view name) {
  return table.float_col(name);
}

void points_text(std::string& out, std::span<const Point> pts) {
  auto it = std::back_inserter(out);
  for (std::size_t p = 0; p < pts.size(); ++p) {
    if (p) out += ' ';
    fmt::format_to(it, FMT_COMPILE("{},{}"), num::Fixed{pts[p].first, 2}, num::Fixed{pts[p].second, 2});
  }
}

void polyline(std::string& out, std::span<const Point> pts, std::string_view color, double width,
              double opacity, std::string_view dash) {
  out += "    <polyline points=\"";
  points_text(out, pts);
  fmt::format_to(std::back_inserter(out),
                 FMT_COMPILE("\" fill=\"none\" stroke=\"{}\" stroke-width=\"{}\" stroke-opacity=\"{}\"{} "
                             "stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n"),
                 color, num::Shortest{width}, num::Fixed{opacity, 3}, dash);
}

// The head polygon at `tip` of the segment from `from`, when it has a
// length.
void head(std::string& out, const Point& from, const Point& tip, double width, std::string_view color,
          double opacity) {
  const auto head = head_points(from.first, from.second, tip.first, tip.second, width);
  if (!head) return;
  fmt::format_to(std::back_inserter(out),
                 FMT_COMPILE("    <polygon points=\"{}\" fill=\"{}\" fill-opacity=\"{}\" stroke=\"none\"/>\n"), *head,
                 color, num::Fixed{opacity, 3});
}

// Whether two rows of a sub-split column are equal: both past its end are;
// NaN equals nothing.
bool same_piece(const std::vector<double>& col, std::size_t a, std::size_t b) {
  const bool a_out = a >= col.size();
  const bool b_out = b >= col.size();
  if (a_out || b_out) return a_out && b_out;
  return col[a] == col[b];
}

enum class Arrow : std::uint8_t { None, End, Start, Both };

Arrow arrow_of(const ir::Layer& layer) {
  if (!layer.style.arrow) return Arrow::None;
  const std::string& a = *layer.style.arrow;
  if (a == "end") return Arrow::End;
  if (a == "start") return Arrow::Start;
  if (a == "both") return Arrow::Both;
  return Arrow::None;
}

bool end_head(Arrow a) { return a == Arrow::End || a == Arrow::Both; }
bool start_head(Arrow a) { return a == Arrow::Start || a == Arrow::Both; }

// Where a path layer's rows stand: x and y positions (a dendrogram reads its
// leaf axis from "cluster_at"), the z numbers in the cube, and n the rows all
// of them have.
struct Columns {
  Positions x;
  Positions y;
  const std::vector<double>* z = nullptr;
  std::size_t n = 0;
};

std::optional<Columns> columns(const data::DataFrame& table, const Panel& panel, std::string_view x_field,
                               std::string_view y_field, const point::Space& space) {
  constexpr std::string_view kClusterAt = transform::kClusterAt;
  std::string_view x_use = x_field;
  std::string_view y_use = y_field;
  if (numbers(table, kClusterAt)) {
    if (table.str_col(x_use)) x_use = kClusterAt;
    if (table.str_col(y_use)) y_use = kClusterAt;
  }
  auto xs = positions(table, x_use, panel.x_slots);
  auto ys = positions(table, y_use, panel.y_slots);
  if (!xs || !ys) return std::nullopt;
  // Leaves are counted from the top of a categorical y axis. Without
  // categories there is nothing to count from, and y is read as it stands.
  if (y_use == kClusterAt && panel.y_slots) {
    const double last = static_cast<double>(panel.y_slots->size()) - 1.0;
    std::vector<double> mirrored;
    mirrored.reserve(ys->size());
    for (const double v : ys->values()) mirrored.push_back(last - v);
    ys = Positions::owned(std::move(mirrored));
  }
  Columns cols{.x = std::move(*xs), .y = std::move(*ys), .z = nullptr, .n = 0};
  cols.n = std::min(cols.x.size(), cols.y.size());
  if (space.scene) {
    cols.z = numbers(table, space.z_field);
    cols.n = cols.z ? std::min(cols.n, cols.z->size()) : 0;
  }
  return cols;
}

// What every drawing step reads: the rows' positions, the panel and space
// they land in, and the stroke.
struct Draw {
  std::span<const double> xp;
  std::span<const double> yp;
  const std::vector<double>* zp;
  const Panel& panel;
  const point::Space& space;
  const StrokeStyle& style;
  const std::optional<StrokeRamp>& ramp;
  Arrow arrow;

  // The screen point of a row in a flat or polar panel.
  Point plane_of(std::size_t r) const { return panel.at(xp[r], yp[r]); }
  // The cube point of a row.
  project::Screen cube_of(std::size_t r) const {
    return space.scene->project(span_fraction(xp[r], panel.x_lo, panel.x_hi),
                                span_fraction(yp[r], panel.y_lo, panel.y_hi),
                                span_fraction((*zp)[r], space.z_lo, space.z_hi));
  }
  // A row is kept when its values are numbers and, off the globe, when its
  // screen point is: a finite value on a degenerate domain may still land
  // nowhere.
  bool keeps(std::size_t r) const {
    if (!std::isfinite(xp[r]) || !std::isfinite(yp[r])) return false;
    if (space.globe) return true;
    if (space.scene) {
      if (!std::isfinite((*zp)[r])) return false;
      const project::Screen s = cube_of(r);
      return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.depth);
    }
    return finite(plane_of(r));
  }
  // The colour of the stretch between a series' i-th and j-th rows.
  std::string ramp_color(const std::vector<std::size_t>& rows, std::size_t i, std::size_t j) const {
    return ramp->segment(rows[i], rows[j]);
  }
  std::string head_color(const PathSeries& s, std::size_t row) const {
    return ramp ? ramp->segment(row, row) : std::string(s.color);
  }
};

// The kept rows of the first n, one series per colour, group and pattern
// value (all in one without any), each with its colour and dash; none when
// the fields cannot split the rows.
std::optional<std::vector<PathSeries>> path_series(const ir::Layer& layer, const data::DataFrame& table,
                                                   const Draw& d, std::size_t n, const ir::ChannelDef* color,
                                                   const std::optional<pattern::PatternMap>& patterns,
                                                   const Paint& paint) {
  const ir::ChannelDef* group = ir::own_binding(layer, ir::Channel::Group);
  std::vector<PathSeries> series;
  const bool by_color = color && !d.ramp;
  if (!patterns && !group && !by_color) {
    // One series of every kept row, gathered without an index list of all rows.
    PathSeries one{.rows = {}, .color = d.style.fixed ? std::string_view(*d.style.fixed) : kDefaultColor,
                   .dash = d.style.dash};
    one.rows.reserve(n);
    for (std::size_t r = 0; r < n; ++r)
      if (d.keeps(r)) one.rows.push_back(r);
    series.push_back(std::move(one));
    return series;
  }
  const auto split = layer_series(table, n, by_color ? color : nullptr, group, patterns, d.panel.meter);
  if (!split) return std::nullopt;
  series.reserve(split->size());
  for (std::size_t k = 0; k < split->size(); ++k) {
    const Series& s = (*split)[k];
    PathSeries one{.rows = {}, .color = series_color(d.style.fixed, by_color, paint, s.label, k), .dash = d.style.dash};
    for (const std::size_t r : s.rows)
      if (d.keeps(r)) one.rows.push_back(r);
    if (patterns && !one.rows.empty())
      one.dash = pattern::pattern_dasharray(patterns->dash(patterns->value_at(one.rows.front())));
    series.push_back(std::move(one));
  }
  return series;
}

// Contour rings and dendrogram merges cut each series into pieces.
void cut_pieces(const data::DataFrame& table, std::vector<PathSeries>& series) {
  const std::vector<double>* pieces = numbers(table, transform::kContourRing);
  if (!pieces) pieces = numbers(table, "cluster_merge");
  if (!pieces) return;
  std::vector<PathSeries> cut;
  cut.reserve(series.size());
  for (PathSeries& s : series) {
    std::size_t from = 0;
    for (std::size_t k = 1; k <= s.rows.size(); ++k) {
      if (k < s.rows.size() && same_piece(*pieces, s.rows[k - 1], s.rows[k])) continue;
      cut.push_back({.rows = std::vector<std::size_t>(s.rows.begin() + static_cast<std::ptrdiff_t>(from),
                                                      s.rows.begin() + static_cast<std::ptrdiff_t>(k)),
                     .color = s.color, .dash = s.dash});
      from = k;
    }
  }
  series = std::move(cut);
}

// Great circles between the rows, split where they pass behind the sphere.
// Rows far apart are joined through many points, each tested against the
// horizon and projected, so the points are charged, not only the rows.
void write_globe_paths(std::string& out, const Draw& d, const std::vector<PathSeries>& series) {
  const globe::Globe& g = *d.space.globe;
  const StrokeStyle& style = d.style;
  work::Tally projected{.meter = d.panel.meter, .kind = work::Kind::ProjectedPoints};
  std::vector<globe::LonLat> dense;
  std::vector<std::size_t> tags;
  std::vector<std::vector<Point>> runs;
  std::vector<std::vector<std::size_t>> run_tags;
  for (const PathSeries& s : series) {
    const std::vector<std::size_t>& rows = s.rows;
    if (rows.size() < 2) continue;
    dense.clear();
    tags.clear();
    dense.push_back({d.xp[rows[0]], d.yp[rows[0]]});
    tags.push_back(0);
    for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
      const auto leg = globe::geodesic(d.xp[rows[k]], d.yp[rows[k]], d.xp[rows[k + 1]], d.yp[rows[k + 1]]);
      dense.insert(dense.end(), leg.begin(), leg.end());
      tags.insert(tags.end(), leg.size(), k);
      projected.add(static_cast<double>(leg.size()));
    }
    projected.add(1.0);  // the first row's place
    // A hidden point ends the run it follows; the next visible one starts
    // another.
    runs.clear();
    run_tags.clear();
    bool last_seen = false;
    for (std::size_t p = 0; p < dense.size(); ++p) {
      bool seen = g.cos_c(dense[p].lon, dense[p].lat) >= 0.0;
      Point screen{};
      if (seen) {
        const globe::Point at = g.project(dense[p].lon, dense[p].lat);
        screen = {at.x, at.y};
        seen = finite(screen);
      }
      if (!seen) {
        last_seen = false;
        continue;
      }
      if (!last_seen) {
        runs.emplace_back();
        run_tags.emplace_back();
      }
      runs.back().push_back(screen);
      run_tags.back().push_back(tags[p]);
      last_seen = true;
    }
    double offset = 0.0;
    for (std::size_t q = 0; q < runs.size(); ++q) {
      const auto& run = runs[q];
      if (run.size() < 2) continue;
      if (!d.ramp) {
        polyline(out, run, s.color, style.width, style.opacity, s.dash);
        continue;
      }
      const std::size_t cap = rows.size() - 2;
      // The points bent between two rows share their stretch's colour: it
      // is worked out once a stretch, not once a point.
      std::size_t last_m = 0;
      std::string last_color;
      offset = write_ramped_runs(
          out, run,
          [&](std::size_t i) {
            const std::size_t m = std::min(run_tags[q][i + 1], cap);
            if (last_color.empty() || m != last_m) {
              last_m = m;
              last_color = d.ramp_color(rows, m, m + 1);
            }
            return last_color;
          },
          s.dash, style.width, style.opacity, offset, "round", "round");
    }
    // Heads stand on a run that reaches a visible tip row.
    if (end_head(d.arrow) && !runs.empty() && g.cos_c(d.xp[rows.back()], d.yp[rows.back()]) >= 0.0) {
      const auto& run = runs.back();
      if (run.size() >= 2)
        head(out, run[run.size() - 2], run.back(), style.width, d.head_color(s, rows.back()), style.opacity);
    }
    if (start_head(d.arrow) && !runs.empty() && g.cos_c(d.xp[rows.front()], d.yp[rows.front()]) >= 0.0) {
      const auto& run = runs.front();
      if (run.size() >= 2) head(out, run[1], run[0], style.width, d.head_color(s, rows.front()), style.opacity);
    }
  }
  projected.flush();
}

// Every segment and head of every series in the cube, painted far to near.
void write_scene_paths(std::string& out, const Draw& d, const std::vector<PathSeries>& series) {
  const StrokeStyle& style = d.style;
  std::vector<std::pair<double, std::string>> items;
  std::vector<project::Screen> pts;
  for (const PathSeries& s : series) {
    const std::vector<std::size_t>& rows = s.rows;
    if (rows.size() < 2) continue;
    pts.clear();
    for (const std::size_t r : rows) pts.push_back(d.cube_of(r));
    double offset = 0.0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const project::Screen& a = pts[i];
      const project::Screen& b = pts[i + 1];
      std::string text;
      const std::string colour = d.ramp ? d.ramp_color(rows, i, i + 1) : std::string(s.color);
      segment_svg_capped(text, a.x, a.y, b.x, b.y, colour, style.width, style.opacity, s.dash, offset, "round");
      offset += std::hypot(b.x - a.x, b.y - a.y);
      items.emplace_back((a.depth + b.depth) / 2, std::move(text));
    }
    const std::size_t last = pts.size() - 1;
    if (end_head(d.arrow)) {
      std::string text;
      head(text, {pts[last - 1].x, pts[last - 1].y}, {pts[last].x, pts[last].y}, style.width,
           d.head_color(s, rows.back()), style.opacity);
      if (!text.empty()) items.emplace_back(pts[last].depth, std::move(text));
    }
    if (start_head(d.arrow)) {
      std::string text;
      head(text, {pts[1].x, pts[1].y}, {pts[0].x, pts[0].y}, style.width, d.head_color(s, rows.front()),
           style.opacity);
      if (!text.empty()) items.emplace_back(pts[0].depth, std::move(text));
    }
  }
  work::charge(d.panel.meter, work::Kind::SortSteps, work::sort_steps(items.size()));
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& item : items) out += item.second;
}

// One polyline (or ramped runs) per series in a flat or polar panel.
void write_plane_paths(std::string& out, const Draw& d, const std::vector<PathSeries>& series) {
  const StrokeStyle& style = d.style;
  std::vector<Point> pts;
  for (const PathSeries& s : series) {
    const std::vector<std::size_t>& rows = s.rows;
    if (rows.size() < 2) continue;
    pts.clear();
    for (const std::size_t r : rows) pts.push_back(d.plane_of(r));
    if (d.ramp) {
      write_ramped_runs(
          out, pts, [&](std::size_t i) { return d.ramp_color(rows, i, i + 1); }, s.dash, style.width,
          style.opacity, 0.0, "round", "round");
    } else {
      polyline(out, pts, s.color, style.width, style.opacity, s.dash);
    }
    const std::size_t last = pts.size() - 1;
    if (end_head(d.arrow))
      head(out, pts[last - 1], pts[last], style.width, d.head_color(s, rows.back()), style.opacity);
    if (start_head(d.arrow))
      head(out, pts[1], pts[0], style.width, d.head_color(s, rows.front()), style.opacity);
  }
}

}  // namespace

void write_path(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                const Panel& panel, std::string_view x_field, std::string_view y_field, const point::Space& space,
                const Paint& paint) {
  // 1. Positions and rows.
  const auto cols = columns(table, panel, x_field, y_field, space);
  if (!cols || cols->n < 2) return;

  // 2. Patterns, the stroke ramp and the style.
  const auto patterns = pattern::PatternMap::resolve(layer, table, whole);
  const ir::ChannelDef* color = ir::own_binding(layer, ir::Channel::Color);
  const StrokeStyle style = StrokeStyle::of(layer, 2.0);
  auto ramp = StrokeRamp::resolve(layer, table, whole, paint.stops, paint.stop_channels);
  // Contour levels colour the lines only when nothing else does: a set
  // colour is the user's choice, such as dark lines over filled bands.
  if (!ramp && !color && !style.fixed)
    ramp = StrokeRamp::of(table, whole, transform::kContourLevel, paint.stops, nullptr, paint.stop_channels);
  const Draw d{.xp = cols->x.values(), .yp = cols->y.values(), .zp = cols->z, .panel = panel, .space = space,
                   .style = style, .ramp = ramp, .arrow = arrow_of(layer)};

  // 3. The group.
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);

  // 4. Series, cut into pieces.
  auto series = path_series(layer, table, d, cols->n, color, patterns, paint);
  if (series) {
    cut_pieces(table, *series);
    // 5. Drawing, by space.
    if (space.globe) write_globe_paths(out, d, *series);
    else if (space.scene) write_scene_paths(out, d, *series);
    else write_plane_paths(out, d, *series);
  }

  // 6. The group's end.
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::path
