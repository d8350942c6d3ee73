#pragma once
// Memory for large buffers (the request text, table columns): the first touch
// of every memory page costs a fault, so buffers of many pages ask the system
// for large (2 MiB) pages, which take one fault where small ones take 512.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiv::data {

// Buffers at least this large are worth large pages.
inline constexpr std::size_t kLargePage = std::size_t{2} << 20;
// The system's small page.
inline constexpr std::size_t kSmallPage = 4096;

// Asks for large pages over the whole large pages that lie inside the small
// pages the given range touches, before its memory is first touched. A hint:
// nothing changes when the system cannot, or the range holds no whole large
// page.
void advise_large_pages(const void* start, std::size_t bytes);

// The size at least `bytes` to ask the allocator for so that a large buffer
// lies on large pages from its first byte to its last: the allocator maps a
// large block with a small header in front, and the system puts a mapping of
// whole large pages on a large-page boundary, so a size of whole large pages
// less one small page does it. Small sizes are kept. Only a hint too: another
// allocator leaves the ends of the buffer on small pages.
std::size_t large_page_bytes(std::size_t bytes);

// Room for at least `count` elements in `values`, allocated once, and for a
// large one on large pages from its first byte to its last (see
// large_page_bytes): its memory is first touched as the elements are written.
template <class T>
void reserve_on_large_pages(std::vector<T>& values, std::size_t count) {
  values.reserve(std::max(count, large_page_bytes(count * sizeof(T)) / sizeof(T)));
  advise_large_pages(values.data(), values.capacity() * sizeof(T));
}

// `bytes` rounded up to a whole number of large pages; 0 when that is past
// the largest size.
std::size_t whole_large_pages(std::size_t bytes) noexcept;

// Memory for a buffer of `bytes` bytes, through operator new (so whatever
// counts the bytes held counts it). From kLargePage up it is a whole number
// of large pages long, on a large-page boundary, and all of it asked for
// large pages; below, the ordinary heap's. Throws std::bad_alloc when there
// is none.
void* allocate_buffer(std::size_t bytes);
// Gives back what allocate_buffer(bytes) gave, with the same `bytes`.
void free_buffer(void* start, std::size_t bytes) noexcept;

// Memory for a C library's buffer of `bytes` bytes, from the C allocator,
// which the library gives back with free: a large one asked for large pages
// over all of it that the allocator lays on whole ones (see
// large_page_bytes). Null when there is none. A library that makes such a
// buffer afresh for each piece of work (the quantiser, for each GIF frame)
// otherwise takes a fault for every small page of it each time.
void* allocate_c_buffer(std::size_t bytes) noexcept;
// Gives back what allocate_c_buffer gave.
void free_c_buffer(void* start) noexcept;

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
