#include "render/svg/closing.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "num.h"

namespace kiv::render::svg {

namespace {

// Removes every occurrence of `what` in place: the document can be tens of
// megabytes, and a fresh buffer per pass costs a page fault per 4 KiB.
void erase_all(std::string& s, std::string_view what) {
  std::size_t kept = 0;
  std::size_t from = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, from)) {
    std::copy(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(at),
              s.begin() + static_cast<std::ptrdiff_t>(kept));
    kept += at - from;
    from = at + what.size();
  }
  if (from == 0) return;
  const std::size_t tail = s.size() - from;
  std::copy(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), s.begin() + static_cast<std::ptrdiff_t>(kept));
  s.resize(kept + tail);
}

// Writes `prefix` after each occurrence of `first` or `second`, in one pass
// into one new buffer. Neither text can start inside the other or inside a
// prefix, so this is the same as two passes, one per text.
void insert_after_each(std::string& s, std::string_view first, std::string_view second, std::string_view prefix) {
  // Each text's next place is looked up again only once passed, so a text
  // that is rare or absent is not searched for to the end at every match.
  std::size_t next_first = s.find(first);
  std::size_t next_second = s.find(second);
  if (next_first == std::string::npos && next_second == std::string::npos) return;
  std::string out;
  out.reserve(s.size() + 1024);
  std::size_t from = 0;
  while (next_first != std::string::npos || next_second != std::string::npos) {
    const bool take_first =
        next_second == std::string::npos || (next_first != std::string::npos && next_first < next_second);
    const std::size_t end = take_first ? next_first + first.size() : next_second + second.size();
    out.append(s, from, end - from);
    out += prefix;
    from = end;
    if (take_first) {
      next_first = s.find(first, from);
    } else {
      next_second = s.find(second, from);
    }
  }
  out.append(s, from, std::string::npos);
  s = std::move(out);
}

std::string layer_table_suffix(const ir::PlotSpec& plot, const ir::Layer& layer) {
  const std::optional<std::string>& name = layer.data ? layer.data : plot.data;
  return name ? fmt::format(" of `{}`", *name) : std::string{};
}

}  // namespace

std::optional<std::string> panel_label(const PanelKey& key) {
  if (key.col && key.row) return fmt::format("{} / {}", *key.col, *key.row);
  if (key.col) return *key.col;
  if (key.row) return *key.row;
  return std::nullopt;
}

std::optional<std::pair<std::optional<std::string>, marks::label::Crowding>> most_crowded_frame(
    std::size_t layer, std::size_t panel, const PanelKey& key, std::size_t frame_count, const CrowdingMap& crowding) {
  std::optional<marks::label::Crowding> best;
  for (std::size_t f = 0; f < frame_count; ++f) {
    const auto it = crowding.find({layer, panel, f});
    if (it == crowding.end()) continue;
    if (!best || it->second.overlapping >= best->overlapping) best = it->second;
  }
  if (!best) return std::nullopt;
  return std::make_pair(panel_label(key), *best);
}

void tally_remarks(std::vector<legality::Diagnostic>& diagnostics, const MarkTallies& tallies,
                   std::size_t layer_count, std::span<const PanelKey> panels, std::size_t frame_count) {
  if (auto d = tallies.swarm.remark()) diagnostics.push_back(std::move(*d));
  for (std::size_t i = 0; i < layer_count; ++i) {
    std::vector<std::pair<std::optional<std::string>, marks::label::Crowding>> list;
    for (std::size_t p = 0; p < panels.size(); ++p)
      if (auto pick = most_crowded_frame(i, p, panels[p], frame_count, tallies.crowding)) list.push_back(*pick);
    if (list.empty()) continue;
    if (auto d = marks::label::Crowding::remark(list, panels.size(), frame_count)) diagnostics.push_back(std::move(*d));
  }
}

void globe_remarks(std::vector<legality::Diagnostic>& diagnostics, const ir::PlotSpec& plot,
                   std::span<const GlobeTally> tallies) {
  const auto* view = std::get_if<ir::GlobeView>(&plot.coord.value);
  if (!view) return;
  for (std::size_t i = 0; i < tallies.size() && i < plot.layers.size(); ++i) {
    const GlobeTally& t = tallies[i];
    const std::string suffix = layer_table_suffix(plot, plot.layers[i]);
    if (t.hidden > 0)
      diagnostics.push_back(
          {fmt::format("kiv: {} of {} row(s){} face away from `globe(turn = {}, tilt = {})` and are hidden behind the "
                       "sphere. Turn to face them, or put a second view beside this one with `|`.",
                       t.hidden, t.rows, suffix, num::shortest(view->turn), num::shortest(view->tilt)),
           legality::DiagnosticLevel::Warning});
    if (t.below_zero > 0)
      diagnostics.push_back(
          {fmt::format("kiv: {} row(s){} measure below zero, and a spike cannot point into the earth \u2014 they are "
                       "left undrawn. A bar here stands on the surface and measures outward; shift the column in the "
                       "host if the sign is a convention.",
                       t.below_zero, suffix),
           legality::DiagnosticLevel::Warning});
  }
}

std::optional<legality::Diagnostic> room_error(std::span<const PlotRect> panels, double width, double height) {
  for (const PlotRect& p : panels) {
    const bool narrow = p.width() < 1.0;
    const bool low = !narrow && p.height() < 1.0;
    if (!narrow && !low) continue;
    const bool many = panels.size() >= 2;
    const std::string_view dim = narrow ? "wide" : "tall";
    const std::string_view setting = narrow ? "width" : "height";
    const std::string_view around = many ? "its panels" : "its panel";
    return legality::Diagnostic{
        fmt::format("kiv: the plot is {} px {}, and what is drawn around {}, the axes' numbers and names and any title, "
                    "takes all of that: {} would be {} px {}, with no room to draw in. Give the plot more {}, "
                    "`theme({} = )`, or take something from around {}.",
                    num::fixed(narrow ? width : height, 0), dim, around, many ? "a panel" : "the panel",
                    num::fixed(narrow ? p.width() : p.height(), 0), dim, setting, setting, around),
        legality::DiagnosticLevel::Error};
  }
  return std::nullopt;
}

std::optional<std::string> document_prefix(std::string_view svg) {
  if (svg.find("id=\"") == std::string_view::npos) return std::nullopt;
  std::string copy(svg);
  constexpr std::string_view kName = " role=\"img\" aria-label=\"";
  if (const std::size_t at = copy.find(kName); at != std::string::npos) {
    const std::size_t close = copy.find('"', at + kName.size());
    if (close != std::string::npos) copy.erase(at, close + 1 - at);
  }
  erase_all(copy, " display=\"inline\"");
  erase_all(copy, " display=\"none\"");
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto mix = [&](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  std::size_t from = 0;
  while (from < copy.size()) {
    std::size_t end = copy.find('\n', from);
    const bool last = end == std::string::npos;
    if (last) end = copy.size();
    std::string_view line(copy.data() + from, end - from);
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find("data-kiv-panel") == std::string_view::npos) {
      for (char c : line) mix(static_cast<unsigned char>(c));
      mix(0x0A);
    }
    from = end + 1;
  }
  return fmt::format("g{:016x}-", hash);
}

void prefix_ids(std::string& svg) {
  const auto prefix = document_prefix(svg);
  if (!prefix) return;
  insert_after_each(svg, "id=\"", "url(#", *prefix);
}

}  // namespace kiv::render::svg
