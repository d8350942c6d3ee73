// The rules matrix printed by `kiv-cli --rules`.
//
// The golden document core/tests/fixtures/rules_matrix.json is what the
// printer writes. After a deliberate change to the grammar, rewrite it with
//
//   KIV_UPDATE_GOLDEN=1 build/core/kiv_core_tests --gtest_filter='RulesMatrixDocument.*'
//
// and read the diff: every changed line is a change front ends will see. The
// other tests check the document's shape against the fixed vocabularies and a
// set of cells worked out by hand, so the golden file is not the only witness.
#include "legality/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <variant>

#include "json/json.h"

namespace rules_matrix_test {

using kiv::json::Kind;
using kiv::json::Value;
using kiv::legality::mark_takes_transform;
using kiv::legality::rules_matrix;
using kiv::legality::TransformState;
using Words = std::vector<std::string>;

// The position of a word in this list is its index in the printed cells, and the whole-table test
// below also casts it to ir::Mark. The order therefore has to follow the enum as well as the
// document.
const Words kMarks = {"point", "line", "area", "bar",  "step", "interval", "box",
                      "ribbon", "text", "path", "rule", "zone", "surface",  "edge"};
// Eleven words, the inner length of the "cells" list; a channel's position here is its offset
// within a mark's run of records.
const Words kChannels = {"x", "y", "z", "color", "size", "shape", "pattern", "opacity", "group", "label", "play"};
// Twelve words that form the outer level of "setting_cells", where each setting is followed by its
// fourteen marks.
const Words kSettings = {"color",       "opacity", "size",   "shape", "pattern", "border_color",
                         "border_size", "caps",    "center", "nudge", "arrow",   "reach"};
// The 24 transforms in the order in which the document lists them. This is not the order of
// ir::Transform, which has quantile in fifth place and also counts box, so an index into this list
// must not be cast to the enum.
const Words kChain = {"bin",   "smooth",     "count",     "density",     "proportion", "sum",    "mean",  "median",
                      "max",   "min",        "quantile",  "range",       "confidence", "deviation", "smooth_band",
                      "bounds", "partition", "flow",      "layout",      "cluster",    "dodge",  "stack", "jitter",
                      "repel"};
// SpacesDrawTheirMarks names spaces by their bare index here, such as 3 for nest, so reordering
// this list means changing that test too.
const Words kSpaces = {"flat", "space", "polar", "nest", "globe", "map", "network"};

// Prints afresh on every call and hands back the text even when an error was flagged. The flag is
// recorded as a failure of the calling test.
std::string printed() {
  auto out = kiv::legality::print_rules_matrix(rules_matrix());
  EXPECT_FALSE(out.error);
  return out.text;
}

// A text that does not parse is recorded as a failure and gives an empty document, because a
// function that returns a value cannot use ASSERT to stop the test.
kiv::json::Document read_printed() {
  auto parsed = kiv::json::parse(printed());
  if (auto* err = std::get_if<kiv::json::Error>(&parsed)) {
    ADD_FAILURE() << err->message;
    return {};
  }
  return std::get<kiv::json::Document>(std::move(parsed));
}

// The printed rules, read once; values are views into the one document.
Value document() {
  // The function-local static keeps the document alive until the program ends, which the views
  // handed out by root() depend on; with a plain local they would dangle. It is built on the first
  // call only, so a parse failure is reported in whichever test asks first.
  static const kiv::json::Document held = read_printed();
  return held.root();
}

// Keeps the members in the order they are handed out, so comparing with a word list checks the
// order of keys and not just their presence.
Words keys_of(const Value& object) {
  Words out;
  for (const auto& [k, v] : object.members()) out.emplace_back(k);
  return out;
}

// An item that is not a string is recorded as a failure of the calling test. An empty array gives
// an empty list, which several transforms and settings tests count on.
Words strings_of(const Value& array) {
  Words out;
  for (const Value& v : array.items()) {
    EXPECT_EQ(v.kind(), Kind::String);
    out.emplace_back(v.text());
  }
  return out;
}

// An absent key and a value of another kind both give the same filler. It is in none of the
// vocabularies, so the caller's comparison fails with a readable text and no empty optional is
// dereferenced.
std::string word(const Value& object, std::string_view key) {
  const std::optional<Value> v = object.find(key);
  return v && v->kind() == Kind::String ? std::string(v->text()) : "<not a word>";
}

bool in(const Words& vocabulary, const std::string& w) {
  return std::find(vocabulary.begin(), vocabulary.end(), w) != vocabulary.end();
}

// The record at (outer, inner) of a list built outer by inner.
Value at(const Value& list, std::size_t outer, std::size_t inner, std::size_t inner_count) {
  // inner_count has to be the length of the inner list, or the index lands on some other record.
  // With 11 channels, bar (3) and z (2) give 3 * 11 + 2 = 35.
  return list.items().at(outer * inner_count + inner);
}

// Fixes the order of the top-level keys and of the word lists, on which the index arithmetic of
// the other tests rests. If this one fails along with others, look here first.
TEST(RulesMatrixDocument, TopLevelKeysAndListsInOrder) {
  const Value doc = document();
  ASSERT_EQ(doc.kind(), Kind::Object);
  EXPECT_EQ(keys_of(doc), (Words{"marks", "channels", "cells", "settings", "setting_cells", "transforms",
                                 "transform_cells", "chain_cells", "spaces", "space_cells"}));
  EXPECT_EQ(strings_of(*doc.find("channels")), kChannels);
  EXPECT_EQ(strings_of(*doc.find("settings")), kSettings);
  EXPECT_EQ(strings_of(*doc.find("spaces")), kSpaces);
  const Value marks = *doc.find("marks");
  // ASSERT rather than EXPECT, so that the loop does not index past a list that is too short.
  ASSERT_EQ(marks.items().size(), 14u);
  for (std::size_t m = 0; m < 14; ++m) {
    EXPECT_EQ(keys_of(marks.items()[m]), (Words{"name", "drawable"}));
    EXPECT_EQ(word(marks.items()[m], "name"), kMarks[m]);
    // Each of the fourteen marks has to be drawable; there is no exception list.
    EXPECT_TRUE(marks.items()[m].find("drawable")->boolean());
  }
}

TEST(RulesMatrixDocument, ChannelCellsNestMarksOverChannelsWithTheirWords) {
  const Value doc = document();
  const Value cells = *doc.find("cells");
  // 14 marks times 11 channels.
  ASSERT_EQ(cells.items().size(), 154u);
  for (std::size_t m = 0; m < 14; ++m) {
    for (std::size_t c = 0; c < 11; ++c) {
      // at returns by value; binding the result to a const reference keeps it alive for the rest
      // of the loop body.
      const Value& cell = at(cells, m, c, 11);
      EXPECT_EQ(keys_of(cell), (Words{"mark", "channel", "obligation", "accepts", "renders", "settable"}));
      EXPECT_EQ(word(cell, "mark"), kMarks[m]);
      EXPECT_EQ(word(cell, "channel"), kChannels[c]);
      EXPECT_TRUE(in({"must", "can", "cannot"}, word(cell, "obligation")));
      EXPECT_TRUE(in({"continuous", "discrete", "either"}, word(cell, "accepts")));
      const Value renders = *cell.find("renders");
      // Null has to be tested first, since only a cell that renders something holds a word to look
      // up.
      EXPECT_TRUE(renders.is_null() || in({"continuous", "discrete", "either"}, std::string(renders.text())));
      EXPECT_EQ(cell.find("settable")->kind(), Kind::Bool);
    }
  }
}

// In these lists the marks are the inner level, the reverse of the channel cells, where they are
// the outer one. That is why the inner count passed to at is 14 throughout.
TEST(RulesMatrixDocument, SettingTransformAndSpaceCellsInNestingOrder) {
  const Value doc = document();
  const Value settings = *doc.find("setting_cells");
  // 12 settings times 14 marks.
  ASSERT_EQ(settings.items().size(), 168u);
  for (std::size_t s = 0; s < 12; ++s) {
    for (std::size_t m = 0; m < 14; ++m) {
      const Value& cell = at(settings, s, m, 14);
      EXPECT_EQ(keys_of(cell), (Words{"setting", "mark", "settable", "values"}));
      EXPECT_EQ(word(cell, "setting"), kSettings[s]);
      EXPECT_EQ(word(cell, "mark"), kMarks[m]);
      EXPECT_EQ(cell.find("values")->kind(), Kind::Array);
    }
  }
  const Value transforms = *doc.find("transforms");
  ASSERT_EQ(transforms.items().size(), 24u);
  for (std::size_t t = 0; t < 24; ++t) {
    const Value& info = transforms.items()[t];
    EXPECT_EQ(keys_of(info), (Words{"name", "class", "jobs"}));
    EXPECT_EQ(word(info, "name"), kChain[t]);
    EXPECT_TRUE(in({"statistic", "pair", "collision"}, word(info, "class")));
    // A transform with an empty job list passes through here with no check, which is allowed:
    // repel has none.
    for (const std::string& job : strings_of(*info.find("jobs"))) {
      EXPECT_TRUE(in({"extent", "measure", "scale", "position"}, job)) << job;
    }
  }
  const Value tcells = *doc.find("transform_cells");
  // 24 transforms times 14 marks; box is not among the 24.
  ASSERT_EQ(tcells.items().size(), 336u);
  for (std::size_t t = 0; t < 24; ++t) {
    for (std::size_t m = 0; m < 14; ++m) {
      const Value& cell = at(tcells, t, m, 14);
      EXPECT_EQ(keys_of(cell), (Words{"transform", "mark", "state"}));
      EXPECT_EQ(word(cell, "transform"), kChain[t]);
      EXPECT_EQ(word(cell, "mark"), kMarks[m]);
      EXPECT_TRUE(in({"none", "combines", "required"}, word(cell, "state")));
    }
  }
  const Value scells = *doc.find("space_cells");
  // 7 spaces times 14 marks.
  ASSERT_EQ(scells.items().size(), 98u);
  for (std::size_t s = 0; s < 7; ++s) {
    for (std::size_t m = 0; m < 14; ++m) {
      const Value& cell = at(scells, s, m, 14);
      EXPECT_EQ(keys_of(cell), (Words{"space", "mark", "drawn"}));
      EXPECT_EQ(word(cell, "space"), kSpaces[s]);
      EXPECT_EQ(word(cell, "mark"), kMarks[m]);
    }
  }
}

// Pairs are ordered, so (a, b) and (b, a) are separate records, and a transform is not paired with
// itself. That gives 24 * 23 = 552 records.
TEST(RulesMatrixDocument, ChainCellsPairEveryTwoTransformsOnce) {
  const Value doc = document();
  const Value cells = *doc.find("chain_cells");
  ASSERT_EQ(cells.items().size(), 552u);
  // Counts printed records and not loop turns: it stays put where a equals b. The pair smooth,
  // count is therefore record 24, after the 23 of bin and the pair smooth, bin.
  std::size_t k = 0;
  for (const std::string& a : kChain) {
    for (const std::string& b : kChain) {
      if (a == b) continue;
      const Value& cell = cells.items()[k++];
      EXPECT_EQ(word(cell, "a"), a);
      EXPECT_EQ(word(cell, "b"), b);
      const bool legal = cell.find("legal")->boolean();
      // "job" is there exactly when the pair is refused.
      EXPECT_EQ(keys_of(cell), legal ? (Words{"a", "b", "legal"}) : (Words{"a", "b", "legal", "job"})) << a << b;
      if (!legal) {
        // "share" can be the reason for refusing a pair although it is not one of the jobs a
        // transform may list, so this vocabulary is one word longer than the one for "jobs".
        EXPECT_TRUE(in({"extent", "measure", "scale", "position", "share"}, word(cell, "job")));
      }
    }
  }
}

// Compares byte for byte, so a change in spacing or key order fails just as a changed verdict
// does.
TEST(RulesMatrixDocument, MatchesTheGoldenDocument) {
  const std::string path = std::string(KIV_CORE_FIXTURES) + "/rules_matrix.json";
  const std::string now = printed() + "\n";  // as `kiv-cli --rules` prints it
  // The variable only has to be set; its value is not looked at, so even 0 rewrites the file.
  if (std::getenv("KIV_UPDATE_GOLDEN")) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the test is skipped. Binary mode keeps line ends from being translated, here and in
    // the read below.
    std::ofstream(path, std::ios::binary) << now;
    // Skipping keeps a rewriting run from being counted as a comparison that passed.
    GTEST_SKIP() << "rewrote " << path;
  }
  // Inside this test the stream hides the helper function of the same name.
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(now, golden.str());
}

