#include "data/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/cuts.h"
#include "data/lattice.h"
#include "data/levels.h"
#include "frames.h"
#include "work/meter.h"

namespace frame_test {

using kiv::data::Column;
using kiv::data::DataFrame;
using kiv::data::FrameLevel;
using kiv::data::Lattice;
using kiv::testing::kInf;
using kiv::testing::kNaN;
using kiv::testing::Nums;
using kiv::testing::Strs;

// Rows a, b, c: numbers 1, 2, 3 with a time unit, texts with declared levels.
DataFrame abc() {
  return DataFrame{}
      .with_time("t", {1, 2, 3}, kiv::time::TimeUnit::Day)
      .with_levels("s", {"a", "b", "c"}, {"c", "b", "a"});
}

TEST(DataFrameBuild, RowCountIsLongestColumnEverInserted) {
  DataFrame f = DataFrame{}.with_float("v", {1, 2, 3, 4, 5});
  EXPECT_EQ(f.nrows, 5u);
  f = std::move(f).with_float("w", {1, 2, 3});
  EXPECT_EQ(f.nrows, 5u);
  f = std::move(f).with_float("v", {1, 2});
  EXPECT_EQ(f.nrows, 5u);
  EXPECT_EQ(f.float_col("v")->size(), 2u);
  f = std::move(f).without_col("v").without_col("missing");
  EXPECT_EQ(f.nrows, 5u);
  EXPECT_EQ(f.column("v"), nullptr);
}

TEST(DataFrameBuild, ReplacingChangesKindAndReadersCheckIt) {
  DataFrame f = DataFrame{}.with_float("v", {1}).with_str("v", {"x"});
  EXPECT_EQ(f.float_col("v"), nullptr);
  ASSERT_NE(f.str_col("v"), nullptr);
  EXPECT_EQ(*f.str_col("v"), Strs{"x"});
  EXPECT_EQ(f.levels("v"), nullptr);  // no declared levels
  f = std::move(f).with_levels("e", {"x"}, {}).with_time("t", {0}, kiv::time::TimeUnit::Second);
  ASSERT_NE(f.levels("e"), nullptr);  // declared empty differs from absent
  EXPECT_TRUE(f.levels("e")->empty());
  EXPECT_NE(f.float_col("t"), nullptr);  // moments read as numbers
  EXPECT_EQ(f.str_col("t"), nullptr);
  EXPECT_EQ(f.levels("t"), nullptr);
  EXPECT_EQ(f.float_col("V"), nullptr);  // exact names
}

TEST(DataFrameRows, KeepRows) {
  const DataFrame f = abc();
  EXPECT_EQ(f.keep_rows({true, false, true, true}), f);  // wrong length: unchanged
  EXPECT_EQ(f.keep_rows({true, false}), f);

  DataFrame kept = f.keep_rows({true, false, true});
  EXPECT_EQ(kept.nrows, 2u);
  EXPECT_EQ(*kept.float_col("t"), (Nums{1, 3}));
  EXPECT_EQ(kept.column("t")->numeric()->time, kiv::time::TimeUnit::Day);
  EXPECT_EQ(*kept.str_col("s"), (Strs{"a", "c"}));
  EXPECT_EQ(*kept.levels("s"), (Strs{"c", "b", "a"}));

  DataFrame none = f.keep_rows({false, false, false});
  EXPECT_EQ(none.nrows, 0u);
  EXPECT_TRUE(none.float_col("t")->empty());
  EXPECT_TRUE(none.str_col("s")->empty());

  // A short column keeps the selected values it has.
  DataFrame shorter = DataFrame{}.with_float("long", {1, 2, 3}).with_float("short", {10});
  DataFrame cut = shorter.keep_rows({false, true, true});
  EXPECT_EQ(cut.nrows, 2u);
  EXPECT_TRUE(cut.float_col("short")->empty());
  EXPECT_EQ(*shorter.keep_rows({true, false, true}).float_col("short"), Nums{10});

  // No columns: the row count still follows the mask.
  DataFrame empty;
  empty.nrows = 3;
  EXPECT_EQ(empty.keep_rows({true, false, true}).nrows, 2u);
}

TEST(DataFrameRows, SelectRowsMatchesKeepRows) {
  DataFrame f = DataFrame{}.with_float("long", {1, 2, 3, 4}).with_str("short", {"a", "b"});
  std::vector<std::size_t> rows = {1, 3};
  EXPECT_EQ(f.select_rows(rows), f.keep_rows({false, true, false, true}));
}

TEST(DataFrameRows, RepeatRows) {
  const DataFrame f = abc();
  std::vector<std::size_t> counts = {2, 0, 1};
  DataFrame r = f.repeat_rows(counts);
  EXPECT_EQ(r.nrows, 3u);
  EXPECT_EQ(*r.str_col("s"), (Strs{"a", "a", "c"}));
  EXPECT_EQ(*r.float_col("t"), (Nums{1, 1, 3}));
  EXPECT_EQ(r.column("t")->numeric()->time, kiv::time::TimeUnit::Day);
  EXPECT_EQ(*r.levels("s"), (Strs{"c", "b", "a"}));

  std::vector<std::size_t> wrong = {1, 1};
  EXPECT_EQ(f.repeat_rows(wrong), f);

  // Rows a short column lacks read as NaN or the empty text.
  DataFrame shorter = DataFrame{}.with_float("n", {5}).with_str("s", {"x"}).with_float("pad", {0, 0, 0});
  std::vector<std::size_t> ones = {1, 2, 1};
  DataFrame g = shorter.repeat_rows(ones);
  EXPECT_EQ(g.nrows, 4u);
  kiv::testing::expect_nums(*g.float_col("n"), {5, kNaN, kNaN, kNaN});
  EXPECT_EQ(*g.str_col("s"), (Strs{"x", "", "", ""}));
}

TEST(DataFrameRows, Filters) {
  DataFrame f = DataFrame{}.with_float("v", {0.0, -0.0, kNaN, 1}).with_str("s", {"a", "b", "a", "A"});
  EXPECT_EQ(*f.filter_float_eq("v", 0).str_col("s"), (Strs{"a", "b"}));
  EXPECT_EQ(f.filter_float_eq("v", kNaN).nrows, 0u);
  kiv::testing::expect_nums(*f.filter_str_eq("s", "a").float_col("v"), {0.0, kNaN});
  EXPECT_EQ(f.filter_str_eq("s", "a").nrows, 2u);
  // Wrong kind or missing: unchanged.
  EXPECT_EQ(f.filter_str_eq("v", "a").nrows, 4u);
  EXPECT_EQ(f.filter_float_eq("s", 0).nrows, 4u);
  EXPECT_EQ(f.filter_str_eq("zz", "a").nrows, 4u);
  // A key column shorter than the frame: the mask does not fit, unchanged.
  DataFrame shorter = DataFrame{}.with_float("v", {1, 2, 3}).with_str("s", {"a", "b"});
  EXPECT_EQ(shorter.filter_str_eq("s", "a").nrows, 3u);
}

TEST(DataFrameRows, Vconcat) {
  EXPECT_EQ(DataFrame::vconcat({}), DataFrame{});
  DataFrame first = DataFrame{}
                        .with_float("v", {1, 2})
                        .with_time("t", {10}, kiv::time::TimeUnit::Day)
                        .with_levels("s", {"a"}, {"b", "a"});
  DataFrame second = DataFrame{}
                         .with_str("v", {"x", "y", "z"})
                         .with_float("t", {20, 30})
                         .with_levels("s", {"b"}, {"q"})
                         .with_float("only_second", {5});
  DataFrame third = DataFrame{}.with_float("v", {3});
  DataFrame out = DataFrame::vconcat({first, second, third});
  EXPECT_EQ(*out.float_col("v"), (Nums{1, 2, 3}));  // the Text v contributes nothing
  EXPECT_EQ(*out.float_col("t"), (Nums{10, 20, 30}));
  EXPECT_EQ(out.column("t")->numeric()->time, kiv::time::TimeUnit::Day);
  EXPECT_EQ(*out.str_col("s"), (Strs{"a", "b"}));
  EXPECT_EQ(*out.levels("s"), (Strs{"b", "a"}));
  EXPECT_EQ(out.column("only_second"), nullptr);
  EXPECT_EQ(out.nrows, 3u);  // the longest column, not the sum of row counts

  DataFrame no_columns;
  no_columns.nrows = 7;
  EXPECT_EQ(DataFrame::vconcat({no_columns, first}).nrows, 0u);
}

struct CategoryCase {
  std::vector<DataFrame> frames;
  Strs want;
};

TEST(DataFrameCategories, AcrossFrames) {
  const CategoryCase cases[] = {
      // Declared levels of the first frame that declares some, only those that occur.
      {{DataFrame{}.with_str("c", {"b", "a", "b"}), DataFrame{}.with_levels("c", {"a", "c"}, {"c", "d", "b"})},
       {"c", "b", "a"}},
      // No declarations: first seen; the empty text is a category.
      {{DataFrame{}.with_str("c", {"z", "", "z", "y"})}, {"z", "", "y"}},
      // Numeric or missing columns are skipped; later declarations ignored.
      {{DataFrame{}.with_float("c", {1}), DataFrame{}.with_levels("c", {"p", "q"}, {"q"}),
        DataFrame{}.with_levels("c", {"r"}, {"r", "p"}), DataFrame{}}, {"q", "p", "r"}},
      // A level declared twice stands twice.
      {{DataFrame{}.with_levels("c", {"a", "b"}, {"b", "b", "a"})}, {"b", "b", "a"}},
      // An empty declared list: first seen.
      {{DataFrame{}.with_levels("c", {"b", "a"}, {})}, {"b", "a"}},
      {{DataFrame{}.with_float("c", {1, 2})}, {}},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    std::vector<const DataFrame*> refs;
    for (const auto& f : cases[k].frames) refs.push_back(&f);
    EXPECT_EQ(kiv::data::categories_across(refs, "c"), cases[k].want) << "case " << k;
  }
}

// Many layers over one table: each table is read once, in first-seen order,
// and what is read over the repeated list is what is read over the distinct
// tables.
TEST(DataFrameCategories, RepeatedFramesAreReadOnceInFirstSeenOrder) {
  const DataFrame a = DataFrame{}.with_str("c", {"z", "y"}).with_float("p", {3, 1});
  const DataFrame b = DataFrame{}.with_levels("c", {"x", "z"}, {"x", "w"}).with_float("p", {2});
  const DataFrame e = DataFrame{}.with_str("c", {"v"}).with_float("p", {0});
  const std::vector<const DataFrame*> repeated = {&a, &b, &a, &e, &b, &a};
  const std::vector<const DataFrame*> distinct = {&a, &b, &e};
  EXPECT_EQ(kiv::data::distinct_frames(repeated), distinct);
  EXPECT_EQ(kiv::data::distinct_frames(std::vector<const DataFrame*>{&e}), std::vector<const DataFrame*>{&e});
  EXPECT_EQ(kiv::data::categories_across(repeated, "c"), (std::vector<std::string>{"x", "z", "y", "v"}));
  EXPECT_EQ(kiv::data::categories_across(repeated, "c"), kiv::data::categories_across(distinct, "c"));
  EXPECT_EQ(kiv::data::frames_across(repeated, "p"), kiv::data::frames_across(distinct, "p"));
  EXPECT_EQ(kiv::data::frames_across(repeated, "c"), kiv::data::frames_across(distinct, "c"));
}

// Gathering categories or play levels with a meter charges the rows it
// reads: each distinct table's text (or number) rows once, more once the
// index of categories outgrows the cache, each declared level walked, and
// the sort of a number column's keys.
TEST(DataFrameCategories, ChargesTheRowsGathered) {
  Strs many;
  for (int i = 0; i < 10000; ++i) many.push_back("c" + std::to_string(i));
  const DataFrame big = DataFrame{}.with_str("c", many);
  const DataFrame small = DataFrame{}.with_str("c", {"a", "b", "a"}).with_float("p", {2, 1, 2});
  const DataFrame declared = DataFrame{}.with_levels("c", {"a", "b", "x", "y"}, {"b", "a"});
  const DataFrame numbers = DataFrame{}.with_float("c", {1, 2}).with_float("p", {5, 4, 3, 2});
  struct Case {
    std::vector<const DataFrame*> frames;
    const char* column;
    double rows_read;
    double sort_steps;
  };
  const Case cases[] = {
      {{&small, &small, &small}, "c", 3, 0},
      {{&small, &numbers}, "c", 3, 0},
      {{&declared, &small}, "c", 2 + 3 + 4, 0},
      {{&big, &small, &big}, "c", kiv::work::keyed_rows(10003, 10002), 0},
      {{&small, &numbers, &small}, "p", 3 + 4, kiv::work::sort_steps(7)},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    kiv::work::Meter meter;
    const auto counted = kiv::data::frames_across(c.frames, c.column, &meter);
    EXPECT_DOUBLE_EQ(meter.count(kiv::work::Kind::RowsRead), c.rows_read) << "case " << k;
    EXPECT_DOUBLE_EQ(meter.count(kiv::work::Kind::SortSteps), c.sort_steps) << "case " << k;
    // The charge changes nothing found.
    EXPECT_EQ(counted, kiv::data::frames_across(c.frames, c.column)) << "case " << k;
    if (std::string_view(c.column) == "p") continue;
    kiv::work::Meter direct;
    EXPECT_EQ(kiv::data::categories_across(c.frames, c.column, &direct),
              kiv::data::categories_across(c.frames, c.column))
        << "case " << k;
    EXPECT_DOUBLE_EQ(direct.count(kiv::work::Kind::RowsRead), c.rows_read) << "case " << k;
  }
}

TEST(DataFrameLevels, FmtLevel) {
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {3, "3"},
      {-12, "-12"},
      {1e14, "100000000000000"},
      {-0.0, "-0"},
      {0.0, "0"},
      {2.5, "2.5"},
      {1.0 / 3, "0.333333"},
      {0.1 + 0.2, "0.3"},
      {1e15, "1000000000000000"},
      {-1e15, "-1000000000000000"},
      {1e-7, "0"},
      {-1e-7, "-0"},
      {2.0000005, "2.000001"},  // rounded to six places, then trimmed
      {kNaN, ""},
      {kInf, ""},
      {-kInf, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kiv::data::fmt_level(c.v), c.text) << c.v;
}

std::vector<FrameLevel> number_levels(const Nums& keys) {
  std::vector<FrameLevel> out;
  for (double k : keys) out.push_back(FrameLevel{kiv::data::fmt_level(k), k});
  return out;
}

TEST(DataFrameLevels, FrameHolds) {
  const struct {
    Nums keys;
    Nums want;
  } cases[] = {
      {{0, 1, 2, 4}, {1.0, 1.0, 2.0, 1.0}},
      {{0, 10, 11}, {4.0, 1.0, 1.0}},
      {{0, 1, 2, 3, 103}, {1.0, 1.0, 1.0, 4.0, 1.0}},  // 100 gaps clamp to 16 quarters
      {{0, 4, 5, 9}, {1.0, 0.25, 1.0, 1.0}},           // lower median of 4, 1, 4 is 4
      {{0, 4, 5, 9, 10}, {4.0, 1.0, 4.0, 1.0, 1.0}},   // lower median of 1, 1, 4, 4 is 1
      {{0, 3, 11}, {1.0, 2.75, 1.0}},                  // 8 / 3 * 4 = 10.67 -> 11 quarters
      {{0, 1, 2.125}, {1.0, 1.25, 1.0}},               // 4.5 rounds away from zero
      {{5}, {1.0}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kiv::data::frame_holds(number_levels(c.keys)), c.want) << c.keys.size();
  }
  std::vector<FrameLevel> text = {{"a", std::string("a")}, {"b", std::string("b")}, {"3", 3.0}};
  EXPECT_EQ(kiv::data::frame_holds(text), (Nums{1, 1, 1}));
  // Gaps so wide that their ratio is NaN stay NaN.
  auto huge = kiv::data::frame_holds(number_levels({-1.7e308, 1.7e308}));
  ASSERT_EQ(huge.size(), 2u);
  EXPECT_TRUE(std::isnan(huge[0]));
  EXPECT_EQ(huge[1], 1.0);
}

TEST(DataFrameLevels, FramesAcross) {
  DataFrame a = DataFrame{}.with_float("p", {3, 1, kNaN, 3, 2, kInf});
  DataFrame b = DataFrame{}.with_float("p", {-0.5});
  std::vector<const DataFrame*> both = {&a, &b};
  auto levels = kiv::data::frames_across(both, "p");
  ASSERT_EQ(levels.size(), 4u);
  EXPECT_EQ(levels[0], (FrameLevel{"-0.5", -0.5}));
  EXPECT_EQ(levels[1], (FrameLevel{"1", 1.0}));
  EXPECT_EQ(levels[3], (FrameLevel{"3", 3.0}));

  // A Text column anywhere makes every level a category.
  DataFrame t = DataFrame{}.with_levels("p", {"x", "y"}, {"y"});
  std::vector<const DataFrame*> mixed = {&a, &t};
  auto cats = kiv::data::frames_across(mixed, "p");
  ASSERT_EQ(cats.size(), 2u);
  EXPECT_EQ(cats[0], (FrameLevel{"y", std::string("y")}));
  EXPECT_EQ(cats[1], (FrameLevel{"x", std::string("x")}));

  // Moments: labelled in the first time unit found, frames without a unit
  // still giving their values.
  DataFrame plain = DataFrame{}.with_float("m", {86400});
  DataFrame days = DataFrame{}.with_time("m", {0}, kiv::time::TimeUnit::Day);
  DataFrame secs = DataFrame{}.with_time("m", {3600}, kiv::time::TimeUnit::Second);
  std::vector<const DataFrame*> moments = {&plain, &days, &secs};
  auto dated = kiv::data::frames_across(moments, "m");
  ASSERT_EQ(dated.size(), 3u);
  EXPECT_EQ(dated[0], (FrameLevel{"1970-01-01", 0.0}));
  EXPECT_EQ(dated[1], (FrameLevel{"1970-01-01", 3600.0}));
  EXPECT_EQ(dated[2], (FrameLevel{"1970-01-02", 86400.0}));
  std::vector<const DataFrame*> timed = {&secs, &days};
  EXPECT_EQ(kiv::data::frames_across(timed, "m")[1].label, "1970-01-01 01:00");

  std::vector<const DataFrame*> none = {&a};
  EXPECT_TRUE(kiv::data::frames_across(none, "missing").empty());
}

TEST(DataFrameLattice, GridAndFaces) {
  auto grid = Lattice::of(Nums{0, 1, 0, 1}, Nums{0, 0, 1, 1});
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->xs, (Nums{0, 1}));
  EXPECT_EQ(grid->faces(), (std::vector<std::array<std::size_t, 4>>{{0, 1, 3, 2}}));
  EXPECT_EQ(grid->at(1, 1), 3u);

