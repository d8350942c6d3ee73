// The meter over a whole request: what it counts is what the drawing did,
// it stops the work soon after the allowance is spent, and the allowance
// grows with what the request carries, not with its text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <variant>

#include "driver/run.h"
#include "values/limits.h"
#include "wire/decode.h"
#include "wire/request.h"
#include "work/meter.h"

namespace meter_test {

using kiv::work::Kind;
using kiv::work::Meter;

struct Request {
  kiv::ir::Figure figure;
  kiv::wire::Decoded decoded;
};

Request request(const std::string& text) {
  auto read = kiv::wire::read_request(text);
  if (auto* error = std::get_if<kiv::json::Error>(&read)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  auto& r = std::get<kiv::wire::RenderRequest>(read);
  kiv::ir::Figure figure = r.spec;
  return {std::move(figure), kiv::wire::decode(std::move(r))};
}

std::string numbers(int n, int mod) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string(i % mod);
  return out + "]";
}

std::string texts(int n, int mod, const std::string& stem = "k") {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? ",\"" : "\"") + stem + std::to_string(i % mod) + "\"";
  return out + "]";
}

std::string repeated(int n, const std::string& each) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + each;
  return out;
}

const std::string kPoint = R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})";

// A table "t": a and b numbers, c a text of `groups` values, over `rows` rows.
std::string table(int rows, int groups) {
  return R"("data": {"t": {"floats": {"a": )" + numbers(rows, 97) + R"(, "b": )" + numbers(rows, 89) +
         R"(}, "strings": {"c": )" + texts(rows, groups) + "}}}";
}

std::string plot(const std::string& layers, const std::string& more = "") {
  return R"({"spec": {"data": "t", )" + more + R"("layers": [)" + layers + "]}, ";
}

struct Drawn {
  std::string svg;
  Meter meter;
};

Drawn draw(const std::string& text) {
  Request r = request(text);
  Drawn out;
  auto result = kiv::driver::render_figure_with(r.figure, r.decoded.tables, kiv::driver::Strictness::Lenient, &out.meter);
  if (auto* drawing = std::get_if<kiv::driver::Drawing>(&result)) out.svg = std::move(drawing->svg);
  else ADD_FAILURE() << "not drawn: " << text.substr(0, 200);
  return out;
}

TEST(Meter, DocumentBytesAreCountedAsWrittenWhateverTheFigure) {
  struct Case {
    std::string what;
    std::string text;
  };
  const std::string label =
      R"({"mark": "text", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "label": {"field": "c"}}})";
  const Case cases[] = {
      {"a scatter", plot(kPoint) + table(300, 5) + "}"},
      {"ten layers", plot(repeated(10, kPoint)) + table(50, 5) + "}"},
      {"facet panels", plot(kPoint, R"("facet": {"col": "c"}, )") + table(200, 7) + "}"},
      {"play frames", plot(R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"},
                                "play": {"field": "c"}}}, )" + kPoint) +
                          table(200, 9) + "}"},
      {"labels in panels", plot(label, R"("facet": {"row": "c"}, )") + table(40, 4) + "}"},
      {"boxes over numbers", plot(R"({"mark": "box", "transforms": ["box"],
                                      "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})") +
                                 table(500, 3) + "}"},
  };
  for (const Case& c : cases) {
    const Drawn d = draw(c.text);
    EXPECT_GT(d.svg.size(), 0u) << c.what;
    EXPECT_EQ(d.meter.count(Kind::DocumentBytes), static_cast<double>(d.svg.size())) << c.what;
    EXPECT_GE(d.meter.spent, kiv::work::units_per(Kind::DocumentBytes) * static_cast<double>(d.svg.size())) << c.what;
  }
}

