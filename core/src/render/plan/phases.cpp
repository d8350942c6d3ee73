/*
 * Carries a plot from its layers' tables to the cut tables that are drawn, and settles the facts
 * about its axes. work_ceiling can turn a plot down beforehand. build_layer_data fills LayerData
 * with panels, play frames, shared statistics and drawn tables, and has to run before
 * whole_tables, wholes and settle_domains, which read them. Drawn entries lie frame by frame,
 * panel by panel within a frame, with one table per layer. A layer that does not bind play has its
 * table worked out in frame 0 and borrowed by later frames, so steps that change tables must point
 * those borrowers at the result.
 */
#include "render/plan/phases.h"

#include "grammar/play.h"
#include "grammar/plot_space.h"
#include "grammar/slots.h"
#include "render/marks/label.h"
#include "transform/apply.h"
#include "values/limits.h"
#include "values/num.h"

namespace kiv::render::plan {

namespace phases {
namespace {

// The tables the layers read, each once, in layer order: a plot of many
// layers over one table scans it once for its facets and play levels.
std::vector<const data::DataFrame*> tables_of(const RenderContext& context, const ir::PlotSpec& plot) {
  std::vector<const data::DataFrame*> out;
  for (const ir::Layer& layer : plot.layers)
    if (const auto* t = context.resolve_data(layer)) out.push_back(t);
  return data::distinct_frames(out);
}

// An empty list stands both for a side without a facet field and for a field without levels.
struct FacetLevels {
  std::vector<std::string> cols;
  std::vector<std::string> rows;
};

FacetLevels facet_levels(const ir::PlotSpec& plot, std::span<const data::DataFrame* const> tables,
                         work::Meter* meter = nullptr) {
  FacetLevels f;
  if (plot.facet && plot.facet->col) f.cols = data::categories_across(tables, *plot.facet->col, meter);
  if (plot.facet && plot.facet->row) f.rows = data::categories_across(tables, *plot.facet->row, meter);
  return f;
}

// Wrapping applies only when exactly one side has levels, and the larger count is then that
// side's. Otherwise an empty side counts as one: 3 columns by 4 rows make 12 panels, 3 columns
// alone make 3, and no facet makes 1. build_layer_data charges by this count, so its listing has
// to follow the same rule.
std::size_t panels_for(const FacetLevels& f, const ir::PlotSpec& plot) {
  const bool wraps = plot.facet && plot.facet->wrap && *plot.facet->wrap > 0 && (f.cols.empty() != f.rows.empty());
  if (wraps) return std::max(f.cols.size(), f.rows.size());
  return std::max<std::size_t>(f.cols.size(), 1) * std::max<std::size_t>(f.rows.size(), 1);
}

}  // namespace
}  // namespace phases

// Returns the message for the first limit passed, or none when the plot may go on. The panel and
// frame limits hold for a GIF only, the label check for every output. A count equal to its limit
// is still allowed.
std::optional<std::string> work_ceiling(const ir::PlotSpec& resolved, const data::Tables& tables, bool gif,
                                        work::Meter* meter, std::optional<std::size_t> frames) {
  using namespace phases;
  const RenderContext context{&resolved, &tables};
  if (gif) {
    const auto layer_tables = tables_of(context, resolved);
    const std::size_t panels = panels_for(facet_levels(resolved, layer_tables, meter), resolved);
    if (panels > limits::kMaxPanels)
      return "kiv: this plot's facets make " + std::to_string(panels) + " panels, more than the " +
             std::to_string(limits::kMaxPanels) +
             " a GIF's plot may have. Facet by a column with fewer levels, or filter the rows.";
    if (const ir::ChannelDef* play = grammar::play_binding(resolved)) {
      // A frame count known to the caller spares a scan of the tables for play levels.
      const std::size_t levels = frames ? *frames : data::frames_across(layer_tables, play->field, meter).size();
      if (levels > limits::kMaxPlayLevels)
        return "kiv: `play(" + play->field + ")` makes " + std::to_string(levels) + " frames, more than the " +
               std::to_string(limits::kMaxPlayLevels) +
               " a GIF's plot may play. Play a column with fewer levels, or bin it into fewer steps first.";
    }
  }
  // Layers are asked in drawing order, and the first one with a message ends the search.
  for (const ir::Layer& layer : resolved.layers)
    if (const data::DataFrame* t = context.resolve_data(layer))
      if (auto message = marks::label::repel_past_ceiling(layer, *t)) return message;
  return std::nullopt;
}

// The pointers lead into the tables held by the entries, so they must be taken again after a step
// that may replace a table. A still layer's table is listed once for every frame that borrows it.
std::vector<const data::DataFrame*> LayerData::all_drawn() const {
  std::vector<const data::DataFrame*> out;
  std::size_t n = 0;
  for (const auto& e : drawn) n += e.size();
  out.reserve(n);
  for (const auto& e : drawn)
    for (const auto& t : e) out.push_back(&t.get());
  return out;
}

// The steps build on one another: levels give the panels, panels give the slices, and slices and
// play levels go into the shared statistics, which the drawn tables are then cut with.
void build_layer_data(LayerData& out, const DataInputs& inputs) {
  using namespace phases;
  const ir::PlotSpec& plot = *inputs.plot;
  const RenderContext& context = *inputs.context;
  out.layer_tables = tables_of(context, plot);

  // Facets and the panel list.
  if (plot.facet) {
    out.facet_col = plot.facet->col;
    out.facet_row = plot.facet->row;
  }
  const FacetLevels f = facet_levels(plot, out.layer_tables, context.meter);
  out.col_levels = f.cols;
  out.row_levels = f.rows;
  out.wrap.reset();
  if (plot.facet && plot.facet->wrap && *plot.facet->wrap > 0 && (f.cols.empty() != f.rows.empty()))
    out.wrap = plot.facet->wrap;
  out.panels.clear();
  // A facet's panels are listed, and each given its slices, before any is
  // cut: a grid of two columns of thousands of levels each lists millions,
  // every entry first touched here. Each is charged, ahead of the listing,
  // as what an empty cut costs.
  if (plot.facet)
    work::charge(context.meter, work::Kind::RowsCut,
                 kRowsPerCut * static_cast<double>(panels_for(f, plot)));
  if (out.wrap) {
    // Only one side has levels here, so just one of these two loops adds panels.
    for (const auto& c : f.cols) out.panels.push_back({.col = c, .row = std::nullopt});
    for (const auto& r : f.rows) out.panels.push_back({.col = std::nullopt, .row = r});
  } else {
    // An empty side still counts as one, so a plot without facets gets a single panel with neither
    // key set.
    const std::size_t nrows = std::max<std::size_t>(f.rows.size(), 1);
    const std::size_t ncols = std::max<std::size_t>(f.cols.size(), 1);
    out.panels.reserve(nrows * ncols);
    // Columns run fastest: with 3 columns, panel 4 is row 1, column 1, counted from 0.
    for (std::size_t r = 0; r < nrows; ++r)
      for (std::size_t c = 0; c < ncols; ++c)
        out.panels.push_back({.col = f.cols.empty() ? std::nullopt : std::optional<std::string>(f.cols[c]),
                              .row = f.rows.empty() ? std::nullopt : std::optional<std::string>(f.rows[r])});
  }

  // Play.
  const ir::ChannelDef* play = grammar::play_binding(plot);
  out.play = play ? std::optional<ir::ChannelDef>(*play) : std::nullopt;
  out.levels = play ? data::frames_across(out.layer_tables, play->field, context.meter) : std::vector<data::FrameLevel>{};
  // A plot without play levels is still drawn once, as one frame.
  out.frame_count = std::max<std::size_t>(out.levels.size(), 1);
  out.frame_hold = grammar::hold_seconds(play);
  // Weights come from the levels and starts from the weights, so this order has to stay.
  out.frame_weights = data::frame_holds(out.levels);
  out.frame_starts = data::hold_starts(out.frame_weights);

  // Slices borrow the facet fields from the plot and the levels from the
  // panel keys, both of which stay where they are.
  static const std::optional<std::string> kNoFacetField;
  // Both choices are named objects of the same type, so the conditional passes a reference and
  // makes no temporary. Slices borrowing from a temporary's text would dangle once this statement
  // ends.
  out.panel_slices = plan::panel_slices(plot.facet ? plot.facet->col : kNoFacetField,
                                       plot.facet ? plot.facet->row : kNoFacetField, out.panels);

  // Free flags and the shared statistics.
  auto is_free = [&](ir::Channel c) {
    const ir::ChannelDef* def = plot.axis_def(c);
    return def && def->free;
  };
  LayerShared& s = out.shared;
  s.x_free = is_free(ir::Channel::X);
  s.y_free = is_free(ir::Channel::Y);
  s.z_free = is_free(ir::Channel::Z);
  s.any_free = s.x_free || s.y_free || s.z_free;
  s.levels = out.levels;
  s.bin_cuts = layer_bin_cuts(inputs);
  // Smoothings are given the panel slices and the play levels, so both have to be filled by now.
  s.smoothings = layer_smoothings(inputs, out.panel_slices, out.levels);
  s.dimensions = network_dimensions(plot);
  // Node places are given the network dimensions set just above.
  s.node_places = layer_node_places(inputs, s.dimensions);
  s.named = plot.columns_named();

  // Drawn tables, frame-major. A still layer's table is worked out in frame
  // 0 only; later frames borrow it. The entries are reserved up front and
  // each entry's tables never move, so what is borrowed stays where it is.
  const std::size_t layers = plot.layers.size();
  out.still.assign(layers, false);
  // A layer is still when it does not bind the play channel itself, even if another layer of the
  // plot does.
  for (std::size_t i = 0; i < layers; ++i) out.still[i] = !plot.layers[i].encodings.contains(ir::Channel::Play);
  out.drawn.clear();
  out.drawn.reserve(out.frame_count * out.panels.size());
  for (std::size_t frame = 0; frame < out.frame_count; ++frame) {
    // Null when there are no play levels; the single frame is then cut by its panel alone.
    const data::FrameLevel* level = frame < out.levels.size() ? &out.levels[frame] : nullptr;
    for (std::size_t p = 0; p < out.panel_slices.size(); ++p) {
      if (frame == 0) {
        out.drawn.push_back(layer_frames(inputs, s, out.panel_slices[p], level));
        continue;
      }
      std::vector<TableRef> entry;
      entry.reserve(layers);
      // The first entries, one per panel, are frame 0's, so drawn[p][i] is this layer's table for
      // the same panel. Only layers that bind play are cut again.
      for (std::size_t i = 0; i < layers; ++i)
        entry.push_back(out.still[i] ? TableRef::borrow(out.drawn[p][i].get())
                                     : layer_frame(inputs, s, i, out.panel_slices[p], level));
      out.drawn.push_back(std::move(entry));
    }
  }
}

// One table per layer with the rows of all panels and frames, since no slices and no play level
// are passed.
std::vector<TableRef> whole_tables(const DataInputs& inputs, const LayerData& data,
                                   std::span<const StatedAxis> stated) {
  // What these tables serve (colours, legends, category lists) reads a map's
  // columns in degrees: they are not projected.
  std::vector<TableRef> tables = layer_frames(inputs, data.shared, {}, nullptr);
  // The counts of values left out are dropped here: settle_domains counts them on the drawn
  // tables, which are the ones reported.
  if (!stated.empty()) unplace_outside_domains(inputs.plot->layers, std::span<TableRef>(tables), stated);
  return tables;
}

// Pairs each layer's whole table with that layer's table in every drawn entry. The results hold
// pointers into both data and tables, so both have to outlive them and keep their tables in place.
std::vector<Whole> wholes(const LayerData& data, std::span<const TableRef> tables, const SharedCategories* shared,
                          work::Meter* meter) {
  std::vector<Whole> out;
  out.reserve(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i) {
    Whole w;
    w.frames.reserve(data.drawn.size());
    for (const auto& entry : data.drawn)
      if (i < entry.size()) w.frames.push_back(&entry[i].get());
    w.table = &tables[i].get();
    w.shared = shared;
    w.meter = meter;
    out.push_back(std::move(w));
  }
  return out;
}

// Takes values outside the stated axes out of the drawn tables first, then warns, then gathers
// what later phases ask about slots, bins and category order. It changes data's tables, so
// pointers taken from them earlier may no longer hold.
DomainFacts settle_domains(LayerData& data, const DataInputs& inputs, const layout::Fit& fit, bool stated_allowed,
                           std::vector<findings::Diagnostic>& diagnostics) {
  const ir::PlotSpec& plot = *inputs.plot;
  const PipelineAxes& a = inputs.axes;
  DomainFacts facts;
  if (stated_allowed)
    facts.stated = stated_axes(fit, plot, {.field = a.x_field, .log = a.x_log, .base = a.x_base},
                               {.field = a.y_field, .log = a.y_log, .base = a.y_base});
  // One counter per stated axis, in the same order, so that one index reads both.
  facts.left_out.assign(facts.stated.size(), LeftOut{});
  if (!facts.stated.empty()) {
    // A still layer's table in a later frame is frame 0's, already worked
    // on: it counts what frame 0's counted (each frame draws it) and borrows
    // the result.
    const std::size_t panels = data.panel_count();
    const std::size_t layers = plot.layers.size();
    // Frame 0's counts, laid out by panel and then layer. With 3 panels and 2 layers, layer 1 of
    // entry 7 reads slot (7 % 3) * 2 + 1 = 3.
    std::vector<std::vector<LeftOut>> first_frame(panels * layers);
    for (std::size_t e = 0; e < data.drawn.size(); ++e) {
      std::vector<TableRef>& entry = data.drawn[e];
      for (std::size_t i = 0; i < std::min(layers, entry.size()); ++i) {
        std::vector<LeftOut> counts;
        if (data.borrows(e, i)) {
          counts = first_frame[(e % panels) * layers + i];
          // Frame 0's table may have become an owned copy while values were taken out, which the
          // old borrow would miss.
          data.reborrow(e, i);
        } else {
          counts = unplace_outside_domains(std::span<const ir::Layer>(&plot.layers[i], 1),
                                           std::span<TableRef>(&entry[i], 1), facts.stated);
          // Below panels the entry index is the panel index, so no remainder is needed.
          if (e < panels) first_frame[e * layers + i] = counts;
        }
        // Totals run over all frames: a still layer with 4 values left out in one panel adds 20
        // over 5 frames.
        for (std::size_t s = 0; s < counts.size(); ++s) {
          facts.left_out[s].left_out += counts[s].left_out;
          facts.left_out[s].counted += counts[s].counted;
        }
      }
    }
  }
  // Gathered after the loop above, because taking values out can replace a table.
  const auto all = data.all_drawn();
  warn_unplaceable(diagnostics, all, a.x_field, a.x_log, "x");
  warn_unplaceable(diagnostics, all, a.y_field, a.y_log, "y");
  warn_outside_domains(diagnostics, facts.stated, facts.left_out);

  // Slot and bin flags.
  bool has_point = false;
  facts.bin_slots.reserve(plot.layers.size());
  for (const ir::Layer& layer : plot.layers) {
    const bool bins = ir::has_transform(layer, ir::Transform::Bin);
    const data::DataFrame* table = inputs.context->resolve_data(layer);
    // One entry is added for every layer, whatever its mark, so the list can be read by layer
    // index.
    facts.bin_slots.push_back(grammar::bin_slot_axis(plot, layer, table, a.sideways));
    // Kept as a call so that the density is asked only for area and ribbon layers, and no more
    // once one of that mark is found slotted.
    const auto slotted = [&] {
      return grammar::slot_density(plot, layer, table) == grammar::SlotDensity::Across;
    };
    switch (layer.mark) {
      case ir::Mark::Bar: facts.has_bar = true; break;
      case ir::Mark::Step: facts.step_binned = facts.step_binned || bins; break;
      case ir::Mark::Area: facts.area_slotted = facts.area_slotted || slotted(); break;
      case ir::Mark::Ribbon: facts.ribbon_slotted = facts.ribbon_slotted || slotted(); break;
      case ir::Mark::Point: has_point = true; break;
      default: break;
    }
  }
  const bool polar = grammar::space_of(plot) == grammar::PlotSpace::Polar;
  // A point layer cancels the slots that areas or ribbons would bring, but not those of a polar
  // plot: a slotted area with points on a plot that is not polar leaves this false.
  facts.slot_axis = has_point ? polar : (polar || facts.area_slotted || facts.ribbon_slotted);

  // Category ranks by the plot's order field.
  auto ranks_for = [&](const std::string& field) -> std::optional<CategoryRanks> {
    // Without an order field, or when the axis is ordered by its own field, there is nothing to
    // rank by.
    if (!plot.order || plot.order->field == field) return std::nullopt;
    for (const ir::Layer& layer : plot.layers) {
      const data::DataFrame* t = inputs.context->resolve_data(layer);
      // A layer is passed over when its table lacks the field as a text column; the first layer
      // that yields ranks decides for the whole axis.
      if (!t || !t->str_col(field)) continue;
      auto r = transform::category_ranks(*t, field, plot.order->field, layer.transforms, layer.quantile,
                                         inputs.context->meter);
      if (r) return r;
    }
    return std::nullopt;
  };
  facts.x_ranks = ranks_for(a.x_field);
  facts.y_ranks = ranks_for(a.y_field);
  return facts;
}

}  // namespace kiv::render::plan
