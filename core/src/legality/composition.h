#pragma once
// Transform composition: whether a layer's transform list makes sense for its
// mark and in itself. Span marks with nothing to span, transforms a mark does
// not take, collisions without groups, stack baselines, spans on single-value
// marks, bars without an x, two transforms doing one job, shares of the wrong
// statistic, and line-like marks whose x also cuts the plot.
#include "findings/diagnostic.h"
#include "legality/check.h"

namespace kiv::legality {

// An interval or ribbon layer whose list produces no low and high (run at the
// head of the layer pass, once the layer's table is known).
void check_span_marks(const LayerTurn& turn, findings::Diagnostics& out);

// Every composition step in order: box, marks that take no transform, dodge,
// stack, stack baseline, repel, spans on single-value marks, one-pile bars,
// job conflicts, proportion, and functions along x. Whether the layer already
// has a blocking finding is judged from `out`'s length when it is called.
void check_transform_composition(const LayerTurn& turn, findings::Diagnostics& out);

// The steps, each callable alone; they append to `out`.
void check_box(const LayerTurn& turn, findings::Diagnostics& out);
void check_marks_that_take_no_transform(const LayerTurn& turn, findings::Diagnostics& out);
void check_dodge(const LayerTurn& turn, findings::Diagnostics& out);
void check_stack(const LayerTurn& turn, findings::Diagnostics& out);
void check_baseline(const LayerTurn& turn, findings::Diagnostics& out);
void check_repel(const LayerTurn& turn, findings::Diagnostics& out);
void check_spans_on_single_values(const LayerTurn& turn, findings::Diagnostics& out);
void check_one_pile_bars(const LayerTurn& turn, findings::Diagnostics& out);
// Two transforms doing one job; `since` is where the layer's composition
// findings began (an earlier blocking finding there silences a pair the mark
// does not take).
void chain_message(const LayerTurn& turn, std::size_t since, findings::Diagnostics& out);
void check_proportion(const LayerTurn& turn, findings::Diagnostics& out);
void check_function_along_x(const LayerTurn& turn, findings::Diagnostics& out);

}  // namespace kiv::legality
