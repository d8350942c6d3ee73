/*
 * Judges three parts of a resolved plot against its layers' tables: the split into panels, the
 * frames of an animation, and the selections a reader can make. The three entry points share no
 * state of their own, report by appending to `out`, and return early once a finding makes later
 * questions pointless. Facets go from the shape of the request to the columns' kinds; play goes
 * from a clash with the facet to frame order and loop length. A brush is checked column by column
 * first, then its layers are sorted by what a selection can make of their rows.
 */
#include "legality/facet_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "data/levels.h"
#include "grammar/phrasing.h"
#include "grammar/play.h"
#include "grammar/rules.h"
#include "grammar/scopes.h"
#include "grammar/tables.h"
#include "legality/wording.h"
#include "transform/apply.h"
#include "values/num.h"

namespace kiv::legality {

namespace facet_checks {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

// ---- facets ----

constexpr std::string_view kFacetBothWays =
    "kiv: `{}` cannot form both the panel rows and the panel columns — the grid would repeat every panel along its "
    "diagonal. Facet by two different columns, or drop one operator.";
constexpr std::string_view kWrapCrossed =
    "kiv: `wrap` folds one line of panels into a rectangle, but `{}` and `{}` already cross into one. Drop `wrap`, "
    "or facet by one column and let `wrap` shape it.";
constexpr std::string_view kWrapNothing =
    "kiv: `wrap` shapes a facet's panels, and this plot has no facet to shape. Write `plot | facet(g, wrap = 4)`.";
constexpr std::string_view kWrapZero =
    "kiv: `wrap = 0` asks for a line that turns after no panels. Give the number of panels to draw before the line "
    "turns, e.g. `wrap = 4`.";
constexpr std::string_view kFacetOnDates =
    "kiv: `facet({})` splits on a date column, which has a value per moment — that is one panel per row, not small "
    "multiples. Facet by a text column naming the period, e.g. the year formatted as text.";
// The numbered slots let one argument, the column, fill several places, so the call passes it
// once.
constexpr std::string_view kFacetOnNumbers =
    "kiv: `facet({0})` splits on a number column, but a facet variable names the panels, so it must be a category "
    "column. Store `{0}` as text or categories before plotting, or cut it into named groups first.";
constexpr std::string_view kFacetTableLacks =
    "kiv: table `{0}` has no column `{1}`, so its layer is drawn in every panel. If it should be split too, add "
    "`{1}` to that table.";
constexpr std::string_view kFacetNotInData =
    "kiv: `{0} facet({1})` refers to a column that is not in the data. Check the spelling of `{1}`.";

// ---- play ----

constexpr std::string_view kPlayIsFacet =
    "kiv: `{0}` cannot both name the frames and name the panels — every panel but one would be empty in every "
    "frame. Split the page by one column and the time by another, or drop `{1} facet({0})` and let `play({0})` "
    "carry it.";
// Slot 0 is the column, slot 1 the list of frames built in `check_play`, and slot 2 the wording on
// how levels are declared.
constexpr std::string_view kPlayNoOrder =
    "kiv: `play({0})` has no stated order, so each frame is a snapshot of one `{0}` and the frames run in the order "
    "the rows arrive: {1}. A sequence claims that one frame comes after another. Declare the column's levels in the "
    "table ({2}), or use `facet({0})`, which claims no order.";
// The last slot takes one of the two tails below. They begin with a space because they follow the
// full stop directly.
constexpr std::string_view kPlayLoop = "kiv: `play({})` cuts {} frames{} so the animation loops every {} seconds.{}";
constexpr std::string_view kPlayFaster = " Run it faster with `play({}, speed = {})`, or bind a coarser column.";
constexpr std::string_view kPlayCoarser = " Bind a coarser column to cut fewer frames.";
// A loop longer than this many relative holds asks for a faster speed.
constexpr double kPlayLongestLoop = 30.0;
// Frames listed whole in the order warning; past this only the first four.
constexpr std::size_t kPlayFramesListed = 5;
// Being smaller than the whole-list limit, this leaves at least two frames for the "and N more"
// ending: six frames give four labels and "and 2 more".
constexpr std::size_t kPlayFramesSampled = 4;

// ---- brushes ----

constexpr std::string_view kBrushOnMap =
    "kiv: `brush` cannot select on a `map()`. A map projects longitude and latitude before it draws, and a brush on "
    "it would count one set of rows while it dims another. Drop `brush()`, or brush the same columns without "
    "`map()`, where the axes are the degrees themselves: `point + x({}) + y({}) + brush({})`.";
constexpr std::string_view kBrushRangeAndLevels =
    "kiv: `brush({0})` was given both a range and a list of levels. A column measures or it names categories, never "
    "both. Keep the one that matches `{0}` and drop the other.";
constexpr std::string_view kBrushNotUpward =
    "kiv: `brush({})` at {} to {} selects nothing, because the range does not run upward. Write the smaller number "
    "first.";
constexpr std::string_view kBrushOnPlay =
    "kiv: `{0}` is already the column `play()` cuts the frames on, so `brush({0})` would select frames rather than "
    "rows inside one. That is a scrub bar, which belongs to the viewer and not to the sentence. Brush a column the "
    "frames are not cut on.";
constexpr std::string_view kBrushNoColumn =
    "kiv: `brush({})` names a column no table in this plot has. Check the spelling, or brush a column the plot "
    "already reads.";
constexpr std::string_view kBrushWhereWithoutColumn =
    "kiv: `brush` on its own lets the reader select a region, so it cannot also say where the selection opens — "
    "there is no one axis for a range to be on. Name the column: `brush(gdp, at = ...)`.";
constexpr std::string_view kBrushNoPositions =
    "kiv: `brush` on its own selects over the positions the plot binds, and this plot binds none. Give it an `x()` "
    "or a `y()`, or brush a column by name.";
// The second slot takes one of the `k...Placed` reasons below, as does the last slot of the
// refusal `kBrushPlacedRefused`.
constexpr std::string_view kBrushPlacedWarning =
    "kiv: the `{}` layer is drawn whole, because {}. The selection still reads on the rest of the plot.";
constexpr std::string_view kBrushSummaryWarning =
    "kiv: the `{0} * {1}` layer is drawn whole, because `{1}` summarizes many rows into one and a selection of some "
    "of them has no honest picture. The selection still reads on the rest of the plot.";
constexpr std::string_view kBrushShapeWarning =
    "kiv: the `{}` layer is drawn whole, because it draws one shape through many rows and there is no single row to "
    "select. The selection still reads on the rest of the plot.";
constexpr std::string_view kBrushPlacedRefused =
    "kiv: a brush on {} `{}` is valid grammar, but this engine does not draw it, because {}. Brush a `point` or a "
    "`text` layer, or drop the brush.";
constexpr std::string_view kBrushSummaryRefused =
    "kiv: a brush on `{0} * {1}` is valid grammar, but this engine does not draw it: `{1}` summarizes many rows into "
    "one, and the engine cannot say which of them you selected. Brush the layer that draws the rows themselves, or "
    "drop the brush.";
constexpr std::string_view kBrushShapeRefused =
    "kiv: {} `{}` draws one shape through many rows, so there is no single row to select. Brush a layer that draws "
    "a selection: {}.";
// This reason and the three after it are clauses set after "because" in two different sentences,
// so they start in lower case and carry no full stop.
constexpr std::string_view kBarPlaced =
    "a bar's thickness is measured from the smallest gap between its neighbors, so the selected and unselected bars "
    "would be drawn at different widths";
constexpr std::string_view kJitterPlaced =
    "a jittered point's offset is seeded from its place in the table, so every point would jump when the selection "
    "changed";
constexpr std::string_view kRepelPlaced =
    "a repelled label is placed by what the other labels in the frame are doing, so every label would move when the "
    "selection changed";
constexpr std::string_view kDodgePlaced =
    "a swarmed point is placed by where the other points in its slot sit, so every point would move when the "
    "selection changed";

// The x column a layer reads: its own binding, else the plot's definition.
const ir::ChannelDef* x_of(const ir::PlotSpec& plot, const ir::Layer& layer) {
  if (const ir::ChannelDef* own = grammar::own_binding(layer, Channel::X)) return own;
  // Can be null when neither the layer nor the plot binds x, so the caller tests the result before
  // reading its field.
  return plot.axis_def(Channel::X);
}

// `Continue` does not mean the column passed: a column found in no table is reported and still
// continues, so the other facet direction gets its own check. `Stop` follows a date or number
// column.
enum class FacetColumnVerdict { Continue, Stop };

// One facet column against the layers' tables; Stop ends the facet checks.
FacetColumnVerdict facet_column(const ir::PlotSpec& plot, const data::Tables& tables, std::string_view column,
                                std::string_view op, findings::Diagnostics& out) {
  // Names are held back until the walk ends, because whether a missing column is a warning or an
  // error depends on the other tables. A date or number column met later drops them unreported.
  std::vector<std::string_view> lacking;
  bool held = false;
  for (const ir::Layer& layer : plot.layers) {
    const data::DataFrame* table = grammar::layer_table(plot, layer, tables);
    // A layer whose table cannot be resolved says nothing about the column, so it counts neither
    // as holding it nor as lacking it.
    if (!table) continue;
    const std::optional<grammar::ColumnKind> kind = grammar::column_kind(*table, column);
    if (!kind) {
      // The name can be dereferenced here because a table was found for this layer just above.
      lacking.push_back(*grammar::layer_table_name(plot, layer));
      continue;
    }
    if (*kind == grammar::ColumnKind::Date) {
      // Stopping at the first date column keeps the finding single when several layers read tables
      // with the same column.
      out.push_back({fmt::format(kFacetOnDates, column), findings::DiagnosticLevel::Error});
      return FacetColumnVerdict::Stop;
    }
    if (*kind == grammar::ColumnKind::Number) {
      // A stroke along that column is the mark's own fault, explained where
      // its transforms are judged.
      const bool along = std::any_of(plot.layers.begin(), plot.layers.end(), [&](const ir::Layer& l) {
        // These four marks are the ones drawn along x. For other marks the number column is a
        // plain facet mistake and is reported below.
        if (l.mark != Mark::Line && l.mark != Mark::Area && l.mark != Mark::Step && l.mark != Mark::Ribbon) {
          return false;
        }
        // The layer's own x is preferred over the plot's, so a line that inherits `year` from the
        // plot counts as running along `year` just as one that binds it itself.
        const ir::ChannelDef* x = x_of(plot, l);
        return x && x->field == column;
      });
      // With a stroke along the column nothing is added here, yet the walk stops all the same, so
      // the fault is not told twice.
      if (!along) out.push_back({fmt::format(kFacetOnNumbers, column), findings::DiagnosticLevel::Error});
      return FacetColumnVerdict::Stop;
    }
    held = true;
  }
  // One table with a usable category column is enough to split the plot. With tables A and B where
  // only A has the column, B's layer draws a warning; with neither having it, one error replaces
  // the per-table warnings.
  if (held) {
    for (std::string_view name : lacking) {
      out.push_back({fmt::format(kFacetTableLacks, name, column), findings::DiagnosticLevel::Warning});
    }
  } else {
    out.push_back({fmt::format(kFacetNotInData, op, column), findings::DiagnosticLevel::Error});
  }
  return FacetColumnVerdict::Continue;
}

// Where a brushed layer stands: what a selection can make of its rows.
enum class BrushSort { Shape, Summary, Placed, Selectable };
// Borrows its layer from the plot and must not outlive it. `why` is empty for `Shape` and
// `Selectable`, whose messages need no reason.
struct SortedLayer {
  const ir::Layer* layer;
  BrushSort sort;
  std::string_view why;  // the summary's keyword, or the reason it is placed
};

// The order of the tests decides the sort when several would fit: shape, then summary, then
// placed. A summarized bar is therefore a `Summary`, and its message names the transform rather
// than the bar's width.
SortedLayer brush_sort(const ir::Layer& layer) {
  // An interval that carries `Bounds` is exempted from the shape test below, so it goes on to be
  // judged by its transforms.
  const bool interval_bounds = layer.mark == Mark::Interval && ir::has_transform(layer, Transform::Bounds);
  // A mark whose rule lets it take a group is treated as joining many rows into one shape. Zones
  // are exempt although their rule may allow a group.
  if (layer.mark != Mark::Zone && grammar::rule_for(layer.mark, Channel::Group).obligation != grammar::Obligation::Cannot &&
      !interval_bounds) {
    return {.layer = &layer, .sort = BrushSort::Shape, .why = {}};
  }
  // `Bounds` and the collision transforms are passed over here, the latter because the tests below
  // sort them. The first other transform makes the layer a summary and supplies the keyword for
  // the message.
  for (Transform t : layer.transforms) {
    if (t != Transform::Bounds && !transform::is_collision(t))
      return {.layer = &layer, .sort = BrushSort::Summary, .why = grammar::transform_name(t)};
  }
  if (layer.mark == Mark::Bar) return {.layer = &layer, .sort = BrushSort::Placed, .why = kBarPlaced};
  // Tested before repel and dodge, so a jittered point that is also dodged is explained by its
  // jitter.
  if (ir::has_transform(layer, Transform::Jitter))
    return {.layer = &layer, .sort = BrushSort::Placed, .why = kJitterPlaced};
  if (ir::has_transform(layer, Transform::Repel))
    return {.layer = &layer, .sort = BrushSort::Placed, .why = kRepelPlaced};
  // Dodge counts as placement for points alone; another mark that reaches this line with a dodge
  // stays selectable.
  if (layer.mark == Mark::Point && ir::has_transform(layer, Transform::Dodge)) {
    return {.layer = &layer, .sort = BrushSort::Placed, .why = kDodgePlaced};
  }
  return {.layer = &layer, .sort = BrushSort::Selectable, .why = {}};
}

// The layers a selection dims, and what it says of those it cannot.
void brush_layers(const ir::PlotSpec& plot, findings::Diagnostics& out) {
  // Filled completely before `of` is called, because the lists made by `of` point into this vector
  // and growing it would leave them dangling.
  std::vector<SortedLayer> sorted;
  for (const ir::Layer& layer : plot.layers) {
    // Edges and laid-out layers are left out of the sorting, so they neither draw a finding nor
    // count as something to select.
    if (layer.mark == Mark::Edge || ir::has_transform(layer, Transform::Layout)) continue;
    sorted.push_back(brush_sort(layer));
  }
  // Gathers one sort in layer order, so the first entry is the earliest such layer in the plot,
  // the one a refusal below names.
  auto of = [&](BrushSort s) {
    std::vector<const SortedLayer*> found;
    for (const SortedLayer& l : sorted) {
      if (l.sort == s) found.push_back(&l);
    }
    return found;
  };
  const auto placed = of(BrushSort::Placed);
  const auto summaries = of(BrushSort::Summary);
  const auto shapes = of(BrushSort::Shape);
  // One selectable layer is enough for the brush to work, so the rest become warnings, one per
  // layer. A point layer beside a line and a bar gives two warnings and no refusal.
  if (!of(BrushSort::Selectable).empty()) {
    for (const SortedLayer* l : placed) {
      out.push_back({fmt::format(kBrushPlacedWarning, grammar::mark_name(l->layer->mark), l->why),
                     findings::DiagnosticLevel::Warning});
    }
    for (const SortedLayer* l : summaries) {
      out.push_back({fmt::format(kBrushSummaryWarning, grammar::mark_name(l->layer->mark), l->why),
                     findings::DiagnosticLevel::Warning});
    }
    for (const SortedLayer* l : shapes) {
      out.push_back(
          {fmt::format(kBrushShapeWarning, grammar::mark_name(l->layer->mark)), findings::DiagnosticLevel::Warning});
    }
    return;
  }
  // With nothing to select, a single finding is given for the first sort present. A bar and a line
  // together report the bar alone, as `Unsupported`; a line alone is an `Error`, since its shape
  // has no row to select.
  if (!placed.empty()) {
    const std::string_view mark = grammar::mark_name(placed[0]->layer->mark);
    out.push_back({fmt::format(kBrushPlacedRefused, grammar::article(mark), mark, placed[0]->why),
                   findings::DiagnosticLevel::Unsupported});
  } else if (!summaries.empty()) {
    out.push_back({fmt::format(kBrushSummaryRefused, grammar::mark_name(summaries[0]->layer->mark), summaries[0]->why),
                   findings::DiagnosticLevel::Unsupported});
  } else if (!shapes.empty()) {
    const std::string_view mark = grammar::mark_name(shapes[0]->layer->mark);
    out.push_back({fmt::format(kBrushShapeRefused, grammar::article(mark), mark, grammar::code_list(brushable_forms())),
                   findings::DiagnosticLevel::Error});
  }
}

// What the brushes' columns are looked up in, gathered once for all of them:
// the distinct tables of the layers, whether some layer has none (a layer
// without a table name, or naming a table the request lacks: the walk cannot
// tell), and the columns the layers and the plot play.
struct BrushLookups {
  // The pointers here and the views in `played` own nothing, so the lookups are good only while
  // the plot and the tables live.
  std::vector<const data::DataFrame*> tables;
  bool untold = false;
  std::unordered_set<std::string_view> played;
};

BrushLookups brush_lookups(const ir::PlotSpec& plot, const data::Tables& tables) {
  BrushLookups out{.tables = {}, .untold = false, .played = play_columns(plot)};
  // Tables are told apart by address, so two layers reading one table give one entry and later
  // lookups are not charged twice for it. The vector keeps the order of first use.
  std::unordered_set<const data::DataFrame*> seen;
  for (const ir::Layer& layer : plot.layers) {
    const data::DataFrame* table = grammar::layer_table(plot, layer, tables);
    if (!table) {
      // One unresolved table sets this for the whole plot, and from then on no brush column is
      // reported as missing.
      out.untold = true;
    } else if (seen.insert(table).second) {
      out.tables.push_back(table);
    }
  }
  return out;
}

// Whether some layer's table holds the column, or the walk cannot tell; each
// table looked in is a key charged to the meter.
bool brush_column_found(const BrushLookups& lookups, std::string_view column, work::Tally& keys) {
  // Answers yes without charging a key, since a column absent from the known tables could still be
  // in the one that was not found.
  if (lookups.untold) return true;
  for (const data::DataFrame* table : lookups.tables) {
    // Charged before the lookup, so a miss costs as much as a hit. A column found in the second of
    // three tables costs two keys.
    keys.add(1);
    if (table->column(column)) return true;
  }
  return false;
}

}  // namespace
}  // namespace facet_checks

