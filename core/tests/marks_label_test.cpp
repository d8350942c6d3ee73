// Label repulsion against a plain every-pair form of the same moves, leader
// lines, halos, the nest report, the crowding remark, and the text and rule
// writers on small hand-made tables and panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "marks_fixture.h"
#include "render/globe.h"
#include "render/marks/label.h"
#include "render/marks/rule.h"
#include "render/polar.h"
#include "render/shape.h"
#include "render/text.h"
#include "values/limits.h"
#include "work/meter.h"

namespace marks_label_test {

using marks_fixture::whole_of;

namespace marks = kiv::render::marks;
namespace label = kiv::render::marks::label;
using kiv::data::DataFrame;
using kiv::ir::Channel;
using kiv::ir::Layer;
using kiv::ir::Mark;
using kiv::ir::Transform;
using label::LabelBox;

// ---------------------------------------------------------------------------
// The repulsion as first written: every pair of labels and every point tested
// in every round. The grid form must reproduce it exactly.

double ref_unit(std::uint64_t seed) {
  // The golden-ratio step and two multiply-and-shift rounds are splitmix64, so neighbouring seeds
  // give unrelated values and seed 0 does not stay 0. The shift by 11 leaves 53 bits, which a
  // double holds exactly, and the scale by 2^-53 puts the result in [0, 1).
  std::uint64_t z = seed + 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z = z ^ (z >> 31);
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

// The raw bits let a position salt a hash without rounding; two coordinates that differ in the
// last bit give different seeds.
std::uint64_t ref_bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Clamps the centre so that the whole box lies inside the area: a half width of 13.26 in an area
// from 0 to 200 keeps x within 13.26 to 186.74. A box larger than the area has its low limit above
// its high one, which std::clamp does not allow, so it is centred instead.
void ref_hold(LabelBox& b, const label::Area& a) {
  const double xl = a.x0 + b.half_width, xh = a.x1 - b.half_width;
  b.x = xl <= xh ? std::clamp(b.x, xl, xh) : (a.x0 + a.x1) / 2;
  const double yl = a.y0 + b.half_height, yh = a.y1 - b.half_height;
  b.y = yl <= yh ? std::clamp(b.y, yl, yh) : (a.y0 + a.y1) / 2;
}

// The tests compare boxes for exact equality, so the order of the passes, of the pairs and of the
// floating-point operations is part of the result. Regrouping a sum or visiting pairs in another
// order can change the last bits and fail them. `most_steps` ends the run early without changing
// the schedule, so a cut run matches the first steps of a full one.
label::Repelled every_pair(const std::vector<label::PlacedPoint>& points, const std::vector<std::string>& labels,
                           double f, std::optional<std::string_view> nudge, const label::Area& area,
                           const std::vector<double>& radii, const std::vector<label::Dot>& obstacles,
                           std::size_t most_steps = SIZE_MAX) {
  // The points' own dots and the obstacles later form one index range: 0 to n - 1 are the points,
  // n to n + m - 1 the obstacles.
  const std::size_t n = points.size(), m = obstacles.size();
  label::Repelled out;
  out.labels = n;
  for (std::size_t i = 0; i < n; ++i) {
    // The text is looked up by the point's row, while the radius goes by the point's index; the
    // two differ when rows are skipped.
    const double w = kiv::render::text::estimate_text_width(labels[points[i].row], f);
    // By default the box's lower edge rests on the top of the dot: the radius plus the half height
    // of 0.56 font sizes. With radius 5.5 at 13 px the centre starts 12.78 px above the point.
    double ox = 0, oy = -(radii[i] + 0.56 * f);
    // An absent or unknown nudge matches none of these four names and keeps the default offset
    // above the dot.
    if (nudge == "down") ox = 0, oy = f;
    if (nudge == "left") ox = -(w / 2 + 0.6 * f), oy = 0;
    if (nudge == "right") ox = w / 2 + 0.6 * f, oy = 0;
    if (nudge == "up") ox = 0, oy = -f;
    // The box is wider than its text by 0.3 font sizes in all, 3.9 px at 13 px, which keeps a gap
    // between neighbouring words.
    LabelBox b{.half_width = (w + 0.3 * f) / 2, .half_height = 0.56 * f, .x = points[i].x + ox, .y = points[i].y + oy,
               .anchor_x = points[i].x, .anchor_y = points[i].y, .home_x = 0, .home_y = 0};
    // A nudged label is pulled back to where it started, any other to the point itself. An unknown
    // nudge counts as a nudge here, although its offset is the default one.
    b.home_x = nudge ? b.x : b.anchor_x;
    b.home_y = nudge ? b.y : b.anchor_y;
    out.boxes.push_back(b);
  }
  auto& b = out.boxes;
  // With fewer than two labels no round runs, so a lone label keeps its starting place apart from
  // the final hold. The pull towards the point and the push off the dots never touch it.
  std::size_t rounds = 0;
  // The number of rounds falls as the work of one round grows, within 24 to 240. Two labels give
  // 1e7 and are cut to 240, 600 labels with 2 dots give 110, and 2000 labels with 200 dots give 9,
  // raised to 24.
  if (n >= 2) rounds = static_cast<std::size_t>(std::clamp(std::floor(4e7 / (double(n) * double(m + n))), 24.0, 240.0));
  // The first three fifths of the rounds pull, shake and clear the dots; the rest only part the
  // labels. 240 rounds give 144 settling ones, 110 give 66.
  const std::size_t settling = std::max<std::size_t>(rounds * 3 / 5, 1);
  // Holds the labels that overlapped another one in the previous round. It starts all false, so
  // the first round shakes nothing.
  std::vector<bool> marked(n);
  const double tau = 2 * std::numbers::pi;
  for (std::size_t i = 0; i < rounds; ++i) {
    if (i < settling) {
      // The strength of the pull and of the shaking falls in a straight line from 1 in the first
      // round to 1 / settling in the last settling one, so the labels come to rest instead of
      // being stopped in mid-swing.
      const double t = 1.0 - double(i) / double(settling);
      for (std::size_t k = 0; k < n; ++k) {
        // Each round covers at most 8% of the way home, which leaves the pushes below room to win
        // where labels crowd.
        b[k].x += (b[k].home_x - b[k].x) * (0.08 * t);
        b[k].y += (b[k].home_y - b[k].y) * (0.08 * t);
        // A label that was free in the last round is only pulled; shaking it could push it into a
        // neighbour for nothing.
        if (!marked[k]) continue;
        // The angle is a hash of the label's index, the round and its anchor, not a draw from a
        // generator with state, so equal input gives equal boxes. The different rotations keep
        // equal x and y anchors from cancelling out in the exclusive or.
        const double th = tau * ref_unit((k * 0x9e3779b97f4a7c15ull) ^ std::rotl(std::uint64_t{i}, 31) ^
                                         std::rotl(ref_bits(b[k].anchor_x), 17) ^ std::rotl(ref_bits(b[k].anchor_y), 43));
        // The shake is at most a quarter of the font size, 3.25 px at 13 px, and shrinks with t.
        b[k].x += 0.25 * f * t * std::cos(th);
        b[k].y += 0.25 * f * t * std::sin(th);
      }
    }
    // Cleared only after the shaking has read the last round's marks, and before the pairs below
    // write this round's.
    std::fill(marked.begin(), marked.end(), false);
    bool moved = false;
    // Pushes are applied at once, so a later pair sees the places that earlier pairs left. The
    // order, j rising and then k rising, therefore decides the result.
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t k = j + 1; k < n; ++k) {
        const double dx = b[k].x - b[j].x, dy = b[k].y - b[j].y;
        // The overlap on each axis is the sum of the half sizes less the distance between the
        // centres: half widths 10 and 12 with centres 15 apart overlap by 7.
        const double ox = b[j].half_width + b[k].half_width - std::fabs(dx);
        const double oy = b[j].half_height + b[k].half_height - std::fabs(dy);
        // Both overlaps must be above zero, so boxes that merely touch are left alone. The negated
        // form also skips a pair whose overlap is not a number.
        if (!(ox > 0 && oy > 0)) continue;
        marked[j] = marked[k] = true;
        moved = true;
        // The push runs along the line between the centres, not along the axis of the smaller
        // overlap.
        const double d = std::sqrt(dx * dx + dy * dy);
        double ux = dx / d, uy = dy / d;
        // Centres that coincide have no direction, and 0 / 0 above gives NaN. A direction hashed
        // from the pair and its anchors replaces it, so stacked labels still part, and in the same
        // way each time.
        if (d <= 1e-9) {
          const double th = tau * ref_unit((j * 0x9e3779b97f4a7c15ull) ^ std::rotl(std::uint64_t{k}, 23) ^
                                           std::rotl(ref_bits(b[j].anchor_x), 17) ^ std::rotl(ref_bits(b[k].anchor_x), 43));
          ux = std::cos(th);
          uy = std::sin(th);
        }
        // Each label of the pair moves a quarter of the smaller overlap, in opposite directions:
        // an overlap of 8 by 4 moves each by 1 px. Such partial steps let a crowd loosen over many
        // rounds without being thrown apart.
        const double s = std::min(ox, oy) / 4;
        b[j].x -= s * ux;
        b[j].y -= s * uy;
        b[k].x += s * ux;
        b[k].y += s * uy;
      }
    // Dots are cleared only while settling. Afterwards a round without overlapping pairs can end
    // the loop, with no dot left to push labels back together.
    if (i < settling)
      for (std::size_t k = 0; k < n; ++k) {
        // The point of the box nearest to the label's own anchor; it is the anchor itself when the
        // box covers it.
        const double nx = std::clamp(b[k].anchor_x, b[k].x - b[k].half_width, b[k].x + b[k].half_width);
        const double ny = std::clamp(b[k].anchor_y, b[k].y - b[k].half_height, b[k].y + b[k].half_height);
        // A label farther than one font size from its anchor is tested against the points' dots
        // but no longer against the obstacles. The range is settled before the pushes, so moving
        // during this pass does not change it.
        const std::size_t limit = std::hypot(b[k].anchor_x - nx, b[k].anchor_y - ny) > f ? n : n + m;
        // The label's own point is not skipped, so a label is also pushed off the dot it names.
        for (std::size_t p = 0; p < limit; ++p) {
          const double px = p < n ? b[p].anchor_x : obstacles[p - n][0];
          const double py = p < n ? b[p].anchor_y : obstacles[p - n][1];
          const double r = p < n ? radii[p] : obstacles[p - n][2];
          const double ox = b[k].x - px, oy = b[k].y - py;
          // A dot is tested as the square around it, so a box near its corner can be pushed
          // although it does not touch the circle.
          const double over_x = r + b[k].half_width - std::fabs(ox);
          const double over_y = r + b[k].half_height - std::fabs(oy);
          if (!(over_x > 0 && over_y > 0)) continue;
          const double d = std::sqrt(ox * ox + oy * oy);
          double ux = ox / d, uy = oy / d;
          // A label centred on a dot has no direction to leave by, so it too gets a hashed one,
          // here salted with the dot's index and x.
          if (d <= 1e-9) {
            const double th = tau * ref_unit((k * 0x9e3779b97f4a7c15ull) ^ std::rotl(std::uint64_t{p}, 23) ^
                                             std::rotl(ref_bits(b[k].anchor_x), 17) ^ std::rotl(ref_bits(px), 43));
            ux = std::cos(th);
            uy = std::sin(th);
          }
          // Half the smaller overlap, twice a label's share in the pair pass, because the dot
          // stays put and the label has to do all the moving.
          const double s = std::min(over_x, over_y) / 2;
          b[k].x += s * ux;
          b[k].y += s * uy;
        }
      }
    // Held after the pushes of each round, so the next round starts from boxes inside the panel
    // and pushes against its edges cannot add up.
    for (auto& x : b) ref_hold(x, area);
    // The count includes the round that found nothing to move.
    out.steps = i + 1;
    // A quiet round ends the work only after settling; before that, the pull home can still bring
    // labels back together.
    if (i >= settling && !moved) break;
    // Checked after the round has been done in full, so a cut run ends with complete moves and
    // held boxes.
    if (out.steps == most_steps) break;
  }
  // Needed when no round ran, as with a single label; after a round it changes nothing.
  for (auto& x : b) ref_hold(x, area);
  // Counts labels, not pairs: the break leaves the inner loop at the first partner, so a label
  // under five others adds 1. Three labels on one spot count as 3.
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t k = 0; k < n; ++k)
      if (k != j && b[j].half_width + b[k].half_width - 0.3 * f > std::fabs(b[k].x - b[j].x) &&
          b[j].half_height + b[k].half_height - 0.4 * f > std::fabs(b[k].y - b[j].y)) {
        ++out.overlapping;
        break;
      }
  return out;
}

