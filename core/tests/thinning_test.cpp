#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/layout.h"

namespace thinning_test {

using namespace kiv::render::layout;

const double kNan = std::numeric_limits<double>::quiet_NaN();

std::vector<double> range(double from, double step, int n) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(from + step * i);
  return out;
}

TEST(NamesClear, SideBySideAndTurned) {
  const std::vector<double> at = {0, 30};
  const std::vector<double> wide = {40, 40};
  EXPECT_FALSE(names_clear(at, wide, 1, 8, 0));
  EXPECT_TRUE(names_clear(at, wide, 1, 8, 90));   // 30 × sin 90° ≥ 8
  EXPECT_FALSE(names_clear(at, wide, 1, 40, 90)); // gap too large, cos 90° ≈ 0
  EXPECT_TRUE(names_clear(at, {{20, 20}}, 1, 100, 0));
  // Turned 45°: 30 × sin 45° = 21.2 < 25, 30 × cos 45° = 21.2 ≥ 20.
  EXPECT_TRUE(names_clear(at, {{20, 20}}, 1, 25, -45));
  EXPECT_FALSE(names_clear(at, {{30, 20}}, 1, 25, 45));
  // A NaN width counts as the other one.
  EXPECT_TRUE(names_clear(at, {{kNan, 20}}, 1, 25, 45));
  // A stride skips the crowded neighbours; one kept label is always clear;
  // stride 0 counts as 1.
  const std::vector<double> four = {0, 30, 60, 90};
  const std::vector<double> w4 = {40, 40, 40, 40};
  EXPECT_FALSE(names_clear(four, w4, 0, 8, 0));
  EXPECT_TRUE(names_clear(four, w4, 2, 8, 0));
  EXPECT_TRUE(names_clear(four, w4, 4, 8, 0));
  EXPECT_TRUE(names_clear({}, {}, 1, 8, 0));
}

