#pragma once
// Beeswarm placement of `point * dodge` in flat panels: the points of each
// category slot (and of each dodge lane inside it) spread across the slot,
// nearest the centre first, so that they do not overlap; points that find no
// room are set against the slot edge and counted for one warning.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "data/frame.h"
#include "findings/diagnostic.h"
#include "ir/layer.h"
#include "render/marks/shared.h"
#include "work/meter.h"

namespace kiv::render::marks::point {

// What placement did, summed over layers and panels.
struct SwarmTally {
  std::vector<std::string> slots;  // categories where some point still overlaps another
  std::size_t points = 0;          // points placed
  std::size_t crowded = 0;         // points still overlapping another after placement
  // The names in `slots`, for looking one up.
  std::unordered_set<std::string> named{};

  // Lists a slot's name, unless it is listed already.
  void name_slot(const std::string& slot);
  void absorb(const SwarmTally& other);
  // A Warning when some point is crowded.
  std::optional<findings::Diagnostic> remark() const;
  bool operator==(const SwarmTally& other) const {
    return slots == other.slots && points == other.points && crowded == other.crowded;
  }
};

// Per-row screen geometry, changed in place by placement. Columns that
// would hold one value for every row are left empty: `depth` outside 3-D and
// globe panels, `r` when every row has `radius`.
struct DotGeometry {
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> depth;
  std::vector<double> r;
  double radius = 0.0;
  SwarmTally tally;

  double radius_at(std::size_t row) const { return r.empty() ? radius : r[row]; }
};

struct Swarm {
  std::optional<Dodge> dodge;
  bool band_x = true;  // categories on x, values on y

  // None without dodge, or unless exactly one axis is a Text column (a
  // missing column counts as numeric).
  static std::optional<Swarm> resolve(const ir::Layer& layer, const data::DataFrame& table, std::string_view x_field,
                                      std::string_view y_field);

  // Moves the first n rows across their slots. `pad` is half the outline
  // width; `slot_names` names the band axis' slots (may be null). The
  // candidates and points weighed are charged to `meter`, and so are the
  // slot width's sort, the filing of rows into slots (`bucket_steps`) and
  // each slot's sort by value.
  SwarmTally place(DotGeometry& geometry, double pad, const Panel& panel, std::span<const double> x_positions,
                   std::span<const double> y_positions, std::size_t n, const std::vector<std::string>* slot_names,
                   work::Meter* meter = nullptr) const;
};

// The steps `Swarm::place` charges for filing `rows` rows among `buckets`
// slots (a search of the slots for each row): rows × log2 buckets, at least
// one step a row.
double bucket_steps(std::size_t rows, std::size_t buckets);

// Offsets across the slot of rows taken in order of their value, given
// their coordinates along the value axis (u) and their reach (radius +
// pad, w), inside a half lane of `half_lane` px. The candidates made and the
// placed points each is weighed against are charged to `meter`.
std::vector<double> swarm_offsets(std::span<const double> u, std::span<const double> w, double half_lane,
                                  work::Meter* meter = nullptr);

}  // namespace kiv::render::marks::point