// A xorshift generator whose numbers are the same on each run and platform, unlike the standard
// library's distributions. The state must not be 0, since shifts and exclusive ors would then give
// 0 for ever.
struct Mix {
  std::uint64_t s;
  double next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<double>(s >> 11) * 0x1.0p-53;
  }
};

// One row of the comparison table; the name is printed with each failure to tell which crowd
// broke.
struct Crowd {
  std::string name;
  std::size_t labels;
  std::size_t spots;  // 0: anywhere in the panel; else piled onto this many points
  std::size_t obstacles;
  std::optional<std::string> nudge;
  bool spill;        // some points beyond the panel
  bool long_names;   // a few names many times longer than the rest
  double scale;      // the panel's size, times 600 x 400 px
};

// Runs both forms on the same input and demands equal boxes, not nearly equal ones: a pair missed
// or taken in another order early on grows into a visible difference over the rounds.
TEST(PlaceRepelled, GridGivesTheEveryPairResult) {
  // The sizes reach the different ends of the round count: 300 labels get the ceiling of 240, 700
  // on one point get 81, and the crowds of 1500 and 2000 get the floor of 24.
  const Crowd crowds[] = {
      {"piles", 300, 12, 0, std::nullopt, false, false, 1},
      {"scattered with dots, nudged right", 260, 0, 80, "right", false, false, 1},
      {"spilling, unknown nudge", 220, 40, 30, "aside", true, false, 1},
      {"few labels, many rounds", 40, 5, 10, "up", false, false, 1},
      {"long names", 200, 20, 10, std::nullopt, false, true, 1},
      {"thousands over a wide panel", 2000, 0, 200, std::nullopt, false, false, 6},
      // Crowds that cannot part: the labels' neighbourhoods are looked up
      // again and again as they are pushed about.
      {"all on one point", 700, 1, 0, std::nullopt, false, false, 1},
      {"a crowd in a small panel", 1500, 0, 40, std::nullopt, false, true, 0.5},
  };
  for (const Crowd& c : crowds) {
    const label::Area area{.x0 = 40, .y0 = 20, .x1 = 40 + 600 * c.scale, .y1 = 20 + 400 * c.scale};
    // The seed depends on the number of labels, which differs between the crowds, so each has its
    // own layout that is the same on each run.
    Mix mix{0x5eed0000ull + c.labels};
    std::vector<std::string> texts;
    std::vector<label::PlacedPoint> pts;
    std::vector<double> radii;
    std::vector<std::pair<double, double>> spots;
    for (std::size_t s = 0; s < c.spots; ++s)
      spots.push_back({area.x0 + mix.next() * 600 * c.scale, area.y0 + mix.next() * 400 * c.scale});
    for (std::size_t i = 0; i < c.labels; ++i) {
      // Names are 1 to 11 characters long, so boxes differ in width. With long names each 25th
      // label has 90 characters and reaches far beyond its neighbours.
      texts.push_back(std::string(c.long_names && i % 25 == 0 ? 90 : 1 + i % 11, static_cast<char>('a' + i % 26)));
      // Both numbers are drawn even when a spot replaces them on the next line.
      double x = area.x0 + mix.next() * 600 * c.scale, y = area.y0 + mix.next() * 400 * c.scale;
      // The labels go round the spots in turn: 300 labels on 12 spots make piles of 25.
      if (c.spots) std::tie(x, y) = spots[i % c.spots];
      // Each ninth point lies 50 to 1050 px beyond the right edge, so its box is held inside while
      // its anchor stays outside.
      if (c.spill && i % 9 == 0) x = area.x1 + 50 + mix.next() * 1000;
      // Every other label's row is skipped: points name rows, not indexes.
      if (i % 2) texts.emplace_back("");
      // For an odd i a blank text was just added behind the label's own, so its row is one further
      // back. The first labels get rows 0, 1, 3 and 4; row 2 is the first blank.
      pts.push_back({.row = texts.size() - 1 - (i % 2 ? 1 : 0), .x = x, .y = y});
      // Two radii, so that mixing up the points' radii would show in the starting places and in
      // the pushes off the dots.
      radii.push_back(i % 3 ? 5.5 : 9.0);
    }
    std::vector<label::Dot> dots;
    for (std::size_t i = 0; i < c.obstacles; ++i)
      dots.push_back({area.x0 + mix.next() * 600 * c.scale, area.y0 + mix.next() * 400 * c.scale, 3 + mix.next() * 10});
    // The view points into the crowd's own string, which lives as long as the table above.
    const std::optional<std::string_view> nudge = c.nudge ? std::optional<std::string_view>(*c.nudge) : std::nullopt;
    const auto grid = label::place_repelled(pts, texts, 13, nudge, area, radii, dots);
    const auto reference = every_pair(pts, texts, 13, nudge, area, radii, dots);
    // Stops here when the sizes differ, since the loop below indexes both lists.
    ASSERT_EQ(grid.boxes.size(), reference.boxes.size()) << c.name;
    for (std::size_t i = 0; i < grid.boxes.size(); ++i)
      ASSERT_EQ(grid.boxes[i], reference.boxes[i]) << c.name << ": label " << i;
    EXPECT_EQ(grid.overlapping, reference.overlapping) << c.name;
    EXPECT_EQ(grid.labels, c.labels) << c.name;
    // Each crowd stays within the bound on the work and takes every step.
    EXPECT_EQ(grid.steps, reference.steps) << c.name;
    // The crowds are crowded enough to move labels; a test that moved none
    // would compare nothing.
    std::size_t moved = 0;
    for (const auto& b : grid.boxes) moved += b.x != b.home_x || b.y != b.home_y;
    EXPECT_GT(moved, c.labels / 4) << c.name;
  }
}

