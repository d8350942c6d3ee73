/*
 * Thins tick lists, words the Warning about names left out, picks the ink of facet strips and
 * spots stacked dots that overlap. Both thinning entry points go through thin_from and differ in
 * the index they start at; it lets keep_every choose the ticks and then measures their step anew.
 * thinned_names does no thinning itself: it repeats the stride clamp and the rounding up of
 * keep_every, so its count agrees with a list thinned from index 0. Nothing is kept between calls,
 * and inputs are read without being changed.
 */
#include "render/plan/thinning.h"

#include <algorithm>
#include <cmath>

#include "values/color.h"
#include "values/num.h"

namespace kiv::render::plan {

namespace thinning {
namespace {

ticks::TickSpec thin_from(const ticks::TickSpec& t, std::size_t stride, std::size_t first) {
  // Starts from a default TickSpec, so whatever is not set below is dropped rather than carried
  // over from t.
  ticks::TickSpec out;
  auto [values, labels] = keep_every(t.values, t.labels, stride, first);
  out.values = std::move(values);
  out.labels = std::move(labels);
  double step = 0.0;
  // The old step no longer fits once ticks are gone: 0, 2, 4, 6, 8 at stride 2 keeps 0, 4, 8, and
  // the step becomes 4.
  for (std::size_t i = 1; i < out.values.size(); ++i) {
    const double d = std::fabs(out.values[i] - out.values[i - 1]);
    // A step of 0 means no gap has been found yet. Near-duplicates and NaN gaps fail the first
    // test and leave the step alone.
    if (d > 1e-12 && (step == 0.0 || d < step)) step = d;
  }
  // With fewer than two distinct values there is no gap to measure; 1 keeps the step positive.
  out.step = step > 0.0 ? step : 1.0;
  return out;
}

}  // namespace
}  // namespace thinning

std::pair<std::vector<double>, std::vector<std::string>> keep_every(std::span<const double> positions,
                                                                    std::span<const std::string> labels,
                                                                    std::size_t stride, std::size_t first) {
  // A stride of 0 would divide by zero below and keep the loop from advancing, so it counts as 1.
  const std::size_t k = std::max<std::size_t>(stride, 1);
  const std::size_t n = std::min(positions.size(), labels.size());
  std::pair<std::vector<double>, std::vector<std::string>> out;
  // Besides covering empty lists, this keeps the unsigned n - first from wrapping.
  if (first >= n) return out;
  // Division rounded up: n = 10, first = 1, k = 4 gives (9 + 3) / 4 = 3, for indexes 1, 5 and 9.
  // It only sizes the reservation; the loop decides what is kept.
  const std::size_t kept = (n - first + k - 1) / k;
  out.first.reserve(kept);
  out.second.reserve(kept);
  for (std::size_t i = first; i < n; i += k) {
    out.first.push_back(positions[i]);
    out.second.push_back(labels[i]);
    if (k > n - i) break;  // i + k would pass n (and could wrap)
  }
  return out;
}

ticks::TickSpec thin_names(const ticks::TickSpec& ticks, std::size_t stride) { return thinning::thin_from(ticks, stride, 0); }

ticks::TickSpec thin_numbers(const ticks::TickSpec& ticks, std::size_t stride, bool round) {
  // The start index is searched in the full list, because thin_from counts it there, before any
  // tick is dropped.
  return thinning::thin_from(ticks, stride, layout::numbers_from(ticks.values, stride, round));
}

findings::Diagnostic thinned_names(char axis, std::string_view field, std::size_t count, std::size_t stride, double gap,
                                   double need, double angle, double height, bool turned) {
  const std::string column = field.empty() ? std::string("<column>") : std::string(field);
  const std::size_t k = std::max<std::size_t>(stride, 1);
  // Rounded up because index 0 is always drawn: 10 names at stride 3 draw 0, 3, 6 and 9, so 3 + 1
  // = 4.
  const std::size_t drawn = count / k + (count % k != 0 ? 1 : 0);
  // Two decimals only where one would make the gap and the need read alike.
  const int p = num::fixed(gap, 1) == num::fixed(need, 1) ? 2 : 1;
  const bool x = axis == 'x';
  std::string need_phrase;
  // Level x names get no pixel figure; turned names and y names do, in the same precision as the
  // gap.
  if (x && (!turned || angle == 0.0)) need_phrase = "less than the names are wide";
  else need_phrase = "and a name needs " + num::fixed(need, p) + "px";
  const std::string taller = "(`theme(height = " + num::shortest(height) + ")`)";
  const std::string swap = "swap the two axes so `" + column + "` runs down the y axis, in a taller plot " + taller;
  std::string reason;
  std::string advice;
  if (!x) {
    reason = "do not fit one above another";
    advice = "make the plot taller " + taller;
  } else if (turned && std::fabs(angle - 90.0) < 1e-9) {
    // At 90 degrees, within 1e-9, there is no further turn to suggest, so swapping the axes is the
    // remedy left.
    reason = "do not fit side by side, even turned to read upward";
    advice = swap;
  } else {
    // Names that are not turned are reported at angle 0, whatever `angle` holds.
    reason = "do not fit side by side at `tick_angle = " + num::shortest(turned ? angle : 0.0) + "`";
    advice = "turn them with `theme(tick_angle = 90)`, or " + swap;
  }
  std::string m = "kiv: the ";
  m += std::to_string(count);
  m += " names of `";
  m += column;
  m += "` on the ";
  m += axis;
  m += " axis ";
  m += reason;
  m += ": they are ";
  m += num::fixed(gap, p);
  m += "px apart, ";
  m += need_phrase;
  m += ". One in every ";
  m += std::to_string(k);
  m += " is drawn (";
  m += std::to_string(drawn);
  m += " of ";
  m += std::to_string(count);
  m += "), with its tick; the rest keep their places, unnamed. To name every one, ";
  m += advice;
  m += ", or draw fewer rows.";
  return {std::move(m), findings::DiagnosticLevel::Warning};
}

std::string strip_ink(const ir::ThemeSpec& resolved_theme, std::string_view fill) {
  // A colour set in the theme wins without a contrast check.
  if (resolved_theme.strip_text) return *resolved_theme.strip_text;
  const auto rgb = color::parse_rgb(fill);
  if (!rgb) return std::string(ir::kInk);
  const double dark = color::contrast(*rgb, ir::kInkRgb);
  const double white = color::contrast(*rgb, 0xffffff);
  return white > dark ? std::string("#ffffff") : std::string(ir::kInk);
}

std::optional<findings::Diagnostic> pile_overlap_warning(std::span<const ir::Layer> layers,
                                                         std::pair<double, double> y_range, const layout::Rect& plot,
                                                         double point_radius, std::string_view y_field,
                                                         std::span<const Whole> wholes) {
  const double span = y_range.second - y_range.first;
  const double height = plot.y1 - plot.y0;
  // A span or height that is not a number says nothing about dot sizes.
  if (!(span != 0.0 && std::isfinite(span)) || !(height > 0.0) || layers.empty()) return std::nullopt;
  // Pixels per unit of y, with the sign dropped so that a reversed range works too. A height of
  // 300 over 0 to 50 gives 6: dots of radius 4 are 8 high and overlap, while radius 3 just touches
  // and passes.
  const double u = height / std::fabs(span);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const ir::Layer& layer = layers[i];
    if (layer.mark != ir::Mark::Point || !ir::has_transform(layer, ir::Transform::Stack)) continue;
    const double r = layer.style.size ? *layer.style.size : point_radius;
    if (u >= 2.0 * r) continue;
    // The tallest pile is read as the largest finite y value in the layer's tables. A layer with
    // no entry in `wholes`, or no such column, stays at 0 and is skipped below.
    double m = 0.0;
    if (i < wholes.size())
      for (const data::DataFrame* t : wholes[i].frames) {
        const std::vector<double>* ys = t ? t->float_col(y_field) : nullptr;
        if (!ys) continue;
        for (double v : *ys)
          if (std::isfinite(v) && v > m) m = v;
      }
    if (m < 2.0) continue;
    const bool binned = ir::has_transform(layer, ir::Transform::Bin);
    std::string text = "kiv: `";
    text += binned ? "point * bin * stack" : "point * count * stack";
    text += "` piled ";
    text += num::shortest(m);
    text +=
        " dots into one column, and at that height they overlap instead of counting — a dot plot says what it says "
        "by showing every observation separately, so this is a histogram drawn dot by dot. For this many rows, ";
    text += binned ? "`bar * bin` reads the same shape as a summary, and `line * density` as a curve"
                   : "`bar * count` reads the same tallies as lengths";
    text += ". `style(size = )` shrinks the dots, which buys a little room.";
    // The first layer that qualifies ends the search, so a plot gets at most one such remark.
    return findings::Diagnostic{std::move(text), findings::DiagnosticLevel::Warning};
  }
  return std::nullopt;
}

}  // namespace kiv::render::plan
