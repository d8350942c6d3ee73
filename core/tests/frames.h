#pragma once
// Helpers for tests of tables and transforms: number lists compared with NaN
// equal to NaN and the sign of zero kept, and short column readers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/frame.h"

namespace kiv::testing {

using Nums = std::vector<double>;
using Strs = std::vector<std::string>;

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kInf = std::numeric_limits<double>::infinity();

// Exact equality, NaN equal to NaN, -0 differing from 0; `tolerance` above 0
// compares within it instead.
inline void expect_nums(const Nums& got, const Nums& want, const std::string& what = "", double tolerance = 0) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << what << " at " << i << ": " << got[i];
    } else if (tolerance > 0) {
      EXPECT_NEAR(got[i], want[i], tolerance) << what << " at " << i;
    } else {
      EXPECT_EQ(got[i], want[i]) << what << " at " << i;
      EXPECT_EQ(std::signbit(got[i]), std::signbit(want[i])) << what << " at " << i << ": sign of zero";
    }
  }
}

// A Numeric column's values, or a failed expectation and an empty list.
inline Nums nums(const data::DataFrame& f, std::string_view name) {
  const auto* c = f.float_col(name);
  EXPECT_NE(c, nullptr) << "no Numeric column " << name;
  return c ? *c : Nums{};
}

inline Strs strs(const data::DataFrame& f, std::string_view name) {
  const auto* c = f.str_col(name);
  EXPECT_NE(c, nullptr) << "no Text column " << name;
  return c ? c->strings() : Strs{};
}

// Frames equal column by column, NaN equal to NaN.
inline void expect_frame(const data::DataFrame& got, const data::DataFrame& want, const std::string& what = "") {
  EXPECT_EQ(got.nrows, want.nrows) << what;
  ASSERT_EQ(got.columns.size(), want.columns.size()) << what;
  for (const auto& [name, col] : want.columns) {
    const data::Column* other = got.column(name);
    ASSERT_NE(other, nullptr) << what << ": no column " << name;
    if (const auto* n = col.numeric()) {
      ASSERT_NE(other->numeric(), nullptr) << what << ": " << name << " is not Numeric";
      EXPECT_EQ(other->numeric()->time, n->time) << what << ": " << name;
      expect_nums(other->numeric()->values, n->values, what + ": " + name);
    } else {
      ASSERT_NE(other->text(), nullptr) << what << ": " << name << " is not Text";
      EXPECT_EQ(*other->text(), *col.text()) << what << ": " << name;
    }
  }
}

}  // namespace kiv::testing
