#pragma once
// The second table-bound checks of a layer's turn, made only when the layer
// has a table: a `rule` placed by exactly one position, stacked groups that
// disagree in sign at one position, and stated limits that cut rows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "findings/diagnostic.h"
#include "legality/check.h"

namespace kiv::legality {

// All of the checks below, in this order. Needs the turn's table.
void check_rules_stacks_limits(const LayerTurn& turn, findings::Diagnostics& out);

// A `rule` layer with two or three positions of its own, or none that the
// plot and its table can decide.
void check_rule(const LayerTurn& turn, findings::Diagnostics& out);
// A stacked layer whose groups, transformed as drawn but not yet piled, hold
// a positive and a negative value at one position.
void check_stack_signs(const LayerTurn& turn, findings::Diagnostics& out);
// Stated limits that remove some rows (Warning) or every row (Error).
void check_limit_cuts(const LayerTurn& turn, findings::Diagnostics& out);

// How two rows' domain values compare in the sign search.
enum class DomainMatch : std::uint8_t { All, Text, Number, Never };

// The first row i (in row order) with values[i] > 0 for which some row j has
// values[j] < 0 and the same domain value, with the first such j; none when
// no row has a partner. Numbers match within 1e-9; NaN and infinite domain
// values never match. Runs in O(n log n) over the rows.
std::optional<std::pair<std::size_t, std::size_t>> opposite_sign_pair(std::span<const double> values,
                                                                      DomainMatch match,
                                                                      const data::Texts* texts,
                                                                      const std::vector<double>* numbers);

}  // namespace kiv::legality