// Checks the layout by hand-written pieces, so that a wrongly rewritten golden file does not hide
// a change of indent.
TEST(RulesMatrixDocument, PrintedWithTwoSpaceIndentOneElementPerLine) {
  const std::string text = printed();
  // rfind with position 0 can match only at the very start, so this asks whether the text begins
  // with the piece, without searching the rest of it.
  EXPECT_EQ(text.rfind("{\n  \"marks\": [\n    {\n      \"name\": \"point\",\n      \"drawable\": true\n    },", 0),
            0u);
  EXPECT_NE(text.find("\"renders\": null,"), std::string::npos);
  // An empty list stays on one line as [], unlike lists with elements, which are broken over
  // several.
  EXPECT_NE(text.find("\"name\": \"repel\",\n      \"class\": \"collision\",\n      \"jobs\": []\n"),
            std::string::npos);
  EXPECT_NE(text.find("\"channels\": [\n    \"x\",\n    \"y\","), std::string::npos);
  // The printed text has no newline of its own at the end, which is why the golden comparison adds
  // one.
  EXPECT_EQ(text.back(), '}');
}

// Channel cells by (mark, channel) as obligation, accepts, renders, settable.
struct CellCase {
  const char* mark;
  const char* channel;
  const char* obligation;
  const char* accepts;
  // What is rendered can differ from what is accepted: text with opacity accepts continuous but
  // renders null.
  const char* renders;  // nullptr: null
  // Independent of the obligation: line cannot take size as a channel, yet its size is settable.
  bool settable;
};

