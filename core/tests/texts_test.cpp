/*
 * Takes a column of texts through building, pushing, comparing, iterating, filtering and
 * appending, and checks the results against plain string vectors or literals. Rows are read back
 * as string views, and byte_size counts their bytes without terminators. Empty rows and NUL bytes
 * recur because a row's extent must not depend on finding a terminator.
 */
#include "data/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace texts_test {

using kiv::data::Texts;
using namespace std::string_view_literals;

// Every row read back, as owned strings.
std::vector<std::string> rows_of(const Texts& t) {
  std::vector<std::string> out;
  for (std::string_view v : t) out.emplace_back(v);
  return out;
}

TEST(Texts, GrowsRowByRowAndReadsBackEveryRow) {
  // Rows of many lengths, the empty text and NUL bytes among them, pushed
  // without any room reserved, so that both buffers move as they grow.
  std::vector<std::string> want;
  // Lengths cycle through 0 to 36, and each fifth row gains three bytes (NUL, x, NUL): row 37 is
  // empty, row 40 is three letters and those three bytes.
  for (std::size_t i = 0; i < 3000; ++i) {
    std::string row(i % 37, static_cast<char>('a' + i % 26));
    if (i % 5 == 0) row += std::string("\0x\0"sv);
    want.push_back(row);
  }
  Texts t;
  for (const std::string& row : want) t.push_back(row);
  ASSERT_EQ(t.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(t[i], want[i]) << i;
  EXPECT_EQ(rows_of(t), want);
  EXPECT_EQ(t.strings(), want);
  EXPECT_EQ(t, want);
  std::size_t bytes = 0;
  for (const std::string& row : want) bytes += row.size();
  EXPECT_EQ(t.byte_size(), bytes);
  EXPECT_EQ(t.front(), want.front());
  EXPECT_EQ(t.back(), want.back());
}

TEST(Texts, EmptyTextsAndNulBytesAreValuesOfTheirOwn) {
  Texts t{"", "\0"sv, "", "a\0b"sv, ""};
  ASSERT_EQ(t.size(), 5u);
  EXPECT_TRUE(t[0].empty());
  EXPECT_EQ(t[1], "\0"sv);
  EXPECT_EQ(t[1].size(), 1u);
  EXPECT_EQ(t[3], "a\0b"sv);
  EXPECT_TRUE(t[4].empty());
  // One byte for the lone NUL and three for a, NUL, b; the three empty rows add nothing.
  EXPECT_EQ(t.byte_size(), 4u);

  // A column of empty texts alone holds rows but no bytes.
  Texts blanks(4, "");
  EXPECT_EQ(blanks.size(), 4u);
  EXPECT_EQ(blanks.byte_size(), 0u);
  for (std::string_view v : blanks) EXPECT_TRUE(v.empty());
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Texts().size(), 0u);
}

TEST(Texts, EqualityIsRowByRow) {
  struct Case {
    const char* what;
    Texts a, b;
    bool equal;
  };
  const Case cases[] = {
      {"both empty", {}, {}, true},
      {"same rows", {"a", "bc"}, {"a", "bc"}, true},
      {"same bytes cut elsewhere", {"ab", "c"}, {"a", "bc"}, false},
      {"an empty row more", {"a"}, {"a", ""}, false},
      {"no rows against one empty row", {}, {""}, false},
      {"a NUL byte is not the end", {"a\0"sv}, {"a"}, false},
      {"order counts", {"x", "y"}, {"y", "x"}, false},
  };
  for (const Case& c : cases) {
    // Equality is tried from both sides, then against a plain vector of strings, which has to give
    // the same verdict.
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    EXPECT_EQ(c.b == c.a, c.equal) << c.what;
    EXPECT_EQ(c.a == c.b.strings(), c.equal) << c.what;
  }
  // Built by different roads, equal rows compare equal.
  Texts pushed;
  // Room reserved up front must not count as rows: three pushes give three rows.
  pushed.reserve(10, 100);
  for (std::string_view v : {"p"sv, ""sv, "qq"sv}) pushed.push_back(v);
  EXPECT_EQ(pushed, (Texts{"p", "", "qq"}));
  EXPECT_EQ(pushed, (Texts(std::vector<std::string>{"p", "", "qq"})));
}

TEST(Texts, IteratorsWalkTheRowsInOrder) {
  const Texts t{"b", "a", "", "c"};
  EXPECT_EQ(std::distance(t.begin(), t.end()), 4);
  // Subtracting iterators gives a row number, here 2 for the first empty row.
  EXPECT_EQ(std::find(t.begin(), t.end(), "") - t.begin(), 2);
  EXPECT_EQ(t.begin()[3], "c");
  // A reverse iterator steps back before it reads, so starting from end() yields the last row
  // first.
  std::vector<std::string_view> backwards(std::make_reverse_iterator(t.end()), std::make_reverse_iterator(t.begin()));
  EXPECT_EQ(backwards, (std::vector<std::string_view>{"c", "", "a", "b"}));
  auto it = t.begin();
  it += 2;
  EXPECT_EQ(*it, "");
  EXPECT_EQ(*(it - 1), "a");
  EXPECT_TRUE(t.begin() < it && it < t.end());
}

TEST(Texts, KeepsRowsInPlaceAndAppends) {
  Texts t{"one", "", "three", "\0"sv, "five"};
  // The predicate sees row numbers as they stood before the call, so refusing 0 and 2 removes
  // "one" and "three". Were rows renumbered during the pass, row 2 would be the NUL text instead.
  t.keep_rows_where([](std::size_t row) { return row != 0 && row != 2; });
  EXPECT_EQ(t, (Texts{"", "\0"sv, "five"}));
  // 0 + 1 + 4 bytes: those of the dropped rows are no longer counted.
  EXPECT_EQ(t.byte_size(), 5u);
  t.keep_rows_where([](std::size_t) { return true; });
  EXPECT_EQ(t, (Texts{"", "\0"sv, "five"}));

  Texts more{"six", ""};
  t.append(more);
  t.append(Texts{});
  EXPECT_EQ(t, (Texts{"", "\0"sv, "five", "six", ""}));
  t.push_back("seven");
  EXPECT_EQ(t.back(), "seven");

  // Once emptied, the column must take a new push as row 0, with none of the old bytes showing.
  t.keep_rows_where([](std::size_t) { return false; });
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t, Texts{});
  t.push_back("again");
  EXPECT_EQ(t, (Texts{"again"}));
}

TEST(Texts, RepeatsOneValue) {
  EXPECT_EQ(Texts(3, "ab"), (Texts{"ab", "ab", "ab"}));
  EXPECT_EQ(Texts(0, "ab"), Texts{});
}

}  // namespace texts_test
