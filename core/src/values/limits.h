#pragma once
// The values a user can meet as limits: every ceiling on a size a request
// controls, in one place. The code each bounds reads it from here; the
// README's limits section states them, and each is tested end to end.
#include <cstddef>
#include <cstdint>

namespace kiv::limits {

// The request as it is read.

// At most this many arrays and objects may stand one inside another.
inline constexpr int kMaxDepth = 127;

// Layers in one plot.
inline constexpr std::size_t kMostLayers = 1000;

// Cells of a page, counted over every nested page (each nested page and
// each plot is one cell).
inline constexpr std::size_t kMostCells = 400;

// A plot's or a page's width and height, in px: a finite number from 0 (an
// empty page is 0 px wide) to this. Sizes below 40 are the checker's to
// refuse; below 0 no document can have them, so the ceiling refuses them
// too, after the checker has spoken.
inline constexpr double kLargestSize = 100000.0;

// The transforms whose work grows faster than their rows (the checker refuses the layer).

// Rows of one pile (`bar * pile` and friends: a row per unit of each stacked
// segment). A pile of more than this many rows in all is not drawable: the
// frame comes back as it is.
inline constexpr std::size_t kMaxPileRows = 1'000'000;

// Nodes of one network layout. Relaxation visits every pair of a part's
// nodes on every pass, at least 24 passes: 5,000 nodes take about a second.
inline constexpr std::size_t kLayoutNodeCeiling = 5000;

// Categories of one clustered column. Average linkage over every pair of
// active nodes at every merge grows with the cube of the categories.
inline constexpr std::size_t kClusterLeafCeiling = 1000;

// Rows of one group that `smooth_band` fits. Its band needs a local fit at
// every row over three quarters of the group's rows, so the work grows with
// the square of the rows: 50,000 rows take about 8 s.
inline constexpr std::size_t kSmoothBandRowCeiling = 50000;

// The most bins one axis is cut into. A bin count or width asked for beyond
// it would only exhaust memory: such an axis gets no bins at all (the checker
// refuses the layer and says why), never a silently coarser cut.
inline constexpr std::size_t kMaxBins = 1'000'000;

// The most cells a dense two-dimensional grid (rectangular bins, or
// categories by bins) may hold; a layer asking for more is refused by the
// checker, and the transforms give an empty frame rather than exhaust
// memory.
inline constexpr std::size_t kMaxGridCells = 1'000'000;

// The most contour levels one density layer may ask for; each level is a
// pass over the grid and may add thousands of ring points, so a layer asking
// for more is refused by the checker and the transform draws no ring.
inline constexpr std::size_t kMaxContourLevels = 100;

// Drawing.

// A font size beyond this is refused: every length the layout derives from it
// (titles 1.44 times it, label widths, margins summed) must stay a finite
// number, and no drawing is anywhere near this size.
inline constexpr double kLargestFontSize = 1e100;

// Repelled labels in one layer's table, at most: the repulsion moves every
// overlapping pair of labels in every round, so its work grows with the
// square of the labels crowded together. The request's meter counts the
// pairs of every placement, but not what each costs, and that grows with the
// labels of a placement too: past this many their boxes no longer stay in
// the cache, and a pair weighed among 200,000 crowded labels takes more
// than twice as long as one among 20,000.
inline constexpr std::size_t kMostRepelledLabels = 20'000;

// Pairs of labels and (label, point) pairs one placement weighs, at most:
// once a step has brought the work past it, the labels stay where that step
// left them, so one crowded panel is drawn rather than refused. The steps'
// own count holds the work under 6e7 pairs unless its floor of 24 steps
// binds (past about 1,300 labels without dots); a pile of 20,000 labels on
// one point weighs 4e8 pairs in its first step alone. Every pair is charged
// to the request's meter as well, which bounds the placements of all layers,
// panels, frames and cells together.
inline constexpr std::uint64_t kMostRepelWork = 100'000'000;

// The work of a whole request: past its allowance the request is refused.

// The allowance of a request: a floor that any figure of ordinary size stays
// well inside, and a share of each table cell and text byte the figure reads
// (the cells of the columns its plots name in the tables their layers draw),
// so that whitespace, unused tables and unused columns buy nothing.
inline constexpr double kFloorUnits = 8e9;
inline constexpr double kUnitsPerCell = 300.0;
inline constexpr double kUnitsPerTextByte = 60.0;
// However much a request carries, its allowance stops growing at about
// ten seconds of one core: a figure ten times the largest one drawn
// here in a few seconds is refused within that time, not drawn for minutes.
inline constexpr double kCeilingUnits = 1e10;
// A GIF's share of each row of the tables its played layers draw: each such
// row is drawn in one frame, and costs the rasteriser about a hundred bytes
// of marks (GIF bytes at 350 units), where rows drawn in every frame (still
// layers) buy no more than a cell's share.
inline constexpr double kGifUnitsPerPlayedRow = 35000.0;
// The bytes a request may hold live (counted where kiv's own code allocates
// them), alike: a floor, and a share of each cell and text byte the figure
// reads. Work of the floor's size written as a document (8 units a byte)
// holds a gigabyte; a cell or a text byte buys about twice the document its
// work would write. A scatter of 10,000,000 coloured points holds about a
// gigabyte, and is allowed the ceiling.
inline constexpr double kFloorBytes = 1e9;
inline constexpr double kBytesPerCell = 64.0;
inline constexpr double kBytesPerTextByte = 16.0;
// And the bytes stop growing below 2 GB, for the same reason.
inline constexpr double kCeilingBytes = 1.8e9;
// The hard stop on the bytes held, as a multiple of the memory allowance (or
// of what the request held when its work began, when that is more): the
// allocation that passes it is refused there, charge or no charge. Far
// enough above the allowance that a document doubling its room to a size
// the allowance still admits (its old and new room held at once: at most
// half as much again) is never stopped by it.
inline constexpr double kMemoryStopFactor = 1.5;

// The GIF road.

// The frames and facet panels of a GIF's plot: every frame is a whole
// document of every panel, rasterised. The work behind them (each cut of the
// tables, each byte, each frame and pixel rasterised) is charged to the
// request's meter; these bound the counts themselves. In an SVG a frame is
// one group and a panel one set of axes, and the meter alone bounds them.
inline constexpr std::size_t kMaxPlayLevels = 1'000;
inline constexpr std::size_t kMaxPanels = 400;

// Pixels of one rasterised GIF frame (its width times its height at the
// scale): they bound the memory of one raster. The pixels and frames of a
// whole GIF are charged to the request's meter as they are rasterised.
inline constexpr double kMostGifPixels = 25000000.0;

// A GIF frame's width and height in pixels: the format stores each in 16
// bits. (The rasteriser refuses sides past 32767 before this is reached.)
inline constexpr std::uint32_t kLargestGifSide = 65535;

}  // namespace kiv::limits
