#pragma once
// Command-line flags: each is one whole argument, matched exactly anywhere
// after the program name.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kiv_cli {

// True when some argument equals `flag`.
bool has_flag(std::span<const std::string_view> args, std::string_view flag);

// The argument right after the first one equal to `flag`, whatever it holds
// (even another flag); none when the flag is absent or is the last argument.
std::optional<std::string> flag_value(std::span<const std::string_view> args, std::string_view flag);

}  // namespace kiv_cli
