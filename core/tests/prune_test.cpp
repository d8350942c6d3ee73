#include "wire/prune.h"

#include <gtest/gtest.h>

#include <string>

namespace prune_test {

std::string pruned(const std::string& text) {
  auto parsed = kiv::json::parse(text);
  if (auto* error = std::get_if<kiv::json::Error>(&parsed)) return "parse error: " + error->message;
  const auto& value = std::get<kiv::json::Document>(parsed);
  std::string before = kiv::json::compact(value.root());
  std::string out = kiv::wire::prune_text(value);
  EXPECT_EQ(kiv::json::compact(value.root()), before) << "the input must not change";
  return out;
}

// What the pruned request holds before its "spec".
std::string data_part(const std::string& out) { return out.substr(0, out.find(R"(,"spec":)")); }

// A plot that reads the given columns: x and y bound to channels.
std::string plot_reading(const std::string& x, const std::string& y) {
  return R"({"layers": [{"mark": "point", "encodings": {"x": {"field": ")" + x + R"("}, "y": {"field": ")" + y +
         R"("}}}]})";
}
const std::string kReadsNothing = R"({"layers": [{"mark": "point"}]})";

TEST(Prune, KeepsOnlyTheColumnsTheFigureReads) {
  const std::string table = R"({"floats": {"a": [1, 2, 3], "b": [4, 5]}, "strings": {"c": ["w", "x", "y", "z"]}})";
  struct Case {
    std::string spec;
    std::string expected_table;
  };
  const Case cases[] = {
      // b is read: floats keeps it, strings empties, no synthetic column.
      {plot_reading("b", "b"), R"({"floats":{"b":[4,5]},"strings":{}})"},
      // Nothing read: the row count (4, from c, taken before pruning) lives
      // on in "kiv.rows".
      {kReadsNothing, R"({"floats":{"kiv.rows":[0.0,0.0,0.0,0.0]},"strings":{}})"},
      {plot_reading("c", "nowhere"), R"({"floats":{},"strings":{"c":["w","x","y","z"]}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data_part(pruned(R"({"spec": )" + c.spec + R"(, "data": {"t": )" + table + "}}")),
              R"({"data":{"t":)" + c.expected_table + "}")
        << c.spec;
  }
}

TEST(Prune, TheSyntheticColumnAndOddTables) {
  auto data_after = [](const std::string& data) {
    return data_part(pruned(R"({"spec": )" + kReadsNothing + R"(, "data": )" + data + "}"));
  };
  // "floats" of another kind is replaced; absent, it is added in key order.
  EXPECT_EQ(data_after(R"({"t": {"floats": [1, 2, 3], "strings": {"s": ["a", "b"]}}})"),
            R"({"data":{"t":{"floats":{"kiv.rows":[0.0,0.0]},"strings":{}}})");
  EXPECT_EQ(data_after(R"({"t": {"strings": {"s": ["a"]}, "dates": {"s": "day"}, "z": 1}})"),
            R"({"data":{"t":{"dates":{},"floats":{"kiv.rows":[0.0]},"strings":{},"z":1}})");
  // No array in floats or strings: no synthetic column.
  EXPECT_EQ(data_after(R"({"t": {"levels": {"s": ["a"]}, "dates": {"d": "day"}, "floats": {"f": 5}}})"),
            R"({"data":{"t":{"dates":{},"floats":{},"levels":{}}})");
  EXPECT_EQ(data_after(R"({"t": {}, "u": {"strings": {"s": []}}})"), R"({"data":{"t":{},"u":{"strings":{}}})");
  // Maps of another kind stay as they are; so do tables that are no objects.
  EXPECT_EQ(data_after(R"({"t": {"levels": 5, "dates": null, "strings": {"s": [1]}}, "n": null, "a": [1]})"),
            R"({"data":{"a":[1],"n":null,"t":{"dates":null,"floats":{"kiv.rows":[0.0]},"levels":5,"strings":{}}})");
  EXPECT_EQ(data_after(R"([{"floats": {"a": [1]}}])"), R"({"data":[{"floats":{"a":[1]}}])");
}

TEST(Prune, LevelsAndDatesFollowTheReadNames) {
  std::string out = pruned(R"({"spec": )" + plot_reading("g", "when") + R"(, "data": {"t": {
      "strings": {"h": ["x"]},
      "levels": {"g": ["b", "a"], "h": ["x"]},
      "dates": {"when": "second", "h": "day"}}}})");
  // Entries of read columns stay even though the columns themselves are absent.
  EXPECT_EQ(data_part(out),
            R"({"data":{"t":{"dates":{"when":"second"},"floats":{"kiv.rows":[0.0]},"levels":{"g":["b","a"]},"strings":{}}})");
}

TEST(Prune, KeptNamesAreTheUnionOverEveryPlotAndHoldInEveryTable) {
  std::string spec = R"({"arrange": "beside", "cells": [)" + plot_reading("a", "a") + R"(, {"arrange": "below", "cells": [)" +
                     R"({"data": "u", "layers": [], "order": {"field": "o"}}]}]})";
  std::string out = pruned(R"({"spec": )" + spec + R"(, "data": {
      "t": {"floats": {"a": [1], "o": [2], "x": [3]}},
      "u": {"floats": {"a": [4], "x": [5]}, "strings": {"o": ["p"]}}}})");
  EXPECT_EQ(data_part(out),
            R"({"data":{"t":{"floats":{"a":[1],"o":[2]}},"u":{"floats":{"a":[4]},"strings":{"o":["p"]}}})");
}

TEST(Prune, RequestsItCannotPruneComeBackSortedAndCompact) {
  const std::string cases[][2] = {
      {R"({"spec": 1, "data": {"t": {"floats": {"a": [1]}}}, "b": 2})", R"({"b":2,"data":{"t":{"floats":{"a":[1]}}},"spec":1})"},
      {R"({"data": {"t": {"floats": {"a": [1]}}}})", R"({"data":{"t":{"floats":{"a":[1]}}}})"},
      {R"({"spec": {"layers": [{"mark": "nope"}]}, "data": {"t": {"floats": {"a": [1]}}}})",
       R"({"data":{"t":{"floats":{"a":[1]}}},"spec":{"layers":[{"mark":"nope"}]}})"},
      {R"([1, {"b": 1, "a": 2}])", R"([1,{"a":2,"b":1}])"},
      {R"("text")", R"("text")"},
      {R"({"spec": )" + kReadsNothing + R"(, "data": null})",
       R"({"data":null,"spec":{"layers":[{"mark":"point"}]}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(pruned(c[0]), c[1]) << c[0];
}

TEST(Prune, RepeatedKeysComeOutOnceWithTheirLastValue) {
  // Also inside the figure, which then reads (a repeated key is no error
  // there) and reads its last "layers".
  std::string out = pruned(R"({"data": {"t": {"floats": {"a": [1], "b": [2], "a": [3, 4]}}}, "salt": "x",
      "spec": {"layers": [{"mark": "nope"}], "layers": [{"mark": "point", "encodings": {"x": {"field": "a"}}}]},
      "salt": "y"})");
  EXPECT_EQ(out, R"({"data":{"t":{"floats":{"a":[3,4]}}},"salt":"y",)"
                 R"("spec":{"layers":[{"encodings":{"x":{"field":"a"}},"mark":"point"}]}})");
}

}  // namespace prune_test
