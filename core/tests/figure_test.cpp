/*
 * Reads figures from JSON text and checks both the value that results and the answers it gives
 * about itself. A figure is either a page of nested figures or a single plot; the reader tries the
 * page first and falls back to the plot, so the same text can fail as one and succeed as the
 * other. When both fail, the caller gets one fixed message wherever the fault lies. The later
 * tests ask a figure that has been read for its plots and for its width and height, both worked
 * out by walking the nested cells.
 */
#include "ir/figure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_support.h"

namespace figure_test {

using kiv::ir::Arrange;
using kiv::ir::Figure;
using kiv::ir::PageSpec;
using kiv::ir::PlotSpec;
using model_test::read;

// The only text a failed read may give. Details of a fault deeper down are not passed on, because
// a fault in one reading may just mean that the other one applies.
constexpr const char* kMismatch = "data did not match any variant of untagged enum Figure";

enum class Shape { Page, Plot, Refused };

// Turns a read into one of three outcomes. On a refusal it also checks the message, so every
// Refused case in the table below tests the wording too.
Shape shape_of(const std::string& text) {
  try {
    Figure f = read<Figure>(text);
    return f.page() ? Shape::Page : Shape::Plot;
  } catch (const kiv::ir::read::Failure& failure) {
    EXPECT_EQ(failure.message, kMismatch) << text;
    return Shape::Refused;
  }
}

struct ShapeCase {
  const char* text;
  Shape shape;
};

TEST(FigureRead, ToldApartByShapePageFirst) {
  // A few pairs are easy to miss. The object form {"below": null} is the same as "below", but any
  // other value inside it is refused. Leaving out the theme is fine, while an explicit null is
  // not.
  const ShapeCase cases[] = {
      {R"({"arrange": "beside", "cells": []})", Shape::Page},
      {R"({"layers": []})", Shape::Plot},
      {R"({"arrange": {"below": null}, "cells": []})", Shape::Page},
      {R"({"arrange": {"below": 1}, "cells": []})", Shape::Refused},
      {R"({"arrange": "Beside", "cells": []})", Shape::Refused},  // no page, and no layers for a plot
      {R"({"arrange": "beside", "cells": [], "theme": null})", Shape::Refused},
      {R"({"arrange": "beside", "cells": [], "theme": {"width": "9"}})", Shape::Refused},
      {R"({"arrange": "beside"})", Shape::Refused},
      {R"({"cells": []})", Shape::Refused},
      // Plot keys are undeclared keys to a page and are skipped.
      {R"({"arrange": "beside", "cells": [], "layers": [{"mark": "dot"}]})", Shape::Page},
      {R"({"arrange": "beside", "cells": [], "note": 1, "note": 2})", Shape::Page},
      // A repeated "cells" fails the page; with layers the object then reads as a plot.
      {R"({"arrange": "beside", "cells": [], "cells": []})", Shape::Refused},
      {R"({"arrange": "beside", "cells": [], "cells": [], "layers": []})", Shape::Plot},
      // So does a page whose cell is unreadable, when the object also reads as a plot.
      {R"({"arrange": "beside", "cells": [{"layers": 1}], "layers": []})", Shape::Plot},
      // Array forms: page first, then plot.
      {R"(["below", [{"layers": []}, {"layers": []}]])", Shape::Page},
      {R"(["below", [{"layers": []}], {}])", Shape::Page},
      {R"(["below", [[null, []]]])", Shape::Page},
      {R"(["below"])", Shape::Refused},
      {R"(["below", [], {}, null])", Shape::Refused},
      {R"(["below", [], "flat", "title"])", Shape::Plot},  // four elements: a plot reading "below"
      {R"([null, []])", Shape::Plot},
      {R"([])", Shape::Refused},
      {R"(null)", Shape::Refused},
      {R"("beside")", Shape::Refused},
      {R"(3)", Shape::Refused},
  };
  for (const auto& c : cases) EXPECT_EQ(shape_of(c.text), c.shape) << c.text;
}

TEST(FigureRead, AnyFailureInsideANestedCellFailsTheWholeFigure) {
  // None of the objects here has layers of its own at the top, so the plot reading cannot rescue
  // them as it does in the table above. The faults sit at different depths and in different parts
  // of a plot, and one uses the array form.
  const char* cases[] = {
      R"({"arrange": "beside", "cells": [{"layers": []}, {"layers": [{"mark": "dot"}]}]})",
      R"({"arrange": "below", "cells": [{"arrange": "beside", "cells": [
          {"layers": []}, {"arrange": "below", "cells": [{"layers": [], "theme": null}]}]}]})",
      R"({"arrange": "below", "cells": [{"arrange": "beside", "cells": [{"layers": [],
          "coord": {"polar": {"start": "up"}}}]}]})",
      R"({"arrange": "below", "cells": [{"layers": [], "x": {"field": "a", "tick_count": -1}}]})",
      R"({"arrange": "below", "cells": [{"layers": [], "brush": [{"at": [1]}]}]})",
      R"({"arrange": "below", "cells": [{"layers": [], "palette": {"levels": {"a": 1}}}]})",
      R"({"arrange": "below", "cells": [3]})",
      R"(["beside", [["below", [{"layers": [], "layers": []}]]]])",
  };
  for (const char* text : cases) EXPECT_EQ(model_test::outcome<Figure>(text), kMismatch) << text;
}

