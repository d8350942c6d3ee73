/*
 * Reads a plot's coordinate space and the view records that go with it. A space is written as a
 * bare name or as a one-key object; tagged finds the name in a table and calls the maker beside
 * it, which hands any payload to the view's own reader.
 */
#include "ir/space.h"

namespace kiv::ir::read {

namespace space {
namespace {

template <class View>
ir::CoordSpace with_view(const Value& payload) {
  // The variant picks its alternative by type, which works because each view type occurs in it
  // once.
  return {value<View>(payload)};
}

template <class Plain>
ir::CoordSpace without_view() {
  return {Plain{}};
}

}  // namespace
}  // namespace space

ir::SpaceView Reader<ir::SpaceView>::read(const Value& v) {
  using S = ir::SpaceView;
  // An object giving only a tilt of 10 keeps the turn at 30.
  return record<S>(v, "SpaceView", defaulted("turn", &S::turn), defaulted("tilt", &S::tilt));
}

ir::PolarView Reader<ir::PolarView>::read(const Value& v) {
  using P = ir::PolarView;
  return record<P>(v, "PolarView", defaulted("start", &P::start));
}

ir::GlobeView Reader<ir::GlobeView>::read(const Value& v) {
  using G = ir::GlobeView;
  return record<G>(v, "GlobeView", defaulted("turn", &G::turn), defaulted("tilt", &G::tilt));
}

// The matching index is cast to the enum, so the names must keep the enum's order.
ir::Preserve Reader<ir::Preserve>::read(const Value& v) { return unit_enum<ir::Preserve>(v, ir::kPreserveNames); }

ir::MapView Reader<ir::MapView>::read(const Value& v) {
  using M = ir::MapView;
  return record<M>(v, "MapView", defaulted("preserve", &M::preserve));
}

ir::NetworkView Reader<ir::NetworkView>::read(const Value& v) {
  using N = ir::NetworkView;
  // Optional rather than defaulted, so that a turn written as 0 stays distinct from none.
  return record<N>(v, "NetworkView", optional("turn", &N::turn), optional("tilt", &N::tilt));
}

ir::CoordSpace Reader<ir::CoordSpace>::read(const Value& v) {
  using namespace space;
  using C = ir::CoordSpace;
  using ir::kCoordNames;
  // Each name must sit beside the maker of the same space, since kind() reports the alternative
  // that was built. An empty object under polar gives a start of 0, while the bare name polar is
  // refused for lacking a payload.
  static constexpr std::array<Variant<C>, 7> variants = {
      unit_variant<C>(kCoordNames[0], without_view<C::Flat>),
      payload_variant<C>(kCoordNames[1], with_view<ir::SpaceView>),
      payload_variant<C>(kCoordNames[2], with_view<ir::PolarView>),
      payload_variant<C>(kCoordNames[3], with_view<ir::GlobeView>),
      payload_variant<C>(kCoordNames[4], with_view<ir::MapView>),
      unit_variant<C>(kCoordNames[5], without_view<C::Nest>),
      payload_variant<C>(kCoordNames[6], with_view<ir::NetworkView>),
  };
  return tagged(v, variants);
}

}  // namespace kiv::ir::read
