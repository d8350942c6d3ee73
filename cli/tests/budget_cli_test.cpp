// End to end: the budget over a whole request. Each request below is cheap
// to send and within every ceiling of its own sizes, but asks for work or
// output past the budget: it ends with exit code 1, one line on standard
// error and nothing on standard output. Figures that cost little still draw,
// however many layers, cells or frames they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_cli.h"

namespace budget_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::run_strict;
using Lines = std::vector<std::string>;

std::string repeated(int n, const std::string& each, const std::string& between = ",") {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? between : "") + each;
  return out;
}

// A column of `n` numbers: i modulo `mod`.
std::string counted(int n, int mod) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string(i % mod);
  return out + "]";
}

const std::string kPoint = R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}})";

// `layers` copies of `layer` over table "t" of column a: 0 .. rows - 1.
std::string layered(int layers, const std::string& layer, int rows) {
  return R"({"spec": {"data": "t", "layers": [)" + repeated(layers, layer) + R"(]}, "data": {"t": {"floats": {"a": )" +
         counted(rows, rows) + "}}}}";
}

// A page of `cells` copies of `cell`, in rows of 20 beside one another.
std::string paged(int cells, const std::string& cell) {
  std::string rows;
  for (int done = 0; done < cells; done += 20)
    rows += (done ? "," : "") + std::string(R"({"arrange": "beside", "cells": [)") +
            repeated(std::min(20, cells - done), cell) + "]}";
  return R"({"arrange": "below", "cells": [)" + rows + "]}";
}

const std::string kSmallCell =
    R"({"data": "t", "theme": {"width": 200, "height": 150}, "layers": [{"mark": "point",
        "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}}]})";

// A network of `nodes` nodes in a chain, laid out by every cell of a page.
std::string laid_out_page(int cells, int nodes) {
  std::string from = "[", to = "[";
  for (int i = 1; i < nodes; ++i) {
    from += (i > 1 ? "," : "") + ("\"n" + std::to_string(i - 1) + "\"");
    to += (i > 1 ? "," : "") + ("\"n" + std::to_string(i) + "\"");
  }
  const std::string cell = R"({"data": "g", "theme": {"width": 200, "height": 150}, "coord": {"network": {}},
      "layers": [{"mark": "point", "transforms": ["layout"], "layout": {"from": "f", "to": "t"}}]})";
  return R"({"spec": )" + paged(cells, cell) + R"(, "data": {"g": {"strings": {"f": )" + from + "], \"t\": " + to +
         "]}}}}";
}

// `layers` point layers played over `rows` rows of `levels` levels.
std::string played(int layers, int rows, int levels) {
  const std::string layer =
      R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "a"}, "play": {"field": "f"}}})";
  return R"({"spec": {"data": "t", "layers": [)" + repeated(layers, layer) +
         R"(]}, "data": {"t": {"floats": {"a": )" + counted(rows, 97) + R"(, "f": )" + counted(rows, levels) + "}}}}";
}

// Boxes of one row each over `n` categories.
std::string boxes(int n) {
  std::string names = "[";
  for (int i = 0; i < n; ++i) names += (i ? ",\"k" : "\"k") + std::to_string(i) + "\"";
  return R"({"spec": {"data": "t", "layers": [{"mark": "box", "transforms": ["box"],
      "encodings": {"x": {"field": "c"}, "y": {"field": "a"}}}]}, "data": {"t": {"floats": {"a": )" +
         counted(n, 89) + R"(}, "strings": {"c": )" + names + "]}}}}";
}

// A page of 380 cells, each a flow (or a partition) over one table of
// `rows` rows through `stages` text columns s0 ..: the first stage holds
// `first` distinct values (the row's number modulo it), every other one a
// single value.
std::string hierarchy_page(const std::string& transform, int rows, int stages, int first) {
  std::string names = "[", columns;
  for (int s = 0; s < stages; ++s) {
    names += (s ? ",\"s" : "\"s") + std::to_string(s) + "\"";
    std::string values = "[";
    for (int r = 0; r < rows; ++r)
      values += (r ? ",\"v" : "\"v") + std::to_string(s == 0 ? r % first : 0) + "\"";
    columns += (s ? ", \"s" : "\"s") + std::to_string(s) + "\": " + values + "]";
  }
  names += "]";
  const std::string cell =
      transform == "flow"
          ? R"({"data": "t", "theme": {"width": 200, "height": 150}, "layers": [{"mark": "ribbon",
              "transforms": ["flow"], "flow": {"stages": )" + names + R"(}, "encodings": {"y": {"field": "v"}}}]})"
          : R"({"data": "t", "theme": {"width": 200, "height": 150}, "layers": [{"mark": "zone",
              "transforms": ["partition"], "partition": {"levels": )" + names +
                R"(}, "encodings": {"x": {"field": "v"}}}]})";
  return R"({"spec": )" + paged(380, cell) + R"(, "data": {"t": {"floats": {"v": )" + counted(rows, 7) +
         R"(}, "strings": {)" + columns + "}}}}";
}

void expect_past_budget(const CliRun& r, const std::string& line, const std::string& what) {
  EXPECT_EQ(r.exit_code, 1) << what << "\n" << r.err.substr(0, 400);
  EXPECT_EQ(r.out, "") << what;
  EXPECT_EQ(r.err_lines(), Lines{line}) << what;
}

