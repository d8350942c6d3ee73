// The per-cell steps of page composition: placed spans and the page places of
// rotated y titles.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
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
  const std::vector<Cell> cells = {{.plot = &plot, .x0 = 420, .y0 = 310, .x1 = 800, .y1 = 600},
                                   {.plot = &plot, .x0 = 420, .y0 = 0, .x1 = 800, .y1 = 290}};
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

namespace page_steps_test {

kiv::ir::PlotSpec plot_on(const char* field, std::optional<kiv::ir::Limits> limits = std::nullopt) {
  kiv::ir::PlotSpec p;
  kiv::ir::Layer layer;
  kiv::ir::ChannelDef x;
  x.field = field;
  x.limits = limits;
  layer.encodings[kiv::ir::Channel::X] = x;
  p.layers.push_back(layer);
  return p;
}

// An x axis placed over `extent` whose ticks were chosen over `domain`.
Drawn facts_on(const char* field, Span extent, Span domain, std::optional<double> log_base = std::nullopt) {
  Drawn d = drawn(60, 20, 780, 270);
  d.x.field = field;
  d.x.extent_low = extent.first;
  d.x.extent_high = extent.second;
  d.x.domain_low = domain.first;
  d.x.domain_high = domain.second;
  d.x.log_base = log_base;
  return d;
}

TEST(PageShare, NumericGroupsShareTheirPlacedUnionAsLimitsNobodyStatedAndTheirTickDomainUnion) {
  const auto upper = plot_on("t", kiv::ir::Limits{2.0, std::nullopt}), lower = plot_on("t"), other = plot_on("u");
  const std::vector<Cell> cells = {{.plot = &upper, .x0 = 0, .y0 = 0, .x1 = 800, .y1 = 290},
                                   {.plot = &lower, .x0 = 0, .y0 = 310, .x1 = 800, .y1 = 600},
                                   {.plot = &other, .x0 = 0, .y0 = 620, .x1 = 800, .y1 = 900}};
  const std::vector<Drawn> drawings = {facts_on("t", {2, 8.3}, {2, 8}), facts_on("t", {4.25, 20.75}, {5, 20}),
                                       facts_on("u", {-1.1, 1.1}, {-1, 1})};
  kiv::findings::Diagnostics out;
  const auto shared = kiv::render::page::share(cells, drawings, out);
  EXPECT_TRUE(out.empty());
  const auto limits_of = [&](std::size_t i) { return shared.plots[i].layers[0].encodings.at(kiv::ir::Channel::X).limits; };
  // Stated limits stay; the lower plot gets the axes as placed, (2, 20.75),
  // and chooses its ticks over (2, 20); the third shares nothing.
  EXPECT_EQ(limits_of(0), (kiv::ir::Limits{2.0, std::nullopt}));
  EXPECT_EQ(limits_of(1), (kiv::ir::Limits{2.0, 20.75}));
  EXPECT_EQ(limits_of(2), std::nullopt);
  EXPECT_FALSE(shared.fits[0].x_domain_stated);
  EXPECT_TRUE(shared.fits[1].x_domain_stated);
  EXPECT_FALSE(shared.fits[2].x_domain_stated);
  EXPECT_EQ(shared.fits[0].x_domain, std::nullopt);
  EXPECT_EQ(shared.fits[1].x_domain, (Span{2, 20}));
  EXPECT_EQ(shared.fits[2].x_domain, std::nullopt);
  // The stacked pair lines up and only the lower one labels x.
  EXPECT_EQ(shared.fits[0].x_span, (Span{60, 780}));
  EXPECT_FALSE(shared.fits[0].show_x_axis);
  EXPECT_TRUE(shared.fits[1].show_x_axis);
  EXPECT_EQ(shared.fits[2].x_span, std::nullopt);
  // The figure's own plots are never written.
  EXPECT_EQ(lower.layers[0].encodings.at(kiv::ir::Channel::X).limits, std::nullopt);

  // On a log axis the extent is in exponents: (0, 2) becomes (1, 100); the
  // domain stays in exponents.
  const std::vector<Drawn> logs = {facts_on("t", {0, 1}, {0.25, 1}, 10.0), facts_on("t", {1, 2}, {1, 1.5}, 10.0)};
  const auto on_log = kiv::render::page::share({cells[1], cells[1]}, logs, out);
  EXPECT_EQ(on_log.plots[0].layers[0].encodings.at(kiv::ir::Channel::X).limits, (kiv::ir::Limits{1.0, 100.0}));
  EXPECT_EQ(on_log.fits[0].x_domain, (Span{0.25, 1.5}));

  // An empty or unknown union of extents shares nothing.
  const std::vector<Drawn> flat = {facts_on("t", {3, 3}, {3, 3}), facts_on("t", {std::nan(""), 3}, {3, 3})};
  const auto none = kiv::render::page::share({cells[1], cells[1]}, flat, out);
  EXPECT_EQ(none.plots[0].layers[0].encodings.at(kiv::ir::Channel::X).limits, std::nullopt);
  EXPECT_FALSE(none.fits[1].x_domain_stated);

  // A tick domain that is not finite is not handed on; the limits still are.
  const std::vector<Drawn> endless = {facts_on("t", {0, 1}, {0, INFINITY}), facts_on("t", {1, 2}, {1, 2})};
  const auto no_domain = kiv::render::page::share({cells[1], cells[1]}, endless, out);
  EXPECT_EQ(no_domain.plots[0].layers[0].encodings.at(kiv::ir::Channel::X).limits, (kiv::ir::Limits{0.0, 2.0}));
  EXPECT_EQ(no_domain.fits[0].x_domain, std::nullopt);
}

TEST(PageShare, SideBySideCellsHaveNoCommonWidthToAlign) {
  const auto a = plot_on("t"), b = plot_on("t");
  const std::vector<Cell> cells = {{.plot = &a, .x0 = 0, .y0 = 0, .x1 = 390, .y1 = 600},
                                   {.plot = &b, .x0 = 410, .y0 = 0, .x1 = 800, .y1 = 600}};
  std::vector<Drawn> drawings = {facts_on("t", {0, 1}, {0, 1}), facts_on("t", {0, 2}, {0, 2})};
  for (Drawn& d : drawings) d.plot_right = 370;
  kiv::findings::Diagnostics out;
  const auto shared = kiv::render::page::share(cells, drawings, out);
  EXPECT_EQ(shared.fits[0].x_span, std::nullopt);
  EXPECT_TRUE(shared.fits[0].show_x_axis && shared.fits[1].show_x_axis);
  EXPECT_TRUE(shared.fits[0].x_domain_stated && shared.fits[1].x_domain_stated);
}

TEST(PageAlign, LevelsEdgesOfOneColumnOnlyWhereRoomStays) {
  const kiv::ir::PlotSpec plot;
  // Three cells in one column; the third's plot area is so narrow that the
  // shared left edge would leave it under 24 px, so it keeps its own, and
  // its right edge would leave the others under 24 px, so they keep theirs.
  const std::vector<Cell> cells = {{.plot = &plot, .x0 = 0, .y0 = 0, .x1 = 800, .y1 = 190},
                                   {.plot = &plot, .x0 = 0, .y0 = 210, .x1 = 800, .y1 = 400},
                                   {.plot = &plot, .x0 = 0, .y0 = 420, .x1 = 800, .y1 = 600}};
  const std::vector<Drawn> drawings = {drawn(60, 20, 780, 170, 11.0), drawn(90, 20, 760, 170, 30.0),
                                       drawn(40, 20, 100, 170)};
  std::vector<Fit> fits(3);
  kiv::render::page::align(cells, drawings, fits);
  EXPECT_EQ(fits[0].x_span, (Span{90, 780}));
  EXPECT_EQ(fits[1].x_span, std::nullopt);  // already on both lines
  EXPECT_EQ(fits[2].x_span, std::nullopt);
  // Titles: 90 - (60 - 11) = 41 and 90 - (90 - 30) = 30; both stand at 30.
  EXPECT_EQ(fits[0].y_title_x, 30.0);
  EXPECT_EQ(fits[1].y_title_x, 30.0);
  EXPECT_EQ(fits[2].y_title_x, std::nullopt);
}

}  // namespace page_steps_test
