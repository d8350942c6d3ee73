/*
 * The slower side of an open-addressing table: growing it and numbering a text that probing did
 * not find. Slots keep the full hash, so growing places them again without reading the texts.
 */
#include "data/text_index.h"

#include <algorithm>

namespace kiv::data {

void TextIndex::grow() {
  // Starting at 16 and doubling keeps the size a power of two, which the mask needs.
  const std::size_t room = std::max<std::size_t>(slots_.size() * 2, 16);
  std::vector<Slot> wider(room);
  const std::size_t mask = room - 1;
  for (const Slot& s : slots_) {
    if (s.number == npos) continue;
    std::size_t i = static_cast<std::size_t>(s.hash) & mask;
    while (wider[i].number != npos) i = (i + 1) & mask;
    wider[i] = s;
  }
  slots_ = std::move(wider);
}

std::size_t TextIndex::add(std::size_t at, std::uint64_t hash, std::string_view text) {
  // 1024 slots (16 KiB) hold a few dozen texts each at its home slot.
  constexpr std::size_t kSpreadSlots = 1024;
  std::size_t mask = slots_.size() - 1;
  const bool displaced = at != (static_cast<std::size_t>(hash) & mask);
  // Counts the text being added: with 16 slots, the ninth gives 18 > 16 and doubles the table. The
  // probed slot is then stale, so probing starts again.
  if ((texts_.size() + 1) * 2 > slots_.size() || (displaced && slots_.size() < kSpreadSlots)) {
    grow();
    mask = slots_.size() - 1;
    at = static_cast<std::size_t>(hash) & mask;
    while (slots_[at].number != npos) at = (at + 1) & mask;
  }
  slots_[at] = Slot{.hash = hash, .number = texts_.size()};
  texts_.push_back(text);
  return texts_.size() - 1;
}

void add_distinct(TextIndex& index, const Texts& values) {
  for (const std::string_view v : values) index.insert(v);
}

}  // namespace kiv::data
