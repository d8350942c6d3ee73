/*
 * Builds a plot's accessible name and writes the opening pieces of an SVG document.
 * accessible_name returns the title or joins phrases about layers, axes and colour; the text is
 * plain, and write_root escapes its label when it puts it into the start tag. write_root leaves
 * the svg element open, so the background and all other content must be appended after it, and the
 * caller has to close the element.
 */
#include "render/svg/head.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "grammar/phrasing.h"
#include "render/text.h"
#include "values/color.h"
#include "values/num.h"

namespace kiv::render::svg {

namespace head {
namespace {

// Indexed by the numeric value of ir::Mark, so the words must follow the order of that enum. A
// mark added without its word would compile and read as an empty text.
constexpr std::array<std::string_view, ir::kMarkCount> kMarkWords = {
    "points", "lines", "areas", "bars", "steps", "intervals", "boxes", "ribbons", "text", "paths", "rules", "zones",
    "a surface", "edges"};

// The order in which a layer's transforms are named: what makes the values
// first, then summaries, shares, placement and label repulsion.
int rank(ir::Transform t) {
  using T = ir::Transform;
  switch (t) {
    case T::Bin: case T::Smooth: case T::Density: case T::SmoothBand:
    case T::Partition: case T::Flow: case T::Layout: case T::Cluster:
      return 0;
    case T::Proportion: return 2;
    case T::Dodge: case T::Stack: case T::Jitter: return 3;
    case T::Repel: return 4;
    // A transform without a case of its own ranks with the summaries, so give a new one a case if
    // it belongs elsewhere.
    default: return 1;
  }
}

bool blank(std::string_view s) {
  // An empty text counts as blank too, since no character fails the test. Only ASCII white space
  // is recognised.
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; });
}

std::string layer_phrase(const ir::Layer& layer) {
  std::vector<ir::Transform> named;
  for (ir::Transform t : layer.transforms)
    if (t != ir::Transform::Box) named.push_back(t);
  // The sort must be stable so that transforms of equal rank keep the layer's order: Stack before
  // Bin is turned round (3 against 0), while Dodge before Stack stays as it is.
  std::stable_sort(named.begin(), named.end(), [](ir::Transform a, ir::Transform b) { return rank(a) < rank(b); });
  std::string phrase(kMarkWords[static_cast<std::size_t>(layer.mark)]);
  for (std::size_t i = 0; i < named.size(); ++i) {
    phrase += i == 0 ? " derived by " : " and ";
    phrase += grammar::transform_name(named[i]);
  }
  return phrase;
}

// The field behind a channel: the axis definition (positions only), else the
// plot-wide binding, else the first layer that binds it.
std::optional<std::string> channel_field(const ir::PlotSpec& plot, ir::Channel c) {
  if (const ir::ChannelDef* def = plot.axis_def(c)) return def->field;
  if (auto it = plot.channels.find(c); it != plot.channels.end()) return it->second.field;
  for (const auto& layer : plot.layers)
    if (auto it = layer.encodings.find(c); it != layer.encodings.end()) return it->second.field;
  return std::nullopt;
}

// Upper-cases the first character with the full Unicode mapping ("ß" → "SS").
std::string capitalise(const std::string& s) {
  if (s.empty()) return s;
  int32_t i = 0;
  UChar32 c;
  // Moves i past the first character, however many bytes it takes, and makes c negative when the
  // bytes are not valid UTF-8. Such a text is returned unchanged.
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
  if (c < 0) return s;
  icu::UnicodeString first(c);
  // The root locale keeps the result independent of the machine's language; Turkish rules, for
  // one, would give "i" a dotted capital.
  first.toUpper(icu::Locale::getRoot());
  std::string out;
  first.toUTF8String(out);
  // Appends from the first byte after that character: "é" takes two bytes, so the rest starts at
  // byte 2.
  out.append(s, static_cast<std::size_t>(i));
  return out;
}

}  // namespace
}  // namespace head

std::string accessible_name(const ir::PlotSpec& plot) {
  using namespace head;
  // A title is returned as written, without the capital that the assembled name gets.
  if (plot.title && !blank(*plot.title)) return *plot.title;

  std::vector<std::string> phrases;
  for (const auto& layer : plot.layers) {
    std::string p = layer_phrase(layer);
    // Equal phrases are named once, so two plain point layers give just "points".
    if (std::find(phrases.begin(), phrases.end(), p) == phrases.end()) phrases.push_back(std::move(p));
  }
  std::vector<std::string> parts;
  std::string marks;
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    if (i) marks += " and ";
    marks += phrases[i];
  }
  // Without layers this part is empty; the loop that joins the parts skips it, so no stray comma
  // appears.
  parts.push_back(std::move(marks));

  const std::array<std::pair<ir::Channel, const ir::AxisSpec*>, 3> axes = {
      {{ir::Channel::X, &plot.x_axis}, {ir::Channel::Y, &plot.y_axis}, {ir::Channel::Z, &plot.z_axis}}};
  for (const auto& [channel, axis] : axes) {
    std::optional<std::string> label;
    // A blank label is treated like a missing one and the field's name takes its place.
    if (axis->label && !blank(*axis->label))
      label = *axis->label;
    else
      label = channel_field(plot, channel);
    if (label) parts.push_back(fmt::format("{} is {}", ir::name(channel), *label));
  }
  if (auto color = channel_field(plot, ir::Channel::Color)) parts.push_back("color by " + *color);

  std::string name;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!name.empty()) name += ", ";
    name += part;
  }
  if (name.empty()) return "A plot";
  return capitalise(name);
}

void write_root(std::string& out, double width, double height, std::string_view role, std::string_view label,
                const std::optional<plan::Position>& at) {
  out += "<svg ";
  if (at) fmt::format_to(std::back_inserter(out), "x=\"{}\" y=\"{}\" ", num::fixed(at->x, 2), num::fixed(at->y, 2));
  // The same two texts serve as size and view box, so one drawing unit equals one unit of the
  // element's width and height.
  const std::string w = num::shortest(width);
  const std::string h = num::shortest(height);
  fmt::format_to(std::back_inserter(out),
                 "xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" height=\"{}\" viewBox=\"0 0 {} {}\" "
                 "role=\"{}\" aria-label=\"",
                 w, h, w, h, role);
  text::append_esc(out, label);
  out += "\">\n";
}

bool paints_background(const ir::ThemeSpec& resolved_theme) {
  // A theme that sets no background counts as painting, so the page is painted under it.
  return !(resolved_theme.background && color::paints_nothing(*resolved_theme.background));
}

void write_page_background(std::string& out, double width, double height) {
  fmt::format_to(std::back_inserter(out), "  <rect width=\"{}\" height=\"{}\" fill=\"white\"/>\n", num::shortest(width),
                 num::shortest(height));
}

}  // namespace kiv::render::svg
