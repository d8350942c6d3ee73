/*
 * Joins words into readable lists with two templates, one for prose and one for series and code
 * words. The exported functions only choose a template, a conjunction and a word pattern, so a
 * change in a template reaches every overload built on it.
 */
#include "values/prose.h"

#include <fmt/format.h>

namespace kiv::prose {

namespace {

// Prose lists: the comma stands before the conjunction once three or more
// words are joined.
template <typename S>
std::string list(std::span<const S> words, std::string_view conjunction) {
  // Sizes below three return here, so the loop's comma never reaches a pair and words.back() never
  // meets an empty span.
  switch (words.size()) {
    case 0: return {};
    case 1: return std::string(words[0]);
    case 2: return fmt::format("{} {} {}", words[0], conjunction, words[1]);
    default: break;
  }
  std::string out;
  // Stops before the last word: for a, b, c it leaves "a, b, " and the return adds "and c".
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    out += words[i];
    out += ", ";
  }
  return fmt::format("{}{} {}", out, conjunction, words.back());
}

// Series and code lists: no comma before the conjunction; `pattern` writes
// each word.
template <typename S>
std::string series_list(std::span<const S> words, std::string_view conjunction, fmt::format_string<const S&> pattern) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The separator goes before each word but the first. With three words, i = 1 writes ", " and i
    // = 2 writes " and "; with two, i = 1 is already last, so no comma appears.
    if (i > 0) out += (i + 1 == words.size()) ? fmt::format(" {} ", conjunction) : std::string(", ");
    // Words are passed as arguments, so braces inside one are copied literally.
    fmt::format_to(std::back_inserter(out), pattern, words[i]);
  }
  return out;
}

template <typename S>
std::string backtick_list(std::span<const S> words, std::string_view conjunction) {
  return series_list(words, conjunction, "`{}`");
}

}  // namespace

// Both overloads are needed because a span of strings does not convert to a span of string views.
std::string and_list(std::span<const std::string> words) { return list(words, "and"); }
std::string and_list(std::span<const std::string_view> words) { return list(words, "and"); }
std::string or_list(std::span<const std::string> words) { return list(words, "or"); }
std::string or_list(std::span<const std::string_view> words) { return list(words, "or"); }

std::string series(std::span<const std::string> words) { return series_list(words, "and", "{}"); }

std::string code_list(std::span<const std::string> words) { return backtick_list(words, "and"); }
std::string code_list(std::span<const std::string_view> words) { return backtick_list(words, "and"); }
std::string code_list_or(std::span<const std::string> words) { return backtick_list(words, "or"); }
std::string code_list_or(std::span<const std::string_view> words) { return backtick_list(words, "or"); }

}  // namespace kiv::prose
