/*
 * Prices the work a request does and stops it by exception when it costs too much. Each charge
 * turns an amount of one kind into units through a fixed table and adds them to a running total,
 * which is checked against the allowance; the blocks made and heap reached since the last charge
 * are folded in at the same time. Memory is judged apart from the units, as live bytes against an
 * allowance of their own. Both limits throw Exhausted, whose message is built from the same table,
 * so a kind's price, wording and advice stay together.
 */
#include "work/meter.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "values/limits.h"
#include "values/num.h"

namespace kiv::work {

namespace {

// The texts are views of string literals, so a copy can be returned freely. They are fragments of
// the sentence built in exhausted_line: `doing` follows the word "while" and `advice` sits between
// semicolons, so both start in lower case and carry no full stop.
struct KindFacts {
  double units;            // per piece of work
  std::string_view doing;  // what the request was doing when it ran over
  std::string_view advice;
};

// The checker's kinds: what the request was doing, and what to change.
constexpr std::string_view kChecking = "checking its layers against their tables";
constexpr std::string_view kCheckingAdvice =
    "draw fewer layers over large tables, or let layers of one table read the same columns";

// The document's kinds: its rows placed and its bytes written.
constexpr std::string_view kWriting = "writing the document";
constexpr std::string_view kWritingAdvice =
    "draw fewer layers, rows, facet panels or play frames, or shorter labels and salt";

// Measured on one core (release build): see the README's Limits.
KindFacts facts_of(Kind kind) {
  // Without a default label, a compiler that checks enum switches can point out a kind that has no
  // entry here. A new kind needs an entry in kind_name as well.
  switch (kind) {
    case Kind::RowsCut:
      return {.units = 2.5, .doing = "cutting its tables into facet panels and play frames",
              .advice = "facet or play by a column with fewer levels, or draw fewer layers over the same table"};
    case Kind::CellsKept:
      // The price is multiplied by the amount charged: 1000 cells kept cost 22000 units, whereas
      // 1000 rows cut cost 2500.
      return {.units = 22.0, .doing = "cutting its tables into facet panels and play frames",
              .advice = "facet or play by a column with fewer levels, draw fewer layers over the same table, or send "
                        "only the columns the figure reads"};
    case Kind::Rows:
      return {.units = 65.0, .doing = "working out the rows its transforms make",
              .advice = "ask for fewer bins, groups, levels or stages, or draw fewer layers"};
    case Kind::DocumentBytes:
      return {.units = 3.2, .doing = kWriting, .advice = kWritingAdvice};
    case Kind::LayoutPairs:
      return {.units = 2.0, .doing = "laying out its networks",
              .advice = "lay out fewer nodes, or fewer network layers and panels"};
    case Kind::LabelPairs:
      return {.units = 40.0, .doing = "moving its repelled labels apart",
              .advice = "repel fewer labels, in fewer layers and panels, or draw them without `repel`"};
    case Kind::WindowSteps:
      return {.units = 2.5, .doing = "fitting its smoothed bands",
              .advice = "smooth fewer rows, in fewer groups, layers and panels"};
    case Kind::NearestSteps:
      return {.units = 6.0, .doing = "fitting its smoothed curves",
              .advice = "smooth fewer rows, in fewer groups, layers and panels"};
    case Kind::KernelSteps:
      return {.units = 10.0, .doing = "working out its densities",
              .advice = "draw densities of fewer rows, in fewer groups, layers and panels"};
    case Kind::GridKernelSteps:
      return {.units = 2.0, .doing = "working out its densities",
              .advice = "draw densities of fewer rows, in fewer groups, layers and panels"};
    case Kind::ClusterSteps:
      return {.units = 5.5, .doing = "clustering its categories",
              .advice = "cluster fewer categories, or in fewer layers"};
    case Kind::GridCells:
      return {.units = 1.2, .doing = "filling its bin and density grids",
              .advice = "ask for fewer or wider bins, fewer contour levels, or fewer groups, layers and panels"};
    case Kind::GifPixels:
      return {.units = 45.0, .doing = "rasterising its GIF frames",
              .advice = "draw a smaller GIF (`--scale`, or the theme's size) or fewer frames"};
    case Kind::GifFrames:
      // A price per whole frame, whatever its size: ten frames cost 600000 units before any of
      // their pixels are charged.
      return {.units = 6e4, .doing = "rasterising its GIF frames", .advice = "play a column with fewer levels"};
    case Kind::SwarmTests:
      return {.units = 6.0, .doing = "placing its `point * dodge` swarms",
              .advice = "draw fewer points in each category, smaller points (`style(size = )`), or a violin "
                        "(`ribbon * density`)"};
    case Kind::GifTextSquares:
      return {.units = 8.5, .doing = "laying out the texts of its GIF frames",
              .advice = "give the GIF shorter titles and labels"};
    case Kind::RowsRead:
      return {.units = 6.0, .doing = "working out its transforms",
              .advice = "draw fewer layers over the same table, or fewer groups, facet panels or play frames"};
    case Kind::SortSteps:
      return {.units = 6.0, .doing = "ordering its rows",
              .advice = "draw fewer layers over the same table, or fewer groups, facet panels or play frames"};
    case Kind::RowsDrawn:
      return {.units = 45.0, .doing = kWriting, .advice = kWritingAdvice};
    case Kind::GifPaintedPixels:
      return {.units = 1.0, .doing = "rasterising its GIF frames",
              .advice = "draw smaller or fewer bars, points and areas in each frame, or a smaller GIF (`--scale`)"};
    case Kind::GifComposedPixels:
      return {.units = 0.4, .doing = "rasterising its GIF frames",
              .advice = "brush fewer facet panels, or draw a smaller GIF (`--scale`) or fewer frames"};
    case Kind::GifTextBytes:
      return {.units = 8000.0, .doing = "laying out the texts of its GIF frames",
              .advice = "give the GIF fewer or shorter titles and labels"};
    case Kind::SlotsRead:
      return {.units = 4.0, .doing = "placing its rows on its categorical axes",
              .advice = "draw fewer categories on an axis, or fewer layers, facet panels or play frames over it"};
    case Kind::GifBytes:
      return {.units = 190.0, .doing = "rasterising its GIF frames",
              .advice = "draw fewer marks in each frame, or fewer frames"};
    case Kind::GifStrokeRows:
      return {.units = 100.0, .doing = "rasterising its GIF frames",
              .advice = "draw lines of fewer or smoother rows in each frame, or a smaller GIF (`--scale`)"};
    case Kind::GifPaintedRows:
      return {.units = 12.5, .doing = "rasterising its GIF frames",
              .advice = "draw fewer or shorter bars, rules, points and areas in each frame, or a smaller GIF (`--scale`)"};
    case Kind::GifBlendedPixels:
      return {.units = 30.0, .doing = "rasterising its GIF frames",
              .advice = "draw fewer see-through bars, points and areas in each frame, or a smaller GIF (`--scale`)"};
    case Kind::CheckCells:
      return {.units = 0.85, .doing = kChecking, .advice = kCheckingAdvice};
    case Kind::CheckSortSteps:
      return {.units = 4.5, .doing = kChecking, .advice = kCheckingAdvice};
    case Kind::CheckKeys:
      return {.units = 18.0, .doing = kChecking, .advice = kCheckingAdvice};
    case Kind::Blocks:
      return {.units = 40.0, .doing = "making and freeing its many small tables and records",
              .advice = "draw fewer layers, facet panels, play frames or page cells over small cuts of its tables"};
    case Kind::LiveBytes:
      // Priced at zero because live bytes are a level that rises and falls, not work that adds up.
      // weigh_live compares them with the memory allowance, and they never add to `spent`.
      return {.units = 0.0, .doing = "holding its tables, their cuts and its documents",
              .advice = "draw fewer layers, rows, facet panels or play frames, or send only the columns the figure "
                        "reads"};
    case Kind::ProjectedPoints:
      return {.units = 190.0, .doing = kWriting,
              .advice = "draw paths and zones on a globe through fewer rows, in fewer layers, facet panels or play "
                        "frames, or with rows nearer each other"};
    case Kind::HeapBytes:
      // Unlike LiveBytes this has a price, so growth of the heap counts towards the work
      // allowance. A request stopped while charging this kind is told it asked for too much work,
      // not memory.
      return {.units = 2.5, .doing = "holding its tables, their cuts and its documents",
              .advice = "draw fewer layers, facet panels, play frames or page cells over small cuts of its tables"};
    case Kind::Count:
      break;
  }
  // Reached for Count, which is no real kind, and for a value outside the enum. The neutral entry
  // keeps the function defined for them.
  return {.units = 1.0, .doing = "drawing", .advice = "ask for less"};
}

// The refusal of a request stopped by `kind`.
std::string exhausted_line(Kind kind, double factor) {
  const KindFacts facts = facts_of(kind);
  // Chooses both the noun and the size of the allowance in the message. Only LiveBytes is measured
  // against memory_allowance.
  const bool memory = kind == Kind::LiveBytes;
  // The suggested setting is twice the factor in force, so a request that ran with a factor of 1.5
  // is told to try 3.
  return fmt::format(
      "kiv: this request asks for more {} than its data allows: it ran past its allowance while {}. The allowance "
      "is {} and grows with the table cells and text the figure reads; {}; or set KIV_WORK={} (or more) to allow "
      "more.",
      memory ? "memory" : "work", facts.doing, memory ? "a gigabyte" : "a few seconds of work",
      facts.advice, num::shortest(2 * factor));
}

}  // namespace

double units_per(Kind kind) { return facts_of(kind).units; }

// The n log2 n estimate of a sort's comparisons: 8 rows give 8 * 3 = 24. Fewer than two rows need
// none, and the early zero also avoids 0 * log2(0), which is NaN and would make Meter::charge
// throw.
double sort_steps(std::size_t n) { return n < 2 ? 0.0 : static_cast<double>(n) * std::log2(static_cast<double>(n)); }

// Weighs rows by how many distinct keys they are looked up among. Up to 4096 distinct keys a row
// counts once; beyond that each doubling adds one more row's worth, so 1000 rows over 16384 keys
// count as 1000 * (1 + 2) = 3000. The two branches meet at 4096 without a jump.
double keyed_rows(double rows, double distinct) {
  constexpr double kCachedTexts = 4096;
  // Negated so that a NaN count of distinct keys returns the plain rows instead of passing NaN on.
  if (!(distinct > kCachedTexts)) return rows;
  return rows * (1.0 + std::log2(distinct / kCachedTexts));
}

std::string exhausted_message(const Exhausted& e) { return e.what(); }

// Inside the initialisers the bare names mean the parameters, so the message is built from them
// before the members are set. For LiveBytes, `allowance` holds the memory allowance in bytes; for
// work it is in units.
Exhausted::Exhausted(Kind kind, double allowance, double factor)
    : std::runtime_error(exhausted_line(kind, factor)), kind(kind), allowance(allowance), factor(factor) {}

// Gives the fixed names that counts_line prints as keys. The views point to literals and stay
// valid for the whole run.
std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::RowsCut: return "RowsCut";
    case Kind::CellsKept: return "CellsKept";
    case Kind::Rows: return "Rows";
    case Kind::DocumentBytes: return "DocumentBytes";
    case Kind::LayoutPairs: return "LayoutPairs";
    case Kind::LabelPairs: return "LabelPairs";
    case Kind::WindowSteps: return "WindowSteps";
    case Kind::NearestSteps: return "NearestSteps";
    case Kind::KernelSteps: return "KernelSteps";
    case Kind::GridKernelSteps: return "GridKernelSteps";
    case Kind::ClusterSteps: return "ClusterSteps";
    case Kind::GridCells: return "GridCells";
    case Kind::GifPixels: return "GifPixels";
    case Kind::GifFrames: return "GifFrames";
    case Kind::GifBytes: return "GifBytes";
    case Kind::SwarmTests: return "SwarmTests";
    case Kind::RowsRead: return "RowsRead";
    case Kind::SortSteps: return "SortSteps";
    case Kind::RowsDrawn: return "RowsDrawn";
    case Kind::GifTextSquares: return "GifTextSquares";
    case Kind::GifPaintedPixels: return "GifPaintedPixels";
    case Kind::GifComposedPixels: return "GifComposedPixels";
    case Kind::GifTextBytes: return "GifTextBytes";
    case Kind::SlotsRead: return "SlotsRead";
    case Kind::GifStrokeRows: return "GifStrokeRows";
    case Kind::GifPaintedRows: return "GifPaintedRows";
    case Kind::GifBlendedPixels: return "GifBlendedPixels";
    case Kind::CheckCells: return "CheckCells";
    case Kind::CheckSortSteps: return "CheckSortSteps";
    case Kind::CheckKeys: return "CheckKeys";
    case Kind::Blocks: return "Blocks";
    case Kind::LiveBytes: return "LiveBytes";
    case Kind::ProjectedPoints: return "ProjectedPoints";
    case Kind::HeapBytes: return "HeapBytes";
    case Kind::Count: break;
  }
  return "Unknown";
}

