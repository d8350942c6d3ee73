#include "legality/frame_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "grammar/phrasing.h"
#include "grammar/plot_space.h"
#include "grammar/scopes.h"
#include "legality/wording.h"

namespace kiv::legality {

namespace frame_checks {
namespace {

using ir::Channel;
using ir::Mark;

// ---- a plot with no mark ----

constexpr std::string_view kEmptyPanel = "so the plot would be an empty panel";
constexpr std::string_view kNoMarkNoPosition =
    "kiv: this plot has no mark, so it would be an empty panel. Add a mark and the positions it needs, such as "
    "`point` with an `x` and a `y` column.";
constexpr std::string_view kNamesOne =
    "kiv: `{}` names `{}`, but no mark draws it, {}. Add a mark to carry it: `{}` {}.";
constexpr std::string_view kNamesBoth =
    "kiv: {}, but no mark draws them, {}. Add a mark to carry them: `point` draws a dot for each row.";
constexpr std::string_view kNamesWithoutFloor =
    "kiv: {}, but no mark draws {}, {}. Add a mark such as `point`, and the {} it needs.";
constexpr std::string_view kCountsRows = "counts the rows for each value of `{}`";
constexpr std::string_view kShowsSpread = "shows how the values of `{}` are spread";

// ---- a layer's own scale on a shared axis ----

constexpr std::string_view kOwnScale =
    "kiv: this layer's `{}({}, …)` gives it {}, and the layers of one plot share one {} axis — two scales on it "
    "would be two coordinate spaces in one panel, where every mark reads against an axis the expression never "
    "named. Set the scale once for the plot, before the marks: `{}`. A layer may name its own *column* for the "
    "shared axis — `{}({})` on its own is fine — but not its own scale. If the two series are genuinely in "
    "different units, facet on the measure instead.";
constexpr std::string_view kLimitsAdvice = "{}(<column>, limits = )";
constexpr std::string_view kTickAdvice = "{}(<column>, tick_count = 8)";
constexpr std::string_view kScaleAdvice = "{}(<column>, scale = \"log\")";

// Two optional numbers differ when one is stated alone, or when both are and
// are not equal (NaN never equals).
bool ends_differ(const std::optional<double>& a, const std::optional<double>& b) {
  if (a.has_value() != b.has_value()) return true;
  return a && !(*a == *b);
}

bool limits_differ(const ir::ChannelDef& own, const ir::ChannelDef& shared) {
  if (!own.limits) return false;
  ir::Limits theirs = shared.limits.value_or(ir::Limits{});
  return ends_differ(own.limits->first, theirs.first) || ends_differ(own.limits->second, theirs.second);
}

bool scale_differs(const ir::ChannelDef& own, const ir::ChannelDef& shared) {
  bool scale = own.scale && own.scale != shared.scale;
  bool base = own.base && ends_differ(own.base, shared.base);
  return scale || base;
}

bool ticks_differ(const ir::ChannelDef& own, const ir::ChannelDef& shared) {
  return own.tick_count && own.tick_count != shared.tick_count;
}

// ---- a palette with nothing to colour ----

constexpr std::string_view kPaletteWithoutColor =
    "kiv: `palette()` chooses the colors a `color` mapping hands out, and nothing here maps `color`, so it would "
    "have no effect. Bind a column with `color(<column>)` to use it — or, to paint every mark one color, that is a "
    "setting rather than a palette: `style(color = \"…\")`.";

// ---- rows joined in x order ----

constexpr std::string_view kJoinedRows =
    "kiv: up to {} rows of `{}` share one value of `x({})`, and nothing splits them, so they are joined in x order "
    "and {} zigzags inside that value.{} If you have several series, add {}; for one value per `x`, summarize them "
    "with `{} * mean`.";
constexpr std::string_view kNumberColor =
    " `color({})` holds numbers, so it colors along the stroke rather than splitting it.";

// One key column of the joined-rows count: numbers compare by their exact
// stored bits, texts as written.
using KeyColumn = std::variant<std::span<const double>, const data::Texts*>;

std::optional<KeyColumn> key_column(const data::DataFrame& table, std::string_view name) {
  if (auto numbers = table.float_col(name)) return KeyColumn{std::span<const double>(*numbers)};
  if (auto texts = table.str_col(name)) return KeyColumn{texts};
  return std::nullopt;
}

bool key_usable(const KeyColumn& column, std::size_t row) {
  if (const auto* numbers = std::get_if<std::span<const double>>(&column)) {
    return row < numbers->size() && std::isfinite((*numbers)[row]);
  }
  return row < std::get<const data::Texts*>(column)->size();
}

// Negative when row a sorts before row b in this column, 0 when they share a
// value.
int key_compare(const KeyColumn& column, std::size_t a, std::size_t b) {
  if (const auto* numbers = std::get_if<std::span<const double>>(&column)) {
    auto x = std::bit_cast<std::uint64_t>((*numbers)[a]);
    auto y = std::bit_cast<std::uint64_t>((*numbers)[b]);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const data::Texts& texts = *std::get<const data::Texts*>(column);
  return texts[a].compare(texts[b]);
}

// When the finite values ascend (each equal in bits to the one before, or
// greater), rows sharing a value stand together: the longest such run, read
// in one pass with nothing allocated. None when they do not ascend.
std::optional<std::size_t> longest_run_if_ascending(std::span<const double> values) {
  std::size_t longest = 0, run = 0;
  std::optional<double> last;
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    if (last && std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(*last)) {
      ++run;
    } else if (!last || v > *last) {
      run = 1;
    } else {
      return std::nullopt;
    }
    last = v;
    longest = std::max(longest, run);
  }
  return longest;
}

// Sorts 64-bit patterns with four passes of a 16-bit radix (a digit that
// every pattern shares is skipped), so a large column costs a fixed number of
// sweeps rather than a comparison sort.
void sort_bit_patterns(std::vector<std::uint64_t>& bits) {
  constexpr std::size_t kDigits = 4;
  constexpr std::size_t kBuckets = std::size_t{1} << 16;
  if (bits.size() < 2) return;
  if (bits.size() > std::numeric_limits<std::uint32_t>::max()) {
    std::sort(bits.begin(), bits.end());  // beyond what the 32-bit counts can index
    return;
  }
  std::vector<std::uint32_t> counts(kDigits * kBuckets, 0);
  for (std::uint64_t b : bits) {
    for (std::size_t d = 0; d < kDigits; ++d) ++counts[d * kBuckets + ((b >> (16 * d)) & 0xffff)];
  }
  // The two buffers take turns as source and target; the scratch one is
  // written before it is read, so it is left uninitialised.
  const std::size_t n = bits.size();
  auto scratch = std::make_unique_for_overwrite<std::uint64_t[]>(n);
  std::uint64_t* from = bits.data();
  std::uint64_t* to = scratch.get();
  for (std::size_t d = 0; d < kDigits; ++d) {
    std::uint32_t* count = counts.data() + d * kBuckets;
    if (count[(from[0] >> (16 * d)) & 0xffff] == n) continue;
    std::uint32_t start = 0;
    for (std::size_t k = 0; k < kBuckets; ++k) {
      const std::uint32_t c = count[k];
      count[k] = start;
      start += c;
    }
    for (std::size_t i = 0; i < n; ++i) to[count[(from[i] >> (16 * d)) & 0xffff]++] = from[i];
    std::swap(from, to);
  }
  if (from != bits.data()) std::copy(from, from + n, bits.data());
}

// The largest number of rows that share one key; rows with a key column
// missing, ended or non-finite there are not counted.
std::size_t largest_shared_key(const data::DataFrame& table, std::span<const std::string_view> names) {
  std::vector<KeyColumn> columns;
  columns.reserve(names.size());
  for (std::string_view name : names) {
    auto column = key_column(table, name);
    if (!column) return 0;
    columns.push_back(*column);
  }
  // The common case, one number column (the x of a plot without facets or
  // play): count runs of equal bit patterns, sorting only when the column is
  // not already in order, as a line's x usually is.
  if (const auto* numbers = columns.size() == 1 ? std::get_if<std::span<const double>>(&columns[0]) : nullptr) {
    const std::size_t n = std::min<std::size_t>(table.nrows, numbers->size());
    if (auto run = longest_run_if_ascending(numbers->first(n))) return *run;
    std::vector<std::uint64_t> bits;
    bits.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (std::isfinite((*numbers)[i])) bits.push_back(std::bit_cast<std::uint64_t>((*numbers)[i]));
    }
    sort_bit_patterns(bits);
    std::size_t largest = 0;
    for (std::size_t i = 0; i < bits.size();) {
      std::size_t j = i + 1;
      while (j < bits.size() && bits[j] == bits[i]) ++j;
      largest = std::max(largest, j - i);
      i = j;
    }
    return largest;
  }
  std::vector<std::size_t> rows;
  rows.reserve(table.nrows);
  for (std::size_t i = 0; i < table.nrows; ++i) {
    if (std::all_of(columns.begin(), columns.end(), [&](const KeyColumn& c) { return key_usable(c, i); })) {
      rows.push_back(i);
    }
  }
  auto compare = [&](std::size_t a, std::size_t b) {
    for (const KeyColumn& c : columns) {
      if (int r = key_compare(c, a, b); r != 0) return r;
    }
    return 0;
  };
  auto before = [&](std::size_t a, std::size_t b) { return compare(a, b) < 0; };
  if (!std::is_sorted(rows.begin(), rows.end(), before)) std::sort(rows.begin(), rows.end(), before);
  std::size_t largest = 0;
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i + 1;
    while (j < rows.size() && compare(rows[i], rows[j]) == 0) ++j;
    largest = std::max(largest, j - i);
    i = j;
  }
  return largest;
}

// ---- a 3-D view with nothing in three dimensions ----

constexpr std::string_view kFlatSpaceView =
    "kiv: `space(...)` sets a 3-D viewing angle, but nothing in this plot has a third dimension, so it is drawn "
    "flat. To draw it flat on purpose, drop `space()`. To stand it in the cube, add `z(<column>)` to a mark that "
    "takes one, such as `point` or `bar`, or use a transform that stands a count up on `z`: `bar * bin` over two "
    "numbers, `bar * count` over two categories.";

}  // namespace
}  // namespace frame_checks

