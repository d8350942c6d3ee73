/*
 * Turns layers, plots and tables into the lists and text fragments that messages are worded with,
 * mostly by one pass that filters or formats and keeps the input order. Many results are string
 * views or pointers into the arguments, so the plot, table or span behind them must outlive the
 * result and stay unchanged. Some helpers build on others: distribution_axes writes a binding and
 * then takes it apart with binding_column, and brushable_forms starts from row_drawing_marks.
 * RowKeyReader is the stateful part: it resolves its columns at construction and is then read row
 * by row.
 */
#include "legality/wording.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "grammar/groups.h"
#include "grammar/phrasing.h"
#include "grammar/scopes.h"
#include "legality/matrix.h"
#include "transform/apply.h"

namespace kiv::legality {

namespace wording {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

std::string ticked(std::string_view word) { return fmt::format("`{}`", word); }
std::string double_quoted(std::string_view word) { return fmt::format("\"{}\"", word); }

// Produces the bare `channel(column)` form without backticks, which is the shape binding_column
// takes apart again.
std::string written(Channel channel, std::string_view column) {
  return fmt::format("{}({})", grammar::channel_name(channel), column);
}

// Shared by the globe, map and nest lists, which differ only in the space they pass. A mark given
// twice comes out twice.
std::vector<std::string> marks_in(std::span<const Mark> marks, grammar::PlotSpace space) {
  std::vector<std::string> out;
  for (Mark m : marks) {
    if (space_draws(space, m)) out.push_back(ticked(grammar::mark_name(m)));
  }
  return out;
}

// Both nest lists use this one test, so each text or bar layer lands in exactly one of them and
// every other mark lands in neither.
bool nest_layer(const ir::Layer& layer) { return layer.mark == Mark::Text || layer.mark == Mark::Bar; }

}  // namespace
}  // namespace wording

// ---- transform lists and settings ----

std::vector<ir::Transform> refused_transforms(const ir::Layer& layer) {
  using namespace wording;
  // Settled before the walk because partition may stand after proportion in the list: with
  // proportion first and partition second, proportion must still be excused.
  const bool partition = ir::has_transform(layer, Transform::Partition);
  std::vector<Transform> out;
  for (Transform t : layer.transforms) {
    if (transform::is_collision(t)) continue;
    if (t == Transform::Proportion && partition) continue;
    // Only the None state refuses a transform; every other state counts as taken.
    if (mark_takes_transform(layer.mark, t) == TransformState::None) out.push_back(t);
  }
  return out;
}

// Each kept keyword brings its own separator in front, so the result can be appended straight
// after a mark's keyword, and an empty result adds nothing to it.
std::string chain_words(std::span<const ir::Transform> transforms) {
  std::string out;
  for (ir::Transform t : transforms) {
    if (t == ir::Transform::Proportion || transform::is_collision(t)) continue;
    out += " * ";
    out += grammar::transform_name(t);
  }
  return out;
}

std::vector<std::string_view> zone_requirements(std::span<const ir::Transform> transforms) {
  std::vector<std::string_view> out;
  for (ir::Transform t : transforms) {
    // Asks about the zone mark whatever layer the list came from. A transform listed twice is
    // named twice.
    if (mark_takes_transform(ir::Mark::Zone, t) == TransformState::Required) out.push_back(grammar::transform_name(t));
  }
  return out;
}

std::vector<std::string_view> box_offenders(std::span<const ir::Transform> transforms) {
  std::vector<std::string_view> out;
  for (ir::Transform t : transforms) {
    // Unlike chain_words, this does not pass over proportion, so it is reported as an offender.
    if (t != ir::Transform::Box && !transform::is_collision(t)) out.push_back(grammar::transform_name(t));
  }
  return out;
}

std::vector<std::string> dodge_channels(std::span<const ir::Channel> channels) {
  std::vector<std::string> out;
  out.reserve(channels.size());
  // `<field>` is literal text left for the reader to fill in; only the braces are replaced, by the
  // channel's keyword.
  for (ir::Channel c : channels) out.push_back(fmt::format("`{}(<field>)`", grammar::channel_name(c)));
  return out;
}