TEST(RulesMatrixCells, HandPickedChannelCells) {
  const Value doc = document();
  const Value cells = *doc.find("cells");
  const CellCase cases[] = {
      {"line", "z", "cannot", "either", nullptr, false},  // renders nothing for z: written cannot
      {"ribbon", "z", "cannot", "either", nullptr, false},
      {"text", "z", "can", "either", nullptr, false},  // renders nothing either, but keeps can
      {"zone", "z", "can", "either", nullptr, false},
      {"point", "z", "can", "continuous", "continuous", false},
      {"text", "label", "must", "either", "either", false},
      {"point", "size", "can", "continuous", "continuous", true},
      {"line", "size", "cannot", "either", nullptr, true},
      {"surface", "x", "must", "continuous", "continuous", false},
      {"edge", "x", "cannot", "either", nullptr, false},
      {"bar", "opacity", "can", "continuous", "continuous", true},
      {"text", "opacity", "can", "continuous", nullptr, true},
      {"area", "color", "can", "discrete", "discrete", true},
      {"zone", "play", "can", "either", "either", false},
  };
  for (const CellCase& c : cases) {
    // The distance from begin is the word's index, so a misspelt word would give the list's length
    // and land outside the valid range. For text and label the indices are 8 and 9, and the record
    // is 8 * 11 + 9 = 97.
    const auto m = std::find(kMarks.begin(), kMarks.end(), c.mark) - kMarks.begin();
    const auto ch = std::find(kChannels.begin(), kChannels.end(), c.channel) - kChannels.begin();
    const Value& cell = at(cells, m, ch, 11);
    const std::string where = std::string(c.mark) + "/" + c.channel;
    EXPECT_EQ(word(cell, "obligation"), c.obligation) << where;
    EXPECT_EQ(word(cell, "accepts"), c.accepts) << where;
    // A null pointer stands for a printed null, so it has to be sorted out before it could be
    // compared as a string.
    if (c.renders) {
      EXPECT_EQ(word(cell, "renders"), c.renders) << where;
    } else {
      EXPECT_TRUE(cell.find("renders")->is_null()) << where;
    }
    EXPECT_EQ(cell.find("settable")->boolean(), c.settable) << where;
  }
}

