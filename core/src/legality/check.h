#pragma once
// The rule checker of one plot: every check of the grammar in one fixed
// order, every finding collected, the repeated ones dropped at the end.
#include <cstddef>

#include "data/frame.h"
#include "findings/diagnostic.h"
#include "grammar/plot_space.h"
#include "grammar/tables.h"
#include "ir/layer.h"
#include "ir/plot.h"
#include "legality/table_answers.h"

namespace kiv::legality {

// The findings of one plot, in run order. Reads the plot as written for its
// prelude and the scope-resolved copy for everything after; changes nothing.
// What the checks ask of the tables' rows is answered through `answers`, and
// charged to its meter; the first form keeps answers of its own, uncharged.
findings::Diagnostics check(const ir::PlotSpec& plot, const data::Tables& tables);
findings::Diagnostics check(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers);

// One layer's turn in the layer pass: the resolved plot, the layer, its place
// in the plot and its table (none when the layer has none).
struct LayerTurn {
  const ir::PlotSpec& plot;
  const ir::Layer& layer;
  std::size_t index = 0;
  const data::DataFrame* table = nullptr;
  const data::Tables& tables;
  // The layer as the request wrote it, before plot-wide bindings were written
  // in: the checks that judge only what the layer binds itself read this.
  const ir::Layer* written = nullptr;
  // The answers of this check run, shared by every layer and plot it checks.
  TableAnswers& answers;
  // The resolved plot's axis definitions and space, worked out once for all
  // its layers (each layer asking the plot would walk every layer again).
  const grammar::PlotAxes& axes;
};

}  // namespace kiv::legality
