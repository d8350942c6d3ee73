// Findings of whole figures: page sizes, panel settings on a page theme and
// the rules of axes shared across a page.
#include "legality/figure_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "grammar/scopes.h"
#include "legality/check.h"
#include "legality_fixtures.h"
#include "reading.h"
#include "transform/cluster.h"
#include "work/meter.h"

namespace figure_checks_test {

using kiv::data::DataFrame;
using kiv::data::Tables;
using kiv::findings::Diagnostic;
using kiv::findings::DiagnosticLevel;
using kiv::findings::Diagnostics;
using kiv::ir::Channel;
using kiv::ir::Figure;
using kiv::legality::check_page_fits;
using kiv::legality::testing::plot_of;
using Texts = std::vector<std::string>;

Figure figure_of(const std::string& text) { return kiv::testing::read<Figure>(text); }

// Keeps the findings in the order they were reported, so comparing its result with a list pins
// that order as well as the wording.
Texts messages(const Diagnostics& list) {
  Texts out;
  for (const Diagnostic& d : list) out.push_back(d.message);
  return out;
}

// Runs the page check with a default of 800 by 600 and hands back only the texts. Those defaults
// stand in for any dimension that the outermost page leaves out, which is why many cases below
// state just one dimension.
Texts page_fits(const std::string& page) {
  Diagnostics out;
  check_page_fits(out, figure_of(page), 800, 600);
  for (const Diagnostic& d : out) {
    // A panel setting on a page is the one finding here that is not an error. It is picked out by
    // its wording, and its level is asserted in PanelSettingsOnAPageTheme instead. Rewording that
    // message means changing this search text too.
    if (d.message.find("on a page is valid grammar") == std::string::npos) {
      EXPECT_EQ(d.level, DiagnosticLevel::Error);
    }
  }
  return messages(out);
}

// A plot that states a width and/or height: "w:400", "h:300", "w:400 h:300",
// or "" for none.
std::string sized(const std::string& size) {
  std::string theme;
  // The loop follows this list rather than the argument, so width is written before height even
  // for "h:300 w:400".
  for (const auto& [key, name] : {std::pair<char, const char*>{'w', "width"}, {'h', "height"}}) {
    auto at = size.find(std::string(1, key) + ":");
    if (at == std::string::npos) continue;
    auto end = size.find(' ', at);
    if (!theme.empty()) theme += ", ";
    // For "w:400 h:300" the w is at 0 and the space at 5, so 5 - 0 - 2 = 3 characters from
    // position 2 give "400". For h no space follows, and passing npos as the count takes the rest
    // of the text.
    theme += std::string("\"") + name + "\": " + size.substr(at + 2, end == std::string::npos ? end : end - at - 2);
  }
  return R"({"layers": [], "theme": {)" + theme + "}}";
}

// Cells are finished JSON texts, so the result of one call can be a cell of another, which is how
// nested pages are built. The theme argument is the members without their braces, such as "width":
// 800, and a default of "" gives an empty theme object.
std::string page(const char* arrange, const std::vector<std::string>& cells, const std::string& theme = "") {
  std::string out = std::string(R"({"arrange": ")") + arrange + R"(", "cells": [)";
  for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? ", " : "") + cells[i];
  return out + R"(], "theme": {)" + theme + "}}";
}

// Both theme entries would be reported on a page: 10 is under the minimum size and grid is a panel
// setting. On a bare plot check_page_fits must stay silent, otherwise the plot's own findings
// would come with page advice that does not apply.
TEST(CheckFigure, ASinglePlotGetsOnlyItsOwnFindings) {
  const Figure figure = figure_of(R"({"layers": [], "theme": {"width": 10, "grid": "none"}})");
  Tables tables;
  EXPECT_EQ(kiv::legality::check_figure(figure, tables), kiv::legality::check(*figure.plot(), tables));
  Diagnostics out;
  check_page_fits(out, figure, 800, 600);
  EXPECT_TRUE(out.empty());
}

TEST(CheckFigure, PagePlotsInCellOrderThenPageFindings) {
  // Two plots with no layer each, the second nested, then a page finding.
  const std::string nested = page("below", {sized("")});
  // The two plots have the same text, so the findings of the first serve as the expectation for
  // both. The grid setting sits on the outer page and accounts for the one extra finding.
  const Figure figure = figure_of(page("beside", {sized(""), nested}, R"("grid": "none")"));
  Tables tables;
  const Diagnostics one = kiv::legality::check(figure.plots()[0].get(), tables);
  const Diagnostics all = kiv::legality::check_figure(figure, tables);
  // An assertion that stops the test, because the two ranges compared next and the call to back()
  // rely on this length.
  ASSERT_EQ(all.size(), 2 * one.size() + 1);
  EXPECT_TRUE(std::equal(one.begin(), one.end(), all.begin()));
  // The nested plot's findings start right after the first plot's, at offset one.size(). Together
  // with the line before, this shows that all plots are checked before any page finding is added,
  // however deep they are.
  EXPECT_TRUE(std::equal(one.begin(), one.end(), all.begin() + static_cast<std::ptrdiff_t>(one.size())));
  EXPECT_EQ(all.back().level, DiagnosticLevel::Unsupported);
}

// Neighbours are 20px apart, so n cells need their stated sizes plus 20 * (n - 1). What is wrong
// then depends on whether every plot states a size: if so the page must match the total, if not it
// must leave room for the rest.
TEST(PageFits, SizesAlongTheArrangement) {
  const std::string w400 = sized("w:400");
  EXPECT_EQ(page_fits(page("beside", {w400, w400})), Texts{});  // 820 wide
  EXPECT_EQ(page_fits(page("beside", {w400, w400}, R"("width": 800)")),
            Texts{"kiv: the plots beside each other ask for 800px of width, and the 20px between them makes 820px; "
                  "the page has 800. A page whose plots all state a size is as big as they are; drop the page's "
                  "`theme(width = )`, or make a plot's smaller."});
  // A page that is too large is refused as well: with both plots sized, nothing could take up the
  // 180px between 820 and 1000.
  EXPECT_EQ(page_fits(page("beside", {w400, w400}, R"("width": 1000)")),
            Texts{"kiv: the plots beside each other ask for 800px of width, 820px with the space between them, and "
                  "the page states 1000. A page whose plots all state a size is as big as they are; drop the "
                  "page's `theme(width = )`, or change a plot's."});
  // Stated sizes are compared with a tolerance, so 820.4 against a total of 820 passes.
  EXPECT_EQ(page_fits(page("beside", {w400, w400}, R"("width": 820.4)")), Texts{});
  // An exact fit is still an error while a plot has no size: 780 + 20 uses all 800 and leaves that
  // plot 0px.
  EXPECT_EQ(page_fits(page("beside", {sized("w:780"), sized("")}, R"("width": 800)")),
            Texts{"kiv: the plots beside each other ask for 780px of width, and with the 20px between them that is "
                  "all 800px the page has, which leaves no room for the plot that asks for no size. Make a stated "
                  "size smaller, or the page larger: `(…) + theme(width = )`."});
  // Three plots have two gaps, so 200 + 2 * 20 = 240 fills the page. Two plots are left without
  // room, which also exercises the plural wording.
  EXPECT_EQ(page_fits(page("below", {sized("h:200"), sized(""), sized("")}, R"("height": 240)")),
            Texts{"kiv: the plots below each other ask for 200px of height, and with the 40px between them that is "
                  "all 240px the page has, which leaves no room for the plots that ask for no size. Make a stated "
                  "size smaller, or the page larger: `(…) + theme(height = )`."});
  // Here 700 + 20 leaves 80px for the unsized plot, so there is nothing to report.
  EXPECT_EQ(page_fits(page("beside", {sized("w:700"), sized("")}, R"("width": 800)")), Texts{});
  // Unsized plots on an unsized page take the 800 px default.
  EXPECT_EQ(page_fits(page("beside", {sized(""), sized(""), sized(""), sized("")})), Texts{});
  // The gaps alone can overrun a page: four plots have three gaps, 60px against 40. A width of 40
  // is itself the smallest size allowed, so no finding about the size joins this one.
  EXPECT_EQ(page_fits(page("beside", {sized(""), sized(""), sized(""), sized("")}, R"("width": 40)")),
            Texts{"kiv: the plots beside each other ask for 0px of width, and the 60px between them makes 60px; the "
                  "page has 40. A `theme(width = )` on a composed plot is how much of the page that plot takes, so "
                  "the ones that state it must leave room for the ones that do not."});
}

// Across the arrangement sizes are not added up but have to agree, since plots beside each other
// share a height and plots below each other share a width. Two sizes 0.4px apart count as the
// same.
TEST(PageFits, SizesAcrossTheArrangement) {
  EXPECT_EQ(page_fits(page("beside", {sized("h:300"), sized("h:300.4")})), Texts{});
  // Each size is compared with the last one kept, so tolerances do not chain.
  EXPECT_EQ(page_fits(page("beside", {sized("h:300"), sized("h:300.4"), sized("h:300.8")})),
            Texts{"kiv: plots beside each other share one height, and 300px and 300.8px are asked for. Give them one "
                  "height, or state it once on the page: `(…) + theme(height = )`."});
  // The plot without a height takes no part in the comparison. The sizes are listed from small to
  // large, not in cell order, so 400 written first is still named last.
  EXPECT_EQ(page_fits(page("beside", {sized("h:400"), sized(""), sized("h:300")})),
            Texts{"kiv: plots beside each other share one height, and 300px and 400px are asked for. Give them one "
                  "height, or state it once on the page: `(…) + theme(height = )`."});
  // A height stated on the page is compared along with those of its plots, and the message then
  // says so by adding "between them and the page".
  EXPECT_EQ(page_fits(page("beside", {sized("h:300"), sized("h:400")}, R"("height": 500)")),
            Texts{"kiv: plots beside each other share one height, and 300px, 400px and 500px are asked for between "
                  "them and the page. Give them one height, or state it once on the page: `(…) + theme(height = )`."});
  EXPECT_EQ(page_fits(page("below", {sized("w:300"), sized("w:300")}, R"("width": 300)")), Texts{});
}

TEST(PageFits, NestedPagesTakeTheirParentsSize) {
  // The inner page states no height; along its cells it has the outer page's
  // 300, which 290 + 20 overruns. On an unsized outer page it would have 600.
  const std::string inner = page("below", {sized("h:290"), sized("")});
  EXPECT_EQ(page_fits(page("beside", {sized(""), inner}, R"("width": 500, "height": 300)")),
            Texts{"kiv: the plots below each other ask for 290px of height, and the 20px between them makes 310px; "
                  "the page has 300. A `theme(height = )` on a composed plot is how much of the page that plot "
                  "takes, so the ones that state it must leave room for the ones that do not."});
  // With the default height of 600 the same inner page needs only 310px and leaves 290px for its
  // unsized plot.
  EXPECT_EQ(page_fits(page("beside", {sized(""), inner})), Texts{});
  // An inner page's findings follow the outer page's own.
  const std::string clash = page("below", {sized("w:300"), sized("w:400")});
  // Pins the whole order of reporting: the outer page's panel setting, then its clash of sizes
  // (100 in the cell against 200 on the page), then the clash inside the nested page.
  EXPECT_EQ(page_fits(page("beside", {clash, sized("h:100")}, R"("height": 200, "grid": "none")")),
            (Texts{"kiv: `theme(grid = )` on a page is valid grammar, but this engine does not draw it: it describes "
                   "a panel, and a page is plots arranged rather than a panel of its own. On a page, `theme()` "
                   "states how big the figure is — `theme(width = )` and `theme(height = )` — and nothing else. "
                   "Write this into the plot it describes, before composing: `(plot + theme(grid = )) | other_plot`.",
                   "kiv: plots beside each other share one height, and 100px and 200px are asked for between them "
                   "and the page. Give them one height, or state it once on the page: `(…) + theme(height = )`.",
                   "kiv: plots below each other share one width, and 300px and 400px are asked for. Give them one "
                   "width, or state it once on the page: `(…) + theme(width = )`."}));
}

TEST(PageFits, PanelSettingsOnAPageTheme) {
  Diagnostics out;
  check_page_fits(out,
                  figure_of(page("beside", {sized("")},
                                 R"("axis_label": "x", "preset": "minimal", "font_size": 12, "width": 300)")),
                  800, 600);
  // Four keys are written but three are reported, because width is a setting a page may have. The
  // indexing below depends on this count.
  ASSERT_EQ(out.size(), 3u);
  for (const Diagnostic& d : out) EXPECT_EQ(d.level, DiagnosticLevel::Unsupported);
  // Key order is fixed, not the written order: preset first, axis_label last.
  EXPECT_NE(out[0].message.find("kiv: `theme(\"minimal\")` on a page"), std::string::npos);
  // The advice repeats a preset by its value, while the other settings are shown by key with the
  // value left blank.
  EXPECT_NE(out[0].message.find("`(plot + theme(\"minimal\")) | other_plot`."), std::string::npos);
  EXPECT_NE(out[1].message.find("`theme(font_size = )`"), std::string::npos);
  EXPECT_NE(out[2].message.find("`theme(axis_label = )`"), std::string::npos);
}

TEST(ThemeSize, AtLeastFortyAndFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Calls the size check directly rather than through a figure, so values that JSON cannot hold,
  // such as NaN and infinity, can be tried. The last two arguments supply the noun and the closing
  // advice that show up in the messages.
  auto sizes = [](std::optional<double> w, std::optional<double> h) {
    kiv::ir::ThemeSpec theme;
    theme.width = w;
    theme.height = h;
    Diagnostics out;
    kiv::legality::check_theme_size(out, theme, "the plot", "Advice.");
    return messages(out);
  };
  // The limit is inclusive: 40 itself passes, and a height that is not stated is not checked.
  EXPECT_EQ(sizes(40, std::nullopt), Texts{});
  EXPECT_EQ(sizes(39.5, 0),
            (Texts{"kiv: `theme(width = 39.5)` is not a size — it is how many pixels the plot asks for, so it must be "
                   "at least 40. Advice.",
                   "kiv: `theme(height = 0)` is not a size — it is how many pixels the plot asks for, so it must be "
                   "at least 40. Advice."}));
  // Every ordered comparison with NaN is false, so a plain test for "less than 40" would let it
  // through. It has to be refused explicitly.
  EXPECT_EQ(sizes(nan, -inf).size(), 2u);
  // Infinity does satisfy the lower limit, so this case covers the separate demand that a size be
  // finite.
  EXPECT_NE(sizes(inf, std::nullopt)[0].find("`theme(width = inf)`"), std::string::npos);
  // The page goes through the same limit with its own noun and advice, even when it has no cells.
  EXPECT_EQ(page_fits(page("beside", {}, R"("height": 12)")),
            Texts{"kiv: `theme(height = 12)` is not a size — it is how many pixels the page asks for, so it must be at "
                  "least 40. It is the whole figure's size, which the plots composed onto it then divide between "
                  "them."});
}

// ---- page rules ----

Texts page_rules(const std::vector<std::string>& plots, const Tables& tables = {}) {
  std::vector<kiv::ir::PlotSpec> owned;
  for (const std::string& p : plots) owned.push_back(plot_of(p));
  // The references are taken only once owned is complete. Taken inside the loop they would dangle
  // as soon as push_back moved the plots to a larger buffer.
  std::vector<std::reference_wrapper<const kiv::ir::PlotSpec>> refs(owned.begin(), owned.end());
  Diagnostics out;
  kiv::legality::TableAnswers answers;
  // The three rules append to one list in this order, so expected texts have to follow it: cluster
  // orders, then scales, then panel splits. A case aimed at one rule also shows that the other two
  // stay silent on the same plots.
  kiv::legality::check_cluster_orders(refs, tables, answers, out);
  kiv::legality::check_page_scales(refs, out);
  kiv::legality::check_panel_splits(refs, out);
  for (const Diagnostic& d : out) EXPECT_EQ(d.level, DiagnosticLevel::Error);
  return messages(out);
}

// def is the JSON of the x channel. extra is pasted behind it as it stands, so it has to begin
// with its own comma.
std::string on_x(const std::string& def, const std::string& extra = "") {
  return R"({"layers": [{"mark": "point"}], "x": )" + def + extra + "}";
}

TEST(PageScales, OneScaleAndOneSetOfLimitsPerColumn) {
  const std::string log_t = on_x(R"({"field": "t", "scale": "log"})");
  // The second and third plots agree with each other and both differ from the first, yet the
  // column gives a single finding.
  EXPECT_EQ(page_rules({on_x(R"({"field": "t"})"), log_t, log_t}),
            Texts{"kiv: `t` is on the x axis of two plots on this page, one read with the default scale and one "
                  "with a log scale. A page reads a column on one scale, so both plots have to read it the same way. "
                  "Write the same scale and limits in both, or give the column another name in one of them."});
  // Linear, time and no scale are one reading; log base 10 is the unset base.
  EXPECT_EQ(page_rules({on_x(R"({"field": "t", "scale": "time"})"), on_x(R"({"field": "t", "scale": "linear"})"),
                        on_x(R"({"field": "t"})")}),
            Texts{});
  EXPECT_EQ(page_rules({log_t, on_x(R"({"field": "t", "scale": "log", "base": 10})")}), Texts{});
  // All three plots read t differently. The message describes the first two that clash and does
  // not go on to the limits from 0 to 10 of the third.
  const Texts clash = page_rules(
      {on_x(R"({"field": "t", "limits": [0, null]})"), on_x(R"({"field": "t", "scale": "log", "base": 2})"),
       on_x(R"({"field": "t", "limits": [0, 10]})")});
  ASSERT_EQ(clash.size(), 1u);  // reported once per column
  EXPECT_NE(clash[0].find("one read with the default scale and limits from 0 to open and one with a log scale of "
                          "base 2."),
            std::string::npos);
  // Limits alone are enough for a clash: both scales are the default here and only the upper end
  // differs, open against 10.
  EXPECT_NE(page_rules({on_x(R"({"field": "t", "limits": [0, null]})"),
                        on_x(R"({"field": "t", "limits": [0, 10]})")})[0]
                .find("with the default scale and limits from 0 to open and one with the default scale and limits "
                      "from 0 to 10."),
            std::string::npos);
  // Limits with neither end stated are no limits; y is filed apart from x.
  EXPECT_EQ(page_rules({on_x(R"({"field": "t", "limits": [null, null]})"), on_x(R"({"field": "t"})"),
                        R"({"layers": [], "y": {"field": "t", "scale": "category"}})"}),
            Texts{});
  // Only flat plots share axes.
  EXPECT_EQ(page_rules({on_x(R"({"field": "t"})"), on_x(R"({"field": "t", "scale": "log"})", R"(, "coord": {"polar": {}})")}),
            Texts{});
}

TEST(PanelSplits, ASharedColumnSplitsAlike) {
  const std::string faceted = on_x(R"({"field": "t"})", R"(, "facet": {"col": "g"})");
  const std::string plain = on_x(R"({"field": "t"})");
  // A column split lays panels out in a row, which changes how the x axis lines up, so it is the x
  // column that is reported.
  EXPECT_EQ(page_rules({faceted, plain}),
            Texts{"kiv: `t` is on the x axis of two plots on this page, and they are split into panels differently: "
                  "one is split into panels by `g`, the other not split into panels. A page lines a shared axis up "
                  "across its plots, and one panel cannot line up with a row of them. Split both plots the same way, "
                  "with `| facet(g)` on each, or give the column another name in one of them."});
  EXPECT_EQ(page_rules({faceted, faceted}), Texts{});
  // Wrapped panels also form rows: the y column clashes too, and the advice
  // names the split the other plot has when the first has none.
  const std::string wrapped =
      R"({"layers": [{"mark": "point"}], "x": {"field": "t"}, "y": {"field": "v"}, "facet": {"col": "g", "wrap": 3}})";
  const std::string both = R"({"layers": [{"mark": "point"}], "x": {"field": "t"}, "y": {"field": "v"}})";
  // The unsplit plot comes first so that the advice cannot take its split from there. The findings
  // arrive with x before y.
  const Texts clash = page_rules({both, wrapped});
  ASSERT_EQ(clash.size(), 2u);
  EXPECT_NE(clash[0].find("one is not split into panels, the other split into panels by `g`, wrapped at 3."),
            std::string::npos);
  EXPECT_NE(clash[0].find("with `| facet(g)` on each"), std::string::npos);
  EXPECT_NE(clash[1].find("`v` is on the y axis"), std::string::npos);
  // The y advice composes the facet with / where the x advice uses |, although both name the same
  // column g.
  EXPECT_NE(clash[1].find("with `/ facet(g)` on each"), std::string::npos);
  // A row split is y's alone.
  const std::string by_row = on_x(R"({"field": "t"})", R"(, "facet": {"row": "r"})");
  // Both plots have t on x, but splitting into rows leaves the x axis as it was. Neither plot
  // binds y, so nothing is left to clash.
  EXPECT_EQ(page_rules({by_row, plain}), Texts{});
}

Tables profile_tables() {
  Tables t;
  // In "a" the pairs (p, r) and (q, s) are close; in "b" (p, q) and (r, s).
  t["a"] = DataFrame{}.with_str("gene", {"p", "q", "r", "s"}).with_float("expr", {0, 10, 1, 11});
  t["b"] = DataFrame{}.with_str("gene", {"p", "q", "r", "s"}).with_float("expr", {0, 1, 10, 11});
  // Other numbers but the same neighbours as "b": 5 and 6 are close, as are 50 and 51. This gives
  // a second table whose derived order agrees with that of "b".
  t["c"] = DataFrame{}.with_str("gene", {"p", "q", "r", "s"}).with_float("expr", {5, 6, 50, 51});
  return t;
}

std::string clustered(const char* table, const std::string& extra = "") {
  return std::string(R"({"data": ")") + table +
         R"(", "layers": [{"mark": "bar", "transforms": ["cluster"], "cluster": {"value": "expr"}, )" +
         R"("encodings": {"x": {"field": "gene"}, "y": {"field": "expr"})" + extra + "}}]}";
}

TEST(ClusterOrders, PanelsMustDeriveOneOrderPerAxisColumn) {
  const Tables tables = profile_tables();
  const Texts clash = {
      "kiv: two composed panels each derive an order for `gene` on x and they disagree — one axis cannot hold two "
      "orders. Cluster it in one panel, or give both the same value and profile columns."};
  EXPECT_EQ(page_rules({clustered("a"), clustered("b")}, tables), clash);
  // The same order from other numbers is no clash, and a third panel that
  // agrees with either adds nothing.
  EXPECT_EQ(page_rules({clustered("b"), clustered("c")}, tables), Texts{});
  // The third panel agrees with "b" and so clashes with "a" too, but one finding per axis column
  // is enough.
  EXPECT_EQ(page_rules({clustered("a"), clustered("b"), clustered("c")}, tables), clash);
  // A missing table, or a column that cannot be clustered, derives no order.
  EXPECT_EQ(page_rules({clustered("a"), clustered("gone")}, tables), Texts{});
  // The value column falls back to the colour binding.
  const std::string by_color = R"({"data": "b", "layers": [{"mark": "bar", "transforms": ["cluster"],
      "encodings": {"x": {"field": "gene"}, "color": {"field": "expr"}}}]})";
  EXPECT_EQ(page_rules({clustered("a"), by_color}, tables), clash);
}

