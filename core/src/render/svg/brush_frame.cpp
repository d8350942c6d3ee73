/*
 * Writes one empty, self-closing group per call whose data- attributes describe a panel: its
 * corners, fields, ranges, categories, log bases, facet levels and play timing. writes_brush_frame
 * decides from the plot alone whether such groups are wanted; write_brush_frame does not ask it
 * again. The small helpers each return either a whole attribute with its own leading space or an
 * empty string, so the final format call can set them side by side. Texts are escaped before they
 * are joined or formatted, and nothing is kept between calls.
 */
#include "render/svg/brush_frame.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "grammar/plot_space.h"
#include "render/text.h"
#include "values/num.h"

namespace kiv::render::svg {

namespace brush_frame {
namespace {

// Joins without escaping, so texts must come in escaped already; numbers can go in as they are.
std::string joined_bar(std::span<const std::string> texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += '|';
    out += texts[i];
  }
  return out;
}

std::string fields_attribute(char axis, const std::vector<std::string>& names) {
  if (names.empty()) return {};
  return fmt::format(" data-{}-fields=\"{}\"", axis, joined_bar(esc_all(names)));
}

// A null pointer leaves the attribute out, while an empty list still writes it with an empty
// value.
std::string categories_attribute(char axis, const std::vector<std::string>* cats) {
  if (!cats) return {};
  return fmt::format(" data-{}-cats=\"{}\"", axis, joined_bar(esc_all(*cats)));
}

std::string log_attribute(char axis, bool log, double base) {
  if (!log) return {};
  return fmt::format(" data-{}-log=\"{}\"", axis, num::shortest(base));
}

// The word fills both names: "col" gives data-facet-col-field and data-facet-col. With either the
// field or the level absent, neither is written.
std::string facet_attribute(std::string_view word, const std::optional<std::string>& field,
                            const std::optional<std::string>& level) {
  if (!field || !level) return {};
  return fmt::format(" data-facet-{0}-field=\"{1}\" data-facet-{0}=\"{2}\"", word, text::esc(*field),
                     text::esc(*level));
}

std::string level_key(const data::FrameLevel& level) {
  if (const auto* s = std::get_if<std::string>(&level.key)) return text::esc(*s);
  return num::shortest(std::get<double>(level.key));
}

}  // namespace
}  // namespace brush_frame

bool writes_brush_frame(const ir::PlotSpec& plot, const plan::PlotFacts& facts) {
  const ir::CoordKind kind = plot.coord.kind();
  const bool plane = kind == ir::CoordKind::Flat || kind == ir::CoordKind::Polar || kind == ir::CoordKind::Map;
  // The coordinate kind alone does not settle it: a plot whose space is Space is turned down even
  // when its kind passed the test above.
  if (!plane || facts.space == grammar::PlotSpace::Space) return false;
  return !plot.brush.empty() || plot.region.has_value();
}

std::vector<std::string> esc_all(std::span<const std::string> texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.push_back(text::esc(t));
  return out;
}

void write_brush_frame(std::string& svg, const ir::PlotSpec& plot, const plan::PlotFacts& facts,
                       const BrushPanel& panel, const BrushPlay& play) {
  using namespace brush_frame;
  // Bound fields: start/end pairs along the domain axis, lower/upper along
  // the measure axis; a sideways plot swaps them.
  std::vector<std::string> starts;
  std::vector<std::string> lowers;
  // A pair goes in whole or not at all, so names at even positions open a bound and the next one
  // closes it. Layers sharing a field repeat it.
  for (const ir::Layer& layer : plot.layers) {
    if (!layer.bounds) continue;
    const ir::BoundsSpec& b = *layer.bounds;
    if (b.start && b.end) {
      starts.push_back(*b.start);
      starts.push_back(*b.end);
    }
    if (b.lower && b.upper) {
      lowers.push_back(*b.lower);
      lowers.push_back(*b.upper);
    }
  }
  // Only categories on y alone count as sideways: x then gets the lower/upper names and y the
  // start/end names. With categories on both axes or on neither, nothing is swapped.
  const bool swapped = panel.y_categories && !panel.x_categories;
  const std::vector<std::string>& x_list = swapped ? lowers : starts;
  const std::vector<std::string>& y_list = swapped ? starts : lowers;

  std::string play_attrs;
  if (play.play && play.frame_count >= 2) {
    std::vector<std::string> keys;
    keys.reserve(play.levels.size());
    for (const auto& level : play.levels) keys.push_back(level_key(level));
    play_attrs = fmt::format(" data-play-field=\"{}\" data-play-levels=\"{}\" data-play-seconds=\"{}\"",
                             text::esc(play.play->field), joined_bar(keys), num::fixed(play.frame_hold, 3));
    // Also true for an empty weights list, so begins and loop length are written only when some
    // frame's hold differs from the plain one.
    const bool all_one = std::all_of(play.weights.begin(), play.weights.end(), [](double w) { return w == 1.0; });
    if (!all_one) {
      std::vector<std::string> begins;
      double sum = 0.0;
      // Each begin is taken before its own weight is added. With a hold of 0.5 and weights 1, 3, 1
      // the frames begin at 0, 0.5 and 2 seconds, and the loop lasts 2.5. A level past the end of
      // the weights adds no time.
      for (std::size_t i = 0; i < play.levels.size(); ++i) {
        begins.push_back(num::fixed(play.frame_hold * sum, 3));
        if (i < play.weights.size()) sum += play.weights[i];
      }
      double total = 0.0;
      for (double w : play.weights) total += w;
      play_attrs += fmt::format(" data-play-begins=\"{}\" data-play-loop=\"{}\"", joined_bar(begins),
                                num::fixed(play.frame_hold * total, 3));
    }
  }
  const std::optional<std::string> col_field = plot.facet ? plot.facet->col : std::nullopt;
  const std::optional<std::string> row_field = plot.facet ? plot.facet->row : std::nullopt;
  // Keep the group on a single line with data-kiv-panel in it: document_prefix leaves out whole
  // lines holding that word, so a second line would enter the hash and change the document's ids.
  // An attribute name ending in "id" would be taken for an id by prefix_ids.
  fmt::format_to(std::back_inserter(svg),
                 "  <g data-kiv-panel=\"{} {} {} {}\" data-x-field=\"{}\"{} data-x=\"{} {}\"{}{} data-y-field=\"{}\"{} "
                 "data-y=\"{} {}\"{}{}{}{}{}{}/>\n",
                 num::shortest(panel.rect.x0), num::shortest(panel.rect.y0), num::shortest(panel.rect.x1),
                 num::shortest(panel.rect.y1), text::esc(facts.x_field), fields_attribute('x', x_list),
                 num::shortest(panel.x_range.first), num::shortest(panel.x_range.second),
                 categories_attribute('x', panel.x_categories), log_attribute('x', facts.x_log, facts.x_base),
                 text::esc(facts.y_field), fields_attribute('y', y_list), num::shortest(panel.y_range.first),
                 num::shortest(panel.y_range.second), categories_attribute('y', panel.y_categories),
                 log_attribute('y', facts.y_log, facts.y_base), facet_attribute("col", col_field, panel.col_level),
                 facet_attribute("row", row_field, panel.row_level), play_attrs,
                 fmt::format(" data-kiv-place=\"{}\"", text::esc(facts.placement_word.value_or("row"))));
}

}  // namespace kiv::render::svg
