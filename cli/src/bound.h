#pragma once
// The user's factor on the bound of a request's work: KIV_WORK, read once by
// the command line and passed down to the meter's allowances and the last
// resort. `KIV_WORK=4` allows four times as much work and memory.
#include <optional>
#include <string>

namespace kiv_cli::bound {

struct Factor {
  double factor = 1.0;
  // The one-line note for a value that is not a positive finite number,
  // which leaves the default bound in place.
  std::optional<std::string> note = std::nullopt;
};

// The factor `text` (the variable's value, or nullptr when it is unset)
// asks for: a positive finite decimal number, else 1.
Factor factor_of(const char* text);

// KIV_WORK's factor.
Factor from_env();

}  // namespace kiv_cli::bound
