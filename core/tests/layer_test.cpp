/*
 * Checks how a plot layer is read from JSON, as an object with keys or as an array by position,
 * and the exact message for each refusal. Most tests are tables whose rows name the type to read,
 * the text, and either "ok" or the expected message. Others read a layer and compare it with one
 * built by hand or read from another spelling, so that lenient reading cannot hide a lost value.
 * The final test covers the choice between the two interval records after reading.
 */
#include "ir/layer.h"

#include <gtest/gtest.h>

#include <vector>

#include "reading.h"

namespace layer_test {

using namespace kiv::ir;
using kiv::testing::expect_outcomes;
using kiv::testing::outcome;
using kiv::testing::read;

// The message lists the marks in a fixed order, so a new mark has to be added here at the matching
// place.
constexpr const char* kMarkList =
    "one of `point`, `line`, `area`, `bar`, `step`, `interval`, `box`, `ribbon`, `text`, `path`, `rule`, `zone`, "
    "`surface`, `edge`";

TEST(LayerRead, Marks) {
  // Kept as named strings because the rows below hold only the pointers from c_str(), which must
  // stay valid until the table has been checked.
  const std::string unknown_point = std::string("unknown variant `Point`, expected ") + kMarkList;
  const std::string unknown_points = std::string("unknown variant `points`, expected ") + kMarkList;
  // A mark is either a bare name or an object whose single key is the name and whose value is
  // null. An empty map, an empty list or a number in place of that null is refused, and names are
  // case sensitive.
  expect_outcomes({
      {outcome<Layer>, R"({"mark": "point"})", "ok"},
      {outcome<Layer>, R"({"mark": {"point": null}})", "ok"},
      {outcome<Layer>, R"({"mark": {"point": {}}})", "invalid type: map, expected unit"},
      {outcome<Layer>, R"({"mark": {"point": []}})", "invalid type: sequence, expected unit"},
      {outcome<Layer>, R"({"mark": {"point": 1}})", "invalid type: integer `1`, expected unit"},
      {outcome<Layer>, R"({"mark": {}})", "invalid value: map, expected map with a single key"},
      {outcome<Layer>, R"({"mark": {"point": null, "line": null}})", "invalid value: map, expected map with a single key"},
      {outcome<Layer>, R"({"mark": "Point"})", unknown_point.c_str()},
      {outcome<Layer>, R"({"mark": "points"})", unknown_points.c_str()},
      {outcome<Layer>, R"({"mark": {"Point": null}})", unknown_point.c_str()},
      {outcome<Layer>, R"({"mark": null})", "invalid type: null, expected string or map"},
      {outcome<Layer>, R"({"mark": ["point"]})", "invalid type: sequence, expected string or map"},
  });
  // Goes through the whole name table, so the enumerators must stand in the same order as the
  // names. Reading and naming are both checked: a mark added to only one of the two lists would
  // shift or break a pair.
  for (std::size_t i = 0; i < kMarkCount; ++i) {
    const std::string name(kMarkNames[i]);
    EXPECT_EQ(read<Layer>(R"({"mark": ")" + name + R"("})").mark, static_cast<Mark>(i)) << name;
    EXPECT_EQ(kiv::ir::name(static_cast<Mark>(i)), name);
  }
}

TEST(LayerRead, TransformLists) {
  // A repeated transform is accepted, and an empty list is fine, but null does not stand for an
  // empty list.
  expect_outcomes({
      {outcome<Layer>, R"({"mark": "bar", "transforms": ["count", "count"]})", "ok"},
      {outcome<Layer>, R"({"mark": "line", "transforms": []})", "ok"},
      {outcome<Layer>, R"({"mark": "bar", "transforms": null})", "invalid type: null, expected a sequence"},
      {outcome<Layer>, R"({"mark": "bar", "transforms": "bin"})", "invalid type: string \"bin\", expected a sequence"},
      {outcome<Layer>, R"({"mark": "bar", "transforms": {"bin": null}})", "invalid type: map, expected a sequence"},
      {outcome<Layer>, R"({"mark": "bar", "transforms": ["bin", "Bin"]})",
       "unknown variant `Bin`, expected one of `bin`, `smooth`, `count`, `density`, `quantile`, `sum`, `mean`, "
       "`median`, `max`, `min`, `proportion`, `range`, `confidence`, `smooth_band`, `deviation`, `box`, `bounds`, "
       "`dodge`, `stack`, `jitter`, `repel`, `partition`, `flow`, `layout`, `cluster`"},
      {outcome<Layer>, R"({"mark": "bar", "transforms": [{"count": 1}]})", "invalid type: integer `1`, expected unit"},
      {outcome<Layer>, R"({"mark": "bar", "transforms": [{}]})", "invalid value: map, expected map with a single key"},
      {outcome<Layer>, R"({"mark": "bar", "transforms": [null]})", "invalid type: null, expected string or map"},
      {outcome<Layer>, R"({"mark": "bar", "transforms": [["bin"]]})", "invalid type: sequence, expected string or map"},
  });
  // Both spellings can be mixed in one list. Order and repeats survive, so the two counts stay two
  // entries.
  EXPECT_EQ(read<Layer>(R"({"mark": "bar", "transforms": ["bin", {"count": null}, "count"]})").transforms,
            (TransformList{Transform::Bin, Transform::Count, Transform::Count}));
  // As with the marks, the position of a name in its table must equal the value of its enumerator.
  for (std::size_t i = 0; i < kTransformCount; ++i) {
    const std::string name(kTransformNames[i]);
    EXPECT_EQ(read<TransformList>(R"([")" + name + R"("])"), TransformList{static_cast<Transform>(i)}) << name;
  }
}

TEST(LayerRead, KeysAndNulls) {
  // A known key given twice is refused even if the first value was null, and before the second
  // value is looked at: the 1 given for "style" yields the duplicate message, not a type error.
  // Unknown keys are ignored, repeated or not. Without a mark the layer fails, whatever else is
  // there.
  expect_outcomes({
      {outcome<Layer>, "{}", "missing field `mark`"},
      {outcome<Layer>, R"({"Mark": "point"})", "missing field `mark`"},
      {outcome<Layer>, R"({"encodings": {}, "style": {}})", "missing field `mark`"},
      {outcome<Layer>, R"({"mark": "point", "note": [1, {}], "note": null})", "ok"},
      {outcome<Layer>, R"({"mark": "bar", "mark": "bar"})", "duplicate field `mark`"},
      {outcome<Layer>, R"({"mark": "bar", "bin": null, "bin": {}})", "duplicate field `bin`"},
      {outcome<Layer>, R"({"mark": "bar", "style": {}, "style": 1})", "duplicate field `style`"},
      // Null means absent for the records and "data", and is refused elsewhere.
      {outcome<Layer>, R"({"mark": "bar", "encodings": null})",
       "invalid type: null, expected a channel-encoding map or empty array"},
      {outcome<Layer>, R"({"mark": "bar", "encodings": []})", "ok"},
      {outcome<Layer>, R"({"mark": "bar", "style": null})", "invalid type: null, expected struct StyleSpec"},
      {outcome<Layer>, R"({"mark": "bar", "style": "red"})", "invalid type: string \"red\", expected struct StyleSpec"},
      {outcome<Layer>, R"({"mark": "bar", "bin": null, "density": null, "range": null, "confidence": null,
            "smooth_band": null, "deviation": null, "quantile": null, "box": null, "jitter": null,
            "partition": null, "flow": null, "layout": null, "cluster": null, "stack": null,
            "bounds": null, "data": null})",
       "ok"},
      {outcome<Layer>, R"({"mark": "bar", "data": 1})", "invalid type: integer `1`, expected a string"},
      {outcome<Layer>, R"({"mark": "bar", "bin": "hex"})", "invalid type: string \"hex\", expected struct BinSpec"},
      {outcome<Layer>, R"({"mark": "bar", "stack": true})", "invalid type: boolean `true`, expected struct StackSpec"},
      {outcome<Layer>, R"({"mark": "line", "smooth_band": 0.9})",
       "invalid type: floating point `0.9`, expected struct ConfidenceSpec"},
      {outcome<Layer>, R"({"mark": "bar", "bin": {"bins": -1}})", "invalid value: integer `-1`, expected usize"},
      {outcome<Layer>, "null", "invalid type: null, expected struct Layer"},
      {outcome<Layer>, R"("point")", "invalid type: string \"point\", expected struct Layer"},
  });
}

