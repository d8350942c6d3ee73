// The reading rules, exercised through small records declared here the way
// the figure model declares its own.
#include "ir/read.h"

#include <gtest/gtest.h>

#include <variant>

namespace test_types {

// The reader below lists these fields in the same order, and that order gives each its place in
// the array form: ["b", null, 3] sets name, weight and count.
struct Pair {
  std::string name;                 // required
  std::optional<double> weight;     // optional, must be written in the array form
  // The 7 stays when the key or the array element is absent. A written null does not mean the
  // default; it is refused.
  std::uint64_t count = 7;          // defaulted
  std::optional<bool> flag;         // optional
};

// The enumerators stand in the order of kSideNames, since the reader is given nothing but the
// names to tell them apart.
enum class Side : std::uint8_t { Beside, Below };
inline constexpr std::array<std::string_view, 2> kSideNames = {"beside", "below"};
// Three names are needed to see the failure list them after "one of"; two are joined with "or".
enum class Three : std::uint8_t { A, B, C };
inline constexpr std::array<std::string_view, 3> kThreeNames = {"a", "b", "c"};

// One alternative carries no payload and the other carries a number, so both kinds of variant go
// through a single reader.
struct Shape {
  struct Plain {};
  struct Sized {
    double size;
  };
  std::variant<Plain, Sized> value;
};

struct One {
  std::optional<std::string> label;
};

}  // namespace test_types

namespace kiv::ir::read {
using namespace test_types;
// These specializations have to stand in the namespace of Reader and ahead of the first use that
// would instantiate them, so they come before the tests.
template <>
struct Reader<Pair> {
  static Pair read(const Value& v) {
    // written() is what makes ["a"] fail while ["a", null] reads: weight may be null but its
    // element must be there. Count and flag may be left off the end.
    return record<Pair>(v, "Pair", required("name", &Pair::name), optional("weight", &Pair::weight).written(),
                        defaulted("count", &Pair::count), optional("flag", &Pair::flag));
  }
};
template <>
struct Reader<One> {
  static One read(const Value& v) { return record<One>(v, "One", optional("label", &One::label)); }
};
template <>
struct Reader<Side> {
  static Side read(const Value& v) { return unit_enum<Side>(v, kSideNames); }
};
template <>
struct Reader<Three> {
  static Three read(const Value& v) { return unit_enum<Three>(v, kThreeNames); }
};
template <>
struct Reader<Shape> {
  static Shape read(const Value& v) {
    // The payload goes through value<double>, so a bad one fails with the number's own message:
    // {"sized": null} gives "expected f64".
    static constexpr std::array<Variant<Shape>, 2> variants = {
        unit_variant<Shape>("plain", [] { return Shape{Shape::Plain{}}; }),
        payload_variant<Shape>("sized", [](const Value& p) { return Shape{Shape::Sized{value<double>(p)}}; }),
    };
    return tagged(v, variants);
  }
};
}  // namespace kiv::ir::read

