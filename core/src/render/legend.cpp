/*
 * Decides which legend boxes a plot gets and writes them as SVG. collect_legends asks one builder
 * per channel, in the order colour, shape, pattern, size, opacity; a builder walks the layers and
 * returns a box for the first one that suits, or nothing. Ranges and categories come from a
 * layer's Whole when it has them and from the tables otherwise, so the keys agree with the drawn
 * marks. write_legends then stacks the boxes downwards, right of the anchor.
 * neutral_beside_a_color_guide edits the spec itself, so pattern keys show its ink only if it runs
 * before collect_legends.
 */
#include "render/legend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "grammar/phrasing.h"
#include "grammar/rules.h"
#include "grammar/scopes.h"
#include "grammar/tables.h"
#include "render/shape.h"
#include "render/text.h"
#include "render/ticks.h"
#include "values/num.h"
#include "values/time.h"

namespace kiv::render::legend {

namespace {

// The opacity of the keys of a box that carries no opacity of its own.
constexpr double kDefaultKeyOpacity = 0.82;

bool binds_to(const ir::Layer& layer, ir::Channel channel, std::string_view field) {
  const ir::ChannelDef* def = ir::own_binding(layer, channel);
  return def && def->field == field;
}

bool any_binds_to(const ir::PlotSpec& plot, ir::Channel channel, std::string_view field) {
  return std::any_of(plot.layers.begin(), plot.layers.end(),
                     [&](const ir::Layer& l) { return binds_to(l, channel, field); });
}

// The wholes run in step with plot.layers but may be fewer; a null result makes the callers fall
// back to the layer's table.
const Whole* whole_at(std::span<const Whole> wholes, std::size_t i) { return i < wholes.size() ? &wholes[i] : nullptr; }

// The value at fraction t of a scale, in data units.
double value_at(const scale::ChannelScale& s, double t) {
  // A span wider than the largest double would make every row infinite or
  // NaN; weighing the two ends apart stays finite.
  const double span = s.max - s.min;
  // With ends -1e308 and 1e308 the span overflows to infinity, while the weighed form gives
  // -0.5e308 + 0.5e308 = 0 at t = 0.5.
  const double v = std::isinf(span) ? s.min * (1.0 - t) + s.max * t : s.min + span * t;
  // On a log scale min and max are exponents: base 10 from 0 to 3 gives 10^1.5, about 31.6, at the
  // middle, not 500.
  return s.log ? std::pow(s.base, v) : v;
}

// A category without a colour still gets a key here, in the first colour; categorical_color_box
// instead drops its row.
std::string mapped_color(const palette::ColorMap& colors, const std::string& category) {
  const auto found = colors.find(category);
  return found == colors.end() ? std::string(ir::kFirstColor) : found->second;
}

// Drops trailing zeros of a decimal text, then a trailing point.
void trim_decimals(std::string& s) {
  // Without this test the zeros of a whole number would go too, and "100" would become "1".
  if (s.find('.') == std::string::npos) return;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // "3.00" has become "3." by now and ends as "3"; "2.50" stopped at "2.5" and is left alone.
  if (!s.empty() && s.back() == '.') s.pop_back();
}

std::string trimmed_fixed(double v, int decimals) {
  std::string s = num::fixed(v, decimals);
  trim_decimals(s);
  return s;
}

// The measure a layer's marks are coloured by: none when the layer sets a
// colour of its own, which then paints every one of its marks, so a ramp of
// the measure would key a colour that nothing on the plot is drawn in.
std::optional<std::string_view> coloring_measure(const ir::Layer& layer) {
  if (layer.style.color) return std::nullopt;
  return grammar::field_measure(layer);
}

// Finds the first layer coloured by a text column that yields at least one row. An empty result,
// also when the colours ride on other keys, sends collect_legends on to continuous_color_box.
std::optional<LegendBox> categorical_color_box(const ir::PlotSpec& plot, const data::Tables& tables,
                                               const palette::ColorMap& colors, bool shape_keyed,
                                               bool pattern_keyed, work::Meter* meter) {
  // A column's rows are the same whichever layer asks for it: once a column
  // has given no row a colour, a later layer colouring by it is passed over
  // rather than gathered again.
  std::unordered_set<std::string_view> tried;
  for (const ir::Layer& layer : plot.layers) {
    const ir::ChannelDef* color = ir::own_binding(layer, ir::Channel::Color);
    const data::DataFrame* source = color ? grammar::layer_table(plot, layer, tables) : nullptr;
    // A numeric colour column has no text values, so it is passed over here and left to the ramp.
    if (!source || !source->str_col(color->field)) continue;
    const std::string& field = color->field;
    // The colours ride on the shape or pattern keys instead.
    if ((pattern_keyed && any_binds_to(plot, ir::Channel::Pattern, field)) ||
        (shape_keyed && any_binds_to(plot, ir::Channel::Shape, field)))
      return std::nullopt;
    // Joined over every layer colouring by the column, first seen first.
    if (!tried.insert(field).second) continue;
    std::vector<std::string> categories;
    // The views point at the strings in per_layer, not at the copies in categories: that vector
    // reallocates as it grows, which would leave views of its strings dangling.
    std::unordered_set<std::string_view> seen;
    std::vector<std::vector<std::string>> per_layer;
    // A table that several layers colour by the column is read once.
    std::vector<const data::DataFrame*> read;
    for (const ir::Layer& other : plot.layers) {
      if (!binds_to(other, ir::Channel::Color, field)) continue;
      if (const data::DataFrame* t = grammar::layer_table(plot, other, tables))
        if (std::find(read.begin(), read.end(), t) == read.end()) {
          read.push_back(t);
          per_layer.push_back(data::categories_across(*t, field, meter));
        }
    }
    // Lists a, b and b, c join to a, b, c, so a category shared by two tables has one row and
    // keeps its first place.
    for (const auto& list : per_layer) {
      work::charge(meter, work::Kind::RowsRead, static_cast<double>(list.size()));
      for (const std::string& c : list)
        if (seen.insert(c).second) categories.push_back(c);
    }
    LegendBox box;
    // Each category is looked up among the colours and, when it has one,
    // copied into its row: a category weighs what a colour made does.
    work::charge(meter, work::Kind::Rows, palette::kRowsPerColour * static_cast<double>(categories.size()));
    for (const std::string& c : categories) {
      const auto found = colors.find(c);
      if (found != colors.end()) box.rows.push_back({c, Swatch{found->second}});
    }
    // None of this column's categories has a colour. A later layer may still colour by another
    // column, so the search goes on.
    if (box.rows.empty()) continue;
    // The opacity is that of the first layer colouring by the column, even when the categories
    // were joined from several layers.
    box.opacity = layer.style.opacity;
    box.title = ticks::auto_label(field);
    return box;
  }
  return std::nullopt;
}

// Keys the first layer coloured by numbers, either through its own colour binding or, failing
// that, through its measure. The rows run from high to low because write_ramp_rows paints the high
// end at the top.
std::optional<LegendBox> continuous_color_box(const ir::PlotSpec& plot, const data::Tables& tables,
                                              std::span<const data::DataFrame* const> drawn,
                                              std::span<const Whole> wholes) {
  for (std::size_t i = 0; i < plot.layers.size(); ++i) {
    const ir::Layer& layer = plot.layers[i];
    const ir::ChannelDef* color = ir::own_binding(layer, ir::Channel::Color);
    std::string_view column;
    if (color) {
      column = color->field;
    } else if (const auto measure = coloring_measure(layer)) {
      column = *measure;
    } else {
      continue;
    }
    const data::DataFrame* table = nullptr;
    // When the colour is the measurement itself, its numbers are read from the frame drawn for
    // this layer, found by the layer's index. A layer past the end of that span has no table and
    // is skipped.
    if (grammar::color_is_the_measurement(plot, layer))
      table = i < drawn.size() ? drawn[i] : nullptr;
    else
      table = grammar::layer_table(plot, layer, tables);
    const std::vector<double>* values = table ? table->float_col(column) : nullptr;
    if (!values) continue;
    const scale::ChannelScale s = drawn_scale(whole_at(wholes, i), *values, column, color);
    LegendBox box;
    // The same stops colour the swatches and, moved into the box below, the gradient, so the two
    // cannot differ. The move has to follow the last ramp_at call.
    std::vector<std::string> stops = palette::resolve_ramp(plot.palette);
    for (const double t : {1.0, 0.5, 0.0})
      box.rows.push_back({continuous_label(*table, column, value_at(s, t)), Swatch{palette::ramp_at(stops, t)}});
    box.title = ticks::auto_label(column);
    box.ramp = std::move(stops);
    return box;
  }
  return std::nullopt;
}

// Shape and pattern: a row for each drawn category of the first layer that
// binds `channel` to a text column. `keys_for(layer, field)` gives that
// layer's key maker, called with each row's index and category.
template <typename KeysFor>
std::optional<LegendBox> category_box(const ir::PlotSpec& plot, const data::Tables& tables, ir::Channel channel,
                                      std::span<const Whole> wholes, KeysFor keys_for) {
  for (std::size_t i = 0; i < plot.layers.size(); ++i) {
    const ir::Layer& layer = plot.layers[i];
    const ir::ChannelDef* def = ir::own_binding(layer, channel);
    const data::DataFrame* source = def ? grammar::layer_table(plot, layer, tables) : nullptr;
    if (!source || !source->str_col(def->field)) continue;
    const std::string& field = def->field;
    // The key maker is built once per layer, so whatever depends on the layer or the field is
    // settled before the first row.
    const auto key_of = keys_for(layer, field);
    LegendBox box;
    std::size_t j = 0;
    for (std::string& c : drawn_categories(whole_at(wholes, i), *source, field)) {
      // The key is made before the label is moved out of c, because the maker may look the
      // category up by its name.
      Key key = key_of(j, c);
      box.rows.push_back({std::move(c), std::move(key)});
      ++j;
    }
    if (box.rows.empty()) continue;
    box.opacity = layer.style.opacity;
    box.title = ticks::auto_label(field);
    return box;
  }
  return std::nullopt;
}

// A column bound to both shape and colour gets one box whose glyphs carry the colours. The test
// for this mirrors the one in categorical_color_box; changing only one of them would key the
// colours twice or not at all.
std::optional<LegendBox> shape_box(const ir::PlotSpec& plot, const data::Tables& tables,
                                   const palette::ColorMap& colors, bool color_keyed, std::span<const Whole> wholes) {
  return category_box(plot, tables, ir::Channel::Shape, wholes, [&](const ir::Layer&, const std::string& field) {
    const bool merged = color_keyed && any_binds_to(plot, ir::Channel::Color, field);
    // merged is captured by value because it is local to the outer lambda, which has returned by
    // the time the rows ask for keys.
    return [&colors, merged](std::size_t j, const std::string& c) {
      // Shapes repeat once they run out: category number kShapeCount, counted from 0, gets shape 0
      // again. The remainder is taken before the cast, so a large index cannot be cut short by the
      // narrow type.
      Glyph g{static_cast<std::uint8_t>(j % shape::kShapeCount), std::nullopt};
      if (merged) g.color = mapped_color(colors, c);
      return Key{std::move(g)};
    };
  });
}

// Keys are dashes for stroked marks and fill textures for the others. A column that is also keyed
// by colour takes its category colours along, as in shape_box.
std::optional<LegendBox> pattern_box(const ir::PlotSpec& plot, const data::Tables& tables,
                                     const palette::ColorMap& colors, bool color_keyed,
                                     std::span<const Whole> wholes) {
  return category_box(plot, tables, ir::Channel::Pattern, wholes, [&](const ir::Layer& layer, const std::string& field) {
    const bool lines = grammar::is_stroked(layer.mark);
    const bool merged = color_keyed && any_binds_to(plot, ir::Channel::Color, field);
    // True when some layer is coloured by a different column. The pattern keys then use plain ink,
    // as no single category colour belongs to a pattern.
    const bool neutral = std::any_of(plot.layers.begin(), plot.layers.end(), [&](const ir::Layer& l) {
      const ir::ChannelDef* c = ir::own_binding(l, ir::Channel::Color);
      return c && c->field != field;
    });
    // Escaped here because write_key puts the ink into attributes as it stands.
    std::string own = layer.style.color ? text::esc(*layer.style.color) : std::string(ir::kFirstColor);
    return [&colors, lines, merged, neutral, own = std::move(own)](std::size_t j, const std::string& c) {
      // The order matters: a merged column keeps its category colours even when another layer is
      // coloured by a different column, and the layer's own colour counts only when neither case
      // holds.
      std::string ink = merged ? mapped_color(colors, c) : neutral ? std::string(ir::kInk) : own;
      const auto& dashes = grammar::kDashPatterns;
      const auto& textures = grammar::kFillTextures;
      return lines ? Key{Dash{dashes[j % dashes.size()], std::move(ink)}}
                   : Key{Pattern{textures[j % textures.size()], std::move(ink)}};
    };
  });
}

// Size and opacity: three rows sampled low to high.
template <typename MakeKey>
std::optional<LegendBox> continuous_box(const ir::PlotSpec& plot, const data::Tables& tables, ir::Channel channel,
                                        std::span<const Whole> wholes, MakeKey make_key) {
  // Takes the first layer whose field has numbers. make_key gets the fraction t, not the data
  // value, while the label gets the value at that fraction, so on a log scale the middle row is
  // the middle of the exponents.
  for (std::size_t i = 0; i < plot.layers.size(); ++i) {
    const ir::Layer& layer = plot.layers[i];
    const ir::ChannelDef* def = ir::own_binding(layer, channel);
    if (!def) continue;
    const Whole* whole = whole_at(wholes, i);
    const auto source = key_source(plot, tables, layer, whole, def->field);
    if (!source) continue;
    const scale::ChannelScale s = drawn_scale(whole, *source->second, def->field, def);
    LegendBox box;
    for (const double t : {0.0, 0.5, 1.0})
      box.rows.push_back({continuous_label(*source->first, def->field, value_at(s, t)), make_key(t)});
    box.title = ticks::auto_label(def->field);
    return box;
  }
  return std::nullopt;
}

}  // namespace

// One binding with legend == false, on the plot or on any layer, switches the channel's guide off
// for the whole plot.
bool keyed(const ir::PlotSpec& plot, ir::Channel channel) {
  const auto off = [&](const ir::Encodings& encodings) {
    const auto found = encodings.find(channel);
    return found != encodings.end() && found->second.legend == false;
  };
  if (off(plot.channels)) return false;
  return std::none_of(plot.layers.begin(), plot.layers.end(), [&](const ir::Layer& l) { return off(l.encodings); });
}

// Prefers the layer's own table and turns to the Whole's when that one is absent, has no columns
// or lacks the field as numbers. The table is returned with the values so that continuous_label
// can read the column's time unit. Both pointers are borrowed and last only as long as those
// tables.
std::optional<std::pair<const data::DataFrame*, const std::vector<double>*>> key_source(
    const ir::PlotSpec& plot, const data::Tables& tables, const ir::Layer& layer, const Whole* whole,
    std::string_view field) {
  if (const data::DataFrame* source = grammar::layer_table(plot, layer, tables); source && !source->columns.empty())
    if (const auto* values = source->float_col(field)) return std::pair{source, values};
  if (whole && whole->table)
    if (const auto* values = whole->table->float_col(field)) return std::pair{whole->table, values};
  return std::nullopt;
}

// Gives the scale behind the keys. The Whole's scale is used only if at least one of its frames
// has numbers in the field; otherwise the scale is built from the values passed in.
scale::ChannelScale drawn_scale(const Whole* whole, std::span<const double> values, std::string_view field,
                                const ir::ChannelDef* binding) {
  if (whole) {
    const bool drawn = std::any_of(whole->frames.begin(), whole->frames.end(), [&](const data::DataFrame* f) {
      const auto* v = f ? f->float_col(field) : nullptr;
      return v && !v->empty();
    });
    if (drawn) return whole->scale(field, binding);
  }
  // With no binding, as for a layer coloured by its measure, there is no scale type or limits to
  // read, so the scale is linear over the values.
  if (!binding) return scale::ChannelScale::of_parts(values, false, {}, 10.0);
  const bool log = binding->scale == ir::ScaleType::Log;
  return scale::ChannelScale::of_parts(values, log, usable_limits(binding->limits), log_base_of(*binding));
}

// An empty shared list counts as no list, and the categories are then gathered from the table.
std::vector<std::string> drawn_categories(const Whole* whole, const data::DataFrame& table, std::string_view field) {
  if (whole) {
    const std::vector<std::string>& shared = whole->categories(field);
    if (!shared.empty()) return shared;
  }
  return data::categories_across(table, field);
}

// Writes a short label. Time columns are written as moments; other numbers are judged by absolute
// value, so -2500000 becomes "-2.5M".
std::string continuous_label(const data::DataFrame& table, std::string_view field, double value) {
  if (const data::Column* column = table.column(field))
    if (const auto* numeric = column->numeric(); numeric && numeric->time)
      return time::fmt_moment(value, *numeric->time == time::TimeUnit::Second);
  // Stands after the time test, so that a moment at 0 is still written as a time, and before the
  // logarithm, which is not finite at 0. Negative zero also ends here, without its sign.
  if (value == 0.0) return "0";
  const double a = std::fabs(value);
  if (a >= 1e9) return trimmed_fixed(value / 1e9, 1) + "B";
  if (a >= 1e6) return trimmed_fixed(value / 1e6, 1) + "M";
  // Thousands are shortened only from 10000 on: 1234 stays "1234", while 12345 becomes "12.3K".
  if (a >= 1e4) return trimmed_fixed(value / 1e3, 1) + "K";
  if (a >= 100) return trimmed_fixed(value, 1);
  if (a >= 1) return trimmed_fixed(value, 2);
  // NaN fails each comparison above and so arrives here; it has to leave before its logarithm is
  // turned into a count of decimals.
  if (std::isnan(value)) return num::fixed(value, 2);
  // Enough decimals for three significant digits of a small value; the
  // smallest double asks for a few hundred, well within a fixed text.
  const auto magnitude = num::saturating_int64(std::floor(std::log10(a)));
  // For 0.00123 the logarithm is about -2.91, the magnitude -3 and the count 5, which gives
  // "0.00123". For 0.5 the count is 3, and trimming turns "0.500" into "0.5".
  const auto decimals = std::max<std::int64_t>(2 - magnitude, 2);
  return trimmed_fixed(value, static_cast<int>(std::min<std::int64_t>(decimals, 400)));
}

// Gives plain ink to layers that have no colour of their own, once another layer is coloured and
// the colour guide is on. Text layers are left as they are. A second run changes nothing, since
// the painted layers then have a style colour.
void neutral_beside_a_color_guide(ir::PlotSpec& plot) {
  if (!keyed(plot, ir::Channel::Color)) return;
  const auto coloured = [](const ir::Layer& l) {
    return ir::own_binding(l, ir::Channel::Color) != nullptr || coloring_measure(l).has_value();
  };
  if (std::none_of(plot.layers.begin(), plot.layers.end(), coloured)) return;
  for (ir::Layer& layer : plot.layers)
    if (!coloured(layer) && !layer.style.color && layer.mark != ir::Mark::Text)
      layer.style.color = std::string(ir::kInk);
}

// Returns the boxes in the order they are stacked, or none without a spec or frames. `tables`
// holds the drawn frames and `wholes` the shared ranges, both indexed like plot.layers; the
// context's frames are the tables that layers are looked up in.
std::vector<LegendBox> collect_legends(const RenderContext& context, const palette::ColorMap& colors,
                                       std::span<const data::DataFrame* const> tables,
                                       std::span<const Whole> wholes) {
  std::vector<LegendBox> boxes;
  if (!context.spec || !context.frames) return boxes;
  const ir::PlotSpec& plot = *context.spec;
  const data::Tables& requested = *context.frames;
  const bool color_keyed = keyed(plot, ir::Channel::Color);
  const bool shape_keyed = keyed(plot, ir::Channel::Shape);
  const bool pattern_keyed = keyed(plot, ir::Channel::Pattern);

  // Colour gets one box at most: the ramp is tried only when no categorical box came back.
  if (color_keyed) {
    if (auto box = categorical_color_box(plot, requested, colors, shape_keyed, pattern_keyed, context.meter))
      boxes.push_back(std::move(*box));
    else if (auto ramp = continuous_color_box(plot, requested, tables, wholes))
      boxes.push_back(std::move(*ramp));
  }
  if (shape_keyed)
    if (auto box = shape_box(plot, requested, colors, color_keyed, wholes)) boxes.push_back(std::move(*box));
  if (pattern_keyed)
    if (auto box = pattern_box(plot, requested, colors, color_keyed, wholes)) boxes.push_back(std::move(*box));
  // The three radii are 3, 7.5 and 12 px; the largest circle just fills the 24 px key column.
  if (keyed(plot, ir::Channel::Size))
    if (auto box = continuous_box(plot, requested, ir::Channel::Size, wholes,
                                  [](double t) { return Key{Size{3.0 + 9.0 * t}}; }))
      boxes.push_back(std::move(*box));
  // The three keys have opacities 0.15, 0.55 and 0.95.
  if (keyed(plot, ir::Channel::Opacity)) {
    constexpr double kOpacityLow = 0.15;
    constexpr double kOpacitySpan = 0.95 - 0.15;
    if (auto box = continuous_box(plot, requested, ir::Channel::Opacity, wholes,
                                  [](double t) { return Key{Opacity{kOpacityLow + kOpacitySpan * t}}; }))
      boxes.push_back(std::move(*box));
  }
  return boxes;
}

// --- Writing ----------------------------------------------------------------

namespace {

// All in pixels. common_width and write_legends both build on kInset and kLabelGap, so the
// measured width matches where the text is put.
constexpr double kInset = 10.0;
constexpr double kBoxGap = 12.0;
constexpr double kRowHeight = 20.0;
// The full height of a ramp row; write_legends may shrink it, unlike the rows of other boxes.
constexpr double kRampRowHeight = 50.0;
constexpr double kLabelGap = 6.0;
constexpr double kLeastRoom = 20.0;

bool has_dash(const LegendBox& box) {
  return std::any_of(box.rows.begin(), box.rows.end(),
                     [](const LegendRow& r) { return std::holds_alternative<Dash>(r.key); });
}

// One dash widens the column for the whole box: its line is 30 px long and its round caps add 1 px
// at each end. The 24 px otherwise fit the ramp bar.
double key_column(const LegendBox& box) { return has_dash(box) ? 32.0 : 24.0; }

// A label's baseline sits half a text's height below its row's centre.
double text_height(double size) { return ir::kTextHeight * size; }
double baseline_drop(double size) { return ir::kBaselineDrop * size; }

// The height a box needs besides its rows. The rows start 21 px plus the title's height below the
// top edge, so 7 of the 28 px here remain as space under the last row.
double header_height(double ft) { return ((text_height(ft) + 10.0) + 8.0) + 10.0; }

// Has to agree with the heights write_key_rows steps by, or the rows would leave their frame.
// Radii 3, 7.5 and 12 give 20, 21 and 30 px, together 71. The floor of 1 keeps the division by
// this height in write_legends defined for a ramp without rows.
double rows_height(const LegendBox& box) {
  double total = 0.0;
  for (const LegendRow& row : box.rows) {
    if (box.ramp)
      total += kRampRowHeight;
    else if (const auto* size = std::get_if<Size>(&row.key))
      total += std::max(2.0 * size->radius + 6.0, kRowHeight);
    else
      total += kRowHeight;
  }
  return std::max(total, 1.0);
}

void put_fixed(std::string& svg, double v, int decimals) { num::append_fixed(svg, v, decimals); }

// The opacity of a box's keys as the row templates write it.
void put_key_opacity(std::string& svg, const LegendBox& box) {
  num::append_shortest(svg, box.opacity ? *box.opacity : kDefaultKeyOpacity);
}

// Sets no font or fill: the label takes them from the group element that write_legends opens
// around the rows.
void put_label(std::string& svg, double x, double y, std::string_view label) {
  svg += "    <text x=\"";
  put_fixed(svg, x, 2);
  svg += "\" y=\"";
  put_fixed(svg, y, 2);
  svg += "\">";
  text::append_esc(svg, label);
  svg += "</text>\n";
}

// A 12 px key square's position and size: x, y, width, height.
void put_square(std::string& svg, double kx, double cy) {
  svg += "x=\"";
  put_fixed(svg, kx - 6.0, 2);
  svg += "\" y=\"";
  put_fixed(svg, cy - 6.0, 2);
  svg += "\" width=\"12.00\" height=\"12.00\"";
}

// Draws the bar and its labels for a ramp box. `step` is the row height after shrinking. The
// gradient runs from the bottom up, so the first stop, the low end, meets the last row.
void write_ramp_rows(std::string& svg, const LegendBox& box, double kx, double tx, double r0, double step,
                     double fs) {
  const std::vector<std::string>& stops = *box.ramp;
  const std::string id = gradient_id(stops);
  svg += "    <defs><linearGradient id=\"";
  svg += id;
  svg += "\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">\n";
  const std::size_t k = stops.size();
  for (std::size_t i = 0; i < k; ++i) {
    svg += "      <stop offset=\"";
    // Three stops stand at 0, 0.5 and 1. A single stop would divide by zero without the floor of
    // 1.
    put_fixed(svg, static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(k - 1, 1)), 4);
    svg += "\" stop-color=\"";
    svg += stops[i];
    svg += "\"/>\n";
  }
  svg += "    </linearGradient></defs>\n";
  // The bar runs from the centre of the first row to that of the last: three rows of 50 px give a
  // bar 100 px tall, starting 25 px below r0. Counting at least two rows keeps it one step tall
  // when there are fewer.
  const std::size_t n = box.rows.size() < 3 ? 2 : box.rows.size();
  svg += "    <rect x=\"";
  put_fixed(svg, kx - 12.0, 2);
  svg += "\" y=\"";
  put_fixed(svg, r0 + step / 2.0, 2);
  svg += "\" width=\"24.00\" height=\"";
  put_fixed(svg, static_cast<double>(n - 1) * step, 2);
  svg += "\" fill=\"url(#";
  svg += id;
  svg += ")\" fill-opacity=\"0.9\" stroke=\"#d2d2da\" stroke-width=\"0.5\" rx=\"2\"/>\n";
  for (std::size_t j = 0; j < box.rows.size(); ++j)
    put_label(svg, tx, r0 + step * static_cast<double>(j) + step / 2.0 + baseline_drop(fs), box.rows[j].label);
}

// Draws one key centred on (kx, cy). A Size key draws nothing here, because write_key_rows handles
// it to adapt the row height.
void write_key(std::string& svg, const LegendBox& box, const Key& key, double kx, double cy, pattern::FillTexture& textures) {
  if (const auto* swatch = std::get_if<Swatch>(&key)) {
    svg += "    <rect ";
    put_square(svg, kx, cy);
    svg += " fill=\"";
    svg += swatch->color;
    svg += "\" fill-opacity=\"";
    put_key_opacity(svg, box);
    svg += "\" rx=\"2\"/>\n";
  } else if (const auto* glyph = std::get_if<Glyph>(&key)) {
    shape::write_shape(svg, glyph->shape, glyph->color ? std::string_view(*glyph->color) : ir::kInk, std::nullopt,
                       kx, cy, 5.5, box.opacity ? *box.opacity : kDefaultKeyOpacity);
  } else if (const auto* opacity = std::get_if<Opacity>(&key)) {
    svg += "    <rect ";
    put_square(svg, kx, cy);
    svg += " fill=\"";
    svg += ir::kInk;
    svg += "\" fill-opacity=\"";
    put_fixed(svg, opacity->value, 3);
    svg += "\" rx=\"2\"/>\n";
  } else if (const auto* pattern = std::get_if<Pattern>(&key)) {
    // Called before the rect is begun because it is handed svg: anything it appended later would
    // land in the middle of the element.
    const std::string fill = textures.fill(svg, pattern->texture, pattern->color);
    svg += "    <rect ";
    put_square(svg, kx, cy);
    svg += " fill=\"";
    svg += fill;
    svg += "\" fill-opacity=\"";
    put_key_opacity(svg, box);
    svg += "\" stroke=\"";
    svg += pattern->color;
    svg += "\" stroke-width=\"0.6\" rx=\"2\"/>\n";
  } else if (const auto* dash = std::get_if<Dash>(&key)) {
    svg += "    <line x1=\"";
    put_fixed(svg, kx - 15.0, 2);
    svg += "\" y1=\"";
    put_fixed(svg, cy, 2);
    svg += "\" x2=\"";
    put_fixed(svg, kx + 15.0, 2);
    svg += "\" y2=\"";
    put_fixed(svg, cy, 2);
    svg += "\" stroke=\"";
    svg += dash->color;
    svg += "\" stroke-width=\"2\"";
    svg += pattern::pattern_dasharray(dash->dash);
    // A dash has no default opacity: without one on the box the attribute is left out and the line
    // is opaque.
    if (box.opacity) {
      svg += " stroke-opacity=\"";
      put_fixed(svg, *box.opacity, 3);
      svg += "\"";
    }
    svg += " stroke-linecap=\"round\"/>\n";
  }
}

void write_key_rows(std::string& svg, const LegendBox& box, double kx, double tx, double r0, double fs,
                    pattern::FillTexture& textures) {
  double t = r0;
  for (const LegendRow& row : box.rows) {
    double h = kRowHeight;
    double cy = t + 10.0;
    if (const auto* size = std::get_if<Size>(&row.key)) {
      // The same formula as in rows_height; the two have to change together.
      h = std::max(2.0 * size->radius + 6.0, kRowHeight);
      cy = t + h / 2.0;
      svg += "    <circle cx=\"";
      put_fixed(svg, kx, 2);
      svg += "\" cy=\"";
      put_fixed(svg, cy, 2);
      svg += "\" r=\"";
      put_fixed(svg, size->radius, 2);
      svg += "\" fill=\"";
      svg += ir::kInk;
      svg += "\" fill-opacity=\"0.60\"/>\n";
    } else {
      write_key(svg, box, row.key, kx, cy, textures);
    }
    put_label(svg, tx, cy + baseline_drop(fs), row.label);
    t += h;
  }
}

// Both figures include the header, so they can be compared directly. For a ramp, `needed` is its
// shrunken least height.
std::string too_tall_warning(const std::string& title, double needed, double room) {
  return "kiv: the `" + title + "` legend needs " + num::shortest(needed) + "px of height and there is room for " +
         num::shortest(room) +
         ", so it was left out rather than drawn over the edge of the plot. Give the plot more room with "
         "`theme(height = )` \u2014 on a composed page that is a share of the page, so the other plots have to "
         "give some up.";
}

}  // namespace

