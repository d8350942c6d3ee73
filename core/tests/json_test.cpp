/*
 * Checks the JSON reader and writer against fixed texts. Two helpers carry the parse result: one
 * turns a failed parse into a message with its line and column, the other unwraps the document for
 * tests that look at values. From there the tests follow kinds and end offsets, position messages,
 * the nesting limit, byte checks on UTF-8, and the compact text written back, with and without
 * sorted keys. No state is shared between tests.
 */
#include "json/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace json_test {

using kiv::json::Kind;

// Folds both outcomes into one string so that tables can hold "ok" next to real messages. The same
// text must go to with_position, because the line and column are worked out from it.
std::string error_of(const std::string& text) {
  auto r = kiv::json::parse(text);
  if (std::holds_alternative<kiv::json::Document>(r)) return "ok";
  return kiv::json::with_position(text, std::get<kiv::json::Error>(r));
}

kiv::json::Document parsed(const std::string& text) {
  auto r = kiv::json::parse(text);
  EXPECT_TRUE(std::holds_alternative<kiv::json::Document>(r)) << error_of(text);
  // EXPECT_TRUE does not stop the test, so after a failed parse this get throws
  // std::bad_variant_access, and the caller never sees a document that is not there.
  return std::get<kiv::json::Document>(std::move(r));
}

TEST(JsonParse, KeepsMembersInOrderWithRepeatsAndEnds) {
  std::string text = R"({"b": 1, "a": [true, null], "b": "x"})";
  const auto doc = parsed(text);
  const auto v = doc.root();
  ASSERT_EQ(v.kind(), Kind::Object);
  ASSERT_EQ(v.members().size(), 3u);
  EXPECT_EQ(v.members()[0].first, "b");
  EXPECT_EQ(v.members()[2].second.text(), "x");
  // With a repeated key the lookup answers with the last member, "x", although members() still
  // lists the earlier 1.
  EXPECT_EQ(v.find("b")->text(), "x");
  EXPECT_EQ(v.end(), text.size());
  // The array ends just past its bracket.
  EXPECT_EQ(text.substr(0, v.members()[1].second.end()), R"({"b": 1, "a": [true, null])");
}

TEST(JsonParse, NumberForms) {
  // 18446744073709551615 is 2^64 - 1, the last value that stays Uint; one more becomes a Double.
  // -0 is a Double because an integer would lose its sign. 1e-400 underflows quietly to 0, whereas
  // 1e400 is an error.
  const auto doc = parsed(R"([3, -7, 2.0, 1e2, -0, 18446744073709551615, 18446744073709551616, 1e-400])");
  const auto v = doc.root();
  ASSERT_EQ(v.items().size(), 8u);
  EXPECT_EQ(v.items()[0].kind(), Kind::Uint);
  EXPECT_EQ(v.items()[1].kind(), Kind::Int);
  EXPECT_EQ(v.items()[1].integer(), -7);
  EXPECT_EQ(v.items()[2].kind(), Kind::Double);
  EXPECT_EQ(v.items()[3].kind(), Kind::Double);
  EXPECT_EQ(v.items()[4].kind(), Kind::Double);
  EXPECT_TRUE(std::signbit(v.items()[4].number()));
  EXPECT_EQ(v.items()[5].kind(), Kind::Uint);
  EXPECT_EQ(v.items()[6].kind(), Kind::Double);
  EXPECT_EQ(v.items()[7].number(), 0.0);
  // Full precision: the nearest double, not an approximation.
  EXPECT_EQ(parsed("0.30000000000000004").root().number(), 0.30000000000000004);
  // This value lies just under the smallest normal double, 2.2250738585072014e-308, where a
  // conversion that rounds twice goes wrong.
  EXPECT_EQ(parsed("2.2250738585072011e-308").root().number(), 2.2250738585072011e-308);
}