// The values are listed whether or not the mark can be set, so a reader of the matrix has to look
// at "settable" and not at whether the list is empty.
TEST(RulesMatrixCells, SettingCellsCarryTheirWordsEvenWhereNotSettable) {
  const Value doc = document();
  const Value cells = *doc.find("setting_cells");
  // Settings are the outer level: pattern (4) on edge (13) is record 4 * 14 + 13 = 69.
  auto cell = [&](const char* setting, const char* mark) -> Value {
    const auto s = std::find(kSettings.begin(), kSettings.end(), setting) - kSettings.begin();
    const auto m = std::find(kMarks.begin(), kMarks.end(), mark) - kMarks.begin();
    return at(cells, s, m, 14);
  };
  const Words shapes = {"circle", "square", "triangle", "diamond", "cross", "star", "wye"};
  EXPECT_FALSE(cell("shape", "line").find("settable")->boolean());
  EXPECT_EQ(strings_of(*cell("shape", "line").find("values")), shapes);
  EXPECT_TRUE(cell("shape", "point").find("settable")->boolean());
  EXPECT_FALSE(cell("pattern", "point").find("settable")->boolean());
  EXPECT_TRUE(cell("pattern", "point").find("values")->items().empty());
  // The words for pattern depend on the mark: line styles for edge, fills for zone, and an empty
  // list for point.
  EXPECT_EQ(strings_of(*cell("pattern", "edge").find("values")),
            (Words{"solid", "dashed", "dotted", "dotdash", "longdash"}));
  EXPECT_EQ(strings_of(*cell("pattern", "zone").find("values")),
            (Words{"solid", "hatch", "crosshatch", "stripes", "grid", "dots"}));
  EXPECT_TRUE(cell("pattern", "zone").find("settable")->boolean());
  EXPECT_EQ(strings_of(*cell("reach", "point").find("values")), (Words{"panel", "edge"}));
  EXPECT_FALSE(cell("reach", "point").find("settable")->boolean());
  EXPECT_TRUE(cell("reach", "rule").find("settable")->boolean());
  EXPECT_EQ(strings_of(*cell("arrow", "edge").find("values")), (Words{"end", "start", "both"}));
  EXPECT_EQ(strings_of(*cell("nudge", "text").find("values")), (Words{"up", "down", "left", "right"}));
  EXPECT_TRUE(cell("center", "interval").find("settable")->boolean());
  EXPECT_FALSE(cell("center", "box").find("settable")->boolean());
  EXPECT_TRUE(cell("caps", "box").find("settable")->boolean());
  EXPECT_TRUE(cell("border_size", "surface").find("settable")->boolean());
  EXPECT_FALSE(cell("border_color", "line").find("settable")->boolean());
  // size is settable exactly where its rule says so.
  Words sized;
  // Collects the marks in list order, so the comparison below catches a mark too many as well as
  // one too few.
  for (const std::string& m : kMarks) {
    if (cell("size", m.c_str()).find("settable")->boolean()) sized.push_back(m);
  }
  EXPECT_EQ(sized, (Words{"point", "line", "step", "interval", "box", "text", "path", "rule", "edge"}));
}

