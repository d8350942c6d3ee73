#pragma once
// Reproducible scatter: numbers that look random but follow from a seed
// alone, so a jittered point, a nudged label or a layout's starting place
// lands the same way on every run.
#include <cstdint>

namespace kiv::mix {

// The golden-ratio increment of a SplitMix64 step; also a good odd
// multiplier for spreading a row number across the bits of a seed.
inline constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ull;

// One SplitMix64 step from `seed` as the state: a number in [0, 1).
inline double unit(std::uint64_t seed) {
  std::uint64_t z = seed + kGolden;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z = z ^ (z >> 31);
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

}  // namespace kiv::mix
