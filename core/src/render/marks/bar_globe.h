#pragma once
// Bars on the globe: each row a spike, a straight line rising from its place
// on the sphere, whose length shows its value against the top of the
// panel's z range (the longest 0.4 of the radius). Spikes are painted from
// the back of the globe to the front; one rooted behind the sphere shows
// only the part that rises past the outline.
#include <optional>
#include <string>
#include <string_view>

#include "data/frame.h"
#include "ir/layer.h"
#include "render/context.h"
#include "render/globe.h"
#include "render/marks/shared.h"

namespace kiv::render::marks::bar {

// The spike of one place, as fractions of the globe's radius: from the
// surface (or the outline, behind the sphere) to 1 + length.
struct SpikeReach {
  double base = 1.0;
  double tip = 1.0;
};

// The reach of a spike at a place whose cosine of angular distance from the
// view centre is `cos_c`, with length `length` (a fraction of the radius);
// none when no part of it shows.
std::optional<SpikeReach> spike_reach(double cos_c, double length);

// The spike length of a value against the top of the z range:
// 0.4 × min(v / z_max, 1).
double spike_length(double value, double z_max);

// Writes the layer's clip group and one line per drawable row; nothing at
// all when x, y or z names no number column of the table or the top of the
// z range is not above 0. Rows with a value below 0 or not a number make no
// spike. The painter's sort of the spikes is charged to `meter`.
void write_bars_globe(std::string& out, const ir::Layer& layer, const data::DataFrame& table, const Whole& whole,
                      const globe::Globe& globe, std::string_view x_field, std::string_view y_field,
                      std::string_view z_field, double z_high, std::string_view clip_id, const Paint& paint,
                      work::Meter* meter = nullptr);

}  // namespace kiv::render::marks::bar
