/*
 * Reads channels, scale types and channel definitions from JSON and gathers the definitions into
 * the encodings map. Enum names are matched against the name arrays beside each enum, so those
 * arrays must keep the enum's order.
 */
#include "ir/channel.h"

namespace kiv::ir {

namespace channel {
namespace {

// "free" takes null as false.
bool read_free(const json::Value& v) {
  if (v.is_null()) return false;
  return read::value<bool>(v);
}

}  // namespace
}  // namespace channel

Encodings deserialize_encodings(const json::Value& v) {
  if (v.kind() == json::Kind::Array) {
    // An empty array means no bindings. invalid_length has to throw here, because returning would
    // let an array with elements pass as empty.
    if (!v.items().empty()) read::invalid_length(v.items().size(), read::in_sequence(0));
    return {};
  }
  if (v.kind() != json::Kind::Object) read::wrong_kind(v, "a channel-encoding map or empty array");
  Encodings out;
  for (const auto& [key, def] : v.members()) {
    Channel c = read::unit_enum_named<Channel>(key, kChannelNames);
    // Assigning replaces an earlier definition of the same channel; a plain insert would keep the
    // first one.
    out.insert_or_assign(c, read::value<ChannelDef>(def));
  }
  return out;
}

}  // namespace kiv::ir

namespace kiv::ir::read {

ir::Channel Reader<ir::Channel>::read(const Value& v) { return unit_enum<ir::Channel>(v, ir::kChannelNames); }

ir::ScaleType Reader<ir::ScaleType>::read(const Value& v) { return unit_enum<ir::ScaleType>(v, ir::kScaleTypeNames); }

ir::ChannelDef Reader<ir::ChannelDef>::read(const Value& v) {
  using namespace channel;
  using D = ir::ChannelDef;
  // Only `field` must be given. `free` has its own reader because a defaulted field otherwise
  // refuses null.
  return record<D>(v, "ChannelDef",                                   //
                   required("field", &D::field),                      //
                   optional("scale", &D::scale),                      //
                   optional("base", &D::base),                        //
                   optional("limits", &D::limits),                    //
                   optional("tick_count", &D::tick_count),            //
                   optional("speed", &D::speed),                      //
                   defaulted("free", &D::free, read_free),            //
                   optional("legend", &D::legend));
}

}  // namespace kiv::ir::read