TEST(Meter, APageCountsTheBytesOfItsDocumentOnce) {
  // Each cell's marks are written once, when it is drawn; measuring a cell
  // (and measuring again a cell that hides a shared axis) writes none, and
  // the cells copied into the page are not counted again.
  const std::string cell = R"({"data": "t", "layers": [)" + kPoint + "]}";
  const std::string shared = R"({"data": "t", "layers": [)" + kPoint + R"(], "x_axis": {"label": "A"}})";
  const std::string pages[] = {
      R"({"spec": {"arrange": "beside", "cells": [)" + repeated(3, cell) + "]}, " + table(100, 3) + "}",
      R"({"spec": {"arrange": "below", "cells": [)" + repeated(4, shared) + "]}, " + table(300, 5) + "}",
  };
  for (const std::string& text : pages) {
    const Drawn d = draw(text);
    EXPECT_EQ(d.meter.count(Kind::DocumentBytes), static_cast<double>(d.svg.size())) << text.substr(0, 60);
  }
}

TEST(Meter, APageWorksOutEachCellsTablesOnce) {
  // Measuring a cell, measuring it again when it hides a shared axis, and
  // drawing it cut and transform its tables once: the page counts the rows
  // its cells cut, copy and make as often as the cells drawn alone do, however many times
  // each is laid out. (A page that writes a shared range into a cell's
  // limits cuts that cell's rows again within it, so its cells share
  // categories here, or nothing.)
  const std::string counted = R"({"mark": "bar", "transforms": ["count"], "encodings": {"x": {"field": "c"}}})";
  const std::string cell = R"({"data": "t", "layers": [)" + counted + "]}";
  const std::string alone = R"({"spec": )" + cell + ", " + table(400, 6) + "}";
  struct Case {
    std::string what;
    std::string page;
    int cells;
  };
  const Case cases[] = {
      {"beside, sharing the categories and one plot-area height",
       R"({"spec": {"arrange": "beside", "cells": [)" + repeated(3, cell) + "]}, " + table(400, 6) + "}", 3},
      {"below, the upper cells hiding the shared x axis",
       R"({"spec": {"arrange": "below", "cells": [)" + repeated(4, cell) + "]}, " + table(400, 6) + "}", 4},
  };
  const Drawn one = draw(alone);
  ASSERT_GT(one.meter.count(Kind::RowsRead), 0);
  ASSERT_GT(one.meter.count(Kind::RowsCut), 0);
  for (const Case& c : cases) {
    const Drawn page = draw(c.page);
    // The kinds only the data's settling charges: laying a cell out again
    // reads its tables' rows for its axes, and counts those reads again.
    for (const Kind kind : {Kind::RowsCut, Kind::CellsKept, Kind::Rows})
      EXPECT_EQ(page.meter.count(kind), c.cells * one.meter.count(kind))
          << c.what << ": " << kiv::work::kind_name(kind);
  }
}

TEST(Meter, TheWorkStopsSoonAfterTheAllowanceIsSpent) {
  // A thousand layers of 300 points: each layer's bytes are charged as soon
  // as they are written, so the drawing stops within a layer of the
  // allowance instead of writing the whole document first.
  const Request r = request(plot(repeated(1000, kPoint)) + table(300, 3) + "}");
  Meter meter;
  meter.allowance = 1e6;
  auto result = kiv::driver::render_figure_with(r.figure, r.decoded.tables, kiv::driver::Strictness::Lenient, &meter);
  ASSERT_TRUE(std::holds_alternative<kiv::driver::PastCeiling>(result));
  const auto& past = std::get<kiv::driver::PastCeiling>(result);
  EXPECT_EQ(past.message, kiv::work::exhausted_message({Kind::DocumentBytes, 1e6}));
  EXPECT_TRUE(past.message.starts_with("kiv: this request asks for more work than its data allows: it ran past its "
                                       "allowance while writing the document."))
      << past.message;
  // One layer of 300 points is about 25 KB.
  EXPECT_LT(meter.count(Kind::DocumentBytes), 1e6 / kiv::work::units_per(Kind::DocumentBytes) + 40000);
}

