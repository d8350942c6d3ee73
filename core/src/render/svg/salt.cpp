#include "render/svg/salt.h"

namespace kiv::render::svg {

namespace salt {
namespace {

bool keeps(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Inserts `insert` after every non-overlapping occurrence of `needle`,
// charging the meter with the bytes as they are written: a long salt before
// many ids makes a document many times the drawing's.
std::string insert_after(std::string_view text, std::string_view needle, std::string_view insert,
                         work::Meter* meter) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  work::DocumentMeter written{meter};
  std::size_t from = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, from)) {
    out.append(text, from, at + needle.size() - from);
    out.append(insert);
    from = at + needle.size();
    written.sync(out);
  }
  out.append(text, from);
  written.sync(out);
  return out;
}

std::string clean_salt(std::string_view salt) {
  std::string clean;
  for (char c : salt)
    if (keeps(c)) clean += c;
  return clean;
}

}  // namespace
}  // namespace salt

std::string salt_ids(std::string_view svg, std::string_view salt, work::Meter* meter) {
  using namespace salt;
  std::string clean = clean_salt(salt);
  if (clean.empty() || svg.find("id=\"") == std::string_view::npos) return std::string(svg);
  clean += '-';
  std::string ids = insert_after(svg, "id=\"", clean, meter);
  return insert_after(ids, "url(#", clean, meter);
}

}  // namespace kiv::render::svg
