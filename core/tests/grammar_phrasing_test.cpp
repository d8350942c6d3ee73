/*
 * Pins the exact wording of messages and the upkeep of the findings list they go into. The first
 * tests cover dropping repeats, appending errors in sorted order and asking whether an error came
 * in after a given position. The rest cover the small text builders: articles, joined lists,
 * advice with a default, and the keywords of marks, transforms and channels. The strings are
 * compared whole, so a changed comma or quote is a failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "findings/diagnostic.h"
#include "grammar/phrasing.h"

namespace grammar_phrasing_test {

using kiv::findings::Diagnostic;
using kiv::findings::DiagnosticLevel;
using kiv::findings::Diagnostics;
using kiv::ir::Mark;
using kiv::ir::Transform;
using Words = std::vector<std::string>;

// Only the message text decides what is a repeat. The second "kiv: a" is an Error but goes, and
// the Warning seen first stays, so a repeat never raises the level of the entry that is kept.
TEST(DropRepeatedMessages, FirstOccurrenceKeepsPlaceAndLevel) {
  Diagnostics list = {
      {"kiv: a", DiagnosticLevel::Warning},     {"kiv: b", DiagnosticLevel::Error},
      {"kiv: a", DiagnosticLevel::Error},       {"kiv: b ", DiagnosticLevel::Warning},
      {"kiv: c", DiagnosticLevel::Unsupported}, {"kiv: b", DiagnosticLevel::Warning},
  };
  kiv::findings::drop_repeated_messages(list);
  Diagnostics want = {
      {"kiv: a", DiagnosticLevel::Warning},
      {"kiv: b", DiagnosticLevel::Error},
      {"kiv: b ", DiagnosticLevel::Warning},  // a trailing blank makes another text
      {"kiv: c", DiagnosticLevel::Unsupported},
  };
  EXPECT_EQ(list, want);
}

// The caller's set both filters and grows: a text already in it is dropped even on its first
// appearance in this list, and new texts are added, so a later call with the same set would drop
// them.
TEST(DropRepeatedMessages, SharedSetSpansCalls) {
  std::unordered_set<std::string> seen = {"kiv: seen"};
  Diagnostics list = {{"kiv: seen", DiagnosticLevel::Error}, {"kiv: new", DiagnosticLevel::Error}};
  kiv::findings::drop_repeated_messages(list, seen);
  // Stops the test here on a wrong size, since the next line reads element 0.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].message, "kiv: new");
  EXPECT_TRUE(seen.count("kiv: new"));
  Diagnostics empty;
  kiv::findings::drop_repeated_messages(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(AppendSortedErrors, ByteOrderWithoutRepeats) {
  Diagnostics list = {{"kiv: first", DiagnosticLevel::Warning}};
  // Byte order puts capitals before small letters, so "kiv: B" precedes "kiv: a". Only the new
  // messages are sorted and freed of repeats; the warning already in the list stays in front.
  kiv::findings::append_sorted_errors(list, {"kiv: b", "kiv: a", "kiv: b", "kiv: B"});
  EXPECT_EQ(list, (Diagnostics{{"kiv: first", DiagnosticLevel::Warning},
                               {"kiv: B", DiagnosticLevel::Error},
                               {"kiv: a", DiagnosticLevel::Error},
                               {"kiv: b", DiagnosticLevel::Error}}));
}

// The mark is an index into the list, normally its size at an earlier moment. From 0 the error is
// seen, from 1 only the warning is left. A mark at the end or beyond it, such as 9, gives false
// rather than reading outside the list.
TEST(BlockingSince, CountsOnlyFindingsAfterTheMark) {
  Diagnostics list = {{"kiv: e", DiagnosticLevel::Error}, {"kiv: w", DiagnosticLevel::Warning}};
  EXPECT_TRUE(kiv::findings::blocking_since(list, 0));
  EXPECT_FALSE(kiv::findings::blocking_since(list, 1));
  EXPECT_FALSE(kiv::findings::blocking_since(list, 2));
  EXPECT_FALSE(kiv::findings::blocking_since(list, 9));
}

TEST(Article, LooksAtTheFirstLetterOnly) {
  struct Case {
    std::string_view word, article;
  };
  // The choice goes by the written character and not by sound: "unit" takes "an" and "hour" takes
  // "a". A capital vowel, a backtick and an empty word all give "a".
  for (const Case& c :
       {Case{"integer", "an"}, Case{"Integer", "a"}, Case{"", "a"}, Case{"unit", "an"}, Case{"area", "an"},
        Case{"edge", "an"}, Case{"box", "a"}, Case{"`area`", "a"}, Case{"hour", "a"}}) {
    EXPECT_EQ(kiv::grammar::article(c.word), c.article) << c.word;
  }
}

TEST(Lists, ProseAndCodeJoins) {
  struct Case {
    Words words;
    std::string and_list, or_list, code_list, code_list_or;
  };
  // The prose joins put a comma before the last word from three words on, while the code joins
  // leave it out. Empty words still count as items, so two of them give a bare " and ".
  const Case cases[] = {
      {{}, "", "", "", ""},
      {{"x"}, "x", "x", "`x`", "`x`"},
      {{"x", "y"}, "x and y", "x or y", "`x` and `y`", "`x` or `y`"},
      {{"x", "y", "z"}, "x, y, and z", "x, y, or z", "`x`, `y` and `z`", "`x`, `y` or `z`"},
      {{"a", "b", "c", "d"}, "a, b, c, and d", "a, b, c, or d", "`a`, `b`, `c` and `d`", "`a`, `b`, `c` or `d`"},
      {{"", ""}, " and ", " or ", "`` and ``", "`` or ``"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kiv::grammar::and_list(c.words), c.and_list);
    EXPECT_EQ(kiv::grammar::or_list(c.words), c.or_list);
    EXPECT_EQ(kiv::grammar::code_list(c.words), c.code_list);
    EXPECT_EQ(kiv::grammar::code_list_or(c.words), c.code_list_or);
    // Repeats two of the joins on string views. They point into c.words, which outlives them.
    std::vector<std::string_view> views(c.words.begin(), c.words.end());
    EXPECT_EQ(kiv::grammar::and_list(views), c.and_list);
    EXPECT_EQ(kiv::grammar::code_list_or(views), c.code_list_or);
  }
}

TEST(Lists, QuotedNamesKeepOrder) {
  Words names = {"b", "a"};
  EXPECT_EQ(kiv::grammar::quoted(names), (Words{"`b`", "`a`"}));
  EXPECT_TRUE(kiv::grammar::quoted(Words{}).empty());
}

// The first entry is the one marked as default, so the order of a list passed in carries meaning.
TEST(Advise, MarksTheFirstAsDefault) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(kiv::grammar::advise(V{"tukey"}), "\"tukey\" (the default)");
  EXPECT_EQ(kiv::grammar::advise(V{"solid", "dashed"}), "\"solid\" (the default), \"dashed\"");
  // Checks the shared list itself: moving another pattern to the front would announce a different
  // default.
  EXPECT_EQ(kiv::grammar::advise(kiv::grammar::kDashPatterns),
            "\"solid\" (the default), \"dashed\", \"dotted\", \"dotdash\", \"longdash\"");
  // With no options there is nothing to mark, and the result is empty rather than a lone "(the
  // default)".
  EXPECT_EQ(kiv::grammar::advise(V{}), "");
}

TEST(Keywords, NamesAndExpressions) {
  EXPECT_EQ(kiv::grammar::transform_name(Transform::SmoothBand), "smooth_band");
  EXPECT_EQ(kiv::grammar::transform_name(Transform::Cluster), "cluster");
  EXPECT_EQ(kiv::grammar::transform_name(Transform::Bin), "bin");
  EXPECT_EQ(kiv::grammar::mark_name(Mark::Surface), "surface");
  EXPECT_EQ(kiv::grammar::channel_name(kiv::ir::Channel::Opacity), "opacity");
  std::vector<Transform> ts = {Transform::Bin, Transform::Count};
  // Transforms follow the mark in the order given. Without any, only the mark's name is left, with
  // no trailing " * ".
  EXPECT_EQ(kiv::grammar::expression(Mark::Point, ts), "point * bin * count");
  EXPECT_EQ(kiv::grammar::expression(Mark::Zone, {}), "zone");
  EXPECT_EQ(kiv::grammar::transform_keywords(ts), (std::vector<std::string_view>{"bin", "count"}));
}

}  // namespace grammar_phrasing_test