void check_has_a_mark(const ir::PlotSpec& plot, const data::Tables& tables, findings::Diagnostics& out) {
  using namespace frame_checks;
  const std::vector<WrittenAxis> axes = plot_axes_written(plot);
  if (axes.empty()) {
    findings::add_finding(out, std::string(kNoMarkNoPosition), findings::DiagnosticLevel::Error);
    return;
  }
  const std::vector<std::string> namings = axis_naming_texts(axes);
  const std::array<std::string_view, 2> floor = {"x", "y"};
  const std::vector<std::string> missing = axes_not_written(floor, axes);
  if (axes.size() == 1 && axes[0].axis != "z") {
    const WrittenAxis& a = axes[0];
    bool text = false;
    if (plot.data) {
      auto it = tables.find(*plot.data);
      text = it != tables.end() && it->second.str_col(a.column) != nullptr;
    }
    std::string phrase = text ? fmt::format(kCountsRows, a.column) : fmt::format(kShowsSpread, a.column);
    findings::add_finding(out, fmt::format(kNamesOne, a.axis, a.column, kEmptyPanel, text ? "bar * count" : "bar * bin", phrase),
         findings::DiagnosticLevel::Error);
    return;
  }
  if (missing.empty()) {
    findings::add_finding(out, fmt::format(kNamesBoth, grammar::and_list(namings), kEmptyPanel), findings::DiagnosticLevel::Error);
    return;
  }
  findings::add_finding(out,
       fmt::format(kNamesWithoutFloor, grammar::and_list(namings), axes.size() == 1 ? "it" : "them", kEmptyPanel,
                   grammar::and_list(missing)),
       findings::DiagnosticLevel::Error);
}

