#pragma once
// The budget over a whole request: the work and output its figure asks for,
// estimated from the figure and its tables' sizes before any of it starts.
// Each ceiling of ceilings.h bounds one size alone; their products (layers
// times rows, cells times rows, frames times rows) are bounded here, and the
// bound grows with the request's own bytes, so that a large request of plain
// rows still draws.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/frame.h"
#include "ir/figure.h"

namespace kiv::plot {

// What the figure asks for, summed over every plot of the figure (each page
// cell), every layer, panel and play frame.
struct Work {
  // Marks drawn: rows of the drawn tables, with a binned layer's bins (every
  // bin of every panel and frame, drawn or empty) in place of its rows. A
  // page's cells count twice: each is measured, then drawn.
  double marks = 0;
  // Rows read while the tables are cut into panels and frames: every layer's
  // whole table once for each panel and frame.
  double row_visits = 0;
  // Bytes of the document, at a typical size per mark of each kind.
  double bytes = 0;
  // Pairs of nodes weighed by the network layouts: each layout relaxes every
  // pair of its nodes, pass after pass.
  double layout_pairs = 0;
};

Work estimate_work(const ir::Figure& figure, const data::Tables& tables);

// The message when `work` passes the budget of a request of `request_bytes`;
// none within it.
std::optional<std::string> past_budget(const Work& work, std::size_t request_bytes);

// The message when `svg` with `salt` put before each of its ids passes the
// budget on a document's bytes; none within it (or without ids to salt).
std::optional<std::string> salted_past_budget(std::string_view svg, std::string_view salt,
                                              std::size_t request_bytes);

}  // namespace kiv::plot
