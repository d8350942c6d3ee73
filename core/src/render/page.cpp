#include "render/page.h"

#include <fmt/format.h>

#include <algorithm>

#include "render/svg/renderer.h"

namespace kiv::render::page {

namespace {

constexpr double kGap = ir::kCellGap;
constexpr std::size_t kPageRoom = 98304;

}  // namespace

void place(const ir::Figure& figure, double x0, double y0, double x1, double y1, std::vector<Cell>& cells) {
  if (const ir::PlotSpec* plot = figure.plot()) {
    cells.push_back(Cell{plot, x0, y0, x1, y1});
    return;
  }
  const ir::PageSpec& page = *figure.page();
  const bool beside = page.arrange == ir::Arrange::Beside;
  const double length = beside ? x1 - x0 : y1 - y0;
  const std::size_t n = page.cells.size();
  const double gaps = n == 0 ? 0.0 : kGap * static_cast<double>(n - 1);
  const double avail = std::max(length - gaps, 0.0);

  std::vector<std::optional<double>> answers;
  answers.reserve(n);
  double fixed_sum = 0.0;
  std::size_t flexible = 0;
  for (const auto& child : page.cells) {
    answers.push_back(child.ask(beside));
    if (answers.back())
      fixed_sum += *answers.back();
    else
      ++flexible;
  }

  std::vector<double> sizes(n);
  if (flexible > 0) {
    const double share = std::max((avail - fixed_sum) / static_cast<double>(flexible), 0.0);
    for (std::size_t i = 0; i < n; ++i) sizes[i] = answers[i] ? *answers[i] : share;
  } else {
    // Fixed sizes are stretched or shrunk to fill the room exactly.
    const double factor = fixed_sum > 0.0 ? avail / fixed_sum : 1.0;
    for (std::size_t i = 0; i < n; ++i) sizes[i] = *answers[i] * factor;
  }

  double at = beside ? x0 : y0;
  for (std::size_t i = 0; i < n; ++i) {
    if (beside)
      place(page.cells[i], at, y0, at + sizes[i], y1, cells);
    else
      place(page.cells[i], x0, at, x1, at + sizes[i], cells);
    at += sizes[i] + kGap;
  }
}

std::vector<std::vector<std::size_t>> groups(const std::vector<Drawn>& drawings, Axis axis) {
  std::vector<std::pair<std::string, std::vector<std::size_t>>> named;
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    const std::string& field = axis == Axis::X ? drawings[i].x.field : drawings[i].y.field;
    if (field.empty()) continue;
    auto it = std::find_if(named.begin(), named.end(), [&](const auto& g) { return g.first == field; });
    if (it == named.end())
      named.push_back({field, {i}});
    else
      it->second.push_back(i);
  }
  std::vector<std::vector<std::size_t>> out;
  for (auto& [name, members] : named)
    if (members.size() >= 2) out.push_back(std::move(members));
  return out;
}

PageResult render(const ir::Figure& page, const data::Tables& tables) {
  const double width = page.ask(true).value_or(ir::kDefaultWidth);
  const double height = page.ask(false).value_or(ir::kDefaultHeight);
  std::vector<Cell> cells;
  place(page, 0.0, 0.0, width, height, cells);

  // Sharing categories and limits between cells and aligning their plot
  // areas come with the page's second and third drawings; each cell is drawn
  // once here, with the default fit.
  PageResult result;
  std::string& doc = result.svg;
  doc.reserve(kPageRoom);
  svg::write_root(doc, width, height, svg::kPageRole, fmt::format("A page of {} plots", cells.size()));
  if (std::any_of(cells.begin(), cells.end(),
                  [](const Cell& c) { return svg::paints_background(c.plot->theme.resolved()); }))
    svg::write_page_background(doc, width, height);

  for (const Cell& cell : cells) {
    svg::SvgRenderer settings =
        svg::cell_settings(cell.plot->theme.resolved(), cell.x1 - cell.x0, cell.y1 - cell.y0);
    settings.position = svg::Position{cell.x0, cell.y0};
    Drawn drawn = settings.draw(*cell.plot, tables);
    doc += drawn.svg;
    for (auto& d : drawn.diagnostics) result.diagnostics.push_back(std::move(d));
  }
  doc += "</svg>\n";
  return result;
}

}  // namespace kiv::render::page
