#pragma once
// Case tables for the figure-model reading tests: each row a text and the
// outcome of reading it as one type ("ok" or the failure message).
#include <gtest/gtest.h>

#include "reading.h"

namespace model_test {

using kiv::testing::outcome;
using kiv::testing::parsed;
using kiv::testing::read;

struct Case {
  const char* text;
  const char* outcome;
};

template <class T, std::size_t N>
void expect_outcomes(const Case (&cases)[N]) {
  for (const auto& c : cases) EXPECT_EQ(outcome<T>(c.text), c.outcome) << c.text;
}

}  // namespace model_test
