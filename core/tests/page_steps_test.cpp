// The per-cell steps of page composition: placed spans and the page places of
// rotated y titles.
#include <gtest/gtest.h>

#include <vector>

#include "ir/plot.h"
#include "render/page.h"

namespace page_steps_test {

using kiv::render::Drawn;
using kiv::render::layout::Fit;
using kiv::render::layout::Span;
using kiv::render::page::Axis;
using kiv::render::page::Cell;

Drawn drawn(double left, double top, double right, double bottom, std::optional<double> title = std::nullopt) {
  Drawn d;
  d.plot_left = left;
  d.plot_top = top;
  d.plot_right = right;
  d.plot_bottom = bottom;
  d.y_title_x = title;
  return d;
}

TEST(PageSteps, PlacedSpansPreferTheFitOverTheDrawing) {
  const kiv::ir::PlotSpec plot;
  const std::vector<Cell> cells = {{&plot, 420, 310, 800, 600}, {&plot, 420, 0, 800, 290}};
  const std::vector<Drawn> drawings = {drawn(62, 16, 380, 250), drawn(62, 40, 380, 260)};
  std::vector<Fit> fits(2);
  fits[0].x_span = Span{100, 500};
  fits[1].y_span = Span{30, 200};
  EXPECT_EQ(kiv::render::page::placed_spans(Axis::X, cells, drawings, fits),
            (std::vector<Span>{{520, 920}, {482, 800}}));
  EXPECT_EQ(kiv::render::page::placed_spans(Axis::Y, cells, drawings, fits),
            (std::vector<Span>{{326, 560}, {30, 200}}));
  EXPECT_TRUE(kiv::render::page::placed_spans(Axis::X, {}, {}, {}).empty());
}

TEST(PageSteps, TitlePositionsKeepTheirDistanceFromThePlotArea) {
  const std::vector<Drawn> drawings = {drawn(62, 0, 380, 0, 14.0), drawn(70, 0, 380, 0), drawn(50, 0, 380, 0, 11.0)};
  const std::vector<Span> spans = {{482, 800}, {490, 800}, {30, 400}};
  const std::vector<std::size_t> members = {2, 0, 1};
  using Places = std::vector<std::pair<std::size_t, double>>;
  // Members without a title are left out; the order is the group's.
  EXPECT_EQ(kiv::render::page::title_positions(members, drawings, spans), (Places{{2, -9.0}, {0, 434.0}}));
}

}  // namespace page_steps_test
