/*
 * Checks what the request reader accepts, how the figure, tables and salt come out, and the exact
 * message and position given when a text is refused. Refusals run through expect_failures, which
 * takes a '|' out of each text, turns its place into a line and column, and compares the whole
 * sentence with what failure_of returns. Accepted texts run through read_ok, whose result the
 * tests then take apart column by column. in_table wraps one table in a complete request, so that
 * table cases state only the part they are about. The tests share only constants and can run in
 * any order.
 */
#include "wire/request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace request_test {

using kiv::wire::read_request;
using kiv::wire::RenderRequest;

// The smallest figure there is: a page with no cells, in array form.
const std::string P = R"(["beside",[]])";

// Gives the reader's message with its position, or "ok" when the text reads. A case that should
// fail but reads therefore shows up as a plain string mismatch against "ok".
std::string failure_of(const std::string& text) {
  auto r = read_request(text);
  if (auto* failure = std::get_if<kiv::json::Error>(&r)) return kiv::json::with_position(text, *failure);
  return "ok";
}

// EXPECT is used because ASSERT needs a function returning void. On a refused text the failure is
// recorded with the reader's message, and std::get then throws, so the calling test ends there
// instead of going on with an empty request.
RenderRequest read_ok(const std::string& text) {
  auto r = read_request(text);
  EXPECT_TRUE(std::holds_alternative<RenderRequest>(r)) << failure_of(text);
  return std::get<RenderRequest>(std::move(r));
}

// A case's text holds one '|' where reading must stop; it is taken out
// before reading and turned into "at line L column C".
struct Case {
  // Only the first '|' is taken as the mark; a second one would stay in the text and be read as
  // part of it.
  std::string marked;
  // The message alone: expect_failures appends the " at line L column C" part.
  std::string message;
};

// The ASSERT on the mark leaves this function at once, so a case without a '|' also keeps the
// cases after it from running. A wrong message only records a failure and the loop goes on.
void expect_failures(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    std::size_t mark = c.marked.find('|');
    ASSERT_NE(mark, std::string::npos) << c.marked;
    std::string text = c.marked.substr(0, mark) + c.marked.substr(mark + 1);
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < mark; ++i)
      if (text[i] == '\n') ++line, line_start = i + 1;
    // The column is the number of bytes on the line before the mark, so a mark right after a value
    // names that value's last byte counted from 1.
    std::string expected = c.message + " at line " + std::to_string(line) + " column " + std::to_string(mark - line_start);
    EXPECT_EQ(failure_of(text), expected) << c.marked;
  }
}

// Puts the table under the name "t", after a figure that reads, and closes both the data map and
// the request. A '|' in the argument passes through, so columns count the wrapping too: 38 bytes
// stand before the table, and in_table("1|") expects column 39.
std::string in_table(const std::string& table) { return R"({"spec": )" + P + R"(, "data": {"t": )" + table + "}}"; }

// A wrong scalar is refused once it is read whole, so its mark stands behind it. A missing field
// is known only when the object closes, so that mark stands behind the brace. For trailing
// characters the first surplus byte is counted in: the mark follows the x in "} x|" and the
// opening brace in "{|}".
TEST(RequestRead, RequestShapeFailures) {
  expect_failures({
      {"1|", "invalid type: integer `1`, expected struct RenderRequest"},
      {"-2.5|", "invalid type: floating point `-2.5`, expected struct RenderRequest"},
      {R"("x"|)", R"(invalid type: string "x", expected struct RenderRequest)"},
      {"null|", "invalid type: null, expected struct RenderRequest"},
      {"  true|", "invalid type: boolean `true`, expected struct RenderRequest"},
      {"[]|", "invalid length 0, expected struct RenderRequest with 3 elements"},
      {"[ \n ]|", "invalid length 0, expected struct RenderRequest with 3 elements"},
      {"{}|", "missing field `spec`"},
      {R"({"data": {}, "salt": null, "version": 2}|)", "missing field `spec`"},
      // A repeated field stops reading at the key, before its value (even
      // where that value is valid), past any white space after the key.
      {R"({"spec": )" + P + R"(, "spec" |: )" + P + "}", "duplicate field `spec`"},
      {R"({"spec": )" + P + R"(, "data": {}, "data"|: 5})", "duplicate field `data`"},
      {R"({"salt": null, "spec": )" + P + R"(, "salt"|: "b"})", "duplicate field `salt`"},
      {R"({"spec": )" + P + "} x|", "trailing characters"},
      {R"({"spec": )" + P + "}\n\n {|}", "trailing characters"},
      // The array form holds at most three elements; a fourth is refused
      // where it starts, whatever it is.
      {"[" + P + R"(, {}, null, 1|])", "trailing characters"},
      {"[" + P + R"(, {}, "s",  {|"a": 1}])", "trailing characters"},
      // Syntax errors carry the JSON reader's own messages.
      {R"({"spec": )" + P + "|", "EOF while parsing an object"},
      {R"({"spec" [|"beside", []]})", "expected `:`"},
      {R"({"spec": )" + P + R"(, "data": {"t": {"floats": {"a": [1, 2}|}}})", "expected `,` or `]`"},
  });
}

