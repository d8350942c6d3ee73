#pragma once
// A layer's fixed look: settings that give every mark of the layer one
// constant value instead of reading it from a column. The record accepts any
// value of the right JSON kind; which values make sense is the checker's call.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ir/channel.h"
#include "ir/read.h"

namespace kiv::ir {

// A constant setting standing in for a channel, with the literal the user
// wrote for it in the front end's grammar: (shape, "\"circle\"").
using SetFeature = std::pair<Channel, std::string>;

struct StyleSpec {
  std::optional<std::string> color;
  std::optional<double> opacity;  // taken literally: 0 invisible, 1 solid
  std::optional<double> size;     // px; the stroke width of stroked marks
  std::optional<std::string> shape;
  std::optional<std::string> border_color;
  std::optional<double> border_size;  // px; 0 draws no outline
  std::optional<bool> caps;           // crossbars on interval and box whiskers
  std::optional<bool> center;         // the centre dot of an interval
  std::optional<std::string> nudge;   // where a text label moves off its point
  std::optional<std::string> pattern;
  std::optional<std::string> arrow;  // which ends of a path or edge carry heads
  std::optional<std::string> reach;  // how far a rule crosses the other axis

  // The set settings among color, opacity, size and shape, in that order,
  // each with its literal: texts in double quotes, unescaped; numbers in
  // their shortest plain form.
  std::vector<SetFeature> set_features() const;

  bool operator==(const StyleSpec&) const = default;
};

}  // namespace kiv::ir

namespace kiv::ir::read {
template <>
struct Reader<ir::StyleSpec> {
  static ir::StyleSpec read(const Value& v);
};
}  // namespace kiv::ir::read
