// Hostile input on the library's part of the request road: every text is
// read, decoded, checked and drawn, or refused with one message carrying a
// position. Nothing here may crash, hang, exhaust the stack, trip the
// sanitizers or draw a document that XML cannot hold.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "driver/run.h"
#include "ir/figure.h"
#include "json/json.h"
#include "wire/decode.h"
#include "wire/prune.h"
#include "wire/request.h"

namespace hostile_input_test {

using namespace kiv;

// Bytes that XML 1.0 cannot hold anywhere: the C0 controls but tab and line
// ends, and U+FFFE, U+FFFF.
bool xml_safe(std::string_view svg) {
  for (std::size_t i = 0; i < svg.size(); ++i) {
    auto c = static_cast<unsigned char>(svg[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    if (c == 0xEF && svg.substr(i + 1, 2) >= "\xBF\xBE" && svg.substr(i + 1, 2) <= "\xBF\xBF") return false;
  }
  return true;
}

// What became of a text on the road: "refused: {message at position}" or
// "drawn"; the pruning road runs beside it and must not fail where reading
// the JSON does not.
std::string road(const std::string& text) {
  auto parsed = json::parse(text);
  if (auto* value = std::get_if<json::Document>(&parsed)) (void)wire::prune_text(*value);
  auto read = wire::read_request(text);
  if (const auto* error = std::get_if<json::Error>(&read)) return "refused: " + json::with_position(text, *error);
  auto& request = std::get<wire::RenderRequest>(read);
  const ir::Figure figure = request.spec;
  const std::optional<std::string> salt = request.salt;
  const wire::Decoded decoded = wire::decode(std::move(request));
  auto drawn = driver::render_figure_with(figure, decoded.tables, driver::Strictness::Lenient);
  if (auto* drawing = std::get_if<driver::Drawing>(&drawn)) {
    std::string svg = salt ? driver::salted(drawing->svg, *salt) : drawing->svg;
    EXPECT_TRUE(xml_safe(svg)) << text.substr(0, 200);
    return "drawn";
  }
  if (auto* past = std::get_if<driver::PastCeiling>(&drawn)) return "past a ceiling: " + past->message;
  return "not drawn";
}

bool starts_with(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A size no document may carry (negative, past the ceiling) is refused
// before drawing, with one message.
bool past_size_ceiling(const std::string& out) {
  return starts_with(out, "past a ceiling: kiv: `theme(");
}

// The one failure of a figure that does not read, wherever its fault lies.
bool unreadable_figure(const std::string& out) {
  return starts_with(out, "refused: " + std::string(ir::kFigureMismatch) + " at line ");
}

const std::string kScatter =
    R"({"spec":{"data":"t","layers":[{"mark":"point","encodings":{"x":{"field":"a"},"y":{"field":"b"}}}]},)"
    R"("data":{"t":{"floats":{"a":[1,2,3],"b":[4,1,9]}}},"salt":"s1"})";

TEST(HostileInput, EveryTruncationIsOneParseErrorWithAPosition) {
  ASSERT_EQ(road(kScatter), "drawn");
  for (std::size_t n = 0; n < kScatter.size(); ++n) {
    std::string out = road(kScatter.substr(0, n));
    EXPECT_TRUE(starts_with(out, "refused: EOF while parsing")) << n << ": " << out;
    EXPECT_NE(out.find(" at line 1 column " + std::to_string(n)), std::string::npos) << n << ": " << out;
  }
}

TEST(HostileInput, InvalidUtf8InKeysAndValues) {
  for (const char* bad : {"\xff", "\xc3\x28", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc0\xaf", "\xe2\x82"}) {
    std::string in_key = std::string(R"({"spec":{"layers":[]},")") + bad + R"(":1})";
    std::string in_value = std::string(R"({"spec":{"layers":[],"title":")") + bad + R"("}})";
    std::string in_table = std::string(R"({"data":{"t":{"strings":{"g":[")") + bad + R"("]}}},"spec":{"layers":[]}})";
    for (const auto& text : {in_key, in_value, in_table})
      EXPECT_TRUE(starts_with(road(text), "refused: invalid unicode code point at line 1")) << road(text);
  }
  // Escapes that name no character are refused as well, wherever they stand:
  // a lone surrogate, leading or trailing, at the end of its escape.
  for (const char* text : {R"({"spec":{"title":"\ud800"}})", R"({"spec":{"title":"\udc00","layers":[]}})",
                           R"({"spec":{"ti\udfff":1}})", R"({"spec":{"title":"\"\\\ud83d\ude00\u00e9\uDC00"}})"})
    EXPECT_TRUE(starts_with(road(text), "refused: lone leading surrogate in hex escape at line 1 column ")) << road(text);
  EXPECT_EQ(road(R"({"spec":{"title":"ab\udc00"}})"),
            "refused: lone leading surrogate in hex escape at line 1 column 26");
  EXPECT_EQ(road(R"({"spec":{"title":"\ud83d\ude00\u00e9","layers":[]}})"), "drawn");
}

TEST(HostileInput, DeepNestingStopsAtTheLimitWithoutExhaustingTheStack) {
  const std::size_t depth = 1000000;
  for (const char* open : {"[", R"({"k":)"}) {
    std::string deep;
    deep.reserve(depth * 6);
    for (std::size_t i = 0; i < depth; ++i) deep += open;
    deep += "1";
    deep.append(depth, open[0] == '[' ? ']' : '}');
    // The request's reader skips what it does not declare, to any depth; the
    // generic reader of the pruning road stops at the limit.
    const std::string request_level = R"({"spec":{"layers":[]},"undeclared":)" + deep + "}";
    EXPECT_EQ(road(request_level), "drawn");
    const std::string table_level = R"({"spec":{"layers":[]},"data":{"t":{"extra":)" + deep + R"(,"floats":{"a":[1]}}}})";
    EXPECT_EQ(road(table_level), "drawn");
    auto parsed = json::parse(request_level);
    ASSERT_TRUE(std::holds_alternative<json::Error>(parsed));
    EXPECT_EQ(std::get<json::Error>(parsed).message, "recursion limit exceeded");
    // The figure is read whole, so the limit holds inside it, declared or not.
    std::string out = road(R"({"spec":{"layers":[],"undeclared":)" + deep + "}}");
    EXPECT_TRUE(starts_with(out, "refused: recursion limit exceeded at line 1 column ")) << out.substr(0, 80);
  }
  // 127 levels in all are allowed, 128 are not.
  auto nested = [](int levels) { return R"({"spec":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}"; };
  EXPECT_TRUE(unreadable_figure(road(nested(127)))) << road(nested(127));
  EXPECT_TRUE(starts_with(road(nested(128)), "refused: recursion limit exceeded")) << road(nested(128));
}

TEST(HostileInput, NumbersAtTheEdges) {
  EXPECT_EQ(road(R"({"spec":{"layers":[]},"n":1e400})"), "refused: number out of range at line 1 column 31");
  EXPECT_EQ(road(R"({"spec":{"layers":[]},"n":-1e400})"), "refused: number out of range at line 1 column 32");
  const auto doc = std::get<json::Document>(json::parse("[-0, -0.0, 1e-400, -1e-400, 5e-324, 1.7976931348623157e308]"));
  const json::Items v = doc.root().items();
  for (std::size_t i : {0u, 1u, 3u}) EXPECT_TRUE(v[i].as_double() == 0 && std::signbit(v[i].as_double())) << i;
  EXPECT_EQ(v[2].as_double(), 0.0);
  EXPECT_GT(v[4].as_double(), 0.0);
  EXPECT_TRUE(std::isfinite(v[5].as_double()));
  // Such numbers in the figure's own fields read or are refused, never crash.
  for (const char* n : {"-0", "-0.0", "5e-324", "1.7976931348623157e308", "18446744073709551615",
                        "18446744073709551616", "-9223372036854775808", "-9223372036854775809"}) {
    std::string text = std::string(R"({"spec":{"data":"t","layers":[{"mark":"point","encodings":{"x":{"field":"a","limits":[)") +
                       n + "," + n + R"(],"tick_count":)" + n + R"(,"base":)" + n + R"(,"speed":)" + n +
                       R"(}},"jitter":{"amount":)" + n + R"(}}],"theme":{"width":)" + n + R"(,"height":)" + n + "}}}";
    std::string out = road(text);
    EXPECT_TRUE(out == "drawn" || unreadable_figure(out) || past_size_ceiling(out)) << n << ": " << out;
  }
}

// Kept to a few hundred thousand elements: the generic tree spends about a
// page of memory per 30 values, and a first touch of a page is dear.
TEST(HostileInput, HugeArrays) {
  std::string floats = R"({"spec":{"layers":[]},"data":{"t":{"floats":{"a":[)";
  for (int i = 0; i < 200000; ++i) floats += i ? ",1.5" : "0";
  floats += "]}}}}";
  EXPECT_EQ(road(floats), "drawn");
  // Many layers, each of them unreadable: one failure, no more.
  std::string layers = R"({"spec":{"layers":[)";
  for (int i = 0; i < 200000; ++i) layers += i ? ",{}" : "{}";
  layers += "]}}";
  EXPECT_TRUE(unreadable_figure(road(layers)));
}

TEST(HostileInput, DuplicateKeysAtEveryLevel) {
  // A repeated key the figure declares makes the figure unreadable, at any depth.
  for (const char* text : {
           R"({"spec":{"layers":[],"layers":[]}})",
           R"({"spec":{"layers":[{"mark":"point","mark":"line"}]}})",
           R"({"spec":{"layers":[{"mark":"point","encodings":{"x":{"field":"a","field":"b"}}}]}})",
           R"({"spec":{"layers":[],"theme":{"width":10,"width":20}}})",
           R"({"spec":{"arrange":"below","cells":[{"layers":[],"title":"a","title":"b"}]}})",
       })
    EXPECT_TRUE(unreadable_figure(road(text))) << text << ": " << road(text);
  // Repeats under keys the figure does not declare are no concern of it, and
  // in the channel map of encodings the last definition of a channel wins.
  EXPECT_EQ(road(R"({"spec":{"layers":[],"zz":1,"zz":{"a":1,"a":2}},"zz":[],"zz":{}})"), "drawn");
  // The request's own keys may not repeat.
  EXPECT_EQ(road(R"({"spec":{"layers":[]},"data":{},"data":{}})"), "refused: duplicate field `data` at line 1 column 38");
  EXPECT_EQ(road(R"({"spec":{"layers":[{"mark":"point","encodings":{"x":{"field":"a"},"x":{"field":"b"}}}]}})"),
            "drawn");
}

TEST(HostileInput, NulAndControlCharacters) {
  // Escaped, they are text like any other, in keys and values alike.
  EXPECT_EQ(road(R"({"spec":{"data":"t\u0000","title":"a\u0000\u001f\n\"<&>","layers":[)"
                 R"({"mark":"text","encodings":{"x":{"field":"a\u0000"},"label":{"field":"\u0007"}}}]}})"),
            "drawn");
  const auto doc = std::get<json::Document>(json::parse(R"({"a\u0000b":"c\u0000d"})"));
  EXPECT_EQ(doc.root().members()[0].first, std::string("a\0b", 3));
  EXPECT_EQ(doc.root().members()[0].second.text(), std::string("c\0d", 3));
  // Raw, inside a string, they are refused; a raw NUL is no JSON at all.
  for (char c : {'\0', '\x01', '\x1f', '\n'}) {
    std::string text = std::string(R"({"spec":{"title":"a)") + c + R"("}})";
    EXPECT_TRUE(starts_with(road(text), "refused: ")) << int(c);
  }
  EXPECT_TRUE(starts_with(road(std::string("{\"spec\":{\"layers\":[]}}\0", 23)), "refused: trailing characters"));
}

// Writes `replacement` at the member path `keys` (array steps as indices).
void put(json::Document& doc, json::Value v, const std::vector<std::string>& keys, const json::Document& replacement,
         std::size_t at = 0) {
  if (at == keys.size()) {
    doc.assign(v, replacement);
    return;
  }
  if (v.kind() == json::Kind::Array) return put(doc, v.items().at(std::stoul(keys[at])), keys, replacement, at + 1);
  for (const auto& [k, child] : v.members())
    if (k == keys[at]) return put(doc, child, keys, replacement, at + 1);
  put(doc, doc.insert_member(v, v.members().size(), keys[at]), keys, replacement, at + 1);
}

TEST(HostileInput, EveryWrongTypeInEveryFieldOfAFigure) {
  const std::string base =
      R"({"spec":{"data":"t","layers":[{"mark":"point","encodings":{"x":{"field":"a","scale":"log","base":10,)"
      R"("limits":[0,5],"tick_count":4,"free":true,"legend":true},"y":{"field":"b"},"color":{"field":"g"}},)"
      R"("transforms":["jitter"],"jitter":{"amount":0.1},"style":{"color":"red","size":3}}],"coord":"flat",)"
      R"("title":"T","x_axis":{"label":"A"},"x":{"field":"a"},"channels":{"color":{"field":"g"}},)"
      R"("order":{"field":"a","descending":true},"palette":"auto","facet":{"col":"g"},)"
      R"("brush":[{"field":"a","range":[1,2]}],"theme":{"preset":"minimal","width":400,"height":300}}})";
  ASSERT_EQ(road(base), "drawn");
  const std::vector<std::vector<std::string>> fields = {
      {"spec"}, {"spec", "data"}, {"spec", "layers"}, {"spec", "layers", "0"}, {"spec", "layers", "0", "mark"},
      {"spec", "layers", "0", "encodings"}, {"spec", "layers", "0", "encodings", "x"},
      {"spec", "layers", "0", "encodings", "x", "field"}, {"spec", "layers", "0", "encodings", "x", "scale"},
      {"spec", "layers", "0", "encodings", "x", "base"}, {"spec", "layers", "0", "encodings", "x", "limits"},
      {"spec", "layers", "0", "encodings", "x", "limits", "0"}, {"spec", "layers", "0", "encodings", "x", "tick_count"},
      {"spec", "layers", "0", "encodings", "x", "free"}, {"spec", "layers", "0", "encodings", "x", "legend"},
      {"spec", "layers", "0", "transforms"}, {"spec", "layers", "0", "transforms", "0"},
      {"spec", "layers", "0", "jitter"}, {"spec", "layers", "0", "jitter", "amount"}, {"spec", "layers", "0", "style"},
      {"spec", "layers", "0", "style", "color"}, {"spec", "layers", "0", "style", "size"}, {"spec", "layers", "0", "data"},
      {"spec", "coord"}, {"spec", "title"}, {"spec", "x_axis"}, {"spec", "x_axis", "label"}, {"spec", "x"},
      {"spec", "channels"}, {"spec", "order"}, {"spec", "order", "descending"}, {"spec", "palette"}, {"spec", "facet"},
      {"spec", "facet", "col"}, {"spec", "brush"}, {"spec", "brush", "0"}, {"spec", "brush", "0", "range"},
      {"spec", "region"}, {"spec", "theme"}, {"spec", "theme", "preset"}, {"spec", "theme", "width"}};
  const char* wrong[] = {"null", "true", "0", "-1", "2.5", R"("s")", "[]", "{}", "[null]", R"({"a":1})", "[[[]]]"};
  const auto tree = std::get<json::Document>(json::parse(base));
  for (const auto& path : fields) {
    for (const char* w : wrong) {
      json::Document changed = tree;
      put(changed, changed.root(), path, std::get<json::Document>(json::parse(w)));
      std::string text = json::compact(changed.root());
      std::string out = road(text);
      EXPECT_TRUE(out == "drawn" || unreadable_figure(out) || past_size_ceiling(out)) << text << ": " << out;
    }
  }
}

// Inputs that once went wrong somewhere on the road, kept as they were found:
// each goes down the library's road, pruning beside it, and whatever it draws
// is a document XML can hold. What the command line makes of each (exit code
// and first message) is replayed through the built kiv-cli in its own tests.
TEST(HostileInput, RegressionInputsLeaveNoBytesXmlCannotHold) {
  const std::filesystem::path dir = std::filesystem::path(KIV_CORE_FIXTURES) / "regress";
  std::size_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    (void)road(text.str());  // road() checks the document's bytes
    ++seen;
  }
  EXPECT_GT(seen, 0u);
}

}  // namespace hostile_input_test
