#pragma once
// What each position axis may show once every drawn table is computed:
// computed values outside a stated domain lose their place, rows a log axis
// cannot place are reported, and text axes get their category order.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/frame.h"
#include "findings/diagnostic.h"
#include "ir/plot.h"
#include "render/context.h"
#include "render/plan/layer_table.h"
#include "render/plan/stated.h"
#include "values/time.h"

namespace kiv::render::plan {

// Per stated axis: values left out and rows counted.
struct LeftOut {
  std::uint64_t left_out = 0;
  std::uint64_t counted = 0;
  bool operator==(const LeftOut&) const = default;
};

// In the tables of layers with transforms (not line, area, step, ribbon or
// path), values of each stated axis's columns (its field and its cell extent
// columns) beyond the stated ends, widened by max(|high - low|, 1) x 1e-9,
// become NaN, the row's other looked-at values with them. Table i belongs to
// layer i; one count per stated axis.
std::vector<LeftOut> unplace_outside_domains(std::span<const ir::Layer> layers, std::span<data::DataFrame> tables,
                                             std::span<const StatedAxis> stated);
std::vector<LeftOut> unplace_outside_domains(std::span<const ir::Layer> layers, std::span<TableRef> tables,
                                             std::span<const StatedAxis> stated);

// One Warning per stated axis that left something out, in order.
void warn_outside_domains(std::vector<findings::Diagnostic>& diagnostics, std::span<const StatedAxis> stated,
                          std::span<const LeftOut> counts);

// On a log axis: one Warning when some value of the field (already in log
// positions) over the tables is not finite.
void warn_unplaceable(std::vector<findings::Diagnostic>& diagnostics, std::span<const data::DataFrame* const> tables,
                      std::string_view field, bool log, std::string_view axis_word);

// (category, value) pairs that order a text axis by a statistic.
using CategoryRanks = std::vector<std::pair<std::string, double>>;

// The categories of a text axis over the tables in the order the plot's
// `order` asks for, reversed on y; none when no table holds it as text.
//
// Ordering by another column sorts by each category's value (a category
// without one counts 0), equal values keeping their first-seen order, and
// categories whose value is NaN after all others in their first-seen order:
// a NaN compares with nothing, so it gets a place of its own rather than one
// that depends on the sorting algorithm.
std::optional<std::vector<std::string>> detect_categories(std::span<const data::DataFrame* const> tables,
                                                          const ir::PlotSpec& plot, std::string_view field,
                                                          bool reverse, const std::optional<CategoryRanks>& ranks,
                                                          work::Meter* meter = nullptr);

// The time unit of the first layer's request table holding the field as
// moments.
std::optional<time::TimeUnit> detect_time(const RenderContext& context, std::string_view field);

}  // namespace kiv::render::plan