TEST(LayerRead, ArrayForm) {
  // The array has 20 places: mark, encodings, transforms, fifteen optional records, data and
  // style. It may stop early after the mark, and the rest take their defaults. Null is allowed
  // only where it is allowed by key, so it passes for the records and data but not for encodings
  // or style. A 21st element is refused even if it is null.
  expect_outcomes({
      {outcome<Layer>, R"(["point"])", "ok"},
      {outcome<Layer>, "[]", "invalid length 0, expected struct Layer with 20 elements"},
      {outcome<Layer>, R"(["point", null])", "invalid type: null, expected a channel-encoding map or empty array"},
      {outcome<Layer>, R"(["point", {}, [], null])", "ok"},
      {outcome<Layer>, R"(["point", {}, [], null, null, null, null, null, null, null, null, null, null, null, null,
                           null, null, null, null, {}])",
       "ok"},
      {outcome<Layer>, R"(["point", {}, [], null, null, null, null, null, null, null, null, null, null, null, null,
                           null, null, null, null, null])",
       "invalid type: null, expected struct StyleSpec"},
      {outcome<Layer>, R"(["point", {}, [], null, null, null, null, null, null, null, null, null, null, null, null,
                           null, null, null, null, {}, null])",
       "invalid length 21, expected 20 elements in sequence"},
  });
}

