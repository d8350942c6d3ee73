/*
 * Checks how the tables of a JSON request become data frames, above all which rows go when a
 * mapped column holds a null and what the notes then say. Requests are written as JSON text and
 * parsed by the real reader, so the tests cover parsing and decoding together. Most tests hand
 * decode_tables an explicit list of mapped names; those that call decode leave it to find the
 * names in the plot spec. The last test compares the result with a simple row filter on generated
 * tables.
 */
#include "wire/decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace decode_test {

using kiv::data::DataFrame;
using kiv::wire::decode;
using kiv::wire::decode_tables;
using kiv::wire::RenderRequest;

// Both arguments are spliced in as raw JSON, so each must be a complete JSON value.
RenderRequest request(const std::string& spec, const std::string& data) {
  std::string text = R"({"spec": )" + spec + R"(, "data": )" + data + "}";
  auto r = kiv::wire::read_request(text);
  // ADD_FAILURE records the parse error with its position but does not return. The std::get below
  // then throws std::bad_variant_access, which ends the test.
  if (auto* failure = std::get_if<kiv::json::Error>(&r)) ADD_FAILURE() << kiv::json::with_position(text, *failure);
  return std::get<RenderRequest>(std::move(r));
}

// The spec is an empty page that maps nothing, so the mapped names come only from the list a test
// passes to decode_tables.
kiv::wire::Tables tables(const std::string& data) { return request(R"(["beside", []])", data).data; }

// EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns a
// value. A missing column therefore fails the test and yields an empty vector instead of
// dereferencing null.
std::vector<double> floats(const DataFrame& f, const std::string& name) {
  auto* v = f.float_col(name);
  EXPECT_NE(v, nullptr) << name;
  return v ? *v : std::vector<double>{};
}

std::vector<std::string> texts(const DataFrame& f, const std::string& name) {
  auto* v = f.str_col(name);
  EXPECT_NE(v, nullptr) << name;
  return v ? v->strings() : std::vector<std::string>{};
}

// The caller supplies the grammar: count carries its noun ("1 row", "2 rows"), and columns and
// not_mapped bring their own backticks, since not_mapped may also be the plain words "any of
// them".
std::string note(const std::string& count, const std::string& table, const std::string& columns,
                 const std::string& not_mapped) {
  return "kiv: dropped " + count + " of `" + table + "` with a missing value in " + columns +
         " \u2014 a row with no value in a column the plot maps cannot be placed, and it is left out of every layer "
         "drawn from `" +
         table + "`. To keep those rows in a layer that does not map " + not_mapped +
         ", give that layer a table of its own.";
}

TEST(Decode, DropsRowsMissingInAMappedColumnFromTheWholeTable) {
  auto out = decode_tables(tables(R"({"cars": {
      "floats": {"mpg": [21, null, 22.8, null, 18.1], "hp": [110, 110, null, 175, 105]},
      "strings": {"name": ["a", "b", "c", "d", "e"]}}})"),
                           {"mpg", "name"});
  const DataFrame& cars = out.tables.at("cars");
  EXPECT_EQ(cars.nrows, 3u);
  EXPECT_EQ(floats(cars, "mpg"), (std::vector<double>{21, 22.8, 18.1}));
  // hp is not mapped: its null stays, as NaN, in a kept row.
  auto hp = floats(cars, "hp");
  // Rows 1 and 3 go for their null mpg, so the old row 2, the one with the null hp, is now at
  // index 1.
  ASSERT_EQ(hp.size(), 3u);
  EXPECT_TRUE(std::isnan(hp[1]));
  EXPECT_EQ(texts(cars, "name"), (std::vector<std::string>{"a", "c", "e"}));
  EXPECT_EQ(out.notes, std::vector<std::string>{note("2 rows", "cars", "`mpg`", "`mpg`")});
}

