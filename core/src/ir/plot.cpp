/*
 * Finds the definition behind a position axis, gathers the columns a plot uses, and reads the
 * axis, order and plot records from JSON. The three column sets are built one on top of another:
 * mapped_fields collects the channel and facet bindings, columns_named adds what the order,
 * brushes, region and some layer records name, and columns_read adds partition levels and flow
 * stages. A column added to a narrower set therefore reaches the wider ones too. The readers only
 * list fields; record does the matching and the checks.
 */
#include "ir/plot.h"

namespace kiv::ir {

const ChannelDef* PlotSpec::axis_def(Channel channel) const {
  // Points at the plot's own optional instead of copying it, so the pointer returned from it
  // refers into this plot and lasts no longer than that binding.
  const std::optional<ChannelDef>* own = nullptr;
  switch (channel) {
    case Channel::X: own = &x; break;
    case Channel::Y: own = &y; break;
    case Channel::Z: own = &z; break;
    default: return nullptr;
  }
  if (*own) return &**own;
  // Layer order decides here: if the second and third layers bind y and the plot does not, the
  // second layer's definition is returned.
  for (const Layer& layer : layers) {
    if (const ChannelDef* def = own_binding(layer, channel)) return def;
  }
  return nullptr;
}

namespace plot {
namespace {

void add_fields(ColumnSet& out, const Encodings& encodings) {
  for (const auto& [channel, def] : encodings) out.insert(def.field);
}

// Tests whether the name was written, not whether it has text: an unset name adds nothing, but a
// written empty one is inserted.
void add(ColumnSet& out, const std::optional<std::string>& name) {
  if (name) out.insert(*name);
}

void add_all(ColumnSet& out, const std::vector<std::string>& names) { out.insert(names.begin(), names.end()); }

// The columns a layer's parameter records name, but for the hierarchy's
// levels and the flow's stages.
void add_named_record_columns(ColumnSet& out, const Layer& layer) {
  if (layer.bounds) {
    add(out, layer.bounds->lower);
    add(out, layer.bounds->upper);
    add(out, layer.bounds->start);
    add(out, layer.bounds->end);
  }
  if (layer.layout) {
    out.insert(layer.layout->from);
    out.insert(layer.layout->to);
  }
  if (layer.cluster) {
    add(out, layer.cluster->over);
    add(out, layer.cluster->value);
  }
}

}  // namespace
}  // namespace plot

ColumnSet PlotSpec::mapped_fields() const {
  using namespace plot;
  // Being a set, it holds a column once however often it is bound, so a field on both x and a
  // layer's colour counts once.
  ColumnSet out;
  for (const auto* own : {&x, &y, &z})
    if (*own) out.insert((*own)->field);
  add_fields(out, channels);
  for (const Layer& layer : layers) add_fields(out, layer.encodings);
  if (facet) {
    add(out, facet->col);
    add(out, facet->row);
  }
  return out;
}

ColumnSet PlotSpec::columns_read() const {
  using namespace plot;
  // With partition levels region and city, and city also bound to a channel, columns_named gives
  // city alone and this set gives both.
  ColumnSet out = columns_named();
  for (const Layer& layer : layers) {
    if (layer.partition) add_all(out, layer.partition->levels);
    if (layer.flow) add_all(out, layer.flow->stages);
  }
  return out;
}

ColumnSet PlotSpec::columns_named() const {
  using namespace plot;
  ColumnSet out = mapped_fields();
  if (order) out.insert(order->field);
  for (const BrushDef& b : brush) out.insert(b.field);
  if (region) {
    out.insert(region->x);
    out.insert(region->y);
  }
  for (const Layer& layer : layers) add_named_record_columns(out, layer);
  return out;
}

}  // namespace kiv::ir

namespace kiv::ir::read {

ir::AxisSpec Reader<ir::AxisSpec>::read(const Value& v) {
  using A = ir::AxisSpec;
  // The array form holds exactly the label, if only as null.
  return record<A>(v, "AxisSpec", optional("label", &A::label).written());
}

ir::OrderSpec Reader<ir::OrderSpec>::read(const Value& v) {
  using O = ir::OrderSpec;
  // The order of the fields is also their position in the array form: a one-element array sets the
  // field and leaves descending false.
  return record<O>(v, "OrderSpec", required("field", &O::field), defaulted("descending", &O::descending));
}

ir::PlotSpec Reader<ir::PlotSpec>::read(const Value& v) {
  using P = ir::PlotSpec;
  // Moving an entry changes the meaning of plots written as arrays. Marking data as written makes
  // an empty array fail at length 0; otherwise the first complaint would come from layers, at
  // length 1.
  return record<P>(v, "PlotSpec",                                             //
                   optional("data", &P::data).written(),                      //
                   required("layers", &P::layers),                            //
                   defaulted("coord", &P::coord),                             //
                   optional("title", &P::title),                              //
                   defaulted("x_axis", &P::x_axis),                           //
                   defaulted("y_axis", &P::y_axis),                           //
                   defaulted("z_axis", &P::z_axis),                           //
                   optional("x", &P::x),                                      //
                   optional("y", &P::y),                                      //
                   optional("z", &P::z),                                      //
                   defaulted("channels", &P::channels, ir::deserialize_encodings),  //
                   optional("order", &P::order),                              //
                   defaulted("palette", &P::palette),                         //
                   optional("facet", &P::facet),                              //
                   defaulted("brush", &P::brush),                             //
                   optional("region", &P::region),                            //
                   defaulted("theme", &P::theme));
}

}  // namespace kiv::ir::read