void check_shared_axis(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace frame_checks;
  for (Channel c : ir::kPositionChannels) {
    const ir::ChannelDef* own = grammar::own_binding(turn.layer, c);
    if (!own) continue;
    const ir::ChannelDef* shared = turn.plot.axis_def(c);
    if (!shared) continue;
    std::string_view axis = grammar::channel_name(c);
    std::string advice;
    std::string_view words;
    if (limits_differ(*own, *shared)) {
      words = "its own limits";
      advice = fmt::format(kLimitsAdvice, axis);
    } else if (ticks_differ(*own, *shared)) {
      words = "its own tick count";
      advice = fmt::format(kTickAdvice, axis);
    } else if (scale_differs(*own, *shared)) {
      words = "its own scale";
      advice = fmt::format(kScaleAdvice, axis);
    } else {
      continue;
    }
    findings::add_finding(out, fmt::format(kOwnScale, axis, own->field, words, axis, advice, axis, own->field),
                findings::DiagnosticLevel::Error);
  }
}

void check_palette_without_color(const ir::PlotSpec& plot, findings::Diagnostics& out) {
  if (plot.palette.kind() == ir::PaletteKind::Auto) return;
  if (plot.channels.contains(ir::Channel::Color)) return;
  for (const ir::Layer& layer : plot.layers) {
    if (layer.encodings.contains(ir::Channel::Color) || grammar::is_field_layer(layer)) return;
  }
  findings::add_finding(out, std::string(frame_checks::kPaletteWithoutColor), findings::DiagnosticLevel::Error);
}