TEST(Budget, RequestsPastTheBudgetAreRefusedWithOneLine) {
  struct Case {
    std::string what;
    std::string input;
    std::string line;
  };
  const std::string marks_tail = "; draw fewer layers, cells or rows.";
  const Case cases[] = {
      {"a thousand layers of 10,000 points", layered(1000, kPoint, 10000),
       "kiv: this figure draws about 10000000 marks over all its layers, cells and frames, past the most for this "
       "request, 8000000" + marks_tail},
      {"a thousand layers of a million bins over two rows",
       layered(1000, R"({"mark": "bar", "transforms": ["bin"], "bin": {"bins": 1000000},
                         "encodings": {"x": {"field": "a"}}})", 2),
       "kiv: this figure draws about 250000000 marks over all its layers, cells and frames, past the most for this "
       "request, 8000000" + marks_tail},
      {"a page of 380 cells of 20,000 points each",
       R"({"spec": )" + paged(380, kSmallCell) + R"(, "data": {"t": {"floats": {"a": )" + counted(20000, 20000) +
           "}}}}",
       "kiv: this figure draws about 15200000 marks over all its layers, cells and frames, past the most for this "
       "request, 8000000" + marks_tail},
      {"four cells laying out 5,000 nodes each", laid_out_page(4, 5000),
       "kiv: the network layouts of this figure weigh about 200000000 pairs of nodes (every pair of a layout's "
       "nodes, in every cell that draws it), past the most for one request, 150000000; lay out fewer or smaller "
       "networks."},
      {"ten layers played over 500,000 rows of 1,000 levels", played(10, 500000, 1000),
       "kiv: this figure reads about 5000000000 rows to cut its tables into panels and frames (each layer's table "
       "once for each), past the most for this request, 1200000000; play or facet fewer levels, or draw fewer "
       "rows."},
      // 100 bands through 30 stages, or 100 nodes at each of 30 depths, in
      // each of 380 cells measured and drawn: 4 marks each.
      {"a page of flows of 100 bands through 30 stages", hierarchy_page("flow", 100, 30, 100),
       "kiv: this figure draws about 9120000 marks over all its layers, cells and frames, past the most for this "
       "request, 8000000" + marks_tail},
      {"a page of partitions of 100 nodes at each of 30 depths", hierarchy_page("partition", 100, 30, 100),
       "kiv: this figure draws about 9120000 marks over all its layers, cells and frames, past the most for this "
       "request, 8000000" + marks_tail},
      {"boxes over a million categories of one row", boxes(1000000),
       "kiv: this figure's document comes to about 750000000 bytes, past the most for this request, 700000000 "
       "bytes; draw fewer marks."},
  };
  for (const Case& c : cases) expect_past_budget(run_strict({}, c.input), c.line, c.what);
}

TEST(Budget, ASaltPutBeforeEveryIdOfAPageIsBudgeted) {
  const std::string spec = paged(380, kSmallCell);
  const std::string data = R"("data": {"t": {"floats": {"a": [1, 2]}}})";
  // Every cell's clip path is named once and used once: two ids a cell.
  const CliRun past = run_strict({}, R"({"spec": )" + spec + ", " + data + R"(, "salt": ")" +
                                         std::string(1000000, 's') + "\"}");
  ASSERT_EQ(past.exit_code, 1) << past.err.substr(0, 400);
  EXPECT_EQ(past.out, "");
  ASSERT_EQ(past.err_lines().size(), 1u);
  EXPECT_TRUE(past.err.starts_with("kiv: the salted document comes to "));
  EXPECT_TRUE(past.err.ends_with(" bytes (the salt is put before each of its ids), past the most for this request, "
                                 "700000000 bytes; use a shorter salt.\n"))
      << past.err;
  // The same salt on one plot: a few ids, well within the budget.
  const CliRun one = run_strict({}, R"({"spec": )" + kSmallCell + ", " + data + R"(, "salt": ")" +
                                        std::string(1000000, 's') + "\"}");
  EXPECT_EQ(one.exit_code, 0) << one.err.substr(0, 400);
  EXPECT_NE(one.out.find("id=\"" + std::string(1000000, 's') + "-"), std::string::npos);
}

TEST(Budget, CheapFiguresOfManyLayersCellsAndFramesStillDraw) {
  struct Case {
    std::string what;
    std::string input;
  };
  const Case cases[] = {
      {"a thousand play frames of one point each", played(1, 1000, 1000)},
      {"a thousand layers of 100 points", layered(1000, kPoint, 100)},
      {"a thousand layers of 1,000 bins over two rows",
       layered(1000, R"({"mark": "bar", "transforms": ["bin"], "bin": {"bins": 1000},
                         "encodings": {"x": {"field": "a"}}})", 2)},
      {"a page of 380 cells of 100 points", R"({"spec": )" + paged(380, kSmallCell) +
                                                R"(, "data": {"t": {"floats": {"a": )" + counted(100, 100) + "}}}}"},
      {"a page of two cells laying out 1,000 nodes", laid_out_page(2, 1000)},
      // As many rows through as many stages as above, but only two paths:
      // the bands and nodes drawn, not the rows read, are counted.
      {"a page of flows of 100 rows in two bands", hierarchy_page("flow", 100, 30, 2)},
      {"a page of partitions of 100 rows in two branches", hierarchy_page("partition", 100, 30, 2)},
  };
  for (const Case& c : cases) {
    const CliRun r = run_strict({}, c.input);
    EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.err.substr(0, 400);
    EXPECT_TRUE(r.out.starts_with("<svg ")) << c.what;
  }
}

}  // namespace budget_cli_test