// Scalars of the wrong type are marked behind the value, arrays and objects in front of their
// opening bracket. 1e400 where a string is due gives the number error, not the type error, since
// the number fails before its type is looked at.
TEST(RequestRead, FieldValueFailures) {
  // Ends in a comma and a space, so each case adds one more member and closes the request itself.
  const std::string head = R"({"spec": )" + P + ", ";
  expect_failures({
      {head + R"("data": null|})", "invalid type: null, expected a map"},
      {head + R"("data": |[]})", "invalid type: sequence, expected a map"},
      {head + R"("data": 5|})", "invalid type: integer `5`, expected a map"},
      {head + R"("salt": 5|})", "invalid type: integer `5`, expected a string"},
      {head + R"("salt": |{}})", "invalid type: map, expected a string"},
      {head + R"("salt": false|})", "invalid type: boolean `false`, expected a string"},
      {head + R"("salt": 1e400|})", "number out of range"},
      {"[" + P + ", {}, 7|]", "invalid type: integer `7`, expected a string"},
      {"[" + P + ", null|]", "invalid type: null, expected a map"},
      // Multi-line input counts lines from 1 and columns as bytes on the line.
      {"{\n  \"spec\": " + P + ",\n  \"data\": null|\n}", "invalid type: null, expected a map"},
  });
}

TEST(RequestRead, TableFailures) {
  expect_failures({
      {in_table("1|"), "invalid type: integer `1`, expected struct DataFrameJson"},
      {in_table(R"("x"|)"), R"(invalid type: string "x", expected struct DataFrameJson)"},
      {in_table("null|"), "invalid type: null, expected struct DataFrameJson"},
      {in_table(R"({"floats": {}, "floats"  |: {}})"), "duplicate field `floats`"},
      {in_table(R"({"dates": {}, "x": 1, "dates"|: {}})"), "duplicate field `dates`"},
      {in_table(R"([{}, {}, {}, {}, 5|])"), "trailing characters"},
      {in_table(R"([{}, {}, {}, {},
 [|]])"),
       "trailing characters"},
      {in_table(R"({"floats": null|})"), "invalid type: null, expected a map"},
      {in_table(R"({"strings": |[]})"), "invalid type: sequence, expected a map"},
      {in_table(R"({"levels": 1|})"), "invalid type: integer `1`, expected a map"},
      {in_table(R"({"dates": "day"|})"), R"(invalid type: string "day", expected a map)"},
      {in_table(R"([{}, null|])"), "invalid type: null, expected a map"},
      // Columns.
      {in_table(R"({"floats": {"a": |{}}})"), "invalid type: map, expected a sequence"},
      {in_table(R"({"strings": {"a": "x"|}})"), R"(invalid type: string "x", expected a sequence)"},
      {in_table(R"({"levels": {"a": null|}})"), "invalid type: null, expected a sequence"},
      // Elements.
      {in_table(R"({"floats": {"a": [1, "2"|]}})"), R"(invalid type: string "2", expected f64)"},
      {in_table(R"({"floats": {"a": [true|]}})"), "invalid type: boolean `true`, expected f64"},
      {in_table(R"({"floats": {"a": [|[]]}})"), "invalid type: sequence, expected f64"},
      {in_table(R"({"floats": {"a": [0, |{}]}})"), "invalid type: map, expected f64"},
      {in_table(R"({"floats": {"a": [1e400|]}})"), "number out of range"},
      {in_table(R"({"strings": {"a": ["a", 1|]}})"), "invalid type: integer `1`, expected a string"},
      {in_table(R"({"strings": {"a": [-1.5|]}})"), "invalid type: floating point `-1.5`, expected a string"},
      {in_table(R"({"strings": {"a": [|[]]}})"), "invalid type: sequence, expected a string"},
      {in_table(R"({"levels": {"a": ["x", null|]}})"), "invalid type: null, expected a string"},
  });
}