TEST(RulesMatrixCells, TransformsWithClassesAndJobs) {
  const Value doc = document();
  const Value transforms = *doc.find("transforms");
  // Looks the transform up by its place in kChain, and so relies on "transforms" being printed in
  // that order.
  auto info = [&](const char* name) -> Value {
    return transforms.items().at(std::find(kChain.begin(), kChain.end(), name) - kChain.begin());
  };
  EXPECT_EQ(word(info("bounds"), "class"), "pair");
  // Jobs are compared in order: measure comes before extent for bounds, while cluster starts with
  // extent.
  EXPECT_EQ(strings_of(*info("bounds").find("jobs")), (Words{"measure", "extent"}));
  EXPECT_EQ(strings_of(*info("stack").find("jobs")), (Words{"position", "scale"}));
  EXPECT_EQ(strings_of(*info("cluster").find("jobs")), (Words{"extent", "measure", "scale", "position"}));
  EXPECT_EQ(word(info("cluster"), "class"), "statistic");
  EXPECT_EQ(strings_of(*info("proportion").find("jobs")), Words{"scale"});
  EXPECT_EQ(word(info("smooth_band"), "class"), "pair");
  EXPECT_TRUE(info("repel").find("jobs")->items().empty());
  EXPECT_EQ(word(info("repel"), "class"), "collision");
  // box is in no list of the matrix, but has its jobs.
  for (const Value& t : transforms.items()) EXPECT_NE(word(t, "name"), "box");
  // box has to be asked for directly through the grammar's own function, since the printed lists
  // leave it out.
  EXPECT_EQ(kiv::legality::transform_jobs_wire(kiv::ir::Transform::Box).size(), 1u);
  for (const Value& cell : doc.find("transform_cells")->items()) EXPECT_NE(word(cell, "transform"), "box");
}