TEST(Decode, NoteNamesTheColumnsSortedWithOr) {
  struct Case {
    std::string floats;
    std::string strings;
    std::string expected;
  };
  const Case cases[] = {
      // One row missing in three columns counts once; columns sorted.
      {R"({"b": [null, 1], "a": [null, 2]})", R"({"c": [null, "x"]})",
       note("1 row", "t", "`a`, `b` or `c`", "any of them")},
      {R"({"b": [1, null, null], "a": [null, 2, 3]})", "{}", note("3 rows", "t", "`a` or `b`", "any of them")},
      // Byte-wise order: upper case before lower case, shorter prefix first.
      {R"({"ab": [null], "a": [null], "B": [null], "é": [null]})", "{}",
       note("1 row", "t", "`B`, `a`, `ab` or `é`", "any of them")},
      // A name in both kinds is named once.
      {R"({"a": [null, 1]})", R"({"a": ["x", null]})", note("2 rows", "t", "`a`", "`a`")},
  };
  for (const auto& c : cases) {
    // One list of mapped names serves all the cases. Names a table does not have must not show up
    // in its note. The "é" sorts last because its first UTF-8 byte is above all of ASCII.
    auto out = decode_tables(tables(R"({"t": {"floats": )" + c.floats + R"(, "strings": )" + c.strings + "}}"),
                             {"a", "b", "c", "ab", "B", "é"});
    EXPECT_EQ(out.notes, std::vector<std::string>{c.expected}) << c.floats << c.strings;
  }
}

TEST(Decode, MissingValuesInUnmappedColumnsBecomeNaNOrEmptyText) {
  auto out = decode_tables(tables(R"({"t": {"floats": {"x": [1, null]}, "strings": {"s": [null, ""]}}})"), {"y"});
  EXPECT_TRUE(out.notes.empty());
  const DataFrame& t = out.tables.at("t");
  EXPECT_EQ(t.nrows, 2u);
  auto x = floats(t, "x");
  ASSERT_EQ(x.size(), 2u);
  EXPECT_TRUE(std::isnan(x[1]));
  // The null and the real empty string read the same once decoded.
  EXPECT_EQ(texts(t, "s"), (std::vector<std::string>{"", ""}));
}

TEST(Decode, ColumnsOfUnequalLength) {
  // x (mapped) has 5 values with a null at row 4; g has 3; y (mapped) is
  // short and has no null, so it drops nothing.
  auto out = decode_tables(
      tables(R"({"t": {"floats": {"x": [1, 2, 3, 4, null], "y": [1, 2]}, "strings": {"g": ["a", "b", "c"]}}})"),
      {"x", "y", "g"});
  const DataFrame& t = out.tables.at("t");
  EXPECT_EQ(floats(t, "x"), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(floats(t, "y"), (std::vector<double>{1, 2}));
  EXPECT_EQ(texts(t, "g"), (std::vector<std::string>{"a", "b", "c"}));
  // The row count follows the longest column: five rows less the one dropped, although y holds two
  // values and g three.
  EXPECT_EQ(t.nrows, 4u);
  EXPECT_EQ(out.notes.size(), 1u);
  // Here the mapped column is the short one. The rows past its end do not count as missing, so all
  // three rows of x stay.
  auto no_null = decode_tables(tables(R"({"t": {"floats": {"x": [1, 2, 3], "y": [1]}}})"), {"y"});
  EXPECT_TRUE(no_null.notes.empty());
  EXPECT_EQ(no_null.tables.at("t").nrows, 3u);
}

TEST(Decode, LevelsAndTimeUnitsGoToColumnsOfTheirKind) {
  auto out = decode_tables(tables(R"({"t": {
      "floats": {"when": [0, 86400], "n": [1, 2]},
      "strings": {"g": ["b", "a"], "h": ["x", "y"]},
      "levels": {"g": ["a", "b"], "n": ["z"], "nowhere": ["q"], "h": []},
      "dates": {"when": "day", "g": "second", "nowhere": "second"}}})"),
                           {});
  const DataFrame& t = out.tables.at("t");
  // Declarations for `nowhere` add no column: the four are when, n, g and h.
  ASSERT_EQ(t.columns.size(), 4u);
  EXPECT_EQ(t.column("when")->numeric()->time, kiv::time::TimeUnit::Day);
  EXPECT_FALSE(t.column("n")->numeric()->time.has_value());
  ASSERT_NE(t.levels("g"), nullptr);
  EXPECT_EQ(*t.levels("g"), (std::vector<std::string>{"a", "b"}));
  // A declared empty level list stays declared.
  ASSERT_NE(t.levels("h"), nullptr);
  EXPECT_TRUE(t.levels("h")->empty());
}