TEST(LayerRead, AbsentKeysGiveEmptyLayer) {
  // Only the mark is set, so this is the layer that each shorter or longer spelling below must
  // equal, field by field.
  Layer expected;
  expected.mark = Mark::Point;
  EXPECT_EQ(read<Layer>(R"({"mark": "point"})"), expected);
  EXPECT_EQ(read<Layer>(R"({"mark": {"point": null}, "data": null, "bin": null, "style": {}})"), expected);
  EXPECT_EQ(read<Layer>(R"(["point"])"), expected);
  EXPECT_EQ(read<Layer>(R"({"mark": "point", "encodings": [], "transforms": [], "style": []})"), expected);
  // These two look at the hand-built layer itself, so that the comparisons above really stand for
  // "no data name" and "no encodings".
  EXPECT_FALSE(expected.data);
  EXPECT_TRUE(expected.encodings.empty());
  EXPECT_EQ(read<Layer>(R"({"mark": "zone", "data": ""})").data, "");
}

// Every position of the array form lands in the field of the same key.
TEST(LayerRead, ArrayPositionsMatchKeys) {
  // Each place is filled, and the nested records use their own array form as well. The fourth
  // element, [1], must land in bin and the fifth, [2], in density; a place that slipped by one
  // would fail to read or give an unequal layer.
  const Layer by_position = read<Layer>(R"(["edge", {"x": ["a"]}, ["layout", "confidence"], [1], [2], [0.1],
      [0.9], [0.8], [2], [0.5], ["range"], [1.5], [["g"]], [["s"]], ["f", "t"], ["v", "o"], [true], ["lo"], "tbl",
      ["red"]])");
  // The keys run in the opposite order, from style to mark, which shows that the object form does
  // not depend on order.
  const Layer by_key = read<Layer>(R"({"style": ["red"], "data": "tbl", "bounds": ["lo"], "stack": [true],
      "cluster": ["v", "o"], "layout": ["f", "t"], "flow": [["s"]], "partition": [["g"]], "jitter": [1.5],
      "box": ["range"], "quantile": [0.5], "deviation": [2], "smooth_band": [0.8], "confidence": [0.9],
      "range": [0.1], "density": [2], "bin": [1], "transforms": ["layout", "confidence"],
      "encodings": {"x": {"field": "a"}}, "mark": "edge"})");
  // Equality only proves that the two forms agree. The checks that follow pin the values, so a
  // field dropped by both would still be noticed.
  EXPECT_EQ(by_position, by_key);
  EXPECT_EQ(by_key.mark, Mark::Edge);
  EXPECT_EQ(by_key.encodings.at(Channel::X).field, "a");
  EXPECT_EQ(by_key.bin->bins, 1u);
  EXPECT_EQ(by_key.density->adjust, 2.0);
  EXPECT_EQ(by_key.range->low, 0.1);
  EXPECT_EQ(by_key.confidence->level, 0.9);
  EXPECT_EQ(by_key.smooth_band->level, 0.8);
  EXPECT_EQ(by_key.deviation->multiplier, 2.0);
  EXPECT_EQ(by_key.quantile->p, 0.5);
  EXPECT_EQ(by_key.box->whiskers, "range");
  EXPECT_EQ(by_key.jitter->amount, 1.5);
  EXPECT_EQ(by_key.partition->levels, std::vector<std::string>{"g"});
  EXPECT_EQ(by_key.flow->stages, std::vector<std::string>{"s"});
  EXPECT_EQ(by_key.layout->to, "t");
  EXPECT_EQ(by_key.cluster->over, "o");
  EXPECT_EQ(by_key.stack->share, true);
  EXPECT_EQ(by_key.bounds->lower, "lo");
  EXPECT_EQ(by_key.data, "tbl");
  EXPECT_EQ(by_key.style.color, "red");
}

