/*
 * Turns rows of position, measure value and density into SVG violin outlines. `write_violin`
 * checks the columns, works out in category units how far a violin may reach from its centre,
 * gathers neighbouring rows into runs and writes one polygon or path per run inside a clip group.
 * It relies on row order: the rows of one violin must stand together and follow the measure, since
 * nothing here sorts them. Points are first built as text, which `stair` reads back and rewrites
 * when the mark is a step.
 */
#include "render/marks/violin.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "grammar/scopes.h"
#include "render/text.h"
#include "transform/grouping.h"

namespace kiv::render::marks::violin {

namespace {

// A number that fills the whole piece of text; none otherwise.
std::optional<double> number(std::string_view s) {
  // from_chars takes no leading space or plus sign but does accept "inf" and "nan", so callers
  // have to test for finite values themselves.
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Comparing `end` rejects text with a tail, such as "1.5px", which from_chars alone would report
  // as a successful 1.5.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Unlike std::isspace, this does not depend on the locale and is defined for negative char values.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// For "0,0 2,1" the path moves to 0,0, draws across to 2,0 and then on to 2,1.
std::string stair(std::string_view points) {
  std::string out;
  // Empty until a point is accepted, so the path still opens with M when the first pieces are
  // skipped.
  std::optional<double> last_y;
  std::size_t i = 0;
  while (i < points.size()) {
    while (i < points.size() && is_space(points[i])) ++i;
    std::size_t j = i;
    while (j < points.size() && !is_space(points[j])) ++j;
    const std::string_view piece = points.substr(i, j - i);
    i = j;
    if (piece.empty()) continue;
    const std::size_t comma = piece.find(',');
    if (comma == std::string_view::npos) continue;
    const auto x = number(piece.substr(0, comma));
    const auto y = number(piece.substr(comma + 1));
    // A number that is not finite never reaches the document.
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) continue;
    auto it = std::back_inserter(out);
    if (!last_y) fmt::format_to(it, FMT_COMPILE("M{},{}"), num::Fixed{*x, 2}, num::Fixed{*y, 2});
    else
      fmt::format_to(it, FMT_COMPILE(" L{},{} L{},{}"), num::Fixed{*x, 2}, num::Fixed{*last_y, 2}, num::Fixed{*x, 2},
                     num::Fixed{*y, 2});
    last_y = *y;
  }
  return out;
}

void write_violin(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                  const Panel& panel, std::string_view x_field, std::string_view y_field, bool on_y,
                  const Paint& paint, pattern::FillTexture& textures) {
  const ir::Mark mark = layer.mark;
  const bool filled = mark == ir::Mark::Area || mark == ir::Mark::Ribbon;
  if (!filled && mark != ir::Mark::Line && mark != ir::Mark::Step) return;
  const std::string_view cat_field = on_y ? y_field : x_field;
  const std::string_view measure_field = on_y ? x_field : y_field;
  const auto cats = positions(table, cat_field, on_y ? panel.y_slots : panel.x_slots);
  if (!cats) return;
  const std::vector<double>* measure = table.float_col(measure_field);
  const std::vector<double>* width = table.float_col("width");
  if (!measure || !width) return;
  const auto p = cats->values();
  // The shortest column sets the row count, which keeps the plain indexing below inside all three.
  const std::size_t n = std::min({p.size(), measure->size(), width->size()});
  if (n < 2) return;
  double wmax = -std::numeric_limits<double>::infinity();
  for (std::size_t r = 0; r < n; ++r)
    if (std::isfinite((*width)[r])) wmax = std::max(wmax, (*width)[r]);
  // Also catches a column without a finite width, where wmax is still minus infinity, and keeps
  // the later division by wmax away from zero.
  if (!(wmax > 0)) return;

  const std::optional<std::string> fixed_color = style_fixed_color(layer);
  const auto patterns = pattern::PatternMap::resolve(layer, table, whole);
  const data::Texts* keys = nullptr;
  {
    std::string_view key_field;
    if (const ir::ChannelDef* c = ir::own_binding(layer, ir::Channel::Color)) key_field = c->field;
    else if (const ir::ChannelDef* g = ir::own_binding(layer, ir::Channel::Group)) key_field = g->field;
    else if (patterns) key_field = patterns->field;
    if (!key_field.empty()) keys = table.str_col(key_field);
  }

  const double cat_lo = on_y ? panel.y_lo : panel.x_lo;
  const double cat_hi = on_y ? panel.y_hi : panel.x_hi;
  const double extent = on_y ? panel.bottom - panel.top : panel.right - panel.left;
  const double t_px = bar_thickness_svg(p, n, false, extent, cat_lo, cat_hi, panel.meter);
  const double span = cat_hi - cat_lo;
  // Converts the thickness from pixels to category units: 80 px on a 400 px axis spanning 4 units
  // is 0.8. The NaN test is needed because std::max(NaN, 1e-12) returns NaN.
  const double t = t_px * (std::isnan(span) ? 1e-12 : std::max(span, 1e-12)) / extent;

  const auto dodge = Dodge::resolve(layer, table, cat_field, panel.meter);
  const double g = dodge ? static_cast<double>(dodge->groups) : 1.0;
  const double reach =
      layer.density && layer.density->reach && std::isfinite(*layer.density->reach) && *layer.density->reach > 0
          ? *layer.density->reach
          : 0.4;
  // Lanes share the reach: with the default 0.4 and two dodge groups, a violin extends at most 0.2
  // units from its centre.
  const double scale = reach / g;

  std::vector<std::string> split_keys;
  for (const std::string_view f : grammar::split_fields_of(layer)) split_keys.emplace_back(f);
  const auto ranks = transform::split_rank(table, split_keys, panel.meter);

  // Runs: consecutive kept rows at the same position (bit for bit) and of
  // the same split group.
  std::vector<std::vector<std::size_t>> runs;
  // Rows past the end of `ranks` match only each other; without ranks all rows count as one group.
  const auto same_group = [&](std::size_t a, std::size_t b) {
    if (!ranks) return true;
    const bool a_in = a < ranks->size(), b_in = b < ranks->size();
    if (!a_in || !b_in) return a_in == b_in;
    return (*ranks)[a] == (*ranks)[b];
  };
  for (std::size_t r = 0; r < n; ++r) {
    // A skipped row does not end a run, because the next row is compared with the last one kept.
    if (!std::isfinite(p[r]) || !std::isfinite((*measure)[r]) || !std::isfinite((*width)[r])) continue;
    if (!runs.empty()) {
      const std::size_t last = runs.back().back();
      // Only the newest run is looked at, so a category that returns after another one starts a
      // second violin. Comparing bits also keeps 0.0 and -0.0 apart.
      if (std::bit_cast<std::uint64_t>(p[last]) == std::bit_cast<std::uint64_t>(p[r]) && same_group(last, r)) {
        runs.back().push_back(r);
        continue;
      }
    }
    runs.push_back({r});
  }

  double default_opacity = 0.82;
  if (!dodge) {
    std::vector<double> firsts;
    firsts.reserve(runs.size());
    for (const auto& run : runs) firsts.push_back(p[run.front()]);
    work::charge(panel.meter, work::Kind::RowsRead, 2 * static_cast<double>(firsts.size()));
    work::charge(panel.meter, work::Kind::SortSteps, work::sort_steps(firsts.size()));
    // Sorting brings equal positions together, so comparing neighbours is enough: runs at 1, 2, 1
    // become 1, 1, 2, and the shared position lowers the default opacity so that overlapping
    // violins show through.
    std::sort(firsts.begin(), firsts.end());
    for (std::size_t k = 1; k < firsts.size(); ++k)
      if (firsts[k] - firsts[k - 1] < 1e-9) default_opacity = 0.4;
  }
  const double fill_opacity = layer.style.opacity.value_or(default_opacity);
  const double stroke_opacity = layer.style.opacity.value_or(0.9);
  const double stroke_width = layer.style.size.value_or(1.5);
  const std::optional<std::string_view> texture = style_pattern(layer);
  const std::string_view dash = pattern::pattern_dasharray(texture);

  fmt::format_to(std::back_inserter(out), FMT_COMPILE("  <g clip-path=\"url(#{})\">\n"), panel.clip_id);
  std::string pts;
  for (const auto& run : runs) {
    if (run.size() < 2) continue;
    // The first row speaks for the whole run when colour, dodge lane and pattern are looked up.
    const std::size_t r = run.front();
    std::string_view c = fixed_color ? std::string_view(*fixed_color) : kDefaultColor;
    if (!fixed_color && keys && r < keys->size() && paint.colors && !paint.colors->empty()) {
      const auto hit = paint.colors->find((*keys)[r]);
      if (hit != paint.colors->end()) c = hit->second;
    }
    double cc = p[r];
    // Centres the lanes on the slot: with g = 2 and t = 0.8, ranks 0 and 1 move by -0.2 and +0.2.
    if (dodge && r < dodge->ranks.size()) cc += (static_cast<double>(dodge->ranks[r]) - (g - 1) / 2) * t / g;

    // Every number must be finite before the element is written.
    bool finite = true;
    pts.clear();
    // Takes category first and measure second, whichever way the plot lies. A bad point only
    // clears `finite`; the element is then dropped as a whole.
    const auto point = [&](double u, double v) {
      const auto [px, py] = on_y ? panel.at(v, u) : panel.at(u, v);
      if (!std::isfinite(px) || !std::isfinite(py)) finite = false;
      fmt::format_to(std::back_inserter(pts), FMT_COMPILE("{},{} "), num::Fixed{px, 2}, num::Fixed{py, 2});
    };
    // The widest row gets the full `scale`: a width of 3 with wmax 6 and scale 0.4 gives 0.2.
    const auto half = [&](std::size_t i) { return (*width)[i] / wmax * scale; };
    for (const std::size_t i : run) point(cc + half(i), (*measure)[i]);

    if (filled) {
      std::optional<std::string_view> tex = texture;
      if (patterns) tex = patterns->fill_texture(patterns->value_at(r));
      const std::string fill = textures.fill(out, tex, c);
      // Walking back in reverse closes the polygon without crossing its first side, along the
      // mirrored edge for a ribbon and along the centre for an area.
      for (auto i = run.rbegin(); i != run.rend(); ++i)
        point(mark == ir::Mark::Ribbon ? cc - half(*i) : cc, (*measure)[*i]);
      if (!finite || !std::isfinite(fill_opacity)) continue;
      fmt::format_to(std::back_inserter(out), FMT_COMPILE("    <polygon points=\"{}\" fill=\"{}\" fill-opacity=\"{}\"/>\n"),
                     pts, fill, num::Fixed{fill_opacity, 3});
    } else {
      if (!finite || !std::isfinite(stroke_opacity) || !std::isfinite(stroke_width)) continue;
      // In SVG path data, coordinate pairs that follow an M are joined by lines, so the points
      // text needs just the one letter in front.
      const std::string d = mark == ir::Mark::Step ? stair(pts) : "M" + pts;
      fmt::format_to(std::back_inserter(out),
                     FMT_COMPILE("    <path d=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"{}\" "
                                 "stroke-opacity=\"{}\"{}/>\n"),
                     d, c, num::Shortest{stroke_width}, num::Fixed{stroke_opacity, 3}, dash);
    }
  }
  out += "  </g>\n";
}

}  // namespace kiv::render::marks::violin
