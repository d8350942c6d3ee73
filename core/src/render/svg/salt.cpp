#include "render/svg/salt.h"

namespace kiv::render::svg {

namespace {

bool keeps(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Inserts `insert` after every non-overlapping occurrence of `needle`.
std::string insert_after(std::string_view text, std::string_view needle, std::string_view insert) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  std::size_t from = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, from)) {
    out.append(text, from, at + needle.size() - from);
    out.append(insert);
    from = at + needle.size();
  }
  out.append(text, from);
  return out;
}

std::string clean_salt(std::string_view salt) {
  std::string clean;
  for (char c : salt)
    if (keeps(c)) clean += c;
  return clean;
}

std::size_t occurrences(std::string_view text, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size()))
    ++n;
  return n;
}

}  // namespace

std::size_t salted_size(std::string_view svg, std::string_view salt) {
  const std::size_t clean = clean_salt(salt).size();
  if (clean == 0 || svg.find("id=\"") == std::string_view::npos) return svg.size();
  // The prefix goes after each `id="` of the document, then after each
  // `url(#` of the result: a salt never holds either.
  return svg.size() + (clean + 1) * (occurrences(svg, "id=\"") + occurrences(svg, "url(#"));
}

std::string salt_ids(std::string_view svg, std::string_view salt) {
  std::string clean = clean_salt(salt);
  if (clean.empty() || svg.find("id=\"") == std::string_view::npos) return std::string(svg);
  clean += '-';
  std::string ids = insert_after(svg, "id=\"", clean);
  return insert_after(ids, "url(#", clean);
}

}  // namespace kiv::render::svg
