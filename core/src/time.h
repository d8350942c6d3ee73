#pragma once
// Time units: a numeric column that holds moments (seconds since
// 1970-01-01T00:00:00) shown as dates or with the time of day.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::time {

enum class TimeUnit : std::uint8_t { Day, Second };
inline constexpr std::array<std::string_view, 2> kTimeUnitNames = {"day", "second"};
constexpr std::string_view name(TimeUnit u) { return kTimeUnitNames[static_cast<std::size_t>(u)]; }

}  // namespace kiv::time
