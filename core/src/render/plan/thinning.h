#pragma once
// Decisions the renderer takes while it lays out a plot and that the user
// sees: which tick labels survive thinning and the Warning that says which
// names were left out, the ink of facet strip labels, and the remark that a
// dot plot piles its dots higher than they can be told apart.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "findings/diagnostic.h"
#include "ir/layer.h"
#include "ir/theme.h"
#include "render/context.h"
#include "render/layout.h"
#include "render/ticks.h"

namespace kiv::render::plan {

// The positions and labels at first, first + k, first + 2k, … below the
// shorter of the two lists, in order; both empty when `first` is past it.
std::pair<std::vector<double>, std::vector<std::string>> keep_every(std::span<const double> positions,
                                                                    std::span<const std::string> labels,
                                                                    std::size_t stride, std::size_t first);

// A tick list thinned to every k-th tick from index 0 (names) or from the
// first round value (numbers, `round` as for the stride search). The result
// carries no widening note; its step is the smallest gap above 1e-12 between
// kept values, else 1.
ticks::TickSpec thin_names(const ticks::TickSpec& ticks, std::size_t stride);
ticks::TickSpec thin_numbers(const ticks::TickSpec& ticks, std::size_t stride, bool round);

// The Warning that only one name in every `stride` is drawn on an axis of
// `count` names `gap` px apart, each needing `need` px, with the remedies: a
// taller plot of `height` px, swapping the axes for x, a tick angle.
// `axis` is 'x' or 'y'; `angle` and `turned` describe the x labels.
findings::Diagnostic thinned_names(char axis, std::string_view field, std::size_t count, std::size_t stride, double gap,
                                   double need, double angle, double height, bool turned);

// The colour of facet strip labels on a strip of colour `fill`: the theme's
// `strip_text` when set, else the one of "#3c3c46" and "#ffffff" that
// contrasts more with the fill ("#3c3c46" on a tie or for an unreadable fill).
std::string strip_ink(const ir::ThemeSpec& resolved_theme, std::string_view fill);

// The remark on the first stacked point layer whose dots overlap: a unit of
// y is less than a dot high and its tallest pile holds at least 2 dots.
// `y_range` is the y axis's low and high, `plot` the first panel's plot
// rectangle, `wholes` one whole-plot view per layer (its drawn tables).
std::optional<findings::Diagnostic> pile_overlap_warning(std::span<const ir::Layer> layers,
                                                         std::pair<double, double> y_range, const layout::Rect& plot,
                                                         double point_radius, std::string_view y_field,
                                                         std::span<const Whole> wholes);

}  // namespace kiv::render::plan