std::vector<std::string> quoted_value_words(std::span<const std::string_view> words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  for (std::string_view w : words) out.push_back(fmt::format("`\"{}\"`", w));
  return out;
}

std::vector<std::string_view> missing_axes(const ir::PlotSpec& plot, const ir::Layer& layer,
                                           std::span<const AxisWord> pairs) {
  std::vector<std::string_view> out;
  for (const AxisWord& p : pairs) {
    // The order of the tests matters: a channel that is not a position is reported at once, and
    // the plot and layer are searched only for x, y and z.
    if (!ir::is_position(p.channel) || !grammar::binding_of(plot, layer, p.channel)) out.push_back(p.word);
  }
  return out;
}

std::string binding_column(std::string_view written) {
  // Cuts at the first parenthesis, the one after the channel, so parentheses inside a column name
  // survive: "x(a(b)c)" leaves "a(b)c)" after the cut and "a(b)c" once the closing one is
  // stripped.
  const std::size_t open = written.find('(');
  if (open == std::string_view::npos) return "<column>";
  std::string_view rest = written.substr(open + 1);
  while (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
  return std::string(rest);
}

std::vector<WrittenBinding> distribution_axes(std::span<const ir::Channel> channels, const KindedBinding& y,
                                              const KindedBinding& x, grammar::Accepts wanted) {
  std::vector<WrittenBinding> out;
  for (ir::Channel c : channels) {
    const KindedBinding& held = c == ir::Channel::Y ? y : x;
    // The tests run from left to right, so the kind is dereferenced only once it is known to be
    // present. A definition with no recorded kind is passed over, not treated as a match.
    if (!held.def || !held.kind || *held.kind != wanted) continue;
    std::string binding = wording::written(c, held.def->field);
    // Must come before the move on the next line, which empties `binding`. The column is a string
    // of its own, so it does not depend on that buffer.
    std::string column = binding_column(binding);
    out.push_back(WrittenBinding{.binding = std::move(binding), .column = std::move(column)});
  }
  return out;
}

// ---- row keys ----

std::vector<std::string_view> smooth_group_columns(const std::optional<ir::FacetSpec>& facet,
                                                   std::span<const std::string_view> others,
                                                   const data::DataFrame& table) {
  std::vector<std::string_view> out;
  // The views kept here point at the facet's or the caller's names, not at the table's. Nothing
  // removes repeats, so a column that is both a facet and one of `others` is listed twice, which
  // leaves the grouping itself the same.
  auto keep = [&](std::string_view name) {
    if (table.str_col(name)) out.push_back(name);
  };
  if (facet && facet->col) keep(*facet->col);
  if (facet && facet->row) keep(*facet->row);
  for (std::string_view name : others) keep(name);
  return out;
}

std::vector<std::string_view> one_row_group_columns(const std::optional<ir::FacetSpec>& facet,
                                                    std::optional<std::string_view> further,
                                                    const data::DataFrame& table) {
  std::vector<std::string_view> out;
  auto keep = [&](std::string_view name) {
    // Accepts a column of either kind, where smooth_group_columns drops numeric ones; a numeric
    // facet column therefore takes part in this grouping.
    if (table.column(name)) out.push_back(name);
  };
  if (facet && facet->col) keep(*facet->col);
  if (facet && facet->row) keep(*facet->row);
  if (further) keep(*further);
  return out;
}

// Stores one source per name, in the order of the names, so key position i belongs to names[i].
// The sources are pointers into the table, which must outlive the reader and keep its columns in
// place.
RowKeyReader::RowKeyReader(std::span<const std::string_view> names, const data::DataFrame& table, KeyRule rule)
    : rule_(rule) {
  sources_.reserve(names.size());
  for (std::string_view name : names) {
    if (const auto* texts = table.str_col(name)) {
      sources_.emplace_back(texts);
    } else if (const auto* numbers = rule == KeyRule::TextOnly ? nullptr : table.float_col(name)) {
      sources_.emplace_back(numbers);
    } else {
      // The placeholder holds the position; skipping the name would shift all later parts of the
      // key.
      sources_.emplace_back(std::monostate{});
    }
  }
}

// Passing the same vector for row after row avoids fresh allocations, since clearing a string
// normally keeps its buffer. A caller that wants to keep a key must copy it before the next read.
void RowKeyReader::read(std::size_t row, std::vector<std::string>& out) const {
  out.resize(sources_.size());
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    std::string& key = out[i];
    key.clear();
    const Source& source = sources_[i];
    // A missing column, or a row past the column's end, keys as the empty text.
    if (const auto* texts = std::get_if<const data::Texts*>(&source)) {
      if (row < (*texts)->size()) key = (**texts)[row];
    } else if (const auto* numbers = std::get_if<const std::vector<double>*>(&source)) {
      // The bits are written as a decimal integer, so 0.0 gives "0" and 1.0 gives
      // "4607182418800017408". Two NaNs with equal bits share a key although they compare unequal
      // as numbers. A row past the end keeps the empty text, which no number can produce.
      if (row < (*numbers)->size())
        fmt::format_to(std::back_inserter(key), "{}", std::bit_cast<std::uint64_t>((**numbers)[row]));
    }
  }
}