// The clusterings the page rule fits are work like the drawing's: each is
// charged to the request's meter, as much as fitting it alone charges.
TEST(ClusterOrders, EveryClusteringIsChargedToTheMeter) {
  const Tables tables = profile_tables();
  std::vector<kiv::ir::PlotSpec> owned;
  double alone = 0;
  for (const char* name : {"a", "b", "c"}) {
    owned.push_back(plot_of(clustered(name)));
    // A fresh meter for each table, so that the sum is made of fits that each started from zero.
    kiv::work::Meter one;
    ASSERT_TRUE(kiv::transform::cluster_fit(tables.at(name), "gene", "expr", std::nullopt, &one));
    alone += one.count(kiv::work::Kind::ClusterSteps);
  }
  std::vector<std::reference_wrapper<const kiv::ir::PlotSpec>> refs(owned.begin(), owned.end());
  Diagnostics out;
  kiv::work::Meter meter;
  // The meter reaches the rule through the answers object, not as an argument of its own.
  kiv::legality::TableAnswers answers{.meter = &meter};
  kiv::legality::check_cluster_orders(refs, tables, answers, out);
  // Without this the equality below would also hold if nothing had been charged on either side.
  EXPECT_GT(alone, 0);
  // Equality works in both directions. A panel fitted twice would make the count too high, and
  // skipping "c" once "a" and "b" have clashed would make it too low.
  EXPECT_EQ(meter.count(kiv::work::Kind::ClusterSteps), alone);
}

