#pragma once
// Pruning: a request cut down to the data columns that its figure reads,
// worked on the generic JSON value throughout. A table that had rows and is
// left with no column keeps its row count through one synthetic float
// column, "kiv.rows", of zeros.
#include <string>

#include "json/json.h"

namespace kiv::wire {

// The pruned request as a new value (the input is not changed), every
// object's keys sorted and, of a repeated key, only the last kept. A request
// that is not an object, has no "spec" or whose figure does not read comes
// back as it is. Never fails.
json::Document prune(const json::Document& request);
// The same, worked in place on a request given up: no copy of the tree.
json::Document prune(json::Document&& request);

// prune, as compact JSON text (without a line feed).
std::string prune_text(const json::Document& request);
std::string prune_text(json::Document&& request);

}  // namespace kiv::wire
