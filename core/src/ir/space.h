#pragma once
// The coordinate space a plot's layers are set in, with the view records of
// the spaces that are seen at an angle or through a projection.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "ir/read.h"

namespace kiv::ir {

// The 3-D cube: the bearing it is seen from and the camera's elevation, in
// degrees.
struct SpaceView {
  double turn = 30.0;
  double tilt = 25.0;

  bool operator==(const SpaceView&) const = default;
};

// Polar coordinates: the angle axis starts at the top, turned clockwise by
// `start` degrees.
struct PolarView {
  double start = 0.0;

  bool operator==(const PolarView&) const = default;
};

// The orthographic globe: the longitude swing and the latitude of the view's
// centre, in degrees.
struct GlobeView {
  double turn = 0.0;
  double tilt = 0.0;

  bool operator==(const GlobeView&) const = default;
};

// What a map projection keeps: area (Equal Earth) or angles (Mercator).
enum class Preserve : std::uint8_t { Area, Angle };
inline constexpr std::array<std::string_view, 2> kPreserveNames = {"area", "angle"};

struct MapView {
  Preserve preserve = Preserve::Area;

  bool operator==(const MapView&) const = default;
};

// A network is drawn flat unless an angle is set; then it is laid out in the
// cube and seen from these angles (the cube's defaults for the unset one).
struct NetworkView {
  std::optional<double> turn;
  std::optional<double> tilt;

  bool operator==(const NetworkView&) const = default;
};

// The seven spaces, in the order of their JSON names.
enum class CoordKind : std::uint8_t { Flat, Space, Polar, Globe, Map, Nest, Network };
inline constexpr std::array<std::string_view, 7> kCoordNames = {"flat", "space", "polar", "globe",
                                                                "map",  "nest",  "network"};

struct CoordSpace {
  struct Flat {
    bool operator==(const Flat&) const = default;
  };
  struct Nest {
    bool operator==(const Nest&) const = default;
  };
  // Alternatives stand in the order of CoordKind.
  std::variant<Flat, SpaceView, PolarView, GlobeView, MapView, Nest, NetworkView> value;

  CoordKind kind() const { return static_cast<CoordKind>(value.index()); }
  bool operator==(const CoordSpace&) const = default;
};

constexpr std::string_view name(CoordKind k) { return kCoordNames[static_cast<std::size_t>(k)]; }

}  // namespace kiv::ir

namespace kiv::ir::read {
template <>
struct Reader<ir::SpaceView> {
  static ir::SpaceView read(const Value& v);
};
template <>
struct Reader<ir::PolarView> {
  static ir::PolarView read(const Value& v);
};
template <>
struct Reader<ir::GlobeView> {
  static ir::GlobeView read(const Value& v);
};
template <>
struct Reader<ir::Preserve> {
  static ir::Preserve read(const Value& v);
};
template <>
struct Reader<ir::MapView> {
  static ir::MapView read(const Value& v);
};
template <>
struct Reader<ir::NetworkView> {
  static ir::NetworkView read(const Value& v);
};
template <>
struct Reader<ir::CoordSpace> {
  static ir::CoordSpace read(const Value& v);
};
}  // namespace kiv::ir::read