  // One distinct x: no faces. All x NaN: absent. Extra y values are not read.
  auto line = Lattice::of(Nums{2, 2, 2}, Nums{0, 1, 2});
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->faces().empty());
  EXPECT_FALSE(Lattice::of(Nums{kNaN, kNaN}, Nums{0, 1}));
  EXPECT_FALSE(Lattice::of(Nums{}, Nums{1}));
  auto cut = Lattice::of(Nums{0, 1}, Nums{5, 6, 7});
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->ys, (Nums{5, 6}));
}

TEST(DataFrameLattice, LastRowWinsAndGapsBreakFaces) {
  // A 3 x 2 grid with a duplicate at (1, 0) and the point (2, 1) missing; a
  // row with a NaN y still puts its x on the x axis.
  Nums xs = {0, 1, 2, 0, 1, 1, 2};
  Nums ys = {0, 0, 0, 1, 1, 0, kNaN};
  auto grid = Lattice::of(xs, ys);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->xs, (Nums{0, 1, 2}));
  EXPECT_EQ(grid->at(1, 0), 5u);
  EXPECT_FALSE(grid->at(2, 1));
  EXPECT_EQ(grid->faces(), (std::vector<std::array<std::size_t, 4>>{{0, 5, 4, 3}}));

  // Face order: row by row of y, then along x.
  Nums gx, gy;
  for (double y : {0, 1, 2}) {
    for (double x : {0, 1, 2}) {
      gx.push_back(x);
      gy.push_back(y);
    }
  }
  auto full = Lattice::of(gx, gy);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->faces(),
            (std::vector<std::array<std::size_t, 4>>{{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}}));
}

