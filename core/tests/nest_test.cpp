/*
 * Checks how Nest cuts a rectangle into boxes whose areas follow a list of values, in one step
 * with pack and in two nested steps with regions. Expected boxes are worked out by hand and mostly
 * compared through expect_rects, within a small tolerance because sevenths and thirds have no
 * exact double. In both calls the answers come back in the caller's row order even where the
 * placing order differs. The last test hands regions a work meter, compares the charges with
 * counts derived from the input, and checks that metering leaves the boxes unchanged.
 */
#include "render/nest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace nest_test {

using kiv::render::nest::Nest;
using kiv::render::nest::Rect;

// The size check must come first: ASSERT_EQ returns from this helper on a mismatch, so the loop
// cannot index past the shorter list. The return does not end the calling test, which goes on to
// its next check. The printed index tells which box differs.
void expect_rects(const std::vector<Rect>& got, const std::vector<Rect>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << i;
    EXPECT_NEAR(got[i].w, want[i].w, 1e-12) << i;
    EXPECT_NEAR(got[i].h, want[i].h, 1e-12) << i;
  }
}

// The values add up to 24, the area of the 6 × 4 rectangle, so one unit of value is one unit of
// area. The two sixes fill a strip of area 12 along the height of 4, hence 3 wide with boxes 3 ×
// 2. Letting the 4 join them would widen the strip to 4 and leave it a 4 × 1 sliver, so a new
// strip starts instead.
TEST(NestPack, SquarifiedInTheCallersOrder) {
  const std::vector<double> values{6, 6, 4, 3, 2, 2, 1};
  // a column of the two sixes; the 4 and 3 along the top of the free 3 × 4,
  // 7/3 thick; then columns of the twos, and the 1 in what is left
  expect_rects(Nest::pack({.x = 0, .y = 0, .w = 6, .h = 4}, values),
               {
                   {.x = 0, .y = 0, .w = 3, .h = 2},
                   {.x = 0, .y = 2, .w = 3, .h = 2},
                   {.x = 3, .y = 0, .w = 12.0 / 7.0, .h = 7.0 / 3.0},
                   {.x = 3 + 12.0 / 7.0, .y = 0, .w = 9.0 / 7.0, .h = 7.0 / 3.0},
                   {.x = 3, .y = 7.0 / 3.0, .w = 1.2, .h = 5.0 / 3.0},
                   {.x = 4.2, .y = 7.0 / 3.0, .w = 1.2, .h = 5.0 / 3.0},
                   {.x = 5.4, .y = 7.0 / 3.0, .w = 0.6, .h = 5.0 / 3.0},
               });
  // areas are proportional to the values and offset by the rectangle's corner
  const std::vector<Rect> moved = Nest::pack({.x = 10, .y = 20, .w = 6, .h = 4}, values);
  // Area can be compared with the value directly because the total equals the rectangle's area;
  // with any other total a scale factor would be needed.
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(moved[i].w * moved[i].h, values[i], 1e-12);
  EXPECT_EQ(moved[0], (Rect{.x = 10, .y = 20, .w = 3, .h = 2}));
}

// A rejected value keeps its place in the result as a zero box at the rectangle's corner, so index
// i still belongs to value i. In the first call the two fives share an area of 8, which gives two
// 2 × 2 squares.
TEST(NestPack, OnlyPositiveFiniteValuesArePlaced) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  expect_rects(Nest::pack({.x = 0, .y = 0, .w = 4, .h = 2}, std::vector<double>{0, 5, -1, 5}),
               {{.x = 0, .y = 0, .w = 0, .h = 0}, {.x = 0, .y = 0, .w = 2, .h = 2}, {.x = 0, .y = 0, .w = 0, .h = 0},
                {.x = 2, .y = 0, .w = 2, .h = 2}});
  // The infinities and the NaN have to stay out of the total as well: one of them in the sum would
  // spoil the scale for the two fives.
  expect_rects(Nest::pack({.x = 0, .y = 0, .w = 4, .h = 2}, std::vector<double>{nan, 5, inf, 5, -inf}),
               {{.x = 0, .y = 0, .w = 0, .h = 0}, {.x = 0, .y = 0, .w = 2, .h = 2}, {.x = 0, .y = 0, .w = 0, .h = 0},
                {.x = 2, .y = 0, .w = 2, .h = 2}, {.x = 0, .y = 0, .w = 0, .h = 0}});
}