// A pile past the bound on the work stops after the step that passed it,
// where the every-pair form stopped after as many steps is, and still counts
// the labels it leaves overlapping.
TEST(PlaceRepelled, APilePastTheWorkBoundStopsAfterTheStepThatPassedIt) {
  // Two piles of 300 labels: even rows stand at x 420, odd ones at x 300.
  const label::Area area{.x0 = 40, .y0 = 20, .x1 = 640, .y1 = 420};
  std::vector<std::string> texts;
  std::vector<label::PlacedPoint> pts;
  for (std::size_t i = 0; i < 600; ++i) {
    texts.push_back(std::string(1 + i % 7, static_cast<char>('a' + i % 26)));
    pts.push_back({.row = i, .x = i % 2 ? 300.0 : 420.0, .y = 200});
  }
  const std::vector<double> radii(pts.size(), 5.5);
  const std::vector<label::Dot> dots{{330, 230, 6}, {500, 100, 9}};
  const auto whole = label::place_repelled(pts, texts, 13, std::nullopt, area, radii, dots);
  // Reaching 110 also shows that no step after the settling ones was free of overlaps, or the run
  // would have ended sooner.
  EXPECT_EQ(whole.steps, 110u);  // floor(4e7 / (600 x 602)): every step
  // The first step alone weighs more than 300 x 299 pairs of each pile.
  for (const std::uint64_t bound : {std::uint64_t{0}, std::uint64_t{1'000}, std::uint64_t{2'000'000}}) {
    const auto cut = label::place_repelled(pts, texts, 13, std::nullopt, area, radii, dots, bound);
    // Without a real cut the comparisons below would only repeat the full run.
    ASSERT_LT(cut.steps, whole.steps) << bound;
    // A bound of 0 or 1'000 is passed within the first step, yet that step is finished, so the
    // count is 1 and not 0. A bound of 2'000'000 lets more than one step through.
    if (bound < 1'000'000) {
      EXPECT_EQ(cut.steps, 1u) << bound;
    } else {
      EXPECT_GT(cut.steps, 1u) << bound;
    }
    // The reference stops after as many steps but keeps the schedule of 110 rounds, so the pull
    // and the shaking have the same strength in both.
    const auto reference = every_pair(pts, texts, 13, std::nullopt, area, radii, dots, cut.steps);
    ASSERT_EQ(reference.steps, cut.steps) << bound;
    ASSERT_EQ(cut.boxes, reference.boxes) << bound;
    EXPECT_EQ(cut.overlapping, reference.overlapping) << bound;
    EXPECT_GT(cut.overlapping, 0u) << bound;
    EXPECT_EQ(cut.labels, 600u);
  }
  // A bound the work does not reach leaves the boxes as they are with the default one.
  EXPECT_EQ(label::place_repelled(pts, texts, 13, std::nullopt, area, radii, dots, 4'000'000'000).boxes, whole.boxes);
}

// The meter is charged with every pair the repulsion weighs and every label
// it looks up in the grid, the last count of the overlaps included, and the
// labels land where they land without it.
TEST(PlaceRepelled, TheMeterCountsEveryPairAndLookup) {
  // Two labels far apart: each settling step looks each label up twice (its
  // neighbours, then the points under it) and finds its own point; the step
  // after settling looks each up once, moves nothing and ends the steps;
  // the last count finds each label itself.
  const label::Area area{.x0 = 0, .y0 = 0, .x1 = 400, .y1 = 300};
  const std::vector<std::string> two{"ab", "cd"};
  const std::vector<label::PlacedPoint> apart{{.row = 0, .x = 50, .y = 150}, {.row = 1, .x = 350, .y = 150}};
  kiv::work::Meter meter;
  // The bound must be spelled out here because the meter comes after it in the argument list.
  const auto r = label::place_repelled(apart, two, 13, std::nullopt, area, std::vector<double>{5.5, 5.5}, {},
                                       kiv::limits::kMostRepelWork, &meter);
  // Two labels get 240 rounds, of which 144 settle; step 145 finds no overlap and ends the run.
  EXPECT_EQ(r.steps, 145u);
  // In each settling step two neighbour lookups, two point lookups and the two own points make 6.
  // The last step adds 2 lookups, and the final count adds 2 lookups and 2 finds, 870 in all.
  EXPECT_EQ(r.weighed, 144u * (2 + 2 + 2) + 2 + 2 * 2);
  EXPECT_EQ(meter.count(kiv::work::Kind::LabelPairs), static_cast<double>(r.weighed));

  // A crowd: the same count, and the same boxes as without a meter.
  std::vector<std::string> texts;
  std::vector<label::PlacedPoint> pts;
  for (std::size_t i = 0; i < 600; ++i) {
    texts.push_back(std::string(1 + i % 7, static_cast<char>('a' + i % 26)));
    pts.push_back({.row = i, .x = i % 2 ? 300.0 : 420.0, .y = 200});
  }
  const label::Area wide{.x0 = 40, .y0 = 20, .x1 = 640, .y1 = 420};
  const std::vector<double> radii(pts.size(), 5.5);
  const std::vector<label::Dot> dots{{330, 230, 6}};
  kiv::work::Meter crowd_meter;
  const auto crowd = label::place_repelled(pts, texts, 13, std::nullopt, wide, radii, dots, kiv::limits::kMostRepelWork,
                                           &crowd_meter);
  EXPECT_EQ(crowd_meter.count(kiv::work::Kind::LabelPairs), static_cast<double>(crowd.weighed));
  EXPECT_GT(crowd.weighed, 300u * 299u);  // each pile weighs all its pairs in its first step
  // The same run without a meter: measuring must change neither the boxes nor the count of the
  // work.
  const auto bare = label::place_repelled(pts, texts, 13, std::nullopt, wide, radii, dots);
  EXPECT_EQ(bare.boxes, crowd.boxes);
  EXPECT_EQ(bare.weighed, crowd.weighed);

  // Past the allowance the repulsion stops within its first step.
  kiv::work::Meter short_meter;
  // The allowance is kept in units common to all kinds of work, so 1000 pairs are converted by the
  // price of one pair.
  short_meter.allowance = 1000 * kiv::work::units_per(kiv::work::Kind::LabelPairs);
  EXPECT_THROW(label::place_repelled(pts, texts, 13, std::nullopt, wide, radii, dots, kiv::limits::kMostRepelWork,
                                     &short_meter),
               kiv::work::Exhausted);
  // One pile alone has 300 x 299 = 89,700 pairs to weigh in a step. Staying below that shows that
  // the charge is made while the step runs, not when it ends.
  EXPECT_LT(short_meter.count(kiv::work::Kind::LabelPairs), 300.0 * 299);
}

// Among many labels a query finds a few ids and sorts them: the sorts are
// charged too, each as its ids' sort steps, never more than the ids the
// queries gave back could take; the boxes land as without a meter.
TEST(PlaceRepelled, TheMeterCountsTheSortsOfTheIdsFound) {
  // Labels on a lattice of 50 by 50, 30 px apart across and 20 px down. A box is 14.56 px high, so
  // rows start clear of each other and a lookup has few ids to find.
  std::vector<std::string> texts;
  std::vector<label::PlacedPoint> pts;
  for (std::size_t i = 0; i < 2500; ++i) {
    texts.push_back("ab");
    pts.push_back({.row = i, .x = 20.0 + 30.0 * static_cast<double>(i % 50), .y = 20.0 + 20.0 * static_cast<double>(i / 50)});
  }
  const label::Area area{.x0 = 0, .y0 = 0, .x1 = 1540, .y1 = 1040};
  const std::vector<double> radii(pts.size(), 2.0);
  kiv::work::Meter meter;
  const auto r = label::place_repelled(pts, texts, 13, std::nullopt, area, radii, {}, kiv::limits::kMostRepelWork,
                                       &meter);
  const double sorted = meter.count(kiv::work::Kind::SortSteps);
  EXPECT_GT(sorted, 0.0);
  // Sorting k ids takes about k x log2(k) steps, and k is at most 2500, so no id can cost more
  // than log2(2500), about 11.3 steps.
  EXPECT_LE(sorted, static_cast<double>(r.weighed) * std::log2(static_cast<double>(pts.size())));
  EXPECT_EQ(label::place_repelled(pts, texts, 13, std::nullopt, area, radii, {}).boxes, r.boxes);
}

TEST(PlaceRepelled, OneLabelStartsAboveItsDotAndIsOnlyHeld) {
  // Only the starting offset and the hold act on a lone label. If the pull towards the point were
  // applied, the box would sink below the y of 47.22 expected here.
  const label::Area area{.x0 = 0, .y0 = 0, .x1 = 200, .y1 = 100};
  const std::vector<std::string> texts{"abc"};
  // 22.62 + 3.9 wide at 13 px: half width 13.26, half height 7.28.
  const auto r = label::place_repelled(std::vector<label::PlacedPoint>{{.row = 0, .x = 50, .y = 60}}, texts, 13,
                                       std::nullopt, area, std::vector<double>{5.5}, {});
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(r.boxes[0].x, 50);
  EXPECT_DOUBLE_EQ(r.boxes[0].y, 60 - 5.5 - 7.28);
  EXPECT_EQ(r.overlapping, 0u);
  EXPECT_EQ(r.labels, 1u);
  // Near the top-left corner the box is held inside the panel.
  const auto held = label::place_repelled(std::vector<label::PlacedPoint>{{.row = 0, .x = 2, .y = 3}}, texts, 13,
                                          std::nullopt, area, std::vector<double>{5.5}, {});
  // The start would be x 2 and y 3 - 12.78 = -9.78; both are moved to the box's half sizes, so its
  // corner touches the panel's.
  EXPECT_DOUBLE_EQ(held.boxes[0].x, 13.26);
  EXPECT_DOUBLE_EQ(held.boxes[0].y, 7.28);
}

// Both labels start with the same centre, so the first push has no direction of its own and
// depends on the hashed one.
TEST(PlaceRepelled, TwoLabelsOnOnePointPartTheSameWayEveryTime) {
  const label::Area area{.x0 = 0, .y0 = 0, .x1 = 400, .y1 = 300};
  const std::vector<std::string> texts{"north", "south"};
  const std::vector<label::PlacedPoint> pts{{.row = 0, .x = 200, .y = 150}, {.row = 1, .x = 200, .y = 150}};
  const auto a = label::place_repelled(pts, texts, 13, std::nullopt, area, std::vector<double>{5.5, 5.5}, {});
  const auto b = label::place_repelled(pts, texts, 13, std::nullopt, area, std::vector<double>{5.5, 5.5}, {});
  // Two separate calls must agree to the last bit, which a generator with state or a random seed
  // would not give.
  ASSERT_EQ(a.boxes, b.boxes);
  EXPECT_EQ(a.overlapping, 0u);
  EXPECT_FALSE(a.boxes[0].x == a.boxes[1].x && a.boxes[0].y == a.boxes[1].y);
}

TEST(LabelBox, LeaderRunsFromTheAnchorToTheNearestEdge) {
  // The box covers x 90 to 110 and y 45 to 55. The anchor at (60, 52) is level with its left side,
  // so the nearest point is (90, 52), 30 px away.
  LabelBox box{.half_width = 10, .half_height = 5, .x = 100, .y = 50, .anchor_x = 60, .anchor_y = 52, .home_x = 0,
               .home_y = 0};
  const auto line = box.leader(13);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, (LabelBox::Line{.x1 = 60, .y1 = 52, .x2 = 90, .y2 = 52}));
  EXPECT_FALSE(box.leader(30));  // 30 px away exactly: not beyond
  box.anchor_x = 95;             // under the box
  // The nearest point of the box is the anchor itself, at distance 0, which is not beyond even a
  // limit of 0.
  EXPECT_FALSE(box.leader(0));
}

TEST(LabelReport, PartsAndClosingSentence) {
  const std::string tail =
      " Fewer categories, a larger plot (`theme(width =, height =)`) or a smaller `style(size = )` fits more of them in.";
  // In each case the drawn, the not fitting and the too small add up to the rows. One is written
  // as a word and larger numbers as digits; when all rows are drawn there is no report.
  struct Case {
    std::size_t drawn, rows, not_fitting, too_small;
    std::optional<std::string> text;
  } cases[] = {
      {3, 3, 0, 0, std::nullopt},
      {2, 3, 1, 0,
       "kiv: 2 of 3 labels are drawn — one does not fit inside the region it names. The packing drew every share, so "
       "the names are what is missing." + tail},
      {0, 3, 2, 1,
       "kiv: 0 of 3 labels are drawn — 2 do not fit inside the regions they name, and one share is too small to have "
       "a region at all." + tail},
      {1, 4, 0, 3, "kiv: 1 of 4 labels are drawn — 3 shares are too small to have a region at all." + tail},
  };
  for (const Case& c : cases)
    EXPECT_EQ(label::label_report(c.drawn, c.rows, c.not_fitting, c.too_small), c.text) << c.drawn << " " << c.rows;
}

TEST(Crowding, RemarkFormsByPanelsAndFrames) {
  using Entry = std::pair<std::optional<std::string>, label::Crowding>;
  // The closing advice shared by the single-panel and the many-panel forms.
  const std::string advice =
      "Every label was drawn, so none is missing; they are crowded. A larger plot (`theme(width =, height =)`), a "
      "smaller `style(size = )`, or fewer rows in the layer separates them.";
  // Without an overlap there is no remark, however many labels there are.
  EXPECT_FALSE(label::Crowding::remark(std::vector<Entry>{{std::nullopt, {.overlapping = 0, .labels = 9}}}, 1, 1));

  // The arguments after the entries are the numbers of panels and frames. One panel gives the
  // short form, and more than one frame adds the words about the most crowded moment.
  auto single = label::Crowding::remark(std::vector<Entry>{{std::nullopt, {.overlapping = 3, .labels = 9}}}, 1, 4);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->level, kiv::findings::DiagnosticLevel::Warning);
  EXPECT_EQ(single->message,
            "kiv: 3 of 9 labels still overlap another one after `repel` moved them, at the most crowded moment — there "
            "is no arrangement of this many words that fits this panel. " + advice);

  // One crowded panel of six, named: the list form.
  const std::vector<Entry> six{{"a", {.overlapping = 0, .labels = 4}}, {"b", {.overlapping = 2, .labels = 4}},
                               {"c", {.overlapping = 0, .labels = 4}}, {"d", {.overlapping = 0, .labels = 4}},
                               {"e", {.overlapping = 0, .labels = 4}}, {"f", {.overlapping = 0, .labels = 4}}};
  // The five panels without overlap are not listed but count in the total of 6.
  EXPECT_EQ(label::Crowding::remark(six, 6, 1)->message,
            "kiv: labels still overlap another one after `repel` moved them, in 1 of 6 panels: `b` (2 of 4). There is "
            "no arrangement of that many words that fits those panels. " + advice);

  // The total of 4 panels is passed separately and may exceed the entries. A panel without a name
  // is written as `?`, and the list keeps the order of the entries, not of the crowding.
  const std::vector<Entry> three{{"p / x", {.overlapping = 2, .labels = 5}},
                                 {std::nullopt, {.overlapping = 1, .labels = 5}},
                                 {"q", {.overlapping = 5, .labels = 5}}};
  EXPECT_EQ(label::Crowding::remark(three, 4, 1)->message,
            "kiv: labels still overlap another one after `repel` moved them, in 3 of 4 panels: `p / x` (2 of 5), `?` "
            "(1 of 5) and `q` (5 of 5). There is no arrangement of that many words that fits those panels. " + advice);
}

// ---------------------------------------------------------------------------
// Writers.

marks::Panel square_panel() {
  // Values 0 to 2 cover 100 px, so 1 lies at 50 on either axis. Pixels run downwards: y 2 is at 0
  // and y 0 at 100, which is how the expected coordinates below come about.
  marks::Panel p;
  p.right = 100;
  p.bottom = 100;
  p.x_hi = 2;
  p.y_hi = 2;
  p.clip_id = "c1";
  return p;
}

// The y axis spans 1e-12 (its narrowest), so large values lie past any
// number.
marks::Panel square_panel_tiny_y() {
  marks::Panel p = square_panel();
  p.y_hi = 1e-300;
  return p;
}

Layer text_layer(std::string label_field) {
  Layer l;
  l.mark = Mark::Text;
  l.encodings[Channel::X].field = "x";
  l.encodings[Channel::Y].field = "y";
  l.encodings[Channel::Label].field = std::move(label_field);
  return l;
}

// Binds the position columns to `x` and `y` and returns only the written text. The crowding counts
// and the findings are handed out when the caller passes a place for them; otherwise they are
// dropped.
std::string write_text(const Layer& layer, const DataFrame& t, const marks::Panel& panel,
                       const kiv::render::globe::Globe* globe = nullptr, label::Crowding* counts = nullptr,
                       std::vector<kiv::findings::Diagnostic>* diagnostics = nullptr) {
  std::string out;
  std::vector<kiv::findings::Diagnostic> own;
  const auto c = label::write_text(out, layer, t, panel, "x", "y", globe, {}, {}, {}, diagnostics ? *diagnostics : own);
  if (counts) *counts = c;
  return out;
}

// The group's opening tag with the default font size and centred text. Tests that set a size, a
// nudge or a halo spell out their own.
const std::string kLabelsOpen =
    "  <g clip-path=\"url(#c1)\" font-family=\"system-ui,sans-serif\" font-size=\"13\" text-anchor=\"middle\">\n";

TEST(WriteText, NumberLabelsNudgesAndBlankRows) {
  // The third row has a label but no x, so it writes nothing. The text's baseline lies 0.36 font
  // sizes below the point, 4.68 px at 13 px: y 0 gives 100 + 4.68.
  const DataFrame t =
      DataFrame{}.with_float("x", {0, 1, std::nan("")}).with_float("y", {0, 1, 1}).with_float("n", {3.0, 2.5, 1});
  EXPECT_EQ(write_text(text_layer("n"), t, square_panel()),
            kLabelsOpen +
                "    <text x=\"0.00\" y=\"104.68\" fill=\"#28283a\" fill-opacity=\"1.000\">3</text>\n"
                "    <text x=\"50.00\" y=\"54.68\" fill=\"#28283a\" fill-opacity=\"1.000\">2.5</text>\n"
                "  </g>\n");
  // Nothing without a label binding or its column.
  EXPECT_EQ(write_text(text_layer("missing"), t, square_panel()), "");
  Layer unbound = text_layer("n");
  unbound.encodings.erase(Channel::Label);
  EXPECT_EQ(write_text(unbound, t, square_panel()), "");

  // A nudge to the right starts the text 0.6 font sizes from the point, 50 + 7.80, and anchors it
  // at its start. The colour goes into an attribute, so its ampersand must be escaped.
  Layer right = text_layer("s");
  right.style.nudge = "right";
  right.style.color = "a&b";
  const DataFrame words = DataFrame{}.with_float("x", {1}).with_float("y", {1}).with_str("s", {" "});
  EXPECT_EQ(write_text(right, words, square_panel()),
            "  <g clip-path=\"url(#c1)\" font-family=\"system-ui,sans-serif\" font-size=\"13\" text-anchor=\"start\">\n"
            "    <text x=\"57.80\" y=\"54.68\" fill=\"a&amp;b\" fill-opacity=\"1.000\"> </text>\n"
            "  </g>\n");
  // Repelled, a blank label is no label at all; the group still stands.
  Layer repelled = text_layer("s");
  repelled.transforms = {Transform::Repel};
  label::Crowding counts;
  EXPECT_EQ(write_text(repelled, words, square_panel(), nullptr, &counts), kLabelsOpen + "  </g>\n");
  EXPECT_EQ(counts.labels, 0u);
}

TEST(WriteText, HalosFollowTheBorderSettings) {
  const DataFrame t = DataFrame{}.with_float("x", {1}).with_float("y", {1}).with_str("s", {"<a>"});
  // A colour alone is enough for a halo, with a width of 3. The stroked copy is a group of its own
  // written before the filled one, since later elements cover earlier ones and the halo must not
  // eat into the letters.
  Layer colour_only = text_layer("s");
  colour_only.style.border_color = "white";
  EXPECT_EQ(write_text(colour_only, t, square_panel()),
            "  <g clip-path=\"url(#c1)\" font-family=\"system-ui,sans-serif\" font-size=\"13\" text-anchor=\"middle\" "
            "fill=\"none\" stroke=\"white\" stroke-width=\"3\" stroke-linejoin=\"round\">\n"
            "    <text x=\"50.00\" y=\"54.68\">&lt;a&gt;</text>\n"
            "  </g>\n" +
                kLabelsOpen + "    <text x=\"50.00\" y=\"54.68\" fill=\"#28283a\" fill-opacity=\"1.000\">&lt;a&gt;</text>\n"
                "  </g>\n");
  // A size of 0 turns the halo off, which differs from leaving the size unset.
  Layer zero = text_layer("s");
  zero.style.border_size = 0;
  EXPECT_EQ(write_text(zero, t, square_panel()).find("stroke"), std::string::npos);
  // A size alone also gives a halo, in the default light colour.
  Layer sized = text_layer("s");
  sized.style.border_size = 1.5;
  EXPECT_NE(write_text(sized, t, square_panel()).find("stroke=\"#f5f5f8\" stroke-width=\"1.5\""), std::string::npos);
}

TEST(WriteText, PolarGlobeAndRepelledLeaders) {
  // A polar panel whose x range is a single value: straight down from a
  // start at the top.
  kiv::render::polar::Polar frame{.cx = 50, .cy = 50, .radius = 40, .offset = 0, .full_turn = false,
                                  .categorical = false};
  marks::Panel polar = square_panel();
  // The panel only points at the frame, which must outlive the writing.
  polar.polar = &frame;
  polar.x_hi = 0;
  const DataFrame one = DataFrame{}.with_float("x", {0}).with_float("y", {2}).with_str("s", {"S"});
  // The y value 2 is the top of its range, so it lies at the full radius: 50 + 40, plus 4.68 for
  // the baseline.
  EXPECT_NE(write_text(text_layer("s"), one, polar).find("<text x=\"50.00\" y=\"94.68\""), std::string::npos);

  // Longitude 120 faces away from a globe turned to 0.
  const auto globe = kiv::render::globe::Globe::of_view(0, 0, 0, 0, 100, 100, false);
  const DataFrame places = DataFrame{}.with_float("x", {0, 120}).with_float("y", {0, 0}).with_str("s", {"near", "far"});
  label::Crowding counts;
  Layer repelled = text_layer("s");
  repelled.transforms = {Transform::Repel};
  const std::string out = write_text(repelled, places, square_panel(), &globe, &counts);
  EXPECT_NE(out.find(">near</text>"), std::string::npos);
  EXPECT_EQ(out.find(">far</text>"), std::string::npos);
  // The hidden place is left out before the repulsion, so it neither pushes the other label nor
  // counts as one.
  EXPECT_EQ(counts.labels, 1u);

  // Eight labels on one point spread out; those pushed farther than the
  // font size from it get a leader from the point to their box's edge.
  DataFrame pile = DataFrame{}
                       .with_float("x", std::vector<double>(8, 1.0))
                       .with_float("y", std::vector<double>(8, 1.0))
                       .with_str("s", {"one", "two", "three", "four", "five", "six", "seven", "eight"});
  // At 400 px the value 1 lies at 200, and eight words have room to part completely.
  marks::Panel wide = square_panel();
  wide.right = 400;
  wide.bottom = 400;
  const std::string spread = write_text(repelled, pile, wide, nullptr, &counts);
  EXPECT_EQ(counts.labels, 8u);
  EXPECT_EQ(counts.overlapping, 0u);
  // The leaders stand at the very start of the output, in a group before the labels, so the text
  // is drawn over the lines.
  const std::size_t leaders = spread.find("  <g clip-path=\"url(#c1)\">\n    <line x1=\"200.00\" y1=\"200.00\" ");
  ASSERT_EQ(leaders, 0u) << spread;
  EXPECT_NE(spread.find("\" stroke=\"#28283a\" stroke-width=\"0.7\" stroke-opacity=\"0.550\"/>"), std::string::npos);
}

TEST(WriteText, NestLabelsInsideTheirRegionsAndTheReport) {
  marks::Panel nest = square_panel();
  nest.nest = true;
  Layer layer = text_layer("s");
  // At 10 px the baseline lies 3.6 px below the centre, and the region 75 px wide has its centre
  // at 37.5.
  layer.style.size = 10;
  // One level; values 3 and 1 over a 100 × 100 frame: 75 × 100 and 25 × 100.
  const DataFrame t = DataFrame{}.with_float("x", {0, 0, 0}).with_float("y", {3, 1, 0}).with_str("s", {"big", "tiny label", "z"});
  std::vector<kiv::findings::Diagnostic> diagnostics;
  // Filled beforehand so that the check for 0 labels below proves the counts were overwritten.
  label::Crowding counts{.overlapping = 1, .labels = 1};
  const std::string out = write_text(layer, t, nest, nullptr, &counts, &diagnostics);
  EXPECT_EQ(out,
            "  <g clip-path=\"url(#c1)\" font-family=\"system-ui,sans-serif\" font-size=\"10\" text-anchor=\"middle\">\n"
            "    <text x=\"37.50\" y=\"53.60\" fill=\"#28283a\" fill-opacity=\"1.000\">big</text>\n"
            "  </g>\n");
  EXPECT_EQ(counts.labels, 0u);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].message, *label::label_report(1, 3, 1, 1));
}

