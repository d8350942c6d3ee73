#pragma once
// The ceilings on the sizes a request controls. Each is checked before any
// work that grows with it starts; a request past one is an input failure,
// refused with one message (exit 1), and nothing is drawn. A ceiling bounds
// work: it refuses what is too large or has no size at all, never a size the
// grammar draws or refuses in its own words.
#include <cstddef>
#include <optional>
#include <string>

#include "ir/figure.h"
#include "json/json.h"

namespace kiv::wire {

// The message for the first ceiling the figure passes: the layers of a plot,
// the cells of a page.
std::optional<std::string> past_ceiling(const ir::Figure& figure);

// The message for the first plot or page size past its ceiling (as written,
// and a page's size worked out from its cells); tested once the checker has
// run, so that a size it refuses is refused in its words first. The figure
// is assumed within `past_ceiling`.
std::optional<std::string> size_past_ceiling(const ir::Figure& figure);

// The same ceilings on layers and cells, checked on the figure as written
// (the generic value) before it is read, so that a request past one never
// holds every layer read at once. Only what surely reads as a plot (an
// object with "layers" but without "arrange" or "cells") or as a page (an
// object with both) counts. When one is passed, gives the message that
// `past_ceiling` gives for the same figure, and cuts the value down so that
// reading it is cheap: the elements of each long list (layers past the
// ceiling; a page's cells) are read one at a time and dropped, and a list
// whose element does not read keeps only that element. The figure as cut
// down reads exactly when the whole figure reads, and the request is refused
// with the message only then.
std::optional<std::string> past_ceiling_as_written(json::Document& figure);

// The message when one frame of the figure rasterised at the scale passes its
// ceiling; the scale itself has none of its own, the pixels it makes bound
// it. The figure is assumed within `size_past_ceiling`.
std::optional<std::string> gif_past_ceiling(const ir::Figure& figure, double scale);

}  // namespace kiv::wire