TEST(NestPack, EmptyAndZeroSize) {
  EXPECT_TRUE(Nest::pack({.x = 0, .y = 0, .w = 4, .h = 2}, {}).empty());
  const std::vector<double> values{1, 2};
  // When nothing can be drawn there is still one box per value, at the rectangle's own corner and
  // not at the origin.
  const std::vector<Rect> corner(2, Rect{.x = 5, .y = 6, .w = 0, .h = 0});
  EXPECT_EQ(Nest::pack({.x = 5, .y = 6, .w = 0, .h = 3}, values), corner);
  EXPECT_EQ(Nest::pack({.x = 5, .y = 6, .w = 3, .h = 0}, values), corner);
  EXPECT_EQ(Nest::pack({.x = 5, .y = 6, .w = -3, .h = 3}, values), corner);
  // NaN is false in every ordered comparison, so a plain "width <= 0" test would not catch it. A
  // NaN in any resulting box would also fail this equality.
  EXPECT_EQ(Nest::pack({.x = 5, .y = 6, .w = std::nan(""), .h = 3}, values), corner);
  EXPECT_EQ(Nest::pack({.x = 5, .y = 6, .w = 3, .h = 3}, std::vector<double>{0, -1}), corner);
}

TEST(NestRegions, LevelsByRoundedKeyInAscendingOrder) {
  // 1 and 1.0000001 both key to 1,000,000: one level; the level boxes come in
  // key order whatever the row order
  const auto r = Nest::regions({.x = 0, .y = 0, .w = 4, .h = 1}, std::vector<double>{2, 1, 1.0000001},
                               std::vector<double>{2, 1, 1});
  // Each level has a total of 2, so each takes half of the width of 4. Row 0 has the larger key
  // and therefore lands in the right half, although it comes first in the input.
  expect_rects(r.levels, {{.x = 0, .y = 0, .w = 2, .h = 1}, {.x = 2, .y = 0, .w = 2, .h = 1}});
  expect_rects(r.rows,
               {{.x = 2, .y = 0, .w = 2, .h = 1}, {.x = 0, .y = 0, .w = 1, .h = 1}, {.x = 1, .y = 0, .w = 1, .h = 1}});
}

// Placing order and result order are separate. With values 1 and 3 the second row is placed first,
// at x = 0 and 3 wide, yet its box is still returned second.
TEST(NestRegions, RowsLargestFirstEqualSizesInRowOrder) {
  const auto equal = Nest::regions({.x = 0, .y = 0, .w = 9, .h = 1}, std::vector<double>{0, 0, 0},
                                   std::vector<double>{3, 3, 3});
  expect_rects(equal.rows,
               {{.x = 0, .y = 0, .w = 3, .h = 1}, {.x = 3, .y = 0, .w = 3, .h = 1}, {.x = 6, .y = 0, .w = 3, .h = 1}});
  const auto larger = Nest::regions({.x = 0, .y = 0, .w = 4, .h = 1}, std::vector<double>{0, 0},
                                    std::vector<double>{1, 3});
  expect_rects(larger.rows, {{.x = 3, .y = 0, .w = 1, .h = 1}, {.x = 0, .y = 0, .w = 3, .h = 1}});
}