TEST(DataFrameLattice, ScatteredDataStaysSmall) {
  // 200k scattered points would be a 4e10-point dense grid.
  Nums xs, ys;
  for (int i = 0; i < 200000; ++i) {
    xs.push_back(i);
    ys.push_back(-i);
  }
  auto grid = Lattice::of(xs, ys);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->cells.size(), 200000u);
  EXPECT_TRUE(grid->faces().empty());
}

}  // namespace frame_test

// A table's rows sorted once into the cuts by a few key columns: each cut's
// rows are exactly those a filter row by row keeps, ascending.
namespace frame_test {


using kiv::data::CutValue;

// The rows a filter keeps, slice by slice.
std::vector<std::size_t> filtered(const DataFrame& t, const std::vector<std::string>& columns,
                                  const std::vector<CutValue>& values) {
  std::vector<std::size_t> out;
  for (std::size_t r = 0; r < t.nrows; ++r) {
    bool keep = true;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (const auto* text = std::get_if<std::string_view>(&values[k])) {
        const auto* col = t.str_col(columns[k]);
        keep = keep && col && (*col)[r] == *text;
      } else {
        const auto* col = t.float_col(columns[k]);
        keep = keep && col && (*col)[r] == std::get<double>(values[k]);
      }
    }
    if (keep) out.push_back(r);
  }
  return out;
}

