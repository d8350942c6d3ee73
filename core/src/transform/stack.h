#pragma once
// What runs on a layer's table after its statistics: shares of the total,
// stacking of series at each x position, piles of unit rows, and the writer
// of category key columns that keeps their declared order.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "ir/layer.h"
#include "ir/params.h"
#include "work/meter.h"

namespace kiv::transform {

// The column of each stacked segment's foot.
inline constexpr char kStackBase[] = "stack_base";

// The y column divided by the sum of its finite values when that sum is
// above 0; otherwise (or with y missing, Text or empty) the frame as it is.
data::DataFrame normalize_shares(data::DataFrame frame, std::string_view y);

// The baseline a stack's feet start from: its `baseline` word, "zero" when
// unset.
std::string_view stack_baseline(const std::optional<ir::StackSpec>& stack);

// Whether a layer stacks from a baseline other than zero, so that the feet of
// its segments move off zero.
bool stacks_off_zero(const ir::Layer& layer);

// Stacks the y values of the series (ranked by split_rank over `keys`) at
// each x position: y becomes the top of each row's segment and
// "stack_base" its foot. Rows of one series at one position share a foot.
// Share turns each position into shares of its total; the baseline is
// "zero" (unset), "center" or, for any other text, the streamgraph wiggle.
// Without a Text key every foot is 0 and y stays. The rows read, ranked and
// ordered are charged to `meter`.
data::DataFrame stack_frame(data::DataFrame frame, std::string_view x, std::string_view y,
                            std::span<const std::string> keys, const std::optional<ir::StackSpec>& stack,
                            work::Meter* meter = nullptr);

// One row per unit of each stacked segment: row i repeated
// round(y_i - base_i) times, at heights base_i + 1, base_i + 2, ...
// A pile of more than limits::kMaxPileRows rows in all is not drawable: the
// frame then comes back as it is.
data::DataFrame pile(const data::DataFrame& frame, std::string_view y);

// The frame with a Text key column holding `values`, declared with the
// levels the source declares for its column of that name, if any.
data::DataFrame keyed(data::DataFrame frame, std::string name, data::Texts values,
                      const data::DataFrame& source);

}  // namespace kiv::transform