// The rule writer.

Layer rule_layer(Channel axis, std::string field) {
  Layer l;
  l.mark = Mark::Rule;
  l.encodings[axis].field = std::move(field);
  return l;
}

// Puts the layer alone into a plot, so the axes take their columns from it; an axis it leaves
// unbound is given the name `x` or `y`.
std::string write_rule(const Layer& layer, const DataFrame& t, const marks::Panel& panel,
                       const kiv::render::globe::Globe* globe = nullptr,
                       const kiv::render::palette::ColorMap* colors = nullptr) {
  kiv::ir::PlotSpec plot;
  plot.layers = {layer};
  std::string out;
  const auto whole = whole_of(t);
  // The panel's position columns are the axes' own, as the renderer hands
  // them over.
  const auto column_of = [&plot](Channel axis, const char* unbound) {
    const kiv::ir::ChannelDef* def = plot.axis_def(axis);
    return def ? def->field : std::string(unbound);
  };
  marks::rule::write_rule(out, layer, t, whole, panel, plot, column_of(Channel::X, "x"), column_of(Channel::Y, "y"),
                          {colors, {}}, globe);
  return out;
}

const std::string kStroke = "fill=\"none\" stroke=\"#4e79a7\" stroke-width=\"1.5\" stroke-opacity=\"0.900\" stroke-linecap=\"round\"";