TEST(JsonParse, ErrorsWithPositions) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Columns count from 1 and name the offending character: in "{} x" the x is the fourth. At the
  // end of input they name the last character read, so "[1, 2" gives 5 and empty text gives 0.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  ", "EOF while parsing a value at line 1 column 2"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\n  x", "trailing characters at line 3 column 3"},
      {"[1, 2", "EOF while parsing a list at line 1 column 5"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"1e400", "number out of range at line 1 column 5"},
      {"{} \n", "ok"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\\qb\"", "invalid escape at line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

TEST(JsonParse, NestingLimit) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_EQ(error_of(nested(127)), "ok");
  EXPECT_EQ(error_of(nested(128)), "recursion limit exceeded at line 1 column 128");
  // Very deep input fails cleanly instead of exhausting the stack.
  EXPECT_EQ(error_of(std::string(1000000, '[')), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonParse, RejectsInvalidUtf8) {
  EXPECT_EQ(error_of("\"a\xff\""), "invalid unicode code point at line 1 column 3");
  // The column is that of the lead byte 0xC3, the fourth, and not of the 0x28 that fails to
  // continue it.
  EXPECT_EQ(error_of("{\"k\xc3\x28\": 1}"), "invalid unicode code point at line 1 column 4");
}

TEST(JsonParse, StringsMayHoldNul) {
  // The explicit length 3 is needed, since building from the literal alone would stop at the NUL
  // and compare with "a".
  EXPECT_EQ(parsed(R"("a\u0000b")").root().text(), std::string("a\0b", 3));
}

TEST(JsonDescribe, ValueDescriptions) {
  struct Case {
    const char* text;
    const char* described;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"3", "integer `3`"},
      {"-3", "integer `-3`"},
      {"2.5", "floating point `2.5`"},
      {"2.0", "floating point `2.0`"},
      {"\"a\"", "string \"a\""},
      {R"("q\"\n")", R"(string "q\"\n")"},
      {"[]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(kiv::json::describe(parsed(c.text).root()), c.described) << c.text;
}

TEST(JsonCompact, WritesNumbersAsRead) {
  auto v = parsed(R"({"a": [1, -2, 2.0, 0.1, 1e2], "s": "x\"y\n", "n": null, "t": false})");
  EXPECT_EQ(kiv::json::compact(v.root()), R"({"a":[1,-2,2.0,0.1,100.0],"s":"x\"y\n","n":null,"t":false})");
}

TEST(JsonCompact, ShortestFormsWithAnExponentOnlyFarFromTheUnits) {
  // 1e15 is still written out while 1e16 takes an exponent, and 0.00001 is written out while
  // 1.5e-7 is not. -4.94e-324 comes back as -5e-324, the shortest text that reads as the same
  // double.
  auto v = parsed("[1, -2, 2.0, 0.1, 1e2, -0, 0.0, 1.5e-7, 1e15, 1e16, 123456789012345678901, 0.00001, 1e-5, 0.000123,"
                  " 2.5e300, -4.94e-324, 1234567.125]");
  EXPECT_EQ(kiv::json::compact(v.root()),
            "[1,-2,2.0,0.1,100.0,-0.0,0.0,1.5e-7,1000000000000000.0,1e16,1.2345678901234568e20,0.00001,0.00001,"
            "0.000123,2.5e300,-5e-324,1234567.125]");
}

TEST(JsonSortKeys, SortsByBytesAndKeepsTheLastOfARepeatedKey) {
  // Upper case sorts first because 'B' is 0x42 and 'a' is 0x61. Sorting reaches objects inside
  // arrays too: of the two "d" members, 3 survives.
  auto v = parsed(R"({"b": 1, "a": {"z": 1, "y": [{"d": 1, "c": 2, "d": 3}]}, "B": 2, "b": 4})");
  v.sort_keys();
  EXPECT_EQ(kiv::json::compact(v.root()), R"({"B":2,"a":{"y":[{"c":2,"d":3}],"z":1},"b":4})");
}

}  // namespace json_test

namespace json_test {

TEST(JsonUtf8, FirstInvalidByte) {
  struct Case {
    std::string text;
    std::optional<std::size_t> bad;
  };
  // The offset is that of the first byte of the bad sequence, even when a later byte is at fault:
  // "abc\xE6\x41\x41" gives 3, not 4.
  const Case cases[] = {
      {"", std::nullopt},
      {"plain ascii text that is longer than eight bytes", std::nullopt},
      {"Größe 日本 \xF0\x9F\x98\x80", std::nullopt},
      {"abcdefghij\xff", 10},
      {"\xC0\x80", 0},                  // overlong NUL
      {"ab\xE0\x80\x80", 2},            // overlong three-byte form
      {"\xED\xA0\x80", 0},              // surrogate
      {"\xF4\x90\x80\x80", 0},          // past U+10FFFF
      {"abc\xE6\x97", 3},               // cut short at the end
      {"abc\xE6\x41\x41", 3},           // missing continuation
      {"12345678\x80", 8},              // stray continuation after a fast-path word
  };
  for (const auto& c : cases) EXPECT_EQ(kiv::json::first_invalid_utf8(c.text), c.bad) << c.text;
}

}  // namespace json_test