TEST(NumberStrides, RoundAndPlain) {
  // Step 2: the labelled spacing stays 1, 2 or 5 times a power of ten.
  EXPECT_EQ(number_strides(range(0, 2, 300), true), (std::vector<std::size_t>{1, 5, 10, 25, 50, 100, 250}));
  EXPECT_EQ(number_strides(range(0, 10, 60), true), (std::vector<std::size_t>{1, 2, 5, 10, 20, 50}));
  EXPECT_EQ(number_strides(range(0, 0.5, 50), true), (std::vector<std::size_t>{1, 2, 4, 10, 20, 40}));
  EXPECT_EQ(number_strides(range(0, 0.2, 11), true), (std::vector<std::size_t>{1, 5, 10}));
  // 0.25 is no 1, 2 or 5 times a power of ten.
  EXPECT_EQ(number_strides(std::vector<double>{0.25, 0.5, 0.75}, true), (std::vector<std::size_t>{1, 2, 3}));
  // Round strides not wanted, uneven, falling, or too few values.
  EXPECT_EQ(number_strides(range(0, 10, 4), false), (std::vector<std::size_t>{1, 2, 3, 4}));
  EXPECT_EQ(number_strides(std::vector<double>{0, 1, 3}, true), (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(number_strides(range(10, -1, 3), true), (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(number_strides(std::vector<double>{}, true), (std::vector<std::size_t>{1}));
  EXPECT_EQ(number_strides(std::vector<double>{kNan, kNan, kNan}, true), (std::vector<std::size_t>{1, 2, 3}));
}

TEST(NumbersFrom, RoundStarts) {
  EXPECT_EQ(numbers_from(range(5, 5, 10), 2, true), 1u);  // 10, not 5
  EXPECT_EQ(numbers_from(range(5, 5, 10), 2, false), 0u);
  EXPECT_EQ(numbers_from(range(0, 10, 11), 2, true), 0u);
  EXPECT_EQ(numbers_from(range(1, 1, 10), 5, true), 4u);  // 5
  EXPECT_EQ(numbers_from(std::vector<double>{0.5, 1.5, 2.5}, 2, true), 0u);  // none fits: 0
  EXPECT_EQ(numbers_from(std::vector<double>{1, 2, 4}, 2, true), 0u);       // uneven
  // A single label goes to the roundest value, the earliest on ties.
  EXPECT_EQ(numbers_from(std::vector<double>{20, 25, 30}, 3, true), 0u);
  EXPECT_EQ(numbers_from(std::vector<double>{3, 6, 9, 12}, 4, true), 0u);
  EXPECT_EQ(numbers_from(std::vector<double>{-5, 0, 5}, 3, true), 1u);
  EXPECT_EQ(numbers_from(std::vector<double>{15, 20, 25}, 10, true), 1u);
  EXPECT_EQ(numbers_from(std::vector<double>{0.001, 0.002, 0.003}, 3, true), 0u);
  EXPECT_EQ(numbers_from(std::vector<double>{1e300, 2e300, 3e300}, 3, true), 0u);
}

TEST(NumbersClear, CentredAndInside) {
  // Ticks 0..100 by 10, 25 px apart, labels 30 px wide.
  const auto pos = range(0, 25, 11);
  const std::vector<double> w(11, 30);
  EXPECT_FALSE(numbers_clear(pos, w, false, 1, 0, 250, 0));
  EXPECT_TRUE(numbers_clear(pos, w, false, 2, 0, 250, 0));
  // Inside mode: a wide first label starts at its tick instead of being
  // centred, and so runs into its neighbour.
  const std::vector<double> p2 = {0, 40};
  const std::vector<double> w2 = {60, 10};
  EXPECT_TRUE(numbers_clear(p2, w2, false, 1, 0, 100, 0));
  EXPECT_FALSE(numbers_clear(p2, w2, true, 1, 0, 100, 0));
  // A label that would cross the high end ends at its tick, reaching back
  // into its neighbour that centring kept clear.
  const std::vector<double> p3 = {60, 100};
  const std::vector<double> w3 = {20, 60};
  EXPECT_TRUE(numbers_clear(p3, w3, false, 1, 0, 100, 0));
  EXPECT_FALSE(numbers_clear(p3, w3, true, 1, 0, 100, 0));
  EXPECT_TRUE(numbers_clear(std::vector<double>{60, 131}, w3, true, 1, 0, 140, 0));
  // Fewer than two kept labels are clear.
  EXPECT_TRUE(numbers_clear(pos, w, false, 20, 0, 250, 0));
  EXPECT_TRUE(numbers_clear(pos, w, false, 1, 0, 250, 10));
  EXPECT_TRUE(numbers_clear(pos, w, false, 1, 0, 250, 50));
}

TEST(NumbersStride, Search) {
  const auto values = range(0, 10, 11);
  const auto pos = range(0, 25, 11);
  const std::vector<double> w(11, 30);
  EXPECT_EQ(numbers_stride(values, pos, w, 0, 250, false, true), 2u);
  EXPECT_EQ(numbers_stride(values, pos, std::vector<double>(11, 20), 0, 250, false, true), 1u);
  // Too wide for any candidate: one label kept.
  EXPECT_EQ(numbers_stride(values, pos, std::vector<double>(11, 1000), 0, 250, false, true), 11u);
  EXPECT_EQ(numbers_stride(std::vector<double>{}, std::vector<double>{}, std::vector<double>{}, 0, 1, false, true), 1u);
  // Step 2 labels 60 px wide, 25 px apart: stride 5 (10 apart in value).
  EXPECT_EQ(numbers_stride(range(0, 2, 30), range(0, 25, 30), std::vector<double>(30, 60), 0, 750, false, true), 5u);
  // Without round strides the search takes the first that clears: 3.
  EXPECT_EQ(numbers_stride(range(0, 2, 30), range(0, 25, 30), std::vector<double>(30, 60), 0, 750, false, false), 3u);
}

}  // namespace thinning_test
