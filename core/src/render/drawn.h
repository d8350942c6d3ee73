#pragma once
// The result of drawing one plot.
#include <optional>
#include <string>
#include <vector>

#include "findings/diagnostic.h"

namespace kiv::render {

// One axis as page composition sees it.
struct AxisFacts {
  std::optional<double> log_base;
  std::string field;  // empty when the axis takes no part in page sharing
  std::optional<std::vector<std::string>> categories;
  double extent_low = 0.0;
  double extent_high = 0.0;
  double domain_low = 0.0;
  double domain_high = 0.0;
  bool geographic = false;
};

struct Drawn {
  std::string svg;
  AxisFacts x;
  AxisFacts y;
  std::vector<findings::Diagnostic> diagnostics;
  std::optional<double> y_title_x;
  double plot_left = 0.0;
  double plot_top = 0.0;
  double plot_right = 0.0;
  double plot_bottom = 0.0;
};

}  // namespace kiv::render