TEST(WriteRule, AcrossTheFlatPanelOrAsEdgeTicks) {
  const DataFrame t = DataFrame{}.with_float("v", {0.5, std::nan(""), 2});
  // With 0 to 2 over 100 px, 0.5 lies at y 75 and 2 at the top edge. The missing value between
  // them leaves no line.
  EXPECT_EQ(write_rule(rule_layer(Channel::Y, "v"), t, square_panel()),
            "  <g clip-path=\"url(#c1)\">\n"
            "    <line x1=\"0.00\" y1=\"75.00\" x2=\"100.00\" y2=\"75.00\" " + kStroke + "/>\n"
            "    <line x1=\"0.00\" y1=\"0.00\" x2=\"100.00\" y2=\"0.00\" " + kStroke + "/>\n"
            "  </g>\n");
  // On the x axis the ticks rise from the bottom edge, from y 100 to 96.
  Layer edge = rule_layer(Channel::X, "v");
  edge.style.reach = "edge";
  // Ticks 4 px long: 3.5% of 100 px is below the shortest.
  EXPECT_EQ(write_rule(edge, t, square_panel()),
            "  <g clip-path=\"url(#c1)\">\n"
            "    <line x1=\"25.00\" y1=\"100.00\" x2=\"25.00\" y2=\"96.00\" " + kStroke + "/>\n"
            "    <line x1=\"100.00\" y1=\"100.00\" x2=\"100.00\" y2=\"96.00\" " + kStroke + "/>\n"
            "  </g>\n");
  // Binding both axes draws vertical lines; a category sits on its slot.
  Layer both = rule_layer(Channel::X, "k");
  both.encodings[Channel::Y].field = "v";
  const DataFrame cats = DataFrame{}.with_str("k", {"b"}).with_float("v", {1});
  const std::vector<std::string> slots{"a", "b", "c"};
  marks::Panel slotted = square_panel();
  // The panel borrows the slot list. `b` is the middle one of three, hence x 50.
  slotted.x_slots = &slots;
  EXPECT_NE(write_rule(both, cats, slotted).find("<line x1=\"50.00\" y1=\"100.00\" x2=\"50.00\" y2=\"0.00\""),
            std::string::npos);
  // A column the table lacks draws nothing, not even the group.
  EXPECT_EQ(write_rule(rule_layer(Channel::Y, "w"), t, square_panel()), "");
}

