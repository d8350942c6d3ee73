/*
 * Compares channel bindings across all of a plot's layers and appends ready-worded findings to the
 * caller's list. Each of the four public functions works in two steps: one walk over the plot
 * gathers who binds what, then the gathered lists are judged and the message filled in. Two of
 * them need only the spec, while the other two also look up each layer's table, because the kind
 * of value a column holds decides their outcome. They share message templates and small helpers
 * but no state, so none depends on another having run.
 */
#include "legality/binding_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "grammar/phrasing.h"
#include "grammar/rules.h"
#include "grammar/scopes.h"
#include "grammar/tables.h"
#include "legality/wording.h"

namespace kiv::legality {

namespace binding_checks {
namespace {

using ir::Channel;

// ---- plot-wide bindings that reach no mark ----

constexpr std::string_view kEveryMarkNamesItsOwn =
    "kiv: `{0}({1})` is written for the whole plot, but every mark here with a {0} feature names its own ({2}), so "
    "it reaches none of them and would change nothing. Remove `{0}({1})`, or remove a mark's own `{0}()` to let the "
    "plot's apply to it.";
// `{2}` is filled from the marks that lack the feature, already ticked and joined.
constexpr std::string_view kNoMarkHasIt =
    "kiv: `{0}({1})` is written for the whole plot, but no mark here has a {0} feature ({2}). Remove it, or add a "
    "mark that does.";
// `{4}` and `{5}` carry the verb endings: one lacking mark gives "has" and "is", several give
// "have" and "are".
constexpr std::string_view kSomeMarksLackIt =
    "kiv: `{0}({1})` is written for the whole plot, so it applies to {2} — {3} ha{4} no {0} feature and {5} left "
    "unchanged. Move `{0}({1})` after a mark to bind it to that mark alone.";

// ---- legend switches ----

constexpr std::string_view kLegendOffChannel =
    "kiv: `{}({})` is given `legend` — {} `legend` belongs on the five channels that draw one: `color`, `size`, "
    "`shape`, `pattern` and `opacity`.";
// `{1}` is the column of the binding that turns the legend off and `{2}` that of the one that
// turns it on; the two may name different columns.
constexpr std::string_view kLegendBothWays =
    "kiv: `{0}({1})` leaves its legend out and `{0}({2})` shows it, which are opposite things, and a plot draws one "
    "`{0}` legend. Keep one of them.";
// Used twice by `check_legend`: channels in this list are exempt from the refusal, and the same
// channels are then searched for opposite switches.
constexpr std::array<Channel, 5> kLegendSwitchChannels = {Channel::Color, Channel::Size, Channel::Shape,
                                                          Channel::Pattern, Channel::Opacity};

// ---- kinds of value on an axis ----

constexpr std::string_view kAxisReadTwoWays =
    "kiv: the `{}` axis is read {} ways: {}. An axis holds one kind of value, and a number on an axis of categories "
    "would be taken as a category's place, counting from 0, so it lands on the wrong category or off the plot. Give "
    "the column one kind in every table the plot reads: the category names as text, or numbers on a numeric axis.";

// ---- columns of one legend channel ----

constexpr std::string_view kLegendTwoColumns =
    "kiv: `{0}` maps {1} columns in one plot: {2}. A plot draws one legend for `{0}`, and it names `{3}`, so `{4}` "
    "would be drawn with no legend to read it by. Keep one column on `{0}` and show `{4}` another way: {5}.";
// The order here is the order of the findings, since `check_legend_columns` appends them as it
// goes and does not sort.
constexpr std::array<Channel, 5> kLegendColumnChannels = {Channel::Color, Channel::Size, Channel::Opacity,
                                                          Channel::Shape, Channel::Pattern};
// Channels suggested for a text column, in order of preference: the options are cut to the first
// few, so moving an entry changes the advice given.
constexpr std::array<Channel, 3> kDiscreteCarriers = {Channel::Color, Channel::Shape, Channel::Pattern};
// The same for columns of numbers or dates.
constexpr std::array<Channel, 3> kContinuousCarriers = {Channel::Color, Channel::Size, Channel::Opacity};
// Caps only the channel suggestions. The `facet` option is added after the cut, so a text column
// can be offered three ways in all.
constexpr std::size_t kCarrierOptionsShown = 2;

// What a column holds, in the words of the kind messages.
std::string_view kind_word(grammar::ColumnKind kind) {
  // No default case, so a compiler that warns on unhandled enumerators can point here when a kind
  // is added; the return below covers a value outside the enumeration.
  switch (kind) {
    case grammar::ColumnKind::Date: return "dates";
    case grammar::ColumnKind::Number: return "numbers";
    case grammar::ColumnKind::Text: return "text";
  }
  return "text";
}

// Runs of equal neighbours kept once (an equal entry further on stays).
void collapse_runs(std::vector<std::string>& words) {
  // `std::unique` compares neighbours only, so bar, bar, line, bar becomes bar, line, bar and the
  // layer order survives.
  words.erase(std::unique(words.begin(), words.end()), words.end());
}

std::vector<std::string> ticked(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  for (const std::string& w : words) out.push_back(fmt::format("`{}`", w));
  return out;
}

// The reason a channel that draws no legend gives for refusing `legend`.
std::string legend_reason(Channel c) {
  // Gives an empty reason for a channel not listed. `check_legend` filters out the five legend
  // channels before calling.
  switch (c) {
    case Channel::X:
    case Channel::Y:
    case Channel::Z:
      return fmt::format("`{}` is read off its axis, so there is no legend to show or leave out.", grammar::channel_name(c));
    case Channel::Group: return "`group` splits the rows without encoding anything, which is why it never draws a legend.";
    case Channel::Label: return "`label` is the text a `text` mark writes, read where it is written, so it draws no legend.";
    case Channel::Play: return "`play` names each frame in the strip above the panel as it shows it, so it draws no legend.";
    default: return {};
  }
}

// `def` points into the spec and owns nothing, so a gathered binding is valid only while that spec
// lives unchanged.
struct GatheredBinding {
  Channel channel;
  const ir::ChannelDef* def;
};

}  // namespace
}  // namespace binding_checks

void check_plot_wide_bindings(const ir::PlotSpec& written, findings::Diagnostics& out) {
  using namespace binding_checks;
  for (const auto& [c, d] : written.channels) {
    // Each layer lands in exactly one list: its mark has no such feature, it binds the channel
    // itself, or it takes the plot-wide binding.
    std::vector<std::string> lacking, own, reached;
    for (const ir::Layer& layer : written.layers) {
      std::string_view mark = grammar::mark_name(layer.mark);
      // Asked before the layer's own binding, so a mark that cannot have the channel counts as
      // lacking it even when the layer writes one.
      if (grammar::rule_for(layer.mark, c).obligation == grammar::Obligation::Cannot) {
        lacking.emplace_back(mark);
      } else if (const ir::ChannelDef* mine = grammar::own_binding(layer, c)) {
        own.push_back(fmt::format("`{}` maps `{}({})`", mark, grammar::channel_name(c), mine->field));
      } else {
        reached.emplace_back(mark);
      }
    }
    collapse_runs(lacking);
    collapse_runs(own);
    std::string_view channel = grammar::channel_name(c);
    // When no layer is reached, a layer with its own binding decides the wording, even if other
    // marks lack the feature. A binding that reaches some layers while no mark lacks the channel
    // gives no finding, and neither does a plot without layers.
    if (reached.empty() && !own.empty()) {
      std::string owners;
      for (const std::string& o : own) owners += (owners.empty() ? "" : ", ") + o;
      out.push_back({fmt::format(kEveryMarkNamesItsOwn, channel, d.field, owners), findings::DiagnosticLevel::Error});
    } else if (reached.empty() && !lacking.empty()) {
      out.push_back({fmt::format(kNoMarkHasIt, channel, d.field, grammar::or_list(ticked(lacking))),
                     findings::DiagnosticLevel::Error});
    } else if (!reached.empty() && !lacking.empty()) {
      collapse_runs(reached);
      // Counted after the runs were collapsed, so two neighbouring bar layers read as one mark and
      // take the singular.
      const bool one = lacking.size() == 1;
      out.push_back({fmt::format(kSomeMarksLackIt, channel, d.field, grammar::or_list(ticked(reached)),
                                 grammar::or_list(ticked(lacking)), one ? "s" : "ve", one ? "is" : "are"),
                     findings::DiagnosticLevel::Warning});
    }
  }
}

void check_legend(const ir::PlotSpec& written, findings::Diagnostics& out) {
  using namespace binding_checks;
  // Filled once and walked again for each legend channel. The loops below bind by reference so
  // that `&d` is the address of the spec's own entry, not of a copy that ends with the iteration.
  std::vector<GatheredBinding> bindings;
  if (written.x) bindings.push_back({Channel::X, &*written.x});
  if (written.y) bindings.push_back({Channel::Y, &*written.y});
  if (written.z) bindings.push_back({Channel::Z, &*written.z});
  for (const auto& [c, d] : written.channels) bindings.push_back({c, &d});
  for (const ir::Layer& layer : written.layers) {
    for (const auto& [c, d] : layer.encodings) bindings.push_back({c, &d});
  }

  std::vector<std::string> texts;
  for (const GatheredBinding& b : bindings) {
    // An unset `legend` says nothing. On a channel without a legend, both a stated true and a
    // stated false are refused.
    if (!b.def->legend) continue;
    if (std::find(kLegendSwitchChannels.begin(), kLegendSwitchChannels.end(), b.channel) !=
        kLegendSwitchChannels.end()) {
      continue;
    }
    texts.push_back(fmt::format(kLegendOffChannel, grammar::channel_name(b.channel), b.def->field,
                                legend_reason(b.channel)));
  }
  // Keeps the first binding of each sort, so a channel gets at most one contradiction message
  // however many bindings disagree.
  for (Channel c : kLegendSwitchChannels) {
    const ir::ChannelDef* off = nullptr;
    const ir::ChannelDef* on = nullptr;
    for (const GatheredBinding& b : bindings) {
      if (b.channel != c || !b.def->legend) continue;
      if (!*b.def->legend && !off) off = b.def;
      if (*b.def->legend && !on) on = b.def;
    }
    if (off && on) texts.push_back(fmt::format(kLegendBothWays, grammar::channel_name(c), off->field, on->field));
  }
  findings::append_sorted_errors(out, std::move(texts));
}

void check_axis_kinds(const ir::PlotSpec& plot, const data::Tables& tables, findings::Diagnostics& out) {
  using namespace binding_checks;
  // Each axis is judged alone: text on x beside numbers on y is no conflict.
  for (Channel a : ir::kPositionChannels) {
    // One entry for each distinct kind, table and column, in the order the layers first read them;
    // this order carries into the message.
    std::vector<AxisKindEntry> readings;
    // Where each (kind, table, column) stands in `readings`: found by key,
    // not by a walk over every reading so far.
    std::map<std::tuple<std::string_view, std::string_view, std::string_view>, std::size_t> reading_at;
    // Distinct kinds only, kept apart from `readings` because several columns of one kind are
    // allowed.
    std::vector<grammar::ColumnKind> kinds;
    for (const ir::Layer& layer : plot.layers) {
      const ir::ChannelDef* def = grammar::binding_of(plot, layer, a);
      // A layer without a binding, a table or a known kind for the column adds nothing to the
      // comparison.
      if (!def) continue;
      const data::DataFrame* table = grammar::layer_table(plot, layer, tables);
      if (!table) continue;
      const std::optional<grammar::ColumnKind> kind = grammar::column_kind(*table, def->field);
      if (!kind) continue;
      const std::string_view word = kind_word(*kind);
      // The table was found, so the layer names one.
      const std::string_view table_name = *grammar::layer_table_name(plot, layer);
      const std::string_view mark = grammar::mark_name(layer.mark);
      // The size is read before the push, so it is the index the new entry will get: the first
      // reading is stored at 0, the next distinct one at 1. An index stays good when `readings`
      // reallocates, where a pointer would not. The keys are views, so the names they refer to
      // must outlive the map.
      const auto [at, added] = reading_at.try_emplace({word, table_name, def->field}, readings.size());
      if (added) {
        readings.push_back({.table = std::string(table_name), .column = def->field, .kind = std::string(word),
                            .readers = {std::string(mark)}});
      } else if (std::vector<std::string>& readers = readings[at->second].readers;
                 std::find(readers.begin(), readers.end(), mark) == readers.end()) {
        readers.emplace_back(mark);
      }
      if (std::find(kinds.begin(), kinds.end(), *kind) == kinds.end()) kinds.push_back(*kind);
    }
    // Two number columns from different tables make two readings but one kind, and pass.
    if (kinds.size() < 2) continue;
    std::string joined;
    for (const std::string& text : axis_kind_texts(readings)) joined += (joined.empty() ? "" : ", and ") + text;
    // Only "two" or "three" can occur, since there are three kinds and fewer than two was skipped
    // above.
    out.push_back({fmt::format(kAxisReadTwoWays, grammar::channel_name(a), kinds.size() == 2 ? "two" : "three", joined),
                   findings::DiagnosticLevel::Error});
  }
}

void check_legend_columns(const ir::PlotSpec& plot, const data::Tables& tables, findings::Diagnostics& out) {
  using namespace binding_checks;
  for (Channel c : kLegendColumnChannels) {
    std::vector<LegendColumnEntry> entries;
    // Runs parallel to `entries`: both are pushed together, so one index serves for both.
    std::vector<grammar::ColumnKind> entry_kinds;
    // Where each (column, kind) stands in `entries`.
    std::map<std::pair<std::string_view, grammar::ColumnKind>, std::size_t> entry_at;
    bool left_out = false;
    for (const ir::Layer& layer : plot.layers) {
      const ir::ChannelDef* def = grammar::own_binding(layer, c);
      if (!def) continue;
      // Compares an optional with false, so only a stated `legend = false` matches and an unset
      // one does not. One match on any layer settles the channel, hence the break.
      if (def->legend == false) {
        left_out = true;
        break;
      }
      const data::DataFrame* table = grammar::layer_table(plot, layer, tables);
      if (!table) continue;
      const std::optional<grammar::ColumnKind> kind = grammar::column_kind(*table, def->field);
      if (!kind) continue;
      const std::string_view mark = grammar::mark_name(layer.mark);
      // The table is not part of the key: the same column name with the same kind in two tables is
      // one entry, labelled with the first table. The same name read as text in one table and
      // numbers in another makes two.
      const auto [at, added] = entry_at.try_emplace({def->field, *kind}, entries.size());
      const std::size_t i = at->second;
      if (added) {
        entries.push_back({.column = def->field, .table = *grammar::layer_table_name(plot, layer),
                           .channels = {std::string(grammar::channel_name(c))}, .marks = {std::string(mark)}});
        entry_kinds.push_back(*kind);
      } else if (std::find(entries[i].marks.begin(), entries[i].marks.end(), mark) == entries[i].marks.end()) {
        entries[i].marks.emplace_back(mark);
      }
    }
    if (left_out || entries.size() < 2) continue;

    // The message says the legend names the first column met, so the advice is about moving the
    // second. Further columns are counted and listed but get no advice of their own.
    const LegendColumnEntry& first = entries[0];
    const LegendColumnEntry& second = entries[1];
    // Dates go with numbers here: anything but text asks for a channel that renders continuous
    // values.
    const bool text = entry_kinds[1] == grammar::ColumnKind::Text;
    const grammar::Accepts wanted = text ? grammar::Accepts::Discrete : grammar::Accepts::Continuous;
    const std::array<Channel, 3>& carriers = text ? kDiscreteCarriers : kContinuousCarriers;
    std::vector<std::string> options;
    for (const std::string& m : second.marks) {
      // Turns the stored name back into a mark by its position, which requires `kMarkNames` to
      // keep the order of the `ir::Mark` values.
      const auto mark = std::find(ir::kMarkNames.begin(), ir::kMarkNames.end(), m);
      if (mark == ir::kMarkNames.end()) continue;
      const auto mark_value = static_cast<ir::Mark>(mark - ir::kMarkNames.begin());
      for (Channel k : carriers) {
        if (k == c) continue;
        // A channel already encoded on any layer is not offered, because a second column there
        // would raise this same finding for that channel.
        const bool bound = std::any_of(plot.layers.begin(), plot.layers.end(),
                                       [&](const ir::Layer& l) { return l.encodings.contains(k); });
        if (bound) continue;
        const grammar::Rule rule = grammar::rule_for(mark_value, k);
        if (rule.obligation == grammar::Obligation::Cannot || !rule.renders) continue;
        // The channel must draw the kind of value the column holds. With text clashing on `color`,
        // the candidates are `shape` and `pattern`, each kept only if this mark's rule renders
        // discrete values or either.
        if (*rule.renders != grammar::Accepts::Either && *rule.renders != wanted) continue;
        options.push_back(fmt::format("`{}({})` on the `{}`", grammar::channel_name(k), second.column, m));
      }
    }
    if (options.size() > kCarrierOptionsShown) options.resize(kCarrierOptionsShown);
    if (text) options.push_back(fmt::format("`facet({})` for a panel each", second.column));
    // Reached only for numbers and dates, since text has at least the `facet` option by now.
    if (options.empty()) options.emplace_back("a second plot beside this one, with `|`");
    std::string advice = options.back();
    // Three options read "A, B, or C" and two read "A, or B"; a single one stands as it is.
    if (options.size() > 1) {
      std::string head;
      for (std::size_t i = 0; i + 1 < options.size(); ++i) head += (i ? ", " : "") + options[i];
      advice = fmt::format("{}, or {}", head, options.back());
    }

    std::string listed;
    for (const std::string& t : legend_column_texts(entries)) listed += (listed.empty() ? "" : ", and ") + t;
    out.push_back({fmt::format(kLegendTwoColumns, grammar::channel_name(c), entries.size(), listed, first.column,
                               second.column, advice),
                   findings::DiagnosticLevel::Error});
  }
}

}  // namespace kiv::legality
