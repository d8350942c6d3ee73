/*
 * Checks a whole figure: first each plot by itself, then the sizes stated on a page and its nested
 * pages, then the rules that hold between plots sharing a page. Those last rules file what they
 * find under an axis and a column, and report when two plots disagree about the same pair. One set
 * of table answers serves the plot checks and the cluster orders, so repeated questions about one
 * table share their work. A figure that is a single plot stops before the rules between plots.
 */
#include "legality/figure_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "grammar/phrasing.h"
#include "grammar/plot_space.h"
#include "grammar/scopes.h"
#include "legality/check.h"
#include "transform/cluster.h"
#include "values/limits.h"
#include "values/num.h"

namespace kiv::legality {

namespace figure_checks {
namespace {

using ir::Channel;
using PlotRefs = std::span<const std::reference_wrapper<const ir::PlotSpec>>;

// Sizes closer than this are one size.
constexpr double kTolerance = 0.5;

// The order fixes the order of findings within a plot: x before y.
constexpr std::array<Channel, 2> kPageAxes = {Channel::X, Channel::Y};

// An (axis, column) pair, the key every shared-axis rule files under.
struct AxisColumn {
  // The defaulted comparison goes by member order, axis and then column, and the maps and sets
  // below depend on it for their keys. `x` and `y` of one column are therefore separate entries.
  Channel axis;
  std::string column;
  auto operator<=>(const AxisColumn&) const = default;
};

// Reports an (axis, column) the first time only; the pairs reported are
// looked up by key, so a page of many plots is not walked once per plot.
bool first_report(std::set<AxisColumn>& reported, Channel axis, std::string_view column) {
  // An insert that finds the pair already present returns false, so the test and the record are
  // one step.
  return reported.insert(AxisColumn{axis, std::string(column)}).second;
}

// ---- page theme and sizes ----

constexpr std::string_view kPanelSetting =
    "kiv: `{0}` on a page is valid grammar, but this engine does not draw it: it describes a panel, and a page is "
    "plots arranged rather than a panel of its own. On a page, `theme()` states how big the figure is — "
    "`theme(width = )` and `theme(height = )` — and nothing else. Write this into the plot it describes, before "
    "composing: `(plot + {0}) | other_plot`.";

constexpr std::string_view kPageSizeAdvice =
    "It is the whole figure's size, which the plots composed onto it then divide between them.";

// The theme settings that describe a panel, as a page theme would write them.
std::vector<std::string> panel_settings(const ir::ThemeSpec& theme) {
  // Width and height are absent from this list because they are the settings a page may state;
  // they are checked as sizes instead.
  std::vector<std::string> out;
  if (theme.preset) out.push_back(fmt::format("theme(\"{}\")", *theme.preset));
  auto add = [&](bool set, std::string_view key) {
    if (set) out.push_back(fmt::format("theme({} = )", key));
  };
  // A setting counts as soon as it is stated, whatever its value, and yields one text of its own,
  // so a page with `grid` and `ratio` gets two findings.
  add(theme.grid.has_value(), "grid");
  add(theme.ratio.has_value(), "ratio");
  add(theme.tick_angle.has_value(), "tick_angle");
  add(theme.font_size.has_value(), "font_size");
  add(theme.background.has_value(), "background");
  add(theme.strip.has_value(), "strip");
  add(theme.strip_text.has_value(), "strip_text");
  add(theme.frame.has_value(), "frame");
  add(theme.axis_label.has_value(), "axis_label");
  return out;
}

// The sizes the cells state along the arrangement, against the page's.
void check_along(findings::Diagnostics& out, const ir::PageSpec& page, double page_size, bool width) {
  // Adds up the stated sizes and the gaps, then separates three cases: more than the page has,
  // nothing left for the unsized plots, and a total that differs from what the page itself states.
  const std::string_view side = page.arrange == ir::Arrange::Beside ? "beside" : "below";
  const std::string_view dim = width ? "width" : "height";
  const std::vector<double> stated = stated_cell_sizes(page.cells, width);
  double s = 0.0;
  for (double v : stated) s += v;
  // Three cells have two gaps. The test for no cells matters because the size is unsigned, and
  // zero minus one would wrap to a huge number.
  const double g = page.cells.empty() ? 0.0 : ir::kCellGap * static_cast<double>(page.cells.size() - 1);
  const double t = s + g;
  // Cells that state no size are missing from the list of stated sizes, so the difference in
  // length counts them.
  const std::size_t unsized = page.cells.size() - stated.size();
  // This is what the page's own theme says, whereas the page size passed in may be a default or
  // come from an enclosing page. The last case needs the first of these.
  const std::optional<double>& page_states = width ? page.theme.width : page.theme.height;

  // Two plots of 400px on a page of 800px are already over once the gap is wider than the half
  // pixel of tolerance.
  if (t > page_size + kTolerance) {
    const std::string advice =
        unsized > 0
            ? fmt::format("A `theme({0} = )` on a composed plot is how much of the page that plot takes, so the "
                          "ones that state it must leave room for the ones that do not.",
                          dim)
            : fmt::format("A page whose plots all state a size is as big as they are; drop the page's "
                          "`theme({0} = )`, or make a plot's smaller.",
                          dim);
    findings::add_finding(
        out,
        fmt::format("kiv: the plots {0} each other ask for {1}px of {2}, and the {3}px between them makes "
                    "{4}px; the page has {5}. {6}",
                    side, num::shortest(s), dim, num::shortest(g), num::shortest(t), num::shortest(page_size), advice));
  } else if (unsized > 0 && t >= page_size - kTolerance) {
    // Reached when the total is within half a pixel of the page, so the plots that state a size
    // fit exactly and the others would get nothing.
    findings::add_finding(
        out, fmt::format("kiv: the plots {0} each other ask for {1}px of {2}, and with the {3}px between them "
                         "that is all {4}px the page has, which leaves no room for {5} for no size. Make a stated "
                         "size smaller, or the page larger: `(…) + theme({2} = )`.",
                         side, num::shortest(s), dim, num::shortest(g), num::shortest(page_size),
                         unsized == 1 ? "the plot that asks" : "the plots that ask"));
  } else if (unsized == 0 && page_states && std::abs(t - *page_states) > kTolerance) {
    // An excess was caught above, so what remains here is a page that states more than its plots
    // fill. A page without a size of its own takes the plots' total and is not reported.
    findings::add_finding(
        out, fmt::format("kiv: the plots {0} each other ask for {1}px of {2}, {3}px with the space between them, "
                         "and the page states {4}. A page whose plots all state a size is as big as they are; "
                         "drop the page's `theme({2} = )`, or change a plot's.",
                         side, num::shortest(s), dim, num::shortest(t), num::shortest(*page_states)));
  }
}

// The sizes stated across the arrangement must be one size.
void check_across(findings::Diagnostics& out, const ir::PageSpec& page, bool width) {
  // Plots set beside each other share a height, and plots set below each other share a width, so
  // the caller passes the dimension opposite to the arrangement.
  const std::string_view side = page.arrange == ir::Arrange::Beside ? "beside" : "below";
  const std::string_view dim = width ? "width" : "height";
  std::vector<double> sizes = stated_cell_sizes(page.cells, width);
  const std::optional<double>& page_states = width ? page.theme.width : page.theme.height;
  // The page's own size joins the comparison as one more statement, so a single sized plot can
  // disagree with its page.
  if (page_states) sizes.push_back(*page_states);
  std::sort(sizes.begin(), sizes.end());
  std::vector<double> kept;
  // Compares with the last size kept, not with the last one seen, so small steps cannot add up
  // unnoticed: 300, 300.4 and 300.8 keep 300 and 300.8. This relies on the sort above.
  for (double v : sizes) {
    if (kept.empty() || std::abs(v - kept.back()) > kTolerance) kept.push_back(v);
  }
  if (kept.size() < 2) return;
  findings::add_finding(
      out, fmt::format("kiv: plots {0} each other share one {1}, and {2} are asked for{3}. Give them one {1}, or "
                       "state it once on the page: `(…) + theme({1} = )`.",
                       side, dim, grammar::series(pixel_texts(kept)), page_states ? " between them and the page" : ""));
}

// ---- cluster orders ----

struct ClusterGroup {
  AxisColumn key;
  // Distinct orders in the order they were found. Two or more entries mean that panels disagree.
  std::vector<std::vector<std::string>> orders;
};

// Files an order under its axis and column, dropping one that is already there, so that panels
// which agree leave a single entry. Groups stay in the order first met, which is also the order of
// the findings.
void file_order(std::vector<ClusterGroup>& groups, Channel axis, const std::string& column,
                std::vector<std::string> order) {
  const AxisColumn key{axis, column};
  auto it = std::find_if(groups.begin(), groups.end(), [&](const ClusterGroup& g) { return g.key == key; });
  if (it == groups.end()) {
    groups.push_back(ClusterGroup{key, {std::move(order)}});
    return;
  }
  if (std::find(it->orders.begin(), it->orders.end(), order) == it->orders.end()) {
    it->orders.push_back(std::move(order));
  }
}

// ---- page scales ----

enum class ScaleKind : std::uint8_t { Log, Category, Default };

// Scale types other than log and category, and a scale left unstated, fall together as the
// default, so differences among them are not reported.
ScaleKind scale_kind(const ir::ChannelDef& def) {
  if (def.scale == ir::ScaleType::Log) return ScaleKind::Log;
  if (def.scale == ir::ScaleType::Category) return ScaleKind::Category;
  return ScaleKind::Default;
}

// Limits count when at least one end is stated.
const ir::Limits* stated_limits(const ir::ChannelDef& def) {
  // Limits with both ends open restrict nothing and are treated like no limits, so a plot that
  // writes them agrees with one that does not.
  return def.limits && (def.limits->first || def.limits->second) ? &*def.limits : nullptr;
}

// Two open ends match, an open and a stated end do not, and stated numbers must be exactly equal:
// unlike pixel sizes, limits have no tolerance.
bool same_end(const std::optional<double>& a, const std::optional<double>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || *a == *b;
}

// Two definitions agree when the kind of scale, the base of a log scale and both limits match. The
// base is ignored for other scales.
bool same_reading(const ir::ChannelDef& a, const ir::ChannelDef& b) {
  const ScaleKind ka = scale_kind(a);
  if (ka != scale_kind(b)) return false;
  if (ka == ScaleKind::Log && a.base.value_or(10.0) != b.base.value_or(10.0)) return false;  // NaN equals nothing
  const ir::Limits* la = stated_limits(a);
  const ir::Limits* lb = stated_limits(b);
  if (!la || !lb) return !la && !lb;
  return same_end(la->first, lb->first) && same_end(la->second, lb->second);
}

// Words a definition for the message from the same parts that are compared, so the two texts
// differ where the definitions do. Base 2 with a lower limit of 1 reads "a log scale of base 2 and
// limits from 1 to open".
std::string reading(const ir::ChannelDef& def) {
  std::string scale;
  switch (scale_kind(def)) {
    case ScaleKind::Log: {
      const double base = def.base.value_or(10.0);
      scale = base == 10.0 ? "a log scale" : fmt::format("a log scale of base {}", num::shortest(base));
      break;
    }
    case ScaleKind::Category: scale = "a category scale"; break;
    case ScaleKind::Default: scale = "the default scale"; break;
  }
  const ir::Limits* limits = stated_limits(def);
  if (!limits) return scale;
  auto end = [](const std::optional<double>& v) { return v ? num::shortest(*v) : std::string("open"); };
  return fmt::format("{} and limits from {} to {}", scale, end(limits->first), end(limits->second));
}

// ---- panel splits ----

struct Split {
  std::optional<std::string> column;  // none: not split
  std::optional<std::uint64_t> wrap;
  bool operator==(const Split&) const = default;
};

// Gives the split that decides how panels repeat along one axis: columns for x, rows for y. A
// facet on the other direction leaves the axis whole, and an empty split stands for that.
Split split_of(const ir::PlotSpec& plot, Channel axis) {
  if (!plot.facet) return {};
  const ir::FacetSpec& f = *plot.facet;
  // The wrap is kept with the column because panels wrapped at 2 and at 3 do not line up, even
  // when both split by the same column.
  if (axis == Channel::X) {
    if (f.col) return Split{f.col, f.wrap};
    return {};
  }
  if (f.row) return Split{f.row, std::nullopt};
  if (f.col && f.wrap) return Split{f.col, f.wrap};  // wrapped panels also form rows
  return {};
}

std::string describe(const Split& s) {
  if (!s.column) return "not split into panels";
  if (s.wrap) return fmt::format("split into panels by `{}`, wrapped at {}", *s.column, *s.wrap);
  return fmt::format("split into panels by `{}`", *s.column);
}


// Calls `each(plot, axis, definition)` for x, then y, of every flat plot in
// order that defines the axis. Only flat plots line their axes up across a
// page; the space is read from the plot's resolved copy, where plot-wide
// bindings stand in the layers, and the definitions from the plot as written.
template <typename F>
void for_each_flat_axis(PlotRefs plots, F&& each) {
  // Works through references into the caller's plots, so a definition's address stays good after
  // the callback returns, which the page scales check depends on.
  for (const ir::PlotSpec& plot : plots) {
    if (grammar::space_of(grammar::resolve_scopes(plot)) != grammar::PlotSpace::Flat) continue;
    for (Channel axis : kPageAxes) {
      if (const ir::ChannelDef* d = plot.axis_def(axis)) each(plot, axis, *d);
    }
  }
}

}  // namespace
}  // namespace figure_checks

// Serves a page's theme here, and takes the subject and advice as words so that another caller can
// phrase the same rule for its own case.
void check_theme_size(findings::Diagnostics& out, const ir::ThemeSpec& theme, std::string_view subject,
                      std::string_view advice) {
  auto check_one = [&](std::string_view dim, const std::optional<double>& value) {
    // An unstated size passes. Infinity and NaN are refused by the finite test, and the smallest
    // size itself is accepted.
    if (!value || (std::isfinite(*value) && *value >= kSmallestSize)) return;
    findings::add_finding(
        out, fmt::format("kiv: `theme({0} = {1})` is not a size — it is how many pixels {2} asks for, so it must "
                         "be at least {3}. {4}",
                         dim, num::shortest(*value), subject, num::shortest(kSmallestSize), advice));
  };
  check_one("width", theme.width);
  check_one("height", theme.height);
}

// Sizes keep the order of the cells but not their positions, since cells that ask for nothing are
// left out.
std::vector<double> stated_cell_sizes(std::span<const ir::Figure> cells, bool width) {
  std::vector<double> out;
  for (const ir::Figure& cell : cells) {
    if (std::optional<double> size = cell.ask(width)) out.push_back(*size);
  }
  return out;
}

std::vector<std::string> pixel_texts(std::span<const double> sizes) {
  std::vector<std::string> out;
  out.reserve(sizes.size());
  for (double v : sizes) out.push_back(num::shortest(v) + "px");
  return out;
}

// Checks one page and then goes down into its cells; a cell that is a plot ends the descent. Panel
// settings and bad sizes are reported before the sums that use the sizes.
void check_page_fits(findings::Diagnostics& out, const ir::Figure& figure, double default_width,
                     double default_height) {
  using namespace figure_checks;
  const ir::PageSpec* page = figure.page();
  if (!page) return;
  for (const std::string& setting : panel_settings(page->theme)) {
    out.push_back(findings::Diagnostic{fmt::format(kPanelSetting, setting), findings::DiagnosticLevel::Unsupported});
  }
  check_theme_size(out, page->theme, "the page", kPageSizeAdvice);

  // A figure that asks for no size is measured against the one handed down: the engine's default
  // at the top, the enclosing page's further in.
  const double w = figure.ask(true).value_or(default_width);
  const double h = figure.ask(false).value_or(default_height);
  // Plots beside each other add up in width and must agree in height; in the other arrangement the
  // two swap.
  const bool along_width = page->arrange == ir::Arrange::Beside;
  check_along(out, *page, along_width ? w : h, along_width);
  check_across(out, *page, !along_width);
  for (const ir::Figure& cell : page->cells) check_page_fits(out, cell, w, h);
}

// Collects the order each clustered axis derives across the plots, then reports the columns that
// ended up with more than one. Collecting first gives one finding for a column, however many
// panels disagree.
void check_cluster_orders(figure_checks::PlotRefs plots, const data::Tables& tables, TableAnswers& answers,
                          findings::Diagnostics& out) {
  using namespace figure_checks;
  std::vector<ClusterGroup> groups;
  for (const ir::PlotSpec& written : plots) {
    // Bindings made for the whole plot are moved into the layers first, so that the cluster
    // columns and the axes can be read from the layer.
    const ir::PlotSpec plot = grammar::resolve_scopes(written);
    for (const ir::Layer& layer : plot.layers) {
      if (!ir::has_transform(layer, ir::Transform::Cluster)) continue;
      const data::DataFrame* table = grammar::layer_table(plot, layer, tables);
      if (!table) continue;
      const auto [value, over] = grammar::cluster_columns(layer);
      for (Channel axis : kPageAxes) {
        const ir::ChannelDef* b = grammar::binding_of(plot, layer, axis);
        // An axis that holds the profile column is what the clustering compares over, not what it
        // orders, so it has no order to file.
        if (!b || (over && *over == b->field)) continue;
        // The plot's own check refuses a tree with more leaves than this.
        if (categories(answers, *table, b->field).size() > limits::kClusterLeafCeiling) continue;
        // Layers and cells that cluster one table's columns alike ask one fit.
        const std::optional<std::vector<std::string>>& order = cluster_order(answers, *table, b->field, value, over);
        // Without a derived order there is nothing that could disagree.
        if (!order) continue;
        file_order(groups, axis, b->field, *order);
      }
    }
  }
  for (const ClusterGroup& g : groups) {
    if (g.orders.size() < 2) continue;
    findings::add_finding(
        out, fmt::format("kiv: two composed panels each derive an order for `{0}` on {1} and they disagree — one "
                         "axis cannot hold two orders. Cluster it in one panel, or give both the same value and "
                         "profile columns.",
                         g.key.column, ir::name(g.key.axis)));
  }
}

// Compares later definitions of a column on an axis with the first one met, across the flat plots
// of the page.
void check_page_scales(figure_checks::PlotRefs plots, findings::Diagnostics& out) {
  using namespace figure_checks;
  // The first definition of each (axis, column), by key.
  std::map<AxisColumn, const ir::ChannelDef*> records;
  std::set<AxisColumn> reported;
  for_each_flat_axis(plots, [&](const ir::PlotSpec&, Channel axis, const ir::ChannelDef& d) {
    // An existing entry is left as it was, so the first plot stays the reference. With default,
    // log and log, the second plot is reported against the first and the third is silent.
    const auto [it, first] = records.try_emplace(AxisColumn{axis, d.field}, &d);
    if (first) return;
    // The comparison comes first, so a plot that agrees does not use up the one report its column
    // is allowed.
    if (same_reading(*it->second, d) || !first_report(reported, axis, d.field)) return;
    findings::add_finding(
        out, fmt::format("kiv: `{0}` is on the {1} axis of two plots on this page, one read with {2} and one "
                         "with {3}. A page reads a column on one scale, so both plots have to read it the same "
                         "way. Write the same scale and limits in both, or give the column another name in one "
                         "of them.",
                         d.field, ir::name(axis), reading(*it->second), reading(d)));
  });
}

// Follows the same course as the scales check, but records how the panels divide the axis. A plot
// without a facet is recorded too, since whole against split is one of the disagreements.
void check_panel_splits(figure_checks::PlotRefs plots, findings::Diagnostics& out) {
  using namespace figure_checks;
  // The first split of each (axis, column), by key.
  std::map<AxisColumn, Split> records;
  std::set<AxisColumn> reported;
  for_each_flat_axis(plots, [&](const ir::PlotSpec& plot, Channel axis, const ir::ChannelDef& d) {
    const Split here = split_of(plot, axis);
    const auto [it, first] = records.try_emplace(AxisColumn{axis, d.field}, here);
    if (first) return;
    const Split& before = it->second;
    if (before == here || !first_report(reported, axis, d.field)) return;
    // The two splits differ, and two unsplit plots would be equal, so when the first has no column
    // the second must have one.
    const std::string& by = before.column ? *before.column : *here.column;
    // The advice writes the facet in the direction of the axis: `|` for columns along x, `/` for
    // rows along y.
    const std::string facet = axis == Channel::X ? fmt::format("`| facet({})`", by) : fmt::format("`/ facet({})`", by);
    findings::add_finding(
        out, fmt::format("kiv: `{0}` is on the {1} axis of two plots on this page, and they are split into panels "
                         "differently: one is {2}, the other {3}. A page lines a shared axis up across its plots, "
                         "and one panel cannot line up with a row of them. Split both plots the same way, with {4} "
                         "on each, or give the column another name in one of them.",
                         d.field, ir::name(axis), describe(before), describe(here), facet));
  });
}

// Runs the plot checks before the page checks, so findings about a single plot come first in the
// list. The meter is handed to the answers and charged through them.
findings::Diagnostics check_figure(const ir::Figure& figure, const data::Tables& tables, work::Meter* meter) {
  findings::Diagnostics out;
  const std::vector<std::reference_wrapper<const ir::PlotSpec>> plots = figure.plots();
  // One set of answers for every cell: cells over one table ask it once.
  TableAnswers answers{.meter = meter};
  for (const ir::PlotSpec& plot : plots) {
    findings::Diagnostics found = check(plot, tables, answers);
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  check_page_fits(out, figure, ir::kDefaultWidth, ir::kDefaultHeight);
  // The remaining rules compare plots with each other, which takes a page.
  if (!figure.page()) return out;
  check_cluster_orders(plots, tables, answers, out);
  check_page_scales(plots, out);
  check_panel_splits(plots, out);
  return out;
}

}  // namespace kiv::legality
