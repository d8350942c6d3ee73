/*
 * Builds the text fragments that messages are assembled from. Single keywords come from ir::name,
 * the list functions map over them in order, and expression joins the resulting words into one
 * string.
 */
#include "grammar/phrasing.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace kiv::grammar {

namespace phrasing {
namespace {

constexpr std::string_view kDefaultMark = " (the default)";

template <typename S>
std::vector<std::string> quote_each(std::span<const S> names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const auto& n : names) out.push_back(fmt::format("`{}`", n));
  return out;
}

}  // namespace
}  // namespace phrasing

std::string_view article(std::string_view word) {
  // Calling front() on an empty view is undefined, so the empty word has to leave before the
  // switch.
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

std::vector<std::string> quoted(std::span<const std::string> names) { return phrasing::quote_each(names); }
std::vector<std::string> quoted(std::span<const std::string_view> names) { return phrasing::quote_each(names); }

std::string advise(std::span<const std::string_view> values) {
  using namespace phrasing;
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The separator goes before each value but the first, so none trails. The values solid and
    // dashed give "solid" (the default), "dashed"; an empty list gives an empty string.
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
  // One slot more than the transforms, for the mark.
  out.reserve(transforms.size() + 1);
  out.push_back(mark_name(mark));
  for (ir::Transform t : transforms) out.push_back(transform_name(t));
  return out;
}

std::string expression(ir::Mark mark, std::span<const ir::Transform> transforms) {
  // fmt::join only refers to the temporary vector, which lives until the end of this statement, so
  // the formatting must finish here; storing the joined view would leave it dangling.
  return fmt::format("{}", fmt::join(expression_words(mark, transforms), " * "));
}

}  // namespace kiv::grammar
