#pragma once
// Rows grouped by the value of one column, in the order the summaries write
// their groups. Every grouping is a bucket sort: one pass to give each row
// its group, one to place the rows, no allocation per row.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "data/texts.h"
#include "work/meter.h"

namespace kiv::transform {

struct RowGroups {
  // Per group, in output order: the row whose value is the group's key
  // (the row that opened it).
  std::vector<std::size_t> key_row;
  // Group g's rows are rows[offsets[g] .. offsets[g + 1]), in row order.
  std::vector<std::size_t> offsets;
  std::vector<std::size_t> rows;

  std::size_t size() const { return key_row.size(); }
  std::span<const std::size_t> rows_of(std::size_t g) const {
    return std::span<const std::size_t>(rows).subspan(offsets[g], offsets[g + 1] - offsets[g]);
  }
};

// A group per distinct text among the first `rows` values (all of them by
// default), exact comparison, in order of first appearance. The rows read
// (each text hashed and looked up, then placed in its group) are charged to
// `meter`.
RowGroups group_texts(const data::Texts& values, std::size_t rows = SIZE_MAX, work::Meter* meter = nullptr);

// Numbers: with `tolerance` above 0 a value joins the first group opened
// (in row order) whose key lies within it (strictly), else opens a group
// keyed by itself; with 0 it joins the group whose key equals it. A NaN
// (and, under a tolerance, an infinity) opens a group of its own every
// time. Groups come out ascending by key,
// NaN groups last in row order. Each row's look-up among the keys is charged
// to `meter` as a sort's steps.
RowGroups group_numbers(std::span<const double> values, double tolerance, work::Meter* meter = nullptr);

// Whether the frame holds the name as a Text column with rows.
bool is_nonempty_text(const data::DataFrame& frame, std::string_view name);
// The names, in order, that are non-empty Text columns.
std::vector<std::string> text_keys(const data::DataFrame& frame, std::span<const std::string> names);

// Series ranks for stacking, dodging and series order: each row's
// combination of categories over the keys that are non-empty Text columns
// (positions in categories_across, keys in order), ranked densely in
// lexicographic order. One rank per row up to the shortest key column; none
// without such a key. Each key's pass over the rows and its sort are
// charged to `meter`.
std::optional<std::vector<std::size_t>> split_rank(const data::DataFrame& frame, std::span<const std::string> keys,
                                                   work::Meter* meter = nullptr);

}  // namespace kiv::transform
