#pragma once
// Memory for large buffers (the request text, table columns): the first touch
// of every memory page costs a fault, so buffers of many pages ask the system
// for large (2 MiB) pages, which take one fault where small ones take 512.
#include <cstddef>

namespace kiv::data {

// Buffers at least this large are worth large pages.
inline constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Asks for large pages over the whole large pages that lie inside the given
// range, before its memory is first touched. A hint: nothing changes when the
// system cannot, or the range holds no whole large page.
void advise_large_pages(const void* start, std::size_t bytes);

}  // namespace kiv::data