TEST(WriteRule, ColoursAndDashesPerRow) {
  std::vector<double> vs;
  std::vector<std::string> ks;
  // Twenty-one rows at the same value, each a category of its own: the lines coincide and differ
  // in their strokes alone.
  for (int i = 0; i < 21; ++i) {
    vs.push_back(1);
    ks.push_back("k" + std::to_string(i));
  }
  const DataFrame t = DataFrame{}.with_float("v", vs).with_str("k", ks).with_float("n", vs).with_str("d", ks);
  Layer by_cat = rule_layer(Channel::Y, "v");
  by_cat.encodings[Channel::Color].field = "k";
  by_cat.encodings[Channel::Pattern].field = "d";
  const kiv::render::palette::ColorMap colors{{"k1", "teal"}};
  const std::string out = write_rule(by_cat, t, square_panel(), nullptr, &colors);
  // k0 takes the palette's first colour, k1 its mapped one, k2 the third
  // colour; the 21st category wraps to the first; dashes cycle by level.
  EXPECT_NE(out.find("stroke=\"#4e79a7\" stroke-width=\"1.5\" stroke-opacity=\"0.900\" stroke-linecap"), std::string::npos);
  EXPECT_NE(out.find("stroke=\"teal\" stroke-width=\"1.5\" stroke-opacity=\"0.900\" stroke-dasharray=\"6,4\" stroke-linecap"),
            std::string::npos);
  // `k2` keeps the third palette colour although `k1` took its own from the map: the palette goes
  // by position, not by how many colours are used up.
  EXPECT_NE(out.find("stroke=\"#e15759\" stroke-width=\"1.5\" stroke-opacity=\"0.900\" stroke-dasharray=\"1,4\""),
            std::string::npos);
  // The search starts at the last line because `k0` has the same colour and would satisfy it from
  // anywhere earlier.
  const std::size_t last = out.rfind("<line");
  EXPECT_NE(out.find("stroke=\"#4e79a7\"", last), std::string::npos);
  // A number colour binding draws the default colour.
  Layer by_number = rule_layer(Channel::Y, "v");
  by_number.encodings[Channel::Color].field = "n";
  const std::string plain = write_rule(by_number, t, square_panel());
  std::size_t defaults = 0;
  for (std::size_t at = plain.find("stroke=\"#4e79a7\""); at != std::string::npos; at = plain.find("stroke=\"#4e79a7\"", at + 1))
    ++defaults;
  EXPECT_EQ(defaults, 21u);
}