TEST(Meter, TheAllowanceGrowsWithTheCellsAndTextsTheFigureReadsAndNothingElse) {
  const auto allowance = [](const std::string& text) {
    const Request r = request(text);
    return kiv::driver::allowance_of(r.figure, r.decoded.tables);
  };
  const std::string small = plot(kPoint) + table(1000, 10) + "}";
  const double base = allowance(small);
  EXPECT_EQ(base, kiv::limits::kFloorUnits + kiv::limits::kUnitsPerCell * 2000);
  // Whitespace, an unused table and an unused column buy nothing.
  EXPECT_EQ(allowance(std::string(small).insert(1, 100000, ' ')), base);
  EXPECT_EQ(allowance(plot(kPoint) + R"("data": {"t": {"floats": {"a": )" + numbers(1000, 97) + R"(, "b": )" +
                      numbers(1000, 89) + R"(, "unused": )" + numbers(1000, 3) + R"(}}, "other": {"floats": {"z": )" +
                      numbers(5000, 7) + "}}}}"),
            base);
  // A text column the figure reads adds its cells and its bytes.
  const std::string coloured = R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"},
                                   "color": {"field": "c"}}})";
  const double texts_bytes = 1000 * 2;  // "k0" .. "k9"
  EXPECT_EQ(allowance(plot(coloured) + table(1000, 10) + "}"),
            base + kiv::limits::kUnitsPerCell * 1000 + kiv::limits::kUnitsPerTextByte * texts_bytes);
  // Two layers over one table count its columns once.
  EXPECT_EQ(allowance(plot(repeated(2, kPoint)) + table(1000, 10) + "}"), base);
}

// However large the request, both allowances stop at their ceilings, and
// the memory's below 2 GB.
TEST(Meter, BothAllowancesStopGrowingAtTheirCeilings) {
  using kiv::driver::allowance_for;
  using kiv::driver::memory_allowance_for;
  const kiv::driver::Reads small{.cells = 1000, .text_bytes = 10};
  EXPECT_EQ(allowance_for(small, 0),
            kiv::limits::kFloorUnits + kiv::limits::kUnitsPerCell * 1000 + kiv::limits::kUnitsPerTextByte * 10);
  EXPECT_EQ(memory_allowance_for(small),
            kiv::limits::kFloorBytes + kiv::limits::kBytesPerCell * 1000 + kiv::limits::kBytesPerTextByte * 10);
  const kiv::driver::Reads huge{.cells = 1e9, .text_bytes = 1e9};
  EXPECT_EQ(allowance_for(huge, 0), kiv::limits::kCeilingUnits);
  EXPECT_EQ(allowance_for(small, 1e7), kiv::limits::kCeilingUnits);
  EXPECT_EQ(memory_allowance_for(huge), kiv::limits::kCeilingBytes);
  EXPECT_LT(kiv::limits::kCeilingBytes, 2e9);
}

// A GIF's allowance also grows with the rows its played layers draw, each
// drawn in one frame: a table counts once however many played layers draw
// it, and a still layer beside them buys nothing more.
TEST(Meter, AGifsAllowanceGrowsWithThePlayedRowsOnly) {
  const auto allowance = [](const std::string& text, bool gif) {
    const Request r = request(text);
    return kiv::driver::allowance_of(r.figure, r.decoded.tables, gif);
  };
  const std::string played = R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"},
                                 "play": {"field": "c"}}})";
  const std::string one = plot(played) + table(1000, 10) + "}";
  const double svg = allowance(one, false);
  EXPECT_EQ(svg, kiv::limits::kFloorUnits + kiv::limits::kUnitsPerCell * 3000 + kiv::limits::kUnitsPerTextByte * 2000);
  EXPECT_EQ(allowance(one, true), svg + kiv::limits::kGifUnitsPerPlayedRow * 1000);
  EXPECT_EQ(allowance(plot(played + "," + played) + table(1000, 10) + "}", true),
            svg + kiv::limits::kGifUnitsPerPlayedRow * 1000);
  // A still layer over another table of 5,000 rows: its cells only.
  const std::string beside = plot(played + R"(, {"mark": "point", "data": "s", "encodings": {"x": {"field": "a"},
                                              "y": {"field": "a"}}})") +
                             R"("data": {"t": {"floats": {"a": )" + numbers(1000, 97) + R"(, "b": )" +
                             numbers(1000, 89) + R"(}, "strings": {"c": )" + texts(1000, 10) +
                             R"(}}, "s": {"floats": {"a": )" + numbers(5000, 7) + "}}}}";
  EXPECT_EQ(allowance(beside, true),
            svg + kiv::limits::kUnitsPerCell * 5000 + kiv::limits::kGifUnitsPerPlayedRow * 1000);
  // A still plot and a page buy nothing for a GIF.
  const std::string still = plot(kPoint) + table(1000, 10) + "}";
  EXPECT_EQ(allowance(still, true), allowance(still, false));
}

