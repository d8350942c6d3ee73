// The compact generic value: one document of 16-byte nodes whose containers'
// children stand side by side, views into it, and the shape changes that
// pruning works with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.h"

namespace json_document_test {

using kiv::json::Document;
using kiv::json::Kind;
using kiv::json::Value;

Document read(const std::string& text) {
  auto r = kiv::json::parse(text);
  if (auto* error = std::get_if<kiv::json::Error>(&r)) {
    ADD_FAILURE() << error->message << " in " << text.substr(0, 80);
    return {};
  }
  return std::get<Document>(std::move(r));
}

// The text up to a value's end offset ends with the value's last byte.
std::string up_to(const std::string& text, Value v) { return text.substr(0, v.end()); }

TEST(JsonDocument, NestingKeepsEveryContainersChildrenInOrderAndEnds) {
  // Children of siblings interleave in the text: each container must still
  // see only its own, in order.
  const std::string text = R"([{"a": [1, [2, 3], {"b": [4]}], "c": "x"}, [[5], 6], {}, [], "y", null, true])";
  const Document doc = read(text);
  const Value root = doc.root();
  ASSERT_EQ(root.kind(), Kind::Array);
  ASSERT_EQ(root.items().size(), 7u);
  const Value first = root.items()[0];
  ASSERT_EQ(first.members().size(), 2u);
  EXPECT_EQ(first.members()[0].first, "a");
  const Value a = first.members()[0].second;
  ASSERT_EQ(a.items().size(), 3u);
  EXPECT_EQ(a.items()[0].uint(), 1u);
  EXPECT_EQ(a.items()[1].items()[1].uint(), 3u);
  EXPECT_EQ(a.items()[2].find("b")->items()[0].uint(), 4u);
  EXPECT_EQ(first.find("c")->text(), "x");
  EXPECT_EQ(root.items()[1].items()[0].items()[0].uint(), 5u);
  EXPECT_EQ(root.items()[1].items()[1].uint(), 6u);
  EXPECT_TRUE(root.items()[2].members().empty());
  EXPECT_TRUE(root.items()[3].items().empty());
  EXPECT_EQ(root.items()[4].text(), "y");
  EXPECT_TRUE(root.items()[5].is_null());
  EXPECT_TRUE(root.items()[6].boolean());
  // End offsets: just past each value, containers past their bracket.
  EXPECT_EQ(up_to(text, root), text);
  EXPECT_EQ(up_to(text, a), R"([{"a": [1, [2, 3], {"b": [4]}])");
  EXPECT_EQ(up_to(text, a.items()[1].items()[0]), R"([{"a": [1, [2)");
  EXPECT_EQ(up_to(text, first.find("c").value()), R"([{"a": [1, [2, 3], {"b": [4]}], "c": "x")");
  EXPECT_EQ(up_to(text, root.items()[6]), text.substr(0, text.size() - 1));
  // Asking a value for what its kind has none of gives nothing.
  EXPECT_TRUE(root.members().empty());
  EXPECT_TRUE(root.items()[4].items().empty());
  EXPECT_EQ(a.text(), "");
  EXPECT_THROW((void)a.items().at(3), std::out_of_range);
}

TEST(JsonDocument, RepeatedKeysStayInWrittenOrderAndFindGivesTheLast) {
  const Document doc = read(R"({"k": 1, "j": 2, "k": 3, "": 4, "k": {"k": 5}})");
  const Value root = doc.root();
  std::vector<std::string> keys;
  for (const auto& [key, value] : root.members()) keys.emplace_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"k", "j", "k", "", "k"}));
  EXPECT_EQ(root.find("k")->find("k")->uint(), 5u);
  EXPECT_EQ(root.find("")->uint(), 4u);
  EXPECT_FALSE(root.find("K").has_value());
  EXPECT_FALSE(root.find("k")->find("j").has_value());
}

