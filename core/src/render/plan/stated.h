#pragma once
// The x and y axes whose limits the plot states, in the units written and in
// axis units (log positions on a logarithmic axis).
#include <optional>
#include <string>
#include <vector>

#include "ir/channel.h"
#include "ir/plot.h"
#include "render/layout.h"

namespace kiv::render::plan {

struct StatedAxis {
  std::optional<double> low;   // axis units
  std::optional<double> high;
  std::optional<double> raw_low;  // as written
  std::optional<double> raw_high;
  std::string field;
  ir::Channel channel = ir::Channel::X;
  bool operator==(const StatedAxis&) const = default;
};

// One axis's field, log flag and base as the plot facts hold them.
struct AxisFacts {
  std::string field;
  bool log = false;
  double base = 10.0;
};

// For x then y: an axis with a field whose definition states limits (not
// written by the page) and at least one end placeable in axis units.
std::vector<StatedAxis> stated_axes(const layout::Fit& fit, const ir::PlotSpec& plot, const AxisFacts& x,
                                    const AxisFacts& y);

}  // namespace kiv::render::plan