TEST(Decode, ANameInBothKindsEndsAsTheTextColumn) {
  auto out = decode_tables(tables(R"({"t": {
      "floats": {"a": [1, null, 3, 4, 5, 6]},
      "strings": {"a": ["x", "y", "z"]},
      "levels": {"a": ["z", "y", "x"]}}})"),
                           {"a"});
  const DataFrame& t = out.tables.at("t");
  EXPECT_EQ(t.float_col("a"), nullptr);
  // The number column's null dropped row 1; its length still counts.
  EXPECT_EQ(texts(t, "a"), (std::vector<std::string>{"x", "z"}));
  EXPECT_EQ(*t.levels("a"), (std::vector<std::string>{"z", "y", "x"}));
  // Six rows by the number column less the dropped one, although the surviving text column holds
  // only two values.
  EXPECT_EQ(t.nrows, 5u);
  EXPECT_EQ(out.notes, std::vector<std::string>{note("1 row", "t", "`a`", "`a`")});
}

TEST(Decode, EmptyTablesAndSeveralTables) {
  auto out = decode_tables(tables(R"({"e": {}, "one": {"floats": {"a": [null]}}, "two": {"strings": {"a": [null, null]}}})"),
                           {"a"});
  ASSERT_EQ(out.tables.size(), 3u);
  EXPECT_TRUE(out.tables.at("e").columns.empty());
  EXPECT_EQ(out.tables.at("e").nrows, 0u);
  // Dropping every row leaves empty columns and a row count of 0.
  EXPECT_EQ(out.tables.at("two").nrows, 0u);
  EXPECT_TRUE(texts(out.tables.at("two"), "a").empty());
  std::vector<std::string> notes = out.notes;
  // Sorting keeps the check independent of the order in which the tables report.
  std::sort(notes.begin(), notes.end());
  EXPECT_EQ(notes, (std::vector<std::string>{note("1 row", "one", "`a`", "`a`"), note("2 rows", "two", "`a`", "`a`")}));
}

TEST(Decode, TheMappedColumnsAreThoseOfEveryPlotOfTheFigure) {
  const std::string data = R"({"a": {"floats": {"x": [1, null], "y": [null, 2], "z": [null, null]}},
                               "b": {"floats": {"x": [null, 5, 6]}}})";
  // A page of two plots: the first reads table a and maps x, the second reads
  // table b and maps y through its facet. Both names count in both tables.
  auto out = decode(request(R"({"arrange": "beside", "cells": [
      {"data": "a", "layers": [{"mark": "point", "encodings": {"x": {"field": "x"}}}]},
      {"arrange": "below", "cells": [{"data": "b", "layers": [], "facet": {"col": "y"}}]}]})",
                            data));
  // In table a, x is null in row 1 and y in row 0. Mapping x alone would leave one row, so a count
  // of 0 shows that the other plot's y counts here too.
  EXPECT_EQ(out.tables.at("a").nrows, 0u);
  EXPECT_EQ(floats(out.tables.at("b"), "x"), (std::vector<double>{5, 6}));
  EXPECT_EQ(out.notes.size(), 2u);
  // A figure that maps nothing drops nothing, whatever the nulls.
  for (const std::string spec : {R"(["beside", []])", R"({"layers": [{"mark": "point"}]})"}) {
    auto none = decode(request(spec, data));
    EXPECT_TRUE(none.notes.empty()) << spec;
    // Even z, which is null in both rows, costs table a nothing.
    EXPECT_EQ(none.tables.at("a").nrows, 2u) << spec;
  }
}

