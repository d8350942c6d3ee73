/*
 * Walks the message once, byte by byte, copying what prints as it stands and replacing each
 * control character with its escape.
 */
#include "message.h"

#include <fmt/format.h>

namespace kiv_cli {

std::string one_line(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (std::size_t i = 0; i < message.size(); ++i) {
    const auto byte = static_cast<unsigned char>(message[i]);
    // The C1 controls are two bytes in UTF-8: 0xC2 then 0x80 to 0x9F.
    const bool c1 = byte == 0xC2 && i + 1 < message.size() && static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(message[i + 1]) <= 0x9F;
    if (byte >= 0x20 && byte != 0x7F && !c1) {
      out += message[i];
      continue;
    }
    switch (byte) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c1) {
          ++i;
          fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned char>(message[i]));
        } else {
          fmt::format_to(std::back_inserter(out), "\\u{:04x}", byte);
        }
    }
  }
  return out;
}

}  // namespace kiv_cli