// The verdict of every mark on every transform, as the grammar states it:
// R required, C combines, . none; rows in ir::Transform order, columns in mark
// order.
TEST(RulesMatrixCells, MarkTakesTransformWholeTable) {
  // Needs one row for each value of ir::Transform, 25 with box, because the loop below indexes it
  // by the enum's count. Density, for example, has R in column 7, so ribbon requires it, and C in
  // column 0, so point combines with it.
  const char* const rows[] = {
      /* bin         */ "CCCCC......RC.",
      /* smooth      */ "CCCCC.........",
      /* count       */ "CCCCC......R..",
      /* density     */ "CCCCC..R.C.RC.",
      /* quantile    */ "CCCCC......CC.",
      /* sum         */ "CCCCC......CC.",
      /* mean        */ "CCCCC......CC.",
      /* median      */ "CCCCC......CC.",
      /* max         */ "CCCCC......CC.",
      /* min         */ "CCCCC......CC.",
      /* proportion  */ "CCCCC......R..",
      /* range       */ ".C..CR.R......",
      /* confidence  */ ".C..CR.R......",
      /* smooth_band */ ".C..CR.R......",
      /* deviation   */ ".C..CR.R......",
      /* box         */ "......R.......",
      /* bounds      */ ".C..CR.R...R..",
      /* dodge       */ "C..C.CC.......",
      /* stack       */ "C.CC..........",
      /* jitter      */ "C.............",
      /* repel       */ "........C.....",
      /* partition   */ "........C..R..",
      /* flow        */ ".......RC..R..",
      /* layout      */ "C.......C....R",
      /* cluster     */ ".........C.C..",
  };
  for (std::size_t t = 0; t < kiv::ir::kTransformCount; ++t) {
    // Stops the test on a row of the wrong length before single characters are read from it.
    ASSERT_EQ(std::string(rows[t]).size(), 14u) << t;
    for (std::size_t m = 0; m < kiv::ir::kMarkCount; ++m) {
      const char want = rows[t][m];
      // Asks the grammar directly rather than the printed document, so box is covered here and the
      // casts rely on the enums' numbering.
      const auto got = mark_takes_transform(static_cast<kiv::ir::Mark>(m), static_cast<kiv::ir::Transform>(t));
      // Anything other than Required and Combines is shown as a dot, so the table does not tell
      // apart further states.
      const char shown = got == TransformState::Required ? 'R' : got == TransformState::Combines ? 'C' : '.';
      EXPECT_EQ(shown, want) << kiv::ir::kTransformNames[t] << " on " << kMarks[m];
    }
  }
}

