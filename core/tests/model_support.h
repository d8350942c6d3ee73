#pragma once
// Helpers for the figure-model reading tests: parse a text, read it as T and
// report "ok" or the failure message.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "ir/read.h"
#include "json.h"

namespace model_test {

inline kiv::json::Value parsed(const std::string& text) {
  auto r = kiv::json::parse(text);
  EXPECT_TRUE(std::holds_alternative<kiv::json::Value>(r)) << text;
  if (!std::holds_alternative<kiv::json::Value>(r)) return {};
  return std::get<kiv::json::Value>(std::move(r));
}

template <class T>
std::string outcome(const std::string& text) {
  try {
    (void)kiv::ir::read::value<T>(parsed(text));
    return "ok";
  } catch (const kiv::ir::read::Failure& f) {
    return f.message;
  }
}

template <class T>
T read(const std::string& text) {
  return kiv::ir::read::value<T>(parsed(text));
}

struct Case {
  const char* text;
  const char* outcome;
};

template <class T, std::size_t N>
void expect_outcomes(const Case (&cases)[N]) {
  for (const auto& c : cases) EXPECT_EQ(outcome<T>(c.text), c.outcome) << c.text;
}

}  // namespace model_test