TEST(RowBuckets, EachCutHoldsTheRowsAFilterKeeps) {
  const DataFrame t = DataFrame{}
                          .with_str("f", {"a", "b", "a", "b", "a", "c", "a"})
                          .with_str("g", {"x", "x", "y", "y", "x", "x", "x"})
                          .with_float("p", {1, 2, 1, -0.0, 0, kNaN, 1});
  struct Case {
    std::vector<std::string> columns;
    std::vector<CutValue> values;
  };
  const std::vector<Case> cases = {
      {{"f"}, {std::string_view("a")}},
      {{"f"}, {std::string_view("zz")}},
      {{"f", "g"}, {std::string_view("a"), std::string_view("x")}},
      {{"f", "g"}, {std::string_view("c"), std::string_view("y")}},
      {{"f", "p"}, {std::string_view("a"), 1.0}},
      {{"f", "p"}, {std::string_view("b"), 0.0}},  // -0 is 0
      {{"f", "p"}, {std::string_view("c"), kNaN}},  // NaN keeps nothing
      {{"f", "g", "p"}, {std::string_view("a"), std::string_view("x"), 1.0}},
      {{"p"}, {0.0}},
      {{"f", "f"}, {std::string_view("a"), std::string_view("b")}},
      {{"f", "f"}, {std::string_view("a"), std::string_view("a")}},
  };
  for (const Case& c : cases) {
    std::vector<const kiv::data::Column*> keys;
    for (const std::string& name : c.columns) keys.push_back(t.column(name));
    const kiv::data::RowBuckets buckets = kiv::data::sort_rows(keys);
    const auto rows = kiv::data::rows_holding(buckets, c.values);
    EXPECT_EQ(std::vector<std::size_t>(rows.begin(), rows.end()), filtered(t, c.columns, c.values))
        << c.columns.size() << " columns, first " << c.columns[0];
  }
  // A number asked of a text column keeps nothing.
  const kiv::data::Column* f = t.column("f");
  const kiv::data::RowBuckets by_f = kiv::data::sort_rows(std::span<const kiv::data::Column* const>(&f, 1));
  const CutValue number[] = {1.0};
  EXPECT_TRUE(kiv::data::rows_holding(by_f, number).empty());
}

