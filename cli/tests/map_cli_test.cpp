// End to end: map plots through the built kiv-cli. Limits in degrees cut
// rows before the projection and never bound the projected axes; a faceted
// or animated map colours over its whole table, as a single panel does, and
// a colour bound to the longitude or latitude reads degrees;
// free axes on a map are labelled in degrees over each panel's own rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "run_cli.h"
#include "svg_check.h"

namespace map_cli_test {

using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

kiv_cli::testing::CliRun draw(const std::string& request, const std::string& what) {
  const auto run = run_cli(Options{{}, request, {}, {"KIV_STRICT"}, ""});
  EXPECT_EQ(run.exit_code, 0) << what << ": " << run.err;
  kiv_cli::testing::expect_valid_svg(run.out, what);
  return run;
}

// A one-layer point map over table `t`; `x` and `y` are the encodings'
// JSON, `extra` more keys of the plot.
std::string point_map(const std::string& preserve, const std::string& x, const std::string& y,
                      const std::string& table, const std::string& extra = "") {
  return R"({"spec": {"data": "t", "coord": {"map": {"preserve": ")" + preserve + R"("}}, )" + extra +
         R"("layers": [{"mark": "point", "encodings": {"x": )" + x + R"(, "y": )" + y + R"(}}]}, "data": {"t": )" +
         table + "}}";
}

// The lines of the document that lay out the panels and place the dots.
std::vector<std::string> panels_and_dots(const std::string& svg) {
  std::vector<std::string> out;
  const std::regex line(R"((<rect [^\n]*fill="#f5f5f8"/>|<circle [^\n]*/>))");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

TEST(MapCli, LimitsInDegreesCutRowsAndTheRestFillThePanel) {
  struct Case {
    const char* what;
    std::string limited;  // five rows, two of them outside the limits
    std::string kept;     // the three rows the limits keep, without limits
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"x limits on a Mercator map",
       point_map("angle", R"({"field": "lon", "limits": [-50, 50]})", R"({"field": "lat"})",
                 R"({"floats": {"lon": [-100, -20, 0, 20, 100], "lat": [10, 20, 30, 40, 50]}})"),
       point_map("angle", R"({"field": "lon"})", R"({"field": "lat"})",
                 R"({"floats": {"lon": [-20, 0, 20], "lat": [20, 30, 40]}})"),
       "kiv: `x(lon, limits = …)` excludes 2 of 5 rows, which fall outside [-50, 50]. Stating a domain is what "
       "removes them — widen the limits if they should be drawn."},
      {"y limits on an Equal Earth map",
       point_map("area", R"({"field": "lon"})", R"({"field": "lat", "limits": [0, 45]})",
                 R"({"floats": {"lon": [-60, -10, 30, 50, 120], "lat": [-30, 10, 20, 40, 70]}})"),
       point_map("area", R"({"field": "lon"})", R"({"field": "lat"})",
                 R"({"floats": {"lon": [-10, 30, 50], "lat": [10, 20, 40]}})"),
       "kiv: `y(lat, limits = …)` excludes 2 of 5 rows, which fall outside [0, 45]. Stating a domain is what "
       "removes them — widen the limits if they should be drawn."},
  };
  for (const Case& c : cases) {
    const auto limited = draw(c.limited, c.what);
    const auto kept = draw(c.kept, c.what);
    EXPECT_EQ(limited.err_lines(), std::vector<std::string>{c.warning}) << c.what;
    // The kept rows fill the same panel at the same places as the same rows
    // drawn without limits.
    const auto drawn = panels_and_dots(limited.out);
    EXPECT_EQ(drawn.size(), 4u) << c.what;
    EXPECT_EQ(drawn, panels_and_dots(kept.out)) << c.what;
  }
}

// The labels of a continuous colour legend, top to bottom.
std::vector<std::string> ramp_labels(const std::string& svg) {
  std::vector<std::string> out;
  const std::size_t at = svg.find("</linearGradient></defs>");
  if (at == std::string::npos) return out;
  const std::string legend = svg.substr(at, svg.find("</g>", at) - at);
  const std::regex text(R"(<text x="[^"]*" y="[^"]*">([^<]*)</text>)");
  for (auto it = std::sregex_iterator(legend.begin(), legend.end(), text); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

TEST(MapCli, FacetedAndAnimatedMapsColourOverTheWholeTable) {
  // Panel or frame a holds lat 10 to 30 and v 1, 5, 2; b lat 40 to 60 and v
  // 8, 3, 9: a colour scale over one panel's or one frame's rows labels a
  // narrower ramp than the single panel over every row.
  const std::string table =
      R"({"floats": {"lon": [-100, -20, 0, 20, 100, 40], "lat": [10, 20, 30, 40, 50, 60], "v": [1, 5, 2, 8, 3, 9]},
          "strings": {"g": ["a", "a", "a", "b", "b", "b"]}})";
  for (const std::string field : {"v", "lat"}) {
    const std::string colour = R"(, "color": {"field": ")" + field + R"("})";
    const std::string x = R"({"field": "lon"})";
    const std::string single = point_map("angle", x, R"({"field": "lat"})" + colour, table);
    const std::vector<std::string> expected = ramp_labels(draw(single, "single " + field).out);
    ASSERT_EQ(expected.size(), 3u) << field;
    if (field == "v") {
      EXPECT_EQ(expected, (std::vector<std::string>{"9", "5", "1"}));
    }
    struct Case {
      std::string what;
      std::string request;
    };
    const std::vector<Case> cases = {
        {"faceted, colour " + field,
         point_map("angle", x, R"({"field": "lat"})" + colour, table, R"("facet": {"col": "g"}, )")},
        {"animated, colour " + field,
         point_map("angle", x, R"({"field": "lat"})" + colour + R"(, "play": {"field": "g"})", table)},
    };
    for (const Case& c : cases) EXPECT_EQ(ramp_labels(draw(c.request, c.what).out), expected) << c.what;
  }
}

// The fills of the document's dots, sorted.
std::vector<std::string> dot_fills(const std::string& svg) {
  std::vector<std::string> out;
  const std::regex fill(R"re(<circle [^\n]*fill="(#[0-9a-f]{6})")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), fill); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(MapCli, FacetedAndAnimatedMapsColourByDegrees) {
  // A colour bound to the longitude or the latitude reads degrees, on a map
  // of either projection, in one panel, in facets or in play frames: the
  // legend is labelled in degrees, and every dot takes the colour the same
  // rows take on a flat plot, where the ramp runs straight along the values.
  const std::string table =
      R"({"floats": {"lon": [-100, -20, 0, 20, 100, 40], "lat": [80, 40, 0, 20, 60, 10]},
          "strings": {"g": ["a", "a", "a", "b", "b", "b"]}})";
  struct Field {
    std::string name;
    std::vector<std::string> labels;  // the ramp's labels, top to bottom
  };
  const std::vector<Field> fields = {{"lat", {"80", "40", "0"}}, {"lon", {"100", "0", "-100"}}};
  for (const Field& field : fields) {
    const std::string colour = R"(, "color": {"field": ")" + field.name + R"("})";
    const std::string x = R"({"field": "lon"})";
    const std::string y = R"({"field": "lat"})" + colour;
    const std::string flat = R"({"spec": {"data": "t", "layers": [{"mark": "point", "encodings": {"x": )" + x +
                             R"(, "y": )" + y + R"(}}]}, "data": {"t": )" + table + "}}";
    const auto straight = draw(flat, "flat, colour " + field.name);
    const std::vector<std::string> fills = dot_fills(straight.out);
    ASSERT_EQ(fills.size(), 6u) << field.name;
    EXPECT_EQ(ramp_labels(straight.out), field.labels) << field.name;
    for (const std::string preserve : {"angle", "area"}) {
      struct Case {
        std::string what;
        std::string request;
      };
      const std::string on = preserve + " map, colour " + field.name;
      const std::vector<Case> cases = {
          {"single " + on, point_map(preserve, x, y, table)},
          {"faceted " + on, point_map(preserve, x, y, table, R"("facet": {"col": "g"}, )")},
          {"animated " + on, point_map(preserve, x, y + R"(, "play": {"field": "g"})", table)},
      };
      for (const Case& c : cases) {
        const auto run = draw(c.request, c.what);
        EXPECT_EQ(ramp_labels(run.out), field.labels) << c.what;
        EXPECT_EQ(dot_fills(run.out), fills) << c.what;
      }
    }
  }
  // The latitude 40, halfway between 0 and 80, takes the ramp's middle stop.
  const auto half = draw(point_map("angle", R"({"field": "lon"})", R"({"field": "lat"}, "color": {"field": "lat"})",
                                   R"({"floats": {"lon": [-100, 0, 100], "lat": [80, 40, 0]}})"),
                         "halfway");
  const std::regex middle(R"re(<stop offset="0.5000" stop-color="(#[0-9a-f]{6})"/>)re");
  std::smatch stop;
  ASSERT_TRUE(std::regex_search(half.out, stop, middle)) << half.out;
  EXPECT_NE(half.out.find(R"(r="4.50" fill=")" + stop[1].str() + "\""), std::string::npos) << half.out;
}

struct Label {
  double x = 0.0;
  double y = 0.0;
  std::string text;
};

struct Rect {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
};

std::vector<Label> labels(const std::string& svg) {
  std::vector<Label> out;
  // Tick labels: the first and last may carry an anchor of their own.
  const std::regex text(R"re(<text x="([-0-9.]+)" y="([-0-9.]+)"(?: text-anchor="[a-z]+")?>([^<]*)</text>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
    out.push_back({std::strtod((*it)[1].str().c_str(), nullptr), std::strtod((*it)[2].str().c_str(), nullptr),
                   (*it)[3]});
  return out;
}

std::vector<Rect> panel_rects(const std::string& svg) {
  std::vector<Rect> out;
  const std::regex rect(R"re(<rect x="([-0-9.]+)" y="([-0-9.]+)" width="([0-9.]+)" height="([0-9.]+)" fill="#f5f5f8"/>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it) {
    const double x = std::strtod((*it)[1].str().c_str(), nullptr);
    const double y = std::strtod((*it)[2].str().c_str(), nullptr);
    out.push_back({x, y, x + std::strtod((*it)[3].str().c_str(), nullptr),
                   y + std::strtod((*it)[4].str().c_str(), nullptr)});
  }
  return out;
}

// A panel's x tick labels (below it, within its width) and y tick labels
// (just left of it, within its height), in document order.
struct PanelLabels {
  std::vector<std::string> x;
  std::vector<std::string> y;
  std::vector<double> x_at;  // where the x labels stand
};

PanelLabels labels_of(const std::vector<Label>& all, const Rect& r) {
  PanelLabels out;
  for (const Label& l : all) {
    if (l.y > r.y1 && l.y < r.y1 + 30 && l.x >= r.x0 - 0.5 && l.x <= r.x1 + 0.5) {
      out.x.push_back(l.text);
      out.x_at.push_back(l.x);
    }
    if (l.x < r.x0 && l.x > r.x0 - 20 && l.y >= r.y0 - 5 && l.y <= r.y1 + 5) out.y.push_back(l.text);
  }
  return out;
}

// Where the grid's meridians (polylines) start within a panel's width.
std::vector<double> meridian_feet(const std::string& svg, const Rect& r) {
  std::vector<double> out;
  const std::regex line(R"re(<polyline points="([-0-9.]+),)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it) {
    const double x = std::strtod((*it)[1].str().c_str(), nullptr);
    if (x >= r.x0 && x <= r.x1) out.push_back(x);
  }
  return out;
}

TEST(MapCli, FreeAxesAreReadInDegreesOverEachPanelsRows) {
  const std::vector<double> lon = {-100, -20, 0, 20, 100, 40};
  const std::vector<double> lat = {-20, 5, 30, 10, 50, 65};
  const auto floats = [](const std::vector<double>& v, std::size_t from, std::size_t to) {
    std::string s = "[";
    for (std::size_t i = from; i < to; ++i) s += (i > from ? ", " : "") + std::to_string(v[i]);
    return s + "]";
  };
  struct Case {
    const char* what;
    const char* preserve;
    bool x_free;
    bool y_free;
  };
  const std::vector<Case> cases = {
      {"free x on a Mercator map", "angle", true, false},
      {"free y on an Equal Earth map", "area", false, true},
      {"free x and y on an Equal Earth map", "area", true, true},
  };
  for (const Case& c : cases) {
    const std::string x = std::string(R"({"field": "lon")") + (c.x_free ? R"(, "free": true})" : "}");
    const std::string y = std::string(R"({"field": "lat")") + (c.y_free ? R"(, "free": true})" : "}");
    const std::string table = R"({"floats": {"lon": )" + floats(lon, 0, 6) + R"(, "lat": )" + floats(lat, 0, 6) +
                              R"(}, "strings": {"g": ["a", "a", "a", "b", "b", "b"]}})";
    const auto faceted = draw(point_map(c.preserve, x, y, table, R"("facet": {"col": "g"}, )"), c.what);
    const std::vector<Rect> rects = panel_rects(faceted.out);
    ASSERT_EQ(rects.size(), 2u) << c.what;
    const std::vector<Label> all = labels(faceted.out);
    for (std::size_t p = 0; p < 2; ++p) {
      const PanelLabels got = labels_of(all, rects[p]);
      // A free axis reads its panel's own rows as a map of them alone does.
      const std::string own = R"({"floats": {"lon": )" + floats(lon, 3 * p, 3 * p + 3) + R"(, "lat": )" +
                              floats(lat, 3 * p, 3 * p + 3) + "}}";
      const auto alone = draw(point_map(c.preserve, R"({"field": "lon"})", R"({"field": "lat"})", own), c.what);
      const std::vector<Rect> alone_rect = panel_rects(alone.out);
      ASSERT_EQ(alone_rect.size(), 1u) << c.what;
      const PanelLabels expected = labels_of(labels(alone.out), alone_rect[0]);
      ASSERT_FALSE(expected.x.empty()) << c.what;
      ASSERT_FALSE(expected.y.empty()) << c.what;
      if (c.x_free) {
        EXPECT_EQ(got.x, expected.x) << c.what << ", panel " << p;
      }
      if (c.y_free) {
        EXPECT_EQ(got.y, expected.y) << c.what << ", panel " << p;
      }
      // An Equal Earth panel's meridians rise from its own x ticks.
      if (std::string(c.preserve) == "area") {
        EXPECT_EQ(meridian_feet(faceted.out, rects[p]), got.x_at) << c.what << ", panel " << p;
      }
      for (const auto* list : {&got.x, &got.y})
        for (const std::string& l : *list)
          EXPECT_EQ(l.substr(l.size() >= 2 ? l.size() - 2 : 0), "°") << c.what << ": " << l;
    }
  }
}

}  // namespace map_cli_test
