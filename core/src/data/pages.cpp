#include "data/pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace kiv::data {

namespace pages {
namespace {
// Makes a range large pages at once (newer systems; older ones refuse it).
#ifdef MADV_COLLAPSE
constexpr int kCollapse = MADV_COLLAPSE;
#else
constexpr int kCollapse = 25;
#endif

// The range of `bytes` bytes from the address `begin` (see
// advise_large_pages).
void advise_range(std::uintptr_t begin, std::size_t bytes) {
  if (bytes < kLargePage) return;
  // The small pages the range touches are mapped whole, so the range is
  // first widened to them: a buffer just past its block's header then starts
  // on the large page that holds the header.
  const std::uintptr_t page_begin = begin & ~(kSmallPage - 1);
  const std::uintptr_t page_end = (begin + bytes + kSmallPage - 1) & ~(kSmallPage - 1);
  const std::uintptr_t first = (page_begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = page_end & ~(kLargePage - 1);
  if (last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  // An allocator has often written its header on the first large page
  // already, so that page holds a small one and would go on taking small
  // ones: it is made one large page now, which costs one fault's work.
  ::madvise(reinterpret_cast<void*>(first), kLargePage, kCollapse);
}

}  // namespace
}  // namespace pages

void advise_large_pages(const void* start, std::size_t bytes) {
  pages::advise_range(reinterpret_cast<std::uintptr_t>(start), bytes);
}

std::size_t large_page_bytes(std::size_t bytes) {
  if (bytes < kLargePage || bytes > (std::size_t{1} << 60)) return bytes;
  return ((bytes + kSmallPage + kLargePage - 1) & ~(kLargePage - 1)) - kSmallPage;
}

std::size_t whole_large_pages(std::size_t bytes) noexcept {
  if (bytes > SIZE_MAX - kLargePage) return 0;
  return (bytes + kLargePage - 1) & ~(kLargePage - 1);
}

void* allocate_buffer(std::size_t bytes) {
  if (bytes < kLargePage) return ::operator new(bytes);
  // Through operator new, aligned on a large page, so that whatever counts
  // the bytes held (the command line's allocation hook) counts these too.
  const std::size_t whole = whole_large_pages(bytes);
  if (whole == 0) throw std::bad_alloc();
  void* p = ::operator new(whole, std::align_val_t{kLargePage});
  ::madvise(p, whole, MADV_HUGEPAGE);
  return p;
}

void free_buffer(void* start, std::size_t bytes) noexcept {
  if (bytes < kLargePage) {
    ::operator delete(start);
    return;
  }
  ::operator delete(start, std::align_val_t{kLargePage});
}

void* allocate_c_buffer(std::size_t bytes) noexcept {
  void* p = std::malloc(large_page_bytes(bytes));
  // By its address: none of it is written yet.
  if (p) pages::advise_range(reinterpret_cast<std::uintptr_t>(p), bytes);
  return p;
}

void free_c_buffer(void* start) noexcept { std::free(start); }

}  // namespace kiv::data