TEST(FigureRead, PageValues) {
  Figure empty = read<Figure>(R"({"arrange": "beside", "cells": []})");
  ASSERT_TRUE(empty.page());
  // A default PageSpec is therefore a page arranged beside, with no cells and an unset theme.
  EXPECT_EQ(*empty.page(), PageSpec{});
  EXPECT_EQ(empty, read<Figure>(R"(["beside", []])"));
  EXPECT_EQ(empty, read<Figure>(R"(["beside", [], {}])"));
  // The order of the keys does not matter, and the skipped layers key leaves no trace in the
  // value.
  EXPECT_EQ(empty, read<Figure>(R"({"cells": [], "layers": [], "arrange": "beside"})"));

  Figure below = read<Figure>(R"({"arrange": {"below": null}, "cells": [{"layers": []}], "theme": {"width": 9}})");
  ASSERT_TRUE(below.page());
  EXPECT_EQ(below.page()->arrange, Arrange::Below);
  ASSERT_EQ(below.page()->cells.size(), 1u);
  EXPECT_TRUE(below.page()->cells[0].plot());
  EXPECT_EQ(below.page()->theme.width, 9.0);

  // Read by position as a plot, the first element is the data name and the fourth the title. The
  // word "below" is then just a name and not an arrangement.
  Figure plot = read<Figure>(R"(["below", [], "flat", "title"])");
  ASSERT_TRUE(plot.plot());
  EXPECT_EQ(plot.plot()->data, "below");
  EXPECT_EQ(plot.plot()->title, "title");

  // A figure is a value: copies compare equal and are independent.
  Figure copy = below;
  EXPECT_EQ(copy, below);
  // Emptying the cells of the copy must leave the original with its one cell. If the two shared
  // their cells, they would still compare equal.
  std::get<PageSpec>(copy.value).cells.clear();
  EXPECT_NE(copy, below);
}

// A plot cell with the given title and size, as JSON.
std::string plot_cell(const std::string& title, const std::string& size = "") {
  // size is the theme's members without braces, such as "width": 300. The title lets a test tell
  // otherwise equal plots apart.
  return R"({"title": ")" + title + R"(", "layers": [], "theme": {)" + size + "}}";
}

TEST(FigureQueries, PlotsInCellOrderDepthFirst) {
  Figure f = read<Figure>(R"({"arrange": "beside", "cells": [)" + plot_cell("A") +
                          R"(, {"arrange": "below", "cells": [)" + plot_cell("B") + "," + plot_cell("C") +
                          R"(]}, {"arrange": "below", "cells": []}, )" + plot_cell("D") + "]}");
  std::vector<std::string> titles;
  // Each cell was built with a title, so it can be read without a check. The list refers to plots
  // inside f, which therefore has to outlive it.
  for (const PlotSpec& p : f.plots()) titles.push_back(*p.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "C", "D"}));

  Figure single = read<Figure>(plot_cell("only"));
  ASSERT_EQ(single.plots().size(), 1u);
  // Compares addresses, not values: plots() hands out references into the figure and makes no
  // copies.
  EXPECT_EQ(&single.plots()[0].get(), single.plot());
  EXPECT_TRUE(read<Figure>(R"(["below", []])").plots().empty());
}

// Cuts the size down to a whole number for easy comparison, which loses nothing for the whole
// sizes used below. A dimension without an answer becomes "none", which keeps it apart from a real
// answer of 0.
std::string answer(const Figure& f, bool width) {
  std::optional<double> a = f.ask(width);
  return a ? std::to_string(static_cast<long long>(*a)) : "none";
}

