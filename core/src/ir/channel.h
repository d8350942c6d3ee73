#pragma once
// Channels, scale kinds, channel definitions and the encodings map that binds
// channels to columns.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "ir/read.h"

namespace kiv::ir {

// The eleven channels, in the order of the rules table's columns.
enum class Channel : std::uint8_t { X, Y, Z, Color, Size, Shape, Pattern, Opacity, Group, Label, Play };
inline constexpr std::size_t kChannelCount = 11;
inline constexpr std::array<std::string_view, kChannelCount> kChannelNames = {
    "x", "y", "z", "color", "size", "shape", "pattern", "opacity", "group", "label", "play"};
inline constexpr std::array<Channel, kChannelCount> kAllChannels = {
    Channel::X,       Channel::Y,     Channel::Z,     Channel::Color, Channel::Size, Channel::Shape,
    Channel::Pattern, Channel::Opacity, Channel::Group, Channel::Label, Channel::Play};
constexpr std::string_view name(Channel c) { return kChannelNames[static_cast<std::size_t>(c)]; }

// The position channels, in channel order.
inline constexpr std::array<Channel, 3> kPositionChannels = {Channel::X, Channel::Y, Channel::Z};
// Whether a channel is a position: x, y or z.
constexpr bool is_position(Channel c) { return c == Channel::X || c == Channel::Y || c == Channel::Z; }

enum class ScaleType : std::uint8_t { Linear, Log, Time, Category };
inline constexpr std::array<std::string_view, 4> kScaleTypeNames = {"linear", "log", "time", "category"};
constexpr std::string_view name(ScaleType s) { return kScaleTypeNames[static_cast<std::size_t>(s)]; }

// A stated domain: each end may be left to the data.
using Limits = std::pair<std::optional<double>, std::optional<double>>;

// How one channel reads its column.
struct ChannelDef {
  std::string field;
  std::optional<ScaleType> scale;
  std::optional<double> base;
  std::optional<Limits> limits;
  std::optional<std::uint64_t> tick_count;
  std::optional<double> speed;
  bool free = false;
  std::optional<bool> legend;

  bool operator==(const ChannelDef&) const = default;
};

// Channel bindings; iteration order is not an output order.
using Encodings = std::unordered_map<Channel, ChannelDef>;

// Reads an encodings map: an object of channel -> definition (the last member
// naming a channel wins) or an empty array. Throws read::Failure.
Encodings deserialize_encodings(const json::Value& v);

}  // namespace kiv::ir

namespace kiv::ir::read {
template <>
struct Reader<ir::Channel> {
  static ir::Channel read(const Value& v);
};
template <>
struct Reader<ir::ScaleType> {
  static ir::ScaleType read(const Value& v);
};
template <>
struct Reader<ir::ChannelDef> {
  static ir::ChannelDef read(const Value& v);
};
}  // namespace kiv::ir::read
