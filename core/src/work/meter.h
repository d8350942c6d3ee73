#pragma once
// The meter over a whole request: the loops that do the work charge it as
// they go, in units of about a nanosecond of one core (memory counted in the
// time its first touch costs), and the work stops once the request's
// allowance is spent. The allowance grows with what the request carries, so
// a large table may ask for large work, and a small request for no more than
// a few seconds of it.
//
// A meter is carried by the render context (and on to the GIF road); a
// charge that passes the allowance throws `Exhausted`, which the driver
// (driver/run.h) or the command line turns into one refusal with nothing
// written.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kiv::work {

// What the meter counts. Each kind is charged where its loop runs, by the
// amount that loop does. One line per kind; `Count` stays last.
enum class Kind : std::uint8_t {
  RowsCut,        // rows read to cut a layer's table into one panel or frame
  CellsKept,      // table cells copied into a cut table, held until the drawing is done
  Rows,           // rows made by a transform (bins, cells, curve points, nodes, bands)
  DocumentBytes,  // bytes written to a document, salted ids included
  LayoutPairs,    // pairs of nodes weighed by a network layout, pass by pass
  LabelPairs,     // pairs weighed while repelled labels are moved apart
  WindowSteps,    // rows weighed by the local fits of a band's sliding window, fit by fit
  NearestSteps,   // rows sought and weighed by a smoothed curve's positions, position by position
  KernelSteps,    // a one-dimensional density's kernel values, value by value at each position it reaches
  GridKernelSteps,  // a two-dimensional density's kernel values at the grid points each pair reaches
  ClusterSteps,   // pairs of groups compared while clusters merge
  GridCells,      // cells of a bin or density grid, made whether they hold rows or not
  GifPixels,      // pixels of GIF frames, rasterised, quantised and encoded
  GifFrames,      // GIF frames: what each costs beyond its pixels and its bytes
  GifBytes,       // bytes of GIF frame documents, read back and their marks rasterised
  SwarmTests,     // candidate places and the placed points weighed against them in a beeswarm
  GifTextSquares,  // the square of each text element's length in bytes, laid out by the GIF's rasteriser,
                   // weighed by the scale it is drawn at
  CheckCells,     // table cells the checker reads in a pass over a table's rows
  CheckSortSteps,  // steps of the checker's sorts: a row's comparison of one key column, or a row radix-sorted
  CheckKeys,      // keys the checker hashes into a lookup, one a row and key column
  RowsRead,       // rows a transform, a grouping or a bin plan reads, pass by pass
  SortSteps,      // comparisons of a sort of rows: n log2 n for n rows
  RowsDrawn,      // rows handed to a mark's writer, each placed, scaled and written (a point, a vertex, a label)
  GifPaintedPixels,   // pixels a GIF frame's filled shapes cover, each shape clipped to the frame, filled one by one
  GifComposedPixels,  // a GIF frame's pixels once for each group drawn with opacity, composed through a whole frame
  GifTextBytes,   // bytes of each text element's content in a GIF frame, and a few more for each element,
                  // weighed by the scale it is drawn at
  SlotsRead,      // names of a categorical axis read to place a drawn layer's rows, for each layer, panel and frame
  GifStrokeRows,  // pixel rows the outlines of a GIF frame's stroked segments and many-edged fills cross,
                  // weighed: rows sliced by an edge's end, and edges straying sideways through the others of
                  // their stroke; and the pixel rows of its texts' glyphs, drawn from their outlines
  GifPaintedRows,  // pixel rows a GIF frame's painted shapes cover, a box's weighed 1 and any other filled shape's more
  GifBlendedPixels,  // pixels of a GIF frame under see-through fills, their area capped at the frame's pixels:
                     // the quantiser's work grows with the colours they blend
  Blocks,         // blocks kiv's own code allocates, each made and given back (its small tables and records)
  LiveBytes,      // bytes kiv's own code holds, and a library holds for it (Meter::held_apart), at their
                  // highest seen at a charge: weighed against the memory allowance, not the work's
  ProjectedPoints,  // places on a globe a path or a zone's outline is bent through along great circles, each
                    // tested against the horizon and projected: the rows' own and the points between them
  HeapBytes,      // bytes the heap of kiv's own small blocks reaches (the most they have held at once), each
                  // first touched once as it is reached
  Count,          // not a kind: the number of kinds above
};
inline constexpr std::size_t kKinds = static_cast<std::size_t>(Kind::Count);

// Units a piece of work of each kind costs (about nanoseconds of one core on
// the machine the units were measured on, first touch of memory included).
double units_per(Kind kind);

// The comparisons a sort of n rows is charged for: n log2 n.
double sort_steps(std::size_t n);

// The rows read that a pass filing `rows` texts into an index of `distinct`
// of them is charged for: each row once while the index stays in the cache
// (up to 4,096 texts), and more the larger it grows past that, each probe
// then missing the cache (log2 of the index over 4,096, plus one, a row).
double keyed_rows(double rows, double distinct);

