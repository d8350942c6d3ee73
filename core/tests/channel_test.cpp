/*
 * Feeds small JSON texts to the readers of a single channel definition and of a whole encodings
 * map, and checks either the value read or the exact message of the failure thrown. Text is parsed
 * first, so the readers only see well-formed JSON. The table-driven tests turn each read into a
 * string, "ok" or the message, while the value tests let a failure escape and so fail the test.
 */
#include "ir/channel.h"

#include <gtest/gtest.h>

namespace channel_test {

using kiv::ir::Channel;
using kiv::ir::ChannelDef;
using kiv::ir::ScaleType;

// Precondition: the text is valid JSON. The expectation only records a failure and goes on, so for
// bad text std::get then throws std::bad_variant_access, which the outcome helpers don't catch.
kiv::json::Document parsed(const std::string& text) {
  auto r = kiv::json::parse(text);
  EXPECT_TRUE(std::holds_alternative<kiv::json::Document>(r)) << text;
  return std::get<kiv::json::Document>(std::move(r));
}

// Only a read::Failure becomes an outcome; another exception escapes and fails the test.
std::string def_outcome(const std::string& text) {
  try {
    (void)kiv::ir::read::value<ChannelDef>(parsed(text));
    return "ok";
  } catch (const kiv::ir::read::Failure& f) {
    return f.message;
  }
}

std::string enc_outcome(const std::string& text) {
  try {
    (void)kiv::ir::deserialize_encodings(parsed(text).root());
    return "ok";
  } catch (const kiv::ir::read::Failure& f) {
    return f.message;
  }
}

ChannelDef def(const std::string& text) { return kiv::ir::read::value<ChannelDef>(parsed(text)); }

struct Case {
  const char* text;
  const char* outcome;
};

TEST(ChannelDefRead, Forms) {
  // Messages are compared whole, so rewording one in the reader breaks its row. Limits that are
  // too short and too long fail differently: [0] reports length 1 against an array of length 2,
  // [0, 1, 2] reports length 3 against 2 elements.
  const Case cases[] = {
      {R"({"field": "a"})", "ok"},
      {R"({"field": null})", "invalid type: null, expected a string"},
      {R"({"scale": "log"})", "missing field `field`"},
      {R"({"field": "a", "scale": "Log"})", "unknown variant `Log`, expected one of `linear`, `log`, `time`, `category`"},
      {R"({"field": "a", "limits": [0]})", "invalid length 1, expected an array of length 2"},
      {R"({"field": "a", "limits": []})", "invalid length 0, expected an array of length 2"},
      {R"({"field": "a", "limits": [0, 1, 2]})", "invalid length 3, expected 2 elements in sequence"},
      {R"({"field": "a", "limits": 5})", "invalid type: integer `5`, expected an array of length 2"},
      {R"({"field": "a", "limits": [0, "1"]})", "invalid type: string \"1\", expected f64"},
      {R"({"field": "a", "tick_count": 2.5})", "invalid type: floating point `2.5`, expected usize"},
      {R"({"field": "a", "tick_count": -1})", "invalid value: integer `-1`, expected usize"},
      {R"({"field": "a", "free": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"field": "a", "free": true, "free": false})", "duplicate field `free`"},
      {R"([])", "invalid length 0, expected struct ChannelDef with 8 elements"},
      {R"(["a", null, null, null, null, null, false, null, 1])", "invalid length 9, expected 8 elements in sequence"},
      {R"("a")", "invalid type: string \"a\", expected struct ChannelDef"},
  };
  for (const auto& c : cases) EXPECT_EQ(def_outcome(c.text), c.outcome) << c.text;
}

TEST(ChannelDefRead, Values) {
  EXPECT_FALSE(def(R"({"field": "a", "free": null})").free);
  EXPECT_EQ(def(R"({"field": "a", "legend": null})"), def(R"({"field": "a"})"));
  // A definition may also be an array in field order, and trailing entries may be left out; only
  // the empty array fails, as the field is required.
  EXPECT_EQ(def(R"(["a"])"), def(R"({"field": "a"})"));
  ChannelDef log = def(R"(["a", "log", 2])");
  EXPECT_EQ(log.scale, ScaleType::Log);
  EXPECT_EQ(log.base, 2.0);
  // A null limit leaves that end unset while the other keeps its number.
  ChannelDef high = def(R"({"field": "a", "limits": [null, 100]})");
  ASSERT_TRUE(high.limits);
  EXPECT_FALSE(high.limits->first);
  EXPECT_EQ(high.limits->second, 100.0);
  // The reader keeps limits in the order given and accepts a zero tick count and a negative speed,
  // without range checks.
  ChannelDef reversed = def(R"({"field": "a", "limits": [5, 1], "tick_count": 0, "speed": -1})");
  EXPECT_EQ(reversed.limits->first, 5.0);
  EXPECT_EQ(reversed.tick_count, 0u);
  EXPECT_EQ(reversed.speed, -1.0);
  // The seventh position is free.
  EXPECT_TRUE(def(R"(["a", null, null, null, null, null, true])").free);
}

TEST(EncodingsRead, Forms) {
  // An empty array reads as no channels, but one with an element is refused. Channel names are
  // case-sensitive, so X is unknown.
  const Case cases[] = {
      {"{}", "ok"},
      {"[]", "ok"},
      {R"([{"field": "a"}])", "invalid length 1, expected 0 elements in sequence"},
      {"null", "invalid type: null, expected a channel-encoding map or empty array"},
      {R"("x")", "invalid type: string \"x\", expected a channel-encoding map or empty array"},
      {"3", "invalid type: integer `3`, expected a channel-encoding map or empty array"},
      {R"({"X": {"field": "a"}})",
       "unknown variant `X`, expected one of `x`, `y`, `z`, `color`, `size`, `shape`, `pattern`, `opacity`, "
       "`group`, `label`, `play`"},
      {R"({"x": {"field": "a"}, "y": 1})", "invalid type: integer `1`, expected struct ChannelDef"},
  };
  for (const auto& c : cases) EXPECT_EQ(enc_outcome(c.text), c.outcome) << c.text;
}

// Unlike a repeated field within a definition, which is an error, a repeated channel replaces the
// earlier one: three members here leave two entries, with x reading b.
TEST(EncodingsRead, LastMemberForAChannelWins) {
  auto enc = kiv::ir::deserialize_encodings(parsed(R"({"x": {"field": "a"}, "color": ["c"], "x": {"field": "b"}})").root());
  ASSERT_EQ(enc.size(), 2u);
  EXPECT_EQ(enc.at(Channel::X).field, "b");
  EXPECT_EQ(enc.at(Channel::Color).field, "c");
  EXPECT_TRUE(kiv::ir::deserialize_encodings(parsed("[]").root()).empty());
}

}  // namespace channel_test
