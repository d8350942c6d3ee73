/*
 * Looks up a layer's own bindings and transforms and reads a layer from JSON. The lookups see only
 * what the layer itself holds, and plot-wide settings do not enter here. Reading calls on the
 * readers for marks, transforms, parameter records and style, with the encodings going through
 * deserialize_encodings.
 */
#include "ir/layer.h"

#include <algorithm>

namespace kiv::ir {

const ChannelDef* own_binding(const Layer& layer, Channel channel) {
  const auto found = layer.encodings.find(channel);
  // The pointer refers into the layer's map, so it is valid only while the layer keeps that
  // binding.
  return found == layer.encodings.end() ? nullptr : &found->second;
}

bool has_transform(const Layer& layer, Transform t) { return has_transform(layer.transforms, t); }

bool has_transform(std::span<const Transform> transforms, Transform t) {
  // Repeats and order make no difference to the answer, and an empty list gives false.
  return std::find(transforms.begin(), transforms.end(), t) != transforms.end();
}

}  // namespace kiv::ir

namespace kiv::ir::read {

ir::Layer Reader<ir::Layer>::read(const Value& v) {
  using L = ir::Layer;
  // `mark` is the one required member. `confidence` and `smooth_band` share a record type but fill
  // separate fields, so that level_record can prefer the first. An absent `data` stays unset,
  // which layer_table_name takes as the plot's table.
  return record<L>(v, "Layer",                                                   //
                   required("mark", &L::mark),                                   //
                   defaulted("encodings", &L::encodings, deserialize_encodings),  //
                   defaulted("transforms", &L::transforms),                      //
                   optional("bin", &L::bin),                                     //
                   optional("density", &L::density),                             //
                   optional("range", &L::range),                                 //
                   optional("confidence", &L::confidence),                       //
                   optional("smooth_band", &L::smooth_band),                     //
                   optional("deviation", &L::deviation),                         //
                   optional("quantile", &L::quantile),                           //
                   optional("box", &L::box),                                     //
                   optional("jitter", &L::jitter),                               //
                   optional("partition", &L::partition),                         //
                   optional("flow", &L::flow),                                   //
                   optional("layout", &L::layout),                               //
                   optional("cluster", &L::cluster),                             //
                   optional("stack", &L::stack),                                 //
                   optional("bounds", &L::bounds),                               //
                   optional("data", &L::data),                                   //
                   defaulted("style", &L::style));
}

}  // namespace kiv::ir::read
