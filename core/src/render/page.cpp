#include "render/page.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "findings/diagnostic.h"
#include "grammar/scopes.h"
#include "render/svg/renderer.h"
#include "values/num.h"

namespace kiv::render::page {

namespace {

constexpr double kGap = ir::kCellGap;
constexpr std::size_t kRoom = 98304;
// Plot areas narrower than this along an axis are not lined up: they would
// leave too little room to draw in.
constexpr double kLeastSpan = 24.0;
// Edges this close count as one.
constexpr double kEdgeSlack = 0.5;

ir::Channel channel_of(Axis axis) { return axis == Axis::X ? ir::Channel::X : ir::Channel::Y; }

const AxisFacts& facts_of(const Drawn& drawn, Axis axis) { return axis == Axis::X ? drawn.x : drawn.y; }

std::optional<layout::Span>& span_of(layout::Fit& fit, Axis axis) { return axis == Axis::X ? fit.x_span : fit.y_span; }

// The drawing's plot area along `axis`, in cell pixels.
layout::Span drawn_span(const Drawn& drawn, Axis axis) {
  return axis == Axis::X ? layout::Span{drawn.plot_left, drawn.plot_right}
                         : layout::Span{drawn.plot_top, drawn.plot_bottom};
}

double cell_start(const Cell& cell, Axis axis) { return axis == Axis::X ? cell.x0 : cell.y0; }

// Whether the plot sets `free` on `channel`: on its own axis definition, its
// plot-wide binding or any layer's binding.
bool free_on(const ir::PlotSpec& plot, ir::Channel channel) {
  if (channel == ir::Channel::X && plot.x && plot.x->free) return true;
  if (channel == ir::Channel::Y && plot.y && plot.y->free) return true;
  if (auto it = plot.channels.find(channel); it != plot.channels.end() && it->second.free) return true;
  return std::any_of(plot.layers.begin(), plot.layers.end(), [&](const ir::Layer& layer) {
    auto it = layer.encodings.find(channel);
    return it != layer.encodings.end() && it->second.free;
  });
}

// Whether a plot's panels can be stretched to a span handed to it: a fixed
// ratio or a wrapped facet lays them out by rules of its own.
bool stretchable(const ir::PlotSpec& plot) {
  return !plot.theme.resolved().ratio && !(plot.facet && plot.facet->wrap);
}

// Sets `range` as the limits of a definition that states none; says whether
// it did.
bool state_limits(ir::ChannelDef& def, const layout::Span& range) {
  if (def.limits) return false;
  def.limits = ir::Limits{range.first, range.second};
  return true;
}

// Writes the group's range into the plot copy: its own axis definition, its
// plot-wide binding and every layer's binding of the axis, where these state
// no limits. Says whether something was written.
bool write_range(ir::PlotSpec& plot, Axis axis, const layout::Span& range) {
  const ir::Channel channel = channel_of(axis);
  bool wrote = false;
  std::optional<ir::ChannelDef>& own = axis == Axis::X ? plot.x : plot.y;
  if (own) wrote |= state_limits(*own, range);
  if (auto it = plot.channels.find(channel); it != plot.channels.end()) wrote |= state_limits(it->second, range);
  for (ir::Layer& layer : plot.layers)
    if (auto it = layer.encodings.find(channel); it != layer.encodings.end())
      wrote |= state_limits(it->second, range);
  return wrote;
}

std::vector<std::string> sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

// A categorical group: one order when the clustering members agree on it
// and every member holds its entries; else a Warning when the members'
// categories differ.
void share_categories(const std::vector<std::size_t>& members, Axis axis, const std::string& field,
                      const std::vector<Drawn>& drawings, Shared& shared, findings::Diagnostics& out) {
  static const std::vector<std::string> kNone;
  const auto list_of = [&](std::size_t i) -> const std::vector<std::string>& {
    const auto& cats = facts_of(drawings[i], axis).categories;
    return cats ? *cats : kNone;
  };
  const std::vector<std::vector<std::string>> candidates =
      clustered_categories(members, axis, field, shared.plots, drawings);
  if (!candidates.empty() &&
      std::all_of(candidates.begin(), candidates.end(), [&](const auto& c) { return c == candidates.front(); })) {
    const std::vector<std::string> entries = sorted(candidates.front());
    if (std::all_of(members.begin(), members.end(), [&](std::size_t i) { return sorted(list_of(i)) == entries; })) {
      for (std::size_t i : members) {
        layout::Fit& fit = shared.fits[i];
        (axis == Axis::X ? fit.x_categories : fit.y_categories) = candidates.front();
      }
      return;
    }
  }
  const std::vector<std::string>& first = list_of(members.front());
  if (std::any_of(members.begin(), members.end(), [&](std::size_t i) { return list_of(i) != first; }))
    out.push_back({fmt::format("kiv: composed plots share `{0}` on {1}, but their categories differ, so each is drawn "
                               "against its own slots. Give both plots the same rows for `{0}` — or facet by it "
                               "instead of composing — if they are meant to line up.",
                               field, axis == Axis::X ? "x" : "y"),
                   findings::DiagnosticLevel::Warning});
}

// The smallest low and largest high end of the members' axes, read by
// `ends` from each member's facts; NaN ends are passed over.
template <typename Ends>
layout::Span union_of(const std::vector<std::size_t>& members, Axis axis, const std::vector<Drawn>& drawings,
                      Ends ends) {
  layout::Span out{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (std::size_t i : members) {
    const auto [lo, hi] = ends(facts_of(drawings[i], axis));
    if (!std::isnan(lo)) out.first = std::min(out.first, lo);
    if (!std::isnan(hi)) out.second = std::max(out.second, hi);
  }
  return out;
}

// A numeric group: the union of the members' axes as placed (padding and
// bar support included), written as limits wherever a member states none,
// so that no member's marks land on its frame or lose rows to the shared
// range; the union of the ranges their ticks were chosen over is the
// domain those members choose their ticks over.
void share_range(const std::vector<std::size_t>& members, Axis axis, const std::vector<Drawn>& drawings,
                 Shared& shared) {
  const auto [lo, hi] = union_of(members, axis, drawings, [](const AxisFacts& f) {
    return layout::Span{f.extent_low, f.extent_high};
  });
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return;
  const layout::Span domain = union_of(members, axis, drawings, [](const AxisFacts& f) {
    return layout::Span{f.domain_low, f.domain_high};
  });
  const bool domain_usable = std::isfinite(domain.first) && std::isfinite(domain.second) && domain.first <= domain.second;
  for (std::size_t i : members) {
    const AxisFacts& f = facts_of(drawings[i], axis);
    const layout::Span range =
        f.log_base ? layout::Span{std::pow(*f.log_base, lo), std::pow(*f.log_base, hi)} : layout::Span{lo, hi};
    // An exponent past the largest number names no limit.
    if (!std::isfinite(range.first) || !std::isfinite(range.second)) continue;
    if (!write_range(shared.plots[i], axis, range)) continue;
    layout::Fit& fit = shared.fits[i];
    (axis == Axis::X ? fit.x_domain_stated : fit.y_domain_stated) = true;
    if (domain_usable) (axis == Axis::X ? fit.x_domain : fit.y_domain) = domain;
  }
}

// One plot-area extent for the group, when every member can take it and
// they overlap by enough; only the bottom (x) or leftmost (y) cells label
// the axis.
void share_extent(const std::vector<std::size_t>& members, Axis axis, const std::vector<Cell>& cells,
                  const std::vector<Drawn>& drawings, Shared& shared) {
  const ir::Channel other = axis == Axis::X ? ir::Channel::Y : ir::Channel::X;
  for (std::size_t i : members)
    if (!stretchable(*cells[i].plot) || free_on(*cells[i].plot, other)) return;
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
  for (std::size_t i : members) {
    const layout::Span s = drawn_span(drawings[i], axis);
    lo = std::max(lo, cell_start(cells[i], axis) + s.first);
    hi = std::min(hi, cell_start(cells[i], axis) + s.second);
  }
  if (!(hi - lo >= kLeastSpan)) return;
  if (axis == Axis::X) {
    double bottom = -std::numeric_limits<double>::infinity();
    for (std::size_t i : members) bottom = std::max(bottom, cells[i].y1);
    for (std::size_t i : members) {
      shared.fits[i].x_span = layout::Span{lo - cells[i].x0, hi - cells[i].x0};
      shared.fits[i].show_x_axis = cells[i].y1 >= bottom - kEdgeSlack;
    }
  } else {
    double left = std::numeric_limits<double>::infinity();
    for (std::size_t i : members) left = std::min(left, cells[i].x0);
    for (std::size_t i : members) {
      shared.fits[i].y_span = layout::Span{lo - cells[i].y0, hi - cells[i].y0};
      shared.fits[i].show_y_axis = cells[i].x0 <= left + kEdgeSlack;
    }
  }
}

// The settings of one cell at its rectangle's size with `fit`.
svg::SvgRenderer cell_renderer(const Cell& cell, const ir::PlotSpec& plot, layout::Fit fit, work::Meter* meter) {
  svg::SvgRenderer settings = svg::cell_settings(plot.theme.resolved(), cell.x1 - cell.x0, cell.y1 - cell.y0);
  settings.fit = std::move(fit);
  settings.meter = meter;
  return settings;
}

}  // namespace

void place(const ir::Figure& figure, double x0, double y0, double x1, double y1, std::vector<Cell>& cells) {
  if (const ir::PlotSpec* plot = figure.plot()) {
    cells.push_back(Cell{.plot = plot, .x0 = x0, .y0 = y0, .x1 = x1, .y1 = y1});
    return;
  }
  const ir::PageSpec& page = *figure.page();
  const bool beside = page.arrange == ir::Arrange::Beside;
  const double length = beside ? x1 - x0 : y1 - y0;
  const std::size_t n = page.cells.size();
  const double gaps = n == 0 ? 0.0 : kGap * static_cast<double>(n - 1);
  const double avail = std::max(length - gaps, 0.0);

  std::vector<std::optional<double>> answers;
  answers.reserve(n);
  double fixed_sum = 0.0;
  std::size_t flexible = 0;
  for (const auto& child : page.cells) {
    answers.push_back(child.ask(beside));
    if (answers.back())
      fixed_sum += *answers.back();
    else
      ++flexible;
  }

  std::vector<double> sizes(n);
  if (flexible > 0) {
    const double share = std::max((avail - fixed_sum) / static_cast<double>(flexible), 0.0);
    for (std::size_t i = 0; i < n; ++i) sizes[i] = answers[i] ? *answers[i] : share;
  } else {
    // Fixed sizes are stretched or shrunk to fill the room exactly.
    const double factor = fixed_sum > 0.0 ? avail / fixed_sum : 1.0;
    for (std::size_t i = 0; i < n; ++i) sizes[i] = *answers[i] * factor;
  }

  double at = beside ? x0 : y0;
  for (std::size_t i = 0; i < n; ++i) {
    if (beside)
      place(page.cells[i], at, y0, at + sizes[i], y1, cells);
    else
      place(page.cells[i], x0, at, x1, at + sizes[i], cells);
    at += sizes[i] + kGap;
  }
}

std::vector<std::vector<std::size_t>> groups(const std::vector<Drawn>& drawings, Axis axis) {
  std::vector<std::pair<std::string, std::vector<std::size_t>>> named;
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    const std::string& field = axis == Axis::X ? drawings[i].x.field : drawings[i].y.field;
    if (field.empty()) continue;
    auto it = std::find_if(named.begin(), named.end(), [&](const auto& g) { return g.first == field; });
    if (it == named.end())
      named.push_back({field, {i}});
    else
      it->second.push_back(i);
  }
  std::vector<std::vector<std::size_t>> out;
  for (auto& [name, members] : named)
    if (members.size() >= 2) out.push_back(std::move(members));
  return out;
}

std::vector<Drawn> measure_cells(const std::vector<Cell>& cells, const data::Tables& tables, Plans& plans,
                                 work::Meter* meter) {
  std::vector<Drawn> out;
  out.reserve(cells.size());
  plans.clear();
  plans.reserve(cells.size());
  for (const Cell& cell : cells) {
    const svg::SvgRenderer settings = cell_renderer(cell, *cell.plot, layout::Fit{}, meter);
    plans.push_back(std::make_unique<plan::Settled>());
    plan::settle(*plans.back(), settings, *cell.plot, tables);
    out.push_back(settings.measure(*plans.back()));
  }
  return out;
}

std::vector<ir::PlotSpec> copy_plots(const std::vector<Cell>& cells) {
  std::vector<ir::PlotSpec> out;
  out.reserve(cells.size());
  for (const Cell& cell : cells) out.push_back(*cell.plot);
  return out;
}

std::vector<std::vector<std::string>> clustered_categories(std::span<const std::size_t> members, Axis axis,
                                                           std::string_view field,
                                                           const std::vector<ir::PlotSpec>& plots,
                                                           const std::vector<Drawn>& drawings) {
  std::vector<std::vector<std::string>> out;
  for (std::size_t i : members) {
    if (!grammar::cluster_orders(plots[i], channel_of(axis), field)) continue;
    const auto& cats = facts_of(drawings[i], axis).categories;
    if (cats) out.push_back(*cats);
  }
  return out;
}

std::vector<layout::Span> placed_spans(Axis axis, const std::vector<Cell>& cells, const std::vector<Drawn>& drawings,
                                       const std::vector<layout::Fit>& fits) {
  std::vector<layout::Span> out;
  out.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::optional<layout::Span>& fitted = axis == Axis::X ? fits[i].x_span : fits[i].y_span;
    const layout::Span s = fitted ? *fitted : drawn_span(drawings[i], axis);
    const double offset = cell_start(cells[i], axis);
    out.emplace_back(offset + s.first, offset + s.second);
  }
  return out;
}

