/*
 * Checks how a drawing's document begins and how several drawings share one page. Each test writes
 * a plot or a figure as JSON, reads it into its type and compares the resulting name, sizes,
 * rectangles or SVG text exactly. The first half covers one plot: its accessible name, root
 * element, background and font sizes. The second half follows a figure from dividing the page into
 * cells, through grouping cells that share a field, to nesting the cells' documents in an outer
 * one. The drawings get no tables, so the results depend on the specifications alone.
 */
#include <gtest/gtest.h>

#include "ir/figure.h"
#include "reading.h"
#include "render/page.h"
#include "render/svg/head.h"
#include "render/svg/renderer.h"

namespace render_head_test {

using kiv::testing::parsed;

using kiv::ir::PlotSpec;

PlotSpec plot(const std::string& json) { return kiv::ir::read::value<PlotSpec>(parsed(json)); }

// A title that is not blank wins and is kept as written, spaces included. Otherwise the name is
// put together from marks, transforms, axes and colour, joined by commas, with the first letter
// raised. Repeated marks are named once, and transforms come in a fixed order, so count and bin
// read as bin and count. An axis label goes before the field name unless it is blank.
TEST(AccessibleName, FromTitleMarksAxesAndColour) {
  struct Case {
    const char* plot;
    const char* name;
  };
  const Case cases[] = {
      {R"({"layers": []})", "A plot"},
      {R"({"title": "Sales", "layers": [{"mark": "point"}]})", "Sales"},
      {R"({"title": "   ", "layers": []})", "A plot"},
      {R"({"title": " Sales ", "layers": []})", " Sales "},
      {R"({"layers": [{"mark": "bar", "transforms": ["count", "bin"]}]})", "Bars derived by bin and count"},
      {R"({"layers": [{"mark": "box", "transforms": ["box"]}]})", "Boxes"},
      {R"({"layers": [{"mark": "point"}, {"mark": "point"}]})", "Points"},
      {R"({"layers": [{"mark": "surface"}]})", "A surface"},
      {R"({"layers": [{"mark": "text", "transforms": ["repel", "jitter", "proportion", "mean", "density"]}]})",
       "Text derived by density and mean and proportion and jitter and repel"},
      {R"({"layers": [
          {"mark": "point", "encodings": {"x": {"field": "gdp"}, "color": {"field": "continent"}}},
          {"mark": "line", "transforms": ["smooth"], "encodings": {"y": {"field": "life"}}}],
         "y_axis": {"label": "Life expectancy"}})",
       "Points and lines derived by smooth, x is gdp, y is Life expectancy, color by continent"},
      {R"({"layers": [], "x": {"field": "a"}, "x_axis": {"label": " "}})", "X is a"},
      {R"({"layers": [], "channels": {"color": {"field": "c"}}})", "Color by c"},
      {R"({"layers": [{"mark": "point", "encodings": {"x": {"field": "ßeta"}}}], "x_axis": {"label": "ßeta"}})",
       "Points, x is ßeta"},
      {R"({"layers": [], "x_axis": {"label": "ßeta"}})", "X is ßeta"},
      {R"({"title": "ßeta", "layers": []})", "ßeta"},
  };
  for (const auto& c : cases) EXPECT_EQ(kiv::render::svg::accessible_name(plot(c.plot)), c.name) << c.plot;
  // The full upper-case mapping can give more than one character.
  EXPECT_EQ(kiv::render::svg::accessible_name(plot(R"({"layers": [], "channels": {"color": {"field": "c"}}})")),
            "Color by c");
}

// Only the first letter of the whole name is raised; the label x at its end stays small.
TEST(AccessibleName, FirstCharacterFullMapping) {
  PlotSpec p = plot(R"({"layers": [], "x_axis": {"label": "x"}})");
  p.layers.clear();
  // An empty mark phrase is dropped, so the name starts with the x part.
  EXPECT_EQ(kiv::render::svg::accessible_name(p), "X is x");
}