TEST(RulesMatrixCells, HandPickedChainCells) {
  const Value doc = document();
  const Value cells = *doc.find("chain_cells");
  // Searches by both names instead of computing an index, so these cases hold even if the order of
  // the records changes.
  auto cell = [&](const std::string& a, const std::string& b) -> Value {
    for (const Value& c : cells.items()) {
      if (word(c, "a") == a && word(c, "b") == b) return c;
    }
    ADD_FAILURE() << "no cell " << a << ", " << b;
    // Something has to be returned after the failure is recorded; the list itself stands in for
    // the record that was not found.
    return cells;
  };
  struct Case {
    const char* a;
    const char* b;
    const char* job;  // nullptr: legal
  };
  // Some pairs appear in both orders, since each order has a record of its own: mean with median
  // is refused either way round, and bin with mean is legal either way round.
  const Case cases[] = {
      {"mean", "median", "measure"},        {"median", "mean", "measure"},
      {"dodge", "jitter", "position"},      {"stack", "jitter", "position"},
      {"proportion", "density", "share"},   {"density", "proportion", "share"},
      {"bounds", "proportion", "share"},    {"proportion", "stack", nullptr},
      {"bin", "mean", nullptr},             {"mean", "bin", nullptr},
      {"bin", "smooth", "measure"},         {"smooth_band", "density", "measure"},
      {"bin", "count", "measure"},          {"count", "proportion", nullptr},
      {"proportion", "flow", "scale"},      {"flow", "layout", "measure"},
      {"dodge", "repel", nullptr},          {"stack", "dodge", "position"},
  };
  for (const Case& c : cases) {
    const Value& found = cell(c.a, c.b);
    // One field carries both expectations: a null job means the pair must be legal, a word means
    // it must be refused for that job.
    EXPECT_EQ(found.find("legal")->boolean(), c.job == nullptr) << c.a << ", " << c.b;
    if (c.job) {
      EXPECT_EQ(word(found, "job"), c.job) << c.a << ", " << c.b;
    }
  }
}

TEST(RulesMatrixCells, SpacesDrawTheirMarks) {
  const Value doc = document();
  const Value cells = *doc.find("space_cells");
  // Gathers the marks drawn in space s in mark order, so each comparison below also shows that no
  // other mark is drawn there.
  auto drawn_in = [&](std::size_t s) {
    Words out;
    for (std::size_t m = 0; m < 14; ++m) {
      if (at(cells, s, m, 14).find("drawn")->boolean()) out.push_back(kMarks[m]);
    }
    return out;
  };
  // Twelve of the fourteen marks. Surface and edge are left out: of the seven spaces, surface is
  // drawn only in space and edge only in network.
  const Words flat = {"point", "line", "area", "bar",  "step", "interval",
                      "box",   "ribbon", "text", "path", "rule", "zone"};
  EXPECT_EQ(drawn_in(0), flat);
  EXPECT_EQ(drawn_in(1), (Words{"point", "bar", "interval", "box", "path", "surface"}));
  // Polar has to draw exactly the marks that flat does, so the two share one list.
  EXPECT_EQ(drawn_in(2), flat);
  EXPECT_EQ(drawn_in(3), (Words{"bar", "text"}));
  EXPECT_EQ(drawn_in(4), (Words{"point", "bar", "text", "path", "rule", "zone"}));
  EXPECT_EQ(drawn_in(5), (Words{"point", "text", "path", "rule", "zone"}));
  EXPECT_EQ(drawn_in(6), (Words{"point", "text", "edge"}));
}

}  // namespace rules_matrix_test
