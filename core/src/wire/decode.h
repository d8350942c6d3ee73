#pragma once
// Table decoding: the request's tables become data tables. Missing values are
// settled here once: a row with a missing value in a column that some plot
// maps is dropped from its whole table (one note per table says so); every
// other missing value becomes NaN or the empty text. Level orders and time
// units are attached to their columns. Decoding never fails.
#include <string>
#include <unordered_map>
#include <vector>

#include "data/frame.h"
#include "ir/plot.h"
#include "wire/request.h"

namespace kiv::wire {

struct Decoded {
  // One frame per table of the request, under the same name.
  data::Tables tables;
  // At most one note per table, in the order the tables were decoded (which
  // is unspecified).
  std::vector<std::string> notes;
};

// Consumes the request: column storage moves into the frames.
Decoded decode(RenderRequest request);

// The same for tables alone, with the set of column names that count as
// mapped in every table.
Decoded decode_tables(Tables tables, const ir::ColumnSet& mapped);

}  // namespace kiv::wire
