/*
 * Projects the unit cube onto the panel as SVG lines, then sets texts along three of its edges so
 * that they keep clear of one another. The box and the labels each ask plan::FrameEdge::choose for
 * an axis's edge, so both need the same scene for the labels to stand beside the darker lines.
 * Labels are gathered first, tick labels before titles, then placed one by one against those
 * already placed, then written, so the order of gathering is the order of priority.
 */
#include "render/svg/space_frame.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "render/text.h"
#include "values/color.h"
#include "values/num.h"

namespace kiv::render::svg {

namespace space_frame {
namespace {

constexpr double kTickOffset = 9.0;
// The tick offset plus the clearance (9 + 4): with a push straight sideways, a title starts 4 px
// beyond the widest tick label.
constexpr double kTitleGap = 13.0;
constexpr double kClearance = 4.0;
constexpr double kShiftStep = 6.0;
// Shifts after the first try, so a label ends at most 3 × 6 = 18 px from its home.
constexpr int kMostShifts = 3;
constexpr std::array<const char*, 3> kCubeAxisLetters{"x", "y", "z"};
// The order must match the enumerators' values: placement turns a label's axis into an index of
// arrays filled in this order.
constexpr std::array<plan::FrameAxis, 3> kCubeAxes{plan::FrameAxis::x, plan::FrameAxis::y, plan::FrameAxis::z};

void cube_line(std::string& svg, const project::Screen& a, const project::Screen& b) {
  fmt::format_to(std::back_inserter(svg), "    <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\"/>\n", num::Fixed{a.x, 2},
                 num::Fixed{a.y, 2}, num::Fixed{b.x, 2}, num::Fixed{b.y, 2});
}

// Whether two labels stand closer than the clearance both across and down.
bool labels_collide(const FrameLabel& a, const FrameLabel& b) {
  // Negative when the two overlap across. Half widths 10 and 8 with anchors 20 px apart leave 2,
  // under the clearance of 4, so such labels collide if they are also close down.
  const double across = std::fabs(a.anchor.first - b.anchor.first) - (a.half_width + b.half_width);
  const double down = std::fabs(a.anchor.second - b.anchor.second) - (a.box_height + b.box_height) / 2;
  return across < kClearance && down < kClearance;
}

// "a", "a" and "b", "a", "b" and "c".
std::string quoted_names(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += '"';
    out += names[i];
    out += '"';
  }
  return out;
}

}  // namespace
}  // namespace space_frame

