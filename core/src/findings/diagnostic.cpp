/*
 * Keeps lists of findings in shape: findings are appended, repeats dropped by text alone, and a
 * stretch of the list tested for anything that blocks drawing.
 */
#include "findings/diagnostic.h"

#include <algorithm>
#include <utility>

namespace kiv::findings {

void add_finding(Diagnostics& out, std::string message, DiagnosticLevel level) {
  out.push_back(Diagnostic{std::move(message), level});
}

void drop_repeated_messages(Diagnostics& list, std::unordered_set<std::string>& seen) {
  // A walk front to back, so that the first occurrence is the one kept.
  std::size_t out = 0;
  // Texts A, B, A, C leave A, B, C: C moves from slot 3 to slot 2, and the resize drops the tail.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!seen.insert(list[i].message).second) continue;
    // The guard avoids moving a finding onto itself, which could lose its message.
    if (out != i) list[out] = std::move(list[i]);
    ++out;
  }
  list.resize(out);
}

void drop_repeated_messages(Diagnostics& list) {
  std::unordered_set<std::string> seen;
  drop_repeated_messages(list, seen);
}

void append_sorted_errors(Diagnostics& list, std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  for (std::string& text : texts) list.push_back(Diagnostic{std::move(text), DiagnosticLevel::Error});
}

bool blocking_since(const Diagnostics& list, std::size_t since) {
  // A position past the end is clamped to it, so the range is empty and the answer false.
  return std::any_of(list.begin() + static_cast<std::ptrdiff_t>(std::min(since, list.size())), list.end(),
                     [](const Diagnostic& d) { return blocks(d.level); });
}

}  // namespace kiv::findings