TEST(LayerRead, ListOfLayers) {
  // One bad element fails the whole list with that element's own message, and a single layer is
  // not taken as a list of one.
  expect_outcomes({
      {outcome<std::vector<Layer>>, "[]", "ok"},
      {outcome<std::vector<Layer>>, R"([{"mark": "point"}, ["line"]])", "ok"},
      {outcome<std::vector<Layer>>, R"([{"mark": "point"}, {}])", "missing field `mark`"},
      {outcome<std::vector<Layer>>, R"({"mark": "point"})", "invalid type: map, expected a sequence"},
      {outcome<std::vector<Layer>>, "null", "invalid type: null, expected a sequence"},
  });
}

// The level that both interval transforms run at: the "confidence" record
// when present (even with its level unset), else the "smooth_band" record.
TEST(LayerLevel, ConfidenceRecordWinsByPresence) {
  struct Case {
    const char* text;
    // Kept apart from the level because a record can be there without one: an empty "confidence"
    // gives true here and no level.
    bool has_record;
    std::optional<double> level;
  };
  // In the third row the empty "confidence" wins and the 0.8 next to it is not used to fill the
  // gap. In the fifth a null "confidence" counts as absent, so the 0.8 comes through.
  const Case cases[] = {
      {R"({"mark": "line"})", false, std::nullopt},
      {R"({"mark": "line", "confidence": null, "smooth_band": null})", false, std::nullopt},
      {R"({"mark": "line", "confidence": {}, "smooth_band": {"level": 0.8}})", true, std::nullopt},
      {R"({"mark": "line", "smooth_band": {"level": 0.8}})", true, 0.8},
      {R"({"mark": "line", "confidence": null, "smooth_band": [0.8]})", true, 0.8},
      {R"({"mark": "line", "confidence": {"level": 0.9}, "smooth_band": {"level": 0.8}})", true, 0.9},
      {R"({"mark": "line", "confidence": {"level": 0.9}})", true, 0.9},
  };
  for (const auto& c : cases) {
    const Layer layer = read<Layer>(c.text);
    const auto& record = layer.level_record();
    // Has to end the test on a mismatch, since the level can be read only when a record is there.
    ASSERT_EQ(record.has_value(), c.has_record) << c.text;
    if (record) {
      // Compares optionals, so an unset level matches only an expected empty one and cannot pass
      // for 0.
      EXPECT_EQ(record->level, c.level) << c.text;
    }
  }
}

}  // namespace layer_test
