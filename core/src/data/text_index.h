#pragma once
// Numbers the distinct texts it is given, in first-given order, for work that
// meets a text per row of a large column: the distinct values of a column, a
// colour or a shape looked up per row.
//
// A text column of a million rows often holds a handful of values; the
// standard hash set pays a node walk, a full hash and a library call per
// comparison for each row. Here each row costs a short inline hash over whole
// words, one probe of a flat table and an inline word-wise comparison.
//
// The index borrows its texts: every text given to `insert` must outlive it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "data/texts.h"

namespace kiv::data {

namespace text_words {

inline std::uint64_t load8(const char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
inline std::uint64_t load4(const char* p) noexcept {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
// A full 64-bit finaliser: every input bit reaches the low bits the table
// keeps. (One multiply folded by halves does not: a short text read as the
// same 4-byte word in both halves cancelled itself out of the low bits, and
// texts like "c0".."c999" crowded a handful of slots.)
inline std::uint64_t mix(std::uint64_t x) noexcept {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

}  // namespace text_words

// A hash of the text's bytes and length (equal texts, equal hashes). Texts of
// 8 bytes or more are read as 8-byte words, the last one overlapping the one
// before it; shorter ones as two overlapping 4-byte words or three bytes.
inline std::uint64_t text_hash(std::string_view s) noexcept {
  using namespace text_words;
  const char* p = s.data();
  const std::size_t n = s.size();
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) h = mix(h ^ load8(p + i));
    return mix(h ^ load8(p + n - 8));
  }
  if (n >= 4) return mix(h ^ (load4(p) | (load4(p + n - 4) << 32)));
  if (n > 0) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
    return mix(h ^ (byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16)));
  }
  return mix(h);
}

// Byte-wise equality, word by word and without a library call.
inline bool same_text(std::string_view a, std::string_view b) noexcept {
  using namespace text_words;
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (load8(p + i) != load8(q + i)) return false;
    return load8(p + n - 8) == load8(q + n - 8);
  }
  if (n >= 4) return load4(p) == load4(q) && load4(p + n - 4) == load4(q + n - 4);
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != q[i]) return false;
  return true;
}

class TextIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // The text's number and true when it is new (numbers count up from 0 in
  // first-given order), else its earlier number and false.
  std::pair<std::size_t, bool> insert(std::string_view text) {
    if (slots_.empty()) grow();
    const std::uint64_t h = text_hash(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.number == npos) return {add(i, h, text), true};
      if (s.hash == h && same_text(texts_[s.number], text)) return {s.number, false};
    }
  }
  // The text's number; npos when it was never given.
  std::size_t find(std::string_view text) const noexcept {
    if (texts_.empty()) return npos;
    const std::uint64_t h = text_hash(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.number == npos) return npos;
      if (s.hash == h && same_text(texts_[s.number], text)) return s.number;
    }
  }
  std::size_t size() const noexcept { return texts_.size(); }
  bool empty() const noexcept { return texts_.empty(); }
  // The distinct texts by number, that is in first-given order.
  std::span<const std::string_view> texts() const noexcept { return texts_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t number = npos;  // npos: an empty slot
  };
  // Doubles the table (at least 16 slots).
  void grow();
  // Numbers a new text, which probing placed in the empty slot `at`. The
  // table is kept at most half full; while it is small it also grows rather
  // than let a text sit past its home slot, so that a column of a few values
  // finds each at the first probe (a probe count that varies from row to row
  // is a branch the processor cannot foresee).
  std::size_t add(std::size_t at, std::uint64_t hash, std::string_view text);

  std::vector<Slot> slots_;  // a power of two of them, or none
  std::vector<std::string_view> texts_;
};

// Gives `index` every value of the column in row order.
void add_distinct(TextIndex& index, const Texts& values);

}  // namespace kiv::data
