/*
 * Joins words and names into the list forms that the checks' messages are built from. The list
 * functions are thin overloads, for owned strings and for views, over a few templates that fix the
 * separators: prose lists put a comma before the conjunction, series and code lists don't. The
 * later functions turn marks and transforms into their written names and combine those into one
 * expression. No function keeps state, and each keeps the order of its input.
 */
#include "legality/phrasing.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace kiv::legality {

namespace {

constexpr std::string_view kDefaultMark = " (the default)";

// Prose lists: the comma stands before the conjunction once three or more
// words are joined.
template <typename S>
std::string prose_list(std::span<const S> words, std::string_view conjunction) {
  // Empty input has to leave here, because `words.back()` below is undefined on an empty span. Two
  // words give "a and b", three give "a, b, and c".
  switch (words.size()) {
    case 0: return {};
    case 1: return std::string(words[0]);
    case 2: return fmt::format("{} {} {}", words[0], conjunction, words[1]);
    default: break;
  }
  std::string out;
  // Each word but the last takes a trailing ", ", so the conjunction can follow directly: "a, b, "
  // and then "and c".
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
    // The conjunction replaces the last separator, so three words give "a, b and c" and a single
    // word gets no separator at all.
    if (i > 0) out += (i + 1 == words.size()) ? fmt::format(" {} ", conjunction) : std::string(", ");
    fmt::format_to(std::back_inserter(out), pattern, words[i]);
  }
  return out;
}

template <typename S>
std::string backtick_list(std::span<const S> words, std::string_view conjunction) {
  return series_list(words, conjunction, "`{}`");
}

// Keeps the backticked names apart, so a caller can join them with `and_list` and get the comma
// that `backtick_list` leaves out.
template <typename S>
std::vector<std::string> quote_each(std::span<const S> names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const auto& n : names) out.push_back(fmt::format("`{}`", n));
  return out;
}

}  // namespace

// Goes by the first character alone: a lower-case vowel gives "an", anything else, capitals
// included, gives "a". The empty word is tested first because `front()` needs a character.
std::string_view article(std::string_view word) {
  if (word.empty()) return "a";
  switch (word.front()) {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u': return "an";
    default: return "a";
  }
}

std::string and_list(std::span<const std::string> words) { return prose_list(words, "and"); }
std::string and_list(std::span<const std::string_view> words) { return prose_list(words, "and"); }
std::string or_list(std::span<const std::string> words) { return prose_list(words, "or"); }
std::string or_list(std::span<const std::string_view> words) { return prose_list(words, "or"); }

std::string series(std::span<const std::string> words) { return series_list(words, "and", "{}"); }

std::string code_list(std::span<const std::string> words) { return backtick_list(words, "and"); }
std::string code_list(std::span<const std::string_view> words) { return backtick_list(words, "and"); }
std::string code_list_or(std::span<const std::string> words) { return backtick_list(words, "or"); }
std::string code_list_or(std::span<const std::string_view> words) { return backtick_list(words, "or"); }

std::vector<std::string> quoted(std::span<const std::string> names) { return quote_each(names); }
std::vector<std::string> quoted(std::span<const std::string_view> names) { return quote_each(names); }

// The order of the values carries meaning, since the first is marked as the default: a, b gives
// "a" (the default), "b".
std::string advise(std::span<const std::string_view> values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    fmt::format_to(std::back_inserter(out), "\"{}\"{}", values[i], i == 0 ? kDefaultMark : std::string_view{});
  }
  return out;
}

std::string_view transform_name(ir::Transform t) { return ir::name(t); }
std::string_view mark_name(ir::Mark m) { return ir::name(m); }
std::string_view channel_name(ir::Channel c) { return ir::name(c); }

std::vector<std::string_view> transform_keywords(std::span<const ir::Transform> transforms) {
  std::vector<std::string_view> out;
  out.reserve(transforms.size());
  for (ir::Transform t : transforms) out.push_back(transform_name(t));
  return out;
}

std::vector<std::string_view> expression_words(ir::Mark mark, std::span<const ir::Transform> transforms) {
  std::vector<std::string_view> out;
  out.reserve(transforms.size() + 1);
  out.push_back(mark_name(mark));
  for (ir::Transform t : transforms) out.push_back(transform_name(t));
  return out;
}

// With no transforms this is the mark's name alone. The joined view refers to the temporary
// vector, which lives until the whole `format` expression is done.
std::string expression(ir::Mark mark, std::span<const ir::Transform> transforms) {
  return fmt::format("{}", fmt::join(expression_words(mark, transforms), " * "));
}

}  // namespace kiv::legality
