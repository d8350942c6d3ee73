/*
 * Each lookup scans the arguments afresh from the front, keeping no parsed state.
 */
#include "flags.h"

#include <algorithm>

namespace kiv_cli {

bool has_flag(std::span<const std::string_view> args, std::string_view flag) {
  return std::find(args.begin(), args.end(), flag) != args.end();
}

std::optional<std::string> flag_value(std::span<const std::string_view> args, std::string_view flag) {
  auto it = std::find(args.begin(), args.end(), flag);
  // Absence is tested first, because advancing an end iterator is undefined.
  if (it == args.end() || std::next(it) == args.end()) return std::nullopt;
  return std::string(*std::next(it));
}

}  // namespace kiv_cli