// One width for all boxes, set by the widest title or row. In a box with dashes, a 40 px label
// needs 32 + 6 + 40 + 20 = 98 px. The result is 0 without boxes.
double common_width(std::span<const LegendBox> boxes, double fs, double ft) {
  double width = 0.0;
  for (const LegendBox& box : boxes) {
    const double d = key_column(box);
    double need = text::estimate_text_width(box.title, ft);
    for (const LegendRow& row : box.rows)
      need = std::max(need, d + kLabelGap + text::estimate_text_width(row.label, fs));
    width = std::max(width, need + 2.0 * kInset);
  }
  return width;
}

// Depends on the stops alone, so equal ramps share an id and the same gradient. The 0xff hashed
// after each stop marks where it ends, so "ab", "c" is not hashed as the same bytes as "a", "bc".
std::string gradient_id(std::span<const std::string> stops) {
  std::uint64_t h = text::kFnvBasis;
  for (const std::string& stop : stops) h = text::fnv1a(text::fnv1a(h, stop), 0xff);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id = "ramp";
  for (int shift = 60; shift >= 0; shift -= 4) id += kHex[(h >> shift) & 0xf];
  return id;
}

// Stacks the boxes from the anchor's top towards `bottom`. A box that does not fit is left out
// with a warning, and later, smaller ones may still take its place.
void write_legends(std::string& svg, const Anchor& anchor, std::span<const LegendBox> boxes, bool transparent,
                   findings::Diagnostics& diagnostics, double fs, double ft, double bottom,
                   pattern::FillTexture& textures) {
  if (boxes.empty()) return;
  const double width = common_width(boxes, fs, ft);
  const double x0 = anchor.right + kColumnGap;
  const double h0 = header_height(ft);
  double y = anchor.top;
  for (const LegendBox& box : boxes) {
    const double room = bottom - y;
    // Also stops on a NaN room: nothing can be placed against it.
    if (!(room >= kLeastRoom)) break;
    const double rows = rows_height(box);
    const double space = room - h0;
    double s = 1.0;
    bool fits = false;
    double needed = 0.0;
    if (box.ramp) {
      // A ramp may shrink until each row holds one text height plus 6 px. With three rows of 10 px
      // text, that is 48 px against a full 150; a space of 90 gives s = 0.6 and rows of 30 px.
      const double least = (text_height(fs) + 6.0) * static_cast<double>(std::max<std::size_t>(box.rows.size(), 1));
      fits = least <= space;
      if (fits) s = std::min(space / rows, 1.0);
      needed = least + h0;
    } else {
      // Other boxes fit at full size or not at all, so s stays 1.
      fits = rows <= space;
      needed = rows + h0;
    }
    if (!fits) {
      diagnostics.push_back({too_tall_warning(box.title, needed, room), findings::DiagnosticLevel::Warning});
      // y has not moved, so the next box is tried at the same place.
      continue;
    }
    const double height = rows * s + h0;
    const double d = key_column(box);

    svg += "  <rect x=\"";
    put_fixed(svg, x0, 2);
    svg += "\" y=\"";
    put_fixed(svg, y, 2);
    svg += "\" width=\"";
    put_fixed(svg, width, 2);
    svg += "\" height=\"";
    put_fixed(svg, height, 2);
    svg += "\" fill=\"";
    svg += transparent ? "none" : "white";
    svg += "\" stroke=\"#d2d2da\" stroke-width=\"1\" rx=\"4\"/>\n";

    const double ty = y + kInset + text_height(ft);
    svg += "  <text x=\"";
    put_fixed(svg, x0 + kInset, 2);
    svg += "\" y=\"";
    put_fixed(svg, ty, 2);
    svg += "\" font-family=\"system-ui,sans-serif\" font-size=\"";
    num::append_shortest(svg, ft);
    svg += "\" font-weight=\"600\" fill=\"#28283a\">";
    text::append_esc(svg, box.title);
    svg += "</text>\n";

    svg += "  <line x1=\"";
    put_fixed(svg, x0, 2);
    svg += "\" y1=\"";
    put_fixed(svg, ty + 5.0, 2);
    svg += "\" x2=\"";
    put_fixed(svg, x0 + width, 2);
    svg += "\" y2=\"";
    put_fixed(svg, ty + 5.0, 2);
    svg += "\" stroke=\"#d2d2da\" stroke-width=\"1\"/>\n";

    svg += "  <g font-family=\"system-ui,sans-serif\" font-size=\"";
    num::append_shortest(svg, fs);
    svg += "\" fill=\"";
    svg += ir::kInk;
    svg += "\">\n";
    // The rows start 6 px below the rule under the title. This offset and header_height belong
    // together: raising it alone pushes the last row towards the frame.
    const double r0 = ty + 11.0;
    // The keys are centred in their column and the labels start after it: with the 32 px column,
    // 26 and 48 px from the box's left edge.
    const double kx = x0 + kInset + d / 2.0;
    const double tx = x0 + kInset + d + kLabelGap;
    if (box.ramp)
      write_ramp_rows(svg, box, kx, tx, r0, kRampRowHeight * s, fs);
    else
      write_key_rows(svg, box, kx, tx, r0, fs, textures);
    svg += "  </g>\n";

    y = y + height + kBoxGap;
  }
}

}  // namespace kiv::render::legend
