/*
 * Builds, joins and copies out text columns kept as one byte buffer and the end offset of each
 * row. The constructors reserve room and then add rows through push_back, so each offset passes
 * its size check.
 */
#include "data/texts.h"

namespace kiv::data {

namespace texts {
namespace {

template <class Range>
void append_each(Texts& texts, const Range& values) {
  // A first pass adds up the bytes so that both buffers are allocated once, before any row is
  // written.
  std::size_t bytes = 0;
  for (const auto& v : values) bytes += v.size();
  texts.reserve(values.size(), bytes);
  for (const auto& v : values) texts.push_back(v);
}

}  // namespace
}  // namespace texts

Texts::Texts(std::initializer_list<std::string_view> values) { texts::append_each(*this, values); }

Texts::Texts(const std::vector<std::string>& values) { texts::append_each(*this, values); }

Texts::Texts(const std::vector<std::string_view>& values) { texts::append_each(*this, values); }

Texts::Texts(std::size_t count, std::string_view value) {
  reserve(count, count * value.size());
  for (std::size_t i = 0; i < count; ++i) push_back(value);
}

void Texts::reserve(std::size_t rows, std::size_t bytes) {
  ends_.reserve(rows);
  bytes_.reserve(bytes);
}

void Texts::append(const Texts& more) {
  const std::size_t shift = bytes_.size();
  end_offset(shift + more.bytes_.size());  // refused before anything changes
  bytes_.insert(bytes_.end(), more.bytes_.begin(), more.bytes_.end());
  // Incoming ends count from their own buffer's start: ends 2 and 3 appended after 4 bytes become
  // 6 and 7.
  for (const Offset end : more.ends_) ends_.push_back(end_offset(shift + end));
}

std::vector<std::string> Texts::strings() const {
  std::vector<std::string> out;
  out.reserve(size());
  for (std::string_view v : *this) out.emplace_back(v);
  return out;
}

bool operator==(const Texts& a, const std::vector<std::string>& b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace kiv::data
