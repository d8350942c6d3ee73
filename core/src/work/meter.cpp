#include "work/meter.h"

#include <fmt/format.h>

namespace kiv::work {

namespace {

struct KindFacts {
  double units;            // per piece of work
  std::string_view doing;  // what the request was doing when it ran over
  std::string_view advice;
};

// Measured on one core (release build): see the README's Limits.
KindFacts facts_of(Kind kind) {
  switch (kind) {
    case Kind::RowsCut:
      return {6.0, "cutting its tables into facet panels and play frames",
              "facet or play by a column with fewer levels, or draw fewer layers over the same table"};
    case Kind::CellsKept:
      return {100.0, "cutting its tables into facet panels and play frames",
              "facet or play by a column with fewer levels, draw fewer layers over the same table, or send only the "
              "columns the figure reads"};
    case Kind::Rows:
      return {250.0, "working out the rows its transforms make",
              "ask for fewer bins, groups, levels or stages, or draw fewer layers"};
    case Kind::DocumentBytes:
      return {8.0, "writing the document",
              "draw fewer layers, rows, facet panels or play frames, or shorter labels and salt"};
    case Kind::LayoutPairs:
      return {2.0, "laying out its networks", "lay out fewer nodes, or fewer network layers and panels"};
    case Kind::LabelPairs:
      return {40.0, "moving its repelled labels apart",
              "repel fewer labels, in fewer layers and panels, or draw them without `repel`"};
    case Kind::WindowSteps:
      return {4.0, "fitting its smoothed bands",
              "smooth fewer rows, in fewer groups, layers and panels"};
    case Kind::NearestSteps:
      return {8.0, "fitting its smoothed curves", "smooth fewer rows, in fewer groups, layers and panels"};
    case Kind::KernelSteps:
      return {10.0, "working out its densities", "draw densities of fewer rows, in fewer groups, layers and panels"};
    case Kind::GridKernelSteps:
      return {1.5, "working out its densities", "draw densities of fewer rows, in fewer groups, layers and panels"};
    case Kind::ClusterSteps:
      return {9.0, "clustering its categories", "cluster fewer categories, or in fewer layers"};
    case Kind::GridCells:
      return {10.0, "filling its bin and density grids",
              "ask for fewer or wider bins, fewer contour levels, or fewer groups, layers and panels"};
    case Kind::GifPixels:
      return {65.0, "rasterising its GIF frames", "draw a smaller GIF (`--scale`, or the theme's size) or fewer frames"};
    case Kind::GifFrames:
      return {2e6, "rasterising its GIF frames", "play a column with fewer levels"};
    case Kind::GifBytes:
      return {350.0, "rasterising its GIF frames", "draw fewer marks in each frame, or fewer frames"};
  }
  return {1.0, "drawing", "ask for less"};
}

}  // namespace

double units_per(Kind kind) { return facts_of(kind).units; }

std::string exhausted_message(const Exhausted& e) {
  const KindFacts facts = facts_of(e.kind);
  return fmt::format(
      "kiv: this request asks for more work than its data allows: it ran past its allowance while {}. The "
      "allowance is a few seconds of work and grows with the table cells and text the figure reads; {}.",
      facts.doing, facts.advice);
}

void Meter::charge(Kind kind, double amount) {
  counted[static_cast<std::size_t>(kind)] += amount;
  spent += amount * units_per(kind);
  if (spent > allowance) throw Exhausted{kind, allowance};
}

void DocumentMeter::sync(const std::string& document) {
  if (document.size() <= charged) {
    charged = document.size();
    return;
  }
  const std::size_t fresh = document.size() - charged;
  charged = document.size();
  charge(meter, Kind::DocumentBytes, static_cast<double>(fresh));
}

}  // namespace kiv::work