// A unit is written either as a string or as an object with that one word as key and null as
// value, and both spellings are case sensitive. A value that is neither is refused at its first
// byte, so the mark in 15 stands after the 1. An empty object is refused only past its closing
// brace.
TEST(RequestRead, TimeUnitFailures) {
  expect_failures({
      {in_table(R"({"dates": {"a": "days"|}})"), "unknown variant `days`, expected `day` or `second`"},
      {in_table(R"({"dates": {"a": "Day"|}})"), "unknown variant `Day`, expected `day` or `second`"},
      {in_table(R"({"dates": {"a": {"days"|: null}}})"), "unknown variant `days`, expected `day` or `second`"},
      {in_table(R"({"dates": {"a": {"day": 1|}}})"), "invalid type: integer `1`, expected unit"},
      {in_table(R"({"dates": {"a": {"day": "x"|}}})"), R"(invalid type: string "x", expected unit)"},
      {in_table(R"({"dates": {"a": {"day": |[]}}})"), "invalid type: sequence, expected unit"},
      {in_table(R"({"dates": {"a": {"second": |{"x": 1}}}})"), "invalid type: map, expected unit"},
      // Neither a string nor an object: refused where the value starts.
      {in_table(R"({"dates": {"a": 1|5}})"), "expected value"},
      {in_table(R"({"dates": {"a" :  n|ull}})"), "expected value"},
      {in_table(R"({"dates": {"a":t|rue}})"), "expected value"},
      {in_table(R"({"dates": {"a": [|]}})"), "expected value"},
      {in_table(R"({"dates": {"a": {}|}})"), "expected value"},
      {in_table(R"({"dates": {"a": { }|}})"), "expected value"},
      // A second key is refused where the comma before it stands.
      {in_table(R"({"dates": {"a": {"day": null |, "second": null}}})"), "expected value"},
  });
}

// The message names no cause: a number, an unknown mark and a miscased "Beside" all give the same
// sentence. Reading stops at the figure, so a broken remainder is not reported, as the unclosed
// "data" array shows.
TEST(RequestRead, FigureFailuresStandPastTheFigure) {
  const std::string mismatch = "data did not match any variant of untagged enum Figure";
  // Well-formed JSON with an unknown mark word, so it fails as a figure and not as a syntax error.
  const std::string bad_mark = R"({"layers": [{"mark": "nope"}]})";
  expect_failures({
      // Past the white space after the figure and past the request's closing
      // bracket when the figure is its last member...
      {R"({"spec": 1}|)", mismatch},
      {R"({"spec": )" + bad_mark + " \n }|\n", mismatch},
      {"[" + bad_mark + "]|", mismatch},
      {"{\n  \"spec\": {}\n}|", mismatch},
      // ...and only past the white space when more follows, whatever it is.
      {R"({"spec": 1 |, "data": {}})", mismatch},
      {"[ 1 |, {}]", mismatch},
      {R"({"spec": "x"|, "data": [)", mismatch},
      {R"({"salt": "s", "spec": {"arrange": "Beside", "cells": []}|, "data": null})", mismatch},
      // A page with a faulty cell makes the whole figure fail.
      {R"({"spec": {"arrange": "below", "cells": [{"layers": []}, )" + bad_mark + "]}}|", mismatch},
      // Syntax errors inside the figure are the reader's own, where they are.
      {R"({"spec": {"layers": [}|]}})", "expected value"},
  });
}

