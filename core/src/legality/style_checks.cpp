/*
 * Judges the constant style settings of one layer and appends a worded finding to the diagnostics
 * list for each one the layer cannot honour; nothing is returned and the layer is not changed. The
 * entry point at the end runs six passes over the same layer, and their call order is the order in
 * which findings appear. No pass reads another's result, so one layer can collect findings from
 * several of them. Which marks take which setting comes from the grammar tables, and colour
 * questions go to the colour helpers. The message templates come first, and their placeholders
 * must match the arguments at the point of use in number and order.
 */
#include "legality/style_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "grammar/phrasing.h"
#include "grammar/rules.h"
#include "grammar/scopes.h"
#include "legality/palette_checks.h"
#include "values/color.h"
#include "values/num.h"

namespace kiv::legality {

namespace style_checks {
namespace {

using ir::Channel;
using ir::Mark;

// ---- Constant channels ----

constexpr std::string_view kNoSetting =
    "kiv: `style({0} = {1})` — {2} {3} has no {0} to set. Remove it, or use a mark that has one: {4}.";
// Numbered placeholders let the channel word, field and literal be repeated without passing them
// twice: 0 is the channel, 1 the bound field, 2 the literal, 3 the mark. fmt does not allow
// numbered and plain `{}` placeholders in one template, so an added one must be numbered too.
constexpr std::string_view kMapsAndSets =
    "kiv: `{0}({1})` maps {0} and `style({0} = {2})` sets it — one layer cannot do both. Keep `{0}({1})` to show "
    "the data, or `style({0} = {2})` to fix every {3} at one value.";
constexpr std::string_view kNotColor = "kiv: `style(color = {})` is not a color.{}";
constexpr std::string_view kSize =
    "kiv: `style(size = {})` is not a visible size. Give a positive number of pixels — {}.";
// The glyph names are spelled out here, while the test reads grammar::kGlyphNames. A glyph added
// there has to be added to this text by hand.
constexpr std::string_view kGlyph =
    "kiv: `style(shape = {})` is not a glyph. Use one of: circle, square, triangle, diamond, cross, star, wye.";
constexpr std::string_view kOpacity =
    "kiv: `style(opacity = {})` is outside 0–1. Opacity is set literally, not rescaled from a data range: 0 is "
    "invisible, 1 is solid.";

// ---- A fade on nothing ----

constexpr std::string_view kFadeNothing =
    "kiv: `{}` fades what `color` paints, and `color = \"{}\"` paints nothing, so there is nothing here for it to "
    "fade. {}";
// Filled in the order fill colour, border colour with alpha, border colour as written, percentage.
// The finished sentence then becomes the last argument of kFadeNothing, as do the two alternatives
// below.
constexpr std::string_view kFadeBorderHex =
    "A border is drawn in its own color, so its transparency goes there: `style(color = \"{}\", border_color = "
    "\"{}\")` draws a {} outline at {}%.";
// The sample colour is worked out in advance: its last two digits, 4d, are 77, and 77 / 255 is
// about 30%.
constexpr std::string_view kFadeBorder =
    "A border is drawn in its own color, set once for the layer, so its transparency goes there: `border_color = "
    "\"#4682b44d\"` is steelblue at 30%. Drop `{}`, or give the {} a fill for it to fade.";
constexpr std::string_view kFadeStroke = "Drop `{}`, or give the {} a color for it to fade.";

// ---- Borders ----

constexpr std::string_view kStrokeBorder =
    "kiv: {} `{}` is drawn with a stroke, not a filled shape — it has no separate border. `style(color = )` sets its "
    "color and `style(size = )` its width.";
// Copied into the finding without going through fmt, like the other templates that have no
// placeholder, so a brace written here would be shown to the user as it stands.
constexpr std::string_view kAreaBorder =
    "kiv: an `area` has no border of its own — layer a `line` for a visible edge (`area + line`).";
constexpr std::string_view kPathBorder =
    "kiv: a `path` is a stroke, and a stroke has no separate border — `style(color = )` sets the line itself, "
    "`style(size = )` its width. (The same answer `line` gives.)";
constexpr std::string_view kFlowBorder =
    "kiv: the bands of a `flow` have no border, and no mark traces their edges: `line * flow` is refused. The strata "
    "between the bands take one: `zone * flow(<a>, <b>) + style(border_color = \"white\")` frames each stratum.";
constexpr std::string_view kRibbonBorder =
    "kiv: a `ribbon` is a filled band with no border of its own — layer a `line` for a visible edge along one of its "
    "boundaries.";
constexpr std::string_view kCrossBorder =
    "kiv: a `cross` is two strokes with no fill, so it has no outline for `border_color` or `border_size` to draw, "
    "and the plot would come out the same without them. Color the cross with `style(color = )`, and draw it larger "
    "and thicker with `style(size = )`; or choose a glyph with a fill, such as `style(shape = \"circle\")`, to give "
    "each point an outline.";
constexpr std::string_view kBorderColor = "kiv: `style(border_color = \"{}\")` is not a color.{}";
constexpr std::string_view kBorderSize =
    "kiv: `style(border_size = {})` is negative. Give 0 or more pixels — `0` draws no border (just the fill), a "
    "positive number an outline of that width.";

// ---- Halos, caps, arrows, centring, nudges and reach ----

constexpr std::string_view kHalo =
    "kiv: a halo on `text` takes the panel's background color when `border_color` is not set, and this panel's "
    "background is transparent, so the halo would hide nothing. Name the halo's color, for example "
    "`style(border_color = \"white\")`.";
constexpr std::string_view kCaps =
    "kiv: `style(caps = )` is a whisker setting — the crossbars at a whisker's ends, on an `interval` or a `box` — "
    "and {} `{}` has no whiskers. Remove it, or use `interval`.";
// The accepted words are repeated in an array in check_mark_settings. Change both together; the
// same holds for the nudge and reach messages.
constexpr std::string_view kArrowValue =
    "kiv: `style(arrow = \"{}\")` is not an end. Use \"end\" (a head at the last row), \"start\" (at the first), or "
    "\"both\".";
constexpr std::string_view kArrowMark =
    "kiv: `style(arrow = )` is a `path` setting, and {} `{}` cannot carry it — {}. Use `path`, which strokes the rows "
    "in the data's own order and so has an end the data chose.";
constexpr std::string_view kCenter =
    "kiv: `style(center = )` is an `interval` setting — the center dot a confidence interval draws — and {} `{}` has "
    "none. Remove it, or use `interval`.";
constexpr std::string_view kNudgeValue =
    "kiv: `style(nudge = \"{}\")` is not a direction. Use \"up\", \"down\", \"left\", or \"right\" — which way the "
    "label sits from its point.";
constexpr std::string_view kNudgeMark =
    "kiv: `style(nudge = )` is a `text` setting — it moves a label off its point — and {} `{}` has no label to move. "
    "Remove it, or use `text`.";
constexpr std::string_view kReachValue =
    "kiv: `style(reach = \"{}\")` is not a reach. Use \"panel\" (the default — a line all the way across, a "
    "reference line) or \"edge\" (a short tick at the start of that axis, a rug).";
constexpr std::string_view kReachMark =
    "kiv: `style(reach = )` says how far a `rule` crosses the axis it does not name, and {} {} has no such axis — "
    "both its extents come from the data. Remove it.";

// ---- Pattern ----

constexpr std::string_view kPatternMapped =
    "kiv: `pattern({0})` maps the texture and `style(pattern = )` sets it — one layer cannot do both. Keep "
    "`pattern({0})` to vary it by category, or `style(pattern = )` to fix one texture for every {1}.";
constexpr std::string_view kDash = "kiv: `style(pattern = \"{}\")` is not a stroke pattern. Use {}.";
// The third placeholder takes a whole sentence, chosen at the point of use by whether the value
// names a dash or is unknown.
constexpr std::string_view kTexture = "kiv: `style(pattern = )` on {} `{}`: {} Use {}.";
constexpr std::string_view kGlyphPattern =
    "kiv: `style(pattern = )` is a stroke's dash or a fill's texture, and {} `{}` is a glyph, not either — a point's "
    "form is set by `shape`, a text's by its content. The strokes ({}) take a dash; the fills ({}) a texture.";
constexpr std::string_view kSurfacePattern =
    "kiv: `style(pattern = )` textures a fill, and a `surface` is a mesh of fills — but a hatch tile is a texture in "
    "*screen* space, and a projected mesh foreshortens every face differently, so one tile would read as a different "
    "density on every face. That is a texture that changes with the viewing angle instead of with the data. A "
    "surface says its shape with slope shading; `style(border_color = )` draws its mesh lines, and `color` ramps it.";

// The comparison is exact, with no trimming or case folding, so "End" does not match "end". The
// array length is deduced, which lets one helper serve lists of different sizes.
template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& values, std::string_view value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Returns a view into the caller's text, so that text must outlive the result. For " red " the
// first non-blank is at 1 and the last at 3, giving a length of 3 - 1 + 1 = 3.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(blanks);
  // Text that is blank throughout ends here. Past this point a non-blank character is known to
  // exist, so the search from the end cannot fail.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Letter case is ignored but blanks are not: " cross" has six characters and fails the length
// test, which also spares lowering text that could not match.
bool is_cross(std::string_view shape) {
  return shape.size() == 5 && color::ascii_lower(shape) == "cross";
}

// Takes each set channel through three questions in turn: can the mark take it, does the layer
// also map it, and is the value in range. The first failure ends that channel, so a channel yields
// at most one finding here. The dereferences in the switch rely on set_features() listing only
// channels whose setting is present.
void check_constant_channels(const ir::Layer& layer, findings::Diagnostics& out) {
  const ir::StyleSpec& style = layer.style;
  const std::string_view mark = grammar::mark_name(layer.mark);
  for (const auto& [channel, literal] : style.set_features()) {
    const std::string_view word = grammar::channel_name(channel);
    // Asked before anything about the value, because advice on a better value would be useless for
    // a mark that has no such channel. The message names marks that do have it.
    if (!grammar::rule_for(layer.mark, channel).settable) {
      findings::add_finding(out, fmt::format(kNoSetting, word, literal, grammar::article(mark), mark,
                                             grammar::code_list_or(grammar::marks_that_take(channel, false))));
      continue;
    }
    // A mapping and a constant compete for the same channel. The value is not judged as well,
    // since the user may resolve the clash by dropping it.
    if (const ir::ChannelDef* bound = grammar::own_binding(layer, channel)) {
      findings::add_finding(out, fmt::format(kMapsAndSets, word, bound->field, literal, mark));
      continue;
    }
    switch (channel) {
      case Channel::Color:
        if (!color::is_valid_color(*style.color)) {
          findings::add_finding(out, fmt::format(kNotColor, literal, color_advice(*style.color)));
        }
        break;
      case Channel::Size:
        // Zero is refused here, unlike for `border_size`, where zero is the way to ask for no
        // border.
        if (*style.size <= 0.0) {
          // The same setting measures different things, so the hint follows the mark: a stroke
          // width for a line, a point radius otherwise.
          findings::add_finding(out, fmt::format(kSize, literal,
                                                 layer.mark == Mark::Line ? "the stroke width, default 2"
                                                                          : "the point radius, default 4.5"));
        }
        break;
      case Channel::Shape:
        if (!one_of(grammar::kGlyphNames, *style.shape)) findings::add_finding(out, fmt::format(kGlyph, literal));
        break;
      case Channel::Opacity:
        // Both ends are allowed: 0 and 1 pass, 1.01 does not.
        if (*style.opacity < 0.0 || *style.opacity > 1.0) findings::add_finding(out, fmt::format(kOpacity, literal));
        break;
      // A channel without a case has no value test here; it has still been through the two checks
      // above.
      default: break;
    }
  }
}

// "#rrggbbaa": the colour with the opacity (clamped to 0..1) as its alpha.
std::string hex_with_alpha(color::Rgb rgb, double opacity) {
  // An opacity outside the range can reach this point, because check_constant_channels reports it
  // without stopping the later passes. Unclamped, 1.5 would round to 383, which is 17f in hex, and
  // the result would have a digit too many.
  const double clamped = std::clamp(opacity, 0.0, 1.0);
  const std::int64_t alpha = num::round_int64(clamped * 255.0);
  // The mask keeps the low 24 bits, so the colour part is exactly six digits. Colour 4682b4 at
  // opacity 0.2 has alpha 0.2 * 255 = 51, hex 33, and gives "#4682b433".
  return fmt::format("#{:06x}{:02x}", rgb & 0xFFFFFFu, static_cast<unsigned>(alpha));
}

// Fires only when a constant colour paints nothing and the layer also sets or maps opacity. The
// finding is built from two parts: the source, which quotes the opacity setting as the user would
// write it, and the advice, which depends on whether the mark has an outline.
void check_fade_on_nothing(const ir::Layer& layer, findings::Diagnostics& out) {
  const ir::StyleSpec& style = layer.style;
  if (!style.color || !color::paints_nothing(*style.color)) return;
  std::string source;
  // With both a constant and a mapping present, the constant is the one quoted, so this pass adds
  // a single finding.
  if (style.opacity) {
    source = fmt::format("style(opacity = {})", num::shortest(*style.opacity));
  } else if (const ir::ChannelDef* bound = grammar::own_binding(layer, Channel::Opacity)) {
    source = fmt::format("opacity({})", bound->field);
  } else {
    return;
  }
  const std::string_view mark = grammar::mark_name(layer.mark);
  std::string advice;
  if (grammar::has_outline(layer.mark)) {
    std::optional<color::Rgb> border;
    // A ready-made border colour needs one opacity to fold into it. A mapped opacity has no single
    // number, so that case keeps the border empty and gets the general advice, as does a border
    // colour that yields no RGB value.
    if (style.border_color && style.opacity) border = color::parse_rgb(*style.border_color);
    // With border "#4682b4" and opacity 0.2 the advice suggests "#4682b433" and describes the
    // outline as 20%.
    if (border) {
      advice = fmt::format(kFadeBorderHex, trimmed(*style.color),
                           hex_with_alpha(*border, *style.opacity), trimmed(*style.border_color),
                           num::round_int64(*style.opacity * 100.0));
    } else {
      advice = fmt::format(kFadeBorder, source, mark);
    }
  } else {
    advice = fmt::format(kFadeStroke, source, mark);
  }
  findings::add_finding(out, fmt::format(kFadeNothing, source, trimmed(*style.color), advice));
}

// Marks that have no border get one finding explaining why and return at once, since judging the
// border's colour or width would be beside the point. Other marks go on to the value tests at the
// end.
void check_borders(const ir::Layer& layer, findings::Diagnostics& out) {
  const ir::StyleSpec& style = layer.style;
  if (!style.border_color && !style.border_size) return;
  const std::string_view mark = grammar::mark_name(layer.mark);
  switch (layer.mark) {
    case Mark::Line:
    case Mark::Step:
    case Mark::Interval:
    case Mark::Rule:
    case Mark::Edge:
      findings::add_finding(out, fmt::format(kStrokeBorder, grammar::article(mark), mark));
      return;
    case Mark::Area:
      findings::add_finding(out, std::string(kAreaBorder));
      return;
    case Mark::Path:
      findings::add_finding(out, std::string(kPathBorder));
      return;
    // Both kinds of ribbon lack a border, but the remedy differs: a plain one can have a line
    // layered on it, while a flow is pointed to the strata between its bands.
    case Mark::Ribbon: {
      const bool flow = ir::has_transform(layer, ir::Transform::Flow);
      findings::add_finding(out, std::string(flow ? kFlowBorder : kRibbonBorder));
      return;
    }
    case Mark::Point:
      // A border size of 0 already asks for no outline, so it is not reported on a cross; a border
      // colour alone, or any other size, is. Only a constant shape counts, not a mapped one. This
      // case breaks instead of returning, so a bad border colour on a cross is reported as well.
      if (style.shape && is_cross(*style.shape) && (!style.border_size || *style.border_size != 0.0)) {
        findings::add_finding(out, std::string(kCrossBorder));
      }
      break;
    default: break;
  }
  // The two value tests are independent, and a layer with both a bad colour and a negative width
  // gets both findings.
  if (style.border_color && !color::is_valid_color(*style.border_color)) {
    findings::add_finding(out, fmt::format(kBorderColor, *style.border_color, color_advice(*style.border_color)));
  }
  if (style.border_size && *style.border_size < 0.0) {
    findings::add_finding(out, fmt::format(kBorderSize, num::shortest(*style.border_size)));
  }
}

// A halo exists here only when a text layer has a positive `border_size`. Naming a `border_color`
// settles the question, so the theme is consulted only for a halo that must borrow the panel's
// background.
void check_halo(const ir::PlotSpec& plot, const ir::Layer& layer, findings::Diagnostics& out) {
  const ir::StyleSpec& style = layer.style;
  if (layer.mark != Mark::Text || style.border_color || !style.border_size || !(*style.border_size > 0.0)) return;
  // The background is read from the resolved theme, not from the plot's raw setting. If the
  // resolved theme still names none, nothing is reported.
  const ir::ThemeSpec theme = plot.theme.resolved();
  if (theme.background && color::paints_nothing(*theme.background)) findings::add_finding(out, std::string(kHalo));
}

// Supplies the clause that completes kArrowMark, and is called only for marks that refuse an
// arrow. The views point at string literals, so they stay valid for the whole run.
std::string_view arrow_reason(Mark m) {
  switch (m) {
    case Mark::Line:
    case Mark::Step:
      return "a line sorts its vertices by `x`, so its last point is wherever the domain ends rather than where the "
             "data stopped — a head there would point at the sort";
    case Mark::Interval: return "a whisker already decorates its ends: `style(caps = )`";
    default: return "an arrowhead marks the direction a stroke travels in, which this mark has none of";
  }
}

// Each setting is tested on its own, and the mark is tested before the value. An unknown word on
// the wrong mark therefore gives one finding about the mark, not a second about the word.
void check_mark_settings(const ir::Layer& layer, findings::Diagnostics& out) {
  const ir::StyleSpec& style = layer.style;
  const Mark m = layer.mark;
  const std::string_view mark = grammar::mark_name(m);
  if (style.caps && m != Mark::Interval && m != Mark::Box) {
    findings::add_finding(out, fmt::format(kCaps, grammar::article(mark), mark));
  }
  if (style.arrow) {
    // An edge takes an arrow as a path does, although the message for other marks recommends only
    // `path`.
    if (m == Mark::Path || m == Mark::Edge) {
      constexpr std::array<std::string_view, 3> ends = {"end", "start", "both"};
      if (!one_of(ends, *style.arrow)) findings::add_finding(out, fmt::format(kArrowValue, *style.arrow));
    } else {
      findings::add_finding(out, fmt::format(kArrowMark, grammar::article(mark), mark, arrow_reason(m)));
    }
  }
  // Narrower than the test for caps: a box may set caps but has no center dot to set.
  if (style.center && m != Mark::Interval)
    findings::add_finding(out, fmt::format(kCenter, grammar::article(mark), mark));
  if (style.nudge) {
    if (m == Mark::Text) {
      constexpr std::array<std::string_view, 4> directions = {"up", "down", "left", "right"};
      if (!one_of(directions, *style.nudge)) findings::add_finding(out, fmt::format(kNudgeValue, *style.nudge));
    } else {
      findings::add_finding(out, fmt::format(kNudgeMark, grammar::article(mark), mark));
    }
  }
  if (style.reach) {
    if (m == Mark::Rule) {
      constexpr std::array<std::string_view, 2> reaches = {"panel", "edge"};
      if (!one_of(reaches, *style.reach)) findings::add_finding(out, fmt::format(kReachValue, *style.reach));
    } else {
      findings::add_finding(out, fmt::format(kReachMark, grammar::article(mark), mark));
    }
  }
}

// Chooses the vocabulary by the kind of mark: dashes for strokes, textures for fills. Glyphs and
// surfaces take neither, so any value on them is reported, with the reason. A mark in none of
// these groups passes without a finding.
void check_pattern_setting(const ir::Layer& layer, findings::Diagnostics& out) {
  if (!layer.style.pattern) return;
  const std::string& value = *layer.style.pattern;
  const Mark m = layer.mark;
  const std::string_view mark = grammar::mark_name(m);
  // Settled first, as with the other channels: when the texture is also mapped, the constant's
  // value is not judged.
  if (const ir::ChannelDef* bound = grammar::own_binding(layer, Channel::Pattern)) {
    findings::add_finding(out, fmt::format(kPatternMapped, bound->field, mark));
    return;
  }
  // Strokes are tried before fills, so a mark counted as both would be held to the dash names.
  if (grammar::is_stroked(m)) {
    if (!one_of(grammar::kDashPatterns, value))
      findings::add_finding(out, fmt::format(kDash, value, grammar::advise(grammar::kDashPatterns)));
  } else if (grammar::is_filled(m)) {
    if (!one_of(grammar::kFillTextures, value)) {
      // A dash name on a filled mark is a likely mix-up and gets its own explanation: "dotted" is
      // described as a stroke's dash, while an unknown word is only said not to be a texture. Both
      // are followed by the list of textures.
      const std::string note = (value == "dashed" || value == "dotted")
                                   ? fmt::format("`\"{}\"` is a stroke's dash, not a fill texture.", value)
                                   : fmt::format("`\"{}\"` is not a fill texture.", value);
      findings::add_finding(
          out, fmt::format(kTexture, grammar::article(mark), mark, note, grammar::advise(grammar::kFillTextures)));
    }
  } else if (m == Mark::Point || m == Mark::Text) {
    // The flag selects which list of marks is returned: false for the strokes that take a dash,
    // true for the fills that take a texture, in the order the message uses them.
    findings::add_finding(out, fmt::format(kGlyphPattern, grammar::article(mark), mark,
                                           grammar::marks_with_texture(false), grammar::marks_with_texture(true)));
  } else if (m == Mark::Surface) {
    findings::add_finding(out, std::string(kSurfacePattern));
  }
}

}  // namespace
}  // namespace style_checks

void check_style(const LayerTurn& turn, findings::Diagnostics& out) {
  using namespace style_checks;
  const ir::Layer& layer = turn.layer;
  check_constant_channels(layer, out);
  check_fade_on_nothing(layer, out);
  check_borders(layer, out);
  // The one pass that looks beyond the layer, because the panel's background belongs to the plot's
  // theme.
  check_halo(turn.plot, layer, out);
  check_mark_settings(layer, out);
  check_pattern_setting(layer, out);
}

}  // namespace kiv::legality
