#pragma once
// Fields over both positions: the entry that runs the renderer's chosen field
// statistic for one group of rows, the cells whose two axes are categories
// (counts, aggregates and interval summaries per pair), the measure that
// colours cells, the names of the cell extent columns, and counts turned
// into shares. All pure; none fails: a frame without columns, a position that
// is not Text or a measure that is not Numeric gives an empty frame.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "data/frame.h"
#include "ir/layer.h"
#include "ir/mark.h"
#include "ir/params.h"
#include "transform/bins.h"
#include "transform/smooth.h"
#include "transform/stats.h"
#include "work/meter.h"

namespace kiv::transform {

// The field statistic the renderer picks for a layer, once per layer.
struct FieldStat {
  struct Contours {
    bool operator==(const Contours&) const = default;
  };
  struct Cells {
    bool operator==(const Cells&) const = default;
  };
  struct PairCounts {
    bool proportion = false;
    bool operator==(const PairCounts&) const = default;
  };
  struct PairAggregate {
    std::string measure;
    AggFn agg;
    double p = 0.5;
    bool operator==(const PairAggregate&) const = default;
  };
  struct BinAggregate {
    std::string measure;
    AggFn agg;
    double p = 0.5;
    bool operator==(const BinAggregate&) const = default;
  };
  struct PairIntervals {
    std::string measure;
    bool operator==(const PairIntervals&) const = default;
  };
  std::variant<Contours, Cells, PairCounts, PairAggregate, BinAggregate, PairIntervals> choice;
  bool operator==(const FieldStat&) const = default;
};

// The chosen statistic over one group's rows (the function the renderer
// hands to by_groups): contours, density or bin cells, pair counts, pair or
// bin aggregates, or pair intervals of the layer's first interval kind
// (range when it has none). The grids it makes and a density's kernel work
// are charged to `meter`.
data::DataFrame field_statistic(const data::DataFrame& group, const FieldStat& stat, std::string_view x,
                                std::string_view y, const std::optional<ir::DensitySpec>& density,
                                const Smoothing& smoothing, std::span<const ir::Transform> transforms,
                                const ir::Layer& layer, const BinCut& cut, work::Meter* meter = nullptr);

// One row per pair of categories (first met, empty texts included): "count",
// or "proportion" of all rows with the flag; then x and y. The pairing's
// reads are charged to `meter`, here and in agg2d and pairs2d.
data::DataFrame count2d(const data::DataFrame& frame, std::string_view x, std::string_view y, bool proportion,
                        work::Meter* meter = nullptr);

// One row per pair of categories: the aggregate of the pair's finite
// measure values under the measure's name; then x and y.
data::DataFrame agg2d(const data::DataFrame& frame, std::string_view x, std::string_view y,
                      std::string_view measure, const AggFn& agg, double p, work::Meter* meter = nullptr);

// Interval rows per pair of categories, pairs in first-met order: the lower
// and upper end (with "center") for confidence and deviation; the whiskers
// (with "lower", "middle", "upper") then one row per outlier for box; the
// two range ends otherwise.
data::DataFrame pairs2d(const data::DataFrame& frame, std::string_view x, std::string_view y,
                        std::string_view measure, ir::Transform kind,
                        const std::optional<ir::ConfidenceSpec>& confidence, const std::optional<ir::BoxSpec>& box,
                        const std::optional<ir::RangeSpec>& range, const std::optional<ir::DeviationSpec>& deviation,
                        work::Meter* meter = nullptr);

// The measure that colours cells: "proportion", "count", "density" or none.
std::optional<std::string_view> cell_measure(std::span<const ir::Transform> transforms);

// The cell extent columns: "cell_lower", "cell_upper", "cell_start",
// "cell_end".
std::array<std::string_view, 4> cell_bounds();

// With proportion in the list, a panel's counts (or, without counts, the
// given measure) turned into shares of their total; otherwise, or when no
// share can be made, the frame unchanged.
data::DataFrame share_cells(data::DataFrame frame, std::span<const ir::Transform> transforms,
                            const std::optional<std::string>& measure);

}  // namespace kiv::transform