namespace read_test {

using namespace test_types;

// EXPECT_TRUE does not stop the test; on a text that is no JSON, std::get then throws.
kiv::json::Document parsed(const std::string& text) {
  auto r = kiv::json::parse(text);
  EXPECT_TRUE(std::holds_alternative<kiv::json::Document>(r)) << text;
  return std::get<kiv::json::Document>(std::move(r));
}

// Reads `text` as T; "ok" or the failure message.
template <class T>
std::string outcome(const std::string& text) {
  // Only the readers' Failure becomes text. Any other exception leaves this function and fails the
  // test instead of passing for an outcome.
  try {
    (void)kiv::ir::read::value<T>(parsed(text));
    return "ok";
  } catch (const kiv::ir::read::Failure& f) {
    return f.message;
  }
}

template <class T>
T read(const std::string& text) {
  // The parsed document is a temporary that dies on return, so T must own what it holds, as the
  // std::string members here do.
  return kiv::ir::read::value<T>(parsed(text));
}

struct Case {
  const char* text;
  const char* outcome;
};

// Object rows come first, then arrays, then values that are neither. An array that is too short is
// told the full count of 4 elements, though two are enough to read.
TEST(ReadRecord, ObjectAndArrayForms) {
  const Case cases[] = {
      {R"({"name": "a", "weight": 2})", "ok"},
      {R"({"name": "a", "zzz": 1, "zzz": [[{}]]})", "ok"},  // undeclared keys skipped, repeats too
      {R"({})", "missing field `name`"},
      {R"({"weight": 1})", "missing field `name`"},
      {R"({"name": "a", "name": "b"})", "duplicate field `name`"},
      {R"({"name": "a", "flag": null, "flag": true})", "duplicate field `flag`"},  // also after null
      // The first rule break ends the reading: the duplicate is met before the bad value.
      {R"({"name": 1, "name": "b"})", "invalid type: integer `1`, expected a string"},
      {R"({"name": "a", "count": null})", "invalid type: null, expected usize"},
      {R"({"name": "a", "count": 2.0})", "invalid type: floating point `2.0`, expected usize"},
      {R"({"name": "a", "count": -1})", "invalid value: integer `-1`, expected usize"},
      {R"({"name": "a", "weight": "1"})", "invalid type: string \"1\", expected f64"},
      {R"({"name": "a", "flag": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"(["a", null])", "ok"},
      {R"(["a", 1, 3, true])", "ok"},
      {R"(["a"])", "invalid length 1, expected struct Pair with 4 elements"},
      {R"([])", "invalid length 0, expected struct Pair with 4 elements"},
      {R"(["a", 1, 3, true, 5])", "invalid length 5, expected 4 elements in sequence"},
      {R"([1])", "invalid type: integer `1`, expected a string"},
      {R"("a")", "invalid type: string \"a\", expected struct Pair"},
      {R"(null)", "invalid type: null, expected struct Pair"},
      {R"(3.5)", "invalid type: floating point `3.5`, expected struct Pair"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Pair>(c.text), c.outcome) << c.text;
}

TEST(ReadRecord, ValuesAndDefaults) {
  Pair p = read<Pair>(R"({"name": "a"})");
  EXPECT_EQ(p.name, "a");
  EXPECT_FALSE(p.weight);
  EXPECT_EQ(p.count, 7u);
  EXPECT_FALSE(p.flag);
  // The null fills weight's place, so the 3 lands in count; flag has no element and stays empty.
  Pair q = read<Pair>(R"(["b", null, 3])");
  EXPECT_EQ(q.name, "b");
  EXPECT_FALSE(q.weight);
  EXPECT_EQ(q.count, 3u);
  // In the object form the keys may come in another order than the fields.
  Pair r = read<Pair>(R"({"count": 1, "name": "c", "weight": -2.5, "flag": false})");
  EXPECT_EQ(r.weight, -2.5);
  EXPECT_EQ(r.flag, false);
}

TEST(ReadRecord, OneFieldRecordWordsElementSingular) {
  // The only field is optional without written(), so even an empty array reads.
  EXPECT_EQ(outcome<One>(R"([])"), "ok");
  EXPECT_EQ(outcome<One>(R"([null, 1])"), "invalid length 2, expected 1 element in sequence");
  // Called directly because One cannot bring out this wording: no array is too short for it.
  EXPECT_EQ(kiv::ir::read::struct_with("AxisSpec", 1), "struct AxisSpec with 1 element");
}

// A variant is named by a string or by a map with one key whose value is null. Names match by
// exact case, and a map with no key or with two fails with the same message.
TEST(ReadEnum, UnitVariants) {
  const Case cases[] = {
      {R"("beside")", "ok"},
      {R"({"below": null})", "ok"},
      {R"({"below": 1})", "invalid type: integer `1`, expected unit"},
      {R"("Beside")", "unknown variant `Beside`, expected `beside` or `below`"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"beside": null, "below": null})", "invalid value: map, expected map with a single key"},
      {R"(1)", "invalid type: integer `1`, expected string or map"},
      {R"(null)", "invalid type: null, expected string or map"},
      {R"(["beside"])", "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Side>(c.text), c.outcome) << c.text;
  EXPECT_EQ(read<Side>(R"({"below": null})"), Side::Below);
  EXPECT_EQ(outcome<Three>(R"("d")"), "unknown variant `d`, expected one of `a`, `b`, `c`");
  // A single name stands alone, with neither "or" nor "one of".
  EXPECT_EQ(kiv::ir::read::expected_names(std::array<std::string_view, 1>{"x"}), "`x`");
}

// The string form suits only a variant without payload, so "sized" alone is refused, while "plain"
// as a key accepts nothing but null.
TEST(ReadEnum, PayloadVariants) {
  const Case cases[] = {
      {R"("plain")", "ok"},
      {R"({"sized": 2})", "ok"},
      {R"("sized")", "invalid type: unit variant, expected newtype variant"},
      {R"({"sized": null})", "invalid type: null, expected f64"},
      {R"({"plain": {}})", "invalid type: map, expected unit"},
      {R"({"other": 1})", "unknown variant `other`, expected `plain` or `sized`"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Shape>(c.text), c.outcome) << c.text;
  auto s = read<Shape>(R"({"sized": 2})");
  // ASSERT stops here on the wrong alternative, before std::get would throw.
  ASSERT_TRUE(std::holds_alternative<Shape::Sized>(s.value));
  EXPECT_EQ(std::get<Shape::Sized>(s.value).size, 2.0);
}

TEST(ReadScalars, ListsAndCounts) {
  EXPECT_EQ(outcome<std::vector<std::string>>(R"(["a", "b"])"), "ok");
  EXPECT_EQ(outcome<std::vector<std::string>>(R"("a")"), "invalid type: string \"a\", expected a sequence");
  EXPECT_EQ(outcome<std::vector<std::string>>(R"(["a", 1])"), "invalid type: integer `1`, expected a string");
  // This is 2^64 - 1, the largest count. A double cannot hold it exactly, so equality shows it was
  // never read through one.
  EXPECT_EQ(read<std::uint64_t>("18446744073709551615"), 18446744073709551615ull);
  // 2^64 read as a float is described by its shortest digits, not its exact
  // value.
  EXPECT_EQ(outcome<std::uint64_t>("18446744073709551616"),
            "invalid type: floating point `18446744073709552000.0`, expected usize");
  // The minus sign makes this zero a float, and floats are refused as counts even when whole.
  EXPECT_EQ(outcome<std::uint64_t>("-0"), "invalid type: floating point `-0.0`, expected usize");
  EXPECT_EQ(outcome<double>("true"), "invalid type: boolean `true`, expected f64");
  // The other way round is allowed: an integer reads as a double.
  EXPECT_EQ(read<double>("-3"), -3.0);
}

}  // namespace read_test

namespace read_test {

// Unlike a record's trailing optional field, a pair's optional second element must be written: [1,
// null] reads and [1] does not.
TEST(ReadScalars, PairsAreArraysOfTwo) {
  using P = std::pair<double, std::optional<std::string>>;
  const Case cases[] = {
      {R"([1, "a"])", "ok"},
      {R"([1, null])", "ok"},
      {R"([])", "invalid length 0, expected an array of length 2"},
      {R"([1])", "invalid length 1, expected an array of length 2"},
      {R"(["a"])", "invalid type: string \"a\", expected f64"},  // elements are read before the length is judged
      {R"([1, "a", 2])", "invalid length 3, expected 2 elements in sequence"},
      {R"([1, 2, 3])", "invalid type: integer `2`, expected a string"},
      {R"({"0": 1, "1": "a"})", "invalid type: map, expected an array of length 2"},
      {R"(null)", "invalid type: null, expected an array of length 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<P>(c.text), c.outcome) << c.text;
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(read<P>(R"([2.5, "x"])"), (P{2.5, "x"}));
}

}  // namespace read_test
