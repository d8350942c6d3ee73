#include "render/svg/closing.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "grammar/tables.h"
#include "render/text.h"
#include "values/num.h"

namespace kiv::render::svg {

namespace closing {
namespace {

// Where the hash leaves text out, as [begin, end) ranges of the document.
using CutRange = std::pair<std::size_t, std::size_t>;

bool inside_cut(const CutRange& cut, std::size_t at, std::size_t size) {
  return at < cut.second && at + size > cut.first;
}

// Where `what` next starts at or after `from`, found by its part from
// `anchor` on: a search stops at every byte equal to the part's first one, so
// the part starting with a rarer byte ("d=\"" rather than "id=\"", whose
// 'i' every "circle", "fill" and "width" holds) is found much faster.
std::size_t find_anchored(std::string_view s, std::string_view what, std::size_t anchor, std::size_t from) {
  const std::string_view part = what.substr(anchor);
  for (std::size_t at = s.find(part, from + anchor); at != std::string_view::npos; at = s.find(part, at + 1))
    if (s.substr(at - anchor, anchor) == what.substr(0, anchor)) return at - anchor;
  return std::string_view::npos;
}

// The ranges the hash skips: the accessible name on the root, then every
// frame's shown or hidden display. Found in the document itself, so a
// drawing of tens of megabytes is never copied to be hashed.
std::vector<CutRange> hash_cuts(std::string_view svg) {
  std::vector<CutRange> cuts;
  CutRange name{0, 0};
  constexpr std::string_view kName = " role=\"img\" aria-label=\"";
  if (const std::size_t at = svg.find(kName); at != std::string_view::npos) {
    const std::size_t close = svg.find('"', at + kName.size());
    if (close != std::string_view::npos) {
      name = {at, close + 1};
      cuts.push_back(name);
    }
  }
  for (const std::string_view what : {std::string_view(" display=\"inline\""), std::string_view(" display=\"none\"")})
    for (std::size_t at = find_anchored(svg, what, 1, 0); at != std::string_view::npos;
         at = find_anchored(svg, what, 1, at + what.size()))
      if (!inside_cut(name, at, what.size())) cuts.emplace_back(at, at + what.size());
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

// Writes `prefix` after each occurrence of `first` or `second`. Neither text
// can start inside the other or inside a prefix, so this is the same as two
// passes, one per text. The document grows where it lies, its tail moved back
// piece by piece, so no second buffer of its size is ever touched. Each text
// is found from its byte at its anchor (see find_anchored).
void insert_after_each(std::string& s, std::string_view first, std::size_t first_anchor, std::string_view second,
                       std::size_t second_anchor, std::string_view prefix) {
  std::vector<std::size_t> ends;
  std::size_t next_first = find_anchored(s, first, first_anchor, 0);
  std::size_t next_second = find_anchored(s, second, second_anchor, 0);
  while (next_first != std::string::npos || next_second != std::string::npos) {
    const bool take_first =
        next_second == std::string::npos || (next_first != std::string::npos && next_first < next_second);
    const std::size_t end = take_first ? next_first + first.size() : next_second + second.size();
    ends.push_back(end);
    if (take_first) {
      next_first = find_anchored(s, first, first_anchor, end);
    } else {
      next_second = find_anchored(s, second, second_anchor, end);
    }
  }
  if (ends.empty()) return;
  const std::size_t old_size = s.size();
  s.resize(old_size + ends.size() * prefix.size());
  char* data = s.data();
  std::size_t tail_end = old_size;  // end of the part not yet moved
  for (std::size_t k = ends.size(); k-- > 0;) {
    const std::size_t shift = (k + 1) * prefix.size();
    const std::size_t from = ends[k];
    std::memmove(data + from + shift, data + from, tail_end - from);
    std::memcpy(data + from + shift - prefix.size(), prefix.data(), prefix.size());
    tail_end = from;
  }
}

std::string layer_table_suffix(const ir::PlotSpec& plot, const ir::Layer& layer) {
  const std::optional<std::string>& name = grammar::layer_table_name(plot, layer);
  return name ? fmt::format(" of `{}`", *name) : std::string{};
}

}  // namespace
}  // namespace closing

std::optional<std::string> panel_label(const plan::PanelKey& key) {
  if (key.col && key.row) return fmt::format("{} / {}", *key.col, *key.row);
  if (key.col) return *key.col;
  if (key.row) return *key.row;
  return std::nullopt;
}

std::optional<std::pair<std::optional<std::string>, marks::label::Crowding>> most_crowded_frame(
    std::size_t layer, std::size_t panel, const plan::PanelKey& key, std::size_t frame_count, const CrowdingMap& crowding) {
  std::optional<marks::label::Crowding> best;
  for (std::size_t f = 0; f < frame_count; ++f) {
    const auto it = crowding.find({.layer = layer, .panel = panel, .frame = f});
    if (it == crowding.end()) continue;
    if (!best || it->second.overlapping >= best->overlapping) best = it->second;
  }
  if (!best) return std::nullopt;
  return std::make_pair(panel_label(key), *best);
}

void tally_remarks(std::vector<findings::Diagnostic>& diagnostics, const MarkTallies& tallies, std::size_t layer_count,
                   std::span<const plan::PanelKey> panels, std::size_t frame_count) {
  if (auto d = tallies.swarm.remark()) diagnostics.push_back(std::move(*d));
  for (std::size_t i = 0; i < layer_count; ++i) {
    std::vector<std::pair<std::optional<std::string>, marks::label::Crowding>> list;
    for (std::size_t p = 0; p < panels.size(); ++p)
      if (auto pick = most_crowded_frame(i, p, panels[p], frame_count, tallies.crowding)) list.push_back(*pick);
    if (list.empty()) continue;
    if (auto d = marks::label::Crowding::remark(list, panels.size(), frame_count)) diagnostics.push_back(std::move(*d));
  }
}

void globe_remarks(std::vector<findings::Diagnostic>& diagnostics, const ir::PlotSpec& plot,
                   std::span<const GlobeTally> tallies) {
  const auto* view = std::get_if<ir::GlobeView>(&plot.coord.value);
  if (!view) return;
  for (std::size_t i = 0; i < tallies.size() && i < plot.layers.size(); ++i) {
    const GlobeTally& t = tallies[i];
    const std::string suffix = closing::layer_table_suffix(plot, plot.layers[i]);
    if (t.hidden > 0)
      diagnostics.push_back(
          {fmt::format("kiv: {} of {} row(s){} face away from `globe(turn = {}, tilt = {})` and are hidden behind the "
                       "sphere. Turn to face them, or put a second view beside this one with `|`.",
                       t.hidden, t.rows, suffix, num::shortest(view->turn), num::shortest(view->tilt)),
           findings::DiagnosticLevel::Warning});
    if (t.below_zero > 0)
      diagnostics.push_back(
          {fmt::format("kiv: {} row(s){} measure below zero, and a spike cannot point into the earth \u2014 they are "
                       "left undrawn. A bar here stands on the surface and measures outward; shift the column in the "
                       "host if the sign is a convention.",
                       t.below_zero, suffix),
           findings::DiagnosticLevel::Warning});
  }
}

std::optional<findings::Diagnostic> room_error(std::span<const PlotRect> panels, double width, double height) {
  for (const PlotRect& p : panels) {
    const bool narrow = p.width() < 1.0;
    const bool low = !narrow && p.height() < 1.0;
    if (!narrow && !low) continue;
    const bool many = panels.size() >= 2;
    const std::string_view dim = narrow ? "wide" : "tall";
    const std::string_view setting = narrow ? "width" : "height";
    const std::string_view around = many ? "its panels" : "its panel";
    return findings::Diagnostic{
        fmt::format(
            "kiv: the plot is {} px {}, and what is drawn around {}, the axes' numbers and names and any title, "
            "takes all of that: {} would be {} px {}, with no room to draw in. Give the plot more {}, "
            "`theme({} = )`, or take something from around {}.",
            num::fixed(narrow ? width : height, 0), dim, around, many ? "a panel" : "the panel",
            num::fixed(narrow ? p.width() : p.height(), 0), dim, setting, setting, around),
        findings::DiagnosticLevel::Error};
  }
  return std::nullopt;
}

std::optional<std::string> document_prefix(std::string_view svg) {
  using namespace closing;
  if (find_anchored(svg, "id=\"", 1, 0) == std::string_view::npos) return std::nullopt;
  // FNV-1a over the document with the cut ranges left out, read line by line
  // (a line's "\r\n" counts as "\n", and a last line without one gets one),
  // where a line naming its panel is left out whole.
  std::uint64_t hash = render::text::kFnvBasis;
  constexpr std::string_view kPanel = "data-kiv-panel";
  // A line that lies whole between two cuts is hashed where it lies; the
  // next mention of a panel at or after it tells whether it names one.
  std::size_t next_panel = 0;
  bool panel_known = false;
  const auto names_panel = [&](std::size_t first, std::size_t last) {
    if (!panel_known || next_panel < first) {
      next_panel = std::min(svg.find(kPanel, first), svg.size());
      panel_known = true;
    }
    return next_panel + kPanel.size() <= last;
  };
  // The rare line a cut runs through is gathered whole first.
  std::string joined;
  bool joining = false;
  const auto end_joined = [&](bool terminated) {
    std::string_view text(joined);
    if (terminated && !text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.find(kPanel) == std::string_view::npos)
      hash = render::text::fnv1a(render::text::fnv1a(hash, text), 0x0A);
    joined.clear();
    joining = false;
  };
  const char* const text = svg.data();
  const auto take = [&](std::size_t from, std::size_t to) {
    if (joining) {
      const void* found = std::memchr(text + from, '\n', to - from);
      const std::size_t nl = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text) : to;
      joined.append(text + from, nl - from);
      if (!found) return;
      end_joined(true);
      from = nl + 1;
    }
    while (from < to) {
      // The line is hashed as it is read (the multiplications, one after
      // another, take longer than finding its end); the hash is taken back
      // when the line turns out to name a panel, to end in "\r", or to run
      // into a cut.
      const std::uint64_t at_start = hash;
      std::uint64_t before_last = hash;
      std::size_t at = from;
      for (; at < to && text[at] != '\n'; ++at) {
        before_last = hash;
        hash = render::text::fnv1a(hash, static_cast<unsigned char>(text[at]));
      }
      if (at == to) {
        hash = at_start;
        joined.append(text + from, to - from);
        joining = true;
        return;
      }
      if (names_panel(from, at)) {
        hash = at_start;
      } else {
        if (at > from && text[at - 1] == '\r') hash = before_last;
        hash = render::text::fnv1a(hash, 0x0A);
      }
      from = at + 1;
    }
  };
  std::size_t from = 0;
  for (const CutRange& cut : hash_cuts(svg)) {
    if (cut.first < from) continue;
    take(from, cut.first);
    from = cut.second;
  }
  take(from, svg.size());
  if (!joined.empty()) end_joined(false);
  return fmt::format("g{:016x}-", hash);
}

void prefix_ids(std::string& svg) {
  const auto prefix = document_prefix(svg);
  if (!prefix) return;
  closing::insert_after_each(svg, "id=\"", 1, "url(#", 0, *prefix);
}

}  // namespace kiv::render::svg
