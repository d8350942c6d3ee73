// The numbering of distinct texts behind a column's categories and the
// point writer's per-row colour and glyph lookups.
#include "data/text_index.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/frame.h"
#include "frames.h"
#include "marks_fixture.h"
#include "render/marks/point.h"
#include "render/marks/shared.h"
#include "render/project.h"

namespace text_index_test {

using kiv::data::DataFrame;
using kiv::data::TextIndex;
using kiv::data::Texts;
using kiv::testing::Strs;
using namespace std::string_literals;

Strs distinct_of(const Texts& values) {
  TextIndex index;
  kiv::data::add_distinct(index, values);
  return Strs(index.texts().begin(), index.texts().end());
}

TEST(TextIndex, DistinctValuesInFirstSeenOrder) {
  const struct {
    Strs rows;
    Strs want;
  } cases[] = {
      {{}, {}},
      {{"a", "a", "a", "a"}, {"a"}},
      {{"", "", ""}, {""}},
      {{"b", "a", "b", "c", "a", "b"}, {"b", "a", "c"}},
      // The empty text and texts holding NUL bytes are values like any other.
      {{"x", "", "\0"s, "\0\0"s, "", "a\0b"s, "a\0c"s, "a"}, {"x", "", "\0"s, "\0\0"s, "a\0b"s, "a\0c"s, "a"}},
      // Same length, same first and last words, one byte apart in the middle.
      {{"abcdefghXjklmnopqrst", "abcdefghYjklmnopqrst", "abcdefghXjklmnopqrst"},
       {"abcdefghXjklmnopqrst", "abcdefghYjklmnopqrst"}},
      // A text and its prefixes.
      {{"abcdefghi", "abcdefgh", "abcdefg", "abcd", "abc", "ab", "abcdefghi"},
       {"abcdefghi", "abcdefgh", "abcdefg", "abcd", "abc", "ab"}},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(distinct_of(Texts(cases[k].rows)), cases[k].want) << k;
}

// Every length up to 40 bytes, and each text changed at each of its bytes:
// the word-wise hash and comparison must tell every one apart, and agree with
// an ordinary map on what is new.
TEST(TextIndex, AgreesWithAnOrdinaryMapOnNearTexts) {
  std::vector<std::string> texts;
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string base;
    for (std::size_t i = 0; i < n; ++i) base.push_back(static_cast<char>('a' + i % 26));
    texts.push_back(base);
    for (std::size_t i = 0; i < n; ++i) {
      std::string changed = base;
      changed[i] = '\0';
      texts.push_back(changed);
      changed[i] = static_cast<char>(0xff);
      texts.push_back(changed);
    }
  }
  TextIndex index;
  std::map<std::string, std::size_t> want;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& t : texts) {
      const auto [it, added] = want.emplace(t, want.size());
      const auto [number, was_added] = index.insert(t);
      EXPECT_EQ(was_added, added) << t.size();
      EXPECT_EQ(number, it->second) << t.size();
    }
  }
  ASSERT_EQ(index.size(), want.size());
  for (const auto& [t, number] : want) {
    EXPECT_EQ(index.find(t), number);
    EXPECT_EQ(index.texts()[number], t);
  }
  EXPECT_EQ(index.find(std::string(41, 'a')), TextIndex::npos);
  EXPECT_EQ(index.find("zz"), TextIndex::npos);
}

TEST(TextIndex, ManyTextsKeepTheirNumbersAsTheTableGrows) {
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) texts.push_back("row " + std::to_string(i));
  TextIndex index;
  EXPECT_EQ(index.find("row 0"), TextIndex::npos);  // nothing given yet
  for (const std::string& t : texts) index.insert(t);
  for (std::size_t i = 0; i < texts.size(); i += 7) {
    EXPECT_EQ(index.find(texts[i]), i);
    EXPECT_EQ(index.insert(texts[i]), std::make_pair(i, false));
  }
  EXPECT_EQ(index.find("row 20000"), TextIndex::npos);
  EXPECT_EQ(index.find(""), TextIndex::npos);
}

TEST(TextIndex, CategoriesAcrossFramesWithDeclaredLevels) {
  // Declared order first (only levels that occur), then the rest as first
  // seen over the frames in order; repeats across frames count once.
  const DataFrame a = DataFrame{}.with_levels("c", {"q", "\0"s, "p", "q"}, {"p", "zz", "q"});
  const DataFrame b = DataFrame{}.with_str("c", {"", "\0"s, "r", "q", ""});
  const DataFrame* both[] = {&a, &b};
  EXPECT_EQ(kiv::data::categories_across(both, "c"), (Strs{"p", "q", "\0"s, "", "r"}));
  const DataFrame* reversed[] = {&b, &a};
  EXPECT_EQ(kiv::data::categories_across(reversed, "c"), (Strs{"p", "q", "", "\0"s, "r"}));
}