TEST(WriteRule, PolarCirclesArcsAndSpokes) {
  kiv::render::polar::Polar frame{.cx = 50, .cy = 50, .radius = 40, .offset = 0, .full_turn = false,
                                  .categorical = false};
  marks::Panel polar = square_panel();
  polar.polar = &frame;
  polar.y_hi = 0;  // zero-width radius domain: half the radius
  const DataFrame t = DataFrame{}.with_float("v", {0});
  // A range of no width puts the value at half the radius of 40, so the rule is a whole circle of
  // radius 20.
  EXPECT_EQ(write_rule(rule_layer(Channel::Y, "v"), t, polar),
            "  <g clip-path=\"url(#c1)\">\n    <circle cx=\"50.00\" cy=\"50.00\" r=\"20.00\" " + kStroke +
                "/>\n  </g>\n");
  Layer arc = rule_layer(Channel::Y, "v");
  arc.style.reach = "edge";
  const std::string arc_out = write_rule(arc, t, polar);
  // The arc starts at the top of that circle, 50 - 20 = 30, and must follow the group's opening
  // line directly.
  EXPECT_EQ(arc_out.find("    <polyline points=\"50.00,30.00 "), arc_out.find('\n') + 1);
  const std::string points = arc_out.substr(arc_out.find("points=\"") + 8);
  // One space stands between two points, so 24 spaces mean 25 points.
  EXPECT_EQ(std::count(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(points.find('"')), ' '), 24);
  // An angle at the edge: a spoke 4 px long (3.5% of 40 px is below 4),
  // at a quarter turn.
  Layer spoke = rule_layer(Channel::X, "v");
  spoke.style.reach = "edge";
  // 0.5 on a range of 0 to 2 is a quarter of the turn, which points right from the top: the spoke
  // runs from the centre at 50 to x 54.
  const DataFrame quarter = DataFrame{}.with_float("v", {0.5});
  EXPECT_NE(write_rule(spoke, quarter, polar).find("<line x1=\"50.00\" y1=\"50.00\" x2=\"54.00\" y2=\"50.00\" "),
            std::string::npos);
}