void write_space_box(std::string& svg, const project::Scene& scene) {
  // Corners 0 to 3 go round z = 0 and 4 to 7 stand over them at z = 1, so the last four edges
  // below join k to k + 4.
  constexpr std::array<std::array<double, 3>, 8> kCorners{
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
  constexpr std::array<std::array<int, 2>, 12> kEdges{
      {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}};
  std::array<project::Screen, 8> at;
  for (std::size_t k = 0; k < at.size(); ++k) at[k] = scene.project(kCorners[k][0], kCorners[k][1], kCorners[k][2]);
  svg += "  <g stroke=\"#d8d8de\" stroke-width=\"1\" fill=\"none\">\n";
  for (const auto& e : kEdges) space_frame::cube_line(svg, at[e[0]], at[e[1]]);
  svg += "  </g>\n  <g stroke=\"#9a9aa4\" stroke-width=\"1.4\" fill=\"none\">\n";
  for (const plan::FrameAxis axis : space_frame::kCubeAxes) {
    const plan::FrameEdge edge = plan::FrameEdge::choose(scene, axis);
    space_frame::cube_line(svg, scene.project(edge.at(0.0)), scene.project(edge.at(1.0)));
  }
  svg += "  </g>\n";
}

std::vector<FrameLabel> frame_tick_labels(double tick_font_size, const project::Scene& scene,
                                          const ticks::TickSpec& ticks, const plan::FrameEdge& edge, double low, double high,
                                          std::pair<double, double> centre) {
  const plan::ScreenDir push = plan::frame_perp(scene, edge, centre.first, centre.second);
  const std::size_t n = std::min(ticks.values.size(), ticks.labels.size());
  // `low` may exceed `high` on a reversed axis; the slack keeps an end tick that rounding has put
  // just outside the range.
  const double least = std::min(low, high) - 1e-9;
  const double most = std::max(low, high) + 1e-9;
  std::vector<FrameLabel> labels;
  labels.reserve(n);
  // Testing before the decrement ends the unsigned count at zero and runs no pass when n is 0.
  // Counting down gives the last tick first claim on room in write_space_labels.
  for (std::size_t k = n; k-- > 0;) {
    const double t = ticks.values[k];
    const std::string& caption = ticks.labels[k];
    // The negated test drops a NaN tick too.
    if (!(t >= least && t <= most) || caption.empty()) continue;
    // The share of the way along the edge: on a range from 10 to 0, a tick at 4 gives -6 / -10 =
    // 0.6. A range of no width would divide by zero, so its tick goes to the middle.
    const double s = std::fabs(high - low) < 1e-12 ? 0.5 : (t - low) / (high - low);
    const project::Screen p = scene.project(edge.at(s));
    FrameLabel label;
    label.caption = caption;
    label.ink = ir::kInk;
    label.home = {p.x + space_frame::kTickOffset * push.x,
                  p.y + space_frame::kTickOffset * push.y + ir::kBaselineDrop * tick_font_size};
    label.anchor = label.home;
    label.push = {push.x, push.y};
    label.half_width = text::estimate_text_width(caption, tick_font_size) / 2;
    label.box_height = ir::kTextHeight * tick_font_size;
    label.font_px = tick_font_size;
    label.is_tick = true;
    label.axis = edge.axis;
    labels.push_back(std::move(label));
  }
  return labels;
}

// Needs `in.scene` set. A null plot only silences the tick_count warnings, and an axis with null
// ticks can still have a title.
void write_space_labels(std::string& svg, const CubeLabels& in, std::vector<findings::Diagnostic>& diagnostics) {
  using namespace space_frame;
  const project::Scene& scene = *in.scene;
  const project::Screen mid = scene.project(0.5, 0.5, 0.5);
  const std::pair<double, double> centre{mid.x, mid.y};

  // Every axis's tick labels, then the titles.
  std::vector<FrameLabel> labels;
  std::array<std::size_t, 3> produced{};
  std::array<std::vector<FrameLabel>, 3> ticks_of;
  std::array<plan::FrameEdge, 3> edges;
  std::array<bool, 3> labelled{};
  for (std::size_t a = 0; a < 3; ++a) {
    edges[a] = plan::FrameEdge::choose(scene, kCubeAxes[a]);
    // An edge seen almost end on, shorter than a line of tick text, gets neither tick labels nor a
    // title.
    labelled[a] = !(edges[a].projected_length(scene) < ir::kTextHeight * in.tick_font_size);
    if (!labelled[a] || !in.axes[a].ticks) continue;
    ticks_of[a] = frame_tick_labels(in.tick_font_size, scene, *in.axes[a].ticks, edges[a], in.axes[a].range.first,
                                    in.axes[a].range.second, centre);
    produced[a] = ticks_of[a].size();
    labels.insert(labels.end(), ticks_of[a].begin(), ticks_of[a].end());
  }
  for (std::size_t a = 0; a < 3; ++a) {
    const std::string& title = in.axes[a].title;
    if (!labelled[a] || title.empty()) continue;
    const plan::ScreenDir push = plan::frame_perp(scene, edges[a], centre.first, centre.second);
    const double w = text::estimate_text_width(title, in.label_font_size);
    const double h = ir::kTextHeight * in.label_font_size;
    double extent = kTitleGap;
    if (!ticks_of[a].empty()) {
      // How far the tick labels reach along the push from their middles: half the width when it
      // points sideways, half the height when it points straight up or down.
      double widest = 0.0;
      for (const FrameLabel& t : ticks_of[a])
        widest = std::max(widest, std::fabs(push.x) * t.half_width + std::fabs(push.y) * t.box_height / 2);
      extent += widest;
    }
    const project::Screen m = scene.project(edges[a].at(0.5));
    // From the edge to the title's middle. With a sideways push, tick labels of half width 12 and
    // a title 40 px wide, this is 13 + 12 + 20 = 45.
    const double reach = extent + std::fabs(push.x) * w / 2 + std::fabs(push.y) * h / 2;
    std::pair<double, double> anchor{m.x + push.x * reach,
                                     m.y + push.y * reach + ir::kBaselineDrop * in.tick_font_size};
    std::pair<double, double> dir{push.x, push.y};
    const bool fits = anchor.first - w / 2 >= in.rect.x0 && anchor.first + w / 2 <= in.rect.x1 &&
                      anchor.second - h >= in.rect.y0 && anchor.second <= in.rect.y1;
    if (!fits) {
      // Past the edge's far end, along the edge.
      const project::Screen e0 = scene.project(edges[a].at(0.0));
      const project::Screen e1 = scene.project(edges[a].at(1.0));
      const double len = std::max(std::hypot(e1.x - e0.x, e1.y - e0.y), 1e-6);
      // The edge's own direction replaces the push, so later shifts carry the title further past
      // the end.
      dir = {(e1.x - e0.x) / len, (e1.y - e0.y) / len};
      const double past = std::fabs(dir.first) * w / 2 + std::fabs(dir.second) * h / 2 + kClearance;
      anchor = {e1.x + dir.first * past, e1.y + ir::kBaselineDrop * in.tick_font_size + dir.second * past};
    }
    FrameLabel label;
    label.caption = title;
    label.ink = "#28283a";
    label.anchor = anchor;
    label.home = anchor;
    label.push = dir;
    label.half_width = w / 2;
    label.box_height = h;
    label.font_px = in.label_font_size;
    label.is_tick = false;
    label.axis = kCubeAxes[a];
    labels.push_back(std::move(label));
  }

  // Placement: each label tries its home and three shifts outward.
  std::vector<FrameLabel> placed;
  placed.reserve(labels.size());
  std::array<std::size_t, 3> placed_ticks{};
  std::array<std::vector<std::string>, 3> lost;
  // A placed label is never moved again, so x ticks win over y and z ticks, and titles yield to
  // all ticks.
  for (FrameLabel& label : labels) {
    const std::size_t a = static_cast<std::size_t>(label.axis);
    const bool numeric = label.axis == plan::FrameAxis::z || !in.axes[a].categories;
    bool done = false;
    for (int k = 0; k <= kMostShifts && !done; ++k) {
      label.anchor = {label.home.first + kShiftStep * k * label.push.first,
                      label.home.second + kShiftStep * k * label.push.second};
      bool clash = false;
      bool clash_same_axis = false;
      // Looks through all placed labels even after a clash, since a later one may belong to the
      // same axis, which decides whether to go on shifting.
      for (const FrameLabel& p : placed) {
        if (!labels_collide(label, p)) continue;
        clash = true;
        if (p.is_tick && p.axis == label.axis) clash_same_axis = true;
      }
      if (!clash) {
        if (label.is_tick) ++placed_ticks[a];
        placed.push_back(label);
        done = true;
      } else if (label.is_tick && numeric && clash_same_axis) {
        // A number that runs into its own axis's labels is given up at once, as its neighbours
        // still show the scale. A category name cannot be read off its neighbours, so it tries all
        // four positions.
        break;
      }
    }
    // Lost categories are kept by name for the first warning; lost numbers show only as
    // placed_ticks falling below produced.
    if (!done && label.is_tick && !numeric) lost[a].push_back(label.caption);
  }

  // The warnings, axis by axis.
  const std::string turn = num::fixed(in.turn, 0);
  const std::string tilt = num::fixed(in.tilt, 0);
  for (std::size_t a = 0; a < 3; ++a) {
    if (lost[a].empty()) continue;
    const bool one = lost[a].size() == 1;
    // Fifteen degrees on, brought into one turn: 350 gives 365, then 5. fmod keeps the sign, so
    // -30 gives -15, which the next line lifts to 345.
    double suggested = std::fmod(in.turn + 15.0, 360.0);
    if (suggested < 0) suggested += 360.0;
    diagnostics.push_back(findings::Diagnostic{
        fmt::format(
            "kiv: at `turn = {}, tilt = {}` the cube's `{}` axis {} no room for {}, so {} not labeled. Turn the "
            "view to bring {} back, as in `space(turn = {})`, or give the plot more room.",
            turn, tilt, kCubeAxisLetters[a], one ? "has" : "have", quoted_names(lost[a]), one ? "it is" : "they are",
            one ? "it" : "them", num::fixed(suggested, 0)),
        findings::DiagnosticLevel::Warning});
  }
  const ir::Channel channels[3] = {ir::Channel::X, ir::Channel::Y, ir::Channel::Z};
  for (std::size_t a = 0; a < 3; ++a) {
    const ir::ChannelDef* def = in.plot ? in.plot->axis_def(channels[a]) : nullptr;
    // Needs a stated count of at least two and a label lost in placement. An edge too short for
    // labels has zero on both sides and adds no warning.
    if (!def || !def->tick_count || *def->tick_count < 2 || placed_ticks[a] >= produced[a]) continue;
    diagnostics.push_back(findings::Diagnostic{
        fmt::format("kiv: `{0}(…, tick_count = {1})` asked for {1} ticks and {2} fit — this axis projects too short at "
                    "`tilt = {3}` for the rest, so the labels were thinned rather than overlapped. The scale is "
                    "unchanged (the ones drawn are the ones you asked for, at the same spacing); lower the tilt, ask "
                    "for fewer, or leave `tick_count` off.",
                    kCubeAxisLetters[a], *def->tick_count, placed_ticks[a], tilt),
        findings::DiagnosticLevel::Warning});
  }

  // The labels that found room, each haloed in the page's colour.
  const std::string halo = text::esc(in.halo);
  auto it = std::back_inserter(svg);
  fmt::format_to(it,
                 "  <g font-family=\"system-ui,sans-serif\" text-anchor=\"middle\" paint-order=\"stroke\" stroke=\"{}\" "
                 "stroke-width=\"3\" stroke-linejoin=\"round\">\n",
                 halo);
  const auto halo_rgb = color::parse_rgb(in.halo);
  const auto white = color::parse_rgb("#ffffff");
  for (const FrameLabel& label : placed) {
    // Comparisons with NaN are false, so a label at a NaN position collides with nothing and is
    // placed; it is dropped here before its coordinates reach the document.
    if (!std::isfinite(label.anchor.first) || !std::isfinite(label.anchor.second)) continue;
    std::string_view fill = label.ink;
    const auto ink = color::parse_rgb(label.ink);
    // White replaces the ink where it stands out better against the page, as on a dark background.
    // When a colour cannot be parsed, the ink stays.
    if (halo_rgb && ink && white && color::contrast(*halo_rgb, *ink) < color::contrast(*halo_rgb, *white))
      fill = "#ffffff";
    fmt::format_to(it, "    <text x=\"{}\" y=\"{}\" font-size=\"{}\" fill=\"{}\">{}</text>\n",
                   num::Fixed{label.anchor.first, 2}, num::Fixed{label.anchor.second, 2}, num::Shortest{label.font_px},
                   fill, text::esc(label.caption));
  }
  svg += "  </g>\n";
}

}  // namespace kiv::render::svg