// ---- stacks, bounds, rules and crosses ----

void keep_label_columns(std::vector<std::string_view>& names, const data::DataFrame& table) {
  // Edits the caller's list in place and tests for text columns only, so numeric and unknown names
  // are both removed.
  std::erase_if(names, [&](std::string_view name) { return table.str_col(name) == nullptr; });
}

std::vector<ir::Transform> unstacked_transforms(const ir::Layer& layer) {
  std::vector<ir::Transform> out;
  out.reserve(layer.transforms.size());
  for (ir::Transform t : layer.transforms) {
    if (t != ir::Transform::Stack) out.push_back(t);
  }
  return out;
}

// Because names without a text column are skipped, the result can be shorter than `names`, and its
// indexes need not line up with them.
std::vector<const data::Texts*> label_column_values(std::span<const std::string_view> names,
                                                                 const data::DataFrame& table) {
  std::vector<const data::Texts*> out;
  for (std::string_view name : names) {
    if (const auto* texts = table.str_col(name)) out.push_back(texts);
  }
  return out;
}

std::vector<std::string> pile_labels(std::span<const data::Texts* const> columns, std::size_t begin,
                                     std::size_t end) {
  std::vector<std::string> out;
  // Guards the unsigned subtraction below: with begin 5 and end 3, `end - begin` would wrap to a
  // huge size instead of going negative.
  if (end <= begin) return out;
  out.reserve(end - begin);
  for (std::size_t row = begin; row < end; ++row) {
    std::string label;
    bool first = true;
    // A separate flag marks the first value, because testing for an empty label would lose the
    // separator after an empty value: "" followed by "a" gives ", a".
    for (const data::Texts* column : columns) {
      if (row >= column->size()) continue;
      if (!first) label += ", ";
      label += (*column)[row];
      first = false;
    }
    // Pushed even when no column reaches the row, so entry i is always the label of row begin + i.
    out.push_back(std::move(label));
  }
  return out;
}

std::vector<std::string_view> bounds_given(std::span<const BoundWord> pairs) {
  std::vector<std::string_view> out;
  for (const auto& [word, column] : pairs) {
    // Tests only whether a column is set, so one set to an empty name still counts as given.
    if (column) out.push_back(word);
  }
  return out;
}

std::vector<std::string_view> bounds_given(const ir::BoundsSpec& bounds) {
  // The pairs are local, but the words in them view string literals, so the returned list stays
  // valid after the array is gone.
  const std::array<BoundWord, 4> pairs = {BoundWord{"lower", bounds.lower}, BoundWord{"upper", bounds.upper},
                                          BoundWord{"start", bounds.start}, BoundWord{"end", bounds.end}};
  return bounds_given(std::span<const BoundWord>(pairs));
}

std::vector<std::string> rule_positions(const ir::Layer& layer) {
  using namespace wording;
  std::vector<std::string> out;
  for (Channel c : ir::kPositionChannels) {
    // Looks at the layer's own bindings alone; a position defined only by the plot is not listed.
    if (const ir::ChannelDef* def = grammar::own_binding(layer, c)) out.push_back(written(c, def->field));
  }
  return out;
}