TEST(WriteRule, GlobeParallelsAndMeridians) {
  const auto globe = kiv::render::globe::Globe::of_view(0, 0, 0, 0, 200, 200, false);
  // No parallel exists at 95 degrees, so that row is absent from the expected text; the pole at
  // -90 is still within range.
  const DataFrame lats = DataFrame{}.with_float("v", {95, -90, 0});
  const std::string out = write_rule(rule_layer(Channel::Y, "v"), lats, square_panel(), &globe);
  std::string expected = "  <g clip-path=\"url(#c1)\">\n";
  for (double lat : {-90.0, 0.0})
    for (const auto& run : globe.held_parallel(lat)) {
      std::vector<std::pair<double, double>> pts;
      for (const auto& p : run) pts.push_back({p.x, p.y});
      expected += "    <polyline points=\"" + kiv::render::shape::points(pts) + "\" " + kStroke + "/>\n";
    }
  expected += "  </g>\n";
  EXPECT_EQ(out, expected);
  const std::string meridian = write_rule(rule_layer(Channel::X, "v"), DataFrame{}.with_float("v", {0}), square_panel(), &globe);
  // The meridian through the middle of the view starts at the bottom of the disc, 92 px below the
  // centre at (100, 100).
  EXPECT_NE(meridian.find("<polyline points=\"100.00,192.00 "), std::string::npos) << meridian;
}

TEST(WriteRule, OwnColumnWhenTheLayerBindsTheAxis) {
  // The plot's y comes from a point layer over `a`; the rule binds `b`.
  Layer points;
  points.mark = Mark::Point;
  points.encodings[Channel::Y].field = "a";
  const Layer rule = rule_layer(Channel::Y, "b");
  kiv::ir::PlotSpec plot;
  plot.layers = {points, rule};
  // The table has no column `a`, so a rule that read the axis's column instead of its own would
  // draw nothing.
  const DataFrame t = DataFrame{}.with_float("b", {1});
  const auto whole = whole_of(t);
  std::string out;
  marks::rule::write_rule(out, rule, t, whole, square_panel(), plot, "a", "a", {}, nullptr);
  EXPECT_NE(out.find("<line x1=\"0.00\" y1=\"50.00\" x2=\"100.00\" y2=\"50.00\""), std::string::npos) << out;
  // Without its own binding a rule reads the axis's column.
  Layer bare;
  bare.mark = Mark::Rule;
  plot.layers = {points, bare};
  const DataFrame with_a = DataFrame{}.with_float("a", {2});
  const auto whole_a = whole_of(with_a);
  // The text is reused, so the first rule's line must go before the next search.
  out.clear();
  marks::rule::write_rule(out, bare, with_a, whole_a, square_panel(), plot, "x", "a", {}, nullptr);
  EXPECT_NE(out.find("<line x1=\"0.00\" y1=\"0.00\" x2=\"100.00\" y2=\"0.00\""), std::string::npos) << out;
}

TEST(WriteRule, AxisColumnIsReadWhereTheTableKeepsThePositions) {
  // A map keeps its projected places beside the degrees: a rule on the
  // axis's own column is drawn at the projected place, not at the degrees.
  const Layer rule = rule_layer(Channel::Y, "lat");
  kiv::ir::PlotSpec plot;
  plot.layers = {rule};
  // The two columns lead to very different places: 1 lies at y 50, while 40 on this panel would
  // lie at -1900, far above it.
  const DataFrame t = DataFrame{}.with_float("lat", {40}).with_float("map_y", {1});
  const auto whole = whole_of(t);
  std::string out;
  marks::rule::write_rule(out, rule, t, whole, square_panel(), plot, "map_x", "map_y", {}, nullptr);
  EXPECT_EQ(out,
            "  <g clip-path=\"url(#c1)\">\n"
            "    <line x1=\"0.00\" y1=\"50.00\" x2=\"100.00\" y2=\"50.00\" " + kStroke + "/>\n"
            "  </g>\n");
}

TEST(WriteRuleAndText, NothingUnplaceableIsWritten) {
  // 1e300 on an axis 1e-12 wide lies infinitely far off: no element at all.
  const DataFrame t = DataFrame{}.with_float("x", {1, 1}).with_float("y", {1e300, 1}).with_str("s", {"far", "near"});
  // 1e300 / 1e-12 is past the largest double, about 1.8e308, and becomes infinite. The value 1
  // gives 1e12, far off the panel but finite, so its line is still written.
  const std::string rules = write_rule(rule_layer(Channel::Y, "y"), t, square_panel_tiny_y());
  const std::string texts = write_text(text_layer("s"), t, square_panel_tiny_y());
  for (const std::string* out : {&rules, &texts}) {
    // Neither label contains these letters, so a match could come only from a coordinate.
    EXPECT_EQ(out->find("inf"), std::string::npos) << *out;
    EXPECT_EQ(out->find("nan"), std::string::npos) << *out;
  }
  EXPECT_EQ(std::count(rules.begin(), rules.end(), '\n'), 3);  // group, one line, end
  EXPECT_EQ(texts.find(">far<"), std::string::npos);
}

}  // namespace marks_label_test