TEST(JsonDocument, NumbersKeepTheirKinds) {
  struct Case {
    const char* text;
    Kind kind;
    double value;
  };
  const Case cases[] = {
      {"0", Kind::Uint, 0.0},
      {"18446744073709551615", Kind::Uint, 18446744073709551615.0},
      {"-1", Kind::Int, -1.0},
      {"-9223372036854775808", Kind::Int, -9223372036854775808.0},
      {"-9223372036854775809", Kind::Double, -9223372036854775809.0},
      {"18446744073709551616", Kind::Double, 18446744073709551616.0},
      {"-0", Kind::Double, -0.0},
      {"1.5", Kind::Double, 1.5},
      {"1e2", Kind::Double, 100.0},
      {"-2.5e-3", Kind::Double, -0.0025},
  };
  for (const auto& c : cases) {
    // Alone and inside an array: both are stored the same way.
    for (const std::string& text : {std::string(c.text), "[" + std::string(c.text) + "]"}) {
      const Document doc = read(text);
      const Value v = doc.root().kind() == Kind::Array ? doc.root().items()[0] : doc.root();
      EXPECT_EQ(v.kind(), c.kind) << text;
      EXPECT_EQ(v.as_double(), c.value) << text;
      EXPECT_TRUE(v.is_number()) << text;
    }
  }
  EXPECT_EQ(read("-7").root().integer(), -7);
  EXPECT_EQ(read("18446744073709551615").root().uint(), 18446744073709551615u);
}

TEST(JsonDocument, LongArraysAcrossManyChunksReadWhole) {
  // Long enough that the children of one array change hands as whole chunks,
  // next to a sibling and a nested array read before and after it.
  constexpr std::size_t n = 700000;
  std::string text = R"({"before": [1, [2]], "long": [)";
  for (std::size_t i = 0; i < n; ++i) text += (i ? "," : "") + std::to_string(i);
  text += R"(], "after": [[3], "z"]})";
  const Document doc = read(text);
  const Value root = doc.root();
  const Value long_one = root.find("long").value();
  ASSERT_EQ(long_one.items().size(), n);
  std::size_t i = 0;
  bool in_order = true;
  for (const Value v : long_one.items()) in_order = in_order && v.kind() == Kind::Uint && v.uint() == i++;
  EXPECT_TRUE(in_order);
  EXPECT_EQ(text.substr(long_one.items()[n - 1].end() - 6, 6), std::to_string(n - 1));
  EXPECT_EQ(root.find("before")->items()[1].items()[0].uint(), 2u);
  EXPECT_EQ(root.find("after")->items()[0].items()[0].uint(), 3u);
  EXPECT_EQ(root.find("after")->items()[1].text(), "z");
}

TEST(JsonDocument, ShapeChangesWorkInPlaceAndACopyStandsApart) {
  Document doc = read(R"({"t": {"b": 1, "a": [2], "c": 3, "a": 4}, "s": "x"})");
  const Document before = doc;
  const Value t = doc.root().find("t").value();
  doc.keep_members(t, [](std::string_view key) { return key != "c"; });
  EXPECT_EQ(kiv::json::compact(doc.root()), R"({"t":{"b":1,"a":[2],"a":4},"s":"x"})");
  kiv::json::Number zero;
  zero.kind = Kind::Double;
  doc.make_array(doc.insert_member(t, 1, "z"), 3, zero);
  EXPECT_EQ(kiv::json::compact(doc.root()), R"({"t":{"b":1,"z":[0.0,0.0,0.0],"a":[2],"a":4},"s":"x"})");
  doc.sort_keys();
  EXPECT_EQ(kiv::json::compact(doc.root()), R"({"s":"x","t":{"a":4,"b":1,"z":[0.0,0.0,0.0]}})");
  doc.make_object(doc.root().find("s").value());
  EXPECT_EQ(kiv::json::compact(doc.root()), R"({"s":{},"t":{"a":4,"b":1,"z":[0.0,0.0,0.0]}})");
  doc.assign(doc.root().find("s").value(), read(R"([{"q": [true]}])"));
  EXPECT_EQ(kiv::json::compact(doc.root()), R"({"s":[{"q":[true]}],"t":{"a":4,"b":1,"z":[0.0,0.0,0.0]}})");
  // The copy taken first saw none of it.
  EXPECT_EQ(kiv::json::compact(before.root()), R"({"t":{"b":1,"a":[2],"c":3,"a":4},"s":"x"})");
}

}  // namespace json_document_test
