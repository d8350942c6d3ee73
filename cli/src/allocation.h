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
//
// The meter weighs the count only when it is charged, so a loop that
// allocates without charging could take it far past the memory allowance
// before anyone looks. The hook therefore carries a hard stop of its own, far
// above the allowance: the first allocation through a form of operator new
// that may throw which takes the count past it throws `Stopped` instead of
// returning. That is what such an allocation may throw (a std::bad_alloc),
// so every caller that survives the system running out of memory survives
// it too; the nothrow forms only count, since their callers (a sort's
// temporary buffer) go on without the block, more slowly. The stop is lifted
// as it is thrown, so the work unwinding from it, and the refusal, may
// allocate.
//
// The hook also lays large blocks out for their first touch, which costs a
// fault a page: a block of several large pages' worth (2 MiB each) is placed
// on whole large pages and asked for large pages before it is touched
// (data/pages.h). The heap is left to the allocator (the GIF writer's
// libraries allocate from it too), but kept: blocks up to the allocator's
// own highest mapping threshold come from it, and its freed room is not
// given back to the system, so that a buffer made again and again is laid
// in pages already touched (`keep_the_heap`). What the heap first reaches
// is counted too (`heap_reached`): each of its pages costs a fault.
#include <cstdint>
#include <new>

namespace kiv_cli::allocation {

// The bytes live now, through operator new, as a pointer the meter reads.
const std::int64_t* live_bytes();

// The blocks made through operator new so far (given back or not), as a
// pointer the meter reads: making and freeing many small blocks is work of
// its own.
const std::int64_t* blocks_made();

// How far past its reach when the work began (`reach_from_here`) the heap
// has grown: the most bytes the blocks smaller than a large block (those
// from the heap) have held at once, less the most they had held then, as a
// pointer the meter reads. Each byte of it is first touched once.
const std::int64_t* heap_reached();

// Starts `heap_reached` from the heap's reach now: what reading the request
// reached is not the work's (its room, once freed, is used again).
void reach_from_here();

// Sets the allocator's heap to be kept (above); called once, before the
// work's first allocation.
void keep_the_heap();

// Thrown by the allocation that takes the bytes live past the hard stop.
struct Stopped : std::bad_alloc {
  const char* what() const noexcept override;
};

// Sets the hard stop at `bytes` live (none when it is not finite or not
// below the count's range); the next throwing allocation past it throws
// `Stopped`.
void stop_past(double bytes);

// The bytes live that the stopped allocation would have taken the count to,
// or 0 when none has been stopped.
std::int64_t stopped_at();

}  // namespace kiv_cli::allocation
