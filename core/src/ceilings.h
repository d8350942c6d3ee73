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