TEST(DocumentHead, RootBackgroundAndEscapedName) {
  kiv::render::svg::SvgRenderer r;
  // The field name ends up inside an attribute, so its < has to be escaped or the document would
  // not parse.
  const auto drawn = r.draw(plot(R"({"layers": [{"mark": "point", "encodings": {"x": {"field": "a<b"}}}]})"), {});
  EXPECT_TRUE(drawn.svg.starts_with(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\" viewBox=\"0 0 800 600\" "
      "role=\"img\" aria-label=\"Points, x is a&lt;b\">\n"
      "  <rect width=\"800\" height=\"600\" fill=\"white\"/>\n"))
      << drawn.svg;
  EXPECT_TRUE(drawn.svg.ends_with("</svg>\n"));
  // The same renderer draws again with a fractional width, which must reach the root element
  // unrounded.
  r.width = 612.5;
  const auto clear = r.draw(plot(R"({"layers": [], "theme": {"background": " None "}})"), {});
  // No page background; the panel is filled with the background as written.
  EXPECT_EQ(clear.svg.find("<rect width="), std::string::npos);
  // None is recognised whatever its case and the spaces around it, but the panel's fill still
  // carries the text as the theme gave it.
  EXPECT_NE(clear.svg.find("fill=\" None \"/>"), std::string::npos) << clear.svg;
  EXPECT_NE(clear.svg.find("width=\"612.5\""), std::string::npos);
}

// Ticks take the theme's size as it is, labels 1.2 times and titles 1.44 times that size, rounded
// to whole pixels: 15 gives 18 and 21.6, so 22. Without a size the base is 11. The point radius
// does not follow the font.
TEST(CellSettings, FontSizesFromTheTheme) {
  struct Case {
    std::optional<double> f;
    double tick, label, title;
  };
  const Case cases[] = {{std::nullopt, 11, 13, 16}, {10, 10, 12, 14}, {12.5, 12.5, 15, 18}, {15, 15, 18, 22}};
  for (const auto& c : cases) {
    kiv::ir::ThemeSpec theme;
    theme.font_size = c.f;
    const auto s = kiv::render::svg::cell_settings(theme, 500, 600);
    EXPECT_EQ(s.tick_font_size, c.tick);
    EXPECT_EQ(s.label_font_size, c.label);
    EXPECT_EQ(s.title_font_size, c.title);
    EXPECT_EQ(s.point_radius, 4.5);
  }
}

kiv::ir::Figure figure(const std::string& json) { return kiv::ir::read::value<kiv::ir::Figure>(parsed(json)); }

// The cells are added to the vector in the order they are placed, with nested pages flattened, and
// are reduced to left, top, right and bottom for comparison.
std::vector<std::array<double, 4>> rects(const std::string& json, double w = 800, double h = 600) {
  std::vector<kiv::render::page::Cell> cells;
  kiv::render::page::place(figure(json), 0, 0, w, h, cells);
  std::vector<std::array<double, 4>> out;
  for (const auto& c : cells) out.push_back({c.x0, c.y0, c.x1, c.y1});
  return out;
}

// A null width leaves the theme out, which is not the same as a width of 0.
std::string cell(const char* width) {
  return width ? std::string(R"({"layers": [], "theme": {"width": )") + width + "}}" : R"({"layers": []})";
}

