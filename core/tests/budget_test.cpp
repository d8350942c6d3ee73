// The budget over a whole request at its edges: the work a figure asks for,
// estimated from the figure and its tables, is within the budget at the
// budget and past it one unit more; the budget grows with the request's bytes.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "budget.h"
#include "ceilings.h"
#include "wire/decode.h"
#include "wire/request.h"

namespace budget_test {

using namespace kiv;

plot::Work work_of(const std::string& text) {
  auto read = wire::read_request(text);
  if (std::holds_alternative<json::Error>(read)) {
    ADD_FAILURE() << "unread: " << text.substr(0, 200);
    return {};
  }
  auto& request = std::get<wire::RenderRequest>(read);
  const ir::Figure figure = request.spec;
  const wire::Decoded decoded = wire::decode(std::move(request));
  return plot::estimate_work(figure, decoded.tables);
}

std::string column(int rows) {
  std::string out = "[";
  for (int i = 0; i < rows; ++i) out += (i ? "," : "") + std::to_string(i);
  return out + "]";
}

std::string layers(int n, int rows, const std::string& layer) {
  std::string list;
  for (int i = 0; i < n; ++i) list += (i ? "," : "") + layer;
  return R"({"spec": {"data": "t", "layers": [)" + list + R"(]}, "data": {"t": {"floats": {"a": )" + column(rows) +
         R"(, "f": )" + column(rows) + "}}}}";
}

const std::string kPoint = R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}})";

TEST(Budget, MarksAreRowsOverEveryLayerAndBinsInPlaceOfRows) {
  EXPECT_EQ(work_of(layers(3, 10, kPoint)).marks, 30);
  EXPECT_EQ(work_of(layers(2, 10, R"({"mark": "bar", "transforms": ["bin"], "bin": {"bins": 500},
                                      "encodings": {"x": {"field": "a"}}})"))
                .marks,
            1000 * plot::kBudgetBinShare);
  // A played layer's rows are shared among its frames; each frame cuts the
  // whole table.
  const plot::Work played = work_of(layers(2, 10, R"({"mark": "point", "encodings": {"x": {"field": "a"},
                                                       "y": {"field": "a"}, "play": {"field": "f"}}})"));
  EXPECT_EQ(played.marks, 20);
  EXPECT_EQ(played.row_visits, 2 * 10 * 10);
  // Its document: the points, and the groups of each frame.
  EXPECT_EQ(played.bytes, 20 * 85 + 10 * plot::kBudgetFrameBytes);
}

TEST(Budget, AFacetedTableIsSharedAmongItsPanelsAndAnotherDrawnInEach) {
  // Ten panels by f; the layer of table u, which lacks f, is drawn whole in
  // each of them.
  const std::string text = R"({"spec": {"data": "t", "facet": {"col": "f"}, "layers": [
      {"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}},
      {"mark": "point", "data": "u", "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}}]},
    "data": {"t": {"floats": {"a": )" + column(10) + R"(}, "strings": {"f": ["a", "b", "c", "d", "e", "f", "g", "h", "i",
    "j"]}}, "u": {"floats": {"a": )" + column(7) + "}}}}";
  const plot::Work work = work_of(text);
  EXPECT_EQ(work.marks, 10 + 7 * 10);
  EXPECT_EQ(work.row_visits, 10 * 10 + 7 * 10);
  // Each panel's axes and strips come with its marks.
  EXPECT_EQ(work.bytes, (10 + 7 * 10) * 85 + 10 * plot::kBudgetPanelBytes);
}

// Twelve rows of three text columns of 2, 3 and 12 distinct values.
std::string hierarchy(const std::string& layer, const std::string& facet = "") {
  std::string s0 = "[", s1 = "[", s2 = "[";
  for (int i = 0; i < 12; ++i) {
    const std::string sep = i ? "," : "";
    s0 += sep + "\"a" + std::to_string(i % 2) + "\"";
    s1 += sep + "\"b" + std::to_string(i % 3) + "\"";
    s2 += sep + "\"c" + std::to_string(i) + "\"";
  }
  return R"({"spec": {"data": "t", )" + facet + R"("layers": [)" + layer + R"(]}, "data": {"t": {"floats": {"v": )" +
         column(12) +
         R"(}, "strings": {"s0": )" + s0 + R"(], "s1": )" + s1 + R"(], "s2": )" + s2 + "]}}}}";
}

TEST(Budget, AFlowCountsEachBandAtEveryStageAndAPartitionEachNode) {
  // A flow's bands are its distinct paths: at most the rows (12 over three
  // stages), at most the product of the stages' categories (2 x 3 over two).
  const double bands = plot::kBudgetNodeMarks;
  EXPECT_EQ(work_of(hierarchy(R"({"mark": "ribbon", "transforms": ["flow"], "flow": {"stages": ["s0", "s1", "s2"]},
                                   "encodings": {"y": {"field": "v"}}})"))
                .marks,
            12 * 3 * bands);
  EXPECT_EQ(work_of(hierarchy(R"({"mark": "ribbon", "transforms": ["flow"], "flow": {"stages": ["s0", "s1"]},
                                   "encodings": {"y": {"field": "v"}}})"))
                .marks,
            6 * 2 * bands);
  // Faceted by the twelve texts of s2, the same path runs in each panel:
  // twelve bands, not the table's six paths.
  EXPECT_EQ(work_of(hierarchy(R"({"mark": "ribbon", "transforms": ["flow"], "flow": {"stages": ["s0", "s1"]},
                                   "encodings": {"y": {"field": "v"}}})",
                              R"("facet": {"col": "s2"}, )"))
                .marks,
            12 * 2 * bands);
  // Its nodes, one for each category of each stage.
  EXPECT_EQ(work_of(hierarchy(R"({"mark": "zone", "transforms": ["flow"], "flow": {"stages": ["s0", "s1", "s2"]}})"))
                .marks,
            (2 + 3 + 12) * bands);
  // A partition's nodes at each depth: 2, then 2 x 3, then the 12 rows.
  EXPECT_EQ(work_of(hierarchy(R"({"mark": "zone", "transforms": ["partition"],
                                   "partition": {"levels": ["s0", "s1", "s2"]}, "encodings": {"x": {"field": "v"}}})"))
                .marks,
            (2 + 6 + 12) * bands);
}

TEST(Budget, EachBudgetHoldsAtItsFloorAndGrowsWithTheRequest) {
  plot::Work at;
  at.marks = plot::kBudgetMarks;
  at.row_visits = plot::kBudgetRowVisits;
  at.bytes = plot::kBudgetDocumentBytes;
  at.layout_pairs = plot::kBudgetLayoutPairs;
  EXPECT_EQ(plot::past_budget(at, 0), std::nullopt);
  for (double plot::Work::*size : {&plot::Work::marks, &plot::Work::row_visits, &plot::Work::bytes,
                                   &plot::Work::layout_pairs}) {
    plot::Work past = at;
    past.*size += 1;
    EXPECT_NE(plot::past_budget(past, 0), std::nullopt);
  }
  // A large request may ask for more marks, rows and bytes, never for more
  // layout.
  const std::size_t large = 400000000;
  plot::Work grown = at;
  grown.marks = plot::kBudgetMarksPerByte * large;
  grown.row_visits = plot::kBudgetRowVisitsPerByte * large;
  grown.bytes = plot::kBudgetDocumentBytesPerByte * large;
  EXPECT_EQ(plot::past_budget(grown, large), std::nullopt);
  grown.layout_pairs += 1;
  EXPECT_NE(plot::past_budget(grown, large), std::nullopt);
}

}  // namespace budget_test
