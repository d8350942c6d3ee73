#pragma once
// The render request as read from standard input: the figure, the tables it
// reads (column by column) and an optional salt for the SVG ids. The tables
// are read straight from the input text in one pass; only the figure is
// buffered as a tree before it is read.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "data/texts.h"
#include "ir/figure.h"
#include "json/json.h"
#include "values/time.h"

namespace kiv::wire {

// One column as written: its elements in row order, and the rows at which the
// JSON held null, ascending. A number column holds NaN at those rows (JSON has
// no NaN, so NaN marks exactly the nulls); a text column holds the empty text
// there, which otherwise is a value like any other.
template <class Values>
struct JsonColumn {
  Values values;
  std::vector<std::size_t> missing;
};
using FloatColumn = JsonColumn<std::vector<double>>;
using TextColumn = JsonColumn<data::Texts>;

// One table, column-oriented. Every map is keyed by column name; an entry of
// `levels` or `dates` need not name a column. Columns may differ in length.
struct DataFrameJson {
  std::unordered_map<std::string, FloatColumn> floats;
  std::unordered_map<std::string, TextColumn> strings;
  std::unordered_map<std::string, std::vector<std::string>> levels;
  std::unordered_map<std::string, time::TimeUnit> dates;
};

using Tables = std::unordered_map<std::string, DataFrameJson>;

struct RenderRequest {
  ir::Figure spec;
  Tables data;
  std::optional<std::string> salt;
};

// Reads the whole input text as a request. On failure gives the error (as
// json::parse does; json::with_position words it) and nothing of the
// request. A figure that
// does not read is reported just past its value (and past the request's
// closing bracket when it is the request's last member), not where it
// went wrong.
std::variant<RenderRequest, json::Error> read_request(std::string_view text);

}  // namespace kiv::wire