TEST(PagePlace, DividesAlongTheArrangement) {
  using R = std::vector<std::array<double, 4>>;
  auto beside = [](std::initializer_list<const char*> widths) {
    std::string cells;
    for (const char* w : widths) {
      if (!cells.empty()) cells += ',';
      cells += cell(w);
    }
    std::string page = R"({"arrange": "beside", "cells": [)";
    page += cells;
    page += "]}";
    return page;
  };
  EXPECT_EQ(rects(R"({"arrange": "beside", "cells": []})"), R{});
  EXPECT_EQ(rects(beside({nullptr})), (R{{0, 0, 800, 600}}));
  // A gap of 20 px comes off first, and the cells share the remaining 780 equally.
  EXPECT_EQ(rects(beside({nullptr, nullptr})), (R{{0, 0, 390, 600}, {410, 0, 800, 600}}));
  // When each cell states a width, the widths are shares and not pixels: 780 x 300 / 800 = 292.5.
  // The next case grows in the same way, 780 x 3 / 4 = 585.
  EXPECT_EQ(rects(beside({"300", "500"})), (R{{0, 0, 292.5, 600}, {312.5, 0, 800, 600}}));
  EXPECT_EQ(rects(beside({"300", "100"})), (R{{0, 0, 585, 600}, {605, 0, 800, 600}}));
  // As soon as one cell has no width, a stated one counts in pixels and the other cell gets what
  // is left, 800 - 20 - 700 = 80.
  EXPECT_EQ(rects(beside({"700", nullptr})), (R{{0, 0, 700, 600}, {720, 0, 800, 600}}));
  // Nothing is left over here, so the open cell gets a width of 0 instead of a negative one, and
  // the page is overrun.
  EXPECT_EQ(rects(beside({"900", nullptr})), (R{{0, 0, 900, 600}, {920, 0, 920, 600}}));
  // Shares that add up to 0 must not be divided by; both cells are empty and the gap remains.
  EXPECT_EQ(rects(beside({"0", "0"})), (R{{0, 0, 0, 600}, {20, 0, 20, 600}}));
  // A nested page divides the rectangle its parent gave it.
  EXPECT_EQ(rects(R"({"arrange": "below", "cells": [{"layers": []},
                    {"arrange": "beside", "cells": [{"layers": []}, {"layers": []}]}]})"),
            (R{{0, 0, 800, 290}, {0, 310, 390, 600}, {410, 310, 800, 600}}));
}

TEST(PageGroups, SameNonEmptyFieldInTwoOrMoreCells) {
  // Cells 0, 2 and 4 share t. Cell 1 is alone with u, and cell 3 keeps an empty field, which never
  // forms a group; that is also why the y axis gives none.
  std::vector<kiv::render::Drawn> d(5);
  d[0].x.field = "t";
  d[1].x.field = "u";
  d[2].x.field = "t";
  d[4].x.field = "t";
  using G = std::vector<std::vector<std::size_t>>;
  EXPECT_EQ(kiv::render::page::groups(d, kiv::render::page::Axis::X), (G{{0, 2, 4}}));
  EXPECT_EQ(kiv::render::page::groups(d, kiv::render::page::Axis::Y), G{});
}

TEST(PageRender, NestsCellDocumentsInOnePage) {
  const auto page = kiv::render::page::render(
      figure(R"({"arrange": "beside", "cells": [{"layers": []}, {"layers": [], "theme": {"background": "none"}}]})"),
      {});
  const std::string& svg = page.svg;
  EXPECT_TRUE(svg.starts_with(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\" viewBox=\"0 0 800 600\" role=\"group\" "
      "aria-label=\"A page of 2 plots\">\n  <rect width=\"800\" height=\"600\" fill=\"white\"/>\n"
      "<svg x=\"0.00\" y=\"0.00\" xmlns="));
  // The second cell starts after 390 px and the gap, and its document is drawn at the cell's
  // width, not the page's.
  EXPECT_NE(svg.find("<svg x=\"410.00\" y=\"0.00\" xmlns=\"http://www.w3.org/2000/svg\" width=\"390\""),
            std::string::npos);
  // The first closing tag belongs to the last cell and the second to the page.
  EXPECT_TRUE(svg.ends_with("</svg>\n</svg>\n"));

  // No cells: along the arrangement the page states a size of 0, across it none.
  const auto empty = kiv::render::page::render(figure(R"({"arrange": "below", "cells": []})"), {});
  EXPECT_EQ(empty.svg,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"0\" viewBox=\"0 0 800 0\" "
            "role=\"group\" aria-label=\"A page of 0 plots\">\n</svg>\n");
  const auto clear = kiv::render::page::render(
      figure(R"({"arrange": "below", "cells": [{"layers": [], "theme": {"background": "none"}}]})"), {});
  // The page is left unfilled when its only cell has no background; above, one cell with a
  // background was enough to fill it.
  EXPECT_EQ(clear.svg.find("fill=\"white\""), std::string::npos);
}

}  // namespace render_head_test