// The ASSERTs stop the test before a null plot() or page() is followed. The cells with empty layer
// lists show that a plot without layers still reads.
TEST(RequestRead, ReadsPlotsAndPages) {
  auto plot = read_ok(R"({"spec": {"layers": [{"mark": "point", "encodings": {"x": {"field": "a"}}}]}})");
  ASSERT_NE(plot.spec.plot(), nullptr);
  EXPECT_EQ(plot.spec.plot()->layers.size(), 1u);
  auto page = read_ok(R"({"spec": {"arrange": "below", "cells": [{"layers": []}, {"layers": []}]}})");
  ASSERT_NE(page.spec.page(), nullptr);
  EXPECT_EQ(page.spec.plots().size(), 2u);
}

// At most 127 levels may be open, and the 128th bracket is refused just after it is read. With the
// request object as one level, 126 brackets make 127 and pass the limit, while 127 make 128. In
// the last case five open levels and 123 brackets make 128.
TEST(RequestRead, NestingLimitCountsTheRequest) {
  // The request object is the first level, so the figure may nest 126
  // levels (this figure then does not read) and its 127th is refused.
  expect_failures({
      {R"({"spec": )" + std::string(126, '[') + std::string(126, ']') + "}|",
       "data did not match any variant of untagged enum Figure"},
      {R"({"spec": )" + std::string(127, '[') + "|" + std::string(127, ']') + "}", "recursion limit exceeded"},
      {std::string(128, '[') + "|" + std::string(128, ']'), "recursion limit exceeded"},
      // Five levels are open where the encoding's value starts.
      {R"({"spec": {"layers": [{"mark": "point", "encodings": {"x": )" + std::string(123, '[') + "|" +
           std::string(77, '[') + std::string(200, ']') + "}}]}}",
       "recursion limit exceeded"},
  });
}

// The nesting limit holds for declared fields only; values under unknown names are skipped at
// whatever depth. A skipper that called itself once per level would risk running out of stack on a
// million levels, so this also guards the way skipping is done.
TEST(RequestRead, SkipsUndeclaredValuesWithoutNestingLimit) {
  const std::size_t depth = 1000000;
  std::string deep = std::string(depth, '[') + std::string(depth, ']');
  std::string deep_obj;
  // A thousand nested objects around a mixed array, so that skipping is tried on braces, keys and
  // scalars and not on square brackets alone.
  for (int i = 0; i < 1000; ++i) deep_obj += R"({"k": )";
  deep_obj += "[1, {}, null]" + std::string(1000, '}');
  // "x" and "extra" appear twice without a duplicate field error, because only declared names are
  // checked for repeats. The floats between the two "extra" members must still be read.
  auto req = read_ok(R"({"version": )" + deep + R"(, "spec": )" + P + R"(, "x": )" + deep_obj +
                     R"(, "data": {"t": {"extra": )" + deep + R"(, "floats": {"a": [1]}, "extra": 2}}, "x": "again"})");
  ASSERT_EQ(req.data.size(), 1u);
  EXPECT_EQ(req.data.at("t").floats.at("a").values, std::vector<double>{1});
}

// Leaving a field out, ending the array early and writing null for the salt must all come to the
// same result. The last text also shows that a newline after the request is not a trailing
// character.
TEST(RequestRead, OnlySpecGivesNoTablesAndNoSalt) {
  for (const std::string& text : {R"({"spec": )" + P + "}", "[" + P + "]", R"({"spec": )" + P + R"(, "salt": null})",
                                  "[" + P + ", {}, null]\n"}) {
    auto req = read_ok(text);
    EXPECT_TRUE(req.data.empty()) << text;
    EXPECT_FALSE(req.salt.has_value()) << text;
  }
  // In the array form the places are fixed as figure, data, salt, so an empty data map has to
  // stand before the salt.
  auto salted = read_ok("[" + P + R"(, {}, "s-1"])");
  EXPECT_EQ(salted.salt, "s-1");
}

