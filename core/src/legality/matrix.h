#pragma once
// The rules matrix: the grammar's rule table as front ends read it from
// `kiv-cli --rules`, and the mark-and-transform and transform-job rules it is
// computed from. The matrix is built on every call from the same functions the
// checker uses, never kept as a stored document; its keys, lists, orders and
// words are an external interface.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/plot_space.h"
#include "ir/mark.h"

namespace kiv::legality {

// What a mark makes of a transform in its layer.
enum class TransformState : std::uint8_t { None, Combines, Required };
inline constexpr std::array<std::string_view, 3> kTransformStateNames = {"none", "combines", "required"};
constexpr std::string_view name(TransformState s) { return kTransformStateNames[static_cast<std::size_t>(s)]; }

// The checker's verdict on a transform in a mark's layer.
TransformState mark_takes_transform(ir::Mark mark, ir::Transform transform);
// Whether a mark takes a transform at all: combines with it or requires it.
bool mark_takes(ir::Mark mark, ir::Transform transform);

// The jobs a transform does, as the matrix words them ("extent", "measure",
// "scale", "position"), in a fixed order per transform; repel does none.
std::span<const std::string_view> transform_jobs_wire(ir::Transform transform);


// The 24 transforms of the matrix (every kind but box) in chain order.
inline constexpr std::array<ir::Transform, 24> kChainOrder = {
    ir::Transform::Bin,       ir::Transform::Smooth,     ir::Transform::Count,     ir::Transform::Density,
    ir::Transform::Proportion, ir::Transform::Sum,       ir::Transform::Mean,      ir::Transform::Median,
    ir::Transform::Max,       ir::Transform::Min,        ir::Transform::Quantile,  ir::Transform::Range,
    ir::Transform::Confidence, ir::Transform::Deviation, ir::Transform::SmoothBand, ir::Transform::Bounds,
    ir::Transform::Partition, ir::Transform::Flow,       ir::Transform::Layout,    ir::Transform::Cluster,
    ir::Transform::Dodge,     ir::Transform::Stack,      ir::Transform::Jitter,    ir::Transform::Repel};

// The style settings, in matrix order.
inline constexpr std::array<std::string_view, 12> kSettingNames = {
    "color", "opacity", "size", "shape", "pattern", "border_color", "border_size", "caps", "center", "nudge",
    "arrow", "reach"};

// The transforms a mark takes, for messages about those it does not: over
// the chain order without the collision kinds, the ones the mark combines
// with or requires, as code lists: (the others, the summaries).
struct MarkTakes {
  std::string others;
  std::string summaries;
  bool operator==(const MarkTakes&) const = default;
};
MarkTakes cell_mark_takes(ir::Mark mark);

// Whether a space draws a mark at all.
bool space_draws(grammar::PlotSpace space, ir::Mark mark);

// The records of the matrix. Every word is a static text.
struct MarkInfo {
  std::string_view name;
  bool drawable = true;
  bool operator==(const MarkInfo&) const = default;
};

struct RuleCell {
  std::string_view mark;
  std::string_view channel;
  std::string_view obligation;
  std::string_view accepts;
  std::optional<std::string_view> renders;  // written as null when none
  bool settable = false;
  bool operator==(const RuleCell&) const = default;
};

struct SettingCell {
  std::string_view setting;
  std::string_view mark;
  bool settable = false;
  std::span<const std::string_view> values;  // the allowed value words, possibly none
};

struct TransformInfo {
  std::string_view name;
  std::string_view transform_class;  // the key "class"
  std::span<const std::string_view> jobs;
};

struct TransformCell {
  std::string_view transform;
  std::string_view mark;
  std::string_view state;
  bool operator==(const TransformCell&) const = default;
};

struct ChainCell {
  std::string_view a;
  std::string_view b;
  bool legal = true;
  std::optional<std::string_view> job;  // the key is left out when none
  bool operator==(const ChainCell&) const = default;
};

struct SpaceCell {
  std::string_view space;
  std::string_view mark;
  bool drawn = false;
  bool operator==(const SpaceCell&) const = default;
};

struct RulesMatrix {
  std::vector<MarkInfo> marks;                   // 14
  std::vector<std::string_view> channels;        // 11
  std::vector<RuleCell> cells;                   // 154: marks outer, channels inner
  std::vector<std::string_view> settings;        // 12
  std::vector<SettingCell> setting_cells;        // 168: settings outer, marks inner
  std::vector<TransformInfo> transforms;         // 24, chain order
  std::vector<TransformCell> transform_cells;    // 336: transforms outer, marks inner
  std::vector<ChainCell> chain_cells;            // 552: a outer, b inner, a != b
  std::vector<std::string_view> spaces;          // 7
  std::vector<SpaceCell> space_cells;            // 98: spaces outer, marks inner
};

// Builds the matrix. Never fails.
RulesMatrix rules_matrix();

// The matrix as indented JSON (two spaces per level, keys in record order,
// no final line feed), or the JSON writer's reason for refusing it.
struct MatrixText {
  std::string text;
  std::optional<std::string> error;
};
MatrixText print_rules_matrix(const RulesMatrix& matrix);

}  // namespace kiv::legality
