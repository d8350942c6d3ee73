#include "wire/ceilings.h"

#include <fmt/format.h>

#include <cmath>

#include "ir/read.h"
#include "values/limits.h"
#include "values/num.h"

namespace kiv::wire {

namespace ceilings {
namespace {

// A size as the message shows it: its digits, or words for what has none.
std::string size_text(double v) {
  if (std::isnan(v)) return "not a number";
  if (std::isinf(v)) return v > 0 ? "infinite" : "minus infinite";
  // Past every size that could be meant, digits in full would only bury the
  // message: a short exponent form.
  if (std::fabs(v) >= 1e21) return fmt::format("{}", v);
  return num::shortest(v);
}

bool size_fits(double v) { return std::isfinite(v) && v >= 0.0 && v <= limits::kLargestSize; }

std::optional<std::string> theme_size(const ir::ThemeSpec& theme, std::string_view subject) {
  for (auto [dim, value] : {std::pair{"width", theme.width}, std::pair{"height", theme.height}}) {
    if (!value || size_fits(*value)) continue;
    return fmt::format(
        "kiv: `theme({} = {})` of {} is not a size this engine draws: a width or height must be at least 0 and at "
        "most {} px.",
        dim, size_text(*value), subject, num::shortest(limits::kLargestSize));
  }
  return std::nullopt;
}

std::string layers_message(std::size_t layers) {
  return fmt::format("kiv: a plot holds {} layers; this engine draws at most {} in one plot.", layers, limits::kMostLayers);
}

std::string cells_message() {
  return fmt::format(
      "kiv: the page holds more than {} cells, counted over every nested page; this engine draws at most {}.",
      limits::kMostCells, limits::kMostCells);
}

// Walks the figure, counting cells across nested pages.
std::optional<std::string> walk(const ir::Figure& figure, std::size_t& cells) {
  if (const ir::PlotSpec* plot = figure.plot()) {
    if (plot->layers.size() > limits::kMostLayers) return layers_message(plot->layers.size());
    return std::nullopt;
  }
  const ir::PageSpec& page = *figure.page();
  cells += page.cells.size();
  if (cells > limits::kMostCells) return cells_message();
  for (const ir::Figure& cell : page.cells)
    if (auto m = walk(cell, cells)) return m;
  return std::nullopt;
}

// The sizes as written, in the order `walk` visits the figure.
std::optional<std::string> size_walk(const ir::Figure& figure) {
  if (const ir::PlotSpec* plot = figure.plot()) return theme_size(plot->theme.resolved(), "a plot");
  const ir::PageSpec& page = *figure.page();
  if (auto m = theme_size(page.theme, "a page")) return m;
  for (const ir::Figure& cell : page.cells)
    if (auto m = size_walk(cell)) return m;
  return std::nullopt;
}

bool arrangement(json::Value arrange) {
  try {
    (void)ir::read::value<ir::Arrange>(arrange);
    return true;
  } catch (const ir::read::Failure&) {
    return false;
  }
}

struct WrittenWalk {
  json::Document& doc;
  std::size_t cells = 0;
  std::optional<std::string> message;
};

// Reads each element of a list on its own and drops it, then leaves the
// list empty; a list with an element that does not read keeps only that
// element, so that reading the whole fails as it would have.
template <class T>
void read_apart(json::Document& doc, json::Value list) {
  const json::Items items = list.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    try {
      (void)ir::read::value<T>(items[i]);
    } catch (const ir::read::Failure&) {
      doc.keep_items(list, i, 1);
      return;
    }
  }
  doc.keep_items(list, 0, 0);
}

// The walk `walk` makes, over the figure as written and in the same order.
// Once a ceiling is passed, the rest is still walked: every long list is
// read apart, the cells of a page after its own cells.
void walk_written(WrittenWalk& walk, json::Value figure) {
  if (figure.kind() != json::Kind::Object) return;
  const std::optional<json::Value> arrange = figure.find("arrange");
  const std::optional<json::Value> page_cells = figure.find("cells");
  if (arrange && page_cells) {
    if (page_cells->kind() != json::Kind::Array || !arrangement(*arrange)) return;
    const json::Items items = page_cells->items();
    walk.cells += items.size();
    if (walk.cells > limits::kMostCells && !walk.message) walk.message = cells_message();
    for (const json::Value cell : items) walk_written(walk, cell);
    if (walk.message) read_apart<ir::Figure>(walk.doc, *page_cells);
    return;
  }
  // Without "arrange" or "cells" an object never reads as a page.
  const std::optional<json::Value> layers = figure.find("layers");
  if (!layers || layers->kind() != json::Kind::Array || layers->items().size() <= limits::kMostLayers) return;
  if (!walk.message) walk.message = layers_message(layers->items().size());
  read_apart<ir::Layer>(walk.doc, *layers);
}

}  // namespace
}  // namespace ceilings

std::optional<std::string> past_ceiling(const ir::Figure& figure) {
  std::size_t cells = 0;
  return ceilings::walk(figure, cells);
}

std::optional<std::string> size_past_ceiling(const ir::Figure& figure) {
  using namespace ceilings;
  if (auto m = size_walk(figure)) return m;
  // Every stated size fits; a page's size summed from its cells may not.
  const char* what = figure.page() ? "page" : "plot";
  for (bool width : {true, false}) {
    const double v = figure.ask(width).value_or(width ? ir::kDefaultWidth : ir::kDefaultHeight);
    if (size_fits(v)) continue;
    return fmt::format("kiv: the {} comes to {} px {}, past what this engine draws: a width or height must be at "
                       "least 0 and at most {} px.",
                       what, size_text(v), width ? "wide" : "high", num::shortest(limits::kLargestSize));
  }
  return std::nullopt;
}

std::optional<std::string> past_ceiling_as_written(json::Document& figure) {
  using namespace ceilings;
  WrittenWalk walk{.doc = figure, .cells = 0, .message = std::nullopt};
  walk_written(walk, figure.root());
  return walk.message;
}

std::optional<std::string> gif_past_ceiling(const ir::Figure& figure, double scale) {
  using namespace ceilings;
  const double w = figure.ask(true).value_or(ir::kDefaultWidth) * scale;
  const double h = figure.ask(false).value_or(ir::kDefaultHeight) * scale;
  if (!(w * h <= limits::kMostGifPixels))
    return fmt::format("kiv: a GIF frame of {} x {} px at `--scale {}` is past the largest frame, {} pixels; use a "
                       "smaller scale.",
                       size_text(std::round(w)), size_text(std::round(h)), size_text(scale),
                       num::shortest(limits::kMostGifPixels));
  return std::nullopt;
}

}  // namespace kiv::wire
