#pragma once
// Flows: rows move through a sequence of categorical stage columns. Each
// distinct path of categories is a band as thick as the weight of its rows;
// at every stage the bands are stacked, grouped by their category there and
// ordered within a node by their categories at the nearest stages. All in
// weight units: spacing and scaling are the drawing's business.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "work/meter.h"

namespace kiv::transform {

// The columns of a flow's frames: the stage a node stands at, and the path a
// link follows.
inline constexpr char kFlowStage[] = "stage";
inline constexpr char kFlowPath[] = "path";

struct FlowPath {
  std::vector<std::string> names;    // the category at each stage
  std::vector<std::size_t> indices;  // its position among its stage's categories
  double weight = 0.0;               // above 0
  std::vector<double> offsets;       // where the band starts at each stage

  bool operator==(const FlowPath&) const = default;
};

struct FlowLayout {
  std::vector<std::string> stages;
  // Per stage, the categories in display order: the declared levels that
  // occur, else the distinct non-empty values in first-seen order.
  std::vector<std::vector<std::string>> categories;
  // The distinct paths with weight above 0, in the order their first row
  // was met.
  std::vector<FlowPath> paths;

  bool operator==(const FlowLayout&) const = default;
};

// None with fewer than two stages, no rows, a stage that is not a Text
// column, or no path of positive weight. A row with an empty stage value (or
// one outside the declared levels) takes no part; rows weigh 1 without a
// Numeric weight column, else their finite non-negative value, 0 otherwise.
// Charged to `meter` before the work: each row keyed at each stage and
// among the paths (kRowsPerKey rows read each), each stage's declared
// levels, walked to put its categories in order however few rows the frame
// holds (as rows read), and, once the paths are known, each path's record at
// each stage (kRowsPerPathStage rows read) and their stacking
// (`stacking_steps`).
// What each distinct path costs at each stage beyond its sorts, counted as
// this many rows read: its category's name copied, its index and offset
// kept, its record allocated and freed (measured at about 1.5 us a path of
// two stages over many small cuts).
inline constexpr double kRowsPerPathStage = 110;
// What keying a row costs, counted as this many rows read: its text at a
// stage hashed and looked up among the stage's values, or its categories
// among the paths (measured at about 30 ns each over rows of random values).
inline constexpr double kRowsPerKey = 4;

std::optional<FlowLayout> flow_layout(const data::DataFrame& frame, std::span<const std::string> stages,
                                      std::optional<std::string_view> weight, work::Meter* meter = nullptr);

// The sort steps charged for stacking `paths` paths through `stages` stages:
// at each stage the paths are sorted once, ranked outward twice and a table
// of their run minima (n log n entries) built up to three times, each path's
// record made besides: eight sorts' worth of n log2 n a stage.
double stacking_steps(std::size_t paths, std::size_t stages);

// One row per node (stage, category) with some weight: "stage" (declared in
// stage order), "name", "cell_lower", "cell_upper" and the midpoint under
// `y` (not written when `y` is empty or "stage"). The empty frame without a
// layout.
data::DataFrame flow_nodes(const data::DataFrame& frame, std::span<const std::string> stages,
                           std::optional<std::string_view> weight, std::string_view y, work::Meter* meter = nullptr);

// One row per band and stage, bands in the lexicographic order of their
// category indices and labelled "p0", "p1", …: "path", "stage",
// "cell_lower", "cell_upper", the midpoint under `y` (as for nodes), and
// each stage column holding the band's category there (with the input's
// declared levels). The empty frame without a layout.
data::DataFrame flow_bands(const data::DataFrame& frame, std::span<const std::string> stages,
                           std::optional<std::string_view> weight, std::string_view y);
// The same with only the stage columns named in `carried`: a caller that
// reads few of them by name spares the table a copy of every stage's
// category on every row.
data::DataFrame flow_bands(const data::DataFrame& frame, std::span<const std::string> stages,
                           std::optional<std::string_view> weight, std::string_view y,
                           std::span<const std::string> carried, work::Meter* meter = nullptr);

}  // namespace kiv::transform