std::vector<std::string> rule_suggestions(std::span<const std::string> written) {
  std::vector<std::string> out;
  out.reserve(written.size());
  for (const std::string& w : written) out.push_back(fmt::format("rule + {}", w));
  return out;
}

std::vector<std::string> cross_categories(std::span<const std::string> categories, std::size_t cross) {
  std::vector<std::string> out;
  // Starts at the cross's place in the cycle and steps one whole cycle at a time. With the default
  // 4 and a cycle of seven, twelve categories yield those at indexes 4 and 11; four or fewer yield
  // none.
  for (std::size_t i = cross; i < categories.size(); i += kShapeCycle) out.push_back(wording::ticked(categories[i]));
  return out;
}

// ---- palettes and colours ----

std::vector<std::string> shade_candidates(std::string_view base, const IsColorName& is_color_name) {
  std::vector<std::string> out;
  for (std::string_view prefix : {"light", "dark", ""}) {
    std::string candidate = std::string(prefix) + std::string(base);
    // The bare candidate is tested and the quoted one is kept. For "grey" the order tried is
    // "lightgrey", "darkgrey", "grey".
    if (is_color_name(candidate)) out.push_back(wording::double_quoted(candidate));
  }
  return out;
}

std::vector<std::string> levels_without_color(std::span<const std::string> levels,
                                              std::span<const std::pair<std::string, std::string>> pairs) {
  // The named levels gathered once: a long palette is not walked per level.
  std::unordered_set<std::string_view> named;
  named.reserve(pairs.size());
  for (const auto& pair : pairs) named.insert(pair.first);
  std::vector<std::string> out;
  for (const std::string& level : levels) {
    // Compares names exactly. Pairs that name a level not in `levels` have no effect, and a level
    // listed twice without a colour is reported twice.
    if (!named.contains(level)) out.push_back(wording::double_quoted(level));
  }
  return out;
}

std::string quoted_levels(std::span<const std::string> names) {
  // The cap applies to the quoted names, and the tail is an extra item: 30 names give 30 items and
  // no tail, while 32 give 30 quoted names and "2 more".
  const std::size_t shown = std::min(names.size(), kQuotedLevelsShown);
  std::vector<std::string> items;
  items.reserve(shown + 1);
  for (std::size_t i = 0; i < shown; ++i) items.push_back(wording::double_quoted(names[i]));
  if (names.size() > shown) items.push_back(fmt::format("{} more", names.size() - shown));
  return grammar::and_list(items);
}

std::vector<std::string> split_suggestions(std::span<const ChannelOnMark> pairs) {
  std::vector<std::string> out;
  out.reserve(pairs.size());
  for (const auto& [channel, mark] : pairs) out.push_back(fmt::format("`{}(<column>)` on the `{}` layer", channel, mark));
  return out;
}

// ---- brushes, play, legends, axes and bindings ----

std::vector<ir::Mark> row_drawing_marks() {
  using namespace wording;
  std::vector<Mark> out;
  for (Mark m : ir::kAllMarks) {
    if (m == Mark::Bar || m == Mark::Edge) continue;
    // Zone is admitted by name, whatever its group rule says; the other marks qualify by being
    // unable to take a group. Bar and edge are turned away above before this rule is asked.
    if (m == Mark::Zone || grammar::rule_for(m, Channel::Group).obligation == grammar::Obligation::Cannot) out.push_back(m);
  }
  return out;
}

std::vector<std::string> brushable_forms() {
  using namespace wording;
  // Kept in a variable because it is used twice: to write the plain keywords, and to stop the same
  // marks from being listed again with `* bounds`.
  const std::vector<Mark> rows = row_drawing_marks();
  std::vector<std::string> out;
  for (Mark m : rows) out.emplace_back(grammar::mark_name(m));
  for (Mark m : ir::kAllMarks) {
    if (m == Mark::Edge || m == Mark::Bar || std::find(rows.begin(), rows.end(), m) != rows.end()) continue;
    // A lone `bounds` layer (no dodge, jitter or repel) draws its rows in
    // place when the mark has no groups to gather rows into, or is an interval.
    const bool no_groups = grammar::rule_for(m, Channel::Group).obligation == grammar::Obligation::Cannot;
    if (no_groups || m == Mark::Interval) out.push_back(fmt::format("{} * bounds", grammar::mark_name(m)));
  }
  return out;
}