std::vector<std::pair<std::size_t, double>> title_positions(std::span<const std::size_t> members,
                                                            const std::vector<Drawn>& drawings,
                                                            const std::vector<layout::Span>& x_spans) {
  std::vector<std::pair<std::size_t, double>> out;
  for (std::size_t i : members) {
    const Drawn& d = drawings[i];
    if (!d.y_title_x) continue;
    out.emplace_back(i, x_spans[i].first - (d.plot_left - *d.y_title_x));
  }
  return out;
}

Shared share(const std::vector<Cell>& cells, const std::vector<Drawn>& drawings, findings::Diagnostics& out) {
  Shared shared;
  shared.fits.resize(cells.size());
  shared.plots = copy_plots(cells);
  for (Axis axis : {Axis::X, Axis::Y}) {
    for (const std::vector<std::size_t>& members : groups(drawings, axis)) {
      const std::string& field = facts_of(drawings[members.front()], axis).field;
      const bool categorical = std::any_of(members.begin(), members.end(), [&](std::size_t i) {
        return facts_of(drawings[i], axis).categories.has_value();
      });
      if (categorical)
        share_categories(members, axis, field, drawings, shared, out);
      else
        share_range(members, axis, drawings, shared);
      share_extent(members, axis, cells, drawings, shared);
    }
  }
  return shared;
}

