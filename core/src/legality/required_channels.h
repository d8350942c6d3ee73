#pragma once
// A layer that lacks a position or a label its mark must have, unless its
// transforms compute it, its space or a graph transform places the rows
// itself, or another check already reports the layer's transforms.
#include "findings/diagnostic.h"
#include "legality/check.h"

namespace kiv::legality {

void check_required_channels(const LayerTurn& turn, findings::Diagnostics& out);

}  // namespace kiv::legality