// The shape of the request is checked before its columns, and a fault in the shape ends the check,
// so column findings appear just for a facet that could be laid out.
void check_facets(const ir::PlotSpec& plot, const data::Tables& tables, findings::Diagnostics& out) {
  using namespace facet_checks;
  if (!plot.facet) return;
  const ir::FacetSpec& facet = *plot.facet;
  // Both directions must be present before they are compared, as they are dereferenced here. This
  // comes before the `wrap` tests, so a repeated column is reported as such even when `wrap` is
  // also given.
  if (facet.col && facet.row && *facet.col == *facet.row) {
    out.push_back({fmt::format(kFacetBothWays, *facet.col), findings::DiagnosticLevel::Error});
    return;
  }
  if (facet.wrap) {
    if (facet.col && facet.row) {
      out.push_back({fmt::format(kWrapCrossed, *facet.col, *facet.row), findings::DiagnosticLevel::Error});
      return;
    }
    // A facet can exist with nothing but `wrap` in it, which is why having a facet spec does not
    // prove there is a column to split on.
    if (!facet.col && !facet.row) {
      out.push_back({std::string(kWrapNothing), findings::DiagnosticLevel::Error});
      return;
    }
    // Reached with exactly one direction set, so zero is the remaining bad value to refuse.
    if (*facet.wrap == 0) {
      out.push_back({std::string(kWrapZero), findings::DiagnosticLevel::Error});
      return;
    }
  }
  // A stop on the column direction leaves the row direction unchecked. A misspelled column
  // continues instead, so two misspelled names are both reported in one pass.
  if (facet.col && facet_column(plot, tables, *facet.col, "|", out) == FacetColumnVerdict::Stop) return;
  // The verdict is dropped because no facet check follows this one.
  if (facet.row) facet_column(plot, tables, *facet.row, "/", out);
}

