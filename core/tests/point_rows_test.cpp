// The point writer draws a flat panel's rows straight from the columns; its
// glyphs must sit exactly where the kept geometry of the other panels puts
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "marks_fixture.h"
#include "render/marks/point.h"
#include "values/num.h"

namespace point_rows_test {

namespace point = kiv::render::marks::point;
using kiv::data::DataFrame;
using kiv::ir::Channel;
using kiv::ir::Layer;
using kiv::ir::Transform;

// The expected SVG text is built from the positions and radii that dot_geometry returns, then
// compared as one string with what write_points appends. Both calls take the same layer, table,
// panel, columns and 4.5, so a difference can only come from how each works out its glyphs.
TEST(PointRows, GlyphsWhereTheGeometryPutsThem) {
  const std::vector<std::string> slots = {"a", "b", "c"};
  kiv::render::marks::Panel panel = marks_fixture::square_panel();
  // The range reaches half a unit past the first and last slot index, 0 and 2.
  panel.x_lo = -0.5;
  panel.x_hi = 2.5;
  panel.x_slots = &slots;
  // The rows hold the edges: NaN in y and in s, "zz", which is no slot, and a y of 1e300.
  const DataFrame t = DataFrame{}
                          .with_str("x", {"a", "b", "c", "a", "zz", "b"})
                          .with_float("y", {0.25, 1, std::nan(""), 1.999, 0.5, 1e300})
                          .with_float("s", {1, 2, 3, std::nan(""), 5, 6});
  const auto whole = marks_fixture::whole_of(t);
  struct Case {
    bool jitter;
    bool sized;
    std::optional<double> style_size;
  };
  for (const Case c : {Case{true, true, {}}, Case{true, false, 2.5}, Case{false, true, {}}, Case{false, false, {}}}) {
    Layer layer;
    if (c.jitter) layer.transforms = {Transform::Jitter};
    if (c.sized) layer.encodings[Channel::Size].field = "s";
    layer.style.size = c.style_size;
    const auto g = point::dot_geometry(layer, t, whole, panel, "x", "y", {}, 4.5);
    ASSERT_TRUE(g);
    std::string expected = "  <g clip-path=\"url(#c1)\">\n";
    for (std::size_t r = 0; r < g->x.size(); ++r) {
      // A row without a finite place adds no text at all, so the writer must skip it too.
      if (!std::isfinite(g->x[r]) || !std::isfinite(g->y[r])) continue;
      expected += "    <circle cx=\"" + kiv::num::fixed(g->x[r], 2) + "\" cy=\"" + kiv::num::fixed(g->y[r], 2) +
                  "\" r=\"" + kiv::num::fixed(g->radius_at(r), 2) + "\" fill=\"#4e79a7\" fill-opacity=\"0.820\"/>\n";
    }
    expected += "  </g>\n";
    std::string out;
    point::write_points(out, layer, t, whole, panel, "x", "y", {}, 4.5, {});
    // gtest prints bools as words, so the second case shows as "truefalse".
    EXPECT_EQ(out, expected) << c.jitter << c.sized;
  }
}

}  // namespace point_rows_test