// Every kind below `Count` has words of its own in the refusal, so a kind
// added to the enumeration without them is caught (the fallback says only
// "drawing").
TEST(Meter, EveryKindIsNamedInTheRefusal) {
  for (std::size_t k = 0; k < kiv::work::kKinds; ++k) {
    const auto kind = static_cast<Kind>(k);
    const std::string line = kiv::work::exhausted_message({kind, 1.0});
    EXPECT_EQ(line.find("while drawing."), std::string::npos) << k;
    EXPECT_GE(kiv::work::units_per(kind), 0.0) << k;
  }
}

// A charge that is not a finite non-negative number is a fault of its
// count: it stops the work, even under an endless allowance, adds nothing to
// what was counted, and the meter stays spent (a NaN would otherwise pass
// every test against the allowance).
TEST(Meter, AChargeThatIsNotAFiniteNonNegativeNumberStopsTheWork) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const double amount : {std::nan(""), inf, -inf, -1.0}) {
    SCOPED_TRACE(amount);
    Meter endless;
    EXPECT_THROW(endless.charge(Kind::Rows, amount), kiv::work::Exhausted);
    EXPECT_EQ(endless.count(Kind::Rows), 0.0);
    Meter meter;
    meter.allowance = 1e9;
    EXPECT_THROW(meter.charge(Kind::Rows, amount), kiv::work::Exhausted);
    EXPECT_THROW(meter.charge(Kind::Rows, 1), kiv::work::Exhausted);
  }
  Meter meter;
  meter.allowance = 1e9;
  meter.charge(Kind::Rows, 0);
  meter.charge(Kind::Rows, 2);
  EXPECT_EQ(meter.count(Kind::Rows), 2.0);
}

// The stop is a standard exception whose `what()` is the refusal, so a
// caller that knows nothing of it still ends with the right line; the line
// says how to lift the bound, from the factor the meter was made with.
TEST(Meter, TheStopIsAStandardExceptionThatNamesHowToLiftTheBound) {
  Meter meter;
  meter.allowance = 10;
  meter.factor = 4;
  try {
    meter.charge(Kind::DocumentBytes, 100);
    ADD_FAILURE() << "not stopped";
  } catch (const std::exception& e) {
    const auto* exhausted = dynamic_cast<const kiv::work::Exhausted*>(&e);
    ASSERT_NE(exhausted, nullptr);
    EXPECT_EQ(exhausted->kind, Kind::DocumentBytes);
    EXPECT_EQ(std::string(e.what()), kiv::work::exhausted_message(*exhausted));
    EXPECT_EQ(std::string(e.what()),
              "kiv: this request asks for more work than its data allows: it ran past its allowance while writing "
              "the document. The allowance is a few seconds of work and grows with the table cells and text the "
              "figure reads; draw fewer layers, rows, facet panels or play frames, or shorter labels and salt; or "
              "set KIV_WORK=8 (or more) to allow more.");
  }
  EXPECT_TRUE(kiv::work::exhausted_message({Kind::Rows, 1}).ends_with("; or set KIV_WORK=2 (or more) to allow more."));
}

