#pragma once
// The one counting hook under every allocation of kiv's own code: the
// executable replaces the global operator new and delete (every sized,
// aligned and nothrow form) with ones that keep a count of the bytes live,
// so that the request's meter can weigh them against its memory allowance
// (work/meter.h). allocation.cpp is linked into the executable (and the
// command line's tests) alone: a library that carried it would replace the
// operators of every program linking it.
//
// The count is the allocator's own size of each block (its usable size), so
// that what is given back is subtracted exactly. It is a plain counter: kiv
// runs its work on one thread. Blocks made by a loaded module's own C++
// runtime (the GIF writer's) are not counted; one of them freed here lowers
// the count by its size, which is why it is signed.
#include <cstdint>

namespace kiv_cli::allocation {

// The bytes live now, through operator new, as a pointer the meter reads.
const std::int64_t* live_bytes();

}  // namespace kiv_cli::allocation
