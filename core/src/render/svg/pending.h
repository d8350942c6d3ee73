#pragma once
// PENDING: stand-in for the crowding tally of the text writer, which is
// being built beside the drawing. It keeps the shape the mark loop and the
// closing remarks need and is replaced when the text writer lands.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "legality/diagnostic.h"

namespace kiv::render::svg::pending {

struct Crowding {
  std::uint64_t overlapping = 0;
  std::uint64_t labels = 0;
  // The remark's text comes with the text writer.
  static std::optional<legality::Diagnostic> remark(
      [[maybe_unused]] const std::vector<std::pair<std::optional<std::string>, Crowding>>& list,
      [[maybe_unused]] std::size_t panels, [[maybe_unused]] std::size_t frames) {
    return std::nullopt;
  }
};

}  // namespace kiv::render::svg::pending
