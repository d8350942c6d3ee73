#include "data/pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace kiv::data {

void advise_large_pages(const void* start, std::size_t bytes) {
  if (bytes < kLargePage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kLargePage - 1);
  if (last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void advise_large_block(const void* start, std::size_t bytes) {
  advise_large_pages(start, bytes);
  // Linux's synchronous collapse (MADV_COLLAPSE); refused where unknown.
  constexpr int kCollapseNow = 25;
  if (reinterpret_cast<std::uintptr_t>(start) % kLargePage == 0 && bytes >= kLargePage)
    ::madvise(const_cast<void*>(start), kLargePage, kCollapseNow);
}

namespace {

std::size_t whole_large_pages(std::size_t bytes) {
  if (bytes > SIZE_MAX - kLargePage) throw std::bad_alloc();
  return (bytes + kLargePage - 1) & ~(kLargePage - 1);
}

}  // namespace

void* allocate_buffer(std::size_t bytes) {
  if (bytes < kLargePage) return ::operator new(bytes);
  const std::size_t mapped = whole_large_pages(bytes);
  void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  ::madvise(p, mapped, MADV_HUGEPAGE);
  return p;
}

void free_buffer(void* start, std::size_t bytes) noexcept {
  if (bytes < kLargePage) {
    ::operator delete(start);
    return;
  }
  ::munmap(start, whole_large_pages(bytes));
}

}  // namespace kiv::data
