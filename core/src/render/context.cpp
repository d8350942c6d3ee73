/*
 * Finds the table a layer draws from, and works out category lists, category places and numeric
 * scales over the frames of the plot. Worked-out answers are kept in the record's mutable caches
 * by column, with first_places building on categories and channel_scale on scale. Kept entries are
 * not worked out again, so frames, table and shared must be complete before the first question.
 */
#include "render/context.h"

#include <cmath>

#include "grammar/tables.h"

namespace kiv::render {

const data::DataFrame* RenderContext::resolve_data(const ir::Layer& layer) const {
  if (!frames || !spec) return nullptr;
  return grammar::layer_table(*spec, layer, *frames);
}

const std::vector<std::string>& Whole::categories(std::string_view field) const {
  if (shared) {
    const auto found = shared->find(field);
    if (found != shared->end() && !found->second.empty()) return found->second;
  }
  const auto seen = seen_categories.find(field);
  if (seen != seen_categories.end()) return seen->second;
  std::vector<const data::DataFrame*> all;
  all.reserve(frames.size() + 1);
  if (table) all.push_back(table);
  for (const auto* f : frames)
    if (f) all.push_back(f);
  // Map entries stay put as others are added, so the returned reference outlasts later look-ups of
  // other fields.
  return seen_categories.emplace(std::string(field), data::categories_across(all, field, meter)).first->second;
}

const std::unordered_map<std::string_view, std::size_t>& Whole::first_places(std::string_view field) const {
  const auto seen = seen_places.find(field);
  if (seen != seen_places.end()) return seen->second;
  // The views point into the kept list, which lives as long as this record.
  const std::vector<std::string>& cats = categories(field);
  std::unordered_map<std::string_view, std::size_t> places;
  places.reserve(cats.size());
  // emplace leaves an existing key alone, so a repeated category keeps its first place: a, b, a
  // gives a 0 and b 1.
  for (std::size_t k = 0; k < cats.size(); ++k) places.emplace(cats[k], k);
  return seen_places.emplace(std::string(field), std::move(places)).first->second;
}

scale::ChannelScale Whole::scale(std::string_view field, const ir::ChannelDef* encoding) const {
  const bool log = encoding && encoding->scale == ir::ScaleType::Log;
  const double base = log ? log_base_of(*encoding) : 0.0;
  const auto bounds = encoding ? usable_limits(encoding->limits)
                               : std::pair<std::optional<double>, std::optional<double>>{};
  // Limits are not part of the key: the domain is kept without them and each call applies its own
  // bounds, so encodings that differ only in limits share one entry.
  for (const SeenDomain& seen : seen_domains)
    if (seen.field == field && seen.log == log && seen.base == base) return seen.domain.within(bounds);
  // The domain spans the values' extremes: a table that several frames share
  // (a still layer's) adds nothing the second time.
  const std::vector<const data::DataFrame*> distinct = data::distinct_frames(frames);
  std::size_t total = 0;
  for (const auto* f : distinct)
    if (const auto* v = f ? f->float_col(field) : nullptr) total += v->size();
  // Charged before the values are copied, and only when the domain is first worked out; a kept one
  // has already returned above.
  work::charge(meter, work::Kind::RowsRead, static_cast<double>(total));
  std::vector<double> values;
  values.reserve(total);
  for (const auto* f : distinct)
    if (const auto* v = f ? f->float_col(field) : nullptr) values.insert(values.end(), v->begin(), v->end());
  const scale::ChannelScale domain = scale::ChannelScale::of_parts(values, log, {}, base);
  seen_domains.push_back({.field = std::string(field), .log = log, .base = base, .domain = domain});
  return domain.within(bounds);
}

scale::ChannelScale Whole::channel_scale(const ir::Layer& layer, ir::Channel channel) const {
  const auto bound = layer.encodings.find(channel);
  if (bound == layer.encodings.end()) return {};
  for (const auto* f : frames) {
    const auto* v = f ? f->float_col(bound->second.field) : nullptr;
    // One non-empty number column is enough: scale then reads every frame itself, so an empty
    // first panel does not decide the answer.
    if (v && !v->empty()) return scale(bound->second.field, &bound->second);
  }
  return {};
}

}  // namespace kiv::render