// Makes one line of space-separated key=value pairs, with no newline at the end. Kinds appear in
// enum order, including those with a count of zero. For LiveBytes the figure is the peak, not a
// sum.
std::string counts_line(const Meter& meter) {
  std::string out = "kiv-meter: allowance=";
  num::append_shortest(out, meter.allowance);
  out += " spent=";
  num::append_shortest(out, meter.spent);
  out += " memory_allowance=";
  num::append_shortest(out, meter.memory_allowance);
  // The cast relies on the kinds being numbered from zero without gaps, the same numbering that
  // indexes `counted`.
  for (std::size_t k = 0; k < kKinds; ++k) {
    const Kind kind = static_cast<Kind>(k);
    fmt::format_to(std::back_inserter(out), " {}=", kind_name(kind));
    num::append_shortest(out, meter.count(kind));
  }
  return out;
}

// Adds work and throws once the total passes the allowance; reaching it exactly is still allowed.
// An amount of zero is valid and still picks up new blocks, heap growth and the current live
// bytes.
void Meter::charge(Kind kind, double amount) {
  // Written so that a NaN fails it too.
  if (!(amount >= 0 && std::isfinite(amount))) {
    // An infinite total makes later charges fail too under a finite allowance, even if this
    // exception is caught. The bad amount is kept out of `counted`.
    spent = std::numeric_limits<double>::infinity();
    throw Exhausted(kind, allowance, factor);
  }
  // Counted before the limit is tested, so the counts include the charge that ran over.
  counted[static_cast<std::size_t>(kind)] += amount;
  spent += amount * units_per(kind);
  // Only the blocks made, and the heap reached, since the last charge are new.
  catch_up(Kind::Blocks, blocks_made);
  catch_up(Kind::HeapBytes, heap_reached);
  // Tested after both catch-ups so that their cost is included. The exception names the kind being
  // charged, even when blocks or heap growth tipped the total over.
  if (spent > allowance) throw Exhausted(kind, allowance, factor);
  weigh_live();
}

