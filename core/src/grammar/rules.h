#pragma once
// The grammar's fixed knowledge of which mark takes which channel, and the
// name lists and message words built on it that the checker, the renderer and
// the rules matrix share.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ir/channel.h"
#include "ir/mark.h"

namespace kiv::grammar {

// Whether a mark has a channel at all: "cannot" means it has no such feature.
enum class Obligation : std::uint8_t { Must, Can, Cannot };
inline constexpr std::array<std::string_view, 3> kObligationNames = {"must", "can", "cannot"};
constexpr std::string_view name(Obligation o) { return kObligationNames[static_cast<std::size_t>(o)]; }

// The kind of column a channel reads, or the kind of scale it is drawn with.
enum class Accepts : std::uint8_t { Continuous, Discrete, Either };
inline constexpr std::array<std::string_view, 3> kAcceptsNames = {"continuous", "discrete", "either"};
constexpr std::string_view name(Accepts a) { return kAcceptsNames[static_cast<std::size_t>(a)]; }

// The verdict for one (mark, channel) pair.
struct Rule {
  bool settable = false;  // can be given one fixed value with `style(...)`
  Obligation obligation = Obligation::Cannot;
  Accepts accepts = Accepts::Either;
  std::optional<Accepts> renders;  // none: the channel is not drawn

  bool operator==(const Rule&) const = default;
};

// One lookup in the 14 x 11 table; total over every pair.
Rule rule_for(ir::Mark mark, ir::Channel channel);

// The marks, in mark order and without `edge`, that take the channel: with
// `mapped`, those whose rule is not cannot and renders something; otherwise
// those on which it is settable.
std::vector<std::string_view> marks_that_take(ir::Channel channel, bool mapped);

// The channels a checker offers in place of one that cannot carry a column.
inline constexpr std::array<ir::Channel, 5> kCarrierChannels = {
    ir::Channel::Color, ir::Channel::Size, ir::Channel::Shape, ir::Channel::Pattern, ir::Channel::Opacity};

// Of the candidates, in their order, the keywords of those other than
// `channel` that the mark has, that accept `kind` (or either) and that render
// `kind` (or either).
std::vector<std::string_view> channels_that_carry(ir::Mark mark, Accepts kind, ir::Channel channel,
                                                  std::span<const ir::Channel> candidates = kCarrierChannels);

// Of color, pattern, group and shape, in that order, those the mark has.
std::vector<ir::Channel> splitting_channels(ir::Mark mark);

// Whether a mark's pattern is a dash (line, step, interval, path, rule,
// edge), and whether it is a fill texture (area, bar, box, ribbon, zone); a
// point's and a text's pattern is neither.
bool is_stroked(ir::Mark mark);
bool is_filled(ir::Mark mark);

// The marks whose `style(pattern = )` is a fill texture (filled) or a dash
// (stroked), each in backticks, in mark order, joined with "/".
std::string marks_with_texture(bool filled);

// Whether a mark draws an outline of its own, which the border settings style
// (point, bar, box, text, zone, surface).
bool has_outline(ir::Mark mark);

// Why each of these transforms cannot run in a cell holding one value: the
// transforms grouped by reason (groups in order of first appearance), each
// group as its code list, a blank and its reason, groups joined with "; ".
std::string cell_refusal_reasons(std::span<const ir::Transform> transforms);

// The class a transform is listed under in the rules matrix: "statistic",
// "pair" (a low and a high) or "collision" (moves marks apart or onto piles).
std::string_view transform_class(ir::Transform t);

// The two axes of "x", "y", "z" other than the given one, in that order.
std::array<std::string_view, 2> plane_axes(std::string_view axis);

// The message for a `rule` that would be a plane in the cube; the caller
// passes "x", "y" or "z" and chooses the level.
std::string rule_plane(std::string_view axis, std::string_view column);

}  // namespace kiv::grammar
