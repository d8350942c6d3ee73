#pragma once
// Memory for large buffers (the request text, table columns): the first touch
// of every memory page costs a fault, so buffers of many pages ask the system
// for large (2 MiB) pages, which take one fault where small ones take 512.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiv::data {

// Buffers at least this large are worth large pages.
inline constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Asks for large pages over the whole large pages that lie inside the given
// range, before its memory is first touched. A hint: nothing changes when the
// system cannot, or the range holds no whole large page.
void advise_large_pages(const void* start, std::size_t bytes);

// advise_large_pages for a block whose first bytes are already written (a
// heap block's head): when the block starts on a large-page boundary, its
// first large page, already mapped in small pages, is made one large page.
void advise_large_block(const void* start, std::size_t bytes);

// Room for at least `count` elements in `values`, allocated once. A large
// one is rounded up so that the C library's block holding it (elements and
// the library's own head of a few bytes) is a whole number of large pages:
// the system then maps it on a large-page boundary, and all of it can take
// large pages, which it is asked to. Under another C library nothing is
// lost: the pages wholly inside the block are asked for as before.
template <class T>
void reserve_on_large_pages(std::vector<T>& values, std::size_t count) {
  // The glibc block's head before the elements, and the word it keeps after.
  constexpr std::size_t kHead = 16, kTail = 8;
  if (count > (SIZE_MAX - 2 * kLargePage) / sizeof(T) || count * sizeof(T) < kLargePage) {
    values.reserve(count);
    return;
  }
  const std::size_t block = (count * sizeof(T) + kHead + kTail + kLargePage - 1) & ~(kLargePage - 1);
  values.reserve((block - kHead - kTail) / sizeof(T));
  advise_large_block(reinterpret_cast<const char*>(values.data()) - kHead, block);
}

// Memory for a buffer of `bytes` bytes. From kLargePage up it is a mapping of
// its own, a whole number of large pages long (which the system places on a
// large-page boundary) and all of it asked for large pages; below, the
// ordinary heap's. Throws std::bad_alloc when there is none.
void* allocate_buffer(std::size_t bytes);
// Gives back what allocate_buffer(bytes) gave, with the same `bytes`.
void free_buffer(void* start, std::size_t bytes) noexcept;

// A standard allocator over allocate_buffer, for the vectors of large
// columns.
template <class T>
struct BufferAllocator {
  using value_type = T;
  BufferAllocator() = default;
  template <class U>
  BufferAllocator(const BufferAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
  T* allocate(std::size_t n) { return static_cast<T*>(allocate_buffer(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { free_buffer(p, n * sizeof(T)); }
  friend bool operator==(const BufferAllocator&, const BufferAllocator&) noexcept { return true; }
};

}  // namespace kiv::data