// The cache sorts a table by one set of key columns once, and answers every
// later cut by them from the same buckets.
TEST(CutCache, SortsOncePerTableAndKeyColumns) {
  const DataFrame t = DataFrame{}.with_str("f", {"a", "b", "a"}).with_float("p", {1, 1, 2});
  kiv::data::CutCache cache;
  const std::string_view by_f[] = {"f"};
  const std::string_view by_fp[] = {"f", "p"};
  EXPECT_EQ(kiv::data::cached_buckets(cache, t, by_f), nullptr);
  kiv::data::CutCache::Entry& f = kiv::data::sort_into(cache, t, by_f);
  EXPECT_EQ(kiv::data::cached_buckets(cache, t, by_f), &f);
  EXPECT_EQ(kiv::data::cached_buckets(cache, t, by_fp), nullptr);
  const CutValue a[] = {std::string_view("a")};
  const CutValue b[] = {std::string_view("b")};
  const auto first = kiv::data::rows_holding(f, a);
  EXPECT_EQ(std::vector<std::size_t>(first.begin(), first.end()), (std::vector<std::size_t>{0, 2}));
  const auto second = kiv::data::rows_holding(f, b);
  EXPECT_EQ(std::vector<std::size_t>(second.begin(), second.end()), (std::vector<std::size_t>{1}));
  const auto again = kiv::data::rows_holding(f, a);
  EXPECT_EQ(std::vector<std::size_t>(again.begin(), again.end()), (std::vector<std::size_t>{0, 2}));
}

