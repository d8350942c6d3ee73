/*
 * Parses an environment variable strictly into a factor: unset gives 1 silently, unusable text
 * gives 1 with a note.
 */
#include "bound.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kiv_cli::bound {

Factor factor_of(const char* text) {
  if (text == nullptr) return {};
  const std::string_view s(text);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops after a numeric prefix and also parses "inf", so "4x" fails the end check and
  // "inf" the finite one.
  if (r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v) && v > 0) return {.factor = v};
  return {.note = "kiv: KIV_WORK is not a positive number (\"" + std::string(s) + "\"); the default bound holds."};
}

Factor from_env() { return factor_of(std::getenv("KIV_WORK")); }

}  // namespace kiv_cli::bound
