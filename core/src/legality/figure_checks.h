#pragma once
// The checker of a whole figure: every plot's own checks, the size arithmetic
// of pages, and the rules that exist only because plots share a page (one
// category order, one scale and one panel split per shared axis column).
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "findings/diagnostic.h"
#include "grammar/tables.h"
#include "ir/channel.h"
#include "ir/figure.h"
#include "ir/plot.h"
#include "ir/theme.h"
#include "legality/table_answers.h"
#include "work/meter.h"

namespace kiv::legality {

// The smallest size a theme may state, in px.
inline constexpr double kSmallestSize = 40.0;

// Every plot's findings in cell order (nested pages depth first), then the
// page's size findings, then for a page the shared-axis rules. The rows the
// checks read, and the clusterings a page's rules fit, are charged to
// `meter`; a question the checks put to a table's rows is answered once for
// the whole figure.
findings::Diagnostics check_figure(const ir::Figure& figure, const data::Tables& tables, work::Meter* meter = nullptr);

// A page's size findings, appended to `out`: panel settings on a page theme
// (Unsupported), its stated width and height, the stated sizes along the
// arrangement against the page, the sizes across it against each other; then
// every cell, a nested page taking this page's size as its default. A plot
// adds nothing.
void check_page_fits(findings::Diagnostics& out, const ir::Figure& figure, double default_width, double default_height);

// A theme's `width` and `height` must be finite and at least 40 px; `subject`
// names what asks for the size ("the plot", "the page") and `advice` closes
// the message.
void check_theme_size(findings::Diagnostics& out, const ir::ThemeSpec& theme, std::string_view subject,
                      std::string_view advice);

// The page rules over a page's plots, in cell order; each appends to `out`
// and reports an (axis, column) at most once.
// Clustering layers must derive one category order per axis column; each
// clustering is charged to the answers' meter, and the categories of each
// clustered column are asked of `answers`.
void check_cluster_orders(std::span<const std::reference_wrapper<const ir::PlotSpec>> plots, const data::Tables& tables,
                          TableAnswers& answers, findings::Diagnostics& out);
// Flat plots must read a shared axis column on one scale with one set of
// limits.
void check_page_scales(std::span<const std::reference_wrapper<const ir::PlotSpec>> plots, findings::Diagnostics& out);
// Flat plots must split a shared axis column into panels the same way.
void check_panel_splits(std::span<const std::reference_wrapper<const ir::PlotSpec>> plots, findings::Diagnostics& out);

// The width (or height) each cell states, in cell order; cells that state
// none are skipped.
std::vector<double> stated_cell_sizes(std::span<const ir::Figure> cells, bool width);

// Each size as "{}px", in the shortest form of the number.
std::vector<std::string> pixel_texts(std::span<const double> sizes);

}  // namespace kiv::legality
