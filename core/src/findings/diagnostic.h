#pragma once
// Findings: every rule break the checker or the renderer reports is one
// finished sentence with a level. The text is the finding's identity; there is
// no code or position beside it.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace kiv::findings {

enum class DiagnosticLevel : std::uint8_t {
  Error,        // the request has no reading
  Unsupported,  // valid grammar that this engine does not draw
  Warning,      // reported, and drawn anyway
};

struct Diagnostic {
  std::string message;
  DiagnosticLevel level = DiagnosticLevel::Error;

  bool operator==(const Diagnostic&) const = default;
};

// Findings in the order the checks ran.
using Diagnostics = std::vector<Diagnostic>;

// Appends one finding; most are errors.
void add_finding(Diagnostics& out, std::string message, DiagnosticLevel level = DiagnosticLevel::Error);

// Removes, in place, every finding whose text is already in `seen` (or met
// earlier in the list), adding each kept text to `seen`. The first occurrence
// keeps its place and its level; the survivors keep their order.
void drop_repeated_messages(Diagnostics& list, std::unordered_set<std::string>& seen);
// The same with a fresh set: how one plot's or one drawing's findings close.
void drop_repeated_messages(Diagnostics& list);

// Appends texts collected by a check that reports in byte order: sorted,
// adjacent repeats dropped, each as an Error.
void append_sorted_errors(Diagnostics& list, std::vector<std::string> texts);

// Whether a finding blocks drawing under strict mode.
constexpr bool blocks(DiagnosticLevel level) { return level != DiagnosticLevel::Warning; }

// Whether any finding from position `since` on is an Error or Unsupported.
bool blocking_since(const Diagnostics& list, std::size_t since);

}  // namespace kiv::findings