TEST(Decode, ColumnStorageMovesIntoTheFrames) {
  auto req = request(R"(["beside", []])", R"({"t": {"floats": {"x": [1, 2, 3]}, "strings": {"s": ["a", "b"]}}})");
  // The addresses must be read before the request is moved from. Equal addresses afterwards show
  // that the buffers were handed over, not copied.
  const double* numbers = req.data.at("t").floats.at("x").values.data();
  const char* strings = req.data.at("t").strings.at("s").values.bytes().data();
  auto out = decode(std::move(req));
  EXPECT_EQ(out.tables.at("t").float_col("x")->data(), numbers);
  EXPECT_EQ(out.tables.at("t").str_col("s")->bytes().data(), strings);
}

// Rows are dropped in place, run by run: against a plain filter, on tables
// whose nulls fall on the first and last rows, in runs, in several mapped
// columns at once, and in columns shorter or longer than the others.
TEST(Decode, DroppedRowsMatchAPlainFilter) {
  // The fixed seed and plain remainders give the same tables on each run; the standard fixes the
  // output of mt19937 but not that of its distributions.
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 11, so empty columns occur too.
    const std::size_t lengths[3] = {rng() % 12, rng() % 12, rng() % 12};
    std::vector<std::vector<int>> cells(3);  // -1: null
    std::string data = R"({"t": {"floats": {)";
    for (int c = 0; c < 3; ++c) {
      data += std::string(c ? ", " : "") + "\"c" + std::to_string(c) + "\": [";
      for (std::size_t r = 0; r < lengths[c]; ++r) {
        // About a third of the cells are null. The others encode their place, so a value from the
        // wrong row or column shows: row 4 of c2 holds 42. None is negative, which leaves -1 free
        // to mean null.
        const int v = rng() % 3 == 0 ? -1 : static_cast<int>(r * 10 + static_cast<std::size_t>(c));
        cells[c].push_back(v);
        data += std::string(r ? ", " : "") + (v < 0 ? "null" : std::to_string(v));
      }
      data += "]";
    }
    data += R"(}, "strings": {"s": [)";
    // The text column is as long as c0 and holds its own row numbers, so what survives names the
    // kept rows directly.
    for (std::size_t r = 0; r < lengths[0]; ++r) data += std::string(r ? ", " : "") + "\"" + std::to_string(r) + "\"";
    data += "]}}}";
    // c0 and c1 are mapped, c2 is not.
    auto out = decode_tables(tables(data), {"c0", "c1"});
    const DataFrame& t = out.tables.at("t");
    // The length checks come first because a row past the end of a short column is not a null and
    // must not drop the row. c2 is left out, being unmapped.
    auto dropped = [&](std::size_t r) {
      return (r < cells[0].size() && cells[0][r] < 0) || (r < cells[1].size() && cells[1][r] < 0);
    };
    for (int c = 0; c < 3; ++c) {
      std::vector<double> expected;
      for (std::size_t r = 0; r < cells[c].size(); ++r)
        if (!dropped(r)) expected.push_back(cells[c][r] < 0 ? -1 : cells[c][r]);
      std::vector<double> got = floats(t, "c" + std::to_string(c));
      // NaN is unequal to itself, so the vectors could not match while holding it. Both sides
      // write a kept null as -1, which only c2 can have.
      for (double& v : got)
        if (std::isnan(v)) v = -1;
      EXPECT_EQ(got, expected) << data;
    }
    std::vector<std::string> expected_texts;
    for (std::size_t r = 0; r < lengths[0]; ++r)
      if (!dropped(r)) expected_texts.push_back(std::to_string(r));
    EXPECT_EQ(texts(t, "s"), expected_texts) << data;
  }
}

}  // namespace decode_test
