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
// The bytes of the blocks below kLargeBlock live now, and the most they
// have been: the heap reaches that far, and every byte of its reach was
// first touched once. `reached` is how far past `reached_before` it has
// grown since the work began (`reach_from_here`).
std::int64_t small_live = 0;
std::int64_t small_most = 0;
std::int64_t reached_before = 0;
std::int64_t reached = 0;
constexpr std::int64_t kNoStop = std::numeric_limits<std::int64_t>::max();
std::int64_t stop = kNoStop;
std::int64_t stopped = 0;

// A block is small by its usable size, so that it is counted alike when it
// is made and when it is given back.
bool small(std::int64_t usable) { return usable < static_cast<std::int64_t>(kLargeBlock); }

void* counted(void* p) {
  if (p) {
    const auto usable = static_cast<std::int64_t>(::malloc_usable_size(p));
    live += usable;
    ++made;
    if (small(usable)) {
      small_live += usable;
      if (small_live > small_most) {
        small_most = small_live;
        reached = small_most - reached_before;
      }
    }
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
  const auto usable = static_cast<std::int64_t>(::malloc_usable_size(p));
  live -= usable;
  if (small(usable)) small_live -= usable;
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

const std::int64_t* heap_reached() { return &reached; }

void reach_from_here() {
  reached_before = small_most;
  reached = 0;
}

void keep_the_heap() {
  // Below this size a block comes from the heap, whose freed room is used
  // again; above it, from a mapping of its own, every page of which is new.
  // The allocator starts this at 128 KiB and raises it as such blocks are
  // freed; it is set once at the allocator's own highest, so that a buffer
  // of a few megabytes made for each layer in turn is laid in the same
  // pages each time.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // And the heap's free top is given back to the system only past this,
  // not at each buffer freed there: pages given back and taken again are
  // first touched again.
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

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