TEST(NestRegions, OddKeysAndSizes) {
  const double nan = std::nan("");
  // NaN keys to 0; keys beyond the 64-bit range saturate at its ends
  const auto r = Nest::regions({.x = 0, .y = 0, .w = 4, .h = 1}, std::vector<double>{nan, 0, 1e300, -1e300},
                               std::vector<double>{1, 1, 1, 1});
  // Four rows give three levels, since the NaN row joins the row keyed 0. In ascending order they
  // are the low end, 0 and the high end, with totals 1, 2 and 1 over a width of 4.
  ASSERT_EQ(r.levels.size(), 3u);
  expect_rects(r.levels,
               {{.x = 0, .y = 0, .w = 1, .h = 1}, {.x = 1, .y = 0, .w = 2, .h = 1}, {.x = 3, .y = 0, .w = 1, .h = 1}});
  expect_rects(r.rows,
               {{.x = 1, .y = 0, .w = 1, .h = 1}, {.x = 2, .y = 0, .w = 1, .h = 1}, {.x = 3, .y = 0, .w = 1, .h = 1},
                {.x = 0, .y = 0, .w = 1, .h = 1}});

  // a level whose total is not positive: zero boxes at the outer corner
  const auto empty_level = Nest::regions({.x = 7, .y = 8, .w = 4, .h = 1}, std::vector<double>{0, 1, 1},
                                         std::vector<double>{-5, nan, 2});
  // The first level totals -5 and gets no area. The second counts just its 2, because the NaN adds
  // nothing, and so takes the whole rectangle.
  expect_rects(empty_level.levels, {{.x = 7, .y = 8, .w = 0, .h = 0}, {.x = 7, .y = 8, .w = 4, .h = 1}});
  expect_rects(empty_level.rows,
               {{.x = 7, .y = 8, .w = 0, .h = 0}, {.x = 7, .y = 8, .w = 0, .h = 0}, {.x = 7, .y = 8, .w = 4, .h = 1}});
}

// Lists of unequal length are cut to the shorter one. The third level key has no value beside it,
// so it makes neither a row nor a second level.
TEST(NestRegions, EmptyAndMismatchedInputs) {
  const auto none = Nest::regions({.x = 0, .y = 0, .w = 4, .h = 1}, {}, {});
  EXPECT_TRUE(none.rows.empty());
  EXPECT_TRUE(none.levels.empty());
  const auto fewer = Nest::regions({.x = 0, .y = 0, .w = 4, .h = 1}, std::vector<double>{0, 0, 1},
                                   std::vector<double>{1, 1});
  EXPECT_EQ(fewer.rows.size(), 2u);
  EXPECT_EQ(fewer.levels.size(), 1u);
  const auto flat = Nest::regions({.x = 0, .y = 0, .w = 0, .h = 0}, std::vector<double>{0, 1},
                                  std::vector<double>{1, 1});
  EXPECT_EQ(flat.rows, std::vector<Rect>(2, Rect{}));
}

// The rows are read three times and sorted by key, then each level's rows
// sorted by size: all charged, before the work, to the meter handed in.
TEST(NestRegions, ChargesItsPassesAndSorts) {
  using kiv::work::Kind;
  using kiv::work::sort_steps;
  const struct {
    std::vector<double> levels;
    std::vector<double> values;
    // Expected sort charge: one sort of the rows by key plus one sort inside each level. In the
    // second case the five rows split into levels of three and two, hence the terms for 5, 3 and
    // 2.
    double sorted;
  } cases[] = {
      {{}, {}, 0.0},
      {{1, 2, 1, 1, 2}, {4, 3, 2, 1, 5}, sort_steps(5) + sort_steps(3) + sort_steps(2)},
      {{7, 7, 7, 7}, {1, 1, 1, 1}, 2 * sort_steps(4)},
      {{1, 2, 3}, {1, 2, 3, 9}, sort_steps(3)},  // one row per level; the fourth value has no level
  };
  for (const auto& c : cases) {
    // A new meter for each case, since counts add up over the life of a meter.
    kiv::work::Meter meter;
    const auto metered = Nest::regions(Rect{.x = 0, .y = 0, .w = 100, .h = 50}, c.levels, c.values, &meter);
    const std::size_t n = std::min(c.levels.size(), c.values.size());
    // Three passes over n rows, so five rows charge 15. These are small whole numbers, which
    // doubles hold exactly, so plain equality is enough.
    EXPECT_EQ(meter.count(Kind::RowsRead), 3.0 * static_cast<double>(n)) << n;
    EXPECT_DOUBLE_EQ(meter.count(Kind::SortSteps), c.sorted) << n;
    const auto plain = Nest::regions(Rect{.x = 0, .y = 0, .w = 100, .h = 50}, c.levels, c.values);
    EXPECT_EQ(metered.rows, plain.rows);
    EXPECT_EQ(metered.levels, plain.levels);
  }
}

}  // namespace nest_test
