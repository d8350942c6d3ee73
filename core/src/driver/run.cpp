#include "driver/run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "data/levels.h"
#include "grammar/play.h"
#include "grammar/scopes.h"
#include "grammar/tables.h"
#include "legality/figure_checks.h"
#include "render/page.h"
#include "render/plan/phases.h"
#include "render/plan/settled.h"
#include "render/svg/renderer.h"
#include "render/svg/salt.h"
#include "values/limits.h"
#include "wire/ceilings.h"

namespace kiv::driver {

namespace {

bool blocks(const findings::Diagnostics& list, Strictness strictness) {
  if (strictness == Strictness::Lenient) return false;
  for (const auto& d : list)
    if (findings::blocks(d.level)) return true;
  return false;
}

void append(findings::Diagnostics& to, findings::Diagnostics&& from) {
  for (auto& d : from) to.push_back(std::move(d));
}

render::svg::SvgRenderer settings_for(const ir::PlotSpec& plot) {
  const ir::ThemeSpec theme = plot.theme.resolved();
  return render::svg::cell_settings(theme, theme.width.value_or(ir::kDefaultWidth), theme.height.value_or(ir::kDefaultHeight));
}

// What both roads do before drawing: the ceilings the figure states, the
// checker (the work its page rules do charged to `meter`), the strictness,
// then the sizes tested once the checker has spoken. The findings when the
// figure may be drawn; else its refusal.
std::variant<findings::Diagnostics, Refusal, PastCeiling> checked(const ir::Figure& figure, const data::Tables& tables,
                                                                  Strictness strictness, work::Meter* meter) {
  if (auto message = wire::past_ceiling(figure)) return PastCeiling{std::move(*message)};
  findings::Diagnostics list;
  try {
    list = legality::check_figure(figure, tables, meter);
  } catch (const work::Exhausted& exhausted) {
    return PastCeiling{work::exhausted_message(exhausted)};
  }
  if (blocks(list, strictness)) return Refusal{std::move(list)};
  if (auto message = wire::size_past_ceiling(figure)) return PastCeiling{std::move(*message), std::move(list)};
  return list;
}

// The request's meter when the caller gives none: `own`, with the request's
// allowance.
work::Meter* meter_or_own(work::Meter* meter, work::Meter& own, const ir::Figure& figure, const data::Tables& tables,
                          bool gif) {
  if (meter) return meter;
  own = meter_for(figure, tables, 1.0, gif);
  return &own;
}

// The first plot of the figure beyond the work ceilings (those of the GIF
// road too with `gif`), as its message; the levels gathered to weigh them
// are charged to `meter`, but for the play levels' count `frames` when the
// caller has it.
std::optional<std::string> beyond_ceilings(const ir::Figure& figure, const data::Tables& tables, bool gif,
                                           work::Meter* meter, std::optional<std::size_t> frames = std::nullopt) {
  for (const ir::PlotSpec& plot : figure.plots())
    if (auto message = render::plan::work_ceiling(grammar::resolve_scopes(plot), tables, gif, meter, frames))
      return message;
  return std::nullopt;
}

// The rows of the tables the played layers of the figure's plot draw, each
// table once; none for a page.
double played_rows(const ir::Figure& figure, const data::Tables& tables) {
  const ir::PlotSpec* plot = figure.plot();
  if (!plot) return 0;
  const ir::PlotSpec resolved = grammar::resolve_scopes(*plot);
  std::vector<const data::DataFrame*> played;
  for (const ir::Layer& layer : resolved.layers)
    if (ir::own_binding(layer, ir::Channel::Play))
      if (const data::DataFrame* t = grammar::layer_table(resolved, layer, tables)) played.push_back(t);
  double rows = 0;
  for (const data::DataFrame* t : data::distinct_frames(played)) rows += static_cast<double>(t->nrows);
  return rows;
}

}  // namespace

Strictness strictness_from_env() {
  const char* v = std::getenv("KIV_STRICT");
  return v && std::strcmp(v, "0") == 0 ? Strictness::Lenient : Strictness::Strict;
}

Reads reads_of(const ir::Figure& figure, const data::Tables& tables) {
  // Each column counts once, however many plots and layers read it; a plot's
  // layers are walked for their tables first, so that many layers over one
  // table look at its columns once.
  std::set<std::pair<const data::DataFrame*, std::string>> seen;
  Reads out;
  for (const ir::PlotSpec& plot : figure.plots()) {
    std::vector<const data::DataFrame*> read;
    for (const ir::Layer& layer : plot.layers)
      if (const data::DataFrame* t = grammar::layer_table(plot, layer, tables)) read.push_back(t);
    const ir::ColumnSet named = plot.columns_named();
    for (const data::DataFrame* t : data::distinct_frames(read))
      for (const std::string& name : named) {
        if (!t->column(name) || !seen.emplace(t, name).second) continue;
        out.cells += static_cast<double>(t->nrows);
        if (const data::Texts* texts = t->str_col(name)) out.text_bytes += static_cast<double>(texts->byte_size());
      }
  }
  return out;
}

double allowance_for(const Reads& r, double played) {
  return std::min(limits::kCeilingUnits, limits::kFloorUnits + limits::kUnitsPerCell * r.cells +
                                             limits::kUnitsPerTextByte * r.text_bytes +
                                             limits::kGifUnitsPerPlayedRow * played);
}

double memory_allowance_for(const Reads& r) {
  return std::min(limits::kCeilingBytes,
                  limits::kFloorBytes + limits::kBytesPerCell * r.cells + limits::kBytesPerTextByte * r.text_bytes);
}

double allowance_of(const ir::Figure& figure, const data::Tables& tables, bool gif) {
  return allowance_for(reads_of(figure, tables), gif ? played_rows(figure, tables) : 0.0);
}

double memory_allowance_of(const ir::Figure& figure, const data::Tables& tables) {
  return memory_allowance_for(reads_of(figure, tables));
}

work::Meter meter_for(const ir::Figure& figure, const data::Tables& tables, double factor, bool gif) {
  return {.allowance = allowance_of(figure, tables, gif) * factor,
          .memory_allowance = memory_allowance_of(figure, tables) * factor,
          .factor = factor};
}

DrawingResult render_figure(const ir::Figure& figure, const data::Tables& tables, work::Meter* meter) {
  return render_figure_with(figure, tables, strictness_from_env(), meter);
}

FramesResult render_frames(const ir::Figure& figure, const data::Tables& tables, double scale, work::Meter* meter) {
  return render_frames_with(figure, tables, strictness_from_env(), scale, meter);
}

DrawingResult render_figure_with(const ir::Figure& figure, const data::Tables& tables, Strictness strictness,
                                 work::Meter* meter) {
  work::Meter own;
  meter = meter_or_own(meter, own, figure, tables, false);
  auto found = checked(figure, tables, strictness, meter);
  if (auto* refused = std::get_if<Refusal>(&found)) return std::move(*refused);
  if (auto* past = std::get_if<PastCeiling>(&found)) return std::move(*past);
  findings::Diagnostics list = std::get<findings::Diagnostics>(std::move(found));
  if (auto message = beyond_ceilings(figure, tables, false, meter)) return PastCeiling{std::move(*message)};

  std::string svg;
  try {
    if (const ir::PlotSpec* plot = figure.plot()) {
      render::svg::SvgRenderer settings = settings_for(*plot);
      settings.meter = meter;
      render::plan::Settled settled;
      render::plan::settle(settled, settings, *plot, tables);
      // A layout with no room for its panels is refused before a mark is
      // written, where nothing would be drawn anyway.
      if (strictness == Strictness::Strict)
        if (auto refused = settings.refusal_without_room(settled)) {
          append(list, std::move(*refused));
          return Refusal{std::move(list)};
        }
      render::Drawn drawn = settings.write(settled);
      svg = std::move(drawn.svg);
      append(list, std::move(drawn.diagnostics));
    } else {
      render::page::PageResult page =
          render::page::render(figure, tables, meter, strictness == Strictness::Strict);
      svg = std::move(page.svg);
      append(list, std::move(page.diagnostics));
    }
  } catch (const work::Exhausted& exhausted) {
    return PastCeiling{work::exhausted_message(exhausted)};
  }
  if (blocks(list, strictness)) return Refusal{std::move(list)};
  return Drawing{std::move(svg), std::move(list)};
}

FramesResult render_frames_with(const ir::Figure& figure, const data::Tables& tables, Strictness strictness,
                                double scale, work::Meter* meter) {
  work::Meter own;
  meter = meter_or_own(meter, own, figure, tables, true);
  auto found = checked(figure, tables, strictness, meter);
  if (auto* refused = std::get_if<Refusal>(&found)) return std::move(*refused);
  if (auto* past = std::get_if<PastCeiling>(&found)) return std::move(*past);
  findings::Diagnostics list = std::get<findings::Diagnostics>(std::move(found));

  // A page or a still plot has no frames to write: refused in the grammar's
  // words before any of the GIF's own ceilings is weighed.
  const ir::PlotSpec* plot = figure.plot();
  if (!plot) {
    list.push_back({std::string(kPageGifMessage), findings::DiagnosticLevel::Unsupported});
    return Refusal{std::move(list)};
  }
  std::vector<data::FrameLevel> levels;
  try {
    levels = render::svg::play_levels(*plot, tables, meter);
    if (levels.size() >= 2)
      if (auto message = beyond_ceilings(figure, tables, true, meter, levels.size()))
        return PastCeiling{std::move(*message)};
  } catch (const work::Exhausted& exhausted) {
    return PastCeiling{work::exhausted_message(exhausted)};
  }
  if (levels.size() < 2) {
    list.push_back({std::string(kStillGifMessage), findings::DiagnosticLevel::Unsupported});
    return Refusal{std::move(list)};
  }
  if (auto message = wire::gif_past_ceiling(figure, scale)) return PastCeiling{std::move(*message)};

  Frames out;
  out.count = levels.size();
  // The plot is settled once, in a place of its own that the frames' writer
  // keeps (with the meter made here when the caller gave none); every
  // frame's document is written from it.
  struct Settling {
    work::Meter own;
    render::svg::SvgRenderer settings;
    render::plan::Settled settled;
  };
  auto settling = std::make_shared<Settling>();
  settling->own = own;
  settling->settings = settings_for(*plot);
  settling->settings.meter = meter == &own ? &settling->own : meter;
  try {
    render::plan::settle(settling->settled, settling->settings, *plot, tables);
    if (strictness == Strictness::Strict)
      if (auto refused = settling->settings.refusal_without_room(settling->settled)) {
        append(list, std::move(*refused));
        return Refusal{std::move(list)};
      }
    // The findings are those of the whole document, every frame's marks
    // included, gathered without writing it: only the layers that report
    // findings are drawn, and their marks dropped once tallied.
    append(list, settling->settings
                     .write(settling->settled,
                            render::svg::ShownFrame{.index = 0, .alone = false, .findings_only = true})
                     .diagnostics);
  } catch (const work::Exhausted& exhausted) {
    return PastCeiling{work::exhausted_message(exhausted)};
  }
  out.document = [settling](std::size_t frame) {
    return settling->settings.write(settling->settled, render::svg::ShownFrame{.index = frame, .alone = true}).svg;
  };
  const double unit = grammar::hold_seconds(grammar::play_binding(grammar::resolve_scopes(*plot)));
  out.holds = data::frame_holds(levels);
  for (double& h : out.holds) h *= unit;

  if (blocks(list, strictness)) return Refusal{std::move(list)};
  out.diagnostics = std::move(list);
  return out;
}

std::string salted(std::string_view svg, std::string_view salt, work::Meter* meter) {
  return render::svg::salt_ids(svg, salt, meter);
}

}  // namespace kiv::driver
