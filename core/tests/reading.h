#pragma once
// Helpers for tests of the figure model's readers: read a JSON text as T and
// see the value or the failure message the reading rules produce.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "ir/read.h"

namespace kiv::testing {

inline json::Document parsed(const std::string& text) {
  auto r = json::parse(text);
  EXPECT_TRUE(std::holds_alternative<json::Document>(r)) << text;
  if (!std::holds_alternative<json::Document>(r)) return {};
  return std::get<json::Document>(std::move(r));
}

// "ok" or the failure message.
template <class T>
std::string outcome(const std::string& text) {
  try {
    (void)ir::read::value<T>(parsed(text));
    return "ok";
  } catch (const ir::read::Failure& f) {
    return f.message;
  }
}

template <class T>
T read(const std::string& text) {
  return ir::read::value<T>(parsed(text));
}

// One row of a case table: a reader, the text it reads and its outcome.
struct ReadCase {
  std::string (*reader)(const std::string&);
  const char* text;
  const char* outcome;
};

inline void expect_outcomes(std::initializer_list<ReadCase> cases) {
  for (const auto& c : cases) EXPECT_EQ(c.reader(c.text), c.outcome) << c.text;
}

}  // namespace kiv::testing
