/*
 * Checks how the parameter records are read from JSON, both as objects with named keys and as
 * arrays filled by position. Tables of cases pair a reader, a JSON text and the exact outcome,
 * which is "ok" or the full error message, while the last test compares the values read. Messages
 * are matched to the letter, so rewording one in the reader breaks these tests. Reading checks
 * kinds, lengths and repeats; numbers out of a sensible range and unfamiliar texts pass through.
 */
#include "ir/params.h"

#include <gtest/gtest.h>

#include "reading.h"

namespace params_test {

using namespace kiv::ir;
using kiv::testing::expect_outcomes;
using kiv::testing::outcome;
using kiv::testing::read;

// Every record reads {} and [] as the record with every field unset or at its
// default, and refuses a bare value under its own name.
template <class S>
void expect_empty_forms(const char* name) {
  EXPECT_EQ(read<S>("{}"), S{}) << name;
  EXPECT_EQ(read<S>("[]"), S{}) << name;
  // An undeclared key is skipped whatever its value and however often it comes, so neither the
  // repeat nor the change from number to list is an error.
  EXPECT_EQ(read<S>(R"({"note": 1, "note": [{}]})"), S{}) << name;
  // The record's name is part of the error text, and a template parameter cannot supply it, so
  // callers pass it in. Renaming a record in its messages means changing the string here too.
  const std::string expected = std::string("expected struct ") + name;
  EXPECT_EQ(outcome<S>("1"), "invalid type: integer `1`, " + expected);
  EXPECT_EQ(outcome<S>(R"("x")"), "invalid type: string \"x\", " + expected);
  EXPECT_EQ(outcome<S>("true"), "invalid type: boolean `true`, " + expected);
}

// Each record is listed by hand, so a new one is covered once a line is added for it.
TEST(ParamRecords, EmptyFormsAndNames) {
  expect_empty_forms<BinSpec>("BinSpec");
  expect_empty_forms<DensitySpec>("DensitySpec");
  expect_empty_forms<RangeSpec>("RangeSpec");
  expect_empty_forms<ConfidenceSpec>("ConfidenceSpec");
  expect_empty_forms<DeviationSpec>("DeviationSpec");
  expect_empty_forms<QuantileSpec>("QuantileSpec");
  expect_empty_forms<BoxSpec>("BoxSpec");
  expect_empty_forms<JitterSpec>("JitterSpec");
  expect_empty_forms<PartitionSpec>("PartitionSpec");
  expect_empty_forms<FlowSpec>("FlowSpec");
  expect_empty_forms<LayoutSpec>("LayoutSpec");
  expect_empty_forms<ClusterSpec>("ClusterSpec");
  expect_empty_forms<StackSpec>("StackSpec");
  expect_empty_forms<BoundsSpec>("BoundsSpec");
}

// Full arrays read; one element more is refused with the record's field count.
TEST(ParamRecords, ArrayFormLengths) {
  // The reported length is that of the whole array, and a surplus null counts like any other
  // element. The noun follows the count, giving "1 element" but "3 elements", and the number
  // expected is the record's field count, so adding a field to a record changes its line here.
  expect_outcomes({
      {outcome<BinSpec>, R"([12, null, "hex"])", "ok"},
      {outcome<BinSpec>, R"([12, null, "hex", null])", "invalid length 4, expected 3 elements in sequence"},
      {outcome<DensitySpec>, R"([1, 0.5, 4, "shape", 0.3])", "ok"},
      {outcome<DensitySpec>, R"([1, 0.5, 4, "shape", 0.3, 1])", "invalid length 6, expected 5 elements in sequence"},
      {outcome<RangeSpec>, "[0.1, 0.9]", "ok"},
      {outcome<RangeSpec>, "[0.1, 0.9, 0.5]", "invalid length 3, expected 2 elements in sequence"},
      {outcome<ConfidenceSpec>, "[0.9]", "ok"},
      {outcome<ConfidenceSpec>, "[0.9, null]", "invalid length 2, expected 1 element in sequence"},
      {outcome<DeviationSpec>, "[2, 2]", "invalid length 2, expected 1 element in sequence"},
      {outcome<QuantileSpec>, "[0.5, 0.5]", "invalid length 2, expected 1 element in sequence"},
      {outcome<BoxSpec>, R"([null, null])", "invalid length 2, expected 1 element in sequence"},
      {outcome<JitterSpec>, "[1, 1]", "invalid length 2, expected 1 element in sequence"},
      {outcome<PartitionSpec>, R"([["g", "i"], true])", "ok"},
      {outcome<PartitionSpec>, R"([["g"], true, 1])", "invalid length 3, expected 2 elements in sequence"},
      {outcome<FlowSpec>, R"([["g", "i"]])", "ok"},
      {outcome<FlowSpec>, R"([["g"], ["i"]])", "invalid length 2, expected 1 element in sequence"},
      {outcome<LayoutSpec>, R"(["s", "t"])", "ok"},
      {outcome<LayoutSpec>, R"(["s", "t", "u"])", "invalid length 3, expected 2 elements in sequence"},
      {outcome<ClusterSpec>, R"(["v", "o", "x"])", "invalid length 3, expected 2 elements in sequence"},
      {outcome<StackSpec>, R"([true, "center", null])", "invalid length 3, expected 2 elements in sequence"},
      {outcome<BoundsSpec>, R"([null, null, "a", "b"])", "ok"},
      {outcome<BoundsSpec>, R"([null, null, "a", "b", null])", "invalid length 5, expected 4 elements in sequence"},
  });
}

TEST(ParamRecords, FieldKindsAndNulls) {
  // The kind of a number comes from how it is written: 1e1 equals ten but is floating point, so a
  // count refuses it and the message prints it as `10.0`. A negative integer has the right kind
  // and the wrong value, hence "invalid value" for -3. The other way round is allowed, as an
  // integer is accepted where an f64 is expected. FlowSpec given ["group", "item"] fails because
  // the outer brackets are the record itself, which makes "group" the value of its list field; the
  // working form is [["group", "item"]].
  expect_outcomes({
      // The two counts: whole numbers only, never negative.
      {outcome<BinSpec>, R"({"bins": 0})", "ok"},
      {outcome<BinSpec>, R"({"bins": 10.0})", "invalid type: floating point `10.0`, expected usize"},
      {outcome<BinSpec>, R"({"bins": 1e1})", "invalid type: floating point `10.0`, expected usize"},
      {outcome<BinSpec>, R"({"bins": -3})", "invalid value: integer `-3`, expected usize"},
      {outcome<BinSpec>, R"({"bins": "10"})", "invalid type: string \"10\", expected usize"},
      {outcome<DensitySpec>, R"({"levels": 4.5})", "invalid type: floating point `4.5`, expected usize"},
      {outcome<BinSpec>, R"({"width": "2"})", "invalid type: string \"2\", expected f64"},
      {outcome<BinSpec>, R"({"tiling": 1})", "invalid type: integer `1`, expected a string"},
      {outcome<DensitySpec>, R"({"reach": -1, "compare": null})", "ok"},
      {outcome<DensitySpec>, R"({"compare": ["count"]})", "invalid type: sequence, expected a string"},
      {outcome<RangeSpec>, R"({"low": true})", "invalid type: boolean `true`, expected f64"},
      {outcome<ConfidenceSpec>, R"({"level": {}})", "invalid type: map, expected f64"},
      {outcome<JitterSpec>, R"({"amount": -2})", "ok"},
      {outcome<BoxSpec>, R"({"whiskers": "Range"})", "ok"},
      {outcome<BoxSpec>, R"({"whiskers": false})", "invalid type: boolean `false`, expected a string"},
      // Fields with a default refuse null; their lists hold texts only.
      {outcome<PartitionSpec>, R"({"levels": null})", "invalid type: null, expected a sequence"},
      {outcome<PartitionSpec>, R"({"cross": null})", "invalid type: null, expected a boolean"},
      {outcome<PartitionSpec>, R"({"cross": "true"})", "invalid type: string \"true\", expected a boolean"},
      {outcome<PartitionSpec>, R"({"cross": 1})", "invalid type: integer `1`, expected a boolean"},
      {outcome<PartitionSpec>, R"({"levels": ["group", null]})", "invalid type: null, expected a string"},
      {outcome<PartitionSpec>, R"({"levels": "group"})", "invalid type: string \"group\", expected a sequence"},
      {outcome<FlowSpec>, R"({"stages": null})", "invalid type: null, expected a sequence"},
      {outcome<FlowSpec>, R"(["group", "item"])", "invalid type: string \"group\", expected a sequence"},
      {outcome<FlowSpec>, R"([null])", "invalid type: null, expected a sequence"},
      {outcome<LayoutSpec>, R"({"from": null})", "invalid type: null, expected a string"},
      {outcome<LayoutSpec>, R"([null, "t"])", "invalid type: null, expected a string"},
      {outcome<LayoutSpec>, R"({"from": ""})", "ok"},
      {outcome<ClusterSpec>, R"({"value": 1})", "invalid type: integer `1`, expected a string"},
      // "share" is an optional flag: null is unset, only true and false are values.
      {outcome<StackSpec>, R"({"share": null})", "ok"},
      {outcome<StackSpec>, R"({"share": 1})", "invalid type: integer `1`, expected a boolean"},
      {outcome<StackSpec>, R"({"share": 0})", "invalid type: integer `0`, expected a boolean"},
      {outcome<StackSpec>, R"({"share": "true"})", "invalid type: string \"true\", expected a boolean"},
      {outcome<BoundsSpec>, R"({"end": ["b"]})", "invalid type: sequence, expected a string"},
  });
}

TEST(ParamRecords, RepeatedAndUndeclaredKeys) {
  // A declared key counts as seen even when its value was null, so a later number for it is still
  // a repeat. Keys match by exact case: "Lower" is undeclared, its integer is ignored, and it does
  // not clash with "lower".
  expect_outcomes({
      {outcome<QuantileSpec>, R"({"p": 0.1, "p": 0.9})", "duplicate field `p`"},
      {outcome<QuantileSpec>, R"({"q": 0.9, "q": 0.1})", "ok"},
      {outcome<BinSpec>, R"({"bins": null, "bins": 3})", "duplicate field `bins`"},
      {outcome<PartitionSpec>, R"({"cross": true, "levels": [], "cross": true})", "duplicate field `cross`"},
      // The repeat is met before the bad value behind it.
      {outcome<LayoutSpec>, R"({"to": "a", "to": null})", "duplicate field `to`"},
      {outcome<BoundsSpec>, R"({"Lower": 1, "lower": "lo"})", "ok"},
  });
}

// These cases show which field each value lands in, something an "ok" outcome alone cannot tell.
// Between them they cover short arrays, nulls, keys in another order and defaults.
TEST(ParamRecords, Values) {
  // A null holds its place in the array, so "hex" still reaches the third field while width stays
  // unset.
  EXPECT_EQ(read<BinSpec>(R"([12, null, "hex"])"), (BinSpec{.bins = 12u, .width = std::nullopt, .tiling = "hex"}));
  // The integer 2 becomes the double 2.0, and the zero count is stored as given, distinct from
  // unset.
  EXPECT_EQ(read<BinSpec>(R"({"width": 2, "bins": 0})"), (BinSpec{.bins = 0u, .width = 2.0, .tiling = std::nullopt}));
  // An array may stop early; the fields after its last element keep their unset state.
  EXPECT_EQ(read<DensitySpec>("[1.5]"),
            (DensitySpec{.adjust = 1.5, .bandwidth = std::nullopt, .levels = std::nullopt, .compare = std::nullopt,
                         .reach = std::nullopt}));
  // The same kind of JSON integer ends up as a count in levels and as a double in reach, according
  // to the field.
  EXPECT_EQ(read<DensitySpec>(R"({"reach": -1, "levels": 4})"),
            (DensitySpec{.adjust = std::nullopt, .bandwidth = std::nullopt, .levels = 4u, .compare = std::nullopt,
                         .reach = -1.0}));
  EXPECT_EQ(read<RangeSpec>("[0.1]"), (RangeSpec{0.1, std::nullopt}));
  // The keys come in reverse of the field order, so filling by position would swap the two
  // numbers.
  EXPECT_EQ(read<RangeSpec>(R"({"high": 0.75, "low": 0.25})"), (RangeSpec{0.25, 0.75}));
  // For an optional field, null and absence give equal records.
  EXPECT_EQ(read<ConfidenceSpec>(R"({"level": null})"), ConfidenceSpec{});
  // Only the undeclared q is present, so the result equals a default record.
  EXPECT_EQ(read<QuantileSpec>(R"({"q": 0.9})"), QuantileSpec{});
  EXPECT_EQ(read<JitterSpec>(R"({"amount": -2})").amount, -2.0);
  // The text keeps its capital letter; reading neither folds case nor checks the word against a
  // list.
  EXPECT_EQ(read<BoxSpec>(R"({"whiskers": "Range"})").whiskers, "Range");
  // The repeated "group" is kept, in order; the reader does not remove duplicates.
  EXPECT_EQ(read<PartitionSpec>(R"([["group", "item", "group"], true])"),
            (PartitionSpec{{"group", "item", "group"}, true}));
  // A missing cross falls back to false, since that field has a default and no unset state.
  EXPECT_EQ(read<PartitionSpec>(R"({"levels": ["a"]})"), (PartitionSpec{{"a"}, false}));
  EXPECT_EQ(read<FlowSpec>(R"([["group", "item"]])"), (FlowSpec{{"group", "item"}}));
  EXPECT_EQ(read<LayoutSpec>(R"(["source", "target"])"), (LayoutSpec{"source", "target"}));
  // The missing from is an empty text, not an unset optional, so after reading it cannot be told
  // apart from an explicit "".
  EXPECT_EQ(read<LayoutSpec>(R"({"to": "t"})"), (LayoutSpec{"", "t"}));
  EXPECT_EQ(read<ClusterSpec>(R"(["amount", "region"])"), (ClusterSpec{.value = "amount", .over = "region"}));
  EXPECT_EQ(read<ClusterSpec>(R"({"over": "region"})"), (ClusterSpec{.value = std::nullopt, .over = "region"}));
  EXPECT_EQ(read<StackSpec>(R"([true, "center"])"), (StackSpec{true, "center"}));
  // An explicit false is stored as a value, unlike null, which would leave share unset.
  EXPECT_EQ(read<StackSpec>(R"({"baseline": "Zero", "share": false})"), (StackSpec{false, "Zero"}));
  // Leading nulls are how the array form reaches start and end without setting lower or upper.
  EXPECT_EQ(read<BoundsSpec>(R"([null, null, "a", "b"])"),
            (BoundsSpec{.lower = std::nullopt, .upper = std::nullopt, .start = "a", .end = "b"}));
  EXPECT_EQ(read<BoundsSpec>(R"({"lower": "lo", "upper": "hi"})"),
            (BoundsSpec{.lower = "lo", .upper = "hi", .start = std::nullopt, .end = std::nullopt}));
}

}  // namespace params_test
