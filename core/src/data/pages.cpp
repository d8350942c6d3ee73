#include "data/pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace kiv::data {

void advise_large_pages(const void* start, std::size_t bytes) {
  if (bytes < kLargePage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kLargePage - 1);
  if (last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace kiv::data