TEST(ClusterOrders, WhichAxisAClusterOrders) {
  using kiv::grammar::cluster_orders;
  const auto plot = plot_of(clustered("a"));
  EXPECT_TRUE(cluster_orders(plot, Channel::X, "gene"));
  // The clustering orders the y axis as well as x, provided the column asked about is the one
  // bound there. That is why expr counts on y but not on x in the next line.
  EXPECT_TRUE(cluster_orders(plot, Channel::Y, "expr"));
  EXPECT_FALSE(cluster_orders(plot, Channel::X, "expr"));
  EXPECT_FALSE(cluster_orders(plot, Channel::Color, "gene"));
  // Clustering a column over itself orders nothing.
  const auto over_itself = plot_of(R"({"layers": [{"mark": "bar", "transforms": ["cluster"],
      "cluster": {"over": "gene"}, "encodings": {"x": {"field": "gene"}}}]})");
  EXPECT_FALSE(cluster_orders(over_itself, Channel::X, "gene"));
  // A plot-wide binding reaches the cluster layer; a layer without cluster
  // orders nothing.
  const auto plot_wide = plot_of(R"({"channels": {"x": {"field": "gene"}}, "layers": [
      {"mark": "bar", "transforms": ["cluster"]}]})");
  EXPECT_TRUE(cluster_orders(plot_wide, Channel::X, "gene"));
  EXPECT_FALSE(cluster_orders(plot_of(R"({"layers": [{"mark": "bar", "encodings": {"x": {"field": "gene"}}}]})"),
                              Channel::X, "gene"));
}

}  // namespace figure_checks_test
