#pragma once
// Lists of names, keywords and quoted values that the checks word their
// messages with: pure functions of a layer, the scope-resolved plot and (where
// named) a table. The whole messages and their levels belong to the checks.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "data/frame.h"
#include "data/levels.h"
#include "grammar/phrasing.h"
#include "grammar/rules.h"
#include "grammar/tables.h"
#include "ir/layer.h"
#include "ir/plot.h"
#include "legality/table_answers.h"

namespace kiv::legality {

// ---- transform lists and settings ----

// The transforms of the layer's list, in list order, that its mark does not
// take, leaving out the collision kinds (judged on their own) and proportion
// when the list also holds partition (a share of the hierarchy rides on it).
std::vector<ir::Transform> refused_transforms(const ir::Layer& layer);

// " * bin * count": " * " and the keyword of every transform that is neither
// proportion nor a collision kind, in list order; empty when none is left.
std::string chain_words(std::span<const ir::Transform> transforms);

// The keywords of the transforms the zone mark requires, in list order.
std::vector<std::string_view> zone_requirements(std::span<const ir::Transform> transforms);

// The keywords a box layer should not carry: every transform but the
// collision kinds and `box` itself, in list order. (The box a resolved plot
// appends to every box layer is the mark's own summary, not an addition.)
std::vector<std::string_view> box_offenders(std::span<const ir::Transform> transforms);

// Each channel as "`{}(<field>)`".
std::vector<std::string> dodge_channels(std::span<const ir::Channel> channels);

// Each word in double quotes inside backticks: `"rect"`.
std::vector<std::string> quoted_value_words(std::span<const std::string_view> words);

// The words of the pairs whose channel the layer lacks: for x, y and z when
// neither the layer nor the plot defines it (on a globe only a bar reads the
// plot's z); any other channel always counts as lacking.
struct AxisWord {
  std::string_view word;
  ir::Channel channel;
};
std::vector<std::string_view> missing_axes(const ir::PlotSpec& plot, const ir::Layer& layer,
                                           std::span<const AxisWord> pairs);

// A definition with the scale kind a check recorded for it (none: nothing
// recorded).
struct KindedBinding {
  const ir::ChannelDef* def = nullptr;
  std::optional<grammar::Accepts> kind;
};
// A binding as written, "y(price)", and its column part, "price".
struct WrittenBinding {
  std::string binding;
  std::string column;
  bool operator==(const WrittenBinding&) const = default;
};
// For each channel given, the definition held for it (y's for y, x's for any
// other), when present, recorded and of the wanted kind.
std::vector<WrittenBinding> distribution_axes(std::span<const ir::Channel> channels, const KindedBinding& y,
                                              const KindedBinding& x, grammar::Accepts wanted);
// The column part of a written binding: after its first "(", without the
// closing ")"s at its end; "<column>" when there is no "(".
std::string binding_column(std::string_view written);

// ---- row keys of the row-count checks ----

// The grouping columns of a smoothing: facet col, facet row, then the given
// names, each kept only when the table holds it as text.
std::vector<std::string_view> smooth_group_columns(const std::optional<ir::FacetSpec>& facet,
                                                   std::span<const std::string_view> others,
                                                   const data::DataFrame& table);

// The grouping columns of the one-row-groups count: facet col, facet row,
// then the further name, each kept when the table holds it (either kind).
std::vector<std::string_view> one_row_group_columns(const std::optional<ir::FacetSpec>& facet,
                                                    std::optional<std::string_view> further,
                                                    const data::DataFrame& table);

// How a row key reads its columns: text as written, numbers by their exact
// bits (0 and -0, or two NaNs of different payloads, are two keys).
enum class KeyRule : std::uint8_t {
  TextOnly,  // a number column or a missing one gives the empty text
  Exact,     // a missing column or an ended one gives the empty text
};

// The key columns looked up once, so that a walk over many rows reads each
// column by index without a name lookup per row.
class RowKeyReader {
 public:
  RowKeyReader(std::span<const std::string_view> names, const data::DataFrame& table, KeyRule rule);
  // Writes the row's key into `out` (reusing its texts).
  void read(std::size_t row, std::vector<std::string>& out) const;