void check_play(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                findings::Diagnostics& out) {
  using namespace facet_checks;
  const ir::ChannelDef* play = grammar::play_binding(plot);
  if (!play) return;
  const std::string& column = play->field;

  // An absent facet direction compares unequal to the column, so no separate test for presence is
  // needed.
  if (plot.facet && (plot.facet->col == column || plot.facet->row == column)) {
    // The operator is quoted in the advice so that the reader is told which part of the sentence
    // to drop.
    const std::string_view op = plot.facet->col == column ? "|" : "/";
    out.push_back({fmt::format(kPlayIsFacet, column, op), findings::DiagnosticLevel::Error});
    return;
  }

  const std::vector<const data::DataFrame*> frames_of = play_tables(plot, tables);
  if (frames_of.empty()) return;
  // The call is qualified because the variable being declared has the same name and already hides
  // the function within its own initializer.
  const std::vector<data::FrameLevel>& frames = legality::frames(answers, frames_of, column);
  const std::size_t n = frames.size();

  // Order is questioned for text alone; a column stored otherwise skips the warning.
  const bool text = std::any_of(frames_of.begin(), frames_of.end(),
                                [&](const data::DataFrame* t) { return t->str_col(column) != nullptr; });
  // Levels declared in one of the tables are enough to settle the order, even if the others hold
  // the column as bare text.
  const bool declared = std::any_of(frames_of.begin(), frames_of.end(),
                                    [&](const data::DataFrame* t) { return t->levels(column) != nullptr; });
  if (text && !declared) {
    std::string sample;
    if (n <= kPlayFramesListed) {
      for (const std::string& label : frame_labels(frames, n)) sample += (sample.empty() ? "" : ", ") + label;
    } else {
      // Each label brings its own comma, so the closing phrase can follow directly: seven frames
      // read as four labels and then "and 3 more".
      for (const std::string& label : frame_labels(frames, kPlayFramesSampled)) sample += label + ", ";
      sample += fmt::format("and {} more", n - kPlayFramesSampled);
    }
    out.push_back({fmt::format(kPlayNoOrder, column, sample, kDeclaredLevels), findings::DiagnosticLevel::Warning});
  }

  // Holds are relative weights, not seconds; their sum is compared with the limit before any
  // conversion to time.
  const std::vector<double> holds = data::frame_holds(frames);
  const double total = std::accumulate(holds.begin(), holds.end(), 0.0);
  // Exactly 30 passes without a warning. Written as a negation, the test also returns when the
  // total is not a number.
  if (!(total > kPlayLongestLoop)) return;
  const double hold = grammar::hold_seconds(play);
  // The smallest whole speed that brings the total down to the limit: a total of 75 gives 2.5,
  // rounded up to 3, and 75 / 3 = 25 holds.
  const double k = std::ceil(total / kPlayLongestLoop);
  // A higher speed is suggested just when it exceeds the one already set. With a total of 75 and
  // `speed = 2` the advice is 3; with `speed = 4` it is a coarser column instead.
  const bool faster = play->speed ? k > *play->speed : k > 1.0;
  const std::string tail = faster ? fmt::format(kPlayFaster, column, num::shortest(k)) : std::string(kPlayCoarser);
  // A total equal to the number of frames is taken as even holds, such as 40 frames adding up to
  // 40. Otherwise the text explains that the holds follow the gaps.
  const std::string_view middle =
      total == static_cast<double>(n) ? "," : ", each held in proportion to the gap to the next,";
  // Holds in proportion to the gaps add up with a rounding error of their
  // own: the loop is told to the millisecond, as a viewer could time it.
  const double loop = std::round(hold * total * 1000.0) / 1000.0;
  out.push_back({fmt::format(kPlayLoop, column, n, middle, num::shortest(loop), tail),
                 findings::DiagnosticLevel::Warning});
}