// Thrown by `Meter::charge` when the allowance is spent: the work stops
// there. A standard exception, so that a caller that does not know it still
// stops; `what()` is the one line that refuses the request.
struct Exhausted : std::runtime_error {
  // `factor`: the user's factor on the bound the allowance was made with
  // (KIV_WORK), so that the line can say what to raise it to.
  Exhausted(Kind kind, double allowance = 0, double factor = 1.0);
  Kind kind = Kind::Rows;
  double allowance = 0;
  double factor = 1.0;
};

// The one line that refuses a request whose work ran past its allowance.
std::string exhausted_message(const Exhausted& e);

struct Meter {
  double allowance = std::numeric_limits<double>::infinity();
  double spent = 0;
  // The amount charged of each kind (not weighed), for reports and tests.
  std::array<double, kKinds> counted{};
  // The bytes kiv's own code holds live, when something counts them (the
  // command line's allocation hook), and how many it may hold: a charge
  // past it stops the work like one past the allowance.
  const std::int64_t* live_bytes = nullptr;
  // The blocks kiv's own code has allocated so far, when something counts
  // them (the same hook): each charge also charges those made since the
  // last one, so that work spent making and freeing many small tables and
  // records is counted wherever it happens.
  const std::int64_t* blocks_made = nullptr;
  // The most bytes kiv's own small blocks have held at once, when something
  // counts them (the same hook): how far the heap reaches. Each charge also
  // charges what it has reached since the last one, every page of it touched
  // for the first time.
  const std::int64_t* heap_reached = nullptr;
  double memory_allowance = std::numeric_limits<double>::infinity();
  // The bytes a library kiv hands work to holds for it (the GIF's
  // rasteriser, for the frame it reads), which the hook does not see: set
  // where the library is given the work, weighed with the live bytes.
  double held_apart = 0;
  // The user's factor on the bound, named in the refusal.
  double factor = 1.0;

  // An amount that is not a finite non-negative number is a fault of the
  // caller's count; it is taken as more than any allowance, so the work
  // stops rather than run unbounded (a NaN would pass every comparison).
  void charge(Kind kind, double amount);
  // Sets `held_apart` to `bytes` (what a library is about to hold, or 0
  // once it has let go) and weighs the bytes live at once: past the memory
  // allowance it throws as a charge does, before the library takes them
  // (letting go weighs nothing).
  // A count that is not a finite non-negative number stops the work.
  void hold_apart(double bytes);
  // Weighs the bytes live and held apart against the memory allowance,
  // keeping the most seen in `counted`; throws `Exhausted` past it.
  void weigh_live();
  // Charges what a running total the hook keeps (`blocks_made`,
  // `heap_reached`) has grown by since it was last seen, keeping it in
  // `counted`.
  void catch_up(Kind kind, const std::int64_t* total);
  double count(Kind kind) const { return counted[static_cast<std::size_t>(kind)]; }
};

// The kind's name as written in the enumeration ("RowsCut").
std::string_view kind_name(Kind kind);

// The bytes live past which the allocation hook stops the work at once,
// charge or no charge (values/limits.h kMemoryStopFactor): far above the
// memory allowance, or above what is live already when that is more. None
// (infinity) when the meter weighs no bytes.
double memory_stop(const Meter& meter);

// The meter's counts on one line, for a caller that reports them (the
// command line under KIV_METER_REPORT=1):
//   kiv-meter: allowance=A spent=S memory_allowance=M RowsCut=N CellsKept=N ...
// the allowance, the units spent and the memory allowance, then the amount
// counted of each kind (LiveBytes: the most bytes seen live),
// every kind in the enumeration's order, each number in its shortest form.
std::string counts_line(const Meter& meter);

// Charges `meter` (when there is one) with `amount` of `kind`.
inline void charge(Meter* meter, Kind kind, double amount) {
  if (meter) meter->charge(kind, amount);
}

// Charges a loop's work ahead of it, in chunks: `add` counts the work the
// loop is about to do and charges the meter once the count not yet charged
// reaches `chunk`, so a loop of many small pieces pays for one call now and
// then and is stopped within a chunk of the allowance; `flush` charges what
// is left when the loop ends.
struct Tally {
  Meter* meter = nullptr;
  Kind kind = Kind::Rows;
  double chunk = 65536;
  double pending = 0;

  void add(double amount) {
    pending += amount;
    if (pending >= chunk) flush();
  }
  void flush() {
    const double amount = pending;
    pending = 0;
    if (amount > 0) charge(meter, kind, amount);
  }
};

// Charges a document's bytes as it grows: each call charges what was written
// since the last one, so any loop that writes may call it without counting a
// byte twice.
struct DocumentMeter {
  Meter* meter = nullptr;
  std::size_t charged = 0;

  void sync(const std::string& document);
};

}  // namespace kiv::work