 private:
  using Source = std::variant<std::monostate, const std::vector<double>*, const data::Texts*>;
  std::vector<Source> sources_;
  KeyRule rule_;
};


// ---- stacks, bounds, rules and crosses ----

// Keeps, in order, the names the table holds as text columns.
void keep_label_columns(std::vector<std::string_view>& names, const data::DataFrame& table);
// The layer's list without any `stack`.
std::vector<ir::Transform> unstacked_transforms(const ir::Layer& layer);
// The table's text columns of those names; names without one are skipped.
std::vector<const data::Texts*> label_column_values(std::span<const std::string_view> names,
                                                                 const data::DataFrame& table);
// One label per row of [begin, end): the label columns' values at the row
// joined with ", " (a column that ends before the row gives nothing).
std::vector<std::string> pile_labels(std::span<const data::Texts* const> columns, std::size_t begin,
                                     std::size_t end);

// The words whose column is set, in the order given.
using BoundWord = std::pair<std::string_view, std::optional<std::string>>;
std::vector<std::string_view> bounds_given(std::span<const BoundWord> pairs);
// The same over a bounds block: lower, upper, start, end.
std::vector<std::string_view> bounds_given(const ir::BoundsSpec& bounds);

// For x, y and z that the layer binds itself, "x(price)".
std::vector<std::string> rule_positions(const ir::Layer& layer);
// Each written binding as "rule + x(price)".
std::vector<std::string> rule_suggestions(std::span<const std::string> written);

// Point shapes are dealt to categories in a cycle of seven; the fifth is the
// cross.
inline constexpr std::size_t kShapeCycle = grammar::kGlyphNames.size();
inline constexpr std::size_t kCrossShape = 4;
// The categories, in order, whose shape is the one at `cross`, each in
// backticks.
std::vector<std::string> cross_categories(std::span<const std::string> categories, std::size_t cross = kCrossShape);

// ---- palettes and colours ----

// Tests whether a text is a CSS colour name: the colour module's, handed in by
// the caller.
using IsColorName = std::function<bool(std::string_view)>;

// For the base name of a numbered shade ("grey" of "grey50"): "light", "dark"
// and no prefix before it, in that order, each kept when it is a CSS colour
// name, in double quotes.
std::vector<std::string> shade_candidates(std::string_view base, const IsColorName& is_color_name);

// The level names, in order, that no pair names, each in double quotes.
std::vector<std::string> levels_without_color(std::span<const std::string> levels,
                                              std::span<const std::pair<std::string, std::string>> pairs);
// At most 30 names in double quotes, then "{} more" for the rest, joined as
// prose with "and".
inline constexpr std::size_t kQuotedLevelsShown = 30;
std::string quoted_levels(std::span<const std::string> names);
// Each (channel, mark) as "`shape(<column>)` on the `point` layer".
using ChannelOnMark = std::pair<std::string_view, std::string_view>;
std::vector<std::string> split_suggestions(std::span<const ChannelOnMark> pairs);

// ---- brushes, play, legends, axes and bindings ----

// The marks that draw one element per row, where a brush selects it.
std::vector<ir::Mark> row_drawing_marks();
// The row-drawing marks as keywords, then "{} * bounds" for the other marks
// that draw a lone `bounds` layer's rows in place.
std::vector<std::string> brushable_forms();
// The columns the plot-wide play binding and the layers' own ones name, each
// once.
std::unordered_set<std::string_view> play_columns(const ir::PlotSpec& plot);

// How a table declares a column's levels in the host languages, as the
// messages that ask for a stated order name it.
inline constexpr std::string_view kDeclaredLevels = "a factor in R, `ordered()` in Python, Julia and JavaScript";

// The tables the layers read, in layer order; layers without one add nothing.
std::vector<const data::DataFrame*> play_tables(const ir::PlotSpec& plot, const data::Tables& tables);
// The labels of the first n levels.
std::vector<std::string> frame_labels(std::span<const data::FrameLevel> levels, std::size_t n);

// A column read by a legend channel: the column, its table, the channel words
// and the marks reading it.
struct LegendColumnEntry {
  std::string column;
  std::string table;
  std::vector<std::string> channels;
  std::vector<std::string> marks;
};
// "`{}` (on {})", or "`{}` in `{}` (on {})" when the column occurs in more than
// one entry; marks in backticks joined with ", ".
std::vector<std::string> legend_column_texts(std::span<const LegendColumnEntry> entries);

// A position column and the kind its table holds.
struct AxisKindEntry {
  std::string table;
  std::string column;
  std::string kind;  // "dates", "numbers" or "text"
  std::vector<std::string> readers;
};
// "`{}` holds {} in `{}` (read by {})".
std::vector<std::string> axis_kind_texts(std::span<const AxisKindEntry> entries);

// The plot's own x, y and z, in that order, with their columns.
struct WrittenAxis {
  std::string_view axis;
  std::string_view column;
  bool operator==(const WrittenAxis&) const = default;
};
std::vector<WrittenAxis> plot_axes_written(const ir::PlotSpec& plot);
// Each as "`x` names `price`".
std::vector<std::string> axis_naming_texts(std::span<const WrittenAxis> axes);
// Of the two words, those no pair carries, in backticks.
std::vector<std::string> axes_not_written(std::span<const std::string_view> words, std::span<const WrittenAxis> axes);

// For x, y and z the layer binds itself: (channel keyword, column).
std::vector<std::pair<std::string_view, std::string_view>> layer_positions(const ir::Layer& layer);

// Of x then y, the plot's definitions whose column the table holds as text.
std::vector<std::string_view> categorical_positions(const ir::PlotSpec& plot, const data::DataFrame& table);

// ---- globes, maps, nests and pages ----

// Of the marks given, those a globe draws (a bar as a spike), in backticks.
std::vector<std::string> marks_a_globe_draws(std::span<const ir::Mark> marks);
std::vector<std::string> marks_a_map_draws(std::span<const ir::Mark> marks);
std::vector<std::string> marks_a_nest_packs(std::span<const ir::Mark> marks);

// Over the layers' tables, in layer order (a table read by two layers counts
// twice), the finite latitudes beyond ±90, or beyond ±limit; each table's
// count is asked of `answers`.
std::size_t rows_off_the_sphere(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                                std::string_view latitude);
std::size_t rows_beyond_latitude(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                                 std::string_view latitude, double limit);

// The plot's own definition of x or y, then each layer's, in layer order.
std::vector<const ir::ChannelDef*> nest_axis_definitions(const ir::PlotSpec& plot, ir::Channel channel);
// The text and bar layers that hold a summary, and those that do not.
std::vector<const ir::Layer*> nest_summarising_layers(const ir::PlotSpec& plot);
std::vector<const ir::Layer*> nest_row_layers(const ir::PlotSpec& plot);

// The sizes a page's cells state, and their texts in pixels, are the page
// check's own (figure_checks.h).

}  // namespace kiv::legality
