#include "allocation.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "data/pages.h"

namespace kiv_cli::allocation {
namespace {

// Blocks from this size up are laid on large pages (see large_block).
constexpr std::size_t kLargeBlock = 2 * kiv::data::kLargePage;

std::int64_t live = 0;
std::int64_t made = 0;
constexpr std::int64_t kNoStop = std::numeric_limits<std::int64_t>::max();
std::int64_t stop = kNoStop;
std::int64_t stopped = 0;

void* counted(void* p) {
  if (p) {
    live += static_cast<std::int64_t>(::malloc_usable_size(p));
    ++made;
  }
  return p;
}

// A block of many large pages' worth is laid on whole large pages, and
// asked for large pages, before anything touches it: each small page's first
// touch costs a fault, and a large block would take 512 where a large page
// takes one.
void* large_block(std::size_t n) {
  const std::size_t whole = kiv::data::whole_large_pages(n);
  void* p = nullptr;
  if (whole == 0 || ::posix_memalign(&p, kiv::data::kLargePage, whole) != 0) return nullptr;
  ::madvise(p, whole, MADV_HUGEPAGE);
  return p;
}

void* allocate(std::size_t n) {
  if (n >= kLargeBlock) return counted(large_block(n));
  return counted(std::malloc(n == 0 ? 1 : n));
}

void* allocate(std::size_t n, std::align_val_t a) {
  void* p = nullptr;
  const std::size_t alignment = std::max(static_cast<std::size_t>(a), sizeof(void*));
  if (::posix_memalign(&p, alignment, n == 0 ? 1 : n) != 0) return nullptr;
  return counted(p);
}

void release(void* p) noexcept {
  if (!p) return;
  live -= static_cast<std::int64_t>(::malloc_usable_size(p));
  std::free(p);
}

// A throwing form's block: none is the system's refusal; one that takes
// the count past the hard stop is given back and refused too, once.
void* or_throw(void* p) {
  if (!p) throw std::bad_alloc();
  if (live > stop) {
    stopped = live;
    stop = kNoStop;
    release(p);
    throw Stopped();
  }
  return p;
}

}  // namespace

const std::int64_t* live_bytes() { return &live; }

const std::int64_t* blocks_made() { return &made; }

const char* Stopped::what() const noexcept { return "the bytes live passed the hard stop"; }

void stop_past(double bytes) {
  stop = bytes >= 0 && bytes < static_cast<double>(kNoStop) ? static_cast<std::int64_t>(bytes) : kNoStop;
}

std::int64_t stopped_at() { return stopped; }

}  // namespace kiv_cli::allocation

namespace alloc = kiv_cli::allocation;

void* operator new(std::size_t n) { return alloc::or_throw(alloc::allocate(n)); }
void* operator new[](std::size_t n) { return alloc::or_throw(alloc::allocate(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return alloc::allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return alloc::allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return alloc::or_throw(alloc::allocate(n, a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return alloc::or_throw(alloc::allocate(n, a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return alloc::allocate(n, a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return alloc::allocate(n, a); }

void operator delete(void* p) noexcept { alloc::release(p); }
void operator delete[](void* p) noexcept { alloc::release(p); }
void operator delete(void* p, std::size_t) noexcept { alloc::release(p); }
void operator delete[](void* p, std::size_t) noexcept { alloc::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { alloc::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { alloc::release(p); }
void operator delete(void* p, std::align_val_t) noexcept { alloc::release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { alloc::release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { alloc::release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { alloc::release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { alloc::release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { alloc::release(p); }
