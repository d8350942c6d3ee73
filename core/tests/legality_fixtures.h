#pragma once
// Plots written as the figure model's JSON, and small tables, for the
// checker's tests.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "data/frame.h"
#include "grammar/tables.h"
#include "ir/plot.h"
#include "json/json.h"

namespace kiv::legality::testing {

inline ir::PlotSpec plot_of(std::string_view text) {
  auto parsed = json::parse(std::string(text));
  if (!std::holds_alternative<json::Document>(parsed)) {
    ADD_FAILURE() << "not JSON: " << text;
    return {};
  }
  try {
    return ir::read::value<ir::PlotSpec>(std::get<json::Document>(parsed));
  } catch (const ir::read::Failure& f) {
    ADD_FAILURE() << f.message << " in " << text;
    return {};
  }
}

}  // namespace kiv::legality::testing
