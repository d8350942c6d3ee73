#pragma once
// What one drawing of a plot reads its data through: the render context
// (the plot and the request's tables, and which table a layer reads) and the
// whole-plot view of one layer, whose category lists and numeric scales are
// the same in every panel and frame.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/cuts.h"
#include "data/frame.h"
#include "grammar/plot_space.h"
#include "ir/plot.h"
#include "transform/scale.h"
#include "work/meter.h"

namespace kiv::render {

// What cutting one plot's tables into facet panels and play frames keeps
// from one cut to the next: each table's rows sorted once by the key columns
// its cuts restrict, the columns a cut copies (those the plot reads) and the
// plot's axis definitions and space, which every cut of every layer asks.
// Held by the drawing, which the tables outlive.
struct TableCuts {
  data::CutCache buckets;
  const ir::PlotSpec* plot = nullptr;  // the plot `read` and `axes` were worked out for
  ir::ColumnSet read;
  grammar::PlotAxes axes;
  // What a layer's steps after its cut make of one cut that many panels
  // and frames share, when the steps do not read the panel: made once, then
  // borrowed likewise (owned here, or borrowed from the cut or the source).
  struct Made {
    const data::DataFrame* table = nullptr;
    std::unique_ptr<data::DataFrame> own;
  };
  // Each layer's empty cut of its table, worked out once and borrowed by
  // every panel and frame in which the layer keeps no row.
  struct Empty {
    const data::DataFrame* source = nullptr;
    data::DataFrame table;
    Made made;
  };
  std::unordered_map<const ir::Layer*, std::unique_ptr<Empty>> empty;
  // Each layer's cut that is its whole table, borrowed untouched (no slice
  // restricts its rows, as when the table holds no facet column): every
  // panel and frame cuts the same table, so the layer makes it once.
  struct Uncut {
    const data::DataFrame* source = nullptr;
    Made made;
  };
  std::unordered_map<const ir::Layer*, Uncut> uncut;
};

// Borrowed: both outlive the drawing.
struct RenderContext {
  const ir::PlotSpec* spec = nullptr;  // the scope-resolved plot
  const data::Tables* frames = nullptr;
  // The request's meter, charged by the work the drawing does; never null
  // while a plot is drawn.
  work::Meter* meter = nullptr;
  // The drawing's cuts; none: each cut sorts its table's rows for itself.
  TableCuts* cuts = nullptr;

  // The layer's own table name, else the plot's; none when neither is set or
  // no table has the name (a layer naming a missing table gets no fallback).
  const data::DataFrame* resolve_data(const ir::Layer& layer) const;
};

// Category lists the renderer shares between layers, by column.
using SharedCategories = std::map<std::string, std::vector<std::string>, std::less<>>;

// One layer seen over the whole plot; everything is borrowed from the
// renderer, which outlives every use.
struct Whole {
  // The drawn table in every (play level, panel) pair, play level outer.
  std::vector<const data::DataFrame*> frames;
  // The whole table (or the single pair's table).
  const data::DataFrame* table = nullptr;
  const SharedCategories* shared = nullptr;
  // The request's meter, charged the rows read the first time a list or a
  // domain is worked out; none in tests that do not count.
  work::Meter* meter = nullptr;

  // What every panel and frame reads alike, worked out the first time a
  // writer asks for it and kept for the rest of the drawing: the domain of a
  // number column over every frame, and the categories of a text column.
  struct SeenDomain {
    std::string field;
    bool log = false;
    double base = 0.0;
    scale::ChannelScale domain;
  };
  mutable std::vector<SeenDomain> seen_domains{};
  mutable std::map<std::string, std::vector<std::string>, std::less<>> seen_categories{};
  mutable std::map<std::string, std::unordered_map<std::string_view, std::size_t>, std::less<>> seen_places{};

  // A shared non-empty list for the field, else the categories over `table`
  // then every frame. Kept for the drawing: a writer called once per panel
  // and frame reads it without copying it.
  const std::vector<std::string>& categories(std::string_view field) const;
  // Each of the field's categories by its first place in `categories`, kept
  // like it, so that a writer looks a row's category up without building
  // the look-up again in every panel and frame.
  const std::unordered_map<std::string_view, std::size_t>& first_places(std::string_view field) const;
  // The scale of the layer's own binding of the channel; linear 0 to 1 when
  // it is unbound or its column is no non-empty number column anywhere.
  scale::ChannelScale channel_scale(const ir::Layer& layer, ir::Channel channel) const;
  // The scale of a number column over every frame, shaped by the encoding's
  // scale kind, base and limits.
  scale::ChannelScale scale(std::string_view field, const ir::ChannelDef* encoding) const;
};

// The log base an axis asks for and its usable stated limits; the bin rule
// reads them too, so they live with the scales.
using scale::log_base_of;
using scale::usable_limits;

}  // namespace kiv::render
