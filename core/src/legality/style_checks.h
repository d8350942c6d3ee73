#pragma once
// A layer's constant style settings judged against its mark: whether the mark
// has the setting at all, whether the layer also maps the same channel, and
// whether the value is one the renderer can draw. Every finding is an Error.
#include "findings/diagnostic.h"
#include "legality/check.h"

namespace kiv::legality {

// The style settings of the turn's (scope-resolved) layer, in a fixed order:
// constant channels, a fade on a colour that paints nothing, borders, a text
// halo, caps, arrow, center, nudge, reach and pattern.
void check_style(const LayerTurn& turn, findings::Diagnostics& out);

}  // namespace kiv::legality
