#include "render/plan/colors.h"

#include <functional>
#include <map>
#include <unordered_set>

#include "values/num.h"

namespace kiv::render::plan {

namespace colors {
namespace {

// The category list of every column bound to shape or pattern over the
// whole plot: per layer, its colour table then its table in every drawn
// entry, first seen first across layers and both channels. Each layer's
// tables are read and charged where they are gathered; a layer (or channel)
// that asks for the same column over the very tables an earlier one read
// is skipped, since it can list nothing new.
SharedCategories shape_and_pattern_categories(const ir::PlotSpec& plot, std::span<const TableRef> tables,
                                              const LayerData& data, work::Meter* meter) {
  SharedCategories shared;
  std::map<std::string, std::unordered_set<std::string>, std::less<>> seen;
  std::vector<const data::DataFrame*> seen_in;
  seen_in.reserve(data.drawn.size() + 1);
  // The layers already gathered, by column and a hash of the tables read;
  // a repeat is confirmed table by table before it is skipped.
  std::map<std::pair<std::string_view, std::size_t>, std::vector<std::size_t>> gathered;
  const auto tables_of = [&](std::size_t i, std::vector<const data::DataFrame*>& out) {
    out.clear();
    if (i < tables.size()) out.push_back(&tables[i].get());
    for (const auto& entry : data.drawn)
      if (i < entry.size()) out.push_back(&entry[i].get());
  };
  std::vector<const data::DataFrame*> earlier;
  // Whether layer `i`, whose tables `seen_in` holds, asks again for what an
  // earlier layer gathered; if not, it is filed as gathered.
  const auto read_before = [&](std::string_view field, std::size_t i) {
    std::size_t hash = seen_in.size();
    for (const data::DataFrame* t : seen_in) hash = hash * 1099511628211u ^ std::hash<const void*>{}(t);
    std::vector<std::size_t>& layers = gathered[{field, hash}];
    for (const std::size_t j : layers) {
      tables_of(j, earlier);
      if (earlier == seen_in) return true;
    }
    layers.push_back(i);
    return false;
  };
  for (std::size_t i = 0; i < plot.layers.size(); ++i) {
    for (const ir::Channel channel : {ir::Channel::Shape, ir::Channel::Pattern}) {
      const auto bound = plot.layers[i].encodings.find(channel);
      if (bound == plot.layers[i].encodings.end()) continue;
      std::vector<std::string>& list = shared[bound->second.field];
      std::unordered_set<std::string>& listed = seen[bound->second.field];
      tables_of(i, seen_in);
      if (read_before(bound->second.field, i)) continue;
      std::vector<std::string> found = data::categories_across(seen_in, bound->second.field, meter);
      work::charge(meter, work::Kind::RowsRead, static_cast<double>(found.size()));
      for (std::string& c : found)
        if (listed.insert(c).second) list.push_back(std::move(c));
    }
  }
  return shared;
}

}  // namespace
}  // namespace colors

std::vector<const data::DataFrame*> ColorPhase::table_list() const {
  std::vector<const data::DataFrame*> out;
  out.reserve(tables.size());
  for (const TableRef& t : tables) out.push_back(&t.get());
  return out;
}

void build_colors(ColorPhase& out, const DataInputs& inputs, const LayerData& data, std::span<const StatedAxis> stated,
                  double tick_font_size, double label_font_size, findings::Diagnostics& diagnostics) {
  const ir::PlotSpec& plot = *inputs.plot;
  // One frame and one panel: the drawn tables already are the whole plot.
  out.tables.clear();
  if (data.drawn.size() == 1) {
    out.tables.reserve(data.drawn.front().size());
    for (const TableRef& t : data.drawn.front()) out.tables.push_back(TableRef::borrow(t.get()));
  } else {
    out.tables = whole_tables(inputs, data, stated);
  }
  const std::vector<const data::DataFrame*> tables = out.table_list();
  work::Meter* meter = inputs.context->meter;
  out.color_map = palette::build_color_map(plot, tables, diagnostics, meter);
  out.ramp = palette::resolve_ramp(plot.palette);
  out.ramp_channels = palette::parse_stops(out.ramp);
  out.shared = colors::shape_and_pattern_categories(plot, out.tables, data, meter);
  out.wholes = wholes(data, out.tables, &out.shared, meter);
  out.boxes = legend::collect_legends(*inputs.context, out.color_map, tables, out.wholes);
  out.legend_width =
      out.boxes.empty() ? 0.0 : legend::common_width(out.boxes, tick_font_size, label_font_size) + legend::kColumnGap;
}

void legend_room(ColorPhase& phase, double trial_area_width, double cell_width, findings::Diagnostics& diagnostics) {
  if (phase.boxes.empty()) return;
  const double width = phase.legend_width - legend::kColumnGap;
  if (!(trial_area_width < width)) return;
  diagnostics.push_back({legend_room_warning(phase.boxes, width, cell_width), findings::DiagnosticLevel::Warning});
  phase.boxes.clear();
  phase.legend_width = 0.0;
}

void legend_room(ColorPhase& phase, const GridFor& setup, const ticks::TickSpec& x, const ticks::TickSpec& y,
                 std::optional<double> angle, double cell_width, findings::Diagnostics& diagnostics) {
  if (phase.boxes.empty()) return;
  const layout::PanelGrid trial = grid_for(setup, x, y, angle, phase.legend_width, layout::Fit{});
  legend_room(phase, trial.right - trial.left, cell_width, diagnostics);
}

std::string legend_room_warning(std::span<const legend::LegendBox> boxes, double width, double cell_width) {
  const bool one = boxes.size() == 1;
  std::string subject;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (i > 0) subject += i + 1 == boxes.size() ? " and " : ", ";
    subject += '`';
    subject += boxes[i].title;
    subject += '`';
  }
  subject += one ? " legend" : " legends";
  return "kiv: the " + subject + (one ? " needs " : " need ") + num::shortest(width) + "px of width, and beside " +
         (one ? "it" : "them") + " the " + num::shortest(cell_width) +
         "px plot would leave its panel narrower than that, so " + (one ? "it was" : "they were") +
         " left out and the panel takes the room. Give the plot more room with `theme(width = )` \u2014 on a "
         "composed page that is a share of the page, so the other plots have to give some up.";
}

}  // namespace kiv::render::plan