std::unordered_set<std::string_view> play_columns(const ir::PlotSpec& plot) {
  // The set removes repeats, so a layer that names the plot's own play column adds nothing. Its
  // iteration order is unspecified; sort the names before showing them in a message.
  std::unordered_set<std::string_view> out;
  auto add = [&](const ir::Encodings& encodings) {
    if (auto it = encodings.find(ir::Channel::Play); it != encodings.end()) out.insert(it->second.field);
  };
  add(plot.channels);
  for (const ir::Layer& layer : plot.layers) add(layer.encodings);
  return out;
}

std::vector<const data::DataFrame*> play_tables(const ir::PlotSpec& plot, const data::Tables& tables) {
  std::vector<const data::DataFrame*> out;
  for (const ir::Layer& layer : plot.layers) {
    // Repeats are kept: two layers reading one table put the same pointer in the list twice.
    if (const data::DataFrame* table = grammar::layer_table(plot, layer, tables)) out.push_back(table);
  }
  return out;
}

std::vector<std::string> frame_labels(std::span<const data::FrameLevel> levels, std::size_t n) {
  std::vector<std::string> out;
  // Clamps to what exists, so asking for five labels of three levels returns three.
  const std::size_t shown = std::min(n, levels.size());
  out.reserve(shown);
  for (std::size_t i = 0; i < shown; ++i) out.push_back(levels[i].label);
  return out;
}

std::vector<std::string> legend_column_texts(std::span<const LegendColumnEntry> entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const LegendColumnEntry& e : entries) {
    std::string marks;
    for (const std::string& m : e.marks) {
      if (!marks.empty()) marks += ", ";
      marks += wording::ticked(m);
    }
    // The count includes the entry itself, so it is 1 for a column seen once. From 2 upwards the
    // column name alone is ambiguous, and the table is added to each entry that shares it.
    const auto same = std::count_if(entries.begin(), entries.end(),
                                    [&](const LegendColumnEntry& other) { return other.column == e.column; });
    out.push_back(same > 1 ? fmt::format("`{}` in `{}` (on {})", e.column, e.table, marks)
                           : fmt::format("`{}` (on {})", e.column, marks));
  }
  return out;
}

std::vector<std::string> axis_kind_texts(std::span<const AxisKindEntry> entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const AxisKindEntry& e : entries) {
    std::string readers;
    for (const std::string& r : e.readers) {
      // The separator goes in front of every reader but the first, so readers "point" and "line"
      // become `point`, `line`.
      if (!readers.empty()) readers += ", ";
      readers += wording::ticked(r);
    }
    out.push_back(fmt::format("`{}` holds {} in `{}` (read by {})", e.column, e.kind, e.table, readers));
  }
  return out;
}

std::vector<WrittenAxis> plot_axes_written(const ir::PlotSpec& plot) {
  std::vector<WrittenAxis> out;
  // Must list x, y and z in the same order as ir::kPositionChannels, since one index picks both
  // the definition and its keyword. Holding pointers avoids copying the definitions, which would
  // leave the column views dangling.
  const std::array<const std::optional<ir::ChannelDef>*, 3> own = {&plot.x, &plot.y, &plot.z};
  for (std::size_t i = 0; i < own.size(); ++i) {
    if (*own[i])
      out.push_back(WrittenAxis{.axis = grammar::channel_name(ir::kPositionChannels[i]), .column = (*own[i])->field});
  }
  return out;
}

std::vector<std::string> axis_naming_texts(std::span<const WrittenAxis> axes) {
  std::vector<std::string> out;
  out.reserve(axes.size());
  for (const WrittenAxis& a : axes) out.push_back(fmt::format("`{}` names `{}`", a.axis, a.column));
  return out;
}

std::vector<std::string> axes_not_written(std::span<const std::string_view> words, std::span<const WrittenAxis> axes) {
  std::vector<std::string> out;
  for (std::string_view w : words) {
    // Matches on the axis word alone; the column it names plays no part. With words x and y and
    // only x written, the result is `y`.
    bool carried = std::any_of(axes.begin(), axes.end(), [&](const WrittenAxis& a) { return a.axis == w; });
    if (!carried) out.push_back(wording::ticked(w));
  }
  return out;
}

