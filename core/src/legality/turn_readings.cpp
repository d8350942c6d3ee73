/*
 * Answers each question about a layer's bindings, position column or named column by trying a
 * fixed order of sources and taking the first that fits.
 */
#include "legality/turn_readings.h"

#include "grammar/scopes.h"

namespace kiv::legality {

const ir::ChannelDef* written_binding(const LayerTurn& turn, ir::Channel channel) {
  // Without a separate written form, the layer itself stands in for it.
  return grammar::own_binding(turn.written ? *turn.written : turn.layer, channel);
}

std::string_view position_column(const LayerTurn& turn, ir::Channel position) {
  if (const ir::ChannelDef* own = grammar::own_binding(turn.layer, position)) return own->field;
  if (const ir::ChannelDef* def = turn.axes.def(position)) return def->field;
  return {};
}

NamedKind named_kind(const data::DataFrame& table, std::string_view name) {
  if (name.empty()) return NamedKind::Missing;
  if (table.float_col(name)) return NamedKind::Numeric;
  if (table.str_col(name)) return NamedKind::Text;
  return NamedKind::Missing;
}

}  // namespace kiv::legality