void check_brush(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                 findings::Diagnostics& out) {
  using namespace facet_checks;
  // A plot with a region and no brush still goes on: the loop over brushes then does nothing, but
  // the map refusal and the layer sorting apply.
  if (plot.brush.empty() && !plot.region) return;
  const ir::CoordKind coord = plot.coord.kind();
  if (coord == ir::CoordKind::Network) return;

  // A map gets one error whatever the number of brushes, and nothing else is checked, since the
  // advice is to drop the brush or the map.
  if (coord == ir::CoordKind::Map) {
    // Looks at the first layer's binding, then the plot's, then falls back to a placeholder, so
    // the suggested sentence is complete even when a position is unbound.
    auto column = [&](Channel c, std::string_view fallback) -> std::string {
      if (plot.layers.empty()) return std::string(fallback);
      const ir::ChannelDef* def = grammar::own_binding(plot.layers.front(), c);
      if (!def) def = plot.axis_def(c);
      return def ? def->field : std::string(fallback);
    };
    const std::string x = column(Channel::X, "<longitude>");
    const std::string y = column(Channel::Y, "<latitude>");
    // The first brush that names a column is quoted in the advice. When none does, x stands in, so
    // the example still brushes a column.
    auto named = std::find_if(plot.brush.begin(), plot.brush.end(), [](const ir::BrushDef& b) { return !b.field.empty(); });
    const std::string& brushed = named != plot.brush.end() ? named->field : x;
    out.push_back({fmt::format(kBrushOnMap, x, y, brushed), findings::DiagnosticLevel::Error});
    return;
  }

  // Gathered before the loop so that the layers are walked once, however many brushes there are.
  const BrushLookups lookups = brush_lookups(plot, tables);
  work::Tally keys{.meter = answers.meter, .kind = work::Kind::CheckKeys};
  for (const ir::BrushDef& brush : plot.brush) {
    // A brush without a column has nothing to look up, so it takes its own two tests and skips the
    // rest. Both can fail, giving two errors.
    if (brush.field.empty()) {
      if (brush.at || brush.levels)
        out.push_back({std::string(kBrushWhereWithoutColumn), findings::DiagnosticLevel::Error});
      // Positions bound on the plot or on a single layer are enough, and either x or y alone will
      // do.
      const bool positions = plot.x || plot.y || std::any_of(plot.layers.begin(), plot.layers.end(), [](const ir::Layer& l) {
                               return l.encodings.contains(Channel::X) || l.encodings.contains(Channel::Y);
                             });
      if (!positions) out.push_back({std::string(kBrushNoPositions), findings::DiagnosticLevel::Error});
      continue;
    }
    const std::string& column = brush.field;
    // This and the tests after it are independent, so one brush can collect several errors, such
    // as a clash of range and levels together with an unknown column.
    if (brush.at && brush.levels) {
      out.push_back({fmt::format(kBrushRangeAndLevels, column), findings::DiagnosticLevel::Error});
    }
    // Negating the comparison refuses equal ends as well as reversed ones, and also an end that is
    // not a number: 5 to 5 and 9 to 2 are both reported.
    if (brush.at && !(brush.at->second > brush.at->first)) {
      out.push_back(
          {fmt::format(kBrushNotUpward, column, num::shortest(brush.at->first), num::shortest(brush.at->second)),
           findings::DiagnosticLevel::Error});
    }
    // The lookup among the played columns costs one key, on top of those `brush_column_found` adds
    // for tables.
    keys.add(1);
    if (lookups.played.contains(column)) {
      out.push_back({fmt::format(kBrushOnPlay, column), findings::DiagnosticLevel::Error});
    }
    if (!brush_column_found(lookups, column, keys)) {
      out.push_back({fmt::format(kBrushNoColumn, column), findings::DiagnosticLevel::Error});
    }
  }
  // Comes after the last lookup, so the keys counted for all the brushes are covered by this one
  // flush.
  keys.flush();

  // Runs once for the plot rather than per brush, and also after column errors, because whether a
  // layer can be dimmed depends on its mark and transforms and not on the column.
  brush_layers(plot, out);
}

}  // namespace kiv::legality