// Charges the rise of an outside running total since it was last seen. With 100 blocks seen and
// 150 now, 50 * 40 = 2000 units are added. A null pointer means the total is not tracked. This
// never throws; charge tests the limit afterwards.
void Meter::catch_up(Kind kind, const std::int64_t* total) {
  if (!total) return;
  const double now = static_cast<double>(*total);
  double& seen = counted[static_cast<std::size_t>(kind)];
  // A total that falls is neither refunded nor remembered, so climbing back to the old high mark
  // costs nothing.
  if (now > seen) {
    spent += (now - seen) * units_per(kind);
    seen = now;
  }
}

// Sets the bytes counted on top of the tracked live bytes. Each call replaces the earlier figure
// instead of adding to it, and zero clears it.
void Meter::hold_apart(double bytes) {
  // Written so that a NaN fails it too.
  if (!(bytes >= 0 && std::isfinite(bytes))) throw Exhausted(Kind::LiveBytes, memory_allowance, factor);
  // Stored before weighing, so the new figure stays in place if weigh_live throws.
  held_apart = bytes;
  if (bytes > 0) weigh_live();
}

void Meter::weigh_live() {
  // Without a live byte counter no memory limit applies, not even to the bytes held apart.
  if (!live_bytes) return;
  const double live = static_cast<double>(*live_bytes) + held_apart;
  double& peak = counted[static_cast<std::size_t>(Kind::LiveBytes)];
  // The peak is raised before the limit is tested, so the counts show the level that stopped the
  // request.
  if (live > peak) peak = live;
  if (live > memory_allowance) throw Exhausted(Kind::LiveBytes, memory_allowance, factor);
}

// Gives a byte level scaled from the larger of the memory allowance and the bytes live at the time
// of the call, so a request already above its allowance gets a level based on what it holds.
// Infinity means no stop, when live bytes are not tracked.
double memory_stop(const Meter& meter) {
  if (!meter.live_bytes) return std::numeric_limits<double>::infinity();
  return limits::kMemoryStopFactor * std::max(meter.memory_allowance, static_cast<double>(*meter.live_bytes));
}

// Charges only the bytes added since the last call: from 100 to 160 bytes charges 60, which is 192
// units. It must be called again after the document grows for the new bytes to count.
void DocumentMeter::sync(const std::string& document) {
  if (document.size() <= charged) {
    // A shorter document gets no refund, but the mark moves down with it, so text written in place
    // of what was removed is charged as new.
    charged = document.size();
    return;
  }
  const std::size_t fresh = document.size() - charged;
  // Moved before the charge, so bytes whose charge throws are not charged a second time by a later
  // call.
  charged = document.size();
  charge(meter, Kind::DocumentBytes, static_cast<double>(fresh));
}

}  // namespace kiv::work