// The bytes held live are weighed at each charge: past the memory allowance
// the work stops with the memory's own words, and the highest count seen is
// kept.
TEST(Meter, BytesHeldPastTheMemoryAllowanceStopTheWork) {
  std::int64_t live = 1000;
  Meter meter;
  meter.live_bytes = &live;
  meter.memory_allowance = 5000;
  meter.charge(Kind::Rows, 1);
  live = 4000;
  meter.charge(Kind::Rows, 1);
  live = 2000;
  meter.charge(Kind::Rows, 1);
  EXPECT_EQ(meter.count(Kind::LiveBytes), 4000.0);
  live = 6000;
  try {
    meter.charge(Kind::Rows, 1);
    ADD_FAILURE() << "not stopped";
  } catch (const kiv::work::Exhausted& e) {
    EXPECT_EQ(e.kind, Kind::LiveBytes);
    EXPECT_TRUE(std::string(e.what()).starts_with(
        "kiv: this request asks for more memory than its data allows: it ran past its allowance while holding"))
        << e.what();
  }
}

// Bytes a library holds for kiv, set apart where it is given its work, are
// weighed with the bytes live at once, before the library takes them; they
// count in the highest seen; letting go weighs nothing, and a count that is
// not a finite non-negative number stops the work.
TEST(Meter, BytesHeldApartAreWeighedWithTheLiveOnesWhenSet) {
  struct Hold {
    double bytes;
    bool stops;
  };
  const Hold holds[] = {{3000, false}, {0, false}, {3500, false}, {4001, true},
                        {-1, true},    {std::numeric_limits<double>::quiet_NaN(), true},
                        {std::numeric_limits<double>::infinity(), true}};
  for (const Hold& h : holds) {
    std::int64_t live = 1000;
    Meter meter;
    meter.live_bytes = &live;
    meter.memory_allowance = 5000;
    bool stopped = false;
    try {
      meter.hold_apart(h.bytes);
    } catch (const kiv::work::Exhausted& e) {
      stopped = true;
      EXPECT_EQ(e.kind, Kind::LiveBytes) << h.bytes;
    }
    EXPECT_EQ(stopped, h.stops) << h.bytes;
    if (!h.stops) {
      EXPECT_EQ(meter.count(Kind::LiveBytes), h.bytes > 0 ? 1000 + h.bytes : 0.0) << h.bytes;
      // A later charge weighs them too, until they are let go of.
      live = 1400;
      meter.charge(Kind::Rows, 1);
      EXPECT_EQ(meter.count(Kind::LiveBytes), 1400 + h.bytes) << h.bytes;
    }
  }
  // Letting go weighs nothing, even with the live bytes past the allowance.
  std::int64_t live = 9000;
  Meter meter;
  meter.live_bytes = &live;
  meter.memory_allowance = 5000;
  EXPECT_NO_THROW(meter.hold_apart(0));
  EXPECT_EQ(meter.held_apart, 0.0);
}

// The allocation hook's hard stop stands half as much again above the
// memory allowance, or above the bytes live when the work began if that is
// more; a meter that weighs no bytes sets none. The report line carries the
// memory allowance beside the work's.
TEST(Meter, TheHardStopOnMemoryStandsFarAboveItsAllowance) {
  Meter meter;
  meter.memory_allowance = 4000;
  EXPECT_EQ(kiv::work::memory_stop(meter), std::numeric_limits<double>::infinity());
  std::int64_t live = 1000;
  meter.live_bytes = &live;
  EXPECT_EQ(kiv::work::memory_stop(meter), kiv::limits::kMemoryStopFactor * 4000);
  EXPECT_GT(kiv::work::memory_stop(meter), 4000);
  live = 10000;
  EXPECT_EQ(kiv::work::memory_stop(meter), kiv::limits::kMemoryStopFactor * 10000);
  EXPECT_TRUE(kiv::work::counts_line(meter).starts_with("kiv-meter: allowance=inf spent=0 memory_allowance=4000 "))
      << kiv::work::counts_line(meter);
}

