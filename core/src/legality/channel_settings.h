#pragma once
// The settings of one channel binding: scale and base, the scale kind against
// the column, limits, tick count, speed and free. Each is judged against the
// channel and the column; every finding is an Error, and one binding can
// raise several.
#include <string_view>

#include "findings/diagnostic.h"
#include "ir/channel.h"
#include "legality/check.h"

namespace kiv::legality {

// Judges the definition the layer reads for `channel`, whose column the
// layer's table holds with a kind the channel accepts. `computed` is the
// position on which the layer draws what its transforms compute.
void check_channel_settings(const LayerTurn& turn, ir::Channel channel, std::string_view column, ir::Channel computed,
                            findings::Diagnostics& out);

}  // namespace kiv::legality
