/*
 * Pins which transform lists build a field, which count as measured, and which word names a cell's
 * value. transform_set turns a list into the set that builds_field and is_measured read, while
 * cell_measure takes the list itself. In the cases here a word comes back exactly when the set
 * builds a field, so the two lookups must change together.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "grammar/groups.h"
#include "transform/field.h"

namespace grammar_groups_test {

using kiv::ir::Transform;
using T = std::vector<Transform>;

TEST(TransformGroups, FieldsAndMeasures) {
  struct Case {
    T transforms;
    bool field;
    bool measured;
    std::optional<std::string_view> word;
  };
  // A bare bin measures count, but proportion takes over the word when both are listed. Count
  // tolerates a mean beside it where bin and proportion do not, and cluster undoes even count.
  // Range and box are measured without being fields.
  const Case cases[] = {
      {{Transform::Density}, true, true, "density"},
      {{Transform::Bin, Transform::Mean}, false, true, std::nullopt},  // bin beside a non-companion
      {{Transform::Count, Transform::Mean}, true, true, "count"},      // count needs no companions
      {{Transform::Count, Transform::Cluster}, false, false, std::nullopt},
      {{Transform::Proportion}, true, true, "proportion"},
      {{Transform::Proportion, Transform::Mean}, false, true, std::nullopt},
      {{Transform::Bin}, true, true, "count"},
      {{Transform::Bin, Transform::Density, Transform::Proportion, Transform::Stack}, true, true, "proportion"},
      {{Transform::Range}, false, true, std::nullopt},
      {{Transform::Box}, false, true, std::nullopt},
      {{Transform::Smooth}, false, false, std::nullopt},
      {{}, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    auto set = kiv::grammar::transform_set(c.transforms);
    EXPECT_EQ(kiv::grammar::builds_field(set), c.field) << set;
    EXPECT_EQ(kiv::grammar::is_measured(set), c.measured) << set;
    EXPECT_EQ(kiv::transform::cell_measure(c.transforms), c.word) << set;
  }
}

TEST(TransformGroups, Members) {
  // The sizes are pinned beside a few members, so adding a transform to a group fails here even
  // when no case above covers it.
  EXPECT_EQ(kiv::grammar::kSummaries.count(), 6u);
  EXPECT_TRUE(kiv::grammar::holds(kiv::grammar::kSummaries, Transform::Quantile));
  EXPECT_FALSE(kiv::grammar::holds(kiv::grammar::kSummaries, Transform::Proportion));
  EXPECT_EQ(kiv::grammar::kFieldCompanions.count(), 10u);
  EXPECT_TRUE(kiv::grammar::holds(kiv::grammar::kIntervals, Transform::Box));
  EXPECT_TRUE(kiv::grammar::holds(kiv::grammar::kGraphTransforms, Transform::Cluster));
}

}  // namespace grammar_groups_test