void check_joined_rows(const ir::PlotSpec& plot, const data::Tables& tables, findings::Diagnostics& out) {
  using namespace frame_checks;
  for (const ir::Layer& layer : plot.layers) {
    const data::DataFrame* table = grammar::layer_table(plot, layer, tables);
    if (!table) continue;
    if (layer.mark != Mark::Line && layer.mark != Mark::Area && layer.mark != Mark::Step) continue;
    if (!layer.transforms.empty()) continue;
    if (layer.encodings.contains(Channel::Group) || layer.encodings.contains(Channel::Pattern)) continue;
    const ir::ChannelDef* color = grammar::own_binding(layer, Channel::Color);
    if (color && !table->float_col(color->field)) continue;
    const ir::ChannelDef* x = grammar::own_binding(layer, Channel::X);
    if (!x) x = plot.axis_def(Channel::X);
    if (!x) continue;

    std::vector<std::string_view> keys;
    if (plot.facet && plot.facet->col) keys.push_back(*plot.facet->col);
    if (plot.facet && plot.facet->row) keys.push_back(*plot.facet->row);
    if (const ir::ChannelDef* play = grammar::own_binding(layer, Channel::Play)) keys.push_back(play->field);
    keys.push_back(x->field);
    std::size_t m = largest_shared_key(*table, keys);
    if (m < 2) continue;

    std::string_view mark = grammar::mark_name(layer.mark);
    std::string number_color = (color && layer.mark == Mark::Line) ? fmt::format(kNumberColor, color->field) : "";
    std::string_view split = color ? "`group(<field>)`" : "`color(<field>)` or `group(<field>)`";
    findings::add_finding(out,
         fmt::format(kJoinedRows, m, mark, x->field, layer.mark == Mark::Line ? "the stroke" : "the outline",
                     number_color, split, mark),
         findings::DiagnosticLevel::Warning);
  }
}

void check_flat_space_view(const ir::PlotSpec& plot, findings::Diagnostics& out) {
  if (plot.coord.kind() != ir::CoordKind::Space || grammar::space_of(plot) == grammar::PlotSpace::Space) return;
  for (const ir::Layer& layer : plot.layers) {
    if (layer.mark == ir::Mark::Edge || ir::has_transform(layer, ir::Transform::Layout)) {
      return;
    }
  }
  findings::add_finding(out, std::string(frame_checks::kFlatSpaceView), findings::DiagnosticLevel::Warning);
}

}  // namespace kiv::legality