void align(const std::vector<Cell>& cells, const std::vector<Drawn>& drawings, std::vector<layout::Fit>& fits) {
  const std::size_t n = cells.size();
  // What keeps a cell out of every line whatever its edge: a free scale, a
  // fixed ratio or a wrapped facet.
  std::vector<bool> fixed(n);
  for (std::size_t i = 0; i < n; ++i) {
    const ir::PlotSpec& plot = *cells[i].plot;
    fixed[i] = !stretchable(plot) || std::any_of(ir::kAllChannels.begin(), ir::kAllChannels.end(),
                                                 [&](ir::Channel c) { return free_on(plot, c); });
  }

  for (Axis axis : {Axis::X, Axis::Y}) {
    // The groups that sharing aligned, by member.
    std::vector<std::vector<std::size_t>> aligned;
    for (auto& members : groups(drawings, axis)) {
      layout::Fit& first = fits[members.front()];
      if (span_of(first, axis)) aligned.push_back(std::move(members));
    }
    std::vector<const std::vector<std::size_t>*> group_of(n, nullptr);
    for (const auto& members : aligned)
      for (std::size_t i : members) group_of[i] = &members;

    std::vector<layout::Span> spans = placed_spans(axis, cells, drawings, fits);
    const std::vector<layout::Span> before = spans;
    std::vector<std::vector<std::size_t>> start_lines;

    for (const bool start : {true, false}) {
      const auto edge_of = [&](std::size_t i) {
        const Cell& c = cells[i];
        return axis == Axis::X ? (start ? c.x0 : c.x1) : (start ? c.y0 : c.y1);
      };
      const auto passes = [&](std::size_t i) {
        if (fixed[i]) return false;
        if (axis == Axis::X && start) return fits[i].show_y_axis;
        if (axis == Axis::Y && !start) return fits[i].show_x_axis;
        return true;
      };
      std::vector<std::pair<double, std::vector<std::size_t>>> lines;
      for (std::size_t i = 0; i < n; ++i) {
        if (!passes(i)) continue;
        const double e = edge_of(i);
        if (const auto* members = group_of[i];
            members && !std::all_of(members->begin(), members->end(), [&](std::size_t m) {
              return passes(m) && std::abs(edge_of(m) - e) <= kEdgeSlack;
            }))
          continue;
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const auto& l) { return std::abs(l.first - e) <= kEdgeSlack; });
        if (line == lines.end())
          lines.push_back({e, {i}});
        else
          line->second.push_back(i);
      }
      for (const auto& [e, members] : lines) {
        if (members.size() < 2) continue;
        if (start) {
          double v = -std::numeric_limits<double>::infinity();
          for (std::size_t i : members) v = std::max(v, spans[i].first);
          for (std::size_t i : members)
            if (spans[i].second - v >= kLeastSpan) spans[i].first = v;
        } else {
          double v = std::numeric_limits<double>::infinity();
          for (std::size_t i : members) v = std::min(v, spans[i].second);
          for (std::size_t i : members)
            if (v - spans[i].first >= kLeastSpan) spans[i].second = v;
        }
      }
      if (axis == Axis::X && start)
        for (auto& line : lines) start_lines.push_back(std::move(line.second));
    }

    for (std::size_t i = 0; i < n; ++i) {
      if (spans[i] == before[i]) continue;
      const double offset = cell_start(cells[i], axis);
      span_of(fits[i], axis) = layout::Span{spans[i].first - offset, spans[i].second - offset};
    }

    // One column's rotated y titles stand on the leftmost of their places.
    for (const auto& line : start_lines) {
      const auto places = title_positions(line, drawings, spans);
      if (places.empty()) continue;
      double m = std::numeric_limits<double>::infinity();
      for (const auto& [i, x] : places) m = std::min(m, x);
      for (const auto& [i, x] : places) fits[i].y_title_x = m - cells[i].x0;
    }
  }
}