std::vector<std::pair<std::string_view, std::string_view>> layer_positions(const ir::Layer& layer) {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  for (ir::Channel c : ir::kPositionChannels) {
    // Reads the same own bindings as rule_positions, but keeps keyword and column apart as views
    // instead of joining them into text.
    if (const ir::ChannelDef* def = grammar::own_binding(layer, c)) out.emplace_back(grammar::channel_name(c), def->field);
  }
  return out;
}

std::vector<std::string_view> categorical_positions(const ir::PlotSpec& plot, const data::DataFrame& table) {
  std::vector<std::string_view> out;
  // z is not examined, and layer bindings are not consulted. If x and y name the same text column,
  // it appears twice.
  for (ir::Channel c : {ir::Channel::X, ir::Channel::Y}) {
    const ir::ChannelDef* def = plot.axis_def(c);
    if (def && table.str_col(def->field)) out.push_back(def->field);
  }
  return out;
}

// ---- globes, maps, nests and pages ----

std::vector<std::string> marks_a_globe_draws(std::span<const ir::Mark> marks) {
  return wording::marks_in(marks, grammar::PlotSpace::Globe);
}
std::vector<std::string> marks_a_map_draws(std::span<const ir::Mark> marks) {
  return wording::marks_in(marks, grammar::PlotSpace::Map);
}
std::vector<std::string> marks_a_nest_packs(std::span<const ir::Mark> marks) {
  return wording::marks_in(marks, grammar::PlotSpace::Nest);
}

std::size_t rows_off_the_sphere(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                                std::string_view latitude) {
  // Fixes the limit at the poles and leaves the walk over the layers to rows_beyond_latitude.
  return rows_beyond_latitude(plot, tables, answers, latitude, 90.0);
}

std::size_t rows_beyond_latitude(const ir::PlotSpec& plot, const data::Tables& tables, TableAnswers& answers,
                                 std::string_view latitude, double limit) {
  std::size_t n = 0;
  for (const ir::Layer& layer : plot.layers) {
    if (const data::DataFrame* table = grammar::layer_table(plot, layer, tables)) {
      // Adds up per layer, not per distinct table: two layers reading one table with three such
      // rows give 6. A layer without a table adds nothing.
      n += latitudes_beyond(answers, *table, latitude, limit);
    }
  }
  return n;
}

std::vector<const ir::ChannelDef*> nest_axis_definitions(const ir::PlotSpec& plot, ir::Channel channel) {
  std::vector<const ir::ChannelDef*> out;
  // For any channel other than x this refers to the plot's y, so the channel test on the next line
  // is needed to keep y's definition out of the answer for other channels.
  const std::optional<ir::ChannelDef>& own = channel == ir::Channel::X ? plot.x : plot.y;
  if ((channel == ir::Channel::X || channel == ir::Channel::Y) && own) out.push_back(&*own);
  for (const ir::Layer& layer : plot.layers) {
    // Definitions are not compared, so layers that bind the same column each add their own entry.
    if (const ir::ChannelDef* def = grammar::own_binding(layer, channel)) out.push_back(def);
  }
  return out;
}

std::vector<const ir::Layer*> nest_summarising_layers(const ir::PlotSpec& plot) {
  std::vector<const ir::Layer*> out;
  for (const ir::Layer& layer : plot.layers) {
    // The pointers refer to elements of `plot.layers` and become invalid if that list is
    // reallocated.
    if (wording::nest_layer(layer) && grammar::holds_any(grammar::transform_set(layer.transforms), grammar::kSummaries)) out.push_back(&layer);
  }
  return out;
}

std::vector<const ir::Layer*> nest_row_layers(const ir::PlotSpec& plot) {
  std::vector<const ir::Layer*> out;
  for (const ir::Layer& layer : plot.layers) {
    // The exact negation of the summary test in nest_summarising_layers; change the two together,
    // or a layer could fall into both lists or neither.
    if (wording::nest_layer(layer) && !grammar::holds_any(grammar::transform_set(layer.transforms), grammar::kSummaries)) out.push_back(&layer);
  }
  return out;
}

}  // namespace kiv::legality
