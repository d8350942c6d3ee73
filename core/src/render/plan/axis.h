#pragma once
// One position axis from the values that feed it: which tick builder it
// uses, how far it reaches beyond the data, which ticks survive and which
// range page composition may share. Around it the small range operations of
// binned cells and slotted positions, and the default y title of computed
// values. Pure functions but for the meter they charge; nothing fails.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/ticks.h"
#include "transform/cells.h"
#include "values/time.h"
#include "work/meter.h"

namespace kiv::render::plan {

using Range = std::pair<double, double>;
// A stated end each, present only when stated and finite.
using StatedLimits = std::pair<std::optional<double>, std::optional<double>>;

// A further column that widens an axis, read from its own table. Both are
// borrowed from the drawing.
struct ColumnRef {
  const data::DataFrame* table = nullptr;
  std::string_view column;
  bool operator==(const ColumnRef&) const = default;
};

// What one axis is built from. Tables hold a field when they have a number
// column of that name; a text column of the name counts as absent.
struct AxisInputs {
  std::span<const data::DataFrame* const> frames;       // set the data range
  std::span<const data::DataFrame* const> slot_frames;  // their values are slot positions
  std::span<const ColumnRef> extra_columns;             // widen the data range
  double base = 10.0;                                   // of a logarithmic axis
  Range reach{0.0, 0.0};  // slots reached before the first and after the last category
  std::string_view field;
  const std::vector<std::string>* categories = nullptr;  // a categorical axis, in drawing order
  bool slotted = false;
  bool include_zero = false;
  bool no_padding = false;
  std::optional<std::uint64_t> tick_count;  // given only when the channel states 2 or more
  bool log = false;                         // values are already exponents of `base`
  std::optional<time::TimeUnit> time_unit;
  StatedLimits limits;  // data units; the caller drops both when high <= low
  std::optional<Range> shared_domain;
  // Charged with the passes over the tables' rows and the sort of slotted
  // positions; none counts nothing.
  work::Meter* meter = nullptr;
};

struct BuiltAxis {
  ticks::TickSpec ticks;
  Range extent{0.0, 1.0};  // what the axis spans, in axis units
  Range domain{0.0, 1.0};  // what the ticks were chosen over
  bool operator==(const BuiltAxis&) const = default;
};

// A table listed more than once (layers drawing one table) is read once.
BuiltAxis build_axis(const AxisInputs& in);

// Smallest and largest value of the column over the tables that hold it
// (NaN skipped, infinities counted); none when the smallest is not finite.
// The rows read are charged to `meter`.
std::optional<Range> channel_range_eff(std::span<const data::DataFrame* const> tables, std::string_view column,
                                       work::Meter* meter = nullptr);

// The span of the slotted positions (finite values of the field) widened by
// half the smallest gap on each side; none with fewer than two positions or
// no gap above 1e-12. The positions' gathering and sort are charged to
// `meter`.
std::optional<Range> slot_support(std::span<const data::DataFrame* const> tables, std::string_view field,
                                  work::Meter* meter = nullptr);

// A range widened by half the smallest slot gap on each side; unchanged when
// there is no gap. Charged as slot_support.
Range widen_to_slot_support(std::span<const data::DataFrame* const> tables, std::string_view field, double low,
                            double high, work::Meter* meter = nullptr);

// The ticks lying in low..high (within (high - low) x 1e-9), and how many.
std::pair<ticks::TickSpec, std::size_t> ticks_inside(const ticks::TickSpec& t, double low, double high);

// The ticks trimmed to the range when at least two remain; otherwise the
// ticks whole with the range of their ends ((0, 1) without ticks).
struct ClippedTicks {
  ticks::TickSpec ticks;
  double low = 0.0;
  double high = 1.0;
  bool operator==(const ClippedTicks&) const = default;
};
ClippedTicks clip_ticks(ticks::TickSpec t, double low, double high);

// The cell columns of each axis.
using transform::CellColumns;
using transform::kCellColumnsX;
using transform::kCellColumnsY;

// How the ticks of a cell axis are settled: 0 keeps the axis ticks, 1 keeps
// them while two lie among the cells, 2 (and any other) picks new ones.
enum class CellFit : std::uint8_t { Keep = 0, KeepIfTwo = 1, Fresh = 2 };

// The range and ticks of an axis along which binned cells lie; the fallback
// range with the axis ticks when the tables hold no cells. `limits` are in
// axis units. The cell columns' rows read are charged to `meter`.
ClippedTicks fit_to_cells(std::span<const data::DataFrame* const> frames, const CellColumns& columns,
                          double fallback_low, double fallback_high, ticks::TickSpec axis_ticks,
                          const StatedLimits& limits, CellFit mode, std::uint64_t count,
                          work::Meter* meter = nullptr);

// A y title named after what the layers compute: "Proportion", "Count",
// "Density", "Share of column", "Depth" or "Distance"; none otherwise.
std::optional<std::string> synth_y_label(std::span<const ir::Layer> layers);

}  // namespace kiv::render::plan