// Declared levels are one list however often the column is copied or cut.
TEST(SharedLevels, CopiesAndCutsOfAColumnHoldTheSameList) {
  const DataFrame t = DataFrame{}.with_levels("s", {"a", "b", "c"}, {"c", "b", "a"}).with_float("v", {1, 2, 3});
  const kiv::data::SharedLevels& levels = t.shared_levels("s");
  ASSERT_TRUE(levels);
  const DataFrame copy = t;
  EXPECT_EQ(copy.shared_levels("s"), levels);
  const std::size_t rows[] = {0, 2};
  EXPECT_EQ(t.select_rows(rows).shared_levels("s"), levels);
  EXPECT_EQ(t.keep_rows({true, false, true}).shared_levels("s"), levels);
  EXPECT_EQ(DataFrame(t).keep_rows({false, true, true}).shared_levels("s"), levels);
  EXPECT_EQ(t.column("s")->select_rows(rows).text()->levels, levels);
  // Equal lists held apart still compare equal.
  EXPECT_EQ(t, DataFrame{}.with_levels("s", {"a", "b", "c"}, {"c", "b", "a"}).with_float("v", {1, 2, 3}));
  EXPECT_NE(t, DataFrame{}.with_levels("s", {"a", "b", "c"}, {"a", "b", "c"}).with_float("v", {1, 2, 3}));
}

}  // namespace frame_test
