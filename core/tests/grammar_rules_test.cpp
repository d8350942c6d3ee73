/*
 * Checks the table of what each mark does with each channel, and the queries and messages derived
 * from it. The expected table is kept as short text cells, which parse_cell turns into Rule values
 * to compare with rule_for. The later tests ask which marks take a channel, which channels can
 * carry a kind of data, and how refusals are worded. Their expected lists follow from the same
 * cells, so a changed cell usually means changing a list further down as well.
 */
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "grammar/rules.h"

namespace grammar_rules_test {

using kiv::ir::Channel;
using kiv::ir::Mark;
using kiv::ir::Transform;
using kiv::grammar::Accepts;
using kiv::grammar::Obligation;
using kiv::grammar::Rule;
using Names = std::vector<std::string_view>;

// The grammar's table as its documentation writes it: obligation (M must,
// C can, X cannot), accepts (c, d, e), renders (c, d, e, - for none), and a
// star when settable. Rows in mark order, cells in channel order.
constexpr std::array<const char*, 14> kTable = {
    "Mee Mee Ccc Cee* Ccc* Cdd* Xe- Ccc* Xe- Xe- Cee",  // point
    "Mee Mcc Ce- Cee* Xe-* Xe- Cdd* Xe-* Cdd Xe- Cee",  // line
    "Mee Mcc Ce- Cdd* Xe- Xe- Cdd* Xe-* Cdd Xe- Cee",   // area
    "Mee Mee Ccc Cdd* Xe- Xe- Cdd* Ccc* Xe- Xe- Cee",   // bar
    "Mee Mcc Ce- Cee* Xe-* Xe- Cdd* Xe-* Cdd Xe- Cee",  // step
    "Mee Mee Ccc Cdd* Xe-* Xe- Cdd* Xe-* Cdd Xe- Cee",  // interval
    "Mee Mee Ccc Cdd* Xe-* Xe- Cdd* Xe-* Cdd Xe- Cee",  // box
    "Mee Mcc Ce- Cdd* Xe- Xe- Cdd* Xe-* Cdd Xe- Cee",   // ribbon
    "Mee Mee Ce- Cdd* Cc-* Xe- Xe- Cc-* Xe- Mee Cee",   // text
    "Mee Mee Ccc Cee* Xe-* Xe- Cdd* Xe-* Cdd Xe- Cee",  // path
    "Cee Cee Ce- Cdd* Xe-* Xe- Cdd* Xe-* Xe- Xe- Cee",  // rule
    "Cee Cee Ce- Cee* Xe- Xe- Cdd* Xe-* Cdd Xe- Cee",   // zone
    "Mcc Mcc Mcc Cee* Xe- Xe- Xe- Ccc* Cdd Xe- Cee",    // surface
    "Xe- Xe- Xe- Cdd* Xe-* Xe- Cdd* Ccc* Xe- Xe- Cee",  // edge
};

// Letters other than c and d read as Either. The '-' for rendering nothing has to be sorted out
// before the call, as parse_cell does.
Accepts kind(char k) {
  switch (k) {
    case 'c': return Accepts::Continuous;
    case 'd': return Accepts::Discrete;
    default: return Accepts::Either;
  }
}

// A cell needs at least three characters, since they are read by position. "Ccc*" gives Can,
// Continuous, rendered as Continuous and settable; "Xe-" gives Cannot, Either, nothing rendered
// and not settable.
Rule parse_cell(const std::string& cell) {
  Rule r;
  r.obligation = cell[0] == 'M' ? Obligation::Must : cell[0] == 'C' ? Obligation::Can : Obligation::Cannot;
  r.accepts = kind(cell[1]);
  // For '-' renders keeps its default, the empty state that stands for drawing nothing.
  if (cell[2] != '-') r.renders = kind(cell[2]);
  // The length is tested first because the star is optional and most cells end after three
  // characters.
  r.settable = cell.size() == 4 && cell[3] == '*';
  return r;
}

TEST(RuleTable, EveryCellMatchesTheGrammar) {
  int cells = 0;
  // The row and cell numbers are cast straight to Mark and Channel, so the text table has to
  // follow the order of both enums.
  for (std::size_t m = 0; m < kTable.size(); ++m) {
    std::istringstream row(kTable[m]);
    std::string cell;
    for (std::size_t ch = 0; ch < kiv::ir::kChannelCount; ++ch) {
      // A row with too few cells stops the test here instead of comparing the leftover of an
      // earlier read.
      ASSERT_TRUE(row >> cell);
      auto mark = static_cast<Mark>(m);
      auto channel = static_cast<Channel>(ch);
      EXPECT_EQ(kiv::grammar::rule_for(mark, channel), parse_cell(cell))
          << kiv::ir::name(mark) << " / " << kiv::ir::name(channel) << " should be " << cell;
      ++cells;
    }
  }
  // 14 marks times 11 channels. If the channel count shrank, the loop could pass over the last
  // cells of each row unnoticed, and this total would show it.
  EXPECT_EQ(cells, 154);
}

// Spells out a few cells without the text notation, so that a mistake in parse_cell cannot hide
// behind a matching mistake in the table.
TEST(RuleTable, NamedCells) {
  Rule text_label = kiv::grammar::rule_for(Mark::Text, Channel::Label);
  EXPECT_EQ(text_label.obligation, Obligation::Must);
  EXPECT_EQ(text_label.accepts, Accepts::Either);
  EXPECT_EQ(text_label.renders, Accepts::Either);
  Rule edge_x = kiv::grammar::rule_for(Mark::Edge, Channel::X);
  EXPECT_EQ(edge_x.obligation, Obligation::Cannot);
  EXPECT_FALSE(edge_x.renders);
  Rule line_size = kiv::grammar::rule_for(Mark::Line, Channel::Size);
  EXPECT_EQ(line_size.obligation, Obligation::Cannot);
  EXPECT_TRUE(line_size.settable);
  EXPECT_EQ(kiv::grammar::name(Obligation::Cannot), "cannot");
  EXPECT_EQ(kiv::grammar::name(Accepts::Continuous), "continuous");
}

// With true, only marks that draw the channel from data are listed; with false, marks that merely
// accept it or let it be set are listed too. Names come in mark order.
TEST(RuleQueries, MarksThatTake) {
  EXPECT_EQ(kiv::grammar::marks_that_take(Channel::Shape, true), (Names{"point"}));
  EXPECT_EQ(kiv::grammar::marks_that_take(Channel::Size, true), (Names{"point"}));
  // Text is here because its cell is Cc-*, taken but not drawn, and line because its cell is Xe-*,
  // settable only. Area has a plain Xe- and stays out.
  EXPECT_EQ(kiv::grammar::marks_that_take(Channel::Size, false),
            (Names{"point", "line", "step", "interval", "box", "text", "path", "rule"}));
  // edge is always left out, though its opacity renders.
  EXPECT_EQ(kiv::grammar::marks_that_take(Channel::Opacity, true), (Names{"point", "bar", "surface"}));
  // z on text, line and the like is taken but renders nothing.
  EXPECT_EQ(kiv::grammar::marks_that_take(Channel::Z, true),
            (Names{"point", "bar", "interval", "box", "path", "surface"}));
}

// The last channel named is the one to leave out, as when suggesting a replacement for it. A
// channel qualifies only if the mark draws it and it accepts the asked kind: for point and
// discrete data that leaves color and shape, since opacity is continuous.
TEST(RuleQueries, ChannelsThatCarry) {
  EXPECT_EQ(kiv::grammar::channels_that_carry(Mark::Point, Accepts::Discrete, Channel::Size),
            (Names{"color", "shape"}));
  EXPECT_EQ(kiv::grammar::channels_that_carry(Mark::Point, Accepts::Continuous, Channel::Shape),
            (Names{"color", "size", "opacity"}));
  // text takes size and opacity but draws neither.
  EXPECT_EQ(kiv::grammar::channels_that_carry(Mark::Text, Accepts::Continuous, Channel::Color), (Names{}));
  EXPECT_EQ(kiv::grammar::channels_that_carry(Mark::Bar, Accepts::Discrete, Channel::Color), (Names{"pattern"}));
  // An explicit candidate list replaces the default one and sets the order of the answer, so
  // opacity comes before color here.
  std::array<Channel, 2> candidates = {Channel::Opacity, Channel::Color};
  EXPECT_EQ(kiv::grammar::channels_that_carry(Mark::Point, Accepts::Continuous, Channel::Size, candidates),
            (Names{"opacity", "color"}));
}

// Channels that can divide a mark's rows into separate series. Point has no group because its
// group cell is Xe-, and its size and opacity do not appear because they accept only continuous
// data.
TEST(RuleQueries, SplittingChannels) {
  using Channels = std::vector<Channel>;
  EXPECT_EQ(kiv::grammar::splitting_channels(Mark::Bar), (Channels{Channel::Color, Channel::Pattern}));
  EXPECT_EQ(kiv::grammar::splitting_channels(Mark::Point), (Channels{Channel::Color, Channel::Shape}));
  EXPECT_EQ(kiv::grammar::splitting_channels(Mark::Line),
            (Channels{Channel::Color, Channel::Pattern, Channel::Group}));
  EXPECT_EQ(kiv::grammar::splitting_channels(Mark::Surface), (Channels{Channel::Color, Channel::Group}));
}

// The flag selects between marks whose pattern fills an area and those whose pattern runs along a
// line. Point, text and surface are in neither list, as their pattern cells are Xe-.
TEST(RuleQueries, MarksWithTexture) {
  EXPECT_EQ(kiv::grammar::marks_with_texture(true), "`area`/`bar`/`box`/`ribbon`/`zone`");
  EXPECT_EQ(kiv::grammar::marks_with_texture(false), "`line`/`step`/`interval`/`path`/`rule`/`edge`");
}

// Transforms with the same reason share one clause, and the verb follows their number: `smooth`
// "fits", but `smooth` and `smooth_band` "fit".
TEST(RuleQueries, CellRefusalReasons) {
  using T = std::vector<Transform>;
  EXPECT_EQ(kiv::grammar::cell_refusal_reasons(T{Transform::Smooth}),
            "`smooth` fits a curve along a domain, which a cell has none of");
  EXPECT_EQ(kiv::grammar::cell_refusal_reasons(T{Transform::Count, Transform::Proportion}),
            "`count` and `proportion` tally into the cells two categories make, and slots leave air between them, "
            "so the tiles would not join into a sheet");
  // smooth_band joins the clause of smooth although range is listed between them. Clauses keep the
  // order in which their first transform appears and are joined by "; ".
  EXPECT_EQ(kiv::grammar::cell_refusal_reasons(T{Transform::Smooth, Transform::Range, Transform::SmoothBand}),
            "`smooth` and `smooth_band` fit a curve along a domain, which a cell has none of; `range` gives a low "
            "and a high, where a cell holds one value");
  // A transform listed twice is named twice and takes the plural wording. Stack has no reason of
  // its own and gets the general one.
  EXPECT_EQ(kiv::grammar::cell_refusal_reasons(T{Transform::Cluster, Transform::Stack, Transform::Cluster}),
            "`cluster` and `cluster` order the categories of an axis; `stack` is not among the transforms this "
            "mark takes");
  EXPECT_EQ(kiv::grammar::cell_refusal_reasons(T{Transform::Cluster}),
            "`cluster` orders the categories of an axis, and this floor has none");
  EXPECT_EQ(kiv::grammar::cell_refusal_reasons(T{}), "");
}

// Joins the first letter of each transform's class in enum order, so a transform that is added,
// moved or given another class shows up as a changed string.
TEST(RuleQueries, TransformClasses) {
  std::string classes;
  for (std::size_t t = 0; t < kiv::ir::kTransformCount; ++t) {
    classes += kiv::grammar::transform_class(static_cast<Transform>(t)).substr(0, 1);
  }
  // bin .. proportion, range .. deviation, box, bounds, dodge .. repel, partition .. cluster
  EXPECT_EQ(classes, "sssssssssssppppspccccssss");
}

// plane_axes gives the two axes other than the one named, in x, y, z order. The message uses such
// a pair for what the plane spans, so "y" leads to `x` and `z`.
TEST(RuleQueries, RulePlane) {
  auto axes = kiv::grammar::plane_axes("y");
  EXPECT_EQ(axes[0], "x");
  EXPECT_EQ(axes[1], "z");
  EXPECT_EQ(kiv::grammar::rule_plane("y", "limit"),
            "kiv: `rule + y(limit)` in a cube is a **plane**: it marks `limit` on `y` and spans `x` and `z`. Marks "
            "in space are sorted by their footprint, and a plane's footprint runs across the whole floor, so it "
            "could only be drawn wholly in front of or wholly behind the data when its job is to cut through it. A "
            "plane in a cube is valid grammar, but this engine does not draw it: that would mean working out, piece "
            "by piece, what hides what. Draw the plot flat, where a rule is a line.");
}

}  // namespace grammar_rules_test