// A level declared twice stands at both places: the point writer gives it
// the glyph of its last place, as a map assigned place by place would.
TEST(TextIndex, ShapeOfALevelDeclaredTwiceIsItsLastPlace) {
  kiv::ir::Layer layer;
  layer.encodings[kiv::ir::Channel::Shape].field = "k";
  const DataFrame t = DataFrame{}
                          .with_float("x", {0, 1})
                          .with_float("y", {0, 1})
                          .with_levels("k", {"a", "b"}, {"b", "b", "a"});
  const auto whole = marks_fixture::whole_of(t);
  std::string out;
  kiv::render::marks::point::write_points(out, layer, t, whole, marks_fixture::square_panel(), "x", "y", {}, 4.5,
                                          {});
  const std::size_t first = out.find("\n    <");
  ASSERT_NE(first, std::string::npos);
  const std::size_t second = out.find("\n    <", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(out.compare(first + 5, 8, "<polygon"), 0) << out;  // "a": third place
  EXPECT_EQ(out.compare(second + 5, 5, "<rect"), 0) << out;    // "b": second place, not first
}

// A depth category listed twice stands at its first place, so a row's depth
// is its category's place in the list, not its count of distinct categories
// before it.
TEST(TextIndex, DepthOfACategoryListedTwiceIsItsFirstPlace) {
  const auto scene = kiv::render::project::Scene::make(30, 25, 0, 0, 400, 400, 0.14);
  kiv::render::marks::point::Space space;
  space.scene = &scene;
  space.z_field = "z";
  space.z_lo = 0;
  space.z_hi = 3;
  const auto geometry = [&](std::vector<std::string> levels) {
    const DataFrame t = DataFrame{}
                            .with_float("x", {1, 1, 1})
                            .with_float("y", {1, 1, 1})
                            .with_levels("z", {"a", "b", "c"}, std::move(levels));
    return kiv::render::marks::point::dot_geometry(kiv::ir::Layer{}, t, marks_fixture::whole_of(t),
                                                   marks_fixture::square_panel(), "x", "y", space, 4.5);
  };
  const auto once = geometry({"b", "c", "a"});    // places b 0, c 1, a 2
  const auto twice = geometry({"b", "b", "a"});   // places b 0, b 1, a 2, then c 3
  ASSERT_TRUE(once && twice);
  for (const std::size_t row : {0u, 1u}) {
    EXPECT_EQ(once->x[row], twice->x[row]) << row;
    EXPECT_EQ(once->depth[row], twice->depth[row]) << row;
  }
  EXPECT_NE(once->depth[2], twice->depth[2]);
}

// A slot listed twice keeps its first place: the slots after it keep theirs.
TEST(TextIndex, SlotPositionsAreListPlaces) {
  const DataFrame t = DataFrame{}.with_str("c", {"b", "a", "c", "", "b"});
  const std::vector<std::string> slots = {"a", "a", "b", "", "a", "c"};
  const auto p = kiv::render::marks::positions(t, "c", &slots);
  ASSERT_TRUE(p);
  EXPECT_EQ(std::vector<double>(p->values().begin(), p->values().end()), (std::vector<double>{2, 0, 5, 3, 2}));
}

// A thousand names of one pattern land on many home slots of a 1,024-slot
// table, at every length the hash reads differently (short, 4 to 7 bytes,
// 8 or more): names that crowd a few slots make every row's look-up walk a
// long run of them. A uniform hash lands about 630 of 1,000 on distinct
// slots; the bound leaves room for chance.
TEST(TextIndex, NamesOfOnePatternSpreadOverTheTable) {
  const struct {
    const char* pattern;
  } cases[] = {{"c{}"}, {"c{:03}"}, {"k{:04}"}, {"cat{:05}"}, {"level {}"}, {"{}"}};
  for (const auto& c : cases) {
    std::set<std::uint64_t> homes;
    for (int i = 0; i < 1000; ++i) homes.insert(kiv::data::text_hash(fmt::format(fmt::runtime(c.pattern), i)) & 1023);
    EXPECT_GE(homes.size(), 500u) << c.pattern;
  }
}

}  // namespace text_index_test
