#include "legality/frame_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "legality/phrasing.h"
#include "legality/scopes.h"
#include "legality/space.h"

namespace kiv::legality {

namespace {

using ir::Channel;
using ir::Mark;

constexpr std::array<Channel, 3> kPositions = {Channel::X, Channel::Y, Channel::Z};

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
constexpr std::string_view kAxisNames = "`{}` names `{}`";
constexpr std::string_view kCountsRows = "counts the rows for each value of `{}`";
constexpr std::string_view kShowsSpread = "shows how the values of `{}` are spread";

struct WrittenAxis {
  std::string_view axis;
  std::string_view column;
};

const std::optional<ir::ChannelDef>& own_axis(const ir::PlotSpec& plot, Channel c) {
  switch (c) {
    case Channel::X: return plot.x;
    case Channel::Y: return plot.y;
    default: return plot.z;
  }
}

// The plot's own x, y and z, in that order, with their columns.
std::vector<WrittenAxis> written_axes(const ir::PlotSpec& plot) {
  std::vector<WrittenAxis> out;
  for (Channel c : kPositions) {
    if (const auto& def = own_axis(plot, c)) out.push_back({channel_name(c), def->field});
  }
  return out;
}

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
using KeyColumn = std::variant<std::span<const double>, std::span<const std::string>>;

std::optional<KeyColumn> key_column(const data::DataFrame& table, std::string_view name) {
  if (auto numbers = table.float_col(name)) return KeyColumn{std::span<const double>(*numbers)};
  if (auto texts = table.str_col(name)) return KeyColumn{std::span<const std::string>(*texts)};
  return std::nullopt;
}

bool key_usable(const KeyColumn& column, std::size_t row) {
  if (const auto* numbers = std::get_if<std::span<const double>>(&column)) {
    return row < numbers->size() && std::isfinite((*numbers)[row]);
  }
  return row < std::get<std::span<const std::string>>(column).size();
}

// Negative when row a sorts before row b in this column, 0 when they share a
// value.
int key_compare(const KeyColumn& column, std::size_t a, std::size_t b) {
  if (const auto* numbers = std::get_if<std::span<const double>>(&column)) {
    auto x = std::bit_cast<std::uint64_t>((*numbers)[a]);
    auto y = std::bit_cast<std::uint64_t>((*numbers)[b]);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const auto& texts = std::get<std::span<const std::string>>(column);
  return texts[a].compare(texts[b]);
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
  std::sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) { return compare(a, b) < 0; });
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

void push(Diagnostics& out, std::string message, DiagnosticLevel level) {
  out.push_back(Diagnostic{std::move(message), level});
}

}  // namespace

void check_has_a_mark(const ir::PlotSpec& plot, const data::Tables& tables, Diagnostics& out) {
  std::vector<WrittenAxis> axes = written_axes(plot);
  if (axes.empty()) {
    push(out, std::string(kNoMarkNoPosition), DiagnosticLevel::Error);
    return;
  }
  std::vector<std::string> namings;
  for (const WrittenAxis& a : axes) namings.push_back(fmt::format(kAxisNames, a.axis, a.column));
  auto is_set = [&](std::string_view axis) {
    return std::any_of(axes.begin(), axes.end(), [&](const WrittenAxis& a) { return a.axis == axis; });
  };
  if (axes.size() == 1 && axes[0].axis != "z") {
    const WrittenAxis& a = axes[0];
    bool text = false;
    if (plot.data) {
      auto it = tables.find(*plot.data);
      text = it != tables.end() && it->second.str_col(a.column) != nullptr;
    }
    std::string phrase = text ? fmt::format(kCountsRows, a.column) : fmt::format(kShowsSpread, a.column);
    push(out, fmt::format(kNamesOne, a.axis, a.column, kEmptyPanel, text ? "bar * count" : "bar * bin", phrase),
         DiagnosticLevel::Error);
    return;
  }
  if (is_set("x") && is_set("y")) {
    push(out, fmt::format(kNamesBoth, and_list(namings), kEmptyPanel), DiagnosticLevel::Error);
    return;
  }
  std::vector<std::string> missing;
  for (std::string_view axis : {"x", "y"}) {
    if (!is_set(axis)) missing.push_back(fmt::format("`{}`", axis));
  }
  push(out,
       fmt::format(kNamesWithoutFloor, and_list(namings), axes.size() == 1 ? "it" : "them", kEmptyPanel,
                   and_list(missing)),
       DiagnosticLevel::Error);
}

void check_shared_axis(const LayerTurn& turn, Diagnostics& out) {
  for (Channel c : kPositions) {
    const ir::ChannelDef* own = own_binding(turn.layer, c);
    if (!own) continue;
    const ir::ChannelDef* shared = turn.plot.axis_def(c);
    if (!shared) continue;
    std::string_view axis = channel_name(c);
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
    push(out, fmt::format(kOwnScale, axis, own->field, words, axis, advice, axis, own->field), DiagnosticLevel::Error);
  }
}

void check_palette_without_color(const ir::PlotSpec& plot, Diagnostics& out) {
  if (plot.palette.kind() == ir::PaletteKind::Auto) return;
  if (plot.channels.contains(Channel::Color)) return;
  for (const ir::Layer& layer : plot.layers) {
    if (layer.encodings.contains(Channel::Color) || is_field_layer(layer)) return;
  }
  push(out, std::string(kPaletteWithoutColor), DiagnosticLevel::Error);
}

void check_joined_rows(const ir::PlotSpec& plot, const data::Tables& tables, Diagnostics& out) {
  for (const ir::Layer& layer : plot.layers) {
    const data::DataFrame* table = layer_table(plot, layer, tables);
    if (!table) continue;
    if (layer.mark != Mark::Line && layer.mark != Mark::Area && layer.mark != Mark::Step) continue;
    if (!layer.transforms.empty()) continue;
    if (layer.encodings.contains(Channel::Group) || layer.encodings.contains(Channel::Pattern)) continue;
    const ir::ChannelDef* color = own_binding(layer, Channel::Color);
    if (color && !table->float_col(color->field)) continue;
    const ir::ChannelDef* x = own_binding(layer, Channel::X);
    if (!x) x = plot.axis_def(Channel::X);
    if (!x) continue;

    std::vector<std::string_view> keys;
    if (plot.facet && plot.facet->col) keys.push_back(*plot.facet->col);
    if (plot.facet && plot.facet->row) keys.push_back(*plot.facet->row);
    if (const ir::ChannelDef* play = own_binding(layer, Channel::Play)) keys.push_back(play->field);
    keys.push_back(x->field);
    std::size_t m = largest_shared_key(*table, keys);
    if (m < 2) continue;

    std::string_view mark = mark_name(layer.mark);
    std::string number_color = (color && layer.mark == Mark::Line) ? fmt::format(kNumberColor, color->field) : "";
    std::string_view split = color ? "`group(<field>)`" : "`color(<field>)` or `group(<field>)`";
    push(out,
         fmt::format(kJoinedRows, m, mark, x->field, layer.mark == Mark::Line ? "the stroke" : "the outline",
                     number_color, split, mark),
         DiagnosticLevel::Warning);
  }
}

void check_flat_space_view(const ir::PlotSpec& plot, Diagnostics& out) {
  if (plot.coord.kind() != ir::CoordKind::Space || space_of(plot) == PlotSpace::Space) return;
  for (const ir::Layer& layer : plot.layers) {
    if (layer.mark == Mark::Edge ||
        std::find(layer.transforms.begin(), layer.transforms.end(), ir::Transform::Layout) != layer.transforms.end()) {
      return;
    }
  }
  push(out, std::string(kFlatSpaceView), DiagnosticLevel::Warning);
}

}  // namespace kiv::legality
