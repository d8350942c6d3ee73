/*
 * Trims a colour text, lower-cases a copy and compares it with the two words that mean no paint.
 */
#include "color.h"

#include <cctype>
#include <string>

namespace kiv::color {

namespace {

std::string_view trim(std::string_view s) {
  // std::isspace is undefined for negative values other than EOF, hence the cast.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

bool paints_nothing(std::string_view text) {
  std::string lower(trim(text));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "none" || lower == "transparent";
}

}  // namespace kiv::color
