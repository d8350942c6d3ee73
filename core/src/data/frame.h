#pragma once
// The column table: the one table type of the system. Request decoding builds
// one frame per table, every transform takes frames and returns new frames,
// and the checker and the renderer read their columns.
//
// Nothing here fails: a missing column, a column of the other kind or a mask
// of the wrong length gives an absent result or an unchanged copy.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "data/texts.h"
#include "values/time.h"

namespace kiv::work {
struct Meter;
}  // namespace kiv::work

namespace kiv::data {

// A text column's declared levels, shared by every copy of the column; none
// when it declares none.
using SharedLevels = std::shared_ptr<const std::vector<std::string>>;

// One column: numbers or texts.
struct Column {
  // NaN stands for a missing value; `time` is set when the values are
  // moments in seconds since 1970-01-01.
  struct Numeric {
    std::vector<double> values;
    std::optional<time::TimeUnit> time;
    bool operator==(const Numeric&) const = default;
  };
  // `levels` is the declared category order; absent means first appearance.
  // An empty declared list differs from an absent one. The list is shared:
  // a copy or a cut of the column, or a key column written from it, holds
  // the same list, so a column of many declared levels cut into many panels,
  // frames or groups holds it once.
  struct Text {
    Texts values;
    SharedLevels levels;
    // Levels compare by their contents, not by which list holds them.
    bool operator==(const Text& other) const;
  };

  std::variant<Numeric, Text> data;

  const Numeric* numeric() const { return std::get_if<Numeric>(&data); }
  const Text* text() const { return std::get_if<Text>(&data); }
  Numeric* numeric() { return std::get_if<Numeric>(&data); }
  Text* text() { return std::get_if<Text>(&data); }
  // The column's own length, which may differ from the frame's row count.
  std::size_t size() const;
  // The values at the given ascending rows, those past the column's end
  // left out; kind, time unit and declared levels kept.
  Column select_rows(std::span<const std::size_t> rows) const;

  bool operator==(const Column&) const = default;
};

// Column names are looked up byte-wise exactly, also by string_view.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using Columns = std::unordered_map<std::string, Column, NameHash, std::equal_to<>>;

// A table: columns by name and a row count. The columns need not all have
// `nrows` values: every builder raises `nrows` to the length of the column it
// inserts and never lowers it. Code that reads a column walks the column's own
// values. The map's iteration order is never an output order.
//
// A default-constructed frame is the empty frame (no columns, 0 rows).
struct DataFrame {
  Columns columns;
  std::uint64_t nrows = 0;

  // Builders: consume the frame and hand it back with the column inserted,
  // replacing a column of the same name of either kind.
  DataFrame with_float(std::string name, std::vector<double> values) &&;
  DataFrame with_time(std::string name, std::vector<double> values, time::TimeUnit unit) &&;
  DataFrame with_str(std::string name, Texts values) &&;
  DataFrame with_levels(std::string name, Texts values, std::vector<std::string> levels) &&;
  // The same with a list another column declares, shared with it.
  DataFrame with_shared_levels(std::string name, Texts values, SharedLevels levels) &&;
  DataFrame without_col(std::string_view name) &&;
  // The in-place form of the builders: same replacement and row-count rule.
  void insert(std::string name, Column column);

  // Readers: none (nullptr) when the column is missing or of the other kind.
  const Column* column(std::string_view name) const;
  const std::vector<double>* float_col(std::string_view name) const;
  const Texts* str_col(std::string_view name) const;
  // Declared levels of a Text column; none also when it declares none.
  const std::vector<std::string>* levels(std::string_view name) const;
  // The same list as it is shared, to hand on to a column made from it.
  const SharedLevels& shared_levels(std::string_view name) const;

  // Rows whose mask entry is true; a mask whose length is not `nrows` gives
  // an unchanged copy.
  DataFrame keep_rows(const std::vector<bool>& mask) const&;
  // The same in place: each column keeps its kept rows where they are.
  DataFrame keep_rows(const std::vector<bool>& mask) &&;
  // Row i repeated counts[i] times, copies of a row together; a count list
  // whose length is not `nrows` gives an unchanged copy. Rows past the end of
  // a short column read NaN or the empty text.
  DataFrame repeat_rows(std::span<const std::size_t> counts) const;
  // Rows whose Text column equals `value` byte-wise.
  DataFrame filter_str_eq(std::string_view name, std::string_view value) const;
  // Rows whose Numeric column equals `value` (NaN matches nothing, 0 == -0).
  DataFrame filter_float_eq(std::string_view name, double value) const;
  // keep_rows by index: the rows at the given ascending indices (each below
  // `nrows`), as keep_rows would keep them with a mask true exactly there;
  // `nrows` of the result is the number of indices. Grouping uses it to cut a
  // frame into its groups in one pass over the key column.
  DataFrame select_rows(std::span<const std::size_t> rows) const;

  // Stacks the frames' rows. The column names and kinds, time unit and
  // declared levels are the first frame's; a frame holding a column as the
  // other kind contributes nothing to it. `nrows` is the longest resulting
  // column. Takes the frames by value so that callers can move them in.
  static DataFrame vconcat(std::vector<DataFrame> frames);

  bool operator==(const DataFrame&) const = default;
};

// The request's decoded tables by name.
using Tables = std::unordered_map<std::string, DataFrame>;

// The frames in first-seen order, each once. Many layers may read one table:
// whatever walks the tables of a whole plot reads each of them once.
std::vector<const DataFrame*> distinct_frames(std::span<const DataFrame* const> frames);

// The categories of a Text column over several frames: the declared levels of
// the first frame that declares some, kept only when some frame holds them,
// in declared order; then every other value in first-seen order (frames in
// order, rows in order, the empty text included). A frame given twice is
// read once: it has nothing new to add the second time.
//
// With a meter, the pass is charged where it runs: each distinct frame's
// text rows as rows read before they are filed, more once the index of
// categories outgrows the cache (work::keyed_rows), and each declared level
// walked to put them in order.
std::vector<std::string> categories_across(std::span<const DataFrame* const> frames, std::string_view name,
                                           work::Meter* meter = nullptr);
std::vector<std::string> categories_across(const DataFrame& frame, std::string_view name,
                                           work::Meter* meter = nullptr);
// The same order from the distinct values in first-seen order and the
// declared levels, if any.
std::vector<std::string> order_categories(std::span<const std::string_view> seen,
                                          const std::vector<std::string>* declared);

}  // namespace kiv::data