struct AskCase {
  std::string figure;
  const char* width;
  const char* height;
};

TEST(FigureQueries, AskSizesAlongAndAcrossTheArrangement) {
  const std::string w300 = plot_cell("a", R"("width": 300)");
  const std::string w400 = plot_cell("b", R"("width": 400)");
  const std::string h200 = plot_cell("c", R"("height": 200)");
  const std::string bare = plot_cell("d");
  // Unlike plot_cell, this takes the theme with its braces, and the cells as one text already
  // joined by commas.
  auto page = [](const char* arrange, const std::string& cells, const std::string& theme = "{}") {
    return std::string(R"({"arrange": ")") + arrange + R"(", "cells": [)" + cells + R"(], "theme": )" + theme + "}";
  };
  // Along the arrangement the sizes are added with 20 per gap, 300 + 20 + 400 = 720, and one cell
  // without an answer leaves the page without one. Across it the largest answer wins and cells
  // without one are passed over, so widths 300, 400 and none stacked below give 400. Nested pages
  // answer first: 50 and 70 stacked give 70, and 100 + 20 + 70 = 190.
  const AskCase cases[] = {
      {plot_cell("p", R"("width": 640, "height": 480)"), "640", "480"},
      {plot_cell("p", R"("preset": "bw")"), "none", "none"},
      {page("beside", ""), "0", "none"},
      {page("below", ""), "none", "0"},
      {page("beside", w300 + "," + w400), "720", "none"},
      {page("beside", w300 + "," + h200), "none", "200"},
      {page("beside", w300 + "," + w400 + "," + w300), "1040", "none"},  // two gaps
      {page("beside", w300 + "," + bare), "none", "none"},
      {page("below", w300 + "," + w400 + "," + h200), "400", "none"},
      {page("below", h200 + "," + h200), "none", "420"},
      // A plot of width 100 beside a page of plots of width 50 and 70 stacked below.
      {page("beside", plot_cell("p", R"("width": 100)") + "," +
                          page("below", plot_cell("q", R"("width": 50)") + "," + plot_cell("r", R"("width": 70)"))),
       "190", "none"},
      // A nested cell without an answer along the arrangement leaves the page without one.
      {page("beside", w300 + "," + page("below", bare)), "none", "none"},
      {page("beside", w300 + "," + page("beside", "")), "320", "none"},
      // The page's own size wins for that dimension only.
      {page("beside", w300 + "," + h200, R"({"width": 500})"), "500", "200"},
      {page("beside", bare, R"({"height": 50, "preset": "minimal"})"), "none", "50"},
  };
  for (const auto& c : cases) {
    Figure f = read<Figure>(c.figure);
    EXPECT_EQ(answer(f, true), c.width) << c.figure;
    EXPECT_EQ(answer(f, false), c.height) << c.figure;
  }
}

TEST(FigureRead, DeepNestingWithinTheReaderLimit) {
  // Pages nested 40 deep (80 JSON levels), each beside a plot 10 wide and 5 high.
  const std::string leaf = R"({"layers": [], "theme": {"width": 10, "height": 5}})";
  std::string text = leaf;
  // Each turn wraps the page so far and puts one more leaf beside it, which makes 41 plots in the
  // end.
  for (int i = 0; i < 40; ++i) text = R"({"arrange": "beside", "cells": [)" + text + "," + leaf + "]}";
  Figure f = read<Figure>(text);
  EXPECT_EQ(f.plots().size(), 41u);
  // Each of the 40 levels adds a gap of 20 and a leaf of 10 to the innermost width of 10, which
  // gives 1210. The height is taken across, so it stays 5 at any depth.
  EXPECT_EQ(f.ask(true), 10.0 + 40 * 30.0);
  EXPECT_EQ(f.ask(false), 5.0);

  // A fault at the bottom still fails the whole figure with the one message.
  std::string faulty = R"({"layers": [{"mark": "dot"}]})";
  // The faulty branch is the second cell here, so at each level a good cell has already been read
  // when the fault turns up.
  for (int i = 0; i < 40; ++i) faulty = R"({"arrange": "beside", "cells": [)" + leaf + "," + faulty + "]}";
  EXPECT_EQ(model_test::outcome<Figure>(faulty), kMismatch);
}

}  // namespace figure_test