PageResult render(const ir::Figure& page, const data::Tables& tables, work::Meter* meter, bool stop_without_room) {
  const double width = page.ask(true).value_or(ir::kDefaultWidth);
  const double height = page.ask(false).value_or(ir::kDefaultHeight);
  std::vector<Cell> cells;
  place(page, 0.0, 0.0, width, height, cells);

  // Measure every cell; measure again those that hide a shared axis, since
  // their margins change; share and align from what the measures report.
  // Only the last drawing writes each cell's marks. A cell's data is
  // settled once: measuring it again, and drawing it, lay it out anew for
  // the fit it is given.
  Plans plans;
  std::vector<Drawn> drawings = measure_cells(cells, tables, plans, meter);
  {
    findings::Diagnostics dropped;
    const Shared first = share(cells, drawings, dropped);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const layout::Fit& f = first.fits[i];
      if (f.show_x_axis && f.show_y_axis) continue;
      layout::Fit hidden;
      hidden.show_x_axis = f.show_x_axis;
      hidden.show_y_axis = f.show_y_axis;
      const svg::SvgRenderer settings = cell_renderer(cells[i], *cells[i].plot, std::move(hidden), meter);
      plan::settle_layout(*plans[i], settings);
      drawings[i] = settings.measure(*plans[i]);
    }
  }
  PageResult result;
  Shared shared = share(cells, drawings, result.diagnostics);
  align(cells, drawings, shared.fits);
  drawings = {};
  // A shared range written into a cell's limits cuts its rows within it:
  // that cell's data is settled again, and its first plan is let go now, all
  // but its tables' rows sorted into their cuts, which no limit changes.
  std::vector<data::CutCache> sorted(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (shared.fits[i].x_domain_stated || shared.fits[i].y_domain_stated) {
      sorted[i] = std::move(plans[i]->cuts.buckets);
      plans[i].reset();
    }

  std::string& doc = result.svg;
  doc.reserve(kRoom);
  // The meter counts each cell's bytes as the cell writes them, and the
  // page's own bytes here: the cells' copied into the page are not counted
  // again, so the page costs the bytes of its document.
  work::DocumentMeter written{meter};
  svg::write_root(doc, width, height, svg::kPageRole, fmt::format("A page of {} plots", cells.size()));
  if (std::any_of(cells.begin(), cells.end(),
                  [](const Cell& c) { return svg::paints_background(c.plot->theme.resolved()); }))
    svg::write_page_background(doc, width, height);

  // Once a cell's layout leaves it no room, the page is refused: no cell's
  // marks are written from there on, unless they could add findings of
  // their own, and the page writes no document.
  bool refused = false;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& cell = cells[i];
    const svg::SvgRenderer settings = cell_renderer(cell, shared.plots[i], std::move(shared.fits[i]), meter);
    if (plans[i]) {
      plan::settle_layout(*plans[i], settings);
    } else {
      plans[i] = std::make_unique<plan::Settled>();
      plans[i]->cuts.buckets = std::move(sorted[i]);
      plan::settle(*plans[i], settings, shared.plots[i], tables);
    }
    std::optional<findings::Diagnostics> unwritten;
    if (refused) {
      unwritten = settings.findings_without_marks(*plans[i]);
    } else if (stop_without_room) {
      unwritten = settings.refusal_without_room(*plans[i]);
      refused = unwritten.has_value();
    }
    if (unwritten) {
      plans[i].reset();
      for (auto& d : *unwritten) result.diagnostics.push_back(std::move(d));
      continue;
    }
    Drawn drawn = settings.write(*plans[i]);
    plans[i].reset();
    if (refused) {
      for (auto& d : drawn.diagnostics) result.diagnostics.push_back(std::move(d));
      continue;
    }
    // The cell's own root element becomes a nested one at the cell's place.
    constexpr std::string_view kRootStart = "<svg ";
    written.sync(doc);
    if (drawn.svg.starts_with(kRootStart)) {
      doc += kRootStart;
      written.charged = doc.size();  // the cell counted its root's start
      fmt::format_to(std::back_inserter(doc), "x=\"{}\" y=\"{}\" ", num::fixed(cell.x0, 2), num::fixed(cell.y0, 2));
      written.sync(doc);
      doc.append(drawn.svg, kRootStart.size());
    } else {
      doc += drawn.svg;
    }
    written.charged = doc.size();
    for (auto& d : drawn.diagnostics) result.diagnostics.push_back(std::move(d));
  }
  if (refused) {
    doc.clear();
    return result;
  }
  doc += "</svg>\n";
  written.sync(doc);
  return result;
}

}  // namespace kiv::render::page