// KIV_WORK's factor multiplies both allowances, and the meter carries it
// into its refusal.
TEST(Meter, TheUsersFactorMultipliesBothAllowances) {
  const Request r = request(plot(kPoint) + table(1000, 10) + "}");
  const Meter plain = kiv::driver::meter_for(r.figure, r.decoded.tables);
  const Meter lifted = kiv::driver::meter_for(r.figure, r.decoded.tables, 4);
  EXPECT_EQ(plain.allowance, kiv::driver::allowance_of(r.figure, r.decoded.tables));
  EXPECT_EQ(plain.memory_allowance, kiv::limits::kFloorBytes + kiv::limits::kBytesPerCell * 2000);
  EXPECT_EQ(lifted.allowance, 4 * plain.allowance);
  EXPECT_EQ(lifted.memory_allowance, 4 * plain.memory_allowance);
  EXPECT_EQ(lifted.factor, 4);
}

// The blocks the allocation hook has seen made are charged at each charge,
// each block once however many charges follow, and can stop the work.
TEST(Meter, BlocksMadeAreChargedOnceEachAtTheNextCharge) {
  Meter meter;
  std::int64_t made = 10;
  meter.blocks_made = &made;
  const double unit = kiv::work::units_per(Kind::Blocks);
  struct Step {
    std::int64_t made;
    double counted;
  };
  const Step steps[] = {{10, 10}, {10, 10}, {15, 15}, {15, 15}, {1015, 1015}};
  for (const Step& s : steps) {
    made = s.made;
    meter.charge(Kind::Rows, 0);
    EXPECT_EQ(meter.count(Kind::Blocks), s.counted) << s.made;
    EXPECT_EQ(meter.spent, s.counted * unit) << s.made;
  }
  meter.allowance = meter.spent + unit / 2;
  made += 1;
  EXPECT_THROW(meter.charge(Kind::Rows, 0), kiv::work::Exhausted);
  Meter unhooked;
  unhooked.charge(Kind::Rows, 0);
  EXPECT_EQ(unhooked.count(Kind::Blocks), 0);
}

// The heap the hook has seen reached is charged like the blocks made: what
// it has grown by since the last charge, each byte once, at its own weight
// beside the blocks'; a reach that does not grow charges nothing more.
TEST(Meter, TheHeapReachedIsChargedByWhatItGrewSinceTheLastCharge) {
  Meter meter;
  std::int64_t made = 0;
  std::int64_t reached = 4096;
  meter.blocks_made = &made;
  meter.heap_reached = &reached;
  const double byte = kiv::work::units_per(Kind::HeapBytes);
  const double block = kiv::work::units_per(Kind::Blocks);
  EXPECT_GT(byte, 0);
  struct Step {
    std::int64_t made, reached;
  };
  const Step steps[] = {{0, 4096}, {0, 4096}, {2, 1 << 20}, {2, 1 << 20}, {3, 5 << 20}};
  for (const Step& s : steps) {
    made = s.made;
    reached = s.reached;
    meter.charge(Kind::Rows, 0);
    EXPECT_EQ(meter.count(Kind::HeapBytes), s.reached) << s.reached;
    EXPECT_EQ(meter.spent, s.reached * byte + s.made * block) << s.reached;
  }
  meter.allowance = meter.spent + 1000 * byte;
  reached += 2000;
  EXPECT_THROW(meter.charge(Kind::Rows, 0), kiv::work::Exhausted);
}

// Filing texts into an index costs a row each while the index stays in the
// cache, and more a row the larger it grows past 4,096 texts.
TEST(Meter, KeyedRowsCostMoreOnceTheirIndexOutgrowsTheCache) {
  struct Case {
    double rows;
    double distinct;
    double charged;
  };
  const Case cases[] = {
      {0, 0, 0},           {1000, 1, 1000},           {1000, 4096, 1000},
      {8192, 8192, 16384}, {100, 4096 * 4, 300},      {750000, 4096 * 64, 750000 * 7.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(kiv::work::keyed_rows(c.rows, c.distinct), c.charged) << c.rows << " " << c.distinct;
}

}  // namespace meter_test
