#pragma once
// Memory for large buffers (the request text, table columns): the first touch
// of every memory page costs a fault, so buffers of many pages ask the system
// for large (2 MiB) pages, which take one fault where small ones take 512.
#include <cstddef>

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

}  // namespace kiv::data