// A table may be an object or an array, and an array may stop after some of its maps. The empty
// string is a valid table name like the others, which makes the count four.
TEST(RequestRead, EmptyTablesHaveFourEmptyMaps) {
  auto req = read_ok(R"({"spec": )" + P + R"(, "data": {"a": {}, "b": [], "c": [{}, {}], "": {}}})");
  ASSERT_EQ(req.data.size(), 4u);
  for (const auto& [name, t] : req.data) {
    EXPECT_TRUE(t.floats.empty() && t.strings.empty() && t.levels.empty() && t.dates.empty()) << name;
  }
}

// A missing row is kept twice: as a filler in values, NaN for numbers and "" for strings, and as a
// row index in missing. Rows thus stay aligned, and only the index tells the null in row 1 of "s"
// from the real empty string in row 2.
TEST(RequestRead, ColumnsHoldValuesAndMissingRows) {
  auto req = read_ok(in_table(
      R"({"floats": {"x": [1, 2.5, null, -3e2, -0, 1e-400, 12345678901234567890123]},
          "strings": {"s": ["a", null, "", "\u00e9\n"]},
          "levels": {"s": ["b", "a"], "nowhere": []},
          "dates": {"x": "day", "y": {"second": null}, "z": {"day" : null }}})"));
  const auto& t = req.data.at("t");
  const auto& x = t.floats.at("x").values;
  ASSERT_EQ(x.size(), 7u);
  EXPECT_EQ(x[0], 1.0);
  EXPECT_EQ(x[1], 2.5);
  // NaN is unequal to itself, so comparing with EXPECT_EQ could not pass here.
  EXPECT_TRUE(std::isnan(x[2]));
  EXPECT_EQ(x[3], -300.0);
  // -0 compares equal to 0, so the sign bit has to be looked at separately.
  EXPECT_TRUE(x[4] == 0.0 && std::signbit(x[4]));
  // 1e-400 is too small for a double and becomes 0 without an error, unlike 1e400, which is
  // refused.
  EXPECT_EQ(x[5], 0.0);
  EXPECT_EQ(x[6], 12345678901234567890123.0);
  EXPECT_EQ(t.floats.at("x").missing, std::vector<std::size_t>{2});
  EXPECT_EQ(t.strings.at("s").values, (std::vector<std::string>{"a", "", "", "\xc3\xa9\n"}));
  EXPECT_EQ(t.strings.at("s").missing, std::vector<std::size_t>{1});
  // Levels keep the order in which they were written, b before a, and are not sorted. A name in
  // levels needs no column to go with it, as "nowhere" shows.
  EXPECT_EQ(t.levels.at("s"), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(t.levels.at("nowhere").empty());
  EXPECT_EQ(t.dates.at("x"), kiv::time::TimeUnit::Day);
  EXPECT_EQ(t.dates.at("y"), kiv::time::TimeUnit::Second);
  EXPECT_EQ(t.dates.at("z"), kiv::time::TimeUnit::Day);
}

// The places stand for floats, strings, levels and dates. The strings and levels maps hold the
// same text here, so they differ by place alone.
TEST(RequestRead, TheArrayFormOfATableReadsItsFieldsInOrder) {
  auto req = read_ok(in_table(R"([{"x": [1]}, {"s": ["a"]}, {"s": ["a"]}, {"x": "second"}])"));
  const auto& t = req.data.at("t");
  EXPECT_EQ(t.floats.at("x").values, std::vector<double>{1});
  EXPECT_EQ(t.strings.at("s").values, std::vector<std::string>{"a"});
  EXPECT_EQ(t.levels.at("s"), std::vector<std::string>{"a"});
  EXPECT_EQ(t.dates.at("x"), kiv::time::TimeUnit::Second);
  // Stopping early leaves the later maps empty.
  auto short_form = read_ok(in_table(R"([{"x": [1]}])"));
  EXPECT_TRUE(short_form.data.at("t").strings.empty());
}

// A later entry replaces the earlier one whole; nothing is merged. The second "t" has no strings,
// so the first one's column "s" is gone, and within it the later "a" leaves two values with row 1
// missing.
TEST(RequestRead, RepeatedMapKeysKeepTheLaterEntry) {
  auto req = read_ok(R"({"spec": )" + P + R"(, "data": {
      "t": {"floats": {"a": [1, 2, 3]}, "strings": {"s": ["x"]}},
      "u": {},
      "t": {"floats": {"a": [4], "b": [5], "a": [6, null]}, "dates": {"a": "day", "a": "second"}}}})");
  ASSERT_EQ(req.data.size(), 2u);
  const auto& t = req.data.at("t");
  EXPECT_TRUE(t.strings.empty());
  ASSERT_EQ(t.floats.size(), 2u);
  EXPECT_EQ(t.floats.at("a").values.size(), 2u);
  EXPECT_EQ(t.floats.at("a").missing, std::vector<std::size_t>{1});
  EXPECT_EQ(t.dates.at("a"), kiv::time::TimeUnit::Second);
}

