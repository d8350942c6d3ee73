#pragma once
// The ceilings on the sizes a request controls. Each is checked before any
// work that grows with it starts; a request past one is an input failure,
// refused with one message (exit 1), and nothing is drawn. A ceiling bounds
// work: it refuses what is too large or has no size at all, never a size the
// grammar draws or refuses in its own words.
#include <cstddef>
#include <optional>
#include <string>

#include "ir/figure.h"
#include "json.h"

namespace kiv::plot {

// A plot's or a page's width and height, in px: a finite number from 0 (an
// empty page is 0 px wide) to this. Sizes below 40 are the checker's to
// refuse; below 0 no document can have them, so the ceiling refuses them
// too, after the checker has spoken.
inline constexpr double kLargestSize = 100000.0;
// Layers in one plot.
inline constexpr std::size_t kMostLayers = 1000;
// Cells of a page, counted over every nested page (each nested page and
// each plot is one cell).
inline constexpr std::size_t kMostCells = 400;
// Pixels of one rasterised GIF frame (its width times its height at the
// scale).
inline constexpr double kMostGifPixels = 25000000.0;
// Pixels rasterised for one GIF over all its frames: the frames times one
// frame's pixels at the scale. Every pixel is drawn, quantised and encoded,
// about 70 ns each on one core (the quantiser most of it), so this keeps that
// work to about four seconds: 125 frames of the default 800 x 600 px pass.
inline constexpr double kMostGifTotalPixels = 60000000.0;
// Bytes of the frame documents drawn for one GIF, over all its frames. Every
// frame is a whole document: axes, still layers and its own marks, so this
// work grows with the frames times the still marks, whatever the pixels;
// drawing the documents, reading them back and rasterising their marks run at
// about 3.5 MB a second on one core (the fuzz target, which draws them under
// the sanitizers, at about 1 MB a second). With both GIF ceilings reached at
// once the whole road takes about 9 s of one core.
inline constexpr std::size_t kMostGifDocumentBytes = 16000000;

// The budget over a whole request (budget.h): each size may reach the
// larger of its floor and its share per byte of the request, so that a
// request's work grows with its own size and no more. At the floors a
// request draws in a few seconds and under 1 GB of one core's work.
// Marks drawn over every layer, panel, frame and page cell (a binned
// layer's bins at kBudgetBinShare each, in place of its rows).
inline constexpr double kBudgetMarks = 8000000.0;
inline constexpr double kBudgetMarksPerByte = 0.125;
// A row read by a summary or a curve, which draws far fewer marks than it
// reads rows, counts as this share of a mark (1,000 counts over 127,000 rows
// take 1.8 s); a bin, made and kept whether it holds rows or not, as this
// one (a million bins take 0.13 s and 25 MB).
inline constexpr double kBudgetReadRowShare = 0.015625;
inline constexpr double kBudgetBinShare = 0.25;
// A flow's band at one stage, or a partition's node, counts as this many
// marks: laid out, carried through the drawing and written, each costs
// several points' time and memory (80 stages of 15,000 bands take 2.8 s and
// 520 MB; 680,000 nodes of a partition 0.8 s and 180 MB).
inline constexpr double kBudgetNodeMarks = 4.0;
// Rows read to cut the layers' tables into panels and frames: each layer's
// table is read for every panel and frame (a billion rows of a still layer
// beside 1,000 frames take 6.9 s, of played layers 1.1 s).
inline constexpr double kBudgetRowVisits = 1200000000.0;
inline constexpr double kBudgetRowVisitsPerByte = 8.0;
// Pairs of nodes weighed by network layouts (a layout of 5,000 nodes, the
// most one layer may lay out, weighs 25 million and takes about a second):
// not scaled by the request, whose bytes do not grow with the pairs.
inline constexpr double kBudgetLayoutPairs = 150000000.0;
// Bytes of the document, salted ids included.
inline constexpr double kBudgetDocumentBytes = 700000000.0;
// A typical size in the document of a facet panel's axes, grid and strips
// (34,596 panels of one point each come to 52 MB, in about 4 s) and of a play
// frame's groups and their timing (10,000 frames of one point 5.8 MB).
inline constexpr double kBudgetPanelBytes = 1500.0;
inline constexpr double kBudgetFrameBytes = 400.0;
inline constexpr double kBudgetDocumentBytesPerByte = 6.0;

// The message for the first ceiling the figure passes: the layers of a plot,
// the cells of a page.
std::optional<std::string> past_ceiling(const ir::Figure& figure);

// The message for the first plot or page size past its ceiling (as written,
// and a page's size worked out from its cells); tested once the checker has
// run, so that a size it refuses is refused in its words first. The figure
// is assumed within `past_ceiling`.
std::optional<std::string> size_past_ceiling(const ir::Figure& figure);

// The same ceilings on layers and cells, checked on the figure as written
// (the generic value) before it is read, so that a request past one never
// holds every layer read at once. Only what surely reads as a plot (an
// object with "layers" but without "arrange" or "cells") or as a page (an
// object with both) counts. When one is passed, gives the message that
// `past_ceiling` gives for the same figure, and cuts the value down so that
// reading it is cheap: the elements of each long list (layers past the
// ceiling; a page's cells) are read one at a time and dropped, and a list
// whose element does not read keeps only that element. The figure as cut
// down reads exactly when the whole figure reads, and the request is refused
// with the message only then.
std::optional<std::string> past_ceiling_as_written(json::Document& figure);

// The message when one frame of the figure rasterised at the scale passes its
// ceiling; the scale itself has none of its own, the pixels it makes bound
// it. The figure is assumed within `size_past_ceiling`.
std::optional<std::string> gif_past_ceiling(const ir::Figure& figure, double scale);

// As `gif_past_ceiling`, and also when `frames` such frames together pass the
// ceiling on a GIF's pixels; for when the frame count is known, after a still
// plot or a page has been refused in the grammar's words.
std::optional<std::string> gif_past_ceiling(const ir::Figure& figure, double scale, std::size_t frames);

// The message when the frame documents of a GIF of `frames` frames pass
// their ceiling: `bytes` drawn so far over `drawn` frames (at least one),
// the frames still to draw counted as large as the mean so far.
std::optional<std::string> gif_documents_past_ceiling(std::size_t frames, std::size_t drawn, std::size_t bytes);

}  // namespace kiv::plot