// The reader does not compare column lengths, so code that uses a table can't take equal lengths
// for granted from reading alone.
TEST(RequestRead, ColumnsMayDifferInLength) {
  auto req = read_ok(in_table(R"({"floats": {"a": [1, 2, 3, 4, 5], "b": [1]}, "strings": {"c": ["x", "y", "z"]}})"));
  const auto& t = req.data.at("t");
  EXPECT_EQ(t.floats.at("a").values.size(), 5u);
  EXPECT_EQ(t.floats.at("b").values.size(), 1u);
  EXPECT_EQ(t.strings.at("c").values.size(), 3u);
}

}  // namespace request_test

namespace request_test {

// Capacity equal to size shows that the count made ahead of reading was exact. The texts hold an
// escaped quote, a bracket and a comma, which must not be taken for the end of a string, the end
// of the column or a new element.
TEST(RequestRead, ColumnsAreAllocatedOnce) {
  auto req = read_ok(in_table(R"({"floats": {"a": [1, null, 2.5e3 , -4], "e": [ ]},
      "strings": {"s": ["a\"]", null, "", "\\", "x,y"], "e": [], "n": [null]}})"));
  const auto& t = req.data.at("t");
  for (const char* name : {"a", "e"}) {
    const auto& v = t.floats.at(name).values;
    EXPECT_EQ(v.capacity(), v.size()) << name;
  }
  // A null takes a row too, so "n" needs room for one. For the bytes only a lower bound is
  // checked, since escapes can make the decoded text shorter than the written one.
  for (const char* name : {"s", "e", "n"}) {
    const auto& v = t.strings.at(name).values;
    EXPECT_EQ(v.row_capacity(), v.size()) << name;
    EXPECT_GE(v.byte_capacity(), v.byte_size()) << name;
  }
  EXPECT_EQ(t.strings.at("s").values, (std::vector<std::string>{"a\"]", "", "", "\\", "x,y"}));
}

}  // namespace request_test

namespace request_test {

// A lone surrogate escape makes three bytes of six: found however tightly
// the text sits after the bracket, comma or colon before it.
TEST(RequestRead, LoneSurrogatesInTextColumnsAreRefused) {
  // Covers a low half alone, a high half followed by an ordinary letter, and a text in second
  // place after a string and after a null.
  for (const char* column : {R"(["\udc00"])", R"([ "\udc00"])", R"(["a","\udfff"])", R"(["x\ud800y"])",
                             R"([null,"\udc00\n"])"}) {
    const std::string text = in_table(std::string(R"({"strings": {"s": )") + column + "}}");
    // Only the start of the message is compared, so the position is left out of this check.
    EXPECT_TRUE(failure_of(text).starts_with("lone leading surrogate in hex escape")) << column << ": " << failure_of(text);
  }
  // A proper pair and ordinary escapes must still read, so refusing every surrogate escape would
  // not pass.
  EXPECT_EQ(failure_of(in_table(R"({"strings": {"s": ["\ud83d\ude00", "\u00e9\n\t"]}})")), "ok");
}

}  // namespace request_test
